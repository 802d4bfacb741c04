#include "model/call_composite.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "front/compiler_front.h"
#include "front/message_numbers.h"
#include "model/act_line_composite.h"
#include "model/call_parser.h"
#include "model/check_job.h"
#include "model/comment.h"

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;

void FileCallMessage(CCheckJob* job, int32_t kind, int32_t part, int32_t code, const std::string& text) {
  if (!job || !job->GetMessageList()) return;
  CCompileMessageRecord record = job->GetMessageRecord();
  if (kind) record.kind = kind;
  record.linePart = part;
  record.errorNumber = code;
  record.text = text;
  job->GetMessageList()->AddMessage(record);
}

// The value a parameter carries over: its symbolic form when symbols are
// shown, else its text.
std::string CarriedValue(const CCallParamString& p, BOOL symbolic) {
  std::string value = p.GetText();
  if (symbolic) p.GetSymbolicText(value);
  return value;
}
}  // namespace

// ---- parameter list --------------------------------------------------------------

CCallParamString* CParamList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_params[static_cast<size_t>(index)].get() : nullptr;
}

CCallParamString* CParamList::SetAtGrow(int index, std::unique_ptr<CCallParamString> param) {
  if (index < 0) return nullptr;
  const size_t at = static_cast<size_t>(index);
  if (m_params.size() <= at) m_params.resize(at + 1);
  m_params[at] = std::move(param);
  return m_params[at].get();
}

CCallParamString* CParamList::Add(std::unique_ptr<CCallParamString> param) {
  m_params.push_back(std::move(param));
  return m_params.back().get();
}

std::string AssignedParamNames(const CParamList& params) {
  Guard g(ModelLock());
  std::string names;
  for (int i = 0; i < params.GetCount(); ++i) {
    const CCallParamString* p = params.GetAt(i);
    if (!p) continue;
    std::string absolute, symbolic;
    p->GetAbsoluteText(absolute);
    p->GetSymbolicText(symbolic);
    if (!absolute.empty() || !symbolic.empty()) names += p->GetFormalName() + ";";
  }
  return names;
}

CCallParamString* CParamList::AddNamed(const std::string& formalName, int index, CLObject* owner,
                                       CCompositeStxElement* composite) {
  Guard g(ModelLock());
  auto param = std::make_unique<CCallParamString>();
  param->SetOwner(owner);
  param->SetFormalName(formalName);
  param->SetComposite(composite);
  return SetAtGrow(index, std::move(param));
}

int CParamList::FindAndSet(const std::string& formalName, const std::string& value) {
  Guard g(ModelLock());
  for (int i = 0; i < GetCount(); ++i) {
    CCallParamString* p = GetAt(i);
    if (p && p->GetFormalName() == formalName) {
      p->SetText(value);
      return i;
    }
  }
  return -1;
}

void CParamList::SetValue(const std::string& value, int index) {
  if (CCallParamString* p = GetAt(index)) p->SetText(value);
}
void CParamList::SetDataType(const std::string& text, int index) {
  if (CCallParamString* p = GetAt(index)) p->SetDataType(text);
}
void CParamList::SetSection(const std::string& text, int index) {
  if (CCallParamString* p = GetAt(index)) p->SetSection(text);
}
void CParamList::SetParserText(const std::string& text, int index) {
  if (CCallParamString* p = GetAt(index)) p->SetParserText(text);
}

BOOL CParamList::GetSearchText(int field, std::string& text, int variant) const {
  if (field < 2) return FALSE;
  const CCallParamString* param = GetAt((field - 2) / 2);
  if (!param) return FALSE;
  text = field % 2 == 0 ? param->GetFormalName() : SearchForm(*param, variant);
  return TRUE;
}

BOOL CParamList::ReplaceSearchText(int field, const std::string& text) {
  if (!IsValueField(field)) return FALSE;
  const int index = (field - 2) / 2;
  if (!DiffersFromBothForms(*GetAt(index), text)) return FALSE;
  SetValue(text, index);
  return TRUE;
}

BOOL CParamList::IsValueField(int field) const {
  return field >= 3 && field % 2 == 1 && GetAt((field - 2) / 2) ? TRUE : FALSE;
}

BOOL CParamList::GetSearchEnd(int& field, int& character, int variant) const {
  if (IsEmpty()) return FALSE;
  field = 2 * GetCount() + 1;
  const CCallParamString* last = GetAt(GetCount() - 1);
  character = last ? CountChars(SearchForm(*last, variant)) : 0;
  return TRUE;
}

BOOL CParamList::GetOperandInfo(COperandInfo& info, int index) const {
  const CCallParamString* param = GetAt(index);
  if (!param) return FALSE;
  param->GetXrefInfo(info);
  const std::string section = param->GetSection();
  if (section == "IN")
    info.access = 1;
  else if (section == "OUT")
    info.access = 2;
  else if (section == "IN_OUT")
    info.access = 3;
  return TRUE;
}

void CalleeOperandInfo(const CCallString& callee, COperandInfo& info) {
  if (callee.GetBlockKind() == CCallString::kFB)
    CCallString("FB" + std::to_string(callee.GetBlockNumber())).GetXrefInfo(info);
  else
    callee.GetXrefInfo(info);
  info.access = 1;
}

std::string SearchForm(const CSyntaxOpd& s, int variant) {
  std::string text;
  if (variant)
    s.GetSymbolicText(text);
  else
    s.GetAbsoluteText(text);
  return text;
}

bool DiffersFromBothForms(const CSyntaxOpd& s, const std::string& text) {
  std::string absolute, symbolic;
  s.GetAbsoluteText(absolute);
  s.GetSymbolicText(symbolic);
  return text != absolute && text != symbolic;
}

// ---- call composite ----------------------------------------------------------------

void CCallComposite::Bind(CActOpString* op, CCallString* callee, CParamList* params, int32_t* mismatch) {
  Guard g(ModelLock());
  m_op = op;
  m_callee = callee;
  m_params = params;
  m_mismatch = mismatch;
  Bind();
}

void CCallComposite::Bind() {
  Guard g(ModelLock());
  if (m_op) m_op->SetComposite(this);
  if (m_callee) m_callee->SetComposite(this);
  if (m_params)
    for (int i = 0; i < m_params->GetCount(); ++i)
      if (CCallParamString* p = m_params->GetAt(i)) p->SetComposite(this);
}

BOOL CCallComposite::SymbolicFlag(CSyntaxString* changed, CCheckJob* job) const {
  if (changed && changed->GetOwner()) return IsSymbolicDisplay(changed, nullptr);
  if (job) return IsSymbolicDisplay(nullptr, job);
  return IsSymbolicDisplay(m_callee, nullptr);
}

BOOL CCallComposite::Check(CSyntaxString* changed, CCompiler* compiler, CCheckJob* job) {
  Guard g(ModelLock());
  if (!compiler && job) compiler = job->GetCompiler();
  if (!compiler || !m_callee || !m_params) return TRUE;
  // A front without a library instance knows no interface: the texts stay
  // as typed.
  if (!compiler->HasSession()) return TRUE;

  int32_t opCode = 0;
  if (m_op) {
    std::string normalised;
    int32_t count = 0;
    opCode = compiler->CheckActOperator(m_op->GetText(), normalised, count);
    m_op->SetError(static_cast<uint32_t>(opCode));
    if (opCode == 0) {
      m_op->SetAbsoluteText(normalised);
      m_op->SetSymbolicText(normalised);
      m_op->SplitOperator(count);
    } else {
      m_op->SplitOperator(1);
    }
  }

  auto allValid = [&] {
    if (m_op && !m_op->IsValid()) return FALSE;
    if (!m_callee->IsValid()) return FALSE;
    for (int i = 0; i < m_params->GetCount(); ++i)
      if (const CCallParamString* p = m_params->GetAt(i); p && !p->IsValid()) return FALSE;
    return TRUE;
  };

  if (!changed || changed == m_callee) {
    if (RebuildParams(nullptr, compiler, SymbolicFlag(changed, job), job)) return allValid();
  }

  CCallParser parser(compiler);
  parser.SetCallee(m_callee->GetText());
  for (int i = 0; i < m_params->GetCount(); ++i)
    if (const CCallParamString* p = m_params->GetAt(i)) parser.SetActual(p->GetText(), i);
  parser.Parse();

  if (parser.HasItems()) {
    const int32_t calleeCode = parser.GetCalleeError();
    m_callee->SetError(static_cast<uint32_t>(calleeCode));
    if (calleeCode == 0) {
      m_callee->SetAbsoluteText(parser.GetCalleeAbsolute());
      m_callee->SetSymbolicText(parser.GetCalleeSymbolic());
    }
  }
  const int count = std::min(parser.GetCount(), m_params->GetCount());
  for (int i = 0; i < count; ++i) {
    CCallParamString* p = m_params->GetAt(i);
    if (!p) continue;
    const int32_t code = parser.GetError(i);
    p->SetError(static_cast<uint32_t>(code));
    if (code == 0) {
      p->SetAbsoluteText(parser.GetActualAbsolute(i));
      p->SetSymbolicText(parser.GetActualSymbolic(i));
    }
    p->SetFormalName(parser.GetFormalName(i));
    p->SetDataType(parser.GetDataType(i));
    p->SetSection(parser.GetSection(i));
    p->SetParserText(parser.GetParserText(i));
  }

  if (job && job->GetMessageList()) {
    if (m_op && opCode != 0) FileCallMessage(job, 0, 0, opCode, m_op->GetText());
    if (const uint32_t code = m_callee->GetErrorNumber())
      FileCallMessage(job, 0, 1, static_cast<int32_t>(code), m_callee->GetText());
    for (int i = 0; i < m_params->GetCount(); ++i) {
      const CCallParamString* p = m_params->GetAt(i);
      if (p && p->GetErrorNumber() != 0)
        FileCallMessage(job, 0, 2 * i + 2, static_cast<int32_t>(p->GetErrorNumber()), p->GetText());
    }
  }
  return allValid();
}

BOOL CCallComposite::RebuildParams(CCallString*, CCompiler* compiler, BOOL symbolic, CCheckJob* job) {
  Guard g(ModelLock());
  // Without a library to ask, the list cannot be fitted (nothing changes).
  if (!compiler || !compiler->HasSession() || !m_callee || !m_params) return TRUE;

  const std::string calleeText = m_callee->GetText();
  CCallParser parser(compiler);
  parser.SetCallee(calleeText);
  parser.Parse();
  const int formalCount = parser.GetCount();

  bool mismatch = false;
  if (m_params->GetCount() == formalCount) {
    for (int i = 0; i < formalCount && !mismatch; ++i) {
      const CCallParamString* p = m_params->GetAt(i);
      mismatch = !p || p->GetFormalName() != parser.GetFormalName(i);
    }
    if (!mismatch) {
      if (m_mismatch) *m_mismatch = 0;
      return FALSE;
    }
  } else {
    // Names in both lists keep their place; what is left over decides.
    std::vector<std::pair<std::string, std::string>> old;
    for (int i = 0; i < m_params->GetCount(); ++i)
      if (const CCallParamString* p = m_params->GetAt(i))
        old.emplace_back(p->GetFormalName(), CarriedValue(*p, symbolic));
    std::vector<std::string> formal;
    for (int i = 0; i < formalCount; ++i) formal.push_back(parser.GetFormalName(i));
    for (auto it = old.begin(); it != old.end();) {
      const auto f = std::find(formal.begin(), formal.end(), it->first);
      if (f != formal.end()) {
        formal.erase(f);
        it = old.erase(it);
      } else {
        ++it;
      }
    }
    const bool valueLost =
        std::any_of(old.begin(), old.end(), [](const auto& o) { return !o.second.empty(); });
    mismatch = (!old.empty() && !formal.empty()) || valueLost;
    if (!mismatch) FileCallMessage(job, 1, 1, kMsgParamsRebuilt, calleeText);
  }

  if (mismatch) {
    for (int i = 0; i < m_params->GetCount(); ++i)
      if (CCallParamString* p = m_params->GetAt(i)) p->SetError(kMsgInterfaceMismatch);
    m_callee->SetError(kMsgInterfaceMismatch);
    FileCallMessage(job, 1, 1, kMsgInterfaceMismatch, calleeText);
    if (m_mismatch) *m_mismatch = 1;
    return TRUE;
  }

  // The values by formal name, then a list as the interface has it.
  std::map<std::string, std::string> values;
  for (int i = 0; i < m_params->GetCount(); ++i)
    if (const CCallParamString* p = m_params->GetAt(i)) {
      std::string value = CarriedValue(*p, symbolic);
      if (!value.empty()) values.emplace(p->GetFormalName(), std::move(value));
    }
  CLObject* owner = m_callee->GetOwner();
  m_params->RemoveAll();
  if (!calleeText.empty()) {
    for (int i = 0; i < formalCount; ++i) {
      const std::string name = parser.GetFormalName(i);
      std::string value;
      if (const auto it = values.find(name); it != values.end()) {
        value = std::move(it->second);
        values.erase(it);
      }
      // Taken over as it stands: the call's check parses it.
      auto p = std::make_unique<CCallParamString>(value);
      p->SetOwner(owner);
      p->SetFormalName(name);
      p->SetDataType(parser.GetDataType(i));
      p->SetSection(parser.GetSection(i));
      p->SetParserText(parser.GetParserText(i));
      p->SetComposite(this);
      m_params->Add(std::move(p));
    }
  }
  if (m_mismatch) *m_mismatch = 0;
  return FALSE;
}
