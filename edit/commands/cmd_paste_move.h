// A move inside one document: the delete at the drag source and the paste
// at the drop target as one undoable command.
#pragma once

#include <memory>
#include <vector>

#include "edit/commands/tq_command.h"
#include "model/chart_xml.h"

class CCmdMove : public CTqCommand {
 public:
  // The delete command of the drag source becomes a member that counts as
  // a change and checks at once; the payload is the drag's chart XML.
  CCmdMove(CModelDoc* doc, std::unique_ptr<CTqCommand> deleteCommand, const std::vector<CLObject*>& targets,
           int position, CClipboardPayload payload);
  ~CCmdMove() override;

  // Deletes at the source, builds the payload for the targets in the chain
  // context and pastes with the command of the context and the payload's
  // format (CreatePasteCommand). When the payload builds nothing, or
  // nothing that pastes in the context, the delete is undone and dropped
  // and the answer is 0 (the move did not run).
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int IsValid() override;
  CSelectionState& GetSelectionAfter(CSelectionState& state) override;
  std::string GetName() override;

  // 1 the drop goes into the chains, 0 into the permanent instructions. By
  // default 0 when the first target is a permanent list or instruction,
  // else 1; the clipboard manager sets it from the kind of its view.
  void SetChainContext(int context) { m_chainContext = context; }
  int GetChainContext() const { return m_chainContext; }
  // The command's own counting and that of both members.
  void SetCountsChangeAll(int counts);

  CTqCommand* GetDeleteCommand() const { return m_delete.get(); }
  CTqCommand* GetPasteCommand() const { return m_paste.get(); }

 private:
  std::unique_ptr<CTqCommand> m_delete;
  std::unique_ptr<CTqCommand> m_paste;
  std::vector<CLObject*> m_targets;
  int m_position;
  int m_chainContext = 1;
  CClipboardPayload m_payload;
};
