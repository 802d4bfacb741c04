/*
 * Supplies the description of the branch-closing command, using text 874 for a drop (origin 2) and
 * 727 otherwise; CanExecute puts the stored target to CanInsertAt, which, like DoExecute, goes to
 * NotBuilt.
 */
#include "condition/model/cmd_branch_close.h"

#include "condition/model/cmd_text.h"
#include "condition/model/condition.h"
#include "platform/base/not_built.h"

namespace zem {

std::string CCmdInsertKopClose::GetDescription() const {
  return Origin() == 2 ? CommandText(874, "KOP-Verzweigung zu einfügen")
                       : CommandText(727, "KOP-Verzweigung zu einfügen");
}

bool CCmdInsertKopClose::CanInsertAt(CElement*) { NotBuilt("Closing a LAD branch"); }

bool CCmdInsertKopClose::CanExecute() { return CanInsertAt(target_); }

void CCmdInsertKopClose::DoExecute() { NotBuilt("Closing a LAD branch"); }

}  // namespace zem
