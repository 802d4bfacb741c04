// Operand tables of a block with several steps: each step and transition
// collects its own operands, the block's tables collect the permanent lists
// and the whole block, each operand once; updates reach the tables that
// belong to the step that changed. Actions are checked by the real
// compiler library.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/act_list.h"
#include "model/check_job.h"
#include "model/function_call.h"
#include "model/operand_iterator.h"
#include "model/operand_table.h"
#include "model/permanent_kop.h"
#include "model/tq_condition.h"
#include "tests/model/compiler_fixture.h"

namespace operand_scope_test {

// Counts the update notices of one table. Tests compare or reset the count, so a table that
// refreshes without need shows up too.
class CCountingObserver : public Observer<COperandTable> {
 public:
  void OnSubjectUpdate(COperandTable*) override { ++updates; }
  void OnSubjectGone(COperandTable*) override {}
  int updates = 0;
};

std::vector<std::string> Addresses(COperandTable* table) {
  std::vector<std::string> out;
  // GetAt returns null past the last row, which ends the loop. The rows come in address order, not
  // in the order they were entered.
  for (int i = 0; COperand* o = table->GetAt(i, COperandTable::kByAddress); ++i) out.push_back(o->GetAddress());
  return out;
}

using Strings = std::vector<std::string>;

// S1 with an alternative branch T1 | T2 into S2; T3 below S2 opens a
// simultaneous branch S3 | S4 closed above T4.
class OperandScopeTest : public CompilerTest {
 protected:
  void SetUp() override {
    // The base has to set up first, because the chain below is built in its document.
    CompilerTest::SetUp();
    NewChainOf(&s1);
    t1 = T(s1->AppendSuccessor());
    t1->SetNumber(1, FALSE);
    t2 = T(s1->OpenBranch());
    t2->SetNumber(2, FALSE);
    // S2 is made without neighbours; CloseRow links it below both alternative columns. T4 is made
    // the same way further down.
    s2 = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 2);
    CloseRow({t1, t2}, s2);
    t3 = T(s2->AppendSuccessor());
    t3->SetNumber(3, FALSE);
    s3 = S(t3->OpenBranch());
    s3->SetNumber(3, FALSE);
    // The second column starts at the node to the right of T3's successor, so S4 is appended there
    // and not below S3.
    s4 = S(t3->m_succ->m_right->AppendSuccessor());
    s4->SetNumber(4, FALSE);
    t4 = doc.GetBlock()->Create<CTransition>(&doc, nullptr, nullptr, 4);
    CloseRow({s3, s4}, t4);

    Act(s1, "N", "M1.0");
    Act(s1, "S", "M1.1");
    // One assignment brings in three operands: its target and both terms on the right.
    Act(s1, "N", "MW10 := MW12 + MW14");
    Act(s2, "N", "M1.0");  // also in S1
    Act(s2, "R", "M1.1");
    Act(s3, "N", "A4.0");
    Act(s4, "N", "A4.1");

    auto pre = std::make_unique<CFunctionCall>(doc.GetBlock());
    pre->AddParam("IN1", 0);
    pre->SetParamValue("E0.0", 0);
    pre->AddParam("IN2", 1);
    pre->SetParamValue("M1.0", 1);  // also in the steps
    // As the first entry this call stays at index 0 of the begin list, where a later test fetches
    // it.
    doc.GetBlock()->GetPermanentList(TRUE)->Add(std::move(pre));
    auto post = std::make_unique<CFunctionCall>(doc.GetBlock());
    post->AddParam("OUT1", 0);
    post->SetParamValue("A8.0", 0);
    doc.GetBlock()->GetPermanentList(FALSE)->Add(std::move(post));
  }

  CActItem* Act(CStep* step, const std::string& op, const std::string& operand) {
    // Index -1 appends, so the actions keep the order in which they are added. A later test relies
    // on it when it takes the assignment of S1 at index 2.
    return step->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, op, operand, ""), -1);
  }

  // An end below each column's last node, linked as a row above `below`.
  static void CloseRow(const std::vector<CNode*>& lasts, CNode* below) {
    std::vector<CNode*> ends;
    // Closing each column first gives the end nodes that the row is made of.
    for (CNode* last : lasts) ends.push_back(last->CloseBranch(nullptr));
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
      ends[i]->m_right = ends[i + 1];
      ends[i + 1]->m_left = ends[i];
    }
    // Only the leftmost end is linked to the node below, and that node points back to it alone.
    // The other columns are reached sideways through m_left and m_right.
    ends[0]->m_succ = below;
    below->m_pred = ends[0];
  }

  CStep *s1 = nullptr, *s2 = nullptr, *s3 = nullptr, *s4 = nullptr;
  CTransition *t1 = nullptr, *t2 = nullptr, *t3 = nullptr, *t4 = nullptr;
};

TEST_F(OperandScopeTest, EachScopeCollectsItsOperandsOnceInAddressOrder) {
  struct Case {
    const char* scope;
    COperandTable* table;
    Strings addresses;
  };
  CBlock* block = doc.GetBlock();
  // Asking for the tables in this initializer makes and fills them, so they must be requested
  // after SetUp has entered the actions and calls.
  const Case cases[] = {
      {"S1", s1->GetOperandTable(&doc), {"M1.0", "M1.1", "MW10", "MW12", "MW14"}},
      {"S2", s2->GetOperandTable(&doc), {"M1.0", "M1.1"}},
      {"S3", s3->GetOperandTable(nullptr), {"A4.0"}},
      {"S4", s4->GetOperandTable(&doc), {"A4.1"}},
      {"T1", t1->GetOperandTable(&doc), {}},
      {"begin", block->GetPreOperandTable(&doc), {"E0.0", "M1.0"}},
      {"end", block->GetPostOperandTable(&doc), {"A8.0"}},
      {"block", block->GetBlockOperandTable(&doc),
       {"A4.0", "A4.1", "A8.0", "E0.0", "M1.0", "M1.1", "MW10", "MW12", "MW14"}},
  };
  // M1.0 stands in S1, in S2 and in the call at the begin, yet it takes one row in the block's
  // table, which has nine in total.
  for (const Case& c : cases) EXPECT_EQ(c.addresses, Addresses(c.table)) << c.scope;
  // Tables are made once and kept.
  EXPECT_EQ(cases[0].table, s1->GetOperandTable(&doc));
  // Entry 7 is the block's table. The null document is enough here because the table already
  // exists.
  EXPECT_EQ(cases[7].table, block->GetBlockOperandTable(nullptr));
  // The filling mark must be off again once the tables are built.
  EXPECT_FALSE(IsOperandTableFilling());
}

TEST_F(OperandScopeTest, AStepUpdatesItsOwnTablesAndOnRequestTheBlocks) {
  CBlock* block = doc.GetBlock();
  // Fetching the tables here creates them. The pre and post tables are left out on purpose, so
  // later block updates have no such table to refresh.
  std::vector<std::pair<COperandTable*, const char*>> tables = {
      {s1->GetOperandTable(&doc), "S1"}, {s2->GetOperandTable(&doc), "S2"}, {s3->GetOperandTable(&doc), "S3"},
      {s4->GetOperandTable(&doc), "S4"}, {t1->GetOperandTable(&doc), "T1"}, {t2->GetOperandTable(&doc), "T2"},
      {t3->GetOperandTable(&doc), "T3"}, {t4->GetOperandTable(&doc), "T4"}, {block->GetBlockOperandTable(&doc), "block"},
  };
  // The vector gets its full size at once, because the tables keep the addresses of its elements
  // and growing it would move them.
  std::vector<CCountingObserver> observers(tables.size());
  // Attaching after the tables were fetched keeps their first filling out of the counts.
  for (size_t i = 0; i < tables.size(); ++i) tables[i].first->Attach(&observers[i]);
  // Names the tables updated since the last call and resets the counts, so each expectation covers
  // just the steps before it. Several updates of one table show as one name.
  auto refreshed = [&] {
    std::string s;
    for (size_t i = 0; i < tables.size(); ++i) {
      if (observers[i].updates) s += std::string(s.empty() ? "" : " ") + tables[i].second;
      observers[i].updates = 0;
    }
    return s;
  };

  Act(s1, "N", "M2.0");
  s1->UpdateOperandTables(&doc, FALSE);
  EXPECT_EQ("S1 T1 T2", refreshed()) << "both transitions of the alternative branch belong to S1";
  EXPECT_EQ((Strings{"M1.0", "M1.1", "M2.0", "MW10", "MW12", "MW14"}), Addresses(tables[0].first));
  // The count is still the nine rows from the first filling; M2.0 becomes the tenth only with the
  // TRUE call below.
  EXPECT_EQ(9, block->GetBlockOperandTable(&doc)->GetCount()) << "the block's table waits";

  s1->UpdateOperandTables(&doc, TRUE);
  EXPECT_EQ("S1 T1 T2 block", refreshed()) << "the pre and post tables were never made";
  EXPECT_EQ(10, block->GetBlockOperandTable(&doc)->GetCount());

  // T4 follows both columns of the simultaneous branch but belongs to the
  // left one.
  s4->UpdateOperandTables(&doc, FALSE);
  EXPECT_EQ("S4", refreshed());
  s3->UpdateOperandTables(&doc, FALSE);
  // T4 is refreshed with S3, whose column end carries the link to it, and not with S4.
  EXPECT_EQ("S3 T4", refreshed());

  // A condition change goes through the document: the step's tables and
  // the block's, or only the block's.
  doc.Services().OperandTables().RefreshOperandTables(doc, s2);
  EXPECT_EQ("S2 T3 block", refreshed());
  doc.Services().OperandTables().RefreshOperandTables(doc, nullptr);
  EXPECT_EQ("block", refreshed());

  // The object's own update and the check of a step.
  static_cast<CLObject*>(t3)->UpdateOperandTable();
  // A transition's own update stays with its table and does not reach S2 above it.
  EXPECT_EQ("T3", refreshed());
  Act(s2, "N", "M3.0");
  CCheckJob job;
  // The check refreshes the step's tables by itself, so M3.0 appears without an explicit update.
  // The block's table is not touched.
  s2->CheckSyntax(&job);
  EXPECT_EQ("S2 T3", refreshed());
  EXPECT_EQ((Strings{"M1.0", "M1.1", "M3.0"}), Addresses(tables[1].first));

  // A step that left the document's live model updates nothing.
  s2->SetAttached(FALSE);
  s2->UpdateOperandTables(&doc, TRUE);
  EXPECT_EQ("", refreshed());
  // The observers are locals, while the tables stay with the model, so they must be detached
  // before the vector is destroyed.
  for (size_t i = 0; i < tables.size(); ++i) tables[i].first->Detach(&observers[i]);
}

TEST_F(OperandScopeTest, TablesAreMadeWhenFirstAskedFor) {
  CBlock* block = doc.GetBlock();
  // The result is the number of tables refreshed: 0 while none exists, 1 once the post table has
  // been made.
  EXPECT_EQ(0, block->UpdateOperandTables(&doc)) << "no table yet, and none is made";
  block->GetPostOperandTable(&doc);
  EXPECT_EQ(1, block->UpdateOperandTables(&doc));

  // A step's own update makes its table.
  static_cast<CLObject*>(s4)->UpdateOperandTable();
  // The step's own update differs from the block's here: it makes the missing table instead of
  // skipping it.
  EXPECT_EQ((Strings{"A4.1"}), Addresses(s4->GetOperandTable(&doc)));
}

// A front that knows a few operands by name, for a parameter whose two forms
// look up differently.
class CNamedFront : public CCompiler {
 public:
  CNamedFront() : CCompiler(ModelLock()) {}
  int32_t GetSignalListDesc(const std::string& text, int, CSignalDesc& desc) override {
    // Clearing the result first keeps values of an earlier lookup from showing through when a name
    // is not found.
    desc = CSignalDesc{};
    // Here the absolute form is the constant itself, so a lookup by the display text 5 gives no
    // operand address.
    if (text == "5") {
      desc.absolute = "5";
      desc.symbolic = "CONST";
      return 0;
    }
    if (text == "M5.0") {
      desc.absolute = "M5.0";
      return 0;
    }
    // A result other than 0 tells the caller that the name is unknown; the text "Unknown" below
    // ends here.
    return 420;
  }
};

TEST(OperandScopeFront, AParameterWhoseDisplayFormIsAConstantEntersWithItsTypedText) {
  // The document keeps a plain pointer to the front, so the front is declared first and is
  // destroyed last.
  CNamedFront front;
  CCompilerDoc doc;
  doc.compiler = &front;
  auto call = std::make_unique<CFunctionCall>(doc.GetBlock());
  call->AddParam("IN1", 0);
  call->AddParam("IN2", 1);
  // The parameter pointers are taken before the call is handed to the list.
  CCallParamString* first = call->GetParam(0);
  CCallParamString* second = call->GetParam(1);
  first->SetAbsoluteText("M5.0");
  first->SetSymbolicText("5");
  second->SetAbsoluteText("M5.0");
  second->SetSymbolicText("Unknown");
  // Makes sure the case is really the intended one: the display form is the constant, while the
  // absolute text is an operand.
  ASSERT_EQ("5", first->GetDisplayText());
  doc.GetBlock()->GetPermanentList(TRUE)->Add(std::move(call));
  COperandTable* table = doc.GetBlock()->GetPreOperandTable(&doc);
  // Both parameters have the absolute text M5.0 and share one row. Neither 5 nor Unknown gets a
  // row of its own.
  ASSERT_EQ(1, table->GetCount());
  EXPECT_EQ("M5.0", table->GetAt(0, 2)->GetAddress());
  EXPECT_EQ("M5.0", table->GetAt(0, 2)->GetTypedText());
}

TEST_F(OperandScopeTest, ConditionsAddTheAbsoluteTextsOfTheirOperands) {
  // M1.0 is also the operand of an action in S1, so the interlock adds only E1.0 to that step's
  // table.
  ASSERT_TRUE(s1->GetInterlock()->SetConditionText("Verriegelung ( C ) := E1.0 AND M1.0"));
  ASSERT_TRUE(s2->GetSupervision()->SetConditionText("Ueberwachung ( V ) := E2.0"));
  ASSERT_TRUE(t1->GetCondition()->SetConditionText("CONDITION := E3.0 AND NOT E3.1"));
  auto permanent = std::make_unique<CPermanentKop>(doc.GetBlock());
  ASSERT_TRUE(permanent->SetConditionText("M9.0 (=) := E9.0"));
  doc.GetBlock()->GetPermanentList(FALSE)->Add(std::move(permanent));

  EXPECT_EQ((Strings{"E1.0", "M1.0", "M1.1", "MW10", "MW12", "MW14"}), Addresses(s1->GetOperandTable(&doc)));
  EXPECT_EQ((Strings{"E2.0", "M1.0", "M1.1"}), Addresses(s2->GetOperandTable(&doc)));
  // NOT changes the meaning of E3.1 but not its entry: the table holds the plain address.
  EXPECT_EQ((Strings{"E3.0", "E3.1"}), Addresses(t1->GetOperandTable(&doc)));
  // T2 was given no condition text and stays empty, although it belongs to the same step as T1.
  EXPECT_EQ((Strings{}), Addresses(t2->GetOperandTable(&doc)));
  // Conditions and calls of the end list feed one table, so E9.0 and A8.0 must both be found.
  const Strings post = Addresses(doc.GetBlock()->GetPostOperandTable(&doc));
  EXPECT_NE(std::find(post.begin(), post.end(), "E9.0"), post.end());
  EXPECT_NE(std::find(post.begin(), post.end(), "A8.0"), post.end());
  const Strings all = Addresses(doc.GetBlock()->GetBlockOperandTable(&doc));
  // M1.0 is the hard case: it comes from actions of two steps, from the interlock and from the
  // call at the begin, and still counts once.
  for (const char* a : {"E1.0", "E2.0", "E3.0", "E3.1", "E9.0", "M1.0"})
    EXPECT_EQ(1, std::count(all.begin(), all.end(), a)) << a;
}

// Records the operand-value requests as "owner address".
class CValueRequests : public IStatusReqList {
 public:
  // The request is owned here and destroyed on return, so its owner and address are turned into
  // text at once.
  BOOL Add(std::unique_ptr<CStatusReq> req, int kind, BYTE, WORD) override {
    // Other kinds of request pass through unrecorded, which lets the test look at operand values
    // alone.
    if (auto* v = dynamic_cast<CStatusReqOpValue*>(req.get())) {
      EXPECT_EQ(kReqOpValue, kind);
      std::string owner = v->GetOwner() == expectedOwner ? "owner" : "other";
      values.push_back(owner + " " + v->GetOperand()->GetAddress());
    }
    return TRUE;
  }
  CLObject* expectedOwner = nullptr;
  Strings values;
};

TEST_F(OperandScopeTest, OperandValueRequestsFindTheRowsOfTheOwnersTable) {
  ASSERT_TRUE(s1->GetInterlock()->SetConditionText("Verriegelung ( C ) := E1.0 AND M1.0"));
  ASSERT_TRUE(t1->GetCondition()->SetConditionText("CONDITION := E3.0 AND NOT E3.1"));
  auto permanent = std::make_unique<CPermanentKop>(doc.GetBlock());
  ASSERT_TRUE(permanent->SetConditionText("M9.0 (=) := E9.0"));
  // The plain pointer is taken before the move, because the unique_ptr is empty afterwards.
  CPermanentKop* perm = permanent.get();
  doc.GetBlock()->GetPermanentList(FALSE)->Add(std::move(permanent));
  CFunctionCall* preCall = static_cast<CFunctionCall*>(doc.GetBlock()->GetPermanentList(TRUE)->GetAt(0));
  CActItem* assign = s1->GetActList()->GetAt(2);

  // The owner is the object whose table holds the rows: the step for its actions and interlock,
  // the transition for its condition, and the permanent list, not the block, for permanent
  // entries.
  struct Case {
    const char* what;
    CLObject* object;
    CLObject* owner;
    Strings values;
  } cases[] = {
      {"assignment of S1", assign, s1, {"owner MW10", "owner MW12", "owner MW14"}},
      {"interlock of S1", s1->GetInterlock(), s1, {"owner E1.0", "owner M1.0"}},
      {"condition of T1", t1->GetCondition(), t1, {"owner E3.0", "owner E3.1"}},
      {"permanent condition", perm, doc.GetBlock()->GetPermanentList(FALSE), {"owner E9.0", "owner M9.0"}},
      {"permanent call", preCall, doc.GetBlock()->GetPermanentList(TRUE), {"owner E0.0", "owner M1.0"}},
  };
  for (const Case& c : cases) {
    // A fresh list for each case keeps values from one object out of the next comparison.
    CValueRequests list;
    list.expectedOwner = c.owner;
    CStatusReqContext ctx;
    ctx.list = &list;
    c.object->AddStatusRequests(&ctx);
    EXPECT_TRUE(list.values.empty()) << c.what << ": no values unless asked";
    // The same context is used twice, so this flag is the one difference between the empty list
    // and the full one.
    ctx.operandValues = TRUE;
    c.object->AddStatusRequests(&ctx);
    EXPECT_EQ(c.values, list.values) << c.what;
  }
}

TEST_F(OperandScopeTest, AChangeInsideAConditionRefreshesTheTablesOfItsStep) {
  ASSERT_TRUE(t1->GetCondition()->SetConditionText("CONDITION := E3.0"));
  // The tables must exist before the change, both to attach the observers and to show that
  // existing tables are refreshed.
  COperandTable* step = s1->GetOperandTable(&doc);
  COperandTable* trans = t1->GetOperandTable(&doc);
  COperandTable* other = s2->GetOperandTable(&doc);
  CCountingObserver onStep, onTrans, onOther;
  step->Attach(&onStep);
  trans->Attach(&onTrans);
  other->Attach(&onOther);
  // As a condition control changes an operand inside the condition object.
  CConditionOperandsIterator operands(t1->GetCondition());
  tk::com::ComPtr<condserver::IOperand> operand;
  // Attach takes over the reference that GetAt returns, so the pointer releases it at the end
  // without adding another.
  operand.Attach(operands.GetAt(0));
  ASSERT_TRUE(operand);
  ASSERT_EQ(S_OK, operand->put_Text(tk::com::Bstr("E3.7")));
  // No update is called by hand: the text change itself refreshes the table. E3.0 is gone, so the
  // table is rebuilt and not just added to.
  EXPECT_EQ((Strings{"E3.7"}), Addresses(trans));
  // At least one update is asked for, not an exact number, since one change may notify more than
  // once. The table of S1 hears of it although the change was in T1.
  EXPECT_GE(onStep.updates, 1);
  EXPECT_GE(onTrans.updates, 1);
  // S2 lies below the branch and does not own T1, so its table must stay quiet.
  EXPECT_EQ(0, onOther.updates);
  step->Detach(&onStep);
  trans->Detach(&onTrans);
  other->Detach(&onOther);
}

TEST_F(OperandScopeTest, ConditionOperandLinesAndTheirWrappers) {
  CKop* condition = t1->GetCondition();
  ASSERT_TRUE(condition->SetConditionText("CONDITION := E1.0 AND E1.1 AND M2.0"));
  CActItem* action = s1->GetActList()->GetAt(0);
  // Only the middle object gives lines: the action is skipped and the supervision of S2 has no
  // operands.
  std::vector<CLObject*> objects{action, condition, s2->GetSupervision()};
  CZemOperandIterator it(objects);
  std::vector<std::string> texts;
  for (it.First(); !it.IsDone(); it.Next()) {
    // While the walk runs, the iterator names the condition the current line belongs to; after the
    // last line it gives null.
    EXPECT_EQ(condition, it.GetCondition());
    texts.push_back(it.Current()->GetText());
  }
  EXPECT_EQ((Strings{"E1.0", "E1.1", "M2.0"}), texts);
  EXPECT_EQ(nullptr, it.GetCondition());

  // A wrapper writes a new text into the condition's operand.
  it.First();
  it.Next();
  // First starts the finished walk again and one Next leads to the second operand, E1.1.
  COperandWrapper* second = it.Current();
  EXPECT_TRUE(second->Assign("E1.5"));
  EXPECT_EQ("E1.5", second->GetText());
  std::string text;
  condition->GetText(text, TRUE);
  EXPECT_NE(text.find("E1.5"), std::string::npos) << text;
  // Reading the text back from the condition shows that E1.5 replaced E1.1 there, and not just in
  // the wrapper.
  EXPECT_EQ(std::string::npos, text.find("E1.1")) << text;
}

}  // namespace operand_scope_test
