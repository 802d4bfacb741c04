#include "tests/model/fixture.h"

#include "model/numbers.h"

// S1, T1, an alternative branch (T2 S2 T3 | T4), S3 below, T5 with a jump to S1.
class IteratorTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    chain = NewChain(&s1, 1);
    t1 = AddTrans(s1, 1);
    s2x = AddStep(t1, 2);
    t4 = T(s2x->OpenBranch());
    t4->SetNumber(4, FALSE);
    ab = s2x->m_succ;
    t2 = T(ab->AppendSuccessor());
    t2->SetNumber(2, FALSE);
    s2 = AddStep(t2, 4);
    t3 = AddTrans(s2, 3);
    s3 = Block()->Create<CStep>(&doc, nullptr, nullptr, 3);
    CloseRow({t3, t4}, s3);
    t5 = AddTrans(s3, 5);
    jump = static_cast<CJump*>(t5->AppendJump());
    jump->SetTarget(1, nullptr);
  }
  std::string Collect(CNetIterator it) { return Describe(std::vector<CNode*>(it.begin(), it.end())); }

  CTakroNet* chain = nullptr;
  CStep *s1, *s2x, *s2, *s3;
  CTransition *t1, *t2, *t3, *t4, *t5;
  CNode* ab;
  CJump* jump;
};

TEST_F(IteratorTest, FiltersAndModes) {
  struct Case {
    int filter, mode;
    const char* expect;
  } cases[] = {
      {1, 1, "D S1 T1 S2 AB T2 S4 T3 AE S3 T5 J AB T4 AE"},
      {0, 0, "D S1 T1 S2 AB T2 S4 T3 AE S3 T5 J AB T4 AE"},
      {2, 1, "S1 S2 S4 S3"},
      {3, 1, "T1 T2 T3 T5 T4"},
      {4, 1, "S1 T1 S2 T2 S4 T3 S3 T5 T4"},
      {5, 1, "J"},
      {6, 1, "D"},
      {7, 1, "D J"},
      {8, 1, "AB AE AB AE"},
      {9, 1, ""},
      {1, 2, "D S1 T1 S2 AB AB T4 AE T2 S4 T3 AE S3 T5 J"},
      {3, 3, "T4 T5 T3 T2 T1"},
      {3, 4, "T5 T3 T2 T4 T1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.filter) + "/" + std::to_string(c.mode));
    EXPECT_EQ(Collect(CNetIterator(Block(), c.filter, c.mode, nullptr)), c.expect);
  }
}

TEST_F(IteratorTest, StopNodeInTheLeftColumnStillCollectsOtherColumns) {
  EXPECT_EQ(Collect(CNetIterator(s1, s2, 4, 1)), "S1 T1 S2 T2 S4 T4");
  EXPECT_EQ(Collect(CNetIterator(t2, 1, 1)), "T2 S4 T3 AE S3 T5 J");
}

TEST_F(IteratorTest, TestObjectAnswersAreReadByLowByte) {
  struct Answer : CNetItTest {
    BOOL value;
    explicit Answer(BOOL v) : value(v) {}
    BOOL Test(CNode*) override { return value; }
  };
  for (auto [answer, count] : {std::pair{1, 15}, {0x101, 15}, {2, 0}, {0x100, 0}}) {
    Answer a(answer);
    EXPECT_EQ(CNetIterator(Block(), 1, 1, &a).size(), static_cast<size_t>(count)) << answer;
  }
  CFindStepWithThisNumber four(4);
  CNetIterator it(Block(), 1, 1, &four);
  ASSERT_EQ(it.size(), 1u);
  EXPECT_EQ(it.First(), s2);
  EXPECT_EQ(it.Next(), nullptr);
  EXPECT_EQ(FindStepWithNumber(3), s3);
  EXPECT_EQ(FindStepWithNumber(8), nullptr);
  SetActiveModelDoc(nullptr);
  EXPECT_EQ(FindStepWithNumber(3), nullptr);
}

// Links bent into a loop (the jump's successor back at T1, or a branch
// path running back into itself) end every walk with the model's limit
// error, in each mode, from the block and from a node.
TEST_F(IteratorTest, LinksThatLoopEndTheWalkWithAnError) {
  struct Case {
    CNode* from;
    CNode* to;
  } cases[] = {{jump, t1}, {s2, ab}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe({c.from, c.to}));
    CNode* kept = c.from->m_succ;
    c.from->m_succ = c.to;
    for (int mode : {1, 2, 3, 4}) {
      SCOPED_TRACE(mode);
      EXPECT_THROW(CNetIterator(Block(), 1, mode, nullptr), CModelLimitError);
      EXPECT_THROW(CNetIterator(t1, 4, mode), CModelLimitError);
    }
    c.from->m_succ = kept;
    EXPECT_EQ(Collect(CNetIterator(Block(), 4, 1, nullptr)), "S1 T1 S2 T2 S4 T3 S3 T5 T4");
  }
}

TEST_F(IteratorTest, ResetKeepsFilterAndModeGivenZero) {
  CNetIterator it(s3, 2, 1);
  EXPECT_EQ(Collect(it), "S3");
  it.Reset(Block(), 0, 0);
  EXPECT_EQ(Collect(it), "S1 S2 S4 S3");
  it.ResetFromNode(nullptr, 3, 0);
  EXPECT_EQ(Collect(it), "T5");
  it.ResetFromNode(t2, 0, 0);
  EXPECT_EQ(Collect(it), "T2 T3 T5");
}

TEST_F(IteratorTest, GapsCompactionAndSwaps) {
  CNumbers numbers;
  // Steps 1 2 4 3 and transitions 1 2 3 5 4: step numbers are complete, the
  // transitions are complete too.
  EXPECT_EQ(numbers.HasGaps(Block()), 0);
  s2->SetNumber(7, FALSE);
  t5->SetNumber(9, FALSE);
  doc.renames.clear();
  ASSERT_EQ(numbers.HasGaps(Block()), 1);
  // Compaction asks the main frame for the view to redraw.
  CHeadlessFrame frame;
  doc.frame = &frame;
  numbers.Compact();
  EXPECT_EQ(s2->GetNumber(), 4);
  EXPECT_EQ(t5->GetNumber(), 5);
  EXPECT_EQ(s3->GetNumber(), 3);
  EXPECT_EQ(numbers.HasGaps(Block()), 0);
  ASSERT_EQ(doc.renames.size(), 2u);
  EXPECT_EQ(doc.renames[0], std::make_pair(std::string("S007"), std::string("S004")));

  // Swap: step 4 takes 1, step 1 goes through the temporary number.
  doc.renames.clear();
  doc.knownSteps = {999, 998};
  CNumbers::SwapNumber(s2, 1);
  EXPECT_EQ(s2->GetNumber(), 1);
  EXPECT_EQ(s1->GetNumber(), 4);
  ASSERT_EQ(doc.renames.size(), 3u);
  EXPECT_EQ(doc.renames[0].second, "S997");
  // A number nobody holds changes nothing.
  CNumbers::SwapNumber(s2, 50);
  EXPECT_EQ(s2->GetNumber(), 1);
}

TEST_F(ModelTest, CompactKeepsNumbersInPlaceAndClosesGaps) {
  struct Case {
    std::vector<int> before, after;
  } cases[] = {
      {{1, 2, 4}, {1, 2, 3}},
      {{3, 1, 7}, {2, 1, 3}},
      {{9, 5, 6}, {3, 1, 2}},
  };
  for (const Case& c : cases) {
    CTestDoc d;
    CHeadlessFrame frame;
    d.frame = &frame;
    SetActiveModelDoc(&d);
    std::vector<CStep*> steps;
    int t = 1;
    for (int n : c.before) {
      CStep* s = d.GetBlock()->Create<CStep>(&d, nullptr, nullptr, n);
      d.GetBlock()->AddChain(s);
      AddTrans(s, t++);
      steps.push_back(s);
    }
    CNumbers numbers;
    ASSERT_EQ(numbers.HasGaps(d.GetBlock()), 1);
    numbers.Compact();
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i]->GetNumber(), c.after[i]) << i;
  }
}
