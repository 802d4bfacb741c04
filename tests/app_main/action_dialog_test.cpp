// The action line dialog shows in red what the line refuses: an operator
// that is no operator turns its field red when the user leaves it, a valid
// one takes the red away (pictures editor_action_props_refused.png and
// editor_action_props_mended.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

TEST_F(FramesTest, TheActionDialogShowsARefusedOperatorInRed) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // S2's action line "N A0.1".
  const int lineX = at.x + 627, lineY = at.y + 452;
  const bool clicked = screen.Click(lineX, lineY);
  Settle();
  const Window dialog = OpenPropertiesAt(screen, lineX, lineY, "Aktionseigenschaften");
  int redBefore = -1, redRefused = -1, redMended = -1;
  if (dialog) {
    Settle();
    screen.Focus(dialog);
    Settle();
    const XWindowAttributes box = screen.Attributes(dialog);
    auto red = [&] { return screen.CountColour(0xFF0000, box.x, box.y, box.width, box.height); };
    redBefore = red();
    // The operator field has the focus: "QQ" is no operator.
    screen.KeyWith(XK_Control_L, XK_a);
    Type(screen, "QQ");
    screen.Key(XK_Tab);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("action_props_refused")));
    redRefused = red();
    screen.KeyWith(XK_Shift_L, XK_Tab);
    screen.KeyWith(XK_Control_L, XK_a);
    Type(screen, "S");
    screen.Key(XK_Tab);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("action_props_mended")));
    redMended = red();
    screen.Focus(dialog);
    screen.Key(XK_Escape);
    Settle();
  }
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  ASSERT_NE(0u, dialog) << "the context menu opened no action dialog";
  EXPECT_EQ(0, redBefore) << "a valid line shows red";
  EXPECT_GT(redRefused, 0) << "the refused operator is not red";
  EXPECT_EQ(0, redMended) << "the mended operator stays red";
}

}  // namespace frames_test
