// The insert commands of LAD and FBD conditions and their factories.
//
// Every command changes the network in place; the command base takes the
// XML snapshots before and after that undo and redo write back. A command
// whose new element cannot be made counts as failed: the base puts the
// snapshot before back and the condition does not record it.
#include "condition/model/commands/cmd_insert.h"

#include <algorithm>

#include "condition/model/catalogue/object_desc_entry.h"
#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/commands/cmd_branch_close.h"
#include "condition/model/commands/cmd_text.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/fup_remove.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/kop_links.h"
#include "condition/model/elements/kop_remove.h"
#include "condition/model/elements/operand.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"

namespace zem {

using tk::com::ComPtr;

namespace {

// Loads the catalogue on demand, so a caller may ask for an entry without any set-up. The result
// is null for an id the catalogue does not hold, and callers have to test it.
const ObjectDescEntry* CatalogueEntry(LONG elementId) {
  auto& catalog = CObjectTypeCatalog::Get();
  catalog.EnsureLoaded();
  return catalog.FindById(elementId);
}

// Gives -1 for an id without a catalogue entry. MakeInsertCommand relies on the negative value to
// refuse such an id before it resolves a target.
LONG CatalogueBase(LONG elementId) {
  const ObjectDescEntry* entry = CatalogueEntry(elementId);
  return entry ? static_cast<LONG>(entry->baseElemId) : -1;
}

// Reads a switch through a pointer to its getter. A null condition or a failing getter counts as
// switched off, and any value other than VARIANT_FALSE counts as on.
bool ConditionSwitch(CCondition* c, HRESULT (CCondition::*get)(VARIANT_BOOL*)) {
  VARIANT_BOOL value = VARIANT_FALSE;
  return c && SUCCEEDED((c->*get)(&value)) && value != VARIANT_FALSE;
}

bool MultipleTargets(CCondition* c) { return ConditionSwitch(c, &CCondition::get_EnableMultipleTargets); }
bool NegatedSubTrees(CCondition* c) { return ConditionSwitch(c, &CCondition::get_AllowNegatedSubTrees); }

// A target type may be inserted: the condition has explicit, editable
// targets.
bool TargetsEditable(CCondition* c) { return c && c->EditableTargetFlag() && !c->NoExplicitTargetFlag(); }

// The undo text the origin picks: the language resource of that id, else
// the built-in text.
struct TextId {
  UINT id;
  const char* fallback;
};
// Clipboard and drag-and-drop are the two origins tested; any other value falls through to the
// command text. With the contact ids 821, 868 and 721, a paste reads 821, a drop 868 and a plain
// command 721.
std::string ByOrigin(LONG origin, TextId clipboard, TextId drag, TextId command) {
  const TextId& t = origin == kCmdOriginClipboard ? clipboard : origin == kCmdOriginDragDrop ? drag : command;
  return CommandText(t.id, t.fallback);
}
constexpr char kBoxText[] = "Funktionsbox einfügen";
std::string CoilText(bool replace) {
  return replace ? CommandText(565, "Spule ersetzen") : CommandText(564, "Spule einfügen");
}
// One fallback for the three ids.
std::string ByOrigin(LONG origin, UINT clipboard, UINT drag, UINT command, const char* fallback) {
  return ByOrigin(origin, {clipboard, fallback}, {drag, fallback}, {command, fallback});
}

// Gives a new element of the network its id and enters it in the index.
void RegisterNew(CCondition* condition, CElement* element) { element->SetID(condition->NextNegativeID()); }

// A new structural LAD element (open, close, open branch) with its id.
CElement* NewStructural(CCondition* condition, LONG elementId) {
  CElement* e = NewKopStructural(condition, elementId);
  if (e) RegisterNew(condition, e);
  return e;
}

// The four operand texts of a simple object go to `target`; an absent text
// leaves the operand as it is.
void ApplyTexts(CSimpleObject* target, const std::vector<std::string>& texts) {
  // A list of any other length is ignored as a whole, because the index fixes the role: 0 is the
  // operator, 1 the instance, 2 and 3 the two operands. CCmdInsertSimpleObject::TakeOverOperands
  // fills its list in the same order.
  if (!target || texts.size() != 4) return;
  COperand* roles[] = {target->OperatorOperand(), target->InstanceOperand(), target->Operand1(),
                       target->Operand2()};
  for (size_t i = 0; i < 4; ++i)
    if (roles[i] && !texts[i].empty()) roles[i]->SetText(texts[i], false);
}

// A new LAD simple object of `elementId` (class by its base type), built
// from its description and held by the condition; null when it cannot be
// made.
CSimpleObject* NewKopSimple(CCondition* condition, LONG elementId) {
  // The base type picks the class: a comparator has a class of its own, while the other types
  // listed share CSimpleObject and pass their base type to its creation. A base type outside the
  // list gives null, which callers turn into a failed command.
  const LONG base = CatalogueBase(elementId);
  ComPtr<CSimpleObject> object;
  if (base == zemKOPCompareElement) {
    ComPtr<CKopCompare> compare;
    if (FAILED(tk::com::CreateComObject(&compare))) return nullptr;
    object = compare;
  } else if (base == zemKOPContactElement || base == zemKOPNegContactElement ||
             base == zemKOPEdgeElementPos || base == zemMidlineElement || base == zemKOPNegationElement ||
             base == zemTargetElement) {
    if (FAILED(tk::com::CreateComObject(&object, base))) return nullptr;
  } else {
    return nullptr;
  }
  // The object knows its condition before it is initialised, and goes to the condition only once
  // that has worked. One that cannot be initialised is marked deleted and is never adopted.
  object->SetCondition(condition);
  if (!object->InitFromType(elementId)) {
    object->SetDeleted(true);
    return nullptr;
  }
  // The local smart pointer lets go at this return, so the plain pointer handed out depends on the
  // condition's own hold on the element.
  return dynamic_cast<CSimpleObject*>(condition->AdoptElement(object->GetUnknown()));
}

// `replacement` takes the place of `old` in the LAD network (links, pin
// feed, id); `old` leaves the network.
void SwapKopElement(CElement* old, CElement* replacement) {
  // The id has to be read before ClearKopElement runs on the old element. The links are likewise
  // copied and the neighbours attached to the replacement first, so that clearing the old element
  // comes when nothing is needed from it any more.
  const LONG id = old->Id();
  replacement->left = old->left;
  replacement->right = old->right;
  replacement->up = old->up;
  replacement->down = old->down;
  AttachNeighbours(replacement);
  // When the row ends at a box input, that pin's feed has to name the replacement too; copying the
  // four links alone does not set it.
  if (IsKopPin(replacement->right)) SetPinFeed(replacement->right, replacement);
  ClearKopElement(old);
  // The replacement takes over the old id, so the place in the network keeps its id across a type
  // change. An id of 0 is not passed on.
  if (id != 0) replacement->SetID(id);
}

// A LAD simple object changes its type. Contact and negated contact share
// their parameters and change in place; any other type change builds the
// element anew in the old one's place, with the old operand texts. Answers
// the element of the new type (null when it cannot be made).
CElement* ChangeKopSimpleType(CElement* target, LONG newId) {
  auto* old = dynamic_cast<CSimpleObject*>(target);
  CCondition* condition = target ? target->Condition() : nullptr;
  if (!old || !condition) return nullptr;
  // Nothing to change, but the element is still returned: null would make the caller fail the
  // command, and the caller may yet have operand texts to apply to it.
  if (old->ElementId() == newId) return old;
  // The empty coil goes its own way here, before the catalogue is asked, so a request for it is
  // not built as a new object by NewKopSimple.
  if (newId == zemTargetElementEMPTY) return EmptyKopTarget(old);
  const LONG oldBase = old->GetBaseType();
  if (oldBase == zemKOPContactElement && CatalogueBase(newId) == zemKOPContactElement) {
    old->SetElementId(newId);
    return old;
  }
  CSimpleObject* fresh = NewKopSimple(condition, newId);
  if (!fresh) return nullptr;
  // An operand the old element lacks yields an empty text. ApplyTexts skips empty texts, so the
  // new element keeps what its own description gave it in that role.
  const auto text = [](COperand* op) { return op ? op->Text() : std::string(); };
  // The operator names the type: the new element keeps its own.
  ApplyTexts(fresh,
             {std::string(), text(old->InstanceOperand()), text(old->Operand1()), text(old->Operand2())});
  SwapKopElement(old, fresh);
  return fresh;
}

// The series rule: `t` may take a new element to its right.
bool SeriesRule(CElement* t) {
  // Nothing may follow a coil. With a right neighbour, the one refused case is an open element
  // directly before a coil, the fork of parallel outputs. Without one, a close element is refused
  // while, for example, a contact at the end of an unfinished row still takes a successor.
  if (!t || !HasKopNavigator(t) || IsKopTarget(t)) return false;
  if (t->right) return !(IsKopOpen(t) && IsKopTarget(t->right));
  return !IsKopClose(t);
}

// A box whose input pin is fed by logic.
bool BoxWithLinkedInput(CElement* e) {
  // Looks at the left link of the pins, so an input that merely holds an operand text does not
  // count as fed. CCmdInsertKopOpen uses this to keep a fork from being placed directly before
  // such a box.
  if (!IsKopBox(e)) return false;
  for (CElement* pin : BoxInputPins(e))
    if (pin && pin->left) return true;
  return false;
}

// ---- FBD helpers ----

CFupBoxImpl* FupBox(CElement* e) { return dynamic_cast<CFupBoxImpl*>(e); }
CFupConnect* FupPin(CElement* e) { return dynamic_cast<CFupConnect*>(e); }

// The box chain rule: a new box may be linked in at `t`.
bool BoxChainRule(CElement* t) {
  if (!t) return false;
  switch (t->GetBaseType()) {
    // The function and midline base types occur in LAD as well, so the base type alone is not
    // enough; the cast keeps the LAD elements out.
    case zemFUPAndElement:
    case zemFUPEdgeElementPos:
    case zemFUPCompareElement:
    case zemFunctionElement:
    case zemMidlineElement:
      return FupBox(t) != nullptr;
    // A pin is judged by CanConnectTo alone, even when something already feeds it. This is the
    // difference from InputRule, which also wants the pin to be unconnected.
    case zemFUPConnectElement: {
      CFupConnect* pin = FupPin(t);
      return pin && pin->CanConnectTo();
    }
    case zemTargetElement:
      return FupBox(t) && !IsChainedFupAssignment(t);
    default:
      return false;
  }
}

// The input rule: a comparator or edge box may be linked in at `t`.
bool InputRule(CElement* t) {
  // An assignment stands for its first input; any other box is refused, so for the rest the user
  // has to point at a pin. The pin must be free, because a comparator or edge box is not linked
  // into an existing connection here.
  CFupConnect* pin = FupPin(t);
  if (!pin) {
    CFupBoxImpl* box = FupBox(t);
    if (!box || box->GetBaseType() != zemTargetElement) return false;
    pin = box->Input(1);
  }
  return pin && !pin->IsConnected() && pin->CanConnectTo();
}

// A new coil `coil` (made, not linked) as a parallel output beside the coil
// `at`: below the existing open element `open` of the outputs, or with a
// new open column in front of `at`. Answers the new open element of the
// coil's row; null (nothing linked) when an element cannot be made.
CElement* BuildParallelOutput(CCondition* condition, CElement* at, CElement* open, CSimpleObject* coil) {
  // All structural elements are made before the first link is set, so a failed creation leaves the
  // existing links alone. x opens the new row on the left, y ends it on the right, and z heads a
  // new open column when `open` is null.
  CElement* x = NewStructural(condition, zemKOPOpenElement);
  CElement* y = x ? NewStructural(condition, zemKOPOpenBranchElement) : nullptr;
  CElement* z = y && !open ? NewStructural(condition, zemKOPOpenElement) : nullptr;
  if (!y || (!open && !z)) return nullptr;
  RegisterNew(condition, coil);
  // The new row goes directly below `open`, above the rows already there, and its end goes
  // directly behind `at` or the end above `at`. Both columns thus keep the same order: with coils
  // S1 and S2 below each other, inserting at S1 gives S1, new, S2, and S1 is followed by y and
  // then by the end above S2.
  if (open) {
    x->up = open;
    x->down = open->down;
    x->right = coil;
    AttachNeighbours(x);
    CElement* p = at->up ? at->up : at;
    y->left = p;
    y->right = p->right;
  } else {
    // The first parallel output. A row "A, at" becomes "A, z, at, y", with x below z and the new
    // coil between x on its left and y above it.
    z->left = at->left;
    z->right = at;
    z->down = x;
    AttachNeighbours(z);
    x->up = z;
    x->right = coil;
    AttachNeighbours(x);
    y->left = at;
  }
  y->down = coil;
  AttachNeighbours(y);
  coil->up = y;
  AttachNeighbours(coil);
  return x;
}

}  // namespace

bool KopSeriesRule(CElement* target) { return SeriesRule(target); }

// ---- CCmdInsertElement ------------------------------------------------------------

CCmdInsertElement::CCmdInsertElement(CCondition* condition, LONG origin) : CCmdZem(condition, origin) {}

// Checks the element that DoExecute selected, provided it has an operand checker. The finished
// event does not depend on a selection: it is fired whenever checking is switched on and the
// condition has an operand client.
void CCmdInsertElement::InsertCheck() {
  if (!CheckAfter()) return;
  if (CElement* selected = ElementOf(Element())) {
    if (COperandChecker* checker = selected->GetOperandChecker()) checker->CheckElementNoPaste(nullptr);
  }
  if (condition_->OperandClient()) condition_->FireSyntaxCheckFinished();
}

bool CCmdInsertElement::ConditionTakesChanges() const {
  return condition_ && !condition_->IsClone() && condition_->GetWorkMode() == zemEdit &&
         !condition_->IsStructureLocked();
}

// The target must also belong to this very condition. Otherwise a command created for one network
// could relink the elements of another, which its snapshots do not cover.
bool CCmdInsertElement::TargetUsable() const {
  return ConditionTakesChanges() && target_ && !target_->IsDeleted() && target_->Condition() == condition_;
}

// Walks down the column of `element` and returns the first row end that is neither a close element
// nor behind the box of `boxInput`. Virtual, because a close at a box input also has to rule out
// the column of its own row; ResolveOpenBranch calls it in either case.
CElement* CCmdInsertElement::FindFreeBranch(CElement* element, CElement* boxInput) {
  if (!element || !boxInput) return nullptr;
  CElement* box = PinBox(boxInput);
  CElement* e = ColumnTop(element);
  // An open-branch element at the top of the column ends the upper row itself, so the search for a
  // part that can be cut off starts one element lower.
  if (IsKopOpenBranch(e)) e = e->down;
  KopWalkBudget budget;
  while (e && budget.Step()) {
    bool behindBox = false;
    if (box) {
      KopWalkBudget inner;
      // The backward walk prefers the left link, then climbs to the top of the column, and stops
      // where neither leads on. Meeting the box means that `e` lies to its right and cannot be
      // moved in front of it.
      for (CElement* x = e; x && inner.Step(); x = x->left             ? x->left
                                                   : ColumnTop(x) != x ? ColumnTop(x)
                                                                       : nullptr) {
        if (x == box) {
          behindBox = true;
          break;
        }
        if (IsKopStart(x)) break;
      }
    }
    if (!IsKopClose(e) && !behindBox) return e;
    e = e->down;
  }
  return nullptr;
}

namespace {

// `b` is reached from `a` by left links.
bool ReachesLeftward(CElement* a, CElement* b) {
  // `a` itself counts as reached. The budget bounds the walk, so links that form a ring cannot
  // keep it running.
  KopWalkBudget budget;
  for (CElement* x = a; x && budget.Step(); x = x->left)
    if (x == b) return true;
  return false;
}

// The element whose segment the unclosed branch ending in `end` hangs
// from, as seen from the box `box`: `end` itself, or, when the rows above
// run into a coil first, the column right of the box that the box's
// parallel logic ends in.
CElement* SegmentEnd(CElement* end, CElement* box) {
  // Starts in the row above the branch, at the element right of the one its first element hangs
  // from, and follows the signal to the right. Reaching the box, or running out of links, leaves
  // `end` as the answer; reaching a coil starts the second search below.
  CElement* first = RowFirst(end);
  CElement* p = first ? first->up : nullptr;
  CElement* x = p ? p->right : nullptr;
  KopWalkBudget budget;
  bool coil = false;
  while (x && budget.Step()) {
    if (x == box) return end;
    // A pin of another box is crossed by going on behind that box. A pin of the box searched for
    // is as good as the box itself.
    if (IsKopPin(x)) {
      CElement* owner = PinBox(x);
      if (owner == box) return end;
      x = owner ? owner->right : nullptr;
    } else if (IsKopClose(x)) {
      // A lower row that ends in a close element continues where the top of the close column
      // continues.
      CElement* top = ColumnTop(x);
      x = top ? top->right : nullptr;
    } else if (IsKopOpenBranch(x) && !x->right) {
      // The row above is unfinished as well, so it leads nowhere; the walk goes up one more row in
      // the open column and starts again from there.
      p = p ? p->up : nullptr;
      x = p ? p->right : nullptr;
    } else if (IsKopTarget(x)) {
      coil = true;
      break;
    } else {
      x = x->right;
    }
  }
  if (!coil) return end;
  KopWalkBudget left;
  // Goes left from the box through the open elements before it. The lowest row of each is followed
  // to its end, and the top of that end's column is the answer if the box lies to the left of it,
  // which means the parallel logic passes the box.
  for (CElement* cur = box->left; cur && cur->left && !IsKopStart(cur->left) && left.Step();
       cur = cur->left) {
    if (!IsKopOpen(cur)) continue;
    CElement* bottom = ColumnBottom(cur);
    CElement* last = bottom ? RowLast(bottom) : nullptr;
    CElement* t = last ? ColumnTop(last) : nullptr;
    if (t && ReachesLeftward(t, box)) return t;
  }
  return end;
}

}  // namespace

// Moves unfinished column parts that would otherwise end up behind the box to a place in front of
// it. The part runs from f, chosen by FindFreeBranch, down to g, chosen by FindInColumn; it is cut
// out of its column and hung below an anchor left of the box. Both searches are virtual, so the
// kind of command decides what is moved. When either finds nothing, the network stays as it is.
void CCmdInsertElement::ResolveOpenBranch(CElement* branchEnd, CElement* boxInput) {
  CElement* box = PinBox(boxInput);
  if (!branchEnd || !boxInput || !box) return;
  CElement* s = SegmentEnd(branchEnd, box);
  CElement* f = FindFreeBranch(s, boxInput);
  CElement* g = f ? FindInColumn(s, f) : nullptr;
  // A segment without an element above it has nothing to give it up.
  if (!g || !f->up) return;
  // For a real box the anchor is the bottom of the branch-end column directly before it, or a new
  // open-branch element behind its left neighbour. A PinBox result that is not a box, or a box
  // without a left neighbour, serves as the anchor itself.
  CElement* anchor = box;
  if (IsKopBox(box)) {
    CElement* n = box->left;
    if (IsKopRowEnd(n)) {
      anchor = ColumnBottom(n);
    } else if (n) {
      anchor = COpenBranchExpert::InsertOpenBranchAfter(n);
      if (anchor) RegisterNew(condition_, anchor);
    }
  }
  // If the anchor lies at or below f, hanging f under it would close the column into a ring.
  if (!anchor || ReachesDownward(f, anchor)) return;
  CElement* u = f->up;
  u->down = nullptr;
  f->up = nullptr;
  // What stood below the moved part closes up to u. If nothing did, u has lost the last element
  // hanging from it and is taken out of its row.
  if (g->down) {
    u->down = g->down;
    AttachNeighbours(u);
  } else {
    TakeOutKopElement(u);
  }
  // The segment end may have lost its column neighbours through the cut. With nothing above or
  // below, it no longer joins rows and is taken out, unless it is the moved part's own first
  // element.
  if (s != f && !s->up && !s->down) TakeOutKopElement(s);
  g->down = nullptr;
  // Done last, when g has already lost its old Down link; otherwise the part would drag the rest
  // of its old column along.
  f->up = anchor;
  AttachNeighbours(f);
}

// Called before an element is linked at a box input. If a branch that forks off in the box's row
// is still unclosed, its column part is first moved by ResolveOpenBranch. Does nothing when the
// target is not an input pin.
void CCmdInsertElement::AdjustBoxPinTarget() {
  if (!IsKopPin(target_)) return;
  CElement* box = PinBox(target_);
  CElement* first = box ? RowFirst(box) : nullptr;
  if (!first) return;
  // A first element without links to the left, above or below is stepped over. If that leads
  // straight to the box, there is no logic in between and nothing to resolve.
  if (!first->down && !first->up && !first->left) first = first->right;
  if (!first || first == box) return;
  KopWalkBudget budget;
  for (CElement* x = first->right; x && budget.Step(); x = x->right) {
    if (IsKopOpen(x)) {
      // The lowest row of a fork shows whether the fork is still open: it then ends in an
      // open-branch element. The first such fork is resolved and the walk ends, since the links it
      // follows have just been changed.
      CElement* bottom = ColumnBottom(x);
      CElement* last = bottom ? RowLast(bottom) : nullptr;
      if (IsKopOpenBranch(last)) {
        ResolveOpenBranch(last, target_);
        return;
      }
    }
    if (x == box) return;
  }
}

// The part to move runs from `b` down to `a`. It is `b` alone when there is no `a`, and null,
// which makes ResolveOpenBranch give up, when `a` does not lie at or below `b`.
CElement* CCmdInsertElement::FindInColumn(CElement* a, CElement* b) {
  if (!a) return b;
  return ReachesDownward(b, a) ? a : nullptr;
}

// ---- CCmdInsertSimpleObject ---------------------------------------------------------

CCmdInsertSimpleObject::CCmdInsertSimpleObject(CCondition* condition, LONG origin, LONG elementId)
    : CCmdInsertElement(condition, origin), texts_(4) {
  elementId_ = elementId;
}

// Copies the texts at once, so later changes to the source do not reach the new element. The flag
// is set even for a null or unsuitable source; the four empty texts then leave the operands of the
// new element alone.
void CCmdInsertSimpleObject::TakeOverOperands(IUnknown* source, bool symbolic) {
  operandsTaken_ = true;
  texts_.assign(4, std::string());
  if (!source) return;
  ComPtr<ISimpleObject> simple;
  // (the smart pointer is filled at the end of the statement)
  const HRESULT found = source->QueryInterface(ISimpleObject::iid, simple.PutVoid());
  if (FAILED(found) || !simple) return;
  // The index is the role and has to match the order in ApplyTexts. An operand that is absent or
  // cannot be read leaves its text empty and does not stop the others.
  for (size_t i = 0; i < 4; ++i) {
    ComPtr<IOperand> operand;
    HRESULT got = E_FAIL;
    switch (i) {
      case 0:
        got = simple->get_Operator(&operand);
        break;
      case 1:
        got = simple->get_Instance(&operand);
        break;
      case 2:
        got = simple->get_Operand1(&operand);
        break;
      default:
        got = simple->get_Operand2(&operand);
        break;
    }
    if (FAILED(got) || !operand) continue;
    tk::com::Bstr text;
    if (SUCCEEDED(symbolic ? operand->get_Symbolic(&text) : operand->get_Absolute(&text)))
      texts_[i] = tk::com::BstrToUtf8(text);
  }
}

// In replace mode `created` is not looked at and the target changes its type, so callers pass
// null. Otherwise `created` must be an element the condition has already adopted; null then means
// that it could not be made, and the command fails.
void CCmdInsertSimpleObject::InsertSimpleObject(CElement* created) {
  if (replace_) {
    CElement* changed = ChangeKopSimpleType(target_, elementId_);
    if (!changed) {
      SetFailed();
      return;
    }
    if (operandsTaken_) ApplyTexts(dynamic_cast<CSimpleObject*>(changed), texts_);
    SetElement(changed->Face());
    return;
  }
  if (!created) {
    SetFailed();
    return;
  }
  // Has to come before the linking: it reads the rows in front of the box as they were and may
  // rearrange them, and the new element would otherwise already be part of them.
  AdjustBoxPinTarget();
  if (operandsTaken_) ApplyTexts(dynamic_cast<CSimpleObject*>(created), texts_);
  RegisterNew(condition_, created);
  KopLinkElement(created, target_);
  SetElement(created->Face());
}

void CCmdInsertSimpleObject::AfterExecute() { InsertCheck(); }

// Replacement passes no new element, because ChangeKopSimpleType works on the target. It is tied
// to the target having the command's own base type, so a contact command cannot overwrite a
// comparator.
void CCmdInsertSimpleObject::RunSimple(LONG base, bool mayReplace) {
  if (replace_) {
    if (mayReplace && BaseTypeOf(target_) == base) {
      InsertSimpleObject(nullptr);
    } else {
      SetFailed();
    }
    return;
  }
  InsertSimpleObject(NewKopSimple(condition_, elementId_));
}

// The rule and the run take the same `base` and `mayReplace` for a given command; if they differ,
// CanExecute promises something that RunSimple then fails.
bool CCmdInsertSimpleObject::SimpleRule(LONG base, bool mayReplace, bool typeRestricted) const {
  if (!TargetUsable() || IsKopTarget(target_)) return false;
  if (typeRestricted && !KopIsTypeAllowed(target_, base)) return false;
  // A replacement needs no free place, so the series rule is asked only for an insertion.
  if (replace_) return mayReplace && BaseTypeOf(target_) == base;
  return SeriesRule(target_);
}

// ---- LAD simple objects ---------------------------------------------------------------

CCmdInsertKopContact::CCmdInsertKopContact(CCondition* condition, LONG origin)
    : CCmdInsertSimpleObject(condition, origin, zemKOPContactElement) {}

std::string CCmdInsertKopContact::GetDescription() const {
  // Any type other than the plain contact gets the negated texts. When replacing, the verb depends
  // on the origin: a paste overwrites, a plain command replaces, and a drop keeps the wording for
  // inserting.
  if (elementId_ != zemKOPContactElement) {
    if (!replace_) return ByOrigin(Origin(), 823, 867, 723, "Negierten KOP-Kontakt einfügen");
    return ByOrigin(Origin(), {824, "Negierten KOP-Kontakt überschreiben"},
                    {867, "Negierten KOP-Kontakt einfügen"}, {724, "Negierten KOP-Kontakt ersetzen"});
  }
  if (!replace_) return ByOrigin(Origin(), 821, 868, 721, "KOP-Kontakt einfügen");
  return ByOrigin(Origin(), {822, "KOP-Kontakt überschreiben"}, {868, "KOP-Kontakt einfügen"},
                  {722, "KOP-Kontakt ersetzen"});
}

bool CCmdInsertKopContact::CanExecute() { return SimpleRule(zemKOPContactElement, true, false); }
void CCmdInsertKopContact::DoExecute() { RunSimple(zemKOPContactElement, true); }

CCmdInsertKopCompare::CCmdInsertKopCompare(CCondition* condition, LONG origin)
    : CCmdInsertSimpleObject(condition, origin, zemKOPCompareElement) {}
std::string CCmdInsertKopCompare::GetDescription() const {
  return ByOrigin(Origin(), 825, 875, 725, "KOP-Vergleicher einfügen");
}
bool CCmdInsertKopCompare::CanExecute() { return SimpleRule(zemKOPCompareElement, true, false); }
void CCmdInsertKopCompare::DoExecute() { RunSimple(zemKOPCompareElement, true); }

CCmdInsertKopEdge::CCmdInsertKopEdge(CCondition* condition, LONG origin)
    : CCmdInsertSimpleObject(condition, origin, zemKOPEdgeElementPos) {}
std::string CCmdInsertKopEdge::GetDescription() const {
  return ByOrigin(Origin(), 826, 882, 728, "KOP-Flankenerkennung einfügen");
}
bool CCmdInsertKopEdge::CanExecute() { return SimpleRule(zemKOPEdgeElementPos, true, false); }
void CCmdInsertKopEdge::DoExecute() { RunSimple(zemKOPEdgeElementPos, true); }

CCmdInsertKopMidline::CCmdInsertKopMidline(CCondition* condition, LONG origin)
    : CCmdInsertSimpleObject(condition, origin, zemMidlineElement) {}
std::string CCmdInsertKopMidline::GetDescription() const {
  return ByOrigin(Origin(), 827, 883, 729, "KOP-Midline einfügen");
}
bool CCmdInsertKopMidline::CanExecute() { return SimpleRule(zemMidlineElement, true, true); }
void CCmdInsertKopMidline::DoExecute() { RunSimple(zemMidlineElement, true); }

CCmdInsertKopNegation::CCmdInsertKopNegation(CCondition* condition, LONG origin)
    : CCmdInsertSimpleObject(condition, origin, zemKOPNegationElement) {}
std::string CCmdInsertKopNegation::GetDescription() const {
  return ByOrigin(Origin(), 828, 884, 730, "KOP-Negation einfügen");
}
// Negations are not replaced: this rule and the run below both pass false, so a replace request is
// refused here and would also fail there.
bool CCmdInsertKopNegation::CanExecute() { return SimpleRule(zemKOPNegationElement, false, true); }
void CCmdInsertKopNegation::DoExecute() { RunSimple(zemKOPNegationElement, false); }

// ---- LAD coil ----------------------------------------------------------------------

CCmdInsertTarget::CCmdInsertTarget(CCondition* condition, LONG origin)
    : CCmdInsertSimpleObject(condition, origin, zemTargetElement) {}

std::string CCmdInsertTarget::GetDescription() const { return CoilText(replace_); }

// Decides for coils instead of SimpleRule, which refuses them as targets. Both replacing and
// adding need a condition with explicit, editable targets.
bool CCmdInsertTarget::CanExecute() {
  if (!TargetUsable() || !TargetsEditable(condition_) || !IsKopTarget(target_)) return false;
  // Only the exchange of an empty coil for an empty coil is refused, as it would change nothing.
  if (replace_) return elementId_ != zemTargetElementEMPTY || target_->ElementId() != zemTargetElementEMPTY;
  const bool empty = target_->ElementId() == zemTargetElementEMPTY;
  // A single empty coil may be filled even when the condition allows just one target, because the
  // number of coils does not grow.
  if (empty && !target_->up && !target_->right) return true;
  if (!MultipleTargets(condition_) && !empty) return false;
  // A parallel output needs logic in front of the coil: "start, contact, coil" is accepted,
  // "start, coil" is refused.
  return target_->left && !IsKopStart(target_->left);
}

void CCmdInsertTarget::DoExecute() {
  const bool empty = target_->ElementId() == zemTargetElementEMPTY;
  if (replace_ || empty) {
    // Putting the empty coil in place of a filled one counts as deleting the filled one, so its id
    // is recorded before the change can touch it.
    if (!empty && elementId_ == zemTargetElementEMPTY && target_->Id() != 0) RecordDeletedId(target_->Id());
    InsertSimpleObject(nullptr);
    // The command's target stays the coil in its new state.
    if (CElement* changed = ElementOf(Element())) target_ = changed;
    return;
  }
  // A further coil: a parallel output in front of the coil.
  CSimpleObject* fresh = NewKopSimple(condition_, elementId_);
  if (fresh && operandsTaken_) ApplyTexts(fresh, texts_);
  if (!fresh ||
      !BuildParallelOutput(condition_, target_, IsKopOpen(target_->left) ? target_->left : nullptr, fresh)) {
    SetFailed();
    return;
  }
  target_ = fresh;
  SetElement(fresh->Face());
}

void CCmdInsertTarget::AfterExecute() {
  // Emptying a coil skips the operand check, and with it the finished event that InsertCheck would
  // fire.
  if (elementId_ == zemTargetElementEMPTY) return;
  CCmdInsertSimpleObject::AfterExecute();
}

// ---- LAD function box ----------------------------------------------------------------

CCmdInsertKopBox::CCmdInsertKopBox(CCondition* condition, LONG origin)
    : CCmdInsertElement(condition, origin) {
  elementId_ = zemFunctionElement;
}

// Defined in this file because the description held by unique_ptr must be a complete type where it
// is destroyed.
CCmdInsertKopBox::~CCmdInsertKopBox() = default;

std::string CCmdInsertKopBox::GetDescription() const { return ByOrigin(Origin(), 829, 885, 731, kBoxText); }

bool CCmdInsertKopBox::CanExecute() {
  return TargetUsable() && KopCanInsertBox(target_, replace_ ? 1 : 0, elementId_);
}

// Collects the texts of a LAD box for the new one. The old texts are cleared first, so a source
// that is no LAD box leaves them empty and not those of an earlier call.
void CCmdInsertKopBox::TakeOverOperands(IUnknown* source, bool symbolic) {
  operandsTaken_ = true;
  operator_.clear();
  instance_.clear();
  outputs_.clear();
  inputs_.clear();
  auto* box = dynamic_cast<CKopBox*>(ElementOf(source));
  if (!box) return;
  const auto text = [symbolic](COperand* op) {
    if (!op) return std::string();
    return symbolic ? op->GetSymbolOrText() : op->GetAbsoluteOrText();
  };
  operator_ = text(box->OperatorOperand());
  instance_ = text(box->InstanceOperand());
  const auto collect = [&](CKopConnections* pins, std::vector<std::string>* out) {
    if (!pins) return;
    LONG count = 0;
    pins->get_Count(&count);
    // The pin collection counts from 1. A pin that cannot be read still adds an empty text,
    // because a text's position in the list is what ties it to its pin.
    for (LONG i = 1; i <= count; ++i) {
      ComPtr<IKopConnect> pin;
      pins->get_Item(i, &pin);
      auto* connect = dynamic_cast<CKopConnect*>(ElementOf(pin.Get()));
      out->push_back(connect ? text(connect->Operand()) : std::string());
    }
  };
  collect(box->Outputs(), &outputs_);
  collect(box->Inputs(), &inputs_);
  // A dynamic box carries its own description, which the type id alone cannot bring back. A copy
  // is kept, so the source may go before the command runs.
  if (box->dynamic && box->Description()) {
    dynamicDesc_ = std::make_unique<ObjectDescEntry>(*box->Description());
    dynamicDesc_->name = std::string("dynamicBox");
    dynamicDesc_->dynamic = true;
  }
}

void CCmdInsertKopBox::SetElementId(LONG elementId) {
  if (elementId != elementId_) elementId_ = elementId;
}

void CCmdInsertKopBox::DoExecute() {
  // Replacing changes the type of the existing box, which therefore keeps its place; no new
  // element is made or linked. A target that is not a LAD box, or a type it does not accept, fails
  // the command.
  if (replace_) {
    auto* box = dynamic_cast<CKopBox*>(target_);
    if (!box || !IsKopBox(box) || !box->ChangeType(elementId_)) {
      SetFailed();
      return;
    }
    SetElement(box->Face());
    return;
  }
  ComPtr<CKopBox> box;
  if (FAILED(tk::com::CreateComObject(&box))) {
    SetFailed();
    return;
  }
  box->SetCondition(condition_);
  // The box's own description has to be on it before InitFromType, which sets the box up for its
  // type. The copy is used up here.
  if (operandsTaken_ && dynamicDesc_) {
    box->SetOwnDescription(*dynamicDesc_);
    box->dynamic = true;
    dynamicDesc_.reset();
  }
  if (!box->InitFromType(elementId_)) {
    box->SetDeleted(true);
    SetFailed();
    return;
  }
  // Texts can go on only after InitFromType has succeeded, as the operands and pins belong to the
  // chosen type. Adoption, id and linking follow, so a box that could not be set up never enters
  // the network.
  if (operandsTaken_) box->SetOperandTexts(operator_, instance_, outputs_, inputs_);
  CElement* part = condition_->AdoptElement(box->GetUnknown());
  if (!part) {
    SetFailed();
    return;
  }
  RegisterNew(condition_, part);
  KopLinkElement(part, target_);
  SetElement(part->Face());
}

void CCmdInsertKopBox::AfterExecute() { InsertCheck(); }

// ---- LAD branch open -----------------------------------------------------------------

CCmdInsertKopOpen::CCmdInsertKopOpen(CCondition* condition, LONG origin)
    : CCmdInsertElement(condition, origin) {}

std::string CCmdInsertKopOpen::GetDescription() const {
  return CommandText(726, "KOP-Verzweigung auf einfügen");
}

bool CCmdInsertKopOpen::CanExecute() { return TargetUsable() && CanInsertAt(target_); }

// Decides for the place behind `t`. The cases follow the steps DoExecute takes: where it moves on
// to a close or open element, the rule looks at what comes behind that element.
bool CCmdInsertKopOpen::CanInsertAt(CElement* t) const {
  if (!t || !HasKopNavigator(t) || IsKopTarget(t) || IsKopOpenBranch(t)) return false;
  if (IsKopOpenBranch(t->right)) return false;
  // An open element takes another row below it, whatever follows, except a box with a wired input.
  if (IsKopOpen(t) && !BoxWithLinkedInput(t->right)) return true;
  CElement* r = t->right;
  if (!r) return false;
  // The fork would go behind the close element, so something must follow there, and it must not be
  // a fork already.
  if (IsKopClose(r)) return r->right && !IsKopOpen(r->right);
  if (IsKopPin(r) || BoxWithLinkedInput(r)) return false;
  if (IsKopOpen(r) && BoxWithLinkedInput(r->right)) return false;
  if (r->ElementId() == zemTargetElementEMPTY) return false;
  if (!IsKopTarget(r)) return true;
  // `r` is a coil from here on and the branch would be a parallel output. Directly behind the
  // start there is no logic to fork from.
  if (IsKopStart(r->left)) return false;
  // A parallel output adds a coil, so the condition must have editable targets and allow more than
  // one of them. These switches do not matter for a branch in the logic before the coil.
  CCondition* c = t->Condition();
  if (!c) return true;
  if (!TargetsEditable(c)) return false;
  return MultipleTargets(c);
}

void CCmdInsertKopOpen::DoExecute() {
  CElement* a = target_;
  // Moves the fork point to an existing column element where there is one: behind a close element,
  // or onto an open element so that the new row joins its column and no second fork is placed next
  // to it.
  if (IsKopClose(a->right)) {
    a = a->right;
  } else if (IsKopOpen(a->right) || IsKopOpenBranch(a->right)) {
    a = a->right;
    if (IsKopOpenBranch(a) && IsKopOpen(a->right)) a = a->right;
  }
  target_ = a;
  if (IsKopTarget(a->right)) {
    // A parallel output: a new coil "S" with the default binary operand.
    const LONG sId = CObjectTypeCatalog::Get().FindByMnemonic("S", zemTargetElement,
                                                              condition_->SetDescription(), 0, -1, -1);
    // Without a matching "S" entry in the catalogue there is no coil, x stays null and the command
    // fails.
    CSimpleObject* coil = sId > 0 ? NewKopSimple(condition_, sId) : nullptr;
    if (coil) {
      if (COperand* op = coil->InstanceOperand()) op->SetText(condition_->DefaultBinOpndText(), false);
    }
    CElement* x =
        coil ? BuildParallelOutput(condition_, a->right, IsKopOpen(a) ? a : nullptr, coil) : nullptr;
    if (!x) {
      SetFailed();
      return;
    }
    SetElement(x->Face());
    return;
  }
  // The end point is the element behind which, or in whose column, the new row's open end will
  // stand. It is found before anything is created, so this failure leaves no stray elements.
  CElement* e = COpenBranchExpert::FindBranchEndPoint(a);
  if (!e) {
    SetFailed();
    return;
  }
  CElement* x = NewStructural(condition_, zemKOPOpenElement);
  CElement* y = x ? NewStructural(condition_, zemKOPOpenBranchElement) : nullptr;
  // A close or open-branch element at the end point already has a column that y can join. Any
  // other end point needs w, a new element in its row from which y hangs.
  const bool withW = !IsKopClose(e) && !IsKopOpenBranch(e);
  CElement* w = y && withW ? NewStructural(condition_, zemKOPOpenBranchElement) : nullptr;
  CElement* v = y && !IsKopOpen(a) ? NewStructural(condition_, zemKOPOpenElement) : nullptr;
  // All needed elements must exist before the first link is set. Example for a row A, B, coil with
  // the fork at A and the end point B: it becomes A, v, B, w, coil, with x below v, y below w, and
  // x linked directly to y as the empty new row.
  if (!y || (withW && !w) || (!IsKopOpen(a) && !v)) {
    SetFailed();
    return;
  }
  // In an existing open column the new row goes directly below `a`, above the older rows. The end
  // y is put directly below `e` in the same way, so that both columns list the rows in one order.
  if (IsKopOpen(a)) {
    x->up = a;
    x->down = a->down;
  } else {
    v->left = a;
    v->right = a->right;
    v->down = x;
    AttachNeighbours(v);
    x->up = v;
  }
  x->right = y;
  AttachNeighbours(x);
  y->left = x;
  if (w) {
    w->left = e;
    w->right = e->right;
    w->down = y;
    AttachNeighbours(w);
    y->up = w;
  } else {
    y->up = e;
    y->down = e->down;
  }
  AttachNeighbours(y);
  SetElement(x->Face());
}

// ---- FBD boxes --------------------------------------------------------------------

CCmdInsertFupBoxImpl::CCmdInsertFupBoxImpl(CCondition* condition, LONG origin, LONG elementId)
    : CCmdInsertElement(condition, origin) {
  elementId_ = elementId;
}

CCmdInsertFupBoxImpl::~CCmdInsertFupBoxImpl() = default;

// Keeps the source itself and not its texts, so they are read when the command runs. The flag for
// symbolic texts has no effect for FBD boxes.
void CCmdInsertFupBoxImpl::TakeOverOperands(IUnknown* source, bool) {
  operandsTaken_ = true;
  source_ = nullptr;
  if (source) source->QueryInterface(IFupBox::iid, source_.PutVoid());
}

// Null for `created` means that the target box changes its type in place. Otherwise the new box
// takes the texts of the source, if there is one, and is linked in at the target.
void CCmdInsertFupBoxImpl::InsertBox(CElement* created) {
  if (!created) {
    CFupBoxImpl* box = FupBox(target_);
    if (!box) {
      SetFailed();
      return;
    }
    if (box->ElementId() != elementId_ && !box->ChangeType(elementId_)) {
      SetFailed();
      return;
    }
    SetElement(box->Face());
    return;
  }
  auto* box = FupBox(created);
  if (!box) {
    SetFailed();
    return;
  }
  // A source is used for one box and then dropped, so a later call of this method in the same
  // command does not apply it again.
  if (operandsTaken_ && source_) {
    if (auto fupSource = source_.As<IFupBox>()) box->AssignTexts(fupSource.Get());
    source_ = nullptr;
    operandsTaken_ = false;
  }
  if (!FupLinkBox(box, target_)) {
    SetFailed();
    return;
  }
  SetElement(box->Face());
}

CElement* CCmdInsertFupBoxImpl::NewBox(LONG elementId) {
  ComPtr<CFupBoxImpl> box = CreateFupBox(condition_, elementId, elementId == zemFUPAndElement ? 2 : 2);
  if (!box) return nullptr;
  return condition_->AdoptElement(box->GetUnknown());
}

// The base type is tested on both paths, because SetElementId may have put in an id of another
// family. A created box of the wrong base type is refused before it is linked.
void CCmdInsertFupBoxImpl::RunBox(LONG base) {
  if (replace_) {
    if (BaseTypeOf(target_) == base) {
      InsertBox(nullptr);
    } else {
      SetFailed();
    }
    return;
  }
  CElement* created = NewBox(elementId_);
  if (!created || created->GetBaseType() != base) {
    SetFailed();
    return;
  }
  InsertBox(created);
}

void CCmdInsertFupBoxImpl::AfterExecute() { InsertCheck(); }

bool CCmdInsertFupBoxImpl::FupTargetUsable() const {
  return TargetUsable() && condition_->GetLanguage() == zemFUP;
}

CCmdInsertFupBox::CCmdInsertFupBox(CCondition* condition, LONG origin)
    : CCmdInsertFupBoxImpl(condition, origin, zemFunctionElement) {}

CCmdInsertFupBox::~CCmdInsertFupBox() = default;

std::string CCmdInsertFupBox::GetDescription() const { return ByOrigin(Origin(), 829, 885, 731, kBoxText); }

// Replacing asks the box itself which types it accepts, while inserting depends only on the place.
bool CCmdInsertFupBox::CanExecute() {
  if (!FupTargetUsable()) return false;
  if (replace_) {
    CFupBoxImpl* box = FupBox(target_);
    return box && box->GetBaseType() == zemFunctionElement && box->IsCompatibleWith(elementId_, true);
  }
  return BoxChainRule(target_);
}

// The base keeps the source for its texts. A dynamic box also needs a copy of its description,
// since its pins cannot be built from the type id alone.
void CCmdInsertFupBox::TakeOverOperands(IUnknown* source, bool symbolic) {
  CCmdInsertFupBoxImpl::TakeOverOperands(source, symbolic);
  auto* box = FupBox(ElementOf(source));
  if (box && box->dynamic && box->Description()) {
    dynamicDesc_ = std::make_unique<ObjectDescEntry>(*box->Description());
    dynamicDesc_->name = std::string("dynamicBox");
    dynamicDesc_->dynamic = true;
  }
}

void CCmdInsertFupBox::DoExecute() {
  if (replace_) {
    if (BaseTypeOf(target_) == zemFunctionElement) {
      InsertBox(nullptr);
    } else {
      SetFailed();
    }
    return;
  }
  CElement* created = nullptr;
  if (operandsTaken_ && dynamicDesc_) {
    // NewBox takes nothing but a type id, so a dynamic box is put together here: condition first,
    // then its own description, then the pins built from it. If the pins cannot be built, the box
    // is marked deleted and `created` stays null, which fails the command below.
    ComPtr<CFupBox> box;
    if (SUCCEEDED(tk::com::CreateComObject(&box))) {
      box->SetCondition(condition_);
      box->SetOwnDescription(*dynamicDesc_);
      dynamicDesc_.reset();
      if (box->BuildPins(elementId_)) {
        created = condition_->AdoptElement(box->GetUnknown());
        if (created) RegisterNew(condition_, created);
      } else {
        box->SetDeleted(true);
      }
    }
  } else {
    created = NewBox(elementId_);
  }
  if (!created || created->GetBaseType() != zemFunctionElement) {
    SetFailed();
    return;
  }
  InsertBox(created);
}

CCmdInsertFupCompare::CCmdInsertFupCompare(CCondition* condition, LONG origin)
    : CCmdInsertFupBoxImpl(condition, origin, zemFUPCompareElement) {}
std::string CCmdInsertFupCompare::GetDescription() const {
  return ByOrigin(Origin(), 849, 871, 749, "FUP-Vergleicher einfügen");
}
bool CCmdInsertFupCompare::CanExecute() {
  if (!FupTargetUsable()) return false;
  // A new comparator needs a free input, as its result is fed into that pin; replacing needs just
  // another comparator as the target.
  return replace_ ? BaseTypeOf(target_) == zemFUPCompareElement : InputRule(target_);
}
void CCmdInsertFupCompare::DoExecute() { RunBox(zemFUPCompareElement); }

CCmdInsertFupNode::CCmdInsertFupNode(CCondition* condition, LONG origin)
    : CCmdInsertFupBoxImpl(condition, origin, zemFUPAndElement) {}
std::string CCmdInsertFupNode::GetDescription() const {
  // The replace text of the AND box has an id of its own beside the
  // append text's.
  if (elementId_ == zemFUPAndElement)
    return replace_ ? CommandText(742, "FUP-Und-Box ersetzen") : CommandText(741, "FUP-Und-Box einfügen");
  if (elementId_ == zemFUPOrElement)
    return replace_ ? CommandText(744, "FUP-Oder-Box ersetzen") : CommandText(743, "FUP-Oder-Box einfügen");
  // Reached by any node type other than the plain AND and OR boxes.
  return replace_ ? CommandText(830, "FUP-Oder-Box ersetzen") : CommandText(831, "FUP-Oder-Box einfügen");
}
bool CCmdInsertFupNode::CanExecute() {
  if (!FupTargetUsable()) return false;
  // The AND base type stands for the whole family of nodes, so an AND box may become an OR box.
  // RunBox applies the same base type to a newly made box.
  return replace_ ? BaseTypeOf(target_) == zemFUPAndElement : BoxChainRule(target_);
}
void CCmdInsertFupNode::DoExecute() { RunBox(zemFUPAndElement); }

CCmdInsertFupEdge::CCmdInsertFupEdge(CCondition* condition, LONG origin)
    : CCmdInsertFupBoxImpl(condition, origin, zemFUPEdgeElementPos) {}
std::string CCmdInsertFupEdge::GetDescription() const {
  return ByOrigin(Origin(), 826, 882, 728, "Flankenerkennung einfügen");
}
bool CCmdInsertFupEdge::CanExecute() {
  if (!FupTargetUsable()) return false;
  return replace_ ? BaseTypeOf(target_) == zemFUPEdgeElementPos : InputRule(target_);
}
void CCmdInsertFupEdge::DoExecute() { RunBox(zemFUPEdgeElementPos); }

CCmdInsertFupMidline::CCmdInsertFupMidline(CCondition* condition, LONG origin)
    : CCmdInsertFupBoxImpl(condition, origin, zemMidlineElement) {}
std::string CCmdInsertFupMidline::GetDescription() const {
  return ByOrigin(Origin(), 827, 883, 729, "Midline einfügen");
}
bool CCmdInsertFupMidline::CanExecute() {
  if (!FupTargetUsable()) return false;
  return replace_ ? BaseTypeOf(target_) == zemMidlineElement : BoxChainRule(target_);
}
void CCmdInsertFupMidline::DoExecute() { RunBox(zemMidlineElement); }

// ---- FBD assignment ---------------------------------------------------------------

CCmdInsertFupAssign::CCmdInsertFupAssign(CCondition* condition, LONG origin)
    : CCmdInsertFupBoxImpl(condition, origin, zemTargetElement) {}

std::string CCmdInsertFupAssign::GetDescription() const { return CoilText(replace_); }

// Follows the rule of the LAD coil: emptying an empty assignment is refused, an unchained empty
// one may be filled, and a further one needs a condition with multiple targets unless the present
// one is empty. A further assignment also needs a first input that is already connected.
bool CCmdInsertFupAssign::CanExecute() {
  if (!FupTargetUsable() || !TargetsEditable(condition_)) return false;
  CFupBoxImpl* t = FupBox(target_);
  if (!t || t->GetBaseType() != zemTargetElement) return false;
  const bool empty = t->ElementId() == zemTargetElementEMPTY;
  if (replace_) return !(empty && elementId_ == zemTargetElementEMPTY);
  if (empty && !IsChainedFupAssignment(t)) return true;
  if (!MultipleTargets(condition_) && !empty) return false;
  CFupConnect* first = t->Input(1);
  return first && first->IsConnected();
}

void CCmdInsertFupAssign::DoExecute() {
  auto* t = FupBox(target_);
  if (!t) {
    SetFailed();
    return;
  }
  const bool empty = t->ElementId() == zemTargetElementEMPTY;
  if (replace_ || empty) {
    // Id and emptiness are read before ChangeType, after which the box already has the new type.
    const LONG oldId = t->Id();
    if (!empty && elementId_ == zemTargetElementEMPTY && oldId != 0) RecordDeletedId(oldId);
    if (t->ElementId() != elementId_ && !t->ChangeType(elementId_)) {
      SetFailed();
      return;
    }
    if (operandsTaken_ && source_) {
      if (auto fupSource = source_.As<IFupBox>()) t->AssignTexts(fupSource.Get());
      source_ = nullptr;
    }
    SetElement(t->Face());
    return;
  }
  // Another assignment upstream: at the pin that this one's output feeds,
  // or at the first input upstream that no assignment feeds.
  CFupConnect* at = t->OutputPin();
  // Without an output pin, `t` is the last of its chain, and the walk goes upstream along first
  // inputs for as long as assignments feed them. Example: `t` is fed by assignment M and M by an
  // AND box; the walk passes `t`, stops at M, and the new assignment is linked at M's first input.
  if (!at) {
    CFupBoxImpl* walk = t;
    int steps = 0;
    while (walk && steps++ < kMaxKopWalk) {
      CFupConnect* first = walk->Input(1);
      if (!first) break;
      CFupBoxImpl* feeder = first->SourceBox();
      if (!feeder || feeder->GetBaseType() != zemTargetElement) {
        at = first;
        break;
      }
      walk = feeder;
    }
  }
  if (!at) {
    SetFailed();
    return;
  }
  CElement* created = NewBox(elementId_);
  if (!created || created->GetBaseType() != zemTargetElement) {
    SetFailed();
    return;
  }
  // InsertBox links at the command's target, so the pin found takes that role for the call;
  // afterwards the target is the new assignment.
  target_ = at;
  InsertBox(created);
  // InsertBox reports failure only through the state of the command, which therefore has to be
  // asked before going on.
  if (!Succeeded()) return;
  // The pin is now fed by an assignment, and its negation is taken off.
  if (at->IsNegated()) at->SetPinKind(zemFUPConnectElement);
  auto* fresh = FupBox(created);
  target_ = fresh;
  CFupConnect* first = fresh->Input(1);
  // If linking did not connect the new assignment's first input, an AND box with a single input is
  // put in front of it, so that it does not stay without logic.
  if (first && !first->IsConnected()) {
    ComPtr<CFupBoxImpl> andBox = CreateFupBox(condition_, zemFUPAndElement, 1);
    CElement* part = andBox ? condition_->AdoptElement(andBox->GetUnknown()) : nullptr;
    if (!part || !FupLinkBox(andBox.Get(), fresh)) {
      SetFailed();
      return;
    }
  }
  SetElement(fresh->Face());
}

void CCmdInsertFupAssign::AfterExecute() {
  if (elementId_ == zemTargetElementEMPTY) return;
  CCmdInsertFupBoxImpl::AfterExecute();
}

// ---- FBD binary input -------------------------------------------------------------

CCmdInsertFupConnect::CCmdInsertFupConnect(CCondition* condition, LONG origin)
    : CCmdInsertElement(condition, origin) {
  elementId_ = zemFUPConnectElement;
}

std::string CCmdInsertFupConnect::GetDescription() const {
  if (elementId_ == zemFUPConnectElement)
    return replace_ ? ByOrigin(Origin(), 846, 873, 746, "Binären Eingang einfügen")
                    : ByOrigin(Origin(), 845, 873, 745, "Binären Eingang einfügen");
  return replace_ ? ByOrigin(Origin(), 848, 872, 748, "Binären Eingang negieren")
                  : ByOrigin(Origin(), 847, 872, 747, "Binären Eingang negieren");
}

// Replacing means changing the kind of an existing input between plain and negated; inserting adds
// an input to a box. The two have separate rules.
bool CCmdInsertFupConnect::CanExecute() {
  if (!TargetUsable() || condition_->GetLanguage() != zemFUP) return false;
  CFupConnect* pin = FupPin(target_);
  if (replace_) {
    if (!pin) return false;
    CFupBoxImpl* owner = pin->OwnerBox();
    if (owner && owner->ElementId() == zemTargetElementEMPTY) return false;
    if (!pin->CanConnectTo() || pin->ElementId() == elementId_) return false;
    // Negating a pin that another box feeds negates a whole subtree, which the condition must
    // allow. A pin that holds just an operand can be negated without that switch.
    if (elementId_ == zemFUPNegConnectElement && !NegatedSubTrees(condition_) && pin->IsConnected())
      return false;
    // The input of an assignment that is chained and itself feeds a pin keeps its kind.
    if (owner && owner->GetBaseType() == zemTargetElement && IsChainedFupAssignment(owner) &&
        owner->OutputPin())
      return false;
    return true;
  }
  // Only boxes with the AND base type take extra inputs, whether the target is one of their pins
  // or the box itself.
  if (pin) return pin->OwnerBox() && pin->OwnerBox()->GetBaseType() == zemFUPAndElement;
  return BaseTypeOf(target_) == zemFUPAndElement && FupBox(target_);
}

void CCmdInsertFupConnect::TakeOverOperands(IUnknown* source, bool) {
  operandsTaken_ = true;
  source_ = nullptr;
  if (source) source->QueryInterface(IFupConnect::iid, source_.PutVoid());
}

void CCmdInsertFupConnect::DoExecute() {
  if (replace_) {
    CFupConnect* pin = FupPin(target_);
    if (!pin || (pin->ElementId() != elementId_ && !pin->SetPinKind(elementId_))) {
      SetFailed();
      return;
    }
    SetElement(pin->Face());
    return;
  }
  // A pin as the target names its owner box and also the position, directly behind it; a box as
  // the target gets the new input at the end.
  CFupBoxImpl* box = FupPin(target_) ? FupPin(target_)->OwnerBox() : FupBox(target_);
  ComPtr<CFupConnect> pin;
  if (!box || FAILED(tk::com::CreateComObject(&pin))) {
    SetFailed();
    return;
  }
  pin->SetCondition(condition_);
  // Starts as a plain input whatever kind is wanted. The final kind is set only after the pin is
  // in the box and knows its owner.
  if (!pin->InitPin(zemFUPConnectElement, true)) {
    SetFailed();
    return;
  }
  if (operandsTaken_ && source_) {
    // Only the operand text is taken from the source pin; a box feeding that pin is not copied.
    auto* from = FupPin(ElementOf(source_.Get()));
    if (from && from->Operand() && pin->Operand()) pin->Operand()->SetText(from->Operand()->Text(), false);
    source_ = nullptr;
  }
  if (CFupConnect* after = FupPin(target_)) {
    if (!box->Inputs()->InsertAfter(after, pin.Get())) {
      SetFailed();
      return;
    }
  } else {
    box->Inputs()->Append(pin.Get());
  }
  pin->SetOwnerBox(box);
  pin->virtualLineIn = false;
  pin->SetPinKind(elementId_);
  RegisterNew(condition_, pin.Get());
  SetElement(pin->Face());
}

void CCmdInsertFupConnect::AfterExecute() { InsertCheck(); }

// ---- empty box replacement ------------------------------------------------------------

CCmdReplaceEmptyBox::CCmdReplaceEmptyBox(CCondition* condition, LONG origin)
    : CCmdInsertElement(condition, origin) {
  replace_ = 1;
}

bool CCmdReplaceEmptyBox::CanExecute() { return TargetUsable() && CanReplace(target_, baseType_); }

// The base type is looked up here once, because CanExecute needs it for CanReplace while DoExecute
// works with the id.
void CCmdReplaceEmptyBox::SetElementId(LONG elementId) {
  elementId_ = elementId;
  baseType_ = CatalogueBase(elementId);
}

// Static, so it can be asked without a command. It accepts nothing but an element with the plain
// function type, the empty box, and then checks that the new base type belongs to the condition's
// language.
bool CCmdReplaceEmptyBox::CanReplace(CElement* emptyBox, LONG baseType) {
  if (!emptyBox || emptyBox->ElementId() != zemFunctionElement) return false;
  CCondition* c = emptyBox->Condition();
  const bool lad = c && c->GetLanguage() == zemKOP;
  const bool fbd = c && c->GetLanguage() == zemFUP;
  // The type is checked against the left neighbour, because the new element will stand behind that
  // one once the box has gone. Without a neighbour the box itself is asked.
  if (lad && !KopIsTypeAllowed(emptyBox->left ? emptyBox->left : emptyBox, baseType)) return false;
  switch (baseType) {
    case zemKOPContactElement:
    case zemKOPNegContactElement:
    case zemKOPCompareElement:
    case zemKOPNegationElement:
    case zemKOPEdgeElementPos:
      return lad;
    case zemFUPAndElement:
      return fbd;
    case zemFUPEdgeElementPos:
    case zemFUPCompareElement: {
      // An edge box or comparator produces its result from operands, so an empty box that is
      // already fed through its line input cannot become one.
      if (auto* box = FupBox(emptyBox)) {
        CFupConnect* lineIn = box->GetLineInPin();
        if (lineIn && lineIn->IsConnected()) return false;
      }
      return fbd;
    }
    case zemMidlineElement:
      return lad || fbd;
    default:
      return false;
  }
}

bool CCmdReplaceEmptyBox::Run() {
  // Asked like any command: a refused replacement changes nothing.
  if (!CanExecute()) {
    SetFailed();
    return false;
  }
  // Called directly, so the caller learns the outcome from the return value.
  DoExecute();
  return Succeeded();
}

void CCmdReplaceEmptyBox::DoExecute() {
  if (condition_->GetLanguage() == zemKOP) {
    CSimpleObject* fresh = NewKopSimple(condition_, elementId_);
    if (!fresh) {
      SetFailed();
      return;
    }
    // The box is still needed as the place to link to, so the new element goes in first and the
    // box is removed afterwards.
    RegisterNew(condition_, fresh);
    // The new element takes the box's place in its row.
    KopLinkElement(fresh, target_);
    CElement* result = CRmKopElementStrategy::KopRemoveElement(target_, condition_);
    (void)result;
    SetElement(fresh->Face());
    return;
  }
  auto* empty = FupBox(target_);
  ComPtr<CFupBoxImpl> created = empty ? CreateFupBox(condition_, elementId_) : nullptr;
  CElement* part = created ? condition_->AdoptElement(created->GetUnknown()) : nullptr;
  CFupConnect* newFirst = created ? created->Input(1) : nullptr;
  CFupConnect* oldFirst = empty ? empty->Input(1) : nullptr;
  // Everything the exchange needs is checked before the first connection is moved.
  if (!part || !newFirst) {
    SetFailed();
    return;
  }
  // The pin that the empty box fed now gets its signal from the new box.
  if (CFupConnect* fed = empty->OutputPin()) fed->SetSourceBox(created.Get());
  if (oldFirst) {
    // A feeding box moves over to the new first input. That input gives up its own operand, and
    // the old pin lets go of the feeder before the new one takes it, so the feeder is not held by
    // two pins at once.
    if (CFupBoxImpl* feeder = oldFirst->SourceBox()) {
      newFirst->TakeOperand();
      oldFirst->SetSourceBox(nullptr);
      newFirst->SetSourceBox(feeder);
    } else if (ComPtr<COperand> op = oldFirst->TakeOperand()) {
      // Without a feeder the old pin's operand itself is moved, not just its text.
      newFirst->AssignOperand(op.Get(), true, true);
    }
    if (oldFirst->IsNegated()) newFirst->SetPinKind(zemFUPNegConnectElement);
  }
  // The old box is cut off from the pin it fed before it is marked deleted and released.
  empty->SetOutputPin(nullptr);
  empty->SetDeleted(true);
  condition_->ReleaseElement(empty);
  // If the old box was the start of the network, the new one has to take that role, or the
  // condition would still point at a released element. Only the address of the old box is compared
  // here.
  if (condition_->StartElementPart() == empty) condition_->ReplaceStartElement(created.Get());
  SetElement(created->Face());
}

// ---- factories ------------------------------------------------------------------------

std::unique_ptr<CCmdInsertElement> CreateInsertCommand(LONG baseType, CCondition* condition, LONG origin) {
  if (!condition) return nullptr;
  // Target, function and midline base types serve both languages, so the language picks the
  // command. The remaining base types lead to one command whatever the language.
  const bool fbd = condition->GetLanguage() == zemFUP;
  switch (baseType) {
    case zemKOPContactElement:
      return std::make_unique<CCmdInsertKopContact>(condition, origin);
    case zemKOPCompareElement:
      return std::make_unique<CCmdInsertKopCompare>(condition, origin);
    case zemKOPNegationElement:
      return std::make_unique<CCmdInsertKopNegation>(condition, origin);
    case zemKOPEdgeElementPos:
      return std::make_unique<CCmdInsertKopEdge>(condition, origin);
    case zemFUPAndElement:
      return std::make_unique<CCmdInsertFupNode>(condition, origin);
    case zemFUPEdgeElementPos:
      return std::make_unique<CCmdInsertFupEdge>(condition, origin);
    case zemFUPCompareElement:
      return std::make_unique<CCmdInsertFupCompare>(condition, origin);
    case zemFUPConnectElement:
      return std::make_unique<CCmdInsertFupConnect>(condition, origin);
    case zemTargetElement:
      if (fbd) return std::make_unique<CCmdInsertFupAssign>(condition, origin);
      return std::make_unique<CCmdInsertTarget>(condition, origin);
    case zemFunctionElement:
      if (fbd) return std::make_unique<CCmdInsertFupBox>(condition, origin);
      return std::make_unique<CCmdInsertKopBox>(condition, origin);
    case zemMidlineElement:
      if (fbd) return std::make_unique<CCmdInsertFupMidline>(condition, origin);
      return std::make_unique<CCmdInsertKopMidline>(condition, origin);
    // The open and close elements of a LAD branch end up here as well; MakeInsertCommand creates
    // their commands itself before it asks this factory.
    default:
      return nullptr;
  }
}

void ResolveInsertTarget(CElement* element, LONG insertMode, LONG newBase, CElement** target, bool* replace) {
  *target = nullptr;
  *replace = false;
  // Both results are already set, so a caller gets a null target and no replacement for a null
  // element.
  if (!element) return;
  // A pin is represented by the box that owns it, if it has one, so a selected input normally
  // leads to an insertion at its box. The base type below is still that of the selected element
  // itself.
  CElement* reference = element->GetOwnerElement();
  if (!reference) reference = element;
  const LONG ownBase = BaseTypeOf(element);
  if (newBase == zemTargetElement) {
    *replace = insertMode == zemReplace || reference->ElementId() == zemTargetElementEMPTY;
  } else {
    *replace = insertMode == zemReplace && ownBase != zemTargetElement;
  }
  CCondition* c = element->Condition();
  const bool lad = c && c->GetLanguage() == zemKOP;
  // A LAD coil or an open branch end cannot be followed by logic, so the new element goes behind
  // its left neighbour: a contact inserted with the coil selected lands in front of the coil. A
  // new coil keeps the selected element as its target.
  if ((ownBase == zemTargetElement && lad) || ownBase == zemKOPOpenBranchElement) {
    if (newBase != zemTargetElement) reference = reference->left;
  } else if (ownBase == zemKOPCloseElement) {
    // With a close element selected, the insertion refers to the element left of it, inside the
    // branch.
    reference = reference->left;
  } else if (ownBase == zemKOPConnectElement && newBase == zemKOPCloseElement) {
    // A branch closed at a box input feeds that input.
    reference = element;
  }
  *target = reference;
}

std::unique_ptr<CCmdInsertElement> MakeInsertCommand(CElement* element, LONG insertMode, LONG elementId,
                                                     LONG origin) {
  // The empty coil is refused here because it is made by MakeEmptyTargetCommand, which always
  // replaces.
  if (!element || elementId == zemTargetElementEMPTY) return nullptr;
  CCondition* condition = element->Condition();
  const LONG base = CatalogueBase(elementId);
  if (!condition || base < 0) return nullptr;
  CElement* target = nullptr;
  bool replace = false;
  ResolveInsertTarget(element, insertMode, base, &target, &replace);
  std::unique_ptr<CCmdInsertElement> command;
  if (base == zemKOPOpenElement) {
    command = std::make_unique<CCmdInsertKopOpen>(condition, origin);
  } else if (base == zemKOPCloseElement) {
    command = std::make_unique<CCmdInsertKopClose>(condition, origin);
  } else {
    command = CreateInsertCommand(base, condition, origin);
    // Only commands from the factory receive the type id, since each of them covers several
    // catalogue types. The branch commands make fixed structural elements.
    if (command) command->SetElementId(elementId);
  }
  if (!command) return nullptr;
  // The target may be null, for instance when a selected coil has no left neighbour. The command
  // is still returned; its CanExecute then says no.
  command->SetTarget(target);
  command->SetReplace(replace);
  return command;
}

std::unique_ptr<CCmdInsertElement> MakeEmptyTargetCommand(CElement* target, LONG origin) {
  if (!target || !target->Condition()) return nullptr;
  auto command = CreateInsertCommand(zemTargetElement, target->Condition(), origin);
  if (!command) return nullptr;
  command->SetElementId(zemTargetElementEMPTY);
  command->SetTarget(target);
  // Replacement is forced, so the coil is emptied where it stands and no second one is added.
  command->SetReplace(true);
  return command;
}

}  // namespace zem

namespace zem {

bool HasRoomForElement(CCondition* condition) {
  if (!condition) return false;
  SHORT max = 0;
  // A limit that cannot be read, or one below 1, means no limit. An element count that cannot be
  // read, in contrast, means no room.
  if (FAILED(condition->get_MaxElementCount(&max)) || max < 1) return true;
  SHORT count = 0;
  if (FAILED(condition->get_ActElementCount(&count))) return false;
  // An open-branch element hanging below another counts on top of the element count. With a limit
  // of 10 and 8 elements, one such branch gives 9 and leaves room; two give 10 and the next
  // element is refused.
  LONG openBranches = 0;
  const CCondElemIterator all(condition, true);
  for (CElement* e : all)
    if (IsKopOpenBranch(e) && e->up) ++openBranches;
  return count + openBranches < max;
}

namespace {

// A missing description counts as having no such parameters.
LONG CountSpecifier(const ObjectDescEntry* desc, ZemMetaParamSpecifier specifier) {
  if (!desc) return 0;
  return static_cast<LONG>(std::count_if(desc->params.begin(), desc->params.end(),
                                         [&](const ParamDescEntry& p) { return p.specifier == specifier; }));
}

// The display forms of the empty box's list, by catalogue name.
struct DisplayForm {
  ConditionConstants language;
  const char* name;
  const char* shown;
};
// The language is part of the key because the midline types occur in both: MidlineElementN is
// shown as --(N)-- in LAD and as --[N]-- in FBD. The names have to equal the catalogue's exactly,
// or the type falls back to its identifier.
constexpr DisplayForm kDisplayForms[] = {
    {zemKOP, "Kop Contact Element", "--| |--"},   {zemKOP, "Kop NegContact Element", "--|/|--"},
    {zemKOP, "Kop NegationElement", "--|NOT|--"}, {zemKOP, "MidlineElementN", "--(N)--"},
    {zemKOP, "MidlineElementP", "--(P)--"},       {zemKOP, "MidlineElement#", "--(#)--"},
    {zemFUP, "MidlineElementN", "--[N]--"},       {zemFUP, "MidlineElementP", "--[P]--"},
    {zemFUP, "MidlineElement#", "--[#]--"},       {zemFUP, "FunctionElement XOR_N", "XOR_N"},
};

std::string DisplayName(CElement* element, const ObjectDescEntry& entry) {
  CCondition* c = element->Condition();
  // The display forms apply to the list of the empty box only. Elsewhere, and for types without a
  // form, the identifier parameter gives the name, in its international form when the condition
  // uses English mnemonics and the entry has one.
  if (element->ElementId() == zemFunctionElement && c && entry.name) {
    for (const DisplayForm& form : kDisplayForms)
      if (form.language == c->GetLanguage() && *entry.name == form.name) return form.shown;
  }
  const ParamDescEntry* id = entry.FirstParam(zemMetaIdentifier);
  if (!id) return entry.name.value_or(std::string());
  if (c && c->GetMnemonicMode() == zemMnemonicEnglish && id->intName) return *id->intName;
  return id->name.value_or(std::string());
}

}  // namespace

bool BuildTypeChoices(CElement* element, LONG* pCount, BSTR** ppNames) {
  *pCount = 0;
  *ppNames = nullptr;
  // True with a count of 0 means that there is nothing to choose; false is kept for a missing
  // condition or failed allocation. The array comes from CoTaskMemAlloc and its strings are BSTRs,
  // all of which the caller has to free.
  CCondition* c = element->Condition();
  if (!c) return false;
  const bool emptyBox = element->ElementId() == zemFunctionElement;
  VARIANT_BOOL comboInDyn = VARIANT_FALSE, dynInEmpty = VARIANT_FALSE;
  c->get_DisplayComboInDynBox(&comboInDyn);
  c->get_DisplayDynBoxInEmptyBox(&dynInEmpty);
  // A dynamic box offers other types only when the condition asks for it.
  if (element->dynamic && !emptyBox && comboInDyn == VARIANT_FALSE) return true;
  const ObjectDescEntry* own = element->TypeDesc();
  if (!own) return true;
  auto& catalog = CObjectTypeCatalog::Get();
  catalog.EnsureLoaded();
  const LONG base = element->GetBaseType();
  const ZemMetaParamSpecifier counted[] = {zemMetaInstance, zemMetaOutParam, zemMetaInParam,
                                           zemMetaInOutParam};
  std::vector<std::string> names;
  const LONG total = catalog.Count();
  for (LONG i = 0; i < total; ++i) {
    const ObjectDescEntry* entry = catalog.EntryAt(i);
    if (!entry) continue;
    if (entry->dynamic && emptyBox && dynInEmpty == VARIANT_FALSE) continue;
    if (IZemSetDescription* set = c->SetDescription()) {
      // Preset to true, so a type stays in the list when the set description cannot answer; only a
      // clear no removes it.
      VARIANT_BOOL contained = VARIANT_TRUE;
      if (SUCCEEDED(set->IsElementContained(entry->elemId, &contained)) && contained == VARIANT_FALSE)
        continue;
    }
    // Boxes know their own rule (the empty box takes contact-like types too).
    bool same = true;
    if (auto* kopBox = dynamic_cast<CKopBox*>(element)) {
      same = kopBox->IsCompatibleWith(entry->elemId, true);
    } else if (auto* fupBox = dynamic_cast<CFupBoxImpl*>(element)) {
      same = fupBox->IsCompatibleWith(entry->elemId, true);
    } else {
      // Other elements may change only to a type of the same base with equal numbers of instance,
      // output, input and in-out parameters, so that the operands already entered still have a
      // place.
      same = entry->baseElemId == base;
      for (ZemMetaParamSpecifier s : counted)
        same = same && CountSpecifier(entry, s) == CountSpecifier(own, s);
    }
    if (same) names.push_back(DisplayName(element, *entry));
  }
  // The empty box also offers the client's own texts.
  if (emptyBox && own->elemId == zemFunctionElement) {
    ComPtr<IUnknown> range;
    if (SUCCEEDED(c->get_EmptyBoxRange(&range)) && range) {
      ComPtr<IEmptyBoxRange> strings = range.As<IEmptyBoxRange>();
      LONG n = 0;
      BSTR* buffer = nullptr;
      if (strings && SUCCEEDED(strings->GetEmptyBoxStrings(&n, &buffer)) && buffer) {
        // The strings and the array were handed over by the client's object, so each string is
        // freed once it is copied, and the array after the loop.
        for (LONG i = 0; i < n; ++i) {
          names.push_back(tk::com::BstrToUtf8(buffer[i]));
          SysFreeString(buffer[i]);
        }
        CoTaskMemFree(buffer);
      }
    }
  }
  if (names.empty()) return true;
  auto* array = static_cast<BSTR*>(CoTaskMemAlloc(names.size() * sizeof(BSTR)));
  if (!array) return false;
  // The count grows with the copied names, and the array is handed out only when it is full. After
  // a failed allocation both results are still zero and null.
  for (const std::string& name : names) array[(*pCount)++] = tk::com::Utf8ToBstr(name);
  *ppNames = array;
  return true;
}

}  // namespace zem
