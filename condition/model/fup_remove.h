// Removal of FBD elements: which elements may go, and what a removal does to
// the boxes and pins around them. A removed box hands its first input on to
// the pin it fed; the boxes that fed its other inputs are not deleted but
// hang at the top assignment as further inputs. A removed top assignment
// gives way to the innermost assignment of the chain that feeds it.
#pragma once

#include <set>
#include <vector>

#include "condition/model/include/zem_interfaces.h"

namespace zem {

class CCondition;
class CElement;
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
};

}  // namespace zem
