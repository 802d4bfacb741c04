// Where the keys of a condition control lead from the element with the
// keyboard focus. The operand order (the editable operands of the current
// drawing, in which Tab and the editor's keys step) is kept here; the moves
// over the network come from the control's language rules.
#pragma once

#include <vector>

#include "condition/common/element_access.h"
#include "platform/com/com_ptr.h"

namespace pel {

class IKeyNavigator {
 public:
  using Target = tk::com::ComPtr<IUnknown>;
  virtual ~IKeyNavigator() = default;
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
