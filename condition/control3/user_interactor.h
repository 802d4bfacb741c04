// The control's input half: owns the selection set, selects through one
// entry (element, redraw, select the default element, clear first), knows
// the default element of the condition, gives the focus rectangle that a
// redraw scrolls into view, and keeps the selection across rebuilds of the
// graphic by element. Mouse and keyboard behaviours and the in-place editor
// plug in here.
#pragma once

#include <vector>

#include "condition/common/cond_control_base.h"
#include "condition/common/navigator.h"
#include "condition/common/selection_set.h"
#include "condition/control3/navigator3.h"
#include "condition/model/include/zem_interfaces.h"

namespace pelctl {

// What the interactor asks of its control.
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
  // The editable operands the drawing registered, in registration order.
  virtual const std::vector<tk::com::ComPtr<IUnknown>>& RegisteredOperands();
  // Whether the multi-selection behaviour is on.
  virtual bool MultiSelection() { return false; }
};

class CUserInteractor final : public pel::IUserInteractor, private pel::INavigatorHost {
 public:
  explicit CUserInteractor(IInteractorHost& host);

  CNavigator3& Navigator() { return navigator_; }
  // A key pressed in the control window: moves the selection to the
  // element the key leads to from the focus element. False when the key
  // has no target.
  bool OnNavigationKey(pel::NavKey key, pel::NavKeys keys) override;

  pel::CSelectionSet& Selection() { return selection_; }
  const pel::CSelectionSet& Selection() const { return selection_; }

  // Clears first when asked, adds the element's figure and raises
  // SelectionChanged (also when nothing changed); selects the default
  // element when asked and the selection is empty then; redraws when asked.
  // S_FALSE when the selection is empty afterwards.
  HRESULT Select(IUnknown* element, bool redraw, bool selectDefault, bool clear);
  // The start element of the condition; in LAD the coil its rung leads to.
  tk::com::ComPtr<IUnknown> DefaultElement();

  // ---- around a rebuild of the graphic
  // Keeps the selected elements and clears the selection.
  void BeforeRebuild();
  // Selects again every kept element the new graphic shows (without
  // SelectionChanged), then, when asked and nothing is selected, the
  // default element (with SelectionChanged).
  void AfterRebuild(bool selectDefault);

  // ---- IUserInteractor
  void SaveSelection() override { BeforeRebuild(); }
  void RestoreSelection() override { AfterRebuild(true); }
  void RememberEditedOperand() override {}
  void ReopenEditedOperand() override {}
  void EndOperandEdit(bool) override {}
  void ClearOperands() override {}
  bool SelectionEmpty() const override { return selection_.IsEmpty(); }
  // Selects the default element, clearing first; redraws when notify is set.
  void SelectDefault(bool notify) override;
  void UnmarkSelection() override { selection_.UnmarkAll(); }
  // The union of the selected figures, or the bounds of the graphic when
  // nothing is selected; empty without a graphic.
  CRect GetFocusRect() const override;

 private:
  // ---- INavigatorHost
  pel::CGraphic* NavigationGraphic() override { return host_.CurrentGraphic(); }
  bool IsFbdCondition() override;
  const std::vector<tk::com::ComPtr<IUnknown>>& RegisteredOperands() override {
    return host_.RegisteredOperands();
  }

  IInteractorHost& host_;
  pel::CSelectionSet selection_;
  CNavigator3 navigator_{*this};
  std::vector<tk::com::ComPtr<IUnknown>> saved_;
};

}  // namespace pelctl
