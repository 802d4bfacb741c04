#include "model/kop.h"
#include "tests/model/fixture.h"

// S1, an alternative branch of three columns T1 | T2 | T3, S2, T4.
class AltBranchTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    chain = NewChain(&s1, 1);
    t1 = AddTrans(s1, 1);
    t2 = T(s1->OpenBranch());
    t2->SetNumber(2, FALSE);
    ab1 = s1->m_succ;
    ab2 = ab1->m_right;
    t3 = T(ab2->OpenBranch());
    t3->SetNumber(3, FALSE);
    ab3 = ab2->m_right;
    s2 = Block()->Create<CStep>(&doc, nullptr, nullptr, 2);
    ae1 = CloseRow({t1, t2, t3}, s2);
    t4 = AddTrans(s2, 4);
  }
  CTakroNet* chain = nullptr;
  CStep *s1 = nullptr, *s2 = nullptr;
  CTransition *t1 = nullptr, *t2 = nullptr, *t3 = nullptr, *t4 = nullptr;
  CNode *ab1 = nullptr, *ab2 = nullptr, *ab3 = nullptr, *ae1 = nullptr;
};

TEST_F(AltBranchTest, WalkVisitsColumnsLeftToRightThenBelow) {
  EXPECT_EQ(Describe(Walk(chain)), "S1 AB T1 AE AB T2 AE AB T3 AE S2 T4");
  EXPECT_EQ(ab1->m_rail, 0);
  EXPECT_EQ(ab2->m_rail, 1);
  EXPECT_EQ(ab3->m_rail, 2);
  EXPECT_EQ(s2->m_rail, 0);
}

TEST_F(AltBranchTest, LinkStructureOfRows) {
  EXPECT_EQ(ab1->m_pred, s1);
  EXPECT_EQ(ab2->m_pred, nullptr);
  EXPECT_EQ(ab3->m_left, ab2);
  EXPECT_EQ(ab1->m_succ, t1);
  EXPECT_EQ(ab3->m_succ, t3);
  EXPECT_EQ(ae1->m_succ, s2);
  EXPECT_EQ(ae1->m_right->m_succ, nullptr);
  EXPECT_EQ(ae1->m_right->m_right->m_pred, t3);
}

TEST_F(AltBranchTest, NavigationAcrossTheBranch) {
  // The rightmost end has no successor: the way down goes through the leftmost.
  EXPECT_EQ(t3->FindNextStep(), s2);
  EXPECT_EQ(t3->FindPrevStep(), s1);
  EXPECT_EQ(ab3->FindPrevStep(), s1);
  EXPECT_EQ(t3->FindChainHead(), s1);
  EXPECT_EQ(t4->FindChainHead(), s1);
  EXPECT_EQ(t2->GetFirstSibling(), t2);
  EXPECT_EQ(ab3->GetFirstSibling(), ab1);
  EXPECT_EQ(ab2->FindStepOrTransitionBelow(), t2);
  EXPECT_EQ(t4->FindNextStep(), nullptr);
  EXPECT_TRUE(t3->IsInChain());
}

TEST_F(AltBranchTest, LocationsOfBranchNodes) {
  struct Case {
    CNode* node;
    int kind, number, sub;
  } cases[] = {
      {s1, 200, 1, 0}, {t2, 300, 2, 0}, {ab1, 930, 1, 0}, {ab3, 930, 1, 2}, {ae1, 933, 1, 0},
      {ae1->m_right->m_right, 933, 3, 0},
  };
  for (const Case& c : cases) {
    CLocation loc;
    loc.lead = 42;
    loc.last = 9;
    c.node->GetLocation(loc);
    EXPECT_EQ(loc.kind, c.kind);
    EXPECT_EQ(loc.number, c.number);
    EXPECT_EQ(loc.sub, c.sub);
    EXPECT_EQ(loc.lead, 42);
    EXPECT_EQ(loc.last, 0);
  }
}

TEST_F(AltBranchTest, DeletingAColumnOfATwoColumnBranchLeavesNoBranch) {
  // Delete the middle column: three columns become two.
  CNode* ae2 = ae1->m_right;
  EXPECT_EQ(static_cast<CBranchEnd*>(ae2)->RemoveColumnEnd(), t2);
  t2->RemoveFromChain();
  EXPECT_EQ(static_cast<CBranchBegin*>(ab2)->MergeOrDrop(), ab1);
  EXPECT_EQ(Describe(Walk(chain)), "S1 AB T1 AE AB T3 AE S2 T4");

  // Delete the left column: the branch is gone.
  CNode* ae3 = ae1->m_right;
  EXPECT_EQ(static_cast<CBranchEnd*>(ae1)->RemoveColumnEnd(), t1);
  t1->RemoveFromChain();
  EXPECT_EQ(static_cast<CBranchBegin*>(ab1)->MergeOrDrop(), s1);
  EXPECT_EQ(s1->m_succ, t3);
  EXPECT_EQ(t3->m_pred, s1);
  EXPECT_EQ(t3->m_succ, s2);
  EXPECT_EQ(s2->m_pred, t3);
  (void)ae3;
  EXPECT_EQ(Describe(Walk(chain)), "S1 T3 S2 T4");
}

TEST_F(AltBranchTest, MergeOfANestedRowAtTheTopOfAColumn) {
  // Column 2 opens directly with a nested alternative row of two begins.
  auto* n1 = Block()->Create<CAltBranchBegin>(&doc, t2, ab2, nullptr, nullptr);
  ab2->m_succ = n1;
  CNode* nested = n1->OpenBranch();
  ASSERT_NE(nested, nullptr);
  CNode* n2 = n1->m_right;
  // Removing the column's first node merges the nested row into the outer one.
  EXPECT_EQ(static_cast<CBranchBegin*>(ab2)->MergeOrDrop(), n1);
  EXPECT_EQ(ab1->m_right, n1);
  EXPECT_EQ(n1->m_left, ab1);
  EXPECT_EQ(n1->m_pred, nullptr);
  EXPECT_EQ(n2->m_right, ab3);
  EXPECT_EQ(ab3->m_left, n2);
  // A begin of the other family below is no nested row of this one.
  auto* sim = Block()->Create<CSimBranchBegin>(&doc, nullptr, ab3, nullptr, nullptr);
  ab3->m_succ = sim;
  EXPECT_EQ(static_cast<CBranchBegin*>(ab3)->MergeOrDrop(), nullptr);
}

TEST_F(ModelTest, SimultaneousBranchBelowATransition) {
  CStep* s1;
  CTakroNet* chain = NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  CStep* right = S(t1->OpenBranch());
  right->SetNumber(3, FALSE);
  CNode* sb = t1->m_succ;
  ASSERT_EQ(sb->GetType(), kTypeSimBegin);
  // The left column was empty: give it its first step.
  CStep* left = S(sb->AppendSuccessor());
  left->SetNumber(2, FALSE);
  CTransition* t2 = Block()->Create<CTransition>(&doc, nullptr, nullptr, 2);
  CNode* se = CloseRow({left, right}, t2);
  EXPECT_EQ(se->GetType(), kTypeSimEnd);
  t2->AppendChainEnd();
  EXPECT_EQ(Describe(Walk(chain)), "S1 T1 SB S2 SE SB S3 SE T2 END");
  CLocation loc;
  sb->m_right->GetLocation(loc);
  EXPECT_EQ(loc.kind, 932);
  EXPECT_EQ(loc.number, 1);
  EXPECT_EQ(loc.sub, 1);
  // Leftmost ends only grow below; a second end does not.
  EXPECT_EQ(se->m_right->AppendSuccessor(), nullptr);
  EXPECT_EQ(se->CloseBranch(left), se);
  EXPECT_EQ(se->CloseBranch(t2), nullptr);

  std::vector<CStep*> from;
  EXPECT_TRUE(t2->CollectSources(from));
  ASSERT_EQ(from.size(), 2u);
  EXPECT_EQ(from[0], left);
  EXPECT_EQ(from[1], right);
  std::vector<CStep*> to;
  std::vector<CNode*> others;
  EXPECT_TRUE(t1->CollectTargets(to, others));
  ASSERT_EQ(to.size(), 2u);
  EXPECT_EQ(to[1], right);
  std::vector<CTransition*> next;
  right->CollectNextTransitions(next);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0], t2);
  // A column that ends in a transition does not lead to steps.
  CTransition* extra = Block()->Create<CTransition>(&doc, se->m_right, right, 9);
  right->m_succ = extra;
  EXPECT_FALSE(t2->CollectSources(from));
}

// The editor keeps no program-wide current document: a jump finds its
// target among the steps of its own block.
TEST_F(ModelTest, AJumpFindsItsTargetInItsOwnBlock) {
  CStep* s1;
  NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  CStep* s2 = AddStep(t1, 2);
  auto* jump = static_cast<CJump*>(AddTrans(s2, 2)->AppendJump());
  SetActiveModelDoc(nullptr);
  EXPECT_FALSE(jump->SetTarget(7, nullptr));
  ASSERT_TRUE(jump->SetTarget(1, nullptr));
  EXPECT_EQ(jump->GetTargetStep(), s1);
  EXPECT_EQ(FindStepWithNumber(Block(), 2), s2);
  EXPECT_EQ(FindStepWithNumber(nullptr, 2), nullptr);
}

TEST_F(ModelTest, JumpsAndDestinations) {
  CStep* s1;
  CTakroNet* chain = NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  CStep* s2 = AddStep(t1, 6);
  CTransition* t2 = AddTrans(s2, 2);
  auto* jump = static_cast<CJump*>(t2->AppendJump());
  EXPECT_EQ(jump->GetNumber(), -1);
  EXPECT_FALSE(jump->SetTarget(77, nullptr));
  EXPECT_EQ(jump->GetDestination(), nullptr);

  // A jump to the first step: the destination becomes the chain's head.
  ASSERT_TRUE(jump->SetTarget(1, nullptr));
  CDestOfJump* dest = jump->GetDestination();
  ASSERT_NE(dest, nullptr);
  EXPECT_EQ(jump->GetNumber(), 1);
  EXPECT_EQ(chain->GetHead(), dest);
  EXPECT_EQ(s1->m_headBlock, nullptr);
  EXPECT_EQ(GetContextStep(dest), s1);
  CLocation loc;
  dest->GetLocation(loc);
  EXPECT_EQ(loc.kind, 935);
  EXPECT_EQ(loc.number, 1);
  EXPECT_EQ(Describe(Walk(chain)), "D S1 T1 S6 T2 J");

  // A second jump stacks its destination above the first.
  CTransition* t3 = Block()->Create<CTransition>(&doc, nullptr, nullptr, 3);
  auto* jump2 = Block()->Create<CJump>(&doc, t3);
  t3->m_succ = jump2;
  ASSERT_TRUE(jump2->SetTarget(1, nullptr));
  EXPECT_EQ(jump2->GetTargetStep(), s1);
  EXPECT_EQ(s1->m_pred, jump2->GetDestination());
  EXPECT_EQ(chain->GetHead(), dest);
  EXPECT_EQ(Describe(Walk(chain)), "D D S1 T1 S6 T2 J");

  // Moving the first jump to step 6 takes its old destination out.
  ASSERT_TRUE(jump->SetTarget(6, nullptr));
  EXPECT_EQ(s2->m_pred->GetType(), kTypeDestOfJump);
  EXPECT_EQ(Describe(Walk(chain)), "D S1 T1 D S6 T2 J");
  std::vector<CStep*> to;
  std::vector<CNode*> others;
  EXPECT_TRUE(t2->CollectTargets(to, others));
  EXPECT_TRUE(to.empty());
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0], s2);
  std::vector<CTransition*> prev;
  s2->CollectPrevTransitions(prev);
  ASSERT_EQ(prev.size(), 2u);
  EXPECT_EQ(prev[0], t2);
  EXPECT_EQ(prev[1], t1);

  // A jump below a step is refused.
  auto* wrong = Block()->Create<CJump>(&doc, s2);
  EXPECT_EQ(s1->AttachJump(wrong, nullptr), nullptr);
  EXPECT_EQ(chain->GetHead(), jump2->GetDestination());
  jump->GetLocation(loc);
  EXPECT_EQ(loc.kind, 934);
  EXPECT_EQ(loc.number, 2);
  CJump lonely(&doc, nullptr);
  lonely.GetLocation(loc);
  EXPECT_EQ(loc.number, -1);
}

TEST_F(ModelTest, RemoveAndRelinkRoundTrip) {
  CStep* s1;
  CTakroNet* chain = NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  CStep* s2 = AddStep(t1, 2);
  CTransition* t2 = AddTrans(s2, 2);

  // A middle node.
  s2->Remove(kRemovePred | kRemoveSucc);
  EXPECT_EQ(Describe(Walk(chain)), "S1 T1 T2");
  s2->Relink();
  EXPECT_EQ(Describe(Walk(chain)), "S1 T1 S2 T2");

  // The first node: the chain starts below it and again at it after relinking.
  s1->Remove(kRemoveSucc);
  EXPECT_EQ(chain->GetHead(), t1);
  EXPECT_EQ(s1->m_headBlock, nullptr);
  s1->Relink();
  EXPECT_EQ(chain->GetHead(), s1);
  EXPECT_EQ(s1->m_headBlock, Block());

  // The clearing flags only count together with the hand-over below.
  t2->Remove(kRemoveClearPredSucc);
  EXPECT_EQ(s2->m_succ, t2);
  t2->Remove(kRemoveHandBelow | kRemoveClearPredSucc);
  EXPECT_EQ(s2->m_succ, nullptr);
  EXPECT_EQ(t2->m_pred, s2);
}

TEST_F(ModelTest, RemovingTheOnlyNodeOfAChainRemovesTheChain) {
  CStep* a;
  NewChain(&a, 1);
  CStep* b;
  NewChain(&b, 2);
  ASSERT_EQ(Block()->GetChainCount(), 2u);
  b->Remove(kRemovePred | kRemoveSucc);
  EXPECT_EQ(Block()->GetChainCount(), 1u);
  EXPECT_EQ(Block()->GetChain(0)->GetHead(), a);
}

TEST_F(ModelTest, RemoveFromNetTakesDeletedNeighboursAlong) {
  CStep* s1;
  CTakroNet* chain = NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  CStep* s2 = AddStep(t1, 2);
  CTransition* t2 = AddTrans(s2, 2);
  CStep* s3 = AddStep(t2, 3);
  // Nothing deleted nearby: nothing happens.
  EXPECT_EQ(s2->RemoveFromNet(chain), nullptr);
  t2->SetDeleted(TRUE);
  EXPECT_EQ(s2->RemoveFromNet(chain), s3);
  EXPECT_EQ(Describe(Walk(chain)), "S1 T1 S3");
  // Chain end and jump cut below their transition.
  CTransition* t3 = AddTrans(s3, 3);
  CNode* end = t3->AppendChainEnd();
  EXPECT_EQ(end->RemoveFromNet(chain), t3);
  EXPECT_EQ(t3->m_succ, nullptr);
  // A transition without successor simply goes.
  EXPECT_EQ(t3->RemoveFromNet(chain), s3);
  EXPECT_EQ(Describe(Walk(chain)), "S1 T1 S3");
}

TEST_F(ModelTest, MergeOrDropOfTheChainsFirstBeginMovesTheHead) {
  // S1 T1, then two simultaneous rows opened below T1: the outer row's
  // first column starts with the inner row. Each row's other column has a
  // step.
  CStep* s1;
  CTakroNet* chain = NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  ASSERT_NE(t1->OpenBranch(), nullptr);
  CNode* inner = t1->m_succ;
  ASSERT_NE(t1->OpenBranch(), nullptr);
  CNode* outer = t1->m_succ;
  ASSERT_EQ(outer->m_succ, inner);
  // The first step and its deleted transition go: the chain starts with
  // the outer row.
  t1->SetDeleted(TRUE);
  s1->RemoveFromNet(chain);
  ASSERT_EQ(chain->GetHead(), outer);
  EXPECT_EQ(Describe(Walk(chain)), "SB SB SB S-1 SB S-1");

  // The inner row merges into the outer one and becomes the chain's start.
  EXPECT_EQ(outer->RemoveFromNet(chain), inner);
  EXPECT_EQ(chain->GetHead(), inner);
  EXPECT_EQ(Describe(Walk(chain)), "SB SB S-1 SB S-1");
  // The empty first column goes next; its right neighbour starts the chain.
  CNode* second = inner->m_right;
  EXPECT_EQ(inner->RemoveFromNet(chain), second);
  EXPECT_EQ(chain->GetHead(), second);
  EXPECT_EQ(Describe(Walk(chain)), "SB S-1 SB S-1");
}

TEST_F(ModelTest, StructuralRequestsThatDoNotFitAnswerNull) {
  CStep* s1;
  NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  CNode* end = t1->AppendChainEnd();
  CNode* jump = Block()->Create<CJump>(&doc, nullptr);
  for (CNode* n : {end, jump}) {
    EXPECT_EQ(n->AppendSuccessor(), nullptr);
    EXPECT_EQ(n->OpenBranch(), nullptr);
    EXPECT_EQ(n->AppendJump(), nullptr);
    EXPECT_EQ(n->CloseBranch(s1), nullptr);
    EXPECT_EQ(n->GetPasteType(), 0);
  }
  EXPECT_EQ(s1->CloseBranch(end), nullptr);
  EXPECT_EQ(t1->CloseBranch(jump), nullptr);
}

TEST_F(ModelTest, OpenBranchOfAnEndOpensTheOtherFamily) {
  CStep* s1;
  CTakroNet* chain = NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  CStep* left = S(t1->OpenBranch());
  CNode* sb = t1->m_succ;
  CStep* right = left;
  left = S(sb->AppendSuccessor());
  CNode* se = CloseRow({left, right}, nullptr);
  // Below a simultaneous end: a transition is made, then an alternative row.
  CNode* col2 = se->OpenBranch();
  ASSERT_NE(col2, nullptr);
  EXPECT_TRUE(col2->IsTransition());
  EXPECT_EQ(se->m_succ->GetType(), kTypeAltBegin);
  EXPECT_EQ(se->m_succ->m_succ->GetType(), kTypeTransition);
  EXPECT_EQ(Describe(Walk(chain)), "S1 T1 SB S-1 SE SB S-1 SE AB T-1 AB T-1");
}

TEST_F(ModelTest, ContextSteps) {
  CStep* s1;
  NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  CStep* s2 = AddStep(t1, 2);
  auto* jump = static_cast<CJump*>(AddTrans(s2, 2)->AppendJump());
  ASSERT_TRUE(jump->SetTarget(1, nullptr));
  struct Case {
    CLObject* obj;
    CLObject* step;
  } cases[] = {{s1, s1},
               {t1, s1},
               {s2, s2},
               {jump, s2},
               {jump->GetDestination(), s1},
               {s2->GetSupervision(), s2},
               {s2->GetInterlock(), s2},
               {t1->GetCondition(), s1}};
  for (const Case& c : cases) EXPECT_EQ(GetContextStep(c.obj), c.step);
  // A condition without owner (a permanent one) answers itself.
  CKop loose(&doc);
  EXPECT_EQ(GetContextStep(&loose), &loose);
}

TEST_F(ModelTest, TakingOutAChainsOnlyNodeKeepsTheChain) {
  CStep* s1;
  CTakroNet* chain = NewChain(&s1, 1);
  CStep* s9;
  CTakroNet* other = NewChain(&s9, 9);
  s1->RemoveFromChain();
  ASSERT_EQ(2, Block()->GetChainCount()) << "only the chain delete command removes a chain";
  EXPECT_EQ(nullptr, chain->GetHead());
  EXPECT_EQ(nullptr, s1->m_headBlock);
  EXPECT_TRUE(Walk(chain).empty());
  EXPECT_EQ(s9, other->GetHead());
}

TEST_F(ModelTest, ANewFirstNodeWalksFromTheFirstRail) {
  CStep* s1;
  CTakroNet* chain = NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  AddStep(t1, 2);
  // A repair leaves column numbers as rail indexes, which may lie beyond
  // the walk's rails.
  t1->m_rail = 300;
  s1->RemoveFromChain();
  ASSERT_EQ(t1, chain->GetHead());
  EXPECT_EQ("T1 S2", Describe(Walk(chain)));
}

TEST_F(ModelTest, AJumpThatCannotBeAttachedChangesNothing) {
  CStep* s1;
  NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  CStep* s2 = AddStep(t1, 2);
  auto* jump = static_cast<CJump*>(AddTrans(s2, 2)->AppendJump());
  ASSERT_TRUE(jump->SetTarget(1, nullptr));
  CDestOfJump* dest = jump->GetDestination();
  // A jump below a step (not a transition) is refused before anything moves.
  CNode* transition = jump->m_pred;
  jump->m_pred = s2;
  EXPECT_FALSE(jump->SetTarget(2, nullptr));
  EXPECT_EQ(dest, jump->GetDestination());
  EXPECT_EQ(dest, s1->m_pred);
  jump->m_pred = transition;
}
