// Drops on the condition control. A version-1 control takes text dropped
// on an operand: the operand figure under the pointer decides whether it
// takes the drag and sets the text on the drop. The data reach the figures
// through a reader over the data the container hands the control.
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

HRESULT CZemOcx::DragEnter(::IDropData* data, DWORD keyState, POINT pt, DWORD* effect) {
  if (version_ != 1) return Guarded([] { NotBuilt("the drop target of the version-2 condition control"); });
  if (effect == nullptr || data == nullptr) return Fail("Null pointer assignment!", E_INVALIDARG, IDropTarget::iid);
  dragData_ = data;
  dragOffersText_ = OffersText(data);
  *effect = OperandDropEffect(pt, keyState, *effect);
  return S_OK;
}

HRESULT CZemOcx::DragOver(DWORD keyState, POINT pt, DWORD* effect) {
  if (version_ != 1) return Guarded([] { NotBuilt("the drop target of the version-2 condition control"); });
  if (!dragData_) return Fail("Data object lost!", E_UNEXPECTED, IDropTarget::iid);
  if (effect == nullptr) {
    dragData_.Reset();
    return Fail("Null pointer assignment!", E_INVALIDARG, IDropTarget::iid);
  }
  *effect = OperandDropEffect(pt, keyState, *effect);
  return S_OK;
}

HRESULT CZemOcx::DragLeave() {
  if (version_ != 1) return Guarded([] { NotBuilt("the drop target of the version-2 condition control"); });
  dragData_.Reset();
  return S_OK;
}

HRESULT CZemOcx::Drop(::IDropData* data, DWORD keyState, POINT pt, DWORD* effect) {
  if (version_ != 1) return Guarded([] { NotBuilt("the drop target of the version-2 condition control"); });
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

}  // namespace pellegacy
