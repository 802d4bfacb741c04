// The drop-down lists of the undo and redo buttons: their texts, how the
// user's pointing, dragging and keys choose a number of steps, and carrying
// the choice out as exactly that many steps.
#include <string>
#include <utility>
#include <vector>

#include "edit/commands/edit_cmd_helper.h"
#include "edit/commands/undo_list.h"
#include "model/kop.h"
#include "tests/edit/undo_support.h"

namespace undo_list_test {

using Notes = std::vector<std::pair<WPARAM, LPARAM>>;

// Starts with five steps already run, so value is "e" and the undo entries run from "set e" down
// to "set a". The choice tests depend only on the count they give Choice(); the others carry out
// steps on this history.
class UndoListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"a", "b", "c", "d", "e"}) {
      auto command = std::make_unique<CSetValueCmd>(&doc, &value, v);
      // The raw pointer is taken before the move, because command is empty afterwards. It stays
      // usable as long as doc.undo holds the command.
      commands.push_back(command.get());
      RunCommandOwned(std::move(command), doc.undo.GetCommandList());
    }
  }
  // The callback writes to the fixture's notes through this, so a choice must not outlive its
  // test. The count need not match the five steps in the history.
  CUndoListChoice Choice(int count) {
    return CUndoListChoice(count, [this](WPARAM f, LPARAM n) { notes.emplace_back(f, n); });
  }
  static std::vector<bool> Selected(const CUndoListChoice& c) {
    std::vector<bool> out;
    for (int i = 0; i < c.GetCount(); ++i) out.push_back(c.IsSelected(i));
    return out;
  }

  // Declared first and so destroyed last: its destructor deletes the commands after value is gone.
  // That is allowed because ~CSetValueCmd() does not touch the value it points to.
  CCmdTestDoc doc;
  std::string value = "0";
  std::vector<CSetValueCmd*> commands;
  Notes notes;
};

TEST_F(UndoListTest, TheListsShowTheUndoAndRedoTexts) {
  // Takes back e, then d. Both lists begin with the step that would come next, so redo names d
  // before e.
  doc.undo.Undo(2);
  EXPECT_EQ((std::vector<std::string>{"set c", "set b", "set a"}), UndoListTexts(doc.undo, kCmdEditUndo));
  EXPECT_EQ((std::vector<std::string>{"set d", "set e"}), UndoListTexts(doc.undo, kCmdEditRedo));
}

TEST_F(UndoListTest, DraggingChoosesTheEntriesFromTheFirstToTheOneUnderTheMouse) {
  CUndoListChoice choice = Choice(5);
  choice.OnSetFocus();
  EXPECT_EQ((std::vector<bool>{true, false, false, false, false}), Selected(choice));
  choice.OnLButtonDown(1);
  choice.OnMouseMove(true, 3);
  EXPECT_EQ((std::vector<bool>{true, true, true, true, false}), Selected(choice));
  EXPECT_EQ(3, choice.GetCaret());
  choice.OnMouseMove(true, 3);  // no change, no note
  choice.OnMouseMove(false, 4);  // without the button nothing
  choice.OnMouseMove(true, 2);
  EXPECT_EQ((std::vector<bool>{true, true, true, false, false}), Selected(choice));
  choice.OnLButtonUp(2);
  // Entries count from 0 but notes carry a number of steps, one more. Pressing on entry 1 gives 2,
  // dragging to 3 gives 4, back to 2 gives 3, and the release repeats 3 with the close flag. The
  // focus, the repeated move and the move without the button leave no note.
  EXPECT_EQ((Notes{{kUndoListExecute, 2}, {kUndoListExecute, 4}, {kUndoListExecute, 3},
                   {kUndoListClose | kUndoListExecute, 3}}),
            notes);
}

TEST_F(UndoListTest, OutsideTheEntriesNothingIsChosen) {
  CUndoListChoice choice = Choice(3);
  choice.OnSetFocus();
  // With three entries the valid indexes are 0 to 2. Pressing on 7 also drops the entry that the
  // focus had selected, and the note carries 0 steps.
  choice.OnLButtonDown(7);
  EXPECT_EQ((std::vector<bool>{false, false, false}), Selected(choice));
  EXPECT_EQ((Notes{{kUndoListCleared, 0}}), notes);
  choice.OnLButtonUp(-1);
  choice.OnLButtonUp(3);
  EXPECT_EQ(1u, notes.size()) << "a release outside the entries does nothing";
}

TEST_F(UndoListTest, KeysMoveTheChoiceAndCloseTheList) {
  struct Case {
    std::vector<int> keys;
    int current;
    Notes last;  // the notes after the keys
  };
  const int up = 0x26, down = 0x28, enter = 0x0D, escape = 0x1B;
  // The choice starts on entry 0 and stops at both ends: a third down on entry 2 and an up on
  // entry 0 change nothing and send no note. Escape reports 0 steps, yet GetCurrent() stays on the
  // entry reached.
  for (const Case& c : std::vector<Case>{
           {{down, down}, 2, {{kUndoListExecute, 2}, {kUndoListExecute, 3}}},
           {{down, down, down, down}, 2, {{kUndoListExecute, 2}, {kUndoListExecute, 3}}},
           {{up}, 0, {}},
           {{down, up, up}, 0, {{kUndoListExecute, 2}, {kUndoListExecute, 1}}},
           {{down, enter}, 1, {{kUndoListExecute, 2}, {kUndoListClose | kUndoListExecute, 2}}},
           {{down, escape}, 1, {{kUndoListExecute, 2}, {kUndoListClose | kUndoListCleared, 0}}},
       }) {
    // The cases share the fixture's notes, so those of the previous case must go first.
    notes.clear();
    CUndoListChoice choice = Choice(3);
    choice.OnSetFocus();
    for (int key : c.keys) choice.OnKey(key);
    SCOPED_TRACE(testing::PrintToString(c.keys));
    EXPECT_EQ(c.current, choice.GetCurrent());
    EXPECT_EQ(c.last, notes);
  }
}

TEST_F(UndoListTest, ChoosingTheThirdEntryUndoesOrRedoesExactlyThreeSteps) {
  EXPECT_EQ(1, RunUndoListChoice(&doc, kCmdEditUndo, kUndoListClose | kUndoListExecute, 3, nullptr));
  EXPECT_EQ("b", value);
  EXPECT_EQ(0, doc.nesting);
  ASSERT_EQ(1u, doc.shownCommands.size());
  // Undoing three steps from "e" takes back e, d and c, which leaves "b". The command shown is c,
  // the last one undone, at index 2 in the order of running.
  EXPECT_EQ(commands[2], doc.shownCommands[0]) << "the last step's command is shown";
  EXPECT_EQ(1, RunUndoListChoice(&doc, kCmdEditRedo, kUndoListClose | kUndoListExecute, 3, nullptr));
  EXPECT_EQ("e", value);
  EXPECT_EQ(1, RunUndoListChoice(&doc, kCmdEditUndo, kUndoListClose | kUndoListExecute, 1, nullptr));
  EXPECT_EQ("d", value);
  // The undo and the redo of three steps added one shown command apiece. The single undo adds
  // none, because UndoCmdStep() of the test document only calls Undo(1).
  EXPECT_EQ(2u, doc.shownCommands.size()) << "one step shows through the document's own command";
}

TEST_F(UndoListTest, WithoutCloseAndExecuteNothingHappens) {
  // These flags have neither, only one, or close with cleared. The count of 3 is valid throughout,
  // so the missing flag alone decides the result.
  for (WPARAM flags : {WPARAM{0}, WPARAM{kUndoListExecute}, WPARAM{kUndoListClose},
                       WPARAM{kUndoListClose | kUndoListCleared}}) {
    EXPECT_EQ(0, RunUndoListChoice(&doc, kCmdEditUndo, flags, 3, nullptr));
  }
  EXPECT_EQ(0, RunUndoListChoice(nullptr, kCmdEditUndo, kUndoListClose | kUndoListExecute, 3, nullptr));
  EXPECT_EQ("e", value);
}

// A chart view whose condition control has the focus.
class CConditionView : public ICmdEditorView {
 public:
  CTqCommand* GetPendingToolCommand() override { return nullptr; }
  std::unique_ptr<CTqCommand> ReleasePendingToolCommand() override { return nullptr; }
  // Counts the call and closes the helper's open command, as leaving the field does. A test that
  // sets no helper gets just the count.
  void CancelInPlaceEdit() override {
    ++escapes;
    if (helper) helper->CloseCommand();
  }
  void EndToolCommand() override {}
  int CloseTextEditor() override { return 1; }
  CEditCmdHelper* helper = nullptr;
  int escapes = 0;
};

TEST_F(UndoListTest, WithoutAnOpenChangeSeveralStepsLeaveTheConditionFieldFirst) {
  CEditCmdHelper helper(&doc);
  doc.editHelper = &helper;
  CConditionView view;
  view.helper = &helper;
  // The helper exists but holds no command, so both steps come from the history: e and d are
  // undone and "c" remains. The view is still told once to leave its field.
  EXPECT_EQ(1, RunUndoListChoice(&doc, kCmdEditUndo, kUndoListClose | kUndoListExecute, 2, &view));
  EXPECT_EQ(1, view.escapes);
  EXPECT_EQ("c", value);
  EXPECT_EQ(1, RunUndoListChoice(&doc, kCmdEditUndo, kUndoListClose | kUndoListExecute, 1, &view));
  EXPECT_EQ(1, view.escapes) << "one step stays in the field";
}

// A document whose conditions make a value command as their undo command.
class CConditionDoc : public CCmdTestDoc {
 public:
  // Ignores the condition it is given and writes a fixed "M1.1". The text must therefore be "M1.0"
  // again once the edit has been taken back.
  std::unique_ptr<ITqCommand> NewCmdZem(CTqCondition*, LONG, BOOL) override {
    return std::make_unique<CSetValueCmd>(this, &conditionText, "M1.1");
  }
  std::string conditionText = "M1.0";
};

TEST_F(UndoListTest, AnOpenConditionEditIsTheFirstStep) {
  CConditionDoc cdoc;
  std::string v = "0";
  for (const char* x : {"a", "b", "c"})
    RunCommandOwned(std::make_unique<CSetValueCmd>(&cdoc, &v, x), cdoc.undo.GetCommandList());
  CEditCmdHelper helper(&cdoc);
  cdoc.editHelper = &helper;
  CConditionView view;
  view.helper = &helper;
  CKop kop(&cdoc);
  CTestEditWindow field;
  field.text = "M1.01";
  helper.OpenForCondition(kop.GetTqCondition(), "M1.0", "M1.01", &field);
  ASSERT_TRUE(helper.HasCommand());
  // The open edit uses up one of the three steps, so only two reach the history: from "c", undoing
  // c and b leaves "a". Counting the edit as extra would have ended at "0".
  EXPECT_EQ(1, RunUndoListChoice(&cdoc, kCmdEditUndo, kUndoListClose | kUndoListExecute, 3, &view));
  EXPECT_EQ("M1.0", field.text) << "the typing is the first of the three steps";
  EXPECT_EQ(1, view.escapes);
  EXPECT_EQ("a", v) << "then c and b";
  EXPECT_EQ("M1.0", cdoc.conditionText);
}

}  // namespace undo_list_test
