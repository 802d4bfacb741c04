// The chart view as the host of its condition controls: the control of the
// condition selected is the active one, a control that takes the focus
// selects its condition, and the element commands reach the focused control.
#include <algorithm>

#include "graphics/figures/gr_condition.h"
#include "model/kop.h"
#include "model/tq_condition.h"
#include "views/chart/tq_view.h"

namespace {

constexpr DISPID kDispidInsertMode = 10;

IConditionControl* ControlOf(void* conditionObject) {
  return static_cast<IConditionControl*>(conditionObject);
}

}  // namespace

CGrCondition* CTqView::FigureOfControl(const IConditionControl* control) {
  const auto* zem = dynamic_cast<const CZemOcxEx*>(control);
  CTqCondition* condition = zem != nullptr ? zem->GetCondition() : nullptr;
  auto* figure =
      condition != nullptr ? dynamic_cast<CGrCondition*>(m_core.GetGrObjOf(condition->GetOwner())) : nullptr;
  return figure != nullptr && figure->GetControl() == control ? figure : nullptr;
}

CGrCondition* CTqView::GetFocusConditionFigure() {
  CZemOcxEx* control = GetFocusZemControl();
  return control != nullptr ? FigureOfControl(control) : nullptr;
}

void CTqView::PlaceControls() {
  COleControlContainerEx* container = GetControlContainer();
  if (container == nullptr || GetSafeHwnd() == 0 || m_core.IsLayoutDirty()) return;
  CRect client;
  GetClientRect(&client);
  // The sites follow the view's mapping, whose change drew the view anew:
  // moving them draws nothing more. A site off the screen before and after
  // stays where it is until it comes into view.
  constexpr UINT kNoRedraw = 0x0008;
  for (COleControlSiteEx* site : container->GetSites()) {
    auto* figure = dynamic_cast<CGrCondition*>(site->GetPositionProvider());
    if (figure == nullptr) continue;
    const CRect device(LogicalToDevice(CPoint(figure->GetLeft(), figure->GetTop())),
                       LogicalToDevice(CPoint(figure->GetRight(), figure->GetBottom())));
    const CRect old = site->GetRect();
    if (device == old) continue;
    CRect meet;
    if (!meet.IntersectRect(&device, &client) && !meet.IntersectRect(&old, &client)) continue;
    site->SetWindowPos(device.left, device.top, device.Width(), device.Height(), SWP_NOZORDER | kNoRedraw);
  }
}

void CTqView::ActivateConditionControl(CGrObj* figure) {
  auto* condition = dynamic_cast<CGrCondition*>(figure);
  auto* control = condition != nullptr ? dynamic_cast<CZemOcxEx*>(condition->GetControl()) : nullptr;
  COleControlSiteEx* site = control != nullptr ? control->GetControlSite() : nullptr;
  if (site == GetActiveControlSite() && (site == nullptr || GetControlContainer()->GetFocusSite() == site))
    return;
  OnControlSiteActivated(site);
  // The active control draws its selection, the one before shows none.
  Invalidate(nullptr, false);
}

bool CTqView::DoConditionCommand(UINT id) {
  const LONG command = MapToControlCommand(id);
  return command != 0 && SUCCEEDED(CZemView::DoControlCommand(command));
}

bool CTqView::CanDoConditionCommand(UINT id) { return CanDoControlCommand(MapToControlCommand(id)) != FALSE; }

void CTqView::OnOperandEditBegun(CGrCondition* figure, LONG hwnd) {
  m_zemEdit.reset();
  m_zemEdit = std::make_unique<CZemEditCtrl>(figure, static_cast<HWND>(hwnd), m_core.GetDocument());
}

void CTqView::OnControlFocus() { m_core.OnControlFocus(GetFocusConditionFigure(), IsActivatingControl()); }

BOOL CTqView::CanActivateControl(COleControlSiteEx* site) {
  auto* control = site != nullptr ? dynamic_cast<CZemOcxEx*>(site->GetWrapper()) : nullptr;
  CGrCondition* figure = FigureOfControl(control);
  return figure != nullptr && m_core.CanActivateControl(figure) ? TRUE : FALSE;
}

void CTqView::TrackRubberBand(CPoint point) { m_core.TrackControlRubberBand(point); }

BOOL CTqView::OnKeyBeforeControl(UINT virtualKey) {
  if (virtualKey != VK_ESCAPE) return FALSE;
  m_core.OnKeyDown(virtualKey, Modifiers());
  return TRUE;
}

void CTqView::ApplyDrawSettingsToControl(CZemOcxEx& control) {
  IUnknown* unknown = control.GetControlUnknown();
  if (unknown == nullptr) return;
  // Attached once; a later layout gives it the settings again.
  if (std::find(m_attachedControls.begin(), m_attachedControls.end(), unknown) != m_attachedControls.end()) {
    if (m_applyControl) m_applyControl(unknown);
    return;
  }
  m_attachedControls.push_back(unknown);
  if (m_attachControl) m_attachControl(unknown);
}

void CTqView::PreReleaseControl(CZemOcxEx& control) {
  IUnknown* unknown = control.GetControlUnknown();
  if (unknown == nullptr) return;
  std::erase(m_attachedControls, unknown);
  if (m_detachControl) m_detachControl(unknown);
}

// ---- IConditionControlView ---------------------------------------------------------------------

BOOL CTqView::CanDoControlCommandAt(void* conditionObject, LONG command, LONG, LONG) {
  IConditionControl* control = ControlOf(conditionObject);
  VARIANT_BOOL can = VARIANT_FALSE;
  return control != nullptr && command != 0 && SUCCEEDED(control->CanDoCommand(command, &can)) &&
                 can == VARIANT_TRUE
             ? TRUE
             : FALSE;
}

LONG CTqView::GetControlInsertMode(void* conditionObject) {
  auto* control = dynamic_cast<CZemOcxEx*>(ControlOf(conditionObject));
  tk::com::ComPtr<IDispatch> dispatch = control != nullptr ? control->GetDispatch() : nullptr;
  tk::com::Variant mode;
  if (!dispatch ||
      FAILED(tk::com::InvokeDispatch(dispatch.Get(), kDispidInsertMode, DISPATCH_PROPERTYGET, {}, &mode)) ||
      FAILED(mode.ChangeType(VT_I4)))
    return 0;
  return mode.lVal;
}

void CTqView::SetControlInsertMode(void* conditionObject, LONG mode) {
  auto* control = dynamic_cast<CZemOcxEx*>(ControlOf(conditionObject));
  tk::com::ComPtr<IDispatch> dispatch = control != nullptr ? control->GetDispatch() : nullptr;
  if (dispatch)
    tk::com::InvokeDispatch(dispatch.Get(), kDispidInsertMode, DISPATCH_PROPERTYPUT,
                            {tk::com::Variant(static_cast<int>(mode))});
}

void CTqView::SelectConditionElement(CLObject* condition, LONG element) {
  m_elementCondition = condition;
  m_pendingElement = element;
  auto* figure = dynamic_cast<CGrCondition*>(m_core.GetGrObjOf(condition));
  if (IConditionControl* control = figure != nullptr ? figure->GetControl() : nullptr)
    control->SelectElement(tk::com::Variant(static_cast<int>(element)));
}

BOOL CTqView::IsStepDetailView() { return m_core.GetViewKind() == ITqView::kStepDetail ? TRUE : FALSE; }

BOOL CTqView::IsInsertMode() { return !insertMode || insertMode() ? TRUE : FALSE; }

BOOL CTqView::GetSingleSelectedElementType(CLObject* condition, LONG& type) {
  auto* figure = condition != nullptr ? dynamic_cast<CGrCondition*>(m_core.GetGrObjOf(condition)) : nullptr;
  std::vector<tk::com::ComPtr<pel2::ICondElement>> elements;
  if (figure == nullptr || figure->GetSelectedElements(elements) != 1 || !elements.front()) return FALSE;
  return SUCCEEDED(elements.front()->get_Type(&type)) ? TRUE : FALSE;
}

void CTqView::ApplyPendingElement() {
  CLObject* condition = m_elementCondition;
  m_elementCondition = nullptr;
  auto* figure = condition != nullptr ? dynamic_cast<CGrCondition*>(m_core.GetGrObjOf(condition)) : nullptr;
  if (IConditionControl* control = figure != nullptr ? figure->GetControl() : nullptr)
    control->SelectElement(tk::com::Variant(static_cast<int>(m_pendingElement)));
}
