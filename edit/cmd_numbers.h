// The numbering command: numbers the collected steps and transitions from
// the numbering dialog's start numbers and records itself for undo.
#pragma once

#include "edit/tq_command.h"

class CModelDoc;
class CNumbers;

class CCmdNumbers : public CTqCommand {
 public:
  CCmdNumbers(CModelDoc* doc, CNumbers* numbers, BOOL firstCall)
      : m_doc(doc), m_numbers(numbers), m_firstCall(firstCall) {}
  CModelDoc* GetDocument() const { return m_doc; }
  CNumbers* GetNumbers() const { return m_numbers; }
  BOOL IsFirstCall() const { return m_firstCall; }
  // Not built yet: throws CNotBuiltError.
  void Do() override;

 private:
  CModelDoc* m_doc;
  CNumbers* m_numbers;
  BOOL m_firstCall;
};
