// The node command bases on real chains: an insert is taken out and linked
// in again, a removal selects the nearest remaining node, and removing a
// piece of a two-piece branch also takes the pair of marked-deleted nodes
// around it out of the chain as one piece, which undo puts back exactly.
#include <map>
#include <string>
#include <vector>

#include "edit/commands/node_commands.h"
#include "model/kop.h"
#include "tests/edit/undo_support.h"

namespace base_node_test {

// Takes its target (and, when given, a further node of the same row) out
// of the chain completely.
class CTakeOut : public CCmdDeleteNode {
 public:
  CTakeOut(CModelDoc* doc, CNode* target) : CCmdDeleteNode(doc, target), m_removed(target) {}
  using CTqCommand::Do;
  int Do(CCmdList* list) override {
    m_removed->Remove(kRemovePred | kRemoveSucc | kRemoveLeft | kRemoveRight);
    const int result = CCmdDeleteNode::Do(list);
    SetHasRun(1);
    return result;
  }
  void Undo(CCmdList* list) override {
    if (!IsDone()) return;
    CCmdDeleteNode::Undo(list);
    m_removed->Relink();
  }
  void Redo(CCmdList* list) override {
    if (!CanRedo()) return;
    m_removed->Remove(kRemovePred | kRemoveSucc | kRemoveLeft | kRemoveRight);
    CCmdDeleteNode::Redo(list);
  }

 private:
  CNode* m_removed;
};

class CAddStep : public CCmdInsertNode {
 public:
  CAddStep(CModelDoc* doc, CNode* target) : CCmdInsertNode(doc, target) {}
  using CTqCommand::Do;
  int Do(CCmdList* list) override {
    SetNewNode(GetDocument()->GetBlock()->CreateBelow<CStep>(GetTarget(), 9));
    const int result = CCmdInsertNode::Do(list);
    SetHasRun(1);
    return result;
  }
};

// The four links of every node of the block.
using Links = std::map<const CNode*, std::vector<const CNode*>>;

class NodeCommandTest : public ModelTest {
 protected:
  // The test document of the model fixture has no command side: the chain
  // lives in a command document instead.
  void SetUp() override { SetActiveModelDoc(&cdoc); }
  void TearDown() override { SetActiveModelDoc(nullptr); }
  CBlock* Blk() { return cdoc.GetBlock(); }
  CStep* NewStep(int n) { return Blk()->Create<CStep>(&cdoc, nullptr, nullptr, n); }
  Links Snapshot(const std::vector<CNode*>& nodes) {
    Links links;
    for (CNode* n : nodes) links[n] = {n->m_pred, n->m_succ, n->m_left, n->m_right};
    return links;
  }

  CCmdTestDoc cdoc;
};

TEST_F(NodeCommandTest, AnInsertIsTakenOutAndLinkedInAgainWithTheCounter) {
  CStep* s1 = NewStep(1);
  CTakroNet* chain = Blk()->AddChain(s1);
  CTransition* t1 = T(s1->AppendSuccessor());
  auto owned = std::make_unique<CAddStep>(&cdoc, t1);
  CAddStep* command = owned.get();
  EXPECT_EQ(t1, command->GetSelectObject()) << "before it runs: the target";
  RunCommandOwned(std::move(owned), cdoc.undo.GetCommandList());
  EXPECT_EQ("S1 T-1 S9", Describe(Walk(chain)));
  EXPECT_EQ(command->GetNewNode(), command->GetSelectObject());
  EXPECT_EQ(1, cdoc.changes[kCmdChangeStructure]);
  cdoc.undo.Undo(1);
  EXPECT_EQ("S1 T-1", Describe(Walk(chain)));
  EXPECT_EQ(t1, command->GetSelectObject());
  EXPECT_EQ(0, cdoc.changes[kCmdChangeStructure]);
  cdoc.undo.Redo(1);
  EXPECT_EQ("S1 T-1 S9", Describe(Walk(chain)));
  EXPECT_EQ(1, cdoc.changes[kCmdChangeStructure]);
}

TEST_F(NodeCommandTest, ACommandThatDoesNotCountLeavesTheCountersAlone) {
  CStep* s1 = NewStep(1);
  Blk()->AddChain(s1);
  auto command = std::make_unique<CAddStep>(&cdoc, s1);
  command->SetCountsChange(0);
  RunCommandOwned(std::move(command), cdoc.undo.GetCommandList());
  cdoc.undo.Undo(1);
  EXPECT_TRUE(cdoc.changes.empty());
}

TEST_F(NodeCommandTest, OnlyNodesAreTargets) {
  CStep* s1 = NewStep(1);
  CKop condition(&cdoc);
  CAddStep command(&cdoc, s1);
  EXPECT_FALSE(command.SetTargetModel(&condition));
  EXPECT_EQ(s1, command.GetTargetModel()) << "a refused object keeps the old target";
  EXPECT_FALSE(command.SetTargetModel(nullptr));
  EXPECT_EQ(s1, command.GetTarget());
}

TEST_F(NodeCommandTest, ARemovalSelectsTheNearestNodeLeft) {
  // S1 T1 S2 T2 S3 with the node to remove and the nodes marked deleted.
  struct Case {
    int removed;                // index of the node taken out
    std::vector<int> deleted;   // indexes marked deleted
    int selected;               // index selected after the removal
  };
  for (const Case& c : {Case{2, {}, 1}, Case{0, {}, 1}, Case{0, {1}, 2}}) {
    SCOPED_TRACE(c.removed);
    CCmdTestDoc doc;
    std::vector<CNode*> nodes{doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1)};
    doc.GetBlock()->AddChain(nodes[0]);
    for (int i = 1; i < 5; ++i) nodes.push_back(nodes.back()->AppendSuccessor());
    for (int i : c.deleted) nodes[i]->SetDeleted(TRUE);
    auto owned = std::make_unique<CTakeOut>(&doc, nodes[c.removed]);
    CTakeOut* command = owned.get();
    EXPECT_EQ(nodes[c.removed], command->GetSelectObject());
    RunCommandOwned(std::move(owned), doc.undo.GetCommandList());
    EXPECT_EQ(nodes[c.selected], command->GetSelectObject());
  }
}

TEST_F(NodeCommandTest, RemovingABranchPieceTakesTheDeletedPairOutAndUndoPutsItBack) {
  // S0 T0 [S1] AB( [T1] S3 | T2 S4 ) AE S5, brackets marking deleted nodes.
  CStep* s0 = NewStep(0);
  CTakroNet* chain = Blk()->AddChain(s0);
  CTransition* t0 = T(s0->AppendSuccessor());
  CStep* s1 = S(t0->AppendSuccessor());
  CTransition* t1 = T(s1->AppendSuccessor());
  t1->SetNumber(1, FALSE);
  CTransition* t2 = T(s1->OpenBranch());
  t2->SetNumber(2, FALSE);
  CNode* ab1 = s1->m_succ;
  CNode* ab2 = ab1->m_right;
  CStep* s3 = S(t1->AppendSuccessor());
  s3->SetNumber(3, FALSE);
  CStep* s4 = S(t2->AppendSuccessor());
  s4->SetNumber(4, FALSE);
  CStep* s5 = NewStep(5);
  CloseRow({s3, s4}, s5);
  s1->SetDeleted(TRUE);
  t1->SetDeleted(TRUE);
  const std::string before = Describe(Walk(chain));
  std::vector<CNode*> all;
  for (CNode* n : Walk(chain)) all.push_back(n);
  const Links links = Snapshot(all);

  auto owned = std::make_unique<CTakeOut>(&cdoc, ab2);
  CTakeOut* command = owned.get();
  RunCommandOwned(std::move(owned), cdoc.undo.GetCommandList());
  EXPECT_EQ(ab1, command->GetTarget()) << "the left piece stands for the branch";
  EXPECT_EQ(s1, command->GetFirstMerged());
  EXPECT_EQ(t1, command->GetSecondMerged());
  EXPECT_EQ(s3, t0->m_succ) << "the pair and the branch between are bridged as one piece";
  EXPECT_EQ(t0, s3->m_pred);
  EXPECT_EQ(1u, cdoc.checks.size()) << "the merge starts the check";

  cdoc.undo.Undo(1);
  EXPECT_EQ(before, Describe(Walk(chain)));
  EXPECT_EQ(links, Snapshot(all)) << "every link as it was";
  cdoc.undo.Redo(1);
  EXPECT_EQ(s3, t0->m_succ);
  cdoc.undo.Undo(1);
  EXPECT_EQ(links, Snapshot(all));
}

TEST_F(NodeCommandTest, NoPairWithoutTwoDeletedNeighbours) {
  CStep* s0 = NewStep(0);
  Blk()->AddChain(s0);
  CTransition* t0 = T(s0->AppendSuccessor());
  CStep* s1 = S(t0->AppendSuccessor());
  CTransition* t1 = T(s1->AppendSuccessor());
  CTransition* t2 = T(s1->OpenBranch());
  CNode* ab2 = s1->m_succ->m_right;
  CStep* s3 = S(t1->AppendSuccessor());
  CStep* s4 = S(t2->AppendSuccessor());
  CloseRow({s3, s4}, NewStep(5));
  s1->SetDeleted(TRUE);  // only one of the two
  auto owned = std::make_unique<CTakeOut>(&cdoc, ab2);
  CTakeOut* command = owned.get();
  RunCommandOwned(std::move(owned), cdoc.undo.GetCommandList());
  EXPECT_EQ(nullptr, command->GetFirstMerged());
  EXPECT_TRUE(cdoc.checks.empty());
}

TEST_F(NodeCommandTest, SymbolsNeedACompilerFront) {
  CStep* s1 = NewStep(1);
  EXPECT_EQ(1, UpdateNodeSymbol(nullptr, 1, &cdoc));
  EXPECT_EQ(0, UpdateNodeSymbol(s1, 1, &cdoc)) << "no compiler front: the call fails";
  CNode* end = s1->AppendChainEnd();
  ASSERT_NE(nullptr, end);
  EXPECT_EQ(1, UpdateNodeSymbol(end, 0, &cdoc)) << "other node kinds are left alone";
}

}  // namespace base_node_test
