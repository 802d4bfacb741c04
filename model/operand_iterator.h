// Iterators over the operands of a set of model objects: the operands of
// actions and calls (their syntax strings) and the operands of conditions
// (wrappers around the condition object's operands). The chart XML reader
// replaces operand prefixes through them; the symbol collection reads the
// syntax strings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "condition/model/include/cond_server_interfaces.h"
#include "model/syntax_string.h"
#include "platform/base/types.h"
#include "platform/com/com_ptr.h"

class CKop;
class CLObject;

class COperandIterator {
 public:
  // The objects are copied; they must outlive the iterator.
  explicit COperandIterator(const std::vector<CLObject*>& objects) : m_objects(objects) {}
  virtual ~COperandIterator() = default;
  // To the first operand of the first object that has one.
  virtual void First();
  virtual void Next();
  // At the end of the object list.
  virtual BOOL IsDone() const { return m_index >= m_objects.size() ? TRUE : FALSE; }

 protected:
  // How many operand lines the object has.
  virtual int LineCount(CLObject* object) const = 0;
  CLObject* CurrentObject() const { return IsDone() ? nullptr : m_objects[m_index]; }
  int CurrentLine() const { return m_line; }

 private:
  std::vector<CLObject*> m_objects;
  size_t m_index = 0;
  int m_line = -1;  // before the first operand of the current object
};

// Actions and calls: an action that is a call has one operand line per
// parameter, any other action two (its first and its second operand); a
// call has one per parameter. Other objects have none.
class CItemOperandIterator : public COperandIterator {
 public:
  using COperandIterator::COperandIterator;
  // The syntax string of the current line; an empty one where there is
  // none (past the end, a missing parameter).
  CSyntaxOpd* Current();

 protected:
  int LineCount(CLObject* object) const override;

 private:
  CSyntaxOpd m_empty;
};

// One operand of a condition object: its text, and the operand it came
// from (one reference).
class COperandWrapper {
 public:
  COperandWrapper() = default;
  COperandWrapper(std::string text, condserver::IOperand* operand);
  const std::string& GetText() const { return m_text; }
  // Stores the text and gives it to the operand; TRUE when the operand
  // took it.
  BOOL Assign(const std::string& text);

 private:
  std::string m_text;
  tk::com::ComPtr<condserver::IOperand> m_operand;
};

// Conditions: one operand line per operand of the condition object.
class CZemOperandIterator : public COperandIterator {
 public:
  using COperandIterator::COperandIterator;
  // A new wrapper for the current operand, kept by the iterator; an empty
  // one where there is none.
  COperandWrapper* Current();
  // The current condition, null when the current object is none.
  CKop* GetCondition() const;

 protected:
  int LineCount(CLObject* object) const override;

 private:
  std::vector<std::unique_ptr<COperandWrapper>> m_wrappers;
  COperandWrapper m_empty;
};
