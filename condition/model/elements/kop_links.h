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

#include <vector>

#include "condition/model/elements/element.h"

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
// Counts the steps of one walk; a walk that runs out of steps answers
// "none".
class KopWalkBudget {
 public:
  bool Step() { return ++steps_ <= kMaxKopWalk; }

 private:
  int steps_ = 0;
};

CElement* ColumnTop(CElement* e);
CElement* ColumnBottom(CElement* e);
// Hangs `lower` (and what hangs below it) below the bottom of the column of
// `member`.
inline void HangBelowColumn(CElement* member, CElement* lower) {
  CElement* bottom = lower ? ColumnBottom(member) : nullptr;
  if (!bottom) return;
  bottom->down = lower;
  lower->up = bottom;
}
CElement* RowFirst(CElement* e);
CElement* RowLast(CElement* e);
// The first element of the row; past the start element when the row begins
// with it.
CElement* RowFirstPastStart(CElement* e);
// `to` is `from` or reached from it by right links.
bool ReachesRightward(const CElement* from, const CElement* to);
// `to` is `from` or reached from it by down links.
bool ReachesDownward(const CElement* from, const CElement* to);
// `upper` lies strictly above `e` in e's column.
bool LiesAbove(const CElement* upper, const CElement* e);
// The next Open right of `e` in its row, or `stop` when that comes first;
// null at the row's end.
CElement* NextOpenRightOf(CElement* e, CElement* stop);

// ---- element kinds (by base type) ----
inline bool IsKopStart(const CElement* e) { return IsKopBase(e, zemKOPStartElement); }
inline bool IsKopOpen(const CElement* e) { return IsKopBase(e, zemKOPOpenElement); }
inline bool IsKopClose(const CElement* e) { return IsKopBase(e, zemKOPCloseElement); }
inline bool IsKopOpenBranch(const CElement* e) { return IsKopBase(e, zemKOPOpenBranchElement); }
inline bool IsKopTarget(const CElement* e) { return IsKopBase(e, zemTargetElement); }
inline bool IsKopBox(const CElement* e) { return IsKopBase(e, zemFunctionElement); }
inline bool IsKopPin(const CElement* e) { return IsKopBase(e, zemKOPConnectElement); }
// Close or open branch: an element that ends a branch row.
inline bool IsKopRowEnd(const CElement* e) { return IsKopClose(e) || IsKopOpenBranch(e); }

// ---- box pins ----
// A pin's box and its feeding element (the last element of its feeding row)
// are kept apart from its links; while the pin is wired, its left link is
// that element and its up link the box.
CElement* PinBox(CElement* pin);
CElement* PinFeed(CElement* pin);
void SetPinFeed(CElement* pin, CElement* feed);
// The input pins of a box, in order (none for other elements).
std::vector<CElement*> BoxInputPins(CElement* box);
// The pin's operand goes (it is fed by logic now), or a new one comes (the
// pin lost its feeding row).
void DropPinOperand(CElement* pin);
void RenewPinOperand(CElement* pin);

// ---- new elements ----
// A new start, open, close or open-branch element held by `condition`, not
// linked, without id; null when there is no condition.
CElement* NewKopStructural(CCondition* condition, LONG elementId);

// ---- element lifetime inside a running change ----
// Marks `e` deleted and lets the condition drop it (its links are cleared
// without bridging; everything to its right in its row goes with it).
void ReleaseKopElement(CElement* e);
// UnlinkSides(kKopSideAll), then ReleaseKopElement: `e` leaves alone.
void TakeOutKopElement(CElement* e);
// Clears the four links without bridging, then ReleaseKopElement.
void ClearKopElement(CElement* e);

}  // namespace zem
