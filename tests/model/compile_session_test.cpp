// The compile session: the chart records built from the model, the options
// passed in order, and a chart compiled through the front into the project.
#include "front/compile_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/act_list.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/permanent_kop.h"
#include "online/compile_records.h"
#include "platform/base/not_built.h"
#include "tests/model/compile_support.h"

namespace compile_session_test {

using compile_support::CompileSessionTest;
using compile_support::Field;

// BuildNodeNetwork files its nodes in the records and hangs the network below the caller's headT.
// The chain head is therefore reached through headT.down, and its up link leads back to the local
// headT, which has to stay alive while the network is read.
TEST_F(CompileSessionTest, OneChainBecomesHeadStepNodeNetwork) {
  DefaultChain();
  CModelRecordSource source(*doc.GetBlock());
  CCompileRecords records;
  gc_chart_node headT{};
  source.BuildNodeNetwork(records, headT);
  ASSERT_EQ(1, records.chainCount);
  ASSERT_NE(nullptr, headT.down);
  const gc_chart_node* chainHead = headT.down;
  EXPECT_EQ(GC_NODE_CHAIN_HEAD, chainHead->kind);
  EXPECT_EQ(&headT, chainHead->up);
  // Chain head, then the nodes in chain order.
  std::vector<int32_t> kinds;
  std::vector<std::string> names;
  // The limit of 10 ends the walk if a wrong down link makes the list circular, so that the
  // comparison below fails instead of the test hanging.
  for (const gc_chart_node* n = chainHead->down; n && kinds.size() < 10; n = n->down) {
    kinds.push_back(n->kind);
    names.push_back(Field(n->name, sizeof n->name));
  }
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_EQ(GC_NODE_STEP, kinds[0]);
  EXPECT_EQ(GC_NODE_TRANSITION, kinds[1]);
  // DefaultChain adds a chain end when the model's new chain has none, which is why a one-step
  // chart gives three nodes and not two.
  EXPECT_EQ((std::vector<int32_t>{GC_NODE_STEP, GC_NODE_TRANSITION, GC_NODE_CHAIN_END}), kinds);
  EXPECT_EQ(chainHead, chainHead->down->up) << "the first node points back at its chain head";
  EXPECT_EQ("Step1", names[0]);
  EXPECT_EQ(1, chainHead->down->number);
  EXPECT_EQ(0, chainHead->number) << "the head's work values are cleared";
  EXPECT_EQ(0, chainHead->down->work);
}

// With three chains only h0 can be reached from headT.down. h1 and h2 are found through the right
// links alone, so a broken right link would lose every chain after it.
TEST_F(CompileSessionTest, ChainHeadsLinkLeftAndRight) {
  DefaultChain();
  DefaultChain();
  DefaultChain();
  CModelRecordSource source(*doc.GetBlock());
  CCompileRecords records;
  gc_chart_node headT{};
  source.BuildNodeNetwork(records, headT);
  ASSERT_EQ(3, records.chainCount);
  const gc_chart_node* h0 = headT.down;
  ASSERT_NE(nullptr, h0);
  ASSERT_NE(nullptr, h0->right);
  const gc_chart_node* h1 = h0->right;
  const gc_chart_node* h2 = h1->right;
  ASSERT_NE(nullptr, h2);
  EXPECT_EQ(nullptr, h2->right);
  EXPECT_EQ(h0, h1->left);
  EXPECT_EQ(h1, h2->left);
  EXPECT_EQ(nullptr, h1->up) << "only the first chain head hangs below the head transition";
  EXPECT_EQ(GC_NODE_STEP, h2->down->kind);
}

TEST_F(CompileSessionTest, ActionTableRowsAndExtendedActions) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> actions;  // op, opd1, opd2
    std::vector<std::string> rows;                  // "event|operand|operand2"
    bool extended;
  };
  // The extended flag is expected for timer and counter events, also behind a prefix as in S1CU,
  // and for an operand with an assignment. An equals sign inside quotes belongs to a symbol name:
  // "A=B" leaves the flag false, while MW2 = MW4 sets it.
  const std::vector<Case> cases = {
      {"plain", {{"N", "M1.0", ""}}, {"N|M1.0|"}, false},
      {"empty lines are left out", {{"", "", ""}, {"S", "M1.1", ""}}, {"S|M1.1|"}, false},
      {"timer event is extended", {{"TL", "M2.0", "T#5S"}}, {"TL|M2.0|T#5S"}, true},
      {"prefixed counter event", {{"S1CU", "M2.0", ""}}, {"S1CU|M2.0|"}, true},
      {"assignment", {{"N", "MW2 = MW4", ""}}, {"N|MW2 = MW4|"}, true},
      {"quoted = is no assignment", {{"N", "\"A=B\"", ""}}, {"N|\"A=B\"|"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStep* s = nullptr;
    // Each case gets its own chain and step, so the action list holds only the lines of that case.
    // The chains of earlier cases stay in the document but do not matter, since BuildActionTable
    // is handed the step itself.
    NewChainOf(&s);
    for (const auto& a : c.actions)
      s->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, a[0], a[1], a[2]), -1);
    // Fresh records for each case, because extendedActions is kept there and a true from an
    // earlier case could hide a missing one.
    CCompileRecords records;
    gc_action_entry* table = CModelRecordSource::BuildActionTable(records, *s);
    ASSERT_NE(nullptr, table);
    std::vector<std::string> rows;
    // The table has no count: it ends at the first row whose event and operand are both empty. An
    // empty action line must therefore give no row, or it would cut off the lines behind it, such
    // as S M1.1 in the second case.
    for (const gc_action_entry* e = table; e->event[0] || e->operand[0]; ++e)
      rows.push_back(Field(e->event, sizeof e->event) + "|" + Field(e->operand, sizeof e->operand) + "|" +
                     Field(e->operand2, sizeof e->operand2));
    EXPECT_EQ(c.rows, rows);
    EXPECT_EQ(c.extended, records.extendedActions);
  }
}

// A call becomes one CALL row followed by PARAM rows, with the formal name in operand and the
// actual value in operand2.
TEST_F(CompileSessionTest, CallActionGivesParameterRowsOnlyForNamedOrValuedOnes) {
  CStep* s = nullptr;
  NewChainOf(&s);
  CActItem* item = s->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "CALL", "FC2", ""), -1);
  item->AddParam("IN1", 0);
  item->AddParam("", 1);
  // The value goes to index 0, so IN1 has both name and value and the second parameter has
  // neither. That one is still counted in the model and is dropped only when the table is built.
  item->SetParamValue("M1.0", 0);
  ASSERT_EQ(2, item->GetParamCount());
  ASSERT_EQ("IN1", item->GetParam(0)->GetFormalName());
  CCompileRecords records;
  gc_action_entry* table = CModelRecordSource::BuildActionTable(records, *s);
  ASSERT_NE(nullptr, table);
  EXPECT_EQ("CALL", Field(table[0].event, sizeof table[0].event));
  EXPECT_EQ("FC2", Field(table[0].operand, sizeof table[0].operand));
  EXPECT_EQ("PARAM", Field(table[1].event, sizeof table[1].event));
  EXPECT_EQ("IN1", Field(table[1].operand, sizeof table[1].operand));
  EXPECT_EQ("M1.0", Field(table[1].operand2, sizeof table[1].operand2));
  EXPECT_EQ(0, table[2].event[0]) << "the parameter without name and value gives no row";
}

// Covers two statement builders. BuildPermOps turns a permanent list of the block into linked
// operations with statements, and TwoElementStatements writes the short list that sets a coil from
// a condition.
TEST_F(CompileSessionTest, PermanentCallStatementsAndTwoElementConditionLists) {
  auto call = std::make_unique<CFunctionCall>(doc.GetBlock());
  call->SetTextMember("FC5");
  call->AddParam("A", 0);
  call->AddParam("B", 1);
  call->SetParamValue("MW30", 0);
  call->SetParamValue("M3.0", 1);
  // The call goes into the list that selector P reads. The list for Q stays empty, which the
  // checks below rely on.
  doc.GetBlock()->GetPermanentList(TRUE)->Add(std::move(call));
  CModelRecordSource source(*doc.GetBlock());
  CCompileRecords records;
  gc_perm_op* before = source.BuildPermOps(records, 'P');
  ASSERT_NE(nullptr, before);
  EXPECT_EQ(2, before->kind);
  EXPECT_EQ(nullptr, before->next);
  const gc_statement* st = before->statements;
  ASSERT_NE(nullptr, st);
  std::vector<std::string> got;
  // A statement with an empty operation ends the list. Parameters follow their call in index
  // order, so MW30 comes before M3.0.
  for (; st->operation[0]; ++st) got.push_back(Field(st->operation, 15) + " " + Field(st->operand, 256));
  EXPECT_EQ((std::vector<std::string>{"CALL FC5", "PARAM MW30", "PARAM M3.0"}), got);
  // Null alone does not mean failure: an empty list gives null with status 0, while an unknown
  // selector gives null with status 2. The status is read before the X call because both calls
  // share the same records.
  EXPECT_EQ(nullptr, source.BuildPermOps(records, 'Q'));
  EXPECT_EQ(0, records.status);
  EXPECT_EQ(nullptr, source.BuildPermOps(records, 'X'));
  EXPECT_EQ(2, records.status) << "a list selector other than P and Q fails the build";

  struct Case {
    int ssb;
    char andLetter;
    std::vector<std::string> want;
  };
  // The expected lists depend on the SSB level. At 261 the result is stored in CRIT[0], loaded
  // again after NOP 1 and copied to CRIT[1] before the coil, six statements in all. At 265 and 266
  // only the load and the coil remain. The AND letter starts the load, so A gives A NIL.
  const std::vector<Case> cases = {
      {261, 'U', {"U NIL", "= CRIT[0]", "NOP 1", "U CRIT[0]", "= CRIT[1]", "S M1.0"}},
      {265, 'U', {"U NIL", "S M1.0"}},
      {266, 'A', {"A NIL", "S M1.0"}},
  };
  for (const Case& c : cases) {
    CCompilerSettings settings;
    settings.ssbLevel = c.ssb;
    CCompileRecords r;
    // The records hold only a pointer to the settings, so the settings are declared first and
    // outlive them.
    r.settings = &settings;
    r.andLetter = c.andLetter;
    // The coil kind is given in lower case with blanks around it and comes out as S in the last
    // statement, so NormaliseCoilKind both trims and raises the case.
    gc_statement* list = tk::online::TwoElementStatements(r, tk::online::NormaliseCoilKind(" s "), "M1.0");
    std::vector<std::string> rows;
    for (const gc_statement* p = list; p->operation[0]; ++p)
      rows.push_back(Field(p->operation, 15) + " " + Field(p->operand, 256));
    EXPECT_EQ(c.want, rows) << c.ssb;
  }
  // An empty kind stands for the plain assignment, and a kind that is not known becomes a question
  // mark instead of being passed on.
  EXPECT_EQ("=", tk::online::NormaliseCoilKind(""));
  EXPECT_EQ("R", tk::online::NormaliseCoilKind("r"));
  EXPECT_EQ("?", tk::online::NormaliseCoilKind("X"));
}

// A condition with content cannot be turned into records here, and the build throws instead of
// leaving the condition out. The empty conditions of the other tests do not reach that point.
TEST_F(CompileSessionTest, ConditionWithContentFailsLoudlyWithoutItsConversion) {
  CTakroNet* chain = DefaultChain();
  CTransition* t = nullptr;
  for (CNode* n = chain->GetHead(); n; n = n->m_succ)
    if (n->IsTransition()) {
      // T is an unchecked static_cast, so the node has to be tested with IsTransition first.
      t = T(n);
      break;
    }
  ASSERT_NE(nullptr, t);
  ASSERT_TRUE(t->GetCondition()->SetConditionText("CONDITION := E1.0"));
  ASSERT_FALSE(t->GetCondition()->IsEmpty());
  CModelRecordSource source(*doc.GetBlock());
  CCompileRecords records;
  gc_chart_node headT{};
  EXPECT_THROW(source.BuildNodeNetwork(records, headT), CNotBuiltError);
}

TEST_F(CompileSessionTest, OpeningReportsMissingLinkAndSettings) {
  struct Case {
    bool link, settings;
    bool opens;
  };
  for (const Case& c : std::vector<Case>{{true, true, true}, {false, true, false}, {true, false, false}}) {
    // Both flags have to be set before the session is constructed, because the constructor does
    // the opening and reports it through opened. With hasSettings false the environment hands out
    // a null settings pointer.
    env.hasLink = c.link;
    env.hasSettings = c.settings;
    bool opened = false;
    CCompileSession session(env, 34, opened);
    EXPECT_EQ(c.opens, opened);
    EXPECT_EQ(c.opens, session.IsOpen());
    if (c.opens) {
      EXPECT_GT(session.GetHandle(), 0);
    }
  }
}

// Two refusals with their own codes: 5 for an open session on a block without chains, 4 for a
// closed session.
TEST_F(CompileSessionTest, CompileWithoutChainAnswers5AndClosedSession4) {
  bool opened = false;
  CCompileSession session(env, 34, opened);
  ASSERT_TRUE(opened);
  CModelRecordSource source(*doc.GetBlock());
  EXPECT_EQ(5, session.Compile(source, 0, 1));
  session.Close();
  // The chain is added so that the missing chain can no longer be the reason, and the 4 comes from
  // the closed session alone.
  DefaultChain();
  EXPECT_EQ(4, session.Compile(source, 0, 1));
}

// ApplyCompilerOptions calls the library's setters one after the other and returns the first
// refusal. Options set before it stay in the library, so a failed call can leave a mixture of old
// and new values.
TEST_F(CompileSessionTest, OptionsArePassedInOrderAndTheFirstRefusalStops) {
  bool opened = false;
  CCompileSession session(env, 34, opened);
  ASSERT_TRUE(opened);
  CCompilerSettings s;
  s.warningLevel = 210;
  s.ssbLevel = 262;
  s.critAvail = 1;
  s.runtimeBlock = 99;
  EXPECT_EQ(0, CCompileSession::ApplyCompilerOptions(session.GetHandle(), &s, false));
  EXPECT_EQ(210, gc_opt_get_warning_level(session.GetHandle()));
  EXPECT_EQ(262, gc_opt_get_ssb_level(session.GetHandle()));
  EXPECT_EQ(99, gc_opt_get_runtime_block(session.GetHandle()));
  // The copy differs from the accepted settings only in the warning level and the FB interface.
  // The 213 read back shows that the warning level was taken, so the 31 belongs to the FB
  // interface.
  CCompilerSettings bad = s;
  bad.warningLevel = 213;
  bad.fbInterface = 9;  // refused by the library
  EXPECT_EQ(31, CCompileSession::ApplyCompilerOptions(session.GetHandle(), &bad, false));
  EXPECT_EQ(213, gc_opt_get_warning_level(session.GetHandle())) << "the setters before the refusal ran";
  EXPECT_EQ(262, gc_opt_get_ssb_level(session.GetHandle())) << "nothing after the refusal ran";
  // Without settings there is nothing to pass on, and the answer is a code of its own, 9.
  EXPECT_EQ(9, CCompileSession::ApplyCompilerOptions(session.GetHandle(), nullptr, false));
}

TEST_F(CompileSessionTest, ChartCompilesThroughTheFrontIntoTheProject) {
  CTakroNet* chain = DefaultChain();
  CStep* s = S(chain->GetHead());
  s->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "N", "M1.0", ""), -1);
  // Must come before the compile: it puts the system functions into the project's container and
  // selects target machine 233, which needs no runtime function.
  PrepareGenerate();
  CCompilerV3 front(ModelLock(), env);
  ASSERT_TRUE(front.HasSession());
  EXPECT_EQ(1, front.GetFirstCompile());
  // The front's symbol table is filled by hand here; Step1 is the name DefaultChain gives the step
  // of its first chain.
  ASSERT_EQ(0, front.DefineStep(1, "Step1"));
  ASSERT_EQ(0, front.DefineTransition(1, "Trans1"));
  CModelRecordSource source(*doc.GetBlock());
  int32_t rc = front.Check(source);
  // The bound is 1 and not 0 because the chart keeps an empty transition condition, for which a
  // warning is expected.
  EXPECT_LE(rc, 1) << "a plain chart checks without errors";
  EXPECT_EQ(0, front.GetFirstCompile()) << "only the first check passes the first-compile flag";
  rc = front.Generate(source);
  EXPECT_LE(rc, 1);
  EXPECT_EQ(0, front.GetErrors());
  int32_t warnings = front.GetWarnings();
  // The count and the copied list have to agree, since the search below sees only the copy.
  ASSERT_EQ(static_cast<size_t>(warnings), front.GetWarningCopy().size());
  // The empty transition condition is reported at the transition.
  bool atTransition = false;
  for (const auto& w : front.GetWarningCopy())
    if (w.message.location == 500 || w.message.location == 300) atTransition = true;
  EXPECT_TRUE(atTransition);
}

// Without a session Check answers 0, the same value as for a clean chart, while Generate answers
// 4. A caller has to ask HasSession to tell the two zeros apart.
TEST_F(CompileSessionTest, FrontWithoutSessionAnswersNothingValues) {
  env.hasSettings = false;
  CCompilerV3 front(ModelLock(), env);
  EXPECT_FALSE(front.HasSession());
  CModelRecordSource source(*doc.GetBlock());
  EXPECT_EQ(0, front.Check(source));
  EXPECT_EQ(4, front.Generate(source));
  EXPECT_EQ(0, front.GetErrors());
  EXPECT_EQ(0, front.GetWarnings());
}

TEST(CompileSessionHelpers, ChangeBitsTable) {
  CCompilerSettings crit, plain;
  crit.critAvail = 1;
  struct Case {
    const char* name;
    CChartChanges changes;
    const CCompilerSettings* settings;
    bool newBlock, marked;
    int32_t bits;
  };
  CChartChanges none, comments, conds, recompiled;
  comments.comments = true;
  conds.conditions = true;
  recompiled.recompiled = true;
  // Comments give 1. Conditions give 2, or 4 when the settings have criteria. A recompile gives 0
  // in the row with an unmarked container and 4 in the row with a marked one. Missing settings
  // give 4 even without a change, and a new block gives 96.
  const std::vector<Case> cases = {
      {"nothing", none, &plain, false, false, 0},
      {"no settings", none, nullptr, false, false, 4},
      {"comments", comments, &plain, false, false, 1},
      {"conditions without criteria", conds, &plain, false, false, 2},
      {"conditions with criteria", conds, &crit, false, false, 4},
      {"recompiled, container not marked", recompiled, &plain, false, false, 0},
      {"recompiled, container marked", recompiled, &crit, false, true, 4},
      {"new block", none, &plain, true, false, 96},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.bits, ChartChangeBits(c.changes, c.settings, c.newBlock, c.marked)) << c.name;
  EXPECT_EQ(1, tk::online::NodeKindOf(0));
  EXPECT_EQ(9, tk::online::NodeKindOf(8));
  // 0 and 8 map to the number one above them, but 13 lies outside that mapping and gives 99.
  EXPECT_EQ(99, tk::online::NodeKindOf(13));
}

}  // namespace compile_session_test
