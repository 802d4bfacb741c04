/*
 * Makes typing in an edit window undoable while the window is open and turns it into one model
 * change when it closes. CEditCmdHelper opens a CCmdChangeEditCtrl around the command that will
 * change the model and runs it in window text mode, where undo and redo only swap the window's
 * text. Closing ends that mode and runs the wrapped command with the final text, unless the edit
 * stands undone; from then on undo and redo go to the wrapped command. The helper's m_open is a
 * plain pointer, since the command itself is handed over to RunCommandOwned.
 */
#include "edit/commands/edit_cmd_helper.h"

#include <stdexcept>

#include "edit/commands/cmd_list.h"
#include "edit/commands/undo_manager.h"

namespace {

// The code points of a UTF-8 text with the letters of the Western code page
// folded to lower case; bytes that are no UTF-8 stand for themselves.
std::u32string Folded(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t cp = b;
    size_t len = 1;
    if (b >= 0xC0 && b < 0xE0 && i + 1 < text.size()) {
      // Ä is the bytes C3 84: 3 shifted left by 6 gives C0, and the low bits 4 make C4.
      cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      len = 2;
    } else if (b >= 0xE0 && b < 0xF0 && i + 2 < text.size()) {
      cp = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      len = 3;
    }
    // The capitals from C0 to DE lie 32 below their small letters, so C4 (Ä) becomes E4 (ä). D7 is
    // the multiplication sign; adding 32 would turn it into the division sign.
    if ((cp >= U'A' && cp <= U'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)) cp += 32;
    out.push_back(cp);
    i += len;
  }
  return out;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) { return Folded(a) == Folded(b); }

CCmdList* StagingList(ICmdDocument* doc) {
  CExtUndoManager* undo = doc ? doc->GetCmdUndoManager() : nullptr;
  return undo ? undo->GetCommandList() : nullptr;
}

}  // namespace

// ---- the edit command ---------------------------------------------------------------------

CCmdChangeEditCtrl::CCmdChangeEditCtrl(CModelDoc* doc, std::unique_ptr<CTqCommand> wrapped)
    : CTqCommand(doc), m_wrapped(std::move(wrapped)) {
  if (!m_wrapped) throw std::invalid_argument("an edit command needs the command it stands for");
  // The wrapped command runs as part of this one, never by itself.
  m_wrapped->SetMacroMember(1);
}

CCmdChangeEditCtrl::~CCmdChangeEditCtrl() = default;

// Runs twice in the life of an edit: first in window text mode, where it only marks the command as
// done and leaves the model alone, then from Close, where the wrapped command changes the model.
// The base class's Do belongs to the first run only.
int CCmdChangeEditCtrl::Do(CCmdList* list) {
  if (!m_windowTextMode) {
    m_wrapped->SetText(m_newText);
    m_wrapped->Do(list);
    // A change its command refused is no step of the history.
    if (m_firstDoPending && !m_wrapped->HasRun()) return 0;
  }
  if (m_firstDoPending) {
    m_firstDoPending = 0;
    CTqCommand::Do(list);
    SetHasRun(1);
  }
  return 1;
}

void CCmdChangeEditCtrl::Undo(CCmdList* list) {
  if (m_windowTextMode) {
    if (!IsDone()) return;
    if (m_window) {
      m_window->SetWindowText(m_oldText);
      m_window->SetSelection(-1, -1);
    }
  } else {
    if (!m_wrapped->IsDone()) return;
    m_wrapped->Undo(list);
  }
  CTqCommand::Undo(list);
}

void CCmdChangeEditCtrl::Redo(CCmdList* list) {
  if (m_windowTextMode) {
    if (!CanRedo()) return;
    if (m_window) {
      // The cursor is read before the text is replaced and set again afterwards, so that a redo
      // while typing leaves it in place.
      long start = 0, end = 0;
      m_window->GetSelection(start, end);
      m_window->SetWindowText(m_newText);
      m_window->SetSelection(start, end);
    }
  } else if (!m_wrapped->CanRedo()) {
    // The model change never ran (the command was undone before its editor
    // closed): it runs now with the final text.
    m_wrapped->SetText(m_newText);
    m_wrapped->Do(list);
    CTqCommand::Do(list);
    return;
  } else {
    m_wrapped->Redo(list);
  }
  CTqCommand::Redo(list);
}

// While the window is open, a text that differs only in case counts as unchanged: "Motor" against
// "MOTOR" answers 0. After closing, the wrapped command decides.
int CCmdChangeEditCtrl::IsValid() {
  if (m_windowTextMode) return SameIgnoringCase(m_newText, m_oldText) ? 0 : 1;
  return m_wrapped->IsValid();
}

void CCmdChangeEditCtrl::SetText(const std::string& text) {
  // In window text mode the typed text stays as SetNewText left it; a text set here reaches only
  // the wrapped command.
  if (!m_windowTextMode) m_newText = text;
  m_wrapped->SetText(text);
}

void CCmdChangeEditCtrl::SetNewText(const std::string& text) {
  m_newText = text;
  // Typing after an undo makes the command done again. The new text has to be stored before this,
  // because Redo writes it into the window.
  if (!m_firstDoPending && CanRedo())
    if (ICmdDocument* doc = GetCmdDocument()) doc->RedoCmdStep(false);
}

void CCmdChangeEditCtrl::Close() {
  // The mode must change before Do, which would otherwise leave the model alone. A command that
  // stands undone is not run here; a later Redo does it.
  m_windowTextMode = 0;
  if (IsDone()) Do(nullptr);
}

// ---- the recorder -------------------------------------------------------------------------

CEditCmdHelper::CEditCmdHelper(CModelDoc* doc) : m_doc(doc) {}

void CEditCmdHelper::OpenForCondition(CTqCondition* condition, const std::string& oldText,
                                      const std::string& newText, ICmdEditWindow* window) {
  m_view = nullptr;
  m_condition = condition;
  if (!condition) return;
  std::unique_ptr<ITqCommand> undo = condition->CreateUndoCommand();
  auto* command = dynamic_cast<CTqCommand*>(undo.get());
  // A command of another type is still owned by undo and is deleted on this return; below,
  // ownership passes to the new edit command.
  if (!command) return;
  (void)undo.release();
  Begin(std::make_unique<CCmdChangeEditCtrl>(m_doc, std::unique_ptr<CTqCommand>(command)), oldText, newText,
        window);
}

void CEditCmdHelper::OpenForEditor(ICmdEditorView* view, const std::string& oldText, const std::string& newText,
                                   ICmdEditWindow* window) {
  m_condition = nullptr;
  m_view = view;
  // The type is checked before the release, so a pending command of another kind stays with the
  // view.
  if (!view || !dynamic_cast<CCmdChangeEditCtrl*>(view->GetPendingToolCommand())) return;
  std::unique_ptr<CTqCommand> pending = view->ReleasePendingToolCommand();
  auto* command = dynamic_cast<CCmdChangeEditCtrl*>(pending.get());
  if (!command) return;
  (void)pending.release();
  Begin(std::unique_ptr<CCmdChangeEditCtrl>(command), oldText, newText, window);
}

void CEditCmdHelper::Begin(std::unique_ptr<CCmdChangeEditCtrl> command, const std::string& oldText,
                           const std::string& newText, ICmdEditWindow* window) {
  CCmdChangeEditCtrl* open = command.get();
  // The mode has to be set before the command is run below, or its first Do would already change
  // the model.
  open->SetWindowTextMode(1);
  open->SetEditWindow(window);
  open->SetOldText(oldText);
  // Recorded for undo; without an undo manager nobody keeps it and there
  // is no open command.
  m_open = static_cast<CCmdChangeEditCtrl*>(RunCommandOwned(std::move(command), StagingList(Document())));
  if (m_open) m_open->SetNewText(newText);
}

void CEditCmdHelper::SetNewText(const std::string& text) {
  if (m_open) m_open->SetNewText(text);
}

void CEditCmdHelper::CloseCommand() {
  m_lastClosed = nullptr;
  if (!m_open) return;
  CCmdChangeEditCtrl* open = m_open;
  // Cleared before Close, so that a call arriving while the model changes finds no open command
  // and cannot close it twice.
  m_open = nullptr;
  open->Close();
}

// Ends the edit without running the wrapped command and gives that command to the caller. The
// helper forgets the edit even when the answer is null, as it is without an undo manager.
std::unique_ptr<CTqCommand> CEditCmdHelper::TakeBackOpen() {
  if (!m_open) return nullptr;
  CCmdChangeEditCtrl* open = m_open;
  m_open = nullptr;
  m_view = nullptr;
  m_condition = nullptr;
  ICmdDocument* doc = Document();
  CExtUndoManager* undo = doc ? doc->GetCmdUndoManager() : nullptr;
  std::unique_ptr<CTqCommand> owned = undo ? undo->ReleaseCommand(open) : nullptr;
  if (!owned) return nullptr;
  // The records of its undos (and of theirs) go with it.
  const auto recordOfOpen = [open](const CTqCommand* entry) {
    for (auto* record = dynamic_cast<const CCmdUndo*>(entry); record;
         record = dynamic_cast<const CCmdUndo*>(record->GetTarget()))
      if (record->GetTarget() == open) return true;
    return false;
  };
  for (size_t i = 0; i < undo->GetHistory().GetCount();) {
    const CTqCommand* entry = undo->GetHistory().GetAt(i);
    if (recordOfOpen(entry))
      undo->ReleaseCommand(entry).reset();
    else
      ++i;
  }
  return static_cast<CCmdChangeEditCtrl*>(owned.get())->ReleaseWrapped();
}

void CEditCmdHelper::CloseForCondition(LONG record) {
  m_lastClosed = nullptr;
  if (!m_open) return;
  CCmdChangeEditCtrl* open = m_open;
  m_open = nullptr;
  // The record has to reach the wrapped command before Close, which may run it.
  if (auto* change = dynamic_cast<IConditionEditCommand*>(open->GetWrapped())) change->TakeUndoRecord(record);
  open->Close();
  // Remembered only if the edit stood undone when it closed, the one case CancelClosed has to deal
  // with.
  if (open->CanRedo()) m_lastClosed = open;
}

void CEditCmdHelper::TakeConditionChange(CTqCondition* wrapper) {
  if (!m_open || !wrapper) return;
  // The control's change ends the edit of its operand box.
  if (m_condition != nullptr) return CloseForCondition(wrapper->GetLastUndoRecord());
  if (auto* change = dynamic_cast<IConditionEditCommand*>(m_open->GetWrapped()))
    change->TakeUndoRecord(wrapper->GetLastUndoRecord());
}

void CEditCmdHelper::CancelClosed() {
  CCmdChangeEditCtrl* closed = m_lastClosed;
  m_lastClosed = nullptr;
  if (!closed) return;
  // Close did not run the wrapped command, so it runs now with the final text and is taken back at
  // once. The outer command ends undone again.
  closed->Do(nullptr);
  closed->Undo(nullptr);
}

// Answers 1 when the undo was used up by an open condition edit, and 0 when the caller still has
// to handle it.
int CEditCmdHelper::UndoOpen() {
  if (!m_condition || !m_open || !m_open->IsDone()) return 0;
  if (ICmdDocument* doc = Document()) doc->UndoCmdStep(false);
  return 1;
}

void CEditCmdHelper::OnEditUndo(ICmdEditorView* view) {
  ICmdDocument* doc = Document();
  // The first undo only brings back the old text in the window and keeps the edit open. The next
  // one finds the command undone, cancels the edit and steps back in the history.
  if (m_open && m_open->IsDone()) {
    if (doc) doc->UndoCmdStep(false);
    return;
  }
  // Noted before the cancel, which may close the command and clear m_open.
  const bool open = m_open != nullptr;
  if (view) view->CancelInPlaceEdit();
  if (open)
    CancelClosed();
  else if (view)
    view->EndToolCommand();
  if (doc) doc->UndoCmdStep(true);
}

void CEditCmdHelper::OnEditRedo(ICmdEditorView* view) {
  ICmdDocument* doc = Document();
  // Mirrors OnEditUndo: an undone open edit gets its typed text back; otherwise the edit is
  // cancelled before the history moves forward.
  if (m_open && m_open->CanRedo()) {
    if (doc) doc->RedoCmdStep(false);
    return;
  }
  const bool open = m_open != nullptr;
  if (view) view->CancelInPlaceEdit();
  if (!open && view) view->EndToolCommand();
  if (doc) doc->RedoCmdStep(true);
}
