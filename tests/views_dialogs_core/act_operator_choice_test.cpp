// The action dialog's operator lists: an operator read into them, and the
// operator they compose as the user chooses.
#include "views/dialogs_core/act_operator_choice.h"

#include <gtest/gtest.h>

namespace act_operator_choice_test {

using Choice = CActOperatorChoice;

std::string ActionOf(const Choice& c) {
  return c.GetActionSel() < 0 ? std::string("-") : c.Actions()[static_cast<size_t>(c.GetActionSel())];
}

TEST(ActOperatorChoice, AnOperatorIsReadIntoTheLists) {
  struct Case {
    const char* op;
    int event;
    const char* action;
    bool interlock;
    bool eventEnabled;
  } cases[] = {
      {"N", Choice::kNoEvent, "N", false, true},
      {"S1 NC", 0, "N", true, true},
      {"V0 R", 3, "R", false, true},
      {"R1 CALLC", 7, "CALL", true, true},
      {"L1 ON", 4, "ON", false, true},
      {"A1 CDC", 6, "CD", true, true},
      {"D", Choice::kNoEvent, "D", false, false},
      {"LC", Choice::kNoEvent, "L", true, false},
      {"S0 XY", 1, "-", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    Choice choice;
    ASSERT_TRUE(choice.Parse(c.op, true));
    EXPECT_EQ(c.event, choice.GetEventSel());
    EXPECT_EQ(c.action, ActionOf(choice));
    EXPECT_EQ(c.interlock, choice.IsInterlocked());
    EXPECT_EQ(c.eventEnabled, choice.IsEventEnabled());
  }
  // An operator that is not valid leaves the lists as they are.
  Choice choice;
  ASSERT_TRUE(choice.Parse("S1 N", true));
  EXPECT_FALSE(choice.Parse("Q", false));
  EXPECT_EQ(0, choice.GetEventSel());
  EXPECT_EQ("N", ActionOf(choice));
}

TEST(ActOperatorChoice, TheChoicesComposeTheOperator) {
  Choice choice;
  choice.Parse("N", true);
  EXPECT_EQ("N", choice.Compose());
  // Without an event the list offers D and L instead of ON to TR.
  EXPECT_EQ((std::vector<std::string>{"N", "S", "R", "CALL", "D", "L"}), choice.Actions());
  choice.SetInterlock(true);
  EXPECT_EQ("NC", choice.GetOperator());
  choice.SelectEvent(0);
  EXPECT_EQ("S1 NC", choice.GetOperator());
  EXPECT_EQ(13u, choice.Actions().size());
  EXPECT_EQ("ON", choice.Actions()[4]);
  choice.SelectAction(5);
  EXPECT_EQ("S1 OFFC", choice.GetOperator());
  choice.SetInterlock(false);
  EXPECT_EQ("S1 OFF", choice.GetOperator());
  // Back to no event: OFF needs one, so no action is chosen.
  choice.SelectEvent(Choice::kNoEvent);
  EXPECT_EQ(-1, choice.GetActionSel());
  EXPECT_EQ("", choice.GetOperator());
  choice.SelectAction(4);
  EXPECT_EQ("D", choice.GetOperator());
  // An event takes D and L out of the list.
  choice.SelectEvent(2);
  EXPECT_EQ("V1 ", choice.GetOperator());
  EXPECT_EQ(std::find(choice.Actions().begin(), choice.Actions().end(), "D"), choice.Actions().end());
  choice.SelectAction(-1);
  choice.SelectEvent(-1);
  EXPECT_EQ("", choice.GetOperator());
}

// Reading D or L with the event list showing an event puts D and L back and
// sets the event list to none.
TEST(ActOperatorChoice, DelayAndLimitStandWithoutAnEvent) {
  Choice choice;
  choice.Parse("S1 N", true);
  choice.Compose();
  ASSERT_EQ(13u, choice.Actions().size());
  choice.Parse("L", true);
  EXPECT_FALSE(choice.IsEventEnabled());
  EXPECT_EQ(Choice::kNoEvent, choice.GetEventSel());
  EXPECT_EQ("L", ActionOf(choice));
  EXPECT_EQ("L", choice.Compose());
  choice.Parse("S1 ON", true);
  EXPECT_EQ("ON", ActionOf(choice));
  EXPECT_EQ("S1 ON", choice.Compose());
}

}  // namespace act_operator_choice_test
