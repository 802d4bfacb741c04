// Text dragged over an action line in the running editor: the operand
// selected in S1's open editor, dragged with the left button held onto
// S2's action line, shows S2's operand inverted, the word a drop would
// replace (picture editor_text_drop_marker.png); Escape ends the drag and
// the marker goes.
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

TEST_F(FramesTest, TextDraggedOverAnActionLineShowsTheWordItWouldReplace) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // S1's and S2's action lines at 100 %: where their operands stand.
  const int operandX = at.x + 580, s1LineY = at.y + 312, s2LineY = at.y + 452;
  // The black of S2's operand cell with the pointer at (x, y); a picture.
  auto s2Operand = [&](int x, int y, const std::string& picture) {
    screen.Move(x, y);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture)));
    return screen.CountColour(0x000000, at.x + 566, s2LineY - 8, 100, 16);
  };
  const int plain = s2Operand(at.x + 1000, at.y + 500, "text_drop_before");
  // S1's operand opened in place, all of its text selected and dragged
  // down with the left button held.
  const bool clicked = screen.Click(operandX + 10, s1LineY);
  Settle();
  screen.Click(operandX + 10, s1LineY);
  Settle();
  screen.KeyWith(XK_Control_L, XK_a);
  s2Operand(operandX, s1LineY, "text_drop_selected");
  screen.LeftButton(true);
  for (int y = s1LineY + 10; y < s2LineY; y += 10) {
    screen.Move(operandX, y);
    Settle();
  }
  const int marked = s2Operand(operandX + 2, s2LineY, "text_drop_marker");
  screen.Key(XK_Escape);
  screen.LeftButton(false);
  const int after = s2Operand(at.x + 1000, at.y + 500, "text_drop_marker_gone");
  // The editor still open on S1 closes without a change.
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_LT(plain + 200, marked) << "S2's operand is not shown inverted";
  EXPECT_LT(after, plain + 50) << "the inversion stays after the drag";
}

}  // namespace frames_test
