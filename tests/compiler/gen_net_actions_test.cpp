// Step action networks: the statement listing of each action kind against
// tables worked out by hand, the block-wide label counters, calls with
// their parameters, and the warnings and errors of the action lines.
#include <gtest/gtest.h>

#include "compiler/gen/driver.h"
#include "compiler/gen/step_act.h"
#include "compiler/lang/call.h"
#include "tests/compiler/gen_net_support.h"

namespace gen_net_actions_test {

using gen_net_support::Listing;
using gen_net_support::Message;
using namespace tk::comp::gen;

// The nodes that Build returns alternate between steps and transitions in chart order, so
// column[0] is S1 and column[2] is S2; the tests hang their actions and conditions on these two.
class GenNetActionsTest : public gen_net_support::GenNetTest {
 protected:
  // S1 (initial) - T1 - S2 - T2 - chain end; element 1 is the head network,
  // 2 the network of S1, 3 that of S2.
  std::vector<gc_chart_node*> Build() { return chart_.Linear(1, 2); }
  // The table tests use a local chart instead, because they need a new one for each row.
  tkcomp_test::Chart chart_;
};

// Each row puts one action on S1 and compares the whole network. S2 carries the same plain action
// in all rows, which shows that the action of S1 does not leak into the next network.
TEST_F(GenNetActionsTest, EachActionKindGivesItsStatements) {
  // Operand order decides the timed and shift rows. A comparison tests the first load against the
  // second, so for D "L T#5s, L #S1x.T, <D" holds once the step time exceeds 5 s, and for L ">D"
  // holds while it is still below 2 s. SLW shifts the value loaded last by the count loaded before
  // it, hence MW14 before MW12. In the interlock rows "UN #S1x.LA" lets the action through only
  // while LA is 0.
  struct Row {
    const char* what;
    // The event column holds up to three parts: an optional event such as S1, the operator, and an
    // optional C that adds the interlock. Without an event, the operator works on the step's X
    // bit.
    const char* event;
    // Operands are compared in their normalised spelling: "A 4.0" is listed as "A4.0", and the
    // time "T#5S" as "T#5s".
    const char* operand;
    const char* operand2;
    Listing statements;  // between the label and the return
  } rows[] = {
      {"N", "N", "A 4.0", "", {"U #S1x.X", "= A4.0"}},
      {"S on an event", "S1 S", "M1.0", "", {"U #S1x.S1", "S M1.0"}},
      {"R on leaving", "S0 R", "M1.0", "", {"U #S1x.S0", "R M1.0"}},
      {"D", "D", "A4.2", "T#5S", {"L T#5s", "L #S1x.T", "<D", "U #S1x.X", "= A4.2"}},
      {"L", "L", "A4.3", "T#2S", {"L T#2s", "L #S1x.T", ">D", "U #S1x.X", "= A4.3"}},
      {"TL", "S1 TL", "T1", "MW20", {"U #S1x.S1", "L MW20", "SV T1"}},
      {"TD", "S1 TD", "T2", "MW20", {"U #S1x.S1", "L MW20", "SS T2"}},
      {"TF", "TF", "T3", "MW20", {"U #S1x.X", "L MW20", "SA T3"}},
      {"TR", "S0 TR", "T1", "", {"U #S1x.S0", "R T1"}},
      {"CS", "S1 CS", "Z1", "MW22", {"U #S1x.S1", "L MW22", "S Z1"}},
      {"CU", "S1 CU", "Z1", "", {"U #S1x.S1", "ZV Z1"}},
      {"CD", "S1 CD", "Z1", "", {"U #S1x.S1", "ZR Z1"}},
      {"CR", "S0 CR", "Z1", "", {"U #S1x.S0", "R Z1"}},
      {"ON", "S1 ON", "S2", "", {"U #S1x.S1", "L 2", "L 2", "NOP 1", "SPB SEIN", "Y2: NOP 0"}},
      {"OFF", "S1 OFF", "S2", "", {"U #S1x.S1", "L 2", "L 2", "NOP 0", "SPB SAUS", "Y2: NOP 0"}},
      {"OFF all steps", "S1 OFF", "S_ALL", "", {"U #S1x.S1", "L 1", "L 0", "SPB RSX", "X0: NOP 0"}},
      {"assignment", "N", "MW10 := MW12", "",
       {"U #S1x.X", "SPBN _0", "L MW12", "T MW10", "_0: NOP 0"}},
      {"assignment of a counter", "N", "MW10 := Z1", "",
       {"U #S1x.X", "SPBN _0", "LC Z1", "T MW10", "_0: NOP 0"}},
      {"operator", "N", "MW10 = MW12 + MW14", "",
       {"U #S1x.X", "SPBN _0", "L MW12", "L MW14", "+I", "T MW10", "_0: NOP 0"}},
      {"function", "N", "MD10 := NEG(MD12)", "",
       {"U #S1x.X", "SPBN _0", "L MD12", "NEGD", "T MD10", "_0: NOP 0"}},
      {"shift: sources in reverse", "N", "MW10 := MW12 SHL MW14", "",
       {"U #S1x.X", "SPBN _0", "L MW14", "L MW12", "SLW", "T MW10", "_0: NOP 0"}},
      {"interlock suffix", "N C", "A4.1", "", {"U #S1x.X", "UN #S1x.LA", "= A4.1"}},
      {"interlock suffix of D", "D C", "A4.1", "T#1S", {"L T#1s", "L #S1x.T", "<D", "U #S1x.X", "UN #S1x.LA", "= A4.1"}},
      {"interlock suffix of ON", "S1 ON C", "S2", "",
       {"U #S1x.S1", "L 2", "L 2", "UN #S1x.LA", "NOP 1", "SPB SEIN", "Y2: NOP 0"}},
      {"event of the interlock", "L1 N", "M1.0", "", {"U #S1x.L1", "= M1.0"}},
      {"event of the supervision", "V0 N", "M1.0", "", {"U #S1x.V0", "= M1.0"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Label numbers begin again in each row, which is why all the ON and OFF rows for a single
    // step can expect Y2 and all the assignment rows _0.
    Reset();
    tkcomp_test::Chart chart;
    auto column = chart.Linear(1, 2);
    column[0]->actions = lists_.Actions({{r.event, r.operand, r.operand2}});
    // Conditions for the events that need them.
    column[0]->interlock = lists_.Statements({{"U", "M9.0"}});
    // The V0 row needs a supervision and the L1 and C rows an interlock; without them the lines
    // would draw warnings and the check for no warnings would fail.
    column[0]->supervision = lists_.Statements({{"U", "M9.1"}});
    // S2 needs an action of its own, since a step without one draws warning 251.
    column[2]->actions = lists_.Actions({{"N", "A5.0", ""}});
    GenContext& ctx = Analyse(chart);
    GenActions(ctx);
    // The table leaves out the frame that all rows share. For "N" the two statements become "S1: U
    // #S1x.X", "= A4.0", "SPA SRET": the step label goes on the first statement and the return
    // jump at the end.
    Listing expected = r.statements;
    expected.front() = "S1: " + expected.front();
    expected.push_back("SPA SRET");
    EXPECT_EQ(expected, recorder_.nets[2]);
    EXPECT_EQ((Listing{"S2: U #S2x.X", "= A5.0", "SPA SRET"}), recorder_.nets[3]);
    EXPECT_EQ((Listing{"CLR"}), recorder_.nets[1]);
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(Warnings().empty());
  }
}

// The timer codes are easy to mix up: the extended pulse of TL is SV in German but SE here, while
// SE in German is an on-delay. TF changes from SA to SF, and SS is the same in both.
TEST_F(GenNetActionsTest, TheInternationalMnemonicsOfTheHost) {
  auto column = Build();
  column[0]->actions = lists_.Actions({{"S1 N C", "Q4.0", ""},
                                       {"S1 TL", "T1", "MW20"},
                                       {"S1 TD", "T2", "MW20"},
                                       {"TF", "T3", "MW20"},
                                       {"S1 CU", "C1", ""},
                                       {"S1 CD", "C1", ""}});
  // The condition is written with A instead of U, as source text has to use the host's mnemonics
  // too.
  column[0]->interlock = lists_.Statements({{"A", "M9.0"}});
  column[2]->actions = lists_.Actions({{"N", "Q5.0", ""}});
  GenContext& ctx = Analyse(chart_, 34, true, 233, 'I');
  GenActions(ctx);
  EXPECT_EQ((Listing{"S1: A #S1x.S1", "AN #S1x.LA", "= Q4.0", "A #S1x.S1", "L MW20", "SE T1", "A #S1x.S1", "L MW20",
                     "SS T2", "A #S1x.X", "L MW20", "SF T3", "A #S1x.S1", "CU C1", "A #S1x.S1", "CD C1",
                     "SPA SRET"}),  // operation codes are listed in German
            recorder_.nets[2]);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

// Three label series run on from S1 into S2 instead of starting again: Y from 2 for ON and OFF of
// one step, X from 0 for S_ALL, and _ from 0 for assignments. Restarting them per network would
// give two jump targets in one block the same name.
TEST_F(GenNetActionsTest, LabelCountersRunOverTheWholeBlock) {
  auto column = Build();
  // ON loads the target step and then the number of the label behind the jump: S2 with Y2 gives "L
  // 2, L 2", and the later ON of S1 with Y3 gives "L 1, L 3". S_ALL loads the acting step instead,
  // so S1 with X0 gives "L 1, L 0".
  column[0]->actions = lists_.Actions({{"S1 ON", "S2", ""}, {"N", "MW10 := MW12", ""}, {"S1 OFF", "S_ALL", ""}});
  column[2]->actions =
      lists_.Actions({{"S1 ON", "S1", ""}, {"S0 OFF", "S1", ""}, {"N", "MW10 := MW12", ""}, {"L1 OFF", "S_ALL", ""}});
  // The L1 event of the last line refers to this interlock.
  column[2]->interlock = lists_.Statements({{"U", "M9.0"}});
  GenContext& ctx = Analyse(chart_);
  GenActions(ctx);
  EXPECT_EQ((Listing{"S1: U #S1x.S1", "L 2", "L 2", "NOP 1", "SPB SEIN", "Y2: NOP 0", "U #S1x.X", "SPBN _0",
                     "L MW12", "T MW10", "_0: NOP 0", "U #S1x.S1", "L 1", "L 0", "SPB RSX", "X0: NOP 0", "SPA SRET"}),
            recorder_.nets[2]);
  EXPECT_EQ((Listing{"S2: U #S2x.S1", "L 1", "L 3", "NOP 1", "SPB SEIN", "Y3: NOP 0", "U #S2x.S0", "L 1", "L 4",
                     "NOP 0", "SPB SAUS", "Y4: NOP 0", "U #S2x.X", "SPBN _1", "L MW12", "T MW10", "_1: NOP 0",
                     "U #S2x.L1", "L 2", "L 1", "SPB RSX", "X1: NOP 0", "SPA SRET"}),
            recorder_.nets[3]);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(GenNetActionsTest, AStepWithoutActionsReturnsAtOnceAndTheRuntimeMachineEndsWithBEA) {
  auto column = Build();
  column[2]->actions = lists_.Actions({{"N", "A5.0", ""}});
  // Machine 235 changes the end of each step network from the jump "SPA SRET" to a direct "BEA".
  GenContext& ctx = Analyse(chart_, 34, true, 235);
  GenActions(ctx);
  // The empty step still gets its network, with its label on the return, so S1 keeps its element
  // and its jump target.
  EXPECT_EQ((Listing{"S1: BEA"}), recorder_.nets[2]);
  EXPECT_EQ((Listing{"S2: U #S2x.X", "= A5.0", "BEA"}), recorder_.nets[3]);
  EXPECT_EQ((std::vector<Message>{{200, 1, 0, 0, 251}}), Warnings());
  // Elements 1 to 3 are used by the head network and the two steps; the counter is left on the
  // next free one.
  EXPECT_EQ(4, ctx.element);
}

TEST_F(GenNetActionsTest, ACheckOnlyCompileWarnsAboutStepsWithoutActions) {
  auto column = Build();
  column[2]->actions = lists_.Actions({{"N", "A5.0", ""}});
  GenContext& ctx = Analyse(chart_, 34, false);
  // The checking pass gives the same warning 251 as generation but writes no network, not even the
  // head.
  CheckActions(ctx);
  EXPECT_TRUE(recorder_.nets.empty());
  EXPECT_EQ((std::vector<Message>{{200, 1, 0, 0, 251}}), Warnings());
}

TEST_F(GenNetActionsTest, ConditionEventsWithoutTheirConditionAreWarnedAbout) {
  auto column = Build();
  column[0]->actions = lists_.Actions(
      {{"N C", "M1.0", ""}, {"L1 N", "M1.1", ""}, {"V1 N", "M1.2", ""}, {"A1 N", "M1.3", ""}, {"N", "M1.4", ""}});
  GenContext& ctx = Analyse(chart_);
  GenActions(ctx);
  EXPECT_EQ((std::vector<Message>{{700, 1, -1, 0, 251},
                                  {400, 1, 0, 0, 554},
                                  {400, 1, 1, 0, 553},
                                  {600, 1, -1, 0, 251},
                                  {400, 1, 2, 0, 553},
                                  {400, 1, 3, 0, 553},
                                  {200, 2, 0, 0, 251}}),
            Warnings());
  EXPECT_TRUE(Errors().empty());
}

TEST_F(GenNetActionsTest, FaultyLinesAreReportedAtTheirOperandAndStopTheCode) {
  auto column = Build();
  column[0]->actions = lists_.Actions({{"N", "A4.0", ""},
                                       {"D", "A4.2", "XYZ"},
                                       {"N", "MW10", ""},
                                       {"TL", "T1", "MW20"},  // no event: no operator at all
                                       {"S1 CS", "MW4", "MW22"},
                                       {"S1 ON", "S9", ""},
                                       {"S1 TR", "T1", "MW20"},
                                       {"S1 N", "S_ALL", ""}});
  // This step is correct, yet it gets no network either: an error in S1 stops the code of the
  // steps after it.
  column[2]->actions = lists_.Actions({{"N", "A5.0", ""}});
  GenContext& ctx = Analyse(chart_);
  GenActions(ctx);
  EXPECT_EQ((std::vector<Message>{{400, 1, 1, 2, 426},
                                  {400, 1, 2, 1, 425},
                                  {400, 1, 3, 0, 410},
                                  {400, 1, 4, 1, 435},
                                  {400, 1, 5, 1, 421},
                                  {400, 1, 6, 2, 423},
                                  {400, 1, 7, 0, 411}}),
            Errors());
  // Only the head network was written.
  EXPECT_EQ((std::map<int32_t, Listing>{{1, {"CLR"}}}), recorder_.nets);
  // The errors switch generation off in the context itself, which is how later steps learn of
  // them.
  EXPECT_FALSE(ctx.generate);
}

// PARAM lines belong to the CALL above them. The call sits behind "SPBN Cn", so it is skipped when
// its condition is 0, and the SET at the label makes the logic result 1 on both paths. The C
// labels also count through the block: C0 and C1 in S1, C2 in S2.
TEST_F(GenNetActionsTest, ACallWithItsParameters) {
  // The declaration order gives the parameter numbers in the listing: A is 1, B is 2 and Q is 3.
  tkcomp_test::MakeBlock(blocks_, AUT_TYPE_FC, "FC5", 5,
                         "VAR_INPUT A : WORD; B : BOOL; END_VAR VAR_OUTPUT Q : BOOL; END_VAR");
  auto column = Build();
  column[0]->actions = lists_.Actions({{"S1 CALL", "FC5", ""},
                                       {"PARAM", "A", "MW30"},
                                       {"PARAM", "B", "E1.0"},
                                       {"PARAM", "Q", "M3.0"},
                                       {"CALL C", "FC 5", ""},
                                       {"PARAM", "A", "W#16#7"},
                                       {"PARAM", "B", "TRUE"},
                                       {"PARAM", "Q", "A4.0"}});
  column[0]->interlock = lists_.Statements({{"U", "M9.0"}});
  column[2]->actions = lists_.Actions({{"CALL", "FC5", ""}, {"PARAM", "A", "MW32"}, {"PARAM", "B", "M0.0"},
                                       {"PARAM", "Q", "M3.1"}});
  GenContext& ctx = Analyse(chart_);
  GenActions(ctx);
  EXPECT_EQ((Listing{"S1: U #S1x.S1", "SPBN C0", "CALL FC5 | 1=MW30 | 2=E1.0 | 3=M3.0", "C0: SET", "U #S1x.X",
                     "UN #S1x.LA", "SPBN C1", "CALL FC5 | 1=W#16#7 | 2=TRUE | 3=A4.0", "C1: SET", "SPA SRET"}),
            recorder_.nets[2]);
  EXPECT_EQ((Listing{"S2: U #S2x.X", "SPBN C2", "CALL FC5 | 1=MW32 | 2=M0.0 | 3=M3.1", "C2: SET", "SPA SRET"}),
            recorder_.nets[3]);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(GenNetActionsTest, AFaultyCallReportsEachParameterAndStopsTheCode) {
  tkcomp_test::MakeBlock(blocks_, AUT_TYPE_FC, "FC5", 5, "VAR_INPUT A : INT; END_VAR");
  auto column = Build();
  // The actual of A does not fit an INT; the second actual has no formal.
  column[0]->actions = lists_.Actions({{"CALL", "FC5", ""}, {"PARAM", "A", "M1.0"}, {"PARAM", "B", "MW2"}});
  column[2]->actions = lists_.Actions({{"CALL", "FC9", ""}});
  GenContext& ctx = Analyse(chart_);
  GenActions(ctx);
  // Parameter faults are reported on the CALL line, not on their PARAM lines; here the fourth
  // field counts the parameters from 0, so A gives 0 and B gives 1. FC9 does not exist, and S2 is
  // still checked after the faults in S1.
  EXPECT_EQ((std::vector<Message>{{400, 1, 0, 0, 427}, {400, 1, 0, 1, 428}, {400, 2, 0, 0, 112}}), Errors());
  EXPECT_EQ((std::map<int32_t, Listing>{{1, {"CLR"}}}), recorder_.nets);
}

// The editor's answerer as the library reaches it (gc_set_question_fn): what
// it was asked, over which window, and its scripted answer.
struct ScriptedUser {
  // The library takes a plain function pointer, so this function and the state it uses have to be
  // static. The text is copied into a string and can be read after the call returns.
  static int32_t Ask(void* window, const char* text) {
    asked.emplace_back(window, text);
    return answer;
  }
  static inline std::vector<std::pair<void*, std::string>> asked;
  // 0 answers no, 1 answers yes.
  static inline int32_t answer = 0;
};

// A lookup that reports failure counts as not found.
bool FoundDataBlock(HAUTOBJ blocks, int number) {
  bool failed = false;
  return tk::comp::FindBlock(blocks, AUT_TYPE_DB, static_cast<uint32_t>(number), &failed) != nullptr && !failed;
}

// A missing data block gives error 114 and one that is an instance of another function block gives
// 115, unless the user agrees to have it generated. With nobody to ask, the result is the same as
// a no.
TEST_F(GenNetActionsTest, AnInstanceDataBlockThatDoesNotFitIsGeneratedAgainOnlyOnTheUsersYes) {
  tkcomp_test::MakeBlock(blocks_, AUT_TYPE_FB, "FB50", 50, "VAR_INPUT A : BOOL; B : BOOL; END_VAR");
  tkcomp_test::MakeBlock(blocks_, AUT_TYPE_FB, "FB60", 60, "VAR_INPUT X : BOOL; END_VAR");
  struct Case {
    const char* name;
    bool installed;
    int32_t answer;
    // Each case has its own number, so a data block generated in one case cannot satisfy the call
    // of another.
    int db;
    bool otherInstance;  // DB is an instance of FB60 before the compile
    size_t questions;
    const char* named;   // what the question names
    bool repaired;
  } cases[] = {
      {"nobody to ask", false, 1, 11, false, 0, "", false},
      {"no", true, 0, 12, false, 1, "DB12", false},
      {"yes", true, 1, 13, false, 1, "DB13", true},
      {"another block's instance, no", true, 0, 14, true, 1, "FB50,DB14", false},
      {"another block's instance, yes", true, 1, 15, true, 1, "FB50,DB15", true},
  };
  // Only the address matters: it stands for the editor window and is compared with the pointer
  // that the question receives.
  int marker = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUser::asked.clear();
    ScriptedUser::answer = c.answer;
    gc_set_question_fn(c.installed ? &ScriptedUser::Ask : nullptr);
    const std::string call = "FB50,DB" + std::to_string(c.db);
    tkcomp_test::Chart chart;
    auto column = chart.Linear(1, 2);
    // B left empty: a function block's parameter need not be given, and is
    // not passed.
    column[0]->actions = lists_.Actions({{"CALL", call.c_str(), ""}, {"PARAM", "A", "M1.0"}, {"PARAM", "B", ""}});
    GenContext& ctx = Analyse(chart);
    instance_->editor_window = &marker;
    if (c.otherInstance) {
      // Makes the data block an instance of FB60 before the call to FB50 is checked, so the block
      // exists but has the wrong owner.
      ASSERT_EQ(0, CompileData(*instance_, 60, c.db, 0, 1, 8));
    }
    GenActions(ctx);
    // The question function is global to the library, so it is removed before the checks below,
    // where a failing ASSERT would leave the test at once.
    gc_set_question_fn(nullptr);
    ASSERT_EQ(c.questions, ScriptedUser::asked.size());
    if (c.questions > 0) {
      EXPECT_EQ(&marker, ScriptedUser::asked[0].first) << "asked over the editor window of the instance";
      EXPECT_NE(std::string::npos, ScriptedUser::asked[0].second.find(c.named)) << ScriptedUser::asked[0].second;
    }
    if (c.repaired) {
      EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
      EXPECT_EQ((Listing{"S1: U #S1x.X", "SPBN C0", "CALL FB50,DB" + std::to_string(c.db) + " | 1=M1.0", "C0: SET",
                         "SPA SRET"}),
                recorder_.nets[2]);
      // The data block is now the called block's instance: a second check
      // asks nothing.
      ScriptedUser::asked.clear();
      // Installed again so that an unwanted second question would be recorded; with no function
      // set, the empty list would prove nothing.
      gc_set_question_fn(&ScriptedUser::Ask);
      CallAnalysis again;
      ASSERT_TRUE(AnalyseCall(ctx, call, {"M1.0", ""}, &again));
      gc_set_question_fn(nullptr);
      EXPECT_EQ(0, again.result);
      EXPECT_TRUE(ScriptedUser::asked.empty());
    } else {
      EXPECT_EQ((std::vector<Message>{{400, 1, 0, 0, c.otherInstance ? 115 : 114}}), Errors());
      // After a refusal the data block exists only if the case had created it beforehand.
      EXPECT_EQ(c.otherInstance, FoundDataBlock(blocks_, c.db)) << "nothing is generated";
    }
    Reset();
  }
}

}  // namespace gen_net_actions_test
