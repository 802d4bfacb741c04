// Condition elements between two transitions' conditions in the running
// editor, as a user moves them: a contact selected in T1's LAD condition
// and copied with Ctrl+C goes into T2's condition with Ctrl+V after the
// contact selected there, and one Ctrl+Z takes it out again (pictures
// editor_clip_*.png).
#include "tests/app_main/condition_screen.h"
#include "tests/app_main/editor_screen.h"

namespace condition_clip_test {

using app_main_fixture::Child;
using condition_screen::ConditionScreenTest;
using condition_screen::TwoConditions;
using frames_test::Artifact;
using frames_test::Screen;

TEST_F(ConditionScreenTest, AContactIsCopiedFromOneTransitionsConditionIntoAnother) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenWithConditionControl(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  TwoConditions lad(screen, at, Artifact("clip_search"));
  const int t1Y = lad.T1Row(), t2Y = lad.T2Row();
  auto away = [&] { lad.Away(Settle); };
  auto t1 = [&] { return lad.Contacts(t1Y); };
  auto t2 = [&] { return lad.Contacts(t2Y); };
  auto contact = [&](int y) { return lad.Contact(y); };
  away();
  EXPECT_TRUE(screen.Save(Artifact("clip_before")));
  const int t1Before = t1(), t2Before = t2();

  // Copy in T1's control, paste in T2's.
  const std::optional<int> c1 = contact(t1Y), c2 = contact(t2Y);
  ASSERT_TRUE(c1 && c2) << "the contacts of T1 and T2 are not shown";
  const bool clicked = screen.Click(*c1, t1Y);
  Settle();
  screen.KeyWith(XK_Control_L, XK_c);
  away();
  EXPECT_TRUE(screen.Save(Artifact("clip_copied")));
  screen.Click(*c2, t2Y);
  Settle();
  screen.KeyWith(XK_Control_L, XK_v);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("clip_pasted")));
  screen.Key(XK_Escape);
  away();
  const int t2Pasted = t2(), t1AfterPaste = t1();
  // One undo takes the paste back.
  screen.KeyWith(XK_Control_L, XK_z);
  away();
  EXPECT_TRUE(screen.Save(Artifact("clip_undone")));
  const int t2Undone = t2();

  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";

  EXPECT_EQ(t1Before, 1);
  EXPECT_EQ(t2Before, 1);
  // The paste adds a contact to T2 and nothing to T1.
  EXPECT_EQ(t2Pasted, 2) << "the pasted contact does not show in T2's condition";
  EXPECT_EQ(t1AfterPaste, 1);
  // One undo step: T2 as it was.
  EXPECT_EQ(t2Undone, 1);
}

}  // namespace condition_clip_test
