// A column of an alternative branch dragged in the running editor: moved
// inside its block with Shift, and copied into the window of a second
// block; each drop undone as one step. The blocks' sources, written while
// they stay open, tell what the drop did (pictures editor_branch_drag_*.png).
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

using ::testing::HasSubstr;
using ::testing::Not;

class BranchDragTest : public ChartSessionBase {
 protected:
  // The linear chart with an alternative branch below Fill: Cool, Wait,
  // Cooled on the left; Full, Heat, Hot on the right; both end at Drain.
  static void AddBranch(std::string& text) {
    const size_t steps = text.find("TRANSITION StartPressed");
    text.insert(steps, "STEP Wait (*$_NUM 5*):\nA0.4   (N)\nEND_STEP\n\n");
    const size_t end = text.find("END_FUNCTION_BLOCK");
    text.insert(
        end,
        "TRANSITION Cool (*$_NUM 5*)\n  FROM Fill\n  TO Wait\nCONDITION :=  E0.4\nEND_TRANSITION\n\n"
        "TRANSITION Cooled (*$_NUM 6*)\n  FROM Wait\n  TO Drain\nCONDITION :=  E0.5\nEND_TRANSITION\n\n");
  }
  // The block's source after a drop (picture `<name>`) and after one undo.
  void AfterDropAndUndo(Screen& screen, const std::string& block, const std::string& name, std::string& after,
                        std::string& undone) {
    Settle();
    Shot(screen, name);
    after = Source(block, block + "_" + name);
    screen.KeyWith(XK_Control_L, XK_z);
    Settle();
    undone = Source(block, block + "_" + name + "_undone");
  }
  // A left click with Shift held, as the mouse and keyboard give it.
  bool ShiftClick(int x, int y) {
    using FakeKey = int (*)(Display*, unsigned, Bool, unsigned long);
    using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
    static void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    auto key = xtst ? reinterpret_cast<FakeKey>(::dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
    auto button = xtst ? reinterpret_cast<FakeKey>(::dlsym(xtst, "XTestFakeButtonEvent")) : nullptr;
    auto motion = xtst ? reinterpret_cast<FakeMotion>(::dlsym(xtst, "XTestFakeMotionEvent")) : nullptr;
    Display* dpy = XOpenDisplay(display_.c_str());
    if (!key || !button || !motion || !dpy) {
      if (dpy) XCloseDisplay(dpy);
      return false;
    }
    const unsigned shift = XKeysymToKeycode(dpy, XK_Shift_L);
    motion(dpy, -1, x, y, 0);
    XFlush(dpy);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool sent = key(dpy, shift, True, 0) && button(dpy, 1, True, 0) && button(dpy, 1, False, 0) &&
                      key(dpy, shift, False, 0);
    XFlush(dpy);
    XCloseDisplay(dpy);
    return sent;
  }
  // The right branch of the alternative branch below Fill selected: its
  // line at the top clicked, its line at the bottom clicked with Shift.
  bool SelectRightBranch(Screen& screen, const XWindowAttributes& at) {
    const bool clicked = screen.Click(at.x + kLinesX, at.y + kBeginY);
    Settle();
    ShiftClick(at.x + kLinesX, at.y + kEndY);
    Settle();
    return clicked;
  }
  // The drop marker's pixels at the bottom of S1.
  static int MarkerAtS1(Screen& screen, const XWindowAttributes& at) {
    return screen.CountColour(kMarker, at.x + kS1X - 60, at.y + kS1Bottom - 15, 120, 30);
  }
  // Where the chart shows at 50 % (the main window at 0, 0): the bottom of
  // S1, S3 in the right branch, the branch's lines at its top and bottom.
  static constexpr int kS1X = 355, kS1Bottom = 213, kS3X = 577, kS3Y = 343;
  static constexpr int kLinesX = 470, kBeginY = 293, kEndY = 487;
  // The second block window's tab.
  static constexpr int kTab2X = 600, kTabY = 80;
  static constexpr unsigned long kMarker = 0x0a246a;
  static void Shot(Screen& screen, const std::string& name) {
    EXPECT_TRUE(screen.Save(Artifact("branch_drag_" + name)));
  }
};

TEST_F(BranchDragTest, ABranchIsMovedInsideItsBlockAndCopiedIntoASecondBlockWindow) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  ASSERT_NO_FATAL_FAILURE(ImportLinear(AddBranch));
  ASSERT_EQ(0, Ovrin({"editor", "make", "Linear", "--options", dir_ + "/make.txt"}).code);
  ASSERT_NO_FATAL_FAILURE(MakeLinearCopy());
  const Window main = OpenBlock(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  ZoomBoxTo(screen, at, "50");
  const std::string original = Source("FB1", "fb1_original");

  // The right branch selected from its line at the top to its line at the
  // bottom, and dragged with Shift below S1.
  const bool clicked = SelectRightBranch(screen, at);
  Shot(screen, "selected");
  const int noMarker = MarkerAtS1(screen, at);
  int moveMarker = -1;
  const bool dragged =
      screen.DragAndDrop(at.x + kS3X, at.y + kS3Y, at.x + kS1X, at.y + kS1Bottom, XK_Shift_L, [&] {
        moveMarker = MarkerAtS1(screen, at);
        Shot(screen, "move_over");
      });
  std::string moved, moveUndone;
  AfterDropAndUndo(screen, "FB1", "moved", moved, moveUndone);

  // The second block in a window of its own; the branch of the first
  // dragged onto that window's tab, and on below its S1.
  const Result other = Ovrin({"editor", "edit", "FB2"}, "edit_fb2");
  EXPECT_EQ(0, other.code) << other.err;
  Settle();
  ZoomBoxTo(screen, at, "50");
  const std::string second = Source("FB2", "fb2_original");
  Shot(screen, "second");
  screen.KeyWith(XK_Control_L, XK_F6);
  Settle();
  SelectRightBranch(screen, at);
  int copyMarker = -1;
  // The first window's tab text, bold while its window is shown.
  auto firstTab = [&] { return screen.DarkPixels(at.x + 40, at.y + 70, 330, 20); };
  const int firstShown = firstTab();
  screen.DragAndDrop(at.x + kS3X, at.y + kS3Y, at.x + kTab2X, at.y + kTabY, 0, [&] {
    // The second window comes to the front once the drag has rested on
    // its tab for a while.
    ShowsSoon(screen, [&] {
      Settle();
      return firstTab() != firstShown;
    });
    Shot(screen, "copy_tab");
    for (int i = 1; i <= 5; ++i) {
      screen.Move(at.x + kTab2X + (kS1X - kTab2X) * i / 5, at.y + kTabY + (kS1Bottom - kTabY) * i / 5);
      Settle();
    }
    screen.Move(at.x + kS1X + 1, at.y + kS1Bottom);
    Settle();
    copyMarker = MarkerAtS1(screen, at);
    Shot(screen, "copy_over");
  });
  std::string copied, copyUndone;
  AfterDropAndUndo(screen, "FB2", "copied", copied, copyUndone);
  const std::string firstAfterCopy = Source("FB1", "fb1_after_copy");
  CloseDiscarding(screen, main, editor, "branch_drag_closing");
  if (!clicked || !dragged) GTEST_SKIP() << "the display server takes no input from a test";

  ASSERT_THAT(original, HasSubstr("FROM Fill\n  TO Heat"));
  EXPECT_EQ(noMarker, 0) << "the marker's colour shows at S1 without a drag";
  EXPECT_GT(moveMarker, 0) << "no drop marker below S1 while moving";
  // Moved: the branch's transitions and step follow S1 in one line (a
  // step is made to join it to T1); the branch below Fill is gone.
  EXPECT_THAT(moved, HasSubstr("TRANSITION Full (*$_NUM 2*)\n  FROM Start\n  TO Heat"));
  EXPECT_THAT(moved, HasSubstr("TRANSITION Hot (*$_NUM 3*)\n  FROM Heat\n  TO Step6"));
  EXPECT_THAT(moved, HasSubstr("FROM Step6\n  TO Fill"));
  EXPECT_THAT(moved, Not(HasSubstr("FROM Fill\n  TO Heat")));
  EXPECT_THAT(moved, Not(HasSubstr("FROM Start\n  TO Fill")));
  EXPECT_EQ(moveUndone, original) << "one undo does not take the move back";

  EXPECT_GT(copyMarker, 0) << "no drop marker below S1 of the second block";
  EXPECT_THAT(copied, HasSubstr("FROM Start\n  TO Heat_1"));
  EXPECT_THAT(copied, HasSubstr("FROM Fill\n  TO Heat")) << "the copy took the branch away";
  EXPECT_EQ(copyUndone, second) << "one undo does not take the copy back";
  EXPECT_EQ(firstAfterCopy, original) << "the copy changed the dragged block";
}

}  // namespace frames_test
