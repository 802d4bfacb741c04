// Editing in the chart view as the user reaches it, in the linear chart:
// a match of the find dialog opens in the view's in-place editor with the
// found text selected, and what the user types there renames the step
// (pictures editor_edit_rest_find_match.png, _renamed.png); the selection's
// context menu empties a step by its content delete, one undo step
// (_menu.png, _emptied.png, _undone.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

TEST_F(FramesTest, AFoundTextOpensInPlaceAndTypingReplacesIt) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The chart's middle band, where the steps and their names are.
  const int bandX = at.x + 250, bandY = at.y + 150, bandW = 420, bandH = 400;
  auto band = [&] { return screen.DarkPixels(bandX, bandY, bandW, bandH); };
  EXPECT_TRUE(screen.Save(Artifact("edit_rest_start")));
  const int before = band();

  const bool typed = screen.KeyWith(XK_Control_L, XK_f);
  const Window dialog = typed ? WaitForWindow(screen, "Suchen und Ersetzen") : 0;
  int matched = before, renamed = before;
  bool gone = false;
  if (dialog) {
    Settle();
    screen.Focus(dialog);
    Settle();
    Type(screen, "Heat");
    screen.Key(XK_Return);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("edit_rest_find_match")));
    matched = band();
    // The match's editor stays open while the dialog goes away.
    screen.Focus(dialog);
    Settle();
    screen.Key(XK_Escape);
    Settle();
    gone = screen.FindTopLevel("Suchen und Ersetzen") == 0;
    // Back in the block window the editor has the keys: the selected
    // match is typed over.
    screen.Focus(main);
    Settle();
    Type(screen, "Boil");
    screen.Key(XK_Return);
    Settle();
    screen.Move(at.x + 1000, at.y + 500);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("edit_rest_renamed")));
    renamed = band();
  }
  CloseEditor(screen, main, editor);
  if (!typed) GTEST_SKIP() << "the display server takes no keys from a test";
  ASSERT_NE(0u, dialog) << "Ctrl+F opened no find dialog";
  EXPECT_TRUE(gone) << "Escape left the find dialog open";
  EXPECT_NE(matched, before) << "the match did not open in place";
  EXPECT_NE(renamed, matched) << "the editor did not close";
  EXPECT_NE(renamed, before) << "the typing did not rename the step";
}

// The selection's context menu empties the selected step: its content
// delete ("r") takes the step's action line away, one step of the history
// that Ctrl+Z takes back.
TEST_F(FramesTest, TheContextMenuEmptiesAStep) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // S2's step box and its action table's line "N A0.1".
  const int stepX = at.x + 431, stepY = at.y + 446;
  const int lineX = at.x + 527, lineY = at.y + 443, lineW = 252, lineH = 20;
  auto line = [&] { return screen.DarkPixels(lineX, lineY, lineW, lineH); };
  auto away = [&] {
    screen.Move(at.x + 1000, at.y + 500);
    Settle();
  };
  const bool clicked = screen.Click(stepX, stepY);
  away();
  const int shown = line();
  screen.Click(stepX, stepY, 3);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("edit_rest_menu")));
  screen.Key(XK_r);
  away();
  EXPECT_TRUE(screen.Save(Artifact("edit_rest_emptied")));
  const int emptied = line();
  screen.KeyWith(XK_Control_L, XK_z);
  away();
  EXPECT_TRUE(screen.Save(Artifact("edit_rest_undone")));
  const int undone = line();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_LT(emptied + 100, shown) << "the content delete left the action line";
  EXPECT_EQ(undone, shown) << "the undo did not bring the line back";
}

// The insert menu's supervision time T on the selected transition T2: the
// comparison joins its condition, and its control shows it selected
// (_supervision.png).
TEST_F(FramesTest, AnAddedSupervisionTimeIsSelectedInTheCondition) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  const Result registered = Ovrin({"register", PELLEGACY_SERVER});
  ASSERT_EQ(0, registered.code) << registered.err;
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenBlock(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  EXPECT_TRUE(screen.Save(Artifact("edit_rest_supervision_before")));
  // T2's bar, and its condition to the left of it.
  const int barX = at.x + 615, barY = at.y + 541;
  const int conditionX = at.x + 300, conditionY = at.y + 489, conditionW = 210, conditionH = 95;
  auto condition = [&] { return screen.DarkPixels(conditionX, conditionY, conditionW, conditionH); };
  const bool clicked = screen.Click(barX, barY);
  screen.Move(at.x + 1000, at.y + 500);
  Settle();
  const int before = condition();
  screen.KeyWith(XK_Alt_L, XK_e);
  Settle();
  screen.Key(XK_t);
  screen.Move(at.x + 1000, at.y + 500);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("edit_rest_supervision")));
  const int after = condition();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(after, before) << "the condition did not take the supervision time";
}

}  // namespace frames_test
