/*
 * Turns the statements of one condition network back into expression text and puts that text into
 * the condition of a transition or a step. RebuildConditions walks the networks by number,
 * RebuildCondition strips the frame, and one of two readers fills a list of elements and a list of
 * logic lines. LogicParser folds the lines into a tree, which Write prints. The lines name
 * elements by index, so both lists have to come from the same reader call. Failures travel up as
 * nonzero codes and become messages in RebuildConditions, which then goes on with the next
 * network.
 */
#include "online/recompile_conditions.h"

#include <cctype>
#include <cstdlib>
#include <memory>

#include "front/cond_statements.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "online/recompile_phases.h"

namespace {

// The readers below leave contacts at the default kind 144 and keep the negation in the logic
// line; 145 is still honoured when the text is written.
constexpr int32_t kContact = 144;
constexpr int32_t kNegContact = 145;
constexpr uint8_t kOpOpenAnd = 153;
constexpr uint8_t kOpOpenOr = 155;
constexpr uint8_t kOpClose = 235;
// Nesting of brackets in one condition; deeper code is damaged.
constexpr size_t kMaxNesting = 64;

// ---- the expression over the elements ------------------------------------------

struct Expr {
  // A leaf uses element and negated, the other kinds use kids in code order. Series and Finish
  // pass a single term through unchanged, so an AND or OR node has at least two kids.
  enum Kind { kLeaf, kAnd, kOr } kind = kLeaf;
  int element = -1;
  bool negated = false;
  std::vector<Expr> kids;
};

// Recursive descent over the lines with one shared read position. It keeps a reference to the
// lines, so they must outlive it, and m_i is not reset, so an object parses once.
class LogicParser {
 public:
  explicit LogicParser(const std::vector<CRecoLogicLine>& lines) : m_lines(lines) {}

  bool Parse(Expr* out) {
    if (!Group(out, 0)) return false;
    return m_i == m_lines.size();
  }

 private:
  // Reads lines up to the end or, inside brackets, up to the closing line.
  bool Group(Expr* out, size_t depth) {
    // The limit bounds the recursion here and later in Write; the top level is depth 0, so 64
    // nested brackets pass and the 65th fails.
    if (depth > kMaxNesting) return false;
    // Finished terms of the OR collect in alternatives, the AND run still being read in series. A
    // 0, A 1, O 2 puts (0 AND 1) into alternatives when the O arrives, then 2, which gives (0 AND
    // 1) OR 2.
    std::vector<Expr> alternatives;
    std::vector<Expr> series;
    bool afterOrContact = false;  // "O x" is followed by another "O" or the end
    auto closeSeries = [&]() {
      if (series.empty()) return;
      alternatives.push_back(Series(std::move(series)));
      series.clear();
    };
    while (m_i < m_lines.size()) {
      const CRecoLogicLine& line = m_lines[m_i++];
      switch (line.kind) {
        case CRecoLogicLine::kAnd:
        case CRecoLogicLine::kAndNot: {
          // Statements work from left to right, so A 0, O 1, A 2 would mean (0 OR 1) AND 2. The
          // two lists cannot hold that shape, and the line is refused.
          if (afterOrContact) return false;
          Expr leaf;
          leaf.element = line.element;
          leaf.negated = line.kind == CRecoLogicLine::kAndNot;
          series.push_back(std::move(leaf));
          break;
        }
        case CRecoLogicLine::kOr:
        case CRecoLogicLine::kOrNot: {
          closeSeries();
          Expr leaf;
          leaf.element = line.element;
          leaf.negated = line.kind == CRecoLogicLine::kOrNot;
          alternatives.push_back(std::move(leaf));
          afterOrContact = true;
          continue;
        }
        case CRecoLogicLine::kOrSeparator:
          if (series.empty() && alternatives.empty()) return false;
          // A bare O ends the AND run and allows a new one: A 0, A 1, O, A 2, A 3 becomes (0 AND
          // 1) OR (2 AND 3).
          closeSeries();
          afterOrContact = false;
          continue;
        case CRecoLogicLine::kOpenAnd:
        case CRecoLogicLine::kOpenOr: {
          Expr inner;
          if (!Group(&inner, depth + 1)) return false;
          if (m_i == 0 || m_lines[m_i - 1].kind != CRecoLogicLine::kClose) return false;
          if (line.kind == CRecoLogicLine::kOpenOr) {
            closeSeries();
            alternatives.push_back(std::move(inner));
            afterOrContact = true;
            continue;
          }
          if (afterOrContact) return false;
          series.push_back(std::move(inner));
          break;
        }
        case CRecoLogicLine::kClose:
          if (depth == 0) return false;
          return Finish(std::move(alternatives), std::move(series), out);
        case CRecoLogicLine::kResult:
          // m_i is already past this line, so the test accepts the result bit only as the last
          // line and outside brackets.
          if (m_i != m_lines.size() || depth != 0) return false;
          continue;
      }
      afterOrContact = false;
    }
    if (depth != 0) return false;
    return Finish(std::move(alternatives), std::move(series), out);
  }

  static Expr Series(std::vector<Expr> terms) {
    if (terms.size() == 1) return std::move(terms.front());
    Expr e;
    e.kind = Expr::kAnd;
    e.kids = std::move(terms);
    return e;
  }

  // The open series becomes the last alternative. With nothing collected, as for an empty bracket
  // or no lines at all, it returns false and leaves *out alone.
  static bool Finish(std::vector<Expr> alternatives, std::vector<Expr> series, Expr* out) {
    if (alternatives.empty()) {
      if (series.empty()) return false;
      *out = Series(std::move(series));
      return true;
    }
    if (!series.empty()) alternatives.push_back(Series(std::move(series)));
    if (alternatives.size() == 1) {
      *out = std::move(alternatives.front());
      return true;
    }
    out->kind = Expr::kOr;
    out->kids = std::move(alternatives);
    return true;
  }

  const std::vector<CRecoLogicLine>& m_lines;
  size_t m_i = 0;
};

// Appends to *out while descending, so a false return can leave part of the text behind.
bool Write(const Expr& e, const std::vector<CRecoElement>& elements, std::string* out) {
  switch (e.kind) {
    case Expr::kLeaf: {
      if (e.element < 0 || static_cast<size_t>(e.element) >= elements.size()) return false;
      const CRecoElement& el = elements[static_cast<size_t>(e.element)];
      if (el.kind == kContact || el.kind == kNegContact) {
        // Two negations cancel: a negated line over a contact of kind 145 is written without NOT.
        const bool negated = e.negated != (el.kind == kNegContact);
        *out += (negated ? "NOT " : "") + el.operand1;
        return true;
      }
      if (e.negated) return false;  // a comparator has no negated form
      *out += el.operand1 + " " + CondComparatorText(el.kind) + " " + el.operand2;
      return true;
    }
    case Expr::kAnd:
    case Expr::kOr: {
      const bool isAnd = e.kind == Expr::kAnd;
      for (size_t i = 0; i < e.kids.size(); ++i) {
        if (i > 0) *out += isAnd ? " AND " : " OR ";
        // AND binds tighter than OR, so only an OR below an AND needs brackets: a AND (b OR c),
        // but a AND b OR c.
        const bool bracket = isAnd && e.kids[i].kind == Expr::kOr;
        if (bracket) *out += "(";
        if (!Write(e.kids[i], elements, out)) return false;
        if (bracket) *out += ")";
      }
      return true;
    }
  }
  return false;
}

// ---- reading the statements ----------------------------------------------------

DWORD OperandText(CRecompileRun& run, const blkcomp_StatementRecord& r, std::string* text) {
  if (r.operand_count < 1 || !r.operand[0]) return kRecoCodeOperandText;
  std::string raw;
  if (DWORD code = RecoOperandText(run, r.operand[0], r.instance_flag != 0, false, &raw)) return code;
  *text = RecoWithoutBlanks(raw);
  ResolveInstanceOperand(*text, RecoOperandLayout(run));
  return 0;
}

bool IsAssign(const CRecoStatements& s, size_t k) { return k < s.size() && s[k].op == kRecoOpAssign; }
bool IsLoad(const CRecoStatements& s, size_t k) {
  return k < s.size() && (s[k].op == kRecoOpL || s[k].op == kRecoOpLC);
}

// The criteria bit a logic operand names: an array element "...[n]" or a
// bit address "...X b.c" (position 8 * (b - base) + c, the base being the
// byte of the first one). -1 when it is neither.
int CriteriaPosition(const std::string& text, int* base) {
  // Only the last bracket counts, and it must hold nothing but a number from 0 to 32; the caller
  // then checks that number against the elements it has.
  const size_t open = text.rfind('[');
  if (open != std::string::npos) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str() + open + 1, &end, 10);
    if (end == text.c_str() + open + 1 || *end != ']' || n < 0 || n > static_cast<long>(kRecoMaxCriteria)) return -1;
    return static_cast<int>(n);
  }
  const size_t x = text.find('X');
  if (x == std::string::npos) return -1;
  const size_t dot = text.find('.', x);
  if (dot == std::string::npos) return -1;
  char* end = nullptr;
  const long b = std::strtol(text.c_str() + x + 1, &end, 10);
  if (end == text.c_str() + x + 1 || end != text.c_str() + dot || b < 0 || b > 0xFFFF) return -1;
  const long c = std::strtol(text.c_str() + dot + 1, &end, 10);
  if (end == text.c_str() + dot + 1 || *end != '\0' || c < 0 || c > 7) return -1;
  // A *base of 0 takes the byte just read. If DBX4.1 comes first, base becomes 4 and the position
  // 8 * 0 + 1 = 1; DBX5.2 then gives 8 * 1 + 2 = 10.
  if (*base == 0) *base = static_cast<int>(b);
  const int position = static_cast<int16_t>(8 * (b - *base) + c);
  return position;
}

}  // namespace

int32_t RecoComparisonKind(uint8_t op, uint8_t comparator) {
  // Kinds lie in blocks of six per data type, in the order of the operation codes. kRecoOpCmpI
  // with comparator 16 gives 96 + 0 + 3 = 99, the next code 105. Since kinds start at 96, 0 is
  // free to mean unknown.
  if (op < kRecoOpCmpI || op > kRecoOpCmpD) return 0;
  int offset = -1;
  switch (comparator) {
    case 19: offset = 0; break;  // >
    case 21: offset = 1; break;  // <
    case 17: offset = 2; break;  // <>
    case 16: offset = 3; break;  // ==
    case 18: offset = 4; break;  // >=
    case 20: offset = 5; break;  // <=
    default: return 0;
  }
  return 96 + 6 * (op - kRecoOpCmpI) + offset;
}

bool RecoLogicExpression(const std::vector<CRecoLogicLine>& lines, const std::vector<CRecoElement>& elements,
                         std::string* expression) {
  expression->clear();
  Expr root;
  if (!LogicParser(lines).Parse(&root)) return false;
  return Write(root, elements, expression);
}

DWORD RecoReadCriteriaForm(CRecompileRun& run, const CRecoStatements& s, std::vector<CRecoElement>* elements,
                           std::vector<CRecoLogicLine>* logic) {
  // k runs through both parts: first the criteria up to NOP 1, then the logic. A a, = bit 0, A b,
  // = bit 1, NOP 1, A bit 0, AN bit 1 yields a AND NOT b. The targets of the assignments are not
  // read; bit n is taken to be the n-th criterion, counted from 0.
  size_t k = 0;
  for (;;) {
    if (k >= s.size()) return kRecoCodeCriteria;
    const blkcomp_StatementRecord& r = s[k];
    if (r.op == kRecoOpNop1) {
      ++k;
      break;
    }
    CRecoElement element;
    if (r.op == kRecoOpA) {
      if (DWORD code = OperandText(run, r, &element.operand1)) return code;
      if (!IsAssign(s, k + 1)) return kRecoCodeCriteria;
      k += 2;
    } else if (r.op == kRecoOpL || r.op == kRecoOpLC) {
      if (DWORD code = OperandText(run, r, &element.operand1)) return code;
      if (!IsLoad(s, k + 1) || k + 2 >= s.size() || !IsAssign(s, k + 3)) return kRecoCodeCriteria;
      if (DWORD code = OperandText(run, s[k + 1], &element.operand2)) return code;
      element.kind = RecoComparisonKind(s[k + 2].op, s[k + 2].comparator);
      if (element.kind == 0) return kRecoCodeComparison;
      k += 4;
    } else {
      return kRecoCodeCriteria;
    }
    elements->push_back(std::move(element));
    if (elements->size() > kRecoMaxCriteria) return kRecoCodeTooMany;
  }
  int base = 0;
  for (; k < s.size(); ++k) {
    const blkcomp_StatementRecord& r = s[k];
    CRecoLogicLine line;
    const bool operand = r.operand_count > 0 && r.operand[0];
    switch (r.op) {
      case kRecoOpA: line.kind = CRecoLogicLine::kAnd; break;
      case kRecoOpAN: line.kind = CRecoLogicLine::kAndNot; break;
      case kRecoOpO: line.kind = operand ? CRecoLogicLine::kOr : CRecoLogicLine::kOrSeparator; break;
      case kRecoOpON: line.kind = CRecoLogicLine::kOrNot; break;
      case kOpOpenAnd: line.kind = CRecoLogicLine::kOpenAnd; break;
      case kOpOpenOr: line.kind = CRecoLogicLine::kOpenOr; break;
      case kOpClose: line.kind = CRecoLogicLine::kClose; break;
      case kRecoOpAssign:
        // The result bit of a permanent condition ends the logic.
        if (k + 1 != s.size()) return kRecoCodeLogic;
        line.kind = CRecoLogicLine::kResult;
        break;
      default:
        return kRecoCodeLogic;
    }
    // The four operations over an element stand first in the enum, so this range test depends on
    // its order. An operation without an operand fails here, except the bare O, which became a
    // separator above.
    if (line.kind <= CRecoLogicLine::kOrNot && line.kind != CRecoLogicLine::kOrSeparator) {
      if (!operand) return kRecoCodeLogic;
      std::string text;
      if (DWORD code = OperandText(run, r, &text)) return code;
      const int position = CriteriaPosition(text, &base);
      // A bit that no criterion was read for is refused, so each index stored in a line is valid
      // for Write.
      if (position < 0 || static_cast<size_t>(position) >= elements->size()) return kRecoCodeLogic;
      line.element = position;
    }
    logic->push_back(line);
  }
  return 0;
}

DWORD RecoReadReducedForm(CRecompileRun& run, const CRecoStatements& s, std::vector<CRecoElement>* elements,
                          std::vector<CRecoLogicLine>* logic) {
  // Elements are made as their operands appear, so a line gets the next free index. A a, L x, L y,
  // compare gives the contact as element 0 and the comparison as element 1, joined by two kAnd
  // lines.
  int loads = 0;  // loads of the comparison being read
  CRecoElement comparison;
  for (const blkcomp_StatementRecord& r : s) {
    const bool operand = r.operand_count > 0 && r.operand[0];
    CRecoLogicLine line;
    switch (r.op) {
      case kRecoOpA:
      case kRecoOpAN:
      case kRecoOpON:
      case kRecoOpO: {
        if (loads != 0) return kRecoCodeLogic;
        if (r.op == kRecoOpO && !operand) {
          line.kind = CRecoLogicLine::kOrSeparator;
          break;
        }
        CRecoElement contact;
        if (DWORD code = OperandText(run, r, &contact.operand1)) return code;
        line.kind = r.op == kRecoOpA    ? CRecoLogicLine::kAnd
                    : r.op == kRecoOpAN ? CRecoLogicLine::kAndNot
                    : r.op == kRecoOpO  ? CRecoLogicLine::kOr
                                        : CRecoLogicLine::kOrNot;
        line.element = static_cast<int>(elements->size());
        elements->push_back(std::move(contact));
        break;
      }
      case kRecoOpL:
      case kRecoOpLC:
        if (loads >= 2) return kRecoCodeLogic;
        if (DWORD code = OperandText(run, r, loads == 0 ? &comparison.operand1 : &comparison.operand2)) return code;
        ++loads;
        // Tested before the comparison is complete, since the element it will add has no room once
        // 32 exist.
        if (elements->size() >= kRecoMaxCriteria) return kRecoCodeTooMany;
        continue;
      case kRecoOpCmpI:
      case kRecoOpCmpR:
      case kRecoOpCmpD:
        if (loads != 2) return kRecoCodeLogic;
        comparison.kind = RecoComparisonKind(r.op, r.comparator);
        if (comparison.kind == 0) return kRecoCodeComparison;
        // A comparison always enters as AND; as an alternative of an OR it has to follow a bare O
        // or stand in an OR bracket.
        line.kind = CRecoLogicLine::kAnd;
        line.element = static_cast<int>(elements->size());
        elements->push_back(std::move(comparison));
        comparison = CRecoElement();
        loads = 0;
        break;
      case kOpOpenAnd: line.kind = CRecoLogicLine::kOpenAnd; break;
      case kOpOpenOr: line.kind = CRecoLogicLine::kOpenOr; break;
      case kOpClose: line.kind = CRecoLogicLine::kClose; break;
      default:
        return kRecoCodeLogic;
    }
    if (loads != 0) return kRecoCodeLogic;
    if (elements->size() > kRecoMaxCriteria) return kRecoCodeTooMany;
    logic->push_back(line);
  }
  return loads == 0 ? DWORD{0} : DWORD{kRecoCodeLogic};
}

DWORD RecoConditionExpression(CRecompileRun& run, const CRecoStatements& statements, std::string* expression) {
  std::vector<CRecoElement> elements;
  std::vector<CRecoLogicLine> logic;
  const DWORD code = run.reco.m_reducedRecords ? RecoReadReducedForm(run, statements, &elements, &logic)
                                               : RecoReadCriteriaForm(run, statements, &elements, &logic);
  if (code) return code;
  // A condition without logic over a single "NIL" criterion is empty.
  if (elements.size() == 1 && elements[0].kind == kContact && elements[0].operand1 == "NIL") {
    expression->clear();
    return 0;
  }
  // An empty list of lines fails here, which is why the NIL case has to return before.
  if (!RecoLogicExpression(logic, elements, expression)) return kRecoCodeLogic;
  return 0;
}

DWORD RebuildCondition(CRecompileRun& run, int kind, uint32_t element, int indexOrSubKind, int* stepIndex) {
  *stepIndex = 0;
  CRecoNetwork net;
  if (DWORD code = net.Read(run.ctx, element)) return code;
  const uint32_t checked = blkcomp_CodeGetNetwork(net.List(), 0, 0, run.hostContext);
  if (checked != 0 && checked != BC_E_NOT_FOUND) return kRecoCodeNetwork;
  RecoLoadSymbols(run);
  CRecoStatements s;
  const uint32_t count = net.Count();
  for (uint32_t k = 1; k < count; ++k) {
    blkcomp_StatementRecord r{};
    if (!net.Get(k, &r)) return kRecoCodeStatement;
    s.push_back(r);
  }
  // The frame: the label NOP 0 of older blocks, the return jump and, for a
  // step condition, the load that names the step.
  if (!s.empty() && s.front().op == kRecoOpNop0) s.erase(s.begin());
  // Returns before the step is read, so *stepIndex stays 0 and the condition object is not
  // touched.
  if (!s.empty() && s.front().op == kRecoOpSet && s.size() <= 2) return 0;  // an empty condition
  if (kind == 1) {
    if (s.empty()) return kRecoCodeFrame;
    s.pop_back();
  } else {
    // The load at the end names the step and stands behind the return jump; the size test covers
    // both removals below.
    if (s.size() < 2 || s.back().op != kRecoOpL || s.back().operand_count < 1 || !s.back().operand[0])
      return kRecoCodeFrame;
    std::string text;
    if (DWORD code = RecoOperandText(run, s.back().operand[0], false, false, &text)) return code;
    char* end = nullptr;
    const long index = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || index < 0 || index > 0xFFFF || (index & 0xFFFF) == 0) return kRecoCodeFrame;
    *stepIndex = static_cast<int>(index);
    // The index is already handed out, so the caller can name the step even when the rest fails.
    s.pop_back();
    s.pop_back();
  }
  std::string expression;
  if (DWORD code = RecoConditionExpression(run, s, &expression)) return code;
  if (kind == 1) {
    CTransition* transition = run.TransitionAt(indexOrSubKind);
    if (!transition || !transition->GetCondition()) return kRecoCodeStep;
    CKop* kop = transition->GetCondition();
    std::string text;
    kop->ComposeText(expression, text);
    if (!kop->SetConditionText(text)) return kRecoCodeCondition;
    return 0;
  }
  CStep* step = run.StepAt(*stepIndex);
  if (!step) return kRecoCodeStep;
  if (!step->PutNewCondition(indexOrSubKind == 3 ? kKopSupervision : kKopInterlock, expression))
    return kRecoCodeCondition;
  return 0;
}

void RebuildConditions(CRecompileRun& run) {
  // Networks are numbered in sequence: transitions from 3, then supervisions, then interlocks.
  // With 3 transitions and 2 supervisions these are 3 to 5, 6 and 7, and 8 onwards.
  const RecoTables& t = run.tables;
  for (int i = 1; i <= t.tCount; ++i) {
    run.PollCancel();
    const uint32_t element = static_cast<uint32_t>(i) + 2;
    int unused = 0;
    const DWORD code = RebuildCondition(run, 1, element, i, &unused);
    CTransition* transition = run.TransitionAt(i);
    // The object is registered for its network even when the rebuild failed.
    if (transition && transition->GetCondition())
      run.block.SetObjectForId(static_cast<WORD>(element), transition->GetCondition());
    if (code)
      AddRecompileMessage(static_cast<LONG>(code), kRecoMsgNetwork, kRecoLocTransition,
                          transition ? static_cast<WORD>(transition->GetNumber()) : static_cast<WORD>(i),
                          transition ? 1 : 0);
  }
  for (int pass = 0; pass < 2; ++pass) {
    const bool supervision = pass == 0;
    const int count = supervision ? t.supCount : t.lockCount;
    const uint32_t first = static_cast<uint32_t>(t.tCount) + 2 + (supervision ? 0 : t.supCount);
    for (int g = 1; g <= count; ++g) {
      const uint32_t element = first + static_cast<uint32_t>(g);
      int stepIndex = 0;
      const DWORD code = RebuildCondition(run, 2, element, supervision ? 3 : 4, &stepIndex);
      // stepIndex is 0 after an empty condition or an early failure; then no object is registered
      // and a message falls back to the network's position g.
      CStep* step = stepIndex >= 1 && stepIndex <= t.sCount ? run.StepAt(stepIndex) : nullptr;
      if (step)
        run.block.SetObjectForId(static_cast<WORD>(element), supervision ? step->GetSupervision() : step->GetInterlock());
      if (code)
        AddRecompileMessage(static_cast<LONG>(code), kRecoMsgNetwork,
                            supervision ? kRecoLocSupervision : kRecoLocInterlock,
                            step ? static_cast<WORD>(step->GetNumber()) : static_cast<WORD>(g), step ? 1 : 0);
    }
  }
}
