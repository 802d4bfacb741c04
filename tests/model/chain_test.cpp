/*
 * Tests a chain on its own: which kinds of node may stand below each other, what a new chain
 * starts with, how nodes are found and numbered, and how wide a walk may get. Chains are built
 * through the block of a test document, and the walk tests call WalkBegin before WalkNext.
 */
#include "tests/model/fixture.h"

TEST(InsertTableTest, RowsColumnsAndOutOfRange) {
  // The row is the kind above and the column the kind below: row 0, "010110010", allows kinds 1,
  // 4, 7 and 3 below kind 0. Indexes outside 0 to 8 answer 0.
  const char* rows[9] = {"010110010", "101001101", "101000000", "010110000", "010010000",
                         "101001000", "000000000", "100000000", "000000000"};
  for (int above = 0; above < 9; ++above)
    for (int below = 0; below < 9; ++below)
      EXPECT_EQ(CTakroNet::CanInsertBelow(above, below), rows[above][below] - '0') << above << "," << below;
  for (auto [a, b] : {std::pair{9, 0}, {0, -1}, {-1, 0}, {0, 9}}) EXPECT_EQ(CTakroNet::CanInsertBelow(a, b), 0);
}

TEST_F(ModelTest, NewChainGetsDefaultContent) {
  struct Case {
    std::vector<int> taken;  // step and transition numbers already in use
    int nextStep;
    const char *step, *trans;
  } cases[] = {
      {{}, 1, "Step1", "Trans1"},
      {{1, 2}, 1, "Step3", "Trans3"},
      {{5}, 5, "Step6", "Trans1"},
  };
  for (const Case& c : cases) {
    CTestDoc d;
    SetActiveModelDoc(&d);
    CBlock* block = d.GetBlock();
    for (int n : c.taken) {
      CStep* s = block->Create<CStep>(&d, nullptr, nullptr, n);
      block->AddChain(s);
      // Step 5 gets no transition, so in the third case steps continue at 6 while transitions
      // start at 1.
      if (n != 5) AddTrans(s, n);
    }
    block->SetNextStepNumber(c.nextStep);
    CTakroNet* chain = block->NewChain();
    ASSERT_TRUE(chain->GetHead()->IsStep());
    EXPECT_EQ(chain->GetHead()->GetName(), c.step);
    EXPECT_EQ(chain->GetTail()->GetName(), c.trans);
    EXPECT_EQ(chain->GetHead()->m_succ, chain->GetTail());
    EXPECT_EQ(S(chain->GetHead())->m_headBlock, block);
    EXPECT_NE(chain->GetNetwork(), nullptr);
    EXPECT_EQ(chain->GetNetwork()->GetIndex(), static_cast<int>(block->GetChainCount()) - 1);
    // Built in bulk: nothing was renamed.
    EXPECT_TRUE(d.renames.empty());
    EXPECT_FALSE(IsBulkBuilding());
  }
}

TEST_F(ModelTest, FindByNumberContainsAndWalkNumbers) {
  CStep* s1;
  CTakroNet* chain = NewChain(&s1, 4);
  CTransition* t1 = AddTrans(s1, 9);
  CStep* s2 = AddStep(t1, 5);
  EXPECT_EQ(chain->FindByNumber(0, 5), s2);
  EXPECT_EQ(chain->FindByNumber(1, 9), t1);
  EXPECT_EQ(chain->FindByNumber(1, 5), nullptr);
  EXPECT_EQ(chain->FindByNumber(2, 1), nullptr);
  EXPECT_TRUE(chain->Contains(s1, s2));
  EXPECT_FALSE(chain->Contains(s2, t1));
  chain->NumberNodes();
  EXPECT_EQ(s1->m_walkSeq, 1);
  EXPECT_EQ(t1->m_walkSeq, 2);
  EXPECT_EQ(s2->m_walkSeq, 3);
  // A walk begun at no node ends at once.
  chain->WalkBegin(nullptr);
  EXPECT_EQ(chain->WalkNext(), nullptr);
}

TEST_F(ModelTest, WalkRefusesMoreThan255Columns) {
  for (int columns : {255, 256}) {
    CTestDoc d;
    SetActiveModelDoc(&d);
    CStep* s = d.GetBlock()->Create<CStep>(&d, nullptr, nullptr, 1);
    CTakroNet* chain = d.GetBlock()->AddChain(s);
    AddTrans(s, 1);
    CNode* col = s->OpenBranch();
    CNode* begin = s->m_succ;
    // The first OpenBranch already makes two columns, so counting from 2 ends with exactly the
    // wanted number.
    for (int i = 2; i < columns; ++i) {
      while (begin->m_right) begin = begin->m_right;
      col = begin->OpenBranch();
    }
    ASSERT_NE(col, nullptr);
    if (columns == 255) {
      // The step itself, then a begin node and one node below it in each column: 1 + 2 * 255 =
      // 511.
      EXPECT_EQ(Walk(chain).size(), 1u + 2u * 255u);
    } else {
      chain->WalkBegin(s);
      EXPECT_THROW(
          while (chain->WalkNext()) {}, CModelLimitError);
    }
  }
}
