// The keyboard focus of a block window whose active view is the interface
// editor: Alt+F6 passes it from the chart to the editor, and the window
// activated again after another block's window gives it back to the
// editor, so that typing goes on there (pictures editor_ifx_focus_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

using IfxFocusTest = FramesTest;

TEST_F(IfxFocusTest, TheInterfaceEditorKeepsTheKeysWhenItsWindowIsActivatedAgain) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  ASSERT_NO_FATAL_FAILURE(MakeLinearCopy());
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenBlock(screen, editor, "ifx_focus");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  // The bar at the left of the block window: its interface tab by
  // Ctrl+Page Down twice from the first tab's page.
  const bool clicked = ShowInterfaceTab(screen, at);
  // The editor's rows with the input section's title selected (a click on
  // it, which also gives the editor the keys).
  auto rows = [&] {
    screen.Click(at.x + 100, at.y + 122);
    Settle();
    return screen.DarkPixels(at.x + 32, at.y + 112, 220, 400);
  };
  auto intoChart = [&] {
    screen.Click(at.x + 900, at.y + 300);
    Settle();
  };
  const int shown = rows();
  intoChart();
  EXPECT_TRUE(screen.Save(Artifact("ifx_focus_chart")));

  // Alt+F6 from the chart: the next of the window's activation clients is
  // the interface editor.
  screen.KeyWith(XK_Alt_L, XK_F6);
  Settle();
  TypeInterfaceVariable(screen, "motor", "bool");
  EXPECT_TRUE(screen.Save(Artifact("ifx_focus_cycled")));
  const int cycled = rows();

  // FB2's window comes over it; FB1's window activated again gives the
  // keys back to its interface editor, its active view.
  const Result other = Ovrin({"editor", "edit", "FB2"}, "edit_fb2");
  EXPECT_EQ(0, other.code) << other.err;
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("ifx_focus_other")));
  const Result back = Ovrin({"editor", "edit", "FB1"}, "edit_fb1");
  EXPECT_EQ(0, back.code) << back.err;
  Settle();
  TypeInterfaceVariable(screen, "valve", "int");
  EXPECT_TRUE(screen.Save(Artifact("ifx_focus_back")));
  const int again = rows();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("ifx_focus_undone")));
  const int undone = rows();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(cycled, shown) << "Alt+F6 did not give the interface editor the keys";
  EXPECT_NE(again, cycled) << "the window activated again did not give the interface editor the keys";
  EXPECT_EQ(undone, cycled) << "undo took the last variable back";
}

}  // namespace frames_test
