// The main frame and its block windows on the virtual X server: menus,
// bars and the output bar with a block's compile messages; the host's
// messages; view switching, layouts and activation cycling from scripted
// input. Pictures go to <build>/artifacts/frames_*.png.
#include "views/frames/main_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "edit/commands/edit_cmd_helper.h"
#include "front/tq_error.h"
#include "host/objbase/aut.h"
#include "host/objbase/objbase.h"
#include "online/compile_messages.h"
#include "online/views/error_view.h"
#include "platform/draw/targets.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/input.h"
#include "platform/ui/key_state.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/registered_names.h"
#include "platform/ui/testing/ui_testing.h"
#include "platform/ui/window_image.h"
#include "tests/edit/undo_support.h"
#include "tests/ui/gui_lsan.h"
#include "tests/ui/gui_test.h"
#include "views/chart/tq_view.h"
#include "views/frames/bar_info.h"
#include "views/frames/bar_kinds.h"
#include "views/frames/frame_doc.h"
#include "views/frames/ifx_bar.h"
#include "views/frames/non_modal_dlg.h"
#include "views/frames/tq_mdi_child_wnd.h"
#include "views/frames/tq_toolbar_frame.h"
#include "views/frames/undo_frame.h"
#include "views/frames/view_kinds.h"
#include "views/frames/zoom_dialog.h"
#include "views/text/comp_opt_view.h"
#include "views/text/text_source.h"

namespace main_frame_test {

CCompileMessageCopy Copy(int32_t flag, int32_t location, int32_t element, int32_t detail, int32_t number) {
  CCompileMessageCopy c;
  c.reserved = flag;
  c.message = gc_message{location, element, detail, 0, number};
  return c;
}

class CTestDocument : public IFrameDocument {
 public:
  CTestDocument() : list(nullptr, 0) {
    list.AddResults(1, 3, 1, {Copy(0, 300, 1, 0, 251), Copy(0, 500, 1, -1, 551)}, {Copy(1, 400, 1, 1, 425)});
  }
  std::optional<CCaptionParts> CaptionParts() override { return CCaptionParts{"FB5", "", "Plant"}; }
  bool StatusDisplayOn() override { return statusOn; }
  bool OpenedOnline() override { return false; }
  bool IsReadOnlyOrOnline() override { return readOnly; }
  int ConditionNotation() override { return notation; }
  CCompileMessageList* MessageList() override { return &list; }
  int CompileState() override { return 1; }
  std::string Title() override { return "FB5"; }
  int WarningLevel() override { return 213; }
  int SaveModified() override { return saveAnswer; }
  void CloseDocument() override {}
  void InterfaceUpdateDone(LPARAM a) override { host.push_back(500 + static_cast<int>(a)); }
  void InterfaceItemChanged(LPARAM a) override { host.push_back(600 + static_cast<int>(a)); }
  void SetFBInterface(LPARAM a) override { host.push_back(700 + static_cast<int>(a)); }
  void CreateInterfaceItem(LPARAM a) override { host.push_back(800 + static_cast<int>(a)); }
  ICmdDocument* CommandDocument() override { return commands; }
  ICmdEditorView* FocusedInPlaceEdit() override { return inPlace; }
  std::optional<CDocPaneFacts> PaneFacts() override { return facts; }
  bool AttachTextView(CTqTextView& view) override {
    if (compileOptions == nullptr) return false;
    view.AttachSource(&textSource);
    return true;
  }

  // The compile options as the text views read them.
  struct CTextSource : ITextViewSource {
    explicit CTextSource(CTestDocument& doc) : doc(doc) {}
    const CCompilerSettings* CompileOptions() override { return doc.compileOptions; }
    bool BlockPropertyLink(CBseLink&) override { return false; }
    std::optional<std::string> InterfaceText() override { return std::nullopt; }
    CTextFontInfo TextFont() override { return {}; }
    bool BoldHeadings() override { return false; }
    std::optional<CInterfacePrintFonts> BeginInterfacePrint() override { return std::nullopt; }
    void EndInterfacePrint() override {}
    CTestDocument& doc;
  };

  CTextSource textSource{*this};
  CCompileMessageList list;
  const CCompilerSettings* compileOptions = nullptr;
  bool statusOn = false;
  bool readOnly = false;
  int notation = 4;
  int saveAnswer = 1;
  std::vector<int> host;
  ICmdDocument* commands = nullptr;
  ICmdEditorView* inPlace = nullptr;
  std::optional<CDocPaneFacts> facts;
};

std::string Artifact(const std::string& name) {
  return std::string(TK_ARTIFACTS_DIR) + "/frames_" + name + ".png";
}

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GuiUp()) GTEST_SKIP() << "no display";
    const char* source = std::getenv("TK_SOURCE_DIR");
    ASSERT_NE(nullptr, source);
    tk::resources::LoadOptions options;
    options.directories = {std::string(source) + "/platform/resources/res"};
    ASSERT_TRUE(tk::resources::AppResources().Load('a', options));
    tk::objbase::LoadMessageTexts('a', {std::string(source) + "/platform/resources/res"});
    std::filesystem::create_directories(TK_ARTIFACTS_DIR);
    // The workspace key lives in a store in memory.
    tk::registry::UseDefaultStore(tk::registry::Store::OpenImage(""));
    frame = tk::ui::MakeWnd<CMainFrame>();
    ASSERT_TRUE(frame->CreateFrame(kWorkspace));
    frame->ShowWindow(SW_SHOW);
    Pump();
  }
  void TearDown() override {
    frame.reset();
    Pump();
    tk::registry::UseDefaultStore(nullptr);
  }
  static constexpr const char* kWorkspace =
      "Software\\KORVATH\\OVRIN\\2.0\\Applications\\test\\Workspace_V5.1";
  CTqMDIChildWnd* Open(const CBlockWindowState* state = nullptr, int kind = kViewSingleChain) {
    CTqMDIChildWnd* w = frame->OpenBlockWindow(doc, state, kind);
    frame->RecalcLayout();
    Pump();
    return w;
  }
  tk::ui::WndPtr<CMainFrame> frame;
  CTestDocument doc;
};

TEST_F(MainFrameTest, TheMainWindowShowsMenusBarsZoomBoxStatusBarAndTheOutputBar) {
  // The menus of resource 129 alone: no window menu of the toolkit's.
  EXPECT_EQ(
      (std::vector<std::string>{"&Datei", "&Bearbeiten", "&Einfügen", "&Ansicht", "&Zielsystem", "&Fenster", "&Hilfe"}),
      tk::ui::testing::MenuBarTitles(*frame));
  EXPECT_NE(0u, frame->GetAccelTable());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(frame->GetToolBar(i).IsWindowVisible()) << i;
  CComboBox* zoom = frame->GetViewToolBar().GetZoomCombo();
  ASSERT_NE(nullptr, zoom);
  EXPECT_EQ(14, zoom->GetCount());
  EXPECT_EQ("100%", zoom->GetText());
  EXPECT_EQ(10, frame->GetStatusBar().GetCount());
  ASSERT_NE(nullptr, frame->GetOutputBar());
  EXPECT_EQ(5, frame->GetOutputBar()->GetTabCount());
  EXPECT_FALSE(frame->GetOutputBar()->IsVisible());
  EXPECT_EQ(3, frame->GetToolBar(3).GetKind());
  // Without a block the message pane fills the status bar.
  frame->OnUpdateCmdUI();
  EXPECT_TRUE(frame->GetStatusBar().IsFullWidth());
  frame->SetIdleTextFor("Bereit");
  Pump();
  EXPECT_TRUE(SaveWindowImage(frame.get(), Artifact("without_block")));

  CTqMDIChildWnd* block = Open();
  ASSERT_NE(nullptr, block);
  frame->OnUpdateCmdUI();
  EXPECT_FALSE(frame->GetStatusBar().IsFullWidth());
  frame->GetOutputBar()->ShowBar(1);
  frame->RecalcLayout();
  Pump();
  EXPECT_EQ(4, frame->GetToolBar(3).GetKind());  // the block's notation is FBD
  EXPECT_TRUE(frame->GetOutputBar()->IsVisible());
  const std::vector<std::string> lines = frame->GetOutputBar()->MessageModel().Lines();
  EXPECT_EQ(3, frame->GetOutputBar()->MessageModel().MessageCount());
  EXPECT_EQ(kViewSingleChain, block->GetMainViewKind());
  EXPECT_TRUE(SaveWindowImage(frame.get(), Artifact("main")));
}

TEST_F(MainFrameTest, TheInsertMenuHoldsTheConditionMenuOfTheActiveBlocksNotation) {
  // The insert menu's last item, a submenu: its name and first command,
  // and how many items the menu has.
  struct Shown {
    std::string title;
    UINT first = 0;
    int items = 0;
  };
  auto shown = [&] {
    Shown s;
    std::unique_ptr<CMenu> insert = frame->GetMenuBarMenu(2);
    if (!insert) return s;
    s.items = insert->GetMenuItemCount();
    s.title = insert->GetPopupText(s.items - 1);
    if (std::unique_ptr<CMenu> sub = insert->GetSubMenu(s.items - 1)) s.first = sub->GetMenuItemID(0);
    return s;
  };
  ASSERT_NE(nullptr, Open());  // an FBD block
  const Shown fbd = shown();
  EXPECT_EQ("Bedin&gung", fbd.title);
  EXPECT_EQ(32905u, fbd.first);  // the AND box
  frame->SetConditionNotation(3);
  const Shown lad = shown();
  EXPECT_EQ(32793u, lad.first);  // the normally open contact
  EXPECT_EQ(fbd.items, lad.items) << "the submenu was added, not replaced";
  EXPECT_EQ(3, frame->GetToolBar(3).GetKind());
  // The menu's update before it opens brings back the block's notation.
  CCmdUI ui;
  ui.m_nID = ID_SUPERVISION_U;
  frame->OnCmdMsg(ID_SUPERVISION_U, CCmdTarget::Query::update, &ui);
  EXPECT_EQ(32905u, shown().first);
  EXPECT_EQ(4, frame->GetToolBar(3).GetKind());
}

TEST_F(MainFrameTest, ToolbarRecordsAreWrittenOnCloseAndABadOneGivesTheDefaultLayout) {
  frame->ShowControlBar(&frame->GetViewToolBar(), FALSE);
  frame->SendMessage(WM_CLOSE);
  Pump();
  HKEY key = nullptr;
  ASSERT_EQ(0, RegOpenKeyEx(HKEY_CURRENT_USER, kWorkspace, 0, KEY_READ | KEY_WRITE, &key));
  BYTE record[40];
  DWORD size = sizeof record, type = 0;
  ASSERT_EQ(0, RegQueryValueEx(key, "ToolBarView", nullptr, &type, record, &size));
  EXPECT_EQ(REG_BINARY, type);
  EXPECT_EQ(28u, size);

  frame = tk::ui::MakeWnd<CMainFrame>();
  ASSERT_TRUE(frame->CreateFrame(kWorkspace));
  frame->ShowWindow(SW_SHOW);
  Pump();
  EXPECT_FALSE(frame->GetViewToolBar().IsWindowVisible());
  EXPECT_TRUE(frame->GetToolBar(2).IsWindowVisible());

  // A record cut short: all four bars in their default places, shown.
  ASSERT_EQ(0, RegSetValueEx(key, "ToolBarStd", 0, REG_BINARY, record, 27));
  RegCloseKey(key);
  frame = tk::ui::MakeWnd<CMainFrame>();
  ASSERT_TRUE(frame->CreateFrame(kWorkspace));
  frame->ShowWindow(SW_SHOW);
  Pump();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(frame->GetToolBar(i).IsWindowVisible()) << i;
}

TEST_F(MainFrameTest, TheToolbarDialogShowsAndHidesTheFourBars) {
  // What the dialog is shown (condition, chain, standard, view), what the
  // user answers, and the visibility of the standard, view, chain and
  // condition bars afterwards.
  struct Case {
    std::array<int, 4> shown;
    std::array<int, 4> answer;
    bool ok;
    std::array<bool, 4> visible;
  };
  const Case cases[] = {
      {{1, 1, 1, 1}, {0, 1, 1, 0}, true, {true, false, true, false}},
      {{0, 1, 1, 0}, {1, 1, 1, 1}, false, {true, false, true, false}},  // cancelled
  };
  for (const Case& c : cases) {
    std::array<int, 4> asked{};
    frame->askShownToolbars = [&](std::array<int, 4>& shown) {
      asked = shown;
      shown = c.answer;
      return c.ok;
    };
    frame->SendMessage(WM_COMMAND, ID_SHOW_TOOLBARS, 0);
    Pump();
    EXPECT_EQ(c.shown, asked);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.visible[i], frame->GetToolBar(i).IsWindowVisible() != FALSE) << i;
  }
}

TEST_F(MainFrameTest, AModelessDialogIsInTheActivationCycleWhileItExists) {
  const std::size_t before = frame->ActivationList().Count();
  auto dialog = tk::ui::MakeWnd<CNonModalDlg>(CZoomDialog::kTemplate, frame.get());
  ASSERT_TRUE(dialog->CreateModeless(frame.get()));
  dialog->ShowWindow(SW_SHOW);
  Pump();
  ASSERT_NE(nullptr, dialog->ActivationClient());
  EXPECT_EQ(before + 1, frame->ActivationList().Count());
  // From the frame's last client the dialog comes next; from the dialog the frame.
  EXPECT_TRUE(frame->ActivationList().ActivatePrev(frame->ActivationClient()));
  dialog->SendMessage(WM_COMMAND, ID_ACTIVATE_NEXT, 0);
  dialog.reset();
  Pump();
  EXPECT_EQ(before, frame->ActivationList().Count());
}

// The print button's tooltip names the printer a print without dialog
// goes to, once the print system told it.
TEST_F(MainFrameTest, ThePrintButtonsTipNamesThePrinter) {
  EXPECT_EQ("Drucken mit Standarddrucker", frame->GetPrintButtonTip());
  frame->SetPrinterName("Laser 4");
  EXPECT_EQ("Drucken mit Standarddrucker (Laser 4)", frame->GetPrintButtonTip());
  frame->SetPrinterName("");
  EXPECT_EQ("Drucken mit Standarddrucker", frame->GetPrintButtonTip());
}

TEST_F(MainFrameTest, HelpCommandsAskForTheirTopics) {
  std::vector<std::string> topics;
  frame->showHelpTopic = [&](const std::string& topic) { topics.push_back(topic); };
  for (UINT id : {ID_HELP_INDEX, ID_HELP_TOPIC_12, ID_HELP_FINDER}) frame->SendMessage(WM_COMMAND, id, 0);
  EXPECT_EQ((std::vector<std::string>{"Title.htm", "tkh00012.htm", "tkh00002.htm"}), topics);

  // F1 and command 32861 without a block window: the help index; with one
  // the block window's view is asked instead.
  topics.clear();
  MSG f1{frame->m_hWnd, WM_KEYDOWN, VK_F1, 1};
  EXPECT_TRUE(frame->PreTranslateMessage(&f1));
  frame->SendMessage(WM_COMMAND, ID_HELP_CURRENT, 0);
  EXPECT_EQ((std::vector<std::string>{"Title.htm", "Title.htm"}), topics);
  Open();
  topics.clear();
  EXPECT_EQ(0, frame->SendMessage(WM_COMMANDHELP, 0, 0));
  EXPECT_TRUE(topics.empty());
}

// A window that records the keys it gets.
class KeyProbe : public CWnd {
 public:
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_KEYDOWN) keys.push_back(w);
    return CWnd::WindowProc(m, w, l);
  }
  std::vector<WPARAM> keys;
};

// The block's panes as its document fills them, at their texts' widths;
// without the document's facts the main frame's handler clears them.
TEST_F(MainFrameTest, TheDocumentFillsItsPanesAtTheWidthOfTheirTexts) {
  ASSERT_NE(nullptr, Open());
  CTqStatusBar& bar = frame->GetStatusBar();
  const int insert = bar.CommandToIndex(50035), change = bar.CommandToIndex(50040),
            protect = bar.CommandToIndex(50046);
  struct Case {
    CDocPaneFacts facts;
    const char *insert, *insertTip, *change, *protect;
  };
  CDocPaneFacts changed;
  changed.changed = true;
  CDocPaneFacts compile = changed;
  compile.compileChanges = true;
  compile.insertMode = false;
  CDocPaneFacts source = compile;
  source.source = true;
  source.readOnlyOrOnline = true;
  source.containerProtected = true;
  const Case cases[] = {
      {CDocPaneFacts{}, "EINF", "Einfügemodus (Doppelklick schaltet um)", "", "OFFEN"},
      {changed, "EINF", "Einfügemodus (Doppelklick schaltet um)", "GEÄNDERT", "OFFEN"},
      {compile, "ÜB", "Überschreibmodus (Doppelklick schaltet um)", "ÜBERSETZEN", "OFFEN"},
      {source, "LESEN", "Nur lesen: der Baustein kann hier nicht geändert werden", "GEÄNDERT", "GESCHÜTZT"},
  };
  for (const Case& c : cases) {
    doc.facts = c.facts;
    frame->OnUpdateCmdUI();
    EXPECT_EQ(c.insert, bar.GetPaneText(insert));
    EXPECT_EQ(c.insertTip, bar.GetPaneTip(insert));
    EXPECT_TRUE(bar.IsPaneEnabled(insert));
    EXPECT_EQ(c.change, bar.GetPaneText(change));
    EXPECT_EQ(c.protect, bar.GetPaneText(protect));
  }
  Pump();
  EXPECT_TRUE(SaveWindowImage(&bar, Artifact("document_panes")));
  // Each pane is at least as wide as the string of its id, and grows with a longer text.
  EXPECT_GT(bar.GetPaneWidth(change), bar.GetPaneWidth(insert));
  const int before = bar.GetPaneWidth(insert);
  bar.SetPaneText(insert, "EIN SEHR VIEL LÄNGERER TEXT");
  EXPECT_GT(bar.GetPaneWidth(insert), before + 40);
  bar.SetPaneText(insert, "");
  EXPECT_EQ(before, bar.GetPaneWidth(insert));

  doc.facts.reset();
  frame->OnUpdateCmdUI();
  EXPECT_EQ("", bar.GetPaneText(insert));
  EXPECT_FALSE(bar.IsPaneEnabled(insert));
}

// A pane's own colours, a progress pane and a pane's cursor, as the screen
// shows them.
TEST_F(MainFrameTest, PanesShowTheirColoursProgressAndCursor) {
  ASSERT_NE(nullptr, Open());
  CTqStatusBar& bar = frame->GetStatusBar();
  const int marker = bar.CommandToIndex(57347), user = bar.CommandToIndex(57350);
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 200);
  bar.SetPaneColors(marker, RGB(255, 255, 255), red);
  bar.SetPaneProgress(user, 8, blue);
  frame->RecalcLayout();
  Pump();
  CRect markerRect, userRect;
  ASSERT_TRUE(bar.GetItemRect(marker, &markerRect));
  ASSERT_TRUE(bar.GetItemRect(user, &userRect));
  auto filled = [&](const CRect& r) {
    // the share of the pane's middle row in the progress colour
    tk::ui::testing::Image shot = tk::ui::testing::WindowPixels(bar);
    int n = 0;
    for (int x = r.left + 2; x < r.right - 2; ++x) n += shot.At(x, r.CenterPoint().y) == blue ? 1 : 0;
    return static_cast<double>(n) / (r.Width() - 4);
  };
  auto markerFace = [&] { return tk::ui::testing::WindowPixels(bar).At(markerRect.left + 3, markerRect.top + 3); };
  tk::ui::testing::PumpUntil([&] { return markerFace() == red; });
  EXPECT_EQ(red, markerFace());
  // First step: an eighth; the eighth step: the whole pane; then it wraps.
  EXPECT_EQ(0, bar.GetProgressPos(user));
  tk::ui::testing::PumpUntil([&] { return filled(userRect) < 0.3; });
  EXPECT_NEAR(1.0 / 8, filled(userRect), 0.1);
  for (int i = 0; i < 7; ++i) bar.AdvanceProgress(user);
  Pump();
  EXPECT_EQ(7, bar.GetProgressPos(user));
  tk::ui::testing::PumpUntil([&] { return filled(userRect) > 0.9; });
  EXPECT_NEAR(1.0, filled(userRect), 0.1);
  EXPECT_TRUE(SaveWindowImage(&bar, Artifact("pane_colours_progress")));
  bar.AdvanceProgress(user);
  EXPECT_EQ(0, bar.GetProgressPos(user));
  // A disabled progress pane goes back to the first step and shows no bar.
  bar.AdvanceProgress(user);
  bar.EnablePane(user, false);
  bar.AdvanceProgress(user);
  Pump();
  EXPECT_EQ(0, bar.GetProgressPos(user));
  tk::ui::testing::PumpUntil([&] { return filled(userRect) < 0.05; });
  EXPECT_NEAR(0.0, filled(userRect), 0.05);
  // Back to the bar's colours.
  bar.ResetPaneColors(marker);
  EXPECT_FALSE(bar.GetPaneColors(marker, nullptr, nullptr));

  // The pane's cursor while the pointer is over it.
  bar.SetPaneCursor(marker, LoadCursor(IDC_HAND));
  EXPECT_EQ(LoadCursor(IDC_HAND), bar.GetPaneCursor(marker));
  EXPECT_EQ(HCURSOR{0}, bar.GetPaneCursor(user));
}

// Menu items and popups give the message pane their prompts and the frame
// their help contexts; F1 shows the context of the item, a closed menu
// leaves none behind.
TEST_F(MainFrameTest, AHighlightedMenuItemPromptsAndGivesF1ItsHelpContext) {
  std::vector<DWORD> shown;
  frame->showHelpContext = [&](DWORD c) { shown.push_back(c); };
  CTqStatusBar& bar = frame->GetStatusBar();
  frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(57600, MF_POPUP), 0);
  EXPECT_EQ(66536u + 8, frame->MenuHelpContext());
  EXPECT_EQ("", bar.GetPaneText(0));
  frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(57643, 0), 0);
  EXPECT_EQ(0x10000u + 57643, frame->MenuHelpContext());
  EXPECT_EQ("Rückgängig", bar.GetPaneText(0));
  EXPECT_EQ(1, frame->SendMessage(WM_COMMANDHELP, 0, 0));
  frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(57618, 0), 0);  // a recent object
  EXPECT_EQ(0x10000u + 57616, frame->MenuHelpContext());
  // Closed: the idle prompt, or the idle text when there is one.
  frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(0u, frame->MenuHelpContext());
  EXPECT_EQ("Bereit", bar.GetPaneText(0));
  frame->SetIdleTextFor("Übersetze FB5");
  frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(57643, 0), 0);
  frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ("Übersetze FB5", bar.GetPaneText(0));
  // A toolbar button's prompt while the pointer is on it; off the bar the idle text.
  ASSERT_TRUE(tk::ui::testing::HoverToolButton(frame->GetToolBar(0), 32807));
  EXPECT_EQ("Statusanzeige ein/aus", bar.GetPaneText(0));
  ASSERT_TRUE(tk::ui::testing::HoverToolButton(frame->GetToolBar(0), 0));
  EXPECT_EQ("Übersetze FB5", bar.GetPaneText(0));
  EXPECT_EQ((std::vector<DWORD>{0x10000 + 57643}), shown);
}

// Shift+F1: the help cursor, then the context of what is clicked: a
// toolbar button, a status pane (the status bar's topic), a popup of the
// menu; Escape or the right button ends the mode without help.
TEST_F(MainFrameTest, ContextHelpShowsTheHelpOfTheClickedItem) {
  std::vector<DWORD> shown;
  frame->showHelpContext = [&](DWORD c) { shown.push_back(c); };
  CToolBar& standard = frame->GetToolBar(0);
  CTqStatusBar& bar = frame->GetStatusBar();
  CPoint button(-1, -1);
  for (int x = 0; x < 200 && button.x < 0; ++x)
    if (standard.ButtonFromPoint(CPoint(x, 8)) == 57600) button = CPoint(x + 2, 8);
  ASSERT_GE(button.x, 0);
  standard.ClientToScreen(&button);
  CRect pane;
  ASSERT_TRUE(bar.GetItemRect(bar.CommandToIndex(50035), &pane));
  CPoint inPane = pane.CenterPoint();
  bar.ClientToScreen(&inPane);

  frame->SendMessage(WM_COMMAND, ID_CONTEXT_HELP, 0);
  EXPECT_TRUE(frame->IsInContextHelp());
  frame->EndContextHelp(&standard, button);
  EXPECT_FALSE(frame->IsInContextHelp());
  frame->OnContextHelp();
  frame->EndContextHelp(&bar, inPane);
  frame->OnContextHelp();
  frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(57643, MF_POPUP), 0);
  EXPECT_FALSE(frame->IsInContextHelp());
  frame->OnContextHelp();
  frame->EndContextHelp(nullptr, CPoint());  // cancelled
  // A menu command chosen in the mode: its help, not the command.
  frame->OnContextHelp();
  frame->SendMessage(WM_COMMAND, ID_SHOW_TOOLBARS, 0);
  EXPECT_FALSE(frame->IsInContextHelp());
  EXPECT_EQ((std::vector<DWORD>{0x10000 + 57600, 0x500E0, 66536 + 4, 0x10000 + ID_SHOW_TOOLBARS}), shown);
}

// An in-place edit of a condition with the focus is cancelled before the
// list's steps run.
class CEditorProbe : public ICmdEditorView {
 public:
  CTqCommand* GetPendingToolCommand() override { return nullptr; }
  std::unique_ptr<CTqCommand> ReleasePendingToolCommand() override { return nullptr; }
  void CancelInPlaceEdit() override { ++cancelled; }
  int CloseTextEditor() override { return 1; }
  void EndToolCommand() override {}
  int cancelled = 0;
};

TEST_F(MainFrameTest, TheUndoListCancelsAnOpenInPlaceEditFirst) {
  CCmdTestDoc commands;
  std::string value = "0";
  for (const char* v : {"a", "b", "c"})
    RunCommandOwned(std::make_unique<CSetValueCmd>(&commands, &value, v), commands.undo.GetCommandList());
  doc.commands = &commands;
  CEditorProbe editor;
  doc.inPlace = &editor;
  Open();
  CUndoFrame* drop = frame->GetUndoFrame();
  ASSERT_NE(nullptr, drop);
  ASSERT_TRUE(tk::ui::testing::PressDropDownArrow(frame->GetToolBar(0), kCmdEditUndo));
  ASSERT_TRUE(tk::ui::testing::PumpUntil([&] { return drop->IsWindowVisible() != FALSE; }));
  // Two steps chosen: the edit goes first, then the steps.
  drop->SendMessage(RegisterWindowMessage(kUndoListNotifyMessage), kUndoListClose | kUndoListExecute, 2);
  Pump();
  EXPECT_EQ(1, editor.cancelled);
  EXPECT_EQ("a", value);
  doc.inPlace = nullptr;
}

TEST_F(MainFrameTest, TheStatusBarsImagePanesShowTheirImageAndTheModeImageOverIt) {
  CTqStatusBar& bar = frame->GetStatusBar();
  EXPECT_EQ(8, bar.GetPaneImageCount());
  const int cpu = bar.CommandToIndex(50059), path = bar.CommandToIndex(50065);
  EXPECT_EQ(CTqStatusBar::kCpuImage, bar.GetPaneImage(cpu));
  EXPECT_EQ(CTqStatusBar::kPathImage, bar.GetPaneImage(path));
  EXPECT_FALSE(bar.IsPaneEnabled(cpu));
  EXPECT_FALSE(bar.IsPaneEnabled(path));

  // The pane drawn into a picture of 24 x 17: the image's left edge at 4,
  // its top at 1. The CPU image's face is light grey; the mode image marks
  // the bottom right corner, which the CPU image leaves clear.
  const COLORREF face = RGB(236, 236, 236), cpuFace = RGB(200, 200, 200), mark = RGB(225, 120, 30);
  const CPoint inCpu(4 + 7, 1 + 7), inCorner(4 + 15, 1 + 14);
  struct Case {
    bool enabled;
    int mode;
    COLORREF middle, corner;
  } cases[] = {
      {false, 0, face, face}, {false, 1, face, face}, {true, 0, cpuFace, face}, {true, 1, cpuFace, mark}};
  for (const Case& c : cases) {
    bar.EnablePane(cpu, c.enabled);
    bar.SetMode(c.mode);
    CImageDC dc(24, 17);
    bar.DrawImagePane(&dc, cpu, CRect(0, 0, 24, 17));
    EXPECT_EQ(c.middle, dc.GetPixel(inCpu.x, inCpu.y)) << c.enabled << c.mode;
    EXPECT_EQ(c.corner, dc.GetPixel(inCorner.x, inCorner.y)) << c.enabled << c.mode;
    EXPECT_EQ(CTqStatusBar::kCpuImage, bar.GetPaneImage(cpu));  // its own image stays
  }

  // As the user sees it: a block open, both image panes shown, the mode on.
  ASSERT_NE(nullptr, Open());
  frame->OnUpdateCmdUI();
  bar.SetPaneText(0, "Bereit");
  bar.EnablePane(path, true);
  bar.EnablePane(cpu, true);
  bar.SetMode(1);
  Pump();
  EXPECT_TRUE(SaveWindowImage(&bar, Artifact("status_bar")));
  bar.SetMode(0);
}

TEST_F(MainFrameTest, WithoutADocumentsHandlerThePanesLoseTextAndTipAndADoubleClickTogglesInsert) {
  CTqMDIChildWnd* block = Open();
  ASSERT_NE(nullptr, block);
  CTqStatusBar& bar = frame->GetStatusBar();
  const int insert = bar.CommandToIndex(50035);
  bar.SetPaneText(insert, "EINF");
  bar.SetPaneTip(insert, "Einfügemodus");
  bar.EnablePane(insert, true);
  frame->OnUpdateCmdUI();
  EXPECT_EQ("", bar.GetPaneText(insert));
  EXPECT_EQ("", bar.GetPaneTip(insert));
  EXPECT_FALSE(bar.IsPaneEnabled(insert));

  // A left double-click on the insert pane sends Insert to the focus
  // window, unless the block is read-only or online; other panes do nothing.
  KeyProbe probe;
  ASSERT_TRUE(probe.Create(block, CRect(0, 0, 20, 20), WS_CHILD | WS_VISIBLE, 4711));
  probe.SetFocus();
  Pump();
  if (CWnd::GetFocus() != &probe) GTEST_SKIP() << "the display server gives no focus";
  for (const auto& [readOnly, index, keys] :
       {std::tuple{false, insert, std::size_t{1}}, {true, insert, std::size_t{0}}, {false, bar.CommandToIndex(50046), std::size_t{0}}}) {
    doc.readOnly = readOnly;
    probe.keys.clear();
    EXPECT_EQ(1, frame->SendMessage(kStatusPaneNotify + 5, MAKEWPARAM(0, index), 0));
    MSG m;
    while (tk::ui::ThreadQueue().Peek(m)) tk::ui::CMessageQueue::Dispatch(m);
    EXPECT_EQ(std::vector<WPARAM>(keys, VK_INSERT), probe.keys) << readOnly << index;
  }
  probe.DestroyWindow();
}

TEST_F(MainFrameTest, TheOnlinePanesShowTheStatusDisplayAndADoubleClickAsksForTheCpuMode) {
  CTqMDIChildWnd* block = Open();
  ASSERT_NE(nullptr, block);
  CTqStatusBar& bar = frame->GetStatusBar();
  const int state = bar.CommandToIndex(50058), image = bar.CommandToIndex(50059),
            mode = bar.CommandToIndex(50062), path = bar.CommandToIndex(50065),
            error = bar.CommandToIndex(57347), user = bar.CommandToIndex(57350);
  CDocPaneFacts facts;
  doc.facts = facts;
  frame->OnUpdateCmdUI();
  for (int pane : {state, image, mode, path}) EXPECT_FALSE(bar.IsPaneEnabled(pane)) << bar.GetItemID(pane);
  EXPECT_EQ(" ", bar.GetPaneText(user));
  EXPECT_EQ("", bar.GetPaneText(error));

  // The display runs and the sequencer reports an error.
  facts.statusDisplayOn = facts.cpuLink = true;
  facts.onlinePath = 1;
  facts.errorWord = 1;
  doc.facts = facts;
  frame->OnUpdateCmdUI();
  for (int pane : {state, image, mode, path}) EXPECT_TRUE(bar.IsPaneEnabled(pane)) << bar.GetItemID(pane);
  EXPECT_EQ("FEHLER", bar.GetPaneText(error));
  COLORREF text = 0, background = 0;
  ASSERT_TRUE(bar.GetPaneColors(error, &text, &background));
  EXPECT_EQ(RGB(255, 0, 0), background);
  EXPECT_EQ(tk::resources::AppResources().LoadString(50063).value_or("?"), bar.GetPaneTip(path));
  EXPECT_EQ(0, bar.GetMode());

  // The wheel turns a step with every answer while the online mode is on.
  auto litPixels = [&] {
    CImageDC dc(40, 20);
    bar.DrawStatePane(&dc, state, CRect(0, 0, 40, 20));
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) n += dc.GetPixel(x, y) == RGB(0, 160, 0) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(0, litPixels());
  bar.SetState(1);
  const int frame0 = bar.AnimationFrame();
  bar.RefreshPane50058();
  EXPECT_EQ(frame0 + 1, bar.AnimationFrame());
  EXPECT_LT(0, litPixels());
  bar.SetPaneText(0, "Bereit");
  Pump();
  EXPECT_TRUE(SaveWindowImage(&bar, Artifact("status_online")));
  bar.SetState(0);
  bar.RefreshPane50058();
  EXPECT_EQ(frame0 + 1, bar.AnimationFrame());

  // The debug display: the statistics in the CPU state pane, which grows to show them.
  facts.statistics = "2job 40/41req 40/40res 12/13var";
  doc.facts = facts;
  frame->OnUpdateCmdUI();
  EXPECT_EQ(facts.statistics, bar.GetPaneText(state));
  EXPECT_LT(150, bar.GetPaneWidth(state));

  // A double-click on a CPU state pane asks for the CPU mode, only with a CPU link.
  struct CommandProbe : CWnd::IWindowHook {
    std::vector<WPARAM> commands;
    BOOL OnHookedMessage(CWnd*, UINT message, WPARAM wParam, LPARAM, LRESULT*) override {
      if (message == WM_COMMAND) commands.push_back(wParam);
      return FALSE;
    }
  } probe;
  frame->AddWindowHook(&probe);
  for (const auto& [link, pane, sent] :
       {std::tuple{true, state, true}, {true, image, true}, {true, path, false}, {false, state, false}}) {
    facts.cpuLink = link;
    doc.facts = facts;
    probe.commands.clear();
    EXPECT_EQ(1, frame->SendMessage(kStatusPaneNotify + 5, MAKEWPARAM(0, pane), 0));
    EXPECT_EQ(sent ? std::vector<WPARAM>{32803} : std::vector<WPARAM>{}, probe.commands) << link << pane;
  }
  frame->RemoveWindowHook(&probe);
}

TEST_F(MainFrameTest, HostMessagesHaveTheirEffects) {
  char buffer[32];
  const UINT caption = RegisterWindowMessage("AUT_CAPTIONTEXT");
  EXPECT_EQ(15, frame->SendMessage(caption, 5, reinterpret_cast<LPARAM>(buffer)));
  EXPECT_STREQ("Doc;", buffer);
  EXPECT_EQ(0, frame->SendMessage(RegisterWindowMessage("AUT_ONLINE")));
  EXPECT_EQ(kMainFrameWindowFlags, frame->SendMessage(RegisterWindowMessage("AUT_WINFLAG")));

  CTqMDIChildWnd* first = Open();
  CTqMDIChildWnd* second = frame->OpenBlockWindow(doc, nullptr, kViewOverview);
  Pump();
  EXPECT_EQ(22, frame->SendMessage(caption, sizeof buffer, reinterpret_cast<LPARAM>(buffer)));
  EXPECT_STREQ(
      "FB5;\xC3\x9C"
      "bersicht;Plant;2",
      buffer);
  doc.statusOn = true;
  EXPECT_EQ(1, frame->SendMessage(RegisterWindowMessage("AUT_ONLINE")));
  frame->SendMessage(caption, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
  EXPECT_EQ('@', buffer[0]);
  EXPECT_EQ(22, second->SendMessage(caption, sizeof buffer, reinterpret_cast<LPARAM>(buffer)));  // no "@"
  EXPECT_EQ(1, first->GetWindowNumber());

  // Progress, idle text (bounded), and the interface protocol of the active document.
  EXPECT_EQ(1, frame->SendMessage(WM_USER, 1, 10));
  frame->SendMessage(WM_USER, 2, 3);
  frame->SendMessage(WM_USER, 3, 0);
  frame->SendMessage(WM_USER, 3, 0);
  EXPECT_EQ(6, frame->ProgressPos());
  EXPECT_EQ(6, frame->GetStatusBar().GetProgress());
  // A progress run with a text: the message pane alone, the indicator 150
  // pixels wide after the text; afterwards the panes come back.
  frame->ShowProgressText("Übersetze FB5");
  Pump();
  EXPECT_TRUE(frame->GetStatusBar().IsFullWidth());
  EXPECT_EQ("Übersetze FB5", frame->GetStatusBar().GetPaneText(0));
  const CRect gauge = frame->GetStatusBar().GetProgressRect();
  EXPECT_EQ(150, gauge.Width());
  EXPECT_GT(gauge.left, 60);
  EXPECT_TRUE(SaveWindowImage(&frame->GetStatusBar(), Artifact("progress_text")));
  frame->SendMessage(WM_SETMESSAGESTRING, 57600, 0);  // no prompt meanwhile
  EXPECT_EQ("Übersetze FB5", frame->GetStatusBar().GetPaneText(0));
  frame->ShowProgressText("");
  EXPECT_FALSE(frame->GetStatusBar().IsFullWidth());
  EXPECT_TRUE(frame->GetStatusBar().GetProgressRect().IsRectEmpty());
  EXPECT_EQ("", frame->GetStatusBar().GetPaneText(0));
  frame->SendMessage(WM_USER, 4, reinterpret_cast<LPARAM>("Übersetze"));
  EXPECT_EQ("Übersetze", frame->GetIdleText());
  std::vector<char> unterminated(300, 'x');
  frame->SendMessage(WM_USER, 4, reinterpret_cast<LPARAM>(unterminated.data()));
  EXPECT_EQ("???", frame->GetIdleText());
  // The chart model's idle text by string id, and its active chart view.
  frame->SetIdleText(50263, nullptr);
  EXPECT_EQ("Ganze Seite", frame->GetIdleText());
  {
    CSingleView view;
    CTqView::SetActiveTqView(&view);
    EXPECT_EQ(&view, frame->GetActiveTqView());
  }
  EXPECT_EQ(nullptr, frame->GetActiveTqView());
  for (WPARAM what : {5, 6, 7, 8}) EXPECT_EQ(1, frame->SendMessage(WM_USER, what, 2));
  EXPECT_EQ((std::vector<int>{502, 602, 702, 802}), doc.host);
  EXPECT_EQ(1, frame->SendMessage(WM_USER, 42, 0));
}

TEST_F(MainFrameTest, ViewsSwitchInPlaceAndALayoutComesBackTheSame) {
  CTqMDIChildWnd* block = Open(nullptr, kViewOverview);
  ASSERT_NE(nullptr, block);
  block->SendMessage(WM_COMMAND, ID_VIEW_SINGLE_CHAIN, 0);
  EXPECT_EQ(kViewSingleChain, block->GetMainViewKind());
  block->SendMessage(WM_COMMAND, ID_VIEW_SINGLE_CHAIN, 0);
  EXPECT_EQ(kViewOverview, block->GetMainViewKind());
  EXPECT_FALSE(block->IsSingleChainMode());
  block->SendMessage(WM_COMMAND, ID_VIEW_STEP_DETAIL, 0);
  EXPECT_EQ(kViewStepDetail, block->GetMainViewKind());
  EXPECT_EQ(kViewStepDetail, block->GoToPosition(11)->GetViewKind());  // shown where it is
  block->SetMainView(kViewOverview);
  EXPECT_EQ(kViewSingleChain, block->GoToPosition(11)->GetViewKind());
  EXPECT_EQ(kViewStepDetail, block->GoToPosition(6)->GetViewKind());
  EXPECT_EQ(kViewPermanent, block->GoToPosition(17)->GetViewKind());
  EXPECT_EQ(kViewInterface, block->CreateTextView(kViewInterface)->GetViewKind());
  EXPECT_EQ(nullptr, block->CreateTextView(kViewPermanent));
  block->SetMainView(kViewPermanent);

  // The zoom box zooms the active chart view and remembers the former zoom.
  CComboBox* zoom = frame->GetViewToolBar().GetZoomCombo();
  zoom->SetCurSel(7);  // 60 %
  frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_ZOOM_COMBO, CBN_SELCHANGE), 0);
  EXPECT_EQ(60, block->GetMainView()->GetZoom());
  EXPECT_EQ(100, frame->PreviousZoom());
  zoom->SetCurSel(12);  // previous zoom
  frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_ZOOM_COMBO, CBN_SELCHANGE), 0);
  EXPECT_EQ(100, block->GetMainView()->GetZoom());
  EXPECT_EQ(60, frame->PreviousZoom());
  zoom->SetCurSel(13);  // automatic fit
  frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_ZOOM_COMBO, CBN_SELCHANGE), 0);
  EXPECT_TRUE(block->GetMainView()->IsAutoFit());
  // Typed into the box's edit field: Enter or Tab released zooms, a text
  // that is no number stays, Escape writes the view's zoom back.
  CWnd* field = zoom->GetEditField();
  ASSERT_NE(nullptr, field);
  zoom->SetText(" 80 %");
  field->SendMessage(WM_KEYUP, VK_RETURN, 0);
  EXPECT_EQ(80, block->GetMainView()->GetZoom());
  EXPECT_FALSE(block->GetMainView()->IsAutoFit());
  EXPECT_EQ(" 80%", zoom->GetText());
  zoom->SetText("90");
  field->SendMessage(WM_KEYUP, VK_TAB, 0);
  EXPECT_EQ(90, block->GetMainView()->GetZoom());
  zoom->SetText("abc");
  field->SendMessage(WM_KEYUP, VK_TAB, 0);
  EXPECT_EQ("abc", zoom->GetText());
  EXPECT_EQ(90, block->GetMainView()->GetZoom());
  field->SendMessage(WM_KEYUP, VK_ESCAPE, 0);
  EXPECT_EQ(" 90%", zoom->GetText());
  zoom->SetCurSel(13);
  frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_ZOOM_COMBO, CBN_SELCHANGE), 0);
  Pump();
  EXPECT_TRUE(SaveWindowImage(frame.get(), Artifact("permanent_view")));

  const CBlockWindowState state = block->GetState();
  frame->DestroyBlockWindows(doc);
  Pump();
  CTqMDIChildWnd* again = Open(&state);
  ASSERT_NE(nullptr, again);
  const CBlockWindowState restored = again->GetState();
  EXPECT_EQ(state.mainView, restored.mainView);
  EXPECT_EQ(kViewPermanent, again->GetMainViewKind());
  EXPECT_TRUE(again->GetMainView()->IsAutoFit());

  // A record that names no view kind gives the default view.
  CBlockWindowState broken = state;
  broken.mainView[0] = 77;
  CTqMDIChildWnd* fallback = Open(&broken, kViewOverview);
  ASSERT_NE(nullptr, fallback);
  EXPECT_EQ(kViewOverview, fallback->GetMainViewKind());
}

TEST_F(MainFrameTest, ScriptedKeysCycleTheOutputBarsTabsAndTheActivationList) {
  Open();
  CErrorBar* bar = frame->GetOutputBar();
  bar->ShowBar(1);
  frame->RecalcLayout();
  Pump();
  CErrorView* view = bar->MessageView();
  ASSERT_NE(nullptr, view);
  bar->SelectTab(4);
  EXPECT_EQ(4, bar->GetCurrentTab());
  Pump();
  // Page Down without Ctrl is the view's own key.
  MSG pageDown{view->m_hWnd, WM_KEYDOWN, VK_NEXT, 1};
  EXPECT_FALSE(bar->PreTranslateMessage(&pageDown));
  EXPECT_EQ(4, bar->GetCurrentTab());
  EXPECT_TRUE(SaveWindowImage(frame.get(), Artifact("output_bar")));

  // The view toolbar is hidden: from the frame the output bar is next, and back.
  frame->ShowControlBar(&frame->GetViewToolBar(), FALSE);
  Pump();
  EXPECT_EQ(3u, frame->ActivationList().Count());
  EXPECT_TRUE(frame->ActivationList().ActivateNext(frame->ActivationClient()));
  EXPECT_TRUE(frame->ActivationList().ActivatePrev(bar->ActivationClient()));
}

TEST_F(MainFrameTest, ThePaletteHidesOnEscapeOnlyWhileUnpinned) {
  Open();
  CTqToolbarFrame* palette = frame->GetViewToolBar().GetPopupFrame();
  ASSERT_NE(nullptr, palette);
  palette->ShowAt(CRect(100, 100, 123, 122), 0);
  EXPECT_TRUE(tk::ui::testing::PumpUntil([&] { return palette->IsWindowVisible() != FALSE; }));
  CRect placed;
  palette->GetWindowRect(&placed);
  EXPECT_EQ(CPoint(100, 122), placed.TopLeft());  // below the button
  MSG escape{palette->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 1};
  EXPECT_TRUE(palette->PreTranslateMessage(&escape));
  Pump();
  EXPECT_FALSE(palette->IsWindowVisible());

  // Torn off: moved away from where it opened, it is pinned and stays.
  palette->ShowAt(CRect(100, 100, 123, 122), 0);
  palette->SetWindowPos(300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_TRUE(tk::ui::testing::PumpUntil([&] { return palette->IsPinned(); }));
  EXPECT_TRUE(palette->PreTranslateMessage(&escape));
  palette->SetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // on top for the picture
  const DWORD shown = GetTickCount();                          // the display server maps it when it does
  tk::ui::testing::PumpUntil([&] { return GetTickCount() - shown > 500; });
  EXPECT_TRUE(palette->IsWindowVisible());
  EXPECT_TRUE(SaveWindowImage(palette, Artifact("palette")));
  palette->ShowWindow(SW_HIDE);
}

// The undo and redo buttons' arrows open the list of the steps; the steps
// from the first to the one chosen run, by keys or by dragging the mouse.
// The keys go to the list as its messages: a key through the display would
// first have to move the focus into the list, which takes the list's
// activation away.
TEST_F(MainFrameTest, TheUndoAndRedoArrowsListTheStepsAndRunAsManyAsChosen) {
  CCmdTestDoc commands;
  std::string value = "0";
  for (const char* v : {"a", "b", "c", "d"})
    RunCommandOwned(std::make_unique<CSetValueCmd>(&commands, &value, v), commands.undo.GetCommandList());
  doc.commands = &commands;
  Open();
  CTqToolBar& standard = frame->GetToolBar(0);
  CUndoFrame* drop = frame->GetUndoFrame();
  ASSERT_NE(nullptr, drop);
  CUndoListBox& box = drop->GetListBox();
  auto texts = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < box.GetCount(); ++i) out.push_back(box.GetText(i));
    return out;
  };
  auto key = [&](UINT vk) {
    box.SendMessage(WM_KEYDOWN, vk, 1);
    box.SendMessage(WM_KEYUP, vk, 1);
    Pump();
  };

  ASSERT_TRUE(tk::ui::testing::PressDropDownArrow(standard, kCmdEditUndo));
  ASSERT_TRUE(tk::ui::testing::PumpUntil([&] { return drop->IsWindowVisible() != FALSE; }));
  EXPECT_EQ(kCmdEditUndo, drop->GetCommandId());
  EXPECT_EQ((std::vector<std::string>{"set d", "set c", "set b", "set a"}), texts());
  CRect dropRect, bar;
  drop->GetWindowRect(&dropRect);
  standard.GetWindowRect(&bar);
  EXPECT_LE(dropRect.top, bar.bottom + 2) << "the list opens at the button";
  // With the focus the first step is chosen; Down twice: three steps.
  tk::ui::testing::PumpUntil([&] { return box.ChosenCount() == 1; });
  EXPECT_EQ(1, box.ChosenCount());
  key(VK_DOWN);
  key(VK_DOWN);
  tk::ui::testing::PumpUntil([&] { return box.ChosenCount() == 3; });
  EXPECT_EQ(3, box.ChosenCount());
  EXPECT_TRUE(box.GetSel(2) && !box.GetSel(3));
  EXPECT_TRUE(SaveWindowImage(drop, Artifact("undo_list")));
  key(VK_RETURN);
  tk::ui::testing::PumpUntil([&] { return value == "a"; });
  EXPECT_EQ("a", value) << "three steps undone";
  EXPECT_FALSE(drop->IsWindowVisible());

  // The redo list, oldest undone step first; dragged over two entries.
  ASSERT_TRUE(tk::ui::testing::PressDropDownArrow(standard, kCmdEditRedo));
  ASSERT_TRUE(tk::ui::testing::PumpUntil([&] { return drop->IsWindowVisible() != FALSE; }));
  EXPECT_EQ((std::vector<std::string>{"set b", "set c", "set d"}), texts());
  auto itemPoint = [&](int item) {
    for (int y = 0; y < 200; ++y)
      if (box.ItemFromPoint(CPoint(10, y)) == item) return CPoint(10, y + 2);
    return CPoint(-1, -1);
  };
  const CPoint first = itemPoint(0), second = itemPoint(1);
  ASSERT_GE(second.y, 0);
  box.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first.x, first.y));
  box.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(second.x, second.y));
  EXPECT_EQ(2, box.ChosenCount());
  box.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(second.x, second.y));
  Pump();
  EXPECT_EQ("c", value) << "two steps redone";
  EXPECT_FALSE(drop->IsWindowVisible());

  // Escape closes the list without a step; without a document nothing opens.
  ASSERT_TRUE(tk::ui::testing::PressDropDownArrow(standard, kCmdEditUndo));
  ASSERT_TRUE(tk::ui::testing::PumpUntil([&] { return drop->IsWindowVisible() != FALSE; }));
  key(VK_ESCAPE);
  tk::ui::testing::PumpUntil([&] { return drop->IsWindowVisible() == FALSE; });
  EXPECT_FALSE(drop->IsWindowVisible());
  EXPECT_EQ("c", value);
  doc.commands = nullptr;
  ASSERT_TRUE(tk::ui::testing::PressDropDownArrow(standard, kCmdEditUndo));
  Pump();
  EXPECT_FALSE(drop->IsWindowVisible());
}

// The interface bar of a block window: at the left in a new window, docked
// at a side by the palette's commands, shown and hidden by the view
// toolbar's button, whose image follows the side; its place, visibility and
// tab come back in a window opened with the stored state.
TEST_F(MainFrameTest, TheInterfaceBarDocksAtTheChosenSideAndComesBackWithTheLayout) {
  CTqMDIChildWnd* block = Open();
  ASSERT_NE(nullptr, block);
  CIfxBar* bar = block->GetInterfaceBar();
  ASSERT_NE(nullptr, bar);
  EXPECT_TRUE(bar->IsWindowVisible());
  EXPECT_EQ(AFX_IDW_DOCKBAR_LEFT, bar->GetDockSide());
  EXPECT_EQ(3, bar->GetTabCount());
  EXPECT_EQ("Kettenübersicht", bar->GetTabLabel(1));
  EXPECT_EQ("Übersicht: der Inhalt wird hier gezeigt, sobald diese Ansicht gebaut ist.",
            bar->GetTabEmptyText(0));
  // The third tab is the interface editor (without a document of its own here).
  ASSERT_NE(nullptr, bar->GetInterfaceView());
  EXPECT_NE(nullptr, bar->GetInterfaceView()->GetControl());
  EXPECT_EQ("", bar->GetTabEmptyText(2));
  // Ctrl+Page Down and Up cycle through the tabs, Ctrl+F4 in the bar goes nowhere.
  tk::ui::RecordKey(VK_CONTROL, true);
  MSG key{bar->GetSafeHwnd(), WM_KEYDOWN, VK_NEXT, 0};
  bar->SelectTab(2);
  EXPECT_TRUE(bar->PreTranslateMessage(&key));
  EXPECT_EQ(0, bar->GetCurrentTab());
  key.wParam = VK_PRIOR;
  EXPECT_TRUE(bar->PreTranslateMessage(&key));
  EXPECT_EQ(2, bar->GetCurrentTab());
  key.wParam = VK_F1 + 3;
  EXPECT_TRUE(bar->PreTranslateMessage(&key));
  tk::ui::RecordKey(VK_CONTROL, false);
  Pump();
  EXPECT_TRUE(block->IsWindowVisible());
  // From the interface editor 32945 passes the focus on to the main view.
  bar->SelectTab(CIfxBar::kInterfaceTab);
  Pump();
  CWnd* editor = bar->GetInterfaceView()->GetControl();
  if (CWnd::GetFocus() == editor) {  // when the display server gives the focus
    block->SendMessage(WM_COMMAND, ID_IFX_FOCUS_NEXT, 0);
    Pump();
    EXPECT_EQ(CWnd::GetFocus(), block->GetMainView());
  }
  bar->SelectTab(0);
  CTqToolBar& viewBar = frame->GetViewToolBar();
  frame->OnUpdateCmdUI();
  EXPECT_TRUE(viewBar.IsButtonEnabled(ID_INTERFACE_BAR));
  EXPECT_EQ(12, viewBar.GetButtonImage(ID_INTERFACE_BAR)) << "the image of the left side";

  // The palette's command for the right edge reaches the active block window.
  CTqToolbarFrame* palette = viewBar.GetPopupFrame();
  ASSERT_NE(nullptr, palette);
  palette->RunCommand(32970);
  Pump();
  EXPECT_EQ(AFX_IDW_DOCKBAR_RIGHT, bar->GetDockSide());
  EXPECT_EQ(32970, block->GetInterfaceBarSide());
  frame->OnUpdateCmdUI();
  EXPECT_EQ(14, viewBar.GetButtonImage(ID_INTERFACE_BAR));
  bar->SelectTab(2);
  const DWORD docked = GetTickCount();  // the frame lays the bars out again
  tk::ui::testing::PumpUntil([&] { return GetTickCount() - docked > 400; });
  EXPECT_TRUE(SaveWindowImage(frame.get(), Artifact("interface_bar")));

  // The button hides the bar and shows it again at the same side.
  frame->SendMessage(WM_COMMAND, ID_INTERFACE_BAR, 0);
  Pump();
  EXPECT_FALSE(bar->IsWindowVisible());
  frame->SendMessage(WM_COMMAND, ID_INTERFACE_BAR, 0);
  Pump();
  EXPECT_TRUE(bar->IsWindowVisible());
  EXPECT_EQ(AFX_IDW_DOCKBAR_RIGHT, bar->GetDockSide());

  // The bottom, hidden, with the last tab: all of it in the stored state.
  block->SendMessage(WM_COMMAND, 32971, 0);
  frame->SendMessage(WM_COMMAND, ID_INTERFACE_BAR, 0);
  Pump();
  const CBlockWindowState state = block->GetState();
  const std::optional<TqSECControlBarInfoEx> record = ReadBarInfo(state.ifxBar);
  ASSERT_TRUE(record);
  EXPECT_EQ(0u, record->visible);
  EXPECT_EQ(AFX_IDW_DOCKBAR_BOTTOM, record->mruDockBarId);
  EXPECT_EQ(2u, record->selectedTab);
  CTqMDIChildWnd* again = Open(&state);
  ASSERT_NE(nullptr, again);
  CIfxBar* restored = again->GetInterfaceBar();
  EXPECT_FALSE(restored->IsWindowVisible());
  EXPECT_EQ(AFX_IDW_DOCKBAR_BOTTOM, restored->GetDockSide());
  EXPECT_EQ(2, restored->GetCurrentTab());

  // A record that does not read: the bar at the top, shown.
  CBlockWindowState cut = state;
  cut.ifxBar.resize(10);
  CTqMDIChildWnd* third = Open(&cut);
  ASSERT_NE(nullptr, third);
  EXPECT_TRUE(third->GetInterfaceBar()->IsWindowVisible());
  EXPECT_EQ(AFX_IDW_DOCKBAR_TOP, third->GetInterfaceBar()->GetDockSide());

  // Without a block window the view toolbar's button is off, and with it
  // the palette's commands.
  frame->DestroyBlockWindows(doc);
  Pump();
  frame->OnUpdateCmdUI();
  EXPECT_FALSE(viewBar.IsButtonEnabled(ID_INTERFACE_BAR));
}

// A right click on the output bar's caption offers "Allow Docking" (checked
// while the bar docks) and "Hide"; the choices act on the bar.
TEST_F(MainFrameTest, TheOutputBarsCaptionMenuHidesTheBarAndLetsItFloat) {
  Open();
  CErrorBar* bar = frame->GetOutputBar();
  ASSERT_NE(nullptr, bar);
  bar->ShowBar(1);
  frame->RecalcLayout();
  Pump();
  struct Offered {
    std::string label;
    bool checked;
  };
  std::vector<Offered> offered;
  UINT choice = CErrorBar::kCmdHideBar;
  bar->trackMenu = [&](CMenu& menu, CPoint) {
    offered.clear();
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
      const UINT id = menu.GetMenuItemID(i);
      // Asking the check mark takes it off; the menu goes after the choice.
      offered.push_back({menu.GetMenuString(id), menu.CheckMenuItem(id, MF_UNCHECKED) == MF_CHECKED});
    }
    return choice;
  };
  // The caption lies above the bar's window.
  auto rightClickCaption = [&] {
    CRect window;
    bar->GetWindowRect(&window);
    CPoint caption(window.left + 20, window.top - 6);
    frame->ScreenToClient(&caption);
    tk::ui::testing::RightClickFrame(*frame, caption);
    Pump();
  };
  rightClickCaption();
  ASSERT_EQ(2u, offered.size());
  EXPECT_EQ("Andocken erlauben", offered[0].label);
  EXPECT_TRUE(offered[0].checked);
  EXPECT_EQ("Ausblenden", offered[1].label);
  EXPECT_FALSE(offered[1].checked);
  EXPECT_FALSE(bar->IsVisible());

  // Docking not allowed: the bar floats; allowed again: it docks below.
  bar->ShowBar(1);
  Pump();
  choice = CErrorBar::kCmdAllowDocking;
  rightClickCaption();
  EXPECT_FALSE(frame->IsBarDockingAllowed(bar));
  CDockState state;
  frame->GetDockState(state);
  ASSERT_NE(nullptr, state.Find(CErrorBar::kBarId));
  EXPECT_TRUE(state.Find(CErrorBar::kBarId)->m_bFloating);
  bar->SendMessage(WM_COMMAND, CErrorBar::kCmdAllowDocking, 0);
  Pump();
  EXPECT_TRUE(frame->IsBarDockingAllowed(bar));
  frame->GetDockState(state);
  EXPECT_FALSE(state.Find(CErrorBar::kBarId)->m_bFloating);
  EXPECT_EQ(AFX_IDW_DOCKBAR_BOTTOM, state.Find(CErrorBar::kBarId)->m_nDockBarID);
}

// The host's error box, recorded.
class ErrorBoxes {
 public:
  ErrorBoxes() {
    tk::online::SetUserThread(std::this_thread::get_id());
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, AUT_ERRMODE_SHOW);
    tk::objbase::SetErrorBox([this](const tk::objbase::ErrorBox& b) {
      texts.push_back(b.text);
      return AUT_ANSWER_OK;
    });
  }
  ~ErrorBoxes() {
    tk::objbase::SetErrorBox({});
    tk::online::SetUserThread({});
  }
  std::vector<std::string> texts;
};

// A zoom dialog into which the user types a text and presses the buttons.
class CTypedZoomDialog : public CZoomDialog {
 public:
  CTypedZoomDialog(std::string typed, std::vector<UINT> buttons)
      : m_typed(std::move(typed)), m_buttons(std::move(buttons)) {}
  BOOL OnInitDialog() override {
    CZoomDialog::OnInitDialog();
    SetDlgItemText(kCombo, m_typed);
    for (UINT b : m_buttons)
      ::PostMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<int>(b), BN_CLICKED), 0);
    return TRUE;
  }

 private:
  std::string m_typed;
  std::vector<UINT> m_buttons;
};

TEST_F(MainFrameTest, TheZoomDialogKeepsABadTextAndTakesAGoodOne) {
  ErrorBoxes boxes;
  tk::ui::testing::ModalRunGuard guard;
  CTypedZoomDialog good(" 80%", {IDOK});
  EXPECT_EQ(IDOK, good.DoModal(frame.get()));
  EXPECT_EQ(" 80%", good.GetText());
  CTypedZoomDialog bad("80 %", {IDOK, IDCANCEL});
  EXPECT_EQ(IDCANCEL, bad.DoModal(frame.get()));
  EXPECT_EQ("", bad.GetText());
  EXPECT_EQ(1u, boxes.texts.size());
}

// The compile options kind shows the block's compile options over the
// pane; a document without them leaves the pane's empty state.
TEST_F(MainFrameTest, TheCompileOptionsKindShowsTheBlocksCompileOptions) {
  CTqMDIChildWnd* block = Open();
  ASSERT_NE(nullptr, block);
  CFrameView* empty = block->CreateTextView(kViewCompileOptions);
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(nullptr, empty->GetTextView());
  EXPECT_EQ(0, CTqMDIChildWnd::GetTextViewKind(empty));
  CCompilerSettings options;
  options.syncAvail = 1;
  doc.compileOptions = &options;
  block->SetMainView(kViewSingleChain);
  CFrameView* view = block->CreateTextView(kViewCompileOptions);
  ASSERT_NE(nullptr, view);
  auto* shown = dynamic_cast<CCompOptView*>(view->GetTextView());
  ASSERT_NE(nullptr, shown);
  EXPECT_EQ(kViewCompileOptions, CTqMDIChildWnd::GetTextViewKind(view));
  EXPECT_FALSE(shown->Page().OptionValues().empty());
  frame->MoveWindow(0, 0, 1000, 700);
  Pump();
  EXPECT_TRUE(SaveWindowImage(frame.get(), Artifact("compile_options")));
  // The view covers the pane.
  CRect pane, shownRect;
  view->GetWindowRect(&pane);
  shown->GetWindowRect(&shownRect);
  EXPECT_EQ(pane, shownRect);
  doc.compileOptions = nullptr;
}

// Runs `step` once the toolkit is idle: inside a modal run started after
// the post.
class CIdleStep : public CWnd {
 public:
  explicit CIdleStep(std::function<void()> step) : m_step(std::move(step)) {}
  void Post() { PostMessage(WM_APP, 0, 0); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_APP) return CWnd::WindowProc(message, wParam, lParam);
    m_step();
    return 0;
  }

 private:
  std::function<void()> m_step;
};

// Command 32813 opens the zoom dialog on the active chart view's zoom (the
// automatic fit's text while it is on); the entry chosen zooms the view and
// the zoom before becomes the previous one.
TEST_F(MainFrameTest, TheZoomCommandOpensTheDialogOnTheViewsZoom) {
  tk::ui::testing::ModalRunGuard guard;
  CTqMDIChildWnd* block = Open();
  ASSERT_NE(nullptr, block);
  std::string shown;
  std::string choose;
  auto step = tk::ui::MakeWnd<CIdleStep>([&] {
    auto* dialog = dynamic_cast<CDialog*>(tk::ui::testing::RunningModalDialog());
    if (dialog == nullptr) return;
    shown = dialog->GetDlgItemText(CZoomDialog::kCombo);
    dialog->SetDlgItemText(CZoomDialog::kCombo, choose);
    ::PostMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_TRUE(step->Create(frame.get(), CRect(0, 0, 1, 1), WS_CHILD, 1));
  struct Case {
    bool autoFit;
    const char* expectShown;
    const char* choose;
    int zoom;
  };
  for (const Case& k : {Case{false, "100%", "75%", 75}, Case{true, "", " 40%", 40}}) {
    block->GetMainView()->SetAutoFit(k.autoFit);
    const int before = block->GetMainView()->GetZoom();
    choose = k.choose;
    shown.clear();
    step->Post();
    frame->SendMessage(WM_COMMAND, ID_ZOOM_DIALOG, 0);
    EXPECT_EQ(shown, k.autoFit ? ZoomEntryText(IDS_ZOOM_AUTO_FIT) : std::string(k.expectShown));
    EXPECT_EQ(k.zoom, block->GetMainView()->GetZoom());
    EXPECT_FALSE(block->GetMainView()->IsAutoFit());
    EXPECT_EQ(before, frame->PreviousZoom());
  }
}

TEST_F(MainFrameTest, AnErrorReportOfTheHostIsShownAndAnswered) {
  ErrorBoxes boxes;
  // The answer is the report's, as a report of the same error answers.
  CTqError direct;
  direct.Log(CZoomDialog::kBadZoomText, 32967, 3, "TKR");
  const int expected = direct.Report();
  const std::vector<std::string> shownDirectly = boxes.texts;
  ASSERT_FALSE(shownDirectly.empty());
  boxes.texts.clear();
  EXPECT_EQ(expected, frame->SendMessage(WM_USER, 9, CZoomDialog::kBadZoomText));
  EXPECT_EQ(shownDirectly, boxes.texts);
}

}  // namespace main_frame_test
