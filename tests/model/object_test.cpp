/*
 * Checks the changed flag of a step's online state, how a transition is taken out of a chain and
 * put back, and two text helpers for conditions. The chain tests build their nodes through the
 * fixture; the text helpers run over one table of inputs.
 */
#include "tests/model/fixture.h"
#include "model/object.h"

using ObjectTest = ModelTest;

TEST_F(ObjectTest, OnlineStateChangedFlagKeepsLastWriteOnly) {
  CStep* s;
  NewChain(&s);
  EXPECT_EQ(s->GetOnlineState(), 1);
  EXPECT_EQ(s->GetOnlineValue(), 0);
  EXPECT_EQ(s->GetOnlineChanged(), 0);
  s->SetOnlineState(3);
  EXPECT_EQ(s->GetOnlineChanged(), 1);
  // Writing 3 over 3 clears the flag, so it answers for the last write and does not add up earlier
  // changes.
  s->SetOnlineState(3);
  EXPECT_EQ(s->GetOnlineChanged(), 0);
  s->SetOnlineValue(7);
  EXPECT_EQ(s->GetOnlineChanged(), 1);
  // The step passes its state to its chain entry.
  EXPECT_EQ(Block()->GetChain(0)->GetNetwork()->GetOnlineState(), 3);
}

TEST_F(ObjectTest, UnlinkBridgesPerFlagAndKeepsOwnLinks) {
  CStep* s1;
  NewChain(&s1);
  CTransition* t1 = AddTrans(s1, 1);
  CStep* s2 = AddStep(t1, 2);
  EXPECT_EQ(t1->Unlink(0), 1);
  EXPECT_EQ(s1->m_succ, t1);
  EXPECT_EQ(s2->m_pred, t1);
  EXPECT_EQ(t1->Unlink(kUnlinkPred | kUnlinkSucc), 1);
  EXPECT_EQ(s1->m_succ, s2);
  EXPECT_EQ(s2->m_pred, s1);
  // The removed transition keeps its own pointers, which is how LinkIn can put it back without
  // arguments.
  EXPECT_EQ(t1->m_pred, s1);
  EXPECT_EQ(t1->m_succ, s2);
  t1->LinkIn();
  EXPECT_EQ(s1->m_succ, t1);
  EXPECT_EQ(s2->m_pred, t1);
}

TEST(ConditionTextTest, QuotedSymbolsAndIndexLists) {
  struct Case {
    const char* in;
    const char* symbols;
    const char* lists;
  } cases[] = {
      {"#\"x\"y\"#", "#\"xy\"#", "#\"x\"y\"#"},
      {"#\"\"#", "#3#", "#\"\"#"},
      {"#\"\"\"#", "#3#", "#\"\"\"#"},
      {"a #\"p\"q\"# AND #\"r\"#", "a #\"pq\"# AND #\"r\"#", "a #\"p\"q\"# AND #\"r\"#"},
      {"#\"open", "#\"open", "#\"open"},
      {"A[1, 2] B[3,4] C[ 5 ]", "A[1, 2] B[3,4] C[ 5 ]", "A[1,2] B[3,4] C[ 5 ]"},
      {"x] A[1, 2]", "x] A[1, 2]", "x] A[1, 2]"},
      {"A[1, 2", "A[1, 2", "A[1, 2"},
  };
  // Both helpers get the same input: A[1, 2] loses its blank only in CompactIndexLists, and an
  // unclosed quote or bracket stays as it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(NormalizeQuotedSymbols(c.in), c.symbols);
    EXPECT_EQ(CompactIndexLists(c.in), c.lists);
  }
}
