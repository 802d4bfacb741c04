/*
 * Carries copied conditions, elements and operands as COM data objects within one process. A
 * payload builder makes an empty data object, puts the live object in as a marshalled block and,
 * for some payloads, adds text beside it; readers get the same blocks back through GetData. A
 * marshalled block holds only a token, and a mutex-guarded table maps that token to a counted
 * interface pointer. Whoever drops such a block must therefore call ReleaseMarshalData before
 * freeing the memory, which the item destructor does for stored blocks.
 */
#include "condition/model/com/zem_data_object.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>

#include "condition/model/com/com_guard.h"
#include "condition/model/elements/element.h"
#include "condition/model/elements/operand.h"
#include "platform/base/codepage.h"
#include "platform/com/bstr.h"
#include "platform/com/enumerators.h"
#include "platform/com/rt/process_state.h"

namespace zem {

using tk::com::ComPtr;

// ---- formats -----------------------------------------------------------------------

namespace {

// The order must match ZemFormatIndex, since ZemClipboardFormat uses the index directly as the
// position here.
const char* const kFormatNames[] = {"CF_ZEM_CONDITION3", "CF_ZEM_CONDITIONELEMENT3", "CF_ZEM_OPERAND3",
                                    "CF_ZEM_OPENBRANCH3", kZemXmlFormatName};

}  // namespace

// The process-wide table of the COM runtime: the control and the editor that
// put these formats on the clipboard get the same ids.
CLIPFORMAT RegisterClipboardFormatName(const std::string& name) {
  return static_cast<CLIPFORMAT>(tk::com::rt::RegisterName(name));
}

std::string ClipboardFormatName(CLIPFORMAT format) {
  std::string name;
  return tk::com::rt::RegisteredName(format, &name) ? name : std::string();
}

CLIPFORMAT ZemClipboardFormat(int index) {
  // A negative index gives 0, and an index above 3 is folded to the XML name: 7 reads
  // kFormatNames[4]. No input can therefore read outside the array.
  if (index < 0) return 0;
  return RegisterClipboardFormatName(kFormatNames[index > kZemFormatOpenBranch ? kZemFormatXml : index]);
}

// ---- marshalling -------------------------------------------------------------------

namespace {

// The content of a marshalled block. It is copied bytewise in and out of global memory, so it must
// stay trivially copyable.
struct Marshalled {
  GUID iid;
  std::uint64_t token;
};

std::mutex& TableMutex() {
  static std::mutex m;
  return m;
}
std::map<std::uint64_t, ComPtr<IUnknown>>& Table() {
  // The map is allocated once and never destroyed, so no interface left in it is released while
  // the process tears down its statics.
  static std::map<std::uint64_t, ComPtr<IUnknown>>& table = *new std::map<std::uint64_t, ComPtr<IUnknown>>;
  return table;
}

bool ReadBlock(HGLOBAL block, Marshalled* out) {
  // GlobalSize may report more than was requested, so a larger block is accepted and only a
  // shorter one refused. The content is not judged here; an unknown token is caught by the table
  // lookup.
  if (!block || GlobalSize(block) < sizeof(Marshalled)) return false;
  std::memcpy(out, GlobalLock(block), sizeof(Marshalled));
  GlobalUnlock(block);
  return true;
}

}  // namespace

HRESULT MarshalInterfaceToHGlobal(HGLOBAL* out, REFIID iid, IUnknown* object) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Tested before the null check, so a null object with an unsupported iid gives E_INVALIDARG, not
  // E_POINTER.
  if (iid != ICondition3::iid && iid != IConditionElement::iid && iid != IOperand::iid) return E_INVALIDARG;
  if (!object) return E_POINTER;
  ComPtr<IUnknown> typed;
  // (the smart pointer is filled at the end of each statement)
  const HRESULT found = object->QueryInterface(iid, typed.PutVoid());
  if (FAILED(found) || !typed) return E_NOINTERFACE;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, sizeof(Marshalled));
  if (!block) return E_OUTOFMEMORY;
  // Tokens count up from 1 and are not reused after a release, so a stale block cannot reach a
  // later object. A zeroed block has token 0 and finds nothing.
  static std::atomic<std::uint64_t> next{1};
  Marshalled m{iid, next++};
  try {
    std::lock_guard lock(TableMutex());
    // The table's copy of the pointer is the reference that keeps the object alive. If the
    // insertion runs out of memory, the block is freed and the caller gets no handle.
    Table().emplace(m.token, typed);
  } catch (const std::bad_alloc&) {
    GlobalFree(block);
    return E_OUTOFMEMORY;
  }
  std::memcpy(GlobalLock(block), &m, sizeof m);
  GlobalUnlock(block);
  *out = block;
  return S_OK;
}

// The entry stays in the table, so one block can be read repeatedly until ReleaseMarshalData. The
// iid may be one that MarshalInterfaceToHGlobal would refuse; the item destructor asks for
// IClipboardActions this way.
HRESULT UnmarshalInterfaceFromHGlobal(HGLOBAL block, REFIID iid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  Marshalled m{};
  if (!ReadBlock(block, &m)) return E_INVALIDARG;
  ComPtr<IUnknown> object;
  {
    std::lock_guard lock(TableMutex());
    auto it = Table().find(m.token);
    if (it == Table().end()) return E_INVALIDARG;
    // Only the pointer is copied under the lock. QueryInterface runs after it, so object code that
    // comes back to the table does not meet a mutex its own thread holds.
    object = it->second;
  }
  return object->QueryInterface(iid, ppv);
}

void ReleaseMarshalData(HGLOBAL block) {
  Marshalled m{};
  if (!ReadBlock(block, &m)) return;
  // Declared before the lock guard so that it is destroyed after it. The last release may run
  // destructors that call ReleaseMarshalData again, and std::mutex is not recursive.
  ComPtr<IUnknown> object;  // released outside the lock
  std::lock_guard lock(TableMutex());
  auto it = Table().find(m.token);
  // A second release of the same block ends here without effect.
  if (it == Table().end()) return;
  object = std::move(it->second);
  Table().erase(it);
}

std::string TextOfHGlobal(HGLOBAL block) {
  const auto* bytes = static_cast<const char*>(GlobalLock(block));
  if (!bytes) return {};
  const std::size_t size = GlobalSize(block);
  // The search for the zero byte is bounded by the block size, so a block without a terminator
  // yields its whole content.
  std::string text(bytes, strnlen(bytes, size));
  GlobalUnlock(block);
  return text;
}

// ---- CZemDataObject ------------------------------------------------------------------

CZemDataObject::Item::~Item() {
  // The medium type counts too: a format registered as marshalled may have been stored with a GDI
  // or metafile medium, which holds no token.
  if (marshalled && medium.tymed == TYMED_HGLOBAL) {
    // The copied object is asked to close (a clone ends as deleted), then
    // the reference the block held is dropped.
    ComPtr<IClipboardActions> actions;
    const HRESULT found =
        UnmarshalInterfaceFromHGlobal(medium.hGlobal, IClipboardActions::iid, actions.PutVoid());
    if (SUCCEEDED(found) && actions) actions->Close();
    actions = nullptr;
    ReleaseMarshalData(medium.hGlobal);
    // With pUnkForRelease set, ReleaseStgMedium only releases that object and leaves the memory
    // alone, so the block is freed here. Without it, ReleaseStgMedium frees the block, and freeing
    // it here as well would be a double free.
    if (medium.pUnkForRelease) GlobalFree(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
}

// Defined here, with the members going in reverse order of declaration: the items close their
// copied objects while keepAlive_ still holds the condition around them.
CZemDataObject::~CZemDataObject() = default;

CZemDataObject::Item* CZemDataObject::Find(CLIPFORMAT format) {
  for (auto& item : items_)
    if (item->format.cfFormat == format) return item.get();
  return nullptr;
}

HRESULT CZemDataObject::QueryGetData(FORMATETC* f) {
  return Guarded(IDataObject::iid, [&]() -> HRESULT {
    if (!f) return E_INVALIDARG;
    const Item* item = Find(f->cfFormat);
    if (!item || f->ptd) return DV_E_FORMATETC;
    if (f->dwAspect != item->format.dwAspect) return DV_E_DVASPECT;
    if (f->lindex != item->format.lindex) return DV_E_LINDEX;
    // The request is a mask, and one common bit is enough: TYMED_HGLOBAL | TYMED_GDI is 17, and 17
    // & 1 accepts an item stored as HGLOBAL.
    if ((f->tymed & item->format.tymed) == 0) return DV_E_TYMED;
    return S_OK;
  });
}

HRESULT CZemDataObject::GetData(FORMATETC* f, STGMEDIUM* medium) {
  return Guarded(IDataObject::iid, [&]() -> HRESULT {
    const HRESULT hr = QueryGetData(f);
    if (FAILED(hr)) return hr;
    if (!medium) return E_POINTER;
    *medium = STGMEDIUM{};
    Item* item = Find(f->cfFormat);
    if (!item) return E_UNEXPECTED;
    // The same block; releasing the copy releases this object only.
    medium->tymed = item->medium.tymed;
    medium->hGlobal = item->medium.hGlobal;
    // The receiver's ReleaseStgMedium drops this reference instead of freeing the block, which
    // still belongs to the item. The data object thus lives at least as long as a medium it handed
    // out.
    medium->pUnkForRelease = GetUnknown();
    AddRef();
    return S_OK;
  });
}

HRESULT CZemDataObject::GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) {
  return Guarded(IDataObject::iid, [&]() -> HRESULT {
    if (!in || !out) return E_INVALIDARG;
    out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  });
}

HRESULT CZemDataObject::SetData(FORMATETC* f, STGMEDIUM* medium, BOOL fRelease) {
  return Guarded(IDataObject::iid, [&]() -> HRESULT {
    // Both pointers null is the request to empty the object; fRelease is not looked at then.
    if (!f && !medium) {
      items_.clear();
      return S_OK;
    }
    // The object takes media over and does not copy them, so a caller that wants to keep its
    // medium is refused. On a failure result the medium stays with the caller.
    if (!fRelease) return E_INVALIDARG;
    if (!f || f->ptd) return DV_E_FORMATETC;
    if (f->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (f->lindex != -1) return DV_E_LINDEX;
    const DWORD tymed = f->tymed;
    // Unlike in a query, exactly one medium type must be named: the mask 17 from QueryGetData
    // equals none of the four and is refused.
    if (tymed != TYMED_HGLOBAL && tymed != TYMED_GDI && tymed != TYMED_MFPICT && tymed != TYMED_ENHMF)
      return DV_E_TYMED;
    if (!medium) return DV_E_FORMATETC;
    if (medium->tymed != tymed) return DV_E_TYMED;
    std::unique_ptr<Item> item(new (std::nothrow) Item);
    if (!item) return E_OUTOFMEMORY;
    item->format = *f;
    item->medium = *medium;
    // Fixed when the item is stored, so AddMarshalledFormat must be called before the data of that
    // format are set.
    item->marshalled = marshalled_.count(f->cfFormat) != 0;
    try {
      for (auto it = items_.begin(); it != items_.end(); ++it) {
        if ((*it)->format.cfFormat == f->cfFormat) {
          // There is at most one item for a format. Erasing the old one runs its destructor, which
          // closes a marshalled object, and invalidates the iterator, hence the break.
          items_.erase(it);
          break;
        }
      }
      items_.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
      // push_back leaves the pointer in place when it throws. Without blanking the medium, the
      // item's destructor would release what the caller still owns.
      item->medium = STGMEDIUM{};  // the caller keeps its medium
      return E_OUTOFMEMORY;
    }
    if (medium->pUnkForRelease) {
      // The item holds its own reference; the caller's is released.
      medium->pUnkForRelease->AddRef();
      ReleaseStgMedium(medium);
    }
    return S_OK;
  });
}

namespace {
struct FormatEtcTraits {
  using Item = FORMATETC;
  using Stored = FORMATETC;
  static HRESULT CopyOut(const Stored& s, Item* out) {
    *out = s;
    out->ptd = nullptr;
    return S_OK;
  }
  static void Discard(Item*) {}
};
}  // namespace

HRESULT CZemDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** pp) {
  return Guarded(IDataObject::iid, [&]() -> HRESULT {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    if (direction == DATADIR_SET || items_.empty()) return S_FALSE;
    std::vector<FORMATETC> formats;
    // Newest first: a condition payload stores the marshalled block and then the XML, so the XML
    // is listed first. Setting a format again moves it to the front of the list.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) formats.push_back((*it)->format);
    return tk::com::CreateEnumOnVector<IEnumFORMATETC, FormatEtcTraits>(std::move(formats), pp);
  });
}

// ---- payloads --------------------------------------------------------------------------

namespace {

FORMATETC FormatOf(CLIPFORMAT format) {
  // These are the values SetData insists on: no target device, content aspect, index -1 and a
  // single medium type.
  return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

ComPtr<CZemDataObject> NewDataObject() {
  ComPtr<CZemDataObject> data = tk::com::MakeComObject<CZemDataObject>();
  if (!data) return nullptr;
  // Covers indexes 0 to 3; XML is plain text and must not be unmarshalled when its item goes.
  for (int i = kZemFormatCondition; i <= kZemFormatOpenBranch; ++i)
    data->AddMarshalledFormat(ZemClipboardFormat(i));
  return data;
}

HRESULT SetMarshalled(CZemDataObject* data, CLIPFORMAT format, REFIID iid, IUnknown* object) {
  HGLOBAL block = nullptr;
  HRESULT hr = MarshalInterfaceToHGlobal(&block, iid, object);
  if (FAILED(hr)) return hr;
  FORMATETC f = FormatOf(format);
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = block;
  // The medium holds a reference of its own beside the one in the table. On success both pass to
  // the item; on failure the table entry, the block and this reference are undone by hand below.
  medium.pUnkForRelease = object;
  object->AddRef();
  hr = data->SetData(&f, &medium, 1);
  if (FAILED(hr)) {
    ReleaseMarshalData(block);
    GlobalFree(block);
    object->Release();
  }
  return hr;
}

HRESULT SetText(CZemDataObject* data, CLIPFORMAT format, const std::string& utf8) {
  const std::string ansi = tk::Utf8ToCp1252(utf8);
  // The size is that of the converted text, as a two-byte UTF-8 letter can become one byte. The
  // extra byte stays zero from GMEM_ZEROINIT and ends the text: "E1.0" takes 5 bytes.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, ansi.size() + 1);
  if (!block) return STG_E_MEDIUMFULL;
  std::memcpy(GlobalLock(block), ansi.data(), ansi.size());
  GlobalUnlock(block);
  FORMATETC f = FormatOf(format);
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = block;
  const HRESULT hr = data->SetData(&f, &medium, 1);
  if (FAILED(hr)) GlobalFree(block);
  return hr;
}

// The condition XML of a payload; none when the condition writes none (an
// element that stands in no network of its own).
std::optional<std::string> XmlOf(ICondition3* condition) {
  tk::com::Bstr xml;
  if (FAILED(condition->GetXmlString(static_cast<StringOptionsConstants>(0), &xml))) return std::nullopt;
  return tk::com::BstrToUtf8(xml);
}

HRESULT SetXml(CZemDataObject* data, ICondition3* condition) {
  const std::optional<std::string> xml = XmlOf(condition);
  if (!xml) return E_FAIL;
  return SetText(data, ZemClipboardFormat(kZemFormatXml), *xml);
}

// The result of the first item; the object only when one item was made.
HRESULT Finish(ComPtr<CZemDataObject> data, HRESULT first, bool any, IDataObject** out) {
  // A payload that lost only its first item is still handed out, together with that item's failure
  // code. Callers must look at the pointer as well as the result.
  if (!any) return FAILED(first) ? first : E_FAIL;
  *out = data.Detach();
  return first;
}

}  // namespace

HRESULT BuildConditionDataObject(ICondition3* condition, IDataObject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!condition) return E_FAIL;
  ComPtr<CZemDataObject> data = NewDataObject();
  if (!data) return E_OUTOFMEMORY;
  const HRESULT first =
      SetMarshalled(data.Get(), ZemClipboardFormat(kZemFormatCondition), ICondition3::iid, condition);
  const HRESULT second = SetXml(data.Get(), condition);
  return Finish(std::move(data), first, SUCCEEDED(first) || SUCCEEDED(second), out);
}

HRESULT BuildElementDataObject(CElement* clone, ICondition3* holder, IDataObject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!clone || !holder) return E_FAIL;
  ComPtr<CZemDataObject> data = NewDataObject();
  if (!data) return E_OUTOFMEMORY;
  // Set before the element is marshalled, so the network around the clone outlives the item. The
  // XML below is also written from the holder, not from the clone.
  data->KeepAlive(tk::com::ComPtr<IUnknown>(holder));
  const HRESULT first = SetMarshalled(data.Get(), ZemClipboardFormat(kZemFormatElement),
                                      IConditionElement::iid, clone->Unknown());
  const HRESULT second = SetXml(data.Get(), holder);
  return Finish(std::move(data), first, SUCCEEDED(first) || SUCCEEDED(second), out);
}

HRESULT BuildOpenBranchDataObject(CElement* clone, IDataObject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!clone) return E_FAIL;
  ComPtr<CZemDataObject> data = NewDataObject();
  if (!data) return E_OUTOFMEMORY;
  const HRESULT first = SetMarshalled(data.Get(), ZemClipboardFormat(kZemFormatOpenBranch),
                                      IConditionElement::iid, clone->Unknown());
  return Finish(std::move(data), first, SUCCEEDED(first), out);
}

HRESULT BuildOperandDataObject(COperand* operand, IDataObject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!operand) return E_FAIL;
  ComPtr<CZemDataObject> data = NewDataObject();
  if (!data) return E_OUTOFMEMORY;
  const HRESULT first =
      SetMarshalled(data.Get(), ZemClipboardFormat(kZemFormatOperand), IOperand::iid, operand->Unknown());
  const HRESULT second = SetText(data.Get(), CF_TEXT, operand->Text());
  // The double failure is answered here with a plain E_FAIL, which is why Finish can be told that
  // an item exists.
  if (FAILED(first) && FAILED(second)) return E_FAIL;
  return Finish(std::move(data), first, true, out);
}

bool IsPasteDataAcceptable(LONG format, const VARIANT& data) {
  const auto answers = [&data](REFIID iid) {
    // The variant type must be exactly VT_UNKNOWN; an object passed as VT_DISPATCH is refused. The
    // interface obtained is only a probe and is released on return.
    if (data.vt != VT_UNKNOWN || !data.punkVal) return false;
    ComPtr<IUnknown> typed;
    const HRESULT found = data.punkVal->QueryInterface(iid, typed.PutVoid());
    return SUCCEEDED(found) && typed;
  };
  // Registered ids compare as positive numbers: 0xC000 matches as 49152, not as the sign-extended
  // -16384.
  if (format == ZemClipboardFormat(kZemFormatCondition)) return answers(ICondition3::iid);
  if (format == ZemClipboardFormat(kZemFormatElement) || format == ZemClipboardFormat(kZemFormatOpenBranch))
    return answers(IConditionElement::iid);
  if (format == ZemClipboardFormat(kZemFormatOperand)) return answers(IOperand::iid);
  if (format == CF_TEXT || format == ZemClipboardFormat(kZemFormatXml)) return data.vt == VT_BSTR;
  return false;
}

}  // namespace zem
