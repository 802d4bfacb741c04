// A view's selection across a rebuild of its figures: kept as model
// objects, given to the new figures, and dropped for objects that are no
// longer shown.
#include <gtest/gtest.h>

#include "edit/selection/view_sel_set.h"
#include "tests/edit/sel_support.h"

namespace sel_rebuild_test {

using seltest::CTestObject;
using seltest::CTestSelView;
using seltest::SelectedObjects;

class SelRebuild : public ::testing::Test {
 protected:
  void SetUp() override {
    view.Layout({&a, &b, &c, &cond});
    set.SetManager(&manager);
  }
  // Rebuilds the figures inside the set's bracket, as the view does.
  void Relayout(const std::vector<CLObject*>& objects) {
    set.SaveForRebuild();
    view.Layout(objects);
    set.Reselect();
  }

  CTestObject a{kTypeStep}, b{kTypeTransition}, c{kTypeStep}, cond{kTypeCondition};
  CTestSelView view;
  CSelManager manager;
  CViewSelSet set{&view};
};

TEST_F(SelRebuild, SelectionAndCurrentMoveToTheNewFigures) {
  set.AddObject(&c, false, false);
  set.AddObject(&a, false, false);
  set.SetCurrentObject(&b, false, false, false);
  view.Fig(&b)->SetActivePart(3);

  Relayout({&a, &b, &c, &cond});

  EXPECT_EQ(SelectedObjects(set), (std::vector<CLObject*>{&c, &a})) << "selection order kept";
  for (CLObject* object : {&a, &c}) EXPECT_TRUE(view.Fig(object)->IsSelected());
  EXPECT_FALSE(view.Fig(&b)->IsSelected());
  EXPECT_EQ(set.GetCurrentObject(), &b);
  EXPECT_TRUE(view.Fig(&b)->GetFocusFlag()) << "the new figure carries the current mark";
  EXPECT_EQ(view.Fig(&b)->GetActivePart(), 3) << "inner position of the current figure kept";
  EXPECT_EQ(set.GetHotObject(), nullptr);
}

TEST_F(SelRebuild, ObjectsNoLongerShownDropOut) {
  set.AddObject(&a, false, false);
  set.AddObject(&b, false, false);
  set.SetCurrentObject(&b, false, false, false);

  Relayout({&a, &c});

  EXPECT_EQ(SelectedObjects(set), (std::vector<CLObject*>{&a}));
  EXPECT_EQ(set.GetCount(), 1u);
  // A later relayout that shows the object again does not bring it back.
  Relayout({&a, &b, &c});
  EXPECT_EQ(SelectedObjects(set), (std::vector<CLObject*>{&a}));
}

TEST_F(SelRebuild, HotObjectIsSavedAsCurrent) {
  set.SetCurrentObject(&a, false, false, false);
  set.SetHotObject(&c, false);
  Relayout({&a, &b, &c});
  EXPECT_EQ(set.GetCurrentObject(), &c);
  EXPECT_TRUE(view.Fig(&c)->GetFocusFlag());
}

TEST_F(SelRebuild, CurrentObjectLastBroadcastIsSelectedAgain) {
  // Another pane made b current through the manager: after the relayout the
  // current figure is selected too (and redrawn).
  CTestSelView otherView;
  otherView.Layout({&a, &b});
  CViewSelSet other{&otherView};
  other.SetManager(&manager);
  other.SetCurrentObject(&b, true, false, false);
  ASSERT_EQ(manager.GetLastCurrent(), &b);
  ASSERT_EQ(set.GetCurrentObject(), &b);

  Relayout({&a, &b});
  EXPECT_EQ(SelectedObjects(set), (std::vector<CLObject*>{&b}));
  EXPECT_TRUE(view.Fig(&b)->IsSelected());
}

TEST_F(SelRebuild, WholeConditionMarkSurvives) {
  set.AddObject(&cond, false, false);
  view.MarkWhole(view.Fig(&cond), true);
  Relayout({&a, &cond});
  EXPECT_TRUE(view.IsMarkedWhole(view.Fig(&cond)));
  CSelectionState state;
  set.GetSelectionState(state);
  EXPECT_TRUE(state.GetWholeConditions().Contains(&cond));
}

TEST_F(SelRebuild, NothingIsBroadcastDuringTheRebuild) {
  CTestSelView otherView;
  otherView.Layout({&a, &b, &c});
  CViewSelSet other{&otherView};
  other.SetManager(&manager);
  set.AddObject(&a, false, false);
  Relayout({&a, &b, &c});
  EXPECT_TRUE(other.IsEmpty());
  EXPECT_TRUE(otherView.redrawn.empty());
}

}  // namespace sel_rebuild_test
