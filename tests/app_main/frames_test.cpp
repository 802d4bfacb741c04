// The editor's windows as a user sees them: the editor started under the
// virtual X server, a block opened in it by the host's "edit" request, a
// view kind switched by a key, the layout stored when the editor closes and
// the same windows again when the block is opened in a new editor. Input
// comes from the display server as from a keyboard; the pictures go to
// <build>/artifacts/editor_*.png.
#include "tests/app_main/editor_screen.h"

#include <X11/keysym.h>

namespace frames_test {

// The first screen row with `count` pixels of the active colour above the
// status bar of the main window: the status bar's CPU pane, green while the
// chain runs or the display waits for its first answer, is no step. -1: none.
int ActiveStepRow(Screen& screen, Window main, int count) {
  constexpr unsigned long kActive = 0x00FF00;
  const XWindowAttributes frame = screen.Attributes(main);
  const int row = screen.FirstRowWith(kActive, count);
  return row >= frame.y + frame.height - 28 ? -1 : row;
}

TEST_F(FramesTest, ABlockOpensInABlockWindowAndItsLayoutComesBack) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(ImportLinear());
  ASSERT_EQ(0, Ovrin({"editor", "make", "Linear", "--options", dir_ + "/make.txt"}).code);
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());

  Child editor;
  const Window main = OpenBlock(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  EXPECT_TRUE(screen.Save(Artifact("block_window")));
  // With a block open the status bar shows its panes beside the message pane.
  EXPECT_TRUE(screen.SaveBottom(Artifact("status_bar"), main, 30));
  // F7: the step detail view, in place of the default single-chain view.
  screen.Focus(main);
  Settle();
  const bool typed = screen.Key(XK_F7);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("step_detail")));
  CloseEditor(screen, main, editor);
  if (!typed) GTEST_SKIP() << "the display server takes no keys from a test";

  BlockWindowLayout stored;
  ASSERT_TRUE(StoredLayout(stored));
  EXPECT_EQ(4, stored.mainView.words[0]);
  // The interface bar of a new window: at the left, shown.
  const std::optional<TqSECControlBarInfoEx> bar = ReadBarInfo(stored.ifxBar);
  ASSERT_TRUE(bar);
  EXPECT_EQ(1u, bar->visible);
  EXPECT_EQ(AFX_IDW_DOCKBAR_LEFT, bar->mruDockBarId);

  // A new editor opens the block with the same window.
  const Window again = OpenBlock(screen, editor, "editor2");
  ASSERT_NE(0u, again);
  EXPECT_TRUE(screen.Save(Artifact("reopened")));
  CloseEditor(screen, again, editor);
  BlockWindowLayout restored;
  ASSERT_TRUE(StoredLayout(restored));
  EXPECT_EQ(stored.mainView.words, restored.mainView.words);
  const std::optional<TqSECControlBarInfoEx> read = ReadBarInfo(restored.ifxBar);
  ASSERT_EQ(bar.has_value(), read.has_value());
  if (bar) {
    EXPECT_TRUE(*bar == *read);
  }
  EXPECT_EQ(stored.placement.rcNormalPosition.right - stored.placement.rcNormalPosition.left,
            restored.placement.rcNormalPosition.right - restored.placement.rcNormalPosition.left);
}

// The status display as the user reaches it: the compiled reference chart
// loaded into the project's controller, the block opened in the editor,
// the standard toolbar's status button clicked, an input set at the
// controller; the single-chain view shows the active step move (pictures
// editor_online_*.png).
TEST_F(FramesTest, TheStatusButtonShowsTheActiveStepMoveInTheBlockWindow) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  OnlineEditor online;
  ASSERT_NO_FATAL_FAILURE(StartOnlineEditor(screen, online));
  Child& editor = online.editor;
  const Window main = online.main;
  const std::optional<std::pair<int, int>>& button = online.button;
  EXPECT_TRUE(screen.Save(Artifact("online_offline")));
  ASSERT_TRUE(button) << "the status button is not shown (or not enabled)";
  // The active step is filled in the active colour (a row of it across the
  // step's box); offline nothing is.
  constexpr unsigned long kActive = 0x00FF00;
  constexpr int kBoxRow = 60;
  EXPECT_EQ(-1, screen.FirstRowWith(kActive, kBoxRow));
  auto activeRowOnceNot = [&](int before) {
    int row = -1;
    for (int i = 0; i < 300 && (row < 0 || row == before); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      row = ActiveStepRow(screen, main, kBoxRow);
    }
    return row;
  };
  ASSERT_TRUE(screen.Click(button->first + 8, button->second + 7)) << "no mouse from a test";
  const int start = activeRowOnceNot(-1);
  EXPECT_TRUE(screen.Save(Artifact("online_start")));
  ASSERT_LT(0, start) << "the status display shows no active step";
  // The first transition fires: the next step down the chain is active.
  const Result set = Ovrin({"plc", "set", "E0.0=1"}, "plc_set");
  EXPECT_EQ(0, set.code) << set.err;
  const int fill = activeRowOnceNot(start);
  EXPECT_TRUE(screen.Save(Artifact("online_fill")));
  EXPECT_GT(fill, start + kBoxRow) << "the active step did not move down";
  // Off again: the chart is drawn offline.
  ASSERT_TRUE(screen.Click(button->first + 8, button->second + 7));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("online_off")));
  EXPECT_EQ(-1, screen.FirstRowWith(kActive, kBoxRow));
  // On once more in the same editor: the active step shows again.
  ASSERT_TRUE(screen.Click(button->first + 8, button->second + 7));
  const int again = activeRowOnceNot(-1);
  EXPECT_TRUE(screen.Save(Artifact("online_again")));
  EXPECT_EQ(fill, again) << "the second start shows no active step";
  EXPECT_TRUE(screen.SaveBottom(Artifact("online_status_bar"), main, 28));

  const std::size_t at = online.started.out.find("controller ");
  ASSERT_NE(std::string::npos, at) << online.started.out;
  const pid_t plc = static_cast<pid_t>(std::stol(online.started.out.substr(at + 11)));
  ASSERT_LT(0, plc);
  // The controller stopped: the editor's window goes on answering while the
  // display waits for the controller (a window held by it would wait as
  // long as the controller stands; the bound leaves room for a loaded
  // machine, where starting the asking program alone takes seconds).
  ASSERT_EQ(0, ::kill(plc, SIGSTOP));
  for (int i = 0; i < 3; ++i) {
    const auto asked = std::chrono::steady_clock::now();
    const Result hwnd = Ovrin({"editor", "--hwnd"}, "hwnd_stopped");
    EXPECT_EQ(0, hwnd.code) << hwnd.err;
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(15)) << "the window was held";
  }
  ASSERT_EQ(0, ::kill(plc, SIGCONT));
  // The controller dies: the editor tells the user once and shows the
  // chart offline; it goes on answering.
  ASSERT_EQ(0, ::kill(plc, SIGKILL));
  int row = again, told = 0;
  for (int i = 0; i < 100 && (row >= 0 || told == 0); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (screen.FindTopLevelNamed("Online-Status") != 0 &&
        AnswerBox(screen, "Online-Status", XK_Return, told == 0 ? "online_lost_box" : ""))
      ++told;
    row = screen.FirstRowWith(kActive, kBoxRow);
  }
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("online_lost")));
  EXPECT_EQ(-1, row) << "the chart still shows the controller's states";
  told += CloseAnsweringBoxes(screen, main, editor, {"Online-Status"});
  EXPECT_EQ(1, told) << "the lost connection is told in a box once";
  const std::string err = app_main_fixture::ReadFile(editor.err);
  const std::string kLostMessage = "Die Verbindung zur Steuerung ist abgebrochen.";
  EXPECT_NE(std::string::npos, err.find(kLostMessage)) << err;
  EXPECT_EQ(err.find(kLostMessage), err.rfind(kLostMessage)) << "told more than once: " << err;
}

// Following the active step as the user switches it on (the view menu's
// last item) while the status display runs: the sequencer has moved down
// the chain to a step below the visible part of the block window; the
// view scrolls to it and selects it (pictures editor_follow_*.png).
TEST_F(FramesTest, FollowingScrollsTheBlockWindowToTheActiveStep) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  OnlineEditor online;
  ASSERT_NO_FATAL_FAILURE(StartOnlineEditor(screen, online));
  const std::optional<std::pair<int, int>> button = online.button;
  ASSERT_TRUE(button) << "the status button is not shown (or not enabled)";
  constexpr unsigned long kActive = 0x00FF00;
  constexpr int kBoxRow = 60;
  // The first row of an active step's box (-1: none in view) once it is
  // what the case waits for, waiting up to five seconds. The start waits
  // for the display's first answer (the status bar's green pane while it
  // waits is no step): the chain must not move on before the display shows
  // it, or the display's jump to the first active step would move the view
  // before following is switched on.
  auto activeRowWhen = [&](const std::function<bool(int)>& wanted) {
    int row = -1;
    for (int i = 0; i < 300; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      row = ActiveStepRow(screen, online.main, kBoxRow);
      if (wanted(row)) break;
    }
    return row;
  };
  auto shown = [](int row) { return row >= 0; };
  const bool clicked = screen.Click(button->first + 8, button->second + 7);
  if (!clicked) {
    CloseEditor(screen, online.main, online.editor);
    GTEST_SKIP() << "the display server takes no input from a test";
  }
  const int start = activeRowWhen(shown);
  EXPECT_TRUE(screen.Save(Artifact("follow_start")));
  ASSERT_LT(0, start) << "the status display shows no active step";
  // Without following, the sequencer runs down to the last step, out of
  // sight: no active step is in view.
  const Result set = Ovrin({"plc", "set", "E0.0=1", "E0.1=1", "E0.2=1"}, "plc_set");
  EXPECT_EQ(0, set.code) << set.err;
  EXPECT_EQ(-1, activeRowWhen([](int row) { return row < 0; })) << "the last step is in view already";
  EXPECT_TRUE(screen.Save(Artifact("follow_out_of_sight")));
  // Following on through the view menu.
  screen.Focus(online.main);
  Settle();
  screen.KeyWith(XK_Alt_L, XK_a);
  Settle();
  screen.Key(XK_End);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("follow_menu")));
  screen.Key(XK_Return);
  // The view scrolls to the active step (after the follow delay): an
  // active step shows, not where the first one was (a step the sequencer
  // passes at the top of the chain does not count).
  const int followed = activeRowWhen([start](int row) { return row >= 0 && row != start; });
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("follow_scrolled")));
  EXPECT_LT(0, followed) << "the view did not follow the active step\n"
                         << app_main_fixture::ReadFile(online.editor.err);
  // The step followed is selected: with the display off its box shows the
  // selection's fill instead of the plain white.
  const int column = screen.FirstColumnWith(kActive, followed + 20);
  ASSERT_LE(0, column);
  ASSERT_TRUE(screen.Click(button->first + 8, button->second + 7));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("follow_selected")));
  const unsigned long fill = screen.PixelAt(column + 20, followed + 20);
  EXPECT_NE(0xFFFFFFu, fill) << "the step followed is not selected";
  EXPECT_NE(kActive, fill) << "the display is still on";
  // On again and over to the step detail view (F7), which shows the step
  // followed and selected: the new view asks for what it shows and the
  // display goes on in it; the sequencer back at the first step shows
  // there, the view following it.
  ASSERT_TRUE(screen.Click(button->first + 8, button->second + 7));
  EXPECT_LT(0, activeRowWhen(shown));
  screen.Key(XK_F7);
  Settle();
  // The step detail view shows the step followed, active (its status comes
  // with the view's first answer).
  EXPECT_LT(0, activeRowWhen(shown)) << "the step detail view shows the followed step without its status";
  EXPECT_TRUE(screen.Save(Artifact("follow_detail_followed")));
  // The step detail view shows every step at the same place: it has
  // followed once an active step's box there shows another step than the
  // picture `before` (a box it passes shows active only when its step is).
  auto followedFrom = [&](const std::string& before, const std::string& now) {
    for (int i = 0; i < 300; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const int row = ActiveStepRow(screen, online.main, kBoxRow);
      const int column = row < 0 ? -1 : screen.FirstColumnWith(kActive, row + 20);
      if (column < 0 || !screen.Save(now)) continue;
      if (Differing(before, now, column, row, 100, 60) > 20) return row;
    }
    return -1;
  };
  const Result back = Ovrin({"plc", "set", "E0.0=0", "E0.3=1"}, "plc_back");
  EXPECT_EQ(0, back.code) << back.err;
  // The last step goes off; the view follows to the first step after its
  // delay.
  const int detail = followedFrom(Artifact("follow_detail_followed"), Artifact("follow_detail"));
  EXPECT_LT(0, detail) << "the step detail view did not follow to the first step";
  // Down the chain once more: the step detail view follows to the last step
  // and asks for that step's status.
  const Result again = Ovrin({"plc", "set", "E0.3=0", "E0.0=1"}, "plc_again");
  EXPECT_EQ(0, again.code) << again.err;
  const int drain = followedFrom(Artifact("follow_detail"), Artifact("follow_detail_last"));
  EXPECT_LT(0, drain) << "the step detail view did not follow to the last step";
  CloseEditor(screen, online.main, online.editor);
}

// The chart view as the user works it: a double click on a step opens the
// step detail view on that step; the right button on empty space opens the
// view's menu (pictures editor_double_click_detail, editor_context_menu).
TEST_F(FramesTest, ADoubleClickOnAStepOpensItsDetailAndTheRightButtonItsMenu) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The single-chain view of the linear chart at 100 %: step S2 below S1,
  // empty space right of the action tables.
  const int s2x = at.x + 423, s2y = at.y + 426, emptyX = at.x + 960, emptyY = at.y + 480;
  const bool clicked = screen.Click(s2x, s2y, 1, 2);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("double_click_detail")));
  // The right button on empty space: the menu of an empty selection.
  screen.Click(emptyX, emptyY, 1);
  Settle();
  screen.Click(emptyX, emptyY, 3);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("context_menu")));
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  BlockWindowLayout stored;
  ASSERT_TRUE(StoredLayout(stored));
  EXPECT_EQ(4, stored.mainView.words[0]);
}

// The view kinds as the user switches them, on the reference chart with
// permanent lists: the single-chain view, the permanent view moved through
// its lists by the arrow keys (Down from the last entry of the list at the
// begin brings the list at the end), the step detail view and the
// overview. Pictures editor_kinds_*.png.
TEST_F(FramesTest, TheViewKindsShowTheirPartOfTheBlockAndTheArrowsCrossThePermanentLists) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  Window main = OpenPermanentSource(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  const XWindowAttributes at = screen.Attributes(main);
  // The chart area of the block window.
  auto chart = [&] { return screen.DarkPixels(at.x + 290, at.y + 110, 700, 440); };
  // Each picture is waited for: a switch builds the pane anew.
  const auto changed = [&](int from) {
    // A picture other than before, and the same once more (the pane is
    // made anew in between).
    int now = chart(), last = -1;
    for (int i = 0; i < 40 && (now == from || now == 0 || now != last); ++i) {
      Settle();
      last = now;
      now = chart();
    }
    return now;
  };
  EXPECT_TRUE(screen.Save(Artifact("kinds_single")));
  const int single = chart();
  const bool typed = screen.Key(XK_F8);
  const int begin = changed(single);
  EXPECT_TRUE(screen.Save(Artifact("kinds_permanent_begin")));
  // The list at the begin clicked on its title; Down leads on from
  // the list to the list at the end.
  screen.Click(at.x + 397, at.y + 150);
  const int list = changed(begin);
  EXPECT_TRUE(screen.Save(Artifact("kinds_permanent_list")));
  screen.Key(XK_Down);
  const int end = changed(list);
  EXPECT_TRUE(screen.Save(Artifact("kinds_permanent_end")));
  // The first entry there has the focus, its condition control the keys:
  // the list's title clicked, Up leads on to the list at the begin.
  screen.Click(at.x + 397, at.y + 150);
  const int endList = changed(end);
  screen.Key(XK_Up);
  const int back = changed(endList);
  EXPECT_TRUE(screen.Save(Artifact("kinds_permanent_back")));
  screen.Key(XK_F7);
  const int detail = changed(back);
  EXPECT_TRUE(screen.Save(Artifact("kinds_step_detail")));
  // F6 takes the chain view's flag away: the overview.
  screen.Key(XK_F6);
  const int overview = changed(detail);
  EXPECT_TRUE(screen.Save(Artifact("kinds_overview")));
  CloseEditor(screen, main, editor);
  if (!typed) GTEST_SKIP() << "the display server takes no keys from a test";
  EXPECT_NE(begin, single);
  EXPECT_NE(list, begin);
  EXPECT_NE(end, list);
  EXPECT_NE(endList, end);
  EXPECT_NE(back, endList);
  EXPECT_NE(detail, single);
  EXPECT_NE(overview, detail);
}

// Help as the user asks for it: F1 in the bare main window (no block
// window has the keys), then with a block open Shift+F1 and a click on the
// standard toolbar's status button; the help window shows each topic. The
// block's status panes are in the picture editor_status_panes.png.
TEST_F(FramesTest, F1AndContextHelpReachTheHelpViewerFromTheKeyboard) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor = StartEditor("editor1");
  const Window bare = WaitForWindow(screen, "Z9-TAKRO");
  ASSERT_NE(0u, bare);
  Settle();
  screen.Focus(bare);
  Settle();
  const bool typed = screen.Key(XK_F1);
  Settle();
  const Window index = screen.FindTopLevel("Z9-Takro Hilfe - Z9-Takro");
  const Result edit = Ovrin({"editor", "edit", "FB1"}, "editor1_edit");
  EXPECT_EQ(0, edit.code) << edit.err;
  Settle();
  EXPECT_TRUE(screen.SaveBottom(Artifact("status_panes"), bare, 30));
  cairo_surface_t* icon = ToolbarImage("toolbar187.png", 12);
  const std::optional<std::pair<int, int>> button = screen.Locate(icon);
  cairo_surface_destroy(icon);
  // The file menu opened from the keyboard: the prompt of its highlighted
  // item in the message pane (the left of the status bar), which was empty.
  const XWindowAttributes at = screen.Attributes(bare);
  screen.Focus(bare);
  Settle();
  const int empty = screen.DarkPixels(at.x, at.y + at.height - 20, 200, 20);
  screen.KeyWith(XK_Alt_L, XK_d);
  Settle();
  screen.Key(XK_Down);
  Settle();
  screen.Key(XK_Up);  // "Alle Bausteine schließen"
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("menu_prompt")));
  const int prompt = screen.DarkPixels(at.x, at.y + at.height - 20, 200, 20);
  screen.Key(XK_Escape);
  screen.Key(XK_Escape);
  Settle();
  EXPECT_GT(prompt, empty + 20) << "no prompt in the message pane";
  screen.Focus(bare);
  Settle();
  screen.KeyWith(XK_Shift_L, XK_F1);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("context_help")));
  bool clicked = false;
  if (button) clicked = screen.Click(button->first + 8, button->second + 7);
  Settle();
  const Window buttonTopic = screen.FindTopLevel("Z9-Takro Hilfe - Statusanzeige");
  screen.Close(bare);
  const Result ended = Collect(editor);
  EXPECT_EQ(0, ended.code) << ended.err;
  if (!typed) GTEST_SKIP() << "the display server takes no keys from a test";
  // The help window shows the index, then the button's topic (context
  // 0x18027); it went with the main window.
  EXPECT_NE(0u, index) << ended.err;
  EXPECT_EQ(std::string::npos, ended.err.find("help:")) << ended.err;
  ASSERT_TRUE(button) << "the status button is not shown";
  if (clicked) {
    EXPECT_NE(0u, buttonTopic) << ended.err;
  }
}

// The file menu's last item, "Beenden", ends the program as the close box does.
TEST_F(FramesTest, TheFileMenusExitEndsTheProgram) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(ImportLinear());
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor = StartEditor("editor1");
  const Window bare = WaitForWindow(screen, "Z9-TAKRO");
  ASSERT_NE(0u, bare);
  Settle();
  screen.Focus(bare);
  Settle();
  const bool typed = screen.KeyWith(XK_Alt_L, XK_d);
  Settle();
  screen.Key(XK_End);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("file_menu_exit")));
  screen.Key(XK_Return);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    ended = waitpid(editor.pid, &status, WNOHANG) == editor.pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    screen.Close(bare);
    Collect(editor);
  }
  if (!typed) GTEST_SKIP() << "the display server takes no keys from a test";
  ASSERT_TRUE(ended) << "the editor still runs after Beenden";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << app_main_fixture::ReadFile(editor.err);
}

// A drag from empty space draws a rubber band: what it catches is selected
// (a selected step fills with the selection colour), the step selected
// before is not any more; with a selection the edit menu offers cut and copy.
TEST_F(FramesTest, ARubberBandFromEmptySpaceSelectsWhatItCatches) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The single-chain view of the linear chart at 100 %: S1 at the top, S2
  // below it, free space left of the chain; points in the steps' fill left
  // of their texts (a tooltip may show below the pointer).
  const int s1x = at.x + 423, s1y = at.y + 295;
  const int fillX = at.x + 395, s1FillY = at.y + 300, s2FillY = at.y + 440;
  const bool clicked = screen.Click(s1x, s1y);
  Settle();
  const unsigned long selected = screen.PixelAt(fillX, s1FillY);
  const unsigned long unselected = screen.PixelAt(fillX, s2FillY);
  // From left of T1's name to below S2: T1 and S2 are caught.
  const bool dragged = screen.Drag(at.x + 335, at.y + 385, at.x + 600, at.y + 480);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("rubber_band")));
  const unsigned long s1After = screen.PixelAt(fillX, s1FillY);
  const unsigned long s2After = screen.PixelAt(fillX, s2FillY);
  // The edit menu with the selection.
  screen.Click(at.x + 94, at.y + 12);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("edit_menu_selection")));
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked || !dragged) GTEST_SKIP() << "the display server takes no input from a test";
  ASSERT_NE(selected, unselected) << "S1 is not filled when selected";
  EXPECT_EQ(s1After, unselected);
  EXPECT_EQ(s2After, selected);
}

// Copy and paste as the user reaches them: a step and its transition
// selected by a click and Shift+Down, copied with Ctrl+C, pasted with
// Ctrl+V behind the transition above them; then, in a second window of the
// block, pasted once more through the edit menu. Each paste selects what
// it made: a step box filled with the selection colour (pictures
// editor_paste_*.png).
TEST_F(FramesTest, AStepPairCopiedIsPastedByKeysAndByTheEditMenu) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The single-chain view of the linear chart at 100 %: S2 below T1.
  const int s2x = at.x + 423, s2y = at.y + 426, t1x = at.x + 446, t1y = at.y + 354;
  const int fillX = at.x + 395, s2FillY = at.y + 440;
  // The chart's part of the window, below the toolbars.
  const int chartX = at.x + 280, chartY = at.y + 100, chartW = 800, chartH = 460;
  const bool clicked = screen.Click(s2x, s2y);
  Settle();
  const unsigned long selected = screen.PixelAt(fillX, s2FillY);
  screen.KeyWith(XK_Shift_L, XK_Down);
  Settle();
  screen.KeyWith(XK_Control_L, XK_c);
  Settle();
  // T1 clicked until its bar shows the selection (a new window may take
  // its time to come).
  auto selectT1 = [&] {
    for (int i = 0; i < 5; ++i) {
      screen.Click(t1x, t1y);
      Settle();
      if (screen.CountColour(selected, t1x - 30, t1y - 20, 60, 40) > 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(selectT1());
  const int beforeKeys = screen.CountColour(selected, chartX, chartY, chartW, chartH);
  screen.KeyWith(XK_Control_L, XK_v);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("paste_keys")));
  const int afterKeys = screen.CountColour(selected, chartX, chartY, chartW, chartH);
  // "Fenster", "Neues Fenster": no second block window on a block changed
  // since it was made; the user is told.
  screen.Click(at.x + 306, at.y + 12);
  Settle();
  screen.Click(at.x + 352, at.y + 37);
  Settle();
  int told = 0;
  for (const char* title : {"Öffnen", kBoxTitle}) told += AnswerBoxes(screen, title, "paste_new_window_box", 0);
  EXPECT_EQ(1, told) << "the new window of a changed block is refused without a word";
  EXPECT_TRUE(selectT1());
  const int beforeMenu = screen.CountColour(selected, chartX, chartY, chartW, chartH);
  // "Bearbeiten", "Einfügen".
  screen.Click(at.x + 94, at.y + 12);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("paste_edit_menu")));
  screen.Click(at.x + 110, at.y + 138);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("paste_menu")));
  const int afterMenu = screen.CountColour(selected, chartX, chartY, chartW, chartH);
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  // A selected transition shows a short bar; a selected step a filled box.
  constexpr int kFilledStep = 2000;
  EXPECT_GT(afterKeys, beforeKeys + kFilledStep) << "Ctrl+V selected no new step";
  EXPECT_GT(afterMenu, beforeMenu + kFilledStep) << "the edit menu's paste selected no new step";
}

// A plain drag of a step pair onto a transition copies the pair there.
TEST_F(FramesTest, AStepPairDraggedOntoATransitionIsCopiedThere) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  DragPairOntoT3(false, "copy");
}

// With Shift held the same drag moves the pair.
TEST_F(FramesTest, AStepPairDraggedWithShiftMoves) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  DragPairOntoT3(true, "move");
}

// Editing the chart as a user does: a step and transition inserted below
// T1 by the keyboard through the insert menu (direct mode) and by the chain
// toolbar's tool (tool mode, the tool staying armed), each undone and
// redone; S2 renamed in place, its editor and the selection's context menu
// in the pictures editor_in_place_editor.png and editor_context_menu_tools.png.
TEST_F(FramesTest, InsertToolsAndInPlaceEditingUndoAndRedo) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The single-chain view of the linear chart at 100 %, as above.
  const int s1x = at.x + 423, s1y = at.y + 295, s2y = at.y + 426;
  // The chain below S1 in the view: what an insertion moves down; the
  // pointer away from it, so that no tooltip covers it.
  auto chain = [&] {
    screen.Move(at.x + 900, at.y + 650);
    Settle();
    return screen.DarkPixels(at.x + 330, at.y + 330, 200, 230);
  };
  const bool clicked = screen.Click(s1x, s1y);
  Settle();
  screen.Key(XK_Down);  // T1
  Settle();
  const int before = chain();
  EXPECT_TRUE(screen.Save(Artifact("insert_before")));
  screen.KeyWith(XK_Alt_L, XK_e);
  Settle();
  screen.Key(XK_s);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("insert_by_key")));
  const int byKey = chain();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  const int undone = chain();
  EXPECT_TRUE(screen.Save(Artifact("insert_undone")));
  screen.KeyWith(XK_Control_L, XK_y);
  Settle();
  const int redone = chain();
  EXPECT_TRUE(screen.Save(Artifact("insert_redone")));
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();

  // Tool mode: the mode button, then the step-and-transition tool; two
  // clicks on T1 insert two pairs, Escape disarms the tool.
  const std::optional<std::pair<int, int>> modeButton = LocateToolbarButton(screen, "toolbar138.png", 0);
  const std::optional<std::pair<int, int>> toolButton = LocateToolbarButton(screen, "toolbar138.png", 2);
  int byTool = 0, toolUndone = 0;
  if (modeButton && toolButton) {
    screen.Click(modeButton->first, modeButton->second);
    Settle();
    screen.Click(toolButton->first, toolButton->second);
    Settle();
    const int t1y = (s1y + s2y) / 2;
    screen.Click(s1x, t1y);
    Settle();
    screen.Click(s1x, t1y);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("insert_by_tool")));
    byTool = chain();
    screen.Key(XK_Escape);
    screen.KeyWith(XK_Control_L, XK_z);
    Settle();
    screen.KeyWith(XK_Control_L, XK_z);
    Settle();
    toolUndone = chain();
    screen.Click(modeButton->first, modeButton->second);
    Settle();
  }

  // S2 renamed in place: the click that selects it, the click on its name.
  screen.Click(s1x, s2y);
  Settle();
  const int s2Selected = chain();
  screen.Click(s1x, s2y + 22);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("in_place_editor")));
  for (KeySym key : {XK_f, XK_i, XK_l, XK_l}) screen.Key(key);
  screen.Key(XK_Return);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("renamed")));
  const int renamed = chain();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  const int nameUndone = chain();
  // The selection's context menu offers the insert tools.
  screen.Click(s1x, s2y, 3);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("context_menu_tools")));
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  // The first picture is laid out before the text metrics of the window
  // are known: the undone insertion is the picture to compare with.
  EXPECT_NE(before, 0);
  EXPECT_GT(byKey, undone);
  EXPECT_EQ(redone, byKey);
  ASSERT_TRUE(modeButton && toolButton) << "the chain toolbar's buttons are not shown";
  // Two pairs by the tool, the last one selected as by the key: another
  // picture than one pair and than none.
  EXPECT_NE(byTool, byKey);
  EXPECT_NE(byTool, undone);
  EXPECT_EQ(toolUndone, undone);
  EXPECT_NE(renamed, s2Selected);
  EXPECT_EQ(nameUndone, s2Selected);
}

// The insert menu's supervision and chain commands as the user gives them
// with the mouse: a supervision time on S1 in the single-chain view, undone
// and redone; a new chain shown with its first step, the chain deleted
// again, undone and redone; S1 with its supervision in the step detail
// view; the edit menu's automatic operand completion switched on; the
// insert menu over the permanent view (pictures editor_cmd_*.png).
TEST_F(FramesTest, SupervisionAndChainCommandsFromTheMenus) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  const int s1x = at.x + 423, s1y = at.y + 295;
  auto view = [&] {
    screen.Move(at.x + 900, at.y + 650);
    Settle();
    return screen.DarkPixels(at.x + 280, at.y + 100, 600, 460);
  };
  // "Einfügen" and one of its entries (the vertical middle of its row).
  auto insert = [&](int itemY, const char* picture) {
    screen.Click(at.x + 173, at.y + 12);
    Settle();
    if (picture != nullptr) {
      EXPECT_TRUE(screen.Save(Artifact(picture)));
    }
    screen.Click(at.x + 230, at.y + itemY);
    Settle();
  };
  constexpr int kSupervisionT = 212, kNewChain = 313, kDeleteChain = 339;
  // Ctrl+Z, then Ctrl+Y, what each left measured.
  auto undoRedo = [&](const std::function<int()>& measure) {
    screen.KeyWith(XK_Control_L, XK_z);
    Settle();
    const int undone = measure();
    screen.KeyWith(XK_Control_L, XK_y);
    Settle();
    return std::make_pair(undone, measure());
  };
  // The supervision's mark "V" left of S1.
  auto mark = [&] {
    screen.Move(at.x + 900, at.y + 650);
    Settle();
    return screen.DarkPixels(at.x + 360, at.y + 320, 24, 40);
  };
  const bool clicked = screen.Click(s1x, s1y);
  Settle();
  const int unsupervised = mark();
  insert(kSupervisionT, "cmd_insert_menu");
  // The entry is refused in the chain view: the menu stays open.
  screen.Key(XK_Escape);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("cmd_supervision")));
  const int supervised = mark();
  const auto [supervisionUndone, supervisionRedone] = undoRedo(mark);

  // S1 selected afresh (a click on the selected step edits its number).
  screen.Click(at.x + 900, at.y + 480);
  Settle();
  screen.Click(s1x, s1y);
  Settle();
  const int linear = view();
  insert(kNewChain, nullptr);
  EXPECT_TRUE(screen.Save(Artifact("cmd_new_chain")));
  const int newChain = view();
  insert(kDeleteChain, nullptr);
  EXPECT_TRUE(screen.Save(Artifact("cmd_chain_deleted")));
  const int deleted = view();
  const auto [undone, redone] = undoRedo(view);

  // S1 with its supervision in the step detail view.
  screen.Click(s1x, s1y);
  Settle();
  screen.Key(XK_F7);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("cmd_supervision_detail")));

  // The edit menu's automatic operand completion switched on: its entry
  // shows the check mark.
  screen.Click(at.x + 94, at.y + 12);
  Settle();
  screen.Click(at.x + 200, at.y + 214);
  Settle();
  screen.Click(at.x + 94, at.y + 12);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("cmd_edit_menu")));
  screen.Key(XK_Escape);
  Settle();

  // The insert menu over the permanent view.
  screen.Key(XK_F8);
  Settle();
  screen.Click(at.x + 173, at.y + 12);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("cmd_permanent_view")));
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(newChain, linear);
  EXPECT_NE(deleted, newChain);
  EXPECT_NE(undone, deleted);
  EXPECT_NE(redone, undone);
  EXPECT_EQ(supervised, unsupervised) << "a step takes its supervision only in the step detail view";
  EXPECT_EQ(supervisionUndone, unsupervised);
  EXPECT_EQ(supervisionRedone, supervised);
}

// Find and replace as the user reaches it: Ctrl+F opens the dialog with its
// options folded away, Enter searches and selects the match in the block
// window, Alt+R replaces every place, the new name is found again, Escape
// puts the dialog away; the editor then ends normally. What the search and
// the replacement did is in the pictures editor_find_dialog.png,
// editor_find_hit.png, editor_find_replaced.png and editor_find_again.png
// (the host's messages are held back in the editor's trace, not shown).
TEST_F(FramesTest, FindAndReplaceFromTheKeyboard) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const bool typed = screen.KeyWith(XK_Control_L, XK_f);
  const Window dialog = typed ? WaitForWindow(screen, "Suchen und Ersetzen") : 0;
  auto type = [&](const std::string& text) { Type(screen, text); };
  bool gone = false;
  if (dialog) {
    // The window manager gives the dialog the keyboard, and gives it back
    // when the user returns to it.
    Settle();
    screen.Focus(dialog);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("find_dialog")));
    type("Heat");
    screen.Key(XK_Return);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("find_hit")));
    screen.Focus(dialog);
    Settle();
    screen.Key(XK_Tab);
    type("Warm");
    screen.KeyWith(XK_Alt_L, XK_r);
    Settle();
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("find_replaced")));
    screen.Focus(dialog);
    Settle();
    screen.KeyWith(XK_Shift_L, XK_Tab);
    for (int i = 0; i < 4; ++i) screen.Key(XK_BackSpace);
    type("Warm");
    screen.Key(XK_Return);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("find_again")));
    screen.Focus(dialog);
    Settle();
    screen.Key(XK_Escape);
    Settle();
    gone = screen.FindTopLevel("Suchen und Ersetzen") == 0;
  }
  screen.Close(main);
  const Result ended = Collect(editor);
  EXPECT_EQ(0, ended.code) << ended.err;
  if (!typed) GTEST_SKIP() << "the display server takes no keys from a test";
  ASSERT_NE(0u, dialog) << "Ctrl+F opened no find dialog";
  EXPECT_TRUE(gone) << "Escape left the find dialog open";
}

// The host drives an open block by scripted lines: the block window switched
// to the overview by the first insert (nothing selected there: nothing
// inserted), S2 selected in it, a step pair inserted behind S2, a variable
// added to the interface and deleted, the block saved (compiled and stored)
// and closed; nothing is logged, each request answers done.
TEST_F(FramesTest, AScriptInsertsAStepPairSavesAndCloses) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  {
    // The host's folder, where the log of the scripted commands goes.
    auto store = tk::registry::Store::Open(dir_ + "/registry.db");
    ASSERT_TRUE(store);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, store->CreateKeyEx(HKEY_LOCAL_MACHINE, CTqApp::kHostPathsKey, 0, nullptr, 0,
                                                KEY_ALL_ACCESS, nullptr, &key, nullptr));
    store->SetValueEx(key, "Ovrin_Dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir_.c_str()),
                      static_cast<DWORD>(dir_.size() + 1));
    store->CloseKey(key);
  }
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const std::string before = Ovrin({"show", "FB1"}, "show_before").out;
  auto line = [&](const std::string& text, const std::string& stem) {
    const Result r = Ovrin({"editor", "edit", "FB1", "--options", text}, stem);
    EXPECT_EQ(0, r.code) << text << ": " << r.err;
    Settle();
  };
  line("Tq_INSERT_STEP", "script_overview");
  line("Tq_SELECT S2", "script_select");
  EXPECT_TRUE(screen.Save(Artifact("script_selected")));
  line("Tq_INSERT_STEP", "script_insert");
  EXPECT_TRUE(screen.Save(Artifact("script_inserted")));
  // A variable added to the block's interface and taken out again.
  line("Tq_IN_VAR Velocity int", "script_var");
  line("Tq_DELETE_VAR Velocity", "script_delete_var");
  line("Tq_SAVE_CLOSE", "script_save");
  const std::string after = Ovrin({"show", "FB1"}, "show_after").out;
  EXPECT_TRUE(screen.Save(Artifact("script_closed")));
  screen.Close(main);
  const Result ended = Collect(editor);
  EXPECT_EQ(0, ended.code) << ended.err;
  EXPECT_NE(before, after) << "the save stored FB1 anew";
  std::ifstream log(dir_ + "/Z9tmp/TqPym.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), {});
  EXPECT_EQ("", logged);
}

}  // namespace frames_test

namespace frames_test {

// The interface editor in the interface bar: its tab shown by a click, a
// variable typed into the input section, the chart's undo taking it back,
// the rows in the host's fixed-pitch font (pictures editor_ifx_*.png).
TEST_F(FramesTest, AVariableTypedInTheInterfaceEditorIsUndone) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The bar at the left of the new block window: its interface editor.
  const bool clicked = OpenInterfaceTab(screen, at);
  EXPECT_TRUE(screen.Save(Artifact("ifx_tab")));
  // The rows of the editor: the input section's title is the first.
  // The dark pixels of the rows, the input section's title selected.
  auto rows = [&] {
    screen.Click(at.x + 100, at.y + 122);
    Settle();
    return screen.DarkPixels(at.x + 32, at.y + 112, 220, 400);
  };
  const int shown = rows();
  screen.Key(XK_Return);
  Settle();
  for (KeySym key : {XK_m, XK_o, XK_t, XK_o, XK_r, XK_space}) screen.Key(key);
  screen.KeyWith(XK_Shift_L, XK_colon);
  for (KeySym key : {XK_space, XK_b, XK_o, XK_o, XK_l}) screen.Key(key);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("ifx_typing")));
  screen.Key(XK_Return);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("ifx_added")));
  const int added = rows();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("ifx_undone")));
  const int undone = rows();
  screen.KeyWith(XK_Control_L, XK_y);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("ifx_redone")));
  const int redone = rows();
  // A name the interface has already: refused in the window, the line stays
  // until Escape drops it.
  screen.Key(XK_Return);
  screen.Key(XK_s);
  screen.KeyWith(XK_Shift_L, XK_underscore);
  for (KeySym key : {XK_n, XK_o, XK_space}) screen.Key(key);
  screen.KeyWith(XK_Shift_L, XK_colon);
  for (KeySym key : {XK_space, XK_i, XK_n, XK_t, XK_Return}) screen.Key(key);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("ifx_refused")));
  screen.Key(XK_Escape);
  const int dropped = rows();
  // The editor writes in the host's default font, a fixed-pitch face: a
  // name of narrow letters ends where "motor" ends, one row below it (rows
  // of 18 pixels, the new ones after the section's 12 variables).
  TypeInterfaceVariable(screen, "iiiii", "bool");
  rows();
  EXPECT_TRUE(screen.Save(Artifact("ifx_font")));
  auto rightEnd = [&](int row) { return screen.RightmostDark(at.x + 32, at.y + 113 + row * 18, 220, 18); };
  const int motorEnd = rightEnd(13), narrowEnd = rightEnd(14);
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(added, shown) << "the new variable's row does not show";
  EXPECT_EQ(undone, shown);
  EXPECT_EQ(redone, added);
  EXPECT_EQ(dropped, redone);
  EXPECT_GT(motorEnd, 0) << "no text in motor's row";
  EXPECT_LE(std::abs(narrowEnd - motorEnd), 1) << "the interface editor's rows are not in a fixed-pitch font";
  // The editor's own state went into the window's layout.
  BlockWindowLayout stored;
  ASSERT_TRUE(StoredLayout(stored));
  ASSERT_GE(stored.ifxInternals.size(), 4u);
  EXPECT_EQ(std::string(stored.ifxInternals.begin(), stored.ifxInternals.begin() + 3), "IFX");
}

// A transition's condition edited in the chart view as the user does it,
// with the condition control registered: a click on the condition's contact
// makes its control the active one (its selection drawn in the view), the
// arrow keys move the selection inside it, the contact tool of the LAD
// toolbar inserts a contact after it, a typed operand replaces the new
// contact's "??.?" in the control's own editor, undo and redo take the
// steps back and do them again, and Escape leaves the control (pictures
// editor_condition_*.png).
TEST_F(FramesTest, AConditionIsEditedInItsControlInTheChartView) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  const Result registered = Ovrin({"register", PELLEGACY_SERVER});
  ASSERT_EQ(0, registered.code) << registered.err;
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenBlock(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  // T1's condition at 100 %: its contact E0.0, a point of the contact's
  // selection mark, and the condition's figure.
  const int contactX = at.x + 398, contactY = at.y + 388, markX = at.x + 340, markY = at.y + 383;
  const int areaX = at.x + 300, areaY = at.y + 330, areaW = 330, areaH = 80;
  // The operand of a new contact, "??.?", is drawn in red.
  constexpr unsigned long kUnknownOperand = 0xFF0000;
  auto unknown = [&] { return screen.CountColour(kUnknownOperand, areaX, areaY, areaW, areaH); };
  auto network = [&] { return screen.DarkPixels(areaX, areaY, areaW, areaH); };
  EXPECT_TRUE(screen.Save(Artifact("condition_before")));
  const unsigned long plain = screen.PixelAt(markX, markY);
  const int before = network();

  const bool clicked = screen.Click(contactX, contactY);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("condition_active")));
  const unsigned long mark = screen.PixelAt(markX, markY);
  screen.Key(XK_Right);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("condition_key_right")));
  const unsigned long afterRight = screen.PixelAt(markX, markY);
  const int marked = screen.CountColour(mark, areaX, areaY, areaW, areaH);

  // Back to the contact by key, then the contact tool inserts after it.
  screen.Key(XK_Left);
  Settle();
  cairo_surface_t* contactIcon = ToolbarImage("toolbar137.png", 0);
  const std::optional<std::pair<int, int>> contactButton = screen.Locate(contactIcon);
  cairo_surface_destroy(contactIcon);
  if (contactButton) {
    screen.Click(contactButton->first + 8, contactButton->second + 7);
    Settle();
  }
  EXPECT_TRUE(screen.Save(Artifact("condition_contact_inserted")));
  const int inserted = unknown();
  // The new contact's operand typed in place, Enter takes it.
  screen.Click(at.x + 460, contactY);
  Settle();
  for (KeySym key : {XK_e, XK_1, XK_period, XK_5}) screen.Key(key);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("condition_operand_typed")));
  screen.Key(XK_Return);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("condition_operand_edited")));
  const int edited = unknown();
  const int editedNetwork = network();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("condition_operand_undone")));
  const int operandUndone = unknown();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("condition_contact_undone")));
  const int contactUndone = unknown();
  const int undoneNetwork = network();
  screen.KeyWith(XK_Control_L, XK_y);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("condition_contact_redone")));
  const int redone = unknown();
  const int redoneMarks = screen.CountColour(mark, areaX, areaY, areaW, areaH);
  screen.Key(XK_Escape);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("condition_left")));
  const int leftMarks = screen.CountColour(mark, areaX, areaY, areaW, areaH);
  // Tool mode: the contact tool armed, a click on T2's contact inserts one
  // after it; Escape disarms the tool.
  const std::optional<std::pair<int, int>> modeButton = LocateToolbarButton(screen, "toolbar138.png", 0);
  auto unknownAtT2 = [&] { return screen.CountColour(kUnknownOperand, areaX, areaY + 140, areaW, areaH); };
  const int t2Before = unknownAtT2();
  int t2ByTool = 0;
  if (modeButton && contactButton) {
    screen.Click(modeButton->first, modeButton->second);
    Settle();
    screen.Click(contactButton->first + 8, contactButton->second + 7);
    Settle();
    screen.Click(at.x + 482, at.y + 544);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("condition_contact_by_tool")));
    t2ByTool = unknownAtT2();
    screen.Key(XK_Escape);
    Settle();
    screen.Click(modeButton->first, modeButton->second);
    Settle();
  }
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";

  // The click selects the contact in the control, Right moves on.
  EXPECT_NE(mark, plain) << "the contact shows no selection";
  EXPECT_NE(afterRight, mark);
  EXPECT_GT(marked, 50);
  ASSERT_TRUE(contactButton) << "the LAD toolbar's contact button is not shown enabled";
  EXPECT_GT(inserted, 0) << "no contact with an open operand was inserted";
  EXPECT_EQ(edited, 0);
  EXPECT_NE(editedNetwork, before);
  // One undo step each: the operand, then the contact.
  EXPECT_GT(operandUndone, 0);
  EXPECT_EQ(contactUndone, 0);
  EXPECT_EQ(undoneNetwork, before);
  EXPECT_GT(redone, 0);
  // Redo selects the contact again; Escape leaves the control.
  EXPECT_GT(redoneMarks, 0);
  EXPECT_EQ(leftMarks, 0);
  ASSERT_TRUE(modeButton) << "the chain toolbar's mode button is not shown";
  EXPECT_EQ(t2Before, 0);
  EXPECT_GT(t2ByTool, 0) << "the armed contact tool inserted nothing into T2's condition";
}

// The step properties dialog as the user reaches it: the context menu of
// the selected step S2 opens it; a number already used keeps OK disabled;
// a new number and name, then Enter, change the step in the chart; Ctrl+Z
// takes the change back as one step. Pictures editor_step_props_*.png.
TEST_F(FramesTest, TheStepPropertiesDialogChangesTheStepInOneUndoStep) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The single-chain view of the linear chart at 100 %: S2 and its texts.
  const int s2x = at.x + 423, s2y = at.y + 426;
  auto step = [&] {
    screen.Move(at.x + 900, at.y + 650);
    Settle();
    return screen.DarkPixels(at.x + 330, at.y + 390, 200, 80);
  };
  auto type = [&](const std::string& text) { Type(screen, text); };
  auto openDialog = [&] { return OpenPropertiesAt(screen, s2x, s2y, "Schritteigenschaften"); };
  const bool clicked = screen.Click(s2x, s2y);
  Settle();
  const int before = step();
  Window dialog = openDialog();
  bool refusedGone = false;
  if (dialog) {
    Settle();
    screen.Focus(dialog);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("step_props_dialog")));
    // S1's number: OK stays disabled, Enter changes nothing.
    screen.KeyWith(XK_Control_L, XK_a);
    type("1");
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("step_props_used")));
    screen.Key(XK_Return);
    Settle();
    refusedGone = screen.FindTopLevel("Schritteigenschaften") == 0;
    screen.KeyWith(XK_Control_L, XK_a);
    type("7");
    screen.Key(XK_Tab);
    screen.KeyWith(XK_Control_L, XK_a);
    type("Warm");
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("step_props_typed")));
    screen.Key(XK_Return);
    Settle();
  }
  const bool closed = dialog != 0 && screen.FindTopLevel("Schritteigenschaften") == 0;
  if (!closed && dialog != 0) {
    // The editor cannot end while its dialog is open.
    screen.Focus(dialog);
    screen.Key(XK_Escape);
    Settle();
  }
  EXPECT_TRUE(screen.Save(Artifact("step_props_changed")));
  const int changed = step();
  screen.Focus(main);
  Settle();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("step_props_undone")));
  const int undone = step();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  ASSERT_NE(0u, dialog) << "the context menu opened no step properties dialog";
  EXPECT_FALSE(refusedGone) << "a number already used closed the dialog";
  EXPECT_TRUE(closed) << "Enter left the dialog open";
  EXPECT_NE(changed, before);
  EXPECT_EQ(undone, before);
}

// The transition and action line dialogs from the selection's context menu,
// put away with Escape without a change (pictures
// editor_trans_props_dialog.png and editor_action_props_dialog.png).
TEST_F(FramesTest, TheTransitionAndActionDialogsOpenFromTheContextMenu) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // T1 between S1 and S2, and S2's action line "N A0.1".
  const int t1x = at.x + 423, t1y = at.y + 360, lineX = at.x + 627, lineY = at.y + 452;
  auto open = [&](int x, int y, const std::string& caption, const std::string& picture) {
    screen.Click(x, y);
    Settle();
    const Window dialog = OpenPropertiesAt(screen, x, y, caption);
    if (dialog == 0) return false;
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture)));
    screen.Focus(dialog);
    screen.Key(XK_Escape);
    Settle();
    return screen.FindTopLevel(caption) == 0;
  };
  const int before = screen.DarkPixels(at.x + 300, at.y + 330, 500, 200);
  const bool trans = open(t1x, t1y, "Transitionseigenschaften", "trans_props_dialog");
  const bool action = open(lineX, lineY, "Aktionseigenschaften", "action_props_dialog");
  screen.Click(at.x + 960, at.y + 480);
  Settle();
  screen.Move(at.x + 900, at.y + 650);
  Settle();
  const int after = screen.DarkPixels(at.x + 300, at.y + 330, 500, 200);
  CloseEditor(screen, main, editor);
  EXPECT_TRUE(trans) << "no transition dialog, or Escape left it open";
  EXPECT_TRUE(action) << "no action dialog, or Escape left it open";
  EXPECT_EQ(before, after);
}

// The action line dialog composes the operator: "S" typed into the
// operator field is read into the lists when the field is left, the
// interlock box adds "C", Enter changes the line; Ctrl+Z takes it back.
// Pictures editor_action_props_composed.png, _changed and _undone.
TEST_F(FramesTest, TheActionDialogComposesTheOperator) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // S2's action line "N A0.1".
  const int lineX = at.x + 627, lineY = at.y + 452;
  auto line = [&] {
    screen.Move(at.x + 900, at.y + 650);
    Settle();
    return screen.DarkPixels(at.x + 520, at.y + 440, 60, 25);
  };
  const bool clicked = screen.Click(lineX, lineY);
  Settle();
  const int before = line();
  const Window dialog = OpenPropertiesAt(screen, lineX, lineY, "Aktionseigenschaften");
  bool closed = false;
  if (dialog) {
    Settle();
    screen.Focus(dialog);
    Settle();
    screen.KeyWith(XK_Control_L, XK_a);
    Type(screen, "S");
    screen.KeyWith(XK_Shift_L, XK_Tab);
    Settle();
    screen.Key(XK_space);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("action_props_composed")));
    screen.Key(XK_Return);
    Settle();
    closed = screen.FindTopLevel("Aktionseigenschaften") == 0;
    if (!closed) {
      screen.Focus(dialog);
      screen.Key(XK_Escape);
      Settle();
    }
  }
  EXPECT_TRUE(screen.Save(Artifact("action_props_changed")));
  const int changed = line();
  screen.Focus(main);
  Settle();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("action_props_undone")));
  const int undone = line();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  ASSERT_NE(0u, dialog) << "the context menu opened no action dialog";
  EXPECT_TRUE(closed) << "Enter left the action dialog open";
  EXPECT_NE(changed, before);
  EXPECT_EQ(undone, before);
}

// The view menu switches the block window to its text views, each in
// place of the chart: the block properties, the compile options and the
// interface (pictures editor_text_*.png); Ctrl+A selects every line of the
// block properties, and the window stores the view it shows.
TEST_F(FramesTest, TheViewMenuShowsTheTextViewsInTheBlockWindow) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  constexpr unsigned long kSelection = 0xCCE4FF;
  bool typed = true;
  int before = 0, selected = 0;
  // "Ansicht", then "Bausteineigenschaften", "Compileroptionen" or "Variablen".
  for (const auto& [itemY, name] :
       {std::pair{138, "block_properties"}, std::pair{163, "compile_options"}, std::pair{188, "interface"}}) {
    typed = screen.Click(at.x + 242, at.y + 12) && typed;
    Settle();
    EXPECT_TRUE(screen.WaitForPopup()) << "the view menu did not open";
    Settle();
    if (itemY == 138) {
      EXPECT_TRUE(screen.Save(Artifact("text_view_menu")));
    }
    typed = screen.Click(at.x + 313, at.y + itemY) && typed;
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(std::string("text_") + name)));
    // Each view writes its lines over the pane right of the interface bar.
    EXPECT_GT(screen.DarkPixels(at.x + 290, at.y + 100, 700, 450), 1500) << name;
    if (itemY != 138) continue;
    before = screen.CountColour(kSelection, at.x, at.y, at.width, at.height);
    screen.KeyWith(XK_Control_L, XK_a);
    Settle();
    selected = screen.CountColour(kSelection, at.x, at.y, at.width, at.height);
    EXPECT_TRUE(screen.Save(Artifact("text_block_properties_selected")));
  }
  CloseEditor(screen, main, editor);
  if (!typed) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_EQ(before, 0);
  EXPECT_GT(selected, 20000) << "Ctrl+A selected no line of the block properties";
  BlockWindowLayout stored;
  ASSERT_TRUE(StoredLayout(stored));
  EXPECT_EQ(8, stored.mainView.words[0]);
}

// Action lines, the block comment and a call typed in place as the user
// does it, in the single-chain view of the linear chart at 100 %: a click
// selects S1's action line, a click on its operand opens the editor there
// (editor_action_editor.png); Enter takes the new operand and moves on,
// past the last line to a new line's qualifier (typed in lower case, shown
// in upper case), Tab to its operand, a click beside the chart commits; a
// wrong operand stays, in the error colour, and the status bar says why;
// Escape keeps the text; each change is one undo step, undone and redone;
// the block comment edited, and opened by typing on it; the insert button
// adds a line behind the
// selected one, which Enter opens and "CALL" makes a call line with its
// callee.
TEST_F(FramesTest, ActionLinesCommentsAndCallsAreEditedInPlace) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  auto type = [&](const std::string& text) {
    screen.Type(text);
    Settle();
  };
  // S1's action table (it grows downwards), the operand of its first line,
  // the block comment, empty space beside the chart.
  const int tableX = at.x + 522, tableY = at.y + 268, tableW = 264, tableH = 150;
  const int operandX = at.x + 590, firstY = at.y + 312, lineStep = 26;
  const int commentX = at.x + 400, commentY = at.y + 156;
  const int spaceX = at.x + 1000, spaceY = at.y + 262;
  // Nothing selected, the pointer away from the chart, so that no
  // tooltip covers it.
  auto table = [&] {
    screen.Key(XK_Escape);
    screen.Move(at.x + 1000, at.y + 500);
    Settle();
    return screen.DarkPixels(tableX, tableY, tableW, tableH);
  };
  auto clickTwice = [&](int x, int y) {
    screen.Click(x, y);
    Settle();
    screen.Click(x, y);
    Settle();
  };
  auto undo = [&](int n, bool redo) {
    for (int i = 0; i < n; ++i) {
      screen.KeyWith(XK_Control_L, redo ? XK_y : XK_z);
      Settle();
    }
  };
  const bool clicked = screen.Click(spaceX, spaceY);
  Settle();
  const int before = table();

  // The first line's operand typed anew; Enter goes on to a new line.
  clickTwice(operandX, firstY);
  EXPECT_TRUE(screen.Save(Artifact("action_editor")));
  type("M12.7");
  screen.Key(XK_Return);
  screen.Move(at.x + 1000, at.y + 500);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("action_next_line")));
  type("s");
  EXPECT_TRUE(screen.Save(Artifact("action_qualifier")));
  screen.Key(XK_Tab);
  Settle();
  type("M3.1");
  screen.Click(spaceX, spaceY);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("action_two_lines")));
  const int twoLines = table();
  // The status bar's message field.
  auto status = [&] { return screen.DarkPixels(at.x + 2, at.y + 740, 400, 18); };
  const int statusIdle = status();

  // A wrong operand: kept and shown in the error colour, with its message.
  clickTwice(operandX, firstY + lineStep);
  type("xyz");
  screen.Click(spaceX, spaceY);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("action_wrong_operand")));
  const int statusWrong = status();
  const int wrong = table();
  const int red = screen.CountColour(0xFF0000, tableX, tableY, tableW, tableH);

  // Escape keeps the text.
  clickTwice(operandX, firstY);
  type("M9.9");
  screen.Key(XK_Escape);
  Settle();
  screen.Click(spaceX, spaceY);
  const int escaped = table();

  // Five changes, five steps back and forth.
  undo(5, false);
  const int undone = table();
  EXPECT_TRUE(screen.Save(Artifact("action_undone")));
  undo(5, true);
  const int redone = table();

  // The block comment.
  const int commentBefore = screen.DarkPixels(at.x + 310, at.y + 135, 620, 50);
  clickTwice(commentX, commentY);
  EXPECT_TRUE(screen.Save(Artifact("action_comment_editor")));
  type("Neuer Kommentar");
  screen.Click(spaceX, spaceY);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("action_comment")));
  const int commentAfter = screen.DarkPixels(at.x + 310, at.y + 135, 620, 50);
  undo(1, false);
  const int commentUndone = screen.DarkPixels(at.x + 310, at.y + 135, 620, 50);
  // Typing on the selected comment opens its editor with what was typed;
  // Escape keeps the comment.
  screen.Key(XK_Escape);
  screen.Click(commentX, commentY);
  Settle();
  type("X");
  EXPECT_TRUE(screen.Save(Artifact("action_comment_typed")));
  const int commentTyped = screen.DarkPixels(at.x + 310, at.y + 135, 620, 50);
  screen.Key(XK_Escape);
  Settle();
  const int commentKept = screen.DarkPixels(at.x + 310, at.y + 135, 620, 50);

  // A new line behind the first by the chain toolbar's button, opened by
  // Enter: "CALL" makes it a call, Tab goes on to its callee.
  screen.Key(XK_Escape);
  screen.Click(operandX, firstY);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("action_line_selected")));
  // The chain toolbar stands at the left edge.
  cairo_surface_t* insertIcon = ToolbarImage("toolbar138.png", 11);
  const std::optional<std::pair<int, int>> insertButton = screen.Locate(insertIcon, at.x + 40);
  cairo_surface_destroy(insertIcon);
  int called = 0;
  if (insertButton) {
    screen.Click(insertButton->first + 8, insertButton->second + 7);
    Settle();
    screen.Key(XK_Return);
    Settle();
    type("call");
    screen.Key(XK_Tab);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("action_call_editor")));
    type("FC11");
    screen.Click(spaceX, spaceY);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("action_call")));
    called = table();
  }
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_GT(twoLines, before) << "a second line";
  EXPECT_NE(wrong, twoLines);
  EXPECT_GT(red, 0) << "the wrong operand in the error colour";
  EXPECT_GT(statusWrong, statusIdle) << "the message is longer than the idle text";
  EXPECT_EQ(escaped, wrong);
  EXPECT_EQ(undone, before);
  EXPECT_EQ(redone, wrong);
  EXPECT_NE(commentAfter, commentBefore);
  EXPECT_EQ(commentUndone, commentBefore);
  EXPECT_LT(commentTyped, commentBefore) << "the editor holds only what was typed";
  EXPECT_EQ(commentKept, commentBefore);
  ASSERT_TRUE(insertButton) << "the insert button of action lines is not shown";
  EXPECT_GT(called, wrong) << "a third line";
}

}  // namespace frames_test
