/*
 * Checks the statement lists of conditions, analyses block calls and collects the statements of
 * one network before any of them is emitted. AddConditionLines and AddCall append to a NetListing,
 * and EmitNetwork replays the finished listing into a StatementEmitter opened at ctx.element. A
 * call has to pass through AnalyseCall first, since AddCall works on its result. Errors go through
 * NetError, which clears ctx.generate: the remaining lines are still checked, but
 * AddConditionLines appends no more statements and EmitNetwork writes nothing.
 */
#include "compiler/gen/cond_net_lines.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "compiler/frame/instance.h"
#include "compiler/gen/emitter.h"
#include "compiler/gen/gen_common.h"
#include "compiler/gen/gen_context.h"
#include "compiler/lang/assign.h"
#include "compiler/lang/call.h"
#include "compiler/lang/cond_operand.h"
#include "compiler/lang/operand.h"
#include "compiler/lang/operand_action.h"

namespace tk::comp::gen {

namespace {

constexpr int32_t kNilContact = 502;
constexpr int32_t kUnknownAssignment = 503;
constexpr int32_t kTooManyElements = 118;
constexpr int32_t kCriteriaBits = 32;

// Blanks inside the text go too, so "crit[ 3 ]" becomes "CRIT[3]". The cast to unsigned char is
// needed because toupper is undefined for negative char values.
std::string UpperNoBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\t') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Bracket forms such as "U(" do not match, so AddConditionLines neither checks them nor counts
// them as elements.
bool IsContact(const std::string& op) {
  return op == "U" || op == "UN" || op == "A" || op == "AN" || op == "O" || op == "ON";
}

// "CRIT[" one or more digits "]"; *n gets the number.
bool CritOperand(std::string_view operand, int* n, size_t max_digits) {
  std::string t = UpperNoBlanks(operand);
  // The shortest match, such as "CRIT[0]", has seven characters; this also keeps the length passed
  // to substr positive.
  if (t.size() < 7 || t.compare(0, 5, "CRIT[") != 0 || t.back() != ']') return false;
  std::string digits = t.substr(5, t.size() - 6);
  if (digits.empty() || digits.size() > max_digits) return false;
  int value = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    // From 1000 on the value stands still, so a long run of digits cannot overflow: "12345" gives
    // 1234.
    if (value < 1000) value = value * 10 + (c - '0');  // the number only matters up to two digits
  }
  *n = value;
  return true;
}

// Mnemonics of the operation codes the generators append without text.
std::string OpText(int code) {
  switch (code) {
    case op::kSET: return "SET";
    case op::kCLR: return "CLR";
    case op::kBEA: return "BEA";
    case op::kNOP0: return "NOP 0";
    case op::kNOP1: return "NOP 1";
    case op::kSPA: return "SPA";
    case op::kSPB: return "SPB";
    case op::kSPBN: return "SPBN";
    default: break;
  }
  for (const FunctionRow& r : FunctionTable())
    if (r.code == code) return r.mnemonic;
  for (const OperatorRow& r : OperatorTable())
    if (r.code == code) return r.mnemonic;
  // A code found in neither table still gives a readable line, "OP " and its number.
  return "OP " + std::to_string(code);
}

}  // namespace

std::string UpperMnemonic(const gc_statement& s) { return UpperNoBlanks(Mnemonic(s)); }

void NetError(GenContext& ctx, int32_t location, int32_t element, int32_t detail, int32_t operand,
              int32_t number) {
  gc_message m{location, element, detail, operand, number};
  ctx.errors.AddFull(m);
  ctx.failed = true;
  ctx.generate = false;
}

// ---- listing ---------------------------------------------------------------------

void NetListing::Text(std::string text) { statements_.push_back({Kind::kText, 0, std::move(text), {}, {}}); }
void NetListing::Op(int code) { statements_.push_back({Kind::kOp, code, {}, {}, {}}); }
void NetListing::Jump(int code, std::string target) {
  statements_.push_back({Kind::kJump, code, std::move(target), {}, {}});
}
void NetListing::Call(std::string text) { statements_.push_back({Kind::kCall, 0, std::move(text), {}, {}}); }
void NetListing::Param(uint32_t n, std::string operand) {
  // Parameters belong to the last statement, so Param has to follow its Call before anything else
  // is appended. On an empty listing it does nothing.
  if (!statements_.empty()) statements_.back().params.emplace_back(n, std::move(operand));
}
void NetListing::Label(std::string label) {
  // A second label for the same statement replaces the first.
  if (!statements_.empty()) statements_.back().label = std::move(label);
}

std::vector<std::string> NetListing::Lines() const {
  std::vector<std::string> lines;
  for (const Statement& s : statements_) {
    std::string line = s.label.empty() ? std::string() : s.label + ": ";
    switch (s.kind) {
      case Kind::kText:
      case Kind::kCall: line += s.text; break;
      case Kind::kOp: line += OpText(s.code); break;
      case Kind::kJump: line += OpText(s.code) + " " + s.text; break;
    }
    for (const auto& [n, operand] : s.params) line += " | " + std::to_string(n) + "=" + operand;
    lines.push_back(std::move(line));
  }
  return lines;
}

void NetListing::Replay(StatementEmitter& emitter) const {
  for (const Statement& s : statements_) {
    switch (s.kind) {
      case Kind::kText:
      case Kind::kCall: emitter.Text(s.text); break;
      case Kind::kOp: emitter.Op(s.code); break;
      case Kind::kJump: emitter.Jump(s.code, s.text); break;
    }
    // Label and parameters are passed on after their statement, in keeping with the listing, where
    // both belong to the statement before them.
    if (!s.label.empty()) emitter.Label(s.label);
    for (const auto& [n, operand] : s.params) emitter.CallParam(n, operand);
  }
}

namespace {
// Not owned: the observer has to stay alive until SetNetObserver is given another one or null.
NetObserver* g_observer = nullptr;
}  // namespace

void SetNetObserver(NetObserver* observer) { g_observer = observer; }

void EmitNetwork(GenContext& ctx, const NetListing& net) {
  if (!ctx.generate) return;
  if (g_observer) g_observer->Network(ctx.element, net);
  StatementEmitter emitter(ctx);
  emitter.Open(ctx.element);
  net.Replay(emitter);
  emitter.Finish();
}

// ---- calls -----------------------------------------------------------------------

namespace {

using tk::comp::gen::detail::Field;

// The records of the call analysis: calloc'd, freed with everything the
// analysis appended.
class CallList {
 public:
  CallList() = default;
  CallList(const CallList&) = delete;
  CallList& operator=(const CallList&) = delete;
  ~CallList() {
    while (first_) {
      gc_call_line* next = first_->next;
      std::free(first_);
      first_ = next;
    }
  }
  bool Add(std::string_view text) {
    auto* line = static_cast<gc_call_line*>(std::calloc(1, sizeof(gc_call_line)));
    if (!line) return false;
    // Longer text is cut so that the last byte stays free. The record comes zeroed from calloc,
    // which leaves the copy terminated.
    const size_t n = std::min(sizeof line->text - 1, text.size());
    std::memcpy(line->text, text.data(), n);
    if (last_) last_->next = line;
    else first_ = line;
    last_ = line;
    return true;
  }
  gc_call_line* First() const { return first_; }

 private:
  gc_call_line* first_ = nullptr;
  gc_call_line* last_ = nullptr;
};

}  // namespace

// The return value only tells whether the records could be allocated; whether the call fits is in
// out->result, so a caller has to look at both. The call text goes into the first record and the
// actuals follow in order, which is why params[0] belongs to the first actual.
bool AnalyseCall(GenContext& ctx, std::string_view call, const std::vector<std::string>& actuals,
                 CallAnalysis* out, InstanceRepair* repair) {
  *out = CallAnalysis();
  CallList list;
  if (!list.Add(call)) return false;
  for (const std::string& a : actuals)
    if (!list.Add(a)) return false;
  out->result = ParseCall(ctx.instance, list.First(), repair);
  const gc_call_line* first = list.First();
  out->code = first->code;
  out->block = std::string(Field(first->normalised, sizeof first->normalised));
  for (const gc_call_line* p = first->next; p; p = p->next) {
    CallAnalysis::Param param;
    param.name = std::string(Field(p->name, sizeof p->name));
    // The reference wins when the analysis supplied one; otherwise the normalised text addresses
    // the actual.
    std::string_view reference = Field(p->reference, sizeof p->reference);
    param.actual = std::string(reference.empty() ? Field(p->normalised, sizeof p->normalised) : reference);
    param.code = p->code;
    out->params.push_back(std::move(param));
  }
  return true;
}

void AddCall(const CallAnalysis& call, size_t actuals, NetListing* net) {
  net->Call("CALL " + call.block);
  // A parameter left empty (allowed only for a function block's) is not
  // passed: the instance keeps its value.
  for (size_t n = 1; n <= actuals && n <= call.params.size(); ++n) {
    // Numbers start at 1 and keep their place across gaps: with three actuals of which the second
    // is empty, parameters 1 and 3 are passed.
    const CallAnalysis::Param& p = call.params[n - 1];
    if (!p.name.empty() && !p.actual.empty()) net->Param(static_cast<uint32_t>(n), p.actual);
  }
}

// ---- condition lines ---------------------------------------------------------------

std::string StatementOperand(std::string_view written, const std::string& code) {
  // A name written with "#" keeps its written form when the code text differs only by that sign
  // and by case: "#start" with the code text "START" stays "#start".
  if (code.empty() || SameTextNoCase(written, "#" + code)) return std::string(written);
  return code;
}

void AddConditionLines(GenContext& ctx, const gc_statement* lines, const ConditionLines& how, NetListing* net,
                       std::string* label) {
  if (!lines) return;
  const CondCompiler conditions(ctx.instance);
  bool checks = true;
  // Counts elements, not lines, for the messages and the limit: contacts, the first L of a pair
  // and, in permanent conditions, assignments to anything but CRIT[n]. pair_position keeps the
  // number of the first L, so that an error in the second is reported for the same element, with
  // operand 1.
  int32_t position = 0;
  int32_t pair_position = 0;
  auto error = [&](int32_t at, int32_t operand, int32_t code) {
    NetError(ctx, how.location, how.number, at, operand, code);
  };
  for (const gc_statement* line = lines; !StatementEnd(*line); ++line) {
    const std::string op = UpperMnemonic(*line);
    std::string mnemonic(Mnemonic(*line));
    while (!mnemonic.empty() && mnemonic.back() == ' ') mnemonic.pop_back();
    while (!mnemonic.empty() && mnemonic.front() == ' ') mnemonic.erase(0, 1);
    const std::string written(Operand(*line));
    std::string code;  // the check's code text; empty: none
    if (op == "NOP") {
      // The lines after the separator work on results already checked, so they are neither checked
      // nor counted, but they are still written.
      checks = false;
    } else if (checks) {
      if (IsContact(op) && !written.empty()) {
        std::string norm;
        if (how.permanent && NormaliseOperand(written.c_str(), 256, &norm) && norm == "NIL") {
          error(position, 0, kNilContact);
        } else if (int32_t c = conditions.ContactCode(written.c_str(), &code, nullptr)) {
          error(position, 0, c);
        }
        ++position;
      } else if (op == "L") {
        // An L followed by another L is the first of a pair. In "L a", "L b", "==I" the first L
        // finds the comparator two lines down and the second one line down. Reading line[2] is
        // allowed because line[1] is then not the end record; a list that breaks off gives an
        // empty comparator.
        const bool first = !StatementEnd(line[1]) && UpperMnemonic(line[1]) == "L";
        const gc_statement* comparison = first ? (StatementEnd(line[2]) ? &line[2] : &line[2]) : &line[1];
        const std::string comparator(StatementEnd(*comparison) ? std::string_view() : Mnemonic(*comparison));
        int32_t type = 0;
        int32_t d = conditions.ComparatorCode(written.c_str(), comparator.c_str(), &code, &type, nullptr);
        if (first) {
          if (d != 0) error(position, 0, d);
          pair_position = position;
          ++position;
        } else if (d != 0) {
          error(pair_position, 1, d);
        }
        // LC loads a counter's value as BCD, where a plain L would load it in binary.
        if (d == 0 && type == kTypeCounter) mnemonic = "LC";
      } else if (how.permanent && op.size() == 1 && std::string_view("=SR?").find(op[0]) != std::string_view::npos) {
        int n = 0;
        // An assignment to CRIT[n] fills a criteria bit, so it needs no operand check and adds no
        // element. Any other target has to be a boolean operand, and "?" is refused.
        if (!CritOperand(written, &n, 99)) {
          if (op == "?") {
            error(position, 0, kUnknownAssignment);
          } else {
            ActOperand1 a;
            AnalyseActOperand1(ctx.instance, written.c_str(), &a);
            std::string norm;
            if (!NormaliseOperand(written.c_str(), 256, &norm) || norm.empty()) error(position, 0, kOperandEmpty);
            else if (!a.boolean) error(position, 0, kOperandNotWritable);
            else code = a.reference.empty() ? a.text : a.reference;
          }
          ++position;
        }
      }
    }
    // The position has already moved on here, so 32 elements pass and the 33rd is refused.
    if (how.permanent && position > kCriteriaBits) error(0, 0, kTooManyElements);
    // Skipping only the output lets one compile report the errors of later lines too.
    if (!ctx.generate) continue;
    std::string operand = StatementOperand(written, code);
    int n = 0;
    // Only an operand that the checks left as written is turned into a criteria bit. With
    // crit_byte 20, CRIT[10] lies in byte 20 + 10 / 8 = 21 at bit 10 % 8 = 2, so "DIX21.2" is
    // written.
    if (how.permanent && operand == written && CritOperand(written, &n, 2)) {
      char text[32];
      std::snprintf(text, sizeof text, "DIX%u.%u", static_cast<unsigned>(how.crit_byte + n / 8),
                    static_cast<unsigned>(n % 8));
      operand = text;
    }
    net->Text(operand.empty() ? mnemonic : mnemonic + " " + operand);
    // When no statement is appended, the label stays in the caller's string and can still mark a
    // later one.
    if (label && !label->empty()) {
      net->Label(*label);
      label->clear();
    }
  }
}

}  // namespace tk::comp::gen
