// CCmdInsertKopClose: closes the open parallel branch of a LAD network at a
// position the user chose: the branch joins the rung there, or becomes the
// feeding row of a box input. A close that cannot be carried out completely
// leaves the network as it was.
#pragma once

#include <string>

#include "condition/model/commands/cmd_insert.h"
#include "condition/model/elements/open_branch_expert.h"

namespace zem {

class CElement;

class CCmdInsertKopClose final : public CCmdInsertElement, public COpenBranchExpert {
 public:
  // `origin`: 0 command, 1 paste, 2 drop.
  // The target comes through SetTarget; the replace flag is not used.
  CCmdInsertKopClose(CCondition* condition, LONG origin) : CCmdInsertElement(condition, origin) {}

  // Whether the open branch can be closed at `target`.
  static bool CanInsertAt(CElement* target);

  std::string GetDescription() const override;
  bool CanExecute() override;

  // The column walks of the open-branch resolution as a close at a box
  // input needs them: a free branch in the column of the closed branch's
  // own row does not count, and the column part ends above the first row
  // that starts at or above the row of `a`.
  CElement* FindFreeBranch(CElement* element, CElement* boxInput) override;
  CElement* FindInColumn(CElement* a, CElement* b) override;

 protected:
  void DoExecute() override;

 private:
  void CloseAtPin(CElement* branchEnd, CElement* pin);
};

}  // namespace zem
