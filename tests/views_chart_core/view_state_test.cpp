// What a chart view keeps of its display: its display state read and
// applied, the default states of the view kinds, the settings every view
// takes over, the active and inactive colours, the single selection, what
// the step detail view shows besides its figures, the help contexts and
// the status timer's restarts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/figures/gr_obj.h"
#include "model/comment.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/tq_view.h"
#include "model/transition.h"
#include "tests/graphics/lay_render_support.h"
#include "tests/views_chart_core/core_fixture.h"
#include "views/chart_core/chart_view_core.h"

namespace view_state_test {

class ViewState : public chartcore::CoreTest {
 protected:
  // Chain 1: S1 T1 S2 T2 and its end; chain 2: S3 T3.
  void Chart() {
    Linear();
    s1 = static_cast<CStep*>(Block()->GetChain(0)->GetHead());
    s2 = static_cast<CStep*>(s1->m_succ->m_succ);
    CStep* first = nullptr;
    NewChain(&first, 3);
    s3 = first;
    AddTrans(s3, 3);
  }
  // A core of the kind whose drawing keeps its options here.
  void Open(int kind) {
    core = std::make_unique<CChartViewCore>(kind, window);
    CChartDrawing drawing;
    drawing.info = &info;
    drawing.setDrawRect = [this](const CRect& r) { info.SetDrawRect(r); };
    drawing.setActive = [this](BOOL active) { actives.push_back(active != FALSE); };
    drawing.getOptions = [this] { return options; };
    drawing.setOptions = [this](const CChartDrawOptions& o) {
      options = o;
      ++optionSets;
    };
    core->Attach(&doc, drawing, layrender::StandInFigures().GetConditions());
    CChartCommandHooks hooks;
    hooks.restartStatusTimer = [this] {
      ++statusRestarts;
      status += "restart ";
    };
    hooks.stopStatusRequests = [this] { status += "stop "; };
    hooks.setConditionLanguage = [this](bool lad) { languages.push_back(lad); };
    core->SetCommandHooks(hooks);
    core->TakeInitialChain();
    core->RecalcLayout();
    Paint();
  }
  void Select(CLObject* object) {
    CGrObj* figure = core->GetGrObjOf(object);
    ASSERT_NE(figure, nullptr);
    core->SelectFigure(figure, kSelectPlain);
  }

  chartcore::CWindowDouble window;
  CChartDrawOptions options;
  int optionSets = 0, statusRestarts = 0;
  std::string status;  // the status requests stopped and the timer restarted, in order
  std::vector<bool> actives, languages;
  CStep *s1 = nullptr, *s2 = nullptr, *s3 = nullptr;
};

// The overview starts at 40 % without comments in the inactive colours, the
// chain view at 100 % with comments; the cross references and the fit stay
// as given; the other kinds have no default state.
TEST_F(ViewState, TheViewKindsHaveTheirDefaultStates) {
  Chart();
  struct Case {
    int kind;
    bool has;
    CViewState expected;
  };
  CViewState given;
  given.crossReferences = 0;
  given.autoFit = 1;
  given.zoom = 77;
  given.comments = 1;
  given.activeColours = 1;
  given.operandList = 1;
  const Case cases[] = {
      {ITqView::kOverview, true, {0, 1, 0, 1, 0, 1, 0, 1, 40}},
      {ITqView::kSingleChain, true, {1, 1, 1, 1, 0, 1, 0, 1, 100}},
      {ITqView::kStepDetail, false, given},
      {ITqView::kPermanent, false, given},
      {ITqView::kOperandTable, false, given},
  };
  for (const Case& c : cases) {
    Open(c.kind);
    CViewState state = given;
    EXPECT_EQ(core->GetDefaultViewState(state), c.has) << c.kind;
    EXPECT_EQ(state.ToWords(), c.expected.ToWords()) << c.kind;
  }
}

// A state applied is the state read back: the flags of the view, the
// drawing's options (set once, the drawing objects made again), the zoom;
// the figures are built again for it, and a view whose editing is off
// opens no editor.
TEST_F(ViewState, AnAppliedStateIsTheStateReadBack) {
  Chart();
  Open(ITqView::kSingleChain);
  const int builds = core->GetBuildCount();
  const CViewState state{0, 0, 0, 1, 1, 0, 0, 0, 150};
  core->ApplyViewState(state);
  EXPECT_EQ(core->GetViewState().ToWords(), state.ToWords());
  EXPECT_EQ(optionSets, 1);
  EXPECT_FALSE(options.activeColours);
  EXPECT_TRUE(options.operandList);
  EXPECT_GT(core->GetBuildCount(), builds);
  EXPECT_EQ(window.zoomBox, 150);
  EXPECT_FALSE(core->GetShowComments());
  Select(s1);
  EXPECT_FALSE(core->BeginEditByTyping());
  EXPECT_EQ(window.editorOpens, 0);
  // Editing on again: typing on the step opens its editor.
  core->ApplyViewState(CViewState{});
  EXPECT_TRUE(core->BeginEditByTyping());
  EXPECT_EQ(window.editorOpens, 1);
}

// The settings reach every view kind: the comments of its kind, the
// drawing's options with the operand columns on, the condition language;
// the whole settings also print without the dialog from then on and keep
// the start page of the view's kind.
TEST_F(ViewState, EveryViewKindTakesTheSettingsOfItsKind) {
  Chart();
  CViewSettings settings;
  settings.operandList = 1;
  settings.further = 0;
  settings.chainComments = 0;
  settings.detailComments = 1;
  settings.crossReferences = 0;
  settings.symbols = 0;
  settings.ladLanguage = 0;
  settings.startPages = {3, 5, 7};
  struct Case {
    int kind;
    bool comments;
    LONG startPage;
  };
  const Case cases[] = {{ITqView::kOverview, false, 3},
                        {ITqView::kSingleChain, false, 3},
                        {ITqView::kStepDetail, true, 5},
                        {ITqView::kPermanent, true, 7},  // keeps its own comments
                        {ITqView::kOperandTable, true, -10}};
  for (const Case& c : cases) {
    Open(c.kind);
    options = CChartDrawOptions{};
    options.operandColumns = 0;
    languages.clear();
    core->ApplyDisplaySettings(settings);
    EXPECT_EQ(core->GetShowComments(), c.comments) << c.kind;
    EXPECT_FALSE(core->IsSilentPrint()) << c.kind;
    EXPECT_EQ(core->GetPrintStartPage(), -10) << c.kind;
    EXPECT_TRUE(options.operandList && !options.further && !options.crossReferences && !options.symbols);
    EXPECT_EQ(options.operandColumns, 1);
    EXPECT_EQ(languages, std::vector<bool>{false});
    core->ApplySettings(settings);
    EXPECT_TRUE(core->IsSilentPrint()) << c.kind;
    EXPECT_EQ(core->GetPrintStartPage(), c.startPage) << c.kind;
  }
}

// Focus in, focus out: the drawing switches between the active and the
// inactive colours and the view repaints; the same state again changes
// nothing that shows.
TEST_F(ViewState, ActivationSwitchesTheColoursAndRepaints) {
  Chart();
  Open(ITqView::kSingleChain);
  int painted = window.invalidations;
  core->SetActive(false);
  EXPECT_EQ(actives, std::vector<bool>{false});
  EXPECT_GT(window.invalidations, painted);
  EXPECT_FALSE(core->IsActive());
  EXPECT_EQ(core->GetViewState().activeColours, 0);
  painted = window.invalidations;
  core->SetActive(false);
  EXPECT_EQ(window.invalidations, painted);
  core->SetActive(true);
  EXPECT_EQ(actives, (std::vector<bool>{false, false, true}));
  EXPECT_GT(window.invalidations, painted);
}

// One object selected is a single selection, two are not; in the step
// detail view a step comment in focus counts as one as well.
TEST_F(ViewState, ASingleSelectionIsOneObject) {
  Chart();
  Open(ITqView::kSingleChain);
  Select(s1);
  EXPECT_TRUE(core->HasSingleSelection());
  window.keys = {0x11};  // Ctrl adds the next one
  core->SelectFigure(core->GetGrObjOf(s2), kSelectClick);
  window.keys.clear();
  ASSERT_EQ(core->Selection().GetCount(), 2u);
  EXPECT_FALSE(core->HasSingleSelection());
  // A key for the selection beeps when it is not a single one.
  window.beeps.clear();
  core->OnKeyDown('Q', 0);
  EXPECT_EQ(window.beeps, std::vector<UINT>{kBeepRefused});
}

// The update that shows the document's pending object: a chain view shows
// what it has a figure of and repaints otherwise; the step detail view
// shows any step, switching to it.
TEST_F(ViewState, TheStepDetailViewShowsAnyStep) {
  Chart();
  Open(ITqView::kSingleChain);
  EXPECT_TRUE(core->CanShowObject(s2));
  EXPECT_FALSE(core->CanShowObject(s3));  // another chain
  const int redraws = window.redraws;
  core->OnUpdate(kHintShowObject, s3);
  EXPECT_GT(window.redraws, redraws);
  EXPECT_EQ(core->GetShownChainNode(), s1);

  Open(ITqView::kStepDetail);
  EXPECT_EQ(core->GetShownChainNode(), s1);
  EXPECT_TRUE(core->CanShowObject(s3));
  EXPECT_FALSE(core->CanShowObject(s3->m_succ));  // a transition of another step
  core->OnUpdate(kHintShowObject, s3);
  EXPECT_EQ(core->GetShownChainNode(), s3);
  EXPECT_EQ(core->GetCurrentStep(), s3);
}

// The help ids of the view kinds, and the help context of a point: the
// figure's kind there, else the view's id; F1 asks the focus figure's.
TEST_F(ViewState, HelpContextsComeFromTheFigureOrTheViewKind) {
  Chart();
  const std::pair<int, int> ids[] = {{ITqView::kOverview, 120},
                                     {ITqView::kSingleChain, 121},
                                     {ITqView::kStepDetail, 122},
                                     {ITqView::kPermanent, 128},
                                     {ITqView::kOperandTable, 128}};
  for (const auto& [kind, id] : ids) {
    Open(kind);
    EXPECT_EQ(core->GetHelpId(), id) << kind;
  }
  Open(ITqView::kSingleChain);
  EXPECT_EQ(core->HelpHitTest(CPoint(790, 590)), CChartViewCore::kHelpContextBase + 121);
  CGrObj* step = core->GetGrObjOf(s1);
  ASSERT_NE(step, nullptr);
  const CPoint at = core->Coordinates().LogicalToDevice(
      CPoint((step->GetLeft() + step->GetRight()) / 2, (step->GetTop() + step->GetBottom()) / 2));
  EXPECT_EQ(core->HelpHitTest(at), CChartViewCore::kHelpContextBase + kFigStep);
  core->Selection().ClearSelection(false, false);
  core->Selection().SetCurrentObject(nullptr, false, false, false);
  EXPECT_EQ(core->GetObjectHelp(), 0u);
  Select(s1);
  EXPECT_EQ(core->GetObjectHelp(), CChartViewCore::kHelpContextBase + kFigStep);
}

// The document's status timer starts again after a zoom that changed, a
// new size and a scroll to a figure; a zoom to the same value leaves it.
TEST_F(ViewState, ZoomSizeAndScrollsStopTheStatusRequestsAndRestartTheTimer) {
  Chart();
  Open(ITqView::kSingleChain);
  struct Case {
    const char* what;
    std::function<void()> act;
    const char* expected;
  };
  const Case cases[] = {
      {"the same zoom", [&] { core->ZoomTo(core->Coordinates().GetZoom()); }, ""},
      {"another zoom", [&] { core->ZoomTo(200); }, "stop restart "},
      {"a new size", [&] { core->OnSize(); }, "stop restart "},
      {"a page down", [&] { core->ScrollPage(true); }, "stop restart "},
      {"a scroll to a figure", [&] { core->ScrollToObject(core->GetGrObjOf(s1), 0, false); },
       "stop restart "},
      {"a figure in view", [&] { core->ScrollToObject(core->GetGrObjOf(s1), 0, true); }, ""},
  };
  for (const Case& c : cases) {
    status.clear();
    c.act();
    EXPECT_EQ(status, c.expected) << c.what;
  }
}

// The block window's record of a view makes a view that shows the same:
// zoom, the focus object selected, the scroll origin; the record read back
// from it is the same record. A record with the fit on fits the layout.
TEST_F(ViewState, AViewMadeWithTheBlockWindowsRecordShowsWhatItsViewShowed) {
  Chart();
  Open(ITqView::kSingleChain);
  core->ZoomTo(150);
  Select(s2);
  core->RestoreScroll(CPoint(0, 300));
  const CViewRecord record = core->GetViewRecord();
  EXPECT_EQ(record[view_record::kKind], ITqView::kSingleChain);
  EXPECT_EQ(record[view_record::kZoom], 150);
  EXPECT_NE(view_record::ScrollY(record[view_record::kScroll]), 0);
  const CPoint scrolled = window.scroll;

  window.scroll = CPoint();
  Open(ITqView::kSingleChain);
  core->ApplyViewState(record);
  EXPECT_EQ(core->Coordinates().GetZoom(), 150);
  EXPECT_EQ(core->Selection().GetCurrentObject(), s2);
  EXPECT_EQ(window.scroll, scrolled);
  EXPECT_EQ(core->GetViewRecord(), record);
  // A new size keeps the origin until the view scrolls otherwise.
  window.scroll = CPoint();
  core->OnSize();
  EXPECT_EQ(window.scroll, scrolled);
  core->ScrollPage(true);
  window.scroll = CPoint();
  core->OnSize();
  EXPECT_EQ(window.scroll, CPoint());

  CViewRecord fit = record;
  fit[view_record::kAutoFit] = 1;
  Open(ITqView::kSingleChain);
  core->ApplyViewState(fit);
  EXPECT_TRUE(core->IsAutoFit());
  EXPECT_NE(core->Coordinates().GetZoom(), 150);
}

}  // namespace view_state_test
