#include <algorithm>

#include "model/branch_repair.h"
#include "tests/model/fixture.h"

namespace {

void Link(CNode* above, CNode* below) {
  above->m_succ = below;
  below->m_pred = above;
}

void LinkRow(const std::vector<CNode*>& row) {
  for (size_t i = 0; i + 1 < row.size(); ++i) {
    row[i]->m_right = row[i + 1];
    row[i + 1]->m_left = row[i];
  }
}

}  // namespace

// S1 above an alternative branch; column i holds T(10+i) S(10+i) T(20+i)
// and arrives at end arrival[i] of a row of `ends` ends (-1: a chain end
// closes the column); S2 T2 and a chain end below the branch.
class ImportCheckTest : public ModelTest {
 protected:
  CTakroNet* Build(const std::vector<int>& arrival, int ends) {
    CStep* s1;
    CTakroNet* chain = NewChain(&s1, 1);
    steps = {s1};
    std::vector<CNode*> begins, endRow;
    for (size_t i = 0; i < arrival.size(); ++i)
      begins.push_back(Block()->Create<CAltBranchBegin>(&doc, nullptr, nullptr, nullptr, nullptr));
    for (int i = 0; i < ends; ++i) endRow.push_back(Block()->Create<CAltBranchEnd>(&doc, nullptr, nullptr));
    LinkRow(begins);
    LinkRow(endRow);
    Link(s1, begins[0]);
    for (size_t i = 0; i < arrival.size(); ++i) {
      int n = static_cast<int>(i);
      auto* ta = Block()->Create<CTransition>(&doc, nullptr, nullptr, 10 + n);
      auto* s = Block()->Create<CStep>(&doc, nullptr, nullptr, 10 + n);
      auto* tb = Block()->Create<CTransition>(&doc, nullptr, nullptr, 20 + n);
      Link(begins[i], ta);
      Link(ta, s);
      Link(s, tb);
      if (arrival[i] >= 0)
        Link(tb, endRow[arrival[i]]);
      else
        Link(tb, Block()->Create<CPitTransition>(&doc, nullptr));
      steps.push_back(s);
      transitions.push_back(ta);
      transitions.push_back(tb);
      lasts.push_back(tb);
    }
    auto* s2 = Block()->Create<CStep>(&doc, nullptr, nullptr, 2);
    auto* t2 = Block()->Create<CTransition>(&doc, nullptr, nullptr, 2);
    Link(endRow[0], s2);
    Link(s2, t2);
    Link(t2, Block()->Create<CPitTransition>(&doc, nullptr));
    steps.push_back(s2);
    transitions.push_back(t2);
    return chain;
  }

  std::vector<CNode*> steps, transitions, lasts;
};

TEST_F(ImportCheckTest, BranchRepairPutsColumnsInOrderOrReports7115) {
  struct Case {
    const char* name;
    std::vector<int> arrival;
    int ends;
    int msg;
    const char* walk;  // after the repair, when it succeeds
  };
  const Case cases[] = {
      {"in order", {0, 1}, 2, 0, "S1 AB T10 S10 T20 AE AB T11 S11 T21 AE S2 T2 END"},
      {"two crossed", {1, 0}, 2, 0, "S1 AB T10 S10 T20 AE AB T11 S11 T21 AE S2 T2 END"},
      {"three reversed", {2, 1, 0}, 3, 0,
       "S1 AB T10 S10 T20 AE AB T11 S11 T21 AE AB T12 S12 T22 AE S2 T2 END"},
      {"three rotated", {1, 2, 0}, 3, 0,
       "S1 AB T10 S10 T20 AE AB T11 S11 T21 AE AB T12 S12 T22 AE S2 T2 END"},
      {"column ending in a chain end", {0, -1}, 1, 0, "S1 AB T10 S10 T20 AE AB T11 S11 T21 END S2 T2 END"},
      {"end no column reaches", {0, 1}, 3, 7115, ""},
      {"begin without neighbour", {0}, 1, 7115, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    steps.clear();
    transitions.clear();
    lasts.clear();
    CTakroNet* chain = Build(c.arrival, c.ends);
    size_t before = Block()->GetImportMessages().size();
    EXPECT_EQ(c.msg, chain->CheckImported(steps, transitions));
    if (c.msg == 0) {
      if (*c.walk) {
        EXPECT_EQ(c.walk, Describe(Walk(chain)));
      }
      EXPECT_TRUE(steps.empty());
      EXPECT_TRUE(transitions.empty());
      // Every arriving column reaches the end in its own position.
      CNode* end = nullptr;
      for (CNode* last : lasts) {
        if (!last->m_succ->IsBranchEnd()) continue;
        EXPECT_EQ(end ? end->m_right : nullptr, end ? last->m_succ : last->m_succ->m_left);
        EXPECT_EQ(last, last->m_succ->m_pred);
        end = last->m_succ;
      }
      EXPECT_EQ(before, Block()->GetImportMessages().size());
    } else {
      ASSERT_EQ(before + 1, Block()->GetImportMessages().size());
      const CImportMessage& m = Block()->GetImportMessages().back();
      EXPECT_EQ(c.msg, m.number);
      EXPECT_EQ(0, m.value);
      EXPECT_EQ(100, m.kind);
    }
  }
}

TEST_F(ImportCheckTest, NodesTheImportDidNotCreateAreReported) {
  struct Case {
    const char* name;
    int dropStep;   // number of a step missing from the import, 0 none
    int dropTrans;  // likewise for a transition
    int msg, value, kind;
  };
  const Case cases[] = {
      {"all imported", 0, 0, 0, 0, 0},
      {"foreign step", 11, 0, 7101, 11, 200},
      {"foreign transition", 0, 21, 7102, 21, 300},
      {"step found first in the walk", 2, 20, 7102, 20, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTakroNet* chain = Build({0, 1}, 2);
    auto drop = [](std::vector<CNode*>& v, int number) {
      v.erase(std::remove_if(v.begin(), v.end(), [&](CNode* n) { return n->GetNumber() == number; }), v.end());
    };
    if (c.dropStep) drop(steps, c.dropStep);
    if (c.dropTrans) drop(transitions, c.dropTrans);
    size_t before = Block()->GetImportMessages().size();
    EXPECT_EQ(c.msg, chain->CheckImported(steps, transitions));
    if (c.msg) {
      ASSERT_EQ(before + 1, Block()->GetImportMessages().size());
      const CImportMessage& m = Block()->GetImportMessages().back();
      EXPECT_EQ(c.value, m.value);
      EXPECT_EQ(c.kind, m.kind);
    }
    steps.clear();
    transitions.clear();
    lasts.clear();
  }
}

TEST_F(ImportCheckTest, EmptyImportArraysReportTheFirstStep) {
  CTakroNet* chain = Build({0, 1}, 2);
  std::vector<CNode*> none;
  EXPECT_EQ(7101, chain->CheckImported(none, transitions));
  EXPECT_EQ(1, Block()->GetImportMessages().back().value);
}
