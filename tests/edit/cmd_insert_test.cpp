// The structure insert commands on charts built with them from an empty
// block: where each node goes, what undo and redo give back, the selection
// after each, and the 250 limit.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "edit/commands/cmd_insert.h"
#include "model/step.h"
#include "tests/edit/cmd_struct_support.h"

namespace cmd_insert_test {

using namespace cmd_struct_support;

class CmdInsert : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(bench.Run(std::make_unique<CCmdInsertNet>(&bench.doc)), nullptr); }
  CCmdInsertST* InsertST(CNode* at) { return bench.Run(std::make_unique<CCmdInsertST>(&bench.doc, at)); }
  std::string Shape() { return cmd_struct_support::Shape(bench.Block()); }
  CCmdBench bench;
};

TEST_F(CmdInsert, StepAndTransitionGoInTheOrderTheirNeighbourNeeds) {
  EXPECT_EQ(Shape(), "S1 T1");
  // Below a transition the step comes first, below a step the transition.
  struct Case {
    int kind, number;
    const char* shape;
    int lowerKind, lowerNumber;
  } cases[] = {
      {1, 1, "S1 T1 S2 T2", 1, 2},
      {0, 1, "S1 T3 S3 T1 S2 T2", 0, 3},
  };
  for (const Case& c : cases) {
    CNode* at = c.kind == 0 ? Step(bench.doc, c.number) : Trans(bench.doc, c.number);
    CCmdInsertST* cmd = InsertST(at);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(Shape(), c.shape);
    CLObject* lower = c.lowerKind == 0 ? Step(bench.doc, c.lowerNumber) : Trans(bench.doc, c.lowerNumber);
    EXPECT_EQ(cmd->GetSelectObject(), lower);
    const std::string text = Source(bench.doc);
    cmd->Undo(nullptr);
    EXPECT_EQ(cmd->GetSelectObject(), at);
    cmd->Redo(nullptr);
    EXPECT_EQ(Source(bench.doc), text);
    EXPECT_EQ(SymbolDifference(bench.doc), "");
  }
  EXPECT_EQ(InsertST(Step(bench.doc, 1))->GetName(), "Schritt/Transition einfügen");
}

TEST_F(CmdInsert, PathsOpenToTheRightAndJoinUnderOneBegin) {
  InsertST(Trans(bench.doc, 1));  // S1 T1 S2 T2
  auto alt = std::make_unique<CCmdOpenAltBranch>(&bench.doc);
  ASSERT_TRUE(alt->CanApplyToModel(Step(bench.doc, 1)));
  ASSERT_TRUE(alt->SetTargetModel(Step(bench.doc, 1)));
  ASSERT_NE(bench.Run(std::move(alt)), nullptr);
  EXPECT_EQ(Shape(), "S1 A(T1 S2 T2 | T3)");
  // The step whose next node is the begin adds a path to the same begin.
  auto again = std::make_unique<CCmdOpenAltBranch>(&bench.doc, Step(bench.doc, 1));
  CCmdOpenAltBranch* second = bench.Run(std::move(again));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Shape(), "S1 A(T1 S2 T2 | T4 | T3)");
  const std::string text = Source(bench.doc);
  second->Undo(nullptr);
  EXPECT_EQ(Shape(), "S1 A(T1 S2 T2 | T3)");
  second->Redo(nullptr);
  EXPECT_EQ(Source(bench.doc), text);

  auto sim = std::make_unique<CCmdOpenSimBranch>(&bench.doc, Trans(bench.doc, 1));
  ASSERT_NE(bench.Run(std::move(sim)), nullptr);
  EXPECT_EQ(Shape(), "S1 A(T1 P(S2 T2 | S3) | T4 | T3)");
  EXPECT_EQ(SymbolDifference(bench.doc), "");
}

TEST_F(CmdInsert, JumpsAndChainEndsOnlyWhereAPathIsOpen) {
  InsertST(Trans(bench.doc, 1));  // S1 T1 S2 T2
  CCmdInsertPitTrans end(&bench.doc);
  CCmdInsertJump jump(&bench.doc, nullptr);
  struct Case {
    CNode* node;
    bool open;
  } cases[] = {{Step(bench.doc, 1), false}, {Trans(bench.doc, 1), false}, {Trans(bench.doc, 2), true}};
  for (const Case& c : cases) {
    EXPECT_EQ(jump.CanApplyToModel(c.node) != 0, c.open) << c.node->GetNumber();
    EXPECT_EQ(end.CanApplyToModel(c.node) != 0, c.open) << c.node->GetNumber();
  }
  // A marked transition takes a chain end but no jump.
  Trans(bench.doc, 2)->SetDeleted(TRUE);
  EXPECT_FALSE(jump.CanApplyToModel(Trans(bench.doc, 2)));
  EXPECT_TRUE(end.CanApplyToModel(Trans(bench.doc, 2)));
  Trans(bench.doc, 2)->SetDeleted(FALSE);

  CCmdInsertPitTrans* pit = bench.Run(std::make_unique<CCmdInsertPitTrans>(&bench.doc, Trans(bench.doc, 2)));
  ASSERT_NE(pit, nullptr);
  EXPECT_EQ(Shape(), "S1 T1 S2 T2 E");
  pit->Undo(nullptr);
  EXPECT_EQ(Shape(), "S1 T1 S2 T2");
  pit->Redo(nullptr);
  EXPECT_EQ(Shape(), "S1 T1 S2 T2 E");
}

// The two paths of a branch join whichever is picked first: the left
// path's end becomes the left piece of the row, and undo splits them.
TEST_F(CmdInsert, ClosingTwoPathsJoinsThemInEitherPickOrderAndUndoSplitsThem) {
  InsertST(Trans(bench.doc, 1));
  ASSERT_NE(bench.Run(std::make_unique<CCmdOpenAltBranch>(&bench.doc, Step(bench.doc, 1))), nullptr);
  ASSERT_EQ(Shape(), "S1 A(T1 S2 T2 | T3)");
  const std::string open = Source(bench.doc);
  CNode* t2 = Trans(bench.doc, 2);
  CNode* t3 = Trans(bench.doc, 3);
  std::string joined;
  for (const bool leftFirst : {false, true}) {
    SCOPED_TRACE(leftFirst ? "left path first" : "right path first");
    CNode* first = leftFirst ? t2 : t3;
    CNode* second = leftFirst ? t3 : t2;
    auto close = std::make_unique<CCmdCloseAltBranch>(&bench.doc);
    EXPECT_FALSE(close->CanApplyToModel(Trans(bench.doc, 1))) << "a path that goes on is no first pick";
    ASSERT_TRUE(close->CanApplyToModel(first));
    EXPECT_EQ(close->GetCursor(1), ToolCursorId(23, 1));
    ASSERT_TRUE(close->Pick(first));
    EXPECT_EQ(close->GetCursor(1), 230u);
    EXPECT_EQ(close->GetCursor(0), 229u);
    EXPECT_FALSE(close->CanApplyToModel(first));
    ASSERT_TRUE(close->CanApplyToModel(second));
    ASSERT_TRUE(close->Pick(second));
    EXPECT_FALSE(close->Pick(second));
    CCmdCloseAltBranch* cmd = bench.Run(std::move(close));
    ASSERT_NE(cmd, nullptr);
    ASSERT_NE(t2->m_succ, nullptr);
    ASSERT_NE(t3->m_succ, nullptr);
    EXPECT_EQ(t2->m_succ->m_right, t3->m_succ);
    EXPECT_EQ(t3->m_succ->m_left, t2->m_succ);
    EXPECT_EQ(t2->m_succ->m_left, nullptr);
    EXPECT_EQ(t3->m_succ->m_right, nullptr);
    if (joined.empty()) joined = Source(bench.doc);
    EXPECT_EQ(Source(bench.doc), joined) << "the same join in both orders";
    cmd->Undo(nullptr);
    EXPECT_EQ(Source(bench.doc), open);
    EXPECT_EQ(t2->m_succ, nullptr);
    EXPECT_EQ(t3->m_succ, nullptr);
    cmd->Redo(nullptr);
    EXPECT_EQ(Source(bench.doc), joined);
    cmd->Undo(nullptr);
  }
  EXPECT_TRUE(bench.doc.messages.empty());
}

// Picked in the view, the ends go in the order their figures lie: the
// figure further right gives the right end; figures with the same left edge,
// the first no wider and not higher, cannot tell, which the command says
// before it joins in pick order. Where the figures' order is one the chart
// does not allow (the left path picked first and drawn higher), the chart's
// order stands.
TEST_F(CmdInsert, ClosingOrdersTheEndsByTheirFigures) {
  InsertST(Trans(bench.doc, 1));
  ASSERT_NE(bench.Run(std::make_unique<CCmdOpenAltBranch>(&bench.doc, Step(bench.doc, 1))), nullptr);
  ASSERT_EQ(Shape(), "S1 A(T1 S2 T2 | T3)");
  CNode* t2 = Trans(bench.doc, 2);
  CNode* t3 = Trans(bench.doc, 3);
  struct Case {
    const char* what;
    bool leftFirst;  // T2, the left path's end, picked first
    RECT first, second;
    bool told;  // the message that the rectangles cannot tell
  } cases[] = {
      {"right first, drawn higher", false, {500, 100, 600, 200}, {0, 200, 100, 300}, false},
      {"right first, drawn lower", false, {500, 300, 600, 400}, {0, 200, 100, 300}, false},
      {"left first, drawn lower", true, {0, 300, 100, 400}, {500, 200, 600, 300}, false},
      {"left first, drawn higher", true, {0, 100, 100, 200}, {500, 200, 600, 300}, false},
      {"same edges, left first", true, {0, 300, 100, 400}, {0, 200, 100, 300}, true},
      {"same edges, right first", false, {0, 300, 100, 400}, {0, 200, 100, 300}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bench.doc.messages.clear();
    auto close = std::make_unique<CCmdCloseAltBranch>(&bench.doc);
    ASSERT_TRUE(close->Pick(c.leftFirst ? t2 : t3, &c.first));
    ASSERT_TRUE(close->Pick(c.leftFirst ? t3 : t2, &c.second));
    CCmdCloseAltBranch* cmd = bench.Run(std::move(close));
    ASSERT_NE(cmd, nullptr);
    ASSERT_NE(t2->m_succ, nullptr);
    EXPECT_EQ(t2->m_succ->m_right, t3->m_succ);
    EXPECT_EQ(t2->m_succ->m_left, nullptr);
    EXPECT_EQ(bench.doc.messages.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_EQ(bench.doc.messages.front(), "error in CCmdCloseBranch: inconsistent state!");
    }
    cmd->Undo(nullptr);
    ASSERT_EQ(Shape(), "S1 A(T1 S2 T2 | T3)");
  }
}

// Three paths join in two closings, pair by pair in any order and each
// pair picked either way round; the left path goes on below a closed
// simultaneous branch. Every way gives the same row.
TEST_F(CmdInsert, ClosingBuildsARowPieceByPieceInAnyOrder) {
  InsertST(Trans(bench.doc, 1));
  for (int path = 0; path < 2; ++path)
    ASSERT_NE(bench.Run(std::make_unique<CCmdOpenAltBranch>(&bench.doc, Step(bench.doc, 1))), nullptr);
  ASSERT_NE(bench.Run(std::make_unique<CCmdOpenSimBranch>(&bench.doc, Trans(bench.doc, 1))), nullptr);
  ASSERT_NE(bench.Run(std::make_unique<CCmdInsertStep>(&bench.doc, Trans(bench.doc, 2))), nullptr);
  auto sim = std::make_unique<CCmdCloseSimBranch>(&bench.doc);
  ASSERT_TRUE(sim->CanApplyToModel(Step(bench.doc, 4)));
  ASSERT_TRUE(sim->Pick(Step(bench.doc, 4)));
  ASSERT_TRUE(sim->Pick(Step(bench.doc, 3)));
  ASSERT_NE(bench.Run(std::move(sim)), nullptr);
  ASSERT_NE(bench.Run(std::make_unique<CCmdInsertTrans>(&bench.doc, Step(bench.doc, 4)->m_succ)), nullptr);
  ASSERT_EQ(Shape(), "S1 A(T1 P(S2 T2 S4 | S3) T5 | T4 | T3)");
  const std::string open = Source(bench.doc);
  CNode* t5 = Trans(bench.doc, 5);
  CNode* t4 = Trans(bench.doc, 4);
  CNode* t3 = Trans(bench.doc, 3);
  // Each closing as (first pick, second pick).
  using Picks = std::pair<CNode*, CNode*>;
  const std::vector<std::pair<Picks, Picks>> orders = {
      {{t4, t3}, {t5, t4}}, {{t3, t4}, {t4, t5}}, {{t4, t5}, {t3, t4}}, {{t5, t4}, {t4, t3}}};
  std::string joined;
  for (size_t i = 0; i < orders.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<CTqCommand*> done;
    for (const Picks& picks : {orders[i].first, orders[i].second}) {
      auto close = std::make_unique<CCmdCloseAltBranch>(&bench.doc);
      ASSERT_TRUE(close->CanApplyToModel(picks.first));
      ASSERT_TRUE(close->Pick(picks.first));
      ASSERT_TRUE(close->CanApplyToModel(picks.second));
      ASSERT_TRUE(close->Pick(picks.second));
      CCmdCloseAltBranch* cmd = bench.Run(std::move(close));
      ASSERT_NE(cmd, nullptr);
      done.push_back(cmd);
    }
    CNode* e5 = t5->m_succ;
    ASSERT_NE(e5, nullptr);
    EXPECT_EQ(e5->m_left, nullptr);
    EXPECT_EQ(e5->m_right, t4->m_succ);
    ASSERT_NE(t4->m_succ, nullptr);
    EXPECT_EQ(t4->m_succ->m_right, t3->m_succ);
    ASSERT_NE(t3->m_succ, nullptr);
    EXPECT_EQ(t3->m_succ->m_right, nullptr);
    if (joined.empty()) joined = Source(bench.doc);
    EXPECT_EQ(Source(bench.doc), joined);
    EXPECT_EQ(SymbolDifference(bench.doc), "");
    for (auto it = done.rbegin(); it != done.rend(); ++it) (*it)->Undo(nullptr);
    EXPECT_EQ(Source(bench.doc), open);
  }
  EXPECT_TRUE(bench.doc.messages.empty());
}

// Joins whose result the insert table forbids are refused in either pick
// order: the second pick is not offered, and a command picked anyway
// changes nothing and says so.
TEST_F(CmdInsert, ClosingRefusesJoinsTheChartForbids) {
  InsertST(Trans(bench.doc, 1));
  ASSERT_NE(bench.Run(std::make_unique<CCmdOpenAltBranch>(&bench.doc, Step(bench.doc, 1))), nullptr);
  ASSERT_EQ(Shape(), "S1 A(T1 S2 T2 | T3)");
  struct Case {
    const char* what;
    int endKind;
    std::function<void()> build;
    const char* shape;
    int left, right;  // numbers of the two picked nodes (transitions for alternative ends)
  };
  auto run = [this](std::unique_ptr<CTqCommand> cmd) { ASSERT_NE(bench.Run(std::move(cmd)), nullptr); };
  const Case cases[] = {
      {"an alternative end above a jump", kTypeAltEnd,
       [&] { run(std::make_unique<CCmdInsertJump>(&bench.doc, Trans(bench.doc, 2))); },
       "S1 A(T1 S2 T2 J-1 | T3)", 2, 3},
      {"an end row across a path left open", kTypeAltEnd,
       [&] { run(std::make_unique<CCmdOpenAltBranch>(&bench.doc, Step(bench.doc, 1))); },
       "S1 A(T1 S2 T2 | T4 | T3)", 2, 3},
      {"alternative paths in a simultaneous end row", kTypeSimEnd,
       [&] {
         run(std::make_unique<CCmdInsertStep>(&bench.doc, Trans(bench.doc, 2)));
         run(std::make_unique<CCmdInsertStep>(&bench.doc, Trans(bench.doc, 3)));
       },
       "S1 A(T1 S2 T2 S3 | T3 S4)", 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t kept = bench.history.size();
    c.build();
    ASSERT_EQ(Shape(), c.shape);
    const std::string text = Source(bench.doc);
    auto node = [&](int number) {
      return c.endKind == kTypeAltEnd ? Trans(bench.doc, number) : Step(bench.doc, number);
    };
    for (const bool leftFirst : {false, true}) {
      CNode* first = node(leftFirst ? c.left : c.right);
      CNode* second = node(leftFirst ? c.right : c.left);
      std::unique_ptr<CCmdCloseBranch> close;
      if (c.endKind == kTypeAltEnd)
        close = std::make_unique<CCmdCloseAltBranch>(&bench.doc);
      else
        close = std::make_unique<CCmdCloseSimBranch>(&bench.doc);
      ASSERT_TRUE(close->Pick(first));
      EXPECT_FALSE(close->CanApplyToModel(second)) << leftFirst;
      ASSERT_TRUE(close->Pick(second));
      bench.doc.messages.clear();
      EXPECT_EQ(close->Do(nullptr), 0) << leftFirst;
      EXPECT_EQ(Source(bench.doc), text);
      EXPECT_EQ(bench.doc.messages,
                std::vector<std::string>{"error in CCmdCloseBranch: inconsistent state!"});
    }
    // Back to the two open paths for the next case.
    while (bench.history.size() > kept) {
      bench.history.back()->Undo(nullptr);
      bench.history.pop_back();
    }
    ASSERT_EQ(Shape(), "S1 A(T1 S2 T2 | T3)");
  }
}

TEST_F(CmdInsert, AnUndoneChainLeavesTheBlockAndComesBackAtTheEnd) {
  CCmdInsertNet* second = bench.Run(std::make_unique<CCmdInsertNet>(&bench.doc));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Shape(), "S1 T1 / S2 T2");
  EXPECT_EQ(second->GetSelectObject(), Trans(bench.doc, 2));
  second->Undo(nullptr);
  EXPECT_EQ(Shape(), "S1 T1");
  EXPECT_EQ(SymbolDifference(bench.doc), "");
  ASSERT_NE(bench.Run(std::make_unique<CCmdInsertNet>(&bench.doc)), nullptr);
  second->Redo(nullptr);
  EXPECT_EQ(bench.Block().GetNet(2)->GetHead()->m_succ, second->GetSelectObject());
  EXPECT_EQ(SymbolDifference(bench.doc), "");
}

TEST(CmdInsertLimit, ToolsEndAtTwoHundredFiftyStepsOrTransitions) {
  CCmdDoc doc;
  Build(tk::reference::kLargestChart, doc);
  EXPECT_EQ(CCmdInsertST(&doc).Clone(), nullptr);
  EXPECT_EQ(CCmdOpenAltBranch(&doc).Clone(), nullptr);
  EXPECT_EQ(CCmdOpenSimBranch(&doc).Clone(), nullptr);
  EXPECT_NE(CCmdInsertNet(&doc).Clone(), nullptr);
  CCmdBench small;
  ASSERT_NE(small.Run(std::make_unique<CCmdInsertNet>(&small.doc)), nullptr);
  EXPECT_NE(CCmdInsertST(&small.doc).Clone(), nullptr);
}

}  // namespace cmd_insert_test
