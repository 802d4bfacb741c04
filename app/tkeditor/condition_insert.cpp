#include "app/tkeditor/condition_insert.h"

#include "condition/model/include/cond_legacy_interfaces.h"
#include "graphics/figures/gr_condition.h"
#include "platform/com/safearray.h"
#include "views/chart/tq_view.h"

namespace {

// The one element the control has selected (an object, or an array of one);
// null for none or several.
tk::com::ComPtr<pel2::ICondElement> SelectedElement(CGrCondition& figure) {
  tk::com::Variant selected;
  IConditionControl* control = figure.GetControl();
  if (!control || FAILED(control->SelectedElements(&selected))) return {};
  tk::com::ComPtr<IUnknown> object;
  if (selected.vt == VT_DISPATCH || selected.vt == VT_UNKNOWN) {
    object = selected.punkVal;
  } else if ((selected.vt & VT_ARRAY) && selected.parray && SafeArrayGetDim(selected.parray) == 1) {
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(selected.parray, 1, &lower);
    SafeArrayGetUBound(selected.parray, 1, &upper);
    if (upper != lower) return {};
    const VARTYPE type = selected.vt & VT_TYPEMASK;
    if (type == VT_VARIANT) {
      tk::com::Variant item;
      if (SUCCEEDED(SafeArrayGetElement(selected.parray, &lower, static_cast<VARIANT*>(&item))) &&
          (item.vt == VT_DISPATCH || item.vt == VT_UNKNOWN))
        object = item.punkVal;
    } else if (type == VT_DISPATCH || type == VT_UNKNOWN) {
      IUnknown* raw = nullptr;
      if (SUCCEEDED(SafeArrayGetElement(selected.parray, &lower, &raw)) && raw) {
        object = raw;
        raw->Release();
      }
    }
  }
  tk::com::ComPtr<pel2::ICondElement> element;
  if (object) object->QueryInterface(pel2::ICondElement::iid, element.PutVoid());
  return element;
}

LONG IdOf(pel2::ICondElement* element) {
  LONG id = -1;
  if (!element || FAILED(element->get_ID(&id))) return -1;
  return id;
}

}  // namespace

int InsertConditionElement(CTqView& view, CLObject* condition, UINT command,
                           tk::com::ComPtr<IUnknown>& element) {
  element.Reset();
  CChartViewCore& core = view.Core();
  auto figureOf = [&] { return dynamic_cast<CGrCondition*>(core.GetGrObjOf(condition)); };
  // The element goes in at once: the tool mode would only arm a tool.
  const bool toolMode = CChartViewCore::GetEditingMode() == kEditingTool;
  if (toolMode) view.OnCmdMsg(kCmdEditModeDirect, CCmdTarget::Query::execute, nullptr);
  struct CModeBack {
    CTqView& view;
    bool tool;
    ~CModeBack() {
      if (tool) view.OnCmdMsg(kCmdEditModeTool, CCmdTarget::Query::execute, nullptr);
    }
  } back{view, toolMode};

  CGrCondition* figure = figureOf();
  if (!figure || !figure->GetControl()) return kConditionNoControl;
  core.ShowModelObject(condition, 0);
  // Focused, the control stands on its current element (its default one
  // when nothing is selected in it).
  core.ActivateControl(figure);
  if (!core.GetConditionCommandState(command).enabled) return kConditionRefused;
  const LONG before = IdOf(SelectedElement(*figure).Get());
  view.OnCmdMsg(command, CCmdTarget::Query::execute, nullptr);
  // The command may have laid the chart out anew: the figure is looked up again.
  figure = figureOf();
  tk::com::ComPtr<pel2::ICondElement> inserted = figure ? SelectedElement(*figure) : nullptr;
  // A command that did nothing leaves the control on the element it stood on.
  if (!inserted || IdOf(inserted.Get()) == before) return kConditionRefused;
  // The control may stand on the new element's operand: the element is its owner.
  LONG type = 0;
  tk::com::ComPtr<pel2::ICondElement> owner;
  if (SUCCEEDED(inserted->get_Type(&type)) && type == pel2::zemOperandElement &&
      SUCCEEDED(inserted->get_Owner(&owner)) && owner)
    inserted = owner;
  inserted->QueryInterface(tk::com::IidOf<IUnknown>(), element.PutVoid());
  return element ? kConditionInserted : kConditionRefused;
}
