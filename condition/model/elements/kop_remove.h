// Removal of LAD elements: which elements may go, and what their removal does
// to the rows and columns around them (an emptied branch disappears, nested
// columns merge, a removed close turns its branch back into an open branch,
// a box pin that loses its feeding row gets an operand again); and the
// undoable command that removes a selection of LAD elements.
#pragma once

#include <vector>

#include "condition/model/commands/cmd_zem.h"
#include "condition/model/elements/open_branch_expert.h"

namespace zem {

class CRmKopElementStrategy : public COpenBranchExpert {
 public:
  // May `element` be removed (false while the structure is locked).
  static bool KopCanRemoveElement(CElement* element);
  // Removes `element` and answers the element the caller makes current
  // afterwards (null: none). Does nothing while the structure is locked.
  static CElement* KopRemoveElement(CElement* element, CCondition* condition);
  // Turns the branch that `close` ends back into an open branch.
  static CElement* RemoveClose(CElement* close);
  // The pin loses its feeding row, which becomes an open branch hanging
  // beside the box; answers that row's open-branch end.
  static CElement* RemovePinWire(CElement* pin, CCondition* condition);
  // After the only element of a pin's feeding row went: the open-branch
  // ends in front of the box move to where the box's row now ends.
  static void RehangAfterPinRowRemoval(CElement* pin, CElement* formerDown, CCondition* condition);

  static bool CanRemove(CElement* element) { return KopCanRemoveElement(StandsFor(element)); }
  // True as soon as one entry may be removed.
  static bool CanRemoveMany(const std::vector<CElement*>& selection);
  // The element an entry stands for in structural operations (an operand:
  // the element it belongs to).
  static CElement* StandsFor(CElement* element);

  static bool CanRemoveClose(CElement* close);
};

// Removes a selection of LAD elements as one undoable edit. A selection of
// one element is removed by the removal rule; a larger one in passes
// (contacts, boxes and coils first, then opens and open branches, then
// closes). The network's main coil is not removed but emptied; a selection
// of nothing but the lone main coil empties it.
class CCmdRemoveKopElements final : public CCmdZem {
 public:
  // origin: 0 delete, 1 cut, 2 move by drag and drop.
  CCmdRemoveKopElements(CCondition* condition, LONG origin, std::vector<CElement*> selection);

  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;

 private:
  void RemoveOne(CElement* element);
  void RemoveSelection();

  std::vector<CElement*> selection_;
  bool single_;
};

// Whether `target` is the network's main coil (no up link, no right
// neighbour).
bool IsMainKopTarget(const CElement* target);
// Replaces the coil `target` by an empty coil in its place; answers the new
// coil (null when it cannot be made).
CElement* EmptyKopTarget(CElement* target);

}  // namespace zem
