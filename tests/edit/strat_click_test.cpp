// Clicks and keys on a chain view laid out from a fixture chart: which
// figures a click, a Shift click and a Ctrl click select, what may be
// selected together, and what the current object becomes.
#include <gtest/gtest.h>

#include "tests/edit/strat_support.h"

namespace strat_click_test {

using strattest::kVkControl;
using strattest::kVkMenu;
using strattest::kVkShift;

class StratClick : public strattest::StrategyTest {
 protected:
  void SetUp() override {
    StrategyTest::SetUp();
    n = BuildNested();
    s1 = n.s1, s2 = n.s2, s4 = n.s4, s5 = n.s5, t1 = n.t1, t2 = n.t2, t3 = n.t3;
    ab = n.ab, ae = n.ae, a1 = n.a1, a2 = n.a2, a3 = n.a3;
    Open<CStructureStrategy>(std::make_unique<CGridFactorySingleView>(&doc, nullptr));
  }

  Nested n;
  CStep *s1 = nullptr, *s2 = nullptr, *s4 = nullptr, *s5 = nullptr;
  CTransition *t1 = nullptr, *t2 = nullptr, *t3 = nullptr;
  CNode *ab = nullptr, *ae = nullptr;
  CActItem *a1 = nullptr, *a2 = nullptr, *a3 = nullptr;
};

TEST_F(StratClick, ScriptedClicksGiveTheSelectionsOfTheirGestures) {
  struct Step {
    const char* what;
    CLObject* target;
    std::vector<unsigned> keys;
    int result;
    std::set<CLObject*> selected;
    CLObject* current;
    int toggle;
    int beeps;
  };
  const std::vector<Step> script = {
      {"a click selects the step alone", s2, {}, 1, {s2}, s2, 0, 0},
      // The range from the anchor S2 to S4: the nodes between them, not
      // the conditions and action tables beside them, nor the other path.
      {"Shift extends to the range", s4, {kVkShift}, 1, {s2, ab, t2, ae, s4}, s4, 0, 0},
      {"Ctrl takes a selected figure out", t2, {kVkControl}, 1, {s2, ab, ae, s4}, t2, 1, 0},
      {"Ctrl puts it back", t2, {kVkControl}, 1, {s2, ab, ae, s4, t2}, t2, 1, 0},
      {"a condition does not join nodes", t2->GetCondition(), {kVkControl}, 0, {s2, ab, ae, s4, t2}, t2, 1, 1},
      {"nor does an action", a3, {kVkShift}, 0, {s2, ab, ae, s4, t2}, t2, 0, 2},
      {"Alt makes a Ctrl click a plain click", s5, {kVkControl, kVkMenu}, 1, {s5}, s5, 0, 2},
      {"a click on the background clears", nullptr, {}, 0, {}, s5, 0, 2},
  };
  for (const Step& step : script) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(Click(step.target, step.keys), step.result);
    EXPECT_EQ(SelectionSet(), step.selected);
    EXPECT_EQ(set->GetCurrentObject(), step.current);
    EXPECT_EQ(set->GetToggleFlag(), step.toggle);
    EXPECT_EQ(view->beeps, step.beeps);
    EXPECT_EQ(strategy->GetSelectionMode(), kSelModeNone);
    for (CGrObj* figure : view->Builder().GetFigures().List())
      EXPECT_EQ(figure->IsSelected() != FALSE, set->Contains(figure));
  }
}

TEST_F(StratClick, CtrlWithAnArrowKeyMovesTheCurrentObjectOnly) {
  Click(s2);
  Click(t2, {kVkControl});
  ASSERT_EQ(SelectionSet(), (std::set<CLObject*>{s2, t2}));
  const int flags = kSelCtrl | kSelDown;
  view->keys = {kVkControl};
  EXPECT_EQ(set->SelectObject(view->Fig(s4), flags, true, false), 1);
  EXPECT_EQ(SelectionSet(), (std::set<CLObject*>{s2, t2}));
  EXPECT_EQ(set->GetCurrentObject(), s4);
  EXPECT_TRUE(view->Fig(s4)->GetFocusFlag());
  EXPECT_FALSE(view->Fig(t2)->GetFocusFlag());
}

TEST_F(StratClick, ActionsJoinOnlyLinesOfTheSameStep) {
  Click(a1);
  EXPECT_EQ(Selection(), (std::vector<CLObject*>{a1}));
  Click(a2, {kVkControl});
  EXPECT_EQ(SelectionSet(), (std::set<CLObject*>{a1, a2}));
  Click(a3, {kVkControl});
  EXPECT_EQ(view->beeps, 1);
  EXPECT_EQ(SelectionSet(), (std::set<CLObject*>{a1, a2}));
  // A Ctrl click on the table itself: the table stands for its lines.
  Click(s1->GetActList(), {kVkControl});
  EXPECT_EQ(Selection(), (std::vector<CLObject*>{s1->GetActList()}));
}

TEST_F(StratClick, AClickOnAConditionActivatesItsControl) {
  CGrObj* condition = view->Fig(t1->GetCondition());
  view->whole.insert(condition);
  EXPECT_EQ(Click(t1->GetCondition()), 1);
  EXPECT_EQ(Selection(), (std::vector<CLObject*>{t1->GetCondition()}));
  EXPECT_EQ(view->activeControl, condition);
  EXPECT_FALSE(view->IsMarkedWhole(condition));
  EXPECT_TRUE(set->IsActiveCondition(condition));
  // A click on a node afterwards leaves no control active.
  Click(s1);
  EXPECT_EQ(view->activeControl, nullptr);
  EXPECT_EQ(view->clicked.back(), view->Fig(s1));
}

TEST_F(StratClick, AFirstClickInAPaneTakesTheFocusAndDropsThatPanesOldSelection) {
  // A second pane of the block window holds the focus token.
  strattest::CStratView other(std::make_unique<CGridFactorySingleView>(&doc, nullptr));
  other.Builder().SetLayoutFigures(&standIns);
  other.Builder().Build(0, 0, &info, FALSE);
  CViewSelSet otherSet(&other);
  otherSet.SetManager(&manager);
  otherSet.SetFocusObject(reinterpret_cast<void*>(1));
  set->AddObject(s4, false, false);
  // Shift does not extend on the click that takes the focus.
  EXPECT_EQ(Click(s2, {kVkShift}), 1);
  EXPECT_NE(set->GetFocusObject(), nullptr);
  EXPECT_EQ(otherSet.GetFocusObject(), nullptr);
  EXPECT_EQ(Selection(), (std::vector<CLObject*>{s2}));
  // The other pane shows the same selection.
  EXPECT_TRUE(other.Fig(s2)->IsSelected());
  EXPECT_FALSE(other.Fig(s4)->IsSelected());
}

// A view of the whole block (as the block print lays it out, every chain
// below the other): a range or a toggle never crosses into another chain.
class StratClickChains : public strattest::StrategyTest {};

TEST_F(StratClickChains, NoRangeOrToggleCrossesIntoAnotherChain) {
  CTakroNet* chain0 = Linear();
  CStep* first = nullptr;
  NewChain(&first, 20);
  CTransition* t20 = AddTrans(first, 20);
  CStep* s1 = S(chain0->GetHead());
  CTransition* t1 = T(s1->m_succ);
  auto builder = std::make_unique<CGridFactorySingleView>(&doc, nullptr);
  builder->SetPrintMode(true);
  builder->SetPrintJob({.blockPrint = true});
  Open<CStructureStrategy>(std::move(builder));
  ASSERT_NE(view->Fig(first), nullptr);
  Click(s1);
  EXPECT_EQ(Click(first, {kVkShift}), 0);
  EXPECT_EQ(Click(t20, {kVkControl}), 0);
  EXPECT_EQ(view->beeps, 2);
  EXPECT_EQ(Selection(), (std::vector<CLObject*>{s1}));
  EXPECT_EQ(Click(t1, {kVkControl}), 1);
  EXPECT_EQ(SelectionSet(), (std::set<CLObject*>{s1, t1}));
}

}  // namespace strat_click_test

namespace strat_click_test {

using strattest::kVkRButton;

TEST_F(StratClick, WhetherAClickMayActivateAConditionsControl) {
  CGrObj* condition = view->Fig(t2->GetCondition());
  struct Case {
    const char* what;
    std::vector<unsigned> keys;
    bool marked, active;
    bool answer, markedAfter;
  };
  const std::vector<Case> cases = {
      {"a plain click on a marked condition", {}, true, false, true, false},
      {"the right button on a marked condition", {kVkRButton}, true, false, false, true},
      {"the right button on an active condition", {kVkRButton}, false, true, true, false},
      {"the right button with Shift", {kVkRButton, kVkShift}, false, true, false, false},
      {"Ctrl on the active control", {kVkControl}, true, true, true, false},
      {"Ctrl on another condition", {kVkControl}, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->whole.clear();
    if (c.marked) view->whole.insert(condition);
    view->activeControl = c.active ? condition : nullptr;
    view->keys = std::set<unsigned>(c.keys.begin(), c.keys.end());
    EXPECT_EQ(set->CanSelect(condition), c.answer);
    EXPECT_EQ(view->IsMarkedWhole(condition), c.markedAfter);
  }
  view->keys.clear();
}

TEST_F(StratClick, ARepeatedGestureInAPaneWithoutFocusKeepsTheLastClicksKeys) {
  Click(s2);
  Click(s4, {kVkShift});
  ASSERT_EQ(CSelStrategy::GetLastClickFlags() & kSelShift, kSelShift);
  // Another pane takes the focus; a repeated gesture here takes the keys
  // of the last click (a Shift range from the anchor S2) instead of
  // starting over with a plain click.
  set->SetFocusObject(nullptr);
  EXPECT_EQ(set->SelectObject(view->Fig(t1), kSelFlagRepeat, true, false), 1);
  EXPECT_EQ(SelectionSet(), (std::set<CLObject*>{t1, n.sb, s2}));
  EXPECT_EQ(set->GetFocusObject(), nullptr);
}

}  // namespace strat_click_test
