// The control's input half: the shared interactor (selection set, rubber
// band, behaviours of clicks and keys, in-place operand editor) with what
// the version-3 control adds: the default element of a condition, the
// targets the condition places itself, the edit bound the condition gives.
#pragma once

#include <string>
#include <vector>

#include "condition/common/cond_control_base.h"
#include "condition/common/interactor.h"
#include "condition/common/navigator.h"
#include "condition/common/selection_set.h"
#include "condition/control3/navigator3.h"
#include "condition/model/include/zem_interfaces.h"

namespace pelctl {

// What the interactor asks of its control. Beyond the first five, the
// answers of a control that is neither locked nor activated, with no edit
// windows and no drag.
class IInteractorHost {
 public:
  virtual ~IInteractorHost() = default;
  // The current drawing, or null.
  virtual pel::CGraphic* CurrentGraphic() = 0;
  virtual ICondition3* Condition3() = 0;
  virtual const pel::IElementAccess& Elements() const = 0;
  // Raised after every selecting step that is given an element.
  virtual void SelectionChanged() = 0;
  virtual void RequestRedraw() = 0;

  virtual void BeginEditEvent(LONG /*hwnd*/) {}
  virtual void RequestTrackerEvent(LONG /*x*/, LONG /*y*/) {}
  virtual bool ActivateForInput() { return true; }
  // Locked or online.
  virtual bool InputReadOnly() { return false; }
  // Online: nothing is dragged.
  virtual bool InputMayDrag() { return true; }
  virtual bool InputOperandsLocked() { return false; }
  virtual bool InputReplaceMode() { return false; }
  virtual bool InputShowSymbols() { return false; }
  virtual CPoint ClientToLogical(CPoint client) { return client; }
  virtual CRect LogicalToClient(const CRect& logical) { return logical; }
  virtual tk::com::ComPtr<IControlEditSite> ControlEditSite() { return nullptr; }
  virtual tk::com::ComPtr<IControlChoiceSite> ControlChoiceSite() { return nullptr; }
  // The control's font in device pixels (the in-place editor's); false: none yet.
  virtual bool DeviceFont(LOGFONT& /*font*/) { return false; }
  // A text's width in that font, in device pixels; 0: not measured.
  virtual int DeviceTextWidth(const std::string& /*text*/) { return 0; }
  virtual void DragElements(const VARIANT& selection);
  virtual void ReportUnbuilt(const char* /*what*/) {}
  // The editable operands the drawing registered, in registration order.
  virtual const std::vector<tk::com::ComPtr<IUnknown>>& RegisteredOperands();
};

class CUserInteractor final : private pel::IInteractorSite,
                              private pel::INavigatorHost,
                              public pel::CInteractor {
 public:
  // The keys move over the condition with the version-3 navigator.
  explicit CUserInteractor(IInteractorHost& host);

  CNavigator3& Navigator() { return navigator_; }

  // The start element of the condition; in LAD the coil its rung leads to.
  tk::com::ComPtr<IUnknown> DefaultElement() override;

 private:
  // ---- IInteractorSite
  pel::CGraphic* CurrentGraphic() override { return host_.CurrentGraphic(); }
  void FireSelectionChanged() override { host_.SelectionChanged(); }
  void FireBeginEdit(LONG hwnd) override { host_.BeginEditEvent(hwnd); }
  void FireRequestTracker(LONG x, LONG y) override { host_.RequestTrackerEvent(x, y); }
  void RequestRedraw() override { host_.RequestRedraw(); }
  bool ActivateForInput() override { return host_.ActivateForInput(); }
  bool ReadOnly() override { return host_.InputReadOnly(); }
  bool MayDrag() override { return host_.InputMayDrag(); }
  bool OperandsLocked() override { return host_.InputOperandsLocked(); }
  bool ReplaceMode() override { return host_.InputReplaceMode(); }
  // The condition's bound; 80 when it cannot be read.
  LONG MaxOperandLength() override;
  CPoint ToLogical(CPoint client) override { return host_.ClientToLogical(client); }
  CRect ToClient(const CRect& logical) override { return host_.LogicalToClient(logical); }
  tk::com::ComPtr<IControlEditSite> EditSite() override { return host_.ControlEditSite(); }
  void DragSelection(const VARIANT& selection) override { host_.DragElements(selection); }
  bool AnnouncesEdit(IUnknown* operand) override;
  // The owner's type alternatives (IConditionElementPriv::GetTypeChoices).
  Choices ChoicesOf(IUnknown* operand) override;
  tk::com::ComPtr<IControlChoiceSite> ChoiceSite() override { return host_.ControlChoiceSite(); }
  int ChoiceTextWidth(const std::string& text) override { return host_.DeviceTextWidth(text); }
  bool EditorFont(LOGFONT& font) override { return host_.DeviceFont(font); }
  bool ShowSymbols() override { return host_.InputShowSymbols(); }
  bool IsImplicitTarget(IUnknown* element) override;
  void ReportNotBuilt(const char* what) override { host_.ReportUnbuilt(what); }
  bool TracksBranchFeedback() override { return true; }

  // ---- INavigatorHost
  pel::CGraphic* NavigationGraphic() override { return host_.CurrentGraphic(); }
  bool IsFbdCondition() override;
  const std::vector<tk::com::ComPtr<IUnknown>>& RegisteredOperands() override {
    return host_.RegisteredOperands();
  }

  IInteractorHost& host_;
  CNavigator3 navigator_{*this};
};

}  // namespace pelctl
