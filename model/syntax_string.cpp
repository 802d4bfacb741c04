/*
 * Keeps chart texts checked against a compiler front: Parse asks the front about the text and sets
 * the error flag, the error number and the absolute and symbolic forms from the answer. SetText
 * and AppendText call OnBeforeChange, change the text and then call the virtual Parse; Check
 * parses for a job and files failures in its message list. The strings of one line share a
 * composite, through which Parse has the whole line checked. Step and transition names instead
 * define and undefine themselves in the front's tables. Methods call each other under ModelLock,
 * which works because the lock is recursive.
 */
#include "model/syntax_string.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>

#include "front/compiler_front.h"
#include "front/message_numbers.h"
#include "model/check_job.h"
#include "model/model_doc.h"
#include "model/object.h"
#include "platform/base/codepage.h"
#include "platform/resources/language_resources.h"

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;

// The owner's document wins over the active one. The result can be null, so callers test it before
// use.
CModelDoc* DocOf(const CLObject* owner) {
  if (owner && owner->GetDocument()) return owner->GetDocument();
  return GetActiveModelDoc();
}
}  // namespace

CSyntaxString::CSyntaxString(std::string text) : m_text(std::move(text)) {}

void CSyntaxString::SetText(const std::string& text) {
  Guard g(ModelLock());
  // The test compares addresses: an equal text held in another string is still assigned and
  // checked again.
  if (&text == &m_text) return;
  // Must come before the assignment: CCallString saves its old callee here, and its Parse compares
  // the new one with it.
  OnBeforeChange();
  m_text = text;
  Parse(nullptr);
}

void CSyntaxString::AppendText(const std::string& text) {
  Guard g(ModelLock());
  // Appending nothing leaves the text and its last check result as they are.
  if (text.empty()) return;
  OnBeforeChange();
  m_text += text;
  Parse(nullptr);
}

void CSyntaxString::SetError(uint32_t number) {
  Guard g(ModelLock());
  m_errorNumber = number;
  // The flag follows the number, so SetError(0) makes the string valid again.
  m_error = number != 0 ? TRUE : FALSE;
}

BOOL CSyntaxString::Check(CCheckJob* job) {
  Guard g(ModelLock());
  CCompiler* compiler = job ? job->GetCompiler() : GetCompiler();
  // A job whose front is null still goes on: the overrides of Parse that need a front then fall
  // back to the owner's.
  if (!job && !compiler) return FALSE;
  CCompileMessageSink* list = job ? job->GetMessageList() : nullptr;
  const BOOL result = Parse(compiler, job);
  if (!list) return result;
  CCompileMessageRecord& record = job->GetMessageRecord();
  if (!result) {
    record.errorNumber = static_cast<int32_t>(m_errorNumber);
    record.text = m_text;
    const int32_t n = record.errorNumber;
    // Failures numbered 0 or -1 and interface mismatches are not listed. CActPartString, for
    // example, stores 0 even when its check fails, so such a failure shows only in the return
    // value.
    if (n != 0 && n != -1 && n != kMsgInterfaceMismatch) list->AddMessage(record);
  }
  // Escape is looked at after the failure was filed, so that message is still in the list when the
  // run ends.
  if (job->EscapePressed()) {
    record.errorNumber = kMsgCancelled;
    // The record belongs to the job and still holds the location of the string just checked; it is
    // emptied so that the cancel message points at no object.
    record.locationClass = 0;
    record.locationObject = nullptr;
    record.locationWord = 0;
    record.linePart = 0;
    list->AddMessage(record);
    throw CUserInterrupt();
  }
  return result;
}

// The base class has no language to check against, so any text passes. Only the flag is cleared;
// the error number keeps its last value.
BOOL CSyntaxString::Parse(CCompiler*, CCheckJob*) {
  Guard g(ModelLock());
  m_error = FALSE;
  return IsValid();
}

CCompiler* CSyntaxString::GetCompiler() const {
  CModelDoc* doc = DocOf(m_owner);
  return doc ? doc->Services().CompileFront().GetCompiler() : nullptr;
}

void CSyntaxString::ShowStatusText(int stringId) const {
  if (CModelDoc* doc = DocOf(m_owner)) doc->Services().Notices().ShowStatusText(stringId);
}

// ---- operands -------------------------------------------------------------

BOOL CSyntaxOpd::Parse(CCompiler*, CCheckJob*) {
  Guard g(ModelLock());
  // The alternative described the former text. It is dropped and the text counts as the absolute
  // form until a derived check stores a new pair.
  m_alternative.clear();
  m_absolute = TRUE;
  m_error = FALSE;
  return IsValid();
}

// The flag says which form is in m_text and is not changed here. With the pair "M1.0" and "Motor",
// an absolute operand gets the text "M1.0" and the alternative "Motor", a symbolic one the
// reverse. Only a pair that is empty on both sides is ignored; a single empty form is stored as it
// is.
void CSyntaxOpd::StoreForms(const std::string& absolute, const std::string& symbolic) {
  // A front without library instance accepts everything and returns no
  // forms: the text stays as typed.
  if (absolute.empty() && symbolic.empty()) return;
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
  // Falls back to the typed text when no symbolic form is known. The output is filled even when
  // the return value is FALSE.
  out = m_absolute && !m_alternative.empty() ? m_alternative : m_text;
  return IsValid();
}

BOOL CSyntaxOpd::GetAbsoluteText(std::string& out) const {
  Guard g(ModelLock());
  const BOOL valid = IsValid();
  // Unlike the symbolic form, the alternative is used here only while the operand is valid; a
  // symbolic operand in error gives its typed text.
  out = !m_absolute && valid && !m_alternative.empty() ? m_alternative : m_text;
  return valid;
}

// Returns a reference to a member, so the result may be used only while the lock is held and the
// operand is not changed.
const std::string& CSyntaxOpd::HeldAbsoluteText() const {
  return !m_absolute && IsValid() && !m_alternative.empty() ? m_alternative : m_text;
}

// Writes the member that holds the symbolic form at present, the alternative for an absolute
// operand. Nothing is parsed, so the error state and the other form stay as they were.
void CSyntaxOpd::SetSymbolicText(const std::string& text) {
  Guard g(ModelLock());
  (m_absolute ? m_alternative : m_text) = text;
}

// The mirror of SetSymbolicText, likewise without a check.
void CSyntaxOpd::SetAbsoluteText(const std::string& text) {
  Guard g(ModelLock());
  (m_absolute ? m_text : m_alternative) = text;
}

BOOL CSyntaxOpd::Matches(const std::string& text, BOOL ignoreCase) const {
  Guard g(ModelLock());
  // Without this case an empty text would equal the empty alternative of an operand that has only
  // one form.
  if (text.empty()) return m_text.empty() && m_alternative.empty() ? TRUE : FALSE;
  for (const std::string* s : {&m_text, &m_alternative}) {
    bool equal = ignoreCase ? tk::AnsiCompareNoCase(text, *s) == 0 : text == *s;
    if (equal) return TRUE;
  }
  return FALSE;
}

// For example, "  M 1.0 " becomes "M1.0", while a text whose first character after the trim is a
// quote keeps its inner blanks. Only the blank character counts, not tabs.
std::string CSyntaxOpd::NormalizeOperandText(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  // A text of blanks only ends here; substr would throw for this start position, and the look at
  // trimmed[0] below needs at least one character.
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(' ');
  std::string trimmed = text.substr(first, last - first + 1);
  if (trimmed[0] == '"') return trimmed;
  std::string out;
  for (char c : trimmed)
    if (c != ' ') out += c;
  return out;
}

CSyntaxOpd& CSyntaxOpd::operator=(const CSyntaxOpd& other) {
  Guard g(ModelLock());
  if (this == &other) return *this;
  // Runs first because its Parse, done with the target's own owner and composite, rewrites the
  // forms and the error state; the copies below then replace those results with the source's.
  SetText(other.m_text);
  m_absolute = other.m_absolute;
  m_alternative = other.m_alternative;
  m_kind = other.m_kind;
  m_owner = other.m_owner;
  m_errorNumber = other.m_errorNumber;
  m_error = other.m_error;
  m_composite = other.m_composite;
  return *this;
}

void CSyntaxOpd::GetXrefInfo(COperandInfo& info) const {
  Guard g(ModelLock());
  CXrefDesc desc;
  // The caller chooses the front through info.compiler, and the front is asked about the text as
  // held, whichever form that is.
  if (info.compiler && info.compiler->GetXrefDesc(m_text, desc) == 0) {
    info.area = static_cast<uint8_t>(desc.area);
    info.width = static_cast<uint8_t>(desc.width);
    info.byteAddress = static_cast<uint16_t>(desc.byteAddress);
    info.bit = static_cast<uint8_t>(desc.bit);
    info.blockNumber = static_cast<int16_t>(desc.blockNumber);
    info.text = desc.text;
  } else {
    // Only the area is reset. The other fields keep what the caller had in them, so the area has
    // to be tested before they are read.
    info.area = 0;
  }
}

unsigned char CSyntaxOpd::GetOperandKind() {
  Guard g(ModelLock());
  // Set before the early returns, so that GetStoredKind does not go on giving the kind of an
  // earlier text.
  m_kind = 255;
  std::string absolute;
  GetAbsoluteText(absolute);
  if (absolute.empty()) return m_kind;
  CCompiler* compiler = GetCompiler();
  if (!compiler) return m_kind;
  COperandDesc desc;
  compiler->GetActOperandDesc(absolute, desc);
  m_kind = static_cast<unsigned char>(desc.area);
  return m_kind;
}

BOOL CActOpd2String::Parse(CCompiler* compiler, CCheckJob*) {
  Guard g(ModelLock());
  m_error = FALSE;
  m_alternative.clear();
  if (!compiler) compiler = GetCompiler();
  // Without a front the operand counts as valid, since the flag was cleared above.
  if (!compiler) return IsValid();
  COperandCheck r = compiler->CheckActOperand2(m_text);
  m_error = r.code != 0 ? TRUE : FALSE;
  if (r.code != 0) {
    m_alternative.clear();
    // A refused text has no second form, so it is treated as the absolute one, whatever it was
    // before.
    m_absolute = TRUE;
    m_errorNumber = static_cast<uint32_t>(r.code);
  } else {
    StoreForms(r.text, r.alternative);
    m_errorNumber = 0;
  }
  // The line check can add a failure but its success does not clear one: an operand that passes
  // alone is still invalid when the line refuses it.
  if (m_composite && !m_composite->Check(this, compiler, nullptr)) m_error = TRUE;
  return IsValid();
}

// ---- step and transition names ----------------------------------------------

void CSyntaxNodeName::Reset() {
  // Puts back the local state only; an entry in the symbol table is not removed. The number -1
  // stands for none.
  Guard g(ModelLock());
  m_previous = m_text;
  m_number = -1;
  m_confirmed = -1;
  m_error = FALSE;
  m_numberError = FALSE;
  m_registered = FALSE;
  m_renumberPending = FALSE;
}

// Keeps the former number in m_confirmed so that Parse can undo the change. Going from 3 to 5 with
// registration, Parse undefines 3 and defines 5; on success 5 is confirmed too, and if 5 is
// already used the number returns to 3. Without registration only the two numbers change.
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
  // Tells Parse that the number changed and not the name, which decides what it undefines and what
  // it falls back to.
  m_renumberPending = TRUE;
  return Parse(nullptr);
}

BOOL CSyntaxNodeName::SetName(const std::string& text, BOOL registerIt) {
  Guard g(ModelLock());
  // Keeps the name invalid until a later Parse has the front accept it.
  if (!registerIt) m_error = TRUE;
  m_previous = m_text;
  m_text = text;
  // With the flag set, Parse first removes the previous name, provided name and number were valid
  // up to now.
  m_registered = registerIt;
  return registerIt ? Parse(nullptr) : TRUE;
}

void CSyntaxNodeName::Rename(const std::string& text) {
  Guard g(ModelLock());
  // SetText does not save the old name for this class, and Parse needs it both to undefine the old
  // entry and to fall back. Renaming step 4 from "Run" to "Stop" undefines 4 "Run" and defines 4
  // "Stop"; if "Stop" is taken, "Run" is put back.
  m_previous = m_text;
  SetText(text);
}

// Replaces the old table entry by the current number and name. After a successful fall-back the
// result is TRUE although the new value was refused; the error number still holds the refusal, so
// it is the number that tells the two apart.
BOOL CSyntaxNodeName::Parse(CCompiler* compiler, CCheckJob*) {
  Guard g(ModelLock());
  if (!compiler) compiler = GetCompiler();
  if (compiler) {
    // Copied because the member is cleared before the switch, which still has to know what kind of
    // change this was.
    const BOOL pending = m_renumberPending;
    // An entry is removed only if one was accepted before. In a renumbering the old entry has the
    // confirmed number and the present name, otherwise the present number and the previous name.
    if (NameAndNumberValid() && m_registered) {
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
      case kMsgNumberUsed:
      case kMsgNumberInvalid:
        m_numberError = TRUE;
        // Only a renumbering has an old number to return to. When a name was being changed, the
        // number error stays.
        if (pending) {
          ShowStatusText(d == kMsgNumberUsed ? UsedText() : InvalidText());
          m_number = m_confirmed;
          // The old entry was undefined above, so it has to be defined again; if that fails too,
          // the error remains.
          if (Define(*compiler, m_number, m_text) == 0) m_numberError = FALSE;
        }
        break;
      case kMsgNameUsed:
      case kMsgNameInvalid:
        m_error = TRUE;
        // The mirror case: the old name returns only when the name was what changed.
        if (!pending) {
          ShowStatusText(d == kMsgNameUsed ? UsedText() : InvalidText());
          m_text = m_previous;
          if (Define(*compiler, m_number, m_text) == 0) m_error = FALSE;
        }
        break;
      // Other codes do not say which half is wrong, so both are marked and nothing is put back.
      default:
        m_error = TRUE;
        m_numberError = TRUE;
        break;
    }
  }
  // Once set, the flag survives a failed check; the removal above is therefore guarded by validity
  // as well.
  if (!m_registered) m_registered = NameAndNumberValid();
  return NameAndNumberValid();
}

// Tries the name in the real table and then undoes it. The own entry is taken out first so that it
// does not count as a duplicate. For step 4 "Run", trying "Stop" undefines "Run", defines and
// undefines "Stop", and defines "Run" again. The members of this object are not changed.
int32_t CSyntaxNodeName::CheckName(const std::string& text, CCompiler* compiler) {
  Guard g(ModelLock());
  if (!compiler) compiler = GetCompiler();
  if (!compiler) return 2;
  // Lives until the method returns, so it covers the trial and the restoring alike.
  CIfcUpdateSuspend quiet(compiler->GetInterfaceUpdater());
  // Only a registration that was removed is restored: an unchecked name
  // must not end up in the table through a trial.
  const bool removed = IsValid() && Undefine(*compiler, m_number, m_text) == 0;
  const int32_t result = Define(*compiler, m_number, text);
  if (result == 0) Undefine(*compiler, m_number, text);
  if (removed) Define(*compiler, m_number, m_text);
  return result;
}

// The same trial as CheckName with the name fixed and the number varied.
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

// ---- action lines ------------------------------------------------------------

namespace {
// Line check of a member string: error flag and alternative cleared, then
// the composite checks the whole line (never with the job, so that only the
// failing string files a message).
BOOL LineCheck(CSyntaxString* self, CCompositeStxElement* composite, CCompiler* compiler) {
  // The result for the line is dropped on purpose: another member may be the wrong one, so the
  // string answers with its own flag, which the composite may have set.
  if (compiler && composite) composite->Check(self, compiler, nullptr);
  return self->IsValid();
}
}  // namespace

BOOL CActOpString::Parse(CCompiler* compiler, CCheckJob*) {
  Guard g(ModelLock());
  // Cleared before the line check, which may set the flag and the forms anew.
  m_error = FALSE;
  m_alternative.clear();
  if (!compiler) compiler = GetCompiler();
  return LineCheck(this, m_composite, compiler);
}

// Splits at single blanks: "N" is a qualifier, "S1 N" an event and a qualifier, "S1 N C" an event,
// a qualifier and an operand word. Each blank counts, so the text must not hold doubled or outer
// blanks: in "S1  N" the qualifier would come out empty.
void CActOpString::SplitOperator(int operandCount) {
  Guard g(ModelLock());
  m_operandCount = operandCount;
  const size_t first = m_text.find(' ');
  const size_t blanks = static_cast<size_t>(std::count(m_text.begin(), m_text.end(), ' '));
  if (blanks == 0) {
    m_event.clear();
    m_qualifier = m_text;
    m_operandWord = FALSE;
  } else if (blanks == 1) {
    const std::string before = m_text.substr(0, first);
    const std::string word = m_text.substr(first + 1);
    // With one blank, the second word is either a qualifier or an operand word. A word starting
    // with C is an operand word unless its second letter makes it one of CALL, CS, CU, CD or CR.
    // So "N C" gives the qualifier N with an operand word, and "S1 CS" the event S1 with the
    // qualifier CS.
    const bool operandWord =
        !word.empty() && word[0] == 'C' && (word.size() == 1 || std::string("ASUDR").find(word[1]) == std::string::npos);
    if (operandWord) {
      m_event.clear();
      m_qualifier = before;
      m_operandWord = TRUE;
    } else {
      m_event = before;
      m_qualifier = word;
      m_operandWord = FALSE;
    }
  } else {
    const size_t second = m_text.find(' ', first + 1);
    m_event = m_text.substr(0, first);
    m_qualifier = m_text.substr(first + 1, second - first - 1);
    m_operandWord = TRUE;
  }
}

BOOL CActOpString::HasSecondOperand() const {
  Guard g(ModelLock());
  // The count is -1 until SplitOperator has run, which reads as no second operand.
  return m_operandCount == 2 ? TRUE : FALSE;
}

BOOL CActOpString::HasOperandWord() const {
  Guard g(ModelLock());
  return m_operandWord;
}

BOOL CActOpString::IsCallOperator() const {
  Guard g(ModelLock());
  return HeldCallOperator() ? TRUE : FALSE;
}

bool CActOpString::HeldCallOperator() const {
  // "CALL" anywhere in the text, in any case.
  constexpr std::string_view kCall = "CALL";
  const auto found = std::search(m_text.begin(), m_text.end(), kCall.begin(), kCall.end(),
                                 [](char a, char b) { return tk::AsciiUpper(a) == b; });
  // An operator in error is no call, even when its text contains the word.
  return found != m_text.end() && IsValid();
}

void CActOpString::GetQualifier(std::string& out) const {
  Guard g(ModelLock());
  out = m_qualifier;
}

void CActOpString::GetEvent(std::string& out) const {
  Guard g(ModelLock());
  out = m_event;
}

int CActOpString::GetOperandCount() const {
  Guard g(ModelLock());
  return m_operandCount;
}

// The ids do not follow the order of the entries (TR has 50301, TD 50300), so they cannot be
// computed from the position.
int CActOpString::QualifierTextId(const std::string& q) {
  static const std::pair<const char*, int> table[] = {
      {"N", 50289},  {"S", 50290},  {"R", 50291},  {"CALL", 50292}, {"ON", 50293},
      {"OFF", 50294}, {"CS", 50295}, {"CU", 50296}, {"CR", 50297},   {"CD", 50298},
      {"TL", 50299}, {"TR", 50301}, {"TD", 50300}, {"D", 50302},     {"L", 50303}};
  for (const auto& [name, id] : table)
    if (q == name) return id;
  return 0;
}

int CActOpString::EventTextId(const std::string& e) {
  static const std::pair<const char*, int> table[] = {{"S1", 50278}, {"S0", 50279}, {"V1", 50280},
                                                      {"V0", 50281}, {"L1", 50282}, {"L0", 50283},
                                                      {"A1", 50284}, {"R1", 50285}};
  for (const auto& [name, id] : table)
    if (e == name) return id;
  return 0;
}

void CActOpString::GetDescription(const tk::resources::LanguageResources& resources, std::string& qualifier,
                                  std::string& event) const {
  // Describes the result of the last SplitOperator, not the text itself. An unknown part or a
  // missing resource gives an empty string.
  Guard g(ModelLock());
  auto load = [&](int id) {
    if (id == 0) return std::string();
    return resources.LoadString(static_cast<UINT>(id)).value_or(std::string());
  };
  qualifier = load(QualifierTextId(m_qualifier));
  event = load(EventTextId(m_event));
}

BOOL CActPartString::Parse(CCompiler* compiler, CCheckJob*) {
  Guard g(ModelLock());
  if (!compiler) compiler = GetCompiler();
  // Without a front the forms and the error state of the last check are kept.
  if (!compiler) return IsValid();
  CSignalDesc desc;
  const int32_t code = compiler->GetSignalListDesc(m_text, 1, desc);
  if (code != 0) {
    m_error = TRUE;
    m_alternative.clear();
    m_absolute = TRUE;
  } else {
    m_error = FALSE;
    StoreForms(desc.absolute, desc.symbolic);
  }
  // The code is not stored, even after a failure; only the flag shows that the part was refused.
  m_errorNumber = 0;
  return IsValid();
}

BOOL CActOpd1String::Parse(CCompiler* compiler, CCheckJob*) {
  Guard g(ModelLock());
  m_error = FALSE;
  m_alternative.clear();
  if (!compiler) compiler = GetCompiler();
  if (!compiler) return IsValid();
  if (m_composite) m_composite->Check(this, compiler, nullptr);
  // Comes after the line check, which may have normalised the text that is split here.
  SplitParts(compiler);
  return IsValid();
}

void CActOpd1String::SplitParts(CCompiler* compiler) {
  Guard g(ModelLock());
  // Emptied first, so that no parts of an earlier text remain when the front is missing or
  // refuses. References obtained from GetPart end here.
  m_parts.clear();
  if (!compiler) compiler = GetCompiler();
  if (!compiler) return;
  std::vector<std::string> texts;
  const int32_t code = compiler->SplitActLine(m_text, texts);
  if (code != 0) {
    // A split the library cannot make leaves the parts unknown.
    SetError(static_cast<uint32_t>(code));
    return;
  }
  for (const std::string& text : texts) {
    m_parts.emplace_back(text);
    // The part has no owner, so without the argument it would ask the active document's front. Its
    // result is not passed on: a wrong part does not mark the whole operand.
    m_parts.back().Parse(compiler);
  }
}

size_t CActOpd1String::GetPartCount() const {
  Guard g(ModelLock());
  return m_parts.size();
}

// The lock is released on return, so a caller must hold it for as long as it uses the reference,
// and must not split again meanwhile.
const CActPartString& CActOpd1String::GetPart(size_t index) const {
  Guard g(ModelLock());
  if (index >= m_parts.size()) throw std::out_of_range("no such operand part");
  return m_parts[index];
}

CActPartString& CActOpd1String::GetPart(size_t index) {
  Guard g(ModelLock());
  if (index >= m_parts.size()) throw std::out_of_range("no such operand part");
  return m_parts[index];
}

// ---- calls -----------------------------------------------------------------

namespace {
// Kind and number of an address such as FB12 or SDB3; kNone when the text
// is not one (unknown prefix, no digit, more than five digits, a value
// beyond the 16-bit range).
std::pair<unsigned char, int16_t> ParseAddress(const std::string& text,
                                               std::initializer_list<std::pair<const char*, unsigned char>> prefixes) {
  // The order of the prefixes does not matter here, since "SFB12" does not begin with "FB". Once a
  // prefix fits, a bad number ends the search instead of trying the next one.
  for (const auto& [prefix, kind] : prefixes) {
    const std::string p(prefix);
    if (text.compare(0, p.size(), p) != 0) continue;
    const std::string digits = text.substr(p.size());
    // Five digits are at most 99999, so stol cannot overflow.
    if (digits.empty() || digits.size() > 5) break;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) break;
    const long value = std::stol(digits);
    // "FB32767" is still accepted, "FB40000" is not, although it has only five digits.
    if (value > INT16_MAX) break;
    return {kind, static_cast<int16_t>(value)};
  }
  return {CCallString::kNone, -1};
}

// Keeps the comma when there is one: "fb1,db2" gives "FB1,", while "fb1" gives "FB1".
std::string UpperCalleePart(const std::string& text) {
  std::string part = text.substr(0, text.find(',') == std::string::npos ? text.size() : text.find(',') + 1);
  for (char& c : part) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return part;
}
}  // namespace

// "FB1,DB2" and "fb1,DB7" have the same callee, since only the instance differs. "FB1,DB2" and
// "FB1" count as different because the comma is compared too. With no previous callee the answer
// is true, so a first check builds the parameters.
bool CCallString::CalleeChanged(const std::string& previous, const std::string& current) {
  const std::string a = UpperCalleePart(previous), b = UpperCalleePart(current);
  return a.empty() || b.empty() || a != b;
}

BOOL CCallString::Parse(CCompiler* compiler, CCheckJob* job) {
  Guard g(ModelLock());
  if (!compiler) compiler = GetCompiler();
  if (compiler) {
    if (!dynamic_cast<CCompilerV3*>(compiler)) {
      // Calls in actions exist only in format version 3.
      SetError(1);
      ClearAddresses();
      return FALSE;
    }
    std::string absolute, symbolic;
    const int32_t code = compiler->CheckCall(m_text, absolute, symbolic);
    m_error = code != 0 ? TRUE : FALSE;
    if (code != 0) {
      m_alternative.clear();
      m_absolute = TRUE;
      m_errorNumber = static_cast<uint32_t>(code);
    } else {
      StoreForms(absolute, symbolic);
      m_errorNumber = 0;
    }
    if (m_composite) {
      std::string current;
      // Read after the forms were stored, so the comparison uses the front's absolute form; after
      // a refused check it uses the typed text.
      GetAbsoluteText(current);
      if (CalleeChanged(m_previous, current)) {
        CModelDoc* doc = DocOf(m_owner);
        m_composite->RebuildParams(this, compiler,
                                   doc ? doc->Services().CompileFront().IsContainerMarked() : FALSE, job);
        // The present callee becomes the previous one, so that parsing the same text again checks
        // the line and does not rebuild the parameters. Done after the rebuild, during which
        // GetPreviousCallee still gives the old callee.
        OnBeforeChange();
      } else {
        m_composite->Check(this, compiler, nullptr);
      }
    }
  }
  // Decided last because the composite may have put the callee in error. Addresses are kept only
  // for a valid call.
  if (IsValid()) {
    ParseBlockAddress();
    ParseInstanceAddress();
  } else {
    ClearAddresses();
  }
  return IsValid();
}

void CCallString::OnBeforeChange() {
  Guard g(ModelLock());
  // For a symbolic callee the absolute form is the alternative. If that is empty, the next
  // comparison counts as a change.
  m_previous = m_absolute ? m_text : m_alternative;
}

// Takes no lock itself; Parse calls it while holding it. The values are the same ones ParseAddress
// gives for a text that is no address.
void CCallString::ClearAddresses() {
  m_blockKind = kNone;
  m_blockNumber = -1;
  m_instanceKind = kNone;
  m_instanceNumber = -1;
}

void CCallString::ParseBlockAddress() {
  Guard g(ModelLock());
  std::string text;
  GetAbsoluteText(text);
  const size_t comma = text.find(',');
  // "FB12,DB3" is cut to "FB12" and gives kFB and 12. A text that begins with the comma is not cut
  // and matches no prefix.
  if (comma != std::string::npos && comma > 0) text.resize(comma);
  const auto [kind, number] = ParseAddress(text, {{"SFB", kSFB}, {"SFC", kSFC}, {"FB", kFB}, {"FC", kFC}});
  m_blockKind = kind;
  m_blockNumber = number;
}

void CCallString::ParseInstanceAddress() {
  Guard g(ModelLock());
  std::string text;
  GetAbsoluteText(text);
  const size_t comma = text.find(',');
  // "FB12,DB3" leaves "DB3", giving kDB and 3. A call without a comma, such as "FC5", leaves an
  // empty text and so kNone and -1.
  text = comma != std::string::npos && comma > 0 ? text.substr(comma + 1) : std::string();
  const auto [kind, number] = ParseAddress(text, {{"SDB", kSDB}, {"DB", kDB}});
  m_instanceKind = kind;
  m_instanceNumber = number;
}

unsigned char CCallString::GetBlockKind() const {
  Guard g(ModelLock());
  return m_blockKind;
}
int16_t CCallString::GetBlockNumber() const {
  Guard g(ModelLock());
  return m_blockNumber;
}
unsigned char CCallString::GetInstanceKind() const {
  Guard g(ModelLock());
  return m_instanceKind;
}
int16_t CCallString::GetInstanceNumber() const {
  Guard g(ModelLock());
  return m_instanceNumber;
}

BOOL CCallParamString::Parse(CCompiler* compiler, CCheckJob*) {
  Guard g(ModelLock());
  // Without a front or a composite nothing sets the flag again, and the parameter counts as valid.
  m_error = FALSE;
  m_alternative.clear();
  if (!compiler) compiler = GetCompiler();
  return LineCheck(this, m_composite, compiler);
}

int CCallParamString::GetAccess() const {
  Guard g(ModelLock());
  // The comparison is exact; any other section, an empty one included, counts as written.
  return m_section == "IN" ? 1 : 2;
}

// Returned by value, so the caller's copy stays usable after the lock is released.
std::string CCallParamString::GetFormalName() const {
  Guard g(ModelLock());
  return m_formalName;
}
std::string CCallParamString::GetDataType() const {
  Guard g(ModelLock());
  return m_dataType;
}
std::string CCallParamString::GetSection() const {
  Guard g(ModelLock());
  return m_section;
}
std::string CCallParamString::GetParserText() const {
  Guard g(ModelLock());
  return m_parserText;
}
// Like the setters below, only stores the text: no check runs and the error state stays.
void CCallParamString::SetFormalName(const std::string& text) {
  Guard g(ModelLock());
  m_formalName = text;
}
void CCallParamString::SetDataType(const std::string& text) {
  Guard g(ModelLock());
  m_dataType = text;
}
// GetAccess follows this text from the next call on.
void CCallParamString::SetSection(const std::string& text) {
  Guard g(ModelLock());
  m_section = text;
}
void CCallParamString::SetParserText(const std::string& text) {
  Guard g(ModelLock());
  m_parserText = text;
}
