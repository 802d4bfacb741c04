// The chart view's core on a fixture block of two chains laid out with the
// chart's own figures: the mapping at a zoom, the zoom limits and commands,
// the wheel, update hints that build or only repaint, selection requests
// with their mode codes, neighbour moves by the arrows, and positions.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "edit/clipboard/clip_paste.h"
#include "edit/commands/cmd_change.h"
#include "edit/commands/cmd_delete.h"
#include "edit/selection/selection_tracker.h"
#include "graphics/figures.h"
#include "graphics/figures/gr_op_list.h"
#include "model/block.h"
#include "model/tq_view.h"
#include "tests/graphics/lay_render_support.h"
#include "tests/graphics/lay_support.h"
#include "tests/model/kop_support.h"
#include "tests/views_chart_core/core_fixture.h"
#include "tests/views_chart_core/band_script.h"
#include "tests/views_chart_core/chart_window_double.h"
#include "tests/views_chart_core/core_fixture.h"
#include "views/chart_core/chart_view_core.h"

namespace chart_core_test {

[[maybe_unused]] ::testing::Environment* const g_conditions = ::testing::AddGlobalTestEnvironment(
    new CConditionClassesEnvironment(PELMODEL_SERVER, "tk_views_chart_core"));

constexpr unsigned kShift = 0x10, kCtrl = 0x11;

using FakeWindow = chartcore::CWindowDouble;

class ChartCore : public chartcore::CoreTest {
 protected:
  // Two chains: S1 T1 S2 T2 end, and S3 T3 end; the view shows the first.
  void TwoChains() {
    CStep* first = nullptr;
    NewChain(&first, 1);
    s1 = first;
    t1 = AddTrans(s1, 1);
    s2 = AddStep(t1, 2);
    t2 = AddTrans(s2, 2);
    t2->AppendChainEnd();
    NewChain(&first, 3);
    s3 = first;
    t3 = AddTrans(s3, 3);
    t3->AppendChainEnd();
  }
  void Open(int kind = 1) {
    CChartDrawing drawing;
    drawing.shownChanged = [this] { ++shownChanges; };
    OpenCore(kind, window, kPaneMain, drawing);
  }
  CPoint Centre(const CLObject* o) {
    CGrObj* f = core->GetGrObjOf(o);
    return core->Coordinates().LogicalToDevice(
        CPoint((f->GetLeft() + f->GetRight()) / 2, (f->GetTop() + f->GetBottom()) / 2));
  }

  int shownChanges = 0;
  CStep *s1 = nullptr, *s2 = nullptr, *s3 = nullptr;
  CTransition *t1 = nullptr, *t2 = nullptr, *t3 = nullptr;
};

TEST_F(ChartCore, MapsUnitsToPixelsAtTheZoom) {
  TwoChains();
  Open();
  CChartCoordinates& c = core->Coordinates();
  // 1000 units (10 cm) on a screen of 38 pixels per centimetre.
  EXPECT_EQ(c.LogicalToDevice(CPoint(1000, 1000)), CPoint(380, 380));
  core->ZoomTo(200);
  EXPECT_EQ(c.LogicalToDevice(CPoint(1000, 1000)), CPoint(760, 760));
  window.scroll = CPoint(76, 0);
  c.MarkScrollDirty();
  EXPECT_EQ(c.DeviceToLogical(CPoint(0, 0)), CPoint(100, 0));
  EXPECT_EQ(c.GetScrollUnits(), CPoint(100, 0));
  // The DC of the view maps the same way.
  CRecordingDC dc;
  core->PrepareDC(dc);
  CPoint p(1000, 1000);
  dc.LPtoDP(&p, 1);
  EXPECT_EQ(p, CPoint(760 - 76, 760));
}

TEST_F(ChartCore, ZoomStaysWithinItsLimits) {
  TwoChains();
  window.ppcm = CSize(30, 30);
  Open();
  struct Case {
    int asked, expected;
  };
  for (const Case& k : {Case{5000, 1000}, Case{75, 75}}) {
    core->ZoomTo(k.asked);
    EXPECT_EQ(core->Coordinates().GetZoom(), k.expected) << k.asked;
  }
  // At the lowest zoom the visible 800 pixels would be more than 32767
  // units: the least zoom that keeps them inside.
  core->ZoomTo(0);
  EXPECT_EQ(core->Coordinates().GetZoom(), 800 * 10000 / (32767 * 30));
  EXPECT_EQ(window.idle, IDS_ZOOM_LOGICAL_LIMIT);
  core->ZoomTo(990);
  core->ZoomIn();
  EXPECT_EQ(core->Coordinates().GetZoom(), 1000);
  EXPECT_FALSE(core->Coordinates().CanZoomIn());
  core->ZoomIn();
  EXPECT_EQ(core->Coordinates().GetZoom(), 1000);
  // A screen of 38 pixels per centimetre cuts at the extent limit.
  window.ppcm = CSize(38, 38);
  core->ZoomTo(1000);
  EXPECT_EQ(core->Coordinates().GetZoom(), 32767 / 38);
  EXPECT_EQ(window.idle, IDS_ZOOM_DEVICE_LIMIT);
  EXPECT_FALSE(core->Coordinates().CanZoomIn());
  core->ZoomOut();
  EXPECT_TRUE(core->Coordinates().CanZoomIn());
  EXPECT_TRUE(core->ZoomToText("75 %"));
  EXPECT_EQ(core->Coordinates().GetZoom(), 75);
  EXPECT_FALSE(core->ZoomToText("abc"));
}

TEST_F(ChartCore, WheelDeltasAddUpToLines) {
  TwoChains();
  Open();
  core->Coordinates().SetWheelLines(1);
  EXPECT_EQ(core->OnMouseWheel(60), 0);
  EXPECT_EQ(core->OnMouseWheel(60), 1);
  EXPECT_EQ(core->OnMouseWheel(-240), -2);
}

TEST_F(ChartCore, OnlyAModelChangeBuildsTheFiguresAgain) {
  TwoChains();
  Open();
  Paint();
  const int builds = core->GetBuildCount();
  const int places = core->GetPlaceCount();
  window.scroll = CPoint(0, 120);
  core->OnScrolled();
  Paint();
  core->OnUpdate(kHintRepaint, nullptr);
  core->OnUpdate(kHintActivation, nullptr);
  Paint();
  EXPECT_EQ(core->GetBuildCount(), builds);
  EXPECT_EQ(core->GetPlaceCount(), places + 1);  // the scroll placed the visible figures again
  const int redraws = window.redraws;
  core->OnUpdate(kHintShowObject, nullptr);  // nothing to show: a repaint
  EXPECT_EQ(window.redraws, redraws + 1);
  core->OnUpdate(kHintModelChanged, nullptr);
  EXPECT_EQ(core->GetBuildCount(), builds + 1);
}

TEST_F(ChartCore, ClicksAndKeysSendTheirSelectionModes) {
  TwoChains();
  Open(ITqView::kSingleChain);
  Paint();
  core->OnLButtonDown(Centre(s1), 0);
  EXPECT_EQ(core->GetLastSelectMode(), 64);
  EXPECT_EQ(Focus(), s1);
  // A press on the selected figure defers; the release sends 0x100000,
  // then 128 for the click that edits the figure's text.
  core->OnLButtonDown(Centre(s1), 0);
  EXPECT_EQ(core->GetLastSelectMode(), 64);
  const int selects = core->GetSelectCount();
  core->OnLButtonUp(Centre(s1), 0);
  EXPECT_EQ(core->GetSelectCount(), selects + 2);
  EXPECT_EQ(core->GetLastSelectMode(), 128);

  // Down from S1: its transition, with the arrow's mode.
  core->OnKeyDown(0x28, 0);
  EXPECT_EQ(core->GetLastSelectMode(), 8);
  EXPECT_EQ(Focus(), t1);
  core->OnKeyDown(0x28, 0);
  EXPECT_EQ(Focus(), s2);
  core->OnKeyDown(0x26, 0);
  EXPECT_EQ(core->GetLastSelectMode(), 4);
  EXPECT_EQ(Focus(), t1);
  // Shift adds 1 to the mode.
  window.keys = {kShift};
  core->OnKeyDown(0x26, kModShift);
  EXPECT_EQ(core->GetLastSelectMode(), 5);
  window.keys.clear();
  core->OnKeyDown(0x20, 0);
  EXPECT_EQ(core->GetLastSelectMode(), 1024);
  // Escape clears the selection with mode 0.
  core->OnKeyDown(0x1B, 0);
  EXPECT_EQ(core->GetLastSelectMode(), 0);
  EXPECT_TRUE(core->Selection().IsEmpty());
  // Left of T1 lies its condition.
  core->OnLButtonDown(Centre(t1), 0);
  core->OnKeyDown(0x25, 0);
  EXPECT_EQ(core->GetLastSelectMode(), 16);
  ASSERT_NE(Focus(), nullptr);
  EXPECT_EQ(Focus()->GetType(), kTypeCondition);
  // Home: the first node of the chain shown.
  core->OnKeyDown(0x24, 0);
  EXPECT_EQ(Focus(), s1);
  // End goes to the last node of the first chain.
  core->OnKeyDown(0x23, 0);
  ASSERT_NE(Focus(), nullptr);
  EXPECT_EQ(Focus()->GetType(), kTypeChainEnd);
  // Ctrl+click: deferred to the release, which adds the Ctrl bit.
  window.keys = {kCtrl};
  core->OnLButtonDown(Centre(s2), kModCtrl);
  core->OnLButtonUp(Centre(s2), kModCtrl);
  EXPECT_EQ(core->GetLastSelectMode(), 0x100000 + 2);
  window.keys.clear();
  // Empty space clears.
  core->OnLButtonDown(CPoint(2, 2), 0);
  EXPECT_TRUE(core->Selection().IsEmpty());
}

// A drag from empty space draws a rubber band that selects what it
// catches; a click there, or any press online, only clears the selection.
TEST_F(ChartCore, ADragFromEmptySpaceSelectsWhatTheRubberBandCatches) {
  TwoChains();
  bool online = false;
  core = std::make_unique<CChartViewCore>(ITqView::kSingleChain, window);
  CChartDrawing drawing;
  drawing.info = &info;
  drawing.onlineDisplay = [&online] { return online; };
  core->Attach(&doc, drawing, layrender::StandInFigures().GetConditions());
  core->RecalcLayout();
  Paint();
  CBandScript band;
  window.track = &band;
  window.drags = true;
  // From left of S1 to below S2's middle: S1, T1 and S2 are caught.
  const CPoint from(2, 2), to(Centre(s2).x + 5, Centre(s2).y);
  band.Drag({CPoint(Centre(s1).x, Centre(s1).y), to});
  core->OnLButtonDown(from, 0);
  EXPECT_EQ(window.dragDetections, 1);
  EXPECT_FALSE(band.frames.empty());
  EXPECT_TRUE(core->Selection().Contains(core->GetGrObjOf(s1)));
  EXPECT_TRUE(core->Selection().Contains(core->GetGrObjOf(t1)));
  EXPECT_TRUE(core->Selection().Contains(core->GetGrObjOf(s2)));
  EXPECT_FALSE(core->Selection().Contains(core->GetGrObjOf(t2)));
  EXPECT_FALSE(band.capture);
  // The right button with Ctrl draws one as well; without a modifier it is
  // a click on empty space.
  band.Drag({to, CPoint(to.x, Centre(t2).y + 5)});
  window.keys = {kCtrl};
  core->OnRButtonDown(from, kModCtrl);
  window.keys.clear();
  EXPECT_EQ(window.dragDetections, 2);
  EXPECT_TRUE(band.queue.empty());
  // No drag: the click clears; online: no rubber band at all.
  window.drags = false;
  core->OnLButtonDown(from, 0);
  EXPECT_TRUE(core->Selection().IsEmpty());
  window.drags = true;
  online = true;
  band.Drag({to});
  core->OnLButtonDown(from, 0);
  EXPECT_EQ(window.dragDetections, 3);
  EXPECT_EQ(band.queue.size(), 1u);
  EXPECT_TRUE(core->Selection().IsEmpty());
}

// The overview and the chain view show one chain at a time: an object of
// another chain switches to it, none to the first.
TEST_F(ChartCore, ShowingAnObjectOfAnotherChainSwitchesToIt) {
  TwoChains();
  for (int kind : {ITqView::kOverview, ITqView::kSingleChain}) {
    SCOPED_TRACE(kind);
    Open(kind);
    Paint();
    ASSERT_NE(core->GetGrObjOf(s1), nullptr);
    EXPECT_EQ(core->GetGrObjOf(t3), nullptr);
    core->ShowOrSwitch(t3);
    Paint();
    EXPECT_EQ(core->GetShownChainNode(), s3);
    EXPECT_NE(core->GetGrObjOf(t3), nullptr);
    EXPECT_EQ(core->GetGrObjOf(s1), nullptr);
    EXPECT_EQ(Focus(), t3);
    core->SetCurrentObject(nullptr);
    Paint();
    EXPECT_EQ(core->GetShownChainNode(), s1);
    EXPECT_NE(core->GetGrObjOf(s1), nullptr);
  }
}

// The step detail view shows the first step until it is given another;
// an object of another step brings that step.
TEST_F(ChartCore, TheStepDetailViewShowsOneStep) {
  TwoChains();
  Open(ITqView::kStepDetail);
  Paint();
  EXPECT_EQ(core->GetShownChainNode(), s1);
  EXPECT_NE(core->GetGrObjOf(s1), nullptr);
  EXPECT_EQ(core->GetGrObjOf(s2), nullptr);
  EXPECT_EQ(Focus(), s1);
  core->SetCurrentObject(t2);  // a transition: the step above it
  Paint();
  EXPECT_EQ(core->GetShownChainNode(), s2);
  EXPECT_NE(core->GetGrObjOf(s2), nullptr);
  EXPECT_EQ(core->GetGrObjOf(s1), nullptr);
  EXPECT_EQ(Focus(), s2);
  core->ShowOrSwitch(s3);
  EXPECT_EQ(core->GetShownChainNode(), s3);
}

// The labels of the step detail view take their font size from the view's
// zoom, which the figures ask through their drawing information.
TEST_F(ChartCore, FiguresAskTheViewForItsZoom) {
  TwoChains();
  Open(ITqView::kStepDetail);
  EXPECT_EQ(info.GetGrView(), core.get());
  for (int zoom : {100, 50, 200}) {
    core->ZoomTo(zoom);
    EXPECT_EQ(info.GetZoomPercent(), zoom);
  }
}

// A shown step that a delete takes away gives way: the step detail view
// goes to the step before it.
TEST_F(ChartCore, TheStepDetailViewLeavesADeletedStep) {
  TwoChains();
  FakeWindow detailWindow;
  CChartViewCore detail(ITqView::kStepDetail, detailWindow);
  CChartDrawing drawing;
  drawing.info = &info;
  detail.Attach(&doc, drawing, layrender::StandInFigures().GetConditions());
  detail.SetCurrentObject(s2);
  ASSERT_EQ(detail.GetShownChainNode(), s2);
  Open(ITqView::kSingleChain);
  Paint();
  core->OnLButtonDown(Centre(s2), 0);
  window.keys = {kShift};
  core->OnKeyDown(0x28, kModShift);
  window.keys.clear();
  ASSERT_TRUE(core->DeleteSelection());
  detail.OnUpdate(kHintModelChanged, nullptr);
  EXPECT_EQ(detail.GetShownChainNode(), s1);
  EXPECT_NE(detail.GetGrObjOf(s1), nullptr);
}

// A shown step gives way only to a step no delete marked, and the layout
// the switch brings stays with that step: the step detail view neither
// recurses nor keeps switching when the steps around the shown one, or
// all of them, carry the delete mark.
struct DetailMarksCase {
  const char* name;
  std::vector<int> marked;  // steps deleted one by one in the chain view
  bool removeShown;         // then the shown step (2) goes with its transition
  int shows;
};

class DetailMarks : public ChartCore, public ::testing::WithParamInterface<DetailMarksCase> {
 protected:
  CStep* Step(int number) { return number == 1 ? s1 : number == 2 ? s2 : s3; }
};

TEST_P(DetailMarks, TheStepDetailViewGivesWayOnlyToAnUnmarkedStep) {
  const DetailMarksCase& c = GetParam();
  TwoChains();
  FakeWindow detailWindow;
  int switches = 0;
  CChartViewCore detail(ITqView::kStepDetail, detailWindow);
  CChartDrawing drawing;
  drawing.info = &info;
  drawing.shownChanged = [&switches] { ++switches; };
  detail.Attach(&doc, drawing, layrender::StandInFigures().GetConditions());
  detail.SetCurrentObject(s2);
  ASSERT_EQ(detail.GetShownChainNode(), s2);
  Open(ITqView::kSingleChain);
  const auto select = [this](CStep* step) {
    core->ShowOrSwitch(step);
    Paint();
    core->OnLButtonDown(Centre(step), 0);
  };
  for (int number : c.marked) {
    select(Step(number));
    ASSERT_TRUE(core->DeleteSelection());
    ASSERT_TRUE(Step(number)->IsDeleted());
    detail.OnUpdate(kHintModelChanged, nullptr);
  }
  if (c.removeShown) {
    select(s2);
    window.keys = {kShift};
    core->OnKeyDown(0x28, kModShift);
    window.keys.clear();
    ASSERT_TRUE(core->DeleteSelection());
    detail.OnUpdate(kHintModelChanged, nullptr);
  }
  CStep* shows = Step(c.shows);
  EXPECT_EQ(detail.GetShownChainNode(), shows);
  EXPECT_NE(detail.GetGrObjOf(shows), nullptr);
  // Further updates keep the step.
  const int settled = switches;
  detail.OnUpdate(kHintModelChanged, nullptr);
  EXPECT_EQ(detail.GetShownChainNode(), shows);
  EXPECT_EQ(switches, settled);
}

INSTANTIATE_TEST_SUITE_P(
    MarkedSteps, DetailMarks,
    ::testing::Values(
        DetailMarksCase{"NeighboursMarked", {1, 2}, false, 3},
        DetailMarksCase{"GoneWithTheFirstStepMarked", {1}, true, 3},
        DetailMarksCase{"EveryStepMarked", {1, 3, 2}, false, 2}),
    [](const ::testing::TestParamInfo<DetailMarksCase>& info) { return std::string(info.param.name); });

// The view measures the figures' texts with its window's DC while it builds
// them, whatever the drawing information holds at the time.
TEST_F(ChartCore, BuildsWithTheWindowsMeasuringDC) {
  TwoChains();
  Open(ITqView::kSingleChain);
  const int measured = core->GetGrObjOf(t1)->GetHeight();
  info.PopDC();
  Open(ITqView::kSingleChain);
  EXPECT_NEAR(core->GetGrObjOf(t1)->GetHeight(), measured, 4);
  info.PushDC(measure.get());
}

// The zoom commands with their states; a rectangle drawn in the
// zoom-rectangle mode fills the window and ends the mode.
TEST_F(ChartCore, ZoomCommandsAndTheZoomRectangle) {
  TwoChains();
  Open();
  Paint();
  CChartCommandState state;
  ASSERT_TRUE(core->GetCommandState(kCmdZoomIn, state));
  EXPECT_TRUE(state.enabled);
  EXPECT_TRUE(core->ExecuteCommand(kCmdZoomIn));
  EXPECT_EQ(core->Coordinates().GetZoom(), 120);
  core->ExecuteCommand(kCmdZoomOut);
  EXPECT_EQ(core->Coordinates().GetZoom(), 100);
  core->ZoomTo(1000);
  core->GetCommandState(kCmdZoomIn, state);
  EXPECT_FALSE(state.enabled);
  core->GetCommandState(kCmdZoomOut, state);
  EXPECT_TRUE(state.enabled);
  core->ZoomTo(100);
  EXPECT_FALSE(core->ExecuteCommand(57600));

  core->ExecuteCommand(kCmdZoomRect);
  core->GetCommandState(kCmdZoomRect, state);
  EXPECT_EQ(state.check, 1);
  const int selects = core->GetSelectCount();
  core->OnLButtonDown(Centre(s1), 0);
  const CPoint from = Centre(s1);
  core->OnLButtonUp(from + CPoint(200, 150), 0);  // a quarter of 800 x 600
  EXPECT_EQ(core->Coordinates().GetZoom(), 400);
  EXPECT_EQ(window.scroll, CPoint(from.x * 4, from.y * 4));
  EXPECT_EQ(core->GetPreviousZoom(), 100);
  EXPECT_EQ(core->GetSelectCount(), selects);  // the drag selects nothing
  EXPECT_FALSE(core->IsZoomRectMode());
  // Escape leaves the mode without a rectangle.
  core->ExecuteCommand(kCmdZoomRect);
  core->OnKeyDown(0x1B, 0);
  EXPECT_FALSE(core->IsZoomRectMode());
}

// Comments shown is the view's option: the command builds the figures
// without the block comment and checks its menu item.
TEST_F(ChartCore, TheCommentsCommandTogglesTheViewOption) {
  TwoChains();
  Open();
  CChartCommandState state;
  core->GetCommandState(kCmdShowComments, state);
  EXPECT_EQ(state.check, 1);
  const int builds = core->GetBuildCount();
  core->ExecuteCommand(kCmdShowComments);
  EXPECT_EQ(core->GetBuildCount(), builds + 1);
  core->GetCommandState(kCmdShowComments, state);
  EXPECT_EQ(state.check, 0);
  EXPECT_FALSE(core->GetShowComments());
}

// Command 32814 shows the operands by symbol or by address: the drawing
// information's option, the figures built again; disabled without a way
// to set it.
TEST_F(ChartCore, TheSymbolsCommandTogglesTheDrawingOption) {
  TwoChains();
  Open();
  CChartCommandState state;
  core->GetCommandState(kCmdSymbols, state);
  EXPECT_FALSE(state.enabled);
  core = std::make_unique<CChartViewCore>(ITqView::kSingleChain, window);
  CChartDrawing drawing;
  drawing.info = &info;
  drawing.setShowSymbols = [this](BOOL show) { info.showSymbols = show; };
  core->Attach(&doc, drawing, layrender::StandInFigures().GetConditions());
  core->RecalcLayout();
  info.showSymbols = TRUE;
  core->GetCommandState(kCmdSymbols, state);
  EXPECT_TRUE(state.enabled);
  EXPECT_EQ(state.check, 1);
  const int builds = core->GetBuildCount();
  core->ExecuteCommand(kCmdSymbols);
  EXPECT_FALSE(info.showSymbols);
  EXPECT_EQ(core->GetBuildCount(), builds + 1);
  core->GetCommandState(kCmdSymbols, state);
  EXPECT_EQ(state.check, 0);
}

// The right button keeps a selection it hits (the context menu acts on
// it); elsewhere it selects as a click, with nothing left deferred.
TEST_F(ChartCore, TheRightButtonKeepsTheSelectionItHits) {
  TwoChains();
  Open(ITqView::kSingleChain);
  Paint();
  core->OnLButtonDown(Centre(s1), 0);
  window.keys = {kCtrl};
  core->OnLButtonDown(Centre(s2), kModCtrl);
  core->OnLButtonUp(Centre(s2), kModCtrl);
  window.keys.clear();
  ASSERT_TRUE(core->Selection().Contains(core->GetGrObjOf(s1)));
  ASSERT_TRUE(core->Selection().Contains(core->GetGrObjOf(s2)));
  const int selects = core->GetSelectCount();
  core->OnRButtonDown(Centre(s2), 0);
  EXPECT_EQ(core->GetSelectCount(), selects);
  EXPECT_TRUE(core->Selection().Contains(core->GetGrObjOf(s1)));
  // With Shift or Ctrl an unselected figure is left alone.
  core->OnRButtonDown(Centre(t1), kModShift);
  EXPECT_EQ(core->GetSelectCount(), selects);
  core->OnRButtonDown(Centre(t1), 0);
  EXPECT_EQ(core->GetLastSelectMode(), 64);
  EXPECT_EQ(Focus(), t1);
  EXPECT_FALSE(core->Selection().Contains(core->GetGrObjOf(s1)));
  core->OnLButtonUp(Centre(t1), 0);  // a left release after it applies nothing deferred
  EXPECT_EQ(core->GetLastSelectMode(), 64);
}

// The context menu by the selection, at the pointer or, from the
// keyboard, at the first selected figure.
TEST_F(ChartCore, TheContextMenuFollowsTheSelection) {
  TwoChains();
  Open(ITqView::kSingleChain);
  Paint();
  core->Selection().ClearSelection(false, false);
  EXPECT_EQ(core->GetContextMenu(CPoint(30, 40)).menuId, 167u);
  EXPECT_EQ(core->GetContextMenu(CPoint(30, 40)).at, CPoint(30, 40));
  core->OnLButtonDown(Centre(t1->GetCondition()), 0);
  EXPECT_EQ(core->GetContextMenu(CPoint(30, 40)).menuId, 207u);
  // A condition's menu starts with the menu of its language (a LAD block).
  EXPECT_EQ(core->GetContextMenu(CPoint(30, 40)).languageMenuId, kMenuConditionLad);
  core->OnLButtonDown(Centre(s2), 0);
  const CChartViewCore::CContextMenu menu = core->GetContextMenu(CPoint(-1, -1));
  EXPECT_EQ(menu.menuId, 164u);
  EXPECT_EQ(menu.languageMenuId, 0u);
  CGrObj* f = core->GetGrObjOf(s2);
  EXPECT_EQ(menu.at, core->Coordinates().LogicalToDevice(CPoint(f->GetLeft(), f->GetTop())));
  EXPECT_EQ(core->GetContextMenu(CPoint(5000, -20)).at, CPoint(799, 0));  // inside the client area
  core->ExecuteCommand(kCmdZoomRect);
  EXPECT_EQ(core->GetContextMenu(CPoint(30, 40)).menuId, 0u);
}

// Cursors and tooltips by what lies under the pointer.
TEST_F(ChartCore, CursorsAndTooltipsFollowTheFigureUnderThePointer) {
  TwoChains();
  Open(ITqView::kSingleChain);
  Paint();
  EXPECT_EQ(core->CursorAt(CPoint(2, 2)), kCursorDefault);
  EXPECT_EQ(core->CursorAt(CPoint(-5, 10)), kCursorDefault);
  EXPECT_EQ(core->CursorAt(Centre(t1->GetCondition())), kCursorKept);
  EXPECT_EQ(core->ToolTipAt(CPoint(2, 2)), "");
  EXPECT_EQ(core->ToolTipAt(Centre(s2)).rfind("S2 / ", 0), 0u) << core->ToolTipAt(Centre(s2));
  core->ExecuteCommand(kCmdZoomRect);
  EXPECT_EQ(core->CursorAt(Centre(s2)), kCursorCross);
}

// Go-to by step and transition numbers, across chains.
TEST_F(ChartCore, GoToFindsStepsAndTransitionsByNumber) {
  TwoChains();
  Open(ITqView::kSingleChain);
  Paint();
  const struct {
    const char* text;
    CLObject* found;
  } cases[] = {{"s2", s2},      {"S2", s2},     {"T1", t1},   {"t3", t3},
               {"S9", nullptr}, {"S", nullptr}, {"", nullptr}};
  for (const auto& c : cases) {
    EXPECT_EQ(core->FindGoToObject(c.text, nullptr), c.found) << c.text;
  }
  ASSERT_TRUE(core->GoToObject(t3));
  EXPECT_EQ(core->GetShownChainNode(), s3);
  EXPECT_EQ(Focus(), t3);
  EXPECT_EQ(core->GoToStepNumber(1), s1);
  EXPECT_EQ(Focus(), s1);
  EXPECT_EQ(core->GoToStepNumber(42), nullptr);
  EXPECT_EQ(Focus(), s1);
}

// The status display follows a step: one in view stays as it is; one out of
// view is selected and scrolled into view; one of another chain brings its
// chain.
TEST_F(ChartCore, FollowingAStepSelectsAndScrollsOnlyWhenItIsOutOfView) {
  TwoChains();
  Open(ITqView::kSingleChain);
  Paint();
  // A window that shows S1 but not S2.
  window.client.cy = (Centre(s1).y + Centre(s2).y) / 2;
  core->OnSize();
  Paint();
  const int changes = shownChanges;
  core->Selection().ClearSelection(false, false);
  CLObject* before = Focus();
  EXPECT_FALSE(core->FollowObject(s1, false));
  EXPECT_EQ(Focus(), before);
  EXPECT_EQ(window.scroll, CPoint(0, 0));
  ASSERT_TRUE(core->FollowObject(s2, false));
  EXPECT_EQ(Focus(), s2);
  EXPECT_GT(window.scroll.y, 0);
  Paint();
  CGrObj* figure = core->GetGrObjOf(s2);
  CRect inside;
  EXPECT_TRUE(inside.IntersectRect(
      core->Coordinates().GetClientUnits(),
      CRect(figure->GetLeft(), figure->GetTop(), figure->GetRight(), figure->GetBottom())));
  EXPECT_EQ(changes, shownChanges);
  // Another chain: shown, its step selected; always: even when in view.
  ASSERT_TRUE(core->FollowObject(s3, false));
  EXPECT_EQ(core->GetShownChainNode(), s3);
  EXPECT_EQ(Focus(), s3);
  EXPECT_EQ(changes + 1, shownChanges);
  core->Selection().ClearSelection(false, false);
  EXPECT_TRUE(core->FollowObject(s3, true));
  EXPECT_EQ(Focus(), s3);
  EXPECT_FALSE(core->FollowObject(nullptr, true));
}

// An edit through a command repaints through the command's update hint;
// its undo draws the same picture as before, call for call.
TEST_F(ChartCore, AnUndoneEditDrawsTheSamePictureAgain) {
  TwoChains();
  Open(ITqView::kSingleChain);
  const auto picture = [&] {
    CRecordingDC dc;
    core->PrepareDC(dc);
    core->Draw(dc);
    return figtest::Ops(dc);
  };
  const std::vector<std::string> before = picture();
  const int builds = core->GetBuildCount();
  for (int mask : {int{CCmdChangeStep::kName}, CCmdChangeStep::kName | CCmdChangeStep::kComment}) {
    SCOPED_TRACE(mask);
    CCmdChangeStep change(&doc, mask);
    change.SetTarget(s2);
    change.SetFromText("Renamed", mask);
    ASSERT_NE(change.Do(nullptr), 0);
    const int invalidations = window.invalidations;
    core->OnUpdate(change.GetUpdateHint(), s2);
    EXPECT_GT(window.invalidations, invalidations);
    EXPECT_NE(picture(), before);
    change.Undo(nullptr);
    core->OnUpdate(change.GetUpdateHint(), s2);
    EXPECT_EQ(picture(), before);
  }
  // The name repaints (hint 1), the comment builds (hint 2).
  EXPECT_EQ(core->GetBuildCount(), builds + 2);
}

// Delete: refused with a beep and the status text when the selection
// cannot go; else its delete command runs and the view shows the chain
// without it.
TEST_F(ChartCore, DeleteRunsTheSelectionsDeleteCommand) {
  TwoChains();
  Open(ITqView::kSingleChain);
  Paint();
  CChartCommandState state;
  core->GetCommandState(kCmdDelete, state);
  EXPECT_FALSE(state.enabled);
  core->OnKeyDown(0x2E, 0);
  ASSERT_EQ(window.beeps.size(), 1u);
  EXPECT_EQ(window.beeps.back(), kBeepRefused);
  EXPECT_EQ(window.idle, IDS_DELETE_REFUSED);

  core->OnLButtonDown(Centre(s2), 0);
  window.keys = {kShift};
  core->OnKeyDown(0x28, kModShift);  // S2 and T2
  window.keys.clear();
  core->GetCommandState(kCmdDelete, state);
  ASSERT_TRUE(state.enabled);
  const int builds = core->GetBuildCount();
  core->OnKeyDown(0x2E, 0);
  EXPECT_EQ(window.beeps.size(), 1u);
  EXPECT_EQ(doc.GetBlock()->FindNode(0, 2), nullptr);
  EXPECT_EQ(core->GetBuildCount(), builds + 1);
  EXPECT_EQ(core->GetGrObjOf(t2), nullptr);
  Paint();
}

// The chart XML of the document: the editing layer's clipboard object and
// structure extender.
class CEditChartXml : public IDocChartXml {
 public:
  CEditChartXml(CModelDoc& doc, IClipboardStore& store) : m_doc(doc), m_store(store) {}
  std::unique_ptr<IClipboardObj> NewClipboardObj() override { return NewEditClipboardObj(&m_store); }
  std::unique_ptr<IExtendStructure> NewExtendStructure(std::vector<CLObject*>& created,
                                                       CTqNameTable& names) override {
    return NewEditExtendStructure(created, names, &m_doc);
  }

 private:
  CModelDoc& m_doc;
  IClipboardStore& m_store;
};

// Copy, cut and paste go through the window's clipboard; refused commands
// beep and say why.
TEST_F(ChartCore, CopyCutAndPasteUseTheWindowsClipboard) {
  TwoChains();
  CMemoryClipStore store;
  window.clipboard = &store;
  CEditChartXml xml(doc, store);
  doc.ServicesToFill().chartXml = &xml;
  struct Restore {
    CTestDoc& doc;
    ~Restore() { doc.ServicesToFill().chartXml = nullptr; }
  } restore{doc};
  Open(ITqView::kSingleChain);
  Paint();
  auto enabled = [this](UINT id) {
    CChartCommandState state;
    EXPECT_TRUE(core->GetCommandState(id, state));
    return state.enabled;
  };
  EXPECT_FALSE(enabled(kCmdCopy));
  EXPECT_FALSE(enabled(kCmdCut));
  EXPECT_FALSE(enabled(kCmdPaste));
  core->ExecuteCommand(kCmdCut);
  EXPECT_EQ(window.idle, IDS_CUT_REFUSED);
  core->ExecuteCommand(kCmdPaste);
  EXPECT_EQ(window.idle, IDS_PASTE_REFUSED);
  EXPECT_EQ(window.beeps, (std::vector<UINT>{kBeepRefused, kBeepRefused}));

  core->OnLButtonDown(Centre(s2), 0);
  window.keys = {kShift};
  core->OnKeyDown(0x28, kModShift);  // S2 and T2
  window.keys.clear();
  ASSERT_TRUE(enabled(kCmdCopy));
  ASSERT_TRUE(enabled(kCmdCut));
  core->ExecuteCommand(kCmdCopy);
  EXPECT_FALSE(store.IsEmpty());
  core->ExecuteCommand(kCmdCut);
  EXPECT_EQ(doc.GetBlock()->FindNode(0, 2), nullptr);
  EXPECT_EQ(core->GetGrObjOf(t2), nullptr);
  // What was cut may be pasted behind T1; text that builds nothing
  // changes nothing.
  core->OnLButtonDown(Centre(t1), 0);
  EXPECT_TRUE(enabled(kCmdPaste));
  store.Write(store.GetData().begin()->first, "<no chart/>");
  EXPECT_FALSE(core->PasteAtSelection());
  EXPECT_EQ(doc.GetBlock()->FindNode(0, 2), nullptr);
  EXPECT_NE(core->GetGrObjOf(t1), nullptr);
  EXPECT_EQ(window.beeps.size(), 2u);
  Paint();
}

// A press on a figure waits for the pointer: a move out of the square
// around the press, or any move after the time-out, drags the selection
// through the window layer; a release, Escape, the right button or the
// status display start none.
TEST_F(ChartCore, APressOnAFigureStartsADragOnceThePointerLeavesItsSquare) {
  TwoChains();
  CMemoryClipStore store;
  window.clipboard = &store;
  CEditChartXml xml(doc, store);
  doc.ServicesToFill().chartXml = &xml;
  struct Restore {
    CTestDoc& doc;
    ~Restore() { doc.ServicesToFill().chartXml = nullptr; }
  } restore{doc};
  struct CDragRecorder : IChartDragSource {
    int DoDragDrop(const CMemoryClipStore& data, int allowed) override {
      ++drags;
      carried = !data.IsEmpty();
      offered = allowed;
      return answer;
    }
    int drags = 0, offered = 0, answer = kDragEffectNone;
    bool carried = false;
  } source;
  window.dragSource = &source;
  bool online = false;
  core = std::make_unique<CChartViewCore>(ITqView::kSingleChain, window);
  CChartDrawing drawing;
  drawing.info = &info;
  drawing.onlineDisplay = [&online] { return online; };
  core->Attach(&doc, drawing, layrender::StandInFigures().GetConditions());
  core->RecalcLayout();
  Paint();
  const CPoint at = Centre(s2);
  auto moved = [](CPoint p, int dx, int dy) { return CPoint(p.x + dx, p.y + dy); };

  core->OnLButtonDown(at, 0);
  ASSERT_TRUE(core->IsDragPending());
  core->OnMouseMove(moved(at, CChartViewCore::kDragSquare - 1, 0), true);
  core->OnMouseMove(moved(at, 0, 1 - CChartViewCore::kDragSquare), true);
  EXPECT_EQ(source.drags, 0);
  core->OnMouseMove(moved(at, CChartViewCore::kDragSquare, 0), true);
  EXPECT_EQ(source.drags, 1);
  EXPECT_TRUE(source.carried);
  EXPECT_EQ(source.offered, kDragEffectCopy | kDragEffectMove);
  EXPECT_FALSE(core->IsDragPending());
  core->OnLButtonUp(at, 0);

  // Ctrl on T2 defers its selection; holding still past the time-out,
  // the next move drags S2 and T2 with the deferred selection applied.
  window.now = 5000;
  window.keys = {kCtrl};
  core->OnLButtonDown(Centre(t2), kModCtrl);
  EXPECT_FALSE(core->Selection().Contains(core->GetGrObjOf(t2)));
  window.now += CChartViewCore::kDragTimeout;
  core->OnMouseMove(moved(Centre(t2), 1, 0), true);
  EXPECT_EQ(source.drags, 1);
  window.now += 1;
  source.answer = kDragEffectCopy;
  const int builds = core->GetBuildCount();
  core->OnMouseMove(moved(Centre(t2), 1, 0), true);
  window.keys.clear();
  EXPECT_EQ(source.drags, 2);
  EXPECT_EQ(core->GetLastSelectMode(), kSelectDeferred | 2);
  EXPECT_TRUE(core->Selection().Contains(core->GetGrObjOf(s2)));
  EXPECT_TRUE(core->Selection().Contains(core->GetGrObjOf(t2)));
  // A drag that ended in a drop rebuilds the figures.
  EXPECT_GT(core->GetBuildCount(), builds);

  // Nothing drags after a release, Escape, a move without the button, a
  // right press, or while the status display runs.
  const CPoint far = moved(at, 3 * CChartViewCore::kDragSquare, 0);
  core->OnLButtonDown(at, 0);
  core->OnLButtonUp(at, 0);
  core->OnMouseMove(far, true);
  core->OnLButtonDown(at, 0);
  core->OnKeyDown(0x1B, 0);
  core->OnMouseMove(far, true);
  core->OnLButtonDown(at, 0);
  core->OnMouseMove(far, false);
  core->OnMouseMove(far, true);
  core->OnRButtonDown(Centre(t1), 0);
  EXPECT_FALSE(core->IsDragPending());
  online = true;
  core->OnLButtonDown(at, 0);
  EXPECT_FALSE(core->IsDragPending());
  EXPECT_EQ(core->StartDragDrop(), E_FAIL);
  EXPECT_EQ(source.drags, 2);
}

// The permanent view's list figure has a free area: a press there selects
// the list and a drag from it draws a rubber band; with Ctrl the list is
// not selected first.
TEST_F(ChartCore, ARubberBandStartsFromTheFreeAreaOfAList) {
  TwoChains();
  Open(ITqView::kPermanent);
  Paint();
  CGrObj* list = nullptr;
  for (CGrObj* figure : core->GetBuilder()->GetFigures().List())
    if (dynamic_cast<CGrOpList*>(figure) != nullptr && list == nullptr) list = figure;
  ASSERT_NE(list, nullptr);
  const CPoint at = core->Coordinates().LogicalToDevice(CPoint(list->GetLeft() + 5, list->GetTop() + 5));
  ASSERT_EQ(core->HitTest(at, true), list);
  CBandScript band;
  window.track = &band;
  window.drags = true;
  band.Drag({CPoint(at.x + 20, at.y + 20), CPoint(at.x + 40, at.y + 40)});
  core->OnLButtonDown(at, 0);
  EXPECT_EQ(window.dragDetections, 1);
  EXPECT_FALSE(band.frames.empty());
  EXPECT_EQ(core->GetLastSelectMode(), kSelectClick);
  // No drag: a click on the list, which selects it.
  window.drags = false;
  core->OnLButtonDown(CPoint(2, 2), 0);
  core->OnLButtonDown(at, 0);
  EXPECT_EQ(window.dragDetections, 3);
  EXPECT_TRUE(core->Selection().Contains(list));
  const int selects = core->GetSelectCount();
  window.keys = {kCtrl};
  window.drags = true;
  band.Drag({CPoint(at.x + 20, at.y + 20), CPoint(at.x + 40, at.y + 40)});
  core->OnLButtonDown(at, kModCtrl);
  EXPECT_EQ(core->GetSelectCount(), selects);
  EXPECT_EQ(window.dragDetections, 4);
  EXPECT_TRUE(band.queue.empty());
}

TEST_F(ChartCore, PositionsRoundTrip) {
  TwoChains();
  Open();
  Paint();
  core->OnLButtonDown(Centre(t2), 0);
  core->ZoomTo(150);
  CViewPosition saved;
  core->SavePosition(saved);
  EXPECT_EQ(saved.viewKind, 1);
  EXPECT_EQ(saved.zoom, 150);
  EXPECT_EQ(saved.locationKind, 300);
  EXPECT_EQ(saved.objectNumber, 2);

  core->ZoomTo(60);
  core->OnKeyDown(0x1B, 0);
  core->RestorePosition(saved);
  EXPECT_EQ(Focus(), t2);
  EXPECT_EQ(core->Coordinates().GetZoom(), 150);
  CViewPosition again;
  core->SavePosition(again);
  EXPECT_EQ(again.objectNumber, saved.objectNumber);
  EXPECT_EQ(again.locationKind, saved.locationKind);

  struct Case {
    int kind, number, sub;
    const char* text;
  };
  for (const Case& k :
       {Case{400, 2, 0, "10 2 0 4294967295 4294967295"}, Case{400, 2, 3, "10 2 3 3 4294967295"},
        Case{500, 4, 1, "20 4 1 1 0"}, Case{800, 4, 0, "30 5 0 0 0"},
        Case{850, 4, 2, "31 5 2 4294967295 4294967295"}, Case{200, 7, 0, "0 7 0 0 0"}}) {
    CViewPosition p;
    p.locationKind = k.kind;
    p.objectNumber = k.number;
    p.subIndex = k.sub;
    EXPECT_EQ(core->DescribePosition(p), k.text) << k.kind;
  }
}

}  // namespace chart_core_test

namespace chart_core_test {

// The drop marker of a drag: one figure at a time shows it, a rest on the
// same part repaints nothing, and clearing takes it away.
TEST_F(ChartCore, TheDropMarkerFollowsTheFigureUnderADrag) {
  TwoChains();
  Open(ITqView::kSingleChain);
  Paint();
  CGrObj* onT1 = core->GetGrObjOf(t1);
  CGrObj* onT2 = core->GetGrObjOf(t2);
  const CPoint atT1((onT1->GetLeft() + onT1->GetRight()) / 2, onT1->GetTop() + 1);
  const CPoint atT2((onT2->GetLeft() + onT2->GetRight()) / 2, onT2->GetTop() + 1);
  const int format = kXmlTypeStructure;
  ASSERT_NE(onT1->GetConnectorKindAt(atT1.x, atT1.y, format, kDragEffectCopy), 0);

  core->SetDropFeedback(onT1, atT1, format, kDragEffectCopy);
  EXPECT_EQ(core->GetDropFeedbackObject(), t1);
  EXPECT_NE(onT1->GetConnectorKind(), 0);
  const int painted = window.invalidations;
  core->SetDropFeedback(onT1, atT1, format, kDragEffectCopy);
  if (core->GetDropFeedbackPart() != 4) {
    EXPECT_EQ(window.invalidations, painted) << "the same part again";
  }
  core->SetDropFeedback(onT2, atT2, format, kDragEffectMove);
  EXPECT_EQ(core->GetDropFeedbackObject(), t2);
  EXPECT_EQ(onT1->GetConnectorKind(), 0) << "the marker left T1";
  Paint();
  core->ClearDropFeedback();
  EXPECT_EQ(core->GetDropFeedbackObject(), nullptr);
  EXPECT_EQ(onT2->GetConnectorKind(), 0);
  core->SetDropFeedback(core->GetGrObjOf(s1), CPoint(-1000, -1000), format, kDragEffectCopy);
  EXPECT_EQ(core->GetDropFeedbackObject(), nullptr) << "no part there: no marker";
}

}  // namespace chart_core_test
