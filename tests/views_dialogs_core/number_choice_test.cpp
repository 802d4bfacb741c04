// The numbering dialog's decisions: where a numbering starts from the
// focused object, and the two check boxes of which one always stays on.
#include "views/dialogs_core/number_choice.h"

#include <gtest/gtest.h>

#include "model/act_list.h"
#include "model/step.h"
#include "model/transition.h"
#include "tests/model/compiler_fixture.h"

namespace number_choice_test {

class NumberStart : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    NewChainOf(&s1);
    t1 = T(s1->AppendSuccessor());
    s2 = S(t1->AppendSuccessor());
    t2 = T(s2->AppendSuccessor());
    ASSERT_TRUE(s1->SetNumber(4, FALSE));
    ASSERT_TRUE(s2->SetNumber(7, FALSE));
    ASSERT_TRUE(t1->SetNumber(5, FALSE));
    ASSERT_TRUE(t2->SetNumber(9, FALSE));
  }
  size_t Limit() { return doc.GetBlock()->GetNodeCount(); }
  CStep *s1 = nullptr, *s2 = nullptr;
  CTransition *t1 = nullptr, *t2 = nullptr;
};

TEST_F(NumberStart, TheFocusedNodeAndTheNextOfTheOtherKindGiveTheNumbers) {
  struct Case {
    const char* what;
    CLObject* focus;
    int step, transition;  // known before
    CNode* shown;
    int wantStep, wantTransition;
  } cases[] = {
      {"a step", s2, 0, 0, s2, 7, 9},
      {"a transition", t1, 0, 0, t1, 7, 5},
      {"the step's action list walks from its step", s1->GetActList(), 0, 0, s1, 4, 5},
      {"known numbers stay", s1, 20, 0, s1, 20, 5},
      {"the last transition: no step after it", t2, 0, 0, t2, 0, 9},
      {"nothing focused", nullptr, 3, 8, nullptr, 3, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CNumberStart start = FindNumberStart(c.focus, c.step, c.transition, Limit());
    EXPECT_EQ(c.shown, start.shown);
    EXPECT_EQ(c.wantStep, start.step);
    EXPECT_EQ(c.wantTransition, start.transition);
  }
}

TEST_F(NumberStart, TheWalkEndsAtItsLimit) {
  // The walk visits no more nodes than the block holds, whatever the links.
  const CNumberStart start = FindNumberStart(s1, 0, 0, 1);
  EXPECT_EQ(s1, start.shown);
  EXPECT_EQ(0, start.transition);
}

TEST(NumberChecks, OneKindStaysNumberedAndTheFocusFollowsTheBoxes) {
  CNumberChecks checks;
  EXPECT_EQ(CNumberChecks::kStepEdit, checks.FirstEdit());
  // Steps off: the transitions' edit gets the focus.
  EXPECT_EQ(CNumberChecks::kTransitionEdit, checks.Clicked(CNumberChecks::kStepBox, false));
  EXPECT_FALSE(checks.Steps());
  EXPECT_EQ(CNumberChecks::kTransitionEdit, checks.FirstEdit());
  // Transitions off while steps are off: transitions come back on.
  EXPECT_EQ(CNumberChecks::kTransitionEdit, checks.Clicked(CNumberChecks::kTransitionBox, false));
  EXPECT_TRUE(checks.Transitions());
  EXPECT_FALSE(checks.Steps());
  // Steps on again: their edit gets the focus.
  EXPECT_EQ(CNumberChecks::kStepEdit, checks.Clicked(CNumberChecks::kStepBox, true));
  EXPECT_TRUE(checks.Steps());
  checks.Set(false, false);
  EXPECT_TRUE(checks.Steps() || checks.Transitions());
}

}  // namespace number_choice_test
