/*
 * Turns the action table of each step into a network of STL statements, checking every line on the
 * way, or just warns about steps that have no actions. A line goes through the action compiler,
 * whose state then decides which checks and statements follow; calls take a path of their own
 * together with their parameter lines. Statements gather in one listing per step, which is emitted
 * when the table ends. The sequencer body enters a network through its label, S plus the step's
 * index, and gets control back at SRET. Label counters run on across the steps, so the steps must
 * be handled by one generator.
 */
#include "compiler/gen/step_act.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/frame/library_texts.h"
#include "compiler/frame/message_numbers.h"
#include "compiler/gen/driver.h"
#include "compiler/gen/cond_net_lines.h"
#include "compiler/gen/emitter.h"
#include "compiler/gen/gen_common.h"
#include "compiler/gen/title_record.h"
#include "compiler/lang/action_line.h"
#include "compiler/lang/assign.h"
#include "compiler/lang/call.h"
#include "host/blkcomp/stl/blkcomp_code.h"

namespace tk::comp::gen {

namespace {

constexpr int32_t kAtActions = 400;
constexpr int32_t kNoActions = 251;
// Shares its number with kNoActions; the place reported with it, a condition instead of the step,
// tells the two apart.
constexpr int32_t kMissingCondition = 251;
constexpr int32_t kEventNeedsCondition = 553;
constexpr int32_t kSuffixNeedsInterlock = 554;
using tk::comp::gen::detail::kRuntimeMachine;
constexpr int32_t kNotAnAssignment = 120;
constexpr int32_t kSurplusOperand = 423;
constexpr int32_t kAllStepsNeedsOff = 411;
constexpr int32_t kStepRequired = 421;
constexpr int32_t kNotBoolean = 425;
constexpr int32_t kNoTimeValue = 426;
constexpr int32_t kNoTimer = 430;
constexpr int32_t kNoCounter = 435;
constexpr int32_t kNoCounterValue = 436;
constexpr int32_t kNoEventAllowed = 403;
constexpr int32_t kNoSuffixAllowed = 404;
constexpr int32_t kEventRequired = 402;
constexpr int32_t kEventRefused = 401;
constexpr int32_t kNoQualifier = 410;

using tk::comp::gen::detail::Field;

// Both fields must be empty to end the table. A line with only one of them filled is still
// processed and can report its errors.
bool EntryEnd(const gc_action_entry& e) { return e.event[0] == '\0' && e.operand[0] == '\0'; }
bool IsParam(const gc_action_entry& e) { return Field(e.event, sizeof e.event) == "PARAM"; }

struct StepNames {
  int32_t number = 0;
  std::string record;  // how code addresses the step's record
};

// A call whose instance data block is missing or does not fit: the editor's
// user is asked (the texts name the data block and, for another block's
// instance, the call), and on yes the data block is generated again for the
// called block.
class AskingRepair final : public InstanceRepair {
 public:
  explicit AskingRepair(Instance& instance) : instance_(instance) {}
  // For a code without a text of its own no question is put and the answer is no, so nothing is
  // generated.
  bool Ask(int32_t code, int32_t db_number, const std::string& call_text, bool) override {
    const std::string db = "DB" + std::to_string(db_number);
    std::string text;
    switch (code) {
      case kCallInstanceMissing:
        text = FormatLibraryText(
            50274, "Der Instanz-Datenbaustein %s fehlt.\nSoll er erzeugt werden?", {db});
        break;
      case kCallInstanceOtherBlock:
        text = FormatLibraryText(
            50275, "Der Datenbaustein %s ist keine Instanz des Aufrufs %s.\nSoll er neu erzeugt werden?",
            {db, call_text});
        break;
      case kCallInstanceStale:
        text = FormatLibraryText(
            50276,
            "Der Instanz-Datenbaustein %s passt nicht zur Schnittstelle des aufgerufenen Bausteins.\n"
            "Soll er neu erzeugt werden?",
            {db});
        break;
      default:
        return false;
    }
    return AskUser(instance_.editor_window, text);
  }
  int32_t Regenerate(int32_t fb_number, int32_t db_number, bool sfb) override {
    return CompileData(instance_, fb_number, db_number, sfb ? 1 : 0, 1, 8);
  }

 private:
  Instance& instance_;
};

// Event and InterlockSuffix read the flags act_ kept from the last line it checked, so they are
// right only after CheckOperator or CheckLine for the same line. The listing and the pending label
// belong to the step at hand and are set anew in Step.
class ActionGenerator {
 public:
  explicit ActionGenerator(GenContext& ctx) : ctx_(ctx), act_(ctx.instance), repair_(ctx.instance) {
    LoadMnemonics();
  }

  void Run();
  void Check();

 private:
  void LoadMnemonics();
  void Step(size_t i);
  // Returns the number of entries the line took (a call takes its PARAM lines).
  size_t Line(const gc_action_entry* entries, size_t k);
  size_t GenCall(const gc_action_entry* entries, size_t k, int32_t operator_code);

  // Appends a statement; the first of the network takes the step's label.
  void Add(std::string text);
  void AddOp(int code);
  void AddJump(int code, std::string target);
  void Event();
  void InterlockSuffix();
  void Error(int32_t operand, int32_t code);
  bool Generating() const { return ctx_.generate; }
  std::string Letter() const { return std::string(1, and_letter_); }

  GenContext& ctx_;
  ActionCompiler act_;
  AskingRepair repair_;
  // The German mnemonics serve as defaults and are replaced as a whole set or not at all.
  char and_letter_ = 'U';
  std::string tl_ = "SV", td_ = "SS", tf_ = "SA", cu_ = "ZV", cd_ = "ZR";
  // The numbers become part of labels and have to stay unique within the block, so no step resets
  // them. step_switch_ starts at 2 because ManualOn and ManualOff use the return numbers 0 and 1
  // of SEIN and SAUS.
  uint32_t call_label_ = 0, arith_label_ = 0, step_switch_ = 2, all_off_ = 0;

  // The step being generated.
  size_t index_ = 0;
  StepNames step_;
  NetListing net_;
  std::string pending_label_;
  int32_t action_ = 0;
  int32_t errors_in_line_ = 0;
};

void ActionGenerator::LoadMnemonics() {
  struct Ask {
    uint32_t code, kind;
    std::string* text;
  };
  std::string letter;
  const Ask asks[] = {{1, 0, &letter}, {39, 8, &tl_}, {44, 8, &td_}, {43, 8, &tf_}, {60, 9, &cu_}, {59, 9, &cd_}};
  // The answers are collected first and copied only when all six are there, so a failure at the
  // fourth leaves no mixture of two languages.
  std::string got[6];
  for (size_t n = 0; n < 6; ++n) {
    char text[BLKCOMP_TEXT_SIZE] = {};
    if (blkcomp_GetMnemonic(ctx_.host.context ? ctx_.host.context : ctx_.instance.host.context, asks[n].code,
                            asks[n].kind, text, sizeof text) != 0 ||
        text[0] == '\0')
      return;  // every default stays
    got[n] = std::string(text).substr(0, 7);
  }
  and_letter_ = got[0][0];
  for (size_t n = 1; n < 6; ++n) *asks[n].text = got[n];
}

// Label names the statement added last, so it has to follow the Text call. Clearing the pending
// label keeps it off the later statements.
void ActionGenerator::Add(std::string text) {
  net_.Text(std::move(text));
  if (!pending_label_.empty()) {
    net_.Label(pending_label_);
    pending_label_.clear();
  }
}

// Takes the label as well: in a step without actions the closing BEA is the only statement that
// can carry it.
void ActionGenerator::AddOp(int code) {
  net_.Op(code);
  if (!pending_label_.empty()) {
    net_.Label(pending_label_);
    pending_label_.clear();
  }
}

void ActionGenerator::AddJump(int code, std::string target) {
  net_.Jump(code, std::move(target));
  if (!pending_label_.empty()) {
    net_.Label(pending_label_);
    pending_label_.clear();
  }
}

void ActionGenerator::Error(int32_t operand, int32_t code) {
  NetError(ctx_, kAtActions, step_.number, action_, operand, code);
  // The count lets Line hold back the general result of the check when a more exact error has been
  // reported already.
  ++errors_in_line_;
}

// The event condition of the line.
void ActionGenerator::Event() {
  const OperatorFlags& f = act_.State().op;
  // Without an event the action depends on X, so it applies for as long as the step is active.
  const char* element = "X";
  if (f.s1) element = "S1";
  else if (f.s0) element = "S0";
  else if (f.l1) element = "L1";
  else if (f.l0) element = "L0";
  else if (f.v1) element = "V1";
  else if (f.v0) element = "V0";
  else if (f.r1) element = "R1";
  else if (f.a1) element = "A1";
  Add(Letter() + " " + step_.record + "." + element);
}

void ActionGenerator::InterlockSuffix() {
  // LA is the step's interlock error, so the negated check lets the action through only while
  // there is none.
  if (act_.State().op.c) Add(Letter() + "N " + step_.record + ".LA");
}

void ActionGenerator::Check() {
  const auto& steps = ctx_.analyser.Steps();
  // Index 0 is not a step, so the loop starts at 1, as the jump lists of the sequencer body do.
  for (size_t i = 1; i < steps.size(); ++i) {
    const gc_action_entry* a = steps[i]->actions;
    if (!a || a[0].event[0] == '\0') ctx_.Warning(msg::kAtStep, steps[i]->number, 0, kNoActions);
  }
}

void ActionGenerator::Run() {
  if (Generating()) {
    NetListing head;
    // The actions are preceded by a network of their own with a single CLR, titled from entry 0 of
    // the step table.
    head.Op(op::kCLR);
    EmitNetwork(ctx_, head);
    const SymbolTable::Entry& e = ctx_.instance.steps.At(0);
    if (ctx_.titles) ctx_.titles->WriteNetworkTitle(ctx_.element, 0, e.name, {});
    ++ctx_.element;
  }
  const auto& steps = ctx_.analyser.Steps();
  for (size_t i = 1; i < steps.size(); ++i) Step(i);
}

void ActionGenerator::Step(size_t i) {
  const gc_chart_node* node = ctx_.analyser.Steps()[i];
  const SymbolTable::Entry& entry = ctx_.instance.steps.At(static_cast<int>(i));
  index_ = i;
  step_.number = node->number;
  step_.record = entry.operand;
  net_ = NetListing();
  // The label is made from the index and not from the step number, because StepPasses builds its
  // jump list S1, S2 and so on from indexes.
  pending_label_ = "S" + std::to_string(i);
  action_ = 0;
  const gc_action_entry* entries = node->actions;
  if (!entries || entries[0].event[0] == '\0') ctx_.Warning(msg::kAtStep, step_.number, 0, kNoActions);
  // Line reports how many entries it used, so PARAM lines are not read as actions. action_ goes up
  // by one even for a call with several parameters, and errors are reported under that number.
  for (size_t k = 0; entries && !EntryEnd(entries[k]);) {
    k += Line(entries, k);
    ++action_;
  }
  if (Generating()) {
    if (ctx_.options.target_machine == kRuntimeMachine) AddOp(op::kBEA);
    else AddJump(op::kSPA, "SRET");
    EmitNetwork(ctx_, net_);
  }
  if (ctx_.titles) ctx_.titles->WriteNetworkTitle(ctx_.element, step_.number, entry.name, entry.text);
  ++ctx_.element;
}

size_t ActionGenerator::Line(const gc_action_entry* entries, size_t k) {
  const gc_action_entry& e = entries[k];
  const gc_chart_node* node = ctx_.analyser.Steps()[index_];
  const std::string_view event = Field(e.event, sizeof e.event);
  const std::string_view operand1 = Field(e.operand, sizeof e.operand);
  const std::string_view operand2 = Field(e.operand2, sizeof e.operand2);
  // The entry at k is not the end of the table, so the one after it may be read.
  const bool next_param = !EntryEnd(entries[k + 1]) && IsParam(entries[k + 1]);
  errors_in_line_ = 0;

  if (ctx_.options.version.v3) {
    int32_t kind = 0;
    std::string normalised;
    const int32_t operator_code = act_.CheckOperator(event, &kind, &normalised);
    const OperatorFlags& f = act_.State().op;
    const bool interlock = !EmptyStatements(node->interlock);
    const bool supervision = !EmptyStatements(node->supervision);
    // A missing condition gives warnings only; the line is still checked and built like any other.
    if (!interlock && (f.l1 || f.l0 || f.c)) {
      ctx_.Warning(msg::kAtInterlock, step_.number, -1, kMissingCondition);
      if (f.l1 || f.l0) ctx_.Warning(kAtActions, step_.number, action_, kEventNeedsCondition);
      if (f.c) ctx_.Warning(kAtActions, step_.number, action_, kSuffixNeedsInterlock);
    }
    if (!supervision && (f.v1 || f.v0)) {
      ctx_.Warning(msg::kAtSupervision, step_.number, -1, kMissingCondition);
      ctx_.Warning(kAtActions, step_.number, action_, kEventNeedsCondition);
    }
    if (!interlock && !supervision && (f.a1 || f.r1))
      ctx_.Warning(kAtActions, step_.number, action_, kEventNeedsCondition);
    // A PARAM line behind this one is enough to treat it as a call, even with another qualifier;
    // otherwise the parameters would be taken for actions.
    if (f.call || kind == kOperatorCall || next_param) return GenCall(entries, k, operator_code);
  }

  ActLineResult line;
  const int32_t result = act_.CheckLine(event, operand1, operand2, &line);
  const ActState& st = act_.State();
  const OperatorFlags& f = st.op;
  const bool any_event = f.AnyEvent();
  const bool second = !st.op2_raw.empty();
  const std::string op1 = act_.Operand1CodeText();
  const std::string op2 = act_.Operand2CodeText();

  if (f.Timer()) {
    // The off-delay timer takes no event. Event then falls back to X, and the timer starts when X
    // drops, that is when the step is left.
    if (f.tf) {
      if (any_event) Error(0, kNoEventAllowed);
      if (f.c) Error(0, kNoSuffixAllowed);
    } else if (!any_event) {
      Error(0, kEventRequired);
    }
    if (!st.timer) Error(1, kNoTimer);
    if (f.tr && second) Error(2, kSurplusOperand);
    if (result != 0 && errors_in_line_ == 0) Error(0, result);
    if (!Generating()) return 1;
    Event();
    InterlockSuffix();
    if (f.tr) {
      Add("R " + op1);
    } else {
      // A load does not touch RLO, so the time value can be fetched between the condition and the
      // timer start, which expects it in ACCU1.
      Add("L " + op2);
      Add((f.tl ? tl_ : f.td ? td_ : tf_) + " " + op1);
    }
    return 1;
  }
  if (f.Counter()) {
    if (!any_event) Error(0, kEventRequired);
    if (!st.counter) Error(1, kNoCounter);
    if (f.cs && !st.counter_value) Error(2, kNoCounterValue);
    if (!f.cs && second) Error(2, kSurplusOperand);
    if (result != 0 && errors_in_line_ == 0) Error(0, result);
    if (!Generating()) return 1;
    Event();
    InterlockSuffix();
    if (f.cs) {
      Add("L " + op2);
      Add("S " + op1);
    } else if (f.cr) {
      Add("R " + op1);
    } else {
      Add((f.cu ? cu_ : cd_) + " " + op1);
    }
    return 1;
  }
  if (st.assignment) {
    const uint32_t label = arith_label_++;
    if (result != 0) Error(0, result);
    else if (st.assign_code != 0) Error(0, st.assign_code);
    if (!Generating()) return 1;
    char name[16];
    // The number is written in hexadecimal: the assignment with number 26 gets the label _1A.
    std::snprintf(name, sizeof name, "_%X", label);
    Event();
    InterlockSuffix();
    // L and T run at any RLO, so an assignment has to be jumped over when its condition is 0. S
    // and R need no such jump.
    AddJump(op::kSPBN, name);
    const std::string& first = st.first.CodeText();
    const std::string& other = st.second.CodeText();
    const uint8_t code = st.statement_code;
    bool stored = true;
    if (st.simple) {
      Add((code == kStatementLoadTimerCounter ? "LC " : "L ") + first);
    } else if (st.function_form) {
      Add("L " + first);
      AddOp(code);
    } else if (st.operator_form) {
      // Normally the first operand ends in ACCU2 and the second in ACCU1, as a subtraction needs,
      // which takes ACCU1 from ACCU2. For these codes the loads are swapped, so the first operand
      // ends in ACCU1.
      const bool reversed = code >= 134 && code <= 141;
      Add("L " + (reversed ? other : first));
      Add("L " + (reversed ? first : other));
      AddOp(code);
    } else {
      Error(0, kNotAnAssignment);
      stored = false;
    }
    if (!Generating()) return 1;
    if (stored) Add("T " + st.destination.CodeText());
    // The NOP gives the jump above a statement to land on behind the store.
    AddOp(op::kNOP0);
    net_.Label(name);
    return 1;
  }
  if (st.all_steps) {
    const uint32_t number = all_off_++;
    // With version.v3 only S1, L1 and V1 can trigger this. Another event is then refused, while a
    // line with none gets the error that one is required. Without version.v3 any event will do.
    const bool event_ok = ctx_.options.version.v3 ? (f.s1 || f.l1 || f.v1) : any_event;
    if (!event_ok) Error(0, ctx_.options.version.v3 && any_event ? kEventRefused : kEventRequired);
    if (!f.off) Error(0, kAllStepsNeedsOff);
    if (second) Error(2, kSurplusOperand);
    if (result != 0 && errors_in_line_ == 0) Error(0, result);
    if (!Generating()) return 1;
    Event();
    // RSX is given the step's index in ACCU2 and the return number in ACCU1, and has to come back
    // at X plus that number. The interlock check may follow the loads because they leave RLO
    // unchanged.
    Add("L " + std::to_string(index_));
    Add("L " + std::to_string(number));
    InterlockSuffix();
    AddJump(op::kSPB, "RSX");
    AddOp(op::kNOP0);
    net_.Label("X" + std::to_string(number));
    return 1;
  }
  if (f.on || f.off) {
    const uint32_t number = step_switch_++;
    const int target = act_.StepOfOperand1();
    if (!any_event) Error(0, kEventRequired);
    if (!st.step || target == SymbolTable::kNone) Error(1, kStepRequired);
    if (second) Error(2, kSurplusOperand);
    if (result != 0 && errors_in_line_ == 0) Error(0, result);
    if (!Generating()) return 1;
    Event();
    // The hand-over is the one ManualOn and ManualOff use: index in ACCU2, return number in ACCU1.
    // Here the index belongs to the step named in the operand, and the way back leads to Y plus
    // the number.
    Add("L " + std::to_string(target));
    Add("L " + std::to_string(number));
    InterlockSuffix();
    if (f.off) {
      AddOp(op::kNOP0);
      AddJump(op::kSPB, "SAUS");
    } else {
      AddOp(op::kNOP1);
      AddJump(op::kSPB, "SEIN");
    }
    AddOp(op::kNOP0);
    net_.Label("Y" + std::to_string(number));
    return 1;
  }
  if (f.d || f.l) {
    if (any_event) Error(0, kNoEventAllowed);
    if (!st.boolean) Error(1, kNotBoolean);
    if (!st.time_value) Error(2, kNoTimeValue);
    if (result != 0 && errors_in_line_ == 0) Error(0, result);
    if (!Generating()) return 1;
    Add("L " + op2);
    Add("L " + step_.record + ".T");
    // The comparison takes ACCU2, the time value, against ACCU1, the step time. With T#5s and a
    // step time of 7 s, D gives 1 and L gives 0; at 2 s it is the other way round, and at exactly
    // 5 s both give 0.
    Add(f.d ? "<D" : ">D");
    Add(Letter() + " " + step_.record + ".X");
    InterlockSuffix();
    Add("= " + op1);
    return 1;
  }
  // N, S, R.
  if (!(f.n || f.s || f.r)) Error(0, kNoQualifier);
  else if (!st.boolean) Error(1, kNotBoolean);
  if (result != 0 && errors_in_line_ == 0) Error(0, result);
  if (!Generating()) return 1;
  Event();
  InterlockSuffix();
  // N assigns RLO in each pass, so the operand goes back to 0 when the step is left. S and R act
  // only at RLO 1 and leave the operand alone afterwards.
  Add((f.n ? "= " : f.s ? "S " : "R ") + op1);
  return 1;
}

// Every exit returns the call line plus its PARAM lines, even after an error. Otherwise Step would
// go on with a parameter as if it were an action.
size_t ActionGenerator::GenCall(const gc_action_entry* entries, size_t k, int32_t operator_code) {
  // The PARAM lines that belong to the call.
  size_t params = 0;
  while (!EntryEnd(entries[k + 1 + params]) && IsParam(entries[k + 1 + params])) ++params;
  const uint32_t label = call_label_++;
  std::vector<std::string> actuals;
  for (size_t p = 0; p < params; ++p) {
    const gc_action_entry& e = entries[k + 1 + p];
    actuals.emplace_back(Field(e.operand2, sizeof e.operand2));
  }
  CallAnalysis call;
  // Given repair_, the analysis can ask the user about a missing or unsuitable instance data block
  // and have it generated. A false result is reported as lack of memory and ends the line.
  if (!AnalyseCall(ctx_, Field(entries[k].operand, sizeof entries[k].operand), actuals, &call, &repair_)) {
    NetError(ctx_, msg::kAtStep, step_.number, 0, 0, msg::kOutOfMemory);
    return 1 + params;
  }
  if (operator_code != 0) Error(0, operator_code);
  if (call.result != 0) {
    if (call.code != 0) Error(0, call.code);
    for (size_t p = 0; p < call.params.size(); ++p)
      if (call.params[p].code != 0) Error(static_cast<int32_t>(p), call.params[p].code);
  }
  if (!Generating()) return 1 + params;
  const std::string name = "C" + std::to_string(label);
  Event();
  InterlockSuffix();
  AddJump(op::kSPBN, name);
  AddCall(call, params, &net_);
  // The SET carries the label, so RLO is 1 and a new logic string begins whether the call was
  // skipped or made, whatever the called block did to RLO.
  AddOp(op::kSET);
  net_.Label(name);
  return 1 + params;
}

}  // namespace

// Each use builds a new generator, so the label numbers begin again; a second run into the same
// block would repeat them.
void GenActions(GenContext& ctx) { ActionGenerator(ctx).Run(); }
void CheckActions(GenContext& ctx) { ActionGenerator(ctx).Check(); }

}  // namespace tk::comp::gen
