// The interactor's keyboard navigation: the key table of the shared
// navigator applied to the focus element, the target selected.
#include "condition/control3/user_interactor.h"
#include "platform/base/not_built.h"

namespace pelctl {

using tk::com::ComPtr;

const std::vector<ComPtr<IUnknown>>& IInteractorHost::RegisteredOperands() {
  static const std::vector<ComPtr<IUnknown>>& none = *new std::vector<ComPtr<IUnknown>>;
  return none;
}

bool CUserInteractor::IsFbdCondition() {
  ICondition3* condition = host_.Condition3();
  ConditionConstants language{};
  return condition && SUCCEEDED(condition->get_Language(&language)) && language == zemFUP;
}

bool CUserInteractor::OnNavigationKey(pel::NavKey key, pel::NavKeys keys) {
  // The focus element: the first selected one (held: the move changes the
  // selection).
  const ComPtr<IUnknown> focus(selection_.GetFirstElement());
  if (!focus) return false;
  const pel::IElementAccess& elements = host_.Elements();
  const LONG type = elements.TypeOf(focus.Get());
  pel::NavKeyContext context;
  context.multi = host_.MultiSelection();
  context.version3 = true;
  context.onOperand = type == zemOperandElement;
  if (type == zemTargetElement) {
    VARIANT_BOOL none = VARIANT_FALSE;
    ICondition3* condition = host_.Condition3();
    context.targetWithoutEdit =
        condition && SUCCEEDED(condition->get_NoExplicitTarget(&none)) && none != VARIANT_FALSE;
  }
  const std::optional<pel::NavKeyMove> move = pel::NavKeyMoveFor(key, keys, context);
  if (!move) return false;
  const ComPtr<IUnknown> target = navigator_.Go(move->move, focus.Get());
  if (!target) return false;
  // With Ctrl the multi-selection moves only its focus, with Shift it
  // selects the range from its anchor: both belong to that behaviour.
  if (context.multi && (move->keys.ctrl || (move->keys.shift && !move->edit)))
    NotBuilt("moving the focus or a range of the multi-selection by key");
  Select(target.Get(), true, false, true);
  return true;
}

}  // namespace pelctl
