#include <deque>
#include <functional>

#include "tests/model/compiler_fixture.h"

// Renames and renumbers against the real symbol tables, for steps and
// transitions alike: a refused name or number falls back to the last
// accepted one and shows the status text of the kind.
TEST_F(CompilerTest, RefusedNamesAndNumbersFallBack) {
  CStep* first;
  CTakroNet* chain = NewChainOf(&first);
  (void)chain;
  CTransition* t1 = T(first->AppendSuccessor());
  CStep* s2 = S(t1->AppendSuccessor());
  CTransition* t2 = T(s2->AppendSuccessor());
  ASSERT_TRUE(s2->SetNumber(3, FALSE));
  ASSERT_TRUE(t1->SetNumber(1, FALSE));
  ASSERT_TRUE(t2->SetNumber(3, FALSE));
  first->SetName("Fill");
  s2->SetName("Pump");
  t1->SetName("Go");
  t2->SetName("Stop");
  ASSERT_TRUE(s2->IsNameChecked() && t2->IsNameChecked());

  struct Node {
    std::function<void(const std::string&)> rename;
    std::function<BOOL(int)> renumber;
    std::function<std::string()> name;
    std::function<int()> number;
    std::function<int32_t(int)> rank;
    const char* usedName;
    const char* freshName;
    int usedNumber, usedText, invalidText;
  } nodes[] = {
      {[&](const std::string& n) { s2->SetName(n); }, [&](int n) { return s2->SetNumber(n, TRUE); },
       [&] { return s2->GetName(); }, [&] { return s2->GetNumber(); },
       [&](int n) { return compiler->GetStepIndex(n); }, "Fill", "Pump_Stop", 1, 50127, 50026},
      {[&](const std::string& n) { t2->SetName(n); }, [&](int n) { return t2->SetNumber(n, TRUE); },
       [&] { return t2->GetName(); }, [&] { return t2->GetNumber(); },
       [&](int n) { return compiler->GetTransitionIndex(n); }, "Go", "Go_On", 1, 50128, 50027},
  };
  for (Node& node : nodes) {
    const std::string start = node.name();
    struct Op {
      const char* rename;  // else renumber
      int number;
      BOOL result;
      bool used;  // which status text, when one is shown
      bool shows;
    };
    const Op ops[] = {
        {node.usedName, 0, TRUE, true, true}, {"1st", 0, TRUE, false, true},  {node.freshName, 0, TRUE, false, false},
        {nullptr, node.usedNumber, FALSE, true, true}, {nullptr, 0, FALSE, false, true},
        {nullptr, 1000, FALSE, false, true},  {nullptr, 8, TRUE, false, false},
    };
    std::string name = start;
    int number = 3;
    for (const Op& op : ops) {
      doc.statusTexts.clear();
      if (op.rename) {
        node.rename(op.rename);
        if (!op.shows) name = op.rename;
      } else {
        EXPECT_EQ(op.result, node.renumber(op.number)) << op.number;
        if (op.result) number = op.number;
      }
      EXPECT_EQ(name, node.name()) << (op.rename ? op.rename : "");
      EXPECT_EQ(number, node.number());
      std::vector<int> shown;
      if (op.shows) shown.push_back(op.used ? node.usedText : node.invalidText);
      EXPECT_EQ(shown, doc.statusTexts) << (op.rename ? op.rename : std::to_string(op.number));
      EXPECT_GT(node.rank(number), 0) << "the accepted number stays registered";
    }
    EXPECT_EQ(0, node.rank(3)) << "the old number was removed";
  }
  // The old names are free again, the new ones are taken.
  EXPECT_EQ(0, compiler->DefineStep(20, "Pump"));
  EXPECT_EQ(202, compiler->DefineStep(21, "Pump_Stop"));
  EXPECT_EQ(202, compiler->DefineStep(21, "Go_On"));
  EXPECT_TRUE(s2->IsNameChecked());
}

// A scripted front for the codes the real tables cannot be made to give.
class CScriptedCompiler : public CCompiler {
 public:
  CScriptedCompiler() : CCompiler(ModelLock()) {}
  int32_t DefineStep(int32_t number, const std::string& name) override {
    calls.push_back("def " + std::to_string(number) + " " + name);
    int32_t code = answers.empty() ? 0 : answers.front();
    if (!answers.empty()) answers.pop_front();
    return code;
  }
  int32_t UndefineStep(int32_t number, const std::string& name) override {
    calls.push_back("undef " + std::to_string(number) + " " + name);
    return 0;
  }
  std::deque<int32_t> answers;
  std::vector<std::string> calls;
};

TEST(NameRegistrationTest, EveryCompilerCodeOnRenameAndRenumber) {
  struct Case {
    bool renumber;                    // 3 -> 5, else "Old" -> "New"
    std::vector<int32_t> answers;     // of the definition and the fall-back
    BOOL nameValid, numberValid;
    const char* text;
    int number;
    std::vector<int> shown;
  } cases[] = {
      {false, {0}, TRUE, TRUE, "New", 3, {}},
      {false, {202, 0}, TRUE, TRUE, "Old", 3, {50127}},
      {false, {202, 202}, FALSE, TRUE, "Old", 3, {50127}},
      {false, {206, 0}, TRUE, TRUE, "Old", 3, {50026}},
      {false, {201}, TRUE, FALSE, "New", 3, {}},
      {false, {101}, FALSE, FALSE, "New", 3, {}},
      {false, {102}, FALSE, FALSE, "New", 3, {}},
      {false, {4}, FALSE, FALSE, "New", 3, {}},
      {false, {GC_E_NOT_BUILT}, FALSE, FALSE, "New", 3, {}},
      {true, {0}, TRUE, TRUE, "Old", 5, {}},
      {true, {201, 0}, TRUE, TRUE, "Old", 3, {50127}},
      {true, {205, 0}, TRUE, TRUE, "Old", 3, {50026}},
      {true, {201, 201}, TRUE, FALSE, "Old", 3, {50127}},
      {true, {202}, FALSE, TRUE, "Old", 5, {}},
      {true, {101}, FALSE, FALSE, "Old", 5, {}},
      {true, {GC_E_NOT_BUILT}, FALSE, FALSE, "Old", 5, {}},
  };
  for (const Case& c : cases) {
    CCompilerDoc doc;
    CScriptedCompiler compiler;
    doc.compiler = &compiler;
    SetActiveModelDoc(&doc);
    CSyntaxStepName name;
    name.SetNumber(3, FALSE);
    ASSERT_TRUE(name.SetName("Old", TRUE));
    compiler.calls.clear();
    compiler.answers.assign(c.answers.begin(), c.answers.end());
    if (c.renumber)
      name.SetNumber(5, TRUE);
    else
      name.Rename("New");
    SCOPED_TRACE(std::string(c.renumber ? "renumber " : "rename ") + std::to_string(c.answers[0]));
    EXPECT_EQ(c.nameValid, name.IsNameValid());
    EXPECT_EQ(c.numberValid, name.IsNumberValid());
    EXPECT_EQ(c.text, name.GetText());
    EXPECT_EQ(c.number, name.GetNumber());
    EXPECT_EQ(c.shown, doc.statusTexts);
    // The old registration goes first.
    ASSERT_FALSE(compiler.calls.empty());
    EXPECT_EQ("undef 3 Old", compiler.calls[0]);
    SetActiveModelDoc(nullptr);
  }
}

TEST_F(CompilerTest, TrialChecksLeaveTablesAndViewsAlone) {
  CStep* first;
  NewChainOf(&first);
  CStep* s2 = S(first->AppendSuccessor()->AppendSuccessor());
  ASSERT_TRUE(s2->SetNumber(3, FALSE));
  first->SetName("Fill");
  s2->SetName("Pump");
  updater.calls.clear();
  CSyntaxStepName& n = s2->GetNameString();
  struct Case {
    const char* name;  // else number
    int number;
    int32_t code;
  } cases[] = {{"Fill", 0, 202}, {"Tank", 0, 0}, {"2nd", 0, 206}, {nullptr, 1, 201},
               {nullptr, 0, 205}, {nullptr, 7, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(c.code, c.name ? n.CheckName(c.name) : n.CheckNumber(c.number)) << (c.name ? c.name : "");
  EXPECT_TRUE(updater.calls.empty());
  EXPECT_TRUE(updater.IsEnabled());
  EXPECT_EQ(0, compiler->GetStepIndex(7));
  EXPECT_GT(compiler->GetStepIndex(3), 0);
  EXPECT_EQ(202, compiler->DefineStep(9, "Pump"));
  EXPECT_EQ(0, compiler->DefineStep(9, "Tank"));

  doc.compiler = nullptr;
  EXPECT_EQ(2, n.CheckName("Other"));
  EXPECT_EQ(2, n.CheckNumber(4));
}

// A registration whose old number the table no longer holds is kept: the
// name stays findable as a duplicate.
TEST_F(CompilerTest, RenameAfterTheTableLostTheNumberStaysRegistered) {
  CStep* first;
  NewChainOf(&first);
  first->SetName("Fill");
  ASSERT_EQ(0, compiler->UndefineStep(1, "Fill"));
  first->SetName("Tank");
  EXPECT_TRUE(first->IsNameChecked());
  EXPECT_EQ(201, compiler->DefineStep(1, "Other"));
  EXPECT_EQ(202, compiler->DefineStep(2, "Tank"));
}

// Nodes appended below a new chain register with the real symbol tables
// once they have a number and a name; the provisional "Step?"/"Trans?"
// names of nodes without a number leave nothing behind in the tables.
TEST_F(CompilerTest, NewNodesRegisterOnlyTheirNumbers) {
  CTakroNet* chain = doc.GetBlock()->NewChain();
  ASSERT_NE(nullptr, chain);
  CStep* first = S(chain->GetHead());
  CTransition* t = T(first->m_succ);
  ASSERT_NE(nullptr, t);
  // The default content is named unchecked, until the chain's next check.
  EXPECT_EQ("Step1", first->GetName());
  EXPECT_FALSE(first->IsNameChecked());
  EXPECT_EQ(0, compiler->GetStepIndex(1));

  CStep* below = S(t->AppendSuccessor());
  EXPECT_EQ("Step?", below->GetName());
  EXPECT_EQ(-1, below->GetNumber());
  // The provisional name is no identifier, so the number is given first
  // and registered together with the real name.
  ASSERT_TRUE(below->SetNumber(7, FALSE));
  below->SetName("Fill");
  EXPECT_TRUE(below->IsNameChecked());
  EXPECT_GT(compiler->GetStepIndex(7), 0);
  EXPECT_EQ(0, compiler->GetStepIndex(0));
  EXPECT_EQ(0, compiler->GetTransitionIndex(0));
}
