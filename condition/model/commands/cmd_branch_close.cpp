#include "condition/model/commands/cmd_branch_close.h"

#include <string>

#include "condition/model/commands/cmd_text.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_links.h"

namespace zem {

namespace {

using E = CElement;

// ---- link steps of the close --------------------------------------------------------

// `x` is `top` or reached from it by Down links.
bool AtOrBelow(const E* x, const E* top) { return x && top && ReachesDownward(top, x); }

void TakeOut(E* x) { UnlinkSides(x, kKopSideAll); }

// x hangs directly below y.
void HangBelow(E* x, E* y) {
  x->up = y;
  AttachNeighbours(x);
}

// The element above x loses its Down link and x its Up link.
void CutFromAbove(E* x) {
  if (!x) return;
  if (x->up && x->up->down == x) x->up->down = nullptr;
  x->up = nullptr;
}

void Discard(E* x) { ClearKopElement(x); }

void MakeClose(E* x) { x->SetElementId(zemKOPCloseElement); }

// A new close element linked between p and p's right neighbour.
E* NewCloseAfter(E* p) {
  E* c = NewKopStructural(p->Condition(), zemKOPCloseElement);
  if (!c) return nullptr;
  c->left = p;
  c->right = p->right;
  AttachNeighbours(c);
  if (IsKopPin(c->right)) SetPinFeed(c->right, c);
  return c;
}

bool HasPreConnectedInput(E* box) {
  for (E* pin : BoxInputPins(box))
    if (PinFeed(pin)) return true;
  return false;
}

// ---- walks ------------------------------------------------------------------------

// The open element at which the branch of x forks off the column whose top
// is the reference taken from y's row.
E* ForkWalk(E* x, E* y) {
  E* first = RowFirst(y);
  if (IsKopStart(first)) first = first->right;
  E* ref = ColumnTop(first);
  if (!ref) return nullptr;
  E* c = x;
  bool justUp = false;
  KopWalkBudget budget;
  while (c && budget.Step()) {
    if (IsKopOpen(c) && ColumnTop(c) == ref) return c;
    if (IsKopBox(c)) {
      if (E* pin = COpenBranchExpert::LastWiredPin(c)) c = pin;
    }
    if (!justUp && c->down) {
      c = ColumnBottom(c);
      justUp = false;
    } else if (c->left) {
      c = c->left;
      justUp = false;
    } else {
      E* top = ColumnTop(c);
      if (!top || top == c) return nullptr;
      c = top;
      justUp = true;
    }
  }
  return nullptr;
}

// A backward walk from x that reaches q.
bool PositionTest(E* x, E* q) {
  E* c = x;
  bool byLeft = false;
  KopWalkBudget budget;
  while (c && budget.Step()) {
    if (c == q) return true;
    if (IsKopStart(c)) return false;
    if (byLeft && c->down && c->left) {
      if (IsKopStart(c->left)) return false;
      while (c->down && c->left && !IsKopStart(c->left) && budget.Step()) {
        c = c->down;
        if (c == q) return true;
      }
      byLeft = false;
    }
    if (c->left) {
      c = c->left;
      byLeft = true;
    } else {
      E* top = ColumnTop(c);
      if (!top || top == c) return false;
      c = top;
      byLeft = false;
    }
  }
  return false;
}

// The rung of y lies below the rung of b.
bool RungTest(E* b, E* y) {
  E* r = RowFirst(b);
  E* s = RowFirst(y);
  if (!r || !s) return false;
  if (s->up == r) return true;
  E* c = s;
  KopWalkBudget budget;
  while (c && budget.Step()) {
    if (c->left) {
      c = RowFirst(c);
    } else if (c->up) {
      c = c->up;
    } else {
      return false;
    }
    if (!c || c == r) return false;
    if (IsKopStart(c)) return true;
  }
  return false;
}

E* LowerRungSearch(E* b) {
  KopWalkBudget budget;
  for (E* y = b->down; y && budget.Step(); y = y->down)
    if (RungTest(b, y)) return y;
  return nullptr;
}

// A backward walk from m that ends at q.
bool LeadsBackTo(E* m, E* q) {
  E* c = m;
  bool byLeft = false;
  KopWalkBudget budget;
  while (c && budget.Step()) {
    if (c == q) return true;
    if (byLeft && c->down) {
      c = c->down;
      while (IsKopClose(c->down) && budget.Step()) c = c->down;
      byLeft = false;
      continue;
    }
    if (c->left) {
      c = c->left;
      byLeft = true;
    } else if (c->up) {
      c = ColumnTop(c);
      byLeft = false;
    } else {
      return false;
    }
  }
  return false;
}

// Below c: the element above the first part that does not lead back to q.
E* ForeignPartSearch(E* q, E* c) {
  bool ledBack = false;
  KopWalkBudget budget;
  for (E* m = c->down; m && budget.Step(); m = m->down) {
    if (m == q || LeadsBackTo(m, q)) {
      ledBack = true;
      continue;
    }
    return ledBack ? m->up : c;
  }
  return nullptr;
}

// The open-branch element that ends an inner branch forking at o and
// reaching t, or null.
E* ForkTest(E* o, E* t) {
  KopWalkBudget outer;
  for (E* k = o->down; k && outer.Step(); k = k->down) {
    if (!IsKopOpen(k)) continue;
    E* e0 = RowLast(k);
    if (!IsKopOpenBranch(e0)) continue;
    E* w = e0;
    bool movedRight = false;
    KopWalkBudget budget;
    while (budget.Step()) {
      if (w->up) {
        E* left = w;
        E* top = ColumnTop(w);
        bool closeBelow = false;
        KopWalkBudget below;
        for (E* d = left->down; d && below.Step(); d = d->down)
          if (IsKopClose(d)) closeBelow = true;
        if (!top || (closeBelow && IsKopClose(top))) break;
        if (IsKopBox(top->right) && HasPreConnectedInput(top->right)) break;
        w = top;
      } else {
        if (!w->right) break;
        w = w->right;
        movedRight = true;
      }
      if (w == o) break;
      if (w == t && movedRight) return e0;
    }
  }
  return nullptr;
}

E* InnerBranchEndSearch(E* c, E* b) {
  E* t = ColumnTop(b);
  KopWalkBudget budget;
  for (E* o = c->left; o && budget.Step(); o = o->left)
    if (IsKopOpen(o) && o->left)
      if (E* found = ForkTest(o, t)) return found;
  return c;
}

// Moves c right along its row; true when it stops on a close element at
// or below which b lies.
bool AdvanceToClose(E*& c, E* b) {
  KopWalkBudget budget;
  while (budget.Step()) {
    if (IsKopClose(c) && AtOrBelow(b, c)) return true;
    if (!c->right) return false;
    c = c->right;
  }
  return false;
}

// The element below which the lower column part of the branch ending in b
// hangs, when the branch is closed at q; moves inner open branches on the
// way.
E* EndSearch(E* q, E* b) {
  E* c = q;
  E* z = q;
  KopWalkBudget budget;
  while (budget.Step()) {
    if (AtOrBelow(b, c)) return z;
    bool descended = false;
    if (c->down) {
      z = ColumnBottom(c);
      descended = true;
    } else if (c->right) {
      E* inner = InnerBranchEndSearch(c, b);
      z = inner;
      if (inner != c && inner->up) {
        CutFromAbove(inner);
        HangBelow(inner, c);
        z = ColumnBottom(inner);
      }
      if (AdvanceToClose(c, b)) return z;
    }
    if (descended || !c->right) {
      c = ColumnTop(c);
      if (AdvanceToClose(c, b)) return z;
    }
    if (!c->up) return z;
    if (!c->down || AtOrBelow(b, c)) continue;
    E* next = ForeignPartSearch(q, c);
    if (!next) return z;
    c = next;
    if (E* d = c->down) {
      CutFromAbove(d);
      HangBelow(d, z);
      z = ColumnBottom(d);
    }
  }
  return z;
}

// X of the column relink: walking up from b, the first element from which
// the backward walk reaches q; the walk stops at an element without an Up
// link or at a close element.
E* RelinkTop(E* b, E* q) {
  E* x = b;
  KopWalkBudget up;
  while (up.Step()) {
    if (x != b && PositionTest(x, q)) break;
    if (!x->up || IsKopClose(x)) break;
    x = x->up;
  }
  return x;
}

// Joins the branch ending in b at the close element q; answers the element
// to select.
E* ColumnRelink(E* b, E* q) {
  E* x = RelinkTop(b, q);
  E* v = x == b ? b : x->down;
  E* oldDown = v ? v->down : nullptr;
  E* y = LowerRungSearch(b);
  E* z = EndSearch(q, b);
  if (x->down) CutFromAbove(x->down);
  if (v) {
    E* newDown = (oldDown == y && v != b) ? nullptr : oldDown;
    if (newDown && newDown->up == v) newDown->up = nullptr;
    E* oldLeft = v->left;
    v->down = nullptr;
    TakeOut(v);
    v->left = oldLeft;
    v->up = z;
    v->down = newDown;
    AttachNeighbours(v);
  }
  if (y && !AtOrBelow(y, x)) {
    CutFromAbove(y);
    HangBelow(y, x);
  } else if (!y && x != b && !x->up && !IsKopClose(x) && !x->down) {
    TakeOut(x);
    Discard(x);
  }
  MakeClose(b);
  if (IsKopOpenBranch(z) && z == q) MakeClose(z);
  return z;
}

// The direct close: the branch ends in b right below the rung at p.
bool DirectCloseTest(E* b, E* p) {
  if (IsKopOpenBranch(b->up) && b->up->up) return false;
  if (IsKopOpenBranch(b->down)) return false;
  if (IsKopOpenBranch(p->up) && p->up->up) return false;
  if (IsKopOpenBranch(p->down)) return false;
  E* c = p;
  KopWalkBudget budget;
  while (c && budget.Step()) {
    if (AtOrBelow(b, c)) return true;
    if (c->right) {
      c = c->right;
      continue;
    }
    if (IsKopOpenBranch(c)) return false;
    if (IsKopClose(c)) {
      if (IsKopOpenBranch(c->down) || !c->up) return false;
      c = c->up;
      continue;
    }
    if (IsKopPin(c)) {
      c = PinBox(c);
      continue;
    }
    return false;
  }
  return false;
}

// Keeps the branches that feed a box's inputs in the order of the inputs.
void BoxInputRelink(E* a, E* p) {
  if (!a) return;
  E* r = RowFirst(a);
  E* o = ForkWalk(a, a);
  if (!o || !o->down) return;
  E* e = RowLast(o->down);
  if (!IsKopPin(e)) return;
  E* box = PinBox(e);
  bool coilFirst = false;
  E* c = p;
  KopWalkBudget budget;
  while (c && budget.Step()) {
    if (c == box) break;
    if (IsKopTarget(c)) {
      coilFirst = true;
      break;
    }
    if (c->right) {
      c = c->right;
    } else {
      E* top = ColumnTop(c);
      if (!top || top == c) break;
      c = top;
    }
  }
  if (!coilFirst) return;
  E* i = COpenBranchExpert::LastWiredPin(box);
  if (!i) i = box;
  E* under = ForkWalk(i, i);
  if (r && under && r != under) COpenBranchExpert::RelinkRange(r, o, under);
}

// The element below which the column part cut from a branch that ends at
// `last` is hung: the bottom of a branch end's column, else a new
// open-branch element behind `last`.
E* AnchorAfter(E* last) {
  if (IsKopRowEnd(last)) return ColumnBottom(last);
  E* anchor = COpenBranchExpert::InsertOpenBranchAfter(last);
  if (anchor) anchor->SetID(last->Condition()->NextNegativeID());
  return anchor;
}

// The branches that feed a box's inputs stand in their open column in the
// order of the inputs: the branch now feeding `pin` goes below the branch
// of the wired input before it (or of the box's own row).
void InputOrderRelink(E* pin) {
  E* box = PinBox(pin);
  if (!box) return;
  E* before = box->left;
  for (E* other : BoxInputPins(box)) {
    if (other == pin) break;
    if (other->left) before = other;
  }
  E* r = RowFirst(pin);
  E* own = ForkWalk(pin, pin);
  E* under = before ? ForkWalk(before, before) : nullptr;
  if (!r || !own || !under || own == under || r == under) return;
  COpenBranchExpert::RelinkRange(r, own, under);
}

// The close position that the user's target stands for.
E* ClosePosition(E* target) {
  E* p = target;
  if (target->insertBeforeMark != 0 && target->left) p = target->left;
  if (IsKopRowEnd(p->right)) p = p->right;
  return p;
}

// Every link of every element of the network points back, and the
// network writes and reads back as the same condition XML.
bool NetworkSound(CCondition* condition) {
  CCondElemIterator all(condition, true);
  if (!all.Valid()) return false;
  for (E* e : all) {
    if (!HasKopNavigator(e)) continue;
    if (e->IsDeleted()) return false;
    if (e->right && !IsKopPin(e->right) && e->right->left != e) return false;
    if (e->left && !IsKopPin(e) && e->left->right != e) return false;
    if (e->down && e->down->up != e) return false;
    if (e->up && !IsKopPin(e) && e->up->down != e) return false;
  }
  std::string xml;
  return SUCCEEDED(condition->WriteXml(&xml)) && !xml.empty();
}

}  // namespace

std::string CCmdInsertKopClose::GetDescription() const {
  return Origin() == kCmdOriginDragDrop ? CommandText(874, "KOP-Verzweigung zu einfügen")
                                        : CommandText(727, "KOP-Verzweigung zu einfügen");
}

bool CCmdInsertKopClose::CanInsertAt(CElement* target) {
  if (!target || target->IsDeleted() || !HasKopNavigator(target)) return false;
  CCondition* condition = target->Condition();
  if (!condition || condition->GetLanguage() != zemKOP) return false;
  if (IsKopOpenBranch(target) || IsKopTarget(target) || IsKopOpen(target)) return false;
  E* p = ClosePosition(target);
  E* b = FindOpenBranch(target);
  if (!b || !b->left || IsKopOpen(b->left)) return false;
  // Only an input that logic may feed takes the branch.
  if (auto* pin = IsKopPin(p) ? dynamic_cast<CKopConnect*>(p) : nullptr; pin && !pin->CanTakeConnection())
    return false;
  return AnalyseClose(b, p) != nullptr;
}

bool CCmdInsertKopClose::CanExecute() { return CanInsertAt(target_); }

CElement* CCmdInsertKopClose::FindFreeBranch(CElement* element, CElement* boxInput) {
  E* f = CCmdInsertElement::FindFreeBranch(element, boxInput);
  if (!f || !element) return nullptr;
  E* a = ColumnTop(RowFirst(f));
  return a && a == ColumnTop(RowFirst(element)) ? nullptr : f;
}

CElement* CCmdInsertKopClose::FindInColumn(CElement* a, CElement* b) {
  if (!b) return nullptr;
  E* first = a ? RowFirst(a) : nullptr;
  E* v = b;
  KopWalkBudget budget;
  while (budget.Step()) {
    if (v == a || (first && AtOrBelow(first, RowFirst(v)))) return v->up;
    if (!v->down) return v;
    v = v->down;
  }
  return nullptr;
}

// The branch ending in b becomes the row that feeds the box input pin.
void CCmdInsertKopClose::CloseAtPin(CElement* b, CElement* pin) {
  ResolveOpenBranch(b, pin);
  E* l = b->left;
  if (!l) {
    SetFailed();
    return;
  }
  E* x = RelinkTop(b, pin);
  E* y = LowerRungSearch(b);
  if (E* u = b->up; IsKopOpenBranch(u) && !u->up && !IsKopOpenBranch(b->down)) {
    TakeOut(u);
    Discard(u);
  }
  E* d = nullptr;
  E* w = nullptr;
  if (b->down && b->down != y) {
    d = b->down;
    CutFromAbove(d);
    w = b->up;
  }
  TakeOut(b);
  l->right = pin;
  AttachNeighbours(l);
  if (d && y && y != d) {
    CutFromAbove(y);
    HangBelow(y, x);
  }
  if (w && !w->up && !w->down && !y) {
    TakeOut(w);
    Discard(w);
  }
  if (d) {
    E* anchor = AnchorAfter(l);
    if (!anchor) {
      SetFailed();
      return;
    }
    HangBelow(d, anchor);
  }
  DropPinOperand(pin);
  SetPinFeed(pin, pin->left);
  pin->up = PinBox(pin);
  InputOrderRelink(pin);
  Discard(b);
  if (!NetworkSound(condition_)) {
    SetFailed();
    return;
  }
  SetElement(pin->Face());
}

void CCmdInsertKopClose::DoExecute() {
  SetElement(nullptr);
  if (!CanInsertAt(target_)) {
    SetFailed();
    return;
  }
  E* p = ClosePosition(target_);
  E* b = FindOpenBranch(target_);
  if (IsKopPin(p)) {
    CloseAtPin(b, p);
    return;
  }
  p = AnalyseClose(b, p);
  if (!p) {
    SetFailed();
    return;
  }
  E* select = nullptr;
  switch (BaseTypeOf(p)) {
    case zemKOPOpenBranchElement:
      MakeClose(p);
      select = ColumnRelink(b, p);
      break;
    case zemKOPCloseElement:
      select = ColumnRelink(b, p);
      BoxInputRelink(b->left, p);
      break;
    case zemKOPContactElement:
    case zemKOPCompareElement:
    case zemKOPNegationElement:
    case zemKOPEdgeElementPos:
    case zemFunctionElement:
    case zemMidlineElement: {
      E* l = b->left;
      E* u = b->up;
      const bool direct = DirectCloseTest(b, p);
      if (direct && IsKopOpenBranch(u)) {
        TakeOut(u);
        u->left = p;
        u->right = p->right;
        u->down = b;
        AttachNeighbours(u);
        MakeClose(u);
        MakeClose(b);
        if (IsKopPin(u->right)) SetPinFeed(u->right, u);
        select = u;
      } else if (direct) {
        E* c = NewCloseAfter(p);
        if (!c) break;
        TakeOut(b);
        b->left = l;
        b->up = c;
        AttachNeighbours(b);
        MakeClose(b);
        select = c;
      } else {
        E* c = NewCloseAfter(p);
        if (!c) break;
        select = ColumnRelink(b, c);
      }
      BoxInputRelink(b, p);
      break;
    }
    default:
      break;
  }
  if (!select) {
    SetFailed();
    return;
  }
  // A branch that ends with a closed inner branch: that close takes the
  // place of the branch end in the right-end column.
  if (E* l = b->left; IsKopClose(l)) {
    if (E* u = b->up) {
      u->down = l;
      l->up = u;
    }
    if (E* d = b->down) {
      E* m = ColumnBottom(l);
      m->down = d;
      d->up = m;
    }
    UnlinkSides(l, kKopSideRight);
    b->left = b->right = b->up = b->down = nullptr;
    if (select == b) select = l;
    Discard(b);
  }
  // A close that leaves the links or the written network inconsistent is
  // refused as a whole (the command base puts the network back).
  if (!NetworkSound(condition_)) {
    SetFailed();
    return;
  }
  SetElement(select->Face());
}

}  // namespace zem
