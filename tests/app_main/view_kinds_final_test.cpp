// The output bar's interface list in the running editor: it shows the
// block window's interface editor while its tab is shown and gives it back
// when the tab is left (pictures editor_view_kinds_final_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {
namespace {

using ViewKindsFinalTest = FramesTest;

TEST_F(ViewKindsFinalTest, TheInterfaceListShowsTheBlockWindowsInterfaceEditor) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes a = screen.Attributes(main);
  const int rowsY = a.height - 140;
  // The output bar's client area below its tabs.
  const auto barText = [&] { return screen.DarkPixels(0, rowsY, a.width - 40, 100); };
  // A click into the messages, then Ctrl+Page Down: the interface list.
  const bool clicked = screen.Click(300, rowsY + 30);
  Settle();
  screen.KeyWith(XK_Control_L, XK_Next);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_kinds_final_ifx_list")));
  const int shown = barText();
  // On to the operand list: the editor goes back to the block window.
  screen.KeyWith(XK_Control_L, XK_Next);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_kinds_final_ifx_given_back")));
  // Back to the interface list, and the editor closed while the list
  // shows the interface editor.
  screen.KeyWith(XK_Control_L, XK_Prior);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_kinds_final_ifx_list_again")));
  const int again = barText();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_GT(shown, 400) << "the interface list shows no interface editor";
  EXPECT_NEAR(again, shown, shown / 5);
}

}  // namespace
}  // namespace frames_test
