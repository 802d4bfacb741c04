/*
 * Turns a key press in a condition control into a move, and the move into the element it leads to.
 * A virtual-key code becomes a NavKey, NavKeyMoveFor picks a NavMove from the key, the modifiers
 * and the context, and Go hands that move to one virtual method. COperandOrder answers from the
 * element's type and owner or from its operand list, which Assign has to fill for the current
 * drawing first. The moves over the network end in NetworkMovesNotBuilt here, so a derived class
 * must override them before those keys can lead anywhere.
 */
#include "condition/common/key_navigator.h"

#include <algorithm>

#include "platform/base/not_built.h"
#include "platform/com/unknown.h"

namespace pel {

using tk::com::ComPtr;

namespace {
// The TypeOf value of an operand; EditableOperand and Owner both branch on it.
constexpr LONG kOperandType = 1;
// The noreturn mark lets methods with a Target result end in this call without a return statement.
[[noreturn]] void NetworkMovesNotBuilt() { NotBuilt("the keyboard moves over a condition network"); }
}  // namespace

// The element is passed on unchecked, so each answering method has to deal with null itself.
IKeyNavigator::Target IKeyNavigator::Go(NavMove move, IUnknown* e) {
  switch (move) {
    case NavMove::none:
      return nullptr;
    case NavMove::operandOf:
      return EditableOperand(e);
    case NavMove::owner:
      return Owner(e);
    case NavMove::left:
      return LeftOf(e);
    case NavMove::right:
      return RightOf(e);
    case NavMove::up:
      return Above(e);
    case NavMove::down:
      return Below(e);
    case NavMove::home:
      return HomeTarget(e);
    case NavMove::end:
      return EndTarget(e);
    case NavMove::rangeStart:
      return RangeStart(e);
    case NavMove::rangeEnd:
      return RangeEnd(e);
    case NavMove::nextOperand:
      return NextOperand(e);
    case NavMove::previousOperand:
      return PreviousOperand(e);
    case NavMove::nextIncorrect:
      return NextIncorrectOperand(e);
  }
  // Each enumerator returns inside the switch, so only a value outside the enumeration gets here.
  return nullptr;
}

std::optional<NavKey> NavKeyOfVirtualKey(UINT vk) {
  switch (vk) {
    case 0x09:
      return NavKey::tab;
    case 0x0D:
      return NavKey::enter;
    case 0x1B:
      return NavKey::escape;
    case 0x23:
      return NavKey::end;
    case 0x24:
      return NavKey::home;
    case 0x25:
      return NavKey::left;
    case 0x26:
      return NavKey::up;
    case 0x27:
      return NavKey::right;
    case 0x28:
      return NavKey::down;
    default:
      return std::nullopt;
  }
}

// Two tables, one for single and one for multi-selection. The move starts as none, and a case that
// leaves it so makes the result nullopt, whatever edit or the keys were set to.
std::optional<NavKeyMove> NavKeyMoveFor(NavKey key, NavKeys keys, const NavKeyContext& c) {
  NavKeyMove m;
  m.keys = keys;
  const auto stepOperands = [&](bool backwards) {
    return backwards ? NavMove::previousOperand : NavMove::nextOperand;
  };
  if (!c.multi) {
    // One element at a time: every target is selected alone, an operand
    // with its editor open.
    m.edit = true;
    switch (key) {
      case NavKey::tab:
        // Shift+Tab on a version-3 operand gives previousOperand. In earlier versions Tab asks for
        // operandOf, which for an operand is the operand itself, so the focus stays.
        m.move = c.version3 && c.onOperand ? stepOperands(keys.shift) : NavMove::operandOf;
        break;
      case NavKey::enter:
        m.move = NavMove::operandOf;
        break;
      case NavKey::escape:
        m.move = c.onOperand ? NavMove::owner : NavMove::none;
        break;
      case NavKey::left:
        m.move = c.onOperand ? NavMove::none : NavMove::left;
        break;
      case NavKey::right:
        m.move = c.onOperand ? NavMove::none : NavMove::right;
        break;
      case NavKey::up:
        m.move = c.onOperand ? NavMove::nextOperand : NavMove::up;
        break;
      case NavKey::down:
        m.move = c.onOperand ? NavMove::previousOperand : NavMove::down;
        break;
      case NavKey::home:
      // Home and End have no move in this table; the move stays none and the caller gets nullopt.
      case NavKey::end:
        break;
    }
    if (m.move == NavMove::none) return std::nullopt;
    return m;
  }
  // Both modifiers are needed: Ctrl or Alt alone leaves the arrows with their ordinary moves.
  const bool ctrlAlt = keys.ctrl && keys.alt;
  switch (key) {
    case NavKey::tab:
      m.edit = true;
      if (c.version3)
        m.move = c.onOperand ? stepOperands(keys.shift) : NavMove::operandOf;
      else
        m.move = c.targetWithoutEdit ? NavMove::none : NavMove::operandOf;
      break;
    case NavKey::enter:
      m.edit = true;
      // Enter respects targetWithoutEdit in every version, while Tab checks it only before version
      // 3.
      m.move = c.targetWithoutEdit ? NavMove::none : NavMove::operandOf;
      break;
    case NavKey::escape:
      m.move = c.onOperand ? NavMove::owner : NavMove::none;
      break;
    case NavKey::home:
    case NavKey::end:
      if (key == NavKey::home)
        m.move = keys.shift ? NavMove::rangeStart : NavMove::home;
      else
        m.move = keys.shift ? NavMove::rangeEnd : NavMove::end;
      // Shift has already chosen the range end over the plain one, so it is taken out of the keys
      // left for the selection: Shift+Home yields rangeStart with shift false.
      m.keys.shift = false;
      break;
    case NavKey::left:
    case NavKey::right:
      if (!c.version3 && c.onOperand) break;
      if (ctrlAlt) {
        m.move = key == NavKey::left ? NavMove::rangeStart : NavMove::rangeEnd;
        // Ctrl is spent on choosing the range end; Alt and Shift are passed on as they were
        // pressed.
        m.keys.ctrl = false;
      } else {
        m.move = key == NavKey::left ? NavMove::left : NavMove::right;
      }
      break;
    case NavKey::up:
    case NavKey::down:
      // Off an operand, Ctrl+Alt with Up or Down matches neither branch and so gives no move.
      if (c.onOperand) {
        m.move = key == NavKey::up ? NavMove::nextOperand : NavMove::previousOperand;
        m.edit = true;
      } else if (!ctrlAlt) {
        m.move = key == NavKey::up ? NavMove::up : NavMove::down;
      }
      break;
  }
  if (m.move == NavMove::none) return std::nullopt;
  return m;
}

// Replaces the whole order. With reversed set, operands a, b, c are kept as c, b, a, and
// NextOperand then steps from c to b.
void COperandOrder::Assign(const std::vector<ComPtr<IUnknown>>& operands, bool reversed) {
  operands_.assign(operands.begin(), operands.end());
  if (reversed) std::reverse(operands_.begin(), operands_.end());
}

// A linear search by COM identity, since one object can be reached through different interface
// pointers. Null entries are skipped, and a null or unknown element gives -1.
long COperandOrder::IndexOf(IUnknown* element) const {
  if (!element) return -1;
  for (std::size_t i = 0; i < operands_.size(); ++i)
    if (operands_[i] && tk::com::IsSameObject(operands_[i].Get(), element)) return static_cast<long>(i);
  return -1;
}

COperandOrder::Target COperandOrder::EditableOperand(IUnknown* element) {
  if (!element) return nullptr;
  if (access_.TypeOf(element) == kOperandType) return ComPtr<IUnknown>(element);
  NetworkMovesNotBuilt();
}

COperandOrder::Target COperandOrder::Owner(IUnknown* element) {
  if (!element || access_.TypeOf(element) != kOperandType) return nullptr;
  return access_.OwnerOf(element);
}

COperandOrder::Target COperandOrder::NextOperand(IUnknown* element) {
  if (!element || operands_.empty()) return nullptr;
  const long i = IndexOf(element);
  // With three operands, index 0 leads to 1 and index 2 wraps to the front. An element outside the
  // order has index -1 and starts at the front too.
  return i < 0 || i + 1 == static_cast<long>(operands_.size()) ? operands_.front() : operands_[i + 1];
}

COperandOrder::Target COperandOrder::PreviousOperand(IUnknown* element) {
  if (!element || operands_.empty()) return nullptr;
  const long i = IndexOf(element);
  // Index 0 wraps to the last operand, and -1 for an element outside the order ends there as well.
  return i <= 0 ? operands_.back() : operands_[i - 1];
}

// Unlike NextOperand, a null element is accepted: its index is -1, so the search covers the order
// from the start.
COperandOrder::Target COperandOrder::NextIncorrectOperand(IUnknown* element) {
  const long n = static_cast<long>(operands_.size());
  const long at = IndexOf(element);
  // From the entry after the element round to it; the whole order when the
  // element is not in it.
  const long first = at < 0 ? 0 : at + 1;
  // With four operands and the element at 1, first is 2 and count 3, so entries 2, 3 and 0 are
  // tried and the element itself is left out. An empty order gives count 0, which also keeps the
  // modulo below from dividing by zero.
  const long count = at < 0 ? n : n - 1;
  for (long k = 0; k < count; ++k) {
    const ComPtr<IUnknown>& candidate = operands_[(first + k) % n];
    if (candidate && !access_.OperandFlagOf(candidate.Get(), OperandFlag::correct)) return candidate;
  }
  return nullptr;
}

COperandOrder::Target COperandOrder::LeftOf(IUnknown*) { NetworkMovesNotBuilt(); }
COperandOrder::Target COperandOrder::RightOf(IUnknown*) { NetworkMovesNotBuilt(); }
COperandOrder::Target COperandOrder::Above(IUnknown*) { NetworkMovesNotBuilt(); }
COperandOrder::Target COperandOrder::Below(IUnknown*) { NetworkMovesNotBuilt(); }
COperandOrder::Target COperandOrder::HomeTarget(IUnknown*) { NetworkMovesNotBuilt(); }
COperandOrder::Target COperandOrder::EndTarget(IUnknown*) { NetworkMovesNotBuilt(); }
COperandOrder::Target COperandOrder::RangeStart(IUnknown*) { NetworkMovesNotBuilt(); }
COperandOrder::Target COperandOrder::RangeEnd(IUnknown*) { NetworkMovesNotBuilt(); }

}  // namespace pel
