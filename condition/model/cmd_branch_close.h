// CCmdInsertKopClose: closes the open parallel branch of a LAD network at a
// position the user chose: the branch joins the rung there, or becomes the
// feeding row of a box input. A close that cannot be carried out completely
// leaves the network as it was.
#pragma once

#include <string>

#include "condition/model/cmd_zem.h"
#include "condition/model/open_branch_expert.h"

namespace zem {

class CElement;

class CCmdInsertKopClose final : public CCmdZem, public COpenBranchExpert {
 public:
  // `origin`: 0 command, 1 paste, 2 drop.
  CCmdInsertKopClose(CCondition* condition, LONG origin) : CCmdZem(condition, origin) {}

  void SetTarget(CElement* target) { target_ = target; }
  CElement* Target() const { return target_; }

  // Whether the open branch can be closed at `target`.
  static bool CanInsertAt(CElement* target);

  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;

 private:
  CElement* target_ = nullptr;
};

}  // namespace zem
