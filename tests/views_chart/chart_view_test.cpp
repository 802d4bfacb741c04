// The chart view in a window: reference charts laid out with the real
// condition control, drawn at 100, 50 and 200 % (pictures in
// <build>/artifacts/chart_view_*.png), without overlapping figures; keys
// and mouse buttons sent through the window layer reach the selection.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graphics/figures/gr_act_item.h"
#include "graphics/figures/gr_condition.h"
#include "graphics/figures/gr_transition.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/step.h"
#include "model/text_search.h"
#include "model/transition.h"
#include "platform/draw/targets.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/input.h"
#include "platform/ui/key_state.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing/ui_testing.h"
#include "tests/graphics/lay_render_support.h"
#include "tests/model/kop_support.h"
#include "tests/ui/gui_lsan.h"
#include "tests/ui/gui_test.h"
#include "tests/views_chart/chart_view_fixture.h"
#include "tests/views_chart/png_support.h"
#include "tests/views_hosting/real_control.h"
#include "views/chart/goto_dialog.h"
#include "views/chart/tq_view.h"
#include "views/frames/frame_doc.h"
#include "views/frames/frame_view.h"

namespace chart_view_test {

[[maybe_unused]] ::testing::Environment* const g_conditions =
    ::testing::AddGlobalTestEnvironment(new CConditionClassesEnvironment(PELMODEL_SERVER, "tk_views_chart"));

TEST_F(ChartView, DrawsReferenceChartsAtThreeZoomsWithoutOverlaps) {
  struct Case {
    const char* chart;
    int kind;
  };
  for (const Case& k : {Case{"conditions", ITqView::kSingleChain}, Case{"jumps", ITqView::kSingleChain},
                        Case{"chains", ITqView::kOverview}, Case{"actions", ITqView::kSingleChain},
                        Case{"actions", ITqView::kStepDetail}}) {
    SCOPED_TRACE(k.chart);
    view.reset();
    SetActiveModelDoc(nullptr);
    doc = std::make_unique<layrender::ChartDoc>();
    Open(k.chart, k.kind);
    const std::vector<CGrObj*> shown = Shown();
    ASSERT_FALSE(shown.empty());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const CGrObj* a = shown[i];
      const CRect ra(a->GetLeft(), a->GetTop(), a->GetRight(), a->GetBottom());
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        const CGrObj* b = shown[j];
        const CRect rb(b->GetLeft(), b->GetTop(), b->GetRight(), b->GetBottom());
        CRect meet;
        EXPECT_FALSE(meet.IntersectRect(&ra, &rb) && meet.Width() > 1 && meet.Height() > 1)
            << a->GetModelObject()->GetType() << " and " << b->GetModelObject()->GetType() << " overlap";
      }
      // A condition shows its network through its control; a transition's
      // condition draws its line to its transition's figure.
      const auto* condition = dynamic_cast<const CGrCondition*>(a);
      if (condition != nullptr) {
        EXPECT_NE(condition->GetControl(), nullptr);
        CNode* owner = a->GetModelObject()->GetOwnerNode();
        if (owner != nullptr && owner->GetType() == kTypeTransition) {
          EXPECT_EQ(condition->GetTransitionFigure(), view->Core().GetGrObjOf(owner));
        }
      }
      // A transition's name fits inside its figure, above what follows.
      auto* transition = dynamic_cast<CGrTransition*>(shown[i]);
      if (transition != nullptr) {
        CClientDC dc(view.get());
        view->Core().PrepareDC(dc.dc());
        CRect number, name;
        transition->GetTextRects(&dc.dc(), view->Core().GetDrawInfo(), number, name, TRUE);
        EXPECT_LE(name.bottom, transition->GetBottom()) << "T" << transition->GetTransition()->GetNumber();
      }
    }
    for (int zoom : {100, 50, 200}) {
      view->Core().ZoomTo(zoom);
      view->Invalidate();
      Pump();
      EXPECT_EQ(view->Core().Coordinates().GetZoom(), zoom);
      const std::string kind = k.kind == ITqView::kStepDetail ? "_detail" : "";
      SavePicture(*view, std::string("chart_view_") + k.chart + kind + "_" + std::to_string(zoom) + ".png");
    }
  }
}

// The overview shows one chain; showing an object of another chain switches
// to that chain.
// A block window's pane as the document of the frames sees it: it attaches
// the chart view to the test's document.
class CPaneDocument : public IFrameDocument {
 public:
  explicit CPaneDocument(std::function<void(CTqView&)> attach) : m_attach(std::move(attach)) {}
  std::optional<CCaptionParts> CaptionParts() override { return std::nullopt; }
  bool StatusDisplayOn() override { return false; }
  bool OpenedOnline() override { return false; }
  bool IsReadOnlyOrOnline() override { return false; }
  int ConditionNotation() override { return 1; }
  CCompileMessageList* MessageList() override { return nullptr; }
  int CompileState() override { return 0; }
  std::string Title() override { return "FB1"; }
  int WarningLevel() override { return 0; }
  int SaveModified() override { return 1; }
  void CloseDocument() override {}
  void InterfaceUpdateDone(LPARAM) override {}
  void InterfaceItemChanged(LPARAM) override {}
  void SetFBInterface(LPARAM) override {}
  void CreateInterfaceItem(LPARAM) override {}
  bool AttachChartView(CTqView& view) override {
    m_attach(view);
    return true;
  }

 private:
  std::function<void(CTqView&)> m_attach;
};

// The zoom of a block window's pane reaches its chart view: the chart's
// own limits, the fit of the whole layout or its width, the automatic fit.
TEST_F(ChartView, TheBlockWindowsPaneZoomsAndFitsItsChartView) {
  const tk::reference::CReferenceChart* reference = tk::reference::FindReferenceChart("jumps");
  ASSERT_NE(reference, nullptr);
  tk::reference::BuildReferenceChart(*reference, *doc);
  SetActiveModelDoc(doc.get());
  auto pane = tk::ui::MakeWnd<CFrameView>(ITqView::kSingleChain);
  ASSERT_TRUE(pane->Create(&frame, CRect(0, 0, 600, 400), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
  CPaneDocument paneDoc([this](CTqView& chart) { AttachTo(chart); });
  ASSERT_TRUE(pane->CreateChartView(paneDoc));
  CChartViewCore& core = pane->GetChartView()->Core();
  pane->SetZoom(500);
  EXPECT_EQ(500, pane->GetZoom());
  pane->ZoomToFit(false);
  const int whole = pane->GetZoom();
  EXPECT_LT(whole, 100);
  EXPECT_EQ(whole, core.Coordinates().GetZoom());
  pane->ZoomToFit(true);
  EXPECT_GT(pane->GetZoom(), whole);
  pane->SetAutoFit(true);
  EXPECT_TRUE(core.IsAutoFit());
  EXPECT_EQ(whole, pane->GetZoom());
  pane->SetAutoFit(false);
  EXPECT_FALSE(core.IsAutoFit());
  pane.reset();
}

TEST_F(ChartView, TheOverviewSwitchesToTheChainOfAnObjectShown) {
  Open("chains", ITqView::kOverview);
  CBlock* block = doc->GetBlock();
  ASSERT_GE(block->GetChainCount(), 2u);
  CNode* second = block->GetChain(1)->GetHead();
  CNode* first = block->GetChain(0)->GetHead();
  ASSERT_NE(view->Core().GetGrObjOf(first), nullptr);
  EXPECT_EQ(view->Core().GetGrObjOf(second), nullptr);
  const tk::ui::testing::Image before = PaintedPixels(*view);
  view->Core().ShowOrSwitch(second);
  EXPECT_NE(view->Core().GetGrObjOf(second), nullptr);
  EXPECT_EQ(view->Core().GetGrObjOf(first), nullptr);
  EXPECT_EQ(view->Core().Selection().GetCurrentObject(), second);
  SavePicture(*view, "chart_view_chains_second.png", &before);
}

// A block of two chains (S1 T1 S2 T2 end, S3 T3 end); the single-chain view
// shows the first.
class ChartViewInput : public ChartView {
 protected:
  // `fill` adds to the chains before the view shows them.
  void OpenTwoChains(const std::function<void()>& fill = {}) {
    SetActiveModelDoc(doc.get());
    CBlock* block = doc->GetBlock();
    s1 = block->Create<CStep>(doc.get(), nullptr, nullptr, 1);
    block->AddChain(s1);
    t1 = static_cast<CTransition*>(s1->AppendSuccessor());
    t1->SetNumber(1, FALSE);
    s2 = static_cast<CStep*>(t1->AppendSuccessor());
    s2->SetNumber(2, FALSE);
    s2->SetName("Second");
    auto* t2 = static_cast<CTransition*>(s2->AppendSuccessor());
    t2->SetNumber(2, FALSE);
    t2->AppendChainEnd();
    CStep* s3 = block->Create<CStep>(doc.get(), nullptr, nullptr, 3);
    block->AddChain(s3);
    static_cast<CTransition*>(s3->AppendSuccessor())->SetNumber(3, FALSE);
    if (fill) fill();
    MakeView(ITqView::kSingleChain);
  }
  CPoint CentreOf(const CLObject* object) {
    CGrObj* f = view->Core().GetGrObjOf(object);
    if (f == nullptr) return CPoint(-1, -1);
    return view->Core().Coordinates().LogicalToDevice(
        CPoint((f->GetLeft() + f->GetRight()) / 2, (f->GetTop() + f->GetBottom()) / 2));
  }
  void Move(const CLObject* object) {
    const CPoint p = CentreOf(object);
    view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    Pump();
  }
  void Click(const CLObject* object) {
    ASSERT_NE(view->Core().GetGrObjOf(object), nullptr);
    const CPoint p = CentreOf(object);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    Pump();
  }
  CLObject* Focus() { return view->Core().Selection().GetCurrentObject(); }
  // Pumps until `done`; the editor's keys reach the view through the
  // window layer's queue.
  static bool Until(const std::function<bool()>& done) {
    return tk::ui::testing::PumpUntil([&] {
      MSG msg;
      while (::PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
      return done();
    });
  }
  // Waits until the key reached the view (its selection request).
  void Key(UINT vk, bool shift, int expectedMode) {
    const int before = view->Core().GetSelectCount();
    if (shift) {
      ASSERT_TRUE(tk::ui::testing::KeyDown(*view, 0x10));
    }
    ASSERT_TRUE(tk::ui::testing::PressKey(*view, vk, shift, false));
    if (shift) {
      ASSERT_TRUE(tk::ui::testing::KeyUp(*view, 0x10));
    }
    ASSERT_TRUE(tk::ui::testing::PumpUntil([&] { return view->Core().GetSelectCount() > before; }))
        << "key " << vk;
    EXPECT_EQ(view->Core().GetLastSelectMode(), expectedMode) << "key " << vk;
  }

  CStep *s1 = nullptr, *s2 = nullptr;
  CTransition* t1 = nullptr;
};

// The find dialog's match is the view's text selection in its object: a
// search that starts there goes on behind it, unless the view was updated
// since or shows no match.
TEST_F(ChartViewInput, ASearchStartingAtTheShownMatchGoesOnBehindIt) {
  OpenTwoChains([this] { s2->SetName("Seven"); });
  Click(s2);
  ASSERT_EQ(Focus(), s2);
  CTextSearch search(doc.get());
  search.SetScope(0x1);
  search.SetPattern("e");
  search.SetMatchCase(FALSE);
  search.SetWholeWord(FALSE);
  search.SetDirection(1);
  search.Attach(view.get());
  CSearchPos match;
  s2->GetSearchPos(match);
  match.field = 0;
  match.character = 1;
  match.length = 1;
  const struct {
    bool shown;
    bool updated;
    int found;
  } cases[] = {{true, false, 3}, {false, false, 1}, {true, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "shown " << c.shown << ", updated " << c.updated);
    // The step's own cursor stands at the match, as the find left it.
    s2->m_searchField = 0;
    s2->m_searchChar = 1;
    view->SetSearchMatch(c.shown ? s2 : nullptr, match);
    view->SetSearchInvalid(c.updated);
    CLObject* cursor = search.Start();
    ASSERT_EQ(cursor, s2);
    EXPECT_EQ(kSearchFound, search.FindNext(cursor));
    EXPECT_EQ(cursor, s2);
    EXPECT_EQ(s2->m_searchChar, c.found);
  }
}

TEST_F(ChartViewInput, KeysAndClicksThroughTheWindowSelectWithTheirModes) {
  OpenTwoChains();
  Click(s1);
  EXPECT_EQ(view->Core().GetLastSelectMode(), 64);
  EXPECT_EQ(Focus(), s1);
  Key(0x28, false, 8);  // down: the transition below
  EXPECT_EQ(Focus(), t1);
  Key(0x28, true, 9);   // Shift adds 1
  Key(0x1B, false, 0);  // Escape clears
  EXPECT_TRUE(view->Core().Selection().IsEmpty());
  Click(t1);
  Key(0x25, false, 16);  // left: the transition's condition
  ASSERT_NE(Focus(), nullptr);
  EXPECT_EQ(Focus()->GetType(), kTypeCondition);
  Key(0x26, false, 4);  // up from the condition
  // The device limit of the zoom shows its status text; the next key clears it.
  view->Core().ZoomTo(1000);
  ASSERT_FALSE(idleTexts.empty());
  EXPECT_EQ(idleTexts.back(), IDS_ZOOM_DEVICE_LIMIT);
  Key(0x24, false, 0);  // Home: the first node of the chain shown
  EXPECT_EQ(Focus(), s1);
  EXPECT_EQ(idleTexts.back(), 0u);

  // The zoom commands reach the view through the command routing, with
  // their update.
  view->Core().ZoomTo(100);
  CCmdUI ui;
  ui.m_nID = kCmdZoomIn;
  EXPECT_TRUE(view->OnCmdMsg(kCmdZoomIn, CCmdTarget::Query::update, &ui));
  EXPECT_TRUE(ui.enabled());
  EXPECT_TRUE(view->Execute(kCmdZoomIn));
  EXPECT_EQ(view->Core().Coordinates().GetZoom(), 120);

  // The pointer over a figure: its tooltip; in the zoom-rectangle mode
  // the cross.
  Move(s2);
  EXPECT_EQ(view->GetToolTipText().rfind("S2 / ", 0), 0u) << view->GetToolTipText();
  EXPECT_EQ(tk::ui::testing::WindowToolTip(*view), view->GetToolTipText());
  Move(t1);
  EXPECT_EQ(tk::ui::testing::WindowToolTip(*view).rfind("T1 / ", 0), 0u);
  view->Execute(kCmdZoomRect);
  EXPECT_TRUE(tk::ui::testing::AskCursor(*view, CentreOf(s2)));
  EXPECT_EQ(::GetCursor(), ::LoadCursor(IDC_CROSS));
  view->Execute(kCmdZoomRect);

  // The right button on an unselected figure selects it as a click.
  const CPoint p = CentreOf(s2);
  view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
  Pump();
  EXPECT_EQ(view->Core().GetLastSelectMode(), 64);
  EXPECT_EQ(Focus(), s2);
  // Go-to: numbers, and a step's name searched as text; nothing found
  // leaves the focus.
  EXPECT_EQ(view->GoTo("T1"), t1);
  EXPECT_EQ(Focus(), t1);
  CLObject* named = view->GoTo("Second");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->GetOwnerNode(), s2);
  EXPECT_EQ(Focus(), named);
  EXPECT_EQ(view->GoTo("S77"), nullptr);
  EXPECT_EQ(Focus(), named);
  Click(s1);

  // The position of the focus comes back after the view moved on.
  CViewPosition saved;
  view->Core().SavePosition(saved);
  Key(0x23, false, 0);  // End
  EXPECT_NE(Focus(), s1);
  view->Core().RestorePosition(saved);
  EXPECT_EQ(Focus(), s1);
  EXPECT_EQ(view->Core().Coordinates().GetZoom(), saved.zoom);
}

// Answers the go-to dialog while it runs: each posted probe types the
// next entry and presses OK; the dialog's picture is kept.
class CGoToAnswer : public CWnd {
 public:
  static constexpr UINT kProbe = 0x7102;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) != kProbe) return CWnd::OnCommand(wParam, lParam);
    CWnd* dialog = tk::ui::testing::RunningModalDialog();
    auto* items = dynamic_cast<CDialogControls*>(dialog);
    if (items == nullptr || entries.empty()) return TRUE;
    captions.push_back(dialog->GetWindowText());
    tk::ui::testing::EnterText(*items, CGotoDlg::kEntry, entries.front());
    entries.erase(entries.begin());
    if (!pictureSaved) {
      pictureSaved = true;
      SavePicture(*dialog, "chart_view_goto_dialog.png");
    }
    ::PostMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // An empty entry keeps the dialog open: the next one is typed.
    if (!entries.empty()) PostMessage(WM_COMMAND, MAKEWPARAM(kProbe, 0), 0);
    return TRUE;
  }
  std::vector<std::string> entries;
  std::vector<std::string> captions;
  bool pictureSaved = false;
};

TEST_F(ChartViewInput, ADoubleClickOnAStepAsksForItsStepDetailAndTheGoToDialogGoesToWhatIsTyped) {
  OpenTwoChains();
  std::vector<int> opened;
  view->onOpenStep = [&](int number) { opened.push_back(number); };
  auto doubleClick = [&](const CLObject* object) {
    const CPoint p = CentreOf(object);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    Pump();
  };
  doubleClick(s2);
  EXPECT_EQ(opened, std::vector<int>{2});
  // A transition, its condition or empty space open nothing.
  doubleClick(t1);
  view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
  EXPECT_EQ(opened, std::vector<int>{2});

  // Command 32853: the dialog; an empty entry keeps it open, "t1" goes
  // to the transition.
  const char* source = std::getenv("TK_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(tk::resources::AppResources().Load(
      'b', {.directories = {(std::filesystem::path(source) / "platform/resources/res").string()}}));
  CCmdUI ui;
  ui.m_nID = 32853;
  EXPECT_TRUE(view->OnCmdMsg(32853, CCmdTarget::Query::update, &ui));
  EXPECT_TRUE(ui.enabled());
  CGoToAnswer answer;
  ASSERT_TRUE(answer.Create(&frame, CRect(0, 0, 10, 10), WS_CHILD, 2));
  answer.entries = {"", "t1"};
  {
    tk::ui::testing::ModalRunGuard guard;
    ASSERT_TRUE(answer.PostMessage(WM_COMMAND, MAKEWPARAM(CGoToAnswer::kProbe, 0), 0));
    EXPECT_TRUE(view->Execute(32853));
  }
  EXPECT_EQ(answer.captions, (std::vector<std::string>{"Go To", "Go To"}));
  EXPECT_TRUE(answer.entries.empty());
  EXPECT_EQ(Focus(), t1);
  answer.DestroyWindow();
  tk::resources::AppResources().Load('a', {.directories = {"/nonexistent"}});
}

// A click on the text of the selected step opens its in-place editor
// (picture chart_view_in_place_editor.png); while it is open, cut works
// on its text and leaves the chart alone, Escape closes it without a
// change, Tab commits and moves on to the step's next text.
TEST_F(ChartViewInput, AnOpenEditorTakesTheClipboardCommandsAndItsKeys) {
  OpenTwoChains();
  Click(s2);
  ASSERT_EQ(view->GetEditCtrl(), nullptr);
  Click(s2);
  CTqEdit* editor = view->GetEditCtrl();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetText(), s2->GetName());
  SavePicture(*view, "chart_view_in_place_editor.png");
  CCmdUI ui;
  ui.m_nID = kCmdCut;
  EXPECT_TRUE(view->OnCmdMsg(kCmdCut, CCmdTarget::Query::update, &ui));
  EXPECT_TRUE(ui.enabled());
  EXPECT_TRUE(view->Execute(kCmdCut));
  EXPECT_EQ(editor->GetText(), "");
  EXPECT_EQ(doc->GetBlock()->FindNode(0, 2), s2);
  ASSERT_TRUE(tk::ui::testing::PressKey(*editor, 0x1B));
  ASSERT_TRUE(Until([&] { return view->GetEditCtrl() == nullptr; }));
  EXPECT_EQ(s2->GetName(), "Second");

  // Enter opens the number, Tab moves on to the name.
  ASSERT_TRUE(tk::ui::testing::PressKey(*view, 0x0D));
  ASSERT_TRUE(Until([&] { return view->GetEditCtrl() != nullptr; }));
  editor = view->GetEditCtrl();
  EXPECT_EQ(editor->GetText(), "2");
  ASSERT_TRUE(tk::ui::testing::PressKey(*editor, 0x09));
  ASSERT_TRUE(Until(
      [&] { return view->GetEditCtrl() != nullptr && view->GetEditCtrl()->GetText() == s2->GetName(); }));
  ASSERT_TRUE(tk::ui::testing::PressKey(*view->GetEditCtrl(), 0x1B));
  ASSERT_TRUE(Until([&] { return view->GetEditCtrl() == nullptr; }));
}

// A click elsewhere while a name is edited in place takes the new name,
// which builds the layout anew, and then acts on the figure the new layout
// has under the pointer: S1 is selected, by a click, by a click with Ctrl
// held, and by the selection given S1's figure of the old layout.
TEST_F(ChartViewInput, AClickThatEndsAnInPlaceEditActsOnTheNewLayout) {
  OpenTwoChains();
  for (const WPARAM keys : {WPARAM{MK_LBUTTON}, WPARAM{MK_LBUTTON | MK_CONTROL}, WPARAM{0}}) {
    SCOPED_TRACE(keys);
    Click(s2);
    Click(s2);
    CTqEdit* editor = view->GetEditCtrl();
    ASSERT_NE(editor, nullptr);
    const std::string name = "Renamed" + std::to_string(keys);
    editor->SetText(name);
    const int builds = view->Core().GetBuildCount();
    if (keys == 0) {
      view->Core().Selection().SelectObject(view->Core().GetGrObjOf(s1), kSelLButton, true, false);
    } else {
      const CPoint p = CentreOf(s1);
      view->SendMessage(WM_LBUTTONDOWN, keys, MAKELPARAM(p.x, p.y));
      view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
    Pump();
    EXPECT_EQ(view->GetEditCtrl(), nullptr);
    EXPECT_EQ(s2->GetName(), name);
    EXPECT_GT(view->Core().GetBuildCount(), builds);
    EXPECT_EQ(Focus(), s1);
  }
}

// An action line of S2 edited in place as the user does it: a click selects
// it, a click on its operand opens the editor there; Escape leaves the
// model alone, Enter takes the new operand and moves on, past the last
// line to a new line's qualifier; Tab goes from the qualifier to the
// operand.
TEST_F(ChartViewInput, AnActionLinesPartsAreEditedInPlace) {
  CActItem* item = nullptr;
  OpenTwoChains([&] {
    item = s2->GetActList()->InsertItem(std::make_unique<CActItem>(doc.get(), "N", "M1.0", ""), -1);
  });
  CActList* actions = s2->GetActList();
  // The operand's text in device pixels.
  auto operandPoint = [&](CActItem* line) {
    auto* figure = dynamic_cast<CGrActItem*>(view->Core().GetGrObjOf(line));
    EXPECT_NE(figure, nullptr);
    if (figure == nullptr) return CPoint(-1, -1);
    const CRect area = figure->GetTextRects(nullptr, nullptr, FALSE)[1];
    return view->Core().Coordinates().LogicalToDevice(CPoint(area.left + 20, area.CenterPoint().y));
  };
  auto clickAt = [&](CPoint p) {
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    Pump();
  };
  clickAt(operandPoint(item));
  EXPECT_EQ(Focus(), item);
  ASSERT_EQ(view->GetEditCtrl(), nullptr);
  clickAt(operandPoint(item));
  CTqEdit* editor = view->GetEditCtrl();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetText(), "M1.0");
  // The click put the caret on the character clicked (the first one, a
  // few pixels into the text), not a selection of the whole text.
  int from = -1, to = -1;
  EXPECT_TRUE(Until([&] {
    editor->GetSel(from, to);
    return from == to;
  }));
  EXPECT_LT(from, 2);
  SavePicture(*view, "chart_view_action_editor.png");
  // An editor that takes no more characters says so.
  view->SendMessage(WM_COMMAND, MAKEWPARAM(editor->GetDlgCtrlID(), EN_MAXTEXT), 0);
  ASSERT_FALSE(idleTexts.empty());
  EXPECT_EQ(idleTexts.back(), IDS_EDIT_TEXT_FULL);
  editor->SetText("M3.3");
  // Undo and redo inside the open edit take the typing back and again.
  CCmdUI ui;
  ui.m_nID = kCmdUndo;
  EXPECT_TRUE(view->OnCmdMsg(kCmdUndo, CCmdTarget::Query::update, &ui));
  EXPECT_TRUE(ui.enabled());
  EXPECT_TRUE(view->Execute(kCmdUndo));
  EXPECT_EQ(editor->GetText(), "M1.0");
  EXPECT_EQ(view->GetEditCtrl(), editor) << "the edit stays open";
  EXPECT_TRUE(view->Execute(kCmdRedo));
  EXPECT_EQ(editor->GetText(), "M3.3");
  ASSERT_TRUE(tk::ui::testing::PressKey(*editor, 0x1B));
  ASSERT_TRUE(Until([&] { return view->GetEditCtrl() == nullptr; }));
  EXPECT_EQ(item->GetOperand1().GetText(), "M1.0") << "Escape cancels";
  // A text that changes nothing once its blanks are trimmed just closes.
  clickAt(operandPoint(item));
  ASSERT_NE(view->GetEditCtrl(), nullptr);
  view->GetEditCtrl()->SetText("M1.0 ");
  idleTexts.clear();
  // A click on empty space commits; the release waits in the queue for
  // the press's rubber band.
  view->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(900, 700));
  view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(900, 700));
  ASSERT_TRUE(Until([&] { return view->GetEditCtrl() == nullptr; }));
  EXPECT_EQ(std::count(idleTexts.begin(), idleTexts.end(), IDS_EDIT_TEXT_REFUSED), 0);
  EXPECT_EQ(item->GetOperand1().GetText(), "M1.0");
  clickAt(operandPoint(item));  // selected again

  clickAt(operandPoint(item));
  ASSERT_NE(view->GetEditCtrl(), nullptr);
  view->GetEditCtrl()->SetText("M7.7");
  ASSERT_TRUE(tk::ui::testing::PressKey(*view->GetEditCtrl(), 0x0D));
  ASSERT_TRUE(Until([&] { return actions->GetCount() == 2 && view->GetEditCtrl() != nullptr; }));
  EXPECT_EQ(item->GetOperand1().GetText(), "M7.7");
  EXPECT_EQ(view->GetEditCtrl()->GetText(), "") << "the new line's qualifier";
  EXPECT_EQ(Focus(), actions->GetItem(1));
  view->GetEditCtrl()->SetText("S");
  ASSERT_TRUE(tk::ui::testing::PressKey(*view->GetEditCtrl(), 0x09));
  ASSERT_TRUE(Until([&] { return actions->GetItem(1)->GetOperator().GetText() == "S"; }));
  ASSERT_TRUE(Until([&] { return view->GetEditCtrl() != nullptr; }));
  EXPECT_EQ(view->GetEditCtrl()->GetText(), "") << "the new line's operand";
  ASSERT_TRUE(tk::ui::testing::PressKey(*view->GetEditCtrl(), 0x1B));
  ASSERT_TRUE(Until([&] { return view->GetEditCtrl() == nullptr; }));
}

// The menus the right button opens are in both languages' resources, each
// with its popup first; the selection's menu holds the paste command that
// error titles name.
TEST(ChartViewMenus, TheContextMenusAreInBothLanguages) {
  const char* source = std::getenv("TK_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string dir = (std::filesystem::path(source) / "platform/resources/res").string();
  for (char language : {'a', 'b'}) {
    tk::resources::LanguageResources resources;
    ASSERT_TRUE(resources.Load(language, {.directories = {dir}}));
    for (UINT id : {207u, 164u, 167u}) {
      const std::optional<tk::resources::MenuResource> menu = resources.LoadMenu(id);
      ASSERT_TRUE(menu) << language << " " << id;
      ASSERT_EQ(menu->items.size(), 1u);
      EXPECT_EQ(menu->items.front().kind, tk::resources::MenuItem::Kind::popup) << language << " " << id;
      EXPECT_TRUE(FindMenuItemText(*menu, 57637)) << language << " " << id;
    }
    EXPECT_TRUE(FindMenuItemText(*resources.LoadMenu(164), 32853));
    EXPECT_TRUE(FindMenuItemText(*resources.LoadMenu(167), 32853));
  }
}

}  // namespace chart_view_test

namespace chart_view_test {

// Commands 32945 and 32947 with the keys in the view pass them to the
// block window's next and (with Shift) previous pane; with the keys
// elsewhere the view leaves the command to the window that has them.
TEST_F(ChartView, ThePaneCommandsPassTheKeysOnFromTheView) {
  Open("chains", ITqView::kSingleChain);
  std::vector<bool> cycled;
  view->focusCycle = [&](bool back) { cycled.push_back(back); };
  frame.SetFocus();
  Pump();
  bool inside = false;
  for (CWnd* w = CWnd::GetFocus(); w != nullptr && !inside; w = w->GetParent()) inside = w == view.get();
  if (!inside) {
    EXPECT_FALSE(view->OnCmdMsg(32945, CCmdTarget::Query::execute, nullptr));
  }
  cycled.clear();
  view->SetFocus();
  Pump();
  if (CWnd::GetFocus() != view.get()) GTEST_SKIP() << "the display server gives the view no focus";
  EXPECT_TRUE(view->OnCmdMsg(32945, CCmdTarget::Query::execute, nullptr));
  tk::ui::RecordKey(VK_SHIFT, true);
  EXPECT_TRUE(view->OnCmdMsg(32947, CCmdTarget::Query::execute, nullptr));
  tk::ui::RecordKey(VK_SHIFT, false);
  EXPECT_EQ(cycled, (std::vector<bool>{false, true}));
}

}  // namespace chart_view_test

namespace chart_view_test {

// Every condition site on the screen stands at its figure's rectangle, and
// every figure on the screen has its site there (the sites take the mouse).
// The sites follow at the view's next paint, which the display server may
// ask for some time after the scroll or zoom: waited for first.
int SitesOnScreen(CTqView& chart, const std::function<void(const CRect&, const CRect&)>& each) {
  CRect client;
  chart.GetClientRect(&client);
  int shown = 0;
  for (COleControlSiteEx* site : chart.GetControlContainer()->GetSites()) {
    auto* figure = dynamic_cast<CGrCondition*>(site->GetPositionProvider());
    if (figure == nullptr) continue;
    const CRect device(chart.LogicalToDevice(CPoint(figure->GetLeft(), figure->GetTop())),
                       chart.LogicalToDevice(CPoint(figure->GetRight(), figure->GetBottom())));
    const CRect at = site->GetRect();
    CRect meet;
    if (!meet.IntersectRect(&device, &client) && !meet.IntersectRect(&at, &client)) continue;
    ++shown;
    each(at, device);
  }
  return shown;
}

void ExpectSitesAtTheirFigures(CTqView& chart, const char* when) {
  tk::ui::testing::PumpUntil([&] {
    bool placed = true;
    SitesOnScreen(chart, [&](const CRect& at, const CRect& device) { placed = placed && at == device; });
    return placed;
  });
  const int shown = SitesOnScreen(chart, [&](const CRect& at, const CRect& device) {
    EXPECT_EQ(at, device) << when << ": site " << at.left << "," << at.top << " " << at.right << "," << at.bottom
                          << ", figure " << device.left << "," << device.top << " " << device.right << ","
                          << device.bottom;
  });
  EXPECT_GT(shown, 0) << when;
}

// A paint moves only the sites on the screen before or after it; scrolled,
// zoomed and resized, the view has every site on the screen at its figure.
TEST_F(ChartView, TheConditionSitesFollowScrollsZoomsAndSizes) {
  const tk::reference::CReferenceChart* chart = tk::reference::FindGrowthChart(25);
  ASSERT_NE(chart, nullptr);
  tk::reference::BuildReferenceChart(*chart, *doc);
  SetActiveModelDoc(doc.get());
  MakeView(ITqView::kSingleChain);
  const auto paint = [&] {
    view->Invalidate(FALSE);
    view->UpdateWindow();
    Pump();
  };
  paint();
  ExpectSitesAtTheirFigures(*view, "opened");
  const auto scroll = [&](UINT code, int times) {
    for (int i = 0; i < times; ++i) {
      view->SendMessage(WM_VSCROLL, code, 0);
      view->UpdateWindow();
    }
    Pump();
  };
  scroll(SB_PAGEDOWN, 3);
  ExpectSitesAtTheirFigures(*view, "three pages down");
  scroll(SB_LINEDOWN, 5);
  ExpectSitesAtTheirFigures(*view, "five lines down");
  // The wheel's lines move the bar once, to where they end.
  const int beforeWheel = view->GetScrollPos(SB_VERT);
  tk::ui::testing::WheelEvent(*view, -1);
  view->UpdateWindow();
  Pump();
  EXPECT_GT(view->GetScrollPos(SB_VERT), beforeWheel);
  EXPECT_EQ(tk::ui::testing::ToolkitScrollPos(*view, true), view->GetScrollPos(SB_VERT))
      << "the bar after the wheel";
  ExpectSitesAtTheirFigures(*view, "a wheel turn down");
  view->Core().ZoomTo(40);
  paint();
  ExpectSitesAtTheirFigures(*view, "zoomed out");
  scroll(SB_PAGEDOWN, 2);
  ExpectSitesAtTheirFigures(*view, "zoomed out, two pages down");
  view->MoveWindow(0, 0, 600, 400);
  paint();
  ExpectSitesAtTheirFigures(*view, "smaller");
  view->Core().ZoomTo(100);
  view->MoveWindow(0, 0, 980, 760);
  paint();
  ExpectSitesAtTheirFigures(*view, "larger, zoomed in");
  scroll(SB_TOP, 1);
  ExpectSitesAtTheirFigures(*view, "back at the top");
  scroll(SB_LINEUP, 1);
  ExpectSitesAtTheirFigures(*view, "a line up at the top");
}

}  // namespace chart_view_test
