// The Insert key in the chart view switches the application to overwrite
// mode (the status bar shows it); an in-place editor opened then replaces
// the character after the caret with the one typed (pictures
// editor_overwrite_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

TEST_F(FramesTest, InOverwriteModeATypedCharacterReplacesTheNextOne) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // S2 of the linear chart at 100 %: its box left of the texts, and its
  // name "Fill".
  const int boxX = at.x + 393, boxY = at.y + 426, nameX = at.x + 431, nameY = at.y + 449;
  auto name = [&] {
    screen.Move(at.x + 900, at.y + 650);
    Settle();
    return screen.DarkPixels(at.x + 385, at.y + 440, 90, 20);
  };
  // The status bar's insert pane.
  auto pane = [&] { return screen.DarkPixels(at.x + 840, at.y + 738, 90, 20); };
  const bool clicked = screen.Click(boxX, boxY);
  Settle();
  const int before = name();
  const int insertPane = pane();
  screen.Key(XK_Insert);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("overwrite_mode")));
  const int overwritePane = pane();
  // The name's editor: the caret to the start, "W" over the "F".
  screen.Click(nameX, nameY);
  Settle();
  screen.Key(XK_Home);
  Type(screen, "W");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("overwrite_typed")));
  screen.Key(XK_Return);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("overwrite_done")));
  const int after = name();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(insertPane, overwritePane) << "the status bar did not switch to overwrite";
  // "Will" in place of "Fill": the W is heavier than the F, but "WFill"
  // would add a whole letter more (about half as many dark pixels again).
  EXPECT_NE(before, after) << "the name did not change";
  EXPECT_LT(after, before * 13 / 10) << "the character went in beside the F";
}

}  // namespace frames_test
