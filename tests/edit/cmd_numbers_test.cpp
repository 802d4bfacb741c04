// Renumbering through the numbering object as the numbering dialog's
// buttons run it (with a dialog, a view and a main frame standing in), the
// activation-mark tool and the time-supervision command.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edit/commands/cmd_insert.h"
#include "edit/commands/cmd_numbers.h"
#include "model/kop.h"
#include "model/numbers.h"
#include "model/step.h"
#include "model/transition.h"
#include "tests/edit/cmd_doubles.h"
#include "tests/edit/cmd_struct_support.h"

namespace cmd_numbers_test {

using namespace cmd_struct_support;
using namespace cmd_doubles;

// A chart document that makes the real numbering command and the dialog
// double.
class CNumberingDoc : public CCmdDoc {
 public:
  CNumberingDoc() { view.doc = this; }
  IMainFrame* GetMainFrame() override { return &view; }
  std::unique_ptr<INumberDlg> NewNumberDlg(ITqView*, CNumbers*) override {
    return std::make_unique<CNumberDialogDouble>(dialog);
  }
  std::unique_ptr<ITqCommand> NewCmdNumbers(CNumbers* numbers, BOOL firstPass) override {
    return std::make_unique<CCmdNumbers>(this, numbers, firstPass);
  }
  CNumberDialogState dialog;
  CViewDouble view;
};

// The numbers of every step and transition by node.
std::map<CNode*, int> Numbers(CBlock& block) {
  std::map<CNode*, int> numbers;
  for (CNode* n : Nodes(block))
    if (n->IsStep() || n->IsTransition()) numbers[n] = n->GetNumber();
  return numbers;
}

TEST(CmdNumbers, TheSequenceWrapsAfter999) {
  EXPECT_EQ(CCmdNumbers::Next(995, 0), 995);
  EXPECT_EQ(CCmdNumbers::Next(995, 4), 999);
  EXPECT_EQ(CCmdNumbers::Next(995, 5), 1);
  EXPECT_EQ(CCmdNumbers::Next(995, 7), 3);
  EXPECT_EQ(CCmdNumbers::Next(1, 998), 999);
}

// All chains, on charts whose numbers collide with the new ones on the
// way: every step and transition gets the next number of the sequence in
// the numbering's order, and undo gives back every number.
TEST(CmdNumbers, AllChainsNumberOnAcrossTheWrapAndUndoRestoresEveryNumber) {
  for (const char* name : {"chains", "branches", "jumps", tk::reference::kLargestChart}) {
    SCOPED_TRACE(name);
    CNumberingDoc doc;
    Build(name, doc);
    const std::map<CNode*, int> before = Numbers(*doc.GetBlock());
    const std::string text = Source(doc);
    doc.dialog.stepStart = 995;
    doc.dialog.transStart = 990;
    doc.view.selected = doc.GetBlock()->GetNet(0)->GetHead();
    CNumbers numbers;
    numbers.ShowDialog(&doc.view);
    numbers.NumberAll();
    auto* cmd = dynamic_cast<CCmdNumbers*>(numbers.GetCommand());
    ASSERT_NE(cmd, nullptr);
    ASSERT_TRUE(cmd->IsDone());
    ASSERT_EQ(cmd->GetSteps().size() + cmd->GetTransitions().size(), before.size());
    for (size_t i = 0; i < cmd->GetSteps().size(); ++i)
      ASSERT_EQ(cmd->GetSteps()[i]->GetNumber(), CCmdNumbers::Next(995, static_cast<int>(i))) << i;
    for (size_t i = 0; i < cmd->GetTransitions().size(); ++i)
      ASSERT_EQ(cmd->GetTransitions()[i]->GetNumber(), CCmdNumbers::Next(990, static_cast<int>(i))) << i;
    EXPECT_EQ(SymbolDifference(doc), "");
    const std::string numbered = Source(doc);
    cmd->Undo(nullptr);
    EXPECT_EQ(Numbers(*doc.GetBlock()), before);
    EXPECT_EQ(Source(doc), text);
    EXPECT_EQ(SymbolDifference(doc), "");
    cmd->Redo(nullptr);
    EXPECT_EQ(Source(doc), numbered);
    EXPECT_EQ(SymbolDifference(doc), "");
  }
}

// Chain by chain: each press numbers one chain and the next press
// continues the sequence; each press is one command that undo takes back.
TEST(CmdNumbers, ChainByChainContinuesTheSequenceAndUndoesPressByPress) {
  CNumberingDoc doc;
  Build("chains", doc);
  CBlock& block = *doc.GetBlock();
  ASSERT_GE(block.GetChainCount(), 2u);
  const std::map<CNode*, int> before = Numbers(block);
  doc.dialog.stepStart = 997;
  doc.dialog.transStart = 1;
  doc.view.selected = block.GetNet(0)->GetHead();
  CNumbers numbers;
  numbers.ShowDialog(&doc.view);
  numbers.NumberChain();
  auto* first = dynamic_cast<CCmdNumbers*>(numbers.GetCommand());
  ASSERT_NE(first, nullptr);
  // The command of the first press stays with the numbering object until
  // the next press replaces it; keep what it changed to check the undo.
  const std::map<CNode*, int> afterFirst = Numbers(block);
  const size_t firstCount = first->GetSteps().size();
  EXPECT_EQ(doc.view.selected, block.GetNet(1)->GetHead()) << "the next chain is shown";
  EXPECT_EQ(doc.dialog.stepStart, CCmdNumbers::Next(997, static_cast<int>(firstCount)));
  // Undo and redo of the first press before the second.
  first->Undo(nullptr);
  EXPECT_EQ(Numbers(block), before);
  first->Redo(nullptr);
  EXPECT_EQ(Numbers(block), afterFirst);
  numbers.NumberChain();
  auto* second = dynamic_cast<CCmdNumbers*>(numbers.GetCommand());
  ASSERT_NE(second, nullptr);
  for (size_t i = 0; i < second->GetSteps().size(); ++i)
    EXPECT_EQ(second->GetSteps()[i]->GetNumber(), CCmdNumbers::Next(997, static_cast<int>(firstCount + i)));
  EXPECT_EQ(SymbolDifference(doc), "");
  second->Undo(nullptr);
  EXPECT_EQ(Numbers(block), afterFirst);
  EXPECT_EQ(SymbolDifference(doc), "");
}

TEST(CmdMarkActivate, TogglingMarksAndTheToolGoingUnmarksEverything) {
  CCmdDoc doc;
  Build("linear", doc);
  auto* s1 = static_cast<CStep*>(Step(doc, 1));
  auto* s2 = static_cast<CStep*>(Step(doc, 2));
  std::vector<int> marked;
  {
    CCmdMarkActivate tool(&doc);
    EXPECT_FALSE(tool.CanApplyToModel(Trans(doc, 1)));
    for (CStep* s : {s1, s2, s1, s1}) {
      ASSERT_TRUE(tool.SetTargetModel(s));
      tool.Do(nullptr);
    }
    EXPECT_TRUE(s1->GetMarkActivate());
    EXPECT_TRUE(s2->GetMarkActivate());
    EXPECT_EQ(tool.GetMarkedNumbers(marked), 2);
    EXPECT_EQ(marked, (std::vector<int>{1, 2})) << "newest first";
    EXPECT_FALSE(tool.CanRedo());
    EXPECT_EQ(tool.GetName(), "");
  }
  EXPECT_FALSE(s1->GetMarkActivate());
  EXPECT_FALSE(s2->GetMarkActivate());
}

TEST(CmdSupervisionTime, TheComparisonJoinsTheConditionAndUndoTakesItBack) {
  CCmdDoc doc;
  Build("linear", doc);
  CStep* step = static_cast<CStep*>(Step(doc, 2));
  ASSERT_TRUE(step->GetSupervision()->IsEmpty());
  const std::string text = Source(doc);
  CCmdInsertSupervisionTime cmd(&doc, 34, nullptr);
  EXPECT_EQ(cmd.BuildExpression("Fill"), " Fill.T > t#??@99 ");
  EXPECT_EQ(cmd.GetName(), "Zeitüberwachung T einfügen");
  // Without a step detail view the step itself takes none; its
  // supervision does.
  EXPECT_FALSE(cmd.CanApplyToModel(step));
  EXPECT_TRUE(cmd.CanApplyToModel(step->GetSupervision()));
  ASSERT_TRUE(cmd.SetTargetModel(step));
  ASSERT_TRUE(cmd.Do(nullptr));
  std::string added;
  step->GetSupervision()->GetText(added, TRUE);
  EXPECT_EQ(added.find("AND"), std::string::npos) << added;
  EXPECT_NE(added.find("Fill.T"), std::string::npos) << added;
  EXPECT_EQ(cmd.GetSelectObject(), step->GetSupervision());
  const std::string supervised = Source(doc);
  EXPECT_NE(supervised, text);
  cmd.Undo(nullptr);
  EXPECT_EQ(Source(doc), text);
  cmd.Redo(nullptr);
  EXPECT_EQ(Source(doc), supervised);

  // A second one joins the first with AND, here on a transition's
  // condition, named after the step above it.
  CCmdInsertSupervisionTime u(&doc, 35, nullptr);
  ASSERT_TRUE(u.SetTargetModel(Trans(doc, 2)));
  ASSERT_TRUE(u.Do(nullptr));
  std::string condition;
  static_cast<CTransition*>(Trans(doc, 2))->GetCondition()->GetText(condition, TRUE);
  EXPECT_NE(condition.find("AND"), std::string::npos) << condition;
  EXPECT_NE(condition.find("Fill.U"), std::string::npos) << condition;
  u.Undo(nullptr);
  EXPECT_EQ(Source(doc), supervised);
}

// The default times come from the settings the command was handed.
TEST(CmdSupervisionTime, TheTimeComesFromTheSettingsItWasHanded) {
  struct CTimes : ISupervisionTimeSettings {
    BOOL GetDefaultTime(int kind, int& milliseconds) override {
      if (kind != 34) return FALSE;
      milliseconds = 5000;
      return TRUE;
    }
  } times;
  CCmdDoc doc;
  EXPECT_EQ(CCmdInsertSupervisionTime(&doc, 34, &times).BuildExpression("Fill"), " Fill.T > t#5000ms@99 ");
  EXPECT_EQ(CCmdInsertSupervisionTime(&doc, 35, &times).BuildExpression("Fill"), " Fill.U > t#??@99 ");
}

}  // namespace cmd_numbers_test
