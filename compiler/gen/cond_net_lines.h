// What the condition, action and permanent instruction generators share:
// reading the statement lists in which conditions and calls reach the
// compiler (gc_statement records: a mnemonic of up to 14 characters and an
// operand of up to 255, ended by a record with an empty mnemonic), the
// statements of one network as the generator plans them, and the checks of
// condition lines.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/tkcomp.h"

namespace tk::comp {
class Instance;
class InstanceRepair;
}

namespace tk::comp::gen {

struct GenContext;
class StatementEmitter;

// The mnemonic and the operand of a record, each cut at its field's end.
inline std::string_view Mnemonic(const gc_statement& s) {
  return {s.operation, strnlen(s.operation, sizeof s.operation)};
}
inline std::string_view Operand(const gc_statement& s) {
  return {s.operand, strnlen(s.operand, sizeof s.operand)};
}
// The record that ends a list.
inline bool StatementEnd(const gc_statement& s) { return s.operation[0] == '\0'; }
// The mnemonic without surrounding blanks, upper-cased.
std::string UpperMnemonic(const gc_statement& s);
// A list without any statement (null, or the end record first).
inline bool EmptyStatements(const gc_statement* s) { return !s || StatementEnd(*s); }

// Records the error (location, element, detail, operand, number) and marks
// the compile failed even when the list cannot take it; switches code
// generation off.
void NetError(GenContext& ctx, int32_t location, int32_t element, int32_t detail, int32_t operand,
              int32_t number);

// The statements of one network in order, each with its label; replayed
// into a statement emitter when the network is complete.
class NetListing {
 public:
  enum class Kind { kText, kOp, kJump, kCall };
  struct Statement {
    Kind kind = Kind::kText;
    int code = 0;        // kOp, kJump
    std::string text;    // kText: the statement; kJump: the target; kCall: "CALL ..."
    std::string label;   // empty: none
    std::vector<std::pair<uint32_t, std::string>> params;  // kCall: actual parameters by number
  };

  void Text(std::string text);
  void Op(int code);
  void Jump(int code, std::string target);
  void Call(std::string text);
  // Actual parameter n (from 1) of the call appended last.
  void Param(uint32_t n, std::string operand);
  // The label marks the statement appended last.
  void Label(std::string label);

  const std::vector<Statement>& Statements() const { return statements_; }
  bool Empty() const { return statements_.empty(); }
  // One line per statement, "LABEL: text" (German mnemonics for codes);
  // a call's parameters follow as " | n=operand".
  std::vector<std::string> Lines() const;
  // Appends every statement to an open emitter.
  void Replay(StatementEmitter& emitter) const;

 private:
  std::vector<Statement> statements_;
};

// Writes one network: opens an emitter at ctx.element, replays the
// statements and finishes it. Only while code is generated.
void EmitNetwork(GenContext& ctx, const NetListing& net);

// Sees every network these generators write, before it is emitted (the
// listings of tests and diagnostics). One at a time; null: none.
class NetObserver {
 public:
  virtual ~NetObserver() = default;
  virtual void Network(int32_t element, const NetListing& net) = 0;
};
void SetNetObserver(NetObserver* observer);

// How the lines of one condition are checked and written.
struct ConditionLines {
  int32_t location = 0;  // of the messages: 500, 600, 700, 90 or 110
  int32_t number = 0;    // transition, step or permanent operation number
  // Permanent conditions: contacts on "NIL" refused, assignments checked,
  // at most 32 elements, and CRIT[n] written as the bit n of the
  // operation's criteria word at byte crit_byte.
  bool permanent = false;
  int32_t crit_byte = 0;
};

// Checks the lines of a condition and appends their statements to the
// listing; the first statement takes `label` when it is not empty (the
// label is then cleared). Errors go through NetError.
void AddConditionLines(GenContext& ctx, const gc_statement* lines, const ConditionLines& how, NetListing* net,
                       std::string* label);

// A block call as the call analysis sees it.
struct CallAnalysis {
  struct Param {
    std::string name;    // the formal parameter; empty beyond the formal ones
    std::string actual;  // the text with which code addresses the actual
    int32_t code = 0;
  };
  int32_t result = 0;  // 0: the call fits
  int32_t code = 0;    // of the call line itself
  std::string block;   // block and instance as code calls them
  std::vector<Param> params;  // per actual line, then the formal parameters without one
};
// Runs the call analysis on a call text and its actual parameters; with a
// repair, an instance data block that does not fit may be generated again.
// false when memory runs out.
bool AnalyseCall(GenContext& ctx, std::string_view call, const std::vector<std::string>& actuals,
                 CallAnalysis* out, InstanceRepair* repair = nullptr);
// Appends "CALL <block>" with the actual parameters 1..actuals (those with
// a formal name and an actual).
void AddCall(const CallAnalysis& call, size_t actuals, NetListing* net);

// The operand text of a statement: the written operand when the check gave
// no code text or the written operand is "#" and the code text; else the
// code text.
std::string StatementOperand(std::string_view written, const std::string& code);

}  // namespace tk::comp::gen
