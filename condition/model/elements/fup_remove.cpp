/*
 * Takes boxes, assignments and pins out of an FBD network while keeping the rest linked, and wraps
 * this in two commands, one for a single element and one for a selection. A box or assignment is
 * rewired first and dropped last: what feeds its first input moves to the pin its output feeds,
 * and networks cut from other inputs are hung at the top box. A removal answers the element to
 * show next, which may be the untouched element itself, so the commands look at its deleted mark.
 * FupRemoveElement tests just that mark and the structure lock, so FupCanRemoveElement has to be
 * asked before it. Both commands record the ids to report when they are constructed and afterwards
 * forget those whose elements are still there.
 */
#include "condition/model/elements/fup_remove.h"

#include "condition/model/commands/cmd_text.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/operand.h"
#include "condition/model/model_helpers.h"

namespace zem {

using tk::com::ComPtr;

namespace {

using detail::IsBase;
using detail::StructureLocked;

// The base types of the boxes a removal may take out besides assignments.
bool IsRemovableBox(const CElement* e) {
  // Assignments and pins answer false here, because callers route them to removals of their own.
  if (!e) return false;
  switch (e->GetBaseType()) {
    case zemFUPAndElement:
    case zemFUPEdgeElementPos:
    case zemFUPCompareElement:
    case zemFunctionElement:
    case zemMidlineElement:
      return true;
    default:
      return false;
  }
}

// Takes an element out of its condition's index and marks it deleted.
void Drop(CElement* e) {
  // An element already marked deleted is left alone, so dropping it twice does no harm.
  if (!e || e->IsDeleted()) return;
  // Id 0 stands for an element outside the index, such as an emptied assignment, so there is no
  // entry to take out.
  if (CCondition* c = e->Condition(); c && e->Id() != 0) c->UnregisterElement(e->Id(), e->Face());
  e->SetDeleted(true);
}

// The operand of `from` moves to `to` (which drops its own).
void MoveOperand(CFupConnect* from, CFupConnect* to) {
  // The local pointer keeps the operand alive while neither pin owns it. If `from` has no operand,
  // `to` ends up without one too. The moved operand takes the parameter description of its new
  // pin.
  ComPtr<COperand> op = from->TakeOperand();
  to->AssignOperand(op.Get(), true, true);
}

// The top box of the network that `box` belongs to; null when the walk up
// does not end.
CFupBoxImpl* RootOf(CFupBoxImpl* box) {
  // Enter is called without Leave, so the depth counts the levels climbed. After 400 levels the
  // next step up is refused and the links are taken for a circle.
  FupWalk walk;
  while (box && box->OutputPin() && box->OutputPin()->OwnerBox()) {
    if (!walk.Enter()) return nullptr;
    box = box->OutputPin()->OwnerBox();
  }
  return box;
}

using detail::AsBox;

// Three cases: a pin no box feeds is removed itself, a nested assignment feeding the pin is taken
// out from between, and with another box the pin stays and just loses the network behind it.
// Answering `pin` itself means that nothing was changed.
CElement* RemovePin(CFupConnect* pin) {
  // The input list may hold the last reference to the pin, and Drop still needs it after Remove.
  ComPtr<CFupConnect> keep(pin);
  CFupBoxImpl* owner = pin->OwnerBox();
  if (!owner || owner->ElementId() == zemTargetElementEMPTY) return pin;
  CFupBoxImpl* source = pin->SourceBox();
  if (!source) {
    CFupConnections* inputs = owner->Inputs();
    const LONG k = inputs->IndexOf(pin) + 1;  // 1-based; 0 when not found
    // The neighbour is chosen before the removal shifts the indices. The first pin (k = 1) selects
    // At(1), the one after it; the third (k = 3) selects At(1), the one before it. A box with a
    // single pin gives null.
    CFupConnect* select = k <= 1 ? inputs->At(1) : inputs->At(k - 2);
    inputs->Remove(pin);
    Drop(pin);
    // An open branch cannot stand first in its box: there it is a plain
    // empty input.
    if (CFupConnect* first = inputs->At(0))
      if (COperand* op = first->Operand()) op->SetReaderFlag(false);
    return select;
  }
  if (IsBase(source, zemTargetElement)) {
    // A nested assignment: the pin it feeds takes what fed its first input.
    CFupConnect* out = source->OutputPin();
    CFupConnect* first = source->Input(1);
    if (!out || !first) return nullptr;
    CFupBoxImpl* inner = first->SourceBox();
    first->SetSourceBox(nullptr);
    if (inner) {
      // The fed pin has either a source box or an operand, so its operand is dropped before the
      // inner network is linked in.
      out->AssignOperand(nullptr, false, true);
      out->SetSourceBox(inner);
    } else {
      out->SetSourceBox(nullptr);
      MoveOperand(first, out);
    }
    Drop(source);
    return out;
  }
  return CRmFupElementStrategy::DetachSourceBox(pin);
}

// An assignment that feeds a pin is bridged: its first source or operand moves to that pin. A top
// assignment can go only if another assignment feeds its first input and can take over as top;
// otherwise it is answered unchanged.
CElement* RemoveAssignment(CFupBoxImpl* a) {
  CFupConnect* f = a->Input(1);
  CFupConnect* q = a->OutputPin();
  if (!f) return nullptr;
  if (q) {
    if (CFupBoxImpl* source = f->SourceBox()) {
      f->SetSourceBox(nullptr);
      q->SetSourceBox(source);
    } else {
      q->SetSourceBox(nullptr);
      MoveOperand(f, q);
    }
    Drop(a);
    return q;
  }
  CFupBoxImpl* s = f->SourceBox();
  if (!IsBase(s, zemTargetElement)) return a;
  // The chain of assignments that feed each other through their first
  // inputs, from s down.
  std::vector<CFupBoxImpl*> chain{s};
  FupWalk walk;
  // With a fed by s, s by t and t by u, the chain becomes {s, t, u}. The walk budget ends the loop
  // if the links form a circle.
  for (CFupBoxImpl* x = s; x->Input(1) && IsBase(x->Input(1)->SourceBox(), zemTargetElement);) {
    if (!walk.Enter()) return nullptr;
    x = x->Input(1)->SourceBox();
    chain.push_back(x);
  }
  CFupBoxImpl* root = s;
  f->SetSourceBox(nullptr);
  // The last assignment of the chain becomes the new top. For the chain {s, t, u} with a network N
  // feeding u, N moves to the first input of t and s then feeds u, so u is fed by s, s by t and t
  // by N. With s alone this step is skipped and s itself is the top.
  if (chain.size() >= 2) {
    CFupBoxImpl* last = chain.back();
    CFupBoxImpl* above = chain[chain.size() - 2];
    CFupConnect* aboveFirst = above->Input(1);
    CFupConnect* lastFirst = last->Input(1);
    if (!aboveFirst || !lastFirst) return nullptr;
    aboveFirst->SetSourceBox(nullptr);
    if (CFupBoxImpl* former = lastFirst->SourceBox()) {
      lastFirst->SetSourceBox(nullptr);
      aboveFirst->AssignOperand(nullptr, false, true);
      aboveFirst->SetSourceBox(former);
    } else {
      MoveOperand(lastFirst, aboveFirst);
    }
    lastFirst->AssignOperand(nullptr, false, true);
    lastFirst->SetSourceBox(s);
    root = last;
  }
  // A top box is recognised by having no output pin, and both RootOf and MakeTopWhenAssignment
  // rely on that. The new top still names the pin it fed before.
  root->SetOutputPin(nullptr);
  // Further inputs fed by boxes move to the new top.
  std::vector<ComPtr<CFupConnect>> pins = a->Inputs()->Pins();
  for (size_t i = 1; i < pins.size(); ++i) {
    CFupConnect* pin = pins[i].Get();
    if (!pin->SourceBox()) continue;
    a->Inputs()->Remove(pin);
    pin->AttachTo(root);
  }
  // The start element is switched before the drop, so the condition does not start at a deleted
  // assignment.
  if (CCondition* c = a->Condition(); c && c->StartElementPart() == a) c->ReplaceStartElement(root);
  Drop(a);
  return root;
}

// The network or operand at input 1 takes the place of the box at the pin it fed. A box without an
// input 1 or without an output pin is left as it is, and null is answered.
CElement* RemoveBox(CFupBoxImpl* e) {
  CFupConnect* f = e->Input(1);
  CFupConnect* q = e->OutputPin();
  if (!f || !q) return nullptr;
  LONG n = e->Inputs()->GetCount();
  if (!IsBase(e, zemFUPAndElement)) --n;
  // Input 1 is left out because its network stays in place of the box. DetachSourceBox does
  // nothing for an input that no box feeds, so plain operands are not moved to the top box.
  for (LONG i = n; i >= 2; --i)
    if (CFupConnect* pin = e->Input(i)) CRmFupElementStrategy::DetachSourceBox(pin);
  if (CFupBoxImpl* source = f->SourceBox()) {
    f->SetSourceBox(nullptr);
    q->SetSourceBox(source);
  } else {
    q->SetSourceBox(nullptr);
    // A virtual line input exists to carry a network hung at an assignment. With the last box of
    // that network gone, the pin has nothing to carry, so it goes too and its owner is answered.
    if (q->virtualLineIn) {
      CFupBoxImpl* owner = q->OwnerBox();
      ComPtr<CFupConnect> keep(q);
      f->AssignOperand(nullptr, false, true);  // the operand goes with the box
      if (owner) owner->Inputs()->Remove(q);
      Drop(q);
      Drop(e);
      return owner;
    }
    MoveOperand(f, q);
  }
  Drop(e);
  return q;
}

}  // namespace

// Tells whether a removal is allowed, without changing anything.
bool CRmFupElementStrategy::FupCanRemoveElement(CElement* e) {
  if (!e || e->IsDeleted() || StructureLocked(e)) return false;
  const LONG base = e->GetBaseType();
  if (base < zemFUPAndElement || base == 16 || base == 18 || base > 20) return false;
  if (base == zemTargetElement) return e->ElementId() != zemTargetElementEMPTY;
  if (base == zemFUPConnectElement) {
    auto* pin = dynamic_cast<CFupConnect*>(e);
    // A virtual line input fed by a box is not removed by itself: it goes when the last box of its
    // network is removed.
    if (!pin || (pin->virtualLineIn && pin->SourceBox())) return false;
    CFupBoxImpl* owner = pin->OwnerBox();
    // A box of the AND family keeps at least one input: with two inputs either may go, with one
    // the pin is refused. Assignments and function boxes keep their pins, so there a removal can
    // only cut off the feeding box, and a pin without one is refused.
    if (IsBase(owner, zemFUPAndElement)) return owner->Inputs()->GetCount() > 1;
    if (IsBase(owner, zemTargetElement) || IsBase(owner, zemFunctionElement))
      return pin->SourceBox() != nullptr;
    return false;
  }
  auto* box = AsBox(e);
  if (!box || !IsRemovableBox(e)) return false;
  CFupConnect* first = box->Input(1);
  CFupConnect* fed = box->OutputPin();
  CFupBoxImpl* assign = fed ? fed->OwnerBox() : nullptr;
  // All four conditions must hold for a refusal. A box on input 1 could move up into the place of
  // this one, and a virtual line input would be removed together with it, so neither case is
  // refused.
  const bool refused = first && !first->SourceBox() && IsBase(assign, zemTargetElement) &&
                       !assign->IsAwayFromAssignments() && !fed->virtualLineIn;
  return !refused;
}

// Answers the element to show next, or null when there is none. The result is not held for the
// caller.
CElement* CRmFupElementStrategy::FupRemoveElement(CElement* e) {
  if (!e || e->IsDeleted() || StructureLocked(e)) return nullptr;
  // Relinking and Remove can release the references that the network holds, so the element is kept
  // alive until its removal has finished.
  ComPtr<IUnknown> keep(e->Unknown());
  switch (e->GetBaseType()) {
    case zemFUPConnectElement:
      if (auto* pin = dynamic_cast<CFupConnect*>(e)) return RemovePin(pin);
      return nullptr;
    case zemTargetElement:
      if (auto* a = AsBox(e)) return RemoveAssignment(a);
      return nullptr;
    default:
      if (IsRemovableBox(e))
        if (auto* box = AsBox(e)) return RemoveBox(box);
      return nullptr;
  }
}

// Cuts the box that feeds `pin`, gives the pin a new empty operand and hangs the cut network at
// the top box through a new pin, which is answered. Null means that no box fed the pin or that no
// new pin was made.
CFupConnect* CRmFupElementStrategy::DetachSourceBox(CFupConnect* pin) {
  CFupBoxImpl* source = pin ? pin->SourceBox() : nullptr;
  if (!source) return nullptr;
  CCondition* c = pin->Condition();
  pin->SetSourceBox(nullptr);
  pin->InitPin(zemFUPConnectElement, true);
  if (c && pin->Operand()) c->AdoptElement(ComPtr<IUnknown>(pin->Operand()->Unknown()));
  // The search starts at the owner of the pin, after the link is cut, and so finds the top of the
  // network that stays, not the box just detached.
  CFupBoxImpl* root = RootOf(pin->OwnerBox());
  if (!root || !c) return nullptr;
  ComPtr<CFupConnect> np;
  if (FAILED(tk::com::CreateComObject(&np)) || !np) return nullptr;
  np->SetCondition(c);
  np->SetID(c->NextNegativeID());
  c->AdoptElement(ComPtr<IUnknown>(np->GetUnknown()));
  // The new pin gets no operand because `source` feeds it.
  np->InitPin(zemFUPConnectElement, false);
  np->SetSourceBox(source);
  np->AttachTo(root);
  return np.Get();
}

// Gathers the ids a removal is expected to delete; the set merges duplicates. Elements of a cloned
// condition are passed over.
void CRmFupElementStrategy::CollectRemoveIds(const std::vector<CElement*>& selection, std::set<LONG>* ids) {
  if (!ids || selection.empty()) return;
  const std::set<const CElement*> chosen(selection.begin(), selection.end());
  for (CElement* e : selection) {
    if (!e || (e->Condition() && e->Condition()->IsClone())) continue;
    const LONG base = e->GetBaseType();
    if (IsRemovableBox(e) || base == zemTargetElement) {
      ids->insert(e->Id());
    } else if (base == zemFUPConnectElement) {
      auto* pin = dynamic_cast<CFupConnect*>(e);
      CFupBoxImpl* owner = pin ? pin->OwnerBox() : nullptr;
      // Only pins of AND-family boxes are reported, since pins of other boxes stay and just lose
      // their source. A pin whose box is selected too goes with that box and needs no entry of its
      // own.
      if (IsBase(owner, zemFUPAndElement) && !chosen.count(owner)) ids->insert(e->Id());
    }
  }
}

CElement* CRmFupElementStrategy::StandsFor(CElement* element) {
  if (!element) return nullptr;
  CElement* owner = element->GetOwnerElement();
  return owner ? owner : element;
}

bool CRmFupElementStrategy::CanRemoveMany(const std::vector<CElement*>& selection) {
  // One removable element is enough, because DoExecute skips those that cannot be removed. An
  // empty selection answers false.
  for (CElement* e : selection)
    if (CanRemove(e)) return true;
  return false;
}

// Decides in the selection command whether an assignment is removed from its chain or merely
// emptied. A null or foreign element answers false.
bool IsChainedFupAssignment(const CElement* assignment) {
  const auto* box = dynamic_cast<const CFupBoxImpl*>(assignment);
  return box && IsBase(box, zemTargetElement) && !box->IsAwayFromAssignments();
}

bool EmptyFupTarget(CElement* assignment) {
  auto* box = dynamic_cast<CFupBoxImpl*>(assignment);
  if (!box || !IsBase(box, zemTargetElement) || box->IsDeleted()) return false;
  // An assignment that is already empty counts as success and is not changed again.
  return box->ElementId() == zemTargetElementEMPTY || box->ChangeType(zemTargetElementEMPTY);
}

namespace {

void RecordIds(CCmdZem* command, const std::vector<CElement*>& selection) {
  std::set<LONG> ids;
  CRmFupElementStrategy::CollectRemoveIds(selection, &ids);
  for (LONG id : ids) command->RecordDeletedId(id);
}

// An assignment left without output is the top of the network.
void MakeTopWhenAssignment(CElement* result) {
  // The cast also sorts out null, pins and other boxes, so any removal result may be passed in.
  auto* box = dynamic_cast<CFupAssign*>(result);
  if (!box || box->IsDeleted() || box->OutputPin()) return;
  CCondition* c = box->Condition();
  if (c && c->StartElementPart() != box) c->ReplaceStartElement(box);
}

IConditionElement* FaceOf(CElement* e) { return e && !e->IsDeleted() ? e->Face() : nullptr; }

}  // namespace

// ---- CCmdRemoveFupElement --------------------------------------------------------

CCmdRemoveFupElement::CCmdRemoveFupElement(CCondition* condition, LONG origin, CElement* element)
    : CCmdZem(condition, origin), element_(element) {
  // The ids are recorded before anything runs, while the element still has its original id.
  if (element_) RecordIds(this, {element_});
}

std::string CCmdRemoveFupElement::GetDescription() const {
  // Cut, moved away by drag and drop, deleted.
  if (Origin() == 1) return CommandText(840, "FUP-Element ausschneiden");
  return Origin() == 2 ? CommandText(878, "FUP-Element löschen") : CommandText(740, "FUP-Element löschen");
}

bool CCmdRemoveFupElement::CanExecute() { return CRmFupElementStrategy::CanRemove(element_); }

void CCmdRemoveFupElement::DoExecute() {
  CElement* element = CRmFupElementStrategy::StandsFor(element_);
  // The pointer is cleared before the removal so that the command does not keep one to an element
  // that may be gone.
  element_ = nullptr;
  if (!element) {
    SetElement(nullptr);
    return;
  }
  ComPtr<IUnknown> keep(element->Unknown());
  CElement* result = CRmFupElementStrategy::FupRemoveElement(element);
  // A pin that is still there was not removed.
  if (IsBase(element, zemFUPConnectElement) && !element->IsDeleted()) ForgetDeletedId(element->Id());
  MakeTopWhenAssignment(result);
  // Example: for a function box input fed by a box, RemovePin hangs the cut network at the top
  // box. If that is an assignment, the answer is a new virtual line input, which is taken out
  // here, so the network does not stay behind.
  if (auto* pin = dynamic_cast<CFupConnect*>(result); pin && !pin->IsDeleted()) {
    if (IsBase(pin->SourceBox(), zemTargetElement)) {
      // An assignment feeds the pin left over: it is the element to show.
      result = pin->SourceBox();
    } else if (pin->virtualLineIn) {
      // A further input of an assignment (what a cut-off network hangs at)
      // goes with the network behind it; the assignment is shown.
      ComPtr<CFupConnect> keepPin(pin);
      CFupBoxImpl* owner = pin->OwnerBox();
      pin->AssignOperand(nullptr, false, true);
      if (owner) owner->Inputs()->Remove(pin);
      Drop(pin);
      result = owner;
    }
  }
  SetElement(FaceOf(result));
}

// ---- CCmdRemoveFupElements -------------------------------------------------------

CCmdRemoveFupElements::CCmdRemoveFupElements(CCondition* condition, LONG origin,
                                             std::vector<CElement*> selection)
    : CCmdZem(condition, origin), selection_(std::move(selection)) {
  RecordIds(this, selection_);
  SetCheckAfter(false);
}

std::string CCmdRemoveFupElements::GetDescription() const {
  if (Origin() == 1) return CommandText(862, "FUP-Elemente ausschneiden");
  return Origin() == 2 ? CommandText(880, "FUP-Elemente löschen") : CommandText(762, "FUP-Elemente löschen");
}

bool CCmdRemoveFupElements::CanExecute() { return CRmFupElementStrategy::CanRemoveMany(selection_); }

void CCmdRemoveFupElements::DoExecute() {
  SetElement(nullptr);
  if (selection_.empty()) return;
  // The selection's elements stay alive while they are taken out.
  std::vector<std::pair<ComPtr<IUnknown>, LONG>> chosen;
  chosen.reserve(selection_.size());
  // The id is stored next to the element because it can change during the run: an emptied
  // assignment ends with id 0.
  for (CElement* e : selection_)
    if (e) chosen.emplace_back(e->Unknown(), e->Id());
  CElement* result = RemoveBoxesAndAssignments();
  if (!Succeeded()) return;  // the network is put back
  result = RemovePins(result);
  // The raw pointers are no longer needed, and their elements may not outlive this call.
  selection_.clear();
  // What is still there under its id was not removed after all (an emptied
  // assignment has left the index and stays reported).
  std::set<LONG> gone, kept;
  // Example: an assignment recorded under id 12 and then emptied has id 0, so 12 counts as gone
  // and stays reported. A pin still alive under its id is kept and forgotten. An id found in both
  // sets stays reported.
  for (const auto& [unknown, id] : chosen) {
    CElement* e = ElementOf(unknown.Get());
    (e && !e->IsDeleted() && e->Id() == id ? kept : gone).insert(id);
  }
  for (LONG id : kept)
    if (!gone.count(id)) ForgetDeletedId(id);
  SetElement(FaceOf(result));
}

// First pass: handles boxes and assignments and erases them from the selection, even when they
// could not be removed. What remains is for the pin pass.
CElement* CCmdRemoveFupElements::RemoveBoxesAndAssignments() {
  CElement* result = nullptr;
  for (auto it = selection_.begin(); it != selection_.end();) {
    CElement* x = *it;
    // An earlier removal in this loop may already have deleted this entry. The owner it stands for
    // can be deleted as well, hence the second test of the mark below.
    CElement* e = x && !x->IsDeleted() ? CRmFupElementStrategy::StandsFor(x) : nullptr;
    if (!e) {
      ++it;
      continue;
    }
    if (IsRemovableBox(e)) {
      if (!e->IsDeleted() && CRmFupElementStrategy::FupCanRemoveElement(e))
        result = CRmFupElementStrategy::FupRemoveElement(e);
    } else if (IsBase(e, zemTargetElement)) {
      if (!e->IsDeleted() && CRmFupElementStrategy::FupCanRemoveElement(e)) {
        if (!IsChainedFupAssignment(e)) {
          // The only assignment is emptied, not removed.
          if (!EmptyFupTarget(e)) {
            SetFailed();
            return nullptr;
          }
          result = nullptr;
        } else {
          result = CRmFupElementStrategy::FupRemoveElement(e);
          MakeTopWhenAssignment(result);
        }
      }
    } else {
      ++it;  // pins are the next pass
      continue;
    }
    // The erase already moves on to the next entry, so only the skipping branches advance the
    // iterator.
    it = selection_.erase(it);
  }
  return result;
}

CElement* CCmdRemoveFupElements::RemovePins(CElement* result) {
  if (selection_.empty()) return result;
  const std::set<const CElement*> chosen(selection_.begin(), selection_.end());
  // The pins are gathered before the first removal, because removing changes the network being
  // iterated. They come in the order of the condition, not in that of the selection.
  std::vector<ComPtr<CFupConnect>> pins;
  for (CElement* e : CCondElemIterator(condition_, true)) {
    if (!IsBase(e, zemFUPConnectElement) || e->IsDeleted() || !chosen.count(e)) continue;
    if (auto* pin = dynamic_cast<CFupConnect*>(e)) pins.emplace_back(pin);
  }
  for (const ComPtr<CFupConnect>& held : pins) {
    CFupConnect* pin = held.Get();
    // Asked again for each pin, since earlier removals can delete it or leave its AND-family box
    // with a single input.
    if (pin->IsDeleted() || !CRmFupElementStrategy::FupCanRemoveElement(pin)) continue;
    CFupBoxImpl* owner = pin->OwnerBox();
    // The count is taken before the removal, as it decides what happens to the box: with one input
    // the box itself goes, with two it may be left with a single input, with more it stays.
    const LONG inputs = owner ? owner->Inputs()->GetCount() : 0;
    ComPtr<IUnknown> keepOwner(owner ? owner->Unknown() : nullptr);
    if (inputs == 1) {
      result = RemoveSingleInputChain(pin);
    } else {
      CElement* removed = CRmFupElementStrategy::FupRemoveElement(pin);
      if (inputs == 2) {
        result = removed;
        // A box left with one input goes too, unless it feeds an assignment.
        CFupBoxImpl* single = AsBox(removed);
        if (!single && pin->IsDeleted() && owner && !owner->IsDeleted() && owner->Inputs()->GetCount() == 1)
          single = owner;
        CFupConnect* fed = single ? single->OutputPin() : nullptr;
        CFupBoxImpl* next = fed ? fed->OwnerBox() : nullptr;
        // Example: an AND box with two inputs that feeds a comparator loses one pin; its other
        // input then moves to the comparator pin and the AND box goes. Feeding an assignment, it
        // stays with one input.
        if (next && !IsBase(next, zemTargetElement) && CRmFupElementStrategy::FupCanRemoveElement(single))
          result = CRmFupElementStrategy::FupRemoveElement(single);
      }
    }
  }
  return result;
}

// Climbs from the pin towards the top and removes each box that has exactly one input. It stops at
// an assignment, at a box with more inputs or at one that may not go. Null means that not even the
// first box was removed.
CElement* CCmdRemoveFupElements::RemoveSingleInputChain(CFupConnect* pin) {
  CElement* result = nullptr;
  FupWalk walk;
  while (pin && walk.Step()) {
    CFupBoxImpl* box = pin->OwnerBox();
    if (!box || box->Inputs()->GetCount() != 1 || IsBase(box, zemTargetElement) || box->IsDeleted() ||
        !CRmFupElementStrategy::FupCanRemoveElement(box))
      break;
    result = CRmFupElementStrategy::FupRemoveElement(box);
    // The removal answers the pin the box fed, whose owner is the next candidate. If it answers a
    // box instead, the cast gives null and the climb ends.
    pin = dynamic_cast<CFupConnect*>(result);
  }
  return result;
}

}  // namespace zem
