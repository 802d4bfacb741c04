// The selection manager of a block window: a change made in one pane
// reaches every other pane once, never goes back to the sender and never
// travels further.
#include <gtest/gtest.h>

#include <functional>

#include "edit/selection/selection_set.h"
#include "edit/selection/view_sel_set.h"
#include "tests/edit/sel_support.h"

namespace sel_manager_test {

using seltest::CTestObject;
using seltest::CTestSelView;
using seltest::SelectedObjects;

// A pane that records what reaches it.
class CRecordingBar : public IBarView {
 public:
  // Keeps each call in order, so a repeated or missing notification shows up in the comparison.
  void ShowObject(CLObject* object) override { shown.push_back(object); }
  std::vector<CLObject*> shown;
};

// Three view panes and one bar share a manager, and the views show the same four objects through
// separate figures.
class SelManager : public ::testing::Test {
 protected:
  void SetUp() override {
    for (CTestSelView* view : {&chainView, &overView, &detailView}) view->Layout({&s1, &t1, &s2, &cond});
    // The order of these calls is the order of registration, which decides whose selection an
    // empty pane takes: over comes before detail.
    chain.SetManager(&manager);
    over.SetManager(&manager);
    detail.SetManager(&manager);
    bar.SetManager(&manager);
  }

  CTestObject s1{kTypeStep}, t1{kTypeTransition}, s2{kTypeStep}, cond{kTypeCondition};
  CTestSelView chainView{2}, overView{1}, detailView{4};
  CSelManager manager;
  // Declared after the views and the manager, so the sets are destroyed before what they refer to.
  CViewSelSet chain{&chainView}, over{&overView}, detail{&detailView};
  CRecordingBar barView;
  CBarViewSelSet bar{&barView};
};

struct SelectionCase {
  const char* name;
  // Gets the sending set, then s1 and t1.
  std::function<void(CViewSelSet&, CTestObject&, CTestObject&)> act;
  std::vector<int> expected;  // indexes of {s1, t1} selected in the other panes
};

TEST_F(SelManager, SelectionChangesReachTheOtherPanes) {
  // Where two objects are involved, some cases take t1 first and expect {1, 0}, so a receiver that
  // sorted the objects or kept its own order would fail.
  const std::vector<SelectionCase> cases = {
      {"add", [](CViewSelSet& s, CTestObject& x, CTestObject&) { s.AddObject(&x, true, true); }, {0}},
      {"add two",
       [](CViewSelSet& s, CTestObject& x, CTestObject& y) {
         s.AddObject(&y, true, true);
         s.AddObject(&x, true, true);
       },
       {1, 0}},
      {"remove",
       [](CViewSelSet& s, CTestObject& x, CTestObject& y) {
         s.AddObject(&x, true, true);
         s.AddObject(&y, true, true);
         s.RemoveObject(&x, true, true);
       },
       {1}},
      {"clear",
       [](CViewSelSet& s, CTestObject& x, CTestObject&) {
         s.AddObject(&x, true, true);
         s.ClearSelection(true, true);
       },
       {}},
      {"select objects",
       [](CViewSelSet& s, CTestObject& x, CTestObject& y) {
         CObjectSet objects;
         objects.Add(&y);
         objects.Add(&x);
         s.SelectObjects(objects, true, true);
       },
       {1, 0}},
      {"apply state",
       [](CViewSelSet& s, CTestObject& x, CTestObject& y) {
         CObjectSet objects;
         objects.Add(&x);
         objects.Add(&y);
         s.ApplySelectionState(CSelectionState(objects, 1), true);
       },
       {0, 1}},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared pane by pane without a broadcast, so each case starts empty even if the broadcast of
    // a clear is what is broken.
    for (CViewSelSet* s : {&chain, &over, &detail}) s->ClearSelection(false, false);
    // Acts on the chain pane alone; whatever the other two hold afterwards came through the
    // manager.
    c.act(chain, s1, t1);
    std::vector<CLObject*> expected;
    CLObject* objects[] = {&s1, &t1};
    // Turns indexes into objects, keeping their order: {1, 0} becomes t1, s1.
    for (int i : c.expected) expected.push_back(objects[i]);
    EXPECT_EQ(SelectedObjects(chain), expected);
    for (CViewSelSet* other : {&over, &detail}) {
      EXPECT_EQ(SelectedObjects(*other), expected) << "view kind " << other->GetViewKind();
      // The set's list and the mark on the figure are separate, so both are checked.
      for (CGrObj* figure : other->GetFigures()) EXPECT_TRUE(figure->IsSelected());
    }
  }
}

TEST_F(SelManager, CurrentObjectReachesViewsAndBars) {
  // The last argument keeps the sender from scrolling; the first sends the change to the other
  // panes.
  chain.SetCurrentObject(&t1, true, true, false);
  EXPECT_EQ(over.GetCurrentObject(), &t1);
  EXPECT_EQ(detail.GetCurrentObject(), &t1);
  EXPECT_TRUE(overView.Fig(&t1)->GetFocusFlag());
  EXPECT_EQ(barView.shown, (std::vector<CLObject*>{&t1}));
  EXPECT_EQ(manager.GetLastCurrent(), &t1);
  // Receivers scroll the object into view; the sender was told not to.
  EXPECT_TRUE(chainView.scrolled.empty());
  EXPECT_EQ(overView.scrolled, (std::vector<std::pair<CLObject*, int>>{{&t1, 0}}));

  // Moving on clears the old current mark in every pane.
  over.SetCurrentObject(&s2, true, false, false);
  // The change comes from a different pane this time, so the pane that set the old mark has to
  // drop it as a receiver.
  EXPECT_FALSE(chainView.Fig(&t1)->GetFocusFlag());
  EXPECT_TRUE(chainView.Fig(&s2)->GetFocusFlag());
  EXPECT_EQ(barView.shown.back(), &s2);
}

TEST_F(SelManager, ReceiversDoNotPassNotificationsOn) {
  chain.AddObject(&s1, true, true);
  // Each other pane redrew its one figure once; the sender redrew its own once.
  for (CTestSelView* view : {&chainView, &overView, &detailView}) {
    // A receiver that broadcast again would push one of these counts above 1.
    EXPECT_EQ(view->redrawPasses, 1);
    EXPECT_EQ(view->redrawn, (std::vector<CGrObj*>{view->Fig(&s1)}));
  }
}

TEST_F(SelManager, ObjectsAPaneShowsOtherwiseAreNotMarked) {
  // The overview shows the chain for a step: an object it maps elsewhere is
  // not selected there.
  overView.mapped[&s1] = &t1;
  // Sent to both other panes; the detail pane has no mapping and takes it, the overview does not.
  chain.AddObject(&s1, true, false);
  // Empty means that neither s1 nor the t1 it maps to was marked.
  EXPECT_TRUE(over.IsEmpty());
  EXPECT_EQ(SelectedObjects(detail), (std::vector<CLObject*>{&s1}));
}

TEST_F(SelManager, FocusTokenMovesAndFiguresStay) {
  chain.AddObject(&s1, false, false);
  // The test needs just a non-null value here and never reads through it.
  chain.SetFocusObject(reinterpret_cast<void*>(1));
  over.SetFocusObject(reinterpret_cast<void*>(1));
  // Setting the token in one pane takes it from the pane that had it, so one pane at most holds
  // it.
  EXPECT_EQ(chain.GetFocusObject(), nullptr);
  EXPECT_NE(over.GetFocusObject(), nullptr);
  EXPECT_EQ(detail.GetFocusObject(), nullptr);
  EXPECT_EQ(SelectedObjects(chain), (std::vector<CLObject*>{&s1})) << "the old pane keeps its figures";
}

TEST_F(SelManager, EmptyPaneTakesTheSelectionOfTheFirstPaneThatHasOne) {
  // Not broadcast, so the chain pane stays empty and the two others differ: over holds t1, detail
  // holds s2.
  over.AddObject(&t1, false, false);
  detail.AddObject(&s2, false, false);
  CSelectionState state;
  chain.GetSelectionState(state);
  EXPECT_EQ(state.GetObjects().Items(), (std::vector<CLObject*>{&t1})) << "panes asked in registration order";
}

TEST_F(SelManager, OnePaneRefusingStopsTheChange) {
  detailView.textEdit = true;
  detailView.refuseCommit = true;
  // With true the other panes are asked to end their text edits, and one refusal is enough for a
  // no. With false the open edit does not count.
  EXPECT_FALSE(chain.CanChangeSelection(true));
  EXPECT_TRUE(chain.CanChangeSelection(false));
  detailView.refuseCommit = false;
  EXPECT_TRUE(chain.CanChangeSelection(true));
  EXPECT_FALSE(detailView.textEdit) << "the open edit was committed";
}

TEST_F(SelManager, StateOfOneConditionActivatesItsControl) {
  // Marked beforehand so that the check below can see the mark being taken off when the control
  // opens.
  detailView.MarkWhole(detailView.Fig(&cond), true);
  chain.ApplySelectionState(CSelectionState(&cond, 0), true);
  EXPECT_EQ(detailView.activeControl, detailView.Fig(&cond));
  EXPECT_FALSE(detailView.IsMarkedWhole(detailView.Fig(&cond)));
  EXPECT_EQ(manager.GetLastCurrent(), &cond);

  // With other objects the whole conditions are marked instead.
  CObjectSet objects, whole;
  objects.Add(&s1);
  objects.Add(&cond);
  whole.Add(&cond);
  // The mode 1 given here travels with the state and comes back as the toggle flag of the
  // receiving pane.
  chain.ApplySelectionState(CSelectionState(objects, whole, 1), true);
  EXPECT_TRUE(overView.IsMarkedWhole(overView.Fig(&cond)));
  EXPECT_EQ(over.GetToggleFlag(), 1);
}

TEST_F(SelManager, SelectingTheSameAgainTouchesNothing) {
  CObjectSet objects;
  objects.Add(&s1);
  objects.Add(&t1);
  chain.SelectObjects(objects, false, true);
  // The first selection redrew both figures, so the records are emptied before the repeat is
  // measured.
  chainView.redrawn.clear();
  chainView.redrawPasses = 0;
  chain.SelectObjects(objects, false, true);
  EXPECT_EQ(chainView.redrawPasses, 0);
  // One object less: only its figure changes.
  CObjectSet fewer;
  fewer.Add(&t1);
  chain.SelectObjects(fewer, false, true);
  // t1 is in both selections and keeps its mark, so its figure must not be redrawn.
  EXPECT_EQ(chainView.redrawn, (std::vector<CGrObj*>{chainView.Fig(&s1)}));
}

TEST_F(SelManager, RefreshRedrawsTheCurrentFigureInEveryPane) {
  chain.SetCurrentObject(&s2, true, false, false);
  // Drops whatever setting the current object redrew, leaving just the effect of Refresh to
  // compare.
  for (CTestSelView* view : {&chainView, &overView, &detailView}) view->redrawn.clear();
  chain.Refresh(true);
  for (CTestSelView* view : {&chainView, &overView, &detailView})
    EXPECT_EQ(view->redrawn, (std::vector<CGrObj*>{view->Fig(&s2)})) << view->GetViewKind();
  // Without broadcast only the own pane.
  overView.redrawn.clear();
  chain.Refresh(false);
  EXPECT_TRUE(overView.redrawn.empty());
}

// Covers both orders of destruction: a set that goes first leaves the manager's list, and a
// manager that goes first resets the pointer in the set.
TEST(SelManagerLifetime, SetsAndManagerDetachWhicheverGoesFirst) {
  CTestSelView view;
  auto manager = std::make_unique<CSelManager>();
  {
    CViewSelSet gone{&view};
    gone.SetManager(manager.get());
    ASSERT_EQ(manager->Sets().size(), 1u);
  }
  EXPECT_TRUE(manager->Sets().empty());
  CViewSelSet stays{&view};
  stays.SetManager(manager.get());
  manager.reset();
  EXPECT_EQ(stays.GetManager(), nullptr);
  // Also passes a null object, which the set must take without a crash.
  stays.AddObject(nullptr, true, true);  // no manager left to reach
}

}  // namespace sel_manager_test
