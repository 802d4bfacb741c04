// The operand jump of the chart view as a user reaches it: an action line
// selected, the context menu's "Gehe zu Querverweis" taken with its key.
// The block opened in version 3 is recompiled, so the jump first asks
// whether the changed block is saved (the editor shows no error box: the
// question goes to its error output). Pictures
// <build>/artifacts/editor_xref_*.png.
#include <X11/keysym.h>

#include "host/objbase/aut.h"
#include "tests/app_main/editor_screen.h"

namespace frames_test {

TEST_F(FramesTest, TheContextMenusCrossReferenceJumpAsksToSaveTheChangedBlockFirst) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  // The lookup works on blocks of format version 3 (the host's mark).
  ASSERT_EQ(AUT_OK, AUTOpenProject(project_.c_str(), 0));
  HAUTFILTER named = AUTCreateFilter();
  ASSERT_EQ(AUT_OK, AUTAddFilterTextItem(named, 0, AUT_ATTR_NAME, 0, "FB1", 0, 1));
  HAUTOBJ fb1 = AUTFindObject(AUT_TYPE_FB, nullptr, named);
  AUTDestroyFilter(named);
  ASSERT_NE(nullptr, fb1);
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(fb1, AUT_ATTR_FORMAT, 3));
  AUTCloseProject();
  Child editor;
  const Window main = OpenBlock(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  // S2's action line "N A0.1".
  const int lineX = at.x + 627, lineY = at.y + 452;
  const bool clicked = screen.Click(lineX, lineY);
  Settle();
  screen.Click(lineX, lineY, 3);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("xref_context_menu")));
  screen.Key(XK_q);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("xref_after_jump")));
  // A menu still open (the item disabled) goes before the editor closes.
  screen.Key(XK_Escape);
  Settle();
  screen.Close(main);
  const Result r = Collect(editor);
  EXPECT_EQ(0, r.code) << r.err;
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  // The block was recompiled into version 3 when it opened: the jump asks
  // first whether it is saved.
  EXPECT_NE(r.err.find("Vor dem Sprung speichern?"), std::string::npos) << r.err;
}

}  // namespace frames_test
