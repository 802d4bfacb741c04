// The controller's state in the running editor: two blocks of one
// controller opened in two block windows, the status display switched on
// in each through the standard toolbar's status button. Both share one
// watch of the controller's operating state (one connection for it, not
// one per window); the status bar's CPU pane shows the state of the active
// block's controller: the monitored chain running in green, the
// controller halted white on red, the controller gone as disconnected in
// both windows, told once in a box (pictures editor_cpu_*.png).
#include <X11/keysym.h>
#include <dirent.h>

#include <fstream>
#include <iterator>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

// The client connections the controller process holds: its sockets but the
// one it listens on.
int ControllerClients(pid_t plc) {
  const std::string folder = "/proc/" + std::to_string(plc) + "/fd";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return -1;
  int sockets = 0;
  while (dirent* e = ::readdir(dir)) {
    char target[128] = {};
    const std::string link = folder + "/" + e->d_name;
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)).rfind("socket:", 0) == 0) ++sockets;
  }
  ::closedir(dir);
  return sockets - 1;
}

constexpr const char* kLostText = "Die Verbindung zur Steuerung ist abgebrochen.";

}  // namespace

class CpuStateTest : public FramesTest {
 protected:
  // The linear chart made FB1 and a copy of it made FB2, both downloaded
  // with their instance data blocks and run by the project's controller.
  void StartTwoBlockController(Result& started, std::unique_ptr<Controller>& controller) {
    ASSERT_NO_FATAL_FAILURE(ImportLinear());
    ASSERT_EQ(0, Ovrin({"editor", "make", "Linear", "--options", dir_ + "/make.txt"}).code);
    ASSERT_NO_FATAL_FAILURE(MakeLinearCopy());
    const Result download = Ovrin({"download", "FB1", "DB1", "FB2", "DB2"}, "download");
    ASSERT_EQ(0, download.code) << download.err << Ovrin({"list", "all"}).out;
    ASSERT_NO_FATAL_FAILURE(RunController("FB1/DB1,FB2/DB2", started, controller));
  }
  // The pixels of a colour in the status bar of the main window.
  static int InStatusBar(Screen& screen, Window main, unsigned long rgb) {
    const XWindowAttributes at = screen.Attributes(main);
    return screen.CountColour(rgb, at.x, at.y + at.height - 22, at.width, 22);
  }
  // Waits until the status bar shows (or no longer shows) a colour.
  static bool WaitForStatusBar(Screen& screen, Window main, unsigned long rgb, bool shown) {
    return ShowsSoon(screen, [&] { return (InStatusBar(screen, main, rgb) > 20) == shown; });
  }
  // Waits until the controller holds `count` client connections; the
  // number it holds then.
  static int WaitForClients(Screen& screen, pid_t plc, int count) {
    int now = -1;
    ShowsSoon(screen, [&] { return (now = ControllerClients(plc)) == count; });
    return now;
  }
};

TEST_F(CpuStateTest, TwoBlockWindowsOfOneControllerShareItsStateAndShowItLost) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Result started;
  std::unique_ptr<Controller> controller;
  ASSERT_NO_FATAL_FAILURE(StartTwoBlockController(started, controller));
  const std::size_t at = started.out.find("controller ");
  ASSERT_NE(std::string::npos, at) << started.out;
  const pid_t plc = static_cast<pid_t>(std::stol(started.out.substr(at + 11)));
  ASSERT_LT(0, plc);

  cairo_surface_t* icon = ToolbarImage("toolbar187.png", 12);
  ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(icon));
  Child editor;
  const Window main = OpenBlock(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  const std::optional<std::pair<int, int>> button = screen.Locate(icon);
  cairo_surface_destroy(icon);
  ASSERT_TRUE(button) << "the status button is not shown (or not enabled)";
  EXPECT_TRUE(screen.SaveBottom(Artifact("cpu_offline"), main, 28));
  const int before = ControllerClients(plc);
  // The CPU mode pane: empty offline, "BEREIT" while the controller's mode
  // is watched.
  auto modePane = [&] {
    const XWindowAttributes a = screen.Attributes(main);
    return screen.DarkPixels(a.x + 535, a.y + a.height - 22, 70, 18);
  };
  const int modeOffline = modePane();

  // FB1 online: the chain is monitored while the controller runs (green).
  constexpr unsigned long kGreen = 0x00FF00, kRed = 0xFF0000;
  if (!screen.Click(button->first + 8, button->second + 7)) {
    CloseEditor(screen, main, editor);
    GTEST_SKIP() << "the display server takes no input from a test";
  }
  EXPECT_TRUE(WaitForStatusBar(screen, main, kGreen, true)) << "the CPU pane does not show the chain running";
  // The first answer shows the active step (it brings its window to the
  // front): S1 green in the chart.
  EXPECT_TRUE(ShowsSoon(screen, [&] {
    const XWindowAttributes a = screen.Attributes(main);
    return screen.CountColour(kGreen, a.x + 270, a.y + 100, 800, 450) > 500;
  })) << "the chart shows no active step";
  EXPECT_TRUE(screen.SaveBottom(Artifact("cpu_run_chain"), main, 28));
  EXPECT_LT(modeOffline + 30, modePane()) << "the CPU mode pane does not show the watched mode";
  const int first = WaitForClients(screen, plc, before + 2);

  // FB2 in a second block window of the same editor, online as well.
  const Result edit = Ovrin({"editor", "edit", "FB2"}, "edit_fb2");
  ASSERT_EQ(0, edit.code) << edit.err;
  Settle();
  ASSERT_TRUE(screen.Click(button->first + 8, button->second + 7));
  EXPECT_TRUE(WaitForStatusBar(screen, main, kGreen, true));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("cpu_two_windows")));
  const int second = WaitForClients(screen, plc, first + 1);
  // Each window has its own status requests; the controller's state is
  // watched once for both.
  EXPECT_EQ(before + 2, first) << "the first window: its status requests and the state watch";
  EXPECT_EQ(first + 1, second) << "the second window adds its status requests only";

  // The controller halted: STOP, white on red.
  EXPECT_EQ(0, Ovrin({"plc", "halt"}, "plc_halt").code);
  EXPECT_TRUE(WaitForStatusBar(screen, main, kRed, true)) << "the CPU pane does not show the STOP";
  Settle();
  EXPECT_TRUE(screen.SaveBottom(Artifact("cpu_stop"), main, 28));
  EXPECT_EQ(0, Ovrin({"plc", "run"}, "plc_run").code);
  EXPECT_TRUE(WaitForStatusBar(screen, main, kRed, false));

  // The controller goes: both windows show it disconnected (no red, no
  // green: black on white).
  ASSERT_EQ(0, ::kill(plc, SIGKILL));
  // The user is told in one box while the editor runs, whichever window
  // notices first.
  EXPECT_TRUE(AnswerBox(screen, "Online-Status", XK_Return, "cpu_lost_box")) << "the lost connection is not told";
  EXPECT_TRUE(ShowsSoon(screen, [&] { return InStatusBar(screen, main, kGreen) <= 20; }))
      << "the CPU pane still shows the chain running";
  Settle();
  EXPECT_TRUE(screen.SaveBottom(Artifact("cpu_lost"), main, 28));
  const int whiteLost = InStatusBar(screen, main, 0xFFFFFF);
  // Ctrl+F6: the other block window, whose controller is gone as well.
  screen.Focus(main);
  Settle();
  screen.KeyWith(XK_Control_L, XK_F6);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("cpu_lost_other")));
  EXPECT_EQ(0, InStatusBar(screen, main, kGreen));
  EXPECT_LT(50, whiteLost) << "the CPU pane does not show the lost controller";
  EXPECT_LT(50, InStatusBar(screen, main, 0xFFFFFF)) << "the other window does not show it lost";
  // Told once: by neither window again, at the close either.
  EXPECT_EQ(0, CloseAnsweringBoxes(screen, main, editor, {"Online-Status"}));
  const std::string err = app_main_fixture::ReadFile(editor.err);
  EXPECT_EQ(1u, app_main_fixture::Occurrences(err, kLostText)) << err;
}

}  // namespace frames_test
