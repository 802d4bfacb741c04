// CCmdChangeOperand: a new text for one operand of a condition element, as
// one undoable edit. A new name in the operator operand of a generic
// function box turns the box into the element that the name denotes, inside
// the same edit.
#pragma once

#include <memory>
#include <string>

#include "condition/model/commands/cmd_zem.h"
#include "platform/com/com_ptr.h"

namespace zem {

class COperand;

class CCmdChangeOperand final : public CCmdZem {
 public:
  CCmdChangeOperand(CCondition* condition, LONG origin);
  ~CCmdChangeOperand() override;

  // The operand the command changes.
  void SetOperand(COperand* operand);
  // `symbolic`: the operand's shown text is its symbolic form (else its
  // absolute form). The text "#1#" is stored quoted.
  void SetNewText(const std::string& text, bool symbolic);
  const std::string& NewText() const { return newText_; }
  LONG NewElementId() const { return newElementId_; }

  std::string GetDescription() const override;
  // The operand is editable, the condition takes edits (edit mode, structure
  // not locked, no clone) and the text can be carried by the condition XML.
  bool CanExecute() override;
  // Whether the new text differs from the shown one (or the operand names
  // the type of a box with its own description).
  bool HasChange() const;
  void AfterExecute() override;

 protected:
  void DoExecute() override;

 private:
  std::string ShownText() const;

  tk::com::ComPtr<COperand> operand_;
  std::string newText_;
  bool symbolic_ = true;
  LONG newElementId_ = 0;
  bool boxChanged_ = false;
  std::unique_ptr<CCmdZem> nested_;
};

// The operand text entry of the elements: runs the change as a command of
// the operand's condition. S_OK when it ran, E_FAIL when it was refused or
// changed nothing (the condition is then as it was).
HRESULT ChangeOperandText(COperand* operand, const std::string& text);

}  // namespace zem
