// The undo history of a document as the document uses it. The undo manager
// (CExtUndoManager) and its command lists belong to the editing commands;
// whoever makes the document hands it one (CDocUndoManager, doc_undo.h).
#pragma once

#include <memory>

#include "model/tq_command.h"
#include "platform/base/types.h"

class CExtUndoManager;

// The command list being recorded: commands run through it are kept for
// undo as one step.
class ITqCommandList {
 public:
  virtual ~ITqCommandList() = default;
  virtual void DoAndKeep(std::unique_ptr<ITqCommand> command) = 0;
};

class ITqUndoManager {
 public:
  virtual ~ITqUndoManager() = default;
  virtual BOOL CanUndo() = 0;
  virtual BOOL CanRedo() = 0;
  // One step back or forward; what the manager answers.
  virtual BOOL Undo() = 0;
  virtual BOOL Redo() = 0;
  // Ends the command group being recorded.
  virtual void CommitCommand() = 0;
  // The list being recorded; null when none.
  virtual ITqCommandList* GetCommandList() = 0;
  // The command that the next undo would take back; null when none.
  virtual ITqCommand* GetUndoCommand() = 0;
  // Runs the command and keeps it for undo.
  virtual void Run(ITqCommand& command) = 0;
  // The editing commands' undo history behind it; null when it has none.
  virtual CExtUndoManager* GetExtUndoManager() { return nullptr; }
};
