#include "edit/commands/undo_list.h"

#include "edit/commands/edit_cmd_helper.h"
#include "edit/commands/undo_manager.h"

namespace {
constexpr int kKeyReturn = 0x0D;
constexpr int kKeyEscape = 0x1B;
constexpr int kKeyUp = 0x26;
constexpr int kKeyDown = 0x28;
}  // namespace

std::vector<std::string> UndoListTexts(CUndoManager& manager, UINT commandId) {
  std::vector<std::string> texts;
  if (commandId == kCmdEditUndo)
    manager.GetUndoTexts(-1, texts);
  else
    manager.GetRedoTexts(-1, texts);
  return texts;
}

// ---- the list box's choice ------------------------------------------------------------------

CUndoListChoice::CUndoListChoice(int count, Notify notify)
    : m_selected(static_cast<size_t>(count > 0 ? count : 0), false), m_notify(std::move(notify)) {}

void CUndoListChoice::OnSetFocus() {
  m_current = 0;
  if (GetCount() > 0) {
    m_selected[0] = true;
    m_caret = 0;
  }
}

void CUndoListChoice::PointAt(int i) {
  if (i < 0) {
    m_selected.assign(m_selected.size(), false);
  } else {
    for (int k = 0; k < GetCount(); ++k) {
      if (k > i)
        m_selected[k] = false;
      else if (i > 0)
        m_selected[k] = true;
    }
  }
  m_caret = i;
  if (i != m_current && m_notify) m_notify(i < 0 ? kUndoListCleared : kUndoListExecute, i + 1);
  m_current = i;
}

void CUndoListChoice::OnLButtonDown(int item) { PointAt(item < GetCount() ? item : -1); }

void CUndoListChoice::OnMouseMove(bool leftHeld, int item) {
  if (leftHeld) PointAt(item < GetCount() ? item : -1);
}

void CUndoListChoice::OnLButtonUp(int item) {
  if (item < 0 || item >= GetCount()) return;
  if (m_notify) m_notify(kUndoListClose | kUndoListExecute, item + 1);
}

void CUndoListChoice::OnKey(int key) {
  switch (key) {
    case kKeyReturn:
      if (m_notify) m_notify(kUndoListClose | kUndoListExecute, m_current + 1);
      break;
    case kKeyEscape:
      if (m_notify) m_notify(kUndoListClose | kUndoListCleared, 0);
      break;
    case kKeyUp:
      PointAt(m_current - 1 < 0 ? 0 : m_current - 1);
      break;
    case kKeyDown:
      if (m_current + 1 < GetCount()) PointAt(m_current + 1);
      break;
    default:
      break;
  }
}

// ---- carrying a choice out --------------------------------------------------------------------

int RunUndoListChoice(ICmdDocument* doc, UINT commandId, WPARAM flags, LPARAM lParam,
                      ICmdEditorView* conditionView) {
  if (!(flags & kUndoListClose) || !(flags & kUndoListExecute) || !doc) return 0;
  LPARAM steps = lParam;
  if (conditionView) {
    CEditCmdHelper* helper = doc->GetCmdEditHelper();
    const bool executed = helper && helper->HasCommand() && !helper->IsOpenUndone();
    if (!executed) {
      if (steps > 1) conditionView->CancelInPlaceEdit();
    } else if (lParam >= 2) {
      if (helper->UndoOpen()) steps = lParam - 1;
      if (steps > 1) conditionView->CancelInPlaceEdit();
    }
  }
  CExtUndoManager* undo = doc->GetCmdUndoManager();
  CTqCommand* show = nullptr;
  doc->BeginCmdOperandUpdate();
  try {
    if (commandId == kCmdEditUndo) {
      doc->OnEditUndoCmd();
      if (steps > 1 && undo) {
        if (steps > 2) undo->Undo(static_cast<unsigned>(steps - 2));
        show = undo->GetUndoCommand();
        undo->Undo(1);
      }
    } else {
      doc->OnEditRedoCmd();
      if (steps > 1 && undo) {
        undo->Redo(static_cast<unsigned>(steps - 1));
        show = undo->GetUndoCommand();
      }
    }
  } catch (...) {
    doc->EndCmdOperandUpdate();
    throw;
  }
  doc->EndCmdOperandUpdate();
  if (show) doc->ShowUndoneCmdObject(show);
  return 1;
}
