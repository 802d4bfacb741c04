#include "edit/clipboard/cmd_cut.h"

#include "edit/clipboard/clip_manager.h"

CCmdCut::CCmdCut(CModelDoc* doc, std::unique_ptr<CTqCommand> deleteCommand, CClipboardManager* manager,
                 CViewSelSet* set)
    : CTqCommand(doc), m_delete(std::move(deleteCommand)), m_manager(manager), m_set(set) {
  if (m_delete) {
    m_delete->SetMacroMember(1);
    SetCountsChange(m_delete->CountsChange());
  }
}

CCmdCut::~CCmdCut() = default;

std::string CCmdCut::GetName() {
  if (m_delete) return m_delete->GetName();
  return ResourceText(32920, "Ausschneiden");
}

int CCmdCut::Do(CCmdList* list) {
  if (!m_delete || !m_manager || !m_set) return 0;
  m_manager->Copy(*m_set);
  m_delete->Do(list);
  if (!m_delete->WasExecuted()) return 0;
  const int result = CTqCommand::Do(list);
  SetHasRun(1);
  return result;
}

void CCmdCut::Undo(CCmdList* list) {
  if (!IsDone()) return;
  m_delete->Undo(list);
  CTqCommand::Undo(list);
}

void CCmdCut::Redo(CCmdList* list) {
  m_delete->Redo(list);
  CTqCommand::Redo(list);
}

CSelectionState& CCmdCut::GetSelectionAfter(CSelectionState& state) {
  if (!IsDone()) return CTqCommand::GetSelectionAfter(state);
  return m_delete->GetSelectionAfter(state);
}

int CCmdCut::GetObjectsToShow(int direction, CSelectionState& state) {
  return m_delete ? m_delete->GetObjectsToShow(direction, state) : 0;
}
