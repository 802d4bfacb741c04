// The chart view's core where the pointer and the keys meet the document's
// state: the cursor while the background check runs, while a tool is
// armed, online and with the context menu open; Escape ending a tool and
// the selection in one press; keys of no command of the view's own on a
// single selected figure (refused on an online document).
#include <gtest/gtest.h>

#include "graphics/figures.h"
#include "model/node.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "tests/graphics/lay_render_support.h"
#include "tests/graphics/lay_support.h"
#include "tests/model/kop_support.h"
#include "tests/views_chart_core/chart_window_double.h"
#include "tests/views_chart_core/core_fixture.h"
#include "views/chart_core/chart_view_core.h"

namespace view_rest2_test {

[[maybe_unused]] ::testing::Environment* const g_restConditions = ::testing::AddGlobalTestEnvironment(
    new CConditionClassesEnvironment(PELMODEL_SERVER, "tk_views_chart_core"));

constexpr unsigned kEscape = 0x1B, kCtrlKey = 0x11, kKeyA = 0x41, kF2 = 0x71;

class ViewRest2 : public chartcore::CoreTest {
 protected:
  // S1 T1 S2 T2 and the chain end, in the single-chain view.
  void Open() {
    CStep* first = nullptr;
    NewChain(&first, 1);
    s1 = first;
    t1 = AddTrans(s1, 1);
    s2 = AddStep(t1, 2);
    AddTrans(s2, 2)->AppendChainEnd();
    core = std::make_unique<CChartViewCore>(ITqView::kSingleChain, window);
    CChartDrawing drawing;
    drawing.info = &info;
    drawing.setDrawRect = [this](const CRect& r) { info.SetDrawRect(r); };
    drawing.onlineDisplay = [this] { return online; };
    core->Attach(&doc, drawing, layrender::StandInFigures().GetConditions());
    CChartCommandHooks hooks;
    hooks.backgroundCheckRunning = [this] { return checking; };
    core->SetCommandHooks(hooks);
    core->RecalcLayout();
  }
  CPoint Centre(const CLObject* o) {
    CGrObj* f = core->GetGrObjOf(o);
    return core->Coordinates().LogicalToDevice(
        CPoint((f->GetLeft() + f->GetRight()) / 2, (f->GetTop() + f->GetBottom()) / 2));
  }

  bool checking = false;
  bool online = false;
  CStep *s1 = nullptr, *s2 = nullptr;
  CTransition* t1 = nullptr;
};

// The arrow with the hourglass while the check runs, over figures and
// empty space alike; an armed tool shows its own cursors still. Online and
// with the context menu open a condition shows the arrow.
TEST_F(ViewRest2, TheCursorShowsTheRunningCheckUnlessAToolIsArmed) {
  Open();
  const CPoint condition = Centre(t1->GetCondition()), empty(2, 2);
  const ChartCursor onStep = core->CursorAt(Centre(s2));
  EXPECT_NE(onStep, kCursorAppStarting);
  EXPECT_EQ(core->CursorAt(condition), kCursorKept);
  checking = true;
  for (CPoint at : {Centre(s2), condition, empty}) EXPECT_EQ(core->CursorAt(at), kCursorAppStarting);
  EXPECT_EQ(core->CursorAt(CPoint(-5, 10)), kCursorDefault);  // outside the client area
  CChartViewCore::SetEditingMode(kEditingTool);
  core->ExecuteCommand(kCmdInsertStepTrans);
  ASSERT_NE(core->GetPendingCommand(), nullptr);
  const ChartCursor armed = core->CursorAt(Centre(s2));
  EXPECT_TRUE(armed == kCursorToolAllowed || armed == kCursorToolRefused) << armed;
  core->OnKeyDown(kEscape, 0);
  checking = false;
  EXPECT_EQ(core->CursorAt(Centre(s2)), onStep);
  online = true;
  EXPECT_EQ(core->CursorAt(condition), kCursorDefault);
  online = false;
  core->SetContextMenuOpen(true);
  EXPECT_EQ(core->CursorAt(condition), kCursorDefault);
  core->SetContextMenuOpen(false);
  EXPECT_EQ(core->CursorAt(condition), kCursorKept);
}

// One Escape ends the armed tool and clears the selection.
TEST_F(ViewRest2, EscapeEndsTheToolAndClearsTheSelectionInOnePress) {
  Open();
  core->OnLButtonDown(Centre(s2), 0);
  core->OnLButtonUp(Centre(s2), 0);
  ASSERT_EQ(core->Selection().GetCurrentObject(), s2);
  CChartViewCore::SetEditingMode(kEditingTool);
  core->ExecuteCommand(kCmdInsertStepTrans);
  ASSERT_NE(core->GetPendingCommand(), nullptr);
  core->OnKeyDown(kEscape, 0);
  EXPECT_EQ(core->GetPendingCommand(), nullptr);
  EXPECT_TRUE(core->Selection().IsEmpty());
}

// A key of no command of the view's own on the one selected figure: the
// figure's command for it, none here, so nothing happens and nothing
// beeps; online the key is refused with a beep, but for Ctrl.
TEST_F(ViewRest2, OtherKeysOnASingleSelectionAreRefusedOnline) {
  Open();
  core->OnLButtonDown(Centre(s2), 0);
  core->OnLButtonUp(Centre(s2), 0);
  ASSERT_TRUE(core->HasSingleSelection());
  const int builds = core->GetBuildCount();
  for (unsigned key : {kKeyA, kF2}) core->OnKeyDown(key, 0);
  EXPECT_TRUE(window.beeps.empty());
  EXPECT_EQ(core->GetBuildCount(), builds);
  online = true;
  core->OnKeyDown(kCtrlKey, kModCtrl);
  EXPECT_TRUE(window.beeps.empty());
  core->OnKeyDown(kKeyA, 0);
  ASSERT_EQ(window.beeps.size(), 1u);
  EXPECT_EQ(window.beeps.back(), kBeepRefused);
  EXPECT_EQ(core->Selection().GetCurrentObject(), s2);
}

}  // namespace view_rest2_test
