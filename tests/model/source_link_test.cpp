/*
 * Links steps and transitions by hand and checks which rows of branch nodes LinkSources (steps
 * above a transition) and LinkTargets (steps below it) place between them, or which error code
 * they answer. Order matters: each call is judged by what earlier calls left hanging at the same
 * steps. The checks walk columns through m_pred and m_succ and rows through m_right, and `created`
 * gathers the nodes the links had to add.
 */
#include "tests/model/fixture.h"

class SourceLinkTest : public ModelTest {
 protected:
  CStep* Step(int n) { return Block()->Create<CStep>(&doc, nullptr, nullptr, n); }
  CTransition* Trans(int n) { return Block()->Create<CTransition>(&doc, nullptr, nullptr, n); }

  // The nodes of a row from its leftmost one.
  static std::string RowOf(CNode* n) {
    std::vector<CNode*> row;
    // Rewinding to the first sibling lets a test pass any node of a row and still get the whole
    // row.
    for (n = n->GetFirstSibling(); n; n = n->m_right) row.push_back(n);
    return Describe(row);
  }

  // Google Test builds a new fixture for each test, so this starts empty there; within a test it
  // keeps growing over successive links.
  std::vector<CNode*> created;
};

TEST_F(SourceLinkTest, NoFromStepAnswers7109AndChangesNothing) {
  CTransition* t = Trans(1);
  EXPECT_EQ(7109, t->LinkSources({}, created));
  EXPECT_EQ(nullptr, t->m_pred);
  EXPECT_TRUE(created.empty());
}

TEST_F(SourceLinkTest, TransitionsFromOneStepStackToTheLeft) {
  CStep* s1 = Step(1);
  CTransition* t[3] = {Trans(1), Trans(2), Trans(3)};
  // A lone transition needs no branch node: it hangs directly below the step, and `created` stays
  // empty.
  ASSERT_EQ(0, t[0]->LinkSources({s1}, created));
  EXPECT_EQ(t[0], s1->m_succ);
  EXPECT_EQ(s1, t[0]->m_pred);
  EXPECT_TRUE(created.empty());

  // The step now has a direct successor, so it must give way to a row in which each transition
  // gets its own begin.
  ASSERT_EQ(0, t[1]->LinkSources({s1}, created));
  ASSERT_EQ(0, t[2]->LinkSources({s1}, created));
  // The latest transition stands leftmost; only the leftmost begin hangs
  // below the step.
  CNode* left = s1->m_succ;
  EXPECT_EQ("AB AB AB", RowOf(left));
  EXPECT_EQ(s1, left->m_pred);
  EXPECT_EQ(nullptr, left->m_right->m_pred);
  // Linked in the order T1, T2, T3, the columns read T3, T2, T1 from the left.
  EXPECT_EQ(t[2], left->m_succ);
  EXPECT_EQ(t[1], left->m_right->m_succ);
  EXPECT_EQ(t[0], left->m_right->m_right->m_succ);
  for (CTransition* x : t) EXPECT_EQ(kTypeAltBegin, x->m_pred->GetType());
  // Three in total over all three calls, one per begin: the list is added to and not restarted by
  // each link.
  EXPECT_EQ(3u, created.size());
}

TEST_F(SourceLinkTest, SeveralFromStepsJoinInASimultaneousEndRow) {
  CStep* a = Step(1);
  CStep* b = Step(2);
  CTransition* t1 = Trans(1);
  ASSERT_EQ(0, t1->LinkSources({a, b}, created));
  EXPECT_EQ("SE SE", RowOf(a->m_succ));
  EXPECT_EQ(a->m_succ->m_right, b->m_succ);
  // Both steps end in their own node of the row, but the transition hangs below the leftmost one
  // alone.
  EXPECT_EQ(t1, a->m_succ->m_succ);
  EXPECT_EQ(a->m_succ, t1->m_pred);

  // A second transition from the same steps becomes an alternative column
  // below the row, standing left of the first.
  CTransition* t2 = Trans(2);
  // Both steps are already occupied, yet this is accepted because they end in the same row and are
  // the same set. The end row stays, and the alternative row goes between it and the transitions.
  ASSERT_EQ(0, t2->LinkSources({a, b}, created));
  CNode* row = a->m_succ->m_succ;
  EXPECT_EQ("AB AB", RowOf(row));
  EXPECT_EQ(t2, row->m_succ);
  EXPECT_EQ(t1, row->m_right->m_succ);
}

TEST_F(SourceLinkTest, SourceFailuresTable) {
  struct Case {
    const char* name;
    int code;
  };
  // Each case: the steps a and b and what already hangs below them.
  const Case cases[] = {
      {"first step already below a transition, several steps", 7115},
      {"second step already below a transition", 7114},
      {"lone step below a simultaneous end row", 7115},
      {"steps below different end rows", 7115},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Steps and transitions are new in each pass, so links from an earlier case do not reach this
    // one even though the numbers repeat.
    created.clear();
    CStep* a = Step(1);
    CStep* b = Step(2);
    CTransition* t = Trans(9);
    // No expected code is -1, so a case without a branch in the switch would fail.
    int code = -1;
    switch (i) {
      case 0:
        // The position of the occupied step in the list picks the code: `a` comes first and gives
        // 7115, while the same situation at `b` in the next case gives 7114.
        ASSERT_EQ(0, Trans(1)->LinkSources({a}, created));
        code = t->LinkSources({a, b}, created);
        break;
      case 1:
        ASSERT_EQ(0, Trans(1)->LinkSources({b}, created));
        code = t->LinkSources({a, b}, created);
        break;
      case 2:
        // `a` shares its end row with `b`, so a transition from `a` alone would not match the
        // row's set of steps.
        ASSERT_EQ(0, Trans(1)->LinkSources({a, b}, created));
        code = t->LinkSources({a}, created);
        break;
      case 3: {
        CStep* c = Step(3);
        // Both steps are occupied, but `a` is joined with step 3 and `b` with step 4, so no common
        // row exists to branch below.
        ASSERT_EQ(0, Trans(1)->LinkSources({a, c}, created));
        ASSERT_EQ(0, Trans(2)->LinkSources({b, Step(4)}, created));
        code = t->LinkSources({a, b}, created);
        break;
      }
    }
    EXPECT_EQ(cases[i].code, code);
  }
}

TEST_F(SourceLinkTest, TransitionsToOneStepStackToTheLeft) {
  CStep* s5 = Step(5);
  CTransition* t1 = Trans(1);
  CTransition* t2 = Trans(2);
  ASSERT_EQ(0, t1->LinkTargets({s5}, created));
  EXPECT_EQ(s5, t1->m_succ);
  ASSERT_EQ(0, t2->LinkTargets({s5}, created));
  CNode* left = s5->m_pred;
  EXPECT_EQ("AE AE", RowOf(left));
  EXPECT_EQ(s5, left->m_succ);
  // Mirror of the begin rows: there the leftmost node alone has a predecessor, here the leftmost
  // end alone leads on to the step.
  EXPECT_EQ(nullptr, left->m_right->m_succ);
  EXPECT_EQ(t2, left->m_pred);
  EXPECT_EQ(t1, left->m_right->m_pred);
  EXPECT_EQ(2u, created.size());
}

TEST_F(SourceLinkTest, SeveralTargetsOpenASimultaneousBeginRow) {
  CStep* a = Step(1);
  CStep* b = Step(2);
  CTransition* t1 = Trans(1);
  ASSERT_EQ(0, t1->LinkTargets({a, b}, created));
  CNode* row = t1->m_succ;
  EXPECT_EQ("SB SB", RowOf(row));
  EXPECT_EQ(a, row->m_succ);
  EXPECT_EQ(b, row->m_right->m_succ);
  // In a begin row each node has its own step below, so `b` is reached from its own node and not
  // from the leftmost.
  EXPECT_EQ(row->m_right, b->m_pred);

  CTransition* t2 = Trans(2);
  // The simultaneous row is kept, which is why `row` can still be used; the alternative ends are
  // put above it.
  ASSERT_EQ(0, t2->LinkTargets({a, b}, created));
  EXPECT_EQ("AE AE", RowOf(row->m_pred));
  EXPECT_EQ(t2, row->m_pred->m_pred);
  EXPECT_EQ(t1, row->m_pred->m_right->m_pred);
}

TEST_F(SourceLinkTest, TargetFailuresAndJumpDestinations) {
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"second target already below a transition", 7113},
      {"lone target below a simultaneous begin row", 7115},
      {"targets below different begin rows", 7115},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    CStep* a = Step(1);
    CStep* b = Step(2);
    CTransition* t = Trans(9);
    int code = -1;
    switch (i) {
      case 0:
        // The occupied second target gives 7113 here, against 7114 for an occupied second source.
        ASSERT_EQ(0, Trans(1)->LinkTargets({b}, created));
        code = t->LinkTargets({a, b}, created);
        break;
      case 1:
        ASSERT_EQ(0, Trans(1)->LinkTargets({a, b}, created));
        code = t->LinkTargets({a}, created);
        break;
      case 2:
        ASSERT_EQ(0, Trans(1)->LinkTargets({a, Step(3)}, created));
        ASSERT_EQ(0, Trans(2)->LinkTargets({b, Step(4)}, created));
        code = t->LinkTargets({a, b}, created);
        break;
    }
    EXPECT_EQ(cases[i].code, code);
  }

  // A target below a jump destination is reached through the destination.
  CStep* s = Step(7);
  // The step already has a predecessor, the destination, but that does not count as occupied: the
  // transition takes the free place above it and needs no alternative end.
  auto* dest = Block()->Create<CDestOfJump>(&doc, s, nullptr, nullptr);
  CTransition* t = Trans(7);
  ASSERT_EQ(0, t->LinkTargets({s}, created));
  EXPECT_EQ(dest, t->m_succ);
  EXPECT_EQ(t, dest->m_pred);
  EXPECT_EQ(dest, s->m_pred);
}
