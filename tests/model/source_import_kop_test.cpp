// Condition texts read by the source parser into the expression tree of
// CTqKopInput: operators, negations pushed down to operands and
// comparisons, comparator kinds and types, operand parts, and the bounds.
#include <gtest/gtest.h>

#include "model/kop.h"
#include "model/source_import_kop.h"
#include "platform/com/activation.h"
#include "tests/model/source_import_support.h"

namespace source_import_kop_test {

using tk::com::Bstr;

// Takes the normalised tree and writes it down.
class CTreeDump : public IKopTreeBuilder {
 public:
  // The input drops its tree after the build (GetRoot is null afterwards), so the text must be
  // taken here while the nodes still exist. The returned answer decides the result of the parse:
  // false turns ParseCondition into E_FAIL.
  bool BuildFromTree(CKop&, const CKopTreeNode& root) override {
    dump = Dump(root);
    return answer;
  }
  // Writes a node by recursion. A comparison node keeps its left operand in its own text, while
  // its first child holds the right operand as text and the comparison type as kind: "MW2" with a
  // child "MD4" of kind DINT gives "MW2 EQ MD4:DINT". Other nodes with children become NAME(child,
  // child).
  static std::string Dump(const CKopTreeNode& n) {
    // Indexed by the node kind, so the order has to follow the kTree constants. The empty name at
    // index 5 makes a plain operand print as its text alone.
    static const char* const kNames[] = {"AND", "OR", "NAND", "NOR", "!", "", "GR", "EQ",
                                         "KL",  "NEQ", "GREQ", "KLEQ", "REAL", "SINT", "DINT"};
    const std::string name = n.kind >= 0 && n.kind <= 14 ? kNames[n.kind] : "?";
    if (n.kind >= kTreeGr && n.kind <= kTreeKleq) {
      const CKopTreeNode* type = n.children.empty() ? nullptr : n.children.front().get();
      return n.text + " " + name + " " + (type ? type->text + ":" + kNames[type->kind] : std::string("?"));
    }
    // A leaf joins name and text without a blank, which is how a negated operand comes out as
    // "!E1.0".
    if (n.children.empty()) return name + n.text;
    std::string s = name + "(";
    for (size_t i = 0; i < n.children.size(); ++i) s += (i ? ", " : "") + Dump(*n.children[i]);
    return s + ")";
  }
  std::string dump;
  bool answer = true;
};

// EXPECT is used because a fatal assertion cannot stand in a function that returns a value;
// callers check the pointer with ASSERT_TRUE before using it.
tk::com::ComPtr<ITqSourceParser> Parser() {
  tk::com::ComPtr<ITqSourceParser> parser;
  EXPECT_EQ(tk::com::CreateInstance(CLSID_TqSourceParser, &parser, 7), S_OK);
  return parser;
}

TEST(KopTreeFromText, NegationsArePushedDown) {
  // In the last case the outer NOT turns its AND into OR and negates both operands: the inner NOT
  // cancels out, leaving AND(E1.0, E1.1), and E1.2 becomes !E1.2. Nested groups of the same
  // operator are not merged, as AND inside AND shows.
  const struct {
    const char* text;
    const char* tree;
  } cases[] = {
      {"CONDITION := E1.0", "E1.0"},
      {"CONDITION := NOT NOT E1.0", "E1.0"},
      {"CONDITION := NOT (E1.0 AND E1.1)", "OR(!E1.0, !E1.1)"},
      {"CONDITION := NOT (E1.0 OR NOT E1.1)", "AND(!E1.0, E1.1)"},
      {"CONDITION := E1.0 AND NOT (E2.0 OR MW2 <>D MD4)", "AND(E1.0, AND(!E2.0, MW2 EQ MD4:DINT))"},
      {"CONDITION := NOT MW2 >=I MW4", "MW2 KL MW4:SINT"},
      // The comparator's third character gives the type: "<I" has none.
      {"CONDITION := MD2 >=R MD4 OR MW2 ==I MW4 OR MW2 <I MW4",
       "OR(MD2 GREQ MD4:REAL, MW2 EQ MW4:SINT, MW2 KL MW4:DINT)"},
      {"M1.0 (=) := NOT (NOT (E1.0 AND E1.1) AND E1.2)", "OR(AND(E1.0, E1.1), !E1.2)"},
  };
  CImportFixture f;
  auto parser = Parser();
  ASSERT_TRUE(parser);
  for (const auto& c : cases) {
    CTreeDump builder;
    CKop kop(&f.doc);
    auto input = tk::com::MakeComObject<CTqKopInput>(&kop, &builder);
    // Starts at a value that is neither S_OK nor S_FALSE, so a result that was not written is
    // noticed.
    LONG value = -1;
    EXPECT_EQ(parser->ParseCondition(Bstr(c.text), input.Get(), &value), S_OK) << c.text;
    EXPECT_EQ(value, S_OK) << c.text;
    EXPECT_EQ(builder.dump, c.tree) << c.text;
    EXPECT_EQ(input->GetRoot(), nullptr) << "the tree is dropped";
  }
}

TEST(KopTreeFromText, WithoutTreeOrBuilder) {
  CImportFixture f;
  auto parser = Parser();
  ASSERT_TRUE(parser);
  CKop kop(&f.doc);
  LONG value = -1;
  {
    CTreeDump builder;
    auto input = tk::com::MakeComObject<CTqKopInput>(&kop, &builder);
    EXPECT_EQ(parser->ParseCondition(Bstr("CONDITION := "), input.Get(), &value), S_OK);
    // An empty condition is no failure of the call: the return value stays S_OK and only the out
    // value tells that there was no tree.
    EXPECT_EQ(value, S_FALSE) << "no tree";
    EXPECT_EQ(builder.dump, "");
    builder.answer = false;
    EXPECT_EQ(parser->ParseCondition(Bstr("CONDITION := E1.0"), input.Get(), &value), E_FAIL)
        << "a tree the builder refuses";
  }
  // The condition networks that turn trees into content are a neighbour.
  auto input = tk::com::MakeComObject<CTqKopInput>(&kop, nullptr);
  EXPECT_EQ(parser->ParseCondition(Bstr("CONDITION := E1.0"), input.Get(), &value), E_NOTIMPL);
}

TEST(KopTreeCallbacks, OperatorWordsAndThePendingKind) {
  // A second NOT cancels the first, and NOT merges with a following AND or OR into NAND or NOR. It
  // does not merge with a comparator, and AND is not replaced by a later OR. Unknown or lower-case
  // words also return S_OK, so only the pending kind shows that they had no effect.
  const struct {
    std::vector<const char*> words;
    int pending;
  } cases[] = {
      {{"NOT", "NOT"}, kTreeNop},  {{"NOT", "AND"}, kTreeNand}, {{"NOT", "OR"}, kTreeNor},
      {{"NOT", "GR"}, kTreeNot},   {{"AND", "OR"}, kTreeAnd},   {{"KLEQ"}, kTreeKleq},
      {{"and"}, kTreeNop},         {{"XOR"}, kTreeNop},
  };
  for (const auto& c : cases) {
    auto input = tk::com::MakeComObject<CTqKopInput>(nullptr, nullptr);
    for (const char* w : c.words) EXPECT_EQ(input->SetOperator(Bstr(w)), S_OK);
    EXPECT_EQ(input->GetPendingKind(), c.pending) << c.words.size();
  }
}

TEST(KopTreeCallbacks, OperandParts) {
  auto input = tk::com::MakeComObject<CTqKopInput>(nullptr, nullptr);
  // DB10.X[3].Y: a base, an index, then a member joined on.
  input->SetOperandAddress(Bstr("DB10.X"), VARIANT_TRUE);
  input->SetOperandPart(Bstr("3"), VARIANT_TRUE);
  // Builds the operand anew from the address and the index part; AppendMember below instead
  // extends the operand that is already there.
  input->MakeIndexedOperand();
  EXPECT_EQ(input->GetOperand(), "DB10.X[3]");
  input->SetOperandAddress(Bstr("Y"), VARIANT_TRUE);
  input->AppendMember();
  EXPECT_EQ(input->GetOperand(), "DB10.X[3].Y");
  // Two parts joined by a separator, then a base from the part.
  input->SetOperandText(Bstr(""));
  input->SetOperandPart(Bstr("1"), VARIANT_TRUE);
  // Sets "1" aside so that the next SetOperandPart does not replace it; JoinOperandParts then puts
  // the separator between the two.
  input->PushOperandPart();
  input->SetOperandPart(Bstr("2"), VARIANT_TRUE);
  input->JoinOperandParts(Bstr(","));
  input->StartOperandBase();
  input->MakeIndexedOperand();
  EXPECT_EQ(input->GetOperand(), "1,2");
  input->SetOperandPart(Bstr("B"), VARIANT_TRUE);
  input->AppendBlankPart();
  EXPECT_EQ(input->GetOperand(), "1,2 B");
  input->SetOperandAddress(Bstr("#3#"), VARIANT_TRUE);
  input->SetOperandPart(Bstr("x"), VARIANT_FALSE);
  input->MakeIndexedOperand();
  EXPECT_EQ(input->GetOperand(), "") << "#3# counts as empty, an unset part stays empty";
}

TEST(KopTreeCallbacks, NestingIsBounded) {
  auto input = tk::com::MakeComObject<CTqKopInput>(nullptr, nullptr);
  input->BeginExpression();
  HRESULT hr = S_OK;
  int depth = 0;
  // The second condition ends the loop even if the depth limit should stop working.
  while (hr == S_OK && depth < 10 * kMaxKopTreeDepth) {
    hr = input->BeginSubExpression();
    if (hr == S_OK) ++depth;
  }
  EXPECT_EQ(hr, E_INVALIDARG);
  // BeginExpression was called first, so one sub-expression fewer than the limit fits before the
  // next is refused.
  EXPECT_EQ(depth, kMaxKopTreeDepth - 1);
}

TEST(KopTreeNormalize, NegatedKinds) {
  // Type kinds map to themselves, because negating a comparison changes its comparator and not the
  // type of its operands. Checking both directions shows that negating twice gives the first kind
  // back.
  const std::pair<int, int> pairs[] = {{kTreeAnd, kTreeNand}, {kTreeOr, kTreeNor},   {kTreeNot, kTreeNop},
                                       {kTreeGr, kTreeKleq},  {kTreeEq, kTreeNeq},   {kTreeKl, kTreeGreq},
                                       {kTreeReal, kTreeReal}, {kTreeDint, kTreeDint}};
  for (const auto& [a, b] : pairs) {
    EXPECT_EQ(NegatedKopTreeKind(a), b) << a;
    EXPECT_EQ(NegatedKopTreeKind(b), a) << b;
  }
}

}  // namespace source_import_kop_test
