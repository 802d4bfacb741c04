// The input half of the condition control of versions 1 and 2: the shared
// interactor of the condition controls with what the earlier condition
// interfaces add: their default element, their targets without an explicit
// operand, the edit bound of the condition and the version's events.
#pragma once

#include "condition/common/interactor.h"

namespace pellegacy {

class CZemOcx;

class CUserInteractor final : private pel::IInteractorSite, public pel::CInteractor {
 public:
  // The keys move over the condition with the control's navigator.
  explicit CUserInteractor(CZemOcx& control);

  // FBD: the start element; LAD: the last element of the row it starts
  // (the coil).
  tk::com::ComPtr<IUnknown> DefaultElement() override;

 private:
  // ---- IInteractorSite
  pel::CGraphic* CurrentGraphic() override;
  // The earlier event interfaces have no SelectionChanged.
  void FireSelectionChanged() override {}
  void FireBeginEdit(LONG hwnd) override;
  void FireRequestTracker(LONG x, LONG y) override;
  void RequestRedraw() override;
  bool ActivateForInput() override;
  bool ReadOnly() override;
  // Never while locked or online.
  bool MayDrag() override { return !ReadOnly(); }
  // The control's drag detection: the square of its drag distance, or its
  // drag delay.
  bool DragStarts(CPoint press, CPoint now, DWORD held) override;
  bool OperandsLocked() override;
  bool ReplaceMode() override;
  LONG MaxOperandLength() override;
  CPoint ToLogical(CPoint client) override;
  CRect ToClient(const CRect& logical) override;
  tk::com::ComPtr<IControlEditSite> EditSite() override;
  void DragSelection(const VARIANT& selection) override;
  bool AnnouncesEdit(IUnknown* operand) override;
  bool ShowSymbols() override;
  bool IsImplicitTarget(IUnknown* element) override;
  void ReportNotBuilt(const char* what) override;
  bool EarlierKeyTable() override { return true; }
  bool EditorFont(LOGFONT& font) override;
  bool HandlesOperandCursor() override;
  tk::com::ComPtr<IControlCursorSite> CursorSite() override;
  void ForwardToControl(UINT message, WPARAM wParam, LPARAM lParam) override;

  CZemOcx& control_;
};

}  // namespace pellegacy
