#include "model/act_line_composite.h"

#include <mutex>

#include "front/compiler_front.h"
#include "model/block.h"
#include "model/check_job.h"
#include "model/model_doc.h"
#include "model/object.h"

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;

// Stores what the line check gave for an operand: the forms unless the
// code is nonzero and the form empty; with symbols shown, a refused operand
// keeps its symbolic text as the absolute one.
void StoreOperand(CSyntaxOpd& s, int32_t code, const std::string& absolute, const std::string& symbolic,
                  BOOL symbolicDisplay) {
  s.SetError(static_cast<uint32_t>(code));
  // An empty form never replaces a text: the library had nothing to say
  // about it (a placeholder, a part it did not analyse).
  if (!absolute.empty()) s.SetAbsoluteText(absolute);
  if (code == 0 || !symbolic.empty()) s.SetSymbolicText(symbolic);
  if (symbolicDisplay && code != 0) {
    std::string text;
    s.GetSymbolicText(text);
    if (!text.empty()) s.SetAbsoluteText(text);
  }
}

void File(CCheckJob* job, int32_t part, int32_t code, const std::string& text) {
  CCompileMessageRecord record = job->GetMessageRecord();
  record.linePart = part;
  record.errorNumber = code;
  record.text = text;
  job->GetMessageList()->AddMessage(record);
}
}  // namespace

BOOL IsSymbolicDisplay(const CSyntaxString* owned, CCheckJob* job) {
  CModelDoc* doc = nullptr;
  if (job && job->GetBlock())
    doc = job->GetBlock()->GetDocument();
  else if (owned && owned->GetOwner())
    doc = owned->GetOwner()->GetDocument();
  return doc ? doc->Services().CompileFront().IsContainerMarked() : FALSE;
}

void CActLineComposite::Bind(CActOpString* op, CActOpd1String* opd1, CActOpd2String* opd2) {
  Guard g(ModelLock());
  m_op = op;
  m_opd1 = opd1;
  m_opd2 = opd2;
  Bind();
}

void CActLineComposite::Bind() {
  Guard g(ModelLock());
  for (CSyntaxString* s : {static_cast<CSyntaxString*>(m_op), static_cast<CSyntaxString*>(m_opd1),
                           static_cast<CSyntaxString*>(m_opd2)})
    if (s) s->SetComposite(this);
  // Unchecked until the line's next check.
  if (m_op) m_op->SetError(1);
}

BOOL CActLineComposite::Check(CSyntaxString*, CCompiler* compiler, CCheckJob* job) {
  Guard g(ModelLock());
  if (!compiler && job) compiler = job->GetCompiler();
  if (!compiler || !m_op || !m_opd1 || !m_opd2) return TRUE;
  // A front without a library instance answers every line with nothing:
  // the texts stay as typed.
  if (!compiler->HasSession()) return TRUE;

  const BOOL symbolic = job ? IsSymbolicDisplay(m_op, job) : FALSE;
  std::string text1 = m_opd1->GetText(), text2 = m_opd2->GetText();
  if (symbolic) {
    m_opd1->GetSymbolicText(text1);
    m_opd2->GetSymbolicText(text2);
  }
  const CActLineCheck r = compiler->CheckActLine(m_op->GetText(), text1, text2);
  if (r.code == 0 && r.opCode == 0 && r.opd1Code == 0 && r.opd2Code == 0 && r.op.empty() &&
      r.opd1Absolute.empty() && r.opd1Symbolic.empty() && r.opd2Absolute.empty() && r.opd2Symbolic.empty()) {
    // An empty line or the placeholder line of a new action: accepted as
    // it stands.
    m_op->SetError(0);
    m_opd1->SetError(0);
    m_opd2->SetError(0);
    return TRUE;
  }

  m_op->SetError(static_cast<uint32_t>(r.opCode));
  if (!r.op.empty()) {
    m_op->SetAbsoluteText(r.op);
    m_op->SetSymbolicText(r.op);
  }
  m_op->SplitOperator(r.operandCount);

  StoreOperand(*m_opd1, r.opd1Code, r.opd1Absolute, r.opd1Symbolic, symbolic);
  m_opd1->SplitParts(compiler);
  // A split the library refuses leaves its code in the operand.
  const int32_t opd1Code = static_cast<int32_t>(m_opd1->GetErrorNumber());

  const bool two = r.operandCount == 2;
  if (two) StoreOperand(*m_opd2, r.opd2Code, r.opd2Absolute, r.opd2Symbolic, symbolic);
  if (r.code != 0 && r.code != r.opCode && r.code != opd1Code && r.code != r.opd2Code)
    m_op->SetError(static_cast<uint32_t>(r.code));

  if (job && job->GetMessageList()) {
    if (r.opCode != 0) File(job, 0, r.opCode, m_op->GetText());
    if (opd1Code != 0) File(job, 1, opd1Code, m_opd1->GetText());
    if (two && r.opd2Code != 0) File(job, 2, r.opd2Code, m_opd2->GetText());
    if (r.code != 0) File(job, 0, r.code, m_op->GetText());
  }
  // A line counts as correct only when every part the line uses is.
  return r.code == 0 && r.opCode == 0 && opd1Code == 0 && (!two || r.opd2Code == 0) ? TRUE : FALSE;
}
