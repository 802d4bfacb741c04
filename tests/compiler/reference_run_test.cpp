// Reference charts compiled through gc_com_compile_code and
// gc_com_compile_data at each FB interface and step-state level, downloaded
// with their instance data block into the controller simulator and run
// cycle by cycle with inputs set by the test: the chain steps as drawn
// (alternative and simultaneous branches, jumps, chain ends), actions of
// every kind act on outputs, memory, timers and counters, supervisions
// raise their fault until acknowledged, and the operating modes and input
// pulses act on the compiled block's own interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compiler/gen/seq_body.h"
#include "host/blkcomp/stl/stl.h"
#include "host/blkcomp/stl/vk2.h"
#include "host/cpu/cpu.h"
#include "host/cpu/download.h"
#include "tests/compiler/chart_lists.h"
#include "tests/compiler/gen_net_support.h"
#include "tests/compiler/gen_test_support.h"

namespace reference_run_test {

namespace bc = tk::blkcomp;
using gen_test::Msg;
using tkcomp_test::Chart;
using Steps = std::set<int>;

constexpr int32_t kDb = 20;

// How the block is opened and compiled: FB interface, chart-source version
// and the options that set the step-state level and the block version.
struct Variant {
  const char* what;
  int32_t fb_interface = 252;
  int32_t version = 34;
  int32_t ssb = 262;
  std::function<void(int32_t)> options = [](int32_t) {};
  // FB interface 250: the user's interface has statics of its own.
  bool user_statics = false;
};

// Whether the user link's interface has a VAR section; set per variant.
bool g_user_statics = false;
constexpr const char* kUserStatics =
    "VAR\nCount : INT;\nReady : BOOL;\nTotal : DINT;\nLevel : REAL;\nEND_VAR\n";

// The output an N action of step n drives: A 4.0 + n.
uint32_t OutByte(int n) { return 4 + static_cast<uint32_t>(n / 8); }
uint8_t OutBit(int n) { return static_cast<uint8_t>(n % 8); }
std::string Out(int n) { return "A" + std::to_string(OutByte(n)) + "." + std::to_string(OutBit(n)); }
// The input that makes transition t true: E 0.0 + t.
std::string In(int t) { return "E" + std::to_string(t / 8) + "." + std::to_string(t % 8); }

// The block-interface link of a block with the user-defined interface
// (250) that has every standard input and output.
class UserLink final : public tk::comp::IfxLink {
 public:
  bool IsItemName(std::string_view) const override { return false; }
  bool RefusesName(std::string_view) const override { return false; }
  const char* GetAsciiIfx(uint32_t* switch_defaults) override {
    if (switch_defaults) *switch_defaults = 0x1131;  // AUTO, LOCK, SUP, INIT, SACT_DISP
    if (g_user_statics) {
      text_ = Text() + kUserStatics;
      return text_.c_str();
    }
    return Text().c_str();
  }
  void SinkOn() override {}
  void SinkOff() override {}
  uint8_t InterfaceType(int32_t* type) override {
    if (type) *type = 250;
    return 250;
  }
  void GetStAddress(int32_t* a, int32_t* b) override {
    if (a) *a = 0;
    if (b) *b = 0;
  }
  void SetStAddress(int32_t, int32_t) override {}
  int32_t KeepIfx() override { return 0; }
  int32_t UpdateDone(int32_t) override { return 0; }
  int32_t CreateItem(int32_t) override { return 0; }
  // Bit 31 stands for the first row.
  uint32_t InputMask() const override { return 0xFFFFFFF8u; }
  uint32_t OutputMask() const override { return 0xFFFFFFFFu; }

 private:
  std::string text_;
  static std::string Type(std::string_view name) {
    static const std::pair<const char*, const char*> kTyped[] = {
        {"S_SEL", "INT"},         {"S_NO", "INT"},          {"T_NO", "INT"},        {"S_TIME", "TIME"},
        {"S_TIMEOK", "TIME"},     {"S_CRITLOC", "DWORD"},   {"S_CRITLOCERR", "DWORD"}, {"S_CRITSUP", "DWORD"},
        {"S_STATE", "WORD"},      {"T_CRIT", "DWORD"},      {"T_CRITOLD", "DWORD"}, {"T_CRITFLT", "DWORD"}};
    for (const auto& [n, t] : kTyped)
      if (name == n) return t;
    return "BOOL";
  }
  static const std::string& Text() {
    static const std::string& text = *new std::string([] {
      std::string t = "VAR_INPUT\n";
      for (int r = 0; r < 29; ++r) {
        const std::string_view n = tk::comp::gen::SeqInputName(r);
        t += std::string(n) + " : " + Type(n) + ";\n";
      }
      t += "END_VAR\nVAR_OUTPUT\n";
      for (int r = 0; r < 32; ++r) {
        const std::string_view n = tk::comp::gen::SeqOutputName(r);
        t += std::string(n) + " : " + Type(n) + ";\n";
      }
      return t + "END_VAR\n";
    }());
    return text;
  }
};

// Instances opened while it lives on an FB interface 250 get the link.
class ScopedUserLink {
 public:
  ScopedUserLink() : previous_(tk::comp::GetIfxLinkFactory()) {
    tk::comp::SetIfxLinkFactory([](tk::comp::Instance&, const gc_open_record& r, int32_t* reason) {
      *reason = 0;
      return r.fb_interface == 250 ? std::unique_ptr<tk::comp::IfxLink>(std::make_unique<UserLink>())
                                   : std::unique_ptr<tk::comp::IfxLink>();
    });
  }
  ~ScopedUserLink() { tk::comp::SetIfxLinkFactory(previous_); }
  ScopedUserLink(const ScopedUserLink&) = delete;
  ScopedUserLink& operator=(const ScopedUserLink&) = delete;

 private:
  tk::comp::IfxLinkFactory previous_;
};

class ReferenceRunTest : public gen_test::GenProject {
 protected:
  void TearDown() override {
    if (decl_) blkcomp_DeclFreeNext(decl_);
    decl_ = nullptr;
    g_user_statics = false;
    GenProject::TearDown();
  }

  // Opens an instance for the variant on a new block; 250 with every
  // standard parameter (the user link).
  int32_t OpenVariant(const Variant& v) {
    block_ = NewBlock(next_block_++);
    g_user_statics = v.user_statics;
    gc_open_record r = Record(block_, v.version);
    r.fb_interface = v.fb_interface;
    gc_open_result result{};
    EXPECT_EQ(0, gc_com_open(&r, &result));
    if (result.handle > 0) handles_.push_back(result.handle);
    const int32_t h = result.handle;
    if (h > 0) {
      EXPECT_EQ(1, gc_opt_set_ssb_level(h, v.ssb));
      v.options(h);
    }
    return h;
  }

  // Compiles the chart into the block and its instance data block 20,
  // downloads the block folder and starts the controller with the block
  // as its cyclic program.
  void Download(int32_t h, Chart& chart, const std::function<void()>& before_start = {}) {
    Bind(chart);
    ASSERT_EQ(0, gc_com_compile_code(h, &chart.Record(), 1) & 2) << ::testing::PrintToString(Errors(h));
    ASSERT_EQ((std::vector<Msg>{}), Errors(h));
    const int32_t fb = next_block_ - 1;
    char number[16];
    std::snprintf(number, sizeof number, "%05d", fb);
    AUTSetStringAttribute(block_, AUT_ATTR_NUMBER_TEXT, number);
    ASSERT_EQ(0, gc_com_compile_data(h, fb, kDb, 0, 0, 0));
    // A new controller for each compiled block.
    cpu_ = std::make_unique<tk::cpu::Cpu>();
    tk::cpu::DownloadReport report;
    ASSERT_TRUE(tk::cpu::Download(*cpu_, blocks_, report)) << report.problem;
    uint8_t flag = 0;
    if (decl_) blkcomp_DeclFreeNext(decl_);
    decl_ = nullptr;
    ASSERT_EQ(BC_OK, blkcomp_DeclFromBlock(&decl_, block_, &flag));
    cpu_->SetCyclicProgram({{tk::cpu::BlockType::FB, static_cast<uint16_t>(fb), kDb}});
    if (before_start) before_start();
    ASSERT_TRUE(cpu_->Start());
  }

  void Cycle(uint64_t ms = 100) {
    cpu_->AdvanceClock(ms);
    if (!cpu_->RunCycle()) {
      const auto& d = cpu_->diagnostics();
      ADD_FAILURE() << (d.empty() ? "the cycle failed" : d.back().text + " in network " +
                                                             std::to_string(d.back().network) + ":" +
                                                             std::to_string(d.back().statement));
    }
  }
  void Cycles(int n) {
    for (int i = 0; i < n; ++i) Cycle();
  }
  // Transition t's input on for one cycle, then off for two.
  void Fire(int t) {
    ASSERT_TRUE(cpu_->SetInput(static_cast<uint32_t>(t / 8), static_cast<uint8_t>(t % 8), true));
    Cycle();
    ASSERT_TRUE(cpu_->SetInput(static_cast<uint32_t>(t / 8), static_cast<uint8_t>(t % 8), false));
    Cycles(2);
  }
  // The steps whose N output is on, of steps 1..last.
  Steps Active(int last = 12) const {
    Steps out;
    for (int n = 1; n <= last; ++n)
      if (cpu_->Output(OutByte(n), OutBit(n)).value_or(false)) out.insert(n);
    return out;
  }

  // An item of the compiled block's interface by path ("MOP.MAN",
  // "S_SEL"): its place in the instance.
  bc::Operand Item(const std::string& path) const {
    bc::Statement st;
    EXPECT_EQ(0u, bc::AssembleText("L " + path, bc::Mnemonics::German, st)) << path;
    bc::ResolveNames(st, decl_, nullptr);
    EXPECT_FALSE(st.operands.empty());
    bc::Operand o = st.operands.empty() ? bc::Operand{} : st.operands[0];
    EXPECT_NE(bc::kSizeNone, o.size) << path << " is not in the interface";
    return o;
  }
  bool Flag(const std::string& path) const {
    const bc::Operand o = Item(path);
    return cpu_->Read(bc::kAreaData, o.address, bc::kSizeBit, kDb, o.bit).value_or(0) != 0;
  }
  void SetFlag(const std::string& path, bool v) {
    const bc::Operand o = Item(path);
    ASSERT_TRUE(cpu_->Write(bc::kAreaData, o.address, bc::kSizeBit, v ? 1 : 0, kDb, o.bit)) << path;
  }
  int32_t Value(const std::string& path) const {
    const bc::Operand o = Item(path);
    return static_cast<int32_t>(cpu_->Read(bc::kAreaData, o.address, o.size, kDb).value_or(0xDEAD));
  }
  void SetValue(const std::string& path, uint32_t v) {
    const bc::Operand o = Item(path);
    ASSERT_TRUE(cpu_->Write(bc::kAreaData, o.address, o.size, v, kDb)) << path;
  }
  // A rising edge of a block input: on for a cycle, off for one.
  void Pulse(const std::string& input) {
    SetFlag(input, true);
    Cycle();
    SetFlag(input, false);
    Cycle();
  }
  bool M(uint32_t byte, uint8_t bit) const {
    return cpu_->Read(bc::kAreaMemory, byte, bc::kSizeBit, 0, bit).value_or(0) != 0;
  }
  bool Output(uint32_t byte, uint8_t bit) const { return cpu_->Output(byte, bit).value_or(false); }
  void SetMemoryWord(uint32_t byte, uint16_t v) { ASSERT_TRUE(cpu_->Write(bc::kAreaMemory, byte, bc::kSizeWord, v)); }
  void Input(uint32_t byte, uint8_t bit, bool v) { ASSERT_TRUE(cpu_->SetInput(byte, bit, v)); }

  // A function of the project with its interface and its statements as its
  // code, which a download takes into the controller.
  void AddFunction(int number, const std::string& declaration, const std::vector<std::string>& lines) {
    HAUTOBJ fc =
        tkcomp_test::MakeBlock(blocks_, AUT_TYPE_FC, "FC" + std::to_string(number), number, declaration);
    HBCDECL decl = nullptr;
    uint8_t flag = 0;
    ASSERT_EQ(BC_OK, blkcomp_DeclFromBlock(&decl, fc, &flag));
    bc::CodeList list;
    for (const std::string& line : lines) {
      bc::Statement st;
      EXPECT_EQ(0u, bc::AssembleText(line, bc::Mnemonics::German, st)) << line;
      bc::ResolveNames(st, decl, nullptr);
      list.statements.push_back(std::move(st));
    }
    blkcomp_DeclFreeNext(decl);
    ASSERT_EQ(0u, bc::LinkList(list));
    std::vector<uint8_t> code;
    ASSERT_EQ(0u, bc::vk2::Encode(list, code));
    HBCSESSION session = nullptr;
    ASSERT_EQ(BC_OK, blkcomp_OpenSession(&session, nullptr));
    EXPECT_EQ(BC_OK, blkcomp_OpenBlock(fc, session, 0));
    EXPECT_EQ(BC_OK, blkcomp_WriteSection(fc, BC_SECTION_CODE, 0, static_cast<uint32_t>(code.size()),
                                          code.data(), 0, BC_WRITE_APPEND));
    EXPECT_EQ(BC_OK, blkcomp_StoreBlock(fc, 2));
    blkcomp_CloseBlock(fc);
    blkcomp_CloseSession(session);
  }

  // The condition "input of t" in the criteria form.
  gc_statement* Condition(int t) {
    const std::string in = In(t);
    return lists_.Statements({{"U", in.c_str()}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}});
  }
  // Every step gets its N output and every transition its input.
  void Wire(const std::vector<gc_chart_node*>& nodes) {
    for (gc_chart_node* n : nodes) {
      if (n->kind == GC_NODE_STEP) {
        std::snprintf(n->name, sizeof n->name, "Step%d", n->number);
        n->actions = chart_lists_.Actions({{"N", Out(n->number), ""}});
      } else if (n->kind == GC_NODE_TRANSITION) {
        std::snprintf(n->name, sizeof n->name, "Trans%d", n->number);
        n->condition = Condition(n->number);
      }
    }
  }

  using Line = tkcomp_test::ChartLists::Line;
  gc_action_entry* Actions(const std::vector<Line>& lines) { return chart_lists_.Actions(lines); }

  // S1 T1 S2 T2 S3 T3, jump back to S1; each step n with its N output
  // and the given lines. Returns S1, S2, S3.
  std::vector<gc_chart_node*> Loop(Chart& chart, const std::vector<std::vector<Line>>& lines = {}) {
    std::vector<gc_chart_node*> column = chart.Linear(1, 3, true);
    Wire(column);
    std::vector<gc_chart_node*> steps = {column[1], column[3], column[5]};
    for (size_t i = 0; i < lines.size() && i < steps.size(); ++i) {
      std::vector<Line> all = {{"N", Out(static_cast<int>(i) + 1), ""}};
      all.insert(all.end(), lines[i].begin(), lines[i].end());
      steps[i]->actions = Actions(all);
    }
    return steps;
  }

  // Chain A: S1 < T1 S2 T3 | T2 S3 T4 > S4 T5 <S5 | S6> T6, jump to S1.
  // Chain B: S7 T7 S8 T8, chain end.
  std::vector<gc_chart_node*> ReferenceChart(Chart& chart) {
    gc_chart_node* head = chart.Head();
    gc_chart_node *dest = chart.Add(GC_NODE_JUMP_DEST), *s1 = chart.Step(1, 1), *a1 = chart.Add(GC_NODE_ALT_BEGIN),
                  *a2 = chart.Add(GC_NODE_ALT_BEGIN), *t1 = chart.Trans(1), *s2 = chart.Step(2), *t3 = chart.Trans(3),
                  *z1 = chart.Add(GC_NODE_ALT_END), *t2 = chart.Trans(2), *s3 = chart.Step(3), *t4 = chart.Trans(4),
                  *z2 = chart.Add(GC_NODE_ALT_END), *s4 = chart.Step(4), *t5 = chart.Trans(5),
                  *b1 = chart.Add(GC_NODE_SIM_BEGIN), *b2 = chart.Add(GC_NODE_SIM_BEGIN), *s5 = chart.Step(5),
                  *s6 = chart.Step(6), *e1 = chart.Add(GC_NODE_SIM_END), *e2 = chart.Add(GC_NODE_SIM_END),
                  *t6 = chart.Trans(6), *jump = chart.Add(GC_NODE_JUMP);
    Chart::Column({head, dest, s1, a1, t1, s2, t3, z1, s4, t5, b1, s5, e1, t6, jump});
    Chart::Column({a2, t2, s3, t4, z2});
    Chart::Column({b2, s6, e2});
    Chart::Row({a1, a2});
    Chart::Row({z1, z2});
    Chart::Row({b1, b2});
    Chart::Row({e1, e2});
    jump->right = dest;
    std::vector<gc_chart_node*> nodes = {s1, s2, s3, s4, s5, s6, t1, t2, t3, t4, t5, t6};
    std::vector<gc_chart_node*> b = chart.Linear(7, 8);
    nodes.insert(nodes.end(), b.begin(), b.end());
    Wire(nodes);
    return nodes;
  }

  // The reference chart compiled for the variant and downloaded.
  void DownloadReferenceChart(const Variant& v) {
    const int32_t h = OpenVariant(v);
    ASSERT_GT(h, 0);
    Chart chart;
    ReferenceChart(chart);
    Download(h, chart);
  }
  // The downloaded reference chart from its first cycle: the initial
  // steps, then each move of Moves().
  void StepsAsDrawn(const Variant& v);

  ScopedUserLink link_;
  std::unique_ptr<tk::cpu::Cpu> cpu_;
  gen_net_support::Lists lists_;
  tkcomp_test::ChartLists chart_lists_;
  HBCDECL decl_ = nullptr;
};

// Level options.
void NoOptions(int32_t) {}
void Level4(int32_t h) { EXPECT_EQ(1, gc_opt_set_perm_il_man(h, 1)); }
void Level50(int32_t h) { EXPECT_EQ(1, gc_opt_set_v5_action_flag(h, 1)); }
void Level51(int32_t h) { EXPECT_EQ(1, gc_opt_set_save_switching(h, 1)); }

std::vector<Variant> Variants() {
  return {
      {"252 base level", 252, 20},
      {"252 level 3", 252, 34},
      {"252 level 3, step state 261", 252, 34, 261},
      {"252 level 3, step state 263", 252, 34, 263},
      {"252 level 3, step state 264", 252, 34, 264},
      {"252 level 4", 252, 34, 262, Level4},
      {"252 level 4, step state 261", 252, 34, 261, Level4},
      {"252 level 5.0", 252, 34, 262, Level50},
      {"252 level 5.1", 252, 60, 262, Level51},
      {"252 level 5.1, step state 261", 252, 60, 261, Level51},
      {"251 level 3", 251, 34},
      {"251 level 4", 251, 34, 262, Level4},
      {"251 level 5.1", 251, 60, 262, Level51},
      {"253 level 3", 253, 34},
      {"253 level 5.1", 253, 60, 262, Level51},
      {"250 level 5.0", 250, 34},
      {"250 level 5.1", 250, 60, 262, Level51},
  };
}

// The initial steps are active after the first cycle; a transition whose
// condition holds activates its successors and deactivates its
// predecessors, through both ways of the alternative branch, into and out
// of the simultaneous branch, along the jump and to the chain end; a
// transition that is not valid does not switch.
struct Move {
  int fire;
  Steps after;
};
const std::vector<Move>& Moves() {
  static const std::vector<Move>& moves = *new std::vector<Move>{
      {1, {2, 7}}, {3, {4, 7}}, {5, {5, 6, 7}}, {7, {5, 6, 8}}, {6, {1, 8}},
      {3, {1, 8}}, {2, {3, 8}}, {1, {3, 8}},    {8, {3}},       {4, {4}},
  };
  return moves;
}

void ReferenceRunTest::StepsAsDrawn(const Variant& v) {
  Cycle();
  // Level 5.1 runs with the switch memory: steps that the chart lets run
  // together stay active together.
  if (v.version >= 60) {
    EXPECT_TRUE(Flag("GC_FLAGS.SAVE_SW"));
    EXPECT_GT(Value("SW_SQTS[0]"), 1);  // the number of sequences
  }
  EXPECT_EQ((Steps{1, 7}), Active());
  Cycles(3);
  EXPECT_EQ((Steps{1, 7}), Active());
  for (const Move& m : Moves()) {
    SCOPED_TRACE("T" + std::to_string(m.fire));
    Fire(m.fire);
    EXPECT_EQ(m.after, Active());
  }
  EXPECT_FALSE(Flag("SQ_FLAGS.ERR_FLT"));
  EXPECT_FALSE(Flag("SQ_FLAGS.RT_FAIL"));
}

TEST_F(ReferenceRunTest, ReferenceChartStepsAsDrawnAtEveryInterfaceAndLevel) {
  for (const Variant& v : Variants()) {
    SCOPED_TRACE(v.what);
    DownloadReferenceChart(v);
    if (HasFatalFailure()) return;
    StepsAsDrawn(v);
  }
}

// A user-defined interface with statics of its own: they stand ahead of
// the sequencer's statics, which leave them alone.
TEST_F(ReferenceRunTest, UserStaticsStandAheadOfTheSequencersOwn) {
  const Variant variants[] = {
      {"250 level 5.0", 250, 34, 262, NoOptions, true},
      {"250 level 5.1, step state 261", 250, 60, 261, Level51, true},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.what);
    DownloadReferenceChart(v);
    if (HasFatalFailure()) return;
    const uint32_t first = Item(v.ssb == 262 ? "TqT_0.TNO" : "SWITCH[0]").address;
    EXPECT_LT(Item("Level").address, first);
    if (v.version >= 60) {
      EXPECT_EQ(static_cast<int32_t>(first), Value("SW_ADDR"));
    }
    SetValue("Count", 1234);
    SetFlag("Ready", true);
    SetValue("Total", 0x12345678);
    SetValue("Level", 0x3FC00000);
    StepsAsDrawn(v);
    EXPECT_EQ(1234, Value("Count"));
    EXPECT_TRUE(Flag("Ready"));
    EXPECT_EQ(0x12345678, Value("Total"));
    EXPECT_EQ(0x3FC00000, Value("Level"));
  }
}

// The step-state levels the generators have no block for: 260, and the
// reduced records of 265 and 266, which the inline bodies cannot address.
TEST_F(ReferenceRunTest, StepStateLevelsWithoutABlockAreRefused) {
  for (const Msg& expected : {Msg{100, 0, 0, 32}, Msg{100, 0, 265, 78}, Msg{100, 0, 266, 78}}) {
    const int32_t ssb = expected.number == 32 ? 260 : expected.detail;
    SCOPED_TRACE(ssb);
    const int32_t h = OpenVariant({"refused", 252, 34, ssb});
    ASSERT_GT(h, 0);
    Chart chart;
    ReferenceChart(chart);
    Bind(chart);
    EXPECT_EQ(2, gc_com_compile_code(h, &chart.Record(), 1) & 2);
    const std::vector<Msg> errors = Errors(h);
    EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(), expected))
        << ::testing::PrintToString(errors);
  }
}

// Each kind of action line acts on outputs, memory, timers and counters
// as its event and qualifier say, on the simulated clock.
TEST_F(ReferenceRunTest, ActionsOfEveryKindAct) {
  struct Case {
    const char* what;
    std::vector<std::vector<Line>> lines;  // of S1, S2, S3
    std::function<void()> run;
  };
  const uint16_t kTwoSeconds = 0x1020;  // a timer value: 20 x 100 ms
  const std::vector<Case> cases = {
      {"D: on after the delay while the step stays active",
       {{{"D", "A6.0", "T#2S"}}},
       [&] {
         Cycles(5);
         EXPECT_FALSE(Output(6, 0));
         Cycle(1000);
         Cycle(1000);
         EXPECT_TRUE(Output(6, 0));
         Fire(1);
         EXPECT_FALSE(Output(6, 0));
       }},
      {"L: on for the first period of the step",
       {{{"L", "A6.1", "T#2S"}}},
       [&] {
         Cycles(2);
         EXPECT_TRUE(Output(6, 1));
         Cycle(1000);
         Cycle(1500);
         EXPECT_FALSE(Output(6, 1));
         EXPECT_EQ((Steps{1}), Active(3));
       }},
      {"S and R on activation and deactivation",
       {{{"S1 S", "M1.0", ""}, {"S0 S", "M1.1", ""}}, {{"S1 R", "M1.0", ""}, {"S0 R", "M1.1", ""}}},
       [&] {
         Cycles(2);
         EXPECT_TRUE(M(1, 0));
         EXPECT_FALSE(M(1, 1));
         Fire(1);
         EXPECT_FALSE(M(1, 0));
         EXPECT_TRUE(M(1, 1));
         Fire(2);
         EXPECT_FALSE(M(1, 0));
         EXPECT_FALSE(M(1, 1));
         Cycles(3);
         EXPECT_FALSE(M(1, 0));
       }},
      {"timers: TL pulse, TF off delay, TD retentive, TR reset",
       {{{"S1 TL", "T1", "MW20"}, {"TF", "T3", "MW20"}}, {{"S1 TD", "T2", "MW20"}}, {{"S1 TR", "T2", ""}}},
       [&] {
         Cycle();
         EXPECT_EQ(true, cpu_->TimerState(1));
         EXPECT_EQ(true, cpu_->TimerState(3));
         Cycle(1000);
         Cycle(1500);
         EXPECT_EQ(false, cpu_->TimerState(1));
         EXPECT_EQ(true, cpu_->TimerState(3));
         Fire(1);
         EXPECT_EQ(true, cpu_->TimerState(3));  // runs off after the step
         EXPECT_EQ(false, cpu_->TimerState(2));
         Cycle(1000);
         Cycle(1500);
         EXPECT_EQ(false, cpu_->TimerState(3));
         EXPECT_EQ(true, cpu_->TimerState(2));
         Fire(2);
         EXPECT_EQ(false, cpu_->TimerState(2));
       }},
      {"counters: CS, CD, CU, CR",
       {{{"S1 CS", "Z1", "MW22"}, {"S1 CD", "Z1", ""}, {"S1 CU", "Z2", ""}}, {{"S1 CU", "Z1", ""}, {"S1 CR", "Z2", ""}}},
       [&] {
         Cycles(2);
         EXPECT_EQ(4u, cpu_->CounterValue(1).value_or(99));
         EXPECT_EQ(1u, cpu_->CounterValue(2).value_or(99));
         Fire(1);
         EXPECT_EQ(5u, cpu_->CounterValue(1).value_or(99));
         EXPECT_EQ(0u, cpu_->CounterValue(2).value_or(99));
         Fire(2);
         Fire(3);
         EXPECT_EQ(4u, cpu_->CounterValue(1).value_or(99));
         EXPECT_EQ(1u, cpu_->CounterValue(2).value_or(99));
       }},
      {"CALL: the function runs while the step is active",
       {{{"CALL", "FC5", ""}, {"PARAM", "B", "E1.0"}, {"PARAM", "Q", "A6.2"}}},
       [&] {
         Input(1, 0, true);
         Cycles(2);
         EXPECT_TRUE(Output(6, 2));
         Input(1, 0, false);
         Cycle();
         EXPECT_FALSE(Output(6, 2));
         Input(1, 0, true);
         Cycle();
         Fire(1);
         EXPECT_TRUE(Output(6, 2));
         Input(1, 0, false);
         Cycles(2);
         EXPECT_TRUE(Output(6, 2));  // not called: keeps its value
       }},
  };
  AddFunction(5, "VAR_INPUT B : BOOL; END_VAR VAR_OUTPUT Q : BOOL; END_VAR", {"U #B", "= #Q"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t h = OpenVariant({"252 level 3"});
    ASSERT_GT(h, 0);
    Chart chart;
    Loop(chart, c.lines);
    Download(h, chart, [&] {
      SetMemoryWord(20, kTwoSeconds);
      SetMemoryWord(22, 0x0005);
    });
    if (HasFatalFailure()) return;
    Cycle();
    EXPECT_EQ((Steps{1}), Active(3));
    c.run();
  }
}

// A supervision time raises the step's fault while the step stays active
// too long: the faulty step does not hand on; acknowledgement clears the
// fault, and with acknowledgement required only it does.
TEST_F(ReferenceRunTest, SupervisionTimesRaiseTheirFaultUntilAcknowledged) {
  struct Case {
    Variant variant;
    bool ack_req;
  };
  for (const Case& c : {Case{{"252 level 3"}, true}, Case{{"252 level 3"}, false}, Case{{"251 level 4", 251, 34, 262, Level4}, true},
                        Case{{"250 level 5.0", 250}, true}}) {
    SCOPED_TRACE(std::string(c.variant.what) + (c.ack_req ? ", acknowledgement required" : ""));
    const int32_t h = OpenVariant(c.variant);
    ASSERT_GT(h, 0);
    EXPECT_EQ(1, gc_opt_set_ack_req(h, c.ack_req ? 1 : 0));
    Chart chart;
    std::vector<gc_chart_node*> steps = Loop(chart);
    // Step 2 too long active while M 2.0 is on.
    steps[1]->supervision = lists_.Statements({{"L", "Step2.T"}, {"L", "T#1S"}, {">D", ""}, {"U", "M2.0"}});
    Download(h, chart);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(cpu_->Write(bc::kAreaMemory, 2, bc::kSizeBit, 1, 0, 0));
    Cycle();
    Fire(1);
    EXPECT_EQ((Steps{2}), Active(3));
    Cycles(3);
    EXPECT_FALSE(Flag("SQ_FLAGS.FAULT"));
    Cycle(1000);
    Cycle();
    EXPECT_TRUE(Flag("SQ_FLAGS.FAULT"));
    EXPECT_TRUE(Flag("SQ_FLAGS.ERR_FLT"));
    EXPECT_TRUE(Flag("ERR_FLT"));
    // The transition after it holds, but the faulty step does not hand on.
    Input(0, 2, true);
    Cycles(3);
    EXPECT_EQ((Steps{2}), Active(3));
    // The condition goes: without acknowledgement required the fault goes
    // with it, else it stays until acknowledged.
    ASSERT_TRUE(cpu_->Write(bc::kAreaMemory, 2, bc::kSizeBit, 0, 0, 0));
    Cycles(2);
    EXPECT_EQ(c.ack_req, Flag("SQ_FLAGS.FAULT"));
    EXPECT_EQ(c.ack_req ? Steps{2} : Steps{3}, Active(3));
    ASSERT_TRUE(cpu_->Write(bc::kAreaMemory, 2, bc::kSizeBit, 1, 0, 0));
    // Acknowledged: the fault is gone and the step hands on.
    Pulse("ACK_EF");
    EXPECT_FALSE(Flag("SQ_FLAGS.FAULT"));
    EXPECT_FALSE(Flag("ERR_FLT"));
    EXPECT_EQ((Steps{3}), Active(3));
    Input(0, 2, false);
    // Active again, the step starts its time anew: no fault before it.
    Fire(3);
    Fire(1);
    Cycles(3);
    EXPECT_FALSE(Flag("SQ_FLAGS.FAULT"));
    EXPECT_EQ((Steps{2}), Active(3));
  }
}

// The operating modes through the block's inputs: manual mode switches
// steps by number (selected by S_SEL, confirmed by S_SELOK where the block
// has it) and no transition, tap mode switches on the push button
// only, automatic mode by the transitions; OFF and INIT, and (complex and
// user-defined interfaces) HALT. Permanent instructions before and after
// the chains run in every mode, the sequence off included; at level 4 with
// the permanent interlock in manual mode, manual mode evaluates every
// interlock.
TEST_F(ReferenceRunTest, OperatingModesAndInputPulses) {
  struct Case {
    Variant variant;
    bool permanent;
    bool level4 = false;
  };
  const std::vector<Case> cases = {
      {{"252 level 3"}, false},
      {{"252 level 3"}, true},
      {{"252 level 4", 252, 34, 262, Level4}, true, true},
      {{"251 level 3", 251}, false},
      {{"251 level 4", 251, 34, 262, Level4}, true, true},
      {{"250 level 5.0", 250}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variant.what) + (c.permanent ? ", permanent instructions" : ""));
    const bool level4 = c.level4;
    const int32_t h = OpenVariant(c.variant);
    ASSERT_GT(h, 0);
    Chart chart;
    Loop(chart);
    if (c.permanent) {
      chart.Record().permanent_before = lists_.Permanent(
          1, lists_.Statements({{"U", "E2.0"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}, {"=", "A7.0"}}));
      chart.Record().permanent_after = lists_.Permanent(1, lists_.Statements({{"U", "E2.1"}, {"=", "A7.1"}}));
    }
    Download(h, chart);
    if (HasFatalFailure()) return;
    auto permanent_runs = [&] {
      Input(2, 0, true);
      Input(2, 1, true);
      Cycle();
      EXPECT_EQ(c.permanent, Output(7, 0));
      EXPECT_EQ(c.permanent, Output(7, 1));
      Input(2, 0, false);
      Input(2, 1, false);
      Cycle();
      EXPECT_FALSE(Output(7, 0));
      EXPECT_FALSE(Output(7, 1));
    };
    Cycle();
    EXPECT_EQ((Steps{1}), Active(3));
    EXPECT_TRUE(Flag("AUTO_ON"));
    permanent_runs();

    // Manual: no transition switches; steps by number.
    Pulse("SW_MAN");
    EXPECT_TRUE(Flag("MAN_ON"));
    EXPECT_FALSE(Flag("AUTO_ON"));
    if (level4) {
      EXPECT_TRUE(Flag("MOP.IL_PERM"));
    }
    Fire(1);
    EXPECT_EQ((Steps{1}), Active(3));
    permanent_runs();
    // With display inputs manual mode keeps its display of the active
    // steps: all steps are asked for.
    if (c.variant.fb_interface == 250) {
      EXPECT_TRUE(Flag("MOP.SACT_DISP"));
      Pulse("DISP_SALL");
    }
    EXPECT_TRUE(Flag("MOP.SALL_DISP"));
    // A changed S_SEL selects the step; with the input S_SELOK only its
    // edge does.
    auto select = [&](int number) {
      SetValue("S_SEL", static_cast<uint32_t>(number));
      Cycle();
      if (c.variant.fb_interface == 250) Pulse("S_SELOK");
      EXPECT_EQ(number, Value("S_NO"));
    };
    select(1);
    Pulse("S_OFF");
    EXPECT_EQ((Steps{}), Active(3));
    select(3);
    Pulse("S_ON");
    EXPECT_EQ((Steps{3}), Active(3));

    // Tap: a true transition switches on the push button only.
    Pulse("SW_TAP");
    EXPECT_TRUE(Flag("TAP_ON"));
    EXPECT_FALSE(Flag("MAN_ON"));
    Input(0, 3, true);
    Cycles(2);
    EXPECT_EQ((Steps{3}), Active(3));
    SetFlag("T_PUSH", true);
    Cycle();
    SetFlag("T_PUSH", false);
    Input(0, 3, false);
    Cycle();
    EXPECT_EQ((Steps{1}), Active(3));

    // Automatic again.
    Pulse("SW_AUTO");
    EXPECT_TRUE(Flag("AUTO_ON"));
    EXPECT_FALSE(Flag("TAP_ON"));
    if (level4) {
      EXPECT_FALSE(Flag("MOP.IL_PERM"));
    }
    Fire(1);
    EXPECT_EQ((Steps{2}), Active(3));

    // OFF switches every step off; the permanent instructions go on; INIT
    // starts again from the initial step.
    Pulse("OFF_SQ");
    EXPECT_EQ((Steps{}), Active(3));
    permanent_runs();
    Fire(2);
    EXPECT_EQ((Steps{}), Active(3));
    Pulse("INIT_SQ");
    EXPECT_EQ((Steps{1}), Active(3));

    if (c.variant.fb_interface != 252) {
      // Each rising edge of HALT_SQ toggles the halt.
      Pulse("HALT_SQ");
      EXPECT_TRUE(Flag("SQ_HALTED"));
      Fire(1);
      EXPECT_EQ((Steps{1}), Active(3));
      Pulse("HALT_SQ");
      EXPECT_FALSE(Flag("SQ_HALTED"));
      Fire(1);
      EXPECT_EQ((Steps{2}), Active(3));
    }
    EXPECT_FALSE(Flag("SQ_FLAGS.RT_FAIL"));
  }
}

}  // namespace reference_run_test
