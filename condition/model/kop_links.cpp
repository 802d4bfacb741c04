/*
 * Maintains the left, right, up and down links of LAD elements and answers questions about rows
 * and columns. Removal comes in two forms: TakeOutKopElement closes the gap among the neighbours
 * first, ClearKopElement just drops the element's own links, and both end in ReleaseKopElement.
 * All walks stop after kMaxKopWalk steps, so links that run in a circle cannot hang the caller.
 */
#include "condition/model/kop_links.h"

#include "condition/model/condition.h"
#include "platform/base/not_built.h"

namespace zem {

bool HasKopNavigator(const CElement* e) {
  if (!e) return false;
  void* raw = nullptr;
  IUnknown* unknown = const_cast<CElement*>(e)->Unknown();
  if (!unknown || FAILED(unknown->QueryInterface(IKopNavigator::iid, &raw)) || !raw) return false;
  // A successful query added a reference; only the answer is wanted, so it is given back at once.
  static_cast<IUnknown*>(raw)->Release();
  return true;
}

// -1 cannot collide with a base type, because zemUndefinedElement is 0.
LONG BaseTypeOf(const CElement* e) { return e ? static_cast<LONG>(e->GetBaseType()) : -1; }

// Set the links of `e` itself first: they are the input here, and sides that are null are skipped.
void AttachNeighbours(CElement* e) {
  if (!e) return;
  if (e->up) e->up->down = e;
  if (e->down) e->down->up = e;
  if (e->left) e->left->right = e;
  if (e->right) e->right->left = e;
}

// Each bit repairs one neighbour only, so closing a gap takes both bits of the axis. In the row A,
// B, C, unlinking B with left and right (1 | 2 = 3) sets C.left to A and A.right to C, then clears
// B's two links.
void UnlinkSides(CElement* e, LONG mask) {
  if (!e) return;
  if (e->up && (mask & kKopSideUp)) e->up->down = e->down;
  if (e->down && (mask & kKopSideDown)) e->down->up = e->up;
  if (e->right && (mask & kKopSideRight)) e->right->left = e->left;
  if (e->left && (mask & kKopSideLeft)) e->left->right = e->right;
  // Clearing waits until all bridging is done, because the lines above still read the opposite
  // links of `e`.
  if (mask & kKopSideUp) e->up = nullptr;
  if (mask & kKopSideDown) e->down = nullptr;
  if (mask & kKopSideRight) e->right = nullptr;
  if (mask & kKopSideLeft) e->left = nullptr;
}

// COM guarantees a stable pointer only for IUnknown; two other interface pointers of one object
// may differ. Hence both sides are queried for it before comparing, and a failed query counts as
// "not the same".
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
// The link is a template argument, so one loop serves all four directions.
template <CElement* CElement::*link>
CElement* Follow(CElement* e) {
  if (!e) return nullptr;
  // Pass n looks at the element n links away, so an end up to 1048575 links off is found; anything
  // longer, or a circle, falls through to null.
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

// For a row start, A, B the answer is A from any of the three. It is null when the start element
// stands alone or the walk to the left did not end.
CElement* RowFirstPastStart(CElement* e) {
  CElement* first = RowFirst(e);
  if (IsKopBase(first, zemKOPStartElement)) return first->right;
  return first;
}

// An element reaches itself. A null `to` is never found, and running out of steps also answers
// false.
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

// The condition is fetched before the element is marked, and the release comes last. Callers
// should not use `e` afterwards.
void ReleaseKopElement(CElement* e) {
  if (!e) return;
  CCondition* condition = e->Condition();
  e->SetDeleted(true);
  if (condition) condition->ReleaseElement(e);
}

// Unlinking has to come first, since the bridging reads links that cannot be relied on after the
// release.
void TakeOutKopElement(CElement* e) {
  if (!e) return;
  UnlinkSides(e, kKopSideAll);
  ReleaseKopElement(e);
}

// Neighbours that still name `e` are not changed here, so relink or remove them as well. With
// `right` already null, the release finds no row behind `e` to take along.
void ClearKopElement(CElement* e) {
  if (!e) return;
  e->left = e->right = e->up = e->down = nullptr;
  ReleaseKopElement(e);
}

void KopLinkElement(CElement*, CElement*) { NotBuilt("Linking LAD elements"); }

CElement* LinkToFreePin(CElement*, CElement*) { NotBuilt("Linking to a box pin"); }

}  // namespace zem
