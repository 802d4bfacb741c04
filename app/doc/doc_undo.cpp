/*
 * Connects the document to the undo history of the editing commands, in both directions. A command
 * handed over by pointer runs into the history's staging list, while one run by reference stays
 * with its caller and must not remain in the history. The CTqDoc methods turn calls from the
 * commands into document calls and pick the chart view they act on. A user's undo or redo goes
 * first to an in-place edit that has a command, and otherwise to the document's history.
 */
#include "app/doc/doc_undo.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "app/doc/ifc_object_updater.h"
#include "app/doc/tq_doc.h"
#include "platform/base/not_built.h"

CDocUndoManager::CDocUndoManager(CTqDoc& doc) : m_undo(&doc) {}

void CDocUndoManager::DoAndKeep(std::unique_ptr<ITqCommand> command) {
  if (!command) return;
  auto* edit = dynamic_cast<CTqCommand*>(command.get());
  // `command` still owns the object here, so the throw deletes it; ownership is given up only
  // after the type is known.
  if (!edit) throw std::logic_error("only editing commands are kept for undo");
  (void)command.release();
  RunCommandOwned(std::unique_ptr<CTqCommand>(edit), m_undo.GetCommandList());
}

void CDocUndoManager::Run(ITqCommand& command) {
  command.Do();
  auto* edit = dynamic_cast<CTqCommand*>(&command);
  // This can only be tested after Do(), because the command registers itself while it runs.
  if (!edit || !edit->IsHeld()) return;
  // The caller keeps owning it: the history gives it up again.
  (void)m_undo.ReleaseCommand(edit).release();
  throw std::logic_error("a command run by reference registered itself for undo: hand it to the command list");
}

void AttachEditUndoManager(CTqDoc& doc) { doc.AttachUndoManager(std::make_unique<CDocUndoManager>(doc)); }

// ---- the document as the commands see it ------------------------------------------------

namespace {
bool HasChainView(const CTqDoc& doc) {
  for (ITqDocView* view : doc.GetViews())
    if (view->IsChainView()) return true;
  return false;
}
}  // namespace

// The commands name the counters by the document's numbers.
static_assert(static_cast<int>(kCmdChangeBlockComment) == kChangeBlockComment &&
              static_cast<int>(kCmdChangeStepComment) == kChangeStepComment &&
              static_cast<int>(kCmdChangeAction) == kChangeAction &&
              static_cast<int>(kCmdChangeSupervision) == kChangeSupervision &&
              static_cast<int>(kCmdChangeInterlock) == kChangeInterlock &&
              static_cast<int>(kCmdChangeTransition) == kChangeTransition &&
              static_cast<int>(kCmdChangeStructure) == kChangeStructure &&
              static_cast<int>(kCmdChangePermanentList) == kChangePermanentList &&
              static_cast<int>(kCmdChangePermanentContent) == kChangePermanentContent &&
              static_cast<int>(kCmdChangeInterface) == kChangeInterface);

// Null until an undo manager is attached.
CExtUndoManager* CTqDoc::GetCmdUndoManager() { return m_undo ? m_undo->GetExtUndoManager() : nullptr; }

// The plain cast relies on the assertion above, which ties the numbers of the two enums together;
// a new kind needs its line there too.
void CTqDoc::AddCmdChanges(CmdChangeKind kind, int n) { AddChanges(static_cast<CTqDocChangeKind>(kind), n); }
void CTqDoc::BeginCmdOperandUpdate() { BeginOperandUpdate(); }
void CTqDoc::EndCmdOperandUpdate() { EndOperandUpdate(); }
int CTqDoc::StartCmdCheck(int now, int flags) { return StartCheck(now, flags); }

void CTqDoc::JumpToModelObject(const CSelectionState& state) {
  // Without a chart view there is nothing to bring the objects into. The
  // focused chain view shows them, else the first one.
  if (!state.HasObjects() || !HasChainView(*this)) return;
  std::vector<ITqDocView*> chains;
  for (ITqDocView* view : GetViews())
    if (view->IsChainView()) chains.push_back(view);
  auto focused = std::find_if(chains.begin(), chains.end(), [](ITqDocView* v) { return v->HasFocus(); });
  // HasChainView returned true above, so the list has at least one entry and front() is valid.
  ITqDocView* shower = focused != chains.end() ? *focused : chains.front();
  if (!shower->ShowObjects(state)) NotBuilt("bringing objects into the chart view (the selection sets)");
}

// The chart view of the active block window, else the first one.
ITqDocView* CTqDoc::ActiveChainView() {
  ITqDocView* first = nullptr;
  for (ITqDocView* view : GetViews()) {
    if (!view->IsChainView()) continue;
    if (view->IsActiveView()) return view;
    // Remembered only as a fallback: with a text view, chain view A and active chain view B the
    // loop returns B, and with B inactive it returns A.
    if (first == nullptr) first = view;
  }
  return first;
}

IViewSelSet* CTqDoc::GetActiveSelSet() {
  ITqDocView* view = ActiveChainView();
  return view != nullptr ? view->GetSelSet() : nullptr;
}

ICmdEditorView* CTqDoc::GetActiveEditorView() {
  ITqDocView* view = ActiveChainView();
  return view != nullptr ? view->GetEditorView() : nullptr;
}

bool CTqDoc::IsBusyFillingInterface() { return m_ifcUpdater != nullptr && m_ifcUpdater->IsUpdating(); }

CEditCmdHelper* CTqDoc::GetCmdEditHelper() { return m_editHelper.get(); }
BOOL CTqDoc::UndoCmdStep(bool reselect) { return Undo(reselect); }
BOOL CTqDoc::RedoCmdStep(bool reselect) { return Redo(reselect); }

void CTqDoc::OnEditUndo() {
  if (m_editHelper->HasCommand()) return m_editHelper->OnEditUndo(m_editHelper->GetEditorView());
  // A view that refuses to finish its edit stops the undo here, and the history stays as it was.
  if (!FinishViewEdits(true)) return;
  Undo(true);
}

void CTqDoc::OnEditRedo() {
  if (m_editHelper->HasCommand()) return m_editHelper->OnEditRedo(m_editHelper->GetEditorView());
  if (!FinishViewEdits(true)) return;
  Redo(true);
}
