// The download in the running editor as the user does it: the linear chart
// runs in the project's controller; it is changed and made again, opened in
// the editor, and downloaded through the "Zielsystem" menu and the download
// dialog. The status start dialog comes from the same menu. `ovrin plc show`
// reads what the controller does before and after. Pictures:
// <build>/artifacts/editor_download_*.png.
#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <chrono>

#include "host/onlblock/onlblock.h"
#include "tests/app_main/editor_screen.h"

namespace download_test {

using app_main_fixture::Child;
using frames_test::Artifact;
using frames_test::FramesTest;
using frames_test::Screen;

class DownloadTest : public FramesTest {
 protected:
  // The answer deadline of a window's online call, for the editor and the
  // test: long enough that a loaded machine's slow answers stay far below it.
  void SetUp() override {
    ::setenv("TK_WINDOW_ANSWER_MS", "4000", 1);
    FramesTest::SetUp();
  }
  void TearDown() override {
    FramesTest::TearDown();
    ::unsetenv("TK_WINDOW_ANSWER_MS");
  }
  // The value `plc show` reads for an operand, -1 when it reads none.
  int Show(const std::string& operand) {
    const app_main_fixture::Result r = Ovrin({"plc", "show", operand}, "plc_show");
    const std::string prefix = operand + " = ";
    if (r.code != 0 || r.out.rfind(prefix, 0) != 0) return -1;
    return std::atoi(r.out.c_str() + prefix.size());
  }
  bool ShowsWithin(const std::string& operand, int value) {
    for (int i = 0; i < 100; ++i) {
      if (Show(operand) == value) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Opens the "Zielsystem" menu and chooses its item `index` (0 the first).
  void MenuItem(Screen& screen, Window main, int index) {
    screen.Focus(main);
    Settle();
    screen.KeyWith(XK_Alt_L, XK_z);
    Settle();
    for (int i = 0; i < index; ++i) screen.Key(XK_Down);
    screen.Key(XK_Return);
  }
};

TEST_F(DownloadTest, TheChangedBlockIsDownloadedThroughTheDownloadDialog) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  app_main_fixture::Result started;
  std::unique_ptr<Controller> controller;
  ASSERT_NO_FATAL_FAILURE(StartLinearController(started, controller));
  EXPECT_TRUE(ShowsWithin("A0.0", 1));
  EXPECT_EQ(0, Show("A0.7"));

  // The initial step drives A0.7 as well; made again, not downloaded.
  std::ifstream stored(std::string(TK_REFERENCE_CHART_DIR) + "/linear.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  text.replace(0, std::string("FUNCTION_BLOCK \"Linear\"").size(), "FUNCTION_BLOCK FB1");
  const std::size_t action = text.find("A0.0   (N)");
  ASSERT_NE(std::string::npos, action);
  text.insert(action, "A0.7   (N)\n");
  std::ofstream(dir_ + "/linear.awl", std::ios::binary) << text;
  ASSERT_EQ(0, Ovrin({"import", "Linear", dir_ + "/linear.awl"}).code);
  // A make takes no FB it did not make: the block goes first.
  ASSERT_EQ(0, Ovrin({"delete", "FB1"}).code);
  const app_main_fixture::Result made =
      Ovrin({"editor", "make", "Linear", "--options", dir_ + "/make.txt"}, "remake");
  ASSERT_EQ(0, made.code) << made.out << made.err << app_main_fixture::ReadFile(dir_ + "/make.txt");
  EXPECT_EQ(0, Show("A0.7"));

  Child editor;
  const Window main = OpenBlock(screen, editor, "editor1");
  ASSERT_NE(0u, main);

  // The status start dialog: the block and its data block; cancelled.
  MenuItem(screen, main, 1);
  const Window start = WaitForWindow(screen, "Status: Instanz");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("download_status_start")));
  if (start) {
    screen.Key(XK_Escape);
    Settle();
  }

  // The download dialog: the instance data block checked, the reset
  // offered (a data block runs in the controller).
  MenuItem(screen, main, 0);
  const Window dialog = WaitForWindow(screen, "In die Steuerung laden");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("download_dialog")));
  ASSERT_NE(0u, dialog) << app_main_fixture::ReadFile(editor.err);
  EXPECT_NE(0u, start) << "the status start dialog did not show";
  // The browse button: the project's data blocks of the block's folder.
  const XWindowAttributes at = screen.Attributes(dialog);
  const bool clicked = screen.Click(at.x + 339, at.y + 67);
  const Window browser = WaitForWindow(screen, "Datenbaustein");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("download_browse")));
  if (clicked) {
    EXPECT_NE(0u, browser) << "the browser did not show";
  }
  if (browser) {
    // Its OK, with the first data block chosen.
    const XWindowAttributes b = screen.Attributes(browser);
    screen.Click(b.x + 245, b.y + 23);
    Settle();
  }
  EXPECT_TRUE(screen.Save(Artifact("download_browsed")));
  // OK.
  screen.Click(at.x + 257, at.y + 252);

  // The controller runs the changed block.
  EXPECT_TRUE(ShowsWithin("A0.7", 1)) << app_main_fixture::ReadFile(editor.err);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("download_done")));
  EXPECT_EQ(1, Show("A0.0"));

  // Downloaded again with the controller stopped: the window answers while
  // the download waits for it, and one box tells that it did not answer in
  // time (pictures editor_download_stopped*.png).
  const std::size_t pid = started.out.find("controller ");
  ASSERT_NE(std::string::npos, pid) << started.out;
  const pid_t plc = static_cast<pid_t>(std::stol(started.out.substr(pid + 11)));
  ASSERT_LT(0, plc);
  ASSERT_EQ(0, ::kill(plc, SIGSTOP));
  MenuItem(screen, main, 0);
  const Window again = WaitForWindow(screen, "In die Steuerung laden");
  ASSERT_NE(0u, again) << app_main_fixture::ReadFile(editor.err);
  Settle();
  const XWindowAttributes second = screen.Attributes(again);
  screen.Click(second.x + 257, second.y + 252);
  // The first answer comes once the command has started the download. A
  // window held by the wait answers only when the wait is over, as the
  // box comes; one that waits beside it answers on, each answer within
  // the answer deadline (under a heavy load one took more than half of
  // it), until the box comes about that deadline later.
  using Clock = std::chrono::steady_clock;
  const auto deadline = std::chrono::milliseconds(tk::onl::WindowDeadlines().answer_ms);
  EXPECT_TRUE(screen.Sync()) << "the editor does not answer";
  const auto firstAnswer = Clock::now();
  Clock::duration slowest{};
  int rounds = 0;
  while (screen.FindTopLevelNamed(kBoxTitle) == 0 && Clock::now() - firstAnswer < 5 * deadline) {
    const auto from = Clock::now();
    EXPECT_TRUE(screen.Sync()) << "the editor does not answer";
    slowest = std::max(slowest, Clock::now() - from);
    if (++rounds == 2) {
      EXPECT_TRUE(screen.Save(Artifact("download_stopped_waiting")));
    }
  }
  const auto answering = Clock::now() - firstAnswer;
  EXPECT_LT(slowest, deadline) << "the download held the window while it waited (" << rounds << " rounds)";
  EXPECT_GT(answering, deadline / 4) << "the box came with the window's first answer: the download held it";
  // The box left up past the deadlines: the download ended with it, and
  // nothing else is told (the reset's job tells in it).
  const auto boxUp = Clock::now();
  while (Clock::now() - boxUp < 2 * deadline) EXPECT_TRUE(screen.Sync()) << "the editor does not answer";
  EXPECT_TRUE(AnswerBox(screen, kBoxTitle, XK_Return, "download_stopped_box"))
      << "the controller that did not answer is not told";
  Settle();
  EXPECT_EQ(0u, screen.FindTopLevelNamed(kBoxTitle)) << "told more than once";
  ASSERT_EQ(0, ::kill(plc, SIGCONT));
  CloseEditor(screen, main, editor);
  EXPECT_EQ(1u, app_main_fixture::Occurrences(app_main_fixture::ReadFile(editor.err),
                                             "Die Steuerung hat nicht rechtzeitig geantwortet"));
}

}  // namespace download_test
