// Block windows are tabs of the main window: a drag that rests on the tab
// of a window that is not shown brings that window to the front, so that
// the drop can go into it (pictures editor_tab_drag_*.png).
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

class TabDragTest : public FramesTest {
 protected:
  // S2 of the linear chart at 100 % and the first block window's tab, with
  // two block windows open (the main window at 0, 0).
  static constexpr int kS2X = 423, kS2Y = 426;
  static constexpr int kTab1X = 200, kTab1Y = 80;
  // The first tab's text (left of the drag's picture), bold when its
  // window is shown.
  static constexpr int kTabLeft = 40, kTabTop = 70, kTabWidth = 140, kTabHeight = 20;
};

TEST_F(TabDragTest, ADragRestingOnAnotherWindowsTabBringsItToTheFront) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // A second window of the block (Fenster, Neues Fenster): it is shown.
  screen.KeyWith(XK_Alt_L, XK_f);
  Settle();
  screen.Key(XK_n);
  Settle();
  auto firstTabLook = [&] {
    return screen.DarkPixels(at.x + kTabLeft, at.y + kTabTop, kTabWidth, kTabHeight);
  };
  const int hidden = firstTabLook();
  EXPECT_TRUE(screen.Save(Artifact("tab_drag_second_shown")));
  // What the first tab looks like when its window is shown, and back.
  const bool clicked = screen.Click(at.x + kTab1X, at.y + kTab1Y);
  Settle();
  const int shown = firstTabLook();
  screen.KeyWith(XK_Control_L, XK_F6);  // the next block window: the second
  Settle();
  const int hiddenAgain = firstTabLook();

  // S2 dragged from the second window onto the first tab and held there.
  int whileResting = -1;
  const bool dragged = screen.DragAndDrop(at.x + kS2X, at.y + kS2Y, at.x + kTab1X, at.y + kTab1Y, 0, [&] {
    // The window comes to the front once the drag has rested on its tab
    // for a while.
    ShowsSoon(screen, [&] {
      Settle();
      return firstTabLook() == shown;
    });
    whileResting = firstTabLook();
    EXPECT_TRUE(screen.Save(Artifact("tab_drag_rested")));
  });
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked || !dragged) GTEST_SKIP() << "the display server takes no input from a test";
  ASSERT_NE(hidden, shown) << "the tabs look the same shown and hidden";
  ASSERT_EQ(hidden, hiddenAgain) << "Ctrl+F6 did not show the second window again";
  EXPECT_EQ(shown, whileResting) << "the first window did not come to the front under the drag";
}

}  // namespace frames_test
