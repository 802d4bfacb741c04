// Commands of a block window's document in the running editor: the window
// menu's "Layout speichern" stores the main window and the block windows at
// once, "Layout wiederherstellen" gives the block window back the view it
// was stored with (pictures editor_layout_*.png); the view bar's output
// button hides and shows the output bar (editor_output_*.png).
#include <X11/keysym.h>
#include <sys/stat.h>

#include <fstream>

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

TEST_F(LayoutCommandsTest, TheViewBarsOutputButtonHidesAndShowsTheOutputBar) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const std::optional<std::pair<int, int>> button = LocateToolbarButton(screen, "toolbar186.png", 7);
  ASSERT_TRUE(button) << "the output button is not shown enabled";
  const XWindowAttributes at = screen.Attributes(main);
  // The output bar's lines below the block window.
  auto outputShown = [&](const std::string& picture) {
    // The pointer off the button: the picture shows its check state.
    screen.Move(at.x + 700, at.y + 300);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture)));
    return screen.DarkPixels(at.x + 30, at.y + 600, 400, 30) > 50;
  };
  EXPECT_TRUE(outputShown("output_shown"));
  const bool clicked = screen.Click(button->first, button->second);
  Settle();
  const bool hidden = !outputShown("output_hidden");
  screen.Click(button->first, button->second);
  Settle();
  const bool again = outputShown("output_again");
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_TRUE(hidden) << "the output bar stays";
  EXPECT_TRUE(again) << "the output bar does not come back";
}

// The target system menu's log entry shows the log of online actions over
// the main window (picture editor_online_log.png); Return closes it.
TEST_F(LayoutCommandsTest, TheLogOfOnlineActionsShowsFromTheMenu) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  const std::string log = dir_ + "/online.log";
  ::setenv("TK_ONLINE_LOG", log.c_str(), 1);
  {
    std::ofstream out(log);
    out << "2026-12-16 06:00:00\t145\tFB1.SYNC\tFALSE\tTRUE\n";
  }
  ASSERT_EQ(0, ::chmod(log.c_str(), 0600));
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const bool keyed = screen.KeyWith(XK_Alt_L, XK_z) && screen.Key(XK_t);
  const Window shown = WaitForWindow(screen, "Protokoll der Online-Aktionen");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("online_log")));
  int text = 0;
  if (shown != 0) {
    const XWindowAttributes at = screen.Attributes(shown);
    text = screen.DarkPixels(at.x + 10, at.y + 10, at.width - 20, 20);
  }
  if (shown != 0) screen.Key(XK_Return);
  Settle();
  CloseEditor(screen, main, editor);
  ::unsetenv("TK_ONLINE_LOG");
  if (!keyed) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(0u, shown) << app_main_fixture::ReadFile(editor.err);
  EXPECT_LT(30, text) << "the log's line is not shown";
}

}  // namespace frames_test
