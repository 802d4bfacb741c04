/*
 * Finds where the end of a parallel branch can hang or close in the grid of linked elements, and
 * rewires the column links to match. Small link queries (order in a row, shared column, row end,
 * pin order) carry the larger searches: FindBranchEndPoint picks the spot for AttachOpenBranchEnd,
 * FindJoinTarget and FindOpenBranchRun serve ReattachBranchEndAtBox, and AnalyseClose walks the
 * network for a close target. Nothing is kept between calls here; the left, right, up and down
 * links are the shared state. New links are set on one element first, and AttachNeighbours is then
 * called on it. Link walks run on a KopWalkBudget, so a circle in the links ends the walk.
 */
#include "condition/model/elements/open_branch_expert.h"

#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/kop_links.h"

namespace zem {

namespace {

// The first element of the column from `v` up to its top (v first) that is
// `open` or reaches it by left links.
CElement* ColumnEntryLeadingTo(CElement* v, CElement* open) {
  KopWalkBudget budget;
  for (CElement* e = v; e && budget.Step(); e = e->up)
    if (COpenBranchExpert::IsAtOrLeftOf(open, e)) return e;
  return nullptr;
}

// Whether the row of `r` begins in a column whose top lies in x's row, at
// or left of x.
bool RowStartsAtOrLeftOf(CElement* r, CElement* x) {
  CElement* first = RowFirst(r);
  CElement* top = ColumnTop(first);
  return top && COpenBranchExpert::IsAtOrLeftOf(top, x);
}

// The box of an element: a pin's box, a box itself.
CElement* BoxOf(CElement* e) { return IsKopPin(e) ? PinBox(e) : IsKopBox(e) ? e : nullptr; }

// StartsBelowRowOf(x, ref): the row of x begins, through the Opens of x's
// row, at an element strictly above the first element of ref's row.
bool StartsBelowRowOf(CElement* x, CElement* ref) {
  if (!x || !ref) return false;
  CElement* l = RowFirst(ref);
  CElement* h = RowFirst(x);
  if (!l || !h) return false;
  // A row head with no link up, down or left stands in no column, so the comparison starts at its
  // right neighbour. If there is none, the loop is skipped and the answer is false.
  if (!h->up && !h->down && !h->left) h = h->right;
  KopWalkBudget budget;
  while (h && h != x && budget.Step()) {
    if (LiesAbove(h, l)) return true;
    h = NextOpenRightOf(h, x);
  }
  return false;
}

// NextAfterOpen(o, flag): where the walk over a parallel block goes on
// behind the Open `o`.
CElement* NextAfterOpen(CElement* o, bool flag) {
  if (!o) return nullptr;
  // With the flag the walk goes straight into the bottom row of the column. Without it, rows that
  // end in an OpenBranch are left out where no row below them closes.
  if (flag) {
    CElement* bottom = ColumnBottom(o);
    return bottom ? bottom->right : nullptr;
  }
  if (!o->down) return nullptr;
  KopWalkBudget budget;
  // Looks for the first row that ends in an OpenBranch with no Close-ended row beneath it, and
  // goes on in the row above. Example: below `o`, r1 ends in a Close, r2 and r3 in OpenBranches;
  // r2 is found and the result is r1->right. If r3 ended in a Close, neither would qualify and the
  // bottom row r3 would be taken.
  for (CElement* d = o->down; d && budget.Step(); d = d->down) {
    if (!IsKopOpenBranch(RowLast(d))) continue;
    bool closeBelow = false;
    KopWalkBudget inner;
    for (CElement* b = d->down; b && inner.Step(); b = b->down)
      if (IsKopClose(RowLast(b))) closeBelow = true;
    if (!closeBelow) return d->up ? d->up->right : nullptr;
  }
  CElement* bottom = ColumnBottom(o);
  return bottom ? bottom->right : nullptr;
}

// FindBlockClose: passes the parallel block that begins at `open`.
CElement* FindBlockClose(CElement* open, CElement** close, bool flag, CElement* stop, CElement* ref) {
  CElement* ignored = nullptr;
  if (!close) close = &ignored;
  *close = nullptr;
  CElement* v = NextAfterOpen(open, flag);
  KopWalkBudget budget;
  while (v && budget.Step()) {
    // Returns at `stop` without recording it: *close keeps the last row end or pin passed, or null
    // if there was none. For a Close the row of its column top is tried as well, since the Close
    // itself may sit in a lower row.
    if (stop && v == stop &&
        (StartsBelowRowOf(stop, ref) || (IsKopClose(stop) && StartsBelowRowOf(ColumnTop(stop), ref))))
      return v;
    if (IsKopOpen(v)) {
      v = NextAfterOpen(v, flag);
    } else if (IsKopClose(v) || (IsKopOpenBranch(v) && flag)) {
      *close = v;
      // A row end closes the block when its column, searched upwards, has an entry that `open`
      // reaches along its own row. Otherwise the column belongs to some inner block, and the walk
      // goes on to the right of its top.
      if (CElement* e = ColumnEntryLeadingTo(v, open)) return e;
      CElement* top = ColumnTop(v);
      v = top ? top->right : nullptr;
    } else if (IsKopOpenBranch(v)) {
      *close = open->right;
      return *close;
    } else if (IsKopPin(v)) {
      *close = v;
      // Pins end a block as well: when the box stands in the row of `open`, it is the place where
      // the branches meet. A box elsewhere is passed to its right.
      CElement* box = PinBox(v);
      if (!box) return nullptr;
      if (COpenBranchExpert::IsAtOrLeftOf(open, box)) return box;
      v = box->right;
    } else {
      v = v->right;
    }
  }
  return nullptr;
}

// IsReachableInBlock(start, target).
bool IsReachableInBlock(CElement* start, CElement* target) {
  CElement* end = RowLast(start);
  CElement* v = start;
  bool fromLeft = false;
  KopWalkBudget budget;
  while (v && budget.Step()) {
    // The end test comes before the target test, so a target that is itself the last element of
    // the start row counts as not reached.
    if (v == end) return false;
    if (v == target) return true;
    // Coming from the left onto an element with rows below it, the walk jumps to the end of the
    // bottom row. Rows ending in an OpenBranch are then climbed one by one until a row with
    // another end, or `c` itself, turns up. Clearing fromLeft keeps the walk from diving below `c`
    // a second time when it resumes there.
    if (fromLeft && v->down) {
      CElement* c = v;
      v = RowLast(ColumnBottom(c));
      KopWalkBudget climb;
      while (IsKopOpenBranch(v) && climb.Step()) {
        CElement* first = RowFirst(v);
        CElement* u = first ? first->up : nullptr;
        if (!u) return false;
        if (u == c) {
          v = c;
          break;
        }
        v = RowLast(u);
        if (v == c) break;
      }
      fromLeft = false;
      continue;
    }
    if (v->right) {
      v = v->right;
      fromLeft = true;
    } else {
      v = v->up;
      fromLeft = false;
    }
  }
  return false;
}

// IsPinReachable(start, end, pin).
bool IsPinReachable(CElement* start, CElement* end, CElement* pin) {
  CElement* box = PinBox(pin);
  bool found = false;
  CElement* v = start;
  KopWalkBudget budget;
  // Tells whether the next round first moves right or judges `v` where it is. Jumps to another
  // column or box leave it false so that the element jumped to is examined itself; the initial
  // true means that `start` is not examined.
  bool stepRight = true;
  while (budget.Step()) {
    if (stepRight) v = v ? v->right : nullptr;
    stepRight = false;
    if (!v) return false;
    if (v == end) return found;
    // A block is passed along its bottom row: an Open leads to the bottom of its column, a Close
    // back to the top, and a Close that is already the top is left to the right.
    if (IsKopOpen(v)) {
      v = v->down ? ColumnBottom(v) : v->right;
    } else if (IsKopClose(v)) {
      if (v->up)
        v = ColumnTop(v);
      else
        stepRight = true;
    } else if (IsKopOpenBranch(v)) {
      if (!v->right) return true;
      v = v->right;
    } else if (IsKopTarget(v)) {
      v = end;
    } else if (IsKopBox(v)) {
      if (v == box) return true;
      stepRight = true;
    } else if (IsKopPin(v)) {
      CElement* itsBox = PinBox(v);
      // Arriving at the same box counts when it happens through a pin that comes before `pin` in
      // the box's input order. After a later pin the walk goes on behind the box.
      if (itsBox == box) found = COpenBranchExpert::IsEarlierPin(v, pin);
      v = itsBox ? itsBox->right : nullptr;
      if (found) return true;
    } else {
      stepRight = true;
    }
  }
  return false;
}

// ValidateCloseTarget(OB, x).
CElement* ValidateCloseTarget(CElement* ob, CElement* x) {
  if (!x) return nullptr;
  // An end that is not nested accepts `x` unchanged. For a nested one the close must land in the
  // end's own column: an `x` other than a Close is first replaced by the element in front of its
  // row's target, and the result is null if there is none or it stands in another column.
  if (!COpenBranchExpert::IsNestedOpenBranch(ob)) return x;
  if (!IsKopClose(x)) x = COpenBranchExpert::ElementBeforeTarget(RowLast(x));
  if (!x || ColumnTop(x) != ColumnTop(ob)) return nullptr;
  return x;
}

// FindEnclosingBranchOpen(OB, pos).
CElement* FindEnclosingBranchOpen(CElement* ob, CElement* pos) {
  CElement* first = RowFirst(ob);
  CElement* u = first ? first->up : nullptr;
  CElement* r = u ? RowLast(u) : nullptr;
  KopWalkBudget budget;
  while (IsKopOpenBranch(r) && budget.Step()) {
    // Climbs row by row while the rows above also end in OpenBranches. The climb stops at a row
    // from which `pos` can be reached or which contains a further Open; a row whose end has a
    // target in front gives the element before that target instead. The result is null when the
    // rows run out.
    if (IsReachableInBlock(u, pos)) break;
    bool openBetween = false;
    KopWalkBudget inner;
    for (CElement* v = u->right; v && v != r && inner.Step(); v = v->right)
      if (IsKopOpen(v)) openBetween = true;
    if (openBetween) break;
    if (CElement* before = COpenBranchExpert::ElementBeforeTarget(r)) return before;
    CElement* uf = RowFirst(u);
    u = uf ? uf->up : nullptr;
    r = u ? RowLast(u) : nullptr;
  }
  return u;
}

// AnalyseCloseAtPin(OB, pin).
CElement* AnalyseCloseAtPin(CElement* ob, CElement* pin) {
  // A pin that already has a left neighbour cannot take the close, nor can a nested end be closed
  // at a pin. Beyond that, the box's row must begin in the branch's column, at or above its
  // bottom.
  if (!ob || !pin || COpenBranchExpert::IsNestedOpenBranch(ob) || pin->left) return nullptr;
  CElement* box = PinBox(pin);
  CElement* c = ColumnBottom(RowFirst(ob));
  CElement* f = RowFirstPastStart(box);
  if (!c || !f || ColumnTop(f) != ColumnTop(c) || !ReachesDownward(f, c)) return nullptr;
  bool reachable = false;
  KopWalkBudget budget;
  // Tries the rows of the column from the bottom up; one row that reaches the pin is enough. The
  // box's own row must still end in a target afterwards.
  for (CElement* s = c; s && budget.Step(); s = s->up) {
    CElement* last = RowLast(s);
    if (IsKopPin(last)) last = PinBox(last);
    if (IsPinReachable(s, last, pin)) {
      reachable = true;
      break;
    }
  }
  if (!reachable || !COpenBranchExpert::RowEndsInTarget(box)) return nullptr;
  return pin;
}

// JoinPointAt(x): a Close or OpenBranch gives the bottom of its column;
// another element gets a new OpenBranch behind it.
CElement* JoinPointAt(CElement* x) {
  if (!x) return nullptr;
  if (IsKopRowEnd(x)) return ColumnBottom(x);
  return COpenBranchExpert::InsertOpenBranchAfter(x);
}

}  // namespace

// ---- link queries ----------------------------------------------------------------

CElement* COpenBranchExpert::RowEndBeforeTarget(CElement* x) {
  if (!x) return nullptr;
  if (IsKopOpenBranch(x)) {
    CElement* v = x;
    KopWalkBudget budget;
    // Climbs from column to column until a target is met, then answers with the element in front
    // of it. Example: b2 hangs below b1 in a row "b1, target"; the top of b2's column is b1, its
    // row ends in the target, and the result is b1. Without a target the result is null.
    while (v && !IsKopTarget(v) && budget.Step()) {
      if (v->up) {
        CElement* top = ColumnTop(v);
        v = top ? RowLast(top) : nullptr;
      } else {
        v = v->left;
      }
    }
    return IsKopTarget(v) ? v->left : nullptr;
  }
  if (IsKopPin(x)) return IsKopRowEnd(x->left) ? x->left : x;
  return x;
}

bool COpenBranchExpert::IsSameColumn(CElement* a, CElement* b) {
  CElement* ta = ColumnTop(a);
  // The test on `ta` keeps two missing column tops from comparing as the same column.
  return ta && ta == ColumnTop(b);
}

bool COpenBranchExpert::IsRightOf(CElement* a, CElement* b) {
  // Strict order: an element is not right of itself, whereas IsAtOrLeftOf accepts equal arguments.
  return a && b && a != b && ReachesRightward(a->right, b);
}

bool COpenBranchExpert::IsAtOrLeftOf(CElement* a, CElement* b) {
  if (!a || !b) return false;
  KopWalkBudget budget;
  for (CElement* v = b; v && budget.Step(); v = v->left)
    if (v == a) return true;
  return false;
}

bool COpenBranchExpert::IsInColumnBelow(CElement* top, CElement* x) {
  return x && top && ReachesDownward(top, x);
}

bool COpenBranchExpert::HasLeadingElement(CElement* x) {
  CElement* top = ColumnTop(x);
  if (!top || !top->left) return false;
  // The element in front of the column counts when it has a link of its own to the left, up or
  // down. A lone row head, linked to nothing but its right neighbour, does not.
  const CElement* l = top->left;
  return l->left || l->up || l->down;
}

bool COpenBranchExpert::IsNestedOpenBranch(CElement* x) {
  if (!IsKopOpenBranch(x) || !x->down) return false;
  bool other = false;
  KopWalkBudget budget;
  // Nested takes two things: something other than an OpenBranch below `x` in its column, and a
  // block that begins inside the row. The second holds when an element at or left of `x`, itself
  // with a left neighbour, has the head of the next row in its column.
  for (CElement* d = x->down; d && budget.Step(); d = d->down)
    if (!IsKopOpenBranch(d)) other = true;
  if (!other) return false;
  CElement* f = RowFirst(x->down);
  if (!f) return false;
  KopWalkBudget left;
  for (CElement* w = x; w && left.Step(); w = w->left)
    if (w->left && IsInColumnBelow(w, f)) return true;
  return false;
}

bool COpenBranchExpert::IsColumnMember(CElement* a, CElement* b) {
  CElement* f = RowFirstPastStart(a);
  return f && b && ReachesDownward(f, b);
}

CElement* COpenBranchExpert::ElementBeforeTarget(CElement* x) {
  if (!x) return nullptr;
  // From a target, one OpenBranch directly in front is skipped: in "contact, OpenBranch, target"
  // the result is the contact. From another element the way leads left over OpenBranches, and it
  // must end at a target that has a left neighbour.
  if (IsKopTarget(x)) {
    CElement* l = x->left;
    return IsKopOpenBranch(l) ? l->left : l;
  }
  if (!x->left) return nullptr;
  CElement* v = x;
  KopWalkBudget budget;
  while (IsKopOpenBranch(v) && budget.Step()) v = v->left;
  if (!IsKopTarget(v) || !v->left) return nullptr;
  return v->left->left;
}

bool COpenBranchExpert::RowEndsInTarget(CElement* box) {
  CElement* v = RowEndBeforeTarget(RowLast(box));
  KopWalkBudget budget;
  while (v && budget.Step()) {
    if (IsKopTarget(v)) return true;
    if (IsKopOpenBranch(v)) return false;
    if (IsKopClose(v)) {
      CElement* top = ColumnTop(v);
      CElement* last = top ? RowLast(top) : nullptr;
      // A close that ends its own row answers nothing new: step on.
      v = last == v ? v->right : last;
    } else if (IsKopPin(v)) {
      // A pin hands the question on to the row of its box. If that row ends in this very pin, the
      // answer is false, as going on would repeat the same step.
      CElement* b = PinBox(v);
      CElement* last = b ? RowLast(b) : nullptr;
      v = last == v ? nullptr : last;
    } else {
      v = v->right;
    }
  }
  return false;
}

bool COpenBranchExpert::BoxHasLaterWiredPin(CElement* x, CElement* box) {
  const std::vector<CElement*> pins = BoxInputPins(box);
  // For the box itself the search starts at the second input pin, for a pin directly behind it; an
  // `x` that is neither yields false. Example: of p0, p1 and p2, p2 alone is wired; the box, p0
  // and p1 give true, p2 gives false.
  size_t from = 1;
  if (x != box) {
    from = pins.size();
    for (size_t i = 0; i < pins.size(); ++i)
      if (pins[i] == x) from = i + 1;
  }
  for (size_t i = from; i < pins.size(); ++i)
    if (pins[i]->left) return true;
  return false;
}

bool COpenBranchExpert::IsEarlierPin(CElement* x, CElement* pin) {
  CElement* box = PinBox(pin);
  if (!box || x == pin || PinBox(x) != box) return false;
  for (CElement* p : BoxInputPins(box)) {
    if (p == x) return true;
    if (p == pin) return false;
  }
  return false;
}

CElement* COpenBranchExpert::PreviousWiredPinSource(CElement* pin, CElement* box) {
  const std::vector<CElement*> pins = BoxInputPins(box);
  if (pins.empty()) return nullptr;
  // Starts from the box's own left neighbour, which stays the answer when no earlier pin is fed. A
  // `pin` that is not among the inputs yields the source of the last fed pin.
  CElement* source = box->left;
  for (CElement* p : pins) {
    if (p == pin) break;
    if (PinFeed(p)) source = p->left;
  }
  return source;
}

CElement* COpenBranchExpert::LastWiredPin(CElement* box) {
  CElement* last = nullptr;
  for (CElement* p : BoxInputPins(box))
    if (p->left) last = p;
  return last;
}

// ---- open-branch elements -------------------------------------------------------

CElement* COpenBranchExpert::CreateOpenBranchElement(CCondition* condition) {
  return NewKopStructural(condition, zemKOPOpenBranchElement);
}

CElement* COpenBranchExpert::InsertOpenBranchAfter(CElement* x) {
  if (!x) return nullptr;
  CElement* e = CreateOpenBranchElement(x->Condition());
  if (!e) return nullptr;
  e->left = x;
  e->right = x->right;
  AttachNeighbours(e);
  // A pin's feed is set in addition to its left link, because PreviousWiredPinSource tests PinFeed
  // and would otherwise judge the pin by its former source.
  if (IsKopPin(e->right)) SetPinFeed(e->right, e);
  return e;
}

// ---- where a branch end hangs -----------------------------------------------------

CElement* COpenBranchExpert::FindBranchEndPoint(CElement* x) {
  if (!x) return nullptr;
  CElement* top = ColumnTop(x);
  // `e` is the end of the column's top row, and the limit of the search: a walk that stands on `e`
  // after a round without an answer gives null.
  CElement* e = top ? RowEndBeforeTarget(RowLast(top)) : nullptr;
  CElement* v = x;
  KopWalkBudget budget;
  while (budget.Step()) {
    v = v->right;
    if (!v) return nullptr;
    if (IsKopOpen(v)) {
      // An Open that is `e` itself puts the branch at the bottom of the column in front of it.
      // Another Open is crossed with its whole block, and the walk resumes from the bottom of the
      // column in front of the block's close.
      if (v == e) return v->left ? ColumnBottom(v->left) : nullptr;
      CElement* close = FindBlockClose(v, nullptr, true, nullptr, nullptr);
      if (!close || !close->left) return nullptr;
      v = ColumnBottom(close->left);
      if (!v) return nullptr;
    } else if (IsKopRowEnd(v)) {
      // This is the lowest member of a column with nothing to its right. In the column of `e` it
      // is the answer; in another column the walk climbs to the top and continues there. Other row
      // ends are returned as they are.
      if (v->up && !v->down && !v->right) {
        if (ColumnTop(v) == ColumnTop(e)) return v;
        v = ColumnTop(v);
        if (!v) return nullptr;
      } else {
        return v;
      }
    } else if (IsKopTarget(v)) {
      return v->left ? ColumnBottom(v->left) : nullptr;
    } else if (CElement* box = BoxOf(v)) {
      // A branch must not run past a box that has a later wired pin, so it ends in front of it, at
      // the bottom of the column if a Close stands there.
      if (BoxHasLaterWiredPin(v, box)) {
        CElement* l = v->left;
        return IsKopClose(l) ? ColumnBottom(l) : l;
      }
      // A box whose row begins in the same column as `x`, at or above it, is passed, from a pin by
      // moving onto the box. A pin of another box ends the search at its left neighbour.
      CElement* f = RowFirstPastStart(box);
      if (f && IsSameColumn(f, x) && ReachesDownward(f, x)) {
        v = box;
      } else if (IsKopPin(v)) {
        return v->left;
      }
    }
    if (v == e) return nullptr;
  }
  return nullptr;
}

void COpenBranchExpert::AttachOpenBranchEnd(CElement* b, CCondition* condition) {
  if (!b) return;
  CElement* l = RowFirst(b);
  // The search starts in the row above, so the row of `b` must already hang in its column on the
  // left. With no row above, or no place found, nothing is changed.
  CElement* p = l ? FindBranchEndPoint(l->up) : nullptr;
  if (!p) return;
  if (IsKopRowEnd(p)) {
    // The end joins P's column below the rows that lie above its own: the
    // rows of a block that ends in the column, and the rows of its own
    // column that start above it. A row that starts below it stays below.
    KopWalkBudget budget;
    while (IsKopRowEnd(p->down) && budget.Step()) {
      const CElement* start = RowFirst(p->down);
      if (!start || LiesAbove(l, start)) break;
      p = p->down;
    }
    b->up = p;
    b->down = p->down;
  } else {
    // `p` ends no row, so a new OpenBranch is put between it and its right neighbour, with `b`
    // below. If it cannot be created, the links stay as they were.
    CElement* e = CreateOpenBranchElement(condition ? condition : b->Condition());
    if (!e) return;
    e->left = p;
    e->right = p->right;
    e->down = b;
    AttachNeighbours(e);
    b->up = e;
    if (IsKopPin(e->right)) SetPinFeed(e->right, e);
  }
  AttachNeighbours(b);
}

CElement* COpenBranchExpert::FindColumnOpen(CElement* x) {
  if (!x) return nullptr;
  CElement* t = RowFirstPastStart(x);
  t = ColumnTop(t);
  if (!t) return nullptr;
  CElement* v = x;
  // Set after climbing to a column top. Without it the walk would go straight down again, as the
  // top still has its down link, and swing between both ends of the column.
  bool movedUp = false;
  KopWalkBudget budget;
  while (v && budget.Step()) {
    if (IsKopOpen(v) && ColumnTop(v) == t) return v;
    if (IsKopBox(v)) {
      // Continues from the last wired pin, so that the wiring at the pins is searched before what
      // stands left of the box.
      if (CElement* pin = LastWiredPin(v)) v = pin;
    }
    if (!movedUp && v->down) {
      v = ColumnBottom(v);
      movedUp = false;
    } else if (v->left) {
      v = v->left;
      movedUp = false;
    } else if (v->up) {
      v = ColumnTop(v);
      movedUp = true;
    } else {
      return nullptr;
    }
  }
  return nullptr;
}

void COpenBranchExpert::RelinkRange(CElement* top, CElement* bottom, CElement* under) {
  if (!top || !bottom || !under) return;
  if (top->up) {
    CElement* upper = top->up;
    CElement* lower = bottom->down;
    top->up = nullptr;
    bottom->down = nullptr;
    upper->down = lower;
    AttachNeighbours(upper);
  }
  // Read after the cut, since `under` can be the element the range hung from. In a column A, B, C
  // with B moved under A, the cut makes A->down C, and B is put back between them; read earlier,
  // it would be B, and B would be linked below itself. `under` must lie outside the range.
  CElement* formerDown = under->down;
  top->up = under;
  AttachNeighbours(top);
  bottom->down = formerDown;
  AttachNeighbours(bottom);
}

bool COpenBranchExpert::FindOpenBranchRun(CElement* x, CElement** first, CElement** last) {
  CElement* dummyFirst = nullptr;
  CElement* dummyLast = nullptr;
  if (!first) first = &dummyFirst;
  if (!last) last = &dummyLast;
  *first = *last = nullptr;
  if (!x) return false;
  KopWalkBudget budget;
  // Searches for neighbouring OpenBranches that reach down to the column's bottom and whose rows
  // start at or left of `x`. Example: below `x` lie b1, a Close, b2 and b3; the run from b1 is
  // dropped at the Close, and the result is b2 to b3. Without a run both outputs are null.
  for (CElement* r = x->down; r && budget.Step();) {
    if (IsKopOpenBranch(r) && RowStartsAtOrLeftOf(r, x)) {
      *first = *last = r;
      CElement* v = r;
      KopWalkBudget run;
      while (v->down && IsKopOpenBranch(v->down) && RowStartsAtOrLeftOf(v->down, x) && run.Step())
        v = v->down;
      *last = v;
      if (!v->down) return true;
      // The run stops at another element: no run here; go on below it.
      *first = *last = nullptr;
      r = v->down->down;
      continue;
    }
    r = r->down;
  }
  return false;
}

// ---- box removal: where the branch ends of the pins go -------------------------

CElement* COpenBranchExpert::FindJoinTarget(CElement* box, CElement* x) {
  if (x) {
    CElement* y = RowLast(x);
    CElement* p = y ? y->up : nullptr;
    // The row of `x` ends below a box, so the join goes to a wire in front of that box: left of
    // the end of the row of `box` if that hangs there too, otherwise at the source of the nearest
    // earlier fed pin. JoinPointAt may insert an element, so this search can change the network.
    if (IsKopBox(p)) {
      CElement* z = box ? RowLast(box) : nullptr;
      if (z && z->up == p) return JoinPointAt(z->left);
      return JoinPointAt(PreviousWiredPinSource(y, p));
    }
    return p;
  }
  if (!box) return nullptr;
  CElement* v = RowLast(box);
  KopWalkBudget budget;
  // Without a row to go by, climbs to the topmost row end, then steps back over OpenBranches, the
  // target and an Open directly in front of it. The join thus lies before the point where several
  // targets part.
  while (v && v->up && budget.Step()) {
    CElement* top = ColumnTop(v);
    v = top ? RowLast(top) : nullptr;
  }
  while (IsKopOpenBranch(v) && v->left && budget.Step()) v = v->left;
  if (IsKopTarget(v)) {
    v = v->left;
    if (IsKopOpen(v)) v = v->left;
  }
  return JoinPointAt(v);
}

void COpenBranchExpert::ReattachBranchEndAtBox(CElement* x, CCondition* condition, CElement* box) {
  if (!x || !box) return;
  CElement* l = RowFirst(x);
  if (!l) return;
  if (IsKopClose(l)) {
    x->up = l;
    x->down = l->down;
    AttachNeighbours(x);
    return;
  }
  CElement* o = FindColumnOpen(x);
  if (!o) return;
  CElement* w = LastWiredPin(box);
  if (w) {
    CElement* wf = RowFirst(w);
    // If the last wired pin's row starts higher up in the same column as the row of `x`, both
    // already belong together and no move to another Open is needed.
    if (wf && wf != l && IsSameColumn(wf, l) && ReachesDownward(wf, l)) w = nullptr;
  }
  CElement* o2 = w ? FindColumnOpen(w) : nullptr;
  if (o2 == o) o2 = nullptr;
  // Must be read before RelinkRange, which puts `l` directly below `o2`.
  CElement* d = o2 ? o2->down : o->down;
  if (o2) RelinkRange(l, o, o2);
  CElement* c = FindJoinTarget(box, d);
  if (!c) return;
  CElement* join = c;
  CElement* k = box->left;
  CElement* first = nullptr;
  CElement* last = nullptr;
  // With no wired pin left at the box, the open ends that hung below the row end in front of it
  // move to the join point. `x` then goes below the last of them, which is why `join` advances.
  if (!LastWiredPin(box) && IsKopRowEnd(k) && FindOpenBranchRun(k, &first, &last)) {
    // Cut the run from the column above it; an open-branch element it hung
    // from goes.
    if (first->up) {
      first->up->down = nullptr;
      first->up = nullptr;
    }
    if (IsKopOpenBranch(k)) TakeOutKopElement(k);
    CElement* cd = c->down;
    last->down = cd;
    first->up = c;
    AttachNeighbours(last);
    AttachNeighbours(first);
    join = last;
  }
  (void)condition;
  CElement* jd = join->down;
  // Rows that already hang below `join` go under the bottom of the column of `x` before `x` takes
  // their place. If that bottom is the same element, the link would point to itself.
  if (CElement* bottom = ColumnBottom(x); bottom && jd && bottom != jd) {
    bottom->down = jd;
    AttachNeighbours(bottom);
  }
  x->up = join;
  AttachNeighbours(x);
}

// ---- which branch a close ends, and where -------------------------------------------

CElement* COpenBranchExpert::FindOpenBranch(CElement* element) {
  CCondition* condition = element ? element->Condition() : nullptr;
  if (!condition) return nullptr;
  // A dragged OpenBranch takes precedence. Otherwise the last OpenBranch in iteration order that
  // has an element above it is taken.
  if (CElement* drag = condition->DragElementPart(); IsKopOpenBranch(drag)) return drag;
  CElement* found = nullptr;
  for (CElement* e : CCondElemIterator(condition))
    if (IsKopOpenBranch(e) && e->up) found = e;
  return found;
}

CElement* COpenBranchExpert::AnalyseClose(CElement* ob, CElement* pos) {
  if (!ob || !pos) return nullptr;
  CCondition* condition = pos->Condition();
  const LONG tp = BaseTypeOf(pos);
  CElement* v = FindEnclosingBranchOpen(ob, pos);
  CElement* obFirst = RowFirst(ob);
  CElement* branchTop = ColumnTop(obFirst);
  CElement* e = nullptr;
  if (branchTop) {
    CElement* last = RowLast(branchTop);
    e = last ? RowEndBeforeTarget(ColumnTop(last)) : nullptr;
  }
  CElement* pending = nullptr;
  if (IsKopPin(pos)) return AnalyseCloseAtPin(ob, pos);
  const bool lead = HasLeadingElement(v);
  const bool incremental = condition && condition->IncrementalCheckEnabled();
  // With the incremental check on, anything but the start in front of the branch's column rules
  // out a close at or behind a function box, negation or midline that the walk meets.
  CElement* front = branchTop ? branchTop->left : nullptr;
  bool stay = false;  // process v itself on the next round
  KopWalkBudget budget;
  while (budget.Step()) {
    if (!v) return nullptr;
    if (!stay && !IsKopOpenBranch(v)) {
      v = v->right;
      if (!v) return nullptr;
    }
    stay = false;
    const LONG type = BaseTypeOf(v);
    if (type == zemTargetElement) return nullptr;
    if (type == zemKOPOpenElement) {
      if (v == pos) return nullptr;
      if (v != e) {
        CElement* crossed = nullptr;
        // Crosses the block in one call, with `pos` as a possible stop. The row end or pin it
        // passed is kept in `pending` and stands in for the next Close met.
        v = FindBlockClose(v, &crossed, false, pos, ob);
        if (crossed) pending = crossed;
        if (IsKopOpenBranch(v)) {
          v = ColumnTop(v);
          pending = v;
        }
        if (!v) return nullptr;
      } else {
        if (tp == zemKOPOpenElement) return nullptr;
        // Here `v` is the Open at the end of the branch's top row. For a `pos` other than a start,
        // Open or OpenBranch this settles the answer: `v` itself when `pos` lies to its right,
        // else the element in front of it.
        const bool decided = tp != zemKOPStartElement && tp != zemKOPOpenBranchElement;
        if (tp != zemKOPStartElement && (tp != zemKOPOpenBranchElement || !v->right) && !IsRightOf(v, pos))
          v = v->left;
        if (decided) return ValidateCloseTarget(ob, v);
      }
    } else if (type == zemKOPCloseElement) {
      if (pending) v = pending;
      if (ColumnTop(v) && ColumnTop(v) == ColumnTop(pos)) break;
      // A Close outside the column of `pos` can be passed if nothing hangs below it, or an
      // OpenBranch with no Close further down. Otherwise another branch still closes there and the
      // search gives up.
      if (CElement* d = v->down) {
        if (!IsKopOpenBranch(d)) return nullptr;
        KopWalkBudget below;
        for (CElement* b = d->down; b && below.Step(); b = b->down)
          if (IsKopClose(b)) return nullptr;
      }
      v = ColumnTop(v);
      pending = nullptr;
    } else if (type == zemKOPOpenBranchElement) {
      if (v == pos && v->right) return ValidateCloseTarget(ob, v);
      if (v->right) {
        // Moves on by hand and sets `stay`, so that the next element is judged itself; for a pin
        // that is its box, which then goes through the box checks.
        v = IsKopPin(v->right) ? PinBox(v->right) : v->right;
        stay = true;
        continue;
      }
      // An end with nothing to its right leads to the head of the row above, and the walk runs
      // along that row.
      CElement* upper = v->up;
      v = upper ? RowFirst(upper) : nullptr;
    } else if (type == zemFunctionElement) {
      if (BoxHasLaterWiredPin(v, v)) return nullptr;
      if (incremental && front && !IsKopStart(front)) return nullptr;
      if (v == pos) return ValidateCloseTarget(ob, v);
    } else if (type == zemKOPNegationElement || type == zemMidlineElement) {
      if (incremental && front && !IsKopStart(front)) return nullptr;
      if (v == pos) return ValidateCloseTarget(ob, v);
    } else if (type == zemKOPConnectElement) {
      v = PinBox(v);
      if (v && v == pos && !lead) return ValidateCloseTarget(ob, v);
    } else if (v == pos) {
      return ValidateCloseTarget(ob, v);
    }
    if (v == e) return nullptr;
  }
  // v is a Close in the column of pos.
  if (!IsKopClose(v)) return nullptr;
  if (v != pos) {
    // A `pos` below the Close that was reached is refused; for one above it, the Close that was
    // reached becomes the target.
    if (ReachesDownward(v, pos)) return nullptr;
    return ValidateCloseTarget(ob, v);
  }
  // When the end already hangs below `pos` in the same column, the lowest Close above it is taken.
  // For a column c1, c2, `ob` with `pos` at c1 the result is c2.
  if (ReachesDownward(v, ob)) {
    CElement* lastClose = v;
    KopWalkBudget down;
    for (CElement* d = v; d && d != ob && down.Step(); d = d->down)
      if (IsKopClose(d)) lastClose = d;
    v = lastClose;
  }
  return ValidateCloseTarget(ob, v);
}

}  // namespace zem
