// The document's undo manager as the editing commands build it: the
// document's undo interface (ITqUndoManager) over the undo history of the
// commands (CExtUndoManager) and its staging list.
#pragma once

#include <memory>

#include "app/doc/undo_manager.h"
#include "edit/commands/undo_manager.h"

class CTqDoc;

class CDocUndoManager : public ITqUndoManager, private ITqCommandList {
 public:
  explicit CDocUndoManager(CTqDoc& doc);

  BOOL CanUndo() override { return m_undo.CanUndo(); }
  BOOL CanRedo() override { return m_undo.CanRedo(); }
  BOOL Undo() override { return m_undo.Undo(1); }
  BOOL Redo() override { return m_undo.Redo(1); }
  void CommitCommand() override { m_undo.CommitCommand(); }
  ITqCommandList* GetCommandList() override { return this; }
  ITqCommand* GetUndoCommand() override { return m_undo.GetUndoCommand(); }
  // Runs a command the caller keeps. Such a command must not register
  // itself in the history, which would own it a second time: one that did
  // is taken out again and refused with std::logic_error (its change stays
  // and is not undoable). Editing commands that the history is to keep go
  // through the command list (DoAndKeep).
  void Run(ITqCommand& command) override;

  CExtUndoManager* GetExtUndoManager() override { return &m_undo; }

 private:
  // Runs an editing command into the staging list; the history keeps it
  // when it registered itself, otherwise it goes.
  void DoAndKeep(std::unique_ptr<ITqCommand> command) override;

  CExtUndoManager m_undo;
};

// Hands a new document its undo manager over the editing commands' history.
void AttachEditUndoManager(CTqDoc& doc);
