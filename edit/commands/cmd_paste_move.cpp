#include "edit/commands/cmd_paste_move.h"

#include "edit/commands/cmd_paste_structure.h"
#include "model/model_doc.h"
#include "platform/base/not_built.h"

CCmdMove::CCmdMove(CModelDoc* doc, std::unique_ptr<CTqCommand> deleteCommand,
                   const std::vector<CLObject*>& targets, int position, CClipboardPayload payload)
    : CTqCommand(doc),
      m_delete(std::move(deleteCommand)),
      m_targets(targets),
      m_position(position),
      m_payload(std::move(payload)) {
  if (m_delete) {
    m_delete->SetMacroMember(1);
    m_delete->SetCountsChange(1);
    m_delete->SetBackgroundCheck(0);
  }
}

CCmdMove::~CCmdMove() = default;

std::string CCmdMove::GetName() { return ResourceText(32950, "Verschieben"); }

int CCmdMove::IsValid() {
  if (!m_paste) return m_delete ? m_delete->IsValid() : 0;
  return (m_delete && m_delete->IsValid()) ? 1 : m_paste->IsValid();
}

int CCmdMove::Do(CCmdList* list) {
  if (!m_delete) return 0;
  if (!m_delete->Do(list) || !m_delete->IsDone()) return 0;
  CModelDescription description;
  description.SetActionMode(1);
  const BOOL built = description.BuildFromXml(m_targets, m_position, &m_payload, GetDocument());
  const int format = GetChartXmlTypeCode();
  if (!built || description.GetCreatedObjects().empty() || format < kXmlTypeStructure ||
      format > kXmlTypeTransition) {
    description.DiscardObjects();
    m_delete->Undo(list);
    m_delete.reset();
    if (built && !description.GetCreatedObjects().empty())
      NotBuilt("moving conditions, calls and action lines");
    return 0;
  }
  m_paste = std::make_unique<CCmdPasteStructure>(GetDocument(), m_position, m_targets,
                                                 description.GetCreatedObjects());
  description.SetTakenOver(TRUE);
  description.DiscardObjects();
  m_paste->SetMacroMember(1);
  m_paste->SetCountsChange(1);
  m_paste->SetBackgroundCheck(0);
  if (!m_paste->Do(list)) {
    m_paste.reset();
    m_delete->Undo(list);
    m_delete.reset();
    return 0;
  }
  const int result = CTqCommand::Do(list);
  SetHasRun(1);
  return result;
}

void CCmdMove::Undo(CCmdList* list) {
  if (!IsDone()) return;
  if (m_paste) m_paste->Undo(list);
  if (m_delete) m_delete->Undo(list);
  CTqCommand::Undo(list);
}

void CCmdMove::Redo(CCmdList* list) {
  if (m_delete) m_delete->Redo(list);
  if (m_paste) m_paste->Redo(list);
  CTqCommand::Redo(list);
}

CSelectionState& CCmdMove::GetSelectionAfter(CSelectionState& state) {
  if (IsDone() && m_paste) return m_paste->GetSelectionAfter(state);
  return CTqCommand::GetSelectionAfter(state);
}
