/*
 * Decides whether an operator and its operands form a permitted action line and keeps the analysis
 * for later queries. Both line checks parse the operator first, then try the first operand as an
 * assignment, and only if it is none classify the two operands and match them against the
 * operator's flags. CheckLine gives a single verdict, CheckLineFull a code for each part. All
 * steps write to the shared state_, so the text and step queries refer to the operands analysed
 * last.
 */
#include "compiler/lang/action_line.h"

#include <algorithm>
#include <cstring>

#include "compiler/frame/instance.h"
#include "compiler/lang/assign.h"
#include "compiler/lang/operand.h"
#include "compiler/lang/operand_action.h"

namespace tk::comp {

namespace {

constexpr size_t kOperandCapacity = 256;

// An empty result stands both for empty input and for text that NormaliseOperand refused; partial
// output is dropped.
std::string Normalised(std::string_view text) {
  std::string out;
  if (!NormaliseOperand(std::string(text).c_str(), kOperandCapacity, &out)) out.clear();
  return out;
}

// rfind with position 0 can match only at the start, so the rest of the text is not searched.
bool BeginsUnknown(const std::string& text) { return text.rfind("???", 0) == 0; }

}  // namespace

void CopyActText(char* buffer, const std::string& text, size_t size) {
  // Without the zero test, size - 1 would wrap to a huge count.
  if (!buffer || size == 0) return;
  // One byte stays reserved for the NUL: 300 characters into a 256-byte buffer copy 255.
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

void CopyActLineTexts(const ActLineResult& r, char* op, char* op1, char* op1_alternative, char* op2,
                      char* op2_alternative) {
  CopyActText(op, r.op, kActOperatorBuffer);
  CopyActText(op1, r.op1, kActTextBuffer);
  CopyActText(op1_alternative, r.op1_alternative, kActTextBuffer);
  CopyActText(op2, r.op2, kActTextBuffer);
  CopyActText(op2_alternative, r.op2_alternative, kActTextBuffer);
}

const std::string& AssignPartTexts::CodeText() const {
  if (!reference.empty() && reference[0] == '#') return reference;
  return alternative.empty() ? normalised : alternative;
}

// The instance is held by reference and must outlive this object. The format flag is copied, so a
// later change of the option goes unnoticed.
ActionCompiler::ActionCompiler(const Instance& instance)
    : instance_(instance), v3_(instance.options.version.v3) {}

int32_t ActionCompiler::CheckOperator(std::string_view text, int32_t* kind, std::string* normalised) {
  const OperatorParse parse = ParseActionOperator(text, v3_);
  // The flags are replaced even when the parse fails, so op_valid has to be read with them.
  state_.op = parse.flags;
  state_.op_valid = parse.valid;
  state_.assignment = false;
  if (kind) *kind = parse.kind;
  if (normalised) *normalised = parse.normalised;
  return OperatorResult(parse);
}

void ActionCompiler::AnalyseOperand1(std::string_view text) {
  ActOperand1 a;
  AnalyseActOperand1(instance_, std::string(text).c_str(), &a);
  // Kept apart from the analysed texts because CheckLine and StepOfOperand1 need the operand as it
  // was entered, whatever its kind.
  operand1_ = Normalised(text);
  state_.op1 = {a.text, a.alternative, a.reference};
  state_.all_steps = a.all_steps;
  state_.step = a.step;
  state_.boolean = a.boolean;
  state_.counter = a.counter;
  state_.timer = a.timer;
}

void ActionCompiler::AnalyseOperand2(std::string_view text) {
  ActOperand2 a;
  AnalyseActOperand2(instance_, std::string(text).c_str(), &a);
  state_.op2_raw = a.raw;
  state_.op2 = {a.text, a.alternative, a.reference};
  state_.time_value = a.time_value;
  state_.timer_value = a.timer_value;
  state_.counter_value = a.counter_value;
}

// The arguments must not view strings inside *out, which is cleared before they are read.
int32_t ActionCompiler::CheckLine(std::string_view op, std::string_view opd1, std::string_view opd2,
                                  ActLineResult* out) {
  *out = ActLineResult{};
  std::string op_text;
  const int32_t op_code = CheckOperator(op, &out->kind, &op_text);
  const OperatorFlags& f = state_.op;

  int32_t assign_code = 0;
  // An assignment is settled here without looking at the second operand. Its own error comes
  // before the operator's, and the demand for N comes last.
  if (CheckAssignment(opd1, &assign_code, &out->op1, &out->op1_alternative)) {
    if (assign_code != 0) return assign_code;
    if (op_code != 0) return op_code;
    if (!f.n) return kLineAssignmentNeedsN;
    out->op = op_text;
    return 0;
  }
  // Drops whatever the failed assignment attempt left in the texts.
  out->op1.clear();
  out->op1_alternative.clear();

  AnalyseOperand1(opd1);
  AnalyseOperand2(opd2);
  const ActState& s = state_;
  const bool event = f.AnyEvent();
  const bool op1_open = s.boolean || operand1_.empty() || BeginsUnknown(operand1_);
  const bool op2_open = s.time_value || s.op2_raw.empty() || BeginsUnknown(s.op2_raw);
  bool accepted = false;
  if (s.op_valid) {
    // Each alternative pairs an operation with the operand kinds it takes and says whether an
    // event must be present or absent. For example, TL needs an event, a timer and a timer value,
    // while N with a Boolean passes as it is.
    accepted = (f.off && s.all_steps && event && (!v3_ || f.s1 || f.l1 || f.v1)) ||
               (event && (f.on || f.off) && s.step) || (!event && (f.d || f.l) && op1_open && op2_open) ||
               ((f.n || f.r || f.s) && s.boolean) || (!event && f.tf && !f.c && s.timer && s.timer_value) ||
               (event && (f.tl || f.td) && s.timer && s.timer_value) || (event && f.tr && s.timer) ||
               (event && f.cs && s.counter && s.counter_value) ||
               (event && (f.cu || f.cd || f.cr) && s.counter);
  }
  // An operator error explains the refusal better than the general operand code, so it goes first.
  if (!accepted) return op_code != 0 ? op_code : kLineOperandRefused;
  out->op = op_text;
  out->op1 = s.op1.text;
  out->op1_alternative = s.op1.alternative;
  out->op2 = s.op2.text;
  out->op2_alternative = s.op2.alternative;
  return 0;
}

void ActionCompiler::CheckLineFull(std::string_view op, std::string_view opd1, std::string_view opd2,
                                   ActLineResult* out) {
  *out = ActLineResult{};
  // A blank or placeholder line reports nothing and leaves state_ as the previous line set it.
  if ((op.empty() && opd1.empty()) || (op == "?" && opd1 == "???")) return;

  out->op_code = CheckOperator(op, &out->kind, &out->op);
  const OperatorFlags& f = state_.op;

  int32_t assign_code = 0;
  if (CheckAssignment(opd1, &assign_code, &out->op1, &out->op1_alternative)) {
    out->op1_code = assign_code;
    // The combined code is given only when operator and assignment are each fine alone.
    out->code = (out->op_code == 0 && assign_code == 0 && !f.n) ? kLineAssignmentNeedsN : 0;
    return;
  }
  out->op1.clear();
  out->op1_alternative.clear();

  AnalyseOperand1(opd1);
  const ActState& s = state_;
  if (s.boolean || s.all_steps || s.step || s.timer || s.counter) {
    out->op1 = s.op1.text;
    out->op1_alternative = s.op1.alternative;
  } else {
    out->op1_code = kLineOperandRefused;
  }
  AnalyseOperand2(opd2);
  if (s.time_value || s.timer_value || s.counter_value) {
    out->op2 = s.op2.text;
    out->op2_alternative = s.op2.alternative;
  } else {
    // A missing second operand gets this code too; the branches below reset it to 0 for operations
    // that can do without one.
    out->op2_code = kLineOperandRefused;
  }
  const bool event = f.AnyEvent();
  const bool no_second = s.op2_raw.empty();
  // An operand of the wrong kind gets the operation's own code; one that
  // the analysis refused (unknown, or a Boolean that may not be written)
  // keeps 420.
  auto wrong_kind = [&](bool fits, int32_t code) {
    if (!fits && out->op1_code == 0) out->op1_code = code;
  };

  if (f.Timer()) {
    wrong_kind(s.timer, kLineNoTimer);
    // Replaces the general refusal, so TL without a second operand reports the missing timer
    // value.
    if ((f.tf || f.tl || f.td) && !s.timer_value) out->op2_code = kLineNoTimerValue;
    if (f.tr && no_second) out->op2_code = 0;
    // With a bad operator its flags prove nothing about the combination, so code stays 0.
    if (out->op_code != 0) return;
    if (f.tf) {
      // TF is the one timer operation that must not have an event; the others require it.
      out->code = event ? kOperatorTimeValue : f.c ? kOperatorInterlock : 0;
    } else {
      out->code = event ? 0 : kOperatorNeedsEvent;
    }
  } else if (f.Counter()) {
    wrong_kind(s.counter, kLineNoCounter);
    if (f.cs) {
      if (!s.counter_value) out->op2_code = kLineNoCounterValue;
    } else if (no_second) {
      out->op2_code = 0;
    }
    if (out->op_code != 0) return;
    out->code = event ? 0 : kOperatorNeedsEvent;
  } else if (s.all_steps) {
    if (out->op_code == 0) {
      // Tested ahead of the Boolean operations, so N on all steps reports the need for OFF and not
      // a missing Boolean.
      if (!f.off) {
        out->code = kLineAllStepsNeedsOff;
        return;
      }
      if (!event) {
        out->code = kOperatorNeedsEvent;
        return;
      }
      if (v3_ && !(f.s1 || f.l1 || f.v1)) {
        out->code = kOperatorQualifier;
        return;
      }
    }
    if (no_second) out->op2_code = 0;
  } else if (f.on || f.off) {
    wrong_kind(s.step, kLineNoStep);
    if (out->op_code == 0 && !event) {
      out->code = kOperatorNeedsEvent;
      return;
    }
    if (no_second) out->op2_code = 0;
  } else if (f.d || f.l) {
    wrong_kind(s.boolean, kLineNotBoolean);
    // Stricter than CheckLine, which accepts an open second operand here.
    if (!s.time_value) out->op2_code = kLineNoTimeValue;
    out->code = (out->op_code == 0 && event) ? kOperatorTimeValue : 0;
  } else if (f.n || f.r || f.s) {
    wrong_kind(s.boolean, kLineNotBoolean);
    if (no_second) out->op2_code = 0;
  } else if (out->op_code == 0 && out->op1_code == 0 && out->op2_code == 0) {
    // Reached when no operation flag is set; a code already given to a part takes its place.
    out->code = kLineNothingToDo;
  }
}

// The reference returned shows the new contents after the next analysis, so copy the text if it
// must last.
const std::string& ActionCompiler::Operand1CodeText() const {
  return state_.op1.reference.empty() ? state_.op1.text : state_.op1.reference;
}

const std::string& ActionCompiler::Operand2CodeText() const {
  return state_.op2.reference.empty() ? state_.op2.text : state_.op2.reference;
}

namespace {
const std::string& DisplayText(const ActOperandTexts& t) {
  // Keeps the # of a local name: reference #Motor with alternative Motor shows #Motor. Otherwise
  // the alternative is shown, or the normalised text if there is none.
  if (!t.reference.empty() && SameTextNoCase(t.reference, "#" + t.alternative)) return t.reference;
  return t.alternative.empty() ? t.text : t.alternative;
}
}  // namespace

const std::string& ActionCompiler::Operand1DisplayText() const { return DisplayText(state_.op1); }
const std::string& ActionCompiler::Operand2DisplayText() const { return DisplayText(state_.op2); }

// Works on its own normalised copy and leaves state_ untouched, as IsStep does.
bool ActionCompiler::IsAllSteps(std::string_view operand) const {
  const std::string n = Normalised(operand);
  std::string out;
  return !n.empty() && SeqOperandResolver(instance_).AllSteps(n, &out);
}

bool ActionCompiler::IsStep(std::string_view operand) const {
  const std::string n = Normalised(operand);
  std::string normalised, name;
  return !n.empty() && SeqOperandResolver(instance_).Step(n, &normalised, &name);
}

// Needs AnalyseOperand1 to have run for the line in question. A step's name wins over its number.
int ActionCompiler::StepOfOperand1() const {
  const SymbolTable& steps = instance_.steps;
  const int by_name = steps.IndexOfName(operand1_);
  if (by_name != SymbolTable::kNone) return by_name;
  const std::string& t = operand1_;
  // Allows S and one to three digits, so the number stays below 1000: S12 gives 1 * 10 + 2 = 12,
  // and S007 gives 7.
  if (t.size() < 2 || t.size() > 4 || (t[0] != 'S' && t[0] != 's')) return SymbolTable::kNone;
  int32_t number = 0;
  for (size_t i = 1; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return SymbolTable::kNone;
    number = number * 10 + (t[i] - '0');
  }
  // S0 and S000 name no step.
  return number == 0 ? SymbolTable::kNone : steps.IndexOfNumber(number);
}

}  // namespace tk::comp
