// The strings of one simple action line checked together: operator, first
// and second operand go to the compiler front as one line and each gets its
// own code and normalised text back.
#pragma once

#include "model/syntax_string.h"

class CActLineComposite : public CCompositeStxElement {
 public:
  // Checks the line with the given front, else the job's; TRUE and nothing
  // changed without one. With the job's message list, one message per
  // nonzero code (operator part 0, first operand 1, second operand 2, line
  // code part 0). TRUE when the line code is 0.
  BOOL Check(CSyntaxString* changed, CCompiler* compiler, CCheckJob* job) override;
  // Binds the members stored by the other Bind again.
  void Bind() override;
  // Stores the three strings, makes this composite theirs and marks the
  // operator unchecked (error 1) until the line's next check.
  void Bind(CActOpString* op, CActOpd1String* opd1, CActOpd2String* opd2);

  CActOpString* GetOperator() const { return m_op; }
  CActOpd1String* GetOperand1() const { return m_opd1; }
  CActOpd2String* GetOperand2() const { return m_opd2; }

 private:
  CActOpString* m_op = nullptr;
  CActOpd1String* m_opd1 = nullptr;
  CActOpd2String* m_opd2 = nullptr;
};

// Whether the block checked by the job (or, without a job, the block of the
// owner's document) shows symbols: its container carries the compiler
// link's marker.
BOOL IsSymbolicDisplay(const CSyntaxString* owned, CCheckJob* job);
