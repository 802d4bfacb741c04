#include "condition/model/document/sub_condition.h"

#include <algorithm>

#include "condition/model/com/zem_data_object.h"
#include "condition/model/commands/cmd_insert.h"
#include "condition/model/commands/cmd_text.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_links.h"
#include "condition/model/elements/operand_checker.h"
#include "condition/model/xml/fup_xml_reader.h"
#include "condition/model/xml/xml_model_reader.h"
#include "platform/base/not_built.h"
#include "platform/com/bstr.h"

namespace zem {

using tk::com::ComPtr;

void DetachedNetwork::Discard() {
  for (auto& unknown : elements) {
    if (CElement* e = ElementOf(unknown.Get())) {
      e->left = e->right = e->up = e->down = nullptr;
      if (CCondition* c = e->Condition()) c->UnregisterElement(e->Id(), e->Face());
      e->SetDeleted(true);
    }
  }
  elements.clear();
  start = nullptr;
}

// ---- LAD rules ---------------------------------------------------------------------

bool KopIsCoilCompatible(CElement* target, CElement* sourceStart) {
  if (!HasKopNavigator(target) || !HasKopNavigator(sourceStart)) return false;
  CElement* rowEnd = RowLast(sourceStart);
  CElement* stepped = target;
  if (BaseTypeOf(target) != zemTargetElement) {
    stepped = target->right;
    if (IsKopOpen(stepped)) stepped = stepped->right;
  }
  CElement* coil = rowEnd;
  KopWalkBudget budget;
  while (coil && !IsKopTarget(coil) && budget.Step()) coil = coil->left;
  if (!IsKopTarget(coil) || !stepped) return false;
  if (IsKopTarget(stepped)) return true;
  return coil->ElementId() == zemTargetElementEMPTY;
}

namespace {
// A box input has no coil to its right: it takes logic only, a network
// whose coil is the empty one (a real coil would be lost there) and that
// holds something in front of it.
bool KopFitsBoxInput(CElement* sourceStart) {
  if (!HasKopNavigator(sourceStart)) return false;
  CElement* coil = RowLast(sourceStart);
  KopWalkBudget budget;
  while (coil && !IsKopTarget(coil) && budget.Step()) coil = coil->left;
  if (!IsKopTarget(coil) || coil->ElementId() != zemTargetElementEMPTY) return false;
  CElement* before = coil->left;
  return before && !IsKopStart(before) && !(IsKopOpen(before) && IsKopStart(before->left));
}

// An input of a box that logic may feed (an output pin takes nothing).
bool KopTakesLogic(CElement* pin) {
  auto* connect = dynamic_cast<CKopConnect*>(pin);
  if (!connect || !connect->CanTakeConnection()) return false;
  const std::vector<CElement*> inputs = BoxInputPins(PinBox(pin));
  return std::find(inputs.begin(), inputs.end(), pin) != inputs.end();
}

}  // namespace

bool KopCanInsertSubCondition(CElement* target, LONG replace, CElement* sourceStart) {
  if (!target) return false;
  if (replace) return true;
  if (IsKopPin(target)) return KopTakesLogic(target) && KopFitsBoxInput(sourceStart);
  if (!KopIsCoilCompatible(target, sourceStart)) return false;
  if (!HasKopNavigator(target)) return false;
  if (target->right) return true;
  return !IsKopClose(target);
}

// ---- FBD rules ---------------------------------------------------------------------

namespace {
CFupBoxImpl* AsFupBox(CElement* e) { return dynamic_cast<CFupBoxImpl*>(e); }
CFupConnect* AsFupPin(CElement* e) { return dynamic_cast<CFupConnect*>(e); }
}  // namespace

bool FupCanInsertSubCondition(CElement* target, LONG replace, const PastedConditionInfo& source) {
  if (!target) return false;
  if (source.start && BaseTypeOf(source.start) == zemTargetElement) {
    if (source.elementCount == 1) return replace != 0 && BaseTypeOf(target) == zemTargetElement;
    if (CFupBoxImpl* box = AsFupBox(target)) {
      CFupConnect* first = box->Input(1);
      if (first && !first->SourceBox() && target->ElementId() != zemTargetElementEMPTY) return false;
    }
  }
  if (replace) return true;
  switch (BaseTypeOf(target)) {
    case zemFUPAndElement:
      return !source.hasTarget;
    case zemFUPConnectElement: {
      if (source.hasTarget) return false;
      CFupConnect* pin = AsFupPin(target);
      if (!pin || !pin->CanConnectTo()) return false;
      CFupBoxImpl* owner = pin->OwnerBox();
      return (owner && BaseTypeOf(owner) == zemFUPAndElement) || !pin->SourceBox();
    }
    case zemTargetElement:
      return source.hasTarget;
    default:
      return false;
  }
}

// ---- the command base --------------------------------------------------------------

std::set<CElement*> CCmdInsertSubCnd::AdoptSubNetwork() {
  std::set<CElement*> inserted;
  for (auto& unknown : sub_.elements) {
    if (CElement* e = condition_->AdoptElement(unknown)) inserted.insert(e);
  }
  sub_.elements.clear();
  return inserted;
}

void CCmdInsertSubCnd::ReplaceWholeNetwork() {
  for (CElement* e : CCondElemIterator(condition_, true))
    if (e->Id() != 0) RecordDeletedId(e->Id());
  CElement* start = sub_.start;
  condition_->SetNetwork(std::move(sub_.elements), start);
  sub_ = DetachedNetwork{};
  SetElement(start ? start->Face() : nullptr);
}

void CCmdInsertSubCnd::AfterExecute() {
  if (!CheckAfter() || condition_->SyntaxCheckSuspended()) return;
  if (wholeNetworkReplaced_) {
    condition_->RunSyntaxCheck(nullptr, FromXmlPaste());
    return;
  }
  bool ran = false;
  for (CElement* e : inserted_) {
    if (e->IsDeleted()) continue;
    if (COperandChecker* checker = e->GetOperandChecker()) {
      checker->CheckElement(nullptr, FromXmlPaste());
      ran = true;
    }
  }
  if (ran && condition_->OperandClient()) condition_->FireSyntaxCheckFinished();
}

namespace {
// The pasted text carries no ids that mean anything here: every inserted
// element, operand and pin gets a fresh provisional id, in walk order.
void RenumberInserted(CCondition* condition, const std::set<CElement*>& inserted) {
  for (CElement* e : CCondElemIterator(condition, false)) {
    CElement* owner = e->GetOwnerElement();
    if (inserted.count(e) || (owner && inserted.count(owner))) e->SetID(condition->NextNegativeID());
  }
}
}  // namespace

// ---- LAD merge ---------------------------------------------------------------------

namespace {

struct RowEnd {
  CElement* end = nullptr;      // the coil, or the element before the parallel coils
  CElement* reached = nullptr;  // the element the walk ended at
  bool parallel = false;
};

RowEnd FindRowEnd(CElement* e) {
  RowEnd r;
  KopWalkBudget budget;
  while (e && budget.Step()) {
    if (e->up) {
      e = ColumnTop(e);
    } else if (e->right) {
      e = RowLast(e);
    } else {
      break;
    }
    if (!e) return r;
  }
  r.reached = e;
  if (IsKopTarget(e)) {
    r.end = e;
  } else if (IsKopOpenBranch(e)) {
    CElement* coil = e->left;
    KopWalkBudget back;
    while (coil && !IsKopTarget(coil) && back.Step()) coil = coil->left;
    r.end = coil ? coil->left : nullptr;
    r.parallel = true;
  } else {
    r.end = e;
  }
  return r;
}

bool IsEmptyTarget(const CElement* e) { return IsKopTarget(e) && e->ElementId() == zemTargetElementEMPTY; }

void ClearLinks(CElement* e) { e->left = e->right = e->up = e->down = nullptr; }

// Two open (or two close) elements meet: `keep` stays in the network and
// takes over `drop`'s link on `side` and its column; what hung below `keep`
// goes below that column. `drop` goes.
void TakeOverBranchEnd(CElement* keep, CElement* drop, CElement* CElement::*side) {
  if (keep->down) {
    CElement* below = keep->down;
    keep->down = nullptr;
    below->up = nullptr;
    HangBelowColumn(drop, below);
  }
  keep->*side = drop->*side;
  keep->down = drop->down;
  ClearLinks(drop);
  AttachNeighbours(keep);
  ClearKopElement(drop);
}

// The sub-network's coil joins the network's coil(s) in parallel.
bool AddCoilInParallel(CCondition* condition, CElement* e, CElement* e2, CElement* x,
                       std::set<CElement*>* made) {
  CElement* a = e2;
  const bool emptyCase = x == e2 && IsEmptyTarget(e2);
  if (x == e2) {
    if (emptyCase) {
      a = e2->left;
    } else {
      CElement* open = NewKopStructural(condition, zemKOPOpenElement);
      if (!open || !e2->left) return false;
      made->insert(open);
      CElement* before = e2->left;
      before->right = open;
      open->left = before;
      open->right = e2;
      e2->left = open;
      a = open;
    }
  }
  if (!a) return false;
  CElement* b = e;
  if (IsKopTarget(e)) {
    CElement* open = NewKopStructural(condition, zemKOPOpenElement);
    if (!open) return false;
    made->insert(open);
    open->right = e;
    b = open;
  }
  CElement* d = ColumnBottom(a);
  if (!d) return false;
  if (emptyCase) {
    b->left = d;
  } else {
    b->up = d;
    b->left = nullptr;
  }
  AttachNeighbours(b);
  if (b->right) b = b->right;
  if (emptyCase) return true;
  CElement* branch = NewKopStructural(condition, zemKOPOpenBranchElement);
  CElement* last = RowLast(x);
  if (!branch || !last) return false;
  made->insert(branch);
  last->right = branch;
  branch->left = last;
  branch->right = b->right;
  b->up = branch;
  b->right = nullptr;
  AttachNeighbours(branch);
  AttachNeighbours(b);
  return true;
}

CElement* MainCoil(CCondition* condition) {
  CElement* e = RowLast(condition->StartElementPart());
  KopWalkBudget budget;
  while (e && !IsKopTarget(e) && budget.Step()) e = e->left;
  return e;
}

}  // namespace

// A paste and a drop differ only in the resources' texts.
std::string CCmdInsertSubCndKop::GetDescription() const {
  return Origin() == kCmdOriginDragDrop ? CommandText(877, "KOP-Elemente einfügen")
                                        : CommandText(863, "KOP-Elemente einfügen");
}

bool CCmdInsertSubCnd::ConditionTakesChanges() const {
  return condition_ && !condition_->IsClone() && condition_->GetWorkMode() == zemEdit &&
         !condition_->IsStructureLocked();
}

bool CCmdInsertSubCndKop::CanExecute() {
  if (!ConditionTakesChanges()) return false;
  return KopCanInsertSubCondition(target_, replace_, source_.start ? source_.start : sub_.start);
}

void CCmdInsertSubCndKop::DoExecute() {
  SetElement(nullptr);
  source_.start = nullptr;  // asked by CanExecute only
  if (!target_ || sub_.empty() || !condition_) return;
  if (replace_) {
    ReplaceWholeNetwork();
    wholeNetworkReplaced_ = true;
    return;
  }
  if (IsKopPin(target_)) return LinkAtBoxInput();
  std::set<CElement*> inserted = AdoptSubNetwork();
  // Every step below either completes or marks the command failed; a
  // failed command gets the network of before back.
  const auto fail = [this] { SetFailed(); };

  CElement* t = target_;
  if (!t->left && !t->up && !t->down && IsKopOpen(t->right) && t->right->right &&
      !IsKopTarget(t->right->right))
    t = t->right;
  if (IsKopTarget(t)) {
    t = t->left;
  } else if (target_->insertBeforeMark && target_->left) {
    t = target_->left;
  }
  if (!t || IsKopPin(t)) return fail();
  CElement* r = t->right;
  CElement* s = sub_.start;
  if (IsKopStart(s)) {
    CElement* oldStart = s;
    s = s->right;
    TakeOutKopElement(oldStart);
  }
  if (!s) return fail();
  CElement* l = RowLast(s);
  if (!l) return fail();

  // Coils.
  const RowEnd subEnd = FindRowEnd(l);
  if (!subEnd.end) return fail();
  if (subEnd.parallel || (IsKopTarget(subEnd.end) && !IsEmptyTarget(subEnd.end) && !IsEmptyTarget(r))) {
    l = subEnd.end->left;
    RowEnd netEnd = FindRowEnd(r);
    if (!netEnd.reached) return fail();
    CElement* e2 = netEnd.parallel ? netEnd.end : netEnd.reached;
    if (!e2 || !AddCoilInParallel(condition_, subEnd.end, e2, netEnd.reached, &inserted)) return fail();
    if (IsKopTarget(r)) {
      if (IsEmptyTarget(e2)) {
        r = subEnd.end;
      } else if (netEnd.parallel) {
        r = e2;
      } else {
        r = e2->left;
      }
      if (!r) return fail();
      t = r->left;
    }
    if (IsEmptyTarget(e2)) {
      if (e2->left && e2->left->right == e2) e2->left->right = nullptr;
      e2->left = nullptr;
      ClearKopElement(e2);
    }
  }
  if (l) {
    if (IsKopTarget(l) && s == l) {
      // Nothing but a coil: a coil insertion of its own.
      // The coil command settles target and mode at the network's main coil
      // (an empty coil is replaced).
      CElement* mainCoil = MainCoil(condition_);
      std::unique_ptr<CCmdInsertElement> coil =
          mainCoil ? MakeInsertCommand(mainCoil, zemAppend, l->ElementId(), Origin()) : nullptr;
      if (!coil) return fail();
      coil->TakeOverOperands(l->Unknown(), false);
      if (!condition_->ExecuteCommand(std::move(coil))) return fail();
      ClearKopElement(l);
      SetElement(nullptr);
      return;
    }
    // The front.
    if (!IsEmptyTarget(r) && IsKopTarget(l)) {
      CElement* coil = l;
      l = l->left;
      if (!l) return fail();
      TakeOutKopElement(coil);
    }
    if (IsKopOpen(t) && IsKopOpen(s)) {
      if (l == s) l = t;
      TakeOverBranchEnd(t, s, &CElement::right);
    } else if (l != t) {
      t->right = s;
      AttachNeighbours(t);
    }
    // The back.
    if (IsKopRowEnd(r) && IsKopRowEnd(l) && !(IsKopOpenBranch(r) && IsKopClose(l) && r->up)) {
      if (IsKopOpenBranch(l)) l->SetElementId(zemKOPCloseElement);
      if (CElement* top = ColumnTop(r); IsKopOpenBranch(top)) top->SetElementId(zemKOPCloseElement);
      TakeOverBranchEnd(r, l, &CElement::left);
    } else if (IsEmptyTarget(r) && IsKopTarget(l)) {
      r->left = nullptr;
      ClearKopElement(r);
      r = RowLast(t);
      if (!r) return fail();
      AttachNeighbours(r);
    } else if (r) {
      r->left = l;
      AttachNeighbours(r);
    } else {
      l->right = nullptr;
    }
  }
  if (r) SetElement(r->Face());
  RenumberInserted(condition_, inserted);
  inserted_.clear();
  for (CElement* e : CCondElemIterator(condition_, false))
    if (inserted.count(e)) inserted_.push_back(e);
}

// At a box input the sub-network's logic (its coil goes) becomes the
// input's feeding row, or, when the input is fed already, joins the end of
// that row in series.
void CCmdInsertSubCndKop::LinkAtBoxInput() {
  CElement* pin = target_;
  if (!KopTakesLogic(pin)) return SetFailed();
  std::set<CElement*> before;
  for (CElement* e : CCondElemIterator(condition_, false)) before.insert(e);
  AdoptSubNetwork();
  CElement* s = sub_.start;
  if (IsKopStart(s)) {
    CElement* oldStart = s;
    s = s->right;
    TakeOutKopElement(oldStart);
  }
  CElement* l = s ? RowLast(s) : nullptr;
  if (IsKopTarget(l)) {
    CElement* coil = l;
    l = l->left;
    TakeOutKopElement(coil);
  }
  if (!s || !l || IsKopTarget(s)) return SetFailed();
  if (CElement* feed = PinFeed(pin)) {
    feed->right = s;
    s->left = feed;
    l->right = pin;
    pin->left = l;
    SetPinFeed(pin, l);
  } else {
    // The input's operand gives way to the logic.
    if (auto* connect = dynamic_cast<CKopConnect*>(pin);
        connect && connect->Operand() && connect->Operand()->Id() != 0)
      RecordDeletedId(connect->Operand()->Id());
    if (!LinkToFreePin(s, pin)) return SetFailed();
    AttachNeighbours(s);
  }
  std::set<CElement*> inserted;
  inserted_.clear();
  for (CElement* e : CCondElemIterator(condition_, false)) {
    if (before.count(e)) continue;
    if (e->GetOwnerElement() && e->GetOwnerElement() != e) continue;
    inserted.insert(e);
  }
  RenumberInserted(condition_, inserted);
  for (CElement* e : CCondElemIterator(condition_, false))
    if (inserted.count(e)) inserted_.push_back(e);
  SetElement(pin->Face());
}

// ---- FBD merge ---------------------------------------------------------------------

namespace {
// From a pin down the logic that feeds it: in each box the first input fed
// by a box (else its first input), until a pin that no box feeds (the pin
// itself when no box feeds it).
CFupConnect* InnermostFirstInput(CFupConnect* pin) {
  if (pin && !pin->SourceBox()) return pin;
  CFupBoxImpl* box = pin ? pin->SourceBox() : nullptr;
  KopWalkBudget budget;
  while (box && budget.Step()) {
    CFupConnect* next = nullptr;
    for (LONG i = 1; box->Input(i); ++i)
      if (box->Input(i)->SourceBox()) {
        next = box->Input(i);
        break;
      }
    if (!next) next = box->Input(1);
    if (!next) return nullptr;
    if (!next->SourceBox()) return next;
    box = next->SourceBox();
  }
  return nullptr;
}
}  // namespace

namespace {
// The target box that feeds a target box's first input, if any.
CFupBoxImpl* NextTarget(CFupBoxImpl* box) {
  CFupConnect* first = box ? box->Input(1) : nullptr;
  CFupBoxImpl* from = first ? first->SourceBox() : nullptr;
  return from && BaseTypeOf(from) == zemTargetElement ? from : nullptr;
}

// A chain of targets T1 <- T2 <- ... <- Tn <- logic becomes T2 <- ... <- Tn
// <- T1 <- logic: its first target moves next to its logic. Answers the new
// top (T1 itself for a chain of one); null for a chain that does not end.
CFupBoxImpl* RotateTargetChain(CFupBoxImpl* t1) {
  CFupBoxImpl* t2 = NextTarget(t1);
  if (!t2) return t1;
  CFupBoxImpl* tn = t2;
  KopWalkBudget budget;
  while (NextTarget(tn)) {
    if (!budget.Step()) return nullptr;
    tn = NextTarget(tn);
  }
  CFupConnect* t1In = t1->Input(1);
  CFupConnect* tnIn = tn->Input(1);
  if (!t1In || !tnIn) return nullptr;
  CFupBoxImpl* logic = tnIn->SourceBox();
  t1In->SetSourceBox(nullptr);
  tnIn->AssignOperand(nullptr, false, true);
  tnIn->SetSourceBox(t1);
  if (logic) t1In->SetSourceBox(logic);
  return t2;
}
}  // namespace

std::string CCmdInsertSubCndFup::GetDescription() const {
  return Origin() == kCmdOriginDragDrop ? CommandText(876, "FUP-Elemente einfügen")
                                        : CommandText(864, "FUP-Elemente einfügen");
}

bool CCmdInsertSubCndFup::CanExecute() {
  if (!ConditionTakesChanges()) return false;
  return FupCanInsertSubCondition(target_, replace_, source_);
}

void CCmdInsertSubCndFup::DoExecute() {
  SetElement(nullptr);
  source_.start = nullptr;  // asked by CanExecute only
  if (!target_ || sub_.empty() || !condition_) return;
  SHORT count = 0;
  condition_->get_ActElementCount(&count);
  if (replace_ || (count == 1 && target_->ElementId() == zemTargetElementEMPTY)) {
    ReplaceWholeNetwork();
    wholeNetworkReplaced_ = true;
    return;
  }
  CFupBoxImpl* subTop = AsFupBox(sub_.start);
  CFupConnect* p = subTop ? subTop->Input(1) : nullptr;
  if (!p) return SetFailed();
  const std::set<CElement*> inserted = AdoptSubNetwork();
  // The top box's input list holds its pins: P moves to another list.
  ComPtr<CFupConnect> keepP(p);
  ComPtr<CFupBoxImpl> keepTop(subTop);
  CFupConnect* result = p;
  bool keepSubTop = false;
  switch (BaseTypeOf(target_)) {
    case zemFUPConnectElement: {
      CFupConnect* pin = AsFupPin(target_);
      CFupBoxImpl* owner = pin->OwnerBox();
      if (!owner) return SetFailed();
      const bool andOwner = BaseTypeOf(owner) == zemFUPAndElement;
      if (andOwner && (!p->fromPowerRail || pin->SourceBox())) {
        subTop->Inputs()->Remove(p);
        if (!owner->Inputs()->InsertAfter(pin, p)) return SetFailed();
        p->SetOwnerBox(owner);
      } else if (andOwner || (pin->CanConnectTo() && !pin->SourceBox())) {
        // The pin's operand gives way to the logic of the sub-network.
        if (COperand* operand = pin->Operand(); operand && operand->Id() != 0) RecordDeletedId(operand->Id());
        pin->AssignOperand(nullptr, false, true);
        CFupBoxImpl* feed = p->SourceBox();
        p->SetSourceBox(nullptr);
        pin->SetSourceBox(feed);
        if (feed) feed->SetOutputPin(pin);
        result = pin;
      } else {
        return SetFailed();
      }
      break;
    }
    case zemFUPAndElement: {
      auto* box = AsFupBox(target_);
      subTop->Inputs()->Remove(p);
      box->Inputs()->Append(p);
      p->SetOwnerBox(box);
      break;
    }
    case zemTargetElement: {
      // The sub-network goes between the network's logic and its innermost
      // target; the old logic feeds the sub-network's innermost first input.
      CFupBoxImpl* inner = AsFupBox(target_);
      KopWalkBudget budget;
      while (inner && NextTarget(inner) && budget.Step()) inner = NextTarget(inner);
      CFupConnect* q = inner ? inner->Input(1) : nullptr;
      CFupBoxImpl* oldLogic = q ? q->SourceBox() : nullptr;
      if (!oldLogic) return SetFailed();  // nothing to link to
      if (subTop->ElementId() == zemTargetElementEMPTY) {
        // Logic only: it feeds the innermost target.
        CFupBoxImpl* subLogic = p->SourceBox();
        CFupConnect* r = InnermostFirstInput(p);
        if (!subLogic || !r) return SetFailed();
        target_ = inner;
        p->SetSourceBox(nullptr);
        q->SetSourceBox(subLogic);
        if (COperand* operand = r->Operand(); operand && operand->Id() != 0) RecordDeletedId(operand->Id());
        r->AssignOperand(nullptr, false, true);
        r->SetSourceBox(oldLogic);
        result = r;
        break;
      }
      // Targets of its own: they join the network's chain of targets, the
      // sub-network's first target next to the old logic.
      const bool innerEmpty = inner->ElementId() == zemTargetElementEMPTY;
      if (innerEmpty) {
        for (CElement* e : CCondElemIterator(condition_, false))
          if (e->Id() != 0 && (e == inner || e->GetOwnerElement() == inner)) RecordDeletedId(e->Id());
      }
      CFupBoxImpl* x = subTop;
      if (!innerEmpty) {
        x = RotateTargetChain(subTop);
        if (!x) return SetFailed();
        q->SetSourceBox(x);
      } else {
        q->SetSourceBox(nullptr);
      }
      CFupConnect* r = InnermostFirstInput(subTop->Input(1));
      if (!r) return SetFailed();
      if (COperand* operand = r->Operand(); operand && operand->Id() != 0) RecordDeletedId(operand->Id());
      r->AssignOperand(nullptr, false, true);
      r->SetSourceBox(oldLogic);
      if (innerEmpty) {
        // The empty target gives its place to the sub-network's chain.
        if (CFupConnect* out = inner->OutputPin()) {
          out->SetSourceBox(subTop);
        } else {
          condition_->ReplaceStartElement(subTop);
        }
        condition_->ReleaseElement(inner);
        inner->SetDeleted(true);
        target_ = subTop;
      } else {
        target_ = inner;
      }
      keepSubTop = true;
      result = subTop->Input(1) ? subTop->Input(1) : r;
      break;
    }
    default:
      return SetFailed();
  }
  // The sub-network's top box has handed on its logic.
  if (!keepSubTop && subTop->Inputs()) {
    while (subTop->Inputs()->GetCount() > 0) {
      ComPtr<CFupConnect> rest(subTop->Inputs()->At(0));
      subTop->Inputs()->Remove(rest.Get());
      if (rest.Get() != result) rest->SetDeleted(true);
    }
  }
  if (!keepSubTop) {
    condition_->ReleaseElement(subTop);
    subTop->SetDeleted(true);
  }
  SetElement(result->Face());
  std::set<CElement*> renumbered = inserted;
  renumbered.insert(result);
  RenumberInserted(condition_, renumbered);
  inserted_.clear();
  for (CElement* e : CCondElemIterator(condition_, false))
    if (inserted.count(e) || e == result || e == target_) inserted_.push_back(e);
}

// ---- paste and drop at an element ---------------------------------------------------

CElement* PasteReference(CElement* target, bool allowShift) {
  CElement* owner = target ? target->GetOwnerElement() : nullptr;
  if (!owner) owner = target;
  if (!owner) return nullptr;
  if (allowShift && HasKopNavigator(owner) &&
      (IsKopTarget(owner) || IsKopOpenBranch(owner) || IsKopClose(owner)))
    return owner->left;
  return owner;
}

LONG OpenBranchesOf(CCondition* condition) {
  LONG n = 0;
  for (CElement* e : CCondElemIterator(condition, true))
    if (IsKopOpenBranch(e) && e->up) ++n;
  return n;
}

namespace {

bool IsConditionFormat(LONG format) { return format == ZemClipboardFormat(kZemFormatCondition); }
bool IsXmlFormat(LONG format) { return format == CF_TEXT || format == ZemClipboardFormat(kZemFormatXml); }

// What is pasted, read without changing the model: the XML without ids in
// the target's language, and a trial condition that holds it.
struct Pasted {
  std::string xml;
  ComPtr<CCondition> trial;
  PastedConditionInfo info;
  bool refusedByCheck = false;
  // The pasted network in the long form (whatever form the text came in):
  // what the type restriction looks at.
  std::string longXml;
};

HRESULT ReadPasted(CCondition* target, LONG format, const VARIANT& data, Pasted* out) {
  if (IsConditionFormat(format)) {
    ComPtr<ICondition3> source;
    // The smart pointer is filled at the end of the statement.
    const HRESULT found = data.punkVal->QueryInterface(ICondition3::iid, source.PutVoid());
    if (FAILED(found) || !source) return E_INVALIDARG;
    // The pasted condition keeps its language: its XML is read in the
    // target's language through a trial, never switched in place.
    ConditionConstants language = zemKOP;
    source->get_Language(&language);
    tk::com::Bstr text;
    if (FAILED(source->GetXmlString(zemXMLNoIDs, &text))) return E_FAIL;
    out->xml = tk::com::BstrToUtf8(text);
    if (language != target->GetLanguage()) {
      ComPtr<CCondition> convert = target->NewTrialCondition(language);
      if (!convert || FAILED(convert->ReadXmlWithOptions(out->xml, zemXMLNoIDs, true)) ||
          FAILED(convert->put_Language(target->GetLanguage())))
        return E_FAIL;
      tk::com::Bstr converted;
      if (FAILED(convert->GetXmlString(zemXMLNoIDs, &converted))) return E_FAIL;
      out->xml = tk::com::BstrToUtf8(converted);
    }
    SHORT count = 0;
    VARIANT_BOOL hasStart = VARIANT_FALSE, hasTarget = VARIANT_FALSE, preConnect = VARIANT_FALSE;
    SHORT open = 0;
    if (FAILED(source->get_ActElementCount(&count)) || FAILED(source->get_HasCloneStartElement(&hasStart)) ||
        FAILED(source->get_HasCloneTargetAssignElement(&hasTarget)) ||
        FAILED(source->get_OpenBranchesInClone(&open)) ||
        FAILED(source->get_HasPreConnectFunction(&preConnect)))
      return E_FAIL;
    out->info.elementCount = count;
    out->info.hasStart = hasStart != VARIANT_FALSE;
    out->info.hasTarget = hasTarget != VARIANT_FALSE;
    out->info.openBranches = open;
    out->info.preConnect = preConnect != VARIANT_FALSE;
  } else if (IsXmlFormat(format)) {
    if (!target->PrePasteCheckText(tk::com::BstrToUtf8(data.bstrVal), &out->xml)) {
      out->refusedByCheck = true;
      return S_OK;
    }
  } else {
    return E_INVALIDARG;
  }
  out->trial = target->NewTrialCondition(target->GetLanguage());
  if (!out->trial || FAILED(out->trial->ReadXmlWithOptions(out->xml, zemXMLNoIDs, true)) ||
      !out->trial->HasStartElement())
    return E_FAIL;
  out->info.start = out->trial->StartElementPart();
  tk::com::Bstr longForm;
  if (SUCCEEDED(out->trial->GetXmlString(zemXMLNoIDs, &longForm)))
    out->longXml = tk::com::BstrToUtf8(longForm);
  if (IsXmlFormat(format)) {
    SHORT count = 0;
    out->trial->get_ActElementCount(&count);
    out->info.elementCount = count;
    out->info.hasStart = true;
    for (CElement* e : CCondElemIterator(out->trial.Get(), true))
      if (e->GetBaseType() == zemTargetElement && e->ElementId() != zemTargetElementEMPTY)
        out->info.hasTarget = true;
    out->info.openBranches = OpenBranchesOf(out->trial.Get());
    VARIANT_BOOL preConnect = VARIANT_FALSE;
    out->trial->get_HasPreConnectFunction(&preConnect);
    out->info.preConnect = preConnect != VARIANT_FALSE;
  }
  return S_OK;
}

bool RoomFor(CCondition* condition, const PastedConditionInfo& info) {
  SHORT max = 0;
  condition->get_MaxElementCount(&max);
  if (max <= 0) return true;
  SHORT count = 0;
  condition->get_ActElementCount(&count);
  return max - (OpenBranchesOf(condition) + count) - (info.openBranches + info.elementCount) > 0;
}

// A LAD reference moved for a pasted network with a box fed by logic.
CElement* PreConnectReference(CElement* reference) {
  if (!HasKopNavigator(reference)) return reference;
  if (reference->right && !reference->left && !reference->up && !reference->down &&
      IsKopOpen(reference->right) && reference->right->right && !IsKopTarget(reference->right->right))
    return reference->right;
  if (IsKopOpen(reference) && IsKopTarget(reference->right)) {
    CElement* top = ColumnTop(reference);
    return top ? top->left : nullptr;
  }
  return reference;
}

// LAD: whether `reference` starts a plain chain, where a pasted network
// whose box inputs are fed by logic may go: an element without left, upper
// and lower neighbour (the start element), or one whose column tops out at
// the open element right after the start element. An element in a lower
// row with a left neighbour counts as well.
bool IsPlainChainStart(CElement* reference) {
  if (!HasKopNavigator(reference)) return false;
  if (!reference->left && !reference->up && !reference->down) return true;
  bool lowerRowWithLeft = false;
  CElement* top = reference;
  if (reference->up) {
    lowerRowWithLeft = reference->left != nullptr;
    top = ColumnTop(reference);
  }
  if (IsKopOpen(top) && top->left && !top->left->left && !top->left->up && !top->left->down) return true;
  return lowerRowWithLeft;
}

// LAD: a pasted network with function boxes, midlines or negations (in
// any form of the XML: BOX, BOXCONTACT, MIDLINE, NOT) goes only where
// function elements may stand.
bool KopTypesAllowed(CElement* reference, const Pasted& pasted) {
  if (reference->Condition()->GetLanguage() != zemKOP) return true;
  const std::string& xml = pasted.longXml;
  const bool restricted = xml.find("BOX") != std::string::npos || xml.find("MIDLINE") != std::string::npos ||
                          xml.find("NOT") != std::string::npos;
  return !restricted || KopIsTypeAllowed(reference, zemFunctionElement);
}

bool RulesAllow(CElement* reference, const Pasted& pasted) {
  if (reference->Condition()->GetLanguage() == zemFUP)
    return FupCanInsertSubCondition(reference, 0, pasted.info);
  return KopTypesAllowed(reference, pasted) && KopCanInsertSubCondition(reference, 0, pasted.info.start);
}

// The reference for a paste, with every refusal that the rules give
// before the insertion rule itself; null when the paste does not go on.
CElement* ResolveReference(CElement* target, LONG format, LONG insertMode, const Pasted& pasted,
                           HRESULT* refusal) {
  *refusal = E_FAIL;
  const bool allowShift = !IsConditionFormat(format) || BaseTypeOf(target) != zemTargetElement;
  CElement* reference = PasteReference(target, allowShift);
  CCondition* condition = reference ? reference->Condition() : nullptr;
  if (!reference || !condition || condition->GetWorkMode() != zemEdit) return nullptr;
  if (IsConditionFormat(format) && insertMode == zemReplace) return nullptr;
  *refusal = S_OK;
  if (condition->IsStructureLocked() || condition->IsClone()) return nullptr;
  if (pasted.info.preConnect && condition->GetLanguage() == zemKOP) {
    // Only at the start of a plain chain, as the paste test says.
    if (!IsPlainChainStart(reference)) {
      *refusal = S_FALSE;
      return nullptr;
    }
    reference = PreConnectReference(reference);
  }
  if (!reference || pasted.info.elementCount == 0) return nullptr;
  if (!RoomFor(condition, pasted.info)) {
    condition->FireReportProblem(zemMaxOpReached, "", 0);
    *refusal = S_FALSE;
    return nullptr;
  }
  if (OpenBranchesOf(condition) + pasted.info.openBranches > 1) return nullptr;
  return reference;
}

}  // namespace

bool CanPasteSubCondition(CElement* target, LONG format, const VARIANT& data, LONG insertMode,
                          bool checkRoom) {
  CCondition* condition = target ? target->Condition() : nullptr;
  if (!condition || condition->IsClone() || condition->GetWorkMode() != zemEdit ||
      condition->IsStructureLocked() || insertMode == zemReplace)
    return false;
  if (target->insertBeforeMark && target->left && IsConditionFormat(format)) target = target->left;
  Pasted pasted;
  if (FAILED(ReadPasted(condition, format, data, &pasted)) || pasted.refusedByCheck) return false;
  const bool allowShift = !IsConditionFormat(format) || BaseTypeOf(target) != zemTargetElement;
  CElement* reference = PasteReference(target, allowShift);
  if (!reference) return false;
  if (pasted.info.preConnect && condition->GetLanguage() == zemKOP) {
    // A network whose box inputs are fed by logic goes only to the start of
    // a plain chain; the paste then moves to where that chain begins, and
    // the rules below must allow it there too (the paste would refuse).
    if (!IsPlainChainStart(reference)) return false;
    reference = PreConnectReference(reference);
    if (!reference) return false;
  }
  if (pasted.info.elementCount == 0) return false;
  if (checkRoom && !RoomFor(condition, pasted.info)) return false;
  if (OpenBranchesOf(condition) + pasted.info.openBranches > 1) return false;
  return RulesAllow(reference, pasted);
}

HRESULT PasteSubCondition(CElement* target, LONG format, const VARIANT& data, LONG insertMode, LONG origin) {
  CCondition* condition = target ? target->Condition() : nullptr;
  if (!condition || condition->GetWorkMode() != zemEdit) return E_FAIL;
  if (condition->IsStructureLocked() || condition->IsClone()) return S_OK;
  Pasted pasted;
  if (HRESULT hr = ReadPasted(condition, format, data, &pasted); FAILED(hr)) return hr;
  if (pasted.refusedByCheck) return S_OK;
  HRESULT refusal = S_OK;
  CElement* reference = ResolveReference(target, format, insertMode, pasted, &refusal);
  if (!reference) return refusal;
  if (!KopTypesAllowed(reference, pasted)) return S_FALSE;
  // The pasted network, read into this condition but not linked in.
  DetachedNetwork sub;
  if (FAILED(condition->ParseForPaste(zemXMLNoIDs, pasted.xml, &sub))) return E_FAIL;
  std::unique_ptr<CCmdInsertSubCnd> command;
  if (condition->GetLanguage() == zemFUP) {
    command = std::make_unique<CCmdInsertSubCndFup>(condition, origin);
  } else {
    command = std::make_unique<CCmdInsertSubCndKop>(condition, origin);
  }
  // The rules look at the pasted network as read here.
  PastedConditionInfo info = pasted.info;
  info.start = sub.start;
  command->SetSourceInfo(info);
  command->SetTarget(reference);
  command->SetReplace(0);
  command->SetSubNetwork(std::move(sub));
  if (IsXmlFormat(format)) command->SetFromXmlPaste();
  if (!command->CanExecute()) return S_FALSE;
  return condition->ExecuteCommand(std::move(command)) ? S_OK : S_FALSE;
}

}  // namespace zem
