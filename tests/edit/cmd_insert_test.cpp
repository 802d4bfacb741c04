// The structure insert commands on charts built with them from an empty
// block: where each node goes, what undo and redo give back, the selection
// after each, and the 250 limit.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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

TEST_F(CmdInsert, ClosingTwoPathsJoinsThemInPictureOrderAndUndoSplitsThem) {
  InsertST(Trans(bench.doc, 1));
  ASSERT_NE(bench.Run(std::make_unique<CCmdOpenAltBranch>(&bench.doc, Step(bench.doc, 1))), nullptr);
  ASSERT_EQ(Shape(), "S1 A(T1 S2 T2 | T3)");
  const std::string open = Source(bench.doc);
  // The right path is picked first (a first pick needs a path to its
  // left). Its figure lies further right, so it becomes the right piece
  // whether it is drawn above or below the left one; with equal left edges
  // the pick order stands.
  struct Case {
    RECT first, second;
    bool pickOrder;  // the first pick's end becomes the left piece
  } cases[] = {
      {{500, 100, 600, 200}, {0, 200, 100, 300}, false},
      {{500, 300, 600, 400}, {0, 200, 100, 300}, false},
      {{0, 300, 100, 400}, {0, 200, 100, 300}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first.left);
    auto close = std::make_unique<CCmdCloseAltBranch>(&bench.doc);
    CNode* t2 = Trans(bench.doc, 2);
    CNode* t3 = Trans(bench.doc, 3);
    ASSERT_FALSE(close->CanApplyToModel(t2));
    ASSERT_TRUE(close->CanApplyToModel(t3));
    EXPECT_EQ(close->GetCursor(1), ToolCursorId(23, 1));
    ASSERT_TRUE(close->Pick(t3, c.first));
    EXPECT_EQ(close->GetCursor(1), 230u);
    EXPECT_EQ(close->GetCursor(0), 229u);
    ASSERT_TRUE(close->CanApplyToModel(t2));
    ASSERT_TRUE(close->Pick(t2, c.second));
    EXPECT_FALSE(close->Pick(t2, c.second));
    CCmdCloseAltBranch* cmd = bench.Run(std::move(close));
    ASSERT_NE(cmd, nullptr);
    CNode* endLeft = c.pickOrder ? t3->m_succ : t2->m_succ;
    CNode* endRight = c.pickOrder ? t2->m_succ : t3->m_succ;
    ASSERT_NE(endLeft, nullptr);
    ASSERT_NE(endRight, nullptr);
    EXPECT_EQ(endLeft->m_right, endRight);
    EXPECT_EQ(endRight->m_left, endLeft);
    cmd->Undo(nullptr);
    EXPECT_EQ(Source(bench.doc), open);
    EXPECT_EQ(t2->m_succ, nullptr);
    EXPECT_EQ(t3->m_succ, nullptr);
    cmd->Redo(nullptr);
    EXPECT_EQ(endLeft->m_right, endRight);
    cmd->Undo(nullptr);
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
