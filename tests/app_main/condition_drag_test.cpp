// A contact dragged from one transition's LAD condition onto another
// transition's condition in the running editor, as a user does it: the
// contact of T1 pressed and dragged with Ctrl held (a copy) onto the
// contact of T2; the drop highlight shows while the pointer rests there,
// T2's condition takes the contact, T1 keeps its own, and one Ctrl+Z takes
// the drop back (pictures editor_cond_drag_*.png).
#include "tests/app_main/condition_screen.h"
#include "tests/app_main/editor_screen.h"

namespace condition_drag_test {

using app_main_fixture::Child;
using condition_screen::BluishPixels;
using condition_screen::ConditionScreenTest;
using condition_screen::TwoConditions;
using frames_test::Artifact;
using frames_test::Screen;

TEST_F(ConditionScreenTest, AContactIsDraggedFromOneTransitionsConditionOntoAnother) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenWithConditionControl(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  TwoConditions lad(screen, at, Artifact("cond_drag_search"));
  const int t1Y = lad.T1Row(), t2Y = lad.T2Row();
  auto away = [&] { lad.Away(Settle); };
  auto contacts = [&](int y) { return lad.Contacts(y); };
  auto contact = [&](int y) { return lad.Contact(y); };
  away();
  EXPECT_TRUE(screen.Save(Artifact("cond_drag_before")));
  const int t1Before = contacts(t1Y), t2Before = contacts(t2Y);
  const std::optional<int> c1 = contact(t1Y), c2 = contact(t2Y);
  ASSERT_TRUE(c1 && c2) << "the contacts of T1 and T2 are not shown";

  // T1's contact selected, then dragged onto T2's with Ctrl held (a copy);
  // the highlight of the drop target while the pointer rests over it.
  const std::string before = Artifact("cond_drag_before");
  const int highlightBefore = BluishPixels(before, *c2 - 40, t2Y - 20, 80, 30);
  const bool clicked = screen.Click(*c1, t1Y);
  Settle();
  int highlightOver = 0;
  const bool dragged = screen.DragAndDrop(*c1, t1Y, *c2, t2Y, XK_Control_L, [&] {
    const std::string over = Artifact("cond_drag_over");
    EXPECT_TRUE(screen.Save(over));
    highlightOver = BluishPixels(over, *c2 - 40, t2Y - 20, 80, 30);
  });
  Settle();
  // T2's control taken, then Escape: T1's control shows no selection.
  if (const std::optional<int> now = contact(t2Y)) screen.Click(*now, t2Y);
  Settle();
  screen.Key(XK_Escape);
  away();
  EXPECT_TRUE(screen.Save(Artifact("cond_drag_dropped")));
  const int t2Dropped = contacts(t2Y), t1AfterDrop = contacts(t1Y);
  // One undo takes the drop back.
  screen.KeyWith(XK_Control_L, XK_z);
  away();
  EXPECT_TRUE(screen.Save(Artifact("cond_drag_undone")));
  const int t2Undone = contacts(t2Y), t1Undone = contacts(t1Y);

  CloseEditor(screen, main, editor);
  if (!clicked || !dragged) GTEST_SKIP() << "the display server takes no input from a test";

  EXPECT_EQ(t1Before, 1);
  EXPECT_EQ(t2Before, 1);
  // The contact under the pointer is framed as the drop target.
  EXPECT_EQ(highlightBefore, 0);
  EXPECT_GT(highlightOver, 20) << "no drop highlight at T2's contact";
  // The drop adds a contact to T2 and leaves T1 as it was (a copy).
  EXPECT_EQ(t2Dropped, 2) << "the dropped contact does not show in T2's condition";
  EXPECT_EQ(t1AfterDrop, 1);
  // One undo step: both conditions as they were.
  EXPECT_EQ(t2Undone, 1);
  EXPECT_EQ(t1Undone, 1);
}

}  // namespace condition_drag_test
