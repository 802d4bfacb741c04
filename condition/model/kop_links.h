// The link model of a LAD network: the primitives every structural change
// rests on (attach a element's neighbours back to it, take it out of its
// chains), the linking of a new element at a position, and the bounded walks
// along rows and columns that the branch and removal rules use.
//
// Links are plain pointers (the condition owns every element); each
// operation here leaves them symmetric: A.right == B exactly when
// B.left == A, and A.down == B exactly when B.up == A. The one exception is
// a box pin, whose up link names its box while the box links down to
// nothing.
#pragma once

#include "condition/model/element.h"

namespace zem {

class CCondition;

// Sides of an element for UnlinkSides.
enum KopSide : LONG {
  kKopSideLeft = 1,
  kKopSideRight = 2,
  kKopSideUp = 4,
  kKopSideDown = 8,
  kKopSideAll = 15,
};

// Most steps any walk over links takes; a walk that would take more (a
// network whose links run in a circle) gives up and answers "none".
inline constexpr int kMaxKopWalk = 1 << 20;

// Whether the element has the four LAD links (a LAD element, not an
// operand or an FBD element).
bool HasKopNavigator(const CElement* e);
// The base type of an element, or -1 for none.
LONG BaseTypeOf(const CElement* e);
inline bool IsKopBase(const CElement* e, LONG base) { return e && BaseTypeOf(e) == base; }

// ---- link primitives ----
// Makes every neighbour of `e` point back at it (up.down, down.up,
// left.right and right.left become `e`, for each link that is set).
void AttachNeighbours(CElement* e);
// Takes `e` out of the chains named by `mask` (KopSide bits) and bridges
// its neighbours there; kKopSideAll takes it out of everything.
void UnlinkSides(CElement* e, LONG mask);
// COM identity of two interface pointers (two nulls are the same object).
bool IsSameObject(IUnknown* a, IUnknown* b);

// ---- linking a new element ----
// Links `newElement` into the network at `position` (behind it, or in front
// of it when the position's insert-before mark is set; at a pin: as the end
// of the pin's feeding row).
void KopLinkElement(CElement* newElement, CElement* position);
// Links `newElement` (the end of its row) to an unwired box pin: the row
// becomes the pin's feeding row, hanging in the open column at the start of
// the box's row. Answers the pin.
CElement* LinkToFreePin(CElement* newElement, CElement* pin);

// ---- bounded walks (null when the walk does not end) ----
CElement* ColumnTop(CElement* e);
CElement* ColumnBottom(CElement* e);
CElement* RowFirst(CElement* e);
CElement* RowLast(CElement* e);
// The first element of the row; past the start element when the row begins
// with it.
CElement* RowFirstPastStart(CElement* e);
// `to` is `from` or reached from it by right links.
bool ReachesRightward(const CElement* from, const CElement* to);
// `to` is `from` or reached from it by down links.
bool ReachesDownward(const CElement* from, const CElement* to);

// ---- element lifetime inside a running change ----
// Marks `e` deleted and lets the condition drop it (its links are cleared
// without bridging; everything to its right in its row goes with it).
void ReleaseKopElement(CElement* e);
// UnlinkSides(kKopSideAll), then ReleaseKopElement: `e` leaves alone.
void TakeOutKopElement(CElement* e);
// Clears the four links without bridging, then ReleaseKopElement.
void ClearKopElement(CElement* e);

}  // namespace zem
