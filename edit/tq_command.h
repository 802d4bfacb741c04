// The command base of the editing commands: the model object a command works
// on, and carrying it out. The chart model knows commands by ITqCommand.
#pragma once

#include "model/tq_command.h"

class CTqCommand : public ITqCommand {
 public:
  BOOL SetTargetModel(CLObject* target) override {
    m_target = target;
    return TRUE;
  }
  CLObject* GetTargetModel() const override { return m_target; }
  // Commands that are not built yet throw CNotBuiltError.
  void Do() override;

 private:
  CLObject* m_target = nullptr;
};
