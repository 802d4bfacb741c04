#include "model/operand_iterator.h"

#include "model/act_list.h"
#include "model/kop.h"
#include "model/tq_condition.h"
#include "platform/com/bstr.h"

void COperandIterator::First() {
  m_index = 0;
  m_line = -1;
  Next();
}

void COperandIterator::Next() {
  while (m_index < m_objects.size()) {
    if (m_line + 1 < LineCount(m_objects[m_index])) {
      ++m_line;
      return;
    }
    ++m_index;
    m_line = -1;
  }
}

int CItemOperandIterator::LineCount(CLObject* object) const {
  switch (object->GetType()) {
    case kTypeAction:
      return object->IsCall() ? object->GetParamCount() : 2;
    case kTypeCall:
      return object->GetParamCount();
    default:
      return 0;
  }
}

CSyntaxOpd* CItemOperandIterator::Current() {
  CSyntaxOpd* operand = nullptr;
  CLObject* object = CurrentObject();
  if (object && CurrentLine() >= 0) {
    if (object->GetType() == kTypeCall || object->IsCall()) {
      operand = object->GetParam(CurrentLine());
    } else if (object->GetType() == kTypeAction) {
      CActItem* action = static_cast<CActItem*>(object);
      operand = CurrentLine() == 0 ? static_cast<CSyntaxOpd*>(&action->GetOperand1()) : &action->GetOperand2();
    }
  }
  if (operand) return operand;
  // Callers get a writable pointer to this shared member, so text written into it earlier is
  // dropped.
  m_empty.SetText("");
  return &m_empty;
}

COperandWrapper::COperandWrapper(std::string text, condserver::IOperand* operand)
    : m_text(std::move(text)), m_operand(operand) {}

BOOL COperandWrapper::Assign(const std::string& text) {
  // The text is kept even when there is no operand or the operand refuses it.
  m_text = text;
  if (!m_operand) return FALSE;
  tk::com::Bstr value(text);
  return SUCCEEDED(m_operand->put_Text(value.Get())) ? TRUE : FALSE;
}

int CZemOperandIterator::LineCount(CLObject* object) const {
  if (object->GetType() != kTypeCondition) return 0;
  CConditionOperandsIterator* operands = static_cast<CKop*>(object)->GetOperandsIterator();
  return operands ? operands->GetCount() : 0;
}

CKop* CZemOperandIterator::GetCondition() const {
  CLObject* object = CurrentObject();
  return object && object->GetType() == kTypeCondition ? static_cast<CKop*>(object) : nullptr;
}

COperandWrapper* CZemOperandIterator::Current() {
  CKop* condition = GetCondition();
  CConditionOperandsIterator* operands = condition ? condition->GetOperandsIterator() : nullptr;
  tk::com::ComPtr<condserver::IOperand> operand;
  if (operands) operand.Attach(operands->GetAt(CurrentLine()));
  if (!operand) {
    m_empty = COperandWrapper();
    return &m_empty;
  }
  tk::com::Bstr text;
  if (FAILED(operand->get_Text(&text))) text = tk::com::Bstr();
  // Wrappers sit behind unique_ptr, so pointers handed out before stay valid while the vector
  // grows. Each call adds one, also for the same line.
  m_wrappers.push_back(std::make_unique<COperandWrapper>(text.ToUtf8(), operand.Get()));
  return m_wrappers.back().get();
}
