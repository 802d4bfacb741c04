// Selection states: insertion order, focus object, conditions, and the
// kind a multiple selection is described by.
#include <gtest/gtest.h>

#include "edit/selection/selection_state.h"
#include "edit/selection/view_sel_set.h"
#include "tests/edit/sel_support.h"

namespace sel_state_test {

using seltest::CTestObject;
using seltest::CTestSelView;

TEST(SelState, ObjectsKeepTheOrderTheyWereSelectedIn) {
  CTestObject a{kTypeStep}, b{kTypeStep}, c{kTypeStep};
  CTestSelView view;
  view.Layout({&a, &b, &c});
  CViewSelSet set{&view};
  // The same gestures give the same state every time.
  for (int round = 0; round < 2; ++round) {
    // Both rounds start empty, so an order that depended on leftovers or addresses would not
    // repeat reliably.
    set.ClearSelection(false, false);
    set.AddObject(&c, false, false);
    set.AddObject(&a, false, false);
    set.AddObject(&b, false, false);
    set.AddObject(&a, false, false);  // again: no second entry
    CSelectionState state;
    set.GetSelectionState(state);
    EXPECT_EQ(state.GetObjects().Items(), (std::vector<CLObject*>{&c, &a, &b}));
    // No current object was set, so the focus falls to the object added first.
    EXPECT_EQ(state.GetFocusObject(), &c);
  }
}

TEST(SelState, ConstructionAndFocus) {
  CTestObject a{kTypeStep}, cond{kTypeCondition}, action{kTypeAction};
  // The casts pick the constructor, since a bare nullptr would fit more than one pointer type.
  // Either null gives an empty state.
  EXPECT_TRUE(CSelectionState(static_cast<CLObject*>(nullptr), 0).IsEmpty());
  EXPECT_TRUE(CSelectionState(static_cast<const CSelectionState*>(nullptr)).IsEmpty());
  EXPECT_EQ(CSelectionState().GetFocusObject(), nullptr);

  CObjectSet objects;
  objects.Add(&a);
  objects.Add(&cond);
  objects.Add(&action);
  CSelectionState state(objects, 1);
  // Overrides the default, which would be a, the first object; the copy below must carry this
  // choice along with mode and objects.
  state.SetFocusObject(&action);
  EXPECT_EQ(state.GetFocusObject(), &action);
  const CSelectionState copy(&state);
  EXPECT_EQ(copy.GetFocusObject(), &action);
  EXPECT_EQ(copy.GetMode(), 1);
  EXPECT_TRUE(copy.GetObjects() == objects);

  // Picks the condition out of the three objects; the step and the action stay out.
  state.CollectConditions();
  EXPECT_EQ(state.GetWholeConditions().Items(), (std::vector<CLObject*>{&cond}));
}

TEST(SelState, ClassifyDescribesAMultipleSelection) {
  CTestObject step{kTypeStep}, transition{kTypeTransition}, action{kTypeAction}, action2{kTypeAction};
  // A condition by type but permanent by search kind, which is why its case expects 17 and not the
  // 19 of the comment among steps.
  CTestObject permanent{kTypeCondition, kSearchPermanent}, comment{kTypeStepComment};
  struct Case {
    const char* name;
    std::vector<CLObject*> objects;
    int kind;
  } cases[] = {
      {"actions only", {&action, &action2}, 18},
      {"steps and transitions", {&step, &transition}, 1},
      {"actions and a transition", {&action, &transition}, 19},
      {"a permanent condition among steps", {&step, &permanent}, 17},
      {"a comment among steps", {&step, &comment}, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CObjectSet objects;
    for (CLObject* object : c.objects) objects.Add(object);
    const CSelectionState state(objects, 0);
    EXPECT_EQ(state.Classify(), c.kind);
    CSearchPos pos;
    // Preset to a value other than 0 so the test can see that DescribePosition resets it.
    pos.field = 7;
    state.DescribePosition(pos);
    EXPECT_EQ(pos.kind, c.kind);
    EXPECT_EQ(pos.object, c.objects.front());
    EXPECT_EQ(pos.field, 0);
  }
}

TEST(SelState, OneObjectIsDescribedByItsOwnPosition) {
  CTestObject step{kTypeStep, kSearchStep};
  CSearchPos pos;
  CSelectionState(&step, 0).DescribePosition(pos);
  // With a single object the kind comes from the object's own GetSearchPos, not from Classify.
  EXPECT_EQ(pos.kind, kSearchStep);
  EXPECT_EQ(pos.object, &step) << "filled in from the focus object";
  CSearchPos untouched;
  untouched.field = 5;
  // An empty state has nothing to describe and must leave the position as it was, so the 5
  // survives.
  CSelectionState().DescribePosition(untouched);
  EXPECT_EQ(untouched.field, 5);
}

TEST(SelState, TranslateSelectMode) {
  // Each mapped key has a bit of its own, so the modes can be combined; the last key is not mapped
  // and gives 0.
  const std::pair<unsigned, int> keys[] = {{0x01, 64}, {0x02, 256}, {0x10, 1},  {0x11, 2}, {0x20, 1024},
                                           {0x25, 16}, {0x26, 4},   {0x27, 32}, {0x28, 8}, {0x41, 0}};
  for (auto [key, bits] : keys) EXPECT_EQ(CViewSelSet::TranslateSelectMode(key), bits) << key;
}

}  // namespace sel_state_test
