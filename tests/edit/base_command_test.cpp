// The command base: registering in command lists, macro members, the
// selection saved before the first execution, the bounded command list,
// running lists of commands back and forth, and the tool cursors.
#include <string>
#include <vector>

#include "tests/edit/undo_support.h"

namespace base_command_test {

// Every test starts with a fresh document, a value of "0" and a destroyed count of zero. Commands
// change the value when they run, so its text shows which command ran last, and the count shows
// when ownership ended in deletion.
class CommandBaseTest : public ::testing::Test {
 protected:
  // The command gets pointers to the fixture's own members, so all commands of one test share one
  // value and one counter. The caller owns the result until it is released or moved into a list or
  // the history.
  std::unique_ptr<CSetValueCmd> Make(const std::string& to) {
    return std::make_unique<CSetValueCmd>(&doc, &value, to, &destroyed);
  }

  CCmdTestDoc doc;
  std::string value = "0";
  int destroyed = 0;
};

TEST_F(CommandBaseTest, AFreshCommandIsNeitherDoneNorExecuted) {
  auto command = Make("a");
  EXPECT_FALSE(command->IsDone());
  EXPECT_FALSE(command->HasRun());
  EXPECT_FALSE(command->WasExecuted());
  EXPECT_FALSE(command->CanRedo());
  EXPECT_EQ(nullptr, command->GetSavedSelection());
  EXPECT_EQ(kCommandHome, command->GetHome());
  EXPECT_EQ(2, command->GetUpdateHint());
}

TEST_F(CommandBaseTest, TheModelsDoRunsIntoTheStagingListAndTheHistory) {
  auto owned = Make("a");
  ITqCommand& command = *owned;
  // Ownership has to be given up before Do, because a unique_ptr still holding the command would
  // delete it a second time.
  CSetValueCmd* raw = owned.release();  // the history takes it through Do
  command.Do();
  EXPECT_EQ("a", value);
  EXPECT_TRUE(raw->IsHeld());
  EXPECT_TRUE(doc.undo.GetCommandList()->IsEmpty()) << "committed";
  EXPECT_EQ(raw, doc.undo.GetUndoCommand());
  EXPECT_TRUE(raw->IsDone() && raw->HasRun() && raw->WasExecuted());
}

TEST_F(CommandBaseTest, ACommandThatDidNotRunStaysOutOfTheHistory) {
  auto command = Make("a");
  command->refuse = true;
  // The null result says that the command is already gone, so nothing may use it after this call.
  EXPECT_EQ(nullptr, RunCommandOwned(std::move(command), doc.undo.GetCommandList()));
  EXPECT_EQ(1, destroyed) << "nobody holds it: it goes";
  EXPECT_FALSE(doc.undo.CanUndo());
}

TEST_F(CommandBaseTest, AMacroMemberNeverReachesTheHistoryByItself) {
  CCmdList members;
  auto member = Make("m");
  member->SetMacroMember(1);
  CSetValueCmd* raw = member.get();
  // Although a list is passed, the member is not registered there, so the unique_ptr still owns it
  // and can hand it to the macro's list below.
  raw->Do(doc.undo.GetCommandList());
  EXPECT_TRUE(doc.undo.GetCommandList()->IsEmpty());
  EXPECT_FALSE(doc.undo.CanUndo());
  members.AddCommand(std::move(member));
  // Undo and Redo with the staging list must not move the member either: its holder is still the
  // macro's list afterwards.
  raw->Undo(doc.undo.GetCommandList());
  raw->Redo(doc.undo.GetCommandList());
  EXPECT_TRUE(doc.undo.GetCommandList()->IsEmpty());
  EXPECT_EQ(&members, raw->GetHolder());
}

TEST_F(CommandBaseTest, TheSelectionBeforeTheFirstExecutionComesBackAfterUndo) {
  CStep* before = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
  CStep* after = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 2);
  CTestSelSet view;
  view.current.SelectOnly(before);
  doc.activeSet = &view;
  auto owned = Make("a");
  CSetValueCmd* command = owned.release();
  command->selectObject = after;
  command->DoWithSelection(doc.undo.GetCommandList(), nullptr);
  ASSERT_TRUE(command->IsHeld());
  ASSERT_NE(nullptr, command->GetSavedSelection());
  EXPECT_EQ(std::vector<CLObject*>{before}, command->GetSavedSelection()->GetObjects().Items());
  EXPECT_EQ(std::vector<CLObject*>{after}, view.current.GetObjects().Items()) << "the select object after Do";
  EXPECT_EQ(1, doc.brackets);
  // The one bracket opened by the execution is closed again.
  EXPECT_EQ(0, doc.nesting);

  doc.undo.Undo(1);
  CSelectionState state;
  EXPECT_EQ(std::vector<CLObject*>{before}, command->GetSelectionAfter(state).GetObjects().Items());
  // A re-execution does not save the selection again.
  view.current.SelectOnly(after);
  doc.undo.Redo(1);
  // The view now shows the other step, so saving again here would replace the saved selection with
  // that step.
  command->DoWithSelection(nullptr, &view);
  EXPECT_EQ(std::vector<CLObject*>{before}, command->GetSavedSelection()->GetObjects().Items());
  // Done without a select object: an empty selection.
  command->selectObject = nullptr;
  // The command is done at this point, so the saved selection is not used as a fallback.
  EXPECT_TRUE(command->GetSelectionAfter(state).IsEmpty());
}

TEST_F(CommandBaseTest, WithoutAViewNoSelectionIsSavedOrSet) {
  auto owned = Make("a");
  CSetValueCmd* command = owned.release();
  command->DoWithSelection(doc.undo.GetCommandList(), nullptr);
  EXPECT_EQ(nullptr, command->GetSavedSelection());
  EXPECT_EQ("a", value);
}

TEST_F(CommandBaseTest, ABoundedListDeletesItsOldestCommands) {
  struct Case {
    WORD maxLength;
    int added;
    size_t kept;
  };
  // With a maximum of 3 and 6 added, commands 0 to 2 are deleted, 5 is at the head and 3 is at
  // index 2. A maximum of 0 means no bound: all 40 stay.
  for (const Case& c : {Case{3, 3, 3}, Case{3, 4, 3}, Case{3, 6, 3}, Case{1, 2, 1}, Case{0, 40, 40}}) {
    SCOPED_TRACE(testing::Message() << "max " << c.maxLength << ", added " << c.added);
    destroyed = 0;
    {
      CCmdList list(c.maxLength);
      std::vector<CSetValueCmd*> added;
      for (int i = 0; i < c.added; ++i) {
        added.push_back(Make(std::to_string(i)).release());
        list.AddCommand(added.back());
      }
      EXPECT_EQ(c.kept, list.GetCount());
      // Counted while the list still lives, so the surplus is deleted on adding. Pointers in the
      // vector to those commands dangle from then on; the checks below touch only kept ones.
      EXPECT_EQ(c.added - static_cast<int>(c.kept), destroyed);
      EXPECT_EQ(added.back(), list.GetHead()) << "the newest stays at the head";
      EXPECT_EQ(added[c.added - c.kept], list.GetAt(c.kept - 1)) << "the oldest kept";
    }
    EXPECT_EQ(c.added, destroyed) << "the list deletes what it holds";
  }
}

TEST_F(CommandBaseTest, ACommandHasOneHolder) {
  CCmdList first, second;
  auto owned = Make("a");
  CSetValueCmd* command = owned.get();
  first.AddCommand(std::move(owned));
  // The raw pointer is ignored here because the command already has a holder; taking it out of the
  // first list clears that and lets the second accept it.
  second.AddCommand(command);
  EXPECT_EQ(0u, second.GetCount()) << "adding a held command would make it owned twice";
  EXPECT_EQ(&first, command->GetHolder());
  std::unique_ptr<CTqCommand> taken = first.RemoveHead();
  EXPECT_FALSE(command->IsHeld());
  second.AddCommand(std::move(taken));
  EXPECT_EQ(&second, command->GetHolder());
  second.AddCommand(Make("b"));
  EXPECT_EQ(nullptr, first.Remove(command)) << "only the holder gives it up";
  std::unique_ptr<CTqCommand> removed = second.Remove(command);
  EXPECT_EQ(command, removed.get());
  EXPECT_FALSE(command->IsHeld());
  EXPECT_EQ(1u, second.GetCount());
  EXPECT_EQ(0, destroyed);
}

TEST_F(CommandBaseTest, UndoingAListWithoutATargetListDeletesWhatItTakes) {
  CCmdList list(0, &doc);
  for (const char* v : {"a", "b", "c"}) {
    CSetValueCmd* c = Make(v).release();
    c->Do(nullptr);
    list.AddCommand(c);
  }
  // The list holds c, b, a from the head, so index 1 is b. Undoing it without a list leaves it in
  // place.
  static_cast<CSetValueCmd*>(list.GetAt(1))->Undo(nullptr);  // b not done any more
  EXPECT_EQ(0, list.UndoCommands(nullptr, 4)) << "fewer than asked: nothing";
  // The two taken are c, which is undone, and b, which already was; a remains.
  EXPECT_EQ(1, list.UndoCommands(nullptr, 2));
  EXPECT_EQ(2, destroyed) << "undone or not, both go";
  EXPECT_EQ(1u, list.GetCount());
}

TEST_F(CommandBaseTest, UndoAndRedoIntoAListReRegisterTheCommands) {
  CCmdList list(0, &doc), back(0, &doc);
  std::vector<CSetValueCmd*> made;
  for (const char* v : {"a", "b", "c"}) {
    made.push_back(Make(v).release());
    made.back()->Do(&list);
  }
  EXPECT_EQ("c", value);
  // Undoing runs c, b, a and puts each at the head of the other list, so a ends up in front.
  // Redoing from that head restores the original order.
  EXPECT_EQ(1, list.UndoCommands(&back, 3));
  EXPECT_EQ("0", value);
  EXPECT_TRUE(list.IsEmpty());
  ASSERT_EQ(3u, back.GetCount());
  EXPECT_EQ(made[0], back.GetHead()) << "the oldest was undone last";
  EXPECT_EQ(1, back.RedoCommands(&list, 3));
  EXPECT_EQ("c", value);
  EXPECT_EQ(made[2], list.GetHead());
  EXPECT_EQ(0, destroyed);
  // Done into a list from the oldest on.
  CCmdList again(0, &doc);
  // Undone without a list, the commands stay where they are, ready for DoCommands. Running them a,
  // b, c leaves "c" as the value; the reverse order would leave "a".
  for (CSetValueCmd* c : made) c->Undo(nullptr);
  EXPECT_EQ(0, list.DoCommands(&again, 3));
  EXPECT_EQ("c", value);
  EXPECT_EQ(made[2], again.GetHead());
}

TEST_F(CommandBaseTest, CursorsFollowTheToolKind) {
  struct Case {
    int kind;
    UINT allowed, forbidden;
  };
  // The ids follow no common offset: kind 32 has the same cursor both ways, and for kind 23 the
  // forbidden id is the lower one. Kinds 0, 33 and 50 get the system cursors.
  for (const Case& c : {Case{6, 145, 169}, Case{32, 1192, 1192}, Case{45, 218, 219}, Case{23, 228, 227},
                        Case{0, kSystemCrossCursor, kSystemNoCursor}, Case{33, kSystemCrossCursor, kSystemNoCursor},
                        Case{50, kSystemCrossCursor, kSystemNoCursor}}) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(c.allowed, ToolCursorId(c.kind, 1));
    // Only exactly 1 means allowed; other nonzero values such as 2 and -1 count as forbidden, just
    // like 0.
    for (int other : {0, 2, -1}) EXPECT_EQ(c.forbidden, ToolCursorId(c.kind, other));
  }
}

}  // namespace base_command_test
