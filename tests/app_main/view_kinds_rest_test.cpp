// The view kinds' remaining parts as the user meets them in the running
// editor: a click into the tree overview makes that pane the block window's
// active view, which the window's stored layout keeps and gives back; a
// double click on a divider of the operand list's header sizes the column
// to its texts again; Alt+Ctrl walks the step detail view on from a
// condition whose control has the keys; Insert in the interface list; the
// panes' printing (pictures editor_view_kinds_rest_*.png).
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
    screen.Sync();
    const auto picture = screen.Cursor();
    return picture ? std::make_pair(picture->hotX, picture->width) : std::make_pair(-1, -1);
  };
  const auto findDivider = [&](int from, int to) {
    cursorAt(from);
    Settle();
    auto plain = cursorAt(from);
    for (int x = from + 2; x < to; x += 2) {
      if (cursorAt(x) == plain) continue;
      // A cursor that changed where it was plain (the busy cursor of the
      // background check ending) is the plain one from now on.
      const auto before = cursorAt(x - 2);
      if (before == plain) return x;
      plain = before;
    }
    return -1;
  };
  // The texts of the first column in the rows below the selected one (the
  // list starts 30 pixels in).
  const auto firstColumnText = [&] { return screen.DarkPixels(31, rowsY + 26, 30, 60); };
  // The list sizes its columns to their texts once it is filled.
  ShowsSoon(screen, [&] { return firstColumnText() > 50; });
  const int divider = findDivider(36, 200);
  EXPECT_TRUE(screen.SaveBottom(Artifact("view_kinds_rest_operands"), main, 180));
  if (!clicked || divider < 0) {
    CloseEditor(screen, main, editor);
    GTEST_SKIP() << "the display server takes no input from a test, or shows no sizing cursor";
  }
  const int shown = firstColumnText();
  // Dragged to a few pixels: its texts go.
  screen.Drag(divider + 1, headerY, divider - 36, headerY);
  Settle();
  EXPECT_TRUE(screen.SaveBottom(Artifact("view_kinds_rest_narrowed"), main, 180));
  const int cut = firstColumnText();
  // A double click on its divider: the column takes the width of its
  // texts again.
  const int narrowed = findDivider(32, 120);
  EXPECT_LT(narrowed, divider) << "no divider where the column ends now";
  screen.Click(narrowed + 1, headerY, 1, 2);
  // The list sizes the column once the toolkit's own sizing has settled.
  int again = 0;
  ShowsSoon(screen, [&] { return (again = firstColumnText()) > shown / 2; });
  EXPECT_TRUE(screen.SaveBottom(Artifact("view_kinds_rest_resized"), main, 180));
  const int resized = findDivider(36, 200);
  CloseEditor(screen, main, editor);
  EXPECT_GT(shown, 50) << "the list shows no operands";
  EXPECT_LT(cut, shown / 4) << "the drag did not narrow the column";
  EXPECT_NEAR(again, shown, shown / 10) << "the double click did not size the column to its texts";
  EXPECT_NEAR(resized, divider, 4);
}

// Keys pressed while Alt and Ctrl are held, as from the keyboard.
bool AltCtrlKey(const std::string& display, KeySym sym) {
  using FakeKey = int (*)(Display*, unsigned, Bool, unsigned long);
  static void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
  auto fake = xtst ? reinterpret_cast<FakeKey>(::dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
  Display* dpy = XOpenDisplay(display.c_str());
  if (fake == nullptr || dpy == nullptr) {
    if (dpy != nullptr) XCloseDisplay(dpy);
    return false;
  }
  const unsigned ctrl = XKeysymToKeycode(dpy, XK_Control_L), alt = XKeysymToKeycode(dpy, XK_Alt_L),
                 code = XKeysymToKeycode(dpy, sym);
  const bool sent = fake(dpy, ctrl, True, 0) && fake(dpy, alt, True, 0) && fake(dpy, code, True, 0) &&
                    fake(dpy, code, False, 0) && fake(dpy, alt, False, 0) && fake(dpy, ctrl, False, 0);
  XCloseDisplay(dpy);
  return sent;
}

TEST_F(ViewKindsRestTest, AltCtrlWalksFromStepToStepWhileAConditionsControlIsActive) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  const Window main = OpenPermanentSource(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  ASSERT_TRUE(screen.Key(XK_F7));
  Settle();
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_kinds_rest_detail_s1")));
  // The contact of T1's condition: its control becomes active and takes
  // the keys; Alt+Ctrl+Down is not its own and walks on to step S2.
  const bool clicked = screen.Click(373, 519);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_kinds_rest_detail_condition")));
  AltCtrlKey(display_, XK_Down);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_kinds_rest_detail_walked")));
  CloseEditor(screen, main, editor);
  BlockWindowLayout layout;
  ASSERT_TRUE(StoredLayout(layout, 0));
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  // The main view's record: the step detail view (kind 4) on step 2.
  EXPECT_EQ(layout.mainView.words[0], 4);
  EXPECT_EQ(layout.mainView.words[1], 2) << "the walk did not reach step S2";
  EXPECT_EQ(layout.mainView.words[2], 200) << "the focus is not on a step";
}

// Insert in the interface list flips the insert mode the status bar shows,
// as in the chart views (pictures editor_view_kinds_rest_ifx_*.png).
TEST_F(ViewKindsRestTest, InsertInTheInterfaceListFlipsTheInsertMode) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes a = screen.Attributes(main);
  const int rowsY = a.height - 140;
  // A click into the messages, then Ctrl+Page Down: the interface list.
  const bool clicked = screen.Click(300, rowsY + 30);
  Settle();
  screen.KeyWith(XK_Control_L, XK_Next);
  Settle();
  screen.Click(300, rowsY + 30);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_kinds_rest_ifx_list")));
  // The status bar's insert pane.
  const auto mode = [&] { return screen.DarkPixels(840, a.height - 20, 70, 16); };
  const int insert = mode();
  screen.Key(XK_Insert);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_kinds_rest_ifx_overwrite")));
  const int overwrite = mode();
  screen.Key(XK_Insert);
  Settle();
  const int again = mode();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(insert, overwrite) << "Insert in the interface list did not switch the mode";
  EXPECT_EQ(insert, again);
}

// Printing from the overview panes: the tree overview prints the
// overview; the chain overview lays out no pages of its own and says so
// (pictures editor_view_kinds_rest_print_*.png).
TEST_F(ViewKindsRestTest, ThePanesPrintTheOverviewOrSayTheyHaveNoPages) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  const auto preview = [&](const char* picture) {
    // File > print preview, the current view.
    screen.Click(at.x + 22, at.y + 12);
    Settle();
    for (int i = 0; i < 8; ++i) screen.Key(XK_Down);
    screen.Key(XK_Return);
    Settle();
    const Window dialog = WaitForWindow(screen, "Seitenansicht");
    if (dialog == 0) return false;
    const XWindowAttributes d = screen.Attributes(dialog);
    screen.Click(d.x + 190 * d.width / 280, d.y + 117 * d.height / 132);  // OK
    Settle();
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture)));
    return true;
  };
  // The tree overview's row of the permanent list at the begin: the main
  // pane shows the permanent instructions, the pane prints the overview.
  const bool clicked = screen.Click(at.x + 135, at.y + 137);
  Settle();
  EXPECT_TRUE(preview("view_kinds_rest_print_tree"));
  const Window shown = screen.FindTopLevel("FB1,DB1 - ");
  const Window permanent = screen.FindTopLevel("FB1,DB1 - Perm");
  if (shown != 0) {
    screen.Focus(shown);
    screen.Key(XK_Escape);
    Settle();
  }
  screen.Focus(main);
  Settle();
  // The chain overview's tab, then a click into it.
  screen.Click(194, 554);
  Settle();
  screen.Click(140, 300);
  Settle();
  EXPECT_TRUE(preview("view_kinds_rest_print_chains"));
  const Window none = screen.FindTopLevel("FB1,DB1 - ");
  screen.Key(XK_Return);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_kinds_rest_print_after")));
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(0u, shown) << "no preview of the overview from the tree overview";
  EXPECT_EQ(0u, permanent) << "the tree overview printed the main pane's view";
  EXPECT_EQ(0u, none) << "the chain overview opened a preview";
}

}  // namespace
}  // namespace frames_test
