// The rubber band on a chain view laid out from a fixture chart: scripted
// mouse and key messages through the tracker's loop, the live selection,
// Shift and Ctrl bands, conditions covered in part or whole, the context
// menu on a right-button release, cancelling, and scrolling at the edge.
#include <gtest/gtest.h>

#include "tests/edit/strat_support.h"

namespace strat_band_test {

using strattest::kVkControl;
using strattest::kVkEscape;
using strattest::kVkShift;

class StratBand : public strattest::StrategyTest {
 protected:
  void SetUp() override {
    StrategyTest::SetUp();
    n = BuildNested();
    Open<CStructureStrategy>(std::make_unique<CGridFactorySingleView>(&doc, nullptr));
  }
  bool Selected(const CLObject* object) const { return set->Contains(view->Fig(object)); }

  Nested n;
};

TEST_F(StratBand, APlainBandSelectsTheNodesItMeetsAndTheNearestBecomesCurrent) {
  // From left of S1 across S1, T1 and the top of the branch; the band also
  // meets T1's condition and S1's action table, which do not join nodes.
  EXPECT_EQ(Band({550, 0}, {1050, 320}), 1);
  EXPECT_TRUE(Selected(n.s1));
  EXPECT_TRUE(Selected(n.t1));
  EXPECT_TRUE(Selected(n.sb));
  for (CLObject* other : std::initializer_list<CLObject*>{n.t1->GetCondition(), n.a1, n.s1->GetActList(), n.s2})
    EXPECT_FALSE(Selected(other));
  // The band ended at (1050, 320): T1's centre is nearest.
  EXPECT_EQ(set->GetCurrentObject(), n.t1);
  EXPECT_FALSE(strategy->IsTracking());
  EXPECT_EQ(strategy->GetSelectionMode(), kSelModeNone);
  EXPECT_FALSE(view->capture);
  EXPECT_EQ(strategy->GetTracker(), nullptr);
  // Feedback: a frame per change, and none left on the screen.
  ASSERT_FALSE(view->frames.empty());
  EXPECT_TRUE(view->frames.back().rect.IsRectNull());
}

TEST_F(StratBand, AShiftBandAddsToTheSelectionAndLetsGoWhatItNoLongerCovers) {
  Click(n.s4);
  view->keys = {kVkShift};
  view->Move({1050, 320});  // S1, T1 and the branch top
  view->Move({1050, 150});  // S1 alone
  view->LeftUp({1050, 150});
  EXPECT_EQ(set->StartTracking(view.get(), 550, 0), 1);
  EXPECT_EQ(SelectionSet(), (std::set<CLObject*>{n.s4, n.s1}));
  EXPECT_EQ(set->GetToggleFlag(), 0);
}

TEST_F(StratBand, ACtrlBandTogglesTheFiguresInsideAgainstTheSelectionAtItsStart) {
  Click(n.s1);
  Click(n.t1, {kVkControl});
  ASSERT_EQ(SelectionSet(), (std::set<CLObject*>{n.s1, n.t1}));
  // Over T1, the branch begin and S2.
  EXPECT_EQ(Band({550, 200}, {1050, 800}, {kVkControl}), 1);
  EXPECT_TRUE(Selected(n.s1));
  EXPECT_FALSE(Selected(n.t1));
  EXPECT_TRUE(Selected(n.sb));
  EXPECT_TRUE(Selected(n.s2));
  EXPECT_FALSE(Selected(n.t1->GetCondition()));
  EXPECT_EQ(set->GetToggleFlag(), 1);
}

TEST_F(StratBand, ABandOverPartOfOneConditionSelectsElementsInsideItsControl) {
  CGrObj* condition = view->Fig(n.t3->GetCondition());
  view->whole.insert(condition);
  EXPECT_EQ(Band({100, 900}, {300, 1000}), 1);
  EXPECT_EQ(Selection(), (std::vector<CLObject*>{n.t3->GetCondition()}));
  EXPECT_FALSE(view->IsMarkedWhole(condition));
  EXPECT_EQ(view->activeControl, condition);
  // While the band runs (the move and the release) the control selects in
  // the band; the end of tracking closes its selection.
  ASSERT_EQ(view->elementSelections.size(), 3u);
  for (size_t i = 0; i + 1 < view->elementSelections.size(); ++i) {
    const auto& live = view->elementSelections[i];
    EXPECT_EQ(live.figure, condition);
    EXPECT_EQ(live.device, CRect(100, 900, 300, 1000));
    EXPECT_EQ(live.combine, kSeirRectOnly);
    EXPECT_EQ(live.state, kSeirIntermediate);
  }
  const auto& last = view->elementSelections.back();
  EXPECT_TRUE(last.device.IsRectNull());
  EXPECT_EQ(last.combine, 0);
  EXPECT_EQ(last.state, kSeirFinal);
}

TEST_F(StratBand, ABandOverAWholeConditionSelectsItAsAWhole) {
  CGrObj* condition = view->Fig(n.t1->GetCondition());
  view->activeControl = condition;
  EXPECT_EQ(Band({-10, 170}, {600, 350}), 1);
  EXPECT_EQ(Selection(), (std::vector<CLObject*>{n.t1->GetCondition()}));
  EXPECT_TRUE(view->IsMarkedWhole(condition));
  EXPECT_EQ(view->activeControl, nullptr);
  EXPECT_EQ(strategy->GetMarkedConditions(), (std::vector<CGrObj*>{condition}));
  // Only the closing call reaches the control.
  ASSERT_EQ(view->elementSelections.size(), 1u);
  EXPECT_EQ(view->elementSelections.front().state, kSeirFinal);
}

TEST_F(StratBand, ReleasingTheRightButtonEndsTheBandAndOpensTheContextMenu) {
  view->Move({1050, 320});
  view->RightUp({1060, 330});
  view->Move({2000, 2000});  // after the end: not the tracker's
  EXPECT_EQ(set->StartTracking(view.get(), 550, 0), 1);
  ASSERT_EQ(view->contextMenus.size(), 1u);
  EXPECT_EQ(view->contextMenus.front(), CPoint(6060, 7330));
  EXPECT_EQ(view->queue.size(), 1u);
  EXPECT_EQ(strategy->GetTrackRect(), CRect(550, 0, 1060, 330));
  EXPECT_TRUE(Selected(n.t1));
}

TEST_F(StratBand, EscapeOrAButtonPressCancelsAndOtherMessagesAreDispatched) {
  for (CTrackMessage::Kind cancel : {CTrackMessage::kKeyDown, CTrackMessage::kLButtonDown, CTrackMessage::kRButtonDown}) {
    SCOPED_TRACE(cancel);
    view->frames.clear();
    view->dispatched.clear();
    view->Move({1050, 320});
    view->Key('A');  // ignored
    view->Push(CTrackMessage::kOther, {});
    view->Timer(7);
    if (cancel == CTrackMessage::kKeyDown)
      view->Key(kVkEscape);
    else
      view->Push(cancel, {1050, 320});
    view->LeftUp({1200, 1200});
    EXPECT_EQ(set->StartTracking(view.get(), 550, 0), 0);
    EXPECT_EQ(view->queue.size(), 1u);
    view->queue.clear();
    EXPECT_EQ(view->dispatched, (std::vector<CTrackMessage::Kind>{CTrackMessage::kOther, CTrackMessage::kTimer}));
    ASSERT_FALSE(view->frames.empty());
    EXPECT_TRUE(view->frames.back().rect.IsRectNull());
    EXPECT_FALSE(view->capture);
    EXPECT_FALSE(strategy->IsTracking());
  }
}

TEST_F(StratBand, APaintDuringTheBandHidesTheFrameAndShowsItAgain) {
  // The view's paint handler hides the band before it paints and shows it
  // afterwards.
  std::vector<size_t> framesAtPaint;
  view->onDispatch = [&] {
    CSelectionTracker* tracker = strategy->GetTracker();
    ASSERT_NE(tracker, nullptr);
    tracker->Hide();
    EXPECT_FALSE(tracker->IsVisible());
    framesAtPaint.push_back(view->frames.size());
    tracker->Show();
  };
  view->Move({1050, 320});
  view->Push(CTrackMessage::kOther, {});
  view->LeftUp({1050, 320});
  set->StartTracking(view.get(), 550, 0);
  ASSERT_EQ(framesAtPaint.size(), 1u);
  const size_t hide = framesAtPaint.front() - 1;
  ASSERT_LT(hide + 1, view->frames.size());
  const CRect band(550, 0, 1050, 320);
  // Hidden: the frame erased; shown: the same frame drawn again.
  EXPECT_TRUE(view->frames[hide].rect.IsRectNull());
  EXPECT_EQ(view->frames[hide].last, band);
  EXPECT_EQ(view->frames[hide + 1].rect, band);
  EXPECT_TRUE(view->frames[hide + 1].last.IsRectNull());
}

TEST_F(StratBand, NothingIsTrackedWhileAnotherWindowHoldsTheCapture) {
  Click(n.s2);
  view->otherCapture = true;
  view->Move({1050, 320});
  view->LeftUp({1050, 320});
  EXPECT_EQ(set->StartTracking(view.get(), 550, 0), 0);
  EXPECT_EQ(view->queue.size(), 2u);
  EXPECT_EQ(Selection(), (std::vector<CLObject*>{n.s2}));
  EXPECT_FALSE(strategy->IsTracking());
}

TEST_F(StratBand, TheViewScrollsWhileTheCursorStaysAtItsEdge) {
  CSelectionTracker::SetDragScrollValues(11, 200);
  view->limit = CPoint(0, 500);
  view->Move({2000, 2995});  // in the band along the bottom edge
  view->Timer(CSelectionTracker::kTimerId);
  view->LeftUp({2000, 2995});
  EXPECT_EQ(set->StartTracking(view.get(), 100, 100), 1);
  CSelectionTracker::SetDragScrollValues(11, 50);
  // The move scrolled by 10, the first tick posted a move that scrolled
  // by 10 more.
  EXPECT_EQ(view->scroll, CPoint(0, 20));
  EXPECT_EQ(view->scrollCodes, (std::vector<int>{kTrackScrollThumbPosition, kTrackScrollEnd,
                                                 kTrackScrollThumbPosition, kTrackScrollEnd}));
  using Timer = std::pair<int, int>;
  EXPECT_EQ(view->timers, (std::vector<Timer>{{300, 200}, {300, 50}, {300, 200}}));
  // The band kept its start in the chart while the chart moved under it.
  EXPECT_EQ(strategy->GetTrackRect(), CRect(100, 100, 2000, 3015));
}

TEST_F(StratBand, AtTheTopAndLeftEdgeTheViewScrollsBackButNotBelowZero) {
  view->scroll = CPoint(15, 4);
  view->Move({5, 5});
  view->LeftUp({5, 5});
  set->StartTracking(view.get(), 100, 100);
  EXPECT_EQ(view->scroll, CPoint(5, 0));
}

}  // namespace strat_band_test
