/*
 * Takes elements out of a network whose elements are joined by left, right, up and down links, and
 * closes the gaps that this leaves. KopCanRemoveElement judges without changing anything;
 * KopRemoveElement picks a routine by base type and tests only the structure lock and the
 * navigator, so the removal rules must have been asked beforehand. The routines note the
 * neighbours first, unlink the element, then repair rows, columns and pin feeds, and answer the
 * element to make current or null. CCmdRemoveKopElements drives both halves for one element or a
 * whole selection.
 */
#include "condition/model/elements/kop_remove.h"

#include <algorithm>

#include "condition/model/commands/cmd_text.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/kop_links.h"
#include "condition/model/model_helpers.h"

namespace zem {

namespace {

using detail::StructureLocked;

// Kinds that sit in a row between a left and a right neighbour and go through RemoveSeries.
// KopRemoveElement answers null for a base type that is neither listed here nor handled by its own
// switch.
bool IsSeriesKind(LONG base) {
  switch (base) {
    case zemKOPContactElement:
    case zemKOPCompareElement:
    case zemKOPNegationElement:
    case zemKOPEdgeElementPos:
    case zemFunctionElement:
    case zemMidlineElement:
      return true;
    default:
      return false;
  }
}

// A pin is fed by the element in front of it.
void SyncPinFeed(CElement* pin) {
  // The feed is taken from pin->left as it stands now, so this has to run after the row in front
  // of the pin has been relinked. A pin that was deleted along the way is left alone.
  if (IsKopPin(pin) && !pin->IsDeleted()) SetPinFeed(pin, pin->left);
}

// A Close anywhere below `x` in its column.
bool CloseBelow(CElement* x) {
  KopWalkBudget budget;
  // The search starts below x, so x itself being a Close does not count. A null x answers false.
  for (CElement* d = x ? x->down : nullptr; d && budget.Step(); d = d->down)
    if (IsKopClose(d)) return true;
  return false;
}

// The entries of the column below `head`, top first.
std::vector<CElement*> EntriesBelow(CElement* head) {
  std::vector<CElement*> out;
  KopWalkBudget budget;
  for (CElement* d = head ? head->down : nullptr; d && budget.Step(); d = d->down) out.push_back(d);
  return out;
}

// Hangs `entries` below `head` in that order.
void RelinkColumn(CElement* head, const std::vector<CElement*>& entries) {
  CElement* above = head;
  for (CElement* e : entries) {
    above->down = e;
    e->up = above;
    above = e;
  }
  // The last entry may have come from the middle of the old column and still carry a down link, so
  // it is cut here. With no entries, head itself becomes the bottom.
  above->down = nullptr;
}

// The element in front of the end of a row whose last element is `x`.
CElement* ElementBeforeRowEnd(CElement* x) {
  if (!x) return nullptr;
  CElement* p = x;
  KopWalkBudget budget;
  while (IsKopOpenBranch(p) && p->left && budget.Step()) p = p->left;
  // Only a coil moves the answer forward: the element before it, or the one before the Open when
  // an Open stands in between. For another row end x itself is answered, even if the loop above
  // skipped open branches. Null is possible when nothing stands in front of the coil.
  if (IsKopTarget(p)) {
    CElement* l = p->left;
    return IsKopOpen(l) ? l->left : l;
  }
  return x;
}

// A walk from `y` towards the left of the network: does it meet `x`?
bool ReachesBack(CElement* y, CElement* x) {
  // The walk goes left, and on arriving from the right at an element with entries below it (not an
  // Open) it drops to the column's bottom and follows the lowest row. At a row's start it climbs
  // to the column's top and goes on left from there. steppedLeft is cleared after each vertical
  // jump, so the same column is not entered downwards twice in a row.
  CElement* z = y;
  bool steppedLeft = false;
  KopWalkBudget budget;
  while (z && budget.Step()) {
    // Meeting x is not enough: with a Close still below x the answer is false.
    if (z == x) return !CloseBelow(x);
    if (IsKopBox(z)) {
      CElement* pin = nullptr;
      // The loop does not stop at the first hit, so the walk leaves the box through the last fed
      // pin in the order of BoxInputPins.
      for (CElement* p : BoxInputPins(z))
        if (PinFeed(p)) pin = p;
      if (pin) z = pin;
    }
    if (steppedLeft && z->down && !IsKopOpen(z)) {
      z = ColumnBottom(z);
      steppedLeft = false;
      continue;
    }
    if (z->left) {
      z = z->left;
      steppedLeft = true;
    } else if (z->up) {
      z = ColumnTop(z);
      steppedLeft = false;
    } else {
      return false;
    }
  }
  return false;
}

// FindBranchStart(X): the entry of X's close column at which the branch
// that X ends starts below an Open of the column's row.
CElement* FindBranchStart(CElement* x) {
  if (!IsKopRowEnd(x)) return nullptr;
  CElement* t = ColumnTop(x);
  CElement* h = RowFirst(t);
  // A row start without up or down links opens no branch, so the search begins at its right
  // neighbour.
  if (h && !h->up && !h->down) h = h->right;
  KopWalkBudget budget;
  while (h && h != t && budget.Step()) {
    CElement* counted = nullptr;
    KopWalkBudget column;
    // Scans upwards from x and keeps the last entry whose row starts below h, which is the
    // topmost. For a column T, A, B, X with A and B no closes and all three rows starting below h,
    // counted runs X, B, A and A is answered. Another Close or the column's top ends the scan; x
    // itself is exempt from that test.
    for (CElement* entry = x; entry && column.Step(); entry = entry->up) {
      if (entry != x && (entry == t || IsKopClose(entry))) break;
      CElement* f = RowFirst(entry);
      if (f == h) continue;
      if (LiesAbove(h, f)) {
        counted = entry;
        continue;
      }
      break;
    }
    if (counted) return counted;
    h = NextOpenRightOf(h, t);
  }
  return nullptr;
}

// FindReattachPoint(S, X): the element of a row above S's row (in S's
// column) at which the branch ending in X joins once its close is gone.
CElement* FindReattachPoint(CElement* s, CElement* x) {
  CElement* top = ColumnTop(s);
  CElement* result = nullptr;
  KopWalkBudget rows;
  // Rows are tried from the column's top down to the one before s, and each row from its end
  // leftwards; the first hit wins. The search can change the network, because
  // InsertOpenBranchAfter creates the joining element when the hit is not already a row end.
  for (CElement* r = top; r && r != s && rows.Step() && !result; r = r->down) {
    CElement* e = ElementBeforeRowEnd(RowLast(r));
    KopWalkBudget along;
    for (CElement* c = e; c && c != r && along.Step() && !result; c = c->left) {
      // Besides the row's last usable element, only row ends and boxes inside the row are tried as
      // joining points.
      if (c != e && !IsKopRowEnd(c) && !IsKopBox(c)) continue;
      // From the bottom of c's column up to c.
      std::vector<CElement*> column{c};
      KopWalkBudget down;
      for (CElement* d = c->down; d && down.Step(); d = d->down) column.push_back(d);
      for (auto it = column.rbegin(); it != column.rend(); ++it) {
        if (!ReachesBack(*it, x)) continue;
        CElement* y = IsKopPin(*it) ? (*it)->left : *it;
        if (!y) break;
        result = IsKopRowEnd(y) ? y : COpenBranchExpert::InsertOpenBranchAfter(y);
        break;
      }
    }
  }
  // A result from which x is reached downwards is refused, since hanging x's branch below it would
  // close the column into a ring.
  if (!result || ReachesDownward(result, x)) return nullptr;
  return result;
}

// IsRemovableBranchRow(L, R).
bool IsRemovableBranchRow(CElement* l, CElement* r) {
  CElement* rTop = ColumnTop(r);
  // The row directly below L is skipped; the search starts with the second one. Two rows from
  // there on must end in R's column: with rows d1, d2, d3 below L, both d2 and d3 have to qualify.
  CElement* start = l->down ? l->down->down : nullptr;
  CElement* o = nullptr;
  KopWalkBudget budget;
  for (CElement* d = start; d && budget.Step(); d = d->down) {
    if (IsKopOpen(d) && ColumnTop(RowLast(d)) == rTop) {
      o = d;
      break;
    }
  }
  if (!o) return false;
  for (CElement* d = o->down; d && budget.Step(); d = d->down)
    if (IsKopOpen(d) && ColumnTop(RowLast(d)) == rTop) return true;
  // From the bottom row of L's column to the ends of the rows above.
  CElement* v = ColumnBottom(l);
  KopWalkBudget ends;
  // Each round goes to the end of the row and then to the top of that end's column, whose row is
  // followed next. Reaching R's column is success for this half; a coil, or a column top with
  // nothing to its right, means the rows lead elsewhere.
  while (v && ends.Step()) {
    v = RowLast(v);
    if (!v || IsKopTarget(v)) return false;
    if (ColumnTop(v) == rTop) break;
    CElement* t = ColumnTop(v);
    if (t == v && !v->right) return false;
    v = t;
  }
  if (!v) return false;
  // From the bottom row of R's column to the starts of the rows above.
  CElement* lTop = ColumnTop(l);
  v = ColumnBottom(r);
  KopWalkBudget starts;
  // The same climb mirrored: row starts instead of row ends, until L's column is met. A row start
  // that is already its column's top allows no further step and answers false.
  while (v && starts.Step()) {
    v = RowFirst(v);
    if (!v || IsKopStart(v)) return false;
    if (ColumnTop(v) == lTop) return true;
    CElement* t = ColumnTop(v);
    if (t == v) return false;
    v = t;
  }
  return false;
}

// ReorderClosingRows(L, R): R's down neighbour is an open branch end; the
// row below that closes into R's column moves up to take the removed
// row's place.
void ReorderClosingRows(CElement* l, CElement* r) {
  std::vector<CElement*> lEntries = EntriesBelow(l);
  std::vector<CElement*> rEntries = EntriesBelow(r);
  if (lEntries.empty() || rEntries.empty()) return;
  CElement* rTop = ColumnTop(r);
  // rEntries.size() stands for "no usable end": the row ends in another column, or at R's column
  // top, which is not among the entries.
  const auto rowEndIndex = [&](CElement* open) -> size_t {
    CElement* z = RowLast(open);
    if (!z || ColumnTop(z) != rTop) return rEntries.size();
    const auto it = std::find(rEntries.begin(), rEntries.end(), z);
    return static_cast<size_t>(it - rEntries.begin());
  };
  size_t o = lEntries.size(), z = rEntries.size();
  // Index 0 is the row directly below the removed one, which is to be overtaken, so the search
  // starts at 1. Likewise the end must lie below R's down neighbour, hence at > 0.
  for (size_t i = 1; i < lEntries.size(); ++i) {
    if (!IsKopOpen(lEntries[i])) continue;
    const size_t at = rowEndIndex(lEntries[i]);
    if (at < rEntries.size() && at > 0) {
      o = i;
      z = at;
      break;
    }
  }
  if (o == lEntries.size()) return;
  // The block to move stops before the next Open whose row ends further down R's column. Without
  // one, o2 and z2 stay at the column sizes and the rest of both columns moves.
  size_t o2 = lEntries.size(), z2 = rEntries.size();
  for (size_t i = o + 1; i < lEntries.size(); ++i) {
    if (!IsKopOpen(lEntries[i])) continue;
    const size_t at = rowEndIndex(lEntries[i]);
    if (at < rEntries.size() && at > z) {
      o2 = i;
      z2 = at;
      break;
    }
  }
  const auto reorder = [](const std::vector<CElement*>& v, size_t a, size_t b) {
    // [a, b) first, then [0, a), then [b, end).
    std::vector<CElement*> out(v.begin() + static_cast<long>(a), v.begin() + static_cast<long>(b));
    out.insert(out.end(), v.begin(), v.begin() + static_cast<long>(a));
    out.insert(out.end(), v.begin() + static_cast<long>(b), v.end());
    return out;
  };
  // Both columns are permuted alike so that each moved row keeps its start and end level. With L
  // entries a, b, c and R entries p, q, s, where b ends at q and c at s, o = 1, o2 = 2, z = 1 and
  // z2 = 2, which gives b, a, c and q, p, s.
  RelinkColumn(l, reorder(lEntries, o, o2));
  RelinkColumn(r, reorder(rEntries, z, z2));
}

// Series rule, cases 3 to 8, after E was taken out (L and R neighbours).
CElement* CloseSeriesGap(CElement* l, CElement* r, CCondition* condition) {
  // 3. E was the only element of a pin's feeding row.
  if (IsKopOpen(l) && IsKopPin(r)) {
    // The row below is remembered before L is cleared, because RehangAfterPinRowRemoval needs it
    // to find the new place for the open branches.
    CElement* d = l->down;
    CElement* pin = r;
    pin->left = nullptr;
    l->right = nullptr;
    SetPinFeed(pin, nullptr);
    pin->up = nullptr;
    RenewPinOperand(pin);
    CElement* result = nullptr;
    // L in the middle of its column is bridged. If L was the bottom, the entry above becomes the
    // new bottom; if that entry is also the column's top, no branch is left there and it is taken
    // out, so its right neighbour is answered instead.
    if (l->up && l->down) {
      result = l->up;
      l->up->down = l->down;
      l->down->up = l->up;
    } else if (CElement* u = l->up) {
      result = u->right;
      if (u->up) {
        u->down = nullptr;
      } else {
        TakeOutKopElement(u);
      }
    }
    ClearKopElement(l);
    CRmKopElementStrategy::RehangAfterPinRowRemoval(pin, d, condition);
    return result;
  }
  // 4. E was the only element of a branch: the branch goes.
  if (IsKopOpen(l) && IsKopClose(r)) {
    CElement* x = nullptr;
    CElement* y = nullptr;
    CElement* pinAfter = nullptr;
    // For a lower row both columns are simply bridged around L and R. Otherwise the row below
    // moves up and inherits the outer links: X takes L's left and up, Y takes R's right and up.
    if (l->up && r->up) {
      x = l->up;
      y = r->up;
      x->down = l->down;
      if (l->down) l->down->up = x;
      y->down = r->down;
      if (r->down) r->down->up = y;
      if (IsKopPin(y->right)) pinAfter = y->right;
    } else {
      // This has to happen before X and Y are read, because it changes which entries stand
      // directly below L and R.
      if (IsKopOpenBranch(r->down)) ReorderClosingRows(l, r);
      x = l->down;
      y = r->down;
      if (x) {
        x->up = l->up;
        x->left = l->left;
        AttachNeighbours(x);
      }
      if (y) {
        y->up = r->up;
        y->right = r->right;
        AttachNeighbours(y);
        if (IsKopPin(y->right)) pinAfter = y->right;
      }
    }
    ClearKopElement(l);
    ClearKopElement(r);
    CElement* result = x;
    // A column reduced to a single Open no longer branches, so it is dissolved and the element
    // behind it is answered. The right neighbour is read first, while X still has its links.
    if (x && !x->up && !x->down) {
      result = x->right;
      TakeOutKopElement(x);
    }
    if (y) {
      if (!y->up && !y->down) {
        // With two entries left, of which the lower is an open branch, nothing closes into the
        // column any more. The upper entry goes and AttachOpenBranchEnd finds the open branch a
        // new place; the next case does the same when Y is the lower one.
        TakeOutKopElement(y);
      } else if (y->down && !y->up && !y->down->down) {
        CElement* y2 = y->down;
        if (IsKopOpenBranch(y2)) {
          TakeOutKopElement(y);
          CRmKopElementStrategy::AttachOpenBranchEnd(y2, condition);
        }
      } else if (!y->down && y->up && !y->up->up && IsKopOpenBranch(y)) {
        TakeOutKopElement(y->up);
        CRmKopElementStrategy::AttachOpenBranchEnd(y, condition);
      }
    }
    // Done last because taking Y out can change what stands in front of the pin.
    SyncPinFeed(pinAfter);
    return result;
  }
  // 5. E stood between a branch start and a nested parallel block: the
  // nested open column takes L's place.
  if (IsKopOpen(l) && IsKopOpen(r)) {
    // Read before ClearKopElement(l). R's own branches stay directly below it and L's former rows
    // follow underneath.
    CElement* formerDown = l->down;
    r->left = l->left;
    r->up = l->up;
    AttachNeighbours(r);
    ClearKopElement(l);
    HangBelowColumn(r, formerDown);
    return r;
  }
  // 6. E stood between the end of a nested block and the end of the
  // enclosing one: the inner close column takes R's place.
  if (IsKopClose(l) && IsKopClose(r)) {
    // The mirror of case 5: L's own entries come first and R's former ones are hung below them. A
    // pin behind R now has L in front of it, so its feed is renewed as well.
    CElement* formerDown = r->down;
    l->right = r->right;
    l->up = r->up;
    AttachNeighbours(l);
    ClearKopElement(r);
    HangBelowColumn(l, formerDown);
    SyncPinFeed(l->right);
    return l;
  }
  // 7. The open branch end that hung from L moves into R's column, directly
  // below R.
  if (IsKopOpenBranch(l) && IsKopClose(r)) {
    CElement* d = l->down;
    TakeOutKopElement(l);
    if (d) {
      // The whole segment from d to its bottom is spliced in. With R followed by c, and d followed
      // by d2, the column becomes R, d, d2, c. R's old down neighbour is read before d is
      // attached, as d takes that place.
      CElement* bottom = ColumnBottom(d);
      CElement* below = r->down;
      d->up = r;
      AttachNeighbours(d);
      if (bottom) {
        bottom->down = below;
        AttachNeighbours(bottom);
      }
    }
    return r;
  }
  return l;
}

CElement* RemoveSeries(CElement* e, CCondition* condition) {
  // Both neighbours are noted before E is taken out; everything after that works on them alone.
  CElement* l = e->left;
  CElement* r = e->right;
  // An open branch end in front of the next row's close turns into closes.
  if (IsKopOpenBranch(r) && !r->up && r->down && IsKopOpen(l)) {
    // With R turned into a Close, the pair L and R meets case 4 of CloseSeriesGap, which removes
    // the emptied row.
    r->SetElementId(zemKOPCloseElement);
    r->down->SetElementId(zemKOPCloseElement);
  }
  TakeOutKopElement(e);
  // L becomes the provisional feed. If L is an Open, case 3 clears it again and gives the pin a
  // new operand.
  if (IsKopPin(r)) SetPinFeed(r, l);
  return CloseSeriesGap(l, r, condition);
}

// Removes an empty branch given either its Open or its open branch end. t is the column's top, set
// when it was passed in or when O is the only row below it; it then goes too, since a lone Open
// does not branch.
CElement* RemoveOpen(CElement* e) {
  CElement* o = IsKopOpenBranch(e) ? e->left : e;
  if (!o) return nullptr;
  CElement* t = nullptr;
  if (!o->up) {
    t = o;
    o = o->down;
    if (!o) return nullptr;
  } else if (!o->down && o->up && !o->up->up) {
    t = o->up;
  }
  CElement* result = t ? t->right : o->up;
  CElement* r = o->right;
  CElement* q = nullptr;
  // The matching test on the right side: an open branch at the top of R's column, with R as its
  // only lower entry, is left without a purpose and goes along.
  if (r && IsKopOpenBranch(r->up) && !r->up->up && !r->down) q = r->up;
  // The answer must not be an element that is taken out just below.
  if (result == r || result == q) result = nullptr;
  TakeOutKopElement(o);
  if (t) TakeOutKopElement(t);
  if (r) TakeOutKopElement(r);
  if (q) TakeOutKopElement(q);
  return result;
}

CElement* RemoveTarget(CElement* t) {
  CElement* result = nullptr;
  if (t->right) {
    CElement* p = t->left;
    // The row below P hands over its continuation: P takes D's right neighbour and D leaves the
    // column. If there was no such row, P still points to T, which is what the later comparison
    // tests.
    if (p && p->down) {
      CElement* d = p->down;
      p->right = d->right;
      TakeOutKopElement(d);
      AttachNeighbours(p);
    }
    CElement* r = t->right;
    r->left = r->down;
    TakeOutKopElement(r);
    result = p ? p->right : nullptr;
    if (p && p->right == t) {
      // Nothing took the coil's place in P's row: the coil leaves alone.
      t->right = nullptr;
      UnlinkSides(t, kKopSideAll);
      result = p->right;
    }
    // P without lower rows is no branch point any more. result was read from P's right link
    // beforehand and so stays usable.
    if (p && !p->down) {
      if (result == p) result = nullptr;
      TakeOutKopElement(p);
    }
    ReleaseKopElement(t);
    return result;
  }
  // A coil without a right neighbour goes together with the element in front of it and the one it
  // hangs from. If the entry above P is then alone in its column, it is dissolved too, after its
  // right neighbour was noted as the answer.
  CElement* p = t->left;
  CElement* u = t->up;
  CElement* pu = p ? p->up : nullptr;
  if (p) TakeOutKopElement(p);
  if (u) TakeOutKopElement(u);
  TakeOutKopElement(t);
  if (pu && !pu->IsDeleted()) {
    result = pu->right;
    if (!pu->up && !pu->down) TakeOutKopElement(pu);
  }
  return result;
}

}  // namespace

// ---- judging ---------------------------------------------------------------------

CElement* CRmKopElementStrategy::StandsFor(CElement* element) {
  if (!element) return nullptr;
  CElement* owner = element->GetOwnerElement();
  return owner ? owner : element;
}

bool CRmKopElementStrategy::CanRemoveMany(const std::vector<CElement*>& selection) {
  // One removable entry is enough because RemoveSelection judges each entry again before touching
  // it. An empty selection answers false.
  for (CElement* e : selection)
    if (CanRemove(e)) return true;
  return false;
}

bool CRmKopElementStrategy::CanRemoveClose(CElement* c) {
  // Only the top of a column with at least two entries below is in question; anything else answers
  // true. RemoveClose replaces such a top by the first Close below it, so top, Close, open branch
  // is accepted, while top, Close, Close is refused.
  if (!IsKopClose(c) || c->up || !c->down || !c->down->down) return true;
  int closes = 0;
  KopWalkBudget budget;
  for (CElement* d = c->down; d && budget.Step(); d = d->down) {
    if (IsKopClose(d) && ++closes >= 2) return false;
  }
  return true;
}

bool CRmKopElementStrategy::KopCanRemoveElement(CElement* e) {
  if (!e || e->IsDeleted() || StructureLocked(e) || !HasKopNavigator(e)) return false;
  const LONG base = BaseTypeOf(e);
  switch (base) {
    case zemKOPStartElement:
      return false;
    case zemKOPOpenElement:
      // The top Open may go only if exactly one row hangs below it and that row holds nothing but
      // its open branch end.
      if (!e->up) {
        CElement* d = e->down;
        return d && !d->down && IsKopOpenBranch(d->right);
      }
      // A lower Open may go only while its row is empty, that is, directly followed by an open
      // branch end or an empty coil.
      return e->right && (e->right->ElementId() == zemKOPOpenBranchElement ||
                          e->right->ElementId() == zemTargetElementEMPTY);
    case zemKOPCloseElement:
      return CanRemoveClose(e);
    case zemKOPOpenBranchElement:
      return IsKopOpen(e->left);
    case zemTargetElement:
      return e->ElementId() != zemTargetElementEMPTY;
    case zemKOPConnectElement:
      return true;
    default:
      break;
  }
  if (!IsSeriesKind(base)) return false;
  CElement* l = e->left;
  CElement* r = e->right;
  CCondition* condition = e->Condition();
  // In a condition that is no clone, the element between the network's start and an Open stays if
  // the coil behind that Open has an up link or a right neighbour.
  if (condition && !condition->IsClone() && IsKopStart(l) && IsKopOpen(r) && IsKopTarget(r->right) &&
      (r->right->up || r->right->right))
    return false;
  // With both neighbours below other entries, the columns can be bridged around the row, so the
  // stricter tests that follow are not needed. Their order matters: each one assumes that those
  // before it did not answer.
  if (l && r && l->up && r->up) return true;
  if (!IsKopOpen(l)) return true;
  if (IsKopOpen(r)) return false;
  if (!IsKopClose(r)) return true;
  if (!IsKopOpenBranch(r->down)) return true;
  return IsRemovableBranchRow(l, r);
}

// ---- removing ----------------------------------------------------------------------

CElement* CRmKopElementStrategy::KopRemoveElement(CElement* e, CCondition* condition) {
  if (!e || e->IsDeleted() || StructureLocked(e) || (condition && condition->IsStructureLocked()))
    return nullptr;
  if (!HasKopNavigator(e)) return nullptr;
  switch (BaseTypeOf(e)) {
    case zemKOPOpenElement:
    case zemKOPOpenBranchElement:
      return RemoveOpen(e);
    case zemKOPCloseElement:
      return RemoveClose(e);
    case zemTargetElement:
      return RemoveTarget(e);
    case zemKOPConnectElement:
      return RemovePinWire(e, condition);
    case zemFunctionElement: {
      const std::vector<CElement*> pins = BoxInputPins(e);
      // The fed pins are cut from the last to the first, and their rows live on as open branches
      // beside the box. Only then does the box itself leave its row like any other series element.
      for (auto it = pins.rbegin(); it != pins.rend(); ++it)
        if (PinFeed(*it)) RemovePinWire(*it, condition);
      return RemoveSeries(e, condition);
    }
    default:
      break;
  }
  if (!IsSeriesKind(BaseTypeOf(e))) return nullptr;
  return RemoveSeries(e, condition);
}

CElement* CRmKopElementStrategy::RemoveClose(CElement* c) {
  if (!c) return nullptr;
  CElement* x = c;
  // A column top is not itself the end of a lower branch, so the work starts at the first Close
  // below it, or at the column's bottom if there is none.
  if (!c->up && c->down && CanRemoveClose(c)) {
    x = nullptr;
    KopWalkBudget below;
    for (CElement* d = c->down; d && below.Step(); d = d->down) {
      if (IsKopClose(d)) {
        x = d;
        break;
      }
    }
    if (!x) x = ColumnBottom(c);
    if (!x) return c;
  }
  KopWalkBudget budget;
  do {
    // Each round moves the part of the column from B downwards under F and continues with Y, the
    // entry that stood above B. The loop ends when no branch start or joining point is found, when
    // Y is dissolved, or when Y is no open branch.
    CElement* b = FindBranchStart(x);
    // X becomes an open branch end; the column's top too once no Close is
    // left in it.
    if (IsKopClose(x)) x->SetElementId(zemKOPOpenBranchElement);
    if (CElement* top = ColumnTop(x)) {
      bool closeLeft = false;
      KopWalkBudget column;
      for (CElement* d = top->down; d && column.Step(); d = d->down)
        if (IsKopClose(d)) closeLeft = true;
      if (!closeLeft && IsKopClose(top)) top->SetElementId(zemKOPOpenBranchElement);
    }
    if (!b) break;
    CElement* v = nullptr;
    KopWalkBudget down;
    for (CElement* w = x; w && down.Step(); w = w->down) {
      if (IsKopOpenBranch(w)) {
        v = w;
      } else if (!w->down) {
        break;
      }
    }
    CElement* s = RowFirst(b);
    CElement* f = FindReattachPoint(s, x);
    if (!f || f == x) break;
    // F's old lower neighbour is noted because B takes its place below F.
    CElement* fd = f->down;
    CElement* y = b->up;
    if (!y || y == f) break;
    // Y may be taken out below, and its right link would be lost with it.
    CElement* pinAfterY = IsKopPin(y->right) ? y->right : nullptr;
    // The column segment from B moves under F; F's former lower entries
    // hang below the segment's lowest open branch.
    b->up = nullptr;
    y->down = nullptr;
    b->up = f;
    AttachNeighbours(b);
    if (v && v != fd) {
      v->down = fd;
      AttachNeighbours(v);
    }
    x = y;
    if (x->right && IsKopRowEnd(x)) {
      // Nothing hangs from Y any more, so this former column top is only a link in the row and
      // goes.
      if (!x->down) {
        CElement* next = x->right;
        const LONG nb = BaseTypeOf(next);
        if (nb == zemKOPContactElement || nb == zemKOPCompareElement || nb == zemKOPEdgeElementPos ||
            nb == zemFunctionElement)
          next->insertBeforeMark = 0;
        TakeOutKopElement(x);
        SyncPinFeed(pinAfterY);
        break;
      }
      if (!CloseBelow(x)) x->SetElementId(zemKOPOpenBranchElement);
    }
    SyncPinFeed(pinAfterY);
  } while (IsKopOpenBranch(x) && budget.Step());
  return c;
}

CElement* CRmKopElementStrategy::RemovePinWire(CElement* pin, CCondition* condition) {
  if (!IsKopPin(pin) || !pin->left) return nullptr;
  // F is the end of the feeding row and is noted before the pin's links are cut. If F already is
  // an open branch end it is reused; otherwise a new one is put behind it, in F's own condition
  // when none is passed.
  CElement* f = pin->left;
  CElement* box = PinBox(pin);
  UnlinkSides(pin, kKopSideAll);
  SetPinFeed(pin, nullptr);
  RenewPinOperand(pin);
  CElement* e = f;
  if (!IsKopOpenBranch(f)) {
    e = CreateOpenBranchElement(condition ? condition : f->Condition());
    if (!e) return nullptr;
    f->right = e;
    AttachNeighbours(f);
  }
  ReattachBranchEndAtBox(e, condition, box);
  return e;
}

void CRmKopElementStrategy::RehangAfterPinRowRemoval(CElement* pin, CElement* d, CCondition*) {
  CElement* box = PinBox(pin);
  if (!box) return;
  CElement* k = box->left;
  CElement* first = nullptr;
  CElement* last = nullptr;
  // Nothing moves unless the box is preceded by a row end, has no wired pin left, and a run of
  // open branches is found there.
  if (!IsKopRowEnd(k) || LastWiredPin(box) || !FindOpenBranchRun(k, &first, &last)) return;
  // Where the run goes: above the end of the row below the removed one, or
  // behind the element in front of the box row's end.
  CElement* above = nullptr;  // the run hangs below this element
  CElement* under = nullptr;  // and this one below the run
  if (d) {
    CElement* z = RowLast(d);
    // The run is inserted directly above Z, so Z and the entries under it stay below the run.
    if (IsKopRowEnd(z)) {
      above = z->up;
      under = z;
    } else if (IsKopPin(z)) {
      CElement* zBox = PinBox(z);
      if (!zBox) return;
      above = NewKopStructural(box->Condition(), zemKOPOpenBranchElement);
      if (!above) return;
      above->left = zBox->left;
      above->right = zBox;
      AttachNeighbours(above);
    } else {
      return;
    }
  } else {
    CElement* v = ElementBeforeRowEnd(RowLast(box));
    if (!v) return;
    // An existing row end is extended at its column's bottom. Otherwise a new open branch is put
    // into the row, in front of a pin or behind another element, and the run hangs from that.
    if (IsKopRowEnd(v)) {
      above = ColumnBottom(v);
    } else {
      above = NewKopStructural(box->Condition(), zemKOPOpenBranchElement);
      if (!above) return;
      if (IsKopPin(v)) {
        above->left = v->left;
        above->right = v;
      } else {
        above->left = v;
        above->right = v->right;
      }
      AttachNeighbours(above);
      SyncPinFeed(above->right);
    }
  }
  // Cut the run from the column above it; the open-branch element it hung
  // from goes.
  if (first->up) {
    first->up->down = nullptr;
    first->up = nullptr;
  }
  if (IsKopOpenBranch(k)) TakeOutKopElement(k);
  // The chosen element can be K itself, which was taken out just above, so this is tested before
  // the run is linked to it.
  if (!above || above->IsDeleted()) return;
  first->up = above;
  above->down = first;
  // above had either under or nothing below it, so overwriting its down link loses no entry.
  last->down = under;
  if (under) under->up = last;
}

// ---- the command -------------------------------------------------------------------

bool IsMainKopTarget(const CElement* target) { return IsKopTarget(target) && !target->up && !target->right; }

CElement* EmptyKopTarget(CElement* target) {
  CCondition* condition = target ? target->Condition() : nullptr;
  if (!condition) return nullptr;
  tk::com::ComPtr<CSimpleObject> coil;
  // The new coil is fully made and adopted before a link is changed, so a failure up to there
  // leaves the old coil in place.
  if (FAILED(tk::com::CreateComObject(&coil, static_cast<LONG>(zemTargetElementEMPTY)))) return nullptr;
  coil->SetCondition(condition);
  if (!coil->InitFromType(zemTargetElementEMPTY)) return nullptr;
  CElement* empty = condition->AdoptElement(coil->GetUnknown());
  if (!empty) return nullptr;
  empty->left = target->left;
  empty->right = target->right;
  empty->up = target->up;
  empty->down = target->down;
  // The four links were copied one way only; this turns the neighbours to the new coil, after
  // which the old one can be cleared.
  AttachNeighbours(empty);
  ClearKopElement(target);
  return empty;
}

CCmdRemoveKopElements::CCmdRemoveKopElements(CCondition* condition, LONG origin,
                                             std::vector<CElement*> selection)
    : CCmdZem(condition, origin), selection_(std::move(selection)), single_(selection_.size() == 1) {
  // A single element reports its own id as deleted; a selection reports
  // what it removes.
  if (single_ && selection_.front() && selection_.front()->Id() != 0)
    RecordDeletedId(selection_.front()->Id());
  SetCheckAfter(false);
}

std::string CCmdRemoveKopElements::GetDescription() const {
  // Cut, moved away by drag and drop, deleted.
  if (single_) {
    if (Origin() == 1) return CommandText(820, "KOP-Element ausschneiden");
    return Origin() == 2 ? CommandText(879, "KOP-Element löschen") : CommandText(720, "KOP-Element löschen");
  }
  if (Origin() == 1) return CommandText(861, "KOP-Elemente ausschneiden");
  return Origin() == 2 ? CommandText(881, "KOP-Elemente löschen") : CommandText(761, "KOP-Elemente löschen");
}

// The single case judges the element that the entry stands for, so a selected operand is judged by
// its owner.
bool CCmdRemoveKopElements::CanExecute() {
  if (single_) return CRmKopElementStrategy::CanRemove(selection_.front());
  return CRmKopElementStrategy::CanRemoveMany(selection_);
}

void CCmdRemoveKopElements::DoExecute() {
  if (selection_.empty()) {
    SetElement(nullptr);
  } else if (single_) {
    RemoveOne(selection_.front());
  } else {
    RemoveSelection();
  }
  // The pointers may refer to removed elements by now, so they are dropped; a further call would
  // take the empty path and clear the current element.
  selection_.clear();
  if (CElement* result = ElementOf(Element()); result && result->IsDeleted()) SetElement(nullptr);
}

void CCmdRemoveKopElements::RemoveOne(CElement* element) {
  CElement* result = CRmKopElementStrategy::KopRemoveElement(element, condition_);
  SetElement(result && !result->IsDeleted() ? result->Face() : nullptr);
}

void CCmdRemoveKopElements::RemoveSelection() {
  CElement* result = nullptr;
  // take answers true when an entry is finished with, whether or not it was removed. An entry
  // answered with false stays for a later pass.
  const auto removeIf = [&](auto&& take) {
    for (auto it = selection_.begin(); it != selection_.end();) {
      CElement* x = *it;
      if (!take(x)) {
        ++it;
        continue;
      }
      it = selection_.erase(it);
    }
  };
  // Contacts, boxes and coils, in selection order.
  removeIf([&](CElement* x) {
    const LONG base = BaseTypeOf(x);
    if (base != zemOperandElement && !IsSeriesKind(base) && base != zemTargetElement) return false;
    CElement* e = CRmKopElementStrategy::StandsFor(x);
    // An earlier removal can delete neighbours or change what is allowed, so each entry is judged
    // at its turn and silently dropped if it no longer qualifies.
    if (x->IsDeleted() || !e || e->IsDeleted() || !CRmKopElementStrategy::KopCanRemoveElement(e)) return true;
    if (e->Id() != 0) RecordDeletedId(e->Id());
    if (IsMainKopTarget(e))
      EmptyKopTarget(e);
    else
      result = CRmKopElementStrategy::KopRemoveElement(e, condition_);
    return true;
  });
  // Opens and open branches, then closes.
  for (const LONG kind : {0, 1}) {
    removeIf([&](CElement* x) {
      const LONG base = BaseTypeOf(x);
      const bool match = kind == 0 ? base == zemKOPOpenElement || base == zemKOPOpenBranchElement
                                   : base == zemKOPCloseElement;
      if (!match) return false;
      if (!x->IsDeleted() && CRmKopElementStrategy::KopCanRemoveElement(x))
        result = CRmKopElementStrategy::KopRemoveElement(x, condition_);
      return true;
    });
  }
  selection_.clear();
  // result holds the answer of the last KopRemoveElement call, even if that was null; emptying the
  // main coil does not change it.
  SetElement(result && !result->IsDeleted() ? result->Face() : nullptr);
}

}  // namespace zem
