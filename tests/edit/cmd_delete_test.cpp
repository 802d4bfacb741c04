// The structure delete commands as the model makes them for a node (the
// way a view gets them): soft delete and pair removal, branch paths, whole
// chains with the jumps into them, and what undo gives back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "edit/commands/cmd_delete.h"
#include "edit/commands/cmd_change.h"
#include "edit/commands/cmd_insert.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/node.h"
#include "model/step.h"
#include "tests/edit/cmd_struct_support.h"

namespace cmd_delete_test {

using namespace cmd_struct_support;

class CmdDelete : public ::testing::Test {
 protected:
  void SetUp() override { bench.NewChain(); }
  void InsertST(CNode* at) { ASSERT_NE(bench.Run(std::make_unique<CCmdInsertST>(&bench.doc, at)), nullptr); }
  std::string Shape() { return cmd_struct_support::Shape(bench.Block()); }
  // The model's delete command for the node, run; null when the model makes
  // none or it does not run.
  CTqCommand* Delete(CNode* node) {
    std::unique_ptr<ITqCommand> made = node->CreateDeleteCmd(&bench.doc);
    auto* cmd = dynamic_cast<CTqCommand*>(made.get());
    if (!cmd) return nullptr;
    made.release();
    return bench.Run(std::unique_ptr<CTqCommand>(cmd));
  }
  CCmdBench bench;
};

TEST_F(CmdDelete, MarkedNeighboursLeaveTheChainAsAPair) {
  InsertST(Trans(bench.doc, 1));
  InsertST(Trans(bench.doc, 2));
  ASSERT_EQ(Shape(), "S1 T1 S2 T2 S3 T3");
  const std::string built = Source(bench.doc);
  CTqCommand* step = Delete(Step(bench.doc, 2));
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->GetName(), "Schritt S2 löschen");
  EXPECT_EQ(Shape(), "S1 T1 S2* T2 S3 T3");
  const std::string marked = Source(bench.doc);
  CNode* t2 = Trans(bench.doc, 2);
  CTqCommand* trans = Delete(t2);
  ASSERT_NE(trans, nullptr);
  EXPECT_EQ(trans->GetName(), "Transition T2 löschen");
  EXPECT_EQ(Shape(), "S1 T1 S3 T3");
  EXPECT_EQ(SymbolDifference(bench.doc), "");
  // Undo brings both back with only the transition's mark taken back.
  trans->Undo(nullptr);
  EXPECT_EQ(Shape(), "S1 T1 S2* T2 S3 T3");
  EXPECT_EQ(Source(bench.doc), marked);
  step->Undo(nullptr);
  EXPECT_EQ(Source(bench.doc), built);
  step->Redo(nullptr);
  trans->Redo(nullptr);
  EXPECT_EQ(Shape(), "S1 T1 S3 T3");
  EXPECT_EQ(SymbolDifference(bench.doc), "");
}

// A step in the middle of its chain only gets its mark; its actions go
// with it in the same undo step and come back with the undo.
TEST_F(CmdDelete, AMarkedStepLosesItsContentAndUndoBringsItBack) {
  InsertST(Trans(bench.doc, 1));
  InsertST(Trans(bench.doc, 2));
  auto* s2 = static_cast<CStep*>(Step(bench.doc, 2));
  s2->GetActList()->InsertItem(std::make_unique<CActItem>(&bench.doc, "N", "A1.0", ""), -1);
  s2->GetActList()->InsertItem(std::make_unique<CActItem>(&bench.doc, "S", "M2.0", ""), -1);
  const std::string built = Source(bench.doc);
  CTqCommand* cmd = Delete(s2);
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(Shape(), "S1 T1 S2* T2 S3 T3");
  EXPECT_EQ(s2->GetActList()->GetCount(), 0);
  const std::string deleted = Source(bench.doc);
  cmd->Undo(nullptr);
  EXPECT_EQ(Source(bench.doc), built);
  EXPECT_EQ(s2->GetActList()->GetCount(), 2);
  cmd->Redo(nullptr);
  EXPECT_EQ(Source(bench.doc), deleted);
  EXPECT_EQ(SymbolDifference(bench.doc), "");
}

TEST_F(CmdDelete, TheLastNodeOfAPathGoesAtOnceAndTheOnlyStepStays) {
  EXPECT_EQ(Step(bench.doc, 1)->CreateDeleteCmd(&bench.doc), nullptr) << "the only step";
  InsertST(Trans(bench.doc, 1));
  CTqCommand* cmd = Delete(Trans(bench.doc, 2));
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(Shape(), "S1 T1 S2");
  EXPECT_EQ(SymbolDifference(bench.doc), "");
  cmd->Undo(nullptr);
  EXPECT_EQ(Shape(), "S1 T1 S2 T2");
}

TEST_F(CmdDelete, APathWithoutLiveNodesGoesAsAWholeAndComesBack) {
  InsertST(Trans(bench.doc, 1));
  ASSERT_NE(bench.Run(std::make_unique<CCmdOpenAltBranch>(&bench.doc, Step(bench.doc, 1))), nullptr);
  ASSERT_EQ(Shape(), "S1 A(T1 S2 T2 | T3)");
  const std::string open = Source(bench.doc);
  // The right path holds T3 only: deleting it deletes the path, and the
  // branch with a single path left dissolves.
  CTqCommand* cmd = Delete(Trans(bench.doc, 3));
  ASSERT_NE(cmd, nullptr);
  EXPECT_NE(dynamic_cast<CCmdDeleteBranch*>(cmd), nullptr);
  EXPECT_EQ(Shape(), "S1 T1 S2 T2");
  EXPECT_EQ(cmd->GetSelectObject(), Step(bench.doc, 1));
  EXPECT_EQ(SymbolDifference(bench.doc), "");
  cmd->Undo(nullptr);
  EXPECT_EQ(Source(bench.doc), open);
  EXPECT_EQ(SymbolDifference(bench.doc), "");
  cmd->Redo(nullptr);
  EXPECT_EQ(Shape(), "S1 T1 S2 T2");
}

TEST_F(CmdDelete, AChainGoesWithTheJumpsIntoItAndTheLastChainStays) {
  EXPECT_EQ(bench.Block().GetNet(0)->GetNetwork()->CreateDeleteCmd(&bench.doc), nullptr) << "the last chain";
  bench.NewChain();  // S2 T2
  // A jump from the second chain to S1 of the first.
  auto jump = std::make_unique<CCmdChangeJump>(&bench.doc, 1);
  ASSERT_TRUE(jump->SetTargetModel(Trans(bench.doc, 2)));
  CCmdChangeJump* raw = jump.get();
  ASSERT_TRUE(raw->Do(nullptr));
  ASSERT_TRUE(raw->SetTargetModel(Step(bench.doc, 1)));
  ASSERT_TRUE(raw->Do(nullptr));
  bench.history.push_back(std::move(jump));
  ASSERT_EQ(Shape(), "S1 T1 / S2 T2 J1");
  const std::string joined = Source(bench.doc);
  // The chain entries' delete commands: the second chain with its jump,
  // the first with the destination and so the jump of the second chain.
  struct Case {
    int chain;
    const char* left;
  } cases[] = {{1, "S1 T1"}, {0, "S2 T2"}};
  for (const Case& c : cases) {
    std::unique_ptr<ITqCommand> made = bench.Block().GetNet(c.chain)->GetNetwork()->CreateDeleteCmd(&bench.doc);
    ASSERT_NE(dynamic_cast<CCmdDeleteChain*>(made.get()), nullptr);
    CTqCommand* cmd = bench.Run(std::unique_ptr<CTqCommand>(static_cast<CCmdDeleteChain*>(made.release())));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(Shape(), c.left);
    EXPECT_EQ(SymbolDifference(bench.doc), "");
    cmd->Undo(nullptr);
    EXPECT_EQ(Source(bench.doc), joined);
    EXPECT_EQ(SymbolDifference(bench.doc), "");
  }
}

TEST_F(CmdDelete, JumpAndDestinationGoAsAPair) {
  InsertST(Trans(bench.doc, 1));
  auto jump = std::make_unique<CCmdChangeJump>(&bench.doc, 1);
  ASSERT_TRUE(jump->SetTargetModel(Trans(bench.doc, 2)));
  ASSERT_TRUE(jump->Do(nullptr));
  ASSERT_TRUE(jump->SetTargetModel(Step(bench.doc, 1)));
  ASSERT_TRUE(jump->Do(nullptr));
  ASSERT_EQ(Shape(), "S1 T1 S2 T2 J1");
  const std::string joined = Source(bench.doc);
  CNode* j = Trans(bench.doc, 2)->m_succ;
  CNode* dest = j->m_right;
  ASSERT_NE(dest, nullptr);
  for (CNode* at : {j, dest}) {
    CTqCommand* cmd = Delete(at);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(Shape(), "S1 T1 S2 T2");
    EXPECT_EQ(bench.Block().GetNet(0)->GetHead(), Step(bench.doc, 1));
    cmd->Undo(nullptr);
    EXPECT_EQ(Source(bench.doc), joined);
  }
  // Undoing the jump change takes the jump out again.
  jump->Undo(nullptr);
  EXPECT_EQ(Shape(), "S1 T1 S2 T2");
  jump->Redo(nullptr);
  EXPECT_EQ(Source(bench.doc), joined);
}

TEST_F(CmdDelete, AnEndPieceGoesWithThePieceLeftAlone) {
  InsertST(Trans(bench.doc, 1));
  ASSERT_NE(bench.Run(std::make_unique<CCmdOpenAltBranch>(&bench.doc, Step(bench.doc, 1))), nullptr);
  const std::string open = Source(bench.doc);
  auto close = std::make_unique<CCmdCloseAltBranch>(&bench.doc);
  ASSERT_TRUE(close->Pick(Trans(bench.doc, 3)));
  ASSERT_TRUE(close->Pick(Trans(bench.doc, 2)));
  ASSERT_NE(bench.Run(std::move(close)), nullptr);
  const std::string closed = Source(bench.doc);
  // Either piece of the two-piece end: the branch is open again.
  for (CNode* path : {Trans(bench.doc, 2), Trans(bench.doc, 3)}) {
    CNode* piece = path->m_succ;
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(piece->GetType(), kTypeAltEnd);
    CTqCommand* cmd = Delete(piece);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(Source(bench.doc), open);
    cmd->Undo(nullptr);
    EXPECT_EQ(Source(bench.doc), closed);
  }
}

TEST(CmdDeleteContent, ActionLinesAndPermanentInstructionsComeBackWhereTheyWere) {
  CCmdDoc doc;
  Build("actions", doc);
  auto* step = static_cast<CStep*>(doc.GetBlock()->FindNode(0, 4));
  CActList* list = step->GetActList();
  ASSERT_GE(list->GetCount(), 3);
  const std::string text = Source(doc);
  struct Case {
    int position;
    int selectedAfter;  // the line at that position after the delete
  } cases[] = {{1, 1}, {list->GetCount() - 1, list->GetCount() - 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    CActItem* item = list->GetItem(c.position);
    CCmdDeleteAItem cmd(&doc);
    cmd.SetItem(item);
    ASSERT_TRUE(cmd.Do(nullptr));
    EXPECT_EQ(cmd.GetSelectObject(), list->GetItem(c.selectedAfter));
    const std::string removed = Source(doc);
    EXPECT_NE(removed, text);
    cmd.Undo(nullptr);
    EXPECT_EQ(list->GetItem(c.position), item);
    EXPECT_EQ(Source(doc), text);
    cmd.Redo(nullptr);
    EXPECT_EQ(Source(doc), removed);
    cmd.Undo(nullptr);
  }

  CCmdDoc perm;
  Build("permanent", perm);
  CBlock& block = *perm.GetBlock();
  const std::string permText = Source(perm);
  for (BOOL atBegin : {TRUE, FALSE}) {
    CLObject* first = block.GetPermanentOp(0, atBegin);
    ASSERT_NE(first, nullptr);
    CCmdDeletePermanent cmd(&perm);
    ASSERT_TRUE(cmd.SetTargetModel(first));
    ASSERT_TRUE(cmd.Do(nullptr));
    EXPECT_EQ(cmd.GetSelectObject(), block.GetPermanentList(atBegin));
    EXPECT_NE(block.GetPermanentOp(0, atBegin), first);
    cmd.Undo(nullptr);
    EXPECT_EQ(block.GetPermanentOp(0, atBegin), first);
    EXPECT_EQ(Source(perm), permText);
  }
}

}  // namespace cmd_delete_test
