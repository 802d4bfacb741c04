/*
 * Flattens a condition's network into one list, built in the constructor, in which Find then looks
 * up a COM object. A zemKOP network is walked in a loop along the right, down, left and up links;
 * a zemFUP network is followed recursively from its head back through the input pins to the boxes
 * that feed them. Both walks run on a budget derived from the held element count, so circular
 * links cannot keep them going; running out clears valid_, and Find then answers null despite the
 * elements already collected.
 */
#include "condition/model/elements/element_iterator.h"

#include "condition/model/document/condition.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"

namespace zem {

CCondElemIterator::CCondElemIterator(CCondition* condition, bool objectsOnly) {
  elements_.reserve(100);
  if (!condition || !condition->StartElementPart()) return;
  if (condition->GetLanguage() == zemKOP) {
    valid_ = true;
    // Every element is met once in walk order, a wired pin (held by its
    // box) once more; links that run in a circle end the walk and leave
    // the iterator invalid.
    CollectKop(condition->StartElementPart(), objectsOnly, 2 * condition->HeldElementCount() + 16);
  } else if (condition->GetLanguage() == zemFUP) {
    // Only a network headed by an assignment is collected; any other head
    // leaves the list empty (and the iterator valid).
    valid_ = true;
    auto* top = dynamic_cast<CFupBoxImpl*>(condition->StartElementPart());
    // CollectFupBox counts this down by reference over the whole recursion: with 10 held elements,
    // 1040 boxes and pins may be visited in total.
    size_t budget = 4 * condition->HeldElementCount() + 1000;
    if (top && top->GetBaseType() == zemTargetElement) valid_ = CollectFupBox(top, objectsOnly, budget);
  }
}

// Enters the row below an element before moving right; at a row's end it goes back to the leftmost
// element and continues right of the one above it. With B below A, D right of B and C right of A,
// the order is A, B, D, C.
CElement* CCondElemIterator::NextKop(CElement* e) {
  const ElementConstants base = e->GetBaseType();
  if (e->down && base != zemKOPCloseElement && base != zemKOPOpenBranchElement) return e->down;
  if (e->right) return e->right;
  CElement* first = e;
  while (first->left) first = first->left;
  return first->up ? first->up->right : nullptr;
}

void CCondElemIterator::CollectKop(CElement* start, bool objectsOnly, size_t budget) {
  for (CElement* e = start; e; e = NextKop(e)) {
    if (budget-- == 0) {
      valid_ = false;
      return;
    }
    elements_.push_back(e);
    // The object list skips the type switch, so an unexpected type ends the walk only when
    // operands are collected too; valid_ stays true then.
    if (objectsOnly) continue;
    const ElementConstants base = e->GetBaseType();
    switch (base) {
      case zemKOPContactElement:
      case zemKOPCompareElement:
      case zemKOPNegationElement:
      case zemKOPEdgeElementPos:
      case zemMidlineElement:
      case zemTargetElement:
        if (auto* s = dynamic_cast<CSimpleObject*>(e)) {
          const bool target = base == zemTargetElement;
          // An assignment may hold operands that are not in use, so the pointer alone does not
          // suffice for it; its second pin is never listed.
          if (s->Operand1() && (!target || s->HasOperand1())) elements_.push_back(s->Operand1());
          if (s->Connect1() && (!target || s->HasOperand1())) elements_.push_back(s->Connect1());
          if (s->Operand2() && (!target || s->HasOperand2())) elements_.push_back(s->Operand2());
          if (s->Connect2() && !target) elements_.push_back(s->Connect2());
          if (s->OperatorOperand() && (!target || s->HasOperator()))
            elements_.push_back(s->OperatorOperand());
          if (s->InstanceOperand() && (!target || s->HasInstance()))
            elements_.push_back(s->InstanceOperand());
        }
        break;
      case zemFunctionElement:
        if (auto* box = dynamic_cast<CKopBox*>(e)) CollectBox(box);
        break;
      case zemKOPStartElement:
      case zemKOPOpenElement:
      case zemKOPCloseElement:
      case zemKOPOpenBranchElement:
      case zemKOPConnectElement:
        break;
      default:
        return;  // an element that does not belong in a LAD network ends the walk
    }
  }
}

void CCondElemIterator::CollectBox(CKopBox* box) {
  if (box->InstanceOperand()) elements_.push_back(box->InstanceOperand());
  if (box->OperatorOperand() && box->CountParams(zemMetaIdentifier) == 1)
    elements_.push_back(box->OperatorOperand());
  if (CKopConnections* inputs = box->Inputs()) {
    for (const auto& pin : inputs->Pins()) {
      elements_.push_back(pin.Get());
      // A wired input brings only its pin, even if it still holds an operand.
      if (!pin->IsConnected() && pin->Operand()) elements_.push_back(pin->Operand());
    }
  }
  // The output pins, each with the operand it holds.
  if (CKopConnections* outputs = box->Outputs()) {
    for (const auto& pin : outputs->Pins()) {
      elements_.push_back(pin.Get());
      if (pin->Operand()) elements_.push_back(pin->Operand());
    }
  }
}

bool CCondElemIterator::CollectFupBox(CFupBoxImpl* box, bool pinsOnly, size_t& budget) {
  if (budget-- == 0) return false;
  elements_.push_back(box);
  switch (box->GetBaseType()) {
    case zemFUPAndElement:
    case zemFUPEdgeElementPos:
    case zemFUPCompareElement:
    case zemTargetElement:
    case zemFunctionElement:
    case zemMidlineElement:
      break;
    default:
      // Other box types are listed but not expanded; this counts as success.
      return true;
  }
  for (const auto& pin : box->Inputs()->Pins()) {
    if (budget-- == 0) return false;
    elements_.push_back(pin.Get());
    if (CFupBoxImpl* source = pin->SourceBox()) {
      // Passing false limits the pins-only rule to the head: boxes feeding it are still collected
      // in full.
      if (!CollectFupBox(source, false, budget)) return false;
    } else if (pin->Operand()) {
      elements_.push_back(pin->Operand());
    }
  }
  // The head of the object list brings its pins only.
  if (pinsOnly) return true;
  // Unlike in CollectBox, only the operands of output pins are listed, not the pins.
  for (const auto& pin : box->Outputs()->Pins())
    if (pin->Operand()) elements_.push_back(pin->Operand());
  if (box->OperatorOperand()) elements_.push_back(box->OperatorOperand());
  if (box->InstanceOperand()) elements_.push_back(box->InstanceOperand());
  return true;
}

CElement* CCondElemIterator::Find(IUnknown* element) const {
  if (!valid_ || !element) return nullptr;
  tk::com::ComPtr<IUnknown> identity;
  // COM gives an object one IUnknown pointer, so comparing identities lets the caller pass any
  // interface of the element.
  if (FAILED(element->QueryInterface(IUnknown::iid, identity.PutVoid()))) return nullptr;
  for (CElement* e : elements_)
    if (e->Unknown() == identity.Get()) return e;
  return nullptr;
}

}  // namespace zem
