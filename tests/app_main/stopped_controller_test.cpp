// The status display in the running editor while its controller stops
// answering (SIGSTOP) and then vanishes (SIGKILL): the window answers all
// along, even when the display is switched off meanwhile, and the lost
// connection is told once, in a box, while the editor runs (pictures
// editor_stopped_*.png).
#include <X11/keysym.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <string>

#include "host/onlblock/onlblock.h"
#include "online/seq_control.h"
#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

constexpr unsigned long kGreen = 0x00FF00;
constexpr const char* kStatusTitle = "Online-Status";
constexpr const char* kLostText = "Die Verbindung zur Steuerung ist abgebrochen.";
constexpr const char* kLateText = "Die Steuerung hat nicht rechtzeitig geantwortet";
// The CPU pane's look while the display connects: WARTEN on cyan.
constexpr unsigned long kCyan = 0x00FFFF;

// The answer deadline of a window's online call, for the editor and the
// test: long enough that a loaded machine's slow answers stay far below it.
constexpr const char* kAnswerDeadlineMs = "4000";

// A window that waits for a stopped controller's answer takes at least the
// answer deadline of a window's online call to answer anything; one that
// never waits answers far below it.
std::chrono::milliseconds AnswerBound() { return std::chrono::milliseconds(tk::onl::WindowDeadlines().answer_ms); }

// The widest run of the status display's green in a picture of the status
// bar (a row above or below the text): the sequencer mode's pane (the
// turning animation beside it is a smaller green). {-1, 0} when there is
// none.
std::pair<int, int> ModePaneColumns(const std::string& png) {
  std::pair<int, int> best{-1, 0};
  cairo_surface_t* shot = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(shot) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(shot);
    const int width = cairo_image_surface_get_width(shot);
    for (int row = 0; row < cairo_image_surface_get_height(shot); ++row) {
      const auto* line = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(shot) +
                                                           row * cairo_image_surface_get_stride(shot));
      for (int x = 0; x < width;) {
        int end = x;
        while (end < width && (line[end] & 0xFFFFFF) == kGreen) ++end;
        if (end - x > best.second) best = {x, end - x};
        x = end + 1;
      }
    }
  }
  cairo_surface_destroy(shot);
  return best;
}

}  // namespace

class StoppedControllerTest : public ControllerMemoryTest {
 protected:
  void SetUp() override {
    ::setenv("TK_WINDOW_ANSWER_MS", kAnswerDeadlineMs, 1);
    ControllerMemoryTest::SetUp();
  }
  void TearDown() override {
    ControllerMemoryTest::TearDown();
    ::unsetenv("TK_WINDOW_ANSWER_MS");
  }
  // The time the editor takes to handle what was sent so far and draw it
  // (the failure guard of the wait is far above the bound).
  static std::chrono::milliseconds RoundTrip() {
    const auto from = std::chrono::steady_clock::now();
    EXPECT_TRUE(display_sync::Sync(g_syncDisplay)) << "the editor does not answer";
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from);
  }
  // The chart shows an active step (green) of the status display.
  static bool ChartShowsActiveStep(Screen& screen, Window main) {
    return ShowsSoon(screen, [&] {
      const XWindowAttributes a = screen.Attributes(main);
      return screen.CountColour(kGreen, a.x + 270, a.y + 100, 800, 450) > 500;
    });
  }
  // The editor on FB1 with its status button, run by the project's
  // controller, whose process is `plc` (`change` edits the chart's source).
  void StartWithController(Screen& screen, OnlineEditor& online, pid_t& plc,
                           const std::function<void(std::string&)>& change = {}) {
    ASSERT_NO_FATAL_FAILURE(StartOnlineEditor(screen, online, change));
    const std::size_t at = online.started.out.find("controller ");
    ASSERT_NE(std::string::npos, at) << online.started.out;
    plc = static_cast<pid_t>(std::stol(online.started.out.substr(at + 11)));
    ASSERT_LT(0, plc);
    ASSERT_TRUE(online.button) << "the status button is not shown (or not enabled)";
  }
  static int InStatusBar(Screen& screen, Window main, unsigned long rgb) {
    const XWindowAttributes a = screen.Attributes(main);
    return screen.CountColour(rgb, a.x, a.y + a.height - 22, a.width, 22);
  }
  static int GreenInStatusBar(Screen& screen, Window main) { return InStatusBar(screen, main, kGreen); }
  // Raises the top-level window that holds `w` (its window manager's frame).
  static void RaiseTopLevel(Display* dpy, Window w) {
    Window top = w;
    for (;;) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(dpy, top, &root, &parent, &children, &count)) break;
      if (children) XFree(children);
      if (parent == 0 || parent == root) break;
      top = parent;
    }
    XRaiseWindow(dpy, top);
    XFlush(dpy);
  }
  // What the user just did against the stopped controller: the window
  // answers at once (picture `waiting`) and while the answer is overdue;
  // one box tells it (picture `told`), no second follows.
  void ToldOnceWithoutWaiting(Screen& screen, const std::string& what, const std::string& waiting,
                              const std::string& told = {}) {
    EXPECT_LT(RoundTrip(), AnswerBound()) << what << " waited for the stopped controller";
    EXPECT_TRUE(screen.Save(Artifact(waiting)));
    EXPECT_LT(SlowestUntilBox(screen), AnswerBound()) << what << ": the window waited for the stopped controller";
    EXPECT_TRUE(AnswerBox(screen, kBoxTitle, XK_Return, told)) << what << ": the missing answer is not told";
    Settle();
    EXPECT_EQ(0u, screen.FindTopLevelNamed(kBoxTitle)) << what << ": told more than once";
  }
  // The controller running again, the editor closed: it told `late` times
  // that the controller did not answer in time.
  void CloseAfterStop(Screen& screen, OnlineEditor& online, pid_t plc, size_t late) {
    ASSERT_EQ(0, ::kill(plc, SIGCONT));
    CloseAnsweringBoxes(screen, online.main, online.editor, {kStatusTitle, kBoxTitle});
    const std::string err = app_main_fixture::ReadFile(online.editor.err);
    EXPECT_EQ(late, app_main_fixture::Occurrences(err, kLateText)) << err;
  }
  // The slowest answer of the window while it is asked again and again
  // until a box of the editor's title shows (or ten seconds passed).
  static std::chrono::milliseconds SlowestUntilBox(Screen& screen) {
    std::chrono::milliseconds slowest{0};
    const auto from = std::chrono::steady_clock::now();
    while (screen.FindTopLevelNamed(kBoxTitle) == 0 && std::chrono::steady_clock::now() - from < std::chrono::seconds(10))
      slowest = std::max(slowest, RoundTrip());
    return slowest;
  }
};

TEST_F(StoppedControllerTest, TheWindowAnswersAStoppedControllerAndTellsItsLossOnce) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  OnlineEditor online;
  pid_t plc = 0;
  ASSERT_NO_FATAL_FAILURE(StartWithController(screen, online, plc));
  const Window main = online.main;
  auto clickStatus = [&] { return screen.Click(online.button->first + 8, online.button->second + 7); };
  if (!clickStatus()) {
    CloseEditor(screen, main, online.editor);
    GTEST_SKIP() << "the display server takes no input from a test";
  }
  ASSERT_TRUE(ChartShowsActiveStep(screen, main)) << "the status display shows no active step";

  // Stopped: the display's requests stay unanswered. The window and the
  // host's requests are answered while the connection's deadline for an
  // answer runs out, and after.
  ASSERT_EQ(0, ::kill(plc, SIGSTOP));
  const auto deadline = std::chrono::milliseconds(tk::onl::WindowDeadlines().answer_ms);
  const auto stopped = std::chrono::steady_clock::now();
  std::chrono::milliseconds slowest{0};
  int requests = 0;
  while (std::chrono::steady_clock::now() - stopped < 2 * deadline) {
    const Result hwnd = Ovrin({"editor", "--hwnd"}, "hwnd");
    EXPECT_EQ(0, hwnd.code) << hwnd.err;
    ++requests;
    slowest = std::max(slowest, RoundTrip());
  }
  EXPECT_TRUE(screen.Save(Artifact("stopped_running")));
  EXPECT_LT(slowest, AnswerBound()) << "the window waited for the stopped controller (" << requests << " requests)";

  // The display switched off while the controller is stopped: the window
  // does not ask the stopped controller whether it is there.
  clickStatus();
  const std::chrono::milliseconds off = RoundTrip();
  EXPECT_LT(off, AnswerBound()) << "switching the display off waited for the stopped controller";
  Settle();
  EXPECT_TRUE(screen.SaveBottom(Artifact("stopped_off"), main, 28));
  EXPECT_EQ(0u, screen.FindTopLevelNamed(kStatusTitle)) << "a box for a display the user switched off";

  // Running again, and on again; then the controller vanishes: one box
  // tells it while the editor runs, the display ends.
  ASSERT_EQ(0, ::kill(plc, SIGCONT));
  clickStatus();
  ASSERT_TRUE(ChartShowsActiveStep(screen, main)) << "the status display does not come on again";
  ASSERT_EQ(0, ::kill(plc, SIGKILL));
  const Window box = WaitForBox(screen, kStatusTitle);
  EXPECT_NE(0u, box) << "the lost connection is not told while the editor runs";
  if (box != 0) {
    EXPECT_TRUE(screen.Save(Artifact("stopped_lost_box")));
    EXPECT_TRUE(AnswerBox(screen, kStatusTitle));
  }
  EXPECT_TRUE(ShowsSoon(screen, [&] { return GreenInStatusBar(screen, main) <= 20; }))
      << "the CPU pane still shows the chain running";
  Settle();
  EXPECT_TRUE(screen.SaveBottom(Artifact("stopped_lost"), main, 28));
  // Nothing more is told, at the close either.
  EXPECT_EQ(0, CloseAnsweringBoxes(screen, main, online.editor, {kStatusTitle, kBoxTitle}));
  const std::string err = app_main_fixture::ReadFile(online.editor.err);
  EXPECT_EQ(1u, app_main_fixture::Occurrences(err, kLostText)) << err;
}

// Switched on against a stopped controller: the window goes on while the
// display connects (the CPU pane shows it waiting), the failure is told once
// in a box when the connection's deadline has passed, and the display comes
// on once the controller runs again (pictures editor_stopped_connecting*.png);
// the host's scripted status command does the same.
TEST_F(StoppedControllerTest, SwitchedOnAgainstAStoppedControllerTheWindowWaitsForNothing) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  OnlineEditor online;
  pid_t plc = 0;
  ASSERT_NO_FATAL_FAILURE(StartWithController(screen, online, plc));
  const Window main = online.main;
  ASSERT_EQ(0, InStatusBar(screen, main, kCyan)) << "the CPU pane shows cyan before the display is on";

  ASSERT_EQ(0, ::kill(plc, SIGSTOP));
  if (!screen.Click(online.button->first + 8, online.button->second + 7)) {
    ::kill(plc, SIGCONT);
    CloseEditor(screen, main, online.editor);
    GTEST_SKIP() << "the display server takes no input from a test";
  }
  // The window answers and draws while the connection waits for the
  // controller: the CPU pane shows the wait.
  Settle();
  EXPECT_TRUE(ShowsSoon(screen, [&] { return InStatusBar(screen, main, kCyan) > 20; }))
      << "the CPU pane does not show the display connecting";
  EXPECT_TRUE(screen.SaveBottom(Artifact("stopped_connecting"), main, 28));
  // The deadline passed: told once, in a box; the wait ends.
  const Window box = WaitForBox(screen, kStatusTitle);
  EXPECT_NE(0u, box) << "the failed connection is not told";
  if (box != 0) {
    EXPECT_TRUE(screen.Save(Artifact("stopped_connecting_box")));
    EXPECT_TRUE(AnswerBox(screen, kStatusTitle));
  }
  EXPECT_TRUE(ShowsSoon(screen, [&] { return InStatusBar(screen, main, kCyan) == 0; }))
      << "the CPU pane still shows the display connecting";
  Settle();
  EXPECT_EQ(0u, screen.FindTopLevelNamed(kStatusTitle)) << "the failure is told more than once";

  // Running again: the display comes on.
  ASSERT_EQ(0, ::kill(plc, SIGCONT));
  ASSERT_TRUE(screen.Click(online.button->first + 8, online.button->second + 7));
  EXPECT_TRUE(ChartShowsActiveStep(screen, main)) << "the status display does not come on again";
  EXPECT_TRUE(screen.SaveBottom(Artifact("stopped_connecting_again"), main, 28));

  // Switched on by the host's scripted status command the same way: the
  // request is answered while the display connects, the failure is told
  // once; running again, the same command brings the display on (picture
  // editor_stopped_script.png).
  ASSERT_TRUE(screen.Click(online.button->first + 8, online.button->second + 7));
  EXPECT_TRUE(ShowsSoon(screen, [&] { return GreenInStatusBar(screen, main) <= 20; })) << "the display stays on";
  auto status = [&](const std::string& stem) {
    const Result r = Ovrin({"editor", "edit", "FB1", "--options", "Tq_STATUS"}, stem);
    EXPECT_EQ(0, r.code) << r.err;
  };
  ASSERT_EQ(0, ::kill(plc, SIGSTOP));
  status("script_stopped");
  EXPECT_TRUE(ShowsSoon(screen, [&] { return InStatusBar(screen, main, kCyan) > 20; }))
      << "the CPU pane does not show the scripted display connecting";
  EXPECT_TRUE(screen.SaveBottom(Artifact("stopped_script"), main, 28));
  const Window scriptBox = WaitForBox(screen, kStatusTitle);
  EXPECT_NE(0u, scriptBox) << "the failed connection of the scripted display is not told";
  if (scriptBox != 0) {
    EXPECT_TRUE(AnswerBox(screen, kStatusTitle));
  }
  EXPECT_TRUE(ShowsSoon(screen, [&] { return InStatusBar(screen, main, kCyan) == 0; }))
      << "the CPU pane still shows the scripted display connecting";
  ASSERT_EQ(0, ::kill(plc, SIGCONT));
  status("script_running");
  EXPECT_TRUE(ChartShowsActiveStep(screen, main)) << "the scripted status display does not come on";

  EXPECT_EQ(0, CloseAnsweringBoxes(screen, main, online.editor, {kStatusTitle, kBoxTitle}));
  const std::string err = app_main_fixture::ReadFile(online.editor.err);
  EXPECT_EQ(2u, app_main_fixture::Occurrences(err, kLateText)) << err;
}

// The sequencer's control dialog against a stopped controller: opened, it
// reads the instance data block beside the window (the command shows
// pressed meanwhile) and tells once that the controller did not answer; open,
// its monitoring and a command the user gives wait for no answer either,
// each failure told once in a box (pictures editor_stopped_sequencer*.png).
TEST_F(StoppedControllerTest, TheSequencerDialogAndItsJobsWaitForNoStoppedController) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  std::unique_ptr<Display, int (*)(Display*)> dpy(XOpenDisplay(display_.c_str()), XCloseDisplay);
  ASSERT_NE(nullptr, dpy);
  OnlineEditor online;
  pid_t plc = 0;
  ASSERT_NO_FATAL_FAILURE(StartWithController(screen, online, plc));
  const Window main = online.main;
  if (!screen.Click(online.button->first + 8, online.button->second + 7)) {
    CloseEditor(screen, main, online.editor);
    GTEST_SKIP() << "the display server takes no input from a test";
  }
  ASSERT_TRUE(ChartShowsActiveStep(screen, main)) << "the status display shows no active step";
  auto dialog = [&] { return FindNamed(dpy.get(), DefaultRootWindow(dpy.get()), ": FB1,DB1", 0); };

  // Stopped: the window answers while the instance data block is asked
  // for; the deadline passed, one box tells it and no dialog opens.
  ASSERT_EQ(0, ::kill(plc, SIGSTOP));
  SequencerControlCommand(screen, main);
  EXPECT_LT(RoundTrip(), AnswerBound()) << "opening the dialog waited for the stopped controller";
  EXPECT_TRUE(screen.Save(Artifact("stopped_sequencer_reading")));
  EXPECT_LT(SlowestUntilBox(screen), AnswerBound()) << "the window waited for the stopped controller";
  EXPECT_NE(0u, WaitForBox(screen)) << "the instance data block that did not come is not told";
  EXPECT_TRUE(screen.Save(Artifact("stopped_sequencer_box")));
  EXPECT_TRUE(AnswerBox(screen));
  Settle();
  EXPECT_EQ(0u, screen.FindTopLevelNamed(kBoxTitle)) << "told more than once";
  EXPECT_EQ(0u, dialog()) << "the dialog opened without its instance data block";

  // Running again: the dialog opens. Stopped once more: its monitoring
  // waits for no answer, and the deadline passed it is told once.
  ASSERT_EQ(0, ::kill(plc, SIGCONT));
  SequencerControlCommand(screen, main);
  Window shown = 0;
  ASSERT_TRUE(ShowsSoon(screen, [&] { return (shown = dialog()) != 0; })) << "the control dialog did not open";
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("stopped_sequencer_open")));
  ASSERT_EQ(0, ::kill(plc, SIGSTOP));
  EXPECT_LT(SlowestUntilBox(screen), AnswerBound()) << "the dialog's monitoring waited for the stopped controller";
  EXPECT_TRUE(AnswerBox(screen, kBoxTitle, XK_Return, "stopped_sequencer_monitor"))
      << "the monitoring that got no answer is not told";
  Settle();
  ASSERT_NE(0u, dialog()) << "the dialog closed";
  // The main window came to the front with the box: the dialog is raised.
  RaiseTopLevel(dpy.get(), shown);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("stopped_sequencer_monitor_told")));
  EXPECT_EQ(0u, screen.FindTopLevelNamed(kBoxTitle)) << "the monitoring's failure is told more than once";

  // MAN clicked (dialog units 12, 25 of the standard size): the job waits
  // for no answer, its failure is told once.
  const XWindowAttributes at = screen.Attributes(shown);
  const bool shrunk = at.width < at.height * 3 / 2;
  ASSERT_TRUE(screen.Click(at.x + static_cast<int>(12 * at.width / (shrunk ? 155.0 : 286.0)),
                           at.y + static_cast<int>(25 * at.height / (shrunk ? 133.0 : 150.0))));
  ToldOnceWithoutWaiting(screen, "the command's job", "stopped_sequencer_command");
  CloseAfterStop(screen, online, plc, 3);
}

// The synchronisation and the activation of marked steps from the chart view
// against a stopped controller: each asks for the instance data block
// beside the window, which answers all along, and the controller that did
// not answer is told once in a box; no synchronisation dialog shows
// (pictures editor_stopped_sync*.png, editor_stopped_activate*.png).
TEST_F(StoppedControllerTest, TheSynchronisationAndTheChartsActivationWaitForNoStoppedController) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  OnlineEditor online;
  pid_t plc = 0;
  // The chart compiled with synchronisation available.
  ASSERT_NO_FATAL_FAILURE(StartWithController(screen, online, plc, [](std::string& text) {
    const std::string version = "Z9Takro-Version: 3000";
    const size_t at = text.find(version);
    ASSERT_NE(std::string::npos, at);
    text.replace(at, version.size(), "Z9Takro-Version: 4000");
    text.insert(text.find("END_CMPSET"), "         SyncAvail: T\n");
  }));
  const Window main = online.main;
  if (!screen.Click(online.button->first + 8, online.button->second + 7)) {
    CloseEditor(screen, main, online.editor);
    GTEST_SKIP() << "the display server takes no input from a test";
  }
  ASSERT_TRUE(ChartShowsActiveStep(screen, main)) << "the status display shows no active step";
  // A menu's item counted from its end.
  auto menuItem = [&](KeySym menu, int up) {
    screen.Focus(main);
    Settle();
    screen.KeyWith(XK_Alt_L, menu);
    Settle();
    EXPECT_TRUE(screen.WaitForPopup()) << "the menu did not open";
    screen.Key(XK_End);
    for (int i = 0; i < up; ++i) screen.Key(XK_Up);
    Settle();
    screen.Key(XK_Return);
  };
  // The insert menu's mark tool, chosen once the menu offers it: the keys
  // move the highlight up from the last item only when it is enabled.
  // The manual mode the status bar shows has reached the command states
  // too, but a menu opened at that moment may still show the tool
  // disabled (seen rarely, on a loaded machine); the menu is then closed
  // and opened again, as a user would, for up to ten seconds.
  auto chooseMarkTool = [&]() -> bool {
    const XWindowAttributes a = screen.Attributes(main);
    const std::string atEnd = Artifact("stopped_activate_menu_end");
    const std::string moved = Artifact("stopped_activate_menu_up");
    for (int attempt = 1; attempt <= 50; ++attempt) {
      screen.Focus(main);
      Settle();
      screen.KeyWith(XK_Alt_L, XK_e);
      Settle();
      if (!screen.WaitForPopup()) return false;
      screen.Key(XK_End);
      Settle();
      EXPECT_TRUE(screen.Save(atEnd));
      screen.Key(XK_Up);
      Settle();
      EXPECT_TRUE(screen.Save(moved));
      if (Differing(atEnd, moved, a.x + 140, a.y + 30, 260, 380) > 0) {
        if (attempt > 1) std::fprintf(stderr, "the insert menu offered the mark tool at its opening %d\n", attempt);
        screen.Key(XK_Return);
        return true;
      }
      screen.Key(XK_Escape);
      Settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  };

  // Stopped: "Synchronisieren..." (the target menu's last item) asks for
  // the instance data block; the window answers, one box tells it.
  ASSERT_EQ(0, ::kill(plc, SIGSTOP));
  menuItem(XK_z, 0);
  ToldOnceWithoutWaiting(screen, "the synchronisation", "stopped_sync_reading", "stopped_sync_box");
  EXPECT_EQ(0u, screen.FindTopLevelNamed("Ablaufkette vorbereiten")) << "a dialog without its instance data block";

  // Running again and in manual mode (no controller made for it), S2
  // marked with the insert menu's mark tool; stopped, "Markierte Schritte
  // aktivieren": the controller's instance data block is asked for beside
  // the window, one box tells it did not come.
  ASSERT_EQ(0, ::kill(plc, SIGCONT));
  ASSERT_TRUE(ChartShowsActiveStep(screen, main));
  ASSERT_NO_FATAL_FAILURE(ReadLayout());
  auto rowOperand = [&](int row, int value) {
    int b = 0;
    while ((idb->ModeMask(row) >> b) != 1) ++b;
    return "DB1.DBX" + std::to_string(idb->Mop() + b / 8) + "." + std::to_string(b % 8) + "=" + std::to_string(value);
  };
  const std::string autoPane = Artifact("stopped_activate_auto");
  ASSERT_TRUE(screen.SaveBottom(autoPane, main, 22));
  const Result manual = Ovrin({"plc", "set", rowOperand(kRowAuto, 0), rowOperand(kRowMan, 1)}, "plc_set");
  ASSERT_EQ(0, manual.code) << manual.err;
  // The sequencer mode's pane shows the manual mode: the steps can be
  // marked. Only that pane is compared: the animation beside it turns with
  // every answer.
  const std::pair<int, int> modePane = ModePaneColumns(autoPane);
  ASSERT_LT(0, modePane.second) << "the status bar shows no sequencer mode";
  const std::string manualPane = Artifact("stopped_activate_manual");
  EXPECT_TRUE(ShowsSoon(screen, [&] {
    return screen.SaveBottom(manualPane, main, 22) &&
           Differing(autoPane, manualPane, modePane.first, 0, modePane.second, 22) > 20;
  })) << "the status bar does not show the manual mode";
  // The user works in the chart: a click on its empty space right of the
  // action tables makes the chart view the one the menus speak to (the
  // boxes before may have left the keyboard in a bar).
  const XWindowAttributes at = screen.Attributes(main);
  screen.Click(at.x + 950, at.y + 480);
  Settle();
  // The insert menu's last items: the mark tool, the activation (disabled
  // until a step is marked, skipped by the keys), the condition's submenu.
  ASSERT_TRUE(chooseMarkTool()) << "the insert menu does not offer the mark tool in the manual mode";
  // The menu closed and the tool taken before the click on S2.
  Settle();
  screen.Click(at.x + 400, at.y + 455);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("stopped_activate_marked")));
  ASSERT_EQ(0, ::kill(plc, SIGSTOP));
  menuItem(XK_e, 1);
  ToldOnceWithoutWaiting(screen, "the activation", "stopped_activate_reading", "stopped_activate_box");
  CloseAfterStop(screen, online, plc, 2);
}

}  // namespace frames_test
