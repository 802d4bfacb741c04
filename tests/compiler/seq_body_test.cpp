// The sequencer body of small charts: listings against tables worked out
// by hand, labels, variant refusals, and every statement assembled against
// the block's interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "compiler/frame/message_numbers.h"
#include "compiler/gen/gen_context.h"
#include "host/blkcomp/blkcomp.h"
#include "tests/compiler/seq_fixture.h"

namespace seq_body_test {

using seq_fixture::Body;
using seq_fixture::Settings;
using tk::comp::layout::Level;
using tkcomp_test::Chart;

// Checks the statement list that BuildSeqBody writes for charts of three steps and three
// transitions. A test fills Settings, builds a Body from chart and settings, and then either
// compares the listing with expected lines or runs BuildSeqBody into a sink of its own. LoopChart
// adds one supervision and one interlock, and Variants supplies the settings that the assembly and
// label tests run through. The expected lines are exact text, spacing and letter case included, so
// a change in how the generator writes a statement shows up here even when its meaning stays the
// same.
constexpr Level kBase{false, false, false, false};
// The flags build on each other: a higher level keeps those of the one below and sets one more.
constexpr Level kV3{true, false, false, false};
constexpr Level kV4{true, true, false, false};
constexpr Level kV50{true, true, true, false};
constexpr Level kV51{true, true, true, true};

// A supervision or interlock condition of one contact.
struct Condition {
  // One statement is filled in and the second stays zeroed. The chart nodes get a bare pointer to
  // the first without a count, so keep the zeroed entry behind it.
  gc_statement lines[2] = {};
  explicit Condition(const char* operand) {
    std::snprintf(lines[0].operation, sizeof lines[0].operation, "U");
    std::snprintf(lines[0].operand, sizeof lines[0].operand, "%s", operand);
  }
};

// S1 T1 S2 T2 S3 T3 back to S1; S2 supervised, S3 interlocked.
struct LoopChart {
  // The nodes of the chart point into the two conditions beside it. A LoopChart must therefore
  // stay in place and outlive the Body built from it; a copy would still point into the original.
  Chart chart;
  Condition supervision{"M 1.0"}, interlock{"M 1.1"};
  LoopChart() {
    auto nodes = chart.Linear(1, 3, true);
    seq_fixture::Rename(nodes);
    for (gc_chart_node* n : nodes) {
      if (n->kind == GC_NODE_STEP && n->number == 2) n->supervision = supervision.lines;
      if (n->kind == GC_NODE_STEP && n->number == 3) n->interlock = interlock.lines;
    }
  }
};

// Row numbers from 0 to n - 1: Rows(3) gives 0, 1, 2, and n of 0 or less gives an empty list.
std::vector<int> Rows(int n) {
  std::vector<int> r;
  for (int i = 0; i < n; ++i) r.push_back(i);
  return r;
}

struct Variant {
  const char* what;
  Settings s;
};

std::vector<Variant> Variants() {
  std::vector<Variant> v;
  // Each variant starts from fresh default Settings, so an entry names just what differs and
  // nothing carries over from the entry before. An empty lambda stands for the defaults.
  auto add = [&](const char* what, auto f) {
    Settings s;
    f(s);
    v.push_back({what, s});
  };
  add("253", [](Settings& s) { s.fb_interface = 253; s.ack_req = false; });
  add("252 base level", [](Settings& s) { s.level = kBase; });
  add("252 level 3", [](Settings&) {});
  add("252 level 4, array records", [](Settings& s) { s.level = kV4; s.ssb = 261; });
  add("251 level 3", [](Settings& s) { s.fb_interface = 251; });
  add("250 level 5.0, every row", [](Settings& s) {
    s.fb_interface = 250;
    s.level = kV50;
    s.inputs = Rows(29);
    s.outputs = Rows(32);
  });
  add("250 level 5.0, no S_SELOK", [](Settings& s) {
    s.fb_interface = 250;
    s.level = kV50;
    s.inputs = {1, 18, 21, 22, 24};
    s.outputs = {9, 17};
  });
  add("252 level 5.1, save switching", [](Settings& s) { s.level = kV51; s.save_switching = true; });
  add("252 user messages", [](Settings& s) { s.message_use = 245; });
  add("252 acknowledgeable messages", [](Settings& s) { s.message_use = 242; });
  add("252 mixed messages", [](Settings& s) { s.level = kV4; s.message_use = 0x0204; });
  add("252 user and plain messages", [](Settings& s) { s.level = kV4; s.message_use = 0x0401; });
  add("runtime function", [](Settings& s) { s.target_machine = 235; s.level = kV4; s.ssb = 261; });
  add("runtime function, reduced", [](Settings& s) { s.target_machine = 235; s.level = kV51; s.ssb = 265; });
  return v;
}

TEST(SeqBodyAssemblyTest, EveryStatementAssemblesAgainstTheInterface) {
  for (const Variant& v : Variants()) {
    LoopChart c;
    Body body(c.chart, v.s);
    ASSERT_EQ(0, body.analysis) << v.what;
    // The line counts are set before the declaration text is made and the body is built, so both
    // work from the same input.
    body.in.on_off_lines = 2;
    body.in.off_all_lines = 1;
    std::string text = body.DeclarationText();
    HBCDECL decl = nullptr;
    uint32_t pos = 0;
    // The generated declaration is parsed first, because the sink resolves the operands of the
    // body against it. On a parse error the message shows the text around the position: for pos
    // 100 that is 80 characters from 60 on.
    ASSERT_EQ(BC_OK, blkcomp_DeclFromSource(nullptr, text.c_str(), &decl, &pos, nullptr))
        << v.what << ": " << text.substr(pos > 40 ? pos - 40 : 0, 80);
    seq_fixture::AsmSink sink(decl);
    ASSERT_FALSE(tk::comp::gen::BuildSeqBody(body.in, sink).refused()) << v.what;
    // The sink collects failures instead of stopping, so one run reports every bad statement of a
    // variant.
    for (const auto& f : sink.failures) ADD_FAILURE() << v.what << ": " << f;
    // The sink was built on this declaration, so it is freed after the last use of the sink's
    // results.
    blkcomp_DeclFreeNext(decl);
  }
}

// The lines from the first one equal to `from` (exclusive) to the first
// following one equal to `to` (exclusive).
std::vector<std::string> Between(const std::vector<std::string>& lines, const std::string& from,
                                 const std::string& to) {
  // With lines A, B, C, D, the range from A to D is B, C; neighbours give an empty list. A missing
  // border gives a single "<no ...>" line, so the comparison fails and names the border that was
  // not found.
  auto a = std::find(lines.begin(), lines.end(), from);
  if (a == lines.end()) return {"<no " + from + ">"};
  auto b = std::find(a + 1, lines.end(), to);
  if (b == lines.end()) return {"<no " + to + ">"};
  return {a + 1, b};
}

std::vector<std::string> ListingOf(const Settings& s) {
  LoopChart c;
  Body body(c.chart, s);
  return body.Listing();
}

TEST(SeqBodyListingTest, CycleEntryAndTimeBase) {
  std::vector<std::string> lines = ListingOf(Settings{});
  const std::vector<std::string> entry = {"tar2 C_AR2",          "CLR",       "UN SQ_FLAGS.CYC_OP", "SPB CYC0",
                                          "CYCN: U SQ_FLAGS.SQ_BUSY", "SPB ROLL", "BACK: NOP 0"};
  // The slice below takes seven lines, so a shorter listing must stop the test here.
  ASSERT_GE(lines.size(), entry.size());
  EXPECT_EQ(entry, std::vector<std::string>(lines.begin(), lines.begin() + 7));
  // The difference NEW - OLD counts only when it is below 4096. Shifted right by 12, 100 gives 0
  // and SPZ keeps it, while 5000 gives 1 and falls through to ZAUS, which sets it to 0. A negative
  // difference has its top bit set and is cleared the same way. A halt jumps to ZAUS directly, yet
  // OLD is still brought up to date, so the halted time is not counted later.
  const std::vector<std::string> time = {"U MOP.TMS_HALT", "SPB ZAUS",         "l TICKS.NEW",   "l TICKS.OLD",
                                         "-D",             "t TICKS.DELTA",    "srd 12",        "NEGD",
                                         "SPZ ZEIN",       "ZAUS:l B#16#0",    "t TICKS.DELTA", "ZEIN:l TICKS.NEW",
                                         "t TICKS.OLD"};
  auto at = std::find(lines.begin(), lines.end(), "call SFC 64 (TICKS.NEW)");
  ASSERT_NE(lines.end(), at);
  EXPECT_EQ(time, std::vector<std::string>(at + 1, at + 1 + static_cast<long>(time.size())));
  // The exit and the first cycle.
  auto exit = std::find(lines.begin(), lines.end(), "EXIT: SET");
  // SAVE hands the inverse of RT_FAIL to the caller as the block's result bit, and lar2 restores
  // the address register that the entry saved in C_AR2. Both must come before BEA, which leaves
  // the block.
  ASSERT_NE(lines.end(), exit);
  EXPECT_EQ((std::vector<std::string>{"EXIT: SET", "UN SQ_FLAGS.RT_FAIL", "SAVE", "lar2 C_AR2", "BEA",
                                      "SMA:t RETURN1"}),
            std::vector<std::string>(exit, exit + 6));
  // The first cycle code stands at the very end of the list. The entry jumps here while CYC_OP is
  // clear; the code sets that bit and returns to CYCN, so later cycles pass it by. Reading the
  // clock into TICKS.OLD gives the first time difference a valid start.
  EXPECT_EQ((std::vector<std::string>{"CYC0:l M_FBDB", "l DINO", "+D", "t M_FBDB", "call SFC 64 (TICKS.OLD)", "SET",
                                      "S SQ_FLAGS.CYC_OP", "SPA CYCN"}),
            std::vector<std::string>(lines.end() - 8, lines.end()));
}

// The entry of the step switching subroutine keeps the list pointer in AR2
// before the return number and the step leave the accumulators.
TEST(SeqBodyListingTest, StepSwitchingEntryCopiesTheListPointer) {
  LoopChart c;
  Body body(c.chart, Settings{});
  // One switching line is enough to bring the subroutine into the list.
  body.in.on_off_lines = 1;
  const std::vector<std::string> lines = body.Listing();
  auto at = std::find(lines.begin(), lines.end(), "S_EA:tar1 ar2");
  ASSERT_NE(lines.end(), at);
  ASSERT_GE(at - lines.begin(), 2);
  // Two entries meet at S_EA: one jumps over the lar1, the other, SAUS, loads the pointer to its
  // own list. tar1 leaves the accumulators alone, so the return number and, after TAK, the step
  // can still be stored. The load from the list comes last because it overwrites an accumulator.
  EXPECT_EQ((std::vector<std::string>{"SPA S_EA", "SAUS:lar1 p#" + std::to_string(body.layout.soffx) + ".0",
                                      "S_EA:tar1 ar2", "t RETURN2", "TAK", "t S_IDX", "l dib[ar2,p#0.0]"}),
            std::vector<std::string>(at - 2, at + 5));
}

TEST(SeqBodyListingTest, OperatingModeInputsPerVariant) {
  struct Case {
    const char* what;
    Settings s;
    std::vector<std::string> expected;
  };
  Settings minimum;
  minimum.fb_interface = 253;
  Settings manual;  // SW_MAN and HALT_SQ at level 5.0, no display inputs
  manual.fb_interface = 250;
  manual.level = kV50;
  manual.inputs = {6, 21};
  Settings select;  // S_SEL with S_SELOK
  select.fb_interface = 250;
  select.level = kV50;
  select.inputs = {22, 23};
  Settings display;  // a display input: the switch leaves the display mode alone
  display.fb_interface = 250;
  display.level = kV50;
  display.inputs = {14, 18};
  // The borders enclose the whole input section, so an extra statement fails as surely as a
  // missing one. HALT_SQ toggles: a rising edge turns MOP.HALT from 0 to 1 or from 1 to 0 through
  // X, and without an edge the XOR with 0 keeps it. In the second case HALT_SQ comes before SW_MAN
  // although its row number is the higher one, so the list does not follow the row order.
  const std::vector<Case> cases = {
      {"253", minimum, {"U INIT_SQ", "FP MOPEDGE.INIT", "S MOP.INIT"}},
      {"250 HALT_SQ, SW_MAN",
       manual,
       {"U HALT_SQ", "FP MOPEDGE.HALT", "X MOP.HALT", "= MOP.HALT", "U SW_MAN", "FP MOPEDGE.MAN", "R MOP.AUTO",
        "R MOP.TAP", "R MOP.TOP", "S MOP.MAN", "R MOP.S_PREV", "R MOP.S_NEXT", "R MOP.T_PREV", "R MOP.T_NEXT",
        "R MOP.SACT_DISP", "R MOP.SEF_DISP", "S MOP.SALL_DISP"}},
      {"250 S_SEL, S_SELOK", select, {"l S_SEL", "t S_SEL_OLD", "U S_SELOK", "FP MOPEDGE.S_SELOK", "S MOP.S_SELOK"}},
      {"250 DISP_SEF, SW_AUTO",
       display,
       {"U DISP_SEF", "FP MOPEDGE.SEF_DISP", "R MOP.SACT_DISP", "S MOP.SEF_DISP", "R MOP.SALL_DISP", "R MOP.S_PREV",
        "R MOP.S_NEXT", "U SW_AUTO", "FP MOPEDGE.AUTO", "S MOP.AUTO", "R MOP.TAP", "R MOP.TOP", "R MOP.MAN",
        "R MOP.S_PREV", "R MOP.S_NEXT", "R MOP.T_PREV", "R MOP.T_NEXT"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, Between(ListingOf(c.s), "BACK: NOP 0", "call SFC 64 (TICKS.NEW)")) << c.what;
  // The standard interface: twelve inputs in their order; S_SEL confirms by change.
  std::vector<std::string> standard = Between(ListingOf(Settings{}), "BACK: NOP 0", "call SFC 64 (TICKS.NEW)");
  // Keeps the lines that start with "U " or "l S_SEL". The second prefix also matches S_SEL_OLD,
  // so twelve inputs give thirteen lines.
  std::vector<std::string> edges;
  for (const auto& l : standard)
    if (l.rfind("U ", 0) == 0 || l.rfind("l S_SEL", 0) == 0) edges.push_back(l);
  EXPECT_EQ((std::vector<std::string>{"U OFF_SQ", "U INIT_SQ", "U ACK_EF", "U S_PREV", "U S_NEXT", "U SW_AUTO",
                                      "U SW_TAP", "U SW_MAN", "l S_SEL_OLD", "l S_SEL", "U S_ON", "U S_OFF",
                                      "U T_PUSH"}),
            edges);
  // Storing S_SEL in S_SEL_OLD before the comparison is harmless, as both values are already in
  // the accumulators. From 3 to 5 the comparison is true and sets S_SELOK; in the next cycle both
  // are 5 and nothing is set.
  EXPECT_EQ((std::vector<std::string>{"l S_SEL_OLD", "l S_SEL", "t S_SEL_OLD", "<>i", "S MOP.S_SELOK", "U S_ON"}),
            Between(standard, "S MOP.SALL_DISP", "FP MOPEDGE.S_ON"));
}

// The runtime-function variant of the loop chart, worked out by hand:
// command and index at bytes 30 and 31 of step record 0.
TEST(SeqBodyListingTest, RuntimeFunctionDispatcher) {
  Settings s;
  s.target_machine = 235;
  s.level = kV4;
  LoopChart c;
  Body body(c.chart, s);
  const int cmd = body.layout.step_records + 30;
  auto b = [](int n) { return std::to_string(n); };
  char length[16];
  // The length is expected in hexadecimal: 300 bytes would read W#16#12c.
  std::snprintf(length, sizeof length, "%x", static_cast<unsigned>(body.layout.length));
  // The request byte is read and cleared at once, so one command is carried out one time. After
  // the second TAK the command is in accumulator 1 and picks an entry of the first list, counted
  // from 0; a TAK at the target brings up the index for the next list. Command 2 with index 3 goes
  // to T and on to T3; command 3 with index 2 reaches V2, the supervision; command 4 with index 3
  // reaches L3, the interlock.
  const std::vector<std::string> expected = {
      "l dib" + b(cmd), "l B#16#0", "t dib" + b(cmd), "TAK", "l dib" + b(cmd + 1), "TAK",
      "SPL TqBE", "SPA USER", "SPA TqBE", "SPA T", "SPA M1", "SPA M2", "SPA M3", "SPA TqBE", "SPA TqBE",
      "TqBE: BEA",
      "USER: lar1 p#" + b(body.layout.s_display) + ".0", std::string("l W#16#") + length, "uc fc72", "BEA",
      "T: TAK", "SPL M1", "SPA TqBE", "SPA T1", "SPA T2", "SPA T3",
      "M1: TAK", "SPL M2", "SPA TqBE", "SPA TqBE", "SPA V2", "SPA TqBE",
      "M2: TAK", "SPL M3", "SPA TqBE", "SPA TqBE", "SPA TqBE", "SPA L3",
      "M3: TAK", "SPL M4", "SPA TqBE", "SPA S1", "SPA S2", "SPA S3",
      "M4: BEA"};
  EXPECT_EQ(expected, body.Listing());
}

TEST(SeqBodyListingTest, RuntimeFunctionWithoutConditionsAndWithRenumbering) {
  Settings s;
  s.target_machine = 235;
  s.level = kV4;
  s.ssb = 261;
  Chart chart;
  auto nodes = chart.Linear(1, 3);
  seq_fixture::Rename(nodes);
  for (gc_chart_node* n : nodes)
    if (n->kind == GC_NODE_STEP && n->number == 3) n->number = 5;
  s.pre = 1;
  Body body(chart, s);
  std::vector<std::string> lines = body.Listing();
  EXPECT_EQ((std::vector<std::string>{"SPL TqBE", "SPA USER", "SPA PREY", "SPA T", "SPA TqBE", "SPA TqBE", "SPA M1",
                                      "SPA TqBE", "SPA M2", "TqBE: BEA"}),
            std::vector<std::string>(lines.begin() + 6, lines.begin() + 16));
  // Jumps go by position and not by step number: the third step keeps S3 although its number is 5.
  // That number is stored in its record separately.
  EXPECT_EQ((std::vector<std::string>{"M1: TAK", "SPL M2", "SPA TqBE", "SPA S1", "SPA S2", "SPA S3", "M2: l 5",
                                      "t TqS[3].SNO", "BEA"}),
            std::vector<std::string>(lines.end() - 9, lines.end()));
  // Reduced records: the request in bytes 0 and 1, no renumbering entry.
  s.ssb = 265;
  s.level = kV51;
  Body reduced(chart, s);
  lines = reduced.Listing();
  const int cmd = reduced.layout.step_records;
  EXPECT_EQ("l dib" + std::to_string(cmd), lines[0]);
  EXPECT_EQ("l dib" + std::to_string(cmd + 1), lines[4]);
  EXPECT_EQ("TqBE: BEA", lines[14]);
}

TEST(SeqBodyListingTest, FirstCycleNumbersTheArrayRecords) {
  Settings s;
  s.ssb = 261;
  Chart chart;
  auto nodes = chart.Linear(1, 3);
  seq_fixture::Rename(nodes);
  for (gc_chart_node* n : nodes)
    if (n->kind == GC_NODE_STEP && n->number == 3) n->number = 5;
  Body body(chart, s);
  std::vector<std::string> lines = body.Listing();
  auto at = std::find(lines.begin(), lines.end(), "call SFC 64 (TICKS.OLD)");
  ASSERT_NE(lines.end(), at);
  auto p = [](int n) { return "lar1 p#" + std::to_string(n) + ".0"; };
  // The loop keeps the number in one accumulator and the remaining count in the other, and TAK
  // swaps them. With S_CNT at 3 it writes 1, 2 and 3 into records at 32, 64 and 96 bytes past the
  // start, leaving record 0 out. The third step has number 5, so a separate store corrects it
  // afterwards. Transitions follow the same pattern in steps of 16 bytes. The opening SET matters,
  // since S sets a bit only while the result of logic operation is 1.
  const std::vector<std::string> expected = {
      "SET", "l 1", "l S_CNT", p(body.layout.step_records + 32), "NX_S: TAK", "t diw[ar1,p#2.0]", "S [AR1,P#1.6]",
      "+ar1 p#32.0", "inc 1", "TAK", "LOOP NX_S", "l 5", "t TqS[3].SNO",
      "l 1", "l T_CNT", p(body.layout.addr_t0 + 16), "NX_T: TAK", "t diw[ar1,p#2.0]", "S [AR1,P#0.3]",
      "+ar1 p#16.0", "inc 1", "TAK", "LOOP NX_T",
      "SET", "S SQ_FLAGS.CYC_OP", "SPA CYCN"};
  EXPECT_EQ(expected, std::vector<std::string>(at + 1, lines.end()));
}

TEST(SeqBodyListingTest, MessageSubroutinesFollowTheMessageUse) {
  struct Case {
    const char* what;
    Level level;
    int32_t use;
    bool m52, m78;
    std::vector<std::string> calls;  // the system function calls of the body
  };
  // The last case repeats the use 242 at the base level, where neither subroutine may appear.
  const std::vector<Case> cases = {
      {"none", kV3, 240, false, false, {}},
      {"user messages for interlocks only", kV4, 0x0001, true, false, {"call SFC 52"}},
      {"user messages", kV3, 245, true, false, {"call SFC 52"}},
      {"acknowledgeable", kV3, 242, false, true, {"call SFC 17"}},
      {"without acknowledgement", kV3, 241, false, true, {"call SFC 18"}},
      {"interlocks 18, supervisions 17", kV4, 0x0204, false, true, {"call SFC 17", "call SFC 18"}},
      {"alarms below level 3", kBase, 242, false, false, {}},
  };
  for (const Case& c : cases) {
    Settings s;
    s.level = c.level;
    s.message_use = c.use;
    std::vector<std::string> lines = ListingOf(s);
    auto has = [&](const char* line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_EQ(c.m52, has("M52:t RETURN2")) << c.what;
    EXPECT_EQ(c.m78, has("M78:t RETURN2")) << c.what;
    std::vector<std::string> calls;
    // The two patterns pick out SFC 17, 18 and 52 and pass over the clock call SFC 64. Eleven
    // characters are just "call SFC 52", so the parameters are cut off.
    for (const auto& l : lines)
      if (l.find("call SFC 1") != std::string::npos || l.find("call SFC 5") != std::string::npos)
        calls.push_back(l.substr(l.find("call"), 11));
    EXPECT_EQ(c.calls, calls) << c.what;
  }
  // Interlocks only: the supervision returns end the list.
  Settings s;
  s.level = kV4;
  s.message_use = 0x0001;
  std::vector<std::string> lines = ListingOf(s);
  // Return numbers 0 and 1 lead back to the interlock code; 2 and 3 go straight to the end label,
  // as no supervision message can return there.
  EXPECT_EQ((std::vector<std::string>{"SPA M520", "SPA M521", "SPA M52L", "SPA M52L"}),
            Between(lines, "SPL M52L", "M52L: BEA"));
  EXPECT_EQ((std::vector<std::string>{"l W#16#9161", "l B#16#0", "SPA M52", "M520: CLR"}),
            Between(lines, "L1MS: CLR", "L0AB: UN [AR1,P#0.6]"));
  // Interlocks without, supervisions with acknowledgement: the return number tells.
  s.message_use = 0x0204;
  // srw 2 splits the return numbers: 0 to 3 become 0 and jump to DO18, while 4 and above, such as
  // 6 giving 1, go on to SFC 17.
  lines = ListingOf(s);
  EXPECT_EQ((std::vector<std::string>{"l RETURN2", "srw 2", "SPZ DO18", "call SFC 17 (SQ_FLAGS.AS_SIG, W#16#EEEE, "
                                      "M_EV, M_SNO, S_INT)", "SPA M78E"}),
            Between(lines, "t M_SNO", "DO18: call SFC 18 (SQ_FLAGS.AS_SIG, W#16#EEEE, M_EV, M_SNO, S_INT)"));
}

TEST(SeqBodyListingTest, FragmentsOfTheUserDefinedInterfaceFollowTheParameters) {
  Settings s;
  s.fb_interface = 250;
  s.level = kV50;
  s.inputs = {1};
  s.outputs = {};
  // With one input and no outputs the optional fragments must be missing. The same labels are then
  // looked for with the matching parameters present, so a misspelt label cannot pass unnoticed.
  std::vector<std::string> bare = ListingOf(s);
  auto has = [](const std::vector<std::string>& lines, const char* line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  for (const char* absent : {"KEND: R MOP.ACK", "AR_S: R MOP.REG_S", "PEND: R MOP.S_PREV", "NEND: R MOP.S_NEXT",
                             "TPEN: R MOP.T_PREV", "TNEN: R MOP.T_NEXT", "DS_X: NOP 0", "DT_X: NOP 0"})
    EXPECT_FALSE(has(bare, absent)) << absent;
  EXPECT_TRUE(has(bare, "WEND: R MOP.S_SELOK"));
  s.inputs = {1, 2, 4, 16, 17, 26, 27};
  s.outputs = {0, 9};
  std::vector<std::string> full = ListingOf(s);
  for (const char* present : {"KEND: R MOP.ACK", "AR_S: R MOP.REG_S", "PEND: R MOP.S_PREV", "NEND: R MOP.S_NEXT",
                              "TPEN: R MOP.T_PREV", "TNEN: R MOP.T_NEXT", "DS_X: NOP 0", "DT_X: NOP 0"})
    EXPECT_TRUE(has(full, present)) << present;
  EXPECT_EQ((std::vector<std::string>{"l diw[ar1,p#2.0]", "t S_NO", "t S_DISPLAY"}),
            Between(full, "DS_X: NOP 0", "DS_Y: NOP 0"));
  // With T_NO the pushed transition must be the displayed one.
  EXPECT_TRUE(has(full, "srw 7"));
}

// Every label marks one statement, is one the host takes as it stands, and
// every jump reaches a label of the body or one of the other networks.
TEST(SeqBodyLabelTest, LabelsAreUniqueAndJumpsReachThem) {
  for (const Variant& v : Variants()) {
    LoopChart c;
    Body body(c.chart, v.s);
    body.in.on_off_lines = 2;
    body.in.off_all_lines = 1;
    tk::comp::gen::SeqListing listing;
    ASSERT_FALSE(tk::comp::gen::BuildSeqBody(body.in, listing).refused()) << v.what;
    std::set<std::string> labels;
    for (const auto& l : listing.Labels()) {
      EXPECT_TRUE(labels.insert(l).second) << v.what << ": " << l << " twice";
      EXPECT_TRUE(tk::comp::gen::LabelTable::HostForm(l)) << v.what << ": " << l;
    }
    // One label per statement.
    size_t labelled = 0;
    for (const auto& line : listing.Lines()) {
      size_t colon = line.find(':');
      // A label is at most four characters, so a colon further right belongs to an operand. A line
      // like "A1: B2: NOP 0" has its second colon close behind the first and is reported as
      // carrying two labels.
      if (colon != std::string::npos && colon <= 4 && line.find(':', colon + 1) == std::string::npos) ++labelled;
      EXPECT_FALSE(colon != std::string::npos && colon <= 4 && line.find(':', colon + 1) != std::string::npos &&
                   line.find(':', colon + 1) <= colon + 7)
          << v.what << ": two labels on " << line;
    }
    EXPECT_EQ(labels.size(), labelled) << v.what;
    // Jumps may leave the body for PREY, POSY or one of the letters T, S, V, L, X, Y followed by
    // digits. T3 passes, while T alone and TqBE do not and must be labels of the body.
    auto external = [](const std::string& t) {
      if (t == "PREY" || t == "POSY") return true;
      if (t.size() < 2 || std::string("TSVLXY").find(t[0]) == std::string::npos) return false;
      return std::all_of(t.begin() + 1, t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    };
    for (const auto& line : listing.Lines()) {
      // Cuts off a leading label, so that a jump on a labelled line is checked as well.
      std::string st = line.substr(line.find(": ") == std::string::npos ? 0 : line.find(": ") + 2);
      // The blank after each operation keeps "SPB " from matching SPBN. SPL belongs here too,
      // since it names the label taken when the value lies beyond its list.
      for (const char* j : {"SPA ", "SPB ", "SPBN ", "SPZ ", "SPP ", "LOOP ", "SPL "}) {
        if (st.rfind(j, 0) != 0) continue;
        std::string target = st.substr(std::string(j).size());
        EXPECT_TRUE(labels.count(target) || external(target)) << v.what << ": " << st;
      }
    }
  }
}

TEST(SeqBodyVariantTest, VariantsThatCannotBeBuiltAreRefused) {
  struct Case {
    const char* what;
    Level level;
    int32_t fb, ssb, machine;
    tk::comp::gen::SeqRefusal expected;
  };
  // Settings refused with machine 233 are paired with ones accepted with 235: step-state 265, and
  // interface 250 at level 4. Empty braces give a zeroed refusal, meaning that the body is built.
  const std::vector<Case> cases = {
      {"complex below level 3", kBase, 251, 262, 233, {0, 0, 1141, 49}},
      {"user-defined below 5.0", kV4, 250, 262, 233, {0, 0, 1142, 49}},
      {"unknown interface", kV3, 254, 262, 233, {0, 0, 1140, 49}},
      // Reduced records do not fit the inline body's record addressing.
      {"inline, step-state 265", kV51, 252, 265, 233, {100, 0, 265, tk::comp::msg::kReducedRecordsInline}},
      {"inline, step-state 266", kV51, 253, 266, 233, {100, 0, 266, tk::comp::msg::kReducedRecordsInline}},
      {"runtime function, step-state 265", kV51, 252, 265, 235, {}},
      {"runtime function, user-defined at level 4", kV4, 250, 262, 235, {}},
  };
  for (const Case& c : cases) {
    Settings s;
    s.level = c.level;
    // The fixture is set up with 252 in place of the unknown 254; the tested number goes directly
    // into the generator's input below.
    s.fb_interface = c.fb == 254 ? 252 : c.fb;
    s.ssb = c.ssb;
    s.target_machine = c.machine;
    LoopChart chart;
    Body body(chart.chart, s);
    body.in.fb_interface = c.fb;
    tk::comp::gen::SeqListing listing;
    tk::comp::gen::SeqRefusal r = tk::comp::gen::BuildSeqBody(body.in, listing);
    EXPECT_EQ(c.expected.location, r.location) << c.what;
    EXPECT_EQ(c.expected.detail, r.detail) << c.what;
    EXPECT_EQ(c.expected.number, r.number) << c.what;
    // A refusal must leave the listing empty, so no partial body gets out, and an accepted variant
    // must produce lines.
    EXPECT_EQ(r.refused(), listing.Lines().empty()) << c.what;
  }
}

}  // namespace seq_body_test
