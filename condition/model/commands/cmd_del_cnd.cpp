/*
 * Empties a condition by parsing the fixed text of an empty network over it, after the
 * constructor, which must run while the network is still filled, has collected the ids to report
 * as deleted.
 */
#include "condition/model/commands/cmd_del_cnd.h"

#include "condition/model/commands/cmd_insert.h"
#include "condition/model/commands/cmd_text.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"

namespace zem {

namespace {
constexpr UINT kTextCut = 860;
constexpr UINT kTextDelete = 865;
}  // namespace

CCmdDelCnd::CCmdDelCnd(CCondition* condition, LONG origin) : CCmdZem(condition, origin) {
  // The emptied condition is not checked.
  SetCheckAfter(false);
  if (!condition) return;
  for (CElement* e : CCondElemIterator(condition))
    if (e && e->Id() != 0) RecordDeletedId(e->Id());
}

std::string CCmdDelCnd::GetDescription() const {
  return Origin() == kCmdOriginClipboard ? CommandText(kTextCut, "Bedingung ausschneiden")
                                         : CommandText(kTextDelete, "Bedingung löschen");
}

bool CCmdDelCnd::CanExecute() {
  // A clone, a condition outside edit mode or one with a locked structure refuses. The pointer is
  // tested first because the other tests go through it.
  return condition_ && !condition_->IsClone() && condition_->GetWorkMode() == zemEdit &&
         !condition_->IsStructureLocked();
}

void CCmdDelCnd::DoExecute() {
  SetElement(nullptr);
  if (!condition_) return;
  // In either language: nothing but an empty target.
  if (FAILED(condition_->ParseText("COIL()"))) SetFailed();
}

}  // namespace zem
