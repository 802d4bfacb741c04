// The chart view's side of its condition controls on a fixture chain: the
// control of the condition selected becomes the active one and goes with
// the selection, a control that takes the focus selects its condition, the
// element commands run on the focused control in direct mode and arm their
// tool in tool mode, and the controls lock their operands while a tool is
// armed.
#include <gtest/gtest.h>

#include <vector>

#include "edit/commands/cmd_content.h"
#include "model/kop.h"
#include "model/tq_view.h"
#include "model/transition.h"
#include "tests/model/kop_support.h"
#include "tests/views_chart_core/core_fixture.h"

namespace chart_conditions_test {

[[maybe_unused]] ::testing::Environment* const g_conditions = ::testing::AddGlobalTestEnvironment(
    new CConditionClassesEnvironment(PELMODEL_SERVER, "tk_views_chart_core"));

constexpr UINT kContact = 32793, kCompare = 32795;

class ChartConditions : public chartcore::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    CStep* s1 = nullptr;
    NewChain(&s1, 1);
    t1 = AddTrans(s1, 1);
    AddTrans(AddStep(t1, 2), 2);
    OpenCore(ITqView::kSingleChain, window, kPaneMain);
    CChartCommandHooks hooks;
    hooks.setOperandsLocked = [this](bool locked) { locks.push_back(locked); };
    core->SetCommandHooks(hooks);
  }
  CGrObj* Condition() { return core->GetGrObjOf(t1->GetCondition()); }

  CTransition* t1 = nullptr;
  std::vector<bool> locks;
};

TEST_F(ChartConditions, TheSelectedConditionsControlIsActiveUntilTheSelectionLeavesIt) {
  CGrObj* condition = Condition();
  ASSERT_NE(condition, nullptr);
  core->SelectFigure(condition, kSelectClick);
  ASSERT_EQ(window.activated, std::vector<CGrObj*>{condition});
  EXPECT_TRUE(core->IsActiveControl(condition));
  // A relayout builds the figure again; its control stays the active one.
  core->OnUpdate(kHintModelChanged, nullptr);
  EXPECT_TRUE(core->IsActiveControl(Condition()));
  EXPECT_EQ(window.activated.size(), 1u);
  // Escape clears the selection: no control is active.
  core->OnKeyDown(0x1B, 0);
  EXPECT_EQ(window.activated.back(), nullptr);
  EXPECT_FALSE(core->IsActiveControl(Condition()));
}

TEST_F(ChartConditions, AControlTakingTheFocusSelectsItsConditionUnlessTheViewActivatesIt) {
  core->OnControlFocus(Condition(), true);
  EXPECT_EQ(core->Selection().GetCount(), 0u);
  core->OnControlFocus(Condition(), false);
  EXPECT_EQ(core->GetLastSelectMode() & kSelectDeferred, kSelectDeferred);
  EXPECT_TRUE(core->Selection().Contains(Condition()));
  // In zoom-rectangle mode no control may become active.
  EXPECT_TRUE(core->CanActivateControl(Condition()));
  core->ExecuteCommand(kCmdZoomRect);
  EXPECT_FALSE(core->CanActivateControl(Condition()));
}

TEST_F(ChartConditions, ElementCommandsRunOnTheControlOrArmTheirToolAndLockTheOperands) {
  // Direct mode: the focused control answers and runs the command.
  EXPECT_TRUE(core->GetConditionCommandState(kContact).enabled);
  window.controlCanDo = false;
  EXPECT_FALSE(core->GetConditionCommandState(kContact).enabled);
  core->RunConditionCommand(kContact);
  EXPECT_EQ(window.conditionCommands, std::vector<UINT>{kContact});
  EXPECT_EQ(locks, std::vector<bool>{});

  // Tool mode: the command arms the insert tool of its kind with the
  // control's command; the operands lock while it is armed.
  CChartViewCore::SetEditingMode(kEditingTool);
  core->RunConditionCommand(kCompare);
  auto* tool = dynamic_cast<CCmdInsertZemSomething*>(core->GetPendingCommand());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->GetToolKind(), 40);
  EXPECT_EQ(tool->GetControlCommand(), window.MapToControlCommand(kCompare));
  EXPECT_EQ(core->GetConditionCommandState(kCompare).check, 1);
  EXPECT_EQ(window.conditionCommands.size(), 1u);
  EXPECT_EQ(locks, std::vector<bool>{true});
  core->SendArmedToolState();  // unchanged: nothing sent
  EXPECT_EQ(locks, std::vector<bool>{true});
  // The same command again disarms the tool.
  core->RunConditionCommand(kCompare);
  EXPECT_EQ(core->GetPendingCommand(), nullptr);
  EXPECT_EQ(locks, (std::vector<bool>{true, false}));
}

TEST_F(ChartConditions, TheDeleteCommandsOfAConditionFigure) {
  // A transition condition is no permanent instruction; the placeholder
  // stands for a delete the control made itself.
  EXPECT_EQ(core->CreateDeletePermanent(&doc, t1->GetCondition()), nullptr);
  std::unique_ptr<ITqCommand> placeholder = core->CreatePlaceholderDelete(t1->GetCondition());
  auto* fake = dynamic_cast<CTqCommand*>(placeholder.get());
  ASSERT_NE(fake, nullptr);
  EXPECT_TRUE(fake->IsPlaceholder());
}

}  // namespace chart_conditions_test
