/*
 * Runs a move as two member commands: first the delete at the source, then a paste that Do builds
 * from the payload once the delete is done. The paste member therefore stays null until a run
 * succeeds, and the methods that use it test for it. Undo takes the members back in reverse order,
 * paste first, while Redo repeats them forwards without building the payload again.
 */
#include "edit/commands/cmd_paste_move.h"

#include "edit/commands/cmd_content.h"
#include "model/kop.h"
#include "model/model_doc.h"
#include "model/object.h"

CCmdMove::CCmdMove(CModelDoc* doc, std::unique_ptr<CTqCommand> deleteCommand,
                   const std::vector<CLObject*>& targets, int position, CClipboardPayload payload)
    : CTqCommand(doc),
      m_delete(std::move(deleteCommand)),
      m_targets(targets),
      m_position(position),
      m_payload(std::move(payload)) {
  if (CLObject* first = targets.empty() ? nullptr : targets.front()) {
    const int type = first->GetType();
    const bool permanent = type == kTypePermList || type == kTypeCall ||
                           (type == kTypeCondition && static_cast<CKop*>(first)->GetRole() == kKopPermanent);
    m_chainContext = permanent ? 0 : 1;
  }
  if (m_delete) {
    m_delete->SetMacroMember(1);
    m_delete->SetCountsChange(1);
    m_delete->SetBackgroundCheck(0);
  }
}

CCmdMove::~CCmdMove() = default;

std::string CCmdMove::GetName() { return ResourceText(32950, "Verschieben"); }

int CCmdMove::IsValid() {
  // Before a run the delete alone decides; afterwards one valid member of the two is enough for 1.
  if (!m_paste) return m_delete ? m_delete->IsValid() : 0;
  return (m_delete && m_delete->IsValid()) ? 1 : m_paste->IsValid();
}

void CCmdMove::SetCountsChangeAll(int counts) {
  SetCountsChange(counts);
  if (m_delete) m_delete->SetCountsChange(counts);
  if (m_paste) m_paste->SetCountsChange(counts);
}

int CCmdMove::Do(CCmdList* list) {
  if (!m_delete) return 0;
  if (!m_delete->Do(list) || !m_delete->IsDone()) return 0;
  // Serves both failure paths: the source is restored first, then the delete is dropped, so a
  // later Do ends with 0 at its first test.
  auto dropDelete = [&] {
    m_delete->Undo(list);
    m_delete.reset();
  };
  CModelDescription description;
  description.SetActionMode(m_chainContext);
  const BOOL built = description.BuildFromXml(m_targets, m_position, &m_payload, GetDocument());
  const int format = GetChartXmlTypeCode();
  if (built && !description.GetCreatedObjects().empty())
    m_paste = CreatePasteCommand(GetDocument(), m_chainContext, format, m_position, m_targets, description);
  // Whatever no command took over goes with the description.
  description.DiscardObjects();
  if (!m_paste) {
    dropDelete();
    return 0;
  }
  m_paste->SetMacroMember(1);
  m_paste->SetCountsChange(CountsChange());
  m_paste->SetBackgroundCheck(0);
  // A paste that did not finish is released before the delete is undone, which leaves m_paste null
  // so that Undo and Redo cannot reach it.
  if (!m_paste->Do(list) || !m_paste->IsDone()) {
    m_paste.reset();
    dropDelete();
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
