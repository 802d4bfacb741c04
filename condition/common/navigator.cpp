/*
 * Computes where a key press leads from a given element, without selecting anything. Each public
 * move rejects null and then branches by the host's drawing mode to the LAD walks here or to the
 * FBD rules of a derived class. LAD walks combine element links with the drawing, because rows are
 * linked but stacked rows may be related only by position. The operand moves instead use the
 * host's registration order and wrap around at its ends. Loops over links or figures are bounded
 * by kWalkLimit.
 */
#include "condition/common/navigator.h"

#include <algorithm>

namespace pel {

using tk::com::ComPtr;
using tk::com::IsSameObject;

namespace {

// Element types both families number alike.
constexpr LONG kNavOperand = 1;
constexpr LONG kNavStart = 5;
constexpr LONG kNavOpen = 6;
constexpr LONG kNavClose = 7;
constexpr LONG kNavOpenBranch = 9;

}  // namespace

CNavigator::CNavigator(INavigatorHost& host, const IElementAccess& access, LadNavRules rules)
    : host_(host), access_(access), rules_(rules) {}

ComPtr<IUnknown> CNavigator::EditableOperand(IUnknown* e) {
  if (!e) return nullptr;
  return IsFbd() ? FbdOperandOf(e) : LadOperandOf(e);
}

ComPtr<IUnknown> CNavigator::Owner(IUnknown* e) {
  if (!e || TypeOf(e) != kNavOperand) return nullptr;
  return access_.OwnerOf(e);
}

ComPtr<IUnknown> CNavigator::LeftOf(IUnknown* e) {
  if (!e) return nullptr;
  return IsFbd() ? FbdLeft(e) : LadLeft(e);
}

ComPtr<IUnknown> CNavigator::RightOf(IUnknown* e) {
  if (!e) return nullptr;
  return IsFbd() ? FbdRight(e) : LadRight(e);
}

ComPtr<IUnknown> CNavigator::Above(IUnknown* e) {
  if (!e) return nullptr;
  return IsFbd() ? FbdUp(e) : LadUp(e);
}

ComPtr<IUnknown> CNavigator::Below(IUnknown* e) {
  if (!e) return nullptr;
  return IsFbd() ? FbdDown(e) : LadDown(e);
}

// In LAD, climbs to the topmost row if the family wants that, then walks left. c trails x by one
// step, so the start element itself is not the answer: in the row start, A, B, Home from B gives
// A. If the walk begins on the start element, that element is returned.
ComPtr<IUnknown> CNavigator::HomeTarget(IUnknown* e) {
  if (!e) return nullptr;
  if (IsFbd()) return FbdHome(e);
  ComPtr<IUnknown> c = LadAnchor(e);
  if (c && LadClimbs(c.Get())) c = LadTopmost(c.Get());
  ComPtr<IUnknown> x = c;
  for (int i = 0; x && TypeOf(x.Get()) != kNavStart && i < kWalkLimit; ++i) {
    c = x;
    x = LadRowStep(x.Get(), false);
  }
  return c;
}

ComPtr<IUnknown> CNavigator::EndTarget(IUnknown* e) {
  if (!e) return nullptr;
  if (IsFbd()) return FbdEnd(e);
  // A coil is already the end of its row, so the family rule decides at once, before the climb
  // could lead to another row.
  if (TypeOf(e) == rules_.coil) return rules_.endOnCoilIsNone ? nullptr : ComPtr<IUnknown>(e);
  ComPtr<IUnknown> c = LadAnchor(e);
  if (c && LadClimbs(c.Get())) c = LadTopmost(c.Get());
  ComPtr<IUnknown> x = c;
  // The walk ends where no step to the right is left, and c keeps the last element reached. In the
  // row A, B, coil it gives the coil, since LadRight does not go beyond one.
  for (int i = 0; x && i < kWalkLimit; ++i) {
    c = x;
    x = LadRowStep(x.Get(), true);
  }
  return c;
}

ComPtr<IUnknown> CNavigator::RangeStart(IUnknown* e) {
  if (!e) return nullptr;
  return IsFbd() ? FbdHome(e) : LadRange(e, false);
}

ComPtr<IUnknown> CNavigator::RangeEnd(IUnknown* e) {
  if (!e) return nullptr;
  return IsFbd() ? FbdEnd(e) : LadRange(e, true);
}

// ---- LAD ----------------------------------------------------------------------------

ComPtr<IUnknown> CNavigator::LadStep(IUnknown* e, LadLink link) {
  // At most one open-branch point is passed per step. One that has an upper link is a real stop
  // and is returned.
  ComPtr<IUnknown> next = access_.Neighbour(e, link);
  // A row passes an open-branch column at a point without an upper link.
  if (next && TypeOf(next.Get()) == kNavOpenBranch && !access_.Neighbour(next.Get(), LadLink::up))
    next = access_.Neighbour(next.Get(), link);
  return next;
}

ComPtr<IUnknown> CNavigator::LadLeft(IUnknown* e) { return LadStep(e, LadLink::left); }

// A branch of a nested block ends at an open (close) without a link out of
// the block: the row walk goes on from the top of that stack, so that Home
// and End reach the rail and the coil from any branch, whatever lies above
// an element in the drawing.
ComPtr<IUnknown> CNavigator::LadRowStep(IUnknown* e, bool right) {
  ComPtr<IUnknown> next = right ? LadRight(e) : LadLeft(e);
  // Only a walk that got stuck on the block's edge in its own direction goes on: a close when
  // walking right, an open when walking left. Anywhere else null means the end of the row.
  if (next || TypeOf(e) != (right ? kNavClose : kNavOpen)) return next;
  ComPtr<IUnknown> top(e);
  for (int i = 0; i < kWalkLimit; ++i) {
    ComPtr<IUnknown> up = access_.Neighbour(top.Get(), LadLink::up);
    if (!up) break;
    top = up;
  }
  // Without an upper link e is itself the top of its stack, and its step has already failed.
  if (IsSameObject(top.Get(), e)) return nullptr;
  return right ? LadRight(top.Get()) : LadLeft(top.Get());
}

ComPtr<IUnknown> CNavigator::LadRight(IUnknown* e) {
  // The coil ends a row for right moves, whatever links it may have. End and the series walk rely
  // on this to stop.
  if (TypeOf(e) == rules_.coil) return nullptr;
  return LadStep(e, LadLink::right);
}

ComPtr<IUnknown> CNavigator::LadUp(IUnknown* e) { return LadVertical(e, true); }
ComPtr<IUnknown> CNavigator::LadDown(IUnknown* e) { return LadVertical(e, false); }

ComPtr<IUnknown> CNavigator::LadVertical(IUnknown* e, bool up) {
  const LONG type = TypeOf(e);
  if (rules_.noVerticalFromCoil && type == rules_.coil) return nullptr;
  // The link chain is followed only to look for a close; other elements on it are skipped, not
  // returned. If the chain ends without one, the drawing decides, as it does straight away for an
  // open-branch point.
  if (type != kNavOpenBranch) {
    const LadLink link = up ? LadLink::up : LadLink::down;
    ComPtr<IUnknown> c = access_.Neighbour(e, link);
    for (int i = 0; c && i < kWalkLimit; ++i) {
      if (TypeOf(c.Get()) == kNavClose) return c;
      c = access_.Neighbour(c.Get(), link);
    }
  }
  return DrawnNeighbour(e, up);
}

// Goes from element to figure, to the neighbouring figure, and back to an element through access_,
// so the result is an element rather than a drawing object.
ComPtr<IUnknown> CNavigator::DrawnNeighbour(IUnknown* e, bool up) {
  CGraphic* graphic = host_.NavigationGraphic();
  if (!graphic || !e) return nullptr;
  const CGraphicObj* figure = graphic->FigureOf(e);
  if (!figure) return nullptr;
  const CGraphicObj* next = up ? graphic->FigureAbove(figure) : graphic->FigureBelow(figure);
  if (!next || !next->Element()) return nullptr;
  return access_.ElementOf(next->Element());
}

ComPtr<IUnknown> CNavigator::LadTopmost(IUnknown* e) {
  ComPtr<IUnknown> c(e);
  for (int i = 0; i < kWalkLimit; ++i) {
    ComPtr<IUnknown> above = DrawnNeighbour(c.Get(), true);
    if (!above) break;
    c = above;
  }
  return c;
}

// Walks within one series and stops before an open, a close or the outer end of the row. In the
// series open, A, B, close, the range end from A is B. From B the walk stops at once, so
// rangeAnswersStop chooses between the close and B. Running out of links is a separate case with
// its own rule.
ComPtr<IUnknown> CNavigator::LadRange(IUnknown* e, bool toEnd) {
  ComPtr<IUnknown> c = LadAnchor(e);
  if (!c) return nullptr;
  const LONG last = toEnd ? rules_.coil : kNavStart;
  bool moved = false;
  for (int i = 0; i < kWalkLimit; ++i) {
    ComPtr<IUnknown> n = toEnd ? LadRight(c.Get()) : LadLeft(c.Get());
    if (!n) return rules_.rangeRunOutIsNone ? nullptr : c;
    const LONG type = TypeOf(n.Get());
    if (type == kNavOpen || type == kNavClose || type == last)
      return moved || !rules_.rangeAnswersStop ? c : n;
    c = n;
    moved = true;
  }
  return c;
}

// ---- FBD ----------------------------------------------------------------------------

ComPtr<IUnknown> CNavigator::FbdEnd(IUnknown* e) {
  // Each kind of element has one way forward: an operand to its owner, a pin to its box, a box to
  // the pin its output feeds. The last element reached is the answer, so a box that feeds nothing
  // returns itself.
  ComPtr<IUnknown> c(e);
  for (int i = 0; i < kWalkLimit; ++i) {
    ComPtr<IUnknown> next;
    if (TypeOf(c.Get()) == kNavOperand)
      next = access_.OwnerOf(c.Get());
    else if (IsFbdPin(c.Get()))
      next = FbdLeadsTo(c.Get());
    else
      next = FbdOutput(c.Get());
    if (!next) break;
    c = next;
  }
  return c;
}

// ---- the operand order --------------------------------------------------------------

std::vector<IUnknown*> CNavigator::OperandOrder() {
  // The pointers are borrowed from the host's list and hold no reference, so the order must not be
  // kept across a change of that list.
  std::vector<IUnknown*> order;
  for (const auto& operand : host_.RegisteredOperands()) order.push_back(operand.Get());
  // An FBD drawing meets its operands from the output back to the inputs.
  if (IsFbd()) std::reverse(order.begin(), order.end());
  return order;
}

ComPtr<IUnknown> CNavigator::NextOperand(IUnknown* e) {
  const std::vector<IUnknown*> order = OperandOrder();
  if (order.empty() || !e) return nullptr;
  // Objects are compared by identity, not by pointer, since one object can have different
  // interface pointers. With operands a, b, c the next after c is a.
  for (std::size_t i = 0; i < order.size(); ++i)
    if (IsSameObject(order[i], e)) return ComPtr<IUnknown>(order[i + 1 < order.size() ? i + 1 : 0]);
  return ComPtr<IUnknown>(order.front());
}

ComPtr<IUnknown> CNavigator::PreviousOperand(IUnknown* e) {
  const std::vector<IUnknown*> order = OperandOrder();
  if (order.empty() || !e) return nullptr;
  // Searches from the back; the wrap leads from the first entry to the last. An element outside
  // the order also gets the last entry.
  for (std::size_t i = order.size(); i-- > 0;)
    if (IsSameObject(order[i], e)) return ComPtr<IUnknown>(order[i > 0 ? i - 1 : order.size() - 1]);
  return ComPtr<IUnknown>(order.back());
}

ComPtr<IUnknown> CNavigator::NextIncorrectOperand(IUnknown* e) {
  const std::vector<IUnknown*> order = OperandOrder();
  const std::size_t n = order.size();
  std::size_t from = 0;
  std::size_t count = n;
  if (e) {
    for (std::size_t i = 0; i < n; ++i)
      if (IsSameObject(order[i], e)) {
        // With four entries and e at index 2, from is 3 and count is 3, so indexes 3, 0 and 1 are
        // tried. If e is not found, all entries are tried from index 0. An empty order gives count
        // 0, so the modulo by n is never reached.
        from = i + 1;
        count = n - 1;  // up to e, without it
        break;
      }
  }
  for (std::size_t k = 0; k < count; ++k) {
    IUnknown* candidate = order[(from + k) % n];
    if (candidate && !access_.OperandFlagOf(candidate, OperandFlag::correct))
      return ComPtr<IUnknown>(candidate);
  }
  return nullptr;
}

}  // namespace pel
