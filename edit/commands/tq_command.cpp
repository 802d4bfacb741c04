/*
 * Carries a command through its life: it is run into a command list, committed to the undo
 * history, and later undone or redone. Derived commands change the model themselves and then call
 * the base Do, Undo or Redo, which keep the done flag and the list registration. DoWithSelection
 * wraps a run with saving and setting the selection, and RunCommandOwned settles who owns the
 * command afterwards. Without a command document or undo manager the steps that need one are
 * skipped.
 */
#include "edit/commands/tq_command.h"

#include <array>
#include <utility>

#include "edit/commands/cmd_list.h"
#include "edit/commands/edit_cmd_helper.h"
#include "edit/commands/undo_manager.h"
#include "graphics/figures/gr_obj.h"
#include "model/model_doc.h"
#include "platform/base/not_built.h"
#include "platform/resources/language_resources.h"

namespace {

struct ToolCursors {
  int kind;
  UINT allowed;
  UINT forbidden;
};

constexpr std::array<ToolCursors, 23> kToolCursors{{
    {6, 145, 169},   {19, 177, 176},  {21, 146, 161},  {22, 148, 155},  {23, 228, 227},  {24, 151, 165},
    {25, 153, 168},  {27, 182, 183},  {28, 184, 185},  {30, 189, 190},  {32, 1192, 1192}, {34, 212, 213},
    {35, 210, 211},  {36, 150, 158},  {37, 154, 163},  {38, 170, 171},  {39, 173, 172},  {40, 175, 174},
    {41, 214, 215},  {42, 216, 217},  {43, 220, 221},  {44, 222, 223},  {45, 218, 219},
}};

}  // namespace

// Only allowed == 1 picks the allowed cursor; other non-zero values count as forbidden. Kind 19
// gives 177 or 176, while kind 20 has no entry and gives a system cursor.
UINT ToolCursorId(int toolKind, int allowed) {
  for (const ToolCursors& entry : kToolCursors)
    if (entry.kind == toolKind) return allowed == 1 ? entry.allowed : entry.forbidden;
  return allowed == 1 ? kSystemCrossCursor : kSystemNoCursor;
}

// A cast across to another interface of the same object; a null document gives null, so callers
// test only the result.
ICmdDocument* CmdDocumentOf(CModelDoc* doc) { return dynamic_cast<ICmdDocument*>(doc); }

CLObject* FigureModelObject(CGrObj* figure) { return figure ? figure->GetModelObject() : nullptr; }

CTqCommand::CTqCommand(CModelDoc* doc) : m_doc(doc) {}

CTqCommand::~CTqCommand() = default;

BOOL CTqCommand::SetTargetModel(CLObject* target) {
  m_target = target;
  return TRUE;
}

void CTqCommand::Do() {
  ICmdDocument* doc = GetCmdDocument();
  CExtUndoManager* undo = doc ? doc->GetCmdUndoManager() : nullptr;
  Do(undo ? undo->GetCommandList() : nullptr);
}

std::unique_ptr<CTqCommand> CTqCommand::Clone() { NotBuilt("cloning this command"); }

// The three checks hand on from position to figure to model object, so a derived command usually
// needs to override only CanApplyToModel. A figure without a model object is refused.
int CTqCommand::CanApplyTo(CGrObj* figure, int, int) { return CanApplyToGrObj(figure); }

int CTqCommand::CanApplyToGrObj(CGrObj* figure) {
  CLObject* object = FigureModelObject(figure);
  return object ? CanApplyToModel(object) : 0;
}

int CTqCommand::CanApplyToModel(CLObject*) { return 0; }

void CTqCommand::DoWithSelection(CCmdList* list, IViewSelSet* selection) {
  ICmdDocument* doc = GetCmdDocument();
  if (doc) doc->BeginCmdOperandUpdate();
  try {
    IViewSelSet* set = selection ? selection : (doc ? doc->GetActiveSelSet() : nullptr);
    // Saved only before the first execution, so that a repeated run does not overwrite the
    // selection Undo has to bring back.
    if (!WasExecuted() && set) {
      CSelectionState before;
      set->GetSelectionState(before);
      SaveSelection(before);
    }
    Do(list);
    // Asked again because Do may have changed which view is active.
    set = selection ? selection : (doc ? doc->GetActiveSelSet() : nullptr);
    if (set) {
      CSelectionState after;
      set->SetSelectionState(GetSelectionAfter(after));
    }
  } catch (...) {
    // The bracket must be closed on a throw too, or the document would stay in its operand update.
    if (doc) doc->EndCmdOperandUpdate();
    throw;
  }
  if (doc) doc->EndCmdOperandUpdate();
}

// The commit comes last, when the command is already registered and marked done. A macro member is
// not added to the list, but the commit is still called.
int CTqCommand::Do(CCmdList* list) {
  NoteModelStructureChange();
  m_executed = 1;
  if (list && !m_macroMember) list->AddCommand(this);
  m_done = 1;
  if (ICmdDocument* doc = GetCmdDocument())
    if (CExtUndoManager* undo = doc->GetCmdUndoManager()) undo->CommitCommand();
  return 1;
}

// Neither this nor the base Redo checks the done state; derived commands must do so before they
// touch the model.
void CTqCommand::Undo(CCmdList* list) {
  NoteModelStructureChange();
  if (list && !m_macroMember) list->AddCommand(this);
  m_done = 0;
}

// Depends on m_hasRun, which is separate from the m_executed flag that Do sets.
int CTqCommand::CanRedo() { return m_hasRun && !m_done; }

void CTqCommand::Redo(CCmdList* list) {
  NoteModelStructureChange();
  if (list && !m_macroMember) list->AddCommand(this);
  m_done = 1;
}

int CTqCommand::GetToolKind() { return kToolNone; }

CLObject* CTqCommand::GetSelectObject() { return nullptr; }

void CTqCommand::SaveSelection(const CSelectionState& state) {
  m_savedSelection = std::make_unique<CSelectionState>(state);
}

CSelectionState& CTqCommand::GetSelectionAfter(CSelectionState& state) {
  // Not done covers an undone command as well as a Do that gave up before reaching the base Do;
  // both get the earlier selection back.
  if (!IsDone() && m_savedSelection) {
    state = *m_savedSelection;
  } else if (CLObject* object = GetSelectObject()) {
    state.SelectOnly(object);
  } else {
    state.Clear();
  }
  return state;
}

int CTqCommand::SetTargetGrObj(CGrObj* figure) { return SetTargetModel(FigureModelObject(figure)); }

int CTqCommand::EndViewEdit(ICmdEditorView* view) {
  if (!view)
    if (ICmdDocument* doc = GetCmdDocument()) view = doc->GetActiveEditorView();
  return view ? view->CloseTextEditor() : 0;
}

std::string CTqCommand::GetName() { return m_name; }

UINT CTqCommand::GetCursor(int allowed) { return ToolCursorId(GetToolKind(), allowed); }

CGrObj* CTqCommand::FindGrObject(CGrObj* figure) {
  if (!figure) return nullptr;
  NotBuilt("the figure lookup of the active chart view");
}

int CTqCommand::GetObjectsToShow(int, CSelectionState&) { return 0; }

// The counting flag must not change between Do and Undo: switched off in between, the 1 added by
// Do would never be taken off.
void CTqCommand::AddChanges(CmdChangeKind kind, int n) {
  if (!m_countsChange) return;
  if (ICmdDocument* doc = GetCmdDocument()) doc->AddCmdChanges(kind, n);
}

void CTqCommand::StartCheck() {
  if (!m_countsChange) return;
  if (ICmdDocument* doc = GetCmdDocument()) doc->StartCmdCheck(m_backgroundCheck ? 0 : 1, 0);
}

std::string CTqCommand::ResourceText(UINT id, const char* german) {
  return tk::resources::AppResources().LoadString(id).value_or(german);
}

CTqCommand* RunCommandOwned(std::unique_ptr<CTqCommand> command, CCmdList* list) {
  if (!command) return nullptr;
  // The list takes the command while Do registers it; the unique_ptr must
  // let go of it before, or both would own it.
  CTqCommand* raw = command.release();
  // Destroys the command on leaving the function if no list took it, as with a null list or a
  // macro member. After a throw a command that is already held stays with its list.
  std::unique_ptr<CTqCommand> back;
  try {
    raw->Do(list);
  } catch (...) {
    if (!raw->IsHeld()) back.reset(raw);
    throw;
  }
  if (!raw->IsHeld()) {
    back.reset(raw);
    return nullptr;
  }
  return raw;
}
