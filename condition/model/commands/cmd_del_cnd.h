// CCmdDelCnd: empties a whole condition (cut of the whole condition, or its
// move away by drag and drop) as one undoable edit. The network becomes the
// one of the text "COIL()": nothing but an empty target.
#pragma once

#include <string>

#include "condition/model/commands/cmd_zem.h"

namespace zem {

class CCmdDelCnd final : public CCmdZem {
 public:
  // `origin`: 1 cut, 2 moved away by drag and drop. Every element id of the
  // network (other than 0) is reported deleted after the command ran.
  CCmdDelCnd(CCondition* condition, LONG origin);

  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;
};

}  // namespace zem
