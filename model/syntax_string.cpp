#include "model/syntax_string.h"

#include <mutex>

#include "model/model_doc.h"
#include "model/object.h"
#include "online/compiler_front.h"
#include "platform/base/codepage.h"

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;

CModelDoc* DocOf(const CLObject* owner) {
  if (owner && owner->GetDocument()) return owner->GetDocument();
  return GetActiveModelDoc();
}
}  // namespace

CSyntaxString::CSyntaxString(std::string text) : m_text(std::move(text)) {}

void CSyntaxString::SetText(const std::string& text) {
  Guard g(ModelLock());
  if (text == m_text) return;
  OnBeforeChange();
  m_text = text;
  Parse(nullptr);
}

void CSyntaxString::AppendText(const std::string& text) {
  Guard g(ModelLock());
  if (text.empty()) return;
  OnBeforeChange();
  m_text += text;
  Parse(nullptr);
}

void CSyntaxString::SetError(uint32_t number) {
  Guard g(ModelLock());
  m_errorNumber = number;
  m_error = number != 0 ? TRUE : FALSE;
}

BOOL CSyntaxString::Check(CCompiler* compiler) {
  Guard g(ModelLock());
  if (!compiler) compiler = GetCompiler();
  if (!compiler) return FALSE;
  return Parse(compiler);
}

BOOL CSyntaxString::Parse(CCompiler*) {
  Guard g(ModelLock());
  m_error = FALSE;
  return IsValid();
}

CCompiler* CSyntaxString::GetCompiler() const {
  CModelDoc* doc = DocOf(m_owner);
  return doc ? doc->GetCompiler() : nullptr;
}

void CSyntaxString::ShowStatusText(int stringId) const {
  if (CModelDoc* doc = DocOf(m_owner)) doc->ShowStatusText(stringId);
}

// ---- operands -------------------------------------------------------------

BOOL CSyntaxOpd::Parse(CCompiler*) {
  Guard g(ModelLock());
  m_alternative.clear();
  m_absolute = TRUE;
  m_error = FALSE;
  return IsValid();
}

void CSyntaxOpd::StoreForms(const std::string& absolute, const std::string& symbolic) {
  if (m_absolute) {
    m_text = absolute;
    m_alternative = symbolic;
  } else {
    m_text = symbolic;
    m_alternative = absolute;
  }
}

BOOL CSyntaxOpd::GetSymbolicText(std::string& out) const {
  Guard g(ModelLock());
  out = m_absolute && !m_alternative.empty() ? m_alternative : m_text;
  return IsValid();
}

BOOL CSyntaxOpd::GetAbsoluteText(std::string& out) const {
  Guard g(ModelLock());
  out = !m_absolute && IsValid() && !m_alternative.empty() ? m_alternative : m_text;
  return IsValid();
}

void CSyntaxOpd::SetSymbolicText(const std::string& text) {
  Guard g(ModelLock());
  (m_absolute ? m_alternative : m_text) = text;
}

void CSyntaxOpd::SetAbsoluteText(const std::string& text) {
  Guard g(ModelLock());
  (m_absolute ? m_text : m_alternative) = text;
}

BOOL CSyntaxOpd::Matches(const std::string& text, BOOL ignoreCase) const {
  Guard g(ModelLock());
  if (text.empty()) return m_text.empty() && m_alternative.empty() ? TRUE : FALSE;
  for (const std::string* s : {&m_text, &m_alternative}) {
    bool equal = ignoreCase ? tk::AnsiCompareNoCase(text, *s) == 0 : text == *s;
    if (equal) return TRUE;
  }
  return FALSE;
}

std::string CSyntaxOpd::NormalizeOperandText(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(' ');
  std::string trimmed = text.substr(first, last - first + 1);
  if (trimmed[0] == '"') return trimmed;
  std::string out;
  for (char c : trimmed)
    if (c != ' ') out += c;
  return out;
}

BOOL CActOpd2String::Parse(CCompiler* compiler) {
  Guard g(ModelLock());
  m_error = FALSE;
  m_alternative.clear();
  if (!compiler) compiler = GetCompiler();
  if (!compiler) return IsValid();
  COperandCheck r = compiler->CheckActOperand2(m_text);
  m_error = r.code != 0 ? TRUE : FALSE;
  if (r.code != 0) {
    m_alternative.clear();
    m_absolute = TRUE;
    m_errorNumber = static_cast<uint32_t>(r.code);
  } else {
    StoreForms(r.text, r.alternative);
    m_errorNumber = 0;
  }
  return IsValid();
}

// ---- step and transition names ----------------------------------------------

void CSyntaxNodeName::Reset() {
  Guard g(ModelLock());
  m_previous = m_text;
  m_number = -1;
  m_confirmed = -1;
  m_error = FALSE;
  m_numberError = FALSE;
  m_registered = FALSE;
  m_renumberPending = FALSE;
}

BOOL CSyntaxNodeName::SetNumber(int number, BOOL registerIt) {
  Guard g(ModelLock());
  m_confirmed = m_number;
  m_number = number;
  if (!registerIt) return TRUE;
  if (!GetCompiler()) {
    // Nothing to register with: the number stays the accepted one.
    m_number = m_confirmed;
    return FALSE;
  }
  m_renumberPending = TRUE;
  return Parse(nullptr);
}

BOOL CSyntaxNodeName::SetName(const std::string& text, BOOL registerIt) {
  Guard g(ModelLock());
  if (!registerIt) m_error = TRUE;
  m_previous = m_text;
  m_text = text;
  m_registered = registerIt;
  return registerIt ? Parse(nullptr) : TRUE;
}

void CSyntaxNodeName::Rename(const std::string& text) {
  Guard g(ModelLock());
  m_previous = m_text;
  SetText(text);
}

BOOL CSyntaxNodeName::Parse(CCompiler* compiler) {
  Guard g(ModelLock());
  if (!compiler) compiler = GetCompiler();
  if (compiler) {
    const BOOL pending = m_renumberPending;
    if (IsValid() && m_registered) {
      if (pending)
        Undefine(*compiler, m_confirmed, m_text);
      else
        Undefine(*compiler, m_number, m_previous);
    }
    // A definition that succeeds is kept even when the old number was no
    // longer registered: removing it again would leave a valid name that
    // the symbol table does not know.
    const int32_t d = Define(*compiler, m_number, m_text);
    m_renumberPending = FALSE;
    m_errorNumber = static_cast<uint32_t>(d);
    switch (d) {
      case 0:
        m_error = FALSE;
        m_numberError = FALSE;
        m_confirmed = m_number;
        break;
      case 201:
      case 205:
        m_numberError = TRUE;
        if (pending) {
          ShowStatusText(d == 201 ? UsedText() : InvalidText());
          m_number = m_confirmed;
          if (Define(*compiler, m_number, m_text) == 0) m_numberError = FALSE;
        }
        break;
      case 202:
      case 206:
        m_error = TRUE;
        if (!pending) {
          ShowStatusText(d == 202 ? UsedText() : InvalidText());
          m_text = m_previous;
          if (Define(*compiler, m_number, m_text) == 0) m_error = FALSE;
        }
        break;
      default:
        m_error = TRUE;
        m_numberError = TRUE;
        break;
    }
  }
  if (!m_registered) m_registered = IsValid();
  return IsValid();
}

int32_t CSyntaxNodeName::CheckName(const std::string& text, CCompiler* compiler) {
  Guard g(ModelLock());
  if (!compiler) compiler = GetCompiler();
  if (!compiler) return 2;
  CIfcUpdateSuspend quiet(compiler->GetInterfaceUpdater());
  // Only a registration that was removed is restored: an unchecked name
  // must not end up in the table through a trial.
  const bool removed = IsValid() && Undefine(*compiler, m_number, m_text) == 0;
  const int32_t result = Define(*compiler, m_number, text);
  if (result == 0) Undefine(*compiler, m_number, text);
  if (removed) Define(*compiler, m_number, m_text);
  return result;
}

int32_t CSyntaxNodeName::CheckNumber(int number, CCompiler* compiler) {
  Guard g(ModelLock());
  if (!compiler) compiler = GetCompiler();
  if (!compiler) return 2;
  CIfcUpdateSuspend quiet(compiler->GetInterfaceUpdater());
  const bool removed = IsValid() && Undefine(*compiler, m_number, m_text) == 0;
  const int32_t result = Define(*compiler, number, m_text);
  if (result == 0) Undefine(*compiler, number, m_text);
  if (removed) Define(*compiler, m_number, m_text);
  return result;
}

int32_t CSyntaxStepName::Define(CCompiler& c, int number, const std::string& name) {
  return c.DefineStep(number, name);
}
int32_t CSyntaxStepName::Undefine(CCompiler& c, int number, const std::string& name) {
  return c.UndefineStep(number, name);
}
int32_t CSyntaxTransName::Define(CCompiler& c, int number, const std::string& name) {
  return c.DefineTransition(number, name);
}
int32_t CSyntaxTransName::Undefine(CCompiler& c, int number, const std::string& name) {
  return c.UndefineTransition(number, name);
}
