// Help in the running editor: F1 on a step of the chart view, and the
// context-help mode (Shift+F1 and a click on the chart's free space), show
// the topic of their help context in the help window (pictures
// <build>/artifacts/editor_help_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

TEST_F(FramesTest, F1AndTheContextHelpModeShowTheTopicOfTheChartInTheHelpWindow) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // S1 of the single-chain view at 100 %, and free space right of the chain.
  const int s1x = at.x + 423, s1y = at.y + 295, emptyX = at.x + 1000, emptyY = at.y + 520;
  const bool clicked = screen.Click(s1x, s1y);
  Settle();
  screen.Key(XK_F1);
  const Window step = WaitForWindow(screen, "Z9-Takro Hilfe - Schritt");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("help_step")));
  // The same window shows the chain view's topic from the context-help mode.
  screen.Focus(main);
  Settle();
  screen.KeyWith(XK_Shift_L, XK_F1);
  Settle();
  screen.Click(emptyX, emptyY);
  const Window chain = WaitForWindow(screen, "Z9-Takro Hilfe - Ablaufkette");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("help_chain")));
  if (step != 0) screen.Close(step);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  const std::string log = app_main_fixture::ReadFile(editor.err);
  EXPECT_NE(0u, step) << log;
  EXPECT_NE(0u, chain) << log;
  EXPECT_EQ(step, chain) << "one help window shows one topic after the other";
  EXPECT_EQ(std::string::npos, log.find("help:")) << log;
}

}  // namespace frames_test

namespace frames_test {

// The help menu's contents and search entries show their pages in the
// help window (pictures editor_help_contents.png, editor_help_search.png).
TEST_F(FramesTest, TheHelpMenuShowsTheContentsAndTheSearchPage) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  // The help menu's entry by its underlined letter; the help window that shows.
  auto entry = [&](KeySym key, const std::string& title, const std::string& picture) {
    screen.Focus(main);
    Settle();
    const bool keyed = screen.KeyWith(XK_Alt_L, XK_h) && screen.Key(key);
    const Window help = WaitForWindow(screen, "Z9-Takro Hilfe - " + title);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture)));
    return std::pair{keyed, help};
  };
  const auto [keyed, contents] = entry(XK_n, "Inhalt", "help_contents");
  const Window search = entry(XK_u, "Hilfe durchsuchen", "help_search").second;
  if (search != 0) screen.Close(search);
  Settle();
  CloseEditor(screen, main, editor);
  if (!keyed) GTEST_SKIP() << "the display server takes no input from a test";
  const std::string log = app_main_fixture::ReadFile(editor.err);
  EXPECT_NE(0u, contents) << log;
  EXPECT_NE(0u, search) << log;
  EXPECT_EQ(std::string::npos, log.find("help:")) << log;
}

}  // namespace frames_test
