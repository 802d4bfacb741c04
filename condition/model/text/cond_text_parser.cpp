// The grammar of the condition text, read by recursive descent for the
// target part and the boxes, and by a shift-reduce loop for the logic: AND
// binds tighter than XOR, XOR tighter than OR, all left-associative. A
// "special" expression (a negation in parentheses or a box, possibly
// extended by AND) may stand left of AND and on either side of OR or XOR,
// but never as the last right operand of AND: "a AND NOT(b)" is refused,
// and "a AND NOT(b) OR c" reads as a AND (NOT(b) OR c). The reductions call
// the factory in the order in which a table-driven LALR parser of the same
// grammar would call it.
#include "condition/model/text/cond_text_parser.h"

#include <new>
#include <optional>
#include <string>
#include <utility>

#include "condition/model/elements/element.h"
#include "condition/model/factories/model_factory.h"
#include "platform/base/codepage.h"

namespace zem {

namespace {

// Thrown inside one parse run when the text ends in failure; the problem is
// in the run's diagnostic.
struct Stop {};

struct Value {
  CElement* element = nullptr;
  bool special = false;  // a negation or box form, possibly extended by AND
};

int Precedence(CondToken op) {
  switch (op) {
    case CondToken::kAnd:
      return 3;
    case CondToken::kXor:
      return 2;
    case CondToken::kOr:
      return 1;
    default:
      return 0;
  }
}

class ParseRun {
 public:
  ParseRun(const std::vector<CondTextToken>& tokens, CModelFactory* factory, CondTextDiagnostic* diagnostic)
      : tokens_(tokens), f_(factory), diagnostic_(diagnostic) {}

  // net: assignment
  CElement* Net() {
    CElement* root = Assignment();
    return Built(f_->FinishNetwork(root), Peek().position);
  }

 private:
  // ---- tokens ----
  const CondTextToken& Peek(size_t ahead = 0) const {
    const size_t i = next_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  CondToken Kind(size_t ahead = 0) const { return Peek(ahead).kind; }
  const CondTextToken& Take() {
    const CondTextToken& t = Peek();
    if (next_ < tokens_.size() - 1) ++next_;
    return t;
  }
  const CondTextToken& Expect(CondToken kind) {
    if (Kind() != kind) Fail(CondTextProblem::kSyntax, Peek().position);
    return Take();
  }
  [[noreturn]] void Fail(CondTextProblem problem, size_t position) {
    diagnostic_->problem = problem;
    diagnostic_->position = position;
    throw Stop{};
  }
  [[noreturn]] void SyntaxError() { Fail(CondTextProblem::kSyntax, Peek().position); }
  // Every factory operation that builds nothing fails the parse.
  CElement* Built(CElement* element, size_t position) {
    if (!element) Fail(CondTextProblem::kBuild, position);
    return element;
  }
  static std::string Utf8(const std::string& ansi) { return tk::Cp1252ToUtf8(ansi); }

  // [ ID ]
  LONG OptionalId() { return Kind() == CondToken::kId ? Take().id : 0; }

  // A nesting level of parentheses, negations or boxes.
  class Level {
   public:
    explicit Level(ParseRun* run) : run_(run) {
      if (++run_->depth_ > CConditionTextParser::kMaxNesting)
        run_->Fail(CondTextProblem::kNestingDepth, run_->Peek().position);
    }
    ~Level() { --run_->depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

   private:
    ParseRun* run_;
  };

  // ---- target part ----
  // assignment: target expression | target special_expr | target |
  //             coil_target | expression | special_expr
  CElement* Assignment() {
    const size_t at = Peek().position;
    CElement* target = nullptr;
    if (Kind() == CondToken::kCoil) {
      CElement* first = CoilTarget();
      if (Kind() != CondToken::kAssign) {
        // A coil alone.
        Expect(CondToken::kEnd);
        return Built(f_->AttachTarget(first, nullptr), at);
      }
      Take();
      std::vector<CElement*> coils{first};
      while (Kind() == CondToken::kCoil) {
        coils.push_back(CoilTarget());
        Expect(CondToken::kAssign);
      }
      // coil_targets: coil_target ASSIGN coil_targets, joined from the right.
      target = coils.back();
      for (size_t i = coils.size() - 1; i-- > 0;) target = Built(f_->AttachTarget(coils[i], target), at);
    } else if (StartsOperandTarget()) {
      target = OperandTarget();
    }
    if (target) {
      if (Kind() == CondToken::kEnd) return Built(f_->AttachTarget(target, nullptr), at);
      const Value logic = Expression();
      Expect(CondToken::kEnd);
      return Built(f_->AttachTarget(target, logic.element), at);
    }
    const Value logic = Expression();
    Expect(CondToken::kEnd);
    CElement* empty = Built(f_->CreateTarget("", 0, nullptr, nullptr, true), at);
    return Built(f_->AttachTarget(empty, logic.element), at);
  }

  // An operand followed by ":=" or by a parenthesised coil kind.
  bool StartsOperandTarget() const {
    if (Kind() != CondToken::kOperand) return false;
    const size_t after = Kind(1) == CondToken::kId ? 2 : 1;
    return Kind(after) == CondToken::kAssign || Kind(after) == CondToken::kOpen;
  }

  // assign_target ASSIGN; assign_target: operand [ modifier ]
  CElement* OperandTarget() {
    const size_t at = Peek().position;
    CElement* operand = Operand();
    std::string kind;
    if (Kind() == CondToken::kOpen) {
      Take();
      if (Kind() == CondToken::kOperand)
        kind = Utf8(Take().text);
      else if (Kind() == CondToken::kAssignCoil)
        kind = Take().text;
      else
        SyntaxError();
      Expect(CondToken::kClose);
    }
    Expect(CondToken::kAssign);
    return Built(f_->CreateTarget(kind, 0, operand, nullptr, false), at);
  }

  // COIL OPEN CLOSE [ID] | COIL OPEN coildesc [COMMA operand [COMMA operand]]
  // CLOSE [ID] | COIL OPEN ASSIGN_COIL [COMMA operand] CLOSE [ID]
  CElement* CoilTarget() {
    const size_t at = Peek().position;
    Expect(CondToken::kCoil);
    Expect(CondToken::kOpen);
    if (Kind() == CondToken::kClose) {
      Take();
      OptionalId();  // an empty coil keeps no identifier
      return Built(f_->CreateTarget("", 0, nullptr, nullptr, true), at);
    }
    CElement* first = nullptr;
    CElement* second = nullptr;
    std::string kind;
    if (Kind() == CondToken::kAssignCoil) {
      kind = Take().text;
      if (Kind() == CondToken::kComma) {
        Take();
        first = Operand();
      }
    } else if (Kind() == CondToken::kOperand) {
      kind = Utf8(Take().text);
      if (Kind() == CondToken::kComma) {
        Take();
        first = Operand();
        if (Kind() == CondToken::kComma) {
          Take();
          second = Operand();
        }
      }
    } else {
      SyntaxError();
    }
    Expect(CondToken::kClose);
    const LONG id = OptionalId();
    return Built(f_->CreateTarget(kind, id, first, second, false), at);
  }

  // operand: OPERAND [ ID ]
  CElement* Operand() {
    const CondTextToken& t = Expect(CondToken::kOperand);
    const LONG id = OptionalId();
    return Built(f_->CreateOperand(Utf8(t.text), id), t.position);
  }

  // ---- logic ----
  // The logic up to the first token that cannot continue it.
  Value Expression() {
    std::vector<Value> values;
    std::vector<std::pair<CondToken, size_t>> ops;  // operator, its position
    values.push_back(Primary());
    for (;;) {
      const CondToken next = Kind();
      const bool binary = Precedence(next) != 0;
      while (!ops.empty()) {
        const CondToken top = ops.back().first;
        if (top == CondToken::kAnd && values.back().special) {
          // "X AND special" reduces only once the special part has become
          // an expression (through OR or XOR), or has taken more AND terms.
          if (binary) break;
          SyntaxError();
        }
        if (binary && Precedence(top) < Precedence(next)) break;
        Reduce(&values, &ops);
      }
      if (!binary) break;
      ops.emplace_back(next, Take().position);
      values.push_back(Primary());
    }
    return values.front();
  }

  void Reduce(std::vector<Value>* values, std::vector<std::pair<CondToken, size_t>>* ops) {
    const auto [op, at] = ops->back();
    ops->pop_back();
    const Value right = values->back();
    values->pop_back();
    Value& left = values->back();
    CElement* joined = nullptr;
    switch (op) {
      case CondToken::kAnd:
        joined = f_->CreateAnd(left.element, right.element);
        break;
      case CondToken::kXor:
        joined = f_->CreateXor(left.element, right.element);
        break;
      default:
        joined = f_->CreateOr(left.element, right.element);
        break;
    }
    left.element = Built(joined, at);
    if (op != CondToken::kAnd) left.special = false;
  }

  Value Primary() {
    const CondTextToken& t = Peek();
    switch (t.kind) {
      case CondToken::kOpen: {
        // pushstack expression popstack; pushstack special_expr popstack
        const Level level(this);
        Take();
        f_->BeginScope();
        const Value inner = Expression();
        Expect(CondToken::kClose);
        f_->EndScope();
        return {Built(f_->GroupOperand(inner.element), t.position), inner.special};
      }
      case CondToken::kNot: {
        Take();
        if (Kind() == CondToken::kOperand) {
          CElement* operand = Operand();
          return {Element(f_->CreateNegContact(operand), t.position), false};
        }
        if (Kind() != CondToken::kOpen) SyntaxError();
        // not_expression: NOT pushstack [logic] popstack
        const Level level(this);
        Take();
        f_->BeginScope();
        CElement* inner = nullptr;
        if (Kind() != CondToken::kClose) inner = Expression().element;
        Expect(CondToken::kClose);
        f_->EndScope();
        return {Built(f_->CreateNot(inner), t.position), true};
      }
      case CondToken::kFunction:
        return {Box(), true};
      case CondToken::kMidline:
        return {Element(Midline(), t.position), false};
      case CondToken::kEdge:
        return {Element(Edge(), t.position), false};
      case CondToken::kCompare:
        return {Element(CompareForm(), t.position), false};
      case CondToken::kOperand: {
        CElement* operand = Operand();
        if (Kind() == CondToken::kCmp || Kind() == CondToken::kAssignCoil) {
          // compare: operand comparedesc [ID] operand
          const std::string op = Take().text;
          const LONG id = OptionalId();
          CElement* second = Operand();
          return {Element(Built(f_->CreateCompare(op, id, operand, second), t.position), t.position), false};
        }
        return {Element(f_->CreateContact(operand), t.position), false};
      }
      default:
        SyntaxError();
    }
  }

  // expression: element
  CElement* Element(CElement* element, size_t at) { return Built(f_->PassThrough(Built(element, at)), at); }

  // MIDLINE OPEN (OPERAND | HASH) COMMA operand CLOSE [ID]
  CElement* Midline() {
    const size_t at = Take().position;
    Expect(CondToken::kOpen);
    const CondTextToken& kindToken = Peek();
    std::string kind;
    bool known = true;
    if (kindToken.kind == CondToken::kHash) {
      kind = "#";
    } else if (kindToken.kind == CondToken::kOperand) {
      kind = kindToken.text;
      if (kind == "p" || kind == "P")
        kind = "P";
      else if (kind == "n" || kind == "N")
        kind = "N";
      else
        known = false;
    } else {
      SyntaxError();
    }
    Take();
    Expect(CondToken::kComma);
    CElement* operand = Operand();
    Expect(CondToken::kClose);
    const LONG id = OptionalId();
    if (!known) Fail(CondTextProblem::kMidlineKind, kindToken.position);
    return Built(f_->CreateMidline(kind, id, operand), at);
  }

  // EDGE OPEN (POS | NEG) COMMA operand COMMA operand CLOSE [ID]
  CElement* Edge() {
    const size_t at = Take().position;
    Expect(CondToken::kOpen);
    const char* kind = nullptr;
    if (Kind() == CondToken::kPos)
      kind = "POS";
    else if (Kind() == CondToken::kNeg)
      kind = "NEG";
    else
      SyntaxError();
    Take();
    const auto [first, second, id] = OperandPair();
    // The element's first operand is the one written second.
    return Built(f_->CreateEdge(kind, id, second, first), at);
  }

  // The end of the EDGE and COMPARE forms:
  // COMMA operand COMMA operand CLOSE [ID]
  struct Pair {
    CElement* first;
    CElement* second;
    LONG id;
  };
  Pair OperandPair() {
    Expect(CondToken::kComma);
    CElement* first = Operand();
    Expect(CondToken::kComma);
    CElement* second = Operand();
    Expect(CondToken::kClose);
    return {first, second, OptionalId()};
  }

  // COMPARE OPEN comparedesc COMMA operand COMMA operand CLOSE [ID]
  CElement* CompareForm() {
    const size_t at = Take().position;
    Expect(CondToken::kOpen);
    if (Kind() != CondToken::kCmp && Kind() != CondToken::kAssignCoil) SyntaxError();
    const std::string op = Take().text;
    const auto [first, second, id] = OperandPair();
    return Built(f_->CreateCompare(op, id, first, second), at);
  }

  // FUNCTION OPEN functdesc [COMMA INSTANCE ASSIGN OPERAND [ID]]
  // [COMMA formal_param ASSIGN [logic] [COMMA parameter]] CLOSE [ID]
  CElement* Box() {
    const Level level(this);
    const size_t at = Take().position;
    Expect(CondToken::kOpen);
    std::string type;
    switch (Kind()) {
      case CondToken::kOr:
        type = "OR";
        break;
      case CondToken::kXor:
        type = "XOR";
        break;
      case CondToken::kAnd:
        type = "AND";
        break;
      case CondToken::kNot:
        type = "NOT";
        break;
      case CondToken::kOperand:
        type = Utf8(Peek().text);
        break;
      default:
        SyntaxError();
    }
    Take();
    std::string instance;
    LONG instanceId = 0;
    if (Kind() == CondToken::kComma && Kind(1) == CondToken::kInstance) {
      Take();
      Take();
      Expect(CondToken::kAssign);
      instance = Utf8(Expect(CondToken::kOperand).text);
      instanceId = OptionalId();
    }
    ParameterList* parameters = nullptr;
    if (Kind() == CondToken::kComma) {
      Take();
      parameters = FormalParameter();
      Expect(CondToken::kAssign);
      // The box's line input: the logic in front of it.
      if (Kind() != CondToken::kComma && Kind() != CondToken::kClose)
        parameters->front().element = Expression().element;
      while (Kind() == CondToken::kComma) {
        Take();
        ParameterList* more = FormalParameter();
        Expect(CondToken::kAssign);
        if (Kind() == CondToken::kOperand) more->front().element = Operand();
        parameters = f_->JoinParameterLists(parameters, more);
        if (!parameters) Fail(CondTextProblem::kBuild, at);
      }
    }
    Expect(CondToken::kClose);
    const LONG id = OptionalId();
    return Built(f_->CreateBox(type, id, instance, instanceId, parameters), at);
  }

  // formal_param: formal_name [ "/" param_access ] [ COLON param_type ]
  ParameterList* FormalParameter() {
    std::string name;
    switch (Kind()) {
      case CondToken::kIn:
        name = "IN";
        break;
      case CondToken::kOut:
        name = "OUT";
        break;
      case CondToken::kOperand:
        name = Utf8(Peek().text);
        break;
      default:
        SyntaxError();
    }
    Take();
    std::optional<std::string> access;
    std::optional<std::string> type;
    if (Kind() == CondToken::kSlash) {
      Take();
      switch (Kind()) {
        case CondToken::kIn:
          access = "IN";
          break;
        case CondToken::kOut:
          access = "OUT";
          break;
        case CondToken::kInOut:
          access = "INOUT";
          break;
        default:
          SyntaxError();
      }
      Take();
    }
    if (Kind() == CondToken::kColon) {
      Take();
      type = Utf8(Expect(CondToken::kOperand).text);
    }
    return f_->NewParameterList(std::move(name), std::move(access), std::move(type), nullptr);
  }

  const std::vector<CondTextToken>& tokens_;
  size_t next_ = 0;
  size_t depth_ = 0;
  CModelFactory* f_;
  CondTextDiagnostic* diagnostic_;
};

}  // namespace

HRESULT CConditionTextParser::Parse(std::string_view utf8, CModelFactory* factory, CElement** result,
                                    std::vector<tk::com::ComPtr<IUnknown>>* elements,
                                    CondTextDiagnostic* diagnostic) {
  if (!factory || !elements) return E_INVALIDARG;
  if (result) *result = nullptr;
  elements->clear();
  CondTextDiagnostic ignored;
  CondTextDiagnostic* d = diagnostic ? diagnostic : &ignored;
  *d = {};
  factory->Reset();
  CElement* root = nullptr;
  const std::string ansi = tk::Utf8ToCp1252(utf8);
  try {
    std::vector<CondTextToken> tokens;
    if (ScanConditionText(ansi, &tokens, d)) {
      if (tokens.size() > kMaxTokens + 1)  // the end token aside
        *d = {CondTextProblem::kTooLong, tokens[kMaxTokens].position};
      else
        root = ParseRun(tokens, factory, d).Net();
    }
  } catch (const Stop&) {
    root = nullptr;
  } catch (const std::bad_alloc&) {
    *d = {CondTextProblem::kBuild, 0};
    root = nullptr;
  }
  if (!root) {
    if (d->problem == CondTextProblem::kNone) d->problem = CondTextProblem::kBuild;
    factory->Abandon();
    return E_FAIL;
  }
  *elements = factory->ReleaseCreated();
  if (elements->size() > kMaxElements) {
    // Too large to be written again: drop what was built.
    for (auto it = elements->rbegin(); it != elements->rend(); ++it)
      if (CElement* e = ElementOf(it->Get()); e && !e->IsDeleted()) factory->Discard(e);
    elements->clear();
    factory->Abandon();
    *d = {CondTextProblem::kTooLong, ansi.size()};
    return E_FAIL;
  }
  if (result) *result = root;
  return S_OK;
}

}  // namespace zem
