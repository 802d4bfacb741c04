// The operand iterators over actions, calls and conditions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/act_list.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/operand_iterator.h"
#include "tests/model/fixture.h"

namespace operand_iterator_test {

class OperandIteratorTest : public ModelTest {
 protected:
  // The action list takes the item over; the returned pointer is for looking at it and changing it
  // while it stays there.
  CActItem* Act(CStep* step, const std::string& op, const std::string& opd1, const std::string& opd2 = "") {
    return step->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, op, opd1, opd2), -1);
  }
};

TEST_F(OperandIteratorTest, ActionsGiveTwoLinesCallsOneLinePerParameter) {
  CStep* s1;
  NewChain(&s1, 1);
  CActItem* simple = Act(s1, "D", "M1.0", "T#5S");
  CActItem* noSecond = Act(s1, "N", "M1.1");
  CActItem* callAction = Act(s1, "CALL", "FC2");
  const char* values[] = {"MW2", "MW4", "MW6", "MW8"};
  for (int i = 0; i < 4; ++i) {
    callAction->AddParam("IN" + std::to_string(i + 1), i);
    callAction->SetParamValue(values[i], i);
  }
  ASSERT_TRUE(callAction->IsCall());
  CFunctionCall call(Block());
  call.AddParam("IN1", 0);
  call.SetParamValue("E0.0", 0);
  CFunctionCall empty(Block());

  // The step, its interlock and the call without parameters sit between the others to show that
  // they add no line and do not stop the walk.
  std::vector<CLObject*> objects{s1, simple, s1->GetInterlock(), noSecond, &empty, callAction, &call};
  CItemOperandIterator it(objects);
  std::vector<std::string> texts;
  for (it.First(); !it.IsDone(); it.Next()) texts.push_back(it.Current()->GetText());
  // Nine lines in the order of the objects: two for each simple action, even when the second
  // operand is empty, four for the call action and one for the block call.
  EXPECT_EQ((std::vector<std::string>{"M1.0", "T#5S", "M1.1", "", "MW2", "MW4", "MW6", "MW8", "E0.0"}), texts);
  EXPECT_EQ("", it.Current()->GetText()) << "past the end: an empty string";

  // The current string is the action's own: a change goes into the action.
  it.First();
  // Comparing addresses, not texts, proves that the iterator hands out the operand itself and not
  // a copy.
  ASSERT_EQ(&simple->GetOperand1(), it.Current());
  it.Next();
  ASSERT_EQ(&simple->GetOperand2(), it.Current());

  // A step or an action list in the selection is not opened up: S1 has three actions here and
  // still gives no line.
  CItemOperandIterator none(std::vector<CLObject*>{s1, s1->GetActList()});
  none.First();
  EXPECT_TRUE(none.IsDone());
}

TEST_F(OperandIteratorTest, ConditionsWithoutOperandsGiveNoLines) {
  CStep* s1;
  NewChain(&s1, 1);
  CActItem* action = Act(s1, "N", "M1.0");
  // The action has an operand but is skipped by this iterator, and neither condition has one, so
  // First already ends the walk.
  std::vector<CLObject*> objects{action, s1->GetSupervision(), s1->GetInterlock()};
  CZemOperandIterator it(objects);
  it.First();
  EXPECT_TRUE(it.IsDone());
  EXPECT_EQ(nullptr, it.GetCondition());
  // Current still returns a usable wrapper when there is nothing to show, while GetCondition
  // returns null.
  COperandWrapper* current = it.Current();
  EXPECT_EQ("", current->GetText());
  EXPECT_FALSE(current->Assign("M2.0")) << "an empty wrapper has no operand to take the text";
}

}  // namespace operand_iterator_test
