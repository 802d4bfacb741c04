// The chart view's insert tools and in-place editing on fixture chains laid
// out with the chart's own figures: tool mode and direct mode, a toggled
// tool, the step limit ending a tool, the two-pick tools, and texts edited
// in place through their change commands.
#include <gtest/gtest.h>

#include <string>

#include "edit/commands/cmd_delete.h"
#include "edit/commands/cmd_numbers.h"
#include "graphics/figures.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/node.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "tests/graphics/lay_render_support.h"
#include "tests/graphics/lay_support.h"
#include "tests/model/kop_support.h"
#include "tests/views_chart_core/chart_window_double.h"
#include "tests/views_chart_core/core_fixture.h"
#include "views/chart_core/chart_view_core.h"

namespace chart_tools_test {

[[maybe_unused]] ::testing::Environment* const g_toolConditions = ::testing::AddGlobalTestEnvironment(
    new CConditionClassesEnvironment(PELMODEL_SERVER, "tk_views_chart_core"));

constexpr unsigned kTab = 0x09, kReturn = 0x0D, kEscape = 0x1B;

class ChartTools : public chartcore::CoreTest {
 protected:
  // S1 T1 S2 T2, and the chain end when asked.
  void Chain(bool end) {
    CStep* first = nullptr;
    chain = NewChain(&first, 1);
    s1 = first;
    t1 = AddTrans(s1, 1);
    s2 = AddStep(t1, 2);
    t2 = AddTrans(s2, 2);
    if (end) t2->AppendChainEnd();
  }
  void Open() {
    OpenCore(ITqView::kSingleChain, window);
  }
  CPoint Centre(const CLObject* o) {
    CGrObj* f = core->GetGrObjOf(o);
    return core->Coordinates().LogicalToDevice(
        CPoint((f->GetLeft() + f->GetRight()) / 2, (f->GetTop() + f->GetBottom()) / 2));
  }
  void Click(const CLObject* o) {
    core->OnLButtonDown(Centre(o), 0);
    core->OnLButtonUp(Centre(o), 0);
  }
  std::string Nodes() { return Describe(Walk(chain)); }
  int PendingKind() { return core->GetPendingCommand() ? core->GetPendingCommand()->GetToolKind() : 0; }
  CChartCommandState State(UINT id) {
    CChartCommandState state;
    EXPECT_TRUE(core->GetCommandState(id, state));
    return state;
  }

  CTakroNet* chain = nullptr;
  CStep *s1 = nullptr, *s2 = nullptr;
  CTransition *t1 = nullptr, *t2 = nullptr;
};

// In tool mode a command arms its tool; the same command again disarms it,
// another one replaces it. An armed tool acts on every figure clicked and
// stays armed; Escape and the selection arrow end it.
TEST_F(ChartTools, ToolModeArmsATool) {
  Chain(true);
  CChartViewCore::SetEditingMode(kEditingTool);
  Open();
  EXPECT_EQ(State(kCmdEditModeTool).check, 1);
  EXPECT_EQ(State(kCmdSelectArrow).check, 1);
  core->ExecuteCommand(kCmdInsertStepTrans);
  EXPECT_EQ(PendingKind(), kToolInsertStepTrans);
  EXPECT_EQ(State(kCmdInsertStepTrans).check, 1);
  EXPECT_EQ(State(kCmdSelectArrow).check, 0);
  core->ExecuteCommand(kCmdInsertStepTrans);
  EXPECT_EQ(PendingKind(), 0);
  core->ExecuteCommand(kCmdInsertStepTrans);
  core->ExecuteCommand(kCmdInsertChainEnd);
  EXPECT_EQ(PendingKind(), kToolInsertChainEnd);
  core->ExecuteCommand(kCmdInsertStepTrans);

  // The cursor tells where the tool applies.
  EXPECT_EQ(core->CursorAt(Centre(t1)), kCursorToolAllowed);
  EXPECT_EQ(core->CursorAt(CPoint(2, 2)), kCursorToolRefused);
  Click(t1);
  EXPECT_EQ(Walk(chain).size(), 7u);
  EXPECT_EQ(Nodes().rfind("S1 T1 S", 0), 0u) << Nodes();
  EXPECT_EQ(PendingKind(), kToolInsertStepTrans);
  Click(t1);
  EXPECT_EQ(Walk(chain).size(), 9u);
  core->OnKeyDown(kEscape, 0);
  EXPECT_EQ(PendingKind(), 0);
  core->ExecuteCommand(kCmdInsertStepTrans);
  core->ExecuteCommand(kCmdSelectArrow);
  EXPECT_EQ(PendingKind(), 0);
  // Switching the mode ends the tool.
  core->ExecuteCommand(kCmdInsertStepTrans);
  core->ExecuteCommand(kCmdEditModeToggle);
  EXPECT_EQ(PendingKind(), 0);
  EXPECT_EQ(CChartViewCore::GetEditingMode(), kEditingDirect);
}

// In direct mode an insert command acts once on the single selected object
// and leaves no tool; a command its object refuses beeps.
TEST_F(ChartTools, DirectModeActsOnTheSelection) {
  Chain(true);
  Open();
  EXPECT_FALSE(State(kCmdInsertStepTrans).enabled);
  core->ExecuteCommand(kCmdInsertStepTrans);
  ASSERT_EQ(window.beeps.size(), 1u);
  EXPECT_EQ(window.beeps.back(), kBeepRefused);
  EXPECT_EQ(Nodes(), "S1 T1 S2 T2 END");

  core->OnLButtonDown(Centre(t1), 0);
  EXPECT_TRUE(State(kCmdInsertStepTrans).enabled);
  EXPECT_FALSE(State(kCmdInsertChainEnd).enabled);  // T1 has its step below
  core->ExecuteCommand(kCmdInsertStepTrans);
  EXPECT_EQ(PendingKind(), 0);
  const std::vector<CNode*> nodes = Walk(chain);
  ASSERT_EQ(nodes.size(), 7u) << Nodes();
  EXPECT_EQ(nodes[2]->GetType(), kTypeStep);
  EXPECT_EQ(nodes[3]->GetType(), kTypeTransition);
  EXPECT_EQ(nodes[4], s2);
  EXPECT_EQ(window.beeps.size(), 1u);
}

// A tool that would pass 250 steps is not armed, and an armed one ends
// when its last insertion reached the limit.
TEST_F(ChartTools, TheStepLimitEndsTheTool) {
  CStep* first = nullptr;
  chain = NewChain(&first, 1);
  CStep* step = first;
  CTransition* last = nullptr;
  for (int n = 1; n <= 249; ++n) {
    last = AddTrans(step, n);
    if (n < 249) step = AddStep(last, n + 1);
  }
  CChartViewCore::SetEditingMode(kEditingTool);
  Open();
  core->ExecuteCommand(kCmdInsertStepTrans);
  ASSERT_EQ(PendingKind(), kToolInsertStepTrans);
  // Enter applies the armed tool to the focus figure.
  core->SelectFigure(core->GetGrObjOf(last), 0);
  core->OnKeyDown(kReturn, 0);
  EXPECT_EQ(Walk(chain).size(), 500u);
  EXPECT_EQ(PendingKind(), 0);
  EXPECT_FALSE(State(kCmdInsertStepTrans).enabled);
  EXPECT_FALSE(State(kCmdOpenSimBranch).enabled);
  core->ExecuteCommand(kCmdInsertStepTrans);
  EXPECT_EQ(PendingKind(), 0);
  EXPECT_EQ(window.beeps.back(), kBeepRefused);
}

// Closing two paths takes two picks; between them the tool draws its line
// from the first pick to the pointer (doubled for simultaneous paths).
// Escape after the first pick changes nothing.
TEST_F(ChartTools, ClosingBranchesTakesTwoPicks) {
  Chain(false);
  Open();
  core->OnLButtonDown(Centre(s1), 0);
  core->ExecuteCommand(kCmdOpenAltBranch);
  const std::string opened = Nodes();
  ASSERT_NE(opened.find("AB"), std::string::npos) << opened;
  // The new path's transition is the one after the begin's right piece.
  CNode* begin = nullptr;
  for (CNode* n : Walk(chain))
    if (n->GetType() == kTypeAltBegin && n->m_right != nullptr) begin = n;
  ASSERT_NE(begin, nullptr);
  CNode* right = begin->m_right->m_succ;
  ASSERT_NE(right, nullptr);

  CChartViewCore::SetEditingMode(kEditingTool);
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel);
    core->ExecuteCommand(kCmdCloseAltBranch);
    ASSERT_EQ(PendingKind(), kToolCloseAltBranch);
    EXPECT_TRUE(core->GetToolFeedback(CPoint(5, 5)).points.empty());
    Click(t2);
    EXPECT_EQ(Nodes(), opened);
    const CChartViewCore::CToolFeedback line = core->GetToolFeedback(CPoint(5, 5));
    ASSERT_EQ(line.points.size(), 3u);
    EXPECT_EQ(line.points.back(), CPoint(5, 5));
    EXPECT_FALSE(line.doubled);
    if (cancel) {
      core->OnKeyDown(kEscape, 0);
      EXPECT_EQ(PendingKind(), 0);
      EXPECT_EQ(Nodes(), opened);
      continue;
    }
    Click(right);
    EXPECT_NE(Nodes().find("AE"), std::string::npos) << Nodes();
    EXPECT_TRUE(core->GetToolFeedback(CPoint(5, 5)).points.empty());
  }
}

// The jump tool inserts its jump at the first pick and takes its target
// from the second; ended in between, the jump goes again. The target then
// edits in place: a step that does not exist keeps the editor open with
// the typing and says why.
TEST_F(ChartTools, TheJumpToolAndItsTargetInPlace) {
  Chain(false);
  CChartViewCore::SetEditingMode(kEditingTool);
  Open();
  core->ExecuteCommand(kCmdJumpTarget);
  Click(t2);
  EXPECT_EQ(Nodes(), "S1 T1 S2 T2 J");
  core->OnKeyDown(kEscape, 0);
  EXPECT_EQ(Nodes(), "S1 T1 S2 T2");
  core->ExecuteCommand(kCmdJumpTarget);
  Click(t2);
  Click(s1);
  ASSERT_EQ(Nodes(), "D S1 T1 S2 T2 J");
  auto* jump = static_cast<CJump*>(Walk(chain).back());
  EXPECT_EQ(jump->GetNumber(), 1);
  EXPECT_EQ(PendingKind(), kToolChangeJumpTarget);
  core->ExecuteCommand(kCmdSelectArrow);

  core->OnLButtonDown(Centre(jump), 0);
  core->OnKeyDown(kReturn, 0);
  ASSERT_TRUE(window.editor.has_value());
  EXPECT_EQ(window.editor->text, "1");
  window.typed = "99";
  core->OnEditKey(kTab);
  EXPECT_TRUE(core->HasTextEdit());
  EXPECT_EQ(window.typed, "99");
  EXPECT_EQ(window.idle, IDS_EDIT_TEXT_REFUSED);
  EXPECT_EQ(window.beeps.back(), kBeepQuestion);
  EXPECT_GT(window.editorFocus, 0);
  // Another selection waits for the text too.
  core->OnLButtonDown(Centre(s2), 0);
  EXPECT_TRUE(core->HasTextEdit());
  window.typed = "2";
  core->OnEditKey(kReturn);
  EXPECT_FALSE(core->HasTextEdit());
  EXPECT_EQ(jump->GetNumber(), 2);
  // Escape drops what was typed.
  core->OnKeyDown(kReturn, 0);
  ASSERT_TRUE(core->HasTextEdit());
  window.typed = "99";
  core->OnEditKey(kEscape);
  EXPECT_FALSE(core->HasTextEdit());
  EXPECT_FALSE(window.editor.has_value());
  EXPECT_EQ(jump->GetNumber(), 2);
}

// A step's texts edit in place: Enter opens the number, Tab moves on to
// the name, Enter commits the name; Escape
// keeps the old text. A click on the text of the selected step opens it,
// the click that selects it does not.
TEST_F(ChartTools, StepTextsEditInPlace) {
  Chain(true);
  Open();
  core->OnLButtonDown(Centre(s2), 0);
  core->OnLButtonUp(Centre(s2), 0);
  EXPECT_EQ(window.editorOpens, 0);
  core->OnKeyDown(kReturn, 0);
  ASSERT_TRUE(window.editor.has_value());
  EXPECT_EQ(window.editor->text, "2");
  EXPECT_EQ(core->GetPendingCommand()->GetToolKind(), 0);
  core->OnEditKey(kTab);
  EXPECT_EQ(s2->GetNumber(), 2);
  ASSERT_TRUE(core->HasTextEdit());
  EXPECT_EQ(window.editor->text, s2->GetName());
  window.typed = "Fill";
  core->OnEditKey(kReturn);
  EXPECT_EQ(s2->GetName(), "Fill");
  EXPECT_FALSE(core->HasTextEdit());

  core->OnLButtonDown(Centre(s2), 0);
  core->OnLButtonUp(Centre(s2), 0);
  ASSERT_TRUE(core->HasTextEdit());
  window.typed = window.editor->text + "x";
  core->OnEditKey(kEscape);
  EXPECT_FALSE(core->HasTextEdit());
  EXPECT_EQ(s2->GetName(), "Fill");
  // An unchanged text closes without a change.
  core->OnKeyDown(kReturn, 0);
  core->OnEditKey(kReturn);
  EXPECT_EQ(s2->GetNumber(), 2);
}

// Command 32782 opens the dialog of the focus figure with its fields; what
// the user confirms changes the object, Cancel changes nothing. It waits
// for exactly one selected step, transition, action line, action table or
// step comment.
TEST_F(ChartTools, ThePropertiesCommandRunsTheFocusFiguresDialog) {
  Chain(true);
  Open();
  EXPECT_FALSE(State(kCmdProperties).enabled);
  Click(s2);
  EXPECT_TRUE(State(kCmdProperties).enabled);
  CStepPropData shown;
  window.stepAnswer = [&](CStepPropData& data) {
    shown = data;
    data.name = "Fill";
    data.body = "Heats";
    return true;
  };
  const std::string before = s2->GetName();
  core->ExecuteCommand(kCmdProperties);
  EXPECT_EQ(shown.name, before);
  EXPECT_EQ(shown.number, 2u);
  EXPECT_FALSE(window.dialogReadOnly);
  EXPECT_EQ(s2->GetName(), "Fill");
  EXPECT_EQ(s2->GetComment(), shown.head + "@Heats");
  window.stepAnswer = [](CStepPropData& data) {
    data.name = "Other";
    return false;
  };
  core->ExecuteCommand(kCmdProperties);
  EXPECT_EQ(s2->GetName(), "Fill");

  Click(t1);
  window.transAnswer = [](CTransPropData& data) {
    data.name = "Go";
    return true;
  };
  core->ExecuteCommand(kCmdProperties);
  EXPECT_EQ(t1->GetName(), "Go");
  EXPECT_EQ(window.dialogs, 3);
}

// A new chain comes after the others with its first step selected; the
// delete-chain command takes the selected chain away.
TEST_F(ChartTools, ChainsInsertAndDelete) {
  Chain(true);
  Open();
  EXPECT_TRUE(State(kCmdInsertChain).enabled);
  EXPECT_FALSE(State(kCmdDeleteChain).enabled);  // nothing selected
  core->ExecuteCommand(kCmdInsertChain);
  ASSERT_EQ(Block()->GetChainCount(), 2u);
  CLObject* selected = core->Selection().GetCurrentObject();
  ASSERT_NE(selected, nullptr);
  EXPECT_TRUE(State(kCmdDeleteChain).enabled);
  core->ExecuteCommand(kCmdDeleteChain);
  EXPECT_EQ(Block()->GetChainCount(), 1u);
  EXPECT_EQ(Nodes(), "S1 T1 S2 T2 END");
  EXPECT_TRUE(window.beeps.empty());
  // The context menu of a single selection offers no new chain; of none,
  // it does.
  core->SelectFigure(nullptr, kSelectClick);
  core->SetContextMenuOpen(true);
  EXPECT_TRUE(State(kCmdInsertChain).enabled);
  core->SelectFigure(core->GetGrObjOf(t1), 0);
  EXPECT_FALSE(State(kCmdInsertChain).enabled);
  core->SetContextMenuOpen(false);
  EXPECT_TRUE(State(kCmdInsertChain).enabled);
  // The last chain left cannot go.
  core->SelectFigure(core->GetGrObjOf(s1), 0);
  EXPECT_EQ(State(kCmdDeleteChain).enabled, CCmdDeleteChain::CanExecute(s1) != FALSE);
}

class SupervisionTimes : public ISupervisionTimeSettings {
 public:
  BOOL GetDefaultTime(int kind, int& milliseconds) override {
    milliseconds = kind == kToolSupervisionT ? 3000 : 500;
    return TRUE;
  }
};

// The supervision commands add the time of the editor settings to the
// selected transition's condition ("??" without settings), as direct
// commands and as tools.
TEST_F(ChartTools, SupervisionTimesFromTheSettings) {
  Chain(true);
  SupervisionTimes times;
  Open();
  CChartCommandHooks hooks;
  hooks.supervisionTimes = &times;
  core->SetCommandHooks(hooks);
  EXPECT_FALSE(State(kCmdSupervisionT).enabled);
  core->SelectFigure(core->GetGrObjOf(s1), 0);
  EXPECT_FALSE(State(kCmdSupervisionT).enabled) << "a step's own only in the step detail view";
  core->SelectFigure(core->GetGrObjOf(t1), 0);
  ASSERT_TRUE(State(kCmdSupervisionT).enabled);
  core->ExecuteCommand(kCmdSupervisionT);
  const std::string t = t1->GetCondition()->GetConditionText();
  EXPECT_NE(t.find(".T > #\"t#3000ms\"#"), std::string::npos) << t;
  EXPECT_EQ(PendingKind(), 0);

  core->SetCommandHooks(CChartCommandHooks());
  CChartViewCore::SetEditingMode(kEditingTool);
  core->ExecuteCommand(kCmdSupervisionU);
  EXPECT_EQ(PendingKind(), kToolSupervisionU);
  EXPECT_EQ(State(kCmdSupervisionU).check, 1);
  Click(t2);
  const std::string u = t2->GetCondition()->GetConditionText();
  EXPECT_NE(u.find(".U\"# > #\"t#??\"#"), std::string::npos) << u;
  EXPECT_EQ(PendingKind(), kToolSupervisionU);
}

// The permanent inserts are tools of tool mode; a version-2 document
// takes none.
TEST_F(ChartTools, PermanentInsertsNotInVersion2) {
  Chain(true);
  Open();
  CChartViewCore::SetEditingMode(kEditingTool);
  EXPECT_TRUE(State(kCmdInsertPermCondition).enabled);
  core->ExecuteCommand(kCmdInsertPermCall);
  EXPECT_EQ(PendingKind(), kToolInsertPermCall);
  core->ExecuteCommand(kCmdInsertPermCondition);
  EXPECT_EQ(PendingKind(), kToolInsertPermCondition);
  CChartCommandHooks hooks;
  hooks.isVersion2 = [] { return true; };
  core->SetCommandHooks(hooks);
  EXPECT_FALSE(State(kCmdInsertPermCondition).enabled);
  EXPECT_FALSE(State(kCmdInsertPermCall).enabled);
  EXPECT_TRUE(State(kCmdInsertStepTrans).enabled);
}

// The marking tool of the online test: steps clicked are marked and
// unmarked, and activating hands the marked numbers over (newest first)
// and ends the tool. Without a marked step the error is raised; outside
// the status display neither command is enabled.
TEST_F(ChartTools, MarkingToolActivatesMarkedSteps) {
  Chain(true);
  Open();
  bool online = false;
  std::vector<int> activated;
  std::vector<long> errors;
  CChartCommandHooks hooks;
  hooks.canMarkSteps = [&online] { return online; };
  hooks.activateSteps = [&activated](const std::vector<int>& numbers) {
    activated = numbers;
    return true;
  };
  hooks.raiseError = [&errors](long number) { errors.push_back(number); };
  core->SetCommandHooks(hooks);
  EXPECT_FALSE(State(kCmdMarkTool).enabled);
  EXPECT_FALSE(State(kCmdActivateMarked).enabled);
  online = true;
  ASSERT_TRUE(State(kCmdMarkTool).enabled);
  EXPECT_FALSE(State(kCmdActivateMarked).enabled);
  core->ExecuteCommand(kCmdMarkTool);
  EXPECT_EQ(State(kCmdMarkTool).check, 1);
  core->ExecuteCommand(kCmdActivateMarked);
  EXPECT_EQ(errors, std::vector<long>{7608});
  Click(s1);
  Click(s2);
  Click(t1);  // no step: refused
  EXPECT_TRUE(s1->GetMarkActivate());
  Click(s1);
  EXPECT_FALSE(s1->GetMarkActivate());
  Click(s1);
  EXPECT_EQ(window.beeps, std::vector<UINT>{kBeepQuestion});
  core->ExecuteCommand(kCmdActivateMarked);
  EXPECT_EQ(activated, (std::vector<int>{1, 2}));
  EXPECT_EQ(PendingKind(), 0);
  EXPECT_FALSE(s1->GetMarkActivate());
  EXPECT_EQ(State(kCmdMarkTool).check, 0);
}

// The synchronisation starts the marking tool and removes it again (its
// marks with it); an activation whose hook ends the synchronisation, and
// so removes the tool itself, counts as done.
TEST_F(ChartTools, TheSynchronisationStartsAndRemovesTheMarkingTool) {
  Chain(true);
  Open();
  std::vector<int> activated;
  CChartCommandHooks hooks;
  hooks.canMarkSteps = [] { return true; };
  hooks.activateSteps = [&](const std::vector<int>& numbers) {
    activated = numbers;
    core->ToggleMarkActivate(false);
    return true;
  };
  core->SetCommandHooks(hooks);
  EXPECT_FALSE(core->ActivateMarkedSteps()) << "no tool runs";
  core->ToggleMarkActivate(true);
  EXPECT_EQ(State(kCmdMarkTool).check, 1);
  Click(s2);
  core->ToggleMarkActivate(true);
  EXPECT_TRUE(s2->GetMarkActivate()) << "a running tool stays";
  core->ToggleMarkActivate(false);
  EXPECT_FALSE(s2->GetMarkActivate());
  EXPECT_EQ(State(kCmdMarkTool).check, 0);
  core->ToggleMarkActivate(true);
  Click(s2);
  EXPECT_TRUE(core->ActivateMarkedSteps());
  EXPECT_EQ(activated, std::vector<int>{2});
  EXPECT_EQ(PendingKind(), 0);
}

// The condition controls learn whether a tool is armed in tool mode; a
// tool armed in another chart view of the document ends when the jump
// reaches across the views.
TEST_F(ChartTools, ArmedToolStateAndOtherViews) {
  Chain(true);
  Open();
  chartcore::CWindowDouble otherWindow;
  CChartViewCore other(ITqView::kSingleChain, otherWindow);
  CChartDrawing drawing;
  drawing.info = &info;
  other.Attach(&doc, drawing, layrender::StandInFigures().GetConditions());
  other.RecalcLayout();
  std::vector<bool> locked;
  CChartCommandHooks hooks;
  hooks.setOperandsLocked = [&locked](bool on) { locked.push_back(on); };
  hooks.documentViews = [this, &other] { return std::vector<CChartViewCore*>{core.get(), &other}; };
  core->SetCommandHooks(hooks);
  CChartViewCore::SetEditingMode(kEditingTool);
  core->ExecuteCommand(kCmdInsertStepTrans);
  core->ExecuteCommand(kCmdInsertStepTrans);
  State(kCmdSelectArrow);
  EXPECT_EQ(locked, (std::vector<bool>{true, false}));

  other.ExecuteCommand(kCmdInsertChainEnd);
  ASSERT_NE(other.GetPendingCommand(), nullptr);
  core->CancelToolsInAllViews(false);
  EXPECT_EQ(other.GetPendingCommand(), nullptr);
}

// A tool armed in tool mode is pending in every main chart view of the
// document (not in an overview pane): the other view shows it armed, acts
// with it and keeps it armed; a jump picked in one view takes its target
// in the other, and ended there the jump goes again in both. In direct
// mode a view's tool stays its own.
TEST_F(ChartTools, ToolsArmedInToolModeAreSharedByTheDocumentsViews) {
  Chain(false);
  Open();
  chartcore::CWindowDouble otherWindow, paneWindow;
  CChartViewCore other(ITqView::kSingleChain, otherWindow);
  CChartViewCore pane(ITqView::kOverview, paneWindow, kPaneChainOverview);
  CChartDrawing drawing;
  drawing.info = &info;
  for (CChartViewCore* view : {&other, &pane}) {
    view->Attach(&doc, drawing, layrender::StandInFigures().GetConditions());
    view->RecalcLayout();
  }
  auto kindIn = [](CChartViewCore& view) {
    CTqCommand* pending = view.GetPendingCommand();
    return pending != nullptr ? pending->GetToolKind() : 0;
  };
  auto clickIn = [](CChartViewCore& view, const CLObject* object) {
    CGrObj* f = view.GetGrObjOf(object);
    const CPoint at = view.Coordinates().LogicalToDevice(
        CPoint((f->GetLeft() + f->GetRight()) / 2, (f->GetTop() + f->GetBottom()) / 2));
    view.OnLButtonDown(at, 0);
    view.OnLButtonUp(at, 0);
  };
  CChartViewCore::SetEditingMode(kEditingTool);
  core->ExecuteCommand(kCmdInsertStepTrans);
  EXPECT_EQ(kindIn(other), kToolInsertStepTrans);
  EXPECT_EQ(kindIn(pane), 0);
  EXPECT_EQ(core->GetPendingHome(), kHomeDocument);
  EXPECT_GT(otherWindow.toolChanges, 0);
  CChartCommandState state;
  ASSERT_TRUE(other.GetCommandState(kCmdInsertStepTrans, state));
  EXPECT_EQ(state.check, 1);
  other.RecalcLayout();
  clickIn(other, t1);
  EXPECT_EQ(Walk(chain).size(), 6u) << Nodes();
  EXPECT_EQ(kindIn(*core), kToolInsertStepTrans);
  EXPECT_EQ(kindIn(other), kToolInsertStepTrans);
  // The same command in the other view disarms it in both.
  other.ExecuteCommand(kCmdInsertStepTrans);
  EXPECT_EQ(kindIn(*core), 0);
  EXPECT_EQ(kindIn(other), 0);

  core->RecalcLayout();
  other.RecalcLayout();
  const std::string before = Nodes();
  core->ExecuteCommand(kCmdJumpTarget);
  clickIn(*core, t2);
  EXPECT_EQ(Nodes(), before + " J");
  other.RecalcLayout();
  other.OnKeyDown(kEscape, 0);
  EXPECT_EQ(Nodes(), before);
  EXPECT_EQ(kindIn(*core), 0);
  core->ExecuteCommand(kCmdJumpTarget);
  clickIn(*core, t2);
  other.RecalcLayout();
  clickIn(other, s1);
  EXPECT_EQ(Nodes(), "D " + before + " J");
  core->ExecuteCommand(kCmdSelectArrow);
  EXPECT_EQ(kindIn(other), 0);

  // Direct mode: the jump's first pick waits in its own view.
  CChartViewCore::SetEditingMode(kEditingDirect);
  core->RecalcLayout();
  core->OnLButtonDown(Centre(s2), 0);
  core->OnLButtonUp(Centre(s2), 0);
  core->ExecuteCommand(kCmdInsertStepTrans);
  EXPECT_EQ(kindIn(other), 0);
  EXPECT_EQ(core->GetPendingHome(), 0);
}

}  // namespace chart_tools_test
