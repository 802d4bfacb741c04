#include "condition/model/com/cond_server.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <vector>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/com/cond_legacy_elements.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/operand.h"
#include "platform/base/codepage.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guard.h"

namespace zem {

using tk::com::Bstr;
using tk::com::ComPtr;

namespace {

// The dispatch ids of the language and the work mode.
constexpr DISPID kDispLanguage = 2;
constexpr DISPID kDispWorkMode = 5;

std::string Utf8(BSTR b) { return b ? tk::com::BstrToUtf8(b) : std::string(); }

std::string TrimBlanks(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// The base type of an element type of the catalogue.
LONG BaseOf(LONG elementId) {
  if (elementId >= 0 && elementId < zemEndOfBaseElements) return elementId;
  ElementConstants base = zemUndefinedElement;
  if (FAILED(CObjectTypeCatalog::Get().GetElementBaseId(elementId, &base))) return zemUndefinedElement;
  return base;
}

// Element types of the earlier family from Condition3's element types.
LONG EarlierElementType(LONG elementId) {
  switch (BaseOf(elementId)) {
    case zemKOPContactElement:
      return condserver::condContactElement;
    case zemKOPNegContactElement:
      return condserver::condNegContactElement;
    case zemKOPCompareElement:
      return condserver::condKopCompareElement;
    case zemFUPCompareElement:
      return condserver::condFupCompareElement;
    case zemFUPAndElement:
      return condserver::condFupAndElement;
    case zemFUPOrElement:
      return condserver::condFupOrElement;
    case zemTargetElement:
      return condserver::condTargetElement;
    default:
      return condserver::condOtherElement;
  }
}

// Option bits of the family to Condition3's string options.
StringOptionsConstants InnerOptions(LONG options) {
  LONG inner = zemDefaultOptions;
  if (options & condserver::condTextSymbolic) inner |= zemSymbols;
  if (options & condserver::condTextCompilerForm) inner |= zemIDs | zemTypedCMPs;
  return static_cast<StringOptionsConstants>(inner);
}

// ---- operands and elements as the family shows them ------------------------------

class CElementFace;

class COperandFace final : public tk::com::ComObject<condserver::IOperand> {
 public:
  explicit COperandFace(ComPtr<::IOperand> inner) : inner_(std::move(inner)) {}
  HRESULT get_Text(BSTR* p) override { return inner_->get_Text(p); }
  HRESULT put_Text(BSTR v) override { return inner_->put_Text(v); }
  HRESULT get_Absolute(BSTR* p) override { return inner_->get_Absolute(p); }
  HRESULT get_Symbolic(BSTR* p) override { return inner_->get_Symbolic(p); }
  HRESULT get_Element(condserver::IConditionElement** pp) override;

 private:
  ComPtr<::IOperand> inner_;
};

// Part `part` of a box: its operator (0) or the operand at input pin
// `part` (1-based).
template <class Box, class Pins, class Pin>
ComPtr<::IOperand> BoxPart(Box* box, LONG part) {
  ComPtr<::IOperand> out;
  if (part == 0) {
    box->get_Operator(&out);
    return out;
  }
  ComPtr<Pins> inputs;
  ComPtr<Pin> pin;
  if (SUCCEEDED(box->get_Inputs(&inputs)) && inputs && SUCCEEDED(inputs->get_Item(part, &pin)) && pin)
    pin->get_Operand(&out);
  return out;
}

// A comparison's operator operand and its two compared operands, whether
// the comparison is a simple element or a box with input pins.
ComPtr<::IOperand> ComparisonPart(IConditionElement* element, LONG part) {
  const ComPtr<IConditionElement> e(element);
  if (auto simple = e.As<ISimpleObject>()) {
    ComPtr<::IOperand> out;
    if (part == 0) simple->get_Operator(&out);
    if (part == 1) simple->get_Operand1(&out);
    if (part == 2) simple->get_Operand2(&out);
    return out;
  }
  if (auto box = e.As<IKopBox>()) return BoxPart<IKopBox, IKopConnections, IKopConnect>(box.Get(), part);
  if (auto box = e.As<IFupBox>()) return BoxPart<IFupBox, IFupConnections, IFupConnect>(box.Get(), part);
  return nullptr;
}

class CElementFace final : public tk::com::ComObject<condserver::IConditionElement> {
 public:
  explicit CElementFace(ComPtr<::IConditionElement> inner) : inner_(std::move(inner)) {}
  HRESULT get_ID(LONG* p) override { return inner_->get_ID(p); }
  HRESULT get_Type(LONG* p) override {
    if (!p) return E_POINTER;
    ElementConstants type = zemUndefinedElement;
    const HRESULT hr = inner_->get_Type(&type);
    *p = SUCCEEDED(hr) ? EarlierElementType(type) : condserver::condUndefinedElement;
    return hr;
  }
  // The element an operand belongs to; an operand at a box's pin belongs
  // to the box.
  HRESULT get_Owner(condserver::IConditionElement** pp) override {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    CElement* self = ElementOf(inner_.Get());
    CElement* owner = nullptr;
    if (auto* operand = dynamic_cast<COperand*>(self)) {
      owner = operand->GetOwnerElement();
    } else {
      ComPtr<::IConditionElement> up;
      if (SUCCEEDED(inner_->get_Owner(&up)) && up) owner = ElementOf(up.Get());
    }
    if (auto* pin = dynamic_cast<CKopConnect*>(owner)) owner = pin->GetBox();
    if (auto* pin = dynamic_cast<CFupConnect*>(owner)) owner = pin->OwnerBox();
    if (!owner) return S_FALSE;
    ComPtr<::IConditionElement> face;
    const HRESULT hr = owner->Unknown()->QueryInterface(::IConditionElement::iid, face.PutVoid());
    if (FAILED(hr) || !face) return FAILED(hr) ? hr : E_NOINTERFACE;
    return Wrap(std::move(face), pp);
  }
  HRESULT get_OperatorText(BSTR* p) override {
    if (!p) return E_POINTER;
    *p = nullptr;
    if (ComPtr<::IOperand> op = ComparisonPart(inner_.Get(), 0)) return op->get_Text(p);
    *p = tk::com::Utf8ToBstr("");
    return S_OK;
  }
  HRESULT get_Operand(LONG index, condserver::IOperand** pp) override {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    if (index < 0 || index > 1) return E_INVALIDARG;
    ComPtr<::IOperand> op = ComparisonPart(inner_.Get(), index + 1);
    if (!op) return E_INVALIDARG;
    ComPtr<COperandFace> face = tk::com::MakeComObject<COperandFace>(std::move(op));
    return face ? face->QueryInterface(condserver::IOperand::iid, reinterpret_cast<void**>(pp))
                : E_OUTOFMEMORY;
  }

  static HRESULT Wrap(ComPtr<::IConditionElement> inner, condserver::IConditionElement** pp) {
    ComPtr<CElementFace> face = tk::com::MakeComObject<CElementFace>(std::move(inner));
    if (!face) return E_OUTOFMEMORY;
    return face->QueryInterface(condserver::IConditionElement::iid, reinterpret_cast<void**>(pp));
  }

 private:
  ComPtr<::IConditionElement> inner_;
};

HRESULT COperandFace::get_Element(condserver::IConditionElement** pp) {
  if (!pp) return E_POINTER;
  *pp = nullptr;
  ComPtr<::IConditionElement> element = inner_.As<::IConditionElement>();
  if (!element) return E_NOINTERFACE;
  return CElementFace::Wrap(std::move(element), pp);
}

class COperandsFace final : public tk::com::ComObject<condserver::IOperands> {
 public:
  explicit COperandsFace(std::vector<ComPtr<condserver::IOperand>> items) : items_(std::move(items)) {}
  HRESULT get_Count(LONG* p) override {
    if (!p) return E_POINTER;
    *p = static_cast<LONG>(items_.size());
    return S_OK;
  }
  HRESULT get_Item(LONG index, condserver::IOperand** pp) override {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    if (index < 0 || index >= static_cast<LONG>(items_.size())) return E_INVALIDARG;
    return items_[static_cast<size_t>(index)].CopyTo(pp);
  }

 private:
  std::vector<ComPtr<condserver::IOperand>> items_;
};

// The slot of a check record that carries the part `index` of its element
// (0 operator or coil kind, 1 instance or target, 2 and 3 the operands).
OperandDescription* SlotOf(OperandDescription* records, SHORT m, LONG index) {
  for (SHORT i = 0; i < m; ++i)
    if (records[i].nIndex == index && !records[i].nConnected) return &records[i];
  return nullptr;
}

// The code of a client that could not check.
constexpr LONG kNotChecked = -1;

// Fills a slot's answer: checked text, comment and code; a client that
// could not check leaves the slot's code as it was.
void Answer(OperandDescription* slot, BSTR text, BSTR comment, LONG code) {
  if (!slot) return;
  if (slot->pbstrAbs && text) *slot->pbstrAbs = SysAllocString(text);
  if (slot->pbstrAdditional && comment) *slot->pbstrAdditional = SysAllocString(comment);
  if (slot->plValid && code != kNotChecked) *slot->plValid = code;
}

}  // namespace

// ---- the sink inside: events of Condition3, its operand checks ---------------------

class CCondServerSink final
    : public tk::com::ComObject<::_IConditionEvents3, ::_IUndoEvents, ICheckOperands2> {
 public:
  explicit CCondServerSink(CCondServer* owner) : owner_(owner) {}
  void Detach() { owner_ = nullptr; }

  HRESULT ContentChanged() override {
    return Call([](CCondServer* o) { o->OnContentChanged(); });
  }
  HRESULT LanguageChanged() override {
    return Call([](CCondServer* o) { o->OnLanguageChanged(); });
  }
  HRESULT OnlineStateChanged() override {
    return Call([](CCondServer* o) { o->OnOnlineStateChanged(); });
  }
  HRESULT SyntaxCheckFinished() override {
    return Call([](CCondServer* o) { o->OnSyntaxCheckFinished(); });
  }
  HRESULT ReportProblem(ProblemType type, BSTR, LONG) override {
    return Call([type](CCondServer* o) { o->OnReportProblem(type); });
  }
  HRESULT BeforeCmdExecution() override {
    return Call([](CCondServer* o) { o->OnContentChanging(); });
  }
  HRESULT AfterCmdExecution() override { return S_OK; }
  HRESULT ObjectDeleted(LONG) override { return S_OK; }
  HRESULT CanceledCmdExecution() override { return S_OK; }
  HRESULT CommandExecuted(LONG nID) override {
    return Call([nID](CCondServer* o) { o->OnCommandExecuted(nID); });
  }

  HRESULT CheckOperand(VARIANT_BOOL, LONG objType, LONG* objID, LONG* objValid, SHORT, SHORT m,
                       OperandDescription* records) override;
  HRESULT GetOperandDescription(LONG, LONG, OperandDescription* record, BSTR* text) override;

 private:
  template <class F>
  HRESULT Call(F f) noexcept {
    if (!owner_) return S_OK;
    ComPtr<CCondServer> keep(owner_);
    try {
      f(owner_);
    } catch (...) {
    }
    return S_OK;
  }
  ComPtr<condserver::ICheckOperands> Checker() const {
    return ComPtr<condserver::ICheckOperands>(owner_ ? owner_->Checker() : nullptr);
  }

  CCondServer* owner_;
};

HRESULT CCondServerSink::CheckOperand(VARIANT_BOOL, LONG objType, LONG*, LONG* objValid, SHORT, SHORT m,
                                      OperandDescription* records) {
  ComPtr<condserver::ICheckOperands> checker = Checker();
  if (!checker) return E_FAIL;
  if (m > 0 && !records) return E_POINTER;
  auto textOf = [](const OperandDescription* slot) {
    return Bstr(slot && slot->bstrOperandTyped ? Utf8(slot->bstrOperandTyped) : std::string());
  };
  const LONG base = BaseOf(objType);
  if (base == zemTargetElement) {
    OperandDescription* kindSlot = SlotOf(records, m, 0);
    OperandDescription* targetSlot = SlotOf(records, m, 1);
    if (!targetSlot) return S_OK;
    Bstr text, comment, kind;
    LONG result = 0, kindResult = 0;
    const Bstr operand = textOf(targetSlot), kindIn = textOf(kindSlot);
    const HRESULT hr = checker->CheckCoil(operand, kindIn, &text, &comment, &kind, &result, &kindResult);
    if (FAILED(hr)) return hr;
    Answer(targetSlot, text, comment, result);
    Answer(kindSlot, kind, nullptr, kindResult);
    if (objValid) *objValid = 0;
    return S_OK;
  }
  if (base == zemKOPCompareElement || base == zemFUPCompareElement) {
    OperandDescription* opSlot = SlotOf(records, m, 0);
    OperandDescription* first = SlotOf(records, m, 2);
    OperandDescription* second = SlotOf(records, m, 3);
    Bstr t1, c1, t2, c2, plain, typed;
    LONG r1 = 0, r2 = 0, rOp = 0, result = 0;
    const HRESULT hr = checker->CheckComparator(textOf(first), textOf(second), textOf(opSlot), &t1, &c1, &t2,
                                                &c2, &plain, &typed, &r1, &r2, &rOp, &result);
    if (FAILED(hr)) return hr;
    Answer(first, t1, c1, r1);
    Answer(second, t2, c2, r2);
    Answer(opSlot, typed, plain, rOp);
    // A verdict that no part explains stands for the element.
    if (objValid && result != kNotChecked) *objValid = (r1 == 0 && r2 == 0 && rOp == 0) ? result : 0;
    return S_OK;
  }
  if (m == 1) {
    Bstr text, comment;
    LONG result = 0;
    const HRESULT hr = checker->CheckOperand(textOf(&records[0]), &text, &comment, &result);
    if (FAILED(hr)) return hr;
    Answer(&records[0], text, comment, result);
    return S_OK;
  }
  // Negations, edges, midlines and boxes are not checked by the family's
  // clients: they stay as they are.
  return S_OK;
}

HRESULT CCondServerSink::GetOperandDescription(LONG, LONG, OperandDescription* record, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  ComPtr<condserver::ICheckOperands> checker = Checker();
  if (!checker) return E_FAIL;
  const Bstr operand(record && record->bstrOperandTyped ? Utf8(record->bstrOperandTyped) : std::string());
  const LONG message = record && record->plValid ? *record->plValid : 0;
  return checker->GetOperandDescription(operand, message, text);
}

// ---- the undo manager of the family ---------------------------------------------------

class CCondServerUndo final : public tk::com::ComObject<condserver::IUndoManager, IConnectionPointContainer> {
 public:
  explicit CCondServerUndo(ComPtr<IZemUndoManager> inner) : inner_(std::move(inner)) {}

  HRESULT get_Disable(VARIANT_BOOL* p) override { return inner_ ? inner_->get_Disable(p) : E_FAIL; }
  HRESULT put_Disable(VARIANT_BOOL v) override { return inner_ ? inner_->put_Disable(v) : E_FAIL; }
  HRESULT get_Description(LONG record, BSTR* p) override {
    return inner_ ? inner_->get_Description(record, p) : E_FAIL;
  }
  HRESULT Undo(LONG record) override { return inner_ ? inner_->Undo(record) : E_FAIL; }
  HRESULT Redo(LONG record) override { return inner_ ? inner_->Redo(record) : E_FAIL; }

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** pp) override {
    return tk::com::EnumConnectionPointsOf({&events_}, pp);
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override {
    return tk::com::FindConnectionPointIn({&events_}, riid, pp);
  }

  void Fire(LONG record) {
    events_.ForEachSink([record](condserver::_IUndoEvents* sink) { sink->CommandExecuted(record); });
  }
  IZemUndoManager* Inner() const { return inner_.Get(); }
  void Detach() { inner_.Reset(); }

 private:
  ComPtr<IZemUndoManager> inner_;
  tk::com::ConnectionPoint<condserver::_IUndoEvents> events_{this};
};

// ---- texts ----------------------------------------------------------------------------

namespace {

bool IsPlainName(const std::string& name) {
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_' && c != '.') return false;
  static constexpr const char* kWords[] = {
      "OR",       "XOR",      "AND", "NOT", "COIL",  "COMPARE", "EDGE",  "POS", "NEG", "MIDLINE",
      "FUNCTION", "INSTANCE", "IN",  "OUT", "INOUT", "TRUE",    "FALSE", "R",   "S"};
  const std::string upper = tk::AnsiUpper(name);
  return std::none_of(std::begin(kWords), std::end(kWords), [&](const char* w) { return upper == w; });
}

// The name inside the #"..."# mark starting at `at`: the text up to the
// first "\"#", as the condition text reads it; the position after the
// closing mark, npos when there is none.
size_t ReadMarked(const std::string& s, size_t at, std::string& name) {
  name.clear();
  const size_t end = s.find("\"#", at + 2);
  if (end == std::string::npos) return end;
  name = s.substr(at + 2, end - at - 2);
  return end + 2;
}

// Where the #"..."# mark or "..." quote starting at `i` ends (its last
// character), as the condition text reads them (a mark ends at the first
// "\"#"); `i` itself when none starts there, npos when it is not closed.
size_t QuotedEnd(const std::string& s, size_t i) {
  if (s.compare(i, 2, "#\"") == 0) {
    const size_t end = s.find("\"#", i + 2);
    return end == std::string::npos ? end : end + 1;
  }
  if (s[i] == '"') return s.find('"', i + 1);
  return i;
}

// The first ":=" of a text that stands outside marks, quotes and
// parentheses: an operand may hold one in marks or quotes, and a box assigns
// its parameters inside its own parentheses. After a mark or quote that is
// not closed, the first one.
size_t FindAssignment(const std::string& s) {
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, ":=") == 0 && depth == 0) return i;
    if (s[i] == '(') ++depth;
    if (s[i] == ')' && depth > 0) --depth;
    const size_t end = QuotedEnd(s, i);
    if (end == std::string::npos) return s.find(":=", i);
    i = end;
  }
  return std::string::npos;
}

// Whether a text in the older forms holds a negation, box, edge or midline,
// which those forms write as marked names that read back as operands.
bool HasUnreadableOlderForm(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "#\"") != 0) continue;
    std::string name;
    const size_t end = ReadMarked(s, i, name);
    if (end == std::string::npos) return false;
    if (name == "NOT" || name == "BOX" || name.compare(0, 6, "EDGE (") == 0 || name.compare(0, 9, "MIDLINE (") == 0)
      return true;
    i = end - 1;
  }
  return false;
}

// Whether every mark and quote of a text is closed.
bool QuotesClosed(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const size_t end = QuotedEnd(s, i);
    if (end == std::string::npos) return false;
    i = end;
  }
  return true;
}

}  // namespace

namespace {
// Blanks outside marks: one at most, none after "(" nor before ")" or ",".
std::string TidyBlanks(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, 2, "#\"") == 0) {
      std::string name;
      const size_t end = ReadMarked(s, i, name);
      if (end != std::string::npos) {
        out.append(s, i, end - i);
        i = end;
        continue;
      }
    }
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      size_t j = i;
      while (j < s.size() && (s[j] == ' ' || s[j] == '\t' || s[j] == '\r' || s[j] == '\n')) ++j;
      const bool afterOpen = !out.empty() && out.back() == '(';
      const bool beforeClose = j < s.size() && (s[j] == ')' || s[j] == ',');
      if (!out.empty() && j < s.size() && !afterOpen && !beforeClose) out += ' ';
      i = j;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}
}  // namespace

std::string UnmarkPlainOperands(const std::string& expression) {
  std::string out;
  out.reserve(expression.size());
  size_t i = 0;
  while (i < expression.size()) {
    if (expression.compare(i, 2, "#\"") == 0) {
      std::string name;
      const size_t end = ReadMarked(expression, i, name);
      if (end != std::string::npos) {
        if (IsPlainName(name)) {
          out += name;
        } else {
          out.append(expression, i, end - i);
        }
        i = end;
        continue;
      }
    }
    out += expression[i++];
  }
  return out;
}

CondServerText SplitCondition3Text(const std::string& text, bool withExpression) {
  CondServerText parts;
  const size_t assign = FindAssignment(text);
  if (assign == std::string::npos) {
    if (!withExpression) return parts;
    // A network without target writes its expression only; an empty one
    // its empty coil.
    const std::string whole = TrimBlanks(text);
    if (whole.compare(0, 4, "COIL") == 0 && TidyBlanks(whole.substr(4)) == "()") return parts;
    parts.expression = TidyBlanks(UnmarkPlainOperands(whole));
    return parts;
  }
  const std::string head = TrimBlanks(text.substr(0, assign));
  if (withExpression) parts.expression = TidyBlanks(UnmarkPlainOperands(text.substr(assign + 2)));
  auto unmark = [](std::string name) {
    name = TrimBlanks(name);
    if (name.compare(0, 2, "#\"") == 0) {
      std::string inner;
      if (ReadMarked(name, 0, inner) != std::string::npos) return inner;
    }
    return name;
  };
  // The kind ends at the first comma outside marks.
  auto firstComma = [](const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
      if (s.compare(i, 2, "#\"") == 0) {
        std::string skipped;
        const size_t end = ReadMarked(s, i, skipped);
        if (end == std::string::npos) break;
        i = end - 1;
        continue;
      }
      if (s[i] == ',') return i;
    }
    return std::string::npos;
  };
  const size_t close = head.rfind(')');
  if (head.compare(0, 4, "COIL") == 0) {
    // COIL ( kind, target ) or COIL ( kind ) or COIL ( )
    const size_t open = head.find('(');
    if (open != std::string::npos && close != std::string::npos && close > open) {
      const std::string inner = head.substr(open + 1, close - open - 1);
      const size_t comma = firstComma(inner);
      parts.kind = TrimBlanks(comma == std::string::npos ? inner : inner.substr(0, comma));
      if (comma != std::string::npos) parts.target = unmark(inner.substr(comma + 1));
    }
    return parts;
  }
  // target ( kind ), the target possibly in marks
  size_t open = std::string::npos;
  if (close != std::string::npos && close + 1 == head.size()) open = head.rfind('(', close);
  if (open != std::string::npos) {
    parts.target = unmark(head.substr(0, open));
    parts.kind = TrimBlanks(head.substr(open + 1, close - open - 1));
  } else {
    parts.target = unmark(head);
  }
  return parts;
}

namespace {
// The head of a target as the text reader takes it back: the name (in marks
// unless it is a plain name) and the kind in parentheses, or the
// COIL form for a kind without a name.
std::string TargetHeadText(const CondServerText& parts) {
  if (parts.target.empty()) return "COIL ( " + parts.kind + " ) ";
  std::string head = parts.target;
  if (!IsPlainName(head)) head = "#\"" + head + "\"#";
  if (!parts.kind.empty()) head += " (" + parts.kind + ")";
  return head + " ";
}

// A head "target (kind)" with a coil kind names the condition's target;
// any other head ("CONDITION", "Ueberwachung ( V )") is the place's title.
bool IsTargetHead(const std::string& head) {
  const std::string h = TrimBlanks(head);
  const size_t close = h.rfind(')');
  if (close == std::string::npos || close + 1 != h.size()) return false;
  const size_t open = h.rfind('(', close);
  if (open == std::string::npos || TrimBlanks(h.substr(0, open)).empty()) return false;
  const std::string kind = tk::AnsiUpper(TrimBlanks(h.substr(open + 1, close - open - 1)));
  return kind == "=" || kind == "S" || kind == "R";
}
}  // namespace

// ---- the condition object ---------------------------------------------------------------

HRESULT CCondServer::Create(REFIID riid, void** ppv) noexcept {
  return tk::com::CreateComObjectFor<CCondServer>(riid, ppv);
}

HRESULT CCondServer::FinalConstruct() {
  HRESULT hr = CCondition::Create(ICondition3::iid, inner_.PutVoid());
  if (FAILED(hr) || !inner_) return FAILED(hr) ? hr : E_FAIL;
  legacy_ = std::make_shared<CLegacyElements>(inner_.Get());
  sink_ = tk::com::MakeComObject<CCondServerSink>(this);
  if (!sink_) return E_OUTOFMEMORY;
  ComPtr<IZemUndoManager> innerUndo;
  inner_->get_UndoManager(&innerUndo);
  undo_ = tk::com::MakeComObject<CCondServerUndo>(innerUndo);
  if (!undo_) return E_OUTOFMEMORY;
  // The sink holds no reference to this object, so the inner condition's
  // references to it make no cycle.
  auto advise = [](IUnknown* source, REFIID iid, IUnknown* sink, DWORD& cookie) {
    ComPtr<IConnectionPointContainer> container;
    if (source) source->QueryInterface(IConnectionPointContainer::iid, container.PutVoid());
    ComPtr<IConnectionPoint> point;
    if (container && SUCCEEDED(container->FindConnectionPoint(iid, &point)) && point)
      point->Advise(sink, &cookie);
  };
  advise(inner_.Get(), ::_IConditionEvents3::iid, static_cast<::_IConditionEvents3*>(sink_.Get()),
         innerEventsCookie_);
  advise(innerUndo.Get(), ::_IUndoEvents::iid, static_cast<::_IUndoEvents*>(sink_.Get()), innerUndoCookie_);
  inner_->put_Language(zemKOP);
  // An empty network with its target, so that the text can be read.
  Bstr empty("COIL ( ) :=");
  readingText_ = true;
  inner_->SetBoolString(empty);
  readingText_ = false;
  head_ = "CONDITION ";
  tail_.clear();
  headKnown_ = false;
  return S_OK;
}

void CCondServer::FinalRelease() {
  auto unadvise = [](IUnknown* source, REFIID iid, DWORD& cookie) {
    ComPtr<IConnectionPointContainer> container;
    if (source && cookie) source->QueryInterface(IConnectionPointContainer::iid, container.PutVoid());
    ComPtr<IConnectionPoint> point;
    if (container && SUCCEEDED(container->FindConnectionPoint(iid, &point)) && point) point->Unadvise(cookie);
    cookie = 0;
  };
  if (sink_) sink_->Detach();
  if (inner_) {
    inner_->putref_OperandChecker2(nullptr);
    unadvise(inner_.Get(), ::_IConditionEvents3::iid, innerEventsCookie_);
    if (undo_) unadvise(undo_->Inner(), ::_IUndoEvents::iid, innerUndoCookie_);
  }
  if (undo_) undo_->Detach();
  checker_.Reset();
  inner_.Reset();
  sink_.Reset();
}

HRESULT CCondServer::GetTypeInfoCount(UINT* p) {
  if (p) *p = 0;
  return E_NOTIMPL;
}
HRESULT CCondServer::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT CCondServer::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
// Through its dispatch interface the object answers the two properties a
// property propagator puts on all conditions of a document: the language
// (2) and the work mode (5).
HRESULT CCondServer::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* excep, UINT* argErr) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!params) return E_INVALIDARG;
  if (id != kDispLanguage && id != kDispWorkMode) return DISP_E_MEMBERNOTFOUND;
  const WORD kind = (flags & DISPATCH_PROPERTYGET)   ? DISPATCH_PROPERTYGET
                    : (flags & DISPATCH_PROPERTYPUT) ? DISPATCH_PROPERTYPUT
                                                     : 0;
  if (kind == 0) return DISP_E_MEMBERNOTFOUND;
  static constexpr VARTYPE kPutTypes[] = {VT_I4};
  const std::span<const VARTYPE> types = kind == DISPATCH_PROPERTYPUT ? std::span<const VARTYPE>(kPutTypes)
                                                                      : std::span<const VARTYPE>();
  return tk::com::detail::RunDispatchCall(types, 0, kind, params, result, excep, argErr,
                                          [&](tk::com::DispCall& call) -> HRESULT {
                                            const bool language = id == kDispLanguage;
                                            if (kind == DISPATCH_PROPERTYPUT) {
                                              const LONG value = call.args.back().lVal;
                                              return language ? put_Language(value) : put_WorkMode(value);
                                            }
                                            LONG value = 0;
                                            const HRESULT hr = language ? get_Language(&value)
                                                                        : get_WorkMode(&value);
                                            call.result = tk::com::Variant(static_cast<int>(value));
                                            return hr;
                                          });
}

HRESULT CCondServer::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == condserver::ICondition::iid || riid == pel2::ICondition::iid ? S_OK : S_FALSE;
}

HRESULT CCondServer::EnumConnectionPoints(IEnumConnectionPoints** pp) {
  return tk::com::EnumConnectionPointsOf({&events_, &events2_}, pp);
}
HRESULT CCondServer::FindConnectionPoint(REFIID riid, IConnectionPoint** pp) {
  return tk::com::FindConnectionPointIn({&events_, &events2_}, riid, pp);
}

// ---- plain properties ----

HRESULT CCondServer::get_Language(LONG* p) {
  if (!p) return E_POINTER;
  ConditionConstants language = zemKOP;
  const HRESULT hr = inner_->get_Language(&language);
  *p = language;
  return hr;
}

HRESULT CCondServer::put_Language(LONG v) {
  if (v != condserver::condFup && v != condserver::condKop) return E_INVALIDARG;
  return inner_->put_Language(static_cast<ConditionConstants>(v));
}

HRESULT CCondServer::get_UndoManager(condserver::IUndoManager** pp) {
  if (!pp) return E_POINTER;
  *pp = undo_.Get();
  if (!*pp) return E_FAIL;
  (*pp)->AddRef();
  return S_OK;
}

HRESULT CCondServer::get_WorkMode(LONG* p) {
  if (!p) return E_POINTER;
  WorkModeConstants mode = zemEdit;
  const HRESULT hr = inner_->get_WorkMode(&mode);
  *p = mode;
  return hr;
}
HRESULT CCondServer::put_WorkMode(LONG v) { return inner_->put_WorkMode(static_cast<WorkModeConstants>(v)); }

HRESULT CCondServer::get_OperandChecker(condserver::ICheckOperands** pp) {
  if (!pp) return E_POINTER;
  *pp = nullptr;
  return checker_ ? checker_.CopyTo(pp) : S_FALSE;
}

HRESULT CCondServer::putref_OperandChecker(condserver::ICheckOperands* v) {
  checker_ = v;
  return inner_->putref_OperandChecker2(v ? static_cast<ICheckOperands2*>(sink_.Get()) : nullptr);
}

HRESULT CCondServer::get_Lock(LONG* p) { return inner_->get_Lock(p); }
HRESULT CCondServer::put_Lock(LONG v) { return inner_->put_Lock(v); }

HRESULT CCondServer::get_MaxElementCount(LONG* p) {
  if (!p) return E_POINTER;
  SHORT n = 0;
  const HRESULT hr = inner_->get_MaxElementCount(&n);
  *p = n;
  return hr;
}
HRESULT CCondServer::put_MaxElementCount(LONG v) {
  if (v < 0 || v > 0x7FFF) return E_INVALIDARG;
  return inner_->put_MaxElementCount(static_cast<SHORT>(v));
}
HRESULT CCondServer::get_SymbolicLeading(VARIANT_BOOL* p) { return inner_->get_SymbolicLeading(p); }
HRESULT CCondServer::put_SymbolicLeading(VARIANT_BOOL v) { return inner_->put_SymbolicLeading(v); }
HRESULT CCondServer::get_MaxOperandLength(LONG* p) { return inner_->get_MaxOperandLength(p); }
HRESULT CCondServer::put_MaxOperandLength(LONG v) { return inner_->put_MaxOperandLength(v); }
HRESULT CCondServer::get_IsExpressionEmpty(VARIANT_BOOL* p) { return inner_->get_IsExpressionEmpty(p); }
HRESULT CCondServer::get_Name(BSTR* p) { return inner_->get_Name(p); }
HRESULT CCondServer::put_Name(BSTR v) { return inner_->put_Name(v); }
HRESULT CCondServer::get_NoExplicitTarget(VARIANT_BOOL* p) { return inner_->get_NoExplicitTarget(p); }
HRESULT CCondServer::put_NoExplicitTarget(VARIANT_BOOL v) { return inner_->put_NoExplicitTarget(v); }
HRESULT CCondServer::get_EditableTarget(VARIANT_BOOL* p) { return inner_->get_EditableTarget(p); }
HRESULT CCondServer::put_EditableTarget(VARIANT_BOOL v) { return inner_->put_EditableTarget(v); }
HRESULT CCondServer::get_ConnectedEmptyKop(VARIANT_BOOL* p) { return inner_->get_ConnectedEmptyKop(p); }
HRESULT CCondServer::put_ConnectedEmptyKop(VARIANT_BOOL v) { return inner_->put_ConnectedEmptyKop(v); }
HRESULT CCondServer::CheckSyntax(VARIANT* p) { return inner_->CheckSyntax(p); }
HRESULT CCondServer::get_OnlineValid(VARIANT_BOOL* p) { return inner_->get_OnlineValid(p); }
HRESULT CCondServer::put_OnlineValid(VARIANT_BOOL v) { return inner_->put_OnlineValid(v); }
HRESULT CCondServer::ClearStatusInfo() { return inner_->ClearStatusInfo(); }
HRESULT CCondServer::SetStatusInfo(VARIANT values) {
  VARIANT none;
  VariantInit(&none);
  return inner_->SetStatusInfo(values, none);
}

HRESULT CCondServer::get_OperandRevision(LONG* p) {
  if (!p) return E_POINTER;
  if (!inner_) return E_UNEXPECTED;
  // inner_ is the Condition3 made in FinalConstruct.
  *p = static_cast<LONG>(static_cast<CCondition*>(inner_.Get())->OperandRevision());
  return S_OK;
}

HRESULT CCondServer::get_Operands(condserver::IOperands** pp) {
  if (!pp) return E_POINTER;
  *pp = nullptr;
  return Guarded([&]() -> HRESULT {
    ComPtr<::IOperands> inner;
    HRESULT hr = inner_->get_Operands(&inner);
    if (FAILED(hr) || !inner) return FAILED(hr) ? hr : E_FAIL;
    LONG count = 0;
    hr = inner->get_Count(&count);
    if (FAILED(hr)) return hr;
    std::vector<ComPtr<condserver::IOperand>> items;
    for (LONG i = 1; i <= count; ++i) {
      ComPtr<::IOperand> operand;
      if (FAILED(inner->get_Item(i, &operand)) || !operand) continue;
      ComPtr<COperandFace> face = tk::com::MakeComObject<COperandFace>(std::move(operand));
      if (!face) return E_OUTOFMEMORY;
      items.emplace_back(face.Get());
    }
    ComPtr<COperandsFace> list = tk::com::MakeComObject<COperandsFace>(std::move(items));
    if (!list) return E_OUTOFMEMORY;
    return list->QueryInterface(condserver::IOperands::iid, reinterpret_cast<void**>(pp));
  });
}

// ---- the text -----

HRESULT CCondServer::ReadText(LONG options, std::string& text) {
  text.clear();
  ConditionConstants language = zemKOP;
  inner_->get_Language(&language);
  ComPtr<ICondition3> source = inner_;
  if (language != zemKOP) {
    // A FBD network is written through a private LAD copy of it.
    HRESULT hr = CCondition::Create(ICondition3::iid, source.PutVoid());
    if (FAILED(hr)) return hr;
    Bstr xml;
    hr = inner_->GetXmlString(zemDefaultOptions, &xml);
    if (SUCCEEDED(hr)) hr = source->put_Language(zemFUP);
    if (SUCCEEDED(hr)) hr = source->SetXmlString(zemDefaultOptions, xml);
    if (SUCCEEDED(hr)) hr = source->put_Language(zemKOP);
    if (FAILED(hr)) return hr;
  }
  Bstr written;
  HRESULT hr = source->GetBoolString(InnerOptions(options), &written);
  if (FAILED(hr)) return hr;
  text = Utf8(written);
  // The older forms of negations, boxes, edges and midlines do not read
  // back: a network with one is written in the function forms, which do.
  if (HasUnreadableOlderForm(text)) {
    hr = source->GetBoolString(static_cast<StringOptionsConstants>(InnerOptions(options) | zemNewForms), &written);
    if (FAILED(hr)) return hr;
    text = Utf8(written);
  }
  return S_OK;
}

HRESULT CCondServer::GetText(LONG options, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  return Guarded([&]() -> HRESULT {
    std::string written;
    HRESULT hr = ReadText(options, written);
    if (FAILED(hr)) return hr;
    const CondServerText parts = SplitCondition3Text(written);
    // Whether the target is still the one read from the head is told by
    // the absolute form.
    CondServerText absolute = parts;
    if (options != condserver::condTextAbsolute) {
      std::string plain;
      hr = ReadText(condserver::condTextAbsolute, plain);
      if (FAILED(hr)) return hr;
      absolute = SplitCondition3Text(plain, false);
    }
    std::string head = head_;
    std::string body = parts.expression.empty() ? tail_ : " " + parts.expression;
    if (headKnown_ && (absolute.target != headTarget_ || absolute.kind != headKind_)) {
      // The target was edited in the network: the head follows it.
      CondServerText shown = parts;
      if (shown.kind == "??") shown.kind.clear();
      head = TargetHeadText(shown);
    } else if (!IsTargetHead(head_) && (!parts.target.empty() || !parts.kind.empty())) {
      // A title whose network has a target of its own: the target follows
      // the title.
      body = " " + TargetHeadText(parts) + ":=" + body;
    }
    const std::string text = head + ":=" + body;
    *pVal = tk::com::Utf8ToBstr(text);
    return S_OK;
  });
}

HRESULT CCondServer::PlaceWithText(VARIANT_BOOL noExplicitTarget, VARIANT_BOOL editableTarget, LONG options,
                                   BSTR text) {
  return Guarded([&]() -> HRESULT {
    auto* inner = static_cast<CCondition*>(inner_.Get());
    bool changed = false;
    if (const HRESULT hr = inner->PutTargetSwitchesBeforeRead(noExplicitTarget, editableTarget, &changed);
        FAILED(hr))
      return hr;
    const HRESULT hr = SetText(options, text);
    if (FAILED(hr) && changed) inner->RewriteForTargetSwitches();
    return hr;
  });
}

HRESULT CCondServer::SetText(LONG, BSTR newVal) {
  return Guarded([&]() -> HRESULT {
    const std::string text = Utf8(newVal);
    // The head ends at the assignment the text reader takes: one inside an
    // operand's marks or quotes belongs to that operand.
    const size_t assign = FindAssignment(text);
    if (assign == std::string::npos) return E_INVALIDARG;
    const std::string head = text.substr(0, assign);
    const std::string rest = text.substr(assign + 2);
    // The head is written back as it stands, so it must end where it ends
    // now whatever expression follows it: its marks and quotes are closed.
    if (!QuotesClosed(head)) return E_INVALIDARG;
    // The network holds the target of a target head; a title stays here.
    const Bstr innerText(IsTargetHead(head)                                       ? text
                         : rest.find_first_not_of(" \t\r\n") == std::string::npos ? std::string("COIL ( ) :=")
                                                                                  : rest);
    ConditionConstants language = zemKOP;
    inner_->get_Language(&language);
    HRESULT hr = E_FAIL;
    readingText_ = true;
    if (language == zemKOP) {
      hr = inner_->SetBoolString(innerText);
    } else {
      // A text is read into a private LAD network, which the FBD network
      // then takes over; a network that FBD cannot show is refused.
      ComPtr<ICondition3> copy;
      hr = CCondition::Create(ICondition3::iid, copy.PutVoid());
      if (SUCCEEDED(hr)) hr = copy->put_Language(zemKOP);
      if (SUCCEEDED(hr)) hr = copy->SetBoolString(innerText);
      VARIANT_BOOL can = VARIANT_FALSE;
      if (SUCCEEDED(hr)) hr = copy->CanSwitchLanguageTo(zemFUP, &can);
      if (SUCCEEDED(hr) && can != VARIANT_TRUE) hr = E_FAIL;
      if (SUCCEEDED(hr)) hr = copy->put_Language(zemFUP);
      Bstr xml;
      if (SUCCEEDED(hr)) hr = copy->GetXmlString(zemDefaultOptions, &xml);
      if (SUCCEEDED(hr)) hr = inner_->SetXmlString(zemDefaultOptions, xml);
    }
    readingText_ = false;
    if (FAILED(hr)) return hr;
    head_ = head;
    tail_ = rest.find_first_not_of(" \t\r\n") == std::string::npos && !rest.empty() ? " " : "";
    std::string written;
    if (SUCCEEDED(ReadText(0, written))) {
      const CondServerText parts = SplitCondition3Text(written, false);
      headTarget_ = parts.target;
      headKind_ = parts.kind;
      headKnown_ = true;
    } else {
      headKnown_ = false;
    }
    OnContentChanged();
    return S_OK;
  });
}

// ---- events ---------------------------------------------------------------------------

void CCondServer::OnContentChanged() {
  // While a text is read the inner network reports every step; the text's
  // reader reports once when it is through.
  if (readingText_) return;
  events_.ForEachSink([](condserver::_IConditionEvents* s) { s->ContentChanged(); });
  events2_.ForEachSink([](condserver::_IConditionEvents2* s) { s->ContentChanged(); });
}
void CCondServer::OnLanguageChanged() {
  if (readingText_) return;
  events_.ForEachSink([](condserver::_IConditionEvents* s) { s->LanguageChanged(); });
  events2_.ForEachSink([](condserver::_IConditionEvents2* s) { s->LanguageChanged(); });
}
void CCondServer::OnOnlineStateChanged() {
  events_.ForEachSink([](condserver::_IConditionEvents* s) { s->OnlineStateChanged(); });
  events2_.ForEachSink([](condserver::_IConditionEvents2* s) { s->OnlineStateChanged(); });
}
void CCondServer::OnSyntaxCheckFinished() {
  if (readingText_) return;
  events_.ForEachSink([](condserver::_IConditionEvents* s) { s->SyntaxCheckFinished(); });
  events2_.ForEachSink([](condserver::_IConditionEvents2* s) { s->SyntaxCheckFinished(); });
}
void CCondServer::OnReportProblem(LONG code) {
  // A text the reader refuses is answered by SetBoolString's result.
  if (readingText_) return;
  events_.ForEachSink([code](condserver::_IConditionEvents* s) { s->ReportProblem(code); });
  events2_.ForEachSink([code](condserver::_IConditionEvents2* s) { s->ReportProblem(code); });
}
void CCondServer::OnContentChanging() {
  events2_.ForEachSink([](condserver::_IConditionEvents2* s) { s->ContentChanging(); });
}
void CCondServer::OnCommandExecuted(LONG record) {
  if (undo_) undo_->Fire(record);
}

// ---- the comparer --------------------------------------------------------------------

HRESULT CCondCheckStrings::Create(REFIID riid, void** ppv) noexcept {
  return tk::com::CreateComObjectFor<CCondCheckStrings>(riid, ppv);
}

HRESULT CCondCheckStrings::Compare(BSTR first, BSTR second, VARIANT_BOOL* equal) {
  if (!equal) return E_POINTER;
  *equal = VARIANT_FALSE;
  return tk::com::CallGuarded(
      condserver::CLSID_CheckStrings, condserver::ICheckStrings::iid, [&]() -> HRESULT {
        std::string normal[2];
        BSTR texts[2] = {first, second};
        for (int i = 0; i < 2; ++i) {
          ComPtr<condserver::ICondition> condition;
          HRESULT hr = CCondServer::Create(condserver::ICondition::iid, condition.PutVoid());
          if (FAILED(hr) || !condition) return FAILED(hr) ? hr : E_FAIL;
          hr = condition->SetBoolString(0, texts[i]);
          if (FAILED(hr)) return E_INVALIDARG;
          // The written form without the head as it was typed: the network's
          // target and kind, then the expression.
          auto* server = static_cast<CCondServer*>(condition.Get());
          Bstr written;
          hr = server->Inner()->GetBoolString(zemDefaultOptions, &written);
          if (FAILED(hr)) return E_INVALIDARG;
          const CondServerText parts = SplitCondition3Text(Utf8(written));
          normal[i] = tk::AnsiUpper(parts.kind + "|" + parts.target + "|" + parts.expression);
        }
        *equal = normal[0] == normal[1] ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
      });
}

}  // namespace zem
