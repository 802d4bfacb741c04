// The undo history: which entry an undo takes, undo records that are undone
// in turn, the undo and redo texts, multi-step undo and redo, and the
// operand-update bracket around every step.
#include <string>
#include <vector>

#include "platform/resources/language_resources.h"
#include "tests/edit/undo_support.h"

namespace undo_manager_test {

using Texts = std::vector<std::string>;

class UndoManagerTest : public ::testing::Test {
 protected:
  // Runs a command that sets the value to `to` through the staging list.
  CSetValueCmd* Set(const std::string& to) {
    auto command = std::make_unique<CSetValueCmd>(&doc, &value, to, &destroyed);
    CSetValueCmd* raw = command.get();
    EXPECT_EQ(raw, RunCommandOwned(std::move(command), doc.undo.GetCommandList()));
    return raw;
  }
  Texts UndoTexts() {
    Texts t;
    doc.undo.GetUndoTexts(-1, t);
    return t;
  }
  Texts RedoTexts() {
    Texts t;
    doc.undo.GetRedoTexts(-1, t);
    return t;
  }

  CCmdTestDoc doc;
  std::string value = "0";
  int destroyed = 0;
};

TEST_F(UndoManagerTest, EmptyHistoryHasNothingToUndoOrRedo) {
  EXPECT_FALSE(doc.undo.CanUndo());
  EXPECT_FALSE(doc.undo.CanRedo());
  EXPECT_EQ(nullptr, doc.undo.GetUndoCommand());
  EXPECT_EQ(nullptr, doc.undo.GetRedoCommand());
  EXPECT_TRUE(UndoTexts().empty());
  EXPECT_TRUE(RedoTexts().empty());
  EXPECT_EQ(1, doc.undo.Undo(2)) << "steps that find nothing are skipped";
  EXPECT_EQ(1, doc.undo.Redo(2));
  EXPECT_EQ("0", value);
}

// One walk through the history, step by step: after each action the value
// the commands left, the entry the next undo takes and both text lists.
struct Step {
  const char* action;  // "do X", "undo", "redo"
  const char* value;
  const char* nextUndo;  // text of the entry the next undo takes ("" none)
  Texts undoTexts;
  Texts redoTexts;
};

TEST_F(UndoManagerTest, UndoRecordsKeepEveryStateReachable) {
  const std::string p = UndoPrefix();
  const std::vector<Step> walk = {
      {"do 1", "1", "set 1", {"set 1"}, {}},
      {"do 2", "2", "set 2", {"set 2", "set 1"}, {}},
      {"do 3", "3", "set 3", {"set 3", "set 2", "set 1"}, {}},
      {"undo", "2", "set 2", {"set 2", "set 1"}, {"set 3"}},
      // A new command ends redo but keeps the undo record.
      {"do 4", "4", "set 4", {"set 4", p + "set 3", "set 3", "set 2", "set 1"}, {}},
      {"undo", "2", "set 3", {p + "set 3", "set 3", "set 2", "set 1"}, {"set 4"}},
      // Undoing the record of an undo redoes its command.
      {"undo", "3", "set 3", {"set 3", "set 2", "set 1"}, {p + "set 3", "set 4"}},
      {"undo", "2", "set 2", {"set 2", "set 1"}, {"set 3", p + "set 3", "set 4"}},
      {"redo", "3", "set 3", {"set 3", "set 2", "set 1"}, {p + "set 3", "set 4"}},
      {"redo", "2", "set 3", {p + "set 3", "set 3", "set 2", "set 1"}, {"set 4"}},
      {"redo", "4", "set 4", {"set 4", p + "set 3", "set 3", "set 2", "set 1"}, {}},
  };
  for (const Step& step : walk) {
    const std::string action = step.action;
    SCOPED_TRACE(action + " -> " + step.value);
    if (action.rfind("do ", 0) == 0) {
      Set(action.substr(3));
    } else if (action == "undo") {
      ASSERT_TRUE(doc.undo.CanUndo());
      doc.undo.Undo(1);
    } else {
      ASSERT_TRUE(doc.undo.CanRedo());
      doc.undo.Redo(1);
    }
    EXPECT_EQ(step.value, value);
    CTqCommand* next = doc.undo.GetUndoCommand();
    if (auto* record = dynamic_cast<CCmdUndo*>(next))
      EXPECT_EQ(step.nextUndo, record->GetName());
    else
      EXPECT_EQ(step.nextUndo, next ? next->GetName() : "");
    EXPECT_EQ(step.undoTexts, UndoTexts());
    EXPECT_EQ(step.redoTexts, RedoTexts());
    EXPECT_EQ(0, doc.nesting);
  }
  EXPECT_EQ(0, destroyed) << "the history keeps every command";
}

TEST_F(UndoManagerTest, UndoingEverythingLeavesEveryCommandToRedo) {
  for (const char* v : {"a", "b", "c"}) Set(v);
  EXPECT_EQ(1, doc.undo.Undo(5));
  EXPECT_EQ("0", value);
  EXPECT_FALSE(doc.undo.CanUndo()) << "the rule runs off the end of the history";
  EXPECT_EQ((Texts{"set a", "set b", "set c"}), RedoTexts()) << "newest undo first";
  EXPECT_TRUE(UndoTexts().empty());
  // The n-th redo text names what the n-th of n redo steps does.
  doc.undo.Redo(2);
  EXPECT_EQ("b", value);
  EXPECT_EQ((Texts{"set c"}), RedoTexts());
  doc.undo.Redo(1);
  EXPECT_EQ("c", value);
  EXPECT_FALSE(doc.undo.CanRedo());
}

TEST_F(UndoManagerTest, MultiStepUndoMatchesTheUndoTexts) {
  for (const char* v : {"a", "b", "c", "d"}) Set(v);
  doc.undo.Undo(1);
  Set("e");  // e U(d) d c b a
  const Texts texts = UndoTexts();
  ASSERT_GE(texts.size(), 3u);
  // Undoing three steps one by one names them as the list does.
  std::vector<std::string> done;
  for (int i = 0; i < 3; ++i) {
    CTqCommand* next = doc.undo.GetUndoCommand();
    auto* record = dynamic_cast<CCmdUndo*>(next);
    done.push_back(record ? record->FormatName(true) : next->GetName());
    doc.undo.Undo(1);
  }
  EXPECT_EQ(Texts(texts.begin(), texts.begin() + 3), done);
  EXPECT_EQ("c", value) << "e undone, d redone, d undone again";
}

TEST_F(UndoManagerTest, ThePrefixComesFromTheLanguageResources) {
  EXPECT_EQ("rückgängig: ", UndoPrefix()) << "the German text stands without resource";
  const tk::resources::BuiltinString undone[] = {{kUndoPrefixId, "undone: "}};
  tk::resources::RegisterBuiltinStrings(undone);
  Set("a");
  Set("b");
  doc.undo.Undo(1);
  Set("c");
  doc.undo.Undo(1);
  EXPECT_EQ((Texts{"undone: set b", "set b", "set a"}), UndoTexts());
  tk::resources::ClearBuiltinStrings();
  EXPECT_EQ("rückgängig: ", UndoPrefix());
}

TEST_F(UndoManagerTest, EveryStepRunsInsideOneOperandUpdateAndShowsItsObjects) {
  CStep* shown = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 7);
  CSetValueCmd* command = Set("a");
  command->showObject = shown;
  const int before = doc.brackets;
  doc.undo.Undo(1);
  doc.undo.Redo(1);
  EXPECT_EQ(before + 2, doc.brackets);
  EXPECT_EQ(0, doc.nesting);
  EXPECT_EQ((std::vector<int>{1, 0}), command->showDirections) << "before the undo 1, before the redo 0";
  ASSERT_EQ(2u, doc.shown.size());
  EXPECT_EQ(std::vector<CLObject*>{shown}, doc.shown[0].GetObjects().Items());
}

TEST_F(UndoManagerTest, AFailingUndoLeavesTheHistoryAsItWas) {
  Set("a");
  CSetValueCmd* b = Set("b");
  b->failUndo = true;
  EXPECT_THROW(doc.undo.Undo(1), std::runtime_error);
  EXPECT_EQ(0, doc.nesting) << "the bracket closes on the way out";
  EXPECT_FALSE(doc.undo.CanRedo());
  EXPECT_EQ((Texts{"set b", "set a"}), UndoTexts());
  b->failUndo = false;
  doc.undo.Undo(1);
  EXPECT_EQ("a", value);
}

TEST_F(UndoManagerTest, DeletingTheHistoryDeletesItsCommands) {
  for (const char* v : {"a", "b"}) Set(v);
  doc.undo.Undo(1);
  doc.undo.DeleteHistory();
  EXPECT_EQ(2, destroyed);
  EXPECT_FALSE(doc.undo.CanUndo());
  EXPECT_FALSE(doc.undo.CanRedo());
}

}  // namespace undo_manager_test
