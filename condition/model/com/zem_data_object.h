// ZemDataObject3: the data object of copies, cuts and drags, with the
// clipboard formats of the condition server, the in-process marshalling of
// interface pointers into memory blocks, and the payload builders.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "condition/model/com/com_guard.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/data_object.h"
#include "platform/com/object.h"

namespace zem {

class CElement;
class COperand;

// The server's formats by index: 0 "CF_ZEM_CONDITION3", 1
// "CF_ZEM_CONDITIONELEMENT3", 2 "CF_ZEM_OPERAND3", 3 "CF_ZEM_OPENBRANCH3",
// 4 (and above) "CF_ZEM_XML".
enum ZemFormatIndex : int {
  kZemFormatCondition = 0,
  kZemFormatElement = 1,
  kZemFormatOperand = 2,
  kZemFormatOpenBranch = 3,
  kZemFormatXml = 4,
};
// The registered id of a format.
CLIPFORMAT ZemClipboardFormat(int index);
// Registers a format name in the process-wide table of the COM runtime: the
// same name (in any case) gives the same id (from 0xC000 on) in every module,
// so the editor and the controls recognise the server's formats by id.
CLIPFORMAT RegisterClipboardFormatName(const std::string& name);
// The name of a registered format; "" for an unknown id.
std::string ClipboardFormatName(CLIPFORMAT format);

// A reference to `object` (one of ICondition3, IConditionElement, IOperand)
// in a new memory block. The block holds a token of this process's table,
// never a pointer, and keeps the object alive until ReleaseMarshalData.
HRESULT MarshalInterfaceToHGlobal(HGLOBAL* out, REFIID iid, IUnknown* object);
// The interface `iid` of the object a block refers to; E_INVALIDARG for a
// block that refers to nothing of this process.
HRESULT UnmarshalInterfaceFromHGlobal(HGLOBAL block, REFIID iid, void** ppv);
void ReleaseMarshalData(HGLOBAL block);

class CZemDataObject final : public tk::com::ComObject<IDataObject> {
 public:
  CZemDataObject() = default;
  ~CZemDataObject() override;

  HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override {
    return Guarded(IDataObject::iid, [&] { return E_NOTIMPL; });
  }
  HRESULT QueryGetData(FORMATETC* pformatetc) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) override;
  HRESULT SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) override;
  HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override;
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return Guarded(IDataObject::iid, [&] { return E_NOTIMPL; });
  }
  HRESULT DUnadvise(DWORD) override {
    return Guarded(IDataObject::iid, [&] { return E_NOTIMPL; });
  }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override {
    return Guarded(IDataObject::iid, [&] { return E_NOTIMPL; });
  }

  // Formats whose memory holds a marshalled interface pointer.
  void AddMarshalledFormat(CLIPFORMAT format) { marshalled_.insert(format); }
  // An object the data depend on (the condition around a copied element),
  // held as long as the data.
  void KeepAlive(tk::com::ComPtr<IUnknown> object) { keepAlive_ = std::move(object); }

 private:
  struct Item {
    FORMATETC format{};
    STGMEDIUM medium{};
    bool marshalled = false;
    ~Item();
  };
  Item* Find(CLIPFORMAT format);

  tk::com::ComPtr<IUnknown> keepAlive_;  // goes after the items
  std::vector<std::unique_ptr<Item>> items_;
  std::set<CLIPFORMAT> marshalled_;
};

// Payloads. Each answers the result of its first item; null when no item
// could be made.
HRESULT BuildConditionDataObject(ICondition3* condition, IDataObject** out);
// `clone` is an element of `holder`, the smallest network around it.
HRESULT BuildElementDataObject(CElement* clone, ICondition3* holder, IDataObject** out);
HRESULT BuildOperandDataObject(COperand* operand, IDataObject** out);
// The end of an open LAD branch dragged inside the control: the clone of
// the element in the open-branch format only.
HRESULT BuildOpenBranchDataObject(CElement* clone, IDataObject** out);

// Whether `data` fits `format` for a paste or drop.
bool IsPasteDataAcceptable(LONG format, const VARIANT& data);

// ---- what the clipboard code of the element classes shares ----
// Copy and drag of one element: a clone of `source` in a new condition, as
// the smallest network around it, on an element payload. A source whose
// clone is discarded gives no data object (E_FAIL).
HRESULT CopyCloneToDataObject(CElement* source, IDataObject** pp);
// Whether the element may be removed by a cut or a move: in edit mode, by
// the removal rule of the condition's language.
bool CanRemove(CElement* element);
// Removes the element after its data were copied (origin 1 cut, 2 move).
HRESULT RemoveForCut(CElement* element, LONG origin);
// The drop test at an element: never onto the element being dragged; by
// format and effect, the paste test of the data.
bool CanDropAtElement(CElement* target, LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect);
// Paste and drop at an element: condition data and condition XML go into
// the network there as a sub-condition (the element format waits for the
// insert commands).
bool CanPasteAtElement(CElement* target, LONG format, const VARIANT& data, LONG insertMode);
HRESULT PasteAtElement(CElement* target, LONG format, const VARIANT& data, LONG insertMode);
HRESULT DropAtElement(CElement* target, LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect);

// The text of a memory block up to its first zero byte.
std::string TextOfHGlobal(HGLOBAL block);

}  // namespace zem
