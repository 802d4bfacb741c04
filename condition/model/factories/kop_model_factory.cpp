/*
 * Turns the parser's calls into a LAD network. A chain is passed around as its leftmost element:
 * CreateAnd hangs one chain behind the row end of another, CreateOr stacks chains between a column
 * of opens and a column of closes, and the creators of contacts, comparators and boxes return new
 * chains. Operands passed in are consumed, their text and id moving to an operand of the new
 * element. FinishNetwork comes last: it puts a start element in front and turns a single open
 * branch mark into a branch end.
 */
#include "condition/model/factories/kop_model_factory.h"

#include <algorithm>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/kop_links.h"
#include "condition/model/elements/operand.h"
#include "platform/base/codepage.h"

namespace zem {

namespace {

using detail::kOpenBranchMark;

// An element that begins a chain: a LAD element with nothing on its left
// or above it.
bool IsChainHead(const CElement* e) { return e && !e->left && !e->up && HasKopNavigator(e); }

}  // namespace

CKopModelFactory::CKopModelFactory(CCondition* condition) : CModelFactory(condition) {
  openBranchMarks_.reserve(10);
}

void CKopModelFactory::Reset() {
  CModelFactory::Reset();
  // The marks point to elements that the base class has just dropped, so they must not outlive
  // this call.
  openBranchMarks_.clear();
  openBranchMarks_.reserve(10);
}

// ---- helpers ------------------------------------------------------------------------

COperand* CKopModelFactory::UsableOperand(CElement* e) const {
  return Usable(e) ? dynamic_cast<COperand*>(e) : nullptr;
}

// The base type selects the class, the concrete type supplies the parameters. An edge, for
// example, is created as zemKOPEdgeElementPos and then initialised from the id that the catalogue
// found for its operator name.
CSimpleObject* CKopModelFactory::NewSimple(LONG baseType, LONG concreteType) {
  CElement* e = nullptr;
  if (FAILED(CreateElement(&e, baseType))) return nullptr;
  auto* simple = dynamic_cast<CSimpleObject*>(e);
  if (!simple || !simple->InitFromType(concreteType)) {
    Discard(e);
    return nullptr;
  }
  ApplyTypeAvailability(simple, concreteType);
  return simple;
}

CElement* CKopModelFactory::NewStructural(LONG baseType) {
  CElement* e = nullptr;
  return SUCCEEDED(CreateElement(&e, baseType)) ? e : nullptr;
}

void CKopModelFactory::TakeOperand(COperand* role, COperand* given) {
  if (!given) return;
  // Text and id are copied first, because Discard takes the given operand out of the condition's
  // index. Only after that may `role` take over the same id, so that two live elements never share
  // it.
  const std::string text = given->Text();
  const LONG id = given->Id();
  Discard(given);
  // The given operand is consumed even if the new element has no operand to receive it.
  if (!role) return;
  role->SetText(text, true);
  if (id != 0) role->SetID(id);
}

CElement* CKopModelFactory::Fail(CElement* element) {
  Discard(element);
  return nullptr;
}

// ---- series and parallel ----------------------------------------------------------------

CElement* CKopModelFactory::CreateAnd(CElement* a, CElement* b) {
  // Both arguments must be heads of separate chains made in this parse. An element with something
  // on its left or above it already belongs to a row or column, and linking it again would tear
  // that structure apart.
  if (!Usable(a) || !Usable(b) || a == b || !IsChainHead(a) || !IsChainHead(b)) return nullptr;
  CElement* end = RowLast(a);
  if (!end || end == b) return nullptr;
  // Just the left link is set here; AttachNeighbours completes the link from the other side. The
  // walk in CollectMarks follows `right`, so it depends on this.
  b->left = end;
  AttachNeighbours(b);
  return a;
}

CElement* CKopModelFactory::CreateXor(CElement*, CElement*) { return nullptr; }

CElement* CKopModelFactory::OpenInFront(CElement* first) {
  // An existing open is reused, so a chain that already begins with a parallel structure gets no
  // second open in front.
  if (IsKopBase(first, zemKOPOpenElement)) return first;
  CElement* open = NewStructural(zemKOPOpenElement);
  if (!open) return nullptr;
  open->right = first;
  AttachNeighbours(open);
  return open;
}

CElement* CKopModelFactory::CloseBehind(CElement* last) {
  if (!last) return nullptr;
  // A row that already ends in a close keeps it. A new close is needed only when something else
  // stands at the row's end.
  if (IsKopBase(last, zemKOPCloseElement)) return last;
  CElement* close = NewStructural(zemKOPCloseElement);
  if (!close) return nullptr;
  close->left = last;
  AttachNeighbours(close);
  return close;
}

// In a OR b OR c, the first call builds two opens and two closes. The second call receives a's
// open again, reuses it and its close, and adds c as a third row to both columns. In ((x OR y) AND
// z) OR w, w joins x's open column, but the row ends in z, so a new close goes behind z: one open
// column, two close columns.
CElement* CKopModelFactory::CreateOr(CElement* a, CElement* b) {
  if (!Usable(a) || !Usable(b) || a == b || !IsChainHead(a) || !IsChainHead(b)) return nullptr;
  CElement* open1 = OpenInFront(a);
  CElement* open2 = open1 ? OpenInFront(b) : nullptr;
  if (!open2) return nullptr;
  // The branches of b join a's open column below the ones already there.
  CElement* bottom = ColumnBottom(open1);
  if (!bottom) return nullptr;
  bottom->down = open2;
  AttachNeighbours(bottom);
  CElement* close1 = CloseBehind(RowLast(open1));
  CElement* close2 = close1 ? CloseBehind(RowLast(open2)) : nullptr;
  CElement* closeBottom = close2 ? ColumnBottom(close1) : nullptr;
  // If the column's bottom were close2 itself, the next line would link it below itself and the
  // column would never end.
  if (!closeBottom || closeBottom == close2) return nullptr;
  closeBottom->down = close2;
  AttachNeighbours(closeBottom);
  return open1;
}

CElement* CKopModelFactory::AttachTarget(CElement* target, CElement* network) {
  if (!target) return nullptr;
  // Without logic in front, the target alone is the network and becomes its head.
  if (!network) return target;
  if (!Usable(target) || !Usable(network) || target == network || !IsChainHead(target) ||
      !IsChainHead(network))
    return nullptr;
  CElement* end = RowLast(network);
  if (!end || end == target) return nullptr;
  target->left = end;
  AttachNeighbours(target);
  return network;
}

CElement* CKopModelFactory::CreateNot(CElement* chain) {
  // A null chain is allowed: the negation then begins the chain itself. A chain that is given but
  // not usable is an error.
  if (chain && !Usable(chain)) return nullptr;
  CSimpleObject* negation = NewSimple(zemKOPNegationElement, zemKOPNegationElement);
  if (!negation) return nullptr;
  AssignId(negation, 0);
  if (!chain) return negation;
  // CreateAnd returns the head of the left chain, so the caller keeps the same head. When linking
  // fails, only the new negation is discarded.
  return CreateAnd(chain, negation) ? chain : Fail(negation);
}

// ---- elements with operands -------------------------------------------------------------

CElement* CKopModelFactory::CreateOperand(std::string_view text, LONG id) {
  CElement* e = nullptr;
  if (FAILED(CreateElement(&e, zemOperandElement))) return nullptr;
  auto* operand = static_cast<COperand*>(e);
  operand->SetText(std::string(text), true);
  AssignId(operand, id);
  return operand;
}

CElement* CKopModelFactory::CreateContactOfType(LONG type, CElement* operand) {
  COperand* given = UsableOperand(operand);
  if (!given) return nullptr;
  // The contact is made before the operand is consumed, so a failure here leaves the operand as it
  // was.
  CSimpleObject* contact = NewSimple(type, type);
  if (!contact) return nullptr;
  TakeOperand(contact->InstanceOperand(), given);
  AssignId(contact, 0);
  return contact;
}

CElement* CKopModelFactory::CreateContact(CElement* operand) {
  return CreateContactOfType(zemKOPContactElement, operand);
}

CElement* CKopModelFactory::CreateNegContact(CElement* operand) {
  return CreateContactOfType(zemKOPNegContactElement, operand);
}

CElement* CKopModelFactory::CreateTarget(std::string_view operatorName, LONG id, CElement* first,
                                         CElement* second, bool empty) {
  COperand* firstOperand = first ? UsableOperand(first) : nullptr;
  COperand* secondOperand = second ? UsableOperand(second) : nullptr;
  // Either operand may be absent, but one that is given must be a live operand of this parse. The
  // check comes before anything is created.
  if ((first && !firstOperand) || (second && !secondOperand)) return nullptr;
  CCondition* c = Condition();
  std::string name(operatorName);
  // A clone whose target is fixed keeps a plain coil with the placeholder.
  const bool fixedTarget = c->IsClone() && (!c->EditableTargetFlag() || c->NoExplicitTargetFlag());
  if (fixedTarget) name = "=";
  LONG type = zemTargetElementEMPTY;
  if (!empty) {
    // The lookup uses the name after the replacement above, so a fixed target is resolved as "=".
    // An unknown name gives -1 and falls back to the plain target type.
    type = ResolveElementId(name, zemTargetElement);
    if (type == -1) type = zemTargetElement;
  }
  CElement* e = nullptr;
  if (FAILED(CreateElement(&e, zemTargetElement))) return nullptr;
  auto* target = static_cast<CSimpleObject*>(e);
  if (!target->InitFromType(type)) return Fail(target);
  if (!empty) ApplyTypeAvailability(target, type);
  AssignId(target, id);

  if (COperand* op = target->OperatorOperand()) {
    op->SetKindText(name);
    op->SetEditable(false);
  }
  const std::string placeholder = c->DefaultBinOpndText();
  // A role with a given operand takes its text and id; one without shows the condition's default
  // placeholder.
  const auto fill = [&](COperand* role, COperand* given) {
    if (given) {
      TakeOperand(role, given);
    } else if (role) {
      role->SetText(placeholder, true);
    }
  };
  fill(target->InstanceOperand(), firstOperand);
  fill(target->Operand1(), secondOperand);
  // Must follow the fill calls: the parser's operand has been consumed by then, and its text is
  // replaced by the placeholder.
  if (fixedTarget && target->InstanceOperand()) target->InstanceOperand()->SetText(placeholder, true);
  if (c->NoExplicitTargetFlag()) {
    for (COperand* op : {target->InstanceOperand(), target->Operand1()})
      if (op) op->SetEditable(false);
  }
  // Operands (and the pin) of parameters the type does not have leave the
  // condition's index.
  const auto unuse = [c](CElement* part) {
    // An id of 0 means the part is not in the index, so calling this twice for one part does no
    // harm.
    if (!part || part->Id() == 0) return;
    c->UnregisterElement(part->Id(), part->Face());
    part->StoreId(0);
  };
  // Runs after the fill calls, because TakeOperand can give a part an id that has to be withdrawn
  // again here.
  if (!target->HasInstance()) unuse(target->InstanceOperand());
  if (!target->HasOperand1()) {
    unuse(target->Operand1());
    unuse(target->Connect1());
  }
  return target;
}

CSimpleObject* CKopModelFactory::NewOperatorElement(LONG baseType, std::string_view operatorName, LONG id) {
  // An operator name that the catalogue does not know still gives an element, built from the base
  // type and showing the name as written.
  LONG type = ResolveElementId(operatorName, baseType);
  if (type == -1) type = baseType;
  // The type's parameters give the element its operands, their formal
  // names, its pins and its line names.
  CSimpleObject* element = NewSimple(baseType, type);
  if (!element) return nullptr;
  AssignId(element, id);
  if (COperand* op = element->OperatorOperand()) {
    op->SetText(std::string(operatorName), true);
    op->SetEditable(false);
  }
  return element;
}

CElement* CKopModelFactory::CreateCompare(std::string_view operatorName, LONG id, CElement* first,
                                          CElement* second) {
  COperand* firstOperand = UsableOperand(first);
  COperand* secondOperand = UsableOperand(second);
  // One operand cannot fill both roles: the first TakeOperand would discard it before the second
  // one reads it.
  if (!firstOperand || !secondOperand || first == second) return nullptr;
  CSimpleObject* compare = NewOperatorElement(zemKOPCompareElement, operatorName, id);
  if (!compare) return nullptr;
  TakeOperand(compare->Operand1(), firstOperand);
  TakeOperand(compare->Operand2(), secondOperand);
  return compare;
}

CElement* CKopModelFactory::CreateEdge(std::string_view operatorName, LONG id, CElement* first,
                                       CElement* second) {
  COperand* firstOperand = UsableOperand(first);
  COperand* secondOperand = UsableOperand(second);
  if (!firstOperand || !secondOperand || first == second) return nullptr;
  CSimpleObject* edge = NewOperatorElement(zemKOPEdgeElementPos, operatorName, id);
  if (!edge) return nullptr;
  // The parser passes the instance first, the edge's input (written first
  // in the text) second.
  TakeOperand(edge->InstanceOperand(), firstOperand);
  TakeOperand(edge->Operand1(), secondOperand);
  return edge;
}

CElement* CKopModelFactory::CreateMidline(std::string_view operatorName, LONG id, CElement* operand) {
  COperand* given = UsableOperand(operand);
  if (!given) return nullptr;
  CSimpleObject* midline = NewOperatorElement(zemMidlineElement, operatorName, id);
  if (!midline) return nullptr;
  TakeOperand(midline->InstanceOperand(), given);
  return midline;
}

// ---- boxes ------------------------------------------------------------------------------

CElement* CKopModelFactory::CreateBox(std::string_view boxName, LONG id, std::string_view instanceText,
                                      LONG instanceId, ParameterList* parameters) {
  // A name the catalogue resolves gives a box with fixed pins. For an unknown name the box is
  // built from the base function type, and its parameters are not checked against pins.
  LONG type = ResolveElementId(boxName, zemFunctionElement);
  const bool dynamicBox = type == -1;
  if (dynamicBox) type = zemFunctionElement;
  CElement* e = nullptr;
  if (FAILED(CreateElement(&e, zemFunctionElement))) return nullptr;
  auto* box = static_cast<CKopBox*>(e);
  if (!box->InitFromType(type)) return Fail(box);
  // A box whose name the catalogue does not know keeps what the text says.
  if (dynamicBox) box->dynamic = true;
  ApplyTypeAvailability(box, type);

  CElement* firstInput = nullptr;
  // On success the parameter list has given up its operands to the pins, and firstInput holds the
  // head of the logic that feeds the box, or null.
  if (!BindKopBoxParameters(box, parameters, &firstInput, dynamicBox, type)) return Fail(box);
  if (dynamicBox && box->OperatorOperand()) box->OperatorOperand()->SetText(std::string(boxName), true);
  AssignId(box, id);
  if (!dynamicBox) {
    COperand* instance = box->InstanceOperand();
    if (!instanceText.empty()) {
      if (instance) {
        instance->SetText(std::string(instanceText), true);
        if (instanceId != 0) instance->SetID(instanceId);
      }
    } else if (box->RequiresInstance()) {
      // A box that needs an instance is refused when the text names none, whereas instance text
      // for a box without an instance operand is ignored.
      return Fail(box);
    }
  }
  box->SetID(Condition()->NextNegativeID());
  // Without logic at its line input the box begins the chain. Otherwise it goes to the end of that
  // logic: for a contact a as input the row becomes a, box, and a is returned.
  if (!firstInput) return box;
  return CreateAnd(firstInput, box) ? firstInput : Fail(box);
}

namespace {

using Search = CModelFactory::RecordSearch;
using detail::FindRecord;

}  // namespace

bool CKopModelFactory::BindKopBoxParameters(CKopBox* box, ParameterList* parameters, CElement** firstInput,
                                            bool dynamic, LONG concreteType) {
  if (firstInput) *firstInput = nullptr;
  if (!box || !firstInput) return false;
  // Without records there is no line input, which is acceptable only for a dynamic box.
  if (!parameters || parameters->empty()) return dynamic;
  ParameterList& records = *parameters;
  const auto remove = [&records](size_t i) {
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
  };

  // The line input: the first record, the only one that takes logic.
  size_t index = 0;
  // A known box must have a record for its line input, and it must stand first. A dynamic box
  // skips this search and takes whatever record is in front.
  if (!dynamic && (FindRecord(records, box->enName(), "IN", "BOOL", zemMetaLineIn, concreteType, &index) !=
                       Search::kFound ||
                   index != 0))
    return false;
  CElement* input = records.front().element;
  if (input && (!Usable(input) || dynamic_cast<COperand*>(input))) return false;  // logic, not a value
  *firstInput = input;
  remove(0);
  if (dynamic) return true;

  // The line output may be named but takes no value.
  switch (FindRecord(records, box->enoName(), "OUT", "BOOL", zemMetaLineOut, concreteType, &index)) {
    case Search::kMismatch:
      return false;
    case Search::kFound:
      // A name with the wrong direction or type is an error, and so is a value; a missing line
      // output is not.
      if (records[index].element) return false;
      remove(index);
      break;
    case Search::kNotFound:
      break;
  }

  // Every pin is named once; a value is an operand the parser made.
  const auto bindPins = [&](CKopConnections* pins, const char* direction, ZemMetaParamSpecifier specifier,
                            bool idFirst) {
    // A box without pins on this side has nothing to bind. Records meant for that side then stay
    // in the list and make the final check fail.
    if (!pins) return true;
    for (LONG i = 0; i < pins->GetCount(); ++i) {
      CKopConnect* pin = pins->At(i);
      if (!pin) return false;
      COperand* pinOperand = pin->Operand();
      const std::string dataType = pinOperand ? pinOperand->DataType() : std::string();
      if (FindRecord(records, pin->GetPinName(), direction, dataType, specifier, concreteType, &index) !=
          Search::kFound)
        return false;
      if (CElement* value = records[index].element) {
        COperand* given = UsableOperand(value);
        if (!given || !pinOperand) return false;  // logic feeds only the line input
        const std::string text = given->Text();
        const LONG id = given->Id();
        Discard(given);
        if (idFirst && id != 0) pinOperand->SetID(id);
        pinOperand->SetText(text, false);
        if (!idFirst && id != 0) pinOperand->SetID(id);
      }
      // Each record serves one pin. With it removed, whatever is left at the end has no pin.
      remove(index);
    }
    return true;
  };
  if (!bindPins(box->Inputs(), "IN", zemMetaInParam, false)) return false;
  if (!bindPins(box->Outputs(), "OUT", zemMetaOutParam, true)) return false;
  // If the text names one pin twice, the first record is bound and the second is still here, so
  // the box is refused.
  if (!records.empty()) return false;
  // This destroys the list that `records` refers to, so nothing may use it afterwards.
  FreeParameterList(parameters);
  return true;
}

// ---- finishing ----------------------------------------------------------------------------

bool CKopModelFactory::CollectMarks(CElement* start) {
  openBranchMarks_.clear();
  // Every element is passed at most a few times; more steps mean links
  // that run in a circle.
  const size_t limit = 8 * CreatedCount() + 64;
  // With 10 created elements the limit is 8 * 10 + 64 = 144, and step 145 ends the walk with
  // false.
  size_t steps = 0;
  for (CElement* e = start; e;) {
    if (++steps > limit) return false;
    if (IsKopBase(e, zemKOPContactElement)) {
      auto* contact = dynamic_cast<CSimpleObject*>(e);
      if (contact && contact->InstanceOperand() && contact->InstanceOperand()->Text() == kOpenBranchMark)
        openBranchMarks_.push_back(e);
    }
    // Goes down an open column first, then along the row, so the lowest row is visited first. For
    // a OR b the order is a's open, b's open, b, b's close, then a and a's close. Closes are not
    // followed downwards, since the rows they join are reached through their opens.
    if (e->down && !IsKopBase(e, zemKOPCloseElement)) {
      e = e->down;
    } else if (e->right) {
      e = e->right;
    } else if (e->up) {
      // At the end of a lower row, the walk returns to that row's open, goes one row up and
      // continues to the right of the open there. Stepping onto that open itself would lead down
      // again.
      CElement* first = RowFirst(e);
      if (!first) return false;
      e = first->up ? first->up->right : nullptr;
    } else {
      break;
    }
  }
  return true;
}

CElement* CKopModelFactory::FinishNetwork(CElement* content) {
  if (!Usable(content) || !IsChainHead(content)) return nullptr;
  CElement* start = NewStructural(zemKOPStartElement);
  if (!start) return nullptr;
  start->right = content;
  AttachNeighbours(start);

  // The marks can be found only once the start element is linked, since the walk begins there. No
  // mark means the network is finished; two or more are refused.
  if (!CollectMarks(start)) return nullptr;
  if (openBranchMarks_.empty()) return start;
  if (openBranchMarks_.size() > 1) return nullptr;

  // One open branch: the mark stands at the end of its row, in front of
  // the close that would join the row.
  CElement* mark = openBranchMarks_.front();
  CElement* close = mark->right;
  if (!mark->left || !close || !IsKopBase(close, zemKOPCloseElement)) return nullptr;
  // Has to be read before the unlink below, which takes the mark out of its row.
  const bool aloneInRow = IsKopBase(mark->left, zemKOPOpenElement);
  UnlinkSides(mark, kKopSideAll);
  Discard(mark);

  // Example: in the rows a, b AND #1#, c, the close of the second row has neighbours above and
  // below and nothing on its right. Changing its element id is enough; its links stay.
  if (close->up && close->left && close->down && !close->right) {
    // In the middle of a close column: the close becomes the branch end.
    close->SetElementId(zemKOPOpenBranchElement);
    return start;
  }
  if (!close->up) {
    // The top of its column, continuing the row: the row below takes over
    // the column, and the close hangs on as the end of the open row. A
    // mark alone in the top row leaves that row nothing to hang from: its
    // open would run straight into what follows the column.
    if (aloneInRow || !close->left || !close->right || !close->down) return nullptr;
    // The row below must have another close under it. The column therefore needs at least three
    // rows when the mark is in the top one; with two rows the network is refused.
    CElement* below = close->down;
    if (!below->up || !below->left || below->right || !below->down) return nullptr;
    // Every row that the column joins below the mark's row opens in the
    // same column; a close column shared with an enclosing structure would
    // afterwards join rows of two structures, and the mark's row none.
    CElement* lowerOpen = RowFirst(below);
    if (!IsKopBase(lowerOpen, zemKOPOpenElement)) return nullptr;
    // The budget ends the loop with a failure if the column's links do not come to an end.
    KopWalkBudget budget;
    for (CElement* q = below; q; q = q->down) {
      CElement* open = RowFirst(q);
      if (!budget.Step() || !open || ColumnTop(open) != ColumnTop(lowerOpen)) return nullptr;
    }
    UnlinkSides(close, kKopSideAll);
    close->left = below;
    AttachNeighbours(close);
  } else {
    // The mark's row is the lowest one. With a, b, c AND #1#, the close of b is in the middle of
    // the column, so cutting the link between the two closes is enough. With only a and b AND #1#,
    // the close above would be left joining a single row, so it is unlinked and discarded.
    CElement* above = close->up;
    if (above->up && above->left && above->down && !above->right) {
      above->down = nullptr;
      close->up = nullptr;
    } else {
      UnlinkSides(above, kKopSideAll);
      Discard(above);
    }
  }
  close->SetElementId(zemKOPOpenBranchElement);
  AttachOpenBranchEnd(close, Condition());
  // A pass-through element the branch end hangs below belongs to this
  // network too.
  if (CElement* point = close->up;
      IsKopBase(point, zemKOPOpenBranchElement) && !point->up && point->left && point->right)
    AdoptElement(point);
  return start;
}

}  // namespace zem
