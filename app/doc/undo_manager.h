// The undo history of a document as the document uses it. The undo manager
// (CExtUndoManager) and its command lists belong to the editing commands;
// the application hands the document a factory that makes one.
#pragma once

#include <functional>
#include <memory>

#include "model/tq_command.h"
#include "platform/base/types.h"

class CTqDoc;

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
};

// Makes the undo manager of a new document; without a factory the document
// has none and its undo operations throw CNotBuiltError.
using UndoManagerFactory = std::function<std::unique_ptr<ITqUndoManager>(CTqDoc&)>;
void SetUndoManagerFactory(UndoManagerFactory factory);
