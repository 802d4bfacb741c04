// The numbering dialog as the user reaches it: a step selected in the chain
// view, "Nummerieren..." from the edit menu, start numbers typed, all
// chains numbered in one undo step; Escape puts the dialog away (pictures
// editor_numbering_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

TEST_F(FramesTest, TheNumberingDialogNumbersAllChainsInOneUndoStep) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The single-chain view of the linear chart at 100 %: S2's box left of
  // its texts (a click on a text of a selected step would edit it).
  const int s2x = at.x + 393, s2y = at.y + 426;
  auto chart = [&] {
    screen.Move(at.x + 900, at.y + 650);
    Settle();
    return screen.DarkPixels(at.x + 330, at.y + 330, 200, 230);
  };
  auto openDialog = [&] {
    screen.KeyWith(XK_Alt_L, XK_b);
    Settle();
    screen.Key(XK_n);
    return WaitForWindow(screen, "Nummerieren");
  };
  // The chart measured with nothing selected (a click on its empty part),
  // then S2 selected.
  const bool clicked = screen.Click(at.x + 900, at.y + 300);
  Settle();
  const int before = chart();
  screen.Click(s2x, s2y);
  Settle();
  // Opened and put away with Escape: nothing changes.
  Window dialog = openDialog();
  bool escaped = false;
  if (dialog) {
    Settle();
    screen.Focus(dialog);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("numbering_dialog")));
    screen.Key(XK_Escape);
    Settle();
    escaped = screen.FindTopLevel("Nummerieren") == 0;
  }
  // Opened again: steps from 20, transitions from 30, all chains.
  Window again = openDialog();
  bool closedByAll = false;
  if (again) {
    Settle();
    screen.Focus(again);
    Settle();
    screen.KeyWith(XK_Control_L, XK_a);
    Type(screen, "20");
    screen.Key(XK_Tab);  // the transitions' box
    screen.Key(XK_Tab);  // their start number
    screen.KeyWith(XK_Control_L, XK_a);
    Type(screen, "30");
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("numbering_typed")));
    screen.KeyWith(XK_Alt_L, XK_a);
    Settle();
    closedByAll = screen.FindTopLevel("Nummerieren") == 0;
    if (!closedByAll) {
      screen.Focus(again);
      screen.Key(XK_Escape);
      Settle();
    }
  }
  EXPECT_TRUE(screen.Save(Artifact("numbering_done")));
  const int numbered = chart();
  // Back in the chart, nothing selected; "Rückgängig" from the edit menu.
  screen.Click(at.x + 900, at.y + 300);
  Settle();
  screen.KeyWith(XK_Alt_L, XK_b);
  Settle();
  screen.Key(XK_Return);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("numbering_undone")));
  const int undone = chart();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  ASSERT_NE(0u, dialog) << "the edit menu opened no numbering dialog";
  EXPECT_TRUE(escaped) << "Escape left the numbering dialog open";
  ASSERT_NE(0u, again);
  EXPECT_TRUE(closedByAll) << "numbering all chains left the dialog open";
  EXPECT_NE(before, numbered) << "the chart shows the same numbers";
  EXPECT_EQ(before, undone) << "one undo took the numbering back";
}

}  // namespace frames_test
