// Removal of FBD elements: which elements may go, and what a removal does to
// the boxes and pins around them. A removed box hands its first input on to
// the pin it fed; the boxes that fed its other inputs are not deleted but
// hang at the top assignment as further inputs. A removed top assignment
// gives way to the innermost assignment of the chain that feeds it. And the
// undoable commands that remove one FBD element or a selection of them.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "condition/model/commands/cmd_zem.h"
#include "condition/model/include/zem_interfaces.h"

namespace zem {

class CCondition;
class CElement;
class CFupBoxImpl;
class CFupConnect;

class CRmFupElementStrategy {
 public:
  // May `element` be removed (false while the structure is locked).
  static bool FupCanRemoveElement(CElement* element);
  // Removes `element` and answers the element the caller makes current
  // afterwards; null when nothing was removed.
  static CElement* FupRemoveElement(CElement* element);
  // The ids a remove command of `selection` removes (nothing in a clone
  // condition): boxes and assignments, and pins of AND, OR and XOR boxes
  // that are not removed themselves.
  static void CollectRemoveIds(const std::vector<CElement*>& selection, std::set<LONG>* ids);
  // Cuts the box that feeds `pin` off and hangs it at the top box of the
  // network as a further input; `pin` gets an empty operand. Answers the
  // new pin of the top box, null when nothing feeds `pin`.
  static CFupConnect* DetachSourceBox(CFupConnect* pin);

  // The element an entry of a selection stands for in structural
  // operations (an operand: the element it belongs to).
  static CElement* StandsFor(CElement* element);
  static bool CanRemove(CElement* element) { return FupCanRemoveElement(StandsFor(element)); }
  // True as soon as one entry may be removed; false for an empty selection.
  static bool CanRemoveMany(const std::vector<CElement*>& selection);
};

// Whether `assignment` is an assignment that is chained with another one:
// fed by one at its first input, or feeding a pin of one.
bool IsChainedFupAssignment(const CElement* assignment);
// Empties the assignment `assignment` in place (element type 18); false when
// its type cannot be changed.
bool EmptyFupTarget(CElement* assignment);

// Removes one FBD element as one undoable edit. The element the removal
// answers becomes current: an assignment that feeds the pin left over takes
// its place; a further input of an assignment left over goes with the
// network behind it, and the assignment becomes current.
class CCmdRemoveFupElement final : public CCmdZem {
 public:
  // origin: 0 delete, 1 cut, 2 move by drag and drop.
  CCmdRemoveFupElement(CCondition* condition, LONG origin, CElement* element);

  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;

 private:
  CElement* element_;
};

// Removes a selection of FBD elements as one undoable edit: boxes and
// assignments first, in selection order (an assignment that is not chained
// with another one is emptied instead), then the selected pins in the order
// of the network. A box left with a single input by the removal of a pin
// goes as well, unless it feeds an assignment.
class CCmdRemoveFupElements final : public CCmdZem {
 public:
  CCmdRemoveFupElements(CCondition* condition, LONG origin, std::vector<CElement*> selection);

  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;

 private:
  CElement* RemoveBoxesAndAssignments();
  CElement* RemovePins(CElement* result);
  // Removes the boxes of single input above `pin`, as long as they may go;
  // answers the last removal's result (null when none went).
  static CElement* RemoveSingleInputChain(CFupConnect* pin);

  std::vector<CElement*> selection_;
};

}  // namespace zem
