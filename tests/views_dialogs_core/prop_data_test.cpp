// The property dialogs' decisions on a chart with a real compiler front:
// the change command made from the confirmed fields (and none when nothing
// changed), each as one undoable change; the refusals of names and numbers
// with their status texts.
#include "views/dialogs_core/prop_data.h"

#include <gtest/gtest.h>

#include "edit/commands/tq_command.h"
#include "model/act_list.h"
#include "model/step.h"
#include "model/transition.h"
#include "tests/model/compiler_fixture.h"

namespace prop_data_test {

class PropData : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    NewChainOf(&s1);
    t1 = T(s1->AppendSuccessor());
    s2 = S(t1->AppendSuccessor());
    t2 = T(s2->AppendSuccessor());
    ASSERT_TRUE(s2->SetNumber(3, FALSE));
    ASSERT_TRUE(t1->SetNumber(1, FALSE));
    ASSERT_TRUE(t2->SetNumber(2, FALSE));
    s1->SetName("Fill");
    s2->SetName("Tank");
    t1->SetName("Full");
    t2->SetName("Empty");
  }
  // Runs a change as the view does, then takes it back.
  static void DoAndUndo(ITqCommand& command, const std::function<void()>& done) {
    auto& change = dynamic_cast<CTqCommand&>(command);
    ASSERT_NE(0, change.IsValid());
    change.Do(nullptr);
    ASSERT_NE(0, change.HasRun());
    done();
    change.Undo(nullptr);
  }
  CStep *s1 = nullptr, *s2 = nullptr;
  CTransition *t1 = nullptr, *t2 = nullptr;
};

TEST_F(PropData, TheStepDialogsFieldsMakeOneChange) {
  s2->SetComment("Title@Body");
  const CStepPropData shown = CStepPropData::Of(*s2);
  EXPECT_EQ(shown, (CStepPropData{"Body", FALSE, "Tank", 3, "Title"}));
  EXPECT_EQ(nullptr, MakeStepChange(&doc, s2, shown, shown));

  struct Case {
    const char* what;
    CStepPropData edited;
    std::string name, comment;
    int number;
    BOOL initial;
  } cases[] = {
      {"name", {"Body", FALSE, "Heat", 3, "Title"}, "Heat", "Title@Body", 3, FALSE},
      {"number", {"Body", FALSE, "Tank", 9, "Title"}, "Tank", "Title@Body", 9, FALSE},
      {"body", {"Other", FALSE, "Tank", 3, "Title"}, "Tank", "Title@Other", 3, FALSE},
      {"initial flag", {"Body", TRUE, "Tank", 3, "Title"}, "Tank", "Title@Body", 3, TRUE},
      // Without a head the name heads the comment.
      {"head emptied", {"Body", FALSE, "Tank", 3, ""}, "Tank", "Tank@Body", 3, FALSE},
      {"all", {"B", TRUE, "Heat", 12, "H"}, "Heat", "H@B", 12, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ITqCommand> command = MakeStepChange(&doc, s2, shown, c.edited);
    ASSERT_NE(nullptr, command);
    DoAndUndo(*command, [&] {
      EXPECT_EQ(c.name, s2->GetName());
      EXPECT_EQ(c.comment, s2->GetComment());
      EXPECT_EQ(c.number, s2->GetNumber());
      EXPECT_EQ(c.initial, s2->m_initial);
    });
    EXPECT_EQ(CStepPropData::Of(*s2), shown);
  }
}

TEST_F(PropData, TheTransitionDialogChangesNameAndNumber) {
  const CTransPropData shown = CTransPropData::Of(*t1);
  EXPECT_EQ(shown, (CTransPropData{"Full", 1}));
  EXPECT_EQ(nullptr, MakeTransitionChange(&doc, t1, shown, shown));
  std::unique_ptr<ITqCommand> command = MakeTransitionChange(&doc, t1, shown, {"Ready", 5});
  ASSERT_NE(nullptr, command);
  DoAndUndo(*command, [&] {
    EXPECT_EQ("Ready", t1->GetName());
    EXPECT_EQ(5, t1->GetNumber());
  });
  EXPECT_EQ(CTransPropData::Of(*t1), shown);
}

// The operator decides what the first text is: a call's call text, else the
// first operand with the second.
TEST_F(PropData, TheActionDialogChangesOperatorAndOperands) {
  CActList* list = s1->GetActList();
  ASSERT_NE(nullptr, list);
  CActItem* line = list->InsertItem(std::make_unique<CActItem>(&doc, "N", "A1.0", ""), 1);
  ASSERT_NE(nullptr, line);
  EXPECT_EQ(CActPropData::Of(*line), (CActPropData{"N", "A1.0", ""}));
  // The line keeps the interlock dependency as a word of its own.
  std::unique_ptr<ITqCommand> command = MakeActionChange(&doc, line, {"S1 NC", "A2.0", ""});
  ASSERT_NE(nullptr, command);
  DoAndUndo(*command, [&] {
    EXPECT_EQ("S1 N C", line->GetOperator().GetText());
    EXPECT_EQ("A2.0", line->GetOperand1().GetText());
  });
  EXPECT_EQ(CActPropData::Of(*line), (CActPropData{"N", "A1.0", ""}));
  // A view that shows symbols shows an operand's symbol where it has one.
  line->GetOperand1().SetSymbolicText("Pump");
  EXPECT_EQ(CActPropData::Of(*line, true), (CActPropData{"N", "Pump", ""}));
  EXPECT_EQ(CActPropData::Of(*line, false).first, line->GetOperand1().GetText());
}

// Typing a name or number already used shows the "already used" text, any
// other refusal the "not valid" one; OK waits until both are valid again.
TEST_F(PropData, NamesAndNumbersAreCheckedInTheSymbolTable) {
  struct Case {
    bool step;
    bool name;
    const char* text;
    UINT shown;
  } cases[] = {
      {true, true, "Fill", IDS_STEP_FIELD_USED},
      {true, true, "2nd", IDS_STEP_FIELD_INVALID},
      {true, true, "Heat", 0},
      {true, false, "1", IDS_STEP_FIELD_USED},
      {true, false, "0", IDS_STEP_FIELD_INVALID},
      {true, false, "7", 0},
      {false, true, "Empty", IDS_TRANS_FIELD_USED},
      {false, true, "3x", IDS_TRANS_FIELD_INVALID},
      {false, true, "Ready", 0},
      {false, false, "2", IDS_TRANS_FIELD_USED},
      {false, false, "8", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CNodeFieldCheck check = c.step ? CNodeFieldCheck::ForStep(*s2, compiler.get())
                                   : CNodeFieldCheck::ForTransition(*t1, compiler.get());
    EXPECT_EQ(c.shown, c.name ? check.CheckName(c.text) : check.CheckNumber(c.text));
    EXPECT_EQ(c.shown == 0, check.CanConfirm());
  }
  CNodeFieldCheck check = CNodeFieldCheck::ForStep(*s2, compiler.get());
  check.CheckNumber("1");
  check.CheckName("Heat");
  EXPECT_FALSE(check.CanConfirm());
  check.CheckNumber("4");
  EXPECT_TRUE(check.CanConfirm());
  // The trials leave the chart's own names registered.
  EXPECT_EQ(202, compiler->DefineStep(20, "Tank"));
  EXPECT_EQ(0, compiler->DefineStep(20, "Heat"));
}

}  // namespace prop_data_test
