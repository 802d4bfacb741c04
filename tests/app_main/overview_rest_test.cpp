// The permanent instructions and the tree overview as the user meets them,
// on the permanent reference chart: a click into a permanent list selects
// the condition there, the insert menu adds a permanent condition below
// it, the tree overview marks the row of the list, opens that row with its
// conditions, and Tab in the tree moves to the chain's row and brings the
// chain into the main pane (pictures editor_overview_rest_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

class OverviewRestTest : public FramesTest {};

TEST_F(OverviewRestTest, PermanentListsTakeClicksAndInsertsAndTheTreeFollows) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenPermanentSource(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  const XWindowAttributes at = screen.Attributes(main);
  auto chart = [&] { return screen.DarkPixels(at.x + 290, at.y + 110, 700, 440); };
  auto tree = [&] { return screen.DarkPixels(at.x + 32, at.y + 120, 230, 420); };
  // Below the list at the begin as it opens: what an insertion moves there.
  auto below = [&] { return screen.DarkPixels(at.x + 300, at.y + 470, 650, 80); };
  // Each picture is waited for: a switch builds the pane anew.
  const auto settled = [&](int from) {
    int now = chart(), last = -1;
    for (int i = 0; i < 20 && (now == from || now == 0 || now != last); ++i) {
      Settle();
      last = now;
      now = chart();
    }
    return now;
  };
  const int single = chart();
  const bool typed = screen.Key(XK_F8);
  const int begin = settled(single);
  EXPECT_TRUE(screen.Save(Artifact("overview_rest_permanent")));
  // The second condition of the list at the begin clicked: it is selected.
  const bool clicked = screen.Click(at.x + 350, at.y + 272);
  const int selected = settled(begin);
  EXPECT_TRUE(screen.Save(Artifact("overview_rest_selected")));
  const int belowBefore = below();
  // The insert menu's permanent condition: a new condition below it.
  screen.KeyWith(XK_Alt_L, XK_e);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("overview_rest_menu")));
  screen.Key(XK_b);
  settled(selected);
  const int inserted = below();
  EXPECT_TRUE(screen.Save(Artifact("overview_rest_inserted")));
  // The tree: the list's row is the marked one; its button opens it with
  // its conditions.
  const int rows = tree();
  screen.Click(at.x + 54, at.y + 137);
  Settle();
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("overview_rest_tree_open")));
  const int open = tree();
  // Tab in the tree: the next row, the chain; the main pane shows it.
  screen.Click(at.x + 135, at.y + 137);
  Settle();
  const int list = chart();
  screen.Key(XK_Tab);
  const int chain = settled(list);
  EXPECT_TRUE(screen.Save(Artifact("overview_rest_tab")));
  CloseEditor(screen, main, editor);
  if (!typed || !clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(selected, begin) << "the click did not select the condition";
  EXPECT_GT(inserted, belowBefore + 100) << "no permanent condition was inserted";
  EXPECT_GT(open, rows) << "the list's row did not open";
  EXPECT_NE(chain, list) << "Tab in the tree did not bring the chain";
}

}  // namespace frames_test
