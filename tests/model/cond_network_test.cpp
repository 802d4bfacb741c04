// Conditions in their compiler-interface form: expression trees built into
// networks, networks read back as condition texts with element numbers,
// the walk over nested groups, copies and their limits, and the visitors.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/cond_network.h"
#include "model/kop.h"
#include "model/lobject_iterator.h"
#include "model/step.h"
#include "model/transition.h"
#include "tests/model/kop_support.h"

namespace cond_network_test {

// A tree written compactly: a kind, a text and children.
struct T {
  // One of the kTree constants. On the child that Cmp adds it carries a data type such as
  // kTreeSint instead of an operator or contact kind.
  int kind;
  std::string text;
  std::vector<T> kids;
};
T C(const std::string& operand) { return {kTreeNop, operand, {}}; }
T N(const std::string& operand) { return {kTreeNot, operand, {}}; }
T And(std::vector<T> kids) { return {kTreeAnd, {}, std::move(kids)}; }
T Or(std::vector<T> kids) { return {kTreeOr, {}, std::move(kids)}; }
T Nand(std::vector<T> kids) { return {kTreeNand, {}, std::move(kids)}; }
T Nor(std::vector<T> kids) { return {kTreeNor, {}, std::move(kids)}; }
// The left operand is the text of the comparison node itself; the right operand is its only child,
// whose kind gives the data type. Cmp(kTreeGr, "MW10", kTreeSint, "MW12") thus has one child
// although it stands for a single element, so code that counts leaves has to stop at comparison
// kinds and not go by missing children.
T Cmp(int kind, const std::string& left, int type, const std::string& right) {
  return {kind, left, {{type, right, {}}}};
}

// Copies the members depth first, in order, so the operands later appear in the text in the order
// they were written in the test.
void AddKids(CKopTreeNode& node, const T& t) {
  for (const T& k : t.kids) {
    CKopTreeNode* child = node.AddChild(k.kind);
    child->text = k.text;
    AddKids(*child, k);
  }
}

// The root has no parent to be added to, so its kind and text are set by hand; AddKids does the
// same for everything below it.
std::unique_ptr<CKopTreeNode> Tree(const T& t) {
  auto root = std::make_unique<CKopTreeNode>();
  root->kind = t.kind;
  root->text = t.text;
  AddKids(*root, t);
  return root;
}

class CondNetworkTest : public KopDocTest {
 protected:
  // The tree built into the condition the way the condition-text callback
  // does it.
  void Build(CKop& kop, const T& tree) {
    // The tree is normalised before the builder gets it, which moves negation down to the contacts
    // and comparisons: Nand of A and B arrives as NOT A or NOT B. A failed ASSERT leaves only this
    // helper, so the calling test goes on with whatever the condition then holds.
    std::unique_ptr<CKopTreeNode> root = Tree(tree);
    NormalizeKopTree(*root);
    CKopNetworkBuilder builder;
    ASSERT_TRUE(builder.BuildFromTree(kop, *root));
  }
  // The text with element numbers as after a compile: the compile run's
  // copy writes the walk positions into the condition's records.
  std::string Numbered(CKop& kop, LONG* highest = nullptr) {
    // The copy in `run` is thrown away. What counts is its side effect on `kop`, whose records get
    // the positions that GetCompifText then writes as @1, @2 and so on.
    CKop run(&doc);
    EXPECT_EQ(0, run.CopyCompifChecked(kop));
    LONG top = 0;
    std::string text = kop.GetCompifText(top);
    if (highest) *highest = top;
    return text;
  }
  // Operand texts of the records in list order.
  static std::vector<std::string> Operands(const CKop& kop) {
    // A comparison box has both operands on one record and appears as "left|right". The end record
    // has none and appears as an empty string, so the result is one longer than the number of
    // contacts and boxes.
    std::vector<std::string> out;
    for (const auto& r : kop.GetRecords()) out.push_back(r->operand[0] + (r->operand[1].empty() ? "" : "|" + r->operand[1]));
    return out;
  }
};

// In the expected texts a member of a series gets a second pair of brackets and a member of a
// parallel group does not. Numbers start at 1 and follow the text order. The placeholder #1# is
// written without a number but still uses one up, so the B after it is @2, while the empty operand
// #3# is numbered like a contact. The operand 5 does not have the shape of an operand and is
// therefore written as #"5"#.
TEST_F(CondNetworkTest, TreesBuildIntoNetworksThatReadBackAsNumberedTexts) {
  const struct {
    const char* name;
    T tree;
    const char* text;
  } cases[] = {
      {"one contact", C("M1.0"), "(M1.0@1 ) "},
      {"series", And({C("A"), C("B")}), "((A@1 ) )  AND ((B@2 ) )"},
      {"parallel", Or({C("A"), C("B"), C("C")}), "(A@1 )   OR (B@2 )   OR (C@3 ) "},
      {"parallel in series", And({Or({C("A"), C("B")}), C("C")}), "((A@1 )   OR (B@2 ) )  AND ((C@3 ) )"},
      {"series in parallel", Or({And({C("A"), C("B")}), C("C")}), "((A@1 ) )  AND ((B@2 ) )  OR (C@3 ) "},
      {"negated contact", N("E0.1"), "(NOT E0.1@1 ) "},
      {"negated AND: negated contacts in parallel", Nand({C("A"), C("B")}), "(NOT A@1 )   OR (NOT B@2 ) "},
      {"negated OR: negated contacts in series", Nor({C("A"), C("B")}), "((NOT A@1 ) )  AND ((NOT B@2 ) )"},
      {"negation pushed through a nested group", Nand({C("A"), Or({C("B"), C("C")})}),
       "(NOT A@1 )   OR ((NOT B@2 ) )  AND ((NOT C@3 ) )"},
      {"negated comparison", Nand({Cmp(kTreeGr, "MW10", kTreeSint, "MW12")}), "(MW10 <=I @1 MW12)"},
      {"comparison of REAL", Cmp(kTreeNeq, "MD4", kTreeReal, "MD8"), "(MD4 <>R @1 MD8)"},
      {"comparison of DINT in series", And({C("A"), Cmp(kTreeGreq, "MD4", kTreeDint, "L#5")}),
       "((A@1 ) )  AND ((MD4 >=D @2 L#5))"},
      {"quoted operand", C("5"), "(#\"5\"#@1 ) "},
      {"empty operand", C("#3#"), "(#3#@1 ) "},
      {"placeholder", And({C("#1#"), C("B")}), "((#1#) )  AND ((B@2 ) )"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case gets its own condition, so no records or numbers of the case before can show in
    // the text.
    CKop kop(&doc);
    Build(kop, k.tree);
    EXPECT_EQ(k.text, Numbered(kop));
  }
}

// The box type depends on the operator and on the data type of the right operand together: > gives
// 96 and < gives 97 for kTreeSint, while <> gives 104 for kTreeReal and >= gives 112 for
// kTreeDint.
TEST_F(CondNetworkTest, ComparisonBoxTypesFollowOperatorAndDataType) {
  const struct {
    int kind, typeKind;
    SHORT boxType;
  } cases[] = {{kTreeGr, kTreeSint, 96},  {kTreeKl, kTreeSint, 97},   {kTreeNeq, kTreeReal, 104},
               {kTreeEq, kTreeReal, 105}, {kTreeGreq, kTreeDint, 112}, {kTreeKleq, kTreeDint, 113}};
  for (const auto& k : cases) {
    CKop kop(&doc);
    Build(kop, Cmp(k.kind, "L", k.typeKind, "R"));
    // One box and the end record: the right operand gets no record of its own. This has to be an
    // ASSERT because the lines below dereference front() and back().
    ASSERT_EQ(2u, kop.GetRecords().size());
    const CKopOpInfo& box = *kop.GetRecords().front();
    EXPECT_EQ(k.boxType, box.type) << k.kind;
    EXPECT_EQ("L", box.operand[0]);
    EXPECT_EQ("R", box.operand[1]);
    EXPECT_EQ(kKopOpEnd, kop.GetRecords().back()->type);
  }
}

TEST_F(CondNetworkTest, WalkReportsGroupsBranchesAndElements) {
  CKop kop(&doc);
  // (a | (b | c) d) e
  Build(kop, And({Or({C("a"), And({Or({C("b"), C("c")}), C("d")})}), C("e")}));
  CKopNetWalk walk(kop.GetNetwork());
  std::vector<int> codes;
  std::string order;
  // Next returns 0 when the walk is over. The limit of 64 codes turns a walk that never ends into
  // a failed comparison instead of a hanging test.
  for (int code = walk.Next(); code != 0 && codes.size() < 64; code = walk.Next()) {
    codes.push_back(code);
    // Code 10 is reported once for each contact, and the walk's current element then leads to its
    // record. An element without a record is passed over here and shows up as a missing letter in
    // `order`.
    if (code == 10)
      if (CKopOpInfo* r = kop.FindRecord(walk.Element())) order += r->operand[0];
  }
  // Read along the tree: 1 opens the outer group, 10 is a, 4 and 3 lead to the next branch, 1
  // opens the inner group with b, 4 and 3 lead to c, 6 closes it, 10 is d, 6 closes the outer
  // group, 10 is e and 13 ends the walk.
  EXPECT_EQ((std::vector<int>{1, 10, 4, 3, 1, 10, 4, 3, 10, 6, 10, 6, 10, 13}), codes);
  EXPECT_EQ("abcde", order);
  EXPECT_EQ("((a@1 )   OR ((b@2 )   OR (c@3 ) )  AND ((d@4 ) ))  AND ((e@5 ) )", Numbered(kop));
  // Positions count contacts and boxes; the end element comes right after.
  const struct {
    // Counted from 0, unlike the numbers in the text: c is position 2 here and @3 there.
    int n;
    const char* operand;
  } positions[] = {{0, "a"}, {2, "c"}, {4, "e"}};
  for (const auto& p : positions) EXPECT_EQ(p.operand, kop.FindRecord(kop.GetNthElement(p.n))->operand[0]);
  EXPECT_EQ(kKopOpEnd, kop.FindRecord(kop.GetNthElement(5))->type);
  // With five contacts at 0 to 4 and the end at 5, position 6 is past the network and gives 0,
  // which stands for no element.
  EXPECT_EQ(0u, kop.GetNthElement(6));
}

TEST_F(CondNetworkTest, HighestNumberAndMissingRecord) {
  CKop kop(&doc);
  // The comparison takes one number for both its operands, so three members give a highest number
  // of 3.
  Build(kop, Or({C("A"), Cmp(kTreeEq, "MW1", kTreeSint, "MW2"), C("B")}));
  LONG highest = 0;
  EXPECT_EQ("(A@1 )   OR (MW1 ==I @2 MW2)  OR (B@3 ) ", Numbered(kop, &highest));
  EXPECT_EQ(3, highest);
  // A contact without record ends the text there, written as "#3#".
  ASSERT_TRUE(kop.RemoveRecord(kop.GetNthElement(2)));
  // The text is read directly and not through Numbered, since the compile run's copy fails on an
  // element without a record. A and the comparison still show the numbers that the earlier copy
  // wrote into their records.
  EXPECT_EQ("(A@1 )   OR (MW1 ==I @2 MW2)  OR (#3#) ", kop.GetCompifText(highest));
}

TEST_F(CondNetworkTest, CopiesKeepTheirRecordLimits) {
  // 34 contacts in series: a copy keeps the first 33 records, the compile
  // run's copy all of them and the end element's.
  std::vector<T> kids;
  for (int i = 0; i < 34; ++i) kids.push_back(C("M" + std::to_string(i) + ".0"));
  CKop kop(&doc);
  Build(kop, And(kids));
  // Build goes through the limited copy, so of the 35 records needed for 34 contacts and the end,
  // the last two are missing.
  EXPECT_EQ(33u, kop.GetRecords().size());
  CKop source(&doc);
  std::unique_ptr<CKopTreeNode> root = Tree(And(kids));
  NormalizeKopTree(*root);
  // The condition's own BuildFromTree does not cut the list, which makes it the way to get a
  // source that is longer than the limit of the plain copy.
  source.BuildFromTree(root.get());
  ASSERT_EQ(35u, source.GetRecords().size());
  CKop run(&doc);
  EXPECT_EQ(0, run.CopyCompifChecked(source));
  EXPECT_EQ(35u, run.GetRecords().size());
  EXPECT_EQ(Operands(source), Operands(run));
  // Copying a condition onto itself is refused with its own code, -1.
  EXPECT_EQ(-1, run.CopyCompifChecked(run));
  // A walked element without record stops the compile run's copy; the
  // other copy keeps what it placed before it.
  ASSERT_TRUE(source.RemoveRecord(source.GetNthElement(1)));
  // Position 1 is the second contact. Its element is still in the network but has lost its record,
  // so the walk finds nothing to copy for it.
  EXPECT_EQ(static_cast<LONG>(0xFFDE0026u), run.CopyCompifChecked(source));
  CKop plain(&doc);
  plain.CopyCompif(source);
  EXPECT_TRUE(plain.GetRecords().empty()) << "the list ends at the first record of a position not placed";
  // Past the compile run's limit a record cannot be placed: nothing kept.
  for (int i = 34; i < 40; ++i) kids.push_back(C("M" + std::to_string(i) + ".1"));
  CKop large(&doc);
  root = Tree(And(kids));
  // These trees hold plain contacts in one AND, so there is no negation to push down and
  // normalising can be left out.
  large.BuildFromTree(root.get());
  // Forty contacts and the end need 41 records, more than the compile run's copy can place,
  // whereas the 35 above still fit.
  EXPECT_EQ(static_cast<LONG>(0xFFDE0035u), run.CopyCompifChecked(large));
  EXPECT_TRUE(run.GetRecords().empty());
}

// SetCompif hands over both the network and its records. A refused call changes nothing on either
// side: the condition keeps its old network, and `other` can still be handed over afterwards.
TEST_F(CondNetworkTest, TakingOverANetwork) {
  CKop kop(&doc);
  Build(kop, C("A"));
  HBCNET other = nullptr;
  HBCNETELEM start = 0, end = 0;
  ASSERT_EQ(BC_OK, blkcomp_NetCreate(&other, &start, &end));
  EXPECT_EQ(static_cast<LONG>(0xFFDE000Bu), kop.SetCompif(nullptr, std::make_unique<CKopOpInfoList>()));
  EXPECT_EQ(static_cast<LONG>(0xFFDE0004u), kop.SetCompif(other, nullptr));
  // The list still has two records, the contact and the end, so taking one off leaves 1.
  EXPECT_EQ(1u, Operands(kop).size() - 1) << "the old form stays";
  // Even a network without contacts needs a record for its end element, tied to it by the element
  // handle that blkcomp_NetCreate returned.
  auto records = std::make_unique<CKopOpInfoList>();
  records->push_back(std::make_unique<CKopOpInfo>());
  records->back()->type = kKopOpEnd;
  records->back()->element = end;
  // The handle has to be noted before the takeover, since the condition gives out the new one
  // afterwards.
  const HBCNET old = kop.GetNetwork();
  EXPECT_EQ(0, kop.SetCompif(other, std::move(records)));
  EXPECT_EQ(other, kop.GetNetwork());
  // Freeing the old handle a second time is used as a probe: the library reports that there is
  // nothing left to free.
  EXPECT_EQ(BC_E_NOTHING_TO_FREE, blkcomp_NetFree(old)) << "the old network was freed";
  LONG highest = 0;
  EXPECT_EQ("", kop.GetCompifText(highest));
  // An empty text gives a fresh empty network.
  EXPECT_TRUE(kop.ParseToNetwork(" "));
  EXPECT_NE(other, kop.GetNetwork());
  ASSERT_EQ(1u, kop.GetRecords().size());
  EXPECT_EQ(kKopOpEnd, kop.GetRecords().front()->type);
}

TEST_F(CondNetworkTest, BoxesAtTheEndElementAndAtThePlaceholder) {
  // With the cursor on the end record, the box goes in front of the end,
  // which stays with its record.
  CKop kop(&doc);
  BCNETROOT root{};
  ASSERT_EQ(BC_OK, blkcomp_NetGetRoot(kop.GetNetwork(), &root));
  // The cursor is a record and not an element, so the root's end element is first looked up in the
  // record list.
  kop.Compif().cursor = kop.FindRecord(root.end);
  kop.ReplaceByBox(99);
  ASSERT_EQ(2u, kop.GetRecords().size());
  EXPECT_EQ(99, kop.GetRecords().front()->type);
  // The new box now feeds the end element directly, and the end keeps the handle it had before the
  // change.
  EXPECT_EQ(root.end, kop.GetDownstream(kop.GetRecords().front()->element, 0));
  EXPECT_NE(nullptr, kop.FindRecord(root.end));
  // Beside a contact the box replaces it behind; with the cursor flag in
  // front of it. Either way the contact and its record go.
  for (LONG flag : {0, 1}) {
    CKop c(&doc);
    Build(c, And({C("A"), C("B"), C("C")}));
    c.Compif().cursorFlag = flag;
    // Element b is noted before the replacement, because position 1 belongs to the new box
    // afterwards and the old contact could not be found by counting.
    const HBCNETELEM b = c.GetNthElement(1);
    c.Compif().cursor = c.FindRecord(b);
    c.ReplaceByBox(100);
    EXPECT_EQ(nullptr, c.FindRecord(b));
    // With either flag the order is A, box, C, so the positions of the neighbours do not shift.
    EXPECT_EQ(100, c.FindRecord(c.GetNthElement(1))->type);
    EXPECT_EQ("A", c.FindRecord(c.GetNthElement(0))->operand[0]);
    EXPECT_EQ("C", c.FindRecord(c.GetNthElement(2))->operand[0]);
  }
}

TEST_F(CondNetworkTest, NeighboursAndInputIndexes) {
  CKop kop(&doc);
  Build(kop, Or({C("A"), C("B")}));
  const HBCNETELEM a = kop.GetNthElement(0), b = kop.GetNthElement(1);
  // Both branches of the parallel group start at the same element, so going upstream from A or
  // from B gives the same handle, and that element has two downstream neighbours.
  const HBCNETELEM open = kop.GetUpstream(a, 0);
  EXPECT_EQ(open, kop.GetUpstream(b, 0));
  EXPECT_EQ(2, kop.GetDownstreamCount(open));
  // A contact has one upstream neighbour, at index 0; asking for index 1 gives 0 and no error.
  EXPECT_EQ(0u, kop.GetUpstream(a, 1));
  const struct {
    HBCNETELEM element, from;
    // The index counts from 1 and works in both directions: the group's opening element sees A as
    // 1 and B as 2, and A sees the opening element as 1. An element that is no neighbour gives 0.
    SHORT index;
  } cases[] = {{a, open, 1}, {open, a, 1}, {open, b, 2}, {open, open, 0}, {kop.GetDownstream(a, 0), a, 1}};
  for (const auto& k : cases) EXPECT_EQ(k.index, kop.GetInputIndex(k.element, k.from));
}

// Joining works through groups of one member: in Or(And(Or(a, b)), c) the And with its single
// member drops out, its Or then meets the outer Or, and all three contacts end up in one group.
TEST(CondNetworkFlatten, GroupsOfOneKindJoinAndSingleMembersStandAlone) {
  const struct {
    T tree;
    const char* shape;
  } cases[] = {
      {Or({Or({C("a"), C("b")}), C("c")}), "OR(a,b,c)"},
      {And({And({C("a"), And({C("b")})}), C("c")}), "AND(a,b,c)"},
      {Or({And({Or({C("a"), C("b")})}), C("c")}), "OR(a,b,c)"},
      {And({Or({C("a"), C("b")}), C("c")}), "AND(OR(a,b),c)"},
      {Or({And({C("a"), C("b")}), Cmp(kTreeGr, "x", kTreeSint, "y")}), "OR(AND(a,b),x>)"},
  };
  for (const auto& k : cases) {
    std::unique_ptr<CKopTreeNode> root = Tree(k.tree);
    FlattenKopTree(*root);
    std::function<std::string(const CKopTreeNode&)> shape = [&](const CKopTreeNode& n) -> std::string {
      // A comparison is written with its left operand and a ">" whatever its operator, and its
      // child is not visited, because that child is the right operand and not a group member.
      if (n.kind >= kTreeGr && n.kind <= kTreeKleq) return n.text + ">";
      if (n.children.empty()) return n.text;
      std::string out = n.kind == kTreeOr ? "OR(" : "AND(";
      for (size_t i = 0; i < n.children.size(); ++i) {
        out += (i ? "," : "") + shape(*n.children[i]);
        // Members lifted out of a dissolved group have to point to their new parent, not to the
        // group that is gone.
        EXPECT_EQ(&n, n.children[i]->parent);
      }
      return out + ")";
    };
    EXPECT_EQ(k.shape, shape(*root));
  }
}

// Random trees of every kind: built into a network and read back, each
// gives the text of its normalised tree with the operands numbered in text
// order.
T RandomTree(std::mt19937& random, int depth, int& leaf) {
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // One node in three ends early as a leaf, so the depth varies and even the root can be a single
  // contact.
  if (depth == 0 || pick(3) == 0) {
    // The counter is shared by the whole tree and keeps names apart. A comparison draws two
    // numbers: if it starts at 4, M4.0 stays unused, its left operand is MW5 and the next leaf
    // starts at 6.
    const std::string name = "M" + std::to_string(leaf++) + ".0";
    switch (pick(5)) {
      case 0: return N(name);
      case 1: return C("#3#");
      // This relies on the six operators from kTreeGr and the three data types from kTreeReal
      // having consecutive values.
      case 2: return Cmp(kTreeGr + pick(6), "MW" + std::to_string(leaf++), kTreeReal + pick(3), "MW2");
      default: return C(name);
    }
  }
  // The contact kinds kTreeNop and kTreeNot are in the list as well, so nodes of these kinds with
  // children are also put through normalisation.
  static constexpr int inner[6] = {kTreeAnd, kTreeOr, kTreeNand, kTreeNor, kTreeNop, kTreeNot};
  T node{inner[pick(6)], {}, {}};
  // One to three members: groups with a single member come up too, which flattening has to
  // dissolve.
  const int count = 1 + pick(3);
  for (int i = 0; i < count; ++i) node.kids.push_back(RandomTree(random, depth - 1, leaf));
  return node;
}

// Makes the numbering that a compile would give, without a network: one record for each leaf in
// text order, with positions from 0, which KopTreeToText writes as @1 onwards. The map holds bare
// pointers into `records`, so the list has to outlive it.
void NumberLeaves(const CKopTreeNode& node, CKopOpInfoList& records, CKopTreeRecords& numbered) {
  // A comparison has a child but counts as one leaf; going down into it would number its right
  // operand as an element of its own.
  const bool comparison = node.kind >= kTreeGr && node.kind <= kTreeKleq;
  if (comparison || node.children.empty()) {
    records.push_back(std::make_unique<CKopOpInfo>());
    records.back()->position = static_cast<LONG>(records.size()) - 1;
    numbered[&node] = records.back().get();
    return;
  }
  for (const auto& child : node.children) NumberLeaves(*child, records, numbered);
}

TEST_F(CondNetworkTest, RandomTreesReadBackAsTheirNormalisedText) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    int leaf = 0;
    // Depth 3 with at most three members a level gives at most 27 leaves, 28 records with the end.
    // That stays below the 33 records that Build keeps; a greater depth could lose records and
    // fail for that reason alone.
    const T tree = RandomTree(random, 3, leaf);
    std::unique_ptr<CKopTreeNode> expected = Tree(tree);
    NormalizeKopTree(*expected);
    // The network reads back without nested groups of the same kind, so the expected tree is
    // flattened as well, while Build gets the tree as it was drawn.
    FlattenKopTree(*expected);
    CKopOpInfoList records;
    CKopTreeRecords numbered;
    NumberLeaves(*expected, records, numbered);
    LONG highest = 0;
    const std::string text = KopTreeToText(*expected, numbered, TRUE, highest);
    CKop kop(&doc);
    Build(kop, tree);
    LONG read = 0;
    EXPECT_EQ(text, Numbered(kop, &read)) << "seed " << seed;
    EXPECT_EQ(highest, read) << "seed " << seed;
  }
}

// An element id is "@" with digits, with or without a minus sign. An "@" inside quotes belongs to
// the name, and one without digits after it stays as text, as in "A@ OR B@-".
TEST(CondNetworkIds, ElementIdsLeftOutQuotedPartsKept) {
  const struct {
    const char* text;
    const char* without;
  } cases[] = {{"E0.0@-1 AND NOT E0.1@-3", "E0.0 AND NOT E0.1"},
               {"MW10 >I@2 MW12", "MW10 >I MW12"},
               {"#\"a@1\"#@4 OR \"Sym@2\".x@5", "#\"a@1\"# OR \"Sym@2\".x"},
               {"A@ OR B@-", "A@ OR B@-"}};
  for (const auto& k : cases) EXPECT_EQ(k.without, WithoutElementIds(k.text)) << k.text;
}

TEST(CondNetworkShape, OperandsWrittenAsTheyStandOrQuoted) {
  const struct {
    const char* text;
    // TRUE when the operand can be written as it stands. FALSE means it needs the #"..."# form, as
    // the operand 5 does in the network texts above.
    BOOL plain;
  } cases[] = {
      {"M1.0", TRUE},          {"DB10.DBX2.3", TRUE},   {"\"Motor 1\".Run", TRUE}, {"16#FF", TRUE},
      {"#1#", TRUE},           {"#Local_var", TRUE},    {"A[1, 2].B", TRUE},       {"M 1.0", TRUE},
      {"\"Motor\" x", TRUE},   {"5", FALSE},            {"2#0101", FALSE},         {"1.0", FALSE},
      {"", FALSE},             {"   ", FALSE},          {"A__B", FALSE},           {"A_", FALSE},
      {"A#", FALSE},           {"\"open", FALSE},       {"A[x]", FALSE},           {"A[1", FALSE},
      {"A-B", FALSE},          {"M1..0", FALSE},        {"16#FG", FALSE},          {"A.", FALSE},
  };
  for (const auto& k : cases) EXPECT_EQ(k.plain, IsKopOperandShape(k.text)) << "'" << k.text << "'";
}

TEST_F(CondNetworkTest, VisitorsConvertEveryConditionOfABlock) {
  CStep* first = nullptr;
  doc.GetBlock()->AddChain(first = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1));
  CTransition* trans = static_cast<CTransition*>(first->AppendSuccessor());
  trans->SetNumber(1, FALSE);
  CKop* condition = trans->GetCondition();
  ASSERT_NE(nullptr, condition);
  // Only the network is filled here and no text is set, so the expression found in the body
  // further down can only have come from the visitor.
  Build(*condition, And({C("E0.0"), N("E0.1")}));
  CKop run(&doc);  // the compile run's copy numbers the elements
  ASSERT_EQ(0, run.CopyCompifChecked(*condition));
  CAllObjIter all(doc.GetBlock());
  CGetCompifVisitor get;
  all.AcceptAll(&get);
  // Both contacts were numbered by the compile run's copy, so the highest number is 2.
  EXPECT_EQ(2, condition->GetHighestElement());
  std::string body;
  ASSERT_TRUE(condition->GetText(body, TRUE));
  EXPECT_NE(std::string::npos, body.find("E0.0 AND NOT E0.1")) << body;
  // The texts of every condition into their networks (the empty ones get a
  // fresh empty network), then numbered and back into the texts.
  ASSERT_TRUE(condition->SetConditionText("CONDITION := M1.0 OR M1.1"));
  // This visitor goes the other way and parses each condition's text into its network, replacing
  // the one built from the tree.
  CPutCompifVisitor put;
  all.AcceptAll(&put);
  ASSERT_EQ(0, run.CopyCompifChecked(*condition));
  EXPECT_EQ("(M1.0@1 )   OR (M1.1@2 ) ", Numbered(*condition));
  all.AcceptAll(&get);
  EXPECT_EQ(2, condition->GetHighestElement());
  ASSERT_TRUE(condition->GetText(body, TRUE));
  EXPECT_NE(std::string::npos, body.find("M1.0 OR M1.1")) << body;
  EXPECT_EQ(1u, first->GetSupervision()->GetRecords().size()) << "an empty condition has its end record only";
}

TEST_F(CondNetworkTest, ConditionTextsThroughTheParserIntoNetworksAndBack) {
  const struct {
    const char* text;
    const char* numbered;
  } cases[] = {
      {"E0.0 AND NOT E0.1", "((E0.0@1 ) )  AND ((NOT E0.1@2 ) )"},
      {"(A1.0 OR A1.1) AND M2.0", "((A1.0@1 )   OR (A1.1@2 ) )  AND ((M2.0@3 ) )"},
      {"MW10 >=I MW12", "(MW10 >=I @1 MW12)"},
      {"MD4 <>R MD8 OR E1.0", "(MD4 <>R @1 MD8)  OR (E1.0@2 ) "},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    CKop kop(&doc);
    ASSERT_TRUE(kop.SetConditionText(std::string("CONDITION := ") + k.text));
    // SetConditionText gives the condition its text; PutCompif is the step that turns this text
    // into the network which Numbered reads.
    ASSERT_TRUE(kop.PutCompif());
    EXPECT_EQ(k.numbered, Numbered(kop));
    // The text from the network is the condition's expression again.
    std::string before, after;
    // The text is taken before and after GetCompif has rebuilt it from the network, so a bracket,
    // an operator or a type letter lost on the way shows up as a difference.
    ASSERT_TRUE(kop.GetText(before, TRUE));
    EXPECT_TRUE(kop.GetCompif());
    ASSERT_TRUE(kop.GetText(after, TRUE));
    EXPECT_EQ(before, after);
  }
  // A text the parser refuses leaves the network as it was.
  CKop kop(&doc);
  Build(kop, C("A"));
  const HBCNET network = kop.GetNetwork();
  // The AND lacks its right side. The parse has to fail before the old network is given up, which
  // the unchanged handle and the two records, contact and end, show.
  EXPECT_FALSE(kop.ParseToNetwork("E0.0 AND"));
  EXPECT_EQ(network, kop.GetNetwork());
  EXPECT_EQ(2u, kop.GetRecords().size());
}

}  // namespace cond_network_test
