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
  // Step S2 of the linear chart in the single-chain view at 100 % and
  // empty space of the view (the main window at 0, 0).
  static constexpr int kS2X = 423, kS2Y = 426;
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

}  // namespace frames_test
