// Drags and drops of the condition control. A version-1 control takes text
// dropped on an operand: the operand figure under the pointer decides
// whether it takes the drag and sets the text on the drop. A version-2
// control lets the condition's element under the pointer decide (the
// shared drop target), and drags its selected elements through the
// condition and the container's drag source.
#include <algorithm>
#include <string>
#include <vector>

#include "condition/common/graphic_obj.h"
#include "condition/control2/zem_ocx.h"
#include "platform/base/not_built.h"

namespace pellegacy {

using tk::com::ComPtr;

namespace {

// Text longer than this is cut: an operand takes far less.
constexpr ULONG kMaxDropText = 64 * 1024;

// The drag's text as the figures read it. Whether text is offered was
// asked when the drag entered; the text itself is read from the data of
// the drop.
class CDropText final : public pel::IDropData {
 public:
  CDropText(::IDropData* data, bool offersText) : data_(data), offersText_(offersText) {}
  bool OffersText() const override { return offersText_; }
  bool ReadText(std::string& bytes) const override {
    bytes.clear();
    if (data_ == nullptr) return false;
    ULONG length = 0;
    if (FAILED(data_->GetData(CF_TEXT, nullptr, 0, &length))) return false;
    std::vector<BYTE> buffer(std::min(length, kMaxDropText));
    ULONG read = 0;
    if (FAILED(data_->GetData(CF_TEXT, buffer.data(), static_cast<ULONG>(buffer.size()), &read))) return false;
    const auto end = std::find(buffer.begin(), buffer.end(), BYTE{0});
    bytes.assign(buffer.begin(), end);
    return true;
  }

 private:
  ::IDropData* data_;
  bool offersText_;
};

bool OffersText(::IDropData* data) { return data != nullptr && data->QueryGetData(CF_TEXT) == S_OK; }

}  // namespace

pel::CGraphicObj* CZemOcx::FigureAtDevicePoint(POINT pt) const {
  if (!graphic_) return nullptr;
  CPoint logical(pt.x, pt.y);
  const ComPtr<IOleInPlaceSiteWindowless> site = WindowlessSite();
  CDC* dc = nullptr;
  if (site && SUCCEEDED(site->GetDC(nullptr, OLEDC_NODRAW, &dc)) && dc) {
    dc->DPtoLP(&logical);
    site->ReleaseDC(dc);
  }
  return graphic_->FigureAt(logical);
}

DWORD CZemOcx::OperandDropEffect(POINT pt, DWORD keyState, DWORD allowed) const {
  pel::CGraphicObj* figure = FigureAtDevicePoint(pt);
  if (figure == nullptr) return DROPEFFECT_NONE;
  const CDropText text(nullptr, dragOffersText_);
  return figure->QueryDragData(text, keyState, allowed) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

// ---- the version-2 drop target's questions --------------------------------------------------

pel::CGraphic* CDropHost2::CurrentGraphic() { return control_.Graphic(); }
bool CDropHost2::RefusesChanges() { return control_.IsLocked() || control_.IsOnline(); }
CPoint CDropHost2::ToLogical(POINT point) { return control_.ClientToDrawing(CPoint(point.x, point.y)); }
bool CDropHost2::DragStartedHere() { return control_.DragSourceActive(); }
LONG CDropHost2::MaxOperandLength() { return control_.MaxOperandLength(); }
HRESULT CDropHost2::DropFailure(const char* text, HRESULT code) { return control_.DropFailure(text, code); }

ComPtr<pel::IControlClipboard> CZemOcx::Clipboard() const {
  ComPtr<pel::IControlClipboard> clipboard;
  if (Site() != nullptr) Site()->QueryInterface(pel::IControlClipboard::iid, clipboard.PutVoid());
  return clipboard;
}

ComPtr<pel::IControlDragSource> CZemOcx::DragSource() const {
  ComPtr<pel::IControlDragSource> source;
  if (Site() != nullptr) Site()->QueryInterface(pel::IControlDragSource::iid, source.PutVoid());
  return source;
}

// ---- IDropTarget -------------------------------------------------------------------------------

HRESULT CZemOcx::DragEnter(::IDropData* data, DWORD keyState, POINT pt, DWORD* effect) {
  if (version_ == 2) return drops_.DragEnter(data, keyState, pt, effect);
  if (effect == nullptr || data == nullptr) return Fail("Null pointer assignment!", E_INVALIDARG, IDropTarget::iid);
  dragData_ = data;
  dragOffersText_ = OffersText(data);
  *effect = OperandDropEffect(pt, keyState, *effect);
  return S_OK;
}

HRESULT CZemOcx::DragOver(DWORD keyState, POINT pt, DWORD* effect) {
  if (version_ == 2) return drops_.DragOver(keyState, pt, effect);
  if (!dragData_) return Fail("Data object lost!", E_UNEXPECTED, IDropTarget::iid);
  if (effect == nullptr) {
    dragData_.Reset();
    return Fail("Null pointer assignment!", E_INVALIDARG, IDropTarget::iid);
  }
  *effect = OperandDropEffect(pt, keyState, *effect);
  return S_OK;
}

HRESULT CZemOcx::DragLeave() {
  if (version_ == 2) return drops_.DragLeave();
  dragData_.Reset();
  return S_OK;
}

HRESULT CZemOcx::Drop(::IDropData* data, DWORD keyState, POINT pt, DWORD* effect) {
  if (version_ == 2) {
    HRESULT result = E_UNEXPECTED;
    const HRESULT guard = Guarded([&] { result = drops_.Drop(data, keyState, pt, effect); });
    return FAILED(guard) ? guard : result;
  }
  if (!dragData_) return Fail("Data object lost!", E_UNEXPECTED, IDropTarget::iid);
  const ComPtr<::IDropData> held = std::move(dragData_);
  if (effect == nullptr || data == nullptr) return Fail("Null pointer assignment!", E_INVALIDARG, IDropTarget::iid);
  // The window layer hands every call its own data object, valid for that
  // call only: the drop reads the data it is given, not the held one.
  const DWORD allowed = *effect;
  *effect = DROPEFFECT_NONE;
  pel::CGraphicObj* figure = FigureAtDevicePoint(pt);
  if (figure == nullptr) return S_OK;
  const CDropText text(data, OffersText(data));
  if (figure->RenderDragData(text, keyState, allowed)) *effect = DROPEFFECT_COPY;
  return S_OK;
}

// ---- dragging the selection --------------------------------------------------------------------

bool CZemOcx::DetectDragStart(CPoint press, CPoint now, DWORD held) {
  if (locked_ || online_) return false;
  return std::abs(now.x - press.x) > kDragDistance || std::abs(now.y - press.y) > kDragDistance ||
         held > kDragDelay;
}

HRESULT CZemOcx::DragSelection(const VARIANT& selection) {
  constexpr const char* kNoSupport = "Data server does not support required functionality!";
  ComPtr<legacy::ICondition2> condition;
  const HRESULT hr = version_ == 2 && condition_ ? condition_.As(&condition) : E_NOINTERFACE;
  if (FAILED(hr)) return Fail(kNoSupport, hr);
  const ComPtr<legacy::IClipboardActions> actions = condition.As<legacy::IClipboardActions>();
  if (!actions || selection.vt == VT_EMPTY) return Fail(kNoSupport, E_UNEXPECTED);
  LONG effects = 0;
  if (actions->get_AllowedDragEffects(selection, &effects) != S_OK) return S_FALSE;
  // Asked before the condition hands out data and marks what is dragged.
  const ComPtr<pel::IControlDragSource> source = DragSource();
  if (!source) return Fail(pel::kNoDragSourceText, E_FAIL);
  ComPtr<IDataObject> data;
  DWORD used = 0;
  HRESULT result = actions->get_DragDropData(selection, &data);
  if (SUCCEEDED(result) && data) {
    dragSourceActive_ = true;
    result = source->DoDragDrop(data.Get(), static_cast<DWORD>(effects), &used);
    dragSourceActive_ = false;
  }
  if (FAILED(result)) used = 0;
  // The condition finishes the drag (a move takes the dragged elements out).
  ComPtr<pel2::ICondElement> next;
  const HRESULT dropped = actions->Dropped(static_cast<LONG>(used), selection, &next);
  if (SUCCEEDED(dropped) && next)
    if (CUserInteractor* input = Input()) input->Select(next.Get(), true, true, true);
  return FAILED(result) ? result : dropped;
}

}  // namespace pellegacy
