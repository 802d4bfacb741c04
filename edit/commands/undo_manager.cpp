#include "edit/commands/undo_manager.h"

#include "platform/resources/language_resources.h"

std::string UndoPrefix() {
  return tk::resources::AppResources().LoadString(kUndoPrefixId).value_or("rückgängig: ");
}

// ---- undo record ------------------------------------------------------------------------

CCmdUndo::CCmdUndo(CModelDoc* doc, CTqCommand* target) : CTqCommand(doc), m_target(target) {}

void CCmdUndo::ExecuteInverse(int direction) { Replay(direction, true); }
void CCmdUndo::ExecuteForward(int direction) { Replay(direction, false); }

void CCmdUndo::Replay(int direction, bool inverse) {
  ICmdDocument* doc = GetCmdDocument();
  if (doc) doc->BeginCmdOperandUpdate();
  try {
    if (auto* record = dynamic_cast<CCmdUndo*>(m_target)) {
      const int opposite = direction == 1 ? 0 : 1;
      if (inverse)
        record->ExecuteInverse(opposite);
      else
        record->ExecuteForward(opposite);
    } else {
      // Backwards means undo for direction 1; forwards the mirror.
      const bool undo = inverse ? direction != 0 : direction == 0;
      CSelectionState show;
      if (m_target->GetObjectsToShow(undo ? 1 : 0, show) && doc) doc->JumpToModelObject(show);
      if (undo)
        m_target->Undo(nullptr);
      else
        m_target->Redo(nullptr);
    }
  } catch (...) {
    if (doc) doc->EndCmdOperandUpdate();
    throw;
  }
  if (doc) doc->EndCmdOperandUpdate();
}

std::string CCmdUndo::FormatName(bool withPrefix) {
  if (auto* record = dynamic_cast<CCmdUndo*>(m_target)) return record->FormatName(!withPrefix);
  return (withPrefix ? UndoPrefix() : std::string()) + m_target->GetName();
}

// ---- undo manager ------------------------------------------------------------------------

CExtUndoManager::CExtUndoManager(CModelDoc* doc) : m_doc(doc), m_staging(0, doc), m_history(0, doc) {}

CExtUndoManager::~CExtUndoManager() {
  DeleteHistory();
  m_staging.DeleteAll();
}

void CExtUndoManager::CommitCommand() {
  if (m_staging.IsEmpty()) return;
  std::unique_ptr<CTqCommand> newest = m_staging.RemoveHead();
  // The staging list holds only the command whose Do runs; anything older
  // left there belongs to nobody else and goes.
  m_staging.DeleteAll();
  m_history.AddCommand(std::move(newest));
}

std::unique_ptr<CTqCommand> CExtUndoManager::ReleaseCommand(const CTqCommand* command) {
  if (std::unique_ptr<CTqCommand> taken = m_staging.Remove(command)) return taken;
  return m_history.Remove(command);
}

CTqCommand* CExtUndoManager::FindUndoEntry(size_t* index) const {
  size_t records = 0;
  while (dynamic_cast<CCmdUndo*>(m_history.GetAt(records))) ++records;
  const size_t at = records * 2;
  CTqCommand* entry = m_history.GetAt(at);
  if (entry && index) *index = at;
  return entry;
}

int CExtUndoManager::CanRedo() { return GetRedoCommand() != nullptr; }

CCmdUndo* CExtUndoManager::GetRedoCommand() { return dynamic_cast<CCmdUndo*>(m_history.GetHead()); }

int CExtUndoManager::Undo(unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    CTqCommand* entry = FindUndoEntry();
    if (!entry) continue;
    auto record = std::make_unique<CCmdUndo>(m_doc, entry);
    record->ExecuteInverse(1);
    m_history.AddCommand(std::move(record));
  }
  return 1;
}

int CExtUndoManager::Redo(unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    CCmdUndo* head = GetRedoCommand();
    if (!head) continue;
    head->ExecuteForward(1);
    m_history.RemoveHead();
  }
  return 1;
}

void CExtUndoManager::GetUndoTexts(int, std::vector<std::string>& texts) {
  size_t at = 0;
  if (!FindUndoEntry(&at)) return;
  for (size_t i = at; i < m_history.GetCount(); ++i) {
    CTqCommand* entry = m_history.GetAt(i);
    if (auto* record = dynamic_cast<CCmdUndo*>(entry))
      texts.push_back(record->FormatName(true));
    else
      texts.push_back(entry->GetName());
  }
}

void CExtUndoManager::GetRedoTexts(int, std::vector<std::string>& texts) {
  for (size_t i = 0; auto* record = dynamic_cast<CCmdUndo*>(m_history.GetAt(i)); ++i)
    texts.push_back(record->GetName());
}
