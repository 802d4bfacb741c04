// The chart view kinds on a block with branches, a jump, two chains and
// both permanent lists: stored positions found again by their location
// kind, the permanent view moving between its lists, the object each kind
// shows for another one, the step detail view's step moves and the titles.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/figures/gr_obj.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/comment.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/op_list.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/tq_view.h"
#include "model/transition.h"
#include "tests/graphics/lay_render_support.h"
#include "tests/graphics/lay_support.h"
#include "tests/views_chart_core/core_fixture.h"
#include "tests/views_chart_core/chart_window_double.h"
#include "views/chart_core/chart_view_core.h"
#include "views/chart_core/position_locator.h"

namespace view_kinds_test {

constexpr unsigned kVkUp = 0x26, kVkDown = 0x28;

class CTitleWindow : public chartcore::CWindowDouble {
 public:
  void TitleChanged() override { ++titles; }
  int titles = 0;
};

class ViewKinds : public chartcore::CoreTest {
 protected:
  // Chain 1: S1 T1 SB[ S2 AB[T2 | T3] AE S4 | S5 ] SE T6, a jump to S1.
  // Chain 2: S8 T7 and its end. Two entries in the list at the begin, one
  // in the list at the end.
  void Chart() {
    CStep* first = nullptr;
    NewChain(&first, 1);
    s1 = first;
    t1 = AddTrans(s1, 1);
    s2 = AddStep(t1, 2);
    s5 = S(t1->OpenBranch());
    s5->SetNumber(5, FALSE);
    simBegin = t1->m_succ;
    t2 = AddTrans(s2, 2);
    t3 = T(s2->OpenBranch());
    t3->SetNumber(3, FALSE);
    altBegin = s2->m_succ;
    altEnd = CloseRow({t2, t3}, nullptr);
    s4 = S(altEnd->AppendSuccessor());
    s4->SetNumber(4, FALSE);
    t6 = Block()->Create<CTransition>(&doc, nullptr, nullptr, 6, FALSE);
    simEnd = CloseRow({s4, s5}, t6);
    jump = t6->AppendJump();
    ASSERT_TRUE(static_cast<CJump*>(jump)->SetTarget(1, nullptr));
    target = static_cast<CJump*>(jump)->GetDestination();
    NewChain(&first, 8);
    s8 = first;
    t7 = AddTrans(s8, 7);
    chainEnd = t7->AppendChainEnd();
    auto condition = std::make_unique<CPermanentKop>(Block());
    preCondition = condition.get();
    Block()->AddPermanentOp(std::move(condition), TRUE);
    auto call = std::make_unique<CFunctionCall>(Block());
    preCall = call.get();
    Block()->AddPermanentOp(std::move(call), TRUE);
    auto post = std::make_unique<CPermanentKop>(Block());
    postCondition = post.get();
    Block()->AddPermanentOp(std::move(post), FALSE);
  }
  void Open(int kind) {
    OpenCore(kind, titled);
    Paint();
  }
  void Select(CLObject* object) {
    CGrObj* figure = core->GetGrObjOf(object);
    ASSERT_NE(figure, nullptr);
    core->SelectFigure(figure, kSelectPlain);
  }

  CTitleWindow titled;
  CStep *s1 = nullptr, *s2 = nullptr, *s4 = nullptr, *s5 = nullptr, *s8 = nullptr;
  CTransition *t1 = nullptr, *t2 = nullptr, *t3 = nullptr, *t6 = nullptr, *t7 = nullptr;
  CNode *simBegin = nullptr, *altBegin = nullptr, *altEnd = nullptr, *simEnd = nullptr;
  CNode *jump = nullptr, *target = nullptr, *chainEnd = nullptr;
  CLObject *preCondition = nullptr, *preCall = nullptr, *postCondition = nullptr;
};

TEST_F(ViewKinds, ThePositionLocatorFindsEveryLocationKind) {
  Chart();
  s2->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "S", "M0.0", ""), -1);
  s2->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "R", "M0.1", ""), -1);
  CBlock* block = Block();
  COpList* pre = block->GetPermanentList(TRUE);
  COpList* post = block->GetPermanentList(FALSE);
  struct Case {
    int kind, number, sub;
    const CLObject* expected;
  };
  const Case cases[] = {
      {200, 4, 0, s4},
      {200, 99, 0, nullptr},  // no such step
      {300, 7, 0, t7},
      {300, 99, 0, nullptr},
      {400, 2, 2, s2->GetActList()->GetItem(1)},  // by its line number
      {400, 2, 3, s2->GetActList()},              // past the lines: the list
      {400, 2, 0, s2->GetActList()},
      {500, 3, 0, t3->GetCondition()},
      {550, 2, 0, t2},
      {600, 5, 0, s5->GetSupervision()},
      {650, 5, 0, s5},
      {700, 4, 0, s4->GetInterlock()},
      {750, 8, 0, s8},
      {800, 1, 0, preCall},
      {800, -1, 0, pre},  // no index: the list
      {850, 2, 0, pre},   // past the entries: the list
      {900, 0, 0, postCondition},
      {950, 3, 0, post},
      {910, 0, 0, block->GetBlockComment()},
      {920, 4, 0, &s4->GetCommentObject()},
      {930, 2, 0, altBegin},
      {930, 2, 1, altBegin->m_right},
      {930, 2, 7, altBegin},  // more than the branches: the first branch
      {930, 4, 0, s4},        // no branch below: the step
      {931, 2, 0, altEnd},
      {932, 1, 1, simBegin->m_right},
      {933, 4, 0, simEnd},
      {933, 8, 0, s8},
      {934, 6, 0, jump},
      {935, 1, 0, target},
      {935, 8, 0, s8},  // no jump target above: the step
      {936, 7, 0, chainEnd},
      {936, 99, 0, nullptr},
      {100, 1, 0, nullptr},  // no location kind of a view
  };
  for (const Case& c : cases) {
    CViewPosition position;
    position.locationKind = c.kind;
    position.objectNumber = c.number;
    position.subIndex = c.sub;
    EXPECT_EQ(CPositionLocator(block, position).Locate(), c.expected)
        << c.kind << " " << c.number << " " << c.sub;
  }
  CViewPosition any;
  any.locationKind = 200;
  any.objectNumber = 1;
  EXPECT_EQ(CPositionLocator(nullptr, any).Locate(), nullptr);
}

// A stored position brings its chain into the overview and its list into
// the permanent view, and selects what the view shows of the object.
TEST_F(ViewKinds, RestoringAPositionSwitchesToItsChainOrList) {
  Chart();
  Open(ITqView::kSingleChain);
  EXPECT_EQ(core->GetGrObjOf(t7), nullptr);
  CViewPosition position;
  position.locationKind = 300;
  position.objectNumber = 7;
  core->RestorePosition(position);
  EXPECT_EQ(core->GetShownChainNode(), s8);
  EXPECT_EQ(Focus(), t7);
  // An interlock in the chain view: its step.
  position.locationKind = 700;
  position.objectNumber = 4;
  core->RestorePosition(position);
  EXPECT_EQ(core->GetShownChainNode(), s1);
  EXPECT_EQ(Focus(), s4);

  Open(ITqView::kPermanent);
  EXPECT_EQ(core->GetPermanentSelector(), 1);
  position.locationKind = 900;
  position.objectNumber = 0;
  core->RestorePosition(position);
  EXPECT_EQ(core->GetPermanentSelector(), 0);
  EXPECT_EQ(Focus(), postCondition);
}

// The arrows leave the end of one permanent list for the other: Down on
// the last entry of the list at the begin focuses the first of the list at
// the end, Up on that one the last of the list at the begin.
TEST_F(ViewKinds, ArrowsCrossBetweenThePermanentLists) {
  Chart();
  Open(ITqView::kPermanent);
  Select(preCondition);
  core->OnKeyDown(kVkDown, 0);
  EXPECT_EQ(Focus(), preCall);
  EXPECT_EQ(core->GetPermanentSelector(), 1);
  const int titles = titled.titles;
  core->OnKeyDown(kVkDown, 0);
  Paint();
  EXPECT_EQ(core->GetPermanentSelector(), 0);
  EXPECT_EQ(Focus(), postCondition);
  EXPECT_EQ(core->GetGrObjOf(preCall), nullptr);
  EXPECT_GT(titled.titles, titles);
  core->OnKeyDown(kVkUp, 0);
  Paint();
  EXPECT_EQ(core->GetPermanentSelector(), 1);
  EXPECT_EQ(Focus(), preCall);
  // Showing an object of the other list switches; one of the shown list
  // changes nothing.
  core->ShowOrSwitch(postCondition);
  EXPECT_EQ(core->GetPermanentSelector(), 0);
  EXPECT_EQ(Focus(), postCondition);
  core->ShowOrSwitch(Block()->GetPermanentList(FALSE));
  EXPECT_EQ(core->GetPermanentSelector(), 0);
  core->ShowOrSwitch(Block()->GetPermanentList(TRUE));
  EXPECT_EQ(core->GetPermanentSelector(), 1);
}

TEST_F(ViewKinds, EachKindMapsObjectsToWhatItShows) {
  Chart();
  CKop* interlock = s4->GetInterlock();
  CKop* supervision = s4->GetSupervision();
  CKop* condition = t2->GetCondition();
  CLObject* action = s2->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "S", "M0.0", ""), -1);
  CLObject* chainEntry = Block()->GetChain(1)->GetNetwork();
  CLObject* pre = Block()->GetPermanentList(TRUE);
  struct Case {
    int kind;
    CLObject* object;
    CLObject* expected;
  };
  const Case cases[] = {
      {ITqView::kSingleChain, interlock, s4},
      {ITqView::kSingleChain, supervision, s4},
      {ITqView::kSingleChain, preCondition, nullptr},
      {ITqView::kSingleChain, condition, condition},
      {ITqView::kSingleChain, chainEntry, s8},
      {ITqView::kSingleChain, action, action},
      {ITqView::kOverview, condition, t2},
      {ITqView::kOverview, action, s2},
      {ITqView::kOverview, &s4->GetCommentObject(), s4},
      {ITqView::kOverview, altBegin, altBegin},
      {ITqView::kOverview, preCall, preCall},
      {ITqView::kOverview, preCondition, preCondition},
      {ITqView::kOverview, pre, pre},
      {ITqView::kOverview, Block()->GetBlockComment(), Block()->GetBlockComment()},
      {ITqView::kOverview, chainEntry, s8},
      {ITqView::kPermanent, postCondition, postCondition},
      {ITqView::kPermanent, pre, pre},
      {ITqView::kPermanent, s4, preCondition},  // in no list: the first entry
      {ITqView::kStepDetail, action, s2->GetActList()},
      {ITqView::kStepDetail, interlock, interlock},
  };
  for (const Case& c : cases) {
    core = std::make_unique<CChartViewCore>(c.kind, titled);
    CChartDrawing drawing;
    drawing.info = &info;
    core->Attach(&doc, drawing, layrender::StandInFigures().GetConditions());
    EXPECT_EQ(core->MapToShownObject(c.object), c.expected) << c.kind;
  }
  // Without entries the permanent view maps to the list at the begin.
  Block()->GetPermanentList(TRUE)->DeleteAll();
  Block()->GetPermanentList(FALSE)->DeleteAll();
  core = std::make_unique<CChartViewCore>(ITqView::kPermanent, titled);
  CChartDrawing drawing;
  drawing.info = &info;
  core->Attach(&doc, drawing, layrender::StandInFigures().GetConditions());
  EXPECT_EQ(core->MapToShownObject(s4), pre);
}

// The step detail view moves from step to step in the block's order and
// stays at the ends; its title names the step.
TEST_F(ViewKinds, TheStepDetailViewStepsThroughTheBlock) {
  Chart();
  Open(ITqView::kStepDetail);
  EXPECT_EQ(core->GetCurrentStep(), s1);
  EXPECT_EQ(core->GetViewTitle(), "Schritt S1");
  CChartCommandState state;
  ASSERT_TRUE(core->GetCommandState(32840, state));
  EXPECT_TRUE(state.enabled);
  ASSERT_TRUE(core->ExecuteCommand(32842));  // before the first: stays
  EXPECT_EQ(core->GetCurrentStep(), s1);
  std::vector<int> seen;
  for (int i = 0; i < 8; ++i) {
    core->ExecuteCommand(32840);
    Paint();
    seen.push_back(core->GetCurrentStep()->GetNumber());
  }
  EXPECT_EQ(seen.back(), 8);  // the last step stays
  EXPECT_EQ(core->GetViewTitle(), "Schritt S8");
  EXPECT_EQ(Focus(), s8);
  core->ExecuteCommand(32842);
  EXPECT_NE(core->GetCurrentStep(), s8);
  // In the chain views the two commands go from chain to chain.
  Open(ITqView::kSingleChain);
  ASSERT_TRUE(core->GetCommandState(32840, state));
  EXPECT_TRUE(state.enabled);
}

TEST_F(ViewKinds, TitlesNameTheChainTheStepOrTheKind) {
  Chart();
  Open(ITqView::kOverview);
  EXPECT_EQ(core->GetViewTitle(), "Übersicht");
  core->TakeInitialChain();
  EXPECT_EQ(core->GetViewTitle(), "Kette 1");
  const int titles = titled.titles;
  core->ShowOrSwitch(t7);
  EXPECT_EQ(core->GetViewTitle(), "Kette 2");
  EXPECT_GT(titled.titles, titles);
  Open(ITqView::kPermanent);
  EXPECT_EQ(core->GetViewTitle(), "Permanente Operationen");
  Open(ITqView::kOperandTable);
  EXPECT_EQ(core->GetViewTitle(), "Operandentabelle");
  // A block without steps: the step detail view shows none.
  CTestDoc empty;
  empty.figures = &chart;
  core = std::make_unique<CChartViewCore>(ITqView::kStepDetail, titled);
  CChartDrawing drawing;
  drawing.info = &info;
  core->Attach(&empty, drawing, layrender::StandInFigures().GetConditions());
  core->RecalcLayout();
  EXPECT_EQ(core->GetViewTitle(), "no step");
  EXPECT_FALSE(core->ShowNeighbourStep(true));
}

// Disabled here: the overview offers neither the symbols command nor the
// condition tools; the permanent view no chain tools.
TEST_F(ViewKinds, KindsTurnOffCommandsTheyDoNotOffer) {
  Chart();
  struct Case {
    int kind;
    UINT id;
  };
  for (const Case& c : {Case{ITqView::kOverview, 32814}, Case{ITqView::kPermanent, 32786},
                        Case{ITqView::kPermanent, 32815}, Case{ITqView::kPermanent, 32785}}) {
    Open(c.kind);
    CChartCommandState state;
    state.enabled = true;
    ASSERT_TRUE(core->GetCommandState(c.id, state)) << c.id;
    EXPECT_FALSE(state.enabled) << c.id;
    EXPECT_TRUE(core->ExecuteCommand(c.id));
  }
  Open(ITqView::kPermanent);
  const bool comments = core->GetShowComments();
  core->ExecuteCommand(32815);
  EXPECT_EQ(core->GetShowComments(), comments);
}

// The step detail view selects a step with its action list and
// conditions: the direct commands take the step as the one object
// selected.
TEST_F(ViewKinds, TheStepDetailViewsStepIsTheOneObjectSelected) {
  Chart();
  Open(ITqView::kStepDetail);
  Select(s1);
  Paint();
  EXPECT_GT(core->Selection().GetFigures().size(), 1u);
  CChartCommandState state;
  ASSERT_TRUE(core->GetCommandState(kCmdInsertStepTrans, state));
  EXPECT_TRUE(state.enabled);
}

}  // namespace view_kinds_test
