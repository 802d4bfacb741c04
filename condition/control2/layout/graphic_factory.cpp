/*
 * Picks the figure for an element by its type number and answers questions about the condition
 * behind a control. CreateFigureFrom first gets the element from an arbitrary interface pointer
 * and then uses the same dispatch as CreateFigure. The condition flags go through one helper that
 * passes a null condition on when there is no control.
 */
#include "condition/control2/layout/graphic_factory.h"

#include "condition/common/gr_operand.h"

namespace pel2 {

namespace {

bool ConditionFlag(IZemControl* control, HRESULT (ICondition::*get)(VARIANT_BOOL*)) {
  return ReadBool(control ? control->Condition() : nullptr, get);
}

}  // namespace

bool HasNoExplicitTarget(IZemControl* control) { return ConditionFlag(control, &ICondition::get_NoExplicitTarget); }
bool HasEditableTarget(IZemControl* control) { return ConditionFlag(control, &ICondition::get_EditableTarget); }

// A failed read of the empty flag is treated like an empty expression, so the answer then comes
// from ConnectedEmptyKop.
bool IsExpressionConnected(IZemControl* control) {
  ICondition* c = control ? control->Condition() : nullptr;
  if (!c) return false;
  VARIANT_BOOL empty = VARIANT_FALSE;
  if (SUCCEEDED(c->get_IsExpressionEmpty(&empty)) && empty == VARIANT_FALSE) return true;
  return ConditionFlag(control, &ICondition::get_ConnectedEmptyKop);
}

LONG GraphicSettingsOf(IZemControl* control) { return control ? control->GraphicSettings() : 0; }

std::unique_ptr<pel::CGraphicObj> CreateFigure(IUnknown* element, int x, int y, CGraphicCreationInfo& info,
                                               IZemControl* control) {
  if (!element) return nullptr;
  const LONG type = TypeOf(element);
  if (type == zemOperandElement)
    return std::make_unique<CGrOperand>(x, y, element, info, control, kOperandCentre, true, false, true);
  // The range tests rely on the LAD types, and likewise the FBD types, having consecutive values
  // without a gap.
  if (type >= zemKOPContactElement && type <= zemKOPOpenBranchElement)
    return CreateKopFigure(type, element, x, y, info, control);
  if (type >= zemFUPOrElement && type <= zemFUPNegConnectElement)
    return CreateFupFigure(type, element, x, y, info, control);
  return nullptr;
}

std::unique_ptr<pel::CGraphicObj> CreateFigureFrom(IUnknown* any, int x, int y, CGraphicCreationInfo& info,
                                                   IZemControl* control) {
  ComPtr<IUnknown> element = AsElement(any);
  return element ? CreateFigure(element.Get(), x, y, info, control) : nullptr;
}

}  // namespace pel2
