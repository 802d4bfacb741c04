// The view kinds' remaining parts as the user meets them in the running
// editor: a click into the tree overview makes that pane the block window's
// active view, which the window's stored layout keeps and gives back; a
// double click on a divider of the operand list's header sizes the column
// to its texts again (pictures editor_view_kinds_rest_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {
namespace {

class ViewKindsRestTest : public FramesTest {};

TEST_F(ViewKindsRestTest, AClickIntoTheTreeOverviewMakesItTheActiveViewAcrossAStoredLayout) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  XWindowAttributes at = screen.Attributes(main);
  EXPECT_TRUE(screen.Save(Artifact("view_kinds_rest_opened")));
  // The chain's row of the tree overview, left in the interface bar.
  const bool clicked = screen.Click(at.x + 135, at.y + 137);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_kinds_rest_tree_active")));
  CloseEditor(screen, main, editor);
  BlockWindowLayout first;
  ASSERT_TRUE(StoredLayout(first, 0));

  // Opened again: the window comes with the pane as its active view, and
  // stores it so once more.
  main = OpenBlock(screen, editor, "editor2");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_kinds_rest_reopened")));
  CloseEditor(screen, main, editor);
  BlockWindowLayout second;
  ASSERT_TRUE(StoredLayout(second, 0));
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_EQ(first.overView.words[7], 1) << "the tree overview was not the active view";
  EXPECT_EQ(first.chainOverView.words[7], 0);
  EXPECT_EQ(second.overView.words[7], 1) << "the reopened window lost its active pane";
  EXPECT_EQ(second.chainOverView.words[7], 0);
}

TEST_F(ViewKindsRestTest, ADoubleClickOnADividerOfTheOperandListSizesTheColumnAgain) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes a = screen.Attributes(main);
  // The output bar above the status bar, the list's header on its top.
  const int headerY = a.height - 154, rowsY = a.height - 140;
  // A click into the messages, then Ctrl+Page Down twice: the operand tab.
  const bool clicked = screen.Click(300, rowsY + 30);
  Settle();
  screen.KeyWith(XK_Control_L, XK_Next);
  screen.KeyWith(XK_Control_L, XK_Next);
  Settle();
  // A divider: where the pointer resting over the header becomes the
  // sizing cursor.
  const auto cursorAt = [&](int x) {
    screen.Move(x, headerY);
    std::this_thread::sleep_for(std::chrono::milliseconds(90));
    const auto picture = screen.Cursor();
    return picture ? std::make_pair(picture->hotX, picture->width) : std::make_pair(-1, -1);
  };
  const auto findDivider = [&](int from, int to) {
    cursorAt(from);
    Settle();
    const auto plain = cursorAt(from);
    for (int x = from + 2; x < to; x += 2)
      if (cursorAt(x) != plain) return x;
    return -1;
  };
  // The texts of the first column in the rows below the selected one (the
  // list starts 30 pixels in).
  const auto firstColumnText = [&] { return screen.DarkPixels(31, rowsY + 26, 30, 60); };
  const int divider = findDivider(30, 200);
  EXPECT_TRUE(screen.SaveBottom(Artifact("view_kinds_rest_operands"), main, 180));
  if (!clicked || divider < 0) {
    CloseEditor(screen, main, editor);
    GTEST_SKIP() << "the display server takes no input from a test, or shows no sizing cursor";
  }
  const int shown = firstColumnText();
  // Dragged as narrow as the toolkit lets it (7 pixels): its texts go.
  screen.Drag(divider, headerY, divider - 60, headerY);
  Settle();
  EXPECT_TRUE(screen.SaveBottom(Artifact("view_kinds_rest_narrowed"), main, 180));
  const int cut = firstColumnText();
  // A double click on its divider: the column takes the width of its
  // texts again.
  screen.Click(30 + 7, headerY, 1, 2);
  Settle();
  EXPECT_TRUE(screen.SaveBottom(Artifact("view_kinds_rest_resized"), main, 180));
  const int again = firstColumnText();
  const int resized = findDivider(30, 200);
  CloseEditor(screen, main, editor);
  EXPECT_GT(shown, 50) << "the list shows no operands";
  EXPECT_LT(cut, shown / 4) << "the drag did not narrow the column";
  EXPECT_NEAR(again, shown, shown / 10) << "the double click did not size the column to its texts";
  EXPECT_NEAR(resized, divider, 4);
}

}  // namespace
}  // namespace frames_test
