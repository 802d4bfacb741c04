// Undo while typing in place, as the user does it in the running editor:
// the typing in a step name's editor is undone and redone inside the open
// editor, the chart changes once the editor closes, and the document's
// undo takes the rename back in one step; typing cancelled with Escape
// leaves no step behind (pictures editor_edit_undo_*.png).
#include <X11/keysym.h>

#include <cstdlib>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

// A key (with `modifier` held, 0: none), then what `look` sees, and the
// screen kept as `picture` (none: not kept).
int KeyThenLook(Screen& screen, KeySym modifier, KeySym sym, const char* picture,
                const std::function<int()>& look) {
  if (modifier != 0)
    screen.KeyWith(modifier, sym);
  else
    screen.Key(sym);
  const int seen = look();
  if (picture != nullptr) {
    EXPECT_TRUE(screen.Save(Artifact(picture)));
  }
  return seen;
}

}  // namespace

TEST_F(FramesTest, TypingInPlaceIsOneUndoableStep) {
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
  auto key = [&](KeySym modifier, KeySym sym, const char* picture) {
    return KeyThenLook(screen, modifier, sym, picture, name);
  };
  const bool clicked = screen.Click(boxX, boxY);
  Settle();
  const int before = name();
  // The name's editor, the caret at the end of "Fill".
  screen.Click(nameX, nameY);
  Settle();
  const int opened = key(0, XK_End, "edit_undo_opened");
  Type(screen, "MW");
  Settle();
  const int typed = name();
  EXPECT_TRUE(screen.Save(Artifact("edit_undo_typed")));
  const int undoneInEditor = key(XK_Control_L, XK_z, "edit_undo_in_editor");
  const int redoneInEditor = key(XK_Control_L, XK_y, "edit_undo_redone_in_editor");
  // Undone once more, and typing goes on from the text before: "FillZ".
  key(XK_Control_L, XK_z, nullptr);
  Type(screen, "Z");
  Settle();
  const int retyped = name();
  const int committed = key(0, XK_Return, "edit_undo_committed");
  const int undone = key(XK_Control_L, XK_z, "edit_undo_undone");
  const int redone = key(XK_Control_L, XK_y, "edit_undo_redone");
  // Typing cancelled with Escape is no step: the next undo takes the rename
  // back.
  screen.Click(nameX, nameY);
  Settle();
  Type(screen, "Q");
  Settle();
  const int cancelled = key(0, XK_Escape, nullptr);
  const int afterCancel = key(XK_Control_L, XK_z, "edit_undo_after_cancel");
  // A click on the point of S2's operand "A0.1" puts the caret there: a
  // letter typed goes in before the point (picture only; Escape).
  const int operandX = at.x + 589, operandY = at.y + 452;
  screen.Click(operandX, operandY);
  Settle();
  screen.Click(operandX, operandY);
  Settle();
  Type(screen, "X");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("edit_undo_caret_at_click")));
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  // The caret (steady in the case's settings) moves with the text: a few
  // pixels either way.
  constexpr int kCaret = 25;
  EXPECT_GT(typed, opened + 2 * kCaret) << "the typing did not show";
  EXPECT_NEAR(undoneInEditor, opened, kCaret) << "undo in the editor did not put the name back";
  EXPECT_NEAR(redoneInEditor, typed, kCaret) << "redo in the editor did not bring the typing again";
  EXPECT_GT(retyped, opened + kCaret / 2);
  EXPECT_LT(retyped, typed - kCaret) << "the typing after the undo did not start from the name";
  EXPECT_NE(committed, before) << "the name did not change";
  EXPECT_EQ(undone, before) << "one undo did not take the whole rename back";
  EXPECT_EQ(redone, committed);
  EXPECT_EQ(cancelled, committed) << "Escape did not keep the name";
  EXPECT_EQ(afterCancel, before) << "the cancelled typing left a step behind";
}

// An operand typed into a condition control's operand box: undo and redo
// inside the open box take the typing back and again, Enter takes the
// operand as one step of the document, and one undo takes it back
// (pictures editor_edit_undo_operand_*.png).
TEST_F(FramesTest, AnOperandTypedInTheConditionsBoxIsUndoneInsideIt) {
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
  // T1's condition at 100 %: its contact E0.0, and the operand above it
  // (its box while it is edited).
  const int contactX = at.x + 373, contactY = at.y + 378;
  // The box's caret does not blink in the case's settings: one look sees
  // the text and the caret as they stand.
  auto operand = [&] {
    screen.Move(at.x + 900, at.y + 650);
    Settle();
    return screen.DarkPixels(at.x + 340, at.y + 348, 75, 20);
  };
  auto key = [&](KeySym modifier, KeySym sym, const char* picture) {
    return KeyThenLook(screen, modifier, sym, picture, operand);
  };
  const int before = operand();
  // The click selects the contact; typing opens its operand's box.
  const bool clicked = screen.Click(contactX, contactY);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("edit_undo_operand_selected")));
  Type(screen, "M127.7");
  Settle();
  operand();  // the pointer off the chart for the picture
  EXPECT_TRUE(screen.Save(Artifact("edit_undo_operand_typed")));
  key(XK_Control_L, XK_z, "edit_undo_operand_undone_in_box");
  key(XK_Control_L, XK_y, "edit_undo_operand_redone_in_box");
  // Redo keeps the caret where it stood; at the end again, the box shows
  // what was typed.
  key(0, XK_End, "edit_undo_operand_redone_at_end");
  const int committed = key(0, XK_Return, "edit_undo_operand_committed");
  const int undone = key(XK_Control_L, XK_z, "edit_undo_operand_undone");
  const int redone = key(XK_Control_L, XK_y, "edit_undo_operand_redone");
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  // The box's small font darkens about as many pixels for either text: the
  // pictures of the box are compared.
  EXPECT_GT(Differing(Artifact("edit_undo_operand_typed"), Artifact("edit_undo_operand_undone_in_box"),
                      at.x + 330, at.y + 340, 90, 30),
            20)
      << "undo in the box did not put the operand back";
  EXPECT_LE(Differing(Artifact("edit_undo_operand_typed"), Artifact("edit_undo_operand_redone_at_end"),
                      at.x + 330, at.y + 340, 90, 30),
            3)
      << "redo in the box did not bring the typing again";
  EXPECT_NE(committed, before) << "the operand did not change";
  EXPECT_EQ(undone, before) << "one undo did not take the operand back";
  EXPECT_EQ(redone, committed);
}

}  // namespace frames_test
