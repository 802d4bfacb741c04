// The command base (CTqCommand) as the chart model uses it: a command made
// for a model object and run through the document's command list. The
// commands themselves belong to the editing layer above the model.
#pragma once

#include "platform/base/types.h"

class CLObject;

class ITqCommand {
 public:
  ITqCommand() = default;
  virtual ~ITqCommand() = default;
  ITqCommand(const ITqCommand&) = delete;
  ITqCommand& operator=(const ITqCommand&) = delete;

  // Gives the command the model object it will work on; FALSE when the
  // command does not accept it.
  virtual BOOL SetTargetModel(CLObject* target) = 0;
  virtual CLObject* GetTargetModel() const = 0;
  // Carries the command out; the document's command list calls it and keeps
  // the command for undo.
  virtual void Do() = 0;
};
