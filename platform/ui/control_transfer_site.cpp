/*
 * Serves a control's clipboard and drag requests from the window layer, limited to a fixed list of
 * formats. Data cross in either direction as copied bytes: what the control hands over is read out
 * format by format, and what the clipboard holds is wrapped in a data object that answers from its
 * own copy. The three functions at the end build these objects and return an empty pointer when
 * creation fails.
 */
#include "platform/ui/control_transfer_site.h"

#include <cstring>
#include <utility>

#include "platform/com/object.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/drag_drop.h"

namespace tk::ui {

namespace {

// More than any data a control hands over; larger data are not taken.
constexpr std::size_t kMaxTransfer = 16 * 1024 * 1024;

constexpr HRESULT CLIPBRD_E_CANT_OPEN = hr_(0x800401D0);
constexpr HRESULT CLIPBRD_E_CANT_SET = hr_(0x800401D2);

// Its formats are set at construction and not changed afterwards, so the object stays usable after
// the clipboard it was filled from has closed or changed.
class CBytesDataObject final : public com::ComObject<IDataObject> {
 public:
  explicit CBytesDataObject(std::vector<std::pair<UINT, std::string>> formats)
      : formats_(std::move(formats)) {}

  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format == nullptr || medium == nullptr) return E_POINTER;
    // The medium is written only after both the lookup and the allocation succeed; a failed call
    // leaves it as the caller passed it.
    const std::string* bytes = Find(format);
    if (bytes == nullptr) return DV_E_FORMATETC;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes->size());
    if (block == nullptr) return E_OUTOFMEMORY;
    // An empty entry is still a format the object holds, but a block of no bytes need not lock to
    // a usable pointer, so the copy is skipped.
    if (!bytes->empty()) {
      std::memcpy(GlobalLock(block), bytes->data(), bytes->size());
      GlobalUnlock(block);
    }
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    // Null makes the receiver the block's owner, which is why each call allocates a fresh copy.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    if (format == nullptr) return E_POINTER;
    return Find(format) != nullptr ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out != nullptr) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  const std::string* Find(const FORMATETC* format) const {
    // The medium is a mask and the aspect a single value: a request for TYMED_HGLOBAL |
    // TYMED_ISTREAM matches, one for DVASPECT_ICON does not.
    if ((format->tymed & TYMED_HGLOBAL) == 0 || format->dwAspect != DVASPECT_CONTENT) return nullptr;
    for (const auto& [id, bytes] : formats_)
      if (id == format->cfFormat) return &bytes;
    return nullptr;
  }

  std::vector<std::pair<UINT, std::string>> formats_;
};

// The bytes of the listed formats a data object offers.
std::vector<std::pair<UINT, std::string>> BytesOf(IDataObject* data, const std::vector<UINT>& formats) {
  // Keeps the order of the list, on which the drag depends: with formats 7, 8, 9 and data holding
  // 9 and 8, the result is 8, 9. A format that cannot be read is left out without failing the
  // rest.
  std::vector<std::pair<UINT, std::string>> out;
  for (UINT format : formats) {
    std::string bytes;
    if (SUCCEEDED(ReadGlobalData(data, static_cast<CLIPFORMAT>(format), bytes, kMaxTransfer))) out.emplace_back(format, std::move(bytes));
  }
  return out;
}

class CDesktopClipboard final : public com::ComObject<IControlClipboard> {
 public:
  CDesktopClipboard(HWND owner, std::vector<UINT> formats) : owner_(owner), formats_(std::move(formats)) {}

  HRESULT GetData(IDataObject** data) override {
    if (data == nullptr) return E_POINTER;
    *data = nullptr;
    if (!OpenClipboard(owner_)) return CLIPBRD_E_CANT_OPEN;
    std::vector<std::pair<UINT, std::string>> held;
    for (UINT format : formats_) {
      std::vector<BYTE> bytes;
      // An entry of exactly 16777216 bytes is taken; one byte more drops that format whole, never
      // cut short, and the others are still offered.
      if (GetClipboardData(format, bytes) && bytes.size() <= kMaxTransfer)
        held.emplace_back(format, std::string(bytes.begin(), bytes.end()));
    }
    CloseClipboard();
    if (held.empty()) return E_FAIL;
    com::ComPtr<IDataObject> object = MakeBytesDataObject(std::move(held));
    if (!object) return E_OUTOFMEMORY;
    *data = object.Detach();
    return S_OK;
  }

  HRESULT SetData(IDataObject* data) override {
    if (data == nullptr) return E_POINTER;
    // Collected before the clipboard opens, so data with none of the formats leave its present
    // content alone, and the control's object is not called while the clipboard is held open.
    const std::vector<std::pair<UINT, std::string>> taken = BytesOf(data, formats_);
    if (taken.empty()) return E_FAIL;
    if (!OpenClipboard(owner_)) return CLIPBRD_E_CANT_OPEN;
    EmptyClipboard();
    // The calls stand left of && so that one failure stops neither the remaining formats nor the
    // close. On CLIPBRD_E_CANT_SET the old content is gone and some formats may be in place.
    BOOL ok = TRUE;
    for (const auto& [format, bytes] : taken)
      ok = SetClipboardData(format, std::vector<BYTE>(bytes.begin(), bytes.end())) && ok;
    ok = CloseClipboard() && ok;
    return ok ? S_OK : CLIPBRD_E_CANT_SET;
  }

 private:
  HWND owner_;
  std::vector<UINT> formats_;
};

class CWindowDragSource final : public com::ComObject<IControlDragSourceEx> {
 public:
  explicit CWindowDragSource(std::vector<UINT> formats) : formats_(std::move(formats)) {}

  HRESULT DoDragDrop(IDataObject* data, DWORD allowed, DWORD* used) override {
    return DoDragDropFrom(data, nullptr, allowed, used);
  }

  // S_OK means the drag ran, not that anything was dropped: a caller learns that from `used`,
  // which is DROPEFFECT_NONE on the DV_E_FORMATETC path too.
  HRESULT DoDragDropFrom(IDataObject* data, IDropSource* from, DWORD allowed, DWORD* used) override {
    if (data == nullptr || used == nullptr) return E_POINTER;
    *used = DROPEFFECT_NONE;
    // A target is handed one format: the drag carries the first listed
    // one the data hold.
    const std::vector<std::pair<UINT, std::string>> held = BytesOf(data, formats_);
    if (held.empty()) return DV_E_FORMATETC;
    COleDataSource source;
    source.CacheData(held.front().first, std::vector<BYTE>(held.front().second.begin(), held.front().second.end()));
    DragSourceHooks hooks;
    // Each hook captures its own counted pointer, keeping the control's drop source alive as long
    // as the hooks exist. Without a source both hooks stay unset.
    if (from != nullptr) {
      const com::ComPtr<IDropSource> held(from);  // for the drag
      hooks.queryContinue = [held](BOOL escape, DWORD keys) { return held->QueryContinueDrag(escape, keys); };
      hooks.giveFeedback = [held](DROPEFFECT effect) { return held->GiveFeedback(effect); };
    }
    *used = source.DoDragDrop(allowed, std::move(hooks));
    return S_OK;
  }

 private:
  std::vector<UINT> formats_;
};

}  // namespace

com::ComPtr<IDataObject> MakeBytesDataObject(std::vector<std::pair<UINT, std::string>> formats) {
  com::ComPtr<CBytesDataObject> object = com::MakeComObject<CBytesDataObject>(std::move(formats));
  return object ? com::ComPtr<IDataObject>(object.Get()) : com::ComPtr<IDataObject>();
}

com::ComPtr<IControlClipboard> MakeDesktopClipboard(HWND owner, std::vector<UINT> formats) {
  com::ComPtr<CDesktopClipboard> clipboard = com::MakeComObject<CDesktopClipboard>(owner, std::move(formats));
  return clipboard ? com::ComPtr<IControlClipboard>(clipboard.Get()) : com::ComPtr<IControlClipboard>();
}

com::ComPtr<IControlDragSource> MakeWindowDragSource(std::vector<UINT> formats) {
  com::ComPtr<CWindowDragSource> source = com::MakeComObject<CWindowDragSource>(std::move(formats));
  return source ? com::ComPtr<IControlDragSource>(source.Get()) : com::ComPtr<IControlDragSource>();
}

}  // namespace tk::ui
