// The chart view's insert tools: the editing mode, the pending tool with
// its enable rules, the insert commands in direct and tool mode, a click
// with an armed tool, the two-click tools and their feedback line.

#include "edit/commands/cmd_change.h"
#include "edit/commands/cmd_content.h"
#include "edit/commands/cmd_insert.h"
#include "edit/commands/cmd_numbers.h"
#include "edit/commands/undo_manager.h"
#include "graphics/figures/gr_obj.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "views/chart_core/chart_view_core.h"

namespace {

// Process-wide, as the application keeps it.
int g_chartEditingMode = kEditingDirect;

// The tools that take two picks: the jump and the two branch closes.
bool IsTwoPickTool(int kind) {
  // In direct mode these kinds stay pending after their first pick; GetToolState then judges them
  // by the pending command instead of a new one.
  return kind == kToolChangeJumpTarget || kind == kToolCloseAltBranch || kind == kToolCloseSimBranch;
}

// Whether a two-pick tool has its first pick.
bool HasFirstPick(CTqCommand& tool) {
  // A branch close keeps its first pick as its target. A jump has its first pick when it is done
  // but has not run: ApplyToolAt called Do on it directly, outside the selection set's
  // ExecuteCommand. EndToolCommand tests the same pair to know what it has to undo.
  if (auto* close = dynamic_cast<CCmdCloseBranch*>(&tool)) return close->GetTarget() != nullptr;
  if (dynamic_cast<CCmdChangeJump*>(&tool) != nullptr) return tool.IsDone() != 0 && tool.HasRun() == 0;
  return false;
}

}  // namespace

int CChartViewCore::GetEditingMode() { return g_chartEditingMode; }
void CChartViewCore::SetEditingMode(int mode) {
  // A value other than kEditingTool becomes direct mode, so the variable holds one of two values
  // and readers can compare against a single one.
  g_chartEditingMode = mode == kEditingTool ? kEditingTool : kEditingDirect;
}

// Maps a command id to the tool it starts. The answer kToolNone matters to GetToolCommandState,
// which takes it as the sign that the id is no tool and goes on to its other commands.
int CChartViewCore::ToolKindOf(UINT id) {
  switch (id) {
    case kCmdInsertStepTrans:
      return kToolInsertStepTrans;
    case kCmdJumpTarget:
      return kToolChangeJumpTarget;
    case kCmdInsertChainEnd:
      return kToolInsertChainEnd;
    case kCmdOpenAltBranch:
      return kToolOpenAltBranch;
    case kCmdCloseAltBranch:
      return kToolCloseAltBranch;
    case kCmdOpenSimBranch:
      return kToolOpenSimBranch;
    case kCmdCloseSimBranch:
      return kToolCloseSimBranch;
    case kCmdInsertPermCondition:
      return kToolInsertPermCondition;
    case kCmdInsertPermCall:
      return kToolInsertPermCall;
    case kCmdSupervisionU:
      return kToolSupervisionU;
    case kCmdSupervisionT:
      return kToolSupervisionT;
    case kCmdInsertActionLine:
      return kToolInsertActionLine;
    default:
      return kToolNone;
  }
}

// Asks the document's service whether one more step and one more transition have room. A step with
// its transition needs both, an alternative branch a transition, a simultaneous branch a step. The
// other kinds pass here without a limit, but without a document no kind fits.
bool CChartViewCore::ToolKindFits(int kind) const {
  if (m_doc == nullptr) return false;
  IDocChartXml& room = m_doc->Services().ChartXml();
  const bool step = room.CanAddSteps(*m_doc, 1) != FALSE;
  const bool transition = room.CanAddTransitions(*m_doc, 1) != FALSE;
  switch (kind) {
    case kToolInsertStepTrans:
      return step && transition;
    case kToolOpenAltBranch:
      return transition;
    case kToolOpenSimBranch:
      return step;
    default:
      return true;
  }
}

// Null stands for "not now": no document, a read-only view or no room. Callers must test the
// result, and RunPendingTool uses it to leave nothing armed once the chart is full.
std::unique_ptr<CTqCommand> CChartViewCore::CreateToolCommand(int kind) const {
  if (m_doc == nullptr || IsReadOnly() || !ToolKindFits(kind)) return nullptr;
  switch (kind) {
    case kToolInsertStepTrans:
      return std::make_unique<CCmdInsertST>(m_doc);
    case kToolInsertChainEnd:
      return std::make_unique<CCmdInsertPitTrans>(m_doc);
    case kToolChangeJumpTarget:
      return std::make_unique<CCmdChangeJump>(m_doc, 1);
    case kToolOpenAltBranch:
      return std::make_unique<CCmdOpenAltBranch>(m_doc);
    case kToolCloseAltBranch:
      return std::make_unique<CCmdCloseAltBranch>(m_doc);
    case kToolOpenSimBranch:
      return std::make_unique<CCmdOpenSimBranch>(m_doc);
    case kToolCloseSimBranch:
      return std::make_unique<CCmdCloseSimBranch>(m_doc);
    case kToolInsertPermCondition:
      return std::make_unique<CCmdInsertPermanentCondition>(m_doc);
    case kToolInsertPermCall:
      return std::make_unique<CCmdInsertPermanentCall>(m_doc);
    // Both supervision kinds use one command class, which is told by the kind it receives which of
    // the two it is.
    case kToolSupervisionT:
    case kToolSupervisionU:
      return std::make_unique<CCmdInsertSupervisionTime>(m_doc, kind, m_hooks.supervisionTimes);
    case kToolInsertActionLine:
      return std::make_unique<CCmdInsertAItem>(m_doc);
    default:
      return CreateConditionToolCommand(kind);
  }
}

// Gives the object a direct command would act on, or null when the selection is empty or names no
// single object. One selected figure answers with its own object, in each view kind.
CLObject* CChartViewCore::SingleSelectedObject() const {
  const std::vector<CGrObj*>& figures = m_selection->GetFigures();
  if (figures.size() == 1) return figures.front() != nullptr ? figures.front()->GetModelObject() : nullptr;
  // The step detail view selects a step or a transition together with its
  // action list and conditions: the node is the one object selected.
  if (m_kind != ITqView::kStepDetail || figures.empty()) return nullptr;
  // Each figure must lead to the same owner node, and that node must itself be among the selected
  // objects. A step with its action list gives the step; the list with a condition, but without
  // the step, leaves node null.
  CLObject* node = nullptr;
  CNode* owner = nullptr;
  for (CGrObj* figure : figures) {
    CLObject* object = figure != nullptr ? figure->GetModelObject() : nullptr;
    CNode* its = object != nullptr ? object->GetOwnerNode() : nullptr;
    if (its == nullptr || (owner != nullptr && its != owner)) return nullptr;
    owner = its;
    if (object == its) node = object;
  }
  return node;
}

// Works out whether a tool can be started and whether it shows as pressed. Tool mode asks only for
// room, since the place is clicked later; direct mode asks whether the command applies to the
// present selection. The early returns hand back the untouched default state.
CChartCommandState CChartViewCore::GetToolState(int kind) const {
  CChartCommandState state;
  if (m_doc == nullptr || IsReadOnly()) return state;
  const bool armed = m_pending != nullptr && !m_editOpen && m_pending->GetToolKind() == kind;
  const bool permanent = kind == kToolInsertPermCondition || kind == kToolInsertPermCall;
  // The hook may be unset, so it is tested before it is called. When it reports version 2, both
  // permanent tools keep the default state.
  if (permanent && m_hooks.isVersion2 && m_hooks.isVersion2()) return state;
  if (GetEditingMode() == kEditingTool) {
    state.enabled = ToolKindFits(kind);
    state.check = armed ? 1 : 0;
    return state;
  }
  CLObject* object = SingleSelectedObject();
  if (m_editOpen || object == nullptr) return state;
  if (armed && IsTwoPickTool(kind)) {
    // The pending command is asked because it knows its first pick; a new command would judge the
    // selection as a first pick again. The tool stays checked even where the second pick is
    // refused.
    state.enabled = m_pending->CanApplyToModel(m_pending->MapTarget(object)) != 0;
    state.check = 1;
    return state;
  }
  // This command is made for its answer alone and is destroyed on return; nothing is armed by
  // asking.
  std::unique_ptr<CTqCommand> command = CreateToolCommand(kind);
  state.enabled = command != nullptr && command->CanApplyToModel(object) != 0;
  return state;
}

// Works as a switch: choosing the tool that is armed already ends it, choosing another replaces
// it. If the open text edit cannot be ended, the armed tool stays as it was.
void CChartViewCore::StartTool(int kind) {
  if (!EndTextEdit(true, kEditMoveStay)) return;
  // Read before EndToolCommand empties the holder; afterwards the comparison that makes the second
  // choice switch the tool off would have nothing to compare.
  const int armed = m_pending != nullptr ? m_pending->GetToolKind() : kToolNone;
  EndToolCommand(true);
  // A tool armed in tool mode is pending in every chart view of the
  // document: it acts where the user clicks next.
  if (armed != kind) m_pending.Set(CreateToolCommand(kind), ToolHome());
  ToolChanged(m_pending.Home() == kHomeDocument);
}

int CChartViewCore::ToolHome() { return GetEditingMode() == kEditingTool ? kHomeDocument : kHomeView; }

// Refreshes this view's feedback and sends the armed tool's state, then tells the document's other
// views if the tool is shared. They arrive in OnSharedToolChanged, which calls back here with
// shared false, so the notice does not go round in circles.
void CChartViewCore::ToolChanged(bool shared, const CSelectionState* selection) {
  m_window.ToolFeedbackChanged();
  SendArmedToolState();
  if (shared) m_pending.NotifyOthers(selection);
}

void CChartViewCore::OnSharedToolChanged(const CSelectionState* selection) {
  if (selection != nullptr) m_selection->ApplySelectionState(*selection, false);
  ToolChanged(false);
}

// Drops the armed tool and takes back a jump that has only its first pick. It leaves an open text
// edit alone. With update false the model change is undone without a view update, which is then up
// to the caller.
void CChartViewCore::EndToolCommand(bool update) {
  if (m_pending == nullptr || m_editOpen) return;
  // The home is asked before Take empties the holder, and the holder is empty while the undo and
  // the updates below run, so they see no armed tool.
  const bool shared = m_pending.Home() == kHomeDocument;
  std::unique_ptr<CTqCommand> tool = m_pending.Take();
  const int builds = m_builds;
  // A jump inserted for its first pick goes again.
  const bool halfDone = tool->IsDone() != 0 && tool->HasRun() == 0;
  CSelectionState after;
  if (halfDone) {
    tool->Undo(nullptr);
    m_selection->ApplySelectionState(tool->GetSelectionAfter(after), true);
  }
  if (update && halfDone && m_doc != nullptr) UpdateAfterChange(builds);
  // The other views of a shared tool take the selection it left.
  ToolChanged(shared, halfDone ? &after : nullptr);
}

// Returns false when the open edit refuses to end; the tool is then left armed, and callers that
// test the result give up their command.
bool CChartViewCore::CancelToolAndEdit(bool commit) {
  if (m_editOpen) {
    if (!EndTextEdit(commit, kEditMoveStay)) return false;
  }
  EndToolCommand(true);
  return true;
}

// Press asks this before it ends an edit or changes the selection, so a press on a figure the tool
// cannot be dropped on changes neither.
bool CChartViewCore::PendingToolRefuses(CGrObj* figure) {
  return m_pending != nullptr && !m_editOpen && figure != nullptr &&
         !m_pending->CanDrop(figure->GetModelObject());
}

// The result tells that the command was handled, not that it did something: it is true after a
// refusal as well.
bool CChartViewCore::RunToolCommand(UINT id) {
  const int kind = ToolKindOf(id);
  if (!GetToolState(kind).enabled) {
    m_window.Beep(kBeepRefused);
    return true;
  }
  if (GetEditingMode() == kEditingTool) {
    StartTool(kind);
    return true;
  }
  CLObject* object = SingleSelectedObject();
  const bool armed = m_pending != nullptr && !m_editOpen && m_pending->GetToolKind() == kind;
  // When this tool is armed already, its command is kept, because it holds the first pick that the
  // present selection is to complete.
  if (!armed) {
    if (!CancelToolAndEdit(true)) return true;
    // The jump's first pick reaches into the other views of the document.
    if (kind == kToolChangeJumpTarget) CancelToolsInAllViews(false);
    m_pending = CreateToolCommand(kind);
  }
  // A one-pick tool runs at once; a two-pick tool takes the selection as
  // its first pick, or as its second when it was armed.
  if (m_pending != nullptr) ApplyToolAt(GetGrObjOf(object), CPoint(-1, -1));
  return true;
}

// Gives the pending tool one pick. True means the pick was taken, false that there was no tool or
// object or that the tool refused it with a beep. A first pick of two leaves the tool pending; a
// complete one goes on to RunPendingTool.
bool CChartViewCore::ApplyToolAt(CGrObj* figure, CPoint units) {
  CTqCommand* tool = m_pending.get();
  CLObject* object = figure != nullptr ? figure->GetModelObject() : nullptr;
  if (tool == nullptr || object == nullptr) return false;
  if (tool->GetToolKind() == kToolMarkActivate) return ApplyMarkTool(object);
  // A negative x means no click position: the model object is judged, after MapTarget. Otherwise
  // the figure is judged at the point clicked.
  const bool accepted = units.x < 0 ? tool->CanApplyToModel(tool->MapTarget(object)) != 0
                                    : tool->CanApplyTo(figure, units.x, units.y) != 0;
  if (!accepted) {
    m_window.Beep(kBeepQuestion);
    return false;
  }
  const int builds = m_builds;
  if (auto* close = dynamic_cast<CCmdCloseBranch*>(tool)) {
    // Must be read before Pick, since the target it tests is what a first pick leaves behind.
    const bool second = close->GetTarget() != nullptr;
    const RECT drawn{figure->GetLeft(), figure->GetTop(), figure->GetRight(), figure->GetBottom()};
    if (!close->Pick(object, &drawn)) {
      m_window.Beep(kBeepQuestion);
      return false;
    }
    if (!second) {
      // The first pick: the tool waits for the other path.
      tool->DrawFeedback(figure);
      ToolChanged(m_pending.Home() == kHomeDocument);
      return true;
    }
  } else if (auto* jump = dynamic_cast<CCmdChangeJump*>(tool)) {
    const bool second = HasFirstPick(*tool);
    if (!jump->SetTargetModel(object)) {
      m_window.Beep(kBeepQuestion);
      return false;
    }
    if (!second) {
      // The first pick inserts the jump; its target comes with the next.
      m_toolRunning = true;
      // Do is called on the command while it stays in m_pending. It reaches the selection set's
      // ExecuteCommand with the second pick; until then EndToolCommand can still undo it.
      tool->Do(nullptr);
      m_toolRunning = false;
      if (CLObject* inserted = tool->GetSelectObject()) {
        CSelectionState state;
        state.SelectOnly(inserted);
        m_selection->ApplySelectionState(state, true);
      }
      UpdateAfterChange(builds);
      ToolChanged(m_pending.Home() == kHomeDocument);
      return true;
    }
  } else if (tool->SetTargetModel(object) == 0) {
    m_window.Beep(kBeepQuestion);
    return false;
  }
  // Reached by a one-pick tool and by the second pick of a two-pick tool, both with their targets
  // set.
  RunPendingTool();
  UpdateAfterChange(builds);
  return true;
}

// Needs a pending tool, which ApplyToolAt has made sure of. Home and kind are kept aside because
// the command itself is handed over to the selection set.
void CChartViewCore::RunPendingTool() {
  const int home = m_pending.Home();
  std::unique_ptr<CTqCommand> tool = m_pending.Take();
  const int kind = tool->GetToolKind();
  m_toolRunning = true;
  try {
    m_selection->ExecuteCommand(std::move(tool), m_doc, false, true);
  } catch (...) {
    // The flag is lowered before the exception goes on, or the view would go on believing that a
    // tool is running.
    m_toolRunning = false;
    throw;
  }
  m_toolRunning = false;
  // In tool mode the tool stays armed, as long as what it inserts fits.
  if (GetEditingMode() == kEditingTool) m_pending.Set(CreateToolCommand(kind), home);
  ToolChanged(home == kHomeDocument);
}

// Takes the nearest history first: the typing of an open edit, then the steps of the document. An
// online view gets no document step.
void CChartViewCore::UndoRedo(bool redo) {
  ICmdDocument* cmdDoc = CmdDocumentOf(m_doc);
  if (m_editOpen) {
    // Without the document's recorder the typing since the editor opened
    // is one step of the view's own.
    if (EditHelper() == nullptr) {
      UndoRedoTyping(redo);
      return;
    }
    // Inside the open edit its recorded typing goes back and again.
    OnEditorTextChanged();
    if (CCmdChangeEditCtrl* typing = GetRecordedEdit();
        typing != nullptr && (redo ? typing->CanRedo() : typing->IsDone()) != 0) {
      if (redo)
        cmdDoc->RedoCmdStep(false);
      else
        cmdDoc->UndoCmdStep(false);
      m_window.FocusTextEditor();
      return;
    }
    // Nothing typed to take back: the edit ends as Escape ends it, and the
    // document's step runs; without one the typing stays.
    CExtUndoManager* history = cmdDoc != nullptr ? cmdDoc->GetCmdUndoManager() : nullptr;
    if (history == nullptr || (redo ? history->CanRedo() : history->CanUndo()) == 0) {
      m_window.Beep(kBeepRefused);
      return;
    }
    if (!EndTextEdit(false, kEditMoveStay)) return;
  }
  CExtUndoManager* undo = cmdDoc != nullptr ? cmdDoc->GetCmdUndoManager() : nullptr;
  if (undo == nullptr || IsOnline()) return;
  // A jump with one pick is taken back before the history moves; it is not a step of that history
  // yet.
  EndToolCommand(true);
  const int builds = m_builds;
  // An undone command is no longer the next one to undo, so it is fetched before the step. A
  // redone command becomes the next one to undo, so it is fetched afterwards.
  CTqCommand* undone = redo ? nullptr : undo->GetUndoCommand();
  if (!(redo ? cmdDoc->RedoCmdStep(false) : cmdDoc->UndoCmdStep(false))) {
    m_window.Beep(kBeepRefused);
    return;
  }
  // What the step took back or did again is selected.
  CTqCommand* command = redo ? undo->GetUndoCommand() : undone;
  // The update comes before the selection, so that the figures of what came back exist when they
  // are selected.
  UpdateAfterChange(builds);
  if (command != nullptr) {
    CSelectionState state;
    m_selection->ApplySelectionState(command->GetSelectionAfter(state), true);
  }
}

// Gives the line from the first pick of a branch close to the cursor, in device pixels. The result
// is empty without such a pick, and while the layout is out of date, when the figure's place could
// be wrong.
CChartViewCore::CToolFeedback CChartViewCore::GetToolFeedback(CPoint cursor) {
  CToolFeedback feedback;
  if (m_pending == nullptr || m_editOpen || m_layoutDirty) return feedback;
  auto* close = dynamic_cast<CCmdCloseBranch*>(m_pending.get());
  if (close == nullptr || close->GetTarget() == nullptr || close->HasRun()) return feedback;
  CGrObj* first = GetGrObjOf(close->GetTarget());
  if (first == nullptr) return feedback;
  const CPoint start =
      m_coords.LogicalToDevice(CPoint((first->GetLeft() + first->GetRight()) / 2, first->GetBottom()));
  // Down from the figure's bottom centre to the cursor's height, then across. From (100, 40) to a
  // cursor at (180, 90) the points are (100, 40), (100, 90) and (180, 90).
  feedback.points = {start, CPoint(start.x, cursor.y), cursor};
  feedback.doubled = close->GetToolKind() == kToolCloseSimBranch;
  return feedback;
}

bool CChartViewCore::ExecuteToolCommand(UINT id) {
  switch (id) {
    case kCmdInsertStepTrans:
    case kCmdJumpTarget:
    case kCmdInsertChainEnd:
    case kCmdOpenAltBranch:
    case kCmdCloseAltBranch:
    case kCmdOpenSimBranch:
    case kCmdCloseSimBranch:
    case kCmdInsertPermCondition:
    case kCmdInsertPermCall:
      // A tree view sends these commands to its own insert and does not use the pending tool.
      if (m_tree != nullptr) {
        TreeInsertPermanent(id);
        return true;
      }
      RunToolCommand(id);
      return true;
    case kCmdSupervisionU:
    case kCmdSupervisionT:
    case kCmdInsertActionLine:
      RunToolCommand(id);
      return true;
    case kCmdSelectArrow:
      CancelToolAndEdit(true);
      // Said again here because EndToolCommand returns without a notice when no tool was armed.
      m_window.ToolFeedbackChanged();
      SendArmedToolState();
      return true;
    case kCmdUndo:
    case kCmdRedo:
      UndoRedo(id == kCmdRedo);
      return true;
    case kCmdEditModeToggle:
    case kCmdEditModeDirect:
    case kCmdEditModeTool: {
      // The mode changes only after the edit has ended and the tool is gone; a refused end leaves
      // the mode as it was.
      if (!CancelToolAndEdit(true)) return true;
      int mode = id == kCmdEditModeDirect ? kEditingDirect : kEditingTool;
      if (id == kCmdEditModeToggle) mode = GetEditingMode() == kEditingTool ? kEditingDirect : kEditingTool;
      SetEditingMode(mode);
      SendArmedToolState();
      return true;
    }
    default:
      return ExecuteMoreCommand(id);
  }
}

bool CChartViewCore::GetToolCommandState(UINT id, CChartCommandState& state) const {
  const bool toolMode = GetEditingMode() == kEditingTool;
  const bool armed = m_pending != nullptr && !m_editOpen;
  if (const int kind = ToolKindOf(id); kind != kToolNone) {
    state = GetToolState(kind);
    return true;
  }
  switch (id) {
    case kCmdUndo:
    case kCmdRedo: {
      // Without the document's recorder the typing is the view's own step, so its own answer
      // counts, as in UndoRedo.
      if (m_editOpen && EditHelper() == nullptr) {
        state.enabled = CanUndoRedoTyping(id == kCmdRedo);
        return true;
      }
      ICmdDocument* cmdDoc = CmdDocumentOf(m_doc);
      CExtUndoManager* undo = cmdDoc != nullptr ? cmdDoc->GetCmdUndoManager() : nullptr;
      state.enabled =
          undo != nullptr && !IsOnline() && (id == kCmdUndo ? undo->CanUndo() : undo->CanRedo()) != 0;
      // Typing not recorded yet is undone too.
      if (m_editOpen && id == kCmdUndo && !IsOnline() && m_window.GetEditorText() != m_editLast)
        state.enabled = true;
      return true;
    }
    case kCmdSelectArrow:
      SendArmedToolState();
      if (m_doc == nullptr || IsReadOnly()) return true;
      // In tool mode the arrow is available and shows as pressed while no tool is armed. In direct
      // mode it is available only to drop an armed tool.
      state.enabled = toolMode || armed;
      state.check = toolMode && !armed ? 1 : 0;
      return true;
    case kCmdEditModeToggle:
      state.enabled = m_doc != nullptr && !IsReadOnly();
      state.check = toolMode ? 1 : 0;
      return true;
    case kCmdEditModeDirect:
      state.enabled = true;
      state.check = toolMode ? 0 : 1;
      return true;
    case kCmdEditModeTool:
      state.enabled = true;
      state.check = toolMode ? 1 : 0;
      return true;
    default:
      return GetMoreCommandState(id, state);
  }
}
