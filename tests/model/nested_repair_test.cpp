#include <algorithm>
#include <string>
#include <vector>

#include "model/branch_repair.h"
#include "tests/model/fixture.h"

namespace nested_repair_test {

void Link(CNode* above, CNode* below) {
  above->m_succ = below;
  below->m_pred = above;
}

void PairRow(CNode* left, CNode* right) {
  left->m_right = right;
  right->m_left = left;
}

// S1 above an outer alternative row B0|B1; B0 opens an inner row N0|N1 at
// once. N0 holds T1, N1 holds T2, B1 holds T3. The inner ends I0|I1 lead into
// the outer end O0 of the row O0|O1, and S2 T9 and a chain end follow.
// `arrive` names the ends that T1, T2 and T3 reach ("I0", "I1", "O1").
class NestedRepairTest : public ModelTest {
 protected:
  CTakroNet* Build(const char* const arrive[3]) {
    CStep* s1;
    CTakroNet* chain = NewChain(&s1, 1);
    auto begin = [&] { return Block()->Create<CAltBranchBegin>(&doc, nullptr, nullptr, nullptr, nullptr); };
    auto end = [&] { return Block()->Create<CAltBranchEnd>(&doc, nullptr, nullptr); };
    CNode *b0 = begin(), *b1 = begin(), *n0 = begin(), *n1 = begin();
    CNode *i0 = end(), *i1 = end(), *o0 = end(), *o1 = end();
    PairRow(b0, b1);
    PairRow(n0, n1);
    PairRow(i0, i1);
    PairRow(o0, o1);
    Link(s1, b0);
    Link(b0, n0);
    Link(i0, o0);
    auto* s2 = Block()->Create<CStep>(&doc, nullptr, nullptr, 2);
    auto* t9 = Block()->Create<CTransition>(&doc, nullptr, nullptr, 9);
    Link(o0, s2);
    Link(s2, t9);
    Link(t9, Block()->Create<CPitTransition>(&doc, nullptr));
    steps = {s1, s2};
    transitions = {t9};
    CNode* tops[3] = {n0, n1, b1};
    for (int i = 0; i < 3; ++i) {
      auto* t = Block()->Create<CTransition>(&doc, nullptr, nullptr, i + 1);
      transitions.push_back(t);
      Link(tops[i], t);
      std::string e = arrive[i];
      Link(t, e == "I0" ? i0 : e == "I1" ? i1 : o1);
    }
    return chain;
  }

  std::vector<CNode*> steps, transitions;
};

TEST_F(NestedRepairTest, ColumnsBelowTwoBeginRowsAreSortedOrReported) {
  struct Case {
    const char* name;
    const char* arrive[3];
    int msg;
    const char* walk;
  };
  const char* ordered = "S1 AB AB T1 AE AB T2 AE AE AB T3 AE S2 T9 END";
  const Case cases[] = {
      {"in order", {"I0", "I1", "O1"}, 0, ordered},
      {"inner columns crossed", {"I1", "I0", "O1"}, 0, ordered},
      {"inner right column and outer right column crossed", {"I0", "O1", "I1"}, 0,
       "S1 AB AB T1 AE AB T3 AE AE AB T2 AE S2 T9 END"},
      {"inner left column and outer right column crossed", {"O1", "I1", "I0"}, 0,
       "S1 AB AB T3 AE AB T2 AE AE AB T1 AE S2 T9 END"},
      {"all three crossed, outer column at the inner row's first end", {"I1", "O1", "I0"}, 0,
       "S1 AB AB T1 AE AB T3 AE AE AB T2 AE S2 T9 END"},
      {"all three crossed, first inner column at the outer row", {"O1", "I0", "I1"}, 0,
       "S1 AB AB T3 AE AB T2 AE AE AB T1 AE S2 T9 END"},
      {"two columns at one end", {"I0", "I0", "O1"}, 7115, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTakroNet* chain = Build(c.arrive);
    CBranchRepair repair(chain->GetHead(), 0);
    EXPECT_EQ(c.msg, repair.Run());
    if (c.msg == 0) {
      EXPECT_EQ(c.walk, Describe(Walk(chain)));
      // Every link is mirrored after the swaps.
      for (CNode* n : Walk(chain)) {
        if (n->m_succ) {
          EXPECT_EQ(n, n->m_succ->m_pred);
        }
        if (n->m_right) {
          EXPECT_EQ(n, n->m_right->m_left);
        }
      }
    }
  }
}

// The import check reaches the repair as well: the crossed columns are put
// in place and no import message is recorded.
TEST_F(NestedRepairTest, TheImportCheckRepairsCrossedRows) {
  struct Case {
    const char* arrive[3];
    const char* walk;
  };
  const Case cases[] = {
      {{"I0", "O1", "I1"}, "S1 AB AB T1 AE AB T3 AE AE AB T2 AE S2 T9 END"},
      {{"O1", "I0", "I1"}, "S1 AB AB T3 AE AB T2 AE AE AB T1 AE S2 T9 END"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.walk);
    CTakroNet* chain = Build(c.arrive);
    const size_t before = Block()->GetImportMessages().size();
    EXPECT_EQ(0, chain->CheckImported(steps, transitions));
    EXPECT_EQ(before, Block()->GetImportMessages().size());
    EXPECT_EQ(c.walk, Describe(Walk(chain)));
  }
}

// Follows a column down; every row of begins must have its columns arrive,
// left to right, at one row of ends. Answers the end the column reaches
// (nullptr at the bottom of the chain) and sets `valid` to false on a fault.
CNode* CheckNesting(CNode* n, bool& valid) {
  while (n && valid) {
    if (n->IsBranchEnd()) return n;
    if (!n->IsBranchBegin()) {
      n = n->m_succ;
      continue;
    }
    CNode* leftmost = nullptr;
    CNode* expected = nullptr;
    for (CNode* b = n; b && valid; b = b->m_right) {
      CNode* end = CheckNesting(b->m_succ, valid);
      valid = valid && end && (leftmost ? end == expected : !end->m_left);
      if (!leftmost) leftmost = end;
      expected = end ? end->m_right : nullptr;
    }
    valid = valid && !expected;
    n = valid ? leftmost->m_succ : nullptr;
  }
  return nullptr;
}

bool NestingValid(CNode* head) {
  bool valid = true;
  return !CheckNesting(head, valid) && valid;
}

// Exhaustive over small charts: an outer row of two or three columns, a
// nested row of two at the top of one of them, the nested ends leading into
// any outer end, and the columns arriving at the free ends in every order.
// Each of them can be put in order: the repair sorts the ends within their
// rows, and a column that arrives at the row of another branch trades
// places at the begins with a column of that branch that arrives in its
// row. The repaired chart is valid and keeps every column.
TEST_F(ModelTest, EveryCrossingOfTwoNestedRowsIsRepaired) {
  int movedAtBegins = 0;  // repairs that moved columns at a row of begins
  for (bool sim : {false, true})
    for (int outer = 2; outer <= 3; ++outer)
      for (int nest = 0; nest < outer; ++nest)
        for (int target = 0; target < outer; ++target) {
          const int columns = outer + 1;
          std::vector<int> arrive(columns);
          for (int i = 0; i < columns; ++i) arrive[i] = i;
          do {
            CTestDoc d;
            SetActiveModelDoc(&d);
            CBlock* bl = d.GetBlock();
            auto begin = [&]() -> CNode* {
              if (sim) return bl->Create<CSimBranchBegin>(&d, nullptr, nullptr, nullptr, nullptr);
              return bl->Create<CAltBranchBegin>(&d, nullptr, nullptr, nullptr, nullptr);
            };
            auto end = [&]() -> CNode* {
              if (sim) return bl->Create<CSimBranchEnd>(&d, nullptr, nullptr);
              return bl->Create<CAltBranchEnd>(&d, nullptr, nullptr);
            };
            auto element = [&](int n, bool step) -> CNode* {
              if (step) return bl->Create<CStep>(&d, nullptr, nullptr, n);
              return bl->Create<CTransition>(&d, nullptr, nullptr, n);
            };
            CNode* s1 = element(1, true);
            CTakroNet* chain = bl->AddChain(s1);
            CNode* top = s1;
            if (sim) {
              top = element(90, false);
              Link(s1, top);
            }
            std::vector<CNode*> outerBegins, outerEnds, innerBegins{begin(), begin()}, innerEnds{end(), end()};
            for (int i = 0; i < outer; ++i) {
              outerBegins.push_back(begin());
              outerEnds.push_back(end());
              if (i) {
                PairRow(outerBegins[i - 1], outerBegins[i]);
                PairRow(outerEnds[i - 1], outerEnds[i]);
              }
            }
            PairRow(innerBegins[0], innerBegins[1]);
            PairRow(innerEnds[0], innerEnds[1]);
            Link(top, outerBegins[0]);
            Link(outerBegins[nest], innerBegins[0]);
            Link(innerEnds[0], outerEnds[target]);
            Link(outerEnds[0], element(2, !sim));
            std::vector<CNode*> tops, ends = innerEnds;
            for (int i = 0; i < outer; ++i) {
              if (i != nest) tops.push_back(outerBegins[i]);
              if (i != target) ends.push_back(outerEnds[i]);
            }
            tops.insert(tops.end(), innerBegins.begin(), innerBegins.end());
            for (int c = 0; c < columns; ++c) {
              CNode* col = element(10 + c, sim);
              Link(tops[c], col);
              Link(col, ends[arrive[c]]);
            }
            std::vector<CNode*> heads;
            for (CNode* b : outerBegins) heads.push_back(b->m_succ);
            for (CNode* b : innerBegins) heads.push_back(b->m_succ);

            std::string trace = std::string(sim ? "sim" : "alt") + " outer " + std::to_string(outer) + " nest " +
                                std::to_string(nest) + " target " + std::to_string(target) + " arrive";
            for (int a : arrive) trace += " " + std::to_string(a);
            SCOPED_TRACE(trace);
            CBranchRepair repair(chain->GetHead(), 0);
            ASSERT_EQ(0, repair.Run());
            EXPECT_TRUE(NestingValid(s1));
            // Columns trade places, none is lost or split.
            std::vector<CNode*> after;
            for (CNode* b : outerBegins) after.push_back(b->m_succ);
            for (CNode* b : innerBegins) after.push_back(b->m_succ);
            if (after != heads) ++movedAtBegins;
            std::sort(after.begin(), after.end());
            std::sort(heads.begin(), heads.end());
            EXPECT_EQ(after, heads);
          } while (std::next_permutation(arrive.begin(), arrive.end()));
        }
  EXPECT_GT(movedAtBegins, 0);
}

}  // namespace nested_repair_test
