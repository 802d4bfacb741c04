// Undo as the editor reaches it: the document the editor makes (with the
// undo manager its start-up installs) runs node commands on its chart, and
// the document's Undo and Redo walk them back and forth with the change
// counters and the model following.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/doc/doc_app.h"
#include "app/doc/doc_undo.h"
#include "app/doc/doc_versions.h"
#include "edit/commands/edit_cmd_helper.h"
#include "edit/commands/node_commands.h"
#include "model/kop.h"
#include "model/chart_xml.h"
#include "model/model_factory.h"
#include "tests/edit/undo_support.h"

namespace undo_doc_test {

// Puts a new step below its target node.
class CInsertStepBelow : public CCmdInsertNode {
 public:
  // The number ends up in the name, so number 2 gives "insert S2", the text the history lists
  // later.
  CInsertStepBelow(CModelDoc* doc, CNode* target, int number) : CCmdInsertNode(doc, target), m_number(number) {
    SetName("insert S" + std::to_string(number));
  }
  using CTqCommand::Do;
  // Without a target it returns 0 before the chart is touched, so there is nothing to take back.
  // Otherwise the step is created and handed over by SetNewNode before the base class's Do runs.
  // Undo and Redo are left to the base class.
  int Do(CCmdList* list) override {
    if (!GetTarget()) return 0;
    auto* step = GetDocument()->GetBlock()->CreateBelow<CStep>(GetTarget(), m_number);
    SetNewNode(step);
    const int result = CCmdInsertNode::Do(list);
    SetHasRun(1);
    return result;
  }

 private:
  int m_number;
};

// Takes its target out of the chain.
class CTakeOut : public CCmdDeleteNode {
 public:
  CTakeOut(CModelDoc* doc, CNode* target) : CCmdDeleteNode(doc, target) { SetName("take out"); }
  using CTqCommand::Do;
  int Do(CCmdList* list) override {
    if (!GetTarget()) return 0;
    // The four flags cover the links to the predecessor, the successor and both side neighbours.
    GetTarget()->Remove(kRemovePred | kRemoveSucc | kRemoveLeft | kRemoveRight);
    const int result = CCmdDeleteNode::Do(list);
    SetHasRun(1);
    return result;
  }
  // Only the removal is repeated here, before the base class does its part; Undo is not
  // overridden, so the base class puts the node back.
  void Redo(CCmdList* list) override {
    if (!CanRedo()) return;
    GetTarget()->Remove(kRemovePred | kRemoveSucc | kRemoveLeft | kRemoveRight);
    CCmdDeleteNode::Redo(list);
  }
};

// Gives each test a fresh document with an undo manager and the chart "S1 T1". That chart is built
// directly on the model and not by commands, so the history starts empty and the change total at
// 0.
class UndoDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    beeps = 0;
    // The hook captures this fixture, so TearDown has to clear it before the fixture goes away.
    DocApp().beep = [this] { ++beeps; };
    doc = std::make_unique<CTqDocV3>();
    AttachEditUndoManager(*doc);
    SetActiveModelDoc(doc.get());
    CBlock* block = doc->GetBlock();
    first = block->Create<CStep>(doc.get(), nullptr, nullptr, 1);
    chain = block->AddChain(first);
    trans = static_cast<CTransition*>(first->AppendSuccessor());
    trans->SetNumber(1, FALSE);
  }
  void TearDown() override {
    // The active document is a raw pointer to doc, so it is cleared before doc is destroyed.
    SetActiveModelDoc(nullptr);
    doc.reset();
    DocApp().beep = nullptr;
  }
  // Writes the main chain as text such as "S1 T1 S2", so that a comparison covers the order, kind
  // and number of its nodes. A node that is neither step nor transition shows as "?" with its
  // number.
  std::string Chart() {
    std::string s;
    for (CNode* n : Walk()) {
      if (!s.empty()) s += ' ';
      s += (n->GetType() == kTypeStep ? "S" : n->GetType() == kTypeTransition ? "T" : "?") +
           std::to_string(n->GetNumber());
    }
    return s;
  }
  // Collects the nodes from the chain's head on until WalkNext returns null. The walk is finished
  // before the caller sees the list, so a caller may change the chart afterwards.
  std::vector<CNode*> Walk() {
    std::vector<CNode*> out;
    chain->WalkBegin(chain->GetHead());
    for (CNode* n = chain->WalkNext(); n; n = chain->WalkNext()) out.push_back(n);
    return out;
  }
  // Ownership passes to the document; a test that needs the command's effect looks at the chart or
  // the history instead.
  void Run(std::unique_ptr<CTqCommand> command) {
    // As the model runs commands: through the document's command list.
    doc->DoInCurrentCmdList(std::move(command));
  }

  std::unique_ptr<CTqDocV3> doc;
  CStep* first = nullptr;
  CTransition* trans = nullptr;
  CTakroNet* chain = nullptr;
  int beeps = 0;
};

TEST_F(UndoDocTest, TheEditorsDocumentHasTheUndoManagerOfTheCommands) {
  ASSERT_NE(nullptr, doc->GetCmdUndoManager());
  EXPECT_EQ(doc.get(), CmdDocumentOf(doc.get()));
  EXPECT_EQ(doc->GetCmdUndoManager()->GetCommandList(),
            static_cast<CExtUndoManager*>(doc->GetCmdUndoManager())->GetCommandList());
  // Both calls find an empty history, return false and beep once each, which makes the 2 below.
  EXPECT_FALSE(doc->Undo(true));
  EXPECT_FALSE(doc->Redo(true));
  EXPECT_EQ(2, beeps) << "nothing to undo or redo";
}

TEST_F(UndoDocTest, InsertsAndRemovalsGoBackAndForthThroughTheDocument) {
  const std::string start = Chart();
  Run(std::make_unique<CInsertStepBelow>(doc.get(), trans, 2));
  const std::string inserted = Chart();
  EXPECT_EQ("S1 T1 S2", inserted);
  EXPECT_TRUE(doc->HasStructureChanges());
  Run(std::make_unique<CTakeOut>(doc.get(), trans));
  const std::string removed = Chart();
  EXPECT_NE(inserted, removed);
  EXPECT_EQ(2, doc->GetTotalChanges());

  // One move through the history, with the chart and the change total expected after it.
  struct Step {
    bool undo;
    std::string chart;
    int total;
  };
  // After two commands the total is 2. Two undos lead to 1 and 0, two redos back to 1 and 2, and
  // the last undo leaves 1, with the insertion still done and the removal waiting to be redone.
  for (const Step& s : std::vector<Step>{{true, inserted, 1},
                                         {true, start, 0},
                                         {false, inserted, 1},
                                         {false, removed, 2},
                                         {true, inserted, 1}}) {
    SCOPED_TRACE(s.chart);
    EXPECT_TRUE(s.undo ? doc->Undo(true) : doc->Redo(true));
    EXPECT_EQ(s.chart, Chart());
    EXPECT_EQ(s.total, doc->GetTotalChanges());
    EXPECT_FALSE(doc->IsOperandUpdatePending()) << "every step closes its operand update";
  }
  std::vector<std::string> texts;
  doc->GetCmdUndoManager()->GetUndoTexts(-1, texts);
  // The last undo split the history: the insertion can be undone, the removal can be redone.
  EXPECT_EQ((std::vector<std::string>{"insert S2"}), texts);
  texts.clear();
  doc->GetCmdUndoManager()->GetRedoTexts(-1, texts);
  EXPECT_EQ((std::vector<std::string>{"take out"}), texts);
  // Each Undo and Redo above had a step to act on, so the beep for an empty history stays silent.
  EXPECT_EQ(0, beeps);
}

// Keeps its changes to itself: the history gets a record of its own.
class CSelfKept : public CTqCommand {
 public:
  explicit CSelfKept(CModelDoc* doc) : CTqCommand(doc) {}
  using CTqCommand::Do;
  // The base class's Do is not called, so the command never enters itself in the list. This is
  // what lets an object on the stack be run by reference.
  int Do(CCmdList*) override {
    ++runs;
    return 1;
  }
  int runs = 0;
};

TEST_F(UndoDocTest, ACommandRunByReferenceStaysItsCallers) {
  CSelfKept kept(doc.get());
  doc->RunCommand(kept);
  EXPECT_EQ(1, kept.runs);
  EXPECT_FALSE(kept.IsHeld());
  // One that registers itself would be owned twice: the history gives it
  // up and the run is refused.
  CInsertStepBelow command(doc.get(), trans, 3);
  // CInsertStepBelow calls its base class's Do, which registers the command, but this one lives on
  // the stack and cannot be owned by the history. The step was created before that point, so S3
  // stays in the chart although no undo entry does.
  EXPECT_THROW(doc->RunCommand(command), std::logic_error);
  EXPECT_FALSE(command.IsHeld());
  EXPECT_FALSE(doc->CanUndo());
  EXPECT_EQ("S1 T1 S3", Chart()) << "its change stays";
}

TEST_F(UndoDocTest, ACommandThatCannotRunIsNotKept) {
  // The null target makes Do return 0 at its first check, so neither the history nor the change
  // total moves.
  Run(std::make_unique<CInsertStepBelow>(doc.get(), nullptr, 2));
  EXPECT_FALSE(doc->CanUndo());
  EXPECT_EQ(0, doc->GetTotalChanges());
}

// The in-place editor of a view, with the edit command of a step's name.
class CNameEditor : public ICmdEditorView, public ICmdEditWindow {
 public:
  // Lends the command without giving it up; ReleasePendingToolCommand below transfers it and
  // leaves pending null, so a later call here returns null.
  CTqCommand* GetPendingToolCommand() override { return pending.get(); }
  std::unique_ptr<CTqCommand> ReleasePendingToolCommand() override { return std::move(pending); }
  void CancelInPlaceEdit() override {}
  int CloseTextEditor() override { return 1; }
  void EndToolCommand() override {}
  // Keeps the text the helper writes back, so a test can see what an undo inside the editor did to
  // the field.
  void SetWindowText(const std::string& t) override { text = t; }
  void GetSelection(long& s, long& e) override { s = e = 0; }
  void SetSelection(long, long) override {}
  std::unique_ptr<CTqCommand> pending;
  std::string text;
};

// Renames a step.
class CRenameStep : public CTqCommand {
 public:
  CRenameStep(CModelDoc* doc, CStep* step) : CTqCommand(doc), m_step(step) { SetName("rename"); }
  using CTqCommand::Do;
  // The old name is read when the command runs, not when it is made, so Undo returns to the name
  // the step had just before the change. The new name must have arrived through SetText by then;
  // otherwise it is empty.
  int Do(CCmdList* list) override {
    m_old = m_step->GetName();
    m_step->SetNameUnchecked(m_new);
    const int result = CTqCommand::Do(list);
    SetHasRun(1);
    return result;
  }
  void Undo(CCmdList* list) override {
    // Undo acts only on a command that is done, and Redo only on one that can be redone, so a
    // stray call leaves the name alone.
    if (!IsDone()) return;
    m_step->SetNameUnchecked(m_old);
    CTqCommand::Undo(list);
  }
  void Redo(CCmdList* list) override {
    if (!CanRedo()) return;
    m_step->SetNameUnchecked(m_new);
    CTqCommand::Redo(list);
  }
  // The command is created before the user has finished typing, so the final text comes in here.
  void SetText(const std::string& text) override { m_new = text; }

 private:
  CStep* m_step;
  std::string m_old, m_new;
};

TEST_F(UndoDocTest, TheDocumentsUndoCommandActsInsideAnOpenEditorFirst) {
  Run(std::make_unique<CInsertStepBelow>(doc.get(), trans, 2));
  // Set directly on the model, so this name is no history entry; undoing the rename later returns
  // to "Start".
  first->SetNameUnchecked("Start");
  CEditCmdHelper* helper = doc->GetCmdEditHelper();
  ASSERT_NE(nullptr, helper);
  EXPECT_EQ(helper, doc->GetEditCmdHelper()) << "the conditions reach the same recorder";
  CNameEditor editor;
  // The rename is wrapped in the edit control's command and waits in the editor until the helper
  // opens the edit.
  editor.pending = std::make_unique<CCmdChangeEditCtrl>(doc.get(), std::make_unique<CRenameStep>(doc.get(), first));
  editor.text = "Startx";
  // The same object plays both roles, the view that holds the pending command and the window that
  // shows the text.
  helper->OpenForEditor(&editor, "Start", "Startx", &editor);
  ASSERT_TRUE(helper->HasCommand());

  doc->OnEditUndo();
  EXPECT_EQ("Start", editor.text) << "the editor's typing goes first";
  EXPECT_EQ("S1 T1 S2", Chart()) << "the chart is untouched";
  // Closing the edit runs the rename with this text, which puts it in the history above the
  // insertion of S2.
  helper->SetNewText("Begin");
  helper->CloseCommand();
  EXPECT_EQ("Begin", first->GetName());

  doc->OnEditUndo();
  EXPECT_EQ("Start", first->GetName()) << "with the editor closed the document undoes";
  // The second undo reaches the insertion, so S2 leaves the chart; the two redos below then bring
  // back the step first and the name second.
  doc->OnEditUndo();
  EXPECT_EQ("S1 T1", Chart());
  doc->OnEditRedo();
  doc->OnEditRedo();
  EXPECT_EQ("Begin", first->GetName());
  EXPECT_EQ("S1 T1 S2", Chart());
}

// The condition's change command as the document makes it: it takes the
// undo step of the condition control and notes what it ran.
class CZemChange : public CTqCommand, public IConditionEditCommand {
 public:
  // The log belongs to the document and is held by reference, so the command may write to it only
  // while that document lives.
  CZemChange(CModelDoc* doc, LONG record, std::vector<std::string>& log)
      : CTqCommand(doc), m_record(record), m_log(log) {}
  // Built from the current record on each call, so the name follows a number taken later through
  // TakeUndoRecord.
  std::string GetName() override { return "condition " + std::to_string(m_record); }
  using CTqCommand::Do;
  int Do(CCmdList* list) override {
    m_log.push_back("do " + std::to_string(m_record));
    const int result = CTqCommand::Do(list);
    SetHasRun(1);
    return result;
  }
  // Redo is not overridden, so the log shows runs and undos but no redos.
  void Undo(CCmdList* list) override {
    if (!IsDone()) return;
    m_log.push_back("undo " + std::to_string(m_record));
    CTqCommand::Undo(list);
  }
  void TakeUndoRecord(LONG record) override { m_record = record; }

 private:
  LONG m_record;
  std::vector<std::string>& m_log;
};

class CZemDoc : public CTqDocV3 {
 public:
  // Without a record the command starts at 0, and TakeUndoRecord can supply the number afterwards.
  std::unique_ptr<ITqCommand> NewCmdZem(CTqCondition*, LONG record, BOOL withRecord) override {
    return std::make_unique<CZemChange>(this, withRecord ? record : 0, log);
  }
  std::vector<std::string> log;
};

TEST_F(UndoDocTest, ChangesInsideAConditionReachTheHistoryOrTheOpenEdit) {
  // A document of its own instead of the fixture's, because NewCmdZem has to be overridden. It is
  // declared before kop, which refers to it and is therefore destroyed first.
  CZemDoc zdoc;
  AttachEditUndoManager(zdoc);
  CKop kop(&zdoc);
  CTqCondition* wrapper = kop.GetTqCondition();
  ASSERT_NE(nullptr, wrapper);
  // A change made in the control becomes a command of the history.
  EXPECT_EQ(S_OK, wrapper->CommandExecuted(5));
  EXPECT_EQ((std::vector<std::string>{"do 5"}), zdoc.log);
  EXPECT_TRUE(zdoc.CanUndo());
  // Takes record 5 back, so "condition 5" is no longer among the steps to undo when the edit below
  // adds its own.
  zdoc.Undo(false);
  EXPECT_EQ("undo 5", zdoc.log.back());
  // While the operand field is edited the change belongs to the edit.
  CTestEditWindow field;
  CEditCmdHelper* helper = zdoc.GetCmdEditHelper();
  helper->OpenForCondition(wrapper, "M1.0", "M1.1", &field);
  ASSERT_TRUE(helper->HasCommand());
  // Counted after the edit is opened and before the control reports its change, so an extra entry
  // made by that report would show.
  const size_t entries = zdoc.GetCmdUndoManager()->GetHistory().GetCount();
  EXPECT_EQ(S_OK, wrapper->CommandExecuted(9));
  EXPECT_EQ(entries, zdoc.GetCmdUndoManager()->GetHistory().GetCount()) << "no command of its own";
  EXPECT_FALSE(helper->HasCommand()) << "the control's change ends the edit of its box";
  // Passes the control's record 9 to the edit's command, which only now runs: the log ends with
  // "do 9" and the history names it "condition 9".
  helper->CloseForCondition(9);
  EXPECT_EQ("do 9", zdoc.log.back()) << "the edit's command carries the control's step";
  std::vector<std::string> texts;
  zdoc.GetCmdUndoManager()->GetUndoTexts(-1, texts);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ("condition 9", texts.front());
}


// The editor's document hands the model the real editing commands: a
// delete the model makes for a step runs and goes back through the
// document's undo; the condition change and structure extender exist.
TEST_F(UndoDocTest, TheModelMakesTheEditingCommandsThroughTheDocument) {
  Run(std::make_unique<CInsertStepBelow>(doc.get(), trans, 2));
  const std::string inserted = Chart();
  ASSERT_EQ("S1 T1 S2", inserted);
  // The walk ends at the newly inserted S2, which makes it the last node of the chain.
  CNode* second = Walk().back();
  std::unique_ptr<ITqCommand> erase = second->CreateDeleteCmd(doc.get());
  ASSERT_NE(nullptr, erase) << "the model makes its delete command through the document";
  // The model's command goes the same way as the test's own commands, so the document's Undo can
  // restore the step.
  doc->DoInCurrentCmdList(std::move(erase));
  EXPECT_NE(inserted, Chart());
  EXPECT_TRUE(doc->Undo(true));
  EXPECT_EQ(inserted, Chart());
  // Only the creation is checked here; neither this command nor the structure extender below is
  // run.
  EXPECT_NE(nullptr, doc->NewCmdZem(nullptr, 3, TRUE));
  std::vector<CLObject*> created;
  CTqNameTable names(doc.get());
  EXPECT_NE(nullptr, doc->NewExtendStructure(created, names));
}

}  // namespace undo_doc_test
