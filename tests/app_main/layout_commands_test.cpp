// The window menu's layout entries in the running editor: "Layout
// speichern" stores the main window and the block windows at once, "Layout
// wiederherstellen" gives the block window back the view it was stored
// with (pictures editor_layout_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

class LayoutCommandsTest : public FramesTest {
 protected:
  // An entry of the window menu ("&Fenster") by its underlined letter.
  void WindowMenu(Screen& screen, KeySym entry, const std::string& picture = {}) {
    screen.KeyWith(XK_Alt_L, XK_f);
    Settle();
    if (!picture.empty()) {
      EXPECT_TRUE(screen.Save(Artifact(picture)));
    }
    screen.Key(entry);
    Settle();
  }
  // The main window's placement as the last store wrote it.
  bool StoredPlacement() {
    WINDOWPLACEMENT placement{};
    return ReadWorkspace([&](CRegive& workspace) { workspace.Value("MainWndPlacement").GetPlacement(placement); }) &&
           placement.length == sizeof(WINDOWPLACEMENT);
  }
};

TEST_F(LayoutCommandsTest, TheStoredLayoutComesBackFromTheWindowMenu) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  // F6: the overview (kind 1, at its 40 %), stored from the menu.
  screen.Key(XK_F6);
  Settle();
  WindowMenu(screen, XK_s, "layout_window_menu");
  BlockWindowLayout stored;
  ASSERT_TRUE(StoredLayout(stored, 0)) << "nothing stored while the editor runs";
  EXPECT_EQ(1, stored.mainView.words[0]);
  EXPECT_EQ(40, stored.mainView.words[5]);
  EXPECT_TRUE(StoredPlacement()) << "the main window's placement was not stored";
  // F6 again: the chain view; the stored layout brings the overview back.
  screen.Key(XK_F6);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("layout_before_restore")));
  WindowMenu(screen, XK_w);
  EXPECT_TRUE(screen.Save(Artifact("layout_restored")));
  BlockWindowLayout still;
  ASSERT_TRUE(StoredLayout(still, 0));
  EXPECT_EQ(1, still.mainView.words[0]) << "restoring wrote the layout";
  // The window closes with what it shows: the overview again.
  CloseEditor(screen, main, editor);
  BlockWindowLayout closed;
  ASSERT_TRUE(StoredLayout(closed, 0));
  EXPECT_EQ(1, closed.mainView.words[0]) << "the stored view did not come back";
  EXPECT_EQ(40, closed.mainView.words[5]);
}

}  // namespace frames_test
