// The in-place editor of an action line's operand as the user works it, in
// the single-chain view of the linear chart at 100 %: a long operand makes
// the editor grow upwards over the table's title and it gives the title
// back when it closes (editor_operand_edit_open.png, _grown); Shift+Tab
// takes the operand and goes back to the line's qualifier (_shift_tab);
// the right button opens the editing menu, whose delete takes the
// selected text away (_menu, _deleted). The editing menu's operand
// completion offers the block's declared names (_choices).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

TEST_F(FramesTest, TheOperandEditorGrowsGoesBackAndHasItsMenu) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // S1's action table: its title "Start" above its first line "N A0.0",
  // the line's qualifier and operand; empty space beside the chart.
  const int operandX = at.x + 590, lineY = at.y + 312;
  const int titleX = at.x + 526, titleY = at.y + 280, titleW = 250, titleH = 18;
  const int qualifierX = at.x + 528, cellY = at.y + 304, cellH = 18;
  const int operandCellX = at.x + 566, operandCellW = 200;
  const int spaceX = at.x + 1000, spaceY = at.y + 262;
  auto settleAway = [&] {
    screen.Move(at.x + 1000, at.y + 500);
    Settle();
  };
  auto title = [&] { return screen.DarkPixels(titleX, titleY, titleW, titleH); };
  auto openOperand = [&] {
    screen.Click(operandX, lineY);
    Settle();
    screen.Click(operandX, lineY);
    Settle();
  };
  const bool clicked = screen.Click(spaceX, spaceY);
  settleAway();
  const int titleShown = title();
  const int qualifierShown = screen.DarkPixels(qualifierX, cellY, 30, cellH);

  // A long operand: the editor grows upwards over the title.
  openOperand();
  EXPECT_TRUE(screen.Save(Artifact("operand_edit_open")));
  const int titleOpen = title();
  screen.Type("Motor AND Fuellstand AND Sensor AND Oben AND Links AND Rechts");
  settleAway();
  EXPECT_TRUE(screen.Save(Artifact("operand_edit_grown")));
  const int titleGrown = title();
  screen.Key(XK_Escape);
  settleAway();
  const int titleClosed = title();

  // Shift+Tab takes the operand and opens the qualifier's editor: "S"
  // typed there goes into the line.
  openOperand();
  screen.Type("M1.0");
  screen.KeyWith(XK_Shift_L, XK_Tab);
  settleAway();
  EXPECT_TRUE(screen.Save(Artifact("operand_edit_shift_tab")));
  screen.Type("S");
  screen.Key(XK_Return);
  Settle();
  screen.Key(XK_Escape);
  screen.Click(spaceX, spaceY);
  settleAway();
  const int qualifierTyped = screen.DarkPixels(qualifierX, cellY, 30, cellH);

  // The right button in the editor: the editing menu; its delete ("L")
  // empties the selected operand.
  // The click puts the caret at the clicked character; the operand is
  // selected by the keys, its highlight takes the white away.
  auto white = [&] { return screen.CountColour(0xFFFFFF, operandCellX, cellY, operandCellW, cellH); };
  openOperand();
  screen.Key(XK_End);
  screen.KeyWith(XK_Shift_L, XK_Home);
  Settle();
  const int operandOpen = white();
  screen.Click(operandX, lineY, 3);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("operand_edit_menu")));
  screen.Key(XK_l);
  settleAway();
  EXPECT_TRUE(screen.Save(Artifact("operand_edit_deleted")));
  const int operandDeleted = white();
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_EQ(titleShown, titleOpen) << "the editor covered the title as it opened";
  EXPECT_NE(titleShown, titleGrown) << "the editor did not grow over the title";
  EXPECT_EQ(titleShown, titleClosed) << "the title did not come back";
  EXPECT_NE(qualifierShown, qualifierTyped) << "Shift+Tab did not go back to the qualifier";
  EXPECT_GT(operandDeleted, operandOpen + 300) << "the menu's delete left the operand";
}

// The operand chooser as the user reaches it: "Mo" typed into S1's operand,
// the editing menu's "Operand ergänzen" offers the declared names that begin
// with it below the editor (editor_operand_choices.png); the one picked
// replaces the typed text and goes into the stored block.
TEST_F(FramesTest, TheOperandCompletionOffersTheDeclaredNames) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  // The linear chart behind the declarations of a block with its own
  // interface: two inputs.
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main, [](std::string& text) {
    std::string header = ReferenceChart("interface_user.txt");
    const std::size_t declarations = header.find("VAR_INPUT");
    ASSERT_NE(std::string::npos, declarations);
    header.erase(declarations);
    const std::size_t chart = text.find("INITIAL_STEP");
    ASSERT_NE(std::string::npos, chart);
    text = header + "VAR_INPUT\r\n  Motor1 : BOOL;\r\n  Pumpe : BOOL;\r\nEND_VAR\r\n\r\n" + text.substr(chart);
  }));
  const XWindowAttributes at = screen.Attributes(main);
  const int operandX = at.x + 590, lineY = at.y + 312;
  const bool clicked = screen.Click(at.x + 1000, at.y + 262);
  Settle();
  screen.Click(operandX, lineY);
  Settle();
  screen.Click(operandX, lineY);
  Settle();
  screen.Key(XK_End);
  screen.KeyWith(XK_Shift_L, XK_Home);
  screen.Type("Mo");
  Settle();
  // The editing menu's completion ("o"), then the chooser's one entry.
  screen.Click(operandX, lineY, 3);
  Settle();
  screen.Key(XK_o);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("operand_choices")));
  screen.Key(XK_Down);
  screen.Key(XK_Return);
  Settle();
  screen.Key(XK_Return);
  Settle();
  const std::string chart = Source("FB1", "choice");
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(std::string::npos, chart.find("Motor1")) << chart;
  EXPECT_EQ(std::string::npos, chart.find("A0.0")) << chart;
}

}  // namespace frames_test
