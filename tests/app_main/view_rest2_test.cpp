// The chart view in the running editor where its block window takes part:
// an overview pane clicked into is the window's active view and is so
// again when the window is made with its stored layout; the go-to dialog
// of a view that cannot show the object found switches the main pane to a
// kind that can; the editor closed by the window manager while the left
// button is held on a step (pictures editor_view_rest2_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

class ViewRest2Test : public FramesTest {
 protected:
  // S2 of the linear chart in the single-chain view at 100 %, empty space
  // of the main pane, and empty space of the tree overview in the
  // interface bar (the main window at 0, 0).
  static constexpr int kS2X = 423, kS2Y = 426;
  static constexpr int kEmptyX = 1000, kEmptyY = 520;
  static constexpr int kPaneX = 200, kPaneY = 520;
};

// A click into the tree overview makes it the block window's active view:
// the stored layout says so (word 7 of its record set, the main view's
// clear). The window made with that layout makes the pane its active view
// again, so that the layout stored after it says the same.
TEST_F(ViewRest2Test, TheActiveOverviewPaneIsActiveAgainInTheStoredLayout) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  XWindowAttributes at = screen.Attributes(main);
  const bool clicked = screen.Click(at.x + kPaneX, at.y + kPaneY);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_rest2_pane_active")));
  CloseEditor(screen, main, editor);
  BlockWindowLayout first;
  ASSERT_TRUE(StoredLayout(first, 0));

  main = OpenBlock(screen, editor, "editor2");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_rest2_pane_again")));
  CloseEditor(screen, main, editor);
  BlockWindowLayout second;
  ASSERT_TRUE(StoredLayout(second, 0));
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_EQ(first.overView.words[7], 1);
  EXPECT_EQ(first.chainOverView.words[7], 0);
  EXPECT_EQ(first.mainView.words[7], 0);
  EXPECT_EQ(second.overView.words[7], 1) << "the pane is not the active view of the window made again";
  EXPECT_EQ(second.mainView.words[7], 0);
}

// The go-to dialog of the permanent view (from the context menu of empty
// space) finds S2, which only the chain views show: the main pane becomes
// the overview with S2 selected and the window's active view, as the
// layout stored afterwards says.
TEST_F(ViewRest2Test, GoToSwitchesToAViewThatShowsTheObjectFound) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  screen.Key(XK_F8);
  Settle();
  const bool clicked = screen.Click(at.x + kEmptyX, at.y + kEmptyY, 3);
  Settle();
  screen.Key(XK_g);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_rest2_goto_dialog")));
  screen.Type("S2");
  // On to the OK button, which the space bar presses.
  screen.Key(XK_Tab);
  screen.Key(XK_space);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_rest2_goto_shown")));
  const bool closed = screen.FindTopLevel("Gehe zu") == 0;
  if (!closed) {
    screen.Key(XK_Escape);
    Settle();
  }
  CloseEditor(screen, main, editor);
  BlockWindowLayout layout;
  ASSERT_TRUE(StoredLayout(layout, 0));
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_TRUE(closed) << "the go-to dialog stayed open";
  EXPECT_EQ(layout.mainView.words[0], 1) << "the main pane is not the overview";
  EXPECT_EQ(layout.mainView.words[1], 2);
  EXPECT_EQ(layout.mainView.words[2], 200);
  EXPECT_EQ(layout.mainView.words[7], 1);
}

// The window manager closes the editor while the left button is held on
// S2 (the view waits in its drag detection): the detection ends first,
// and the editor closes normally.
TEST_F(ViewRest2Test, TheEditorClosedUnderAHeldButtonEndsNormally) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  screen.Move(at.x + kS2X, at.y + kS2Y);
  Settle();
  const bool sent = screen.LeftButton(true);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_rest2_held")));
  screen.Close(main);
  const Result r = Collect(editor);
  screen.LeftButton(false);
  EXPECT_EQ(0, r.code) << r.err;
  if (!sent) GTEST_SKIP() << "the display server takes no input from a test";
}

}  // namespace frames_test
