// A transition's LAD condition edited in the running editor as a user does
// it: the contact selected by a click, the selection moved on with a key,
// its operand typed in the in-place editor (also one longer than the
// operand bound), a contact inserted through the clipboard and cut away
// again, and every change taken back with the editor's undo, one step each
// (pictures editor_cond_final_*.png).
#include "tests/app_main/condition_screen.h"
#include "tests/app_main/editor_screen.h"

namespace condition_final_test {

using app_main_fixture::Child;
using condition_screen::BluishPixels;
using condition_screen::ConditionScreenTest;
using condition_screen::Differing;
using condition_screen::TwoConditions;
using frames_test::Artifact;
using frames_test::Screen;

TEST_F(ConditionScreenTest, ALadConditionIsEditedWithMouseAndKeysAndUndoneStepByStep) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenWithConditionControl(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  TwoConditions lad(screen, at, Artifact("cond_final_search"));
  const int y = lad.T1Row();
  auto away = [&] { lad.Away(Settle); };
  away();
  const std::string before = Artifact("cond_final_before");
  EXPECT_TRUE(screen.Save(before));
  const int contactsBefore = lad.Contacts(y);
  const std::optional<int> contact = lad.Contact(y);
  ASSERT_TRUE(contact) << "T1's contact is not shown";
  const int cx = *contact;
  // The contact's frame, and the whole network of T1 (operand above it).
  auto framed = [&](const std::string& shot) { return BluishPixels(shot, cx - 40, y - 20, 80, 30); };
  auto shot = [&](const std::string& name) {
    const std::string path = Artifact("cond_final_" + name);
    EXPECT_TRUE(screen.Save(path));
    return path;
  };
  const int netX = at.x + 200, netY = y - 60, netW = 420, netH = 90;

  // The pointer over the operand's text turns into the text cursor; over
  // the contact it stays the chart's.
  screen.Move(cx, y - 22);
  Settle();
  const std::optional<Screen::CursorPicture> overOperand = screen.Cursor();
  screen.Move(cx, y);
  Settle();
  const std::optional<Screen::CursorPicture> overContact = screen.Cursor();
  if (overOperand && overContact) {
    overOperand->Save(Artifact("cond_final_cursor_operand"));
    overContact->Save(Artifact("cond_final_cursor_contact"));
  }

  // A click selects the contact.
  const bool clicked = screen.Click(cx, y);
  away();
  const int selected = framed(shot("selected"));
  // Right moves on to the next element (the network's end).
  screen.Key(XK_Right);
  Settle();
  const int afterRight = framed(shot("key_right"));
  // The picture the undo is to come back to: nothing selected.
  screen.Click(at.x + 950, at.y + 200);
  away();
  const std::string reference = shot("reference");
  screen.Click(cx, y);
  Settle();

  // Tab opens the operand's editor with its text selected; typed text
  // replaces it, Enter writes it (one undo step).
  screen.Key(XK_Tab);
  Settle();
  const std::string editing = shot("editor");
  screen.Type("M7.7");
  Settle();
  shot("editor_typed");
  screen.Key(XK_Return);
  away();
  const std::string written = shot("written");

  // Copy and paste the contact (an insert), then cut the new one away. The
  // chart moves sideways as the network grows: the contacts are looked for.
  auto deselect = [&] {
    screen.Click(at.x + 950, at.y + 200);
    away();
  };
  auto runs = [&] {
    return condition_screen::DarkRuns(screen, Artifact("cond_final_runs"), at.x + 200, at.x + 620, y - 6);
  };
  screen.Click(cx, y);
  Settle();
  screen.KeyWith(XK_Control_L, XK_c);
  Settle();
  screen.KeyWith(XK_Control_L, XK_v);
  Settle();
  deselect();
  shot("pasted");
  const int afterPaste = lad.Contacts(y);
  std::vector<int> r = runs();
  if (r.size() >= 5) {
    screen.Click((r[3] + r[4]) / 2, y);
    Settle();
    shot("second_selected");
    screen.KeyWith(XK_Control_L, XK_x);
    Settle();
  }
  deselect();
  shot("deleted");
  const int afterDelete = lad.Contacts(y);

  // An operand longer than the bound: the editor takes 80 characters.
  r = runs();
  if (r.size() >= 3) screen.Click((r[1] + r[2]) / 2, y);
  Settle();
  screen.Key(XK_Tab);
  Settle();
  screen.Type(std::string(90, 'a'));
  Settle();
  shot("editor_long");
  screen.Key(XK_Return);
  away();
  const std::string longWritten = shot("long_written");

  // Undo everything: the delete, the paste, both operands.
  for (int i = 0; i < 4; ++i) {
    screen.KeyWith(XK_Control_L, XK_z);
    Settle();
  }
  screen.Click(at.x + 950, at.y + 200);
  away();
  const std::string undone = shot("undone");
  const int contactsUndone = lad.Contacts(y);

  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";

  EXPECT_EQ(contactsBefore, 1);
  // The display server shows the system's pointers only where it has their
  // pictures (an empty one otherwise).
  if (overOperand && overContact && overContact->width > 1) {
    EXPECT_NE(overOperand->argb, overContact->argb) << "no text cursor over the operand";
  }
  EXPECT_GT(selected, 20) << "the clicked contact is not framed";
  EXPECT_EQ(afterRight, 0) << "Right leaves the contact selected";
  EXPECT_GT(Differing(before, editing, netX, netY, netW, netH), 0) << "no editor opened";
  EXPECT_GT(Differing(before, written, netX, netY, netW, netH), 20) << "the typed operand is not shown";
  EXPECT_GT(Differing(written, longWritten, netX, netY - 200, netW, netH + 200), 20)
      << "the long operand is not shown";
  EXPECT_EQ(afterPaste, 2) << "the pasted contact does not show";
  EXPECT_EQ(afterDelete, 1) << "the cut does not remove the contact";
  // Four undo steps bring the network back as it was.
  EXPECT_EQ(contactsUndone, 1);
  EXPECT_EQ(Differing(reference, undone, netX, netY, netW, netH), 0) << "the undo leaves a change";
}

}  // namespace condition_final_test

namespace condition_final_test {

// Home and End on a selected element move inside the condition; the chart
// around it may scroll, and the editor goes on running.
TEST_F(ConditionScreenTest, HomeAndEndOnASelectedElementKeepTheEditorRunning) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenWithConditionControl(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  TwoConditions lad(screen, at, Artifact("cond_final_keys_search"));
  const int y = lad.T1Row();
  lad.Away(Settle);
  const std::optional<int> contact = lad.Contact(y);
  ASSERT_TRUE(contact) << "T1's contact is not shown";
  const bool clicked = screen.Click(*contact, y);
  Settle();
  for (const KeySym key : {XK_End, XK_Home, XK_End, XK_Home}) {
    screen.Key(key);
    Settle();
  }
  EXPECT_TRUE(screen.Save(Artifact("cond_final_keys_home")));
  int status = 0;
  const bool alive = waitpid(editor.pid, &status, WNOHANG) == 0;
  if (alive) CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_TRUE(alive) << "the editor ended on Home or End";
}

}  // namespace condition_final_test
