// The status display in the running editor while its controller stops
// answering (SIGSTOP) and then vanishes (SIGKILL): the window answers all
// along, even when the display is switched off meanwhile, and the lost
// connection is told once, in a box, while the editor runs (pictures
// editor_stopped_*.png).
#include <X11/keysym.h>
#include <signal.h>

#include <chrono>

#include "host/onlblock/onlblock.h"
#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

constexpr unsigned long kGreen = 0x00FF00;
constexpr const char* kStatusTitle = "Online-Status";
constexpr const char* kLostText = "Die Verbindung zur Steuerung ist abgebrochen.";
constexpr const char* kLateText = "Die Steuerung hat nicht rechtzeitig geantwortet";
// The CPU pane's look while the display connects: WARTEN on cyan.
constexpr unsigned long kCyan = 0x00FFFF;

// A window that waits for a stopped controller's answer takes at least the
// answer deadline of a window's online call to answer anything; one that
// never waits answers far below it.
constexpr auto kAnswerBound = std::chrono::milliseconds(tk::onl::kWindowDeadlines.answer_ms);

}  // namespace

class StoppedControllerTest : public FramesTest {
 protected:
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
  // controller, whose process is `plc`.
  void StartWithController(Screen& screen, OnlineEditor& online, pid_t& plc) {
    ASSERT_NO_FATAL_FAILURE(StartOnlineEditor(screen, online));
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
  const auto deadline = std::chrono::milliseconds(tk::onl::kWindowDeadlines.answer_ms);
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
  EXPECT_LT(slowest, kAnswerBound) << "the window waited for the stopped controller (" << requests << " requests)";

  // The display switched off while the controller is stopped: the window
  // does not ask the stopped controller whether it is there.
  clickStatus();
  const std::chrono::milliseconds off = RoundTrip();
  EXPECT_LT(off, kAnswerBound) << "switching the display off waited for the stopped controller";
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

}  // namespace frames_test
