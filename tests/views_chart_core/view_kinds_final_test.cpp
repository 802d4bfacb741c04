// The tree overview's strategy keeps the focus and the selection inside
// its marked row, refuses a range from the marked row itself and shows the
// conditions it selects in its own display mode; the step detail view's
// arrow keys walk from a condition to its neighbours and, with Alt+Ctrl,
// from step to step.
#include <gtest/gtest.h>

#include <memory>

#include "edit/selection/l_overview_strategy.h"
#include "graphics/figures/gr_condition.h"
#include "graphics/figures/gr_tree_row.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/op_list.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/tq_view.h"
#include "model/transition.h"
#include "tests/views_chart_core/core_fixture.h"
#include "tests/views_chart_core/chart_window_double.h"
#include "views/chart_core/chart_view_core.h"
#include "views/chart_core/tree_over_view_rows.h"

namespace view_kinds_final_test {

constexpr unsigned kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;

class ViewKindsFinal : public chartcore::CoreTest {
 protected:
  // Chain 1: S1 T1 SB[ S2 | S5 ] SE T6 S7 T7 and its end; chain 2: S8.
  void Chart() {
    CStep* first = nullptr;
    NewChain(&first, 1);
    s1 = first;
    t1 = AddTrans(s1, 1);
    s2 = AddStep(t1, 2);
    s5 = S(t1->OpenBranch());
    s5->SetNumber(5, FALSE);
    t6 = Block()->Create<CTransition>(&doc, nullptr, nullptr, 6, FALSE);
    CloseRow({s2, s5}, t6);
    s7 = AddStep(t6, 7);
    t7 = AddTrans(s7, 7);
    t7->AppendChainEnd();
    NewChain(&first, 8);
  }
  // The view on real condition figures (no controls): they carry the
  // display mode.
  void Open(int kind, int pane = kPaneMain) {
    core = std::make_unique<CChartViewCore>(kind, window, pane);
    CChartDrawing drawing;
    drawing.info = &info;
    drawing.setDrawRect = [this](const CRect& r) { info.SetDrawRect(r); };
    CChartLayoutFigures::Conditions conditions;
    conditions.create = [](CKop* kop, int x, int y, CGrObj*, CGrDrawInfo* drawInfo) {
      return std::make_unique<CGrCondition>(kop, x, y, drawInfo, nullptr);
    };
    conditions.lineY = [](const CGrObj& f) { return f.GetTop() + 10; };
    conditions.adjustWidth = [](CGrObj&, int) {};
    core->Attach(&doc, drawing, conditions);
    core->RecalcLayout();
    Paint();
  }
  void Select(CLObject* object, int flags = kSelectPlain) {
    CGrObj* figure = core->GetGrObjOf(object);
    ASSERT_NE(figure, nullptr);
    core->SelectFigure(figure, flags);
    Paint();
  }
  void Key(unsigned key, unsigned modifiers = 0) {
    core->OnKeyDown(key, modifiers);
    Paint();
  }
  CLOverviewStrategy* Strategy() {
    return dynamic_cast<CLOverviewStrategy*>(core->Selection().GetStrategy());
  }

  CStep *s1 = nullptr, *s2 = nullptr, *s5 = nullptr, *s7 = nullptr;
  CTransition *t1 = nullptr, *t6 = nullptr, *t7 = nullptr;
};

// With the marked row itself selected first, Shift makes no range: the
// click selects the one figure. Inside the row a range stays allowed.
TEST_F(ViewKindsFinal, TheMarkedRowSelectedFirstTakesNoRange) {
  Chart();
  Open(ITqView::kOverview, kPaneTreeOverview);
  CTreeOverViewRows& tree = *core->GetTreeRows();
  CLObject* first = Block()->GetChain(0)->GetNetwork();
  tree.SetExpanded(first, true);
  core->RecalcLayout();
  core->ShowOrSwitch(first);
  Select(first);
  ASSERT_NE(Strategy(), nullptr);
  EXPECT_EQ(Strategy()->AllowedSelectModes(), 5);
  Select(s2, kSelectClick + 1);  // Shift
  ASSERT_EQ(core->Selection().GetCount(), 1u);
  EXPECT_EQ(core->Selection().GetFirstInSet()->GetModelObject(), s2);
  EXPECT_EQ(Strategy()->AllowedSelectModes(), 7);
  // From a step of the row Shift reaches further.
  Select(s7, kSelectClick + 1);
  EXPECT_GT(core->Selection().GetCount(), 1u);
}

// The focus stays in the marked row: when another row is marked while the
// focus lies elsewhere, the marked row's own object becomes the focus.
TEST_F(ViewKindsFinal, TheFocusStaysInTheMarkedRow) {
  Chart();
  Open(ITqView::kOverview, kPaneTreeOverview);
  CLObject* first = Block()->GetChain(0)->GetNetwork();
  CLObject* second = Block()->GetChain(1)->GetNetwork();
  core->ShowOrSwitch(first);
  Select(first);
  ASSERT_NE(Strategy(), nullptr);
  EXPECT_EQ(Strategy()->FocusObject(), first);
  core->ShowOrSwitch(second);
  ASSERT_EQ(Focus(), first);
  EXPECT_EQ(Strategy()->FocusObject(), second);
  EXPECT_EQ(Focus(), second);
}

// A permanent condition selected in the tree takes the overview's display
// mode for the tree's selection set; the chart view leaves it in its own.
TEST_F(ViewKindsFinal, ASelectedConditionTakesTheOverviewDisplayMode) {
  Chart();
  auto owned = std::make_unique<CPermanentKop>(Block());
  CLObject* condition = owned.get();
  Block()->AddPermanentOp(std::move(owned), TRUE);
  CLObject* pre = Block()->GetPermanentList(TRUE);
  Open(ITqView::kOverview, kPaneTreeOverview);
  core->GetTreeRows()->SetExpanded(pre, true);
  core->RecalcLayout();
  core->ShowOrSwitch(condition);
  Select(condition);
  auto* figure = dynamic_cast<CGrCondition*>(core->GetGrObjOf(condition));
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->GetDisplayOption(), 1);
  EXPECT_EQ(figure->GetDisplaySelectionSet(), &core->Selection());
  Open(ITqView::kPermanent);
  Select(condition);
  auto* own = dynamic_cast<CGrCondition*>(core->GetGrObjOf(condition));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetDisplayOption(), 0);
}

// The step detail view with a condition as the focus figure: Alt+Ctrl
// walks down and up the chain from step to step, up a simultaneous branch
// end the branch of the shown step; plain Up from an interlock reaches the
// shown step; Right is no branch piece and goes on to the common handling.
TEST_F(ViewKindsFinal, TheStepDetailViewWalksFromAConditionByAltCtrl) {
  Chart();
  Open(ITqView::kStepDetail);
  struct Case {
    CStep* shown;
    CLObject* condition;
    unsigned key;
    CStep* expected;
  };
  const Case cases[] = {
      {s2, t6->GetCondition(), kDown, s7},  // below the simultaneous end
      {s2, t6->GetCondition(), kUp, s2},    // up the branch of S2
      {s5, t6->GetCondition(), kUp, s5},    // up the branch of S5, not the row's first
      {s2, s2->GetInterlock(), kUp, s1},    // past the simultaneous begin
      {s7, t7->GetCondition(), kUp, s7},
      {s7, t7->GetCondition(), kDown, s7},  // the chain's end: no step after it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown->GetNumber() * 100 + static_cast<int>(c.key));
    core->SetCurrentObject(c.shown);
    Paint();
    ASSERT_EQ(core->GetCurrentStep(), c.shown);
    ASSERT_NE(c.condition, nullptr);
    Select(c.condition);
    ASSERT_EQ(Focus(), c.condition);
    Key(c.key, kModAlt | kModCtrl);
    EXPECT_EQ(core->GetCurrentStep(), c.expected);
  }
  // Plain Up from the interlock: the shown step.
  core->SetCurrentObject(s2);
  Paint();
  CLObject* interlock = s2->GetInterlock();
  ASSERT_NE(interlock, nullptr);
  Select(interlock);
  ASSERT_EQ(Focus(), interlock);
  Key(kUp);
  EXPECT_EQ(Focus(), s2);
  EXPECT_EQ(core->GetCurrentStep(), s2);
  Select(t6->GetCondition());
  Key(kRight);
  EXPECT_EQ(Focus(), t6);
  EXPECT_EQ(core->GetCurrentStep(), s2);
}

}  // namespace view_kinds_final_test
