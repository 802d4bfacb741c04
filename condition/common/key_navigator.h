// Where the keys of a condition control lead from the element with the
// keyboard focus: the key table (which move a key asks for in each
// behaviour and control version) and the navigator that answers the moves.
// The operand order (the editable operands of the current
// drawing, in which Tab and the editor's keys step) is kept here; the moves
// over the network come from the control's language rules.
#pragma once

#include <optional>
#include <vector>

#include "condition/common/element_access.h"
#include "platform/com/com_ptr.h"

namespace pel {

enum class NavMove {
  none,
  operandOf,  // the operand the user edits for the element
  owner,      // the owner of an operand
  left,
  right,
  up,
  down,
  home,        // first element of the row (LAD) or network input (FBD)
  end,         // last element of the row or network
  rangeStart,  // the ends of the series section (LAD)
  rangeEnd,
  nextOperand,  // the operand order, cyclic
  previousOperand,
  nextIncorrect,  // the next operand whose text is not correct
};

enum class NavKey { tab, enter, escape, home, end, left, right, up, down };

struct NavKeys {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// What the key handling knows of the focus element and the control.
struct NavKeyContext {
  bool multi = false;  // the multi-selection behaviour
  // The version-3 control's table; the earlier controls' Tab stays on an
  // operand, and in multi-selection their arrows do not leave one sideways
  // and Tab leaves a target without edit alone.
  bool version3 = false;
  bool onOperand = false;  // the focus element is an operand
  // The focus element is a target (coil or FBD assignment) of a condition
  // without an explicit target: keys that would edit it do nothing.
  bool targetWithoutEdit = false;
};

// The move a key asks for, whether the target's editor opens, and the
// modifier keys that stay in effect for the selection.
struct NavKeyMove {
  NavMove move = NavMove::none;
  bool edit = false;
  NavKeys keys;
};

// The navigation key of a virtual-key code; none for other keys.
std::optional<NavKey> NavKeyOfVirtualKey(UINT vk);

// The move of a key pressed in the control window; none for a key without
// one in this context.
std::optional<NavKeyMove> NavKeyMoveFor(NavKey key, NavKeys keys, const NavKeyContext& context);

class IKeyNavigator {
 public:
  using Target = tk::com::ComPtr<IUnknown>;
  virtual ~IKeyNavigator() = default;
  // The target of a move from the element; null for none.
  Target Go(NavMove move, IUnknown* element);
  // The operand the user edits for the element (an operand: itself).
  virtual Target EditableOperand(IUnknown* element) = 0;
  // The owner of an operand; null for anything else.
  virtual Target Owner(IUnknown* element) = 0;
  // The operand order, cyclic.
  virtual Target NextOperand(IUnknown* element) = 0;
  virtual Target PreviousOperand(IUnknown* element) = 0;
  // The next operand after the element, cyclic, that is not correct.
  virtual Target NextIncorrectOperand(IUnknown* element) = 0;
  virtual Target LeftOf(IUnknown* element) = 0;
  virtual Target RightOf(IUnknown* element) = 0;
  virtual Target Above(IUnknown* element) = 0;
  virtual Target Below(IUnknown* element) = 0;
  virtual Target HomeTarget(IUnknown* element) = 0;
  virtual Target EndTarget(IUnknown* element) = 0;
  virtual Target RangeStart(IUnknown* element) = 0;
  virtual Target RangeEnd(IUnknown* element) = 0;
};

// The operand order of a drawing with the moves that need only it; the
// moves over the network are not built here and throw CNotBuiltError.
class COperandOrder : public IKeyNavigator {
 public:
  explicit COperandOrder(const IElementAccess& access) : access_(access) {}
  // The order of a new drawing (FBD drawings register their operands from
  // the last to the first).
  void Assign(const std::vector<tk::com::ComPtr<IUnknown>>& operands, bool reversed);
  void Clear() { operands_.clear(); }
  const std::vector<tk::com::ComPtr<IUnknown>>& Operands() const { return operands_; }

  Target EditableOperand(IUnknown* element) override;
  Target Owner(IUnknown* element) override;
  Target NextOperand(IUnknown* element) override;
  Target PreviousOperand(IUnknown* element) override;
  Target NextIncorrectOperand(IUnknown* element) override;
  Target LeftOf(IUnknown* element) override;
  Target RightOf(IUnknown* element) override;
  Target Above(IUnknown* element) override;
  Target Below(IUnknown* element) override;
  Target HomeTarget(IUnknown* element) override;
  Target EndTarget(IUnknown* element) override;
  Target RangeStart(IUnknown* element) override;
  Target RangeEnd(IUnknown* element) override;

 protected:
  const IElementAccess& Access() const { return access_; }

 private:
  // The index of the element in the order, or -1.
  long IndexOf(IUnknown* element) const;

  const IElementAccess& access_;
  std::vector<tk::com::ComPtr<IUnknown>> operands_;
};

}  // namespace pel
