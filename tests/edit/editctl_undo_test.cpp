// Undo inside an in-place editor: a stretch of typing is one command that
// first stands for the edit window's text and changes the model when the
// editor closes; undo and redo act on the text while the editor is open,
// and typing after an undo continues the same command.
#include <memory>
#include <string>
#include <vector>

#include "edit/commands/edit_cmd_helper.h"
#include "model/kop.h"
#include "tests/edit/undo_support.h"

namespace editctl_undo_test {

// The model command an edited text makes: sets the text it was given.
class CSetTextCmd : public CTqCommand, public IConditionEditCommand {
 public:
  CSetTextCmd(CModelDoc* doc, std::string* model) : CTqCommand(doc), m_model(model) { SetName("change text"); }
  using CTqCommand::Do;
  int Do(CCmdList* list) override {
    if (refuse) return 0;
    m_before = *m_model;
    *m_model = m_text;
    ++runs;
    const int result = CTqCommand::Do(list);
    SetHasRun(1);
    return result;
  }
  void Undo(CCmdList* list) override {
    if (!IsDone()) return;
    *m_model = m_before;
    CTqCommand::Undo(list);
  }
  void Redo(CCmdList* list) override {
    if (!CanRedo()) return;
    *m_model = m_text;
    CTqCommand::Redo(list);
  }
  void SetText(const std::string& text) override { m_text = text; }
  void TakeUndoRecord(LONG record) override { records.push_back(record); }

  int runs = 0;
  std::vector<LONG> records;
  bool refuse = false;

 private:
  std::string* m_model;
  std::string m_text;
  std::string m_before;
};

class CTestEditorView : public ICmdEditorView {
 public:
  CTqCommand* GetPendingToolCommand() override { return pending.get(); }
  std::unique_ptr<CTqCommand> ReleasePendingToolCommand() override { return std::move(pending); }
  void CancelInPlaceEdit() override {
    ++cancels;
    if (helper) helper->CloseCommand();  // the editor window goes
  }
  void EndToolCommand() override {
    ++endedTools;
    pending.reset();
  }
  int CloseTextEditor() override {
    ++closes;
    if (helper) helper->CloseCommand();
    return closeAnswer;
  }
  std::unique_ptr<CTqCommand> pending;
  CEditCmdHelper* helper = nullptr;
  int cancels = 0, endedTools = 0, closes = 0, closeAnswer = 1;
};

// A document whose conditions make CSetTextCmd as their undo command.
class CEditCtlDoc : public CCmdTestDoc {
 public:
  std::unique_ptr<ITqCommand> NewCmdZem(CTqCondition*, LONG, BOOL) override {
    auto command = std::make_unique<CSetTextCmd>(this, &conditionText);
    made = command.get();
    return command;
  }
  std::string conditionText = "M1.0";
  CSetTextCmd* made = nullptr;
};

class EditCtlUndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.editHelper = &helper;
    view.helper = &helper;
  }
  // The text figure starts an in-place edit: its edit command is the
  // view's pending tool.
  CSetTextCmd* StartEditing() {
    auto wrapped = std::make_unique<CSetTextCmd>(&doc, &model);
    CSetTextCmd* raw = wrapped.get();
    view.pending = std::make_unique<CCmdChangeEditCtrl>(&doc, std::move(wrapped));
    return raw;
  }
  // The editor reports the window's text after each change.
  void Type(const std::string& text) {
    const std::string before = window.text;
    window.text = text;
    if (helper.HasCommand())
      helper.SetNewText(text);
    else
      helper.OpenForEditor(&view, before, text, &window);
  }
  std::vector<std::string> UndoTexts() {
    std::vector<std::string> t;
    doc.undo.GetUndoTexts(-1, t);
    return t;
  }

  CEditCtlDoc doc;
  CEditCmdHelper helper{&doc};
  CTestEditWindow window;
  CTestEditorView view;
  std::string model = "Motor";
};

TEST_F(EditCtlUndoTest, TypingUndoTypingContinuesOneCommand) {
  CSetTextCmd* wrapped = StartEditing();
  window.text = "Motor";
  Type("Motor1");
  ASSERT_TRUE(helper.HasCommand());
  CCmdChangeEditCtrl* open = helper.GetOpenCommand();
  EXPECT_EQ(nullptr, view.pending) << "the history holds the command now";
  Type("Motor12");
  EXPECT_EQ("Motor", model) << "typing changes only the window";
  EXPECT_EQ((std::vector<std::string>{"change text"}), UndoTexts());

  helper.OnEditUndo(&view);
  EXPECT_EQ("Motor", window.text) << "undo puts the text from before the typing back";
  EXPECT_EQ(-1, window.start);
  EXPECT_TRUE(helper.IsOpenUndone());
  EXPECT_EQ(0, view.cancels) << "the editor stays open";
  EXPECT_EQ("Motor12", helper.GetOpenText());

  Type("MotorX");
  EXPECT_EQ(open, helper.GetOpenCommand());
  EXPECT_FALSE(helper.IsOpenUndone()) << "the undone command was redone by the typing";
  EXPECT_EQ(1u, doc.undo.GetHistory().GetCount()) << "no record of the undo is left behind";
  EXPECT_EQ((std::vector<std::string>{"change text"}), UndoTexts());

  helper.OnEditUndo(&view);
  helper.OnEditRedo(&view);
  EXPECT_EQ("MotorX", window.text);

  helper.CloseCommand();
  EXPECT_FALSE(helper.HasCommand());
  EXPECT_EQ("MotorX", model) << "closing the editor changes the model";
  EXPECT_EQ(1, wrapped->runs);
  doc.undo.Undo(1);
  EXPECT_EQ("Motor", model);
  doc.undo.Redo(1);
  EXPECT_EQ("MotorX", model);
}

TEST_F(EditCtlUndoTest, AnEditUndoneBeforeItsEditorClosedRunsOnRedo) {
  CSetTextCmd* wrapped = StartEditing();
  window.text = "Motor";
  Type("Pump");
  helper.OnEditUndo(&view);
  helper.CloseCommand();
  EXPECT_EQ("Motor", model);
  EXPECT_EQ(0, wrapped->runs) << "an undone edit changes nothing when it closes";
  doc.undo.Redo(1);
  EXPECT_EQ("Pump", model);
  doc.undo.Undo(1);
  EXPECT_EQ("Motor", model);
}

TEST_F(EditCtlUndoTest, UndoWithAnUndoneEditLeavesTheEditorAndUndoesThePreviousCommand) {
  std::string other = "0";
  RunCommandOwned(std::make_unique<CSetValueCmd>(&doc, &other, "1"), doc.undo.GetCommandList());
  StartEditing();
  window.text = "Motor";
  Type("Pumpe");
  helper.OnEditUndo(&view);
  ASSERT_TRUE(helper.IsOpenUndone());
  helper.OnEditUndo(&view);
  EXPECT_EQ(1, view.cancels);
  EXPECT_FALSE(helper.HasCommand());
  EXPECT_EQ("0", other) << "the command before the edit is undone";
  EXPECT_EQ("Motor", model);
}

TEST_F(EditCtlUndoTest, WithoutAnOpenCommandUndoEndsTheToolAndUndoes) {
  std::string other = "0";
  RunCommandOwned(std::make_unique<CSetValueCmd>(&doc, &other, "1"), doc.undo.GetCommandList());
  StartEditing();
  helper.OnEditUndo(&view);
  EXPECT_EQ(1, view.endedTools);
  EXPECT_EQ("0", other);
  helper.OnEditRedo(&view);
  EXPECT_EQ("1", other);
}

TEST_F(EditCtlUndoTest, AStretchThatOnlyChangesLetterCaseIsNoChange) {
  struct Case {
    const char* before;
    const char* after;
    int valid;
  };
  for (const Case& c : {Case{"Motor", "MOTOR", 0}, Case{"Ölstand", "ölSTAND", 0}, Case{"Motor", "Motor", 0},
                        Case{"Motor", "Motor1", 1}, Case{"Öl", "Ol", 1}, Case{"", "a", 1}}) {
    SCOPED_TRACE(std::string(c.before) + " / " + c.after);
    CCmdChangeEditCtrl command(&doc, std::make_unique<CSetTextCmd>(&doc, &model));
    command.SetWindowTextMode(1);
    command.SetOldText(c.before);
    command.SetNewText(c.after);
    EXPECT_EQ(c.valid, command.IsValid());
  }
}

TEST_F(EditCtlUndoTest, AConditionEditTakesTheControlsUndoStep) {
  CKop kop(&doc);
  ASSERT_NE(nullptr, kop.GetTqCondition());
  window.text = "M1.0";
  helper.OpenForCondition(kop.GetTqCondition(), "M1.0", "M1.1", &window);
  ASSERT_TRUE(helper.HasCommand());
  ASSERT_NE(nullptr, doc.made);
  CSetTextCmd* made = doc.made;
  // Escape in the operand field puts the text from before the typing back.
  EXPECT_EQ(1, helper.UndoOpen());
  EXPECT_EQ("M1.0", window.text);
  EXPECT_EQ(0, helper.UndoOpen()) << "nothing open is done any more";
  // The condition ends the edit while it is undone: it is the last closed
  // command, whose cancel runs the change and takes it back.
  helper.CloseForCondition(17);
  EXPECT_EQ((std::vector<LONG>{17}), made->records);
  EXPECT_TRUE(helper.HasClosedCommand());
  helper.CancelClosed();
  EXPECT_FALSE(helper.HasClosedCommand());
  EXPECT_EQ(1, made->runs);
  EXPECT_EQ("M1.0", doc.conditionText);
}

TEST_F(EditCtlUndoTest, NoUndoManagerNoOpenCommand) {
  doc.withUndo = false;
  StartEditing();
  Type("Pump");
  EXPECT_FALSE(helper.HasCommand()) << "nobody would keep the command";
}

TEST_F(EditCtlUndoTest, EndingTheViewsEditClosesItsEditor) {
  CSetTextCmd* wrapped = StartEditing();
  window.text = "Motor";
  Type("Pumpe");
  CSetValueCmd tool(&doc, &model, "x");
  EXPECT_EQ(0, tool.EndViewEdit(nullptr)) << "no chart view";
  EXPECT_EQ("Motor", model);
  doc.activeEditor = &view;
  view.closeAnswer = 7;
  EXPECT_EQ(7, tool.EndViewEdit(nullptr)) << "the active chart view's answer";
  EXPECT_EQ("Pumpe", model) << "closing the editor ran the edit";
  EXPECT_EQ(1, wrapped->runs);
  view.closeAnswer = 0;
  EXPECT_EQ(0, tool.EndViewEdit(&view));
  EXPECT_EQ(2, view.closes);
}

// An edit ending before its editor closes is taken back whole: the typing
// and every undo of it leave the history, the model is untouched, and the
// change command is as it was before the first change.
TEST_F(EditCtlUndoTest, ATakenBackEditLeavesNoTraceInTheHistory) {
  std::string other = "0";
  RunCommandOwned(std::make_unique<CSetValueCmd>(&doc, &other, "1"), doc.undo.GetCommandList());
  for (int undos : {0, 1, 2}) {
    SCOPED_TRACE(undos);
    CSetTextCmd* wrapped = StartEditing();
    window.text = "Motor";
    Type("Pump");
    for (int i = 0; i < undos; ++i) {
      helper.OnEditUndo(&view);
      Type(i == 0 ? "Pumpe" : "Pumpen");
    }
    if (undos == 2) helper.OnEditUndo(&view);
    std::unique_ptr<CTqCommand> back = helper.TakeBackOpen();
    EXPECT_EQ(wrapped, back.get());
    EXPECT_FALSE(helper.HasCommand());
    EXPECT_EQ(nullptr, helper.GetEditorView());
    EXPECT_EQ(1u, doc.undo.GetHistory().GetCount()) << "only the command before the edit";
    EXPECT_EQ("Motor", model);
    EXPECT_EQ(0, wrapped->runs);
    EXPECT_FALSE(doc.undo.CanRedo());
  }
  EXPECT_EQ(nullptr, helper.TakeBackOpen()) << "nothing open";
}

// A change that its command refuses is no step of the history.
TEST_F(EditCtlUndoTest, ARefusedChangeIsNotRecorded) {
  auto wrapped = std::make_unique<CSetTextCmd>(&doc, &model);
  wrapped->refuse = true;
  auto edit = std::make_unique<CCmdChangeEditCtrl>(&doc, std::move(wrapped));
  edit->SetText("Pump");
  EXPECT_EQ(0, edit->Do(doc.undo.GetCommandList()));
  EXPECT_EQ(0, edit->HasRun());
  EXPECT_FALSE(edit->IsHeld());
  EXPECT_FALSE(doc.undo.CanUndo());
  static_cast<CSetTextCmd*>(edit->GetWrapped())->refuse = false;
  EXPECT_EQ(1, edit->Do(doc.undo.GetCommandList()));
  EXPECT_TRUE(edit->IsHeld()) << "the history took it";
  (void)edit.release();
  EXPECT_EQ("Pump", model);
  doc.undo.Undo(1);
  EXPECT_EQ("Motor", model);
}

}  // namespace editctl_undo_test
