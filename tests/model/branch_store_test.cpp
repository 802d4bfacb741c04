/*
 * Checks how branch rows and transition links are built over a flat list of unconnected steps and
 * transitions. The fixture fills that list, and a recording sink notes each object that gets
 * registered. One test runs a table of cases through four kinds of store and inspects the pointers
 * between the new row and the nodes it joins. The other runs link records in the order above,
 * below, jump, then follows the pointers from node to node. Both compare the sink with the tail of
 * the list, so new nodes must reach both in the same order.
 */
#include <memory>

#include "model/branch_store.h"
#include "tests/model/fixture.h"

namespace {

// Keeps raw pointers in call order and deletes nothing, so a test can compare both the identity
// and the sequence of registrations.
class Sink : public CStructureSink {
 public:
  void Register(CLObject* obj) override { got.push_back(obj); }
  std::vector<CLObject*> got;
};

}  // namespace

// Loose steps S1..S3 and transitions T1..T3, as the reader leaves them
// before the stores are built.
class BranchStoreTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    for (int i = 1; i <= 3; ++i) {
      // Steps and transitions alternate and share numbers, giving S1, T1, S2, T2, S3, T3 at
      // indices 0 to 5.
      nodes.push_back(Block()->Create<CStep>(&doc, nullptr, nullptr, i));
      nodes.push_back(Block()->Create<CTransition>(&doc, nullptr, nullptr, i));
    }
  }
  // Needs the type as well as the number, because step 2 and transition 2 both exist. The first
  // match wins, and an unknown pair gives null.
  CNode* Node(int type, int number) {
    for (CLObject* o : nodes)
      if (o->GetType() == type && static_cast<CNode*>(o)->GetNumber() == number) return static_cast<CNode*>(o);
    return nullptr;
  }
  std::vector<CLObject*> nodes;
  Sink sink;
};

TEST_F(BranchStoreTest, EachStoreBuildsItsRowOrNothing) {
  struct Case {
    const char* name;
    int store;  // 0 sim begin, 1 alt begin, 2 sim end, 3 alt end
    std::vector<int> numbers;
    bool prelinked;  // the first named node already has the store's link
    bool built;
  };
  const Case cases[] = {
      {"sim begins above two steps", 0, {2, 1}, false, true},
      {"alt begins above three transitions", 1, {1, 2, 3}, false, true},
      {"sim ends below two steps", 2, {3, 1}, false, true},
      {"alt ends below two transitions", 3, {1, 3}, false, true},
      {"one node only", 0, {1}, false, false},
      {"unknown number", 1, {1, 9}, false, false},
      {"same node twice", 3, {2, 2}, false, false},
      {"begin above a linked step", 0, {1, 2}, true, false},
      {"end below a linked transition", 3, {1, 2}, true, false},
  };
  // Both arrays are indexed by Case::store: the sim stores join steps and the alt stores join
  // transitions.
  const int types[] = {kTypeStep, kTypeTransition, kTypeStep, kTypeTransition};
  const int rowTypes[] = {kTypeSimBegin, kTypeAltBegin, kTypeSimEnd, kTypeAltEnd};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp appends, so without this clear Node would keep finding the previous case's already
    // linked nodes.
    nodes.clear();
    sink.got.clear();
    SetUp();
    std::unique_ptr<CBranchStore> store;
    switch (c.store) {
      case 0: store = std::make_unique<CSimBranchBeginStore>(); break;
      case 1: store = std::make_unique<CAltBranchBeginStore>(); break;
      case 2: store = std::make_unique<CSimBranchEndStore>(); break;
      default: store = std::make_unique<CAltBranchEndStore>(); break;
    }
    for (int n : c.numbers) store->AddNumber(n);
    EXPECT_EQ(c.numbers, store->GetNumbers());
    bool begins = c.store < 2;
    // The first number in each case must name an existing node, since this pointer is dereferenced
    // later without a null check.
    CNode* first = Node(types[c.store], c.numbers[0]);
    // Step 50 stays out of the list, so it changes neither the size taken below nor what Build can
    // find by number.
    CNode* other = Block()->Create<CStep>(&doc, nullptr, nullptr, 50);
    if (c.prelinked) {
      if (begins) {
        first->m_pred = other;
      } else {
        first->m_succ = other;
      }
    }
    size_t before = nodes.size();
    EXPECT_EQ(c.built ? TRUE : FALSE, store->Build(&sink, nodes));
    if (!c.built) {
      EXPECT_EQ(before, nodes.size());
      EXPECT_TRUE(sink.got.empty());
      // A refused build must leave the link as it was: still step 50 when prelinked, otherwise
      // null.
      EXPECT_EQ(c.prelinked ? other : nullptr, begins ? first->m_pred : first->m_succ);
      continue;
    }
    // The new row follows the stored order from left to right.
    ASSERT_EQ(before + c.numbers.size(), nodes.size());
    EXPECT_EQ(std::vector<CLObject*>(nodes.begin() + before, nodes.end()), sink.got);
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      // For numbers {2, 1}, index 6 joins S2 with no left neighbour, and index 7 joins S1 with no
      // right neighbour.
      auto* row = static_cast<CNode*>(nodes[before + i]);
      CNode* joined = Node(types[c.store], c.numbers[i]);
      EXPECT_EQ(rowTypes[c.store], row->GetType());
      EXPECT_EQ(i == 0 ? nullptr : nodes[before + i - 1], static_cast<CLObject*>(row->m_left));
      EXPECT_EQ(i + 1 == c.numbers.size() ? nullptr : nodes[before + i + 1], static_cast<CLObject*>(row->m_right));
      // A begin row sits above its nodes, so it takes their m_pred; an end row sits below and
      // takes their m_succ.
      if (begins) {
        EXPECT_EQ(joined, row->m_succ);
        EXPECT_EQ(row, joined->m_pred);
      } else {
        EXPECT_EQ(joined, row->m_pred);
        EXPECT_EQ(row, joined->m_succ);
      }
    }
  }
}

TEST_F(BranchStoreTest, LinkRecordsJoinTransitionsAndJumps) {
  // T1 below S1 and S2, above S3; T2 below S3 jumps to S1.
  CTransLinkRecord r1{static_cast<CTransition*>(Node(kTypeTransition, 1)), {1, 2}, {3}, -1};
  // The fields are the transition, the step numbers above, the step numbers below and the jump
  // target, where -1 means no jump. The empty list below must still return 0.
  CTransLinkRecord r2{static_cast<CTransition*>(Node(kTypeTransition, 2)), {3}, {}, 1};
  CStep* s1;
  NewChain(&s1, 90);  // the block needs a chain for the head mark
  EXPECT_EQ(0, r1.LinkAbove(&sink, nodes));
  EXPECT_EQ(0, r1.LinkBelow(&sink, nodes));
  EXPECT_EQ(0, r2.LinkAbove(&sink, nodes));
  EXPECT_EQ(0, r2.LinkBelow(&sink, nodes));
  EXPECT_EQ(0, r1.LinkJump(&sink, nodes));  // no target: nothing
  EXPECT_EQ(0, r2.LinkJump(&sink, nodes));
  // The first six entries come from SetUp; everything after them was added by the link calls.
  EXPECT_EQ(sink.got, std::vector<CLObject*>(nodes.begin() + 6, nodes.end()));

  CNode* t1 = Node(kTypeTransition, 1);
  CNode* t2 = Node(kTypeTransition, 2);
  CNode* end = t1->m_pred;
  ASSERT_NE(nullptr, end);
  EXPECT_EQ(kTypeSimEnd, end->GetType());
  // A single step below is linked directly, with no branch row between, unlike the two steps above
  // T1.
  EXPECT_EQ(Node(kTypeStep, 3), t1->m_succ);
  EXPECT_EQ(t2, Node(kTypeStep, 3)->m_succ);
  ASSERT_NE(nullptr, t2->m_succ);
  EXPECT_EQ(kTypeJump, t2->m_succ->GetType());
  CNode* dest = Node(kTypeStep, 1)->m_pred;
  ASSERT_NE(nullptr, dest);
  EXPECT_EQ(kTypeDestOfJump, dest->GetType());
  // The jump and its destination mark are also tied sideways, through the jump's m_right.
  EXPECT_EQ(dest, t2->m_succ->m_right);

  // A step number that is not in the list links nothing.
  CTransLinkRecord bad{static_cast<CTransition*>(Node(kTypeTransition, 3)), {7}, {}, 8};
  size_t before = nodes.size();
  // Steps 7 and 8 are both absent, so each call must return 7115 without adding a node or touching
  // T3.
  EXPECT_EQ(7115, bad.LinkAbove(&sink, nodes));
  EXPECT_EQ(7115, bad.LinkJump(&sink, nodes));
  EXPECT_EQ(before, nodes.size());
  EXPECT_EQ(nullptr, Node(kTypeTransition, 3)->m_pred);
  EXPECT_EQ(nullptr, Node(kTypeTransition, 3)->m_succ);
}
