// The chart view's further commands: a new chain, deleting a chain, the
// marking tool of the online test, operand completion, the tools shared by
// the views of a document and the armed-tool state of the condition
// controls.
#include "edit/commands/cmd_delete.h"
#include "edit/commands/cmd_insert.h"
#include "edit/commands/cmd_numbers.h"
#include "graphics/figures/gr_act_item.h"
#include "graphics/figures/gr_condition.h"
#include "graphics/figures/gr_function_call.h"
#include "model/model_doc.h"
#include "views/chart_core/chart_view_core.h"

namespace {

// Process-wide, as the application keeps it.
bool g_autoCompletion = false;

// No step marked for activation.
constexpr long kErrNoMarkedStep = 7608;

}  // namespace

// One flag serves every view, so ExecuteMoreCommand switches completion for all of them at once.
bool CChartViewCore::GetAutoCompletion() { return g_autoCompletion; }
void CChartViewCore::SetAutoCompletion(bool on) { g_autoCompletion = on; }

// A tool counts as armed only while no text edit is open. The hook hears of a change only, because
// m_sentArmed keeps the value last sent; `force` repeats it even when it is the same. Code that
// sets or clears m_pending has to call this afterwards, or the operand lock goes stale.
void CChartViewCore::SendArmedToolState(bool force) const {
  const int armed = GetEditingMode() == kEditingTool && m_pending != nullptr && !m_editOpen ? 1 : 0;
  if (!force && armed == m_sentArmed) return;
  m_sentArmed = armed;
  if (m_hooks.setOperandsLocked) m_hooks.setOperandsLocked(armed != 0);
}

// Works on the other views of the document; this view keeps its own tool.
void CChartViewCore::CancelToolsInAllViews(bool update) {
  if (m_hooks.documentViews) {
    for (CChartViewCore* view : m_hooks.documentViews()) {
      if (view == nullptr || view == this) continue;
      // The open edit is ended first and its text is not taken (false), then the tool goes.
      if (view->m_editOpen) view->EndTextEdit(false, kEditMoveStay);
      view->EndToolCommand(true);
    }
  }
  if (update && m_pending != nullptr && m_doc != nullptr) m_doc->Services().Notices().UpdateAllViews();
}

// A hook that is not set counts as a refusal, so marking is off unless the host supplies
// canMarkSteps.
bool CChartViewCore::CanMarkSteps() const {
  return m_doc != nullptr && m_hooks.canMarkSteps && m_hooks.canMarkSteps();
}

// Needs an armed tool: m_pending is used without a null test once marking is allowed. Do is called
// on the tool directly instead of through ExecuteCommand, which would take ownership of it and end
// the marking after one step.
bool CChartViewCore::ApplyMarkTool(CLObject* object) {
  CTqCommand* tool = m_pending.get();
  if (!CanMarkSteps() || tool->SetTargetModel(object) == 0) {
    m_window.Beep(kBeepQuestion);
    return false;
  }
  // The marks live in the tool; it stays armed for the next step.
  tool->Do(nullptr);
  if (CGrObj* figure = GetGrObjOf(object)) RedrawFigures({figure}, true);
  return true;
}

// The tool and its marks survive each failure, whether nothing is marked or the hook declines, so
// the user can correct the marks and try again. Only success drops the tool.
bool CChartViewCore::ActivateMarkedSteps() {
  auto* tool = dynamic_cast<CCmdMarkActivate*>(m_pending.get());
  if (tool == nullptr || m_editOpen) return false;
  std::vector<int> numbers;
  // The numbers are copied out before the hook runs, and `tool` must not be touched after it.
  if (tool->GetMarkedNumbers(numbers) == 0) {
    if (m_hooks.raiseError) m_hooks.raiseError(kErrNoMarkedStep);
    return false;
  }
  if (!m_hooks.activateSteps || !m_hooks.activateSteps(numbers)) {
    m_window.Beep(kBeepRefused);
    return false;
  }
  // The hook may have removed the tool already (the end of a
  // synchronisation).
  m_pending.reset();
  m_window.Invalidate(nullptr, false);
  SendArmedToolState();
  return true;
}

// Asking for the present state changes nothing, so a repeated "on" keeps the marks already set.
// "Off" while a different tool is armed leaves that tool alone, since only a CCmdMarkActivate
// counts as armed here.
void CChartViewCore::ToggleMarkActivate(bool on) {
  const bool armed = dynamic_cast<CCmdMarkActivate*>(m_pending.get()) != nullptr;
  if (on == armed) return;
  if (on) {
    // The marks themselves are refused while the sequencer is not in
    // manual mode (ApplyMarkTool).
    if (m_doc == nullptr || !CancelToolAndEdit(true)) return;
    EndToolCommand(true);
    m_pending = std::make_unique<CCmdMarkActivate>(m_doc);
  } else {
    m_pending.reset();
  }
  m_window.Invalidate(nullptr, false);
  SendArmedToolState();
}

// Checks neither document nor write protection; ExecuteMoreCommand does that through
// GetMoreCommandState before the call.
void CChartViewCore::InsertChain() {
  if (!CancelToolAndEdit(true)) return;
  // Read after the edit has ended, because taking an edit may itself rebuild the layout and that
  // build must not be counted as the command's.
  const int builds = m_builds;
  m_selection->ExecuteCommand(std::make_unique<CCmdInsertNet>(m_doc), m_doc, false, true);
  UpdateAfterChange(builds);
  // The new chain's first step comes into view.
  if (CGrObj* focus = GetFocusFigure()) ScrollToObject(focus, 0, true);
}

// The first selected figure decides which chain goes. The refusal comes before CancelToolAndEdit,
// so a command that cannot run leaves an open edit and an armed tool as they were.
void CChartViewCore::DeleteChain() {
  const std::vector<CGrObj*>& figures = m_selection->GetFigures();
  CLObject* first =
      figures.empty() || figures.front() == nullptr ? nullptr : figures.front()->GetModelObject();
  if (first == nullptr || !CCmdDeleteChain::CanExecute(first)) {
    m_window.Beep(kBeepRefused);
    return;
  }
  if (!CancelToolAndEdit(true)) return;
  auto command = std::make_unique<CCmdDeleteChain>(m_doc);
  if (!command->SetTargetModel(first)) {
    m_window.Beep(kBeepRefused);
    return;
  }
  const int builds = m_builds;
  m_selection->ExecuteCommand(std::move(command), m_doc, false, true);
  UpdateAfterChange(builds);
}

// Looks at the selection alone; CanCompleteOperand adds the conditions on document, write
// protection and open edit.
bool CChartViewCore::EditsOperandText() const {
  const std::vector<CGrObj*>& figures = m_selection->GetFigures();
  if (figures.size() != 1 || figures.front() == nullptr) return false;
  CGrObj* figure = figures.front();
  return dynamic_cast<CGrCondition*>(figure) != nullptr || dynamic_cast<CGrActItem*>(figure) != nullptr ||
         dynamic_cast<CGrFunctionCall*>(figure) != nullptr;
}

bool CChartViewCore::CanCompleteOperand() const {
  if (m_doc == nullptr || IsReadOnly() || !m_editOpen) return false;
  const std::vector<CGrObj*>& figures = m_selection->GetFigures();
  if (figures.size() != 1 || figures.front() == nullptr) return false;
  CGrObj* figure = figures.front();
  if (dynamic_cast<CGrCondition*>(figure) != nullptr) return true;
  // With an empty operand, an action line qualifies only while part 1 is active; once it has
  // operand text, the active part no longer matters.
  if (auto* line = dynamic_cast<CGrActItem*>(figure))
    return !line->GetOperandText().empty() || line->GetActivePart() == 1;
  if (auto* call = dynamic_cast<CGrFunctionCall*>(figure)) return call->GetActivePart() == 0;
  return false;
}

// The result tells whether the id belongs to this view, not whether the command succeeded: a
// refused command beeps and still answers true.
bool CChartViewCore::ExecuteMoreCommand(UINT id) {
  switch (id) {
    case kCmdInsertChain: {
      CChartCommandState state;
      // Asking the state function keeps the command and its menu entry under the same conditions.
      GetMoreCommandState(id, state);
      if (!state.enabled) {
        m_window.Beep(kBeepRefused);
        return true;
      }
      InsertChain();
      return true;
    }
    case kCmdDeleteChain:
      // DeleteChain does not test these two itself.
      if (m_doc == nullptr || IsReadOnly()) {
        m_window.Beep(kBeepRefused);
        return true;
      }
      DeleteChain();
      return true;
    case kCmdMarkTool: {
      if (!CanMarkSteps()) {
        m_window.Beep(kBeepRefused);
        return true;
      }
      // Read before the cancelling below, which may remove the tool. The command is a toggle: with
      // the marking tool armed it ends it and creates no new one.
      const bool armed = dynamic_cast<CCmdMarkActivate*>(m_pending.get()) != nullptr;
      if (!CancelToolAndEdit(true)) return true;
      EndToolCommand(true);
      if (!armed) m_pending = std::make_unique<CCmdMarkActivate>(m_doc);
      m_window.Invalidate(nullptr, false);
      SendArmedToolState();
      return true;
    }
    case kCmdActivateMarked:
      if (CanMarkSteps()) ActivateMarkedSteps();
      return true;
    case kCmdAutoCompletion:
      SetAutoCompletion(!GetAutoCompletion());
      return true;
    default:
      return ExecuteRestCommand(id);
  }
}

bool CChartViewCore::GetMoreCommandState(UINT id, CChartCommandState& state) const {
  switch (id) {
    case kCmdInsertChain:
      // A context menu opened over exactly one figure also disables the command.
      state.enabled = m_doc != nullptr && !IsReadOnly() && !m_editOpen &&
                      ToolKindFits(kToolInsertStepTrans) &&
                      !(m_contextMenuOpen && m_selection->GetFigures().size() == 1);
      return true;
    case kCmdDeleteChain: {
      const std::vector<CGrObj*>& figures = m_selection->GetFigures();
      CLObject* first =
          figures.empty() || figures.front() == nullptr ? nullptr : figures.front()->GetModelObject();
      state.enabled = first != nullptr && m_doc != nullptr && !IsReadOnly() && !m_editOpen &&
                      CCmdDeleteChain::CanExecute(first) != FALSE;
      return true;
    }
    case kCmdMarkTool:
    case kCmdActivateMarked: {
      const bool armed = dynamic_cast<CCmdMarkActivate*>(m_pending.get()) != nullptr;
      // Both commands need permission to mark; activating also needs the marking tool armed, as
      // the marks live in it.
      state.enabled = CanMarkSteps() && (id == kCmdMarkTool || armed);
      state.check = id == kCmdMarkTool && armed ? 1 : 0;
      return true;
    }
    case kCmdAutoCompletion:
      state.enabled = true;
      state.check = GetAutoCompletion() ? 1 : 0;
      return true;
    case kCmdCompleteOperand:
      state.enabled = CanCompleteOperand();
      return true;
    default:
      return GetRestCommandState(id, state);
  }
}
