// The change commands: texts and attributes of existing chart objects
// changed in place (a step's or transition's fields, an action line, a
// permanent block call, the block comment, a jump's target, a change made
// inside a hosted condition, a change made in the block-interface editor).
// Each stores one value per changed field and swaps it with the object's
// on every Do, Undo and Redo.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/commands/cmd_list.h"
#include "edit/commands/edit_cmd_helper.h"
#include "edit/commands/node_commands.h"
#include "model/node.h"

class CActItem;
class CBlockComment;
class CDestOfJump;
class CFunctionCall;
class CJump;
class CStep;
class CTqCondition;
class CTransition;
class CCmdInsertJump;
struct IDispatch;

// Base of the commands that modify one node: the first change made to a
// node marked deleted revives it.
class CCmdModifyNode : public CTqCommand {
 public:
  explicit CCmdModifyNode(CModelDoc* doc) : CTqCommand(doc) {}
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  CNode* GetNode() const { return m_node; }
  BOOL IsRevived() const { return m_revived; }

 protected:
  BOOL m_revived = FALSE;
  CNode* m_node = nullptr;
};

// A change command fed with an entered text.
class CCmdChangeAttribute : public CCmdModifyNode {
 public:
  using CCmdModifyNode::CCmdModifyNode;
  // Sets the target object and the node the command modifies.
  virtual void SetTarget(CLObject* object);
  void SetText(const std::string& text) override { m_text = text; }
  const std::string& GetText() const { return m_text; }
  CLObject* GetTargetModel() const override { return m_object; }

 protected:
  std::string m_text;
  CLObject* m_object = nullptr;
};

// The callee part of a call text: up to its first comma, the empty text
// without one.
std::string CalleePart(const std::string& callText);

class CCmdChangeStep : public CCmdChangeAttribute {
 public:
  enum : int { kNumber = 1, kName = 2, kComment = 4, kInitial = 8, kHead = 0x10, kBody = 0x20 };
  CCmdChangeStep(CModelDoc* doc, int mask) : CCmdChangeAttribute(doc), m_mask(mask) {}
  void SetText(const std::string& text) override { SetFromText(text, 0); }
  void SetFromText(const std::string& text, int mask);
  void SetValue(int value, int mask);
  int IsValid() override;
  int GetUpdateHint() override;
  // Asked when Do was refused: error 7628, a yes/no question; true (end
  // the in-place edit) only for No.
  bool ConfirmDiscard() override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  std::string GetName() override;
  CLObject* GetSelectObject() override { return m_object; }

 private:
  CStep* Step() const;
  // Swaps the changed fields with the step's (delta: the counters' step).
  void Swap(int delta);
  int m_mask;
  int m_done_mask = 0;  // fields Do changed
  int m_number = -1;
  std::string m_name;
  std::string m_comment;
  int m_initial = 0;
};

class CCmdChangeTransition : public CCmdChangeAttribute {
 public:
  CCmdChangeTransition(CModelDoc* doc, int mask) : CCmdChangeAttribute(doc), m_mask(mask) {}
  void SetText(const std::string& text) override { SetFromText(text, 0); }
  void SetFromText(const std::string& text, int mask);
  void SetValue(int value, int mask);
  int IsValid() override;
  int GetUpdateHint() override { return 1; }
  bool ConfirmDiscard() override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  std::string GetName() override;
  CLObject* GetSelectObject() override { return m_object; }

 private:
  CTransition* Trans() const;
  void Swap(int delta);
  int m_mask;
  int m_done_mask = 0;
  int m_number = -1;
  std::string m_name;
};

class CCmdChangeBlockComment : public CCmdChangeAttribute {
 public:
  explicit CCmdChangeBlockComment(CModelDoc* doc) : CCmdChangeAttribute(doc) {}
  int IsValid() override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  std::string GetName() override;

 private:
  void Swap(int delta);
};

// A jump's target step number. As a tool applied to a transition it first
// inserts a new jump there, then takes its target from the next click.
class CCmdChangeJump : public CCmdChangeAttribute {
 public:
  CCmdChangeJump(CModelDoc* doc, int mask);
  ~CCmdChangeJump() override;
  std::unique_ptr<CTqCommand> Clone() override;
  static BOOL CanExecute(CLObject* object);
  void SetJump(CJump* jump);
  void SetText(const std::string& text) override;
  BOOL SetTargetModel(CLObject* object) override;
  int CanApplyToModel(CLObject* object) override;
  // Marking a possible target does not end the view's in-place edit.
  bool CanDrop(CLObject* object) override { return !(object && CanApplyToModel(object)); }
  int IsValid() override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int GetToolKind() override { return 21; }
  std::string GetName() override;
  CLObject* GetSelectObject() override;
  int GetTargetNumber() const { return m_number; }

 private:
  void Apply();
  int m_mask;
  CJump* m_jump = nullptr;
  int m_number = -1;
  CDestOfJump* m_marker = nullptr;
  std::unique_ptr<CCmdInsertJump> m_insert;
};

class CCmdChangeActItem : public CCmdChangeAttribute {
 public:
  enum : int { kOperator = 1, kOperand1 = 2, kOperand2 = 4, kCall = 8, kParam = 0x10 };
  CCmdChangeActItem(CModelDoc* doc, int mask, int param = -1) : CCmdChangeAttribute(doc), m_mask(mask), m_param(param) {}
  void SetItem(CActItem* item);
  void SetText(const std::string& text) override { SetFromText(text, 0); }
  void SetFromText(const std::string& text, int mask);
  int IsValid() override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  std::string GetName() override;
  CLObject* GetSelectObject() override { return m_object; }
  BOOL Operand2Changed() const { return m_operand2Changed; }
  BOOL CallChanged() const { return m_callChanged; }

 private:
  CActItem* Item() const;
  std::string Current(int bit) const;
  void Store(int bit, const std::string& text);
  void Swap(int bit);
  void ClearParams();
  void RestoreParams();
  void Finish(int delta);
  int m_mask;
  int m_param;
  std::string m_fields[5];
  int m_changed = 0;
  BOOL m_hadOperand2 = FALSE, m_wasCall = FALSE;
  BOOL m_operand2Changed = FALSE, m_callChanged = FALSE;
  std::vector<std::string> m_clearedValues;
  std::vector<int> m_clearedIndexes;
};

class CCmdChangeCall : public CCmdChangeAttribute {
 public:
  CCmdChangeCall(CModelDoc* doc, int mask, int param = -1) : CCmdChangeAttribute(doc), m_mask(mask), m_param(param) {}
  void SetFromText(const std::string& text, int mask);
  void SetText(const std::string& text) override { SetFromText(text, m_mask); }
  int IsValid() override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  std::string GetName() override;
  CLObject* GetSelectObject() override { return m_object; }

 private:
  CFunctionCall* Call() const;
  void Apply(bool compare);
  int m_mask;
  int m_param;
  std::string m_call;
  std::string m_value;
  int m_changed = 0;
  std::vector<std::string> m_clearedValues;
  std::vector<int> m_clearedIndexes;
};

// One change made inside a hosted condition, undone and redone by the
// condition's own undo manager.
class CCmdZem : public CCmdChangeAttribute, public IConditionEditCommand {
 public:
  CCmdZem(CModelDoc* doc, CTqCondition* wrapper, long record);
  // The control's step of an operand edit, which names the command.
  void TakeUndoRecord(LONG record) override {
    m_record = record;
    m_namedByRecord = TRUE;
  }
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  std::string GetName() override;
  CLObject* GetSelectObject() override;
  void SetNamedByRecord(BOOL named) { m_namedByRecord = named; }
  BOOL IsEmptinessChanged() const { return m_emptinessChanged; }

 private:
  void Count(int delta);
  CTqCondition* m_wrapper;
  long m_record;
  BOOL m_emptinessChanged = FALSE;
  BOOL m_namedByRecord = FALSE;
};

// One step made in the block-interface editor; undone and redone there.
class CCmdIFX : public CTqCommand {
 public:
  CCmdIFX(CModelDoc* doc, IDispatch* editor, long step) : CTqCommand(doc), m_editor(editor), m_step(step) {}
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  std::string GetName() override;

 private:
  // The block's interface kind before and after the step (the link sets it
  // as the interface changes, outside the history).
  void SetInterfaceKind(int32_t kind);
  IDispatch* m_editor;
  long m_step;
  std::optional<int32_t> m_kindBefore, m_kindAfter;
};
