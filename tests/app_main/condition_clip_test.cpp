// Condition elements between two transitions' conditions in the running
// editor, as a user moves them: a contact selected in T1's LAD condition
// and copied with Ctrl+C goes into T2's condition with Ctrl+V after the
// contact selected there, and one Ctrl+Z takes it out again; a contact
// dragged from T1's condition onto T2's contact lands there (pictures
// editor_clip_*.png).
#include "tests/app_main/editor_screen.h"

namespace condition_clip_test {

using app_main_fixture::Child;
using app_main_fixture::Result;
using frames_test::Artifact;
using frames_test::FramesTest;
using frames_test::Screen;

TEST_F(FramesTest, ConditionElementsGoFromOneTransitionToAnotherByClipboardAndDrag) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  // The condition control registered first, so the editor shows it.
  const Result registered = Ovrin({"register", PELLEGACY_SERVER});
  ASSERT_EQ(0, registered.code) << registered.err;
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // At 100 %: the contacts E0.0 of T1 and E0.1 of T2, and the parts of the
  // view that show the two conditions.
  const int t1X = at.x + 373, t1Y = at.y + 378, t2X = at.x + 373, t2Y = at.y + 525;
  const int areaX = at.x + 300, areaW = 420, areaH = 80, t1Top = at.y + 330, t2Top = at.y + 477;
  auto t1 = [&] { return screen.DarkPixels(areaX, t1Top, areaW, areaH); };
  auto t2 = [&] { return screen.DarkPixels(areaX, t2Top, areaW, areaH); };
  EXPECT_TRUE(screen.Save(Artifact("clip_before")));
  const int t1Before = t1(), t2Before = t2();

  // Copy in T1's control, paste in T2's.
  const bool clicked = screen.Click(t1X, t1Y);
  Settle();
  screen.KeyWith(XK_Control_L, XK_c);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("clip_copied")));
  const int t1Copied = t1();
  screen.Click(t2X, t2Y);
  Settle();
  screen.KeyWith(XK_Control_L, XK_v);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("clip_pasted")));
  const int t2Pasted = t2();
  const int t1AfterPaste = t1();
  // One undo takes the paste back.
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("clip_undone")));
  const int t2Undone = t2();
  screen.Key(XK_Escape);
  Settle();

  // T1's contact dragged onto T2's contact: first selected, then pulled.
  screen.Click(t1X, t1Y);
  Settle();
  const bool dragged = screen.DragAndDrop(t1X, t1Y, t2X, t2Y, 0,
                                          [&] { EXPECT_TRUE(screen.Save(Artifact("clip_drag_over"))); });
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("clip_dropped")));
  const int t2Dropped = t2();
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked || !dragged) GTEST_SKIP() << "the display server takes no input from a test";

  // A copy leaves T1 as it was (only its selection shows).
  EXPECT_NEAR(t1Copied, t1Before, t1Before / 2);
  // The paste adds a contact to T2 and nothing to T1.
  EXPECT_GT(t2Pasted, t2Before + 40) << "the pasted contact does not show in T2's condition";
  EXPECT_NEAR(t1AfterPaste, t1Before, t1Before / 2);
  // One undo step: T2 as it was (without selection marks, which are light).
  EXPECT_LT(t2Undone, t2Pasted - 40);
  // The drop adds the dragged contact to T2.
  EXPECT_GT(t2Dropped, t2Before + 40) << "the dragged contact does not show in T2's condition";
}

}  // namespace condition_clip_test
