// The chart view in the running editor where its window goes or is shared:
// a view switch by key while the left button is held on a figure or on
// empty space (the drag detection of the view going ends with it), and a
// tool armed in one block window of a block that is armed in the other
// (pictures editor_view_rest_*.png).
#include <X11/keysym.h>
#include <dlfcn.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

// The left button pressed or released where the pointer is; false without
// the display's test extension.
bool LeftButton(Display* display, bool down) {
  using FakeButton = int (*)(Display*, unsigned, Bool, unsigned long);
  static void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
  auto press = xtst ? reinterpret_cast<FakeButton>(::dlsym(xtst, "XTestFakeButtonEvent")) : nullptr;
  if (press == nullptr) return false;
  const bool sent = press(display, 1, down ? True : False, 0) != 0;
  XFlush(display);
  return sent;
}

}  // namespace

class ViewRestTest : public FramesTest {
 protected:
  // Steps S1 and S2 of the linear chart in the single-chain view at 100 %
  // and empty space of the view (the main window at 0, 0).
  static constexpr int kS2X = 423, kS2Y = 426, kS1Y = 295;
  static constexpr int kEmptyX = 1000, kEmptyY = 520;
};

// F7 (the step detail view) and F6 (back to the chain view) pressed while
// the left button is held, before the pointer moves: on a step, whose
// press watches for a drag, and on empty space, where the press waits in
// the view's drag detection for a rubber band. The view goes under the
// held button; the editor goes on and ends normally.
TEST_F(ViewRestTest, AViewSwitchedAwayUnderAHeldButtonEndsItsDragDetection) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  Display* display = XOpenDisplay(display_.c_str());
  ASSERT_NE(display, nullptr);
  bool sent = true;
  int round = 0;
  for (const auto& [x, y] : {std::pair{kS2X, kS2Y}, std::pair{kEmptyX, kEmptyY}}) {
    screen.Move(at.x + x, at.y + y);
    Settle();
    sent = LeftButton(display, true) && sent;
    Settle();
    screen.Key(XK_F7);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("view_rest_held_detail_" + std::to_string(round))));
    screen.Key(XK_F6);
    Settle();
    sent = LeftButton(display, false) && sent;
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("view_rest_held_back_" + std::to_string(round))));
    ++round;
  }
  XCloseDisplay(display);
  // The editor still answers: its window is there and it ends normally.
  EXPECT_NE(0u, screen.FindTopLevel("Z9-TAKRO")) << "the editor's window went";
  CloseEditor(screen, main, editor);
  if (!sent) GTEST_SKIP() << "the display server takes no input from a test";
}

// A tool armed in one block window of a block is armed in the other: its
// cursor shows over T1 there as well; Escape there ends it in both.
TEST_F(ViewRestTest, AToolArmedInOneWindowOfABlockIsArmedInTheOther) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  const int x = at.x + kS2X, t1y = at.y + (kS1Y + kS2Y) / 2;
  auto cursorOverT1 = [&] {
    screen.Move(x, t1y + 2);
    Settle();
    screen.Move(x, t1y);
    Settle();
    return screen.Cursor();
  };
  const std::optional<Screen::CursorPicture> plain = cursorOverT1();
  // S1 selected (the tools are enabled then), tool mode, the step and
  // transition tool armed in the first window.
  const bool clicked = screen.Click(x, at.y + kS1Y);
  Settle();
  const std::optional<std::pair<int, int>> modeButton = LocateToolbarButton(screen, "toolbar138.png", 0);
  const std::optional<std::pair<int, int>> toolButton = LocateToolbarButton(screen, "toolbar138.png", 2);
  if (!modeButton || !toolButton) {
    CloseEditor(screen, main, editor);
    FAIL() << "the chain toolbar's buttons are not shown";
  }
  screen.Click(modeButton->first, modeButton->second);
  Settle();
  screen.Click(toolButton->first, toolButton->second);
  Settle();
  const std::optional<Screen::CursorPicture> armed = cursorOverT1();
  EXPECT_TRUE(screen.Save(Artifact("view_rest_tool_first")));
  // A second window of the block (Fenster, Neues Fenster).
  screen.KeyWith(XK_Alt_L, XK_f);
  Settle();
  screen.Key(XK_n);
  Settle();
  const std::optional<Screen::CursorPicture> second = cursorOverT1();
  EXPECT_TRUE(screen.Save(Artifact("view_rest_tool_second")));
  // Escape in the second window ends the tool; the first shows it ended.
  screen.Key(XK_Escape);
  Settle();
  screen.KeyWith(XK_Control_L, XK_F6);
  Settle();
  const std::optional<Screen::CursorPicture> ended = cursorOverT1();
  EXPECT_TRUE(screen.Save(Artifact("view_rest_tool_ended")));
  screen.Click(modeButton->first, modeButton->second);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  if (!plain || !armed || !second || !ended) GTEST_SKIP() << "the display server does not tell its cursor";
  if (armed) armed->Save(Artifact("view_rest_tool_cursor"));
  EXPECT_NE(armed->alpha, plain->alpha) << "the armed tool shows no cursor of its own";
  EXPECT_EQ(second->alpha, armed->alpha) << "the second window does not show the armed tool";
  EXPECT_NE(ended->alpha, armed->alpha) << "the tool ended in the second window is armed in the first";
}

}  // namespace frames_test
