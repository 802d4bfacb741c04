// The insert tools: an empty action line behind the clicked line or at the
// front of a clicked list, a permanent condition or block call behind the
// clicked instruction or at the end of a clicked list (refused once a list
// holds 32768 entries), and a condition element through the active chart
// view's condition control. Each insert is one history entry whose undo
// gives the block source text back byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "edit/commands/cmd_change.h"
#include "edit/commands/cmd_numbers.h"
#include "graphics/figures/gr_obj.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/op_list.h"
#include "model/step.h"
#include "platform/base/not_built.h"
#include "tests/edit/content_support.h"

namespace content_insert_test {

using namespace content_support;
using cmd_struct_support::Build;
using cmd_struct_support::Source;

CStep* StepOf(CContentDoc& doc, int n) { return static_cast<CStep*>(cmd_struct_support::Step(doc, n)); }

class ContentInsert : public ::testing::Test {
 protected:
  void TearDown() override { SetActiveModelDoc(nullptr); }
};

// Behind the clicked line, or first when the list itself was clicked; the
// new line is empty and is what the tool selects afterwards.
TEST_F(ContentInsert, ActionLineGoesBehindTheClickedLineOrFirst) {
  struct Case {
    const char* what;
    int clicked;   // 0-based line, -1 the list
    int expected;  // 1-based line of the new action
  };
  for (const Case& c : {Case{"onto the list", -1, 1}, Case{"onto the first line", 0, 2},
                        Case{"onto the third line", 2, 4}, Case{"onto the last line", 10, 12}}) {
    SCOPED_TRACE(c.what);
    CContentDoc doc;
    Build("actions", doc);
    CActList* list = StepOf(doc, 1)->GetActList();
    ASSERT_EQ(list->GetCount(), 11);
    CLObject* clicked = c.clicked < 0 ? static_cast<CLObject*>(list) : list->GetAt(c.clicked);
    auto tool = std::make_unique<CCmdInsertAItem>(&doc);
    ASSERT_EQ(tool->CanApplyToModel(clicked), 1);
    ASSERT_TRUE(tool->SetTargetModel(clicked));
    EXPECT_EQ(tool->GetSelectObject(), clicked);
    CActItem* item = tool->GetNewItem();
    CCmdInsertAItem* cmd = RunAndRoundTrip<CCmdInsertAItem>(doc, std::move(tool));
    EXPECT_EQ(list->GetCount(), 12);
    EXPECT_EQ(list->GetAt(c.expected - 1), item);
    EXPECT_EQ(item->GetOperator().GetText(), "");
    EXPECT_EQ(cmd->GetSelectObject(), item);
    EXPECT_EQ(doc.Changes(kCmdChangeAction), 1);
    ASSERT_TRUE(doc.UndoCmdStep(false));
    EXPECT_EQ(doc.Changes(kCmdChangeAction), 0);
    EXPECT_EQ(list->GetCount(), 11);
    EXPECT_EQ(cmd->GetSelectObject(), clicked) << "the undone line is no longer in the chart";
  }
}

// The tool applies to action lines and lists only; its clone is a fresh,
// unexecuted tool of the same kind; the second form makes its line at once
// and appends it.
TEST_F(ContentInsert, ActionLineToolTargetsCloneAndListForm) {
  CContentDoc doc;
  Build("actions", doc);
  CStep* step = StepOf(doc, 2);
  CCmdInsertAItem tool(&doc);
  EXPECT_EQ(tool.GetToolKind(), kToolInsertActionLine);
  EXPECT_EQ(tool.CanApplyToModel(step->GetActList()->GetAt(0)), 1);
  EXPECT_EQ(tool.CanApplyToModel(step), 0);
  EXPECT_EQ(tool.CanApplyToModel(step->GetInterlock()), 0);
  EXPECT_EQ(tool.CanApplyToModel(nullptr), 0);
  EXPECT_FALSE(tool.SetTargetModel(step));
  std::unique_ptr<CTqCommand> clone = tool.Clone();
  ASSERT_NE(dynamic_cast<CCmdInsertAItem*>(clone.get()), nullptr);
  EXPECT_EQ(clone->GetToolKind(), kToolInsertActionLine);
  EXPECT_FALSE(clone->WasExecuted());

  CActList* list = step->GetActList();
  const int count = list->GetCount();
  auto made = std::make_unique<CCmdInsertAItem>(&doc, list);
  CActItem* item = made->GetNewItem();
  ASSERT_NE(item, nullptr);
  auto* cmd = RunAndRoundTrip<CCmdInsertAItem>(doc, std::move(made));
  EXPECT_EQ(list->GetAt(count), item);
  EXPECT_EQ(cmd->GetPosition(), count + 1) << "the append place is kept for the redo";
}

// A line inserted into a placeholder step revives it; the undo makes it a
// placeholder again.
TEST_F(ContentInsert, ActionLineRevivesAPlaceholderStep) {
  CContentDoc doc;
  Build("actions", doc);
  CStep* step = StepOf(doc, 3);
  step->SetDeleted(TRUE);
  auto tool = std::make_unique<CCmdInsertAItem>(&doc);
  ASSERT_TRUE(tool->SetTargetModel(step->GetActList()));
  RunAndRoundTrip<CCmdInsertAItem>(doc, std::move(tool));
  EXPECT_FALSE(step->IsDeleted());
  ASSERT_TRUE(doc.UndoCmdStep(false));
  EXPECT_TRUE(step->IsDeleted());
}

// Behind a clicked permanent condition or call in its own list, at the end
// of a clicked list; what the tool selects in each state.
TEST_F(ContentInsert, PermanentInstructionGoesBehindTheClickedOne) {
  struct Case {
    const char* what;
    bool call;
    bool atBegin;
    int clicked;   // index in the list, -1 the list
    int expected;  // index of the new instruction
  };
  for (const Case& c : {Case{"condition behind the first condition", false, true, 0, 1},
                        Case{"call behind the call", true, true, 2, 3},
                        Case{"condition behind the last one at the end", false, false, 1, 2},
                        Case{"call onto the list at the begin", true, true, -1, 4},
                        Case{"condition onto the list at the end", false, false, -1, 2}}) {
    SCOPED_TRACE(c.what);
    CContentDoc doc;
    Build("permanent", doc);
    CBlock* block = doc.GetBlock();
    COpList* ops = block->GetPermanentList(c.atBegin);
    const int count = ops->GetCount();
    CLObject* clicked = c.clicked < 0 ? static_cast<CLObject*>(ops) : ops->GetAt(c.clicked);
    std::unique_ptr<CCmdInsertPermanent> tool;
    if (c.call)
      tool = std::make_unique<CCmdInsertPermanentCall>(&doc);
    else
      tool = std::make_unique<CCmdInsertPermanentCondition>(&doc);
    EXPECT_EQ(tool->GetToolKind(), c.call ? kToolInsertPermCall : kToolInsertPermCondition);
    ASSERT_EQ(tool->CanApplyToModel(clicked), 1);
    ASSERT_TRUE(tool->SetTargetModel(clicked));
    EXPECT_EQ(tool->GetSelectObject(), nullptr) << "nothing before it ran";
    CCmdInsertPermanent* cmd = RunAndRoundTrip<CCmdInsertPermanent>(doc, std::move(tool));
    ASSERT_EQ(ops->GetCount(), count + 1);
    CLObject* made = ops->GetAt(c.expected);
    EXPECT_EQ(made, cmd->GetNewObject());
    EXPECT_EQ(cmd->GetListKind(), c.atBegin ? 1 : 0);
    if (c.call) {
      EXPECT_EQ(made->GetType(), kTypeCall);
    } else {
      ASSERT_EQ(made->GetType(), kTypeCondition);
      auto* kop = static_cast<CKop*>(made);
      EXPECT_EQ(kop->GetRole(), kKopPermanent);
      EXPECT_TRUE(kop->IsEmpty());
    }
    EXPECT_EQ(cmd->GetSelectObject(), made);
    EXPECT_EQ(doc.Changes(kCmdChangePermanentList), 1);
    ASSERT_TRUE(doc.UndoCmdStep(false));
    EXPECT_EQ(doc.Changes(kCmdChangePermanentList), 0);
    EXPECT_EQ(cmd->GetSelectObject(), c.expected == 0 ? static_cast<CLObject*>(ops) : ops->GetAt(c.expected - 1));
  }
}

// Where the tool does not apply: chain objects, and a list that already
// holds the most entries a list takes (one fewer still takes one more).
TEST_F(ContentInsert, PermanentInsertRefusedAtTheListLimit) {
  CContentDoc doc;
  Build("permanent", doc);
  CBlock* block = doc.GetBlock();
  CCmdInsertPermanentCall tool(&doc);
  EXPECT_EQ(tool.CanApplyToModel(StepOf(doc, 1)), 0);
  EXPECT_EQ(tool.CanApplyToModel(StepOf(doc, 1)->GetActList()), 0);
  COpList* ops = block->GetPermanentList(FALSE);
  while (ops->GetCount() < kPermanentListLimit - 1) block->AddPermanentOp(std::make_unique<CFunctionCall>(block), FALSE);
  CLObject* last = ops->GetAt(ops->GetCount() - 1);
  EXPECT_EQ(tool.CanApplyToModel(ops), 1);
  EXPECT_EQ(tool.CanApplyToModel(last), 1);
  block->AddPermanentOp(std::make_unique<CFunctionCall>(block), FALSE);
  ASSERT_EQ(ops->GetCount(), kPermanentListLimit);
  EXPECT_EQ(tool.CanApplyToModel(ops), 0);
  EXPECT_EQ(tool.CanApplyToModel(last), 0);
  ASSERT_TRUE(tool.SetTargetModel(ops));
  EXPECT_EQ(tool.Do(doc.undo.GetCommandList()), 0);
  EXPECT_EQ(ops->GetCount(), kPermanentListLimit);
  EXPECT_EQ(doc.Changes(kCmdChangePermanentList), 0);
  EXPECT_EQ(doc.HistorySize(), 0u);
}

// A chart view's condition controls as the tool reaches them: records the
// insert mode while a command is asked about and the commands run.
class CControlView : public IConditionControlView {
 public:
  BOOL CanDoControlCommandAt(void* control, LONG command, LONG x, LONG y) override {
    asked.push_back({command, mode, x, y});
    return control == &theControl ? TRUE : FALSE;
  }
  LONG GetControlInsertMode(void*) override { return mode; }
  void SetControlInsertMode(void*, LONG m) override { mode = m; }
  HRESULT DoControlCommand(LONG command) override {
    run.push_back(command);
    return S_OK;
  }
  void SelectConditionElement(CLObject* condition, LONG element) override {
    selected.push_back({condition, element});
  }
  BOOL IsStepDetailView() override { return detail ? TRUE : FALSE; }
  BOOL IsInsertMode() override { return insert ? TRUE : FALSE; }
  BOOL GetSingleSelectedElementType(CLObject*, LONG& type) override {
    type = elementType;
    return elementType != 0 ? TRUE : FALSE;
  }
  struct Ask {
    LONG command, mode, x, y;
  };
  int theControl = 0;
  LONG mode = 7;
  bool detail = false;
  bool insert = true;
  LONG elementType = 0;  // 0: not exactly one element selected
  std::vector<Ask> asked;
  std::vector<LONG> run;
  std::vector<std::pair<CLObject*, LONG>> selected;
};

class CControlDoc : public CContentDoc, public IConditionControlSource {
 public:
  IConditionControlView* GetActiveConditionControlView() override { return active ? &view : nullptr; }
  CControlView view;
  bool active = true;
};

// A figure that hosts a condition control (or none).
class CHostFigure : public CGrObj {
 public:
  explicit CHostFigure(void* control) : m_control(control) {}
  CLObject* GetModelObject() const override { return nullptr; }
  void* GetConditionObject() const override { return m_control; }

 private:
  void* m_control;
};

// The control is asked with the insert mode of the command (replace for
// 20, append for 19, as it stands for others), which is restored
// afterwards; running the tool runs the control command and never enters
// the history; the clone keeps the tool kind but not the command.
TEST_F(ContentInsert, ConditionElementGoesThroughTheControl) {
  CControlDoc doc;
  Build("conditions", doc);
  const std::string before = Source(doc);
  CHostFigure hosting(&doc.view.theControl), plain(nullptr);
  for (auto [command, mode] : {std::pair<LONG, LONG>{20, 2}, {19, 1}, {33, 7}}) {
    SCOPED_TRACE(command);
    CCmdInsertZemSomething tool(&doc, kToolConditionFirst + 2);
    tool.SetControlCommand(command);
    doc.view.asked.clear();
    EXPECT_EQ(tool.CanApplyTo(&hosting, 15, 25), 1);
    ASSERT_EQ(doc.view.asked.size(), 1u);
    EXPECT_EQ(doc.view.asked[0].command, command);
    EXPECT_EQ(doc.view.asked[0].mode, mode);
    EXPECT_EQ(doc.view.asked[0].x, 15);
    EXPECT_EQ(doc.view.asked[0].y, 25);
    EXPECT_EQ(doc.view.mode, 7) << "the insert mode is restored";
  }
  CCmdInsertZemSomething tool(&doc, kToolConditionLast);
  tool.SetControlCommand(20);
  EXPECT_EQ(tool.CanApplyTo(&plain, 0, 0), 0) << "no control on the figure";
  EXPECT_EQ(tool.CanApplyTo(nullptr, 0, 0), 0);
  EXPECT_EQ(tool.CanApplyToModel(StepOf(doc, 1)), 0);
  EXPECT_TRUE(tool.SetTargetModel(StepOf(doc, 1)));
  EXPECT_EQ(tool.GetToolKind(), kToolConditionLast);
  EXPECT_EQ(tool.Do(doc.undo.GetCommandList()), 1);
  EXPECT_EQ(doc.view.run, std::vector<LONG>{20});
  EXPECT_FALSE(tool.HasRun());
  EXPECT_EQ(doc.HistorySize(), 0u);
  EXPECT_EQ(Source(doc), before);
  std::unique_ptr<CTqCommand> clone = tool.Clone();
  auto* copy = dynamic_cast<CCmdInsertZemSomething*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetToolKind(), kToolConditionLast);
  EXPECT_EQ(copy->GetControlCommand(), 0);
  doc.active = false;
  EXPECT_EQ(tool.CanApplyTo(&hosting, 0, 0), 0) << "no active chart view";
  EXPECT_EQ(tool.Do(nullptr), 0);
}

// A document that offers no way to the chart views' controls: the tool
// fails loudly instead of answering quietly.
TEST_F(ContentInsert, ConditionElementWithoutChartViewsFailsLoudly) {
  CContentDoc doc;
  Build("conditions", doc);
  int control = 0;
  CHostFigure hosting(&control);
  CCmdInsertZemSomething tool(&doc, kToolConditionFirst);
  tool.SetControlCommand(19);
  EXPECT_THROW(tool.CanApplyTo(&hosting, 0, 0), CNotBuiltError);
  EXPECT_THROW(tool.Do(nullptr), CNotBuiltError);
}

// An added supervision time is element 99 of its condition: the view's
// control selects it after the insert and after a redo.
TEST_F(ContentInsert, TheAddedSupervisionTimeIsSelectedInItsControl) {
  CControlDoc doc;
  Build("linear", doc);
  CStep* step = StepOf(doc, 2);
  CCmdInsertSupervisionTime command(&doc, 34, nullptr);
  ASSERT_TRUE(command.SetTargetModel(step));
  ASSERT_TRUE(command.Do(nullptr));
  const std::pair<CLObject*, LONG> added{step->GetSupervision(), 99};
  ASSERT_EQ(doc.view.selected.size(), 1u);
  EXPECT_EQ(doc.view.selected.front(), added);
  command.Undo(nullptr);
  EXPECT_EQ(doc.view.selected.size(), 1u);
  command.Redo(nullptr);
  ASSERT_EQ(doc.view.selected.size(), 2u);
  EXPECT_EQ(doc.view.selected.back(), added);
  // Without an active chart view nothing is selected, and the time is
  // still added.
  doc.active = false;
  CCmdInsertSupervisionTime another(&doc, 35, nullptr);
  ASSERT_TRUE(another.SetTargetModel(step));
  EXPECT_TRUE(another.Do(nullptr));
  EXPECT_EQ(doc.view.selected.size(), 2u);
}

// Where the supervision time applies: a step itself only in the step
// detail view, its supervision and a transition in any view; overwriting,
// only in place of the one selected element of kind 8 or 12.
TEST_F(ContentInsert, TheSupervisionTimeAppliesAsTheViewShowsAndTypes) {
  CControlDoc doc;
  Build("linear", doc);
  CStep* step = StepOf(doc, 2);
  CLObject* transition = cmd_struct_support::Trans(doc, 2);
  ASSERT_NE(nullptr, transition);
  struct Case {
    const char* what;
    CLObject* object;
    bool active, detail, insert;
    LONG elementType;
    int applies;
  } cases[] = {
      {"step, overview", step, true, false, true, 0, 0},
      {"step, no active view", step, false, false, true, 0, 0},
      {"step, step detail", step, true, true, true, 0, 1},
      {"step's supervision, overview", step->GetSupervision(), true, false, true, 0, 1},
      {"transition, overview", transition, true, false, true, 0, 1},
      {"transition, no active view, overwriting", transition, false, false, false, 0, 1},
      {"transition, overwriting, nothing selected", transition, true, false, false, 0, 0},
      {"transition, overwriting a kind 8", transition, true, false, false, 8, 1},
      {"transition, overwriting a kind 12", transition, true, false, false, 12, 1},
      {"transition, overwriting a kind 2", transition, true, false, false, 2, 0},
      {"step detail, overwriting a kind 12", step, true, true, false, 12, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc.active = c.active;
    doc.view.detail = c.detail;
    doc.view.insert = c.insert;
    doc.view.elementType = c.elementType;
    CCmdInsertSupervisionTime command(&doc, 34, nullptr);
    EXPECT_EQ(command.CanApplyToModel(c.object), c.applies);
  }
}

// While the status display runs an action line keeps its texts: the change
// does nothing and counts nothing; afterwards it applies.
TEST_F(ContentInsert, AnActionLineStaysWhileTheStatusDisplayRuns) {
  CContentDoc doc;
  Build("actions", doc);
  CActList* list = StepOf(doc, 1)->GetActList();
  CActItem* item = nullptr;
  for (int i = 0; i < list->GetCount() && item == nullptr; ++i)
    if (!list->GetItem(i)->IsCall()) item = list->GetItem(i);
  ASSERT_NE(item, nullptr);
  const std::string before = item->GetOperand1().GetText();
  ASSERT_NE(before, "M77.7");
  doc.statusShown = true;
  CCmdChangeActItem shown(&doc, CCmdChangeActItem::kOperand1);
  shown.SetItem(item);
  shown.SetText("M77.7");
  EXPECT_EQ(shown.Do(doc.undo.GetCommandList()), 0);
  EXPECT_EQ(item->GetOperand1().GetText(), before);
  EXPECT_EQ(doc.Changes(kCmdChangeAction), 0);
  EXPECT_EQ(doc.HistorySize(), 0u);
  doc.statusShown = false;
  CCmdChangeActItem later(&doc, CCmdChangeActItem::kOperand1);
  later.SetItem(item);
  later.SetText("M77.7");
  EXPECT_NE(later.Do(nullptr), 0);
  EXPECT_EQ(item->GetOperand1().GetText(), "M77.7");
}

}  // namespace content_insert_test
