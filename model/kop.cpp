/*
 * Keeps one logic condition of a chart and leaves its text, language and display to an outside COM
 * condition object, reached through the CTqCondition wrapper. The owner node decides the role, and
 * the role decides the settings, the name, the default header, the location and the operand table.
 * Texts go in through SetConditionText and come out through GetText, which also refreshes the
 * stored target and kind. Online values are gathered per element in m_status until RefreshOnline
 * turns them into rows for the condition object and empties the map.
 */
#include "model/kop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <utility>
#include <vector>

#include "condition/model/include/cond_server_interfaces.h"
#include "model/block.h"
#include "model/chart_xml.h"
#include "model/check_job.h"
#include "model/comment.h"
#include "model/model_doc.h"
#include "model/op_list.h"
#include "model/operand_table.h"
#include "model/step.h"
#include "model/tq_condition.h"
#include "model/transition.h"
#include "model/visitor.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

using condserver::ICondition;
using tk::com::ComPtr;

namespace {

// A BSTR owned for the scope.
class CBstrHolder {
 public:
  CBstrHolder() = default;
  explicit CBstrHolder(const std::string& utf8) : m_bstr(tk::com::Utf8ToBstr(utf8)) {}
  ~CBstrHolder() { SysFreeString(m_bstr); }
  CBstrHolder(const CBstrHolder&) = delete;
  CBstrHolder& operator=(const CBstrHolder&) = delete;
  // For use as a COM out parameter: the callee overwrites the pointer without freeing it, so the
  // old string must go first. One holder can thus serve several calls.
  BSTR* Out() {
    SysFreeString(m_bstr);
    m_bstr = nullptr;
    return &m_bstr;
  }
  BSTR Get() const { return m_bstr; }
  std::string Utf8() const { return m_bstr ? tk::com::BstrToUtf8(m_bstr) : std::string(); }

 private:
  BSTR m_bstr = nullptr;
};

// This is also the width of the bit word in ShowStatusValues, so a bit index below this limit can
// be shifted by.
constexpr LONG kMaxStatusRows = 32;

// A (rows x 2) array of VARIANTs for the condition object's status setter.
SAFEARRAY* NewStatusArray(LONG rows) {
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 0}, {2, 0}};
  return SafeArrayCreate(VT_VARIANT, 2, bounds);
}

// Column 0 takes the element number, column 1 its truth value. SafeArrayPutElement stores copies,
// so the two local variants may end with the function.
void PutStatusRow(SAFEARRAY* array, LONG row, LONG element, bool set) {
  tk::com::Variant id;
  id.vt = VT_I4;
  id.lVal = element;
  tk::com::Variant value;
  value.vt = VT_BOOL;
  value.boolVal = set ? VARIANT_TRUE : VARIANT_FALSE;
  LONG at[2] = {row, 0};
  SafeArrayPutElement(array, at, &id);
  at[1] = 1;
  SafeArrayPutElement(array, at, &value);
}

// The whole text the condition object reads: a text without ":=" gets
// "CONDITION := " in front.
CBstrHolder WholeText(const std::string& text) {
  return CBstrHolder(text.find(":=") == std::string::npos ? "CONDITION := " + text : text);
}

// Hands the rows to the condition object and frees them.
void SetStatusRows(ICondition* condition, SAFEARRAY* array) {
  VARIANT v;
  VariantInit(&v);
  // From here on the variant owns the array. VariantClear destroys it even when there is no
  // condition object, so the caller must not use the array after this call.
  v.vt = VT_ARRAY | VT_VARIANT;
  v.parray = array;
  if (condition) condition->SetStatusInfo(v);
  VariantClear(&v);
}

// The 32-bit pattern of a REAL value.
float RealOf(LONG bits) {
  // Copying the bytes takes the bits as they are, where a cast would convert the number:
  // 0x3F800000 gives 1.0.
  float f = 0;
  static_assert(sizeof f == sizeof bits);
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace

std::string DefaultSupervisionText() { return ModelResourceText(50288, "Ueberwachung ( V ) := "); }
std::string DefaultInterlockText() { return ModelResourceText(50287, "Verriegelung ( C ) := "); }

// Splits at the first ":=" and keeps all blanks. "M1.0 (S) := I0.0" gives the target "M1.0 ", the
// kind "S" and the body " I0.0". Brackets are looked for in the head alone, so those of the
// expression do not count. Without ":=" head, target, kind and body all stay empty.
CKopTextParts SplitConditionText(const std::string& text) {
  CKopTextParts parts;
  const size_t at = text.find(":=");
  if (at != std::string::npos) {
    parts.hasAssign = true;
    parts.head = text.substr(0, at);
    parts.body = text.substr(at + 2);
  }
  const size_t open = parts.head.find('(');
  const size_t close = parts.head.find(')');
  if (open != std::string::npos && close != std::string::npos && close > open) {
    parts.target = parts.head.substr(0, open);
    parts.kind = parts.head.substr(open + 1, close - open - 1);
  } else {
    parts.target = parts.head;
  }
  return parts;
}

// ---- construction ------------------------------------------------------------

CKop::CKop(CModelDoc* doc) : CLObject(doc), m_wrapper(std::make_unique<CTqCondition>(this)) {
  // Either object may fail to be made, and nothing is reported then. The methods below test for
  // the missing object and answer with a fallback; without the comparer, for example, CompareTexts
  // answers FALSE.
  m_wrapper->CreateConditionObject();
  void* comparer = nullptr;
  if (SUCCEEDED(CreateConditionClassObject(condserver::CLSID_CheckStrings, CLSCTX_ALL,
                                           condserver::ICheckStrings::iid, &comparer))) {
    m_comparer = static_cast<condserver::ICheckStrings*>(comparer);
  }
}

CKop::~CKop() {
  // The wrapper lets go of the condition object first.
  m_wrapper.reset();
  m_status.clear();
  if (m_comparer) m_comparer->Release();
  m_comparer = nullptr;
}

ICondition* CKop::ConditionObject() const { return m_wrapper ? m_wrapper->ConditionObject() : nullptr; }

CConditionOperandsIterator* CKop::GetOperandsIterator() const {
  return m_wrapper ? m_wrapper->GetOperandsIterator() : nullptr;
}

// ---- role and attachment -------------------------------------------------------

std::unique_ptr<IGrObj> CKop::CreateGrCondition(int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateConditionFigure(this, x, y, ctx);
}

// The role is worked out from the owner at each call and not stored, so it changes as soon as
// m_owner does. A step is asked which of its conditions this one is; an owner that is neither step
// nor transition gives kKopNone.
int CKop::GetRole() const {
  if (!m_owner) return kKopPermanent;
  if (m_owner->IsStep()) return static_cast<const CStep*>(m_owner)->GetKopRole(this);
  if (m_owner->IsTransition()) return static_cast<const CTransition*>(m_owner)->GetKopRole(this);
  return kKopNone;
}

CKop::RoleSettings CKop::SettingsOfRole() const {
  RoleSettings settings;
  switch (GetRole()) {
    case kKopTransition:
      settings.noExplicitTarget = settings.connectedEmpty = VARIANT_TRUE;
      break;
    case kKopPermanent:
      settings.editableTarget = settings.connectedEmpty = VARIANT_TRUE;
      break;
    // Supervision and interlock conditions keep the defaults of RoleSettings.
    default:
      break;
  }
  return settings;
}

void CKop::AttachToNode(CNode* node) {
  // The owner must be set first, because the settings and the name below are derived from it. It
  // is kept even when there is no condition object to configure.
  m_owner = node;
  ICondition* c = ConditionObject();
  if (!c) return;
  const RoleSettings settings = SettingsOfRole();
  c->put_NoExplicitTarget(settings.noExplicitTarget);
  c->put_EditableTarget(settings.editableTarget);
  PutEmptyKopAndName(c, settings);
}

void CKop::PutEmptyKopAndName(ICondition* c, const RoleSettings& settings) const {
  c->put_ConnectedEmptyKop(settings.connectedEmpty);
  CBstrHolder name(GetConditionName());
  c->put_Name(name.Get());
}

BOOL CKop::AttachToNodeWithText(CNode* node, const std::string& text) {
  m_owner = node;
  ICondition* c = ConditionObject();
  if (!c) return FALSE;
  // IConditionPlacement takes the target settings and the text in one call. A condition object
  // without this interface gets them one after the other.
  ComPtr<condserver::IConditionPlacement> placement;
  if (FAILED(c->QueryInterface(condserver::IConditionPlacement::iid, placement.PutVoid())) || !placement) {
    AttachToNode(node);
    return SetConditionText(text);
  }
  // SetConditionText at the end locks again on the same thread, which works because the mutex is
  // recursive.
  std::lock_guard<std::recursive_mutex> lock(ModelLock());
  const RoleSettings settings = SettingsOfRole();
  PutEmptyKopAndName(c, settings);
  if (SUCCEEDED(placement->PlaceWithText(settings.noExplicitTarget, settings.editableTarget, 0,
                                         WholeText(text).Get())))
    return TRUE;
  // The condition now has the role's settings: the text goes the long way,
  // which also tries the other language.
  return SetConditionText(text);
}

void CKop::SetAttached(BOOL attached) {
  if (m_wrapper) m_wrapper->SetAttached(attached);
}

BOOL CKop::IsAttached() const { return m_wrapper && m_wrapper->IsAttached() ? TRUE : FALSE; }

void CKop::SetUndoRecording(BOOL flag) {
  ICondition* c = ConditionObject();
  if (!c) return;
  ComPtr<condserver::IUndoManager> undo;
  // The flag says whether to record, the property whether to disable, hence the inversion.
  if (SUCCEEDED(c->get_UndoManager(&undo)) && undo) undo->put_Disable(flag ? VARIANT_FALSE : VARIANT_TRUE);
}

std::string CKop::GetConditionName() const {
  if (!m_owner) return {};
  // A long name is cut by snprintf so that the result fits with its closing zero. Interlock of
  // step 3 named "Fill" gives "S3 / Fill : Interlock".
  char buf[96];
  const std::string name = m_owner->GetName();
  switch (GetRole()) {
    case kKopSupervision:
      std::snprintf(buf, sizeof buf, "S%d / %s : Supervision", m_owner->GetNumber(), name.c_str());
      return buf;
    case kKopInterlock:
      std::snprintf(buf, sizeof buf, "S%d / %s : Interlock", m_owner->GetNumber(), name.c_str());
      return buf;
    case kKopTransition:
      std::snprintf(buf, sizeof buf, "T%d / %s", m_owner->GetNumber(), name.c_str());
      return buf;
    default:
      return {};
  }
}

// ---- texts -------------------------------------------------------------------------

BOOL CKop::GetText(std::string& text, BOOL bodyOnly, int mode, BOOL compilerForm) {
  // Cleared before the first exit, so a failed read leaves an empty text and not the caller's old
  // one.
  text.clear();
  ICondition* c = ConditionObject();
  if (!c) return FALSE;
  // Mode 1 alone selects the symbolic form; other values, such as the 2 that WriteSource knows,
  // read the absolute one.
  const LONG options = (mode == 1 ? condserver::condTextSymbolic : condserver::condTextAbsolute) |
                       (compilerForm ? condserver::condTextCompilerForm : 0);
  CBstrHolder answer;
  if (FAILED(c->GetBoolString(options, answer.Out()))) return FALSE;
  const std::string whole = answer.Utf8();
  const CKopTextParts parts = SplitConditionText(whole);
  // Reading has a side effect: target and kind are stored even when the caller wants just the
  // body. ComposeText builds the header of a permanent condition from them, so they have to be
  // read or set before it is used.
  SetTexts(parts.target.c_str(), parts.kind.c_str());
  text = bodyOnly ? parts.body : whole;
  return TRUE;
}

std::string CKop::GetConditionText() const {
  std::string text;
  ICondition* c = ConditionObject();
  if (!c) return text;
  CBstrHolder answer;
  if (SUCCEEDED(c->GetBoolString(condserver::condTextAbsolute, answer.Out()))) text = answer.Utf8();
  return text;
}

// Tries the text in the current language and then in the other one. If the second attempt
// succeeds, the condition stays in that other language; if both fail, the first language is put
// back, so that a refused text does not change the language.
BOOL CKop::SetConditionText(const std::string& text) {
  std::lock_guard<std::recursive_mutex> lock(ModelLock());
  ICondition* c = ConditionObject();
  if (!c) return FALSE;
  const CBstrHolder whole = WholeText(text);
  if (SUCCEEDED(c->SetBoolString(0, whole.Get()))) return TRUE;
  LONG language = 0;
  c->get_Language(&language);
  const LONG other = language == condserver::condKop ? condserver::condFup : condserver::condKop;
  if (FAILED(c->put_Language(other))) return FALSE;
  if (SUCCEEDED(c->SetBoolString(0, whole.Get()))) return TRUE;
  c->put_Language(language);
  return FALSE;
}

// A permanent condition gets its own stored header: target "M1.0 ", kind "=" and body "I0.0" give
// "M1.0 (=) := I0.0". The other roles put their fixed default header in front of the body.
void CKop::ComposeText(const std::string& body, std::string& text) const {
  if (GetRole() == kKopPermanent) {
    text = m_target;
    if (!m_kind.empty()) text += "(" + m_kind + ")";
    text += " := " + body;
    return;
  }
  text = GetEmptyText() + body;
}

// Exchanges the header for the one that fits this condition's role and sets the result. The header
// ends at the first ":=" that has a blank on both sides; a text without it is taken as a body.
BOOL CKop::StripConditionHeader(const std::string& text) {
  const size_t at = text.find(" := ");
  const std::string body = at == std::string::npos ? text : text.substr(at + 4);
  std::string composed;
  ComposeText(body, composed);
  return SetConditionText(composed);
}

std::string CKop::GetEmptyText(int role) const {
  switch (role ? role : GetRole()) {
    case kKopSupervision: return DefaultSupervisionText();
    // IsEmpty compares a permanent condition with the text for kKopPermanent below, so a change to
    // that text also changes which conditions count as empty. Role 0 stands for the condition's
    // own role.
    case kKopInterlock: return DefaultInterlockText();
    case kKopTransition: return "CONDITION :=";
    case kKopPermanent: return std::string("??.?") + " (=) " + " := ";
    default: return {};
  }
}

// A null pointer leaves the stored part as it is, while an empty string clears it.
void CKop::SetTexts(const char* target, const char* kind) {
  if (target) m_target = target;
  if (kind) m_kind = kind;
}

void CKop::GetTexts(std::string& target, std::string& kind) const {
  target = m_target;
  kind = m_kind;
}

BOOL CKop::CompareTexts(const std::string& a, const std::string& b) const {
  if (!m_comparer) return FALSE;
  const CBstrHolder first(a), second(b);
  VARIANT_BOOL equal = VARIANT_FALSE;
  if (FAILED(m_comparer->Compare(first.Get(), second.Get(), &equal))) return FALSE;
  return equal == VARIANT_TRUE ? TRUE : FALSE;
}

// A missing condition object counts as empty, but a failed query counts as not empty. A permanent
// condition is empty when its whole text, target included, matches the default text; the other
// roles ask the condition object about the expression alone.
BOOL CKop::IsEmpty() const {
  ICondition* c = ConditionObject();
  if (!c) return TRUE;
  if (GetRole() == kKopPermanent) {
    if (!m_comparer) return FALSE;
    CModelDoc* doc = GetDocument();
    const LONG mode = doc && doc->Services().CompileFront().IsContainerMarked()
                          ? condserver::condTextSymbolic
                          : condserver::condTextAbsolute;
    CBstrHolder whole;
    if (FAILED(c->GetBoolString(mode, whole.Out()))) return FALSE;
    return CompareTexts(GetEmptyText(kKopPermanent), whole.Utf8());
  }
  VARIANT_BOOL empty = VARIANT_FALSE;
  if (FAILED(c->get_IsExpressionEmpty(&empty))) return FALSE;
  return empty == VARIANT_TRUE ? TRUE : FALSE;
}

BOOL CKop::HasPlaceholder() {
  std::string body;
  GetText(body, TRUE, 0, FALSE);
  return body.find("#1#") != std::string::npos ? TRUE : FALSE;
}

BOOL CKop::WriteSource(std::ostream& out, int mode) {
  std::string text;
  // Permanent conditions are written with their header, the others as a body alone. The mode works
  // twice: 1 selects symbolic operands in GetText, 2 adds the closing semicolon below.
  GetText(text, GetRole() != kKopPermanent, mode, FALSE);
  out << CompactIndexLists(NormalizeQuotedSymbols(text));
  if (mode == 2) out << " ; ";
  out << "\n";
  return out.good() ? TRUE : FALSE;
}

// ---- checks ---------------------------------------------------------------------------

BOOL CKop::CheckSyntax(CCheckJob* job) {
  ICondition* c = ConditionObject();
  if (!c) return TRUE;
  tk::com::Variant result;
  {
    // The lock covers just the call into the condition object; the result belongs to this method
    // and is read without it.
    std::lock_guard<std::recursive_mutex> lock(ModelLock());
    if (FAILED(c->CheckSyntax(&result))) return TRUE;
  }
  // The findings leave this method as messages, not through the return value, which is TRUE on
  // every path. Without a job or a message list there is nowhere to put them.
  if (!job || !job->GetMessageList()) return TRUE;
  if (!(result.vt & VT_ARRAY) || !result.parray) return TRUE;
  VARTYPE vt = 0;
  SafeArrayGetVartype(result.parray, &vt);
  if ((vt != VT_I4 && vt != VT_I2) || SafeArrayGetDim(result.parray) != 2) return TRUE;
  LONG rowLow = 0, rowHigh = -1, colLow = 0, colHigh = -1;
  SafeArrayGetLBound(result.parray, 1, &rowLow);
  SafeArrayGetUBound(result.parray, 1, &rowHigh);
  SafeArrayGetLBound(result.parray, 2, &colLow);
  SafeArrayGetUBound(result.parray, 2, &colHigh);
  if (colHigh - colLow + 1 != 2) return TRUE;
  CCompileMessageRecord& record = job->GetMessageRecord();
  for (LONG row = rowLow; row <= rowHigh; ++row) {
    LONG values[2] = {0, 0};
    for (LONG col = 0; col < 2; ++col) {
      LONG at[2] = {row, colLow + col};
      if (vt == VT_I4) {
        SafeArrayGetElement(result.parray, at, &values[col]);
      } else {
        // SafeArrayGetElement writes as many bytes as the element type has. A 16-bit value needs a
        // SHORT in between to keep its sign: written straight into the zeroed LONG, -1 would
        // become 65535.
        SHORT s = 0;
        SafeArrayGetElement(result.parray, at, &s);
        values[col] = s;
      }
    }
    // The first column counts from one, linePart from zero: the row {3, 12} becomes linePart 2
    // with errorNumber 12. The other fields of the record stay as the caller filled them and go
    // with each message.
    record.linePart = values[0] - 1;
    record.errorNumber = values[1];
    job->GetMessageList()->AddMessage(record);
  }
  return TRUE;
}

// ---- online ------------------------------------------------------------------------

void CKop::SetOnlineState(LONG state) {
  CLObject::SetOnlineState(state);
  if (ICondition* c = ConditionObject()) c->put_OnlineValid(state != 0 ? VARIANT_TRUE : VARIANT_FALSE);
}

void CKop::SetOnlineValue(LONG value) {
  CLObject::SetOnlineValue(value);
  // The value 0 also removes the element status that the condition object still shows.
  if (value == 0)
    if (ICondition* c = ConditionObject()) c->ClearStatusInfo();
}

void CKop::UpdateOperandTable() { RefreshOnline(); }

// Turns the values gathered since the last call into rows for the condition object. The map is
// emptied at the end because SetStatusOperand fills free places only: values left over would keep
// newer ones out. When no element status is displayed, the gathered values are dropped unused.
void CKop::RefreshOnline() {
  CModelDoc* doc = GetDocument();
  const COnlineDisplayFlags flags =
      doc ? doc->Services().Conditions().GetOnlineDisplayFlags() : COnlineDisplayFlags{};
  if (!flags.elementStatus) {
    m_status.clear();
    return;
  }
  if (!flags.valuesValid) {
    SetOnlineValue(0);
    SetOnlineState(0);
  } else {
    SetOnlineValue(1);
    BOOL active = TRUE;
    const int role = GetRole();
    if (role == kKopSupervision || role == kKopInterlock) {
      const LONG s = m_owner ? m_owner->GetOnlineState() : 0;
      const LONG v = m_owner ? m_owner->GetOnlineValue() : 0;
      // Not ok means that the owner has an online state but the value 0. A supervision is then
      // inactive, while an interlock can still be shown through showInterlock. With state 0 the
      // value does not matter. An empty condition of either role is never active.
      const bool ok = !(s != 0 && v == 0);
      active = role == kKopSupervision ? (ok && !IsEmpty()) : ((ok || flags.showInterlock) && !IsEmpty());
    } else if (role == kKopTransition) {
      active = (m_owner && m_owner->GetOnlineState() != 0) || flags.showTransition;
    }
    SetOnlineState(active ? 1 : 0);
  }
  // The array has its full size before it is known how many entries are complete. Rows that get no
  // value remain empty variants.
  SAFEARRAY* array = NewStatusArray(kMaxStatusRows);
  if (!array) return;
  LONG row = 0;
  for (const auto& [element, status] : m_status) {
    if (row >= kMaxStatusRows) break;
    if (!status.isComparison) {
      PutStatusRow(array, row++, element, status.first == 1);
      continue;
    }
    BOOL result = FALSE;
    // A comparison with one operand value still missing, or one that cannot be evaluated, gets no
    // row at all, which differs from a row that says false.
    if (status.hasFirst && status.hasSecond && EvaluateCompare(status, result))
      PutStatusRow(array, row++, element, result != FALSE);
  }
  SetStatusRows(ConditionObject(), array);
  m_status.clear();
}

// Goes from the first recorded operand to its element and on to that element's owner, the
// comparison, which supplies the operator and the left operand. The return value tells whether the
// comparison could be evaluated; its outcome is in result, which is set only with TRUE.
BOOL CKop::EvaluateCompare(const CKopStatus& status, BOOL& result) {
  CConditionOperandsIterator* operands = GetOperandsIterator();
  if (!operands) return FALSE;
  ComPtr<condserver::IOperand> first, second;
  first.Attach(operands->GetAt(operands->IndexOfElement(status.firstElement)));
  second.Attach(operands->GetAt(operands->IndexOfElement(status.secondElement)));
  if (!first || !second) return FALSE;
  ComPtr<condserver::IConditionElement> firstElement, owner;
  if (FAILED(first->get_Element(&firstElement)) || !firstElement) return FALSE;
  if (FAILED(firstElement->get_Owner(&owner)) || !owner) return FALSE;
  CBstrHolder opText;
  if (FAILED(owner->get_OperatorText(opText.Out()))) return FALSE;
  const std::string op = opText.Utf8();
  ComPtr<condserver::IOperand> left;
  if (FAILED(owner->get_Operand(0, &left)) || !left) return FALSE;
  // The first value stands left when the first recorded operand is the
  // comparison's first operand.
  ComPtr<condserver::IConditionElement> leftElement;
  LONG leftId = 0;
  if (FAILED(left->get_Element(&leftElement)) || !leftElement || FAILED(leftElement->get_ID(&leftId))) return FALSE;
  // Values are recorded in the order of arrival, which need not be left to right. If the first
  // recorded element is 7 but the left operand has element 5, the two values are swapped;
  // otherwise "<" and ">" would give the opposite answer.
  const bool inOrder = leftId == status.firstElement;
  const LONG a = inOrder ? status.first : status.second;
  const LONG b = inOrder ? status.second : status.first;

  double l = 0, r = 0;
  if (op.find('D') != std::string::npos) {
    l = a, r = b;
  } else if (op.find('R') != std::string::npos) {
    l = RealOf(a), r = RealOf(b);
  } else if (op.find('I') != std::string::npos) {
    l = static_cast<int16_t>(a & 0xFFFF), r = static_cast<int16_t>(b & 0xFFFF);
  } else {
    return FALSE;
  }
  // The two-character operators must be tested first, since ">=" and "<>" both contain ">" and
  // would otherwise be taken for it.
  if (op.find(">=") != std::string::npos) {
    result = l >= r;
  } else if (op.find("<=") != std::string::npos) {
    result = l <= r;
  } else if (op.find("<>") != std::string::npos) {
    result = l != r;
  } else if (op.find('>') != std::string::npos) {
    result = l > r;
  } else if (op.find('<') != std::string::npos) {
    result = l < r;
  } else if (op.find("==") != std::string::npos) {
    result = l == r;
  } else {
    return FALSE;
  }
  return TRUE;
}

void CKop::ShowStatusValues(DWORD bits) {
  ICondition* c = ConditionObject();
  if (!c) return;
  c->ClearStatusInfo();
  if (!m_criteria.empty()) {
    std::vector<std::pair<LONG, LONG>> shown;  // element, bit
    // Indexes outside the 32 bits are left out, because a shift by them would be undefined.
    for (const auto& [element, index] : m_criteria)
      if (index >= 0 && index < kMaxStatusRows) shown.emplace_back(element, index);
    SAFEARRAY* array = NewStatusArray(static_cast<LONG>(shown.size()));
    if (!array) return;
    for (LONG row = 0; row < static_cast<LONG>(shown.size()); ++row)
      PutStatusRow(array, row, shown[row].first, (bits >> shown[row].second) & 1u);
    SetStatusRows(c, array);
    return;
  }
  // Without criteria, element n takes bit n - 1: with bits 5 (binary 101) and highest element 3,
  // elements 1 and 3 are true and element 2 is false. Elements above 32 have no bit and get no
  // row.
  const LONG rows = std::clamp<LONG>(m_highestElement, 0, kMaxStatusRows);
  SAFEARRAY* array = NewStatusArray(rows);
  if (!array) return;
  for (LONG n = 1; n <= rows; ++n) PutStatusRow(array, n - 1, n, (bits >> (n - 1)) & 1u);
  SetStatusRows(c, array);
}

LONG CKop::GetCriteriaIndex(LONG element) const {
  const auto it = m_criteria.find(element);
  return it == m_criteria.end() ? -1 : it->second;
}

// A new value replaces an earlier one of the same element, unlike SetStatusOperand, where the
// first value stays.
void CKop::SetStatusBit(LONG value, LONG element) {
  CKopStatus& s = m_status[element];
  s.first = value != 0 ? 1 : 0;
  s.firstElement = element;
  s.hasFirst = 1;
  s.isComparison = 0;
}

// Collects the two values of a comparison under the comparison's element number, in whatever order
// they arrive. For comparison 6, value 10 of operand 5 and then value 20 of operand 4 give first
// 10 and second 20; EvaluateCompare sorts out the sides. A repeated operand is ignored, so it
// cannot fill both places.
void CKop::SetStatusOperand(LONG value, LONG operandElement, LONG comparisonElement, LONG extra) {
  CKopStatus& s = m_status[comparisonElement];
  if (!s.hasFirst) {
    s.first = value;
    s.firstElement = operandElement;
    s.hasFirst = 1;
    s.extra = extra;
  } else if (!s.hasSecond && operandElement != s.firstElement) {
    s.second = value;
    s.secondElement = operandElement;
    s.hasSecond = 1;
  }
  s.isComparison = 1;
}

// Makes two independent sets of requests: one for the state of the condition or its elements, one
// for the values in the owner's operand table. The result counts the requests that the list took.
int CKop::AddStatusRequests(CStatusReqContext* ctx) {
  if (!ctx || !ctx->list) return 0;
  CModelDoc* doc = GetDocument();
  const COnlineDisplayFlags flags =
      doc ? doc->Services().Conditions().GetOnlineDisplayFlags() : COnlineDisplayFlags{};
  const int role = GetRole();
  int added = 0;
  auto add = [&](std::unique_ptr<CStatusReq> req, int kind) {
    if (ctx->list->Add(std::move(req), kind, ctx->addrByte, ctx->addrWord)) ++added;
  };
  if (!flags.elementStatus) {
    // Without element status a permanent condition or a transition asks for one overall state;
    // supervision and interlock ask for nothing here.
    if (role == kKopPermanent) {
      CBlock* block = doc ? doc->GetBlock() : nullptr;
      for (BOOL atBegin : {TRUE, FALSE}) {
        int index = -1;
        if (block && block->GetPermanentList(atBegin)->Find(this, index)) {
          add(std::make_unique<CStatusReqPermCond>(atBegin, index), kReqPermCond);
          break;
        }
      }
    } else if (role == kKopTransition) {
      add(std::make_unique<CStatusReqTKop>(ctx->number), kReqTKop);
    }
  } else if (ctx->fullStatus) {
    CConditionOperandsIterator* operands = GetOperandsIterator();
    for (int i = 0; operands && i < operands->GetCount(); ++i) {
      ComPtr<condserver::IOperand> operand;
      operand.Attach(operands->GetAt(i));
      CBstrHolder absolute;
      ComPtr<condserver::IConditionElement> element, owner;
      LONG id = 0;
      if (!operand || FAILED(operand->get_Absolute(absolute.Out())) || FAILED(operand->get_Element(&element)) ||
          !element || FAILED(element->get_ID(&id))) {
        continue;
      }
      LONG comparison = 0, ownerType = 0;
      BOOL ofComparison = FALSE;
      // Just S_OK with an owner present counts. An operand that stands alone, or under another
      // kind of element, is requested as a plain operand with comparison number 0.
      if (element->get_Owner(&owner) == S_OK && owner && SUCCEEDED(owner->get_Type(&ownerType)) &&
          (ownerType == condserver::condKopCompareElement || ownerType == condserver::condFupCompareElement)) {
        ofComparison = SUCCEEDED(owner->get_ID(&comparison)) ? TRUE : FALSE;
      }
      add(std::make_unique<CStatusReqCondElem>(this, id, absolute.Utf8(), ofComparison, comparison), kReqCondElem);
    }
  } else {
    // Element status is displayed, but this context does not ask for it in full: no element is
    // requested, and the condition object is told that its online values are not valid.
    SetOnlineState(0);
  }
  if (ctx->operandValues) {
    // The table of the owner: the step of a supervision or interlock, the
    // transition of its condition, the block's table of a permanent list.
    COperandTable* table = nullptr;
    CLObject* owner = nullptr;
    if (role == kKopSupervision || role == kKopInterlock) {
      if (auto* step = dynamic_cast<CStep*>(GetOwnerNode())) {
        table = step->GetOperandTable(doc);
        owner = step;
      }
    } else if (role == kKopTransition) {
      if (auto* trans = dynamic_cast<CTransition*>(GetOwnerNode())) {
        table = trans->GetOperandTable(doc);
        owner = trans;
      }
    } else if (role == kKopPermanent) {
      CBlock* block = doc ? doc->GetBlock() : nullptr;
      for (BOOL atBegin : {TRUE, FALSE}) {
        int index = -1;
        if (block && block->GetPermanentList(atBegin)->Find(this, index)) {
          table = atBegin ? block->GetPreOperandTable(doc) : block->GetPostOperandTable(doc);
          owner = block->GetPermanentList(atBegin);
          break;
        }
      }
    }
    // Without a table the operands are not read at all, and AddOperandValueRequests is called with
    // a null table and no rows.
    CConditionOperandsIterator* operands = table ? GetOperandsIterator() : nullptr;
    std::vector<COperand*> rows;
    for (int i = 0; operands && i < operands->GetCount(); ++i) {
      ComPtr<condserver::IOperand> operand;
      operand.Attach(operands->GetAt(i));
      CBstrHolder absolute;
      if (operand && SUCCEEDED(operand->get_Absolute(absolute.Out()))) rows.push_back(table->Find(absolute.Utf8()));
    }
    added += AddOperandValueRequests(*ctx, table, rows, owner);
  }
  return added;
}

std::string CKop::GetXmlText(CExtendedSelection*) { return KopXmlText(*this); }

// ---- chart model answers ----------------------------------------------------------

BOOL CKop::CanDelete() const { return GetRole() == kKopPermanent || !IsEmpty() ? TRUE : FALSE; }

BOOL CKop::CanPaste(int kind, int mode, int place) const {
  if (kind != 3 || (mode & 3) == 0) return FALSE;
  // The lock refuses mode bits 2 and 4, and bit 1 just at place 2. Mode 1 at another place
  // therefore stays possible in a locked condition.
  if (IsLocked() && ((mode & 6) != 0 || ((mode & 1) != 0 && place == 2))) return FALSE;
  return TRUE;
}

void CKop::GetLocation(CLocation& loc) const {
  loc.sub = -1;
  loc.last = 0;
  switch (GetRole()) {
    case kKopSupervision:
      loc.kind = 600;
      // GetRole names a step or transition role only when there is an owner, so the pointer needs
      // no test in these cases.
      loc.number = m_owner->GetNumber();
      return;
    case kKopInterlock:
      loc.kind = 700;
      loc.number = m_owner->GetNumber();
      return;
    case kKopTransition:
      loc.kind = 500;
      loc.number = m_owner->GetNumber();
      return;
    case kKopPermanent: {
      // Set before the search, so a condition found in neither list reports -1. The kind is then
      // left as the caller set it.
      loc.number = -1;
      CModelDoc* doc = GetDocument();
      CBlock* block = doc ? doc->GetBlock() : nullptr;
      if (!block) return;
      for (BOOL atBegin : {TRUE, FALSE}) {
        int index = -1;
        if (block->GetPermanentList(atBegin)->Find(this, index)) {
          loc.kind = atBegin ? 800 : 900;
          loc.number = index;
          return;
        }
      }
      return;
    }
    default:
      loc.kind = 100;
      loc.number = -1;
      return;
  }
}

void CKop::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitKop(this);
}

// ---- search in the operands -----------------------------------------------------------

BOOL CKop::GetSearchText(int field, std::string& text, int variant) const {
  return m_wrapper ? m_wrapper->ReadOperandText(field, variant, text) : FALSE;
}

void CKop::GetSearchTexts(std::vector<std::string>& texts, int variant) const {
  // The bulk read exists for the absolute texts (variant 0); other variants go through the base
  // class.
  if (variant != 0 || !m_wrapper) {
    CLObject::GetSearchTexts(texts, variant);
    return;
  }
  texts = m_wrapper->GetAbsoluteOperandTexts();
}

BOOL CKop::ReplaceSearchText(int field, const std::string& text) {
  CConditionOperandsIterator* operands = GetOperandsIterator();
  if (!operands || field < 0 || field >= operands->GetCount()) return FALSE;
  ComPtr<condserver::IOperand> operand;
  operand.Attach(operands->GetAt(field));
  if (!operand) return FALSE;
  // Switches undo off for this one change and then puts back the earlier setting, not simply TRUE,
  // because the caller may already have switched it off. The result is kept in hr so that a failed
  // change restores the setting as well. The wrapper exists here, since the iterator came from it.
  const BOOL before = m_wrapper->SetUndoEnabled(FALSE);
  const CBstrHolder value(text);
  const HRESULT hr = operand->put_Text(value.Get());
  m_wrapper->SetUndoEnabled(before);
  return SUCCEEDED(hr) ? TRUE : FALSE;
}

void CKop::GetSearchEnd(int& field, int& character, int variant) const {
  CConditionOperandsIterator* operands = GetOperandsIterator();
  const int count = operands ? operands->GetCount() : 0;
  // Without operands the field becomes -1 and the character stays as it was. With three operands
  // the end is field 2, at the length of its text in bytes.
  if (count == 0) {
    field = -1;
    return;
  }
  field = count - 1;
  std::string text;
  if (GetSearchText(field, text, variant)) character = static_cast<int>(text.size());
}

void CKop::GetSearchPos(CSearchPos& pos) {
  // This start value also serves kKopNone, which has no search kind of its own.
  int kind = kSearchPermanent;
  switch (GetRole()) {
    case kKopSupervision: kind = kSearchSupervision; break;
    case kKopInterlock: kind = kSearchInterlock; break;
    case kKopTransition: kind = kSearchTransCondition; break;
    default: break;
  }
  pos = {kind, this, m_owner, m_searchField, m_searchChar};
}
