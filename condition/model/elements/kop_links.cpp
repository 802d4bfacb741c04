/*
 * Rewires the neighbour pointers of LAD elements when elements are inserted, wired to box pins or
 * removed, and walks rows and columns with a step limit. An insertion sets the new element's own
 * links first and then lets AttachNeighbours correct the neighbours. A wired pin also stores its
 * feeding element apart from its links, so a change at the end of its row has to update both.
 * Removal ends in ReleaseKopElement, and the links are bridged or cleared before that call.
 */
#include "condition/model/elements/kop_links.h"

#include "condition/model/document/condition.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/open_branch_expert.h"
#include "condition/model/elements/operand.h"

namespace zem {

bool HasKopNavigator(const CElement* e) {
  if (!e) return false;
  void* raw = nullptr;
  IUnknown* unknown = const_cast<CElement*>(e)->Unknown();
  if (!unknown || FAILED(unknown->QueryInterface(IKopNavigator::iid, &raw)) || !raw) return false;
  // Only the yes or no matters, so the reference that QueryInterface added is given back at once.
  static_cast<IUnknown*>(raw)->Release();
  return true;
}

LONG BaseTypeOf(const CElement* e) { return e ? static_cast<LONG>(e->GetBaseType()) : -1; }

// Takes the element's own links as the truth, so set them before the call. A null link is skipped:
// a former neighbour on that side keeps its old pointer.
void AttachNeighbours(CElement* e) {
  if (!e) return;
  if (e->up) e->up->down = e;
  if (e->down) e->down->up = e;
  if (e->left) e->left->right = e;
  if (e->right) e->right->left = e;
}

// The neighbours are bridged before the element's own links are cleared, because bridging reads
// them. Each bit corrects only the neighbour on its side: in A-B-C, taking out B with left and
// right gives A.right = C and C.left = A, while left alone changes only A.right.
void UnlinkSides(CElement* e, LONG mask) {
  if (!e) return;
  if (e->up && (mask & kKopSideUp)) e->up->down = e->down;
  if (e->down && (mask & kKopSideDown)) e->down->up = e->up;
  if (e->right && (mask & kKopSideRight)) e->right->left = e->left;
  if (e->left && (mask & kKopSideLeft)) e->left->right = e->right;
  if (mask & kKopSideUp) e->up = nullptr;
  if (mask & kKopSideDown) e->down = nullptr;
  if (mask & kKopSideRight) e->right = nullptr;
  if (mask & kKopSideLeft) e->left = nullptr;
}

// COM guarantees a stable pointer per object only for IUnknown, so both sides are queried for it
// before comparing. One null against a non-null pointer answers false.
bool IsSameObject(IUnknown* a, IUnknown* b) {
  if (!a || !b) return a == b;
  IUnknown* ua = nullptr;
  IUnknown* ub = nullptr;
  const bool okA = SUCCEEDED(a->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&ua))) && ua;
  const bool okB = SUCCEEDED(b->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&ub))) && ub;
  const bool same = okA && okB && ua == ub;
  if (ua) ua->Release();
  if (ub) ub->Release();
  return same;
}

namespace {
template <CElement* CElement::*link>
CElement* Follow(CElement* e) {
  // An element without a further link answers itself; null means a null input or a walk that hit
  // the limit.
  if (!e) return nullptr;
  for (int steps = 0; steps < kMaxKopWalk; ++steps) {
    CElement* next = e->*link;
    if (!next) return e;
    e = next;
  }
  return nullptr;
}
}  // namespace

CElement* ColumnTop(CElement* e) { return Follow<&CElement::up>(e); }
CElement* ColumnBottom(CElement* e) { return Follow<&CElement::down>(e); }
CElement* RowFirst(CElement* e) { return Follow<&CElement::left>(e); }
CElement* RowLast(CElement* e) { return Follow<&CElement::right>(e); }

// Answers null when the start element has nothing to its right, so callers must check.
CElement* RowFirstPastStart(CElement* e) {
  CElement* first = RowFirst(e);
  if (IsKopBase(first, zemKOPStartElement)) return first->right;
  return first;
}

bool ReachesRightward(const CElement* from, const CElement* to) {
  int steps = 0;
  for (const CElement* e = from; e && steps < kMaxKopWalk; e = e->right, ++steps)
    if (e == to) return true;
  return false;
}

bool ReachesDownward(const CElement* from, const CElement* to) {
  int steps = 0;
  for (const CElement* e = from; e && steps < kMaxKopWalk; e = e->down, ++steps)
    if (e == to) return true;
  return false;
}

bool LiesAbove(const CElement* upper, const CElement* e) {
  KopWalkBudget budget;
  for (const CElement* u = e ? e->up : nullptr; u && budget.Step(); u = u->up)
    if (u == upper) return true;
  return false;
}

CElement* NextOpenRightOf(CElement* e, CElement* stop) {
  KopWalkBudget budget;
  for (CElement* v = e ? e->right : nullptr; v && budget.Step(); v = v->right) {
    // The stop is tested first, so a stop that is itself an Open ends the search as the stop.
    if (v == stop) return stop;
    if (IsKopOpen(v)) return v;
  }
  return nullptr;
}

void ReleaseKopElement(CElement* e) {
  if (!e) return;
  CCondition* condition = e->Condition();
  e->SetDeleted(true);
  if (condition) condition->ReleaseElement(e);
}

void TakeOutKopElement(CElement* e) {
  if (!e) return;
  // Bridging first leaves the element without a right neighbour, so the rest of its row is not
  // dropped with it.
  UnlinkSides(e, kKopSideAll);
  ReleaseKopElement(e);
}

void ClearKopElement(CElement* e) {
  if (!e) return;
  // The neighbours still point at the element after this; the caller has to relink or drop them.
  e->left = e->right = e->up = e->down = nullptr;
  ReleaseKopElement(e);
}

CElement* NewKopStructural(CCondition* condition, LONG elementId) {
  if (!condition) return nullptr;
  tk::com::ComPtr<CKopElement> e;
  if (FAILED(tk::com::CreateComObject(&e, elementId))) return nullptr;
  return condition->AdoptElement(e->GetUnknown());
}

// ---- box pins ----------------------------------------------------------------

CElement* PinBox(CElement* pin) {
  auto* connect = IsKopPin(pin) ? dynamic_cast<CKopConnect*>(pin) : nullptr;
  return connect ? connect->GetBox() : nullptr;
}

CElement* PinFeed(CElement* pin) {
  auto* connect = IsKopPin(pin) ? dynamic_cast<CKopConnect*>(pin) : nullptr;
  return connect ? connect->GetLeft() : nullptr;
}

void SetPinFeed(CElement* pin, CElement* feed) {
  if (auto* connect = IsKopPin(pin) ? dynamic_cast<CKopConnect*>(pin) : nullptr) connect->SetLeft(feed);
}

std::vector<CElement*> BoxInputPins(CElement* box) {
  std::vector<CElement*> pins;
  auto* kopBox = IsKopBox(box) ? dynamic_cast<CKopBox*>(box) : nullptr;
  if (!kopBox || !kopBox->Inputs()) return pins;
  for (const auto& pin : kopBox->Inputs()->Pins()) pins.push_back(pin.Get());
  return pins;
}

void DropPinOperand(CElement* pin) {
  auto* connect = IsKopPin(pin) ? dynamic_cast<CKopConnect*>(pin) : nullptr;
  if (!connect) return;
  // This reference keeps the operand alive after the pin lets go of it, so that it can still be
  // marked deleted.
  tk::com::ComPtr<COperand> old(connect->Operand());
  connect->SetOperand(nullptr);
  if (old) old->SetDeleted(true);
}

void RenewPinOperand(CElement* pin) {
  auto* connect = IsKopPin(pin) ? dynamic_cast<CKopConnect*>(pin) : nullptr;
  if (!connect) return;
  // The new operand is created first; if that fails, the pin keeps the old one.
  tk::com::ComPtr<COperand> operand = COperand::Create(connect->Condition());
  if (!operand) return;
  tk::com::ComPtr<COperand> old(connect->Operand());
  connect->SetOperand(operand.Get());
  if (old) old->SetDeleted(true);
  connect->MarkDescribed();
  connect->RefreshParamDesc();
}

// ---- linking a new element ------------------------------------------------------

void KopLinkElement(CElement* x, CElement* p) {
  if (!x || !p) return;
  if (!HasKopNavigator(p)) {
    AttachNeighbours(x);
    return;
  }
  CElement* n = p;
  // A row head that hangs nowhere (the start element): a leading Open
  // that does not stand directly in front of the target takes the element
  // behind it.
  if (!n->left && !n->up && !n->down) {
    // With start, Open, contact the new element lands between Open and contact; with start, Open,
    // target it lands between start and Open.
    CElement* r = n->right;
    if (IsKopOpen(r) && r->right && !IsKopTarget(r->right)) n = r;
  }
  if (IsKopPin(p)) {
    if (CElement* feed = PinFeed(p)) {
      x->left = feed;
      x->right = p;
      AttachNeighbours(x);
      // The pin is fed by the new end of its row.
      SetPinFeed(p, x);
    } else {
      LinkToFreePin(x, p);
      AttachNeighbours(x);
    }
    return;
  }
  // In front of the element when the insert-before mark asks for it, except
  // at an element without left neighbour and at the Open directly behind
  // the start element.
  const bool openBehindStart = IsKopOpen(n) && n->left && !n->left->left && !n->left->up && !n->left->down;
  // With A-B and the mark set on B, the new element goes between A and B; without the mark it goes
  // behind B.
  if (p->insertBeforeMark != 0 && n->left && !openBehindStart) {
    x->left = n->left;
    x->right = n;
  } else {
    x->left = n;
    x->right = n->right;
  }
  AttachNeighbours(x);
  // The new element may now be the last one in front of a pin, whose stored feed must then follow.
  if (IsKopPin(x->right)) SetPinFeed(x->right, x);
}

CElement* LinkToFreePin(CElement* x, CElement* pin) {
  CElement* box = PinBox(pin);
  if (!x || !box) return nullptr;
  CCondition* condition = box->Condition();
  DropPinOperand(pin);
  CElement* r = RowLast(x);
  if (!r) return nullptr;
  SetPinFeed(pin, r);
  pin->left = r;
  // Set by hand: AttachNeighbours on the pin would make the box's down link name the pin.
  pin->up = box;
  r->right = pin;
  CElement* f = RowFirstPastStart(box);
  if (!f) return pin;
  CElement* o = nullptr;
  CElement* d = nullptr;
  if (f->ElementId() == zemKOPOpenElement) {
    // The column at the start of the box's row exists: find the entry from
    // which the row in front of this pin starts.
    CElement* w = box->left;
    // The last wired pin before this one wins: when linking the third pin with the first two
    // wired, the search starts from the second pin's row. The break also keeps out this pin, whose
    // left link already names the new row.
    for (CElement* earlier : BoxInputPins(box)) {
      if (earlier == pin) break;
      if (earlier->left) w = earlier;
    }
    o = COpenBranchExpert::FindColumnOpen(w);
    if (!o) return pin;
    d = o->down;
  } else {
    // No column yet: the new Open takes the place in front of the row's first element, and d stays
    // null.
    o = NewKopStructural(condition, zemKOPOpenElement);
    if (!o) return pin;
    o->right = f;
    o->left = f->left;
    AttachNeighbours(o);
  }
  // A row that begins with an Open brings its own column, which is spliced in whole between o and
  // d.
  if (IsKopOpen(x)) {
    o->down = x;
    AttachNeighbours(o);
    if (d) {
      CElement* bottom = ColumnBottom(x);
      if (bottom) {
        d->up = bottom;
        AttachNeighbours(d);
      }
    }
  } else {
    // Other rows need an Open of their own to hang in the column: o, d becomes o, o2, d.
    CElement* o2 = NewKopStructural(condition, zemKOPOpenElement);
    if (!o2) return pin;
    o2->right = RowFirst(x);
    o2->down = d;
    o2->up = o;
    AttachNeighbours(o2);
  }
  return pin;
}

}  // namespace zem
