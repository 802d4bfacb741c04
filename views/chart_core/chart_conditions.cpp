// The chart view's side of the hosted condition controls: which control is
// the active one, the focus a control takes, the element commands and
// tools, and the operand lock while a chart tool is armed.
#include <iterator>
#include <utility>

#include "edit/commands/cmd_content.h"
#include "edit/commands/cmd_delete.h"
#include "graphics/figures/gr_condition.h"
#include "graphics/figures/gr_obj.h"
#include "model/object.h"
#include "views/chart_core/chart_view_core.h"

namespace {

// The condition element commands and the tool kinds they arm.
constexpr std::pair<UINT, int> kConditionTools[] = {
    {32793, 36}, {32794, 37}, {32795, 40}, {32796, 38}, {32797, 39},
    {32905, 41}, {32906, 42}, {32907, 45}, {32908, 43}, {32909, 44},
};

int ConditionToolKindOf(UINT id) {
  for (const auto& [command, kind] : kConditionTools)
    if (command == id) return kind;
  return kToolNone;
}

UINT ConditionCommandOfKind(int kind) {
  for (const auto& [command, toolKind] : kConditionTools)
    if (toolKind == kind) return command;
  return 0;
}

}  // namespace

bool CChartViewCore::IsConditionCommand(UINT id) { return ConditionToolKindOf(id) != kToolNone; }

void CChartViewCore::SetActiveControl(CGrObj* figure) {
  if (figure == m_activeControl) return;
  m_activeControl = figure;
  m_window.ActivateConditionControl(figure);
}

void CChartViewCore::ActivateControl(CGrObj* figure) {
  const CLObject* object = figure ? figure->GetModelObject() : nullptr;
  SetActiveControl(object && object->GetType() == kTypeCondition ? figure : nullptr);
}

std::unique_ptr<CTqCommand> CChartViewCore::CreateConditionToolCommand(int kind) const {
  const UINT id = ConditionCommandOfKind(kind);
  if (id == 0) return nullptr;
  auto command = std::make_unique<CCmdInsertZemSomething>(m_doc, kind);
  command->SetControlCommand(m_window.MapToControlCommand(id));
  return command;
}

void CChartViewCore::RunConditionCommand(UINT id) {
  const int kind = ConditionToolKindOf(id);
  if (kind == kToolNone) return;
  if (GetEditingMode() == kEditingTool) {
    if (!GetToolState(kind).enabled) {
      m_window.Beep(kBeepRefused);
      return;
    }
    StartTool(kind);
    return;
  }
  if (m_doc == nullptr || IsReadOnly()) return;
  const int builds = m_builds;
  if (m_window.DoConditionCommand(id)) UpdateAfterChange(builds);
}

CChartCommandState CChartViewCore::GetConditionCommandState(UINT id) {
  const int kind = ConditionToolKindOf(id);
  CChartCommandState state;
  if (kind == kToolNone || m_doc == nullptr || IsReadOnly()) return state;
  if (GetEditingMode() == kEditingTool) return GetToolState(kind);
  state.enabled = m_window.CanDoConditionCommand(id);
  return state;
}

void CChartViewCore::OnControlFocus(CGrObj* figure, bool activating) {
  if (figure == nullptr) return;
  if (m_editOpen) {
    // Taking the edit may build the layout anew: the figure is found again
    // by its condition.
    CLObject* condition = figure->GetModelObject();
    if (!EndTextEdit(true, kEditMoveStay)) return;
    figure = condition != nullptr ? GetGrObjOf(condition) : nullptr;
    if (figure == nullptr) return;
  }
  // The active control selected already keeps its place in the selection.
  if (activating || (figure == m_activeControl && m_selection->Contains(figure))) return;
  SelectFigure(figure, kSelectDeferred);
}

bool CChartViewCore::CanActivateControl(CGrObj* figure) {
  if (m_zoomRectMode) return false;
  return m_selection->CanSelect(figure);
}

void CChartViewCore::TrackControlRubberBand(CPoint device) {
  if (m_doc == nullptr || IsOnline()) return;
  if (ITrackWindow* track = m_window.GetTrackWindow()) {
    CLocalLoop loop(*this);
    m_selection->StartTracking(track, device.x, device.y);
  }
}

// The selection set asks the condition figures about their controls.
bool CChartViewCore::CanDeleteInside(CGrObj* figure) {
  return figure != nullptr && figure->CanDeleteChain() != FALSE;
}

bool CChartViewCore::RequestedRubberBand(const CGrObj* figure) {
  const auto* condition = dynamic_cast<const CGrCondition*>(figure);
  return condition != nullptr && condition->IsTracking() != FALSE;
}

void CChartViewCore::SelectElementsInRect(CGrObj* figure, const CRect& device, int combine, int state) {
  // The control draws through the view's device context: its elements lie in
  // the view's logical coordinates, where the band's pixels are taken back to.
  auto* condition = dynamic_cast<CGrCondition*>(figure);
  if (condition == nullptr) return;
  const CRect drawing = device.IsRectNull() ? device : m_coords.DeviceToLogical(device);
  condition->SelectElementsInRect(drawing.left, drawing.top, drawing.right, drawing.bottom, combine, state);
}

std::unique_ptr<ITqCommand> CChartViewCore::CreateDeletePermanent(CModelDoc* doc, CLObject* condition) {
  auto command = std::make_unique<CCmdDeletePermanent>(doc != nullptr ? doc : m_doc);
  if (!command->SetTargetModel(condition)) return nullptr;
  return command;
}

std::unique_ptr<ITqCommand> CChartViewCore::CreatePlaceholderDelete(CLObject* condition) {
  auto command = std::make_unique<CCmdFakeDelete>(m_doc);
  command->SetTargetModel(condition);
  return command;
}
