#include "model/branch_repair.h"
#include "tests/model/fixture.h"

namespace {

void Link(CNode* above, CNode* below) {
  above->m_succ = below;
  below->m_pred = above;
}

void Row(CNode* left, CNode* right) {
  left->m_right = right;
  right->m_left = left;
}

}  // namespace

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
    Row(b0, b1);
    Row(n0, n1);
    Row(i0, i1);
    Row(o0, o1);
    Link(s1, b0);
    Link(b0, n0);
    Link(i0, o0);
    auto* s2 = Block()->Create<CStep>(&doc, nullptr, nullptr, 2);
    auto* t9 = Block()->Create<CTransition>(&doc, nullptr, nullptr, 9);
    Link(o0, s2);
    Link(s2, t9);
    Link(t9, Block()->Create<CPitTransition>(&doc, nullptr));
    CNode* tops[3] = {n0, n1, b1};
    for (int i = 0; i < 3; ++i) {
      auto* t = Block()->Create<CTransition>(&doc, nullptr, nullptr, i + 1);
      Link(tops[i], t);
      std::string e = arrive[i];
      Link(t, e == "I0" ? i0 : e == "I1" ? i1 : o1);
    }
    return chain;
  }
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
      // Crossed between the inner and the outer row: the swap at the outer
      // begins cannot sort them, and the repair gives up.
      {"inner right column and outer right column crossed", {"I0", "O1", "I1"}, 7115, ""},
      {"inner columns crossed", {"I1", "I0", "O1"}, 0, ordered},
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
