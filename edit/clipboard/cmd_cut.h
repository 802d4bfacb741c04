// The cut: the selection is copied to the clipboard, then deleted; one
// undoable command whose undo brings the objects back (the clipboard keeps
// what was copied).
#pragma once

#include <memory>

#include "edit/commands/tq_command.h"

class CClipboardManager;
class CViewSelSet;

class CCmdCut : public CTqCommand {
 public:
  // The delete command becomes a member of the cut.
  CCmdCut(CModelDoc* doc, std::unique_ptr<CTqCommand> deleteCommand, CClipboardManager* manager, CViewSelSet* set);
  ~CCmdCut() override;

  using CTqCommand::Do;
  // Copies through the manager, then runs the delete; 0 when the delete
  // did not run.
  int Do(CCmdList* list) override;
  // Only the delete is undone and redone; the clipboard is not written
  // again.
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int IsValid() override { return m_delete ? m_delete->IsValid() : 0; }
  std::string GetName() override;
  CLObject* GetSelectObject() override { return m_delete ? m_delete->GetSelectObject() : nullptr; }
  CSelectionState& GetSelectionAfter(CSelectionState& state) override;
  int GetObjectsToShow(int direction, CSelectionState& state) override;

  CTqCommand* GetDeleteCommand() const { return m_delete.get(); }

 private:
  std::unique_ptr<CTqCommand> m_delete;
  CClipboardManager* m_manager;
  CViewSelSet* m_set;
};
