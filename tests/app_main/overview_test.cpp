// The interface bar's two overviews as the user meets them, on the chart
// with several chains: the tree overview's rows, a row opened by its
// button, the chain overview with every chain side by side; a click on a
// chain there switches the block window's main pane to the chain view
// (pictures editor_overview_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

class OverviewTest : public FramesTest {
 protected:
  // The chart with several chains opened as a source: its main window.
  Window OpenChains(Screen& screen, Child& editor) {
    const std::string chains = ReferenceChart("chains.txt");
    ImportLinear([&](std::string& text) { text = chains; });
    editor = StartEditor("editor1");
    const Result edit = Ovrin({"editor", "edit", "Linear"}, "editor1_edit");
    EXPECT_EQ(0, edit.code) << edit.err;
    const Window main = WaitForWindow(screen, "Z9-TAKRO");
    Settle();
    screen.Focus(main);
    Settle();
    return main;
  }
};

TEST_F(OverviewTest, TheOverviewTabsShowTheBlockAndAClickSwitchesTheMainPane) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenChains(screen, editor);
  ASSERT_NE(0u, main);
  const XWindowAttributes at = screen.Attributes(main);
  auto chart = [&] { return screen.DarkPixels(at.x + 290, at.y + 110, 700, 440); };
  auto bar = [&] { return screen.DarkPixels(at.x + 32, at.y + 120, 230, 420); };
  EXPECT_TRUE(screen.Save(Artifact("overview_tree")));
  const int single = chart();
  const int rows = bar();
  // The button of chain 2's row opens it.
  const bool clicked = screen.Click(at.x + 54, at.y + 173);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("overview_tree_open")));
  const int open = bar();
  screen.Key(XK_F8);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("overview_permanent")));
  const int permanent = chart();
  // Chain 1's row clicked: the chain view again, on chain 1.
  screen.Click(at.x + 92, at.y + 155);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("overview_tree_chain")));
  const int chain1 = chart();
  // The list at the begin clicked: the permanent view.
  screen.Click(at.x + 135, at.y + 137);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("overview_tree_list")));
  const int list = chart();
  // The chain overview's tab.
  screen.Click(at.x + 194, at.y + 554);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("overview_chains")));
  // Chain 3's second step clicked there: the chain view on chain 3.
  screen.Click(at.x + 200, at.y + 204);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("overview_chains_click")));
  const int chain3 = chart();
  // Back in the tree, a step of the chain view dragged onto chain 4's row
  // and held there: the row opens (the drag is then given up).
  screen.KeyWith(XK_Control_L, XK_Prior);
  Settle();
  const int beforeHover = bar();
  int hovered = 0;
  screen.DragAndDrop(at.x + 431, at.y + 306, at.x + 94, at.y + 308, 0, [&] {
    // The row opens once the drag has rested there for a while.
    ShowsSoon(screen, [&] {
      Settle();
      return bar() > beforeHover;
    });
    EXPECT_TRUE(screen.Save(Artifact("overview_hover")));
    hovered = bar();
    screen.Key(XK_Escape);
  });
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_GT(open, rows) << "the row did not open";
  EXPECT_NE(permanent, single);
  // The chain view again, the clicked chain's first object selected (in
  // the inactive colours: the tree keeps the focus).
  EXPECT_NEAR(chain1, single, 200) << "the click on chain 1 did not bring the chain view";
  EXPECT_NE(chain1, permanent);
  EXPECT_EQ(list, permanent) << "the click on the list did not bring the permanent view";
  EXPECT_NE(chain3, list) << "the click in the chain overview left the permanent view";
  EXPECT_NE(chain3, single) << "the click in the chain overview did not bring chain 3";
  EXPECT_GT(hovered, beforeHover) << "the resting drag did not open the row";
}

// A step renamed in the main pane while the chain overview waits behind
// its tab: the chain overview shows the new name once its tab is chosen,
// and the name undone once chosen again (pictures
// editor_overview_hidden_*.png).
TEST_F(OverviewTest, AChainOverviewBehindItsTabShowsWhatChangedOnceChosen) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenChains(screen, editor);
  ASSERT_NE(0u, main);
  const XWindowAttributes at = screen.Attributes(main);
  // The bar's tabs by their keys, from a click on the pane's empty space:
  // Ctrl+Page Down the chain overview, Ctrl+Page Up the tree again.
  auto chainOverview = [&](const char* picture) {
    screen.Click(at.x + 150, at.y + 450);
    Settle();
    screen.KeyWith(XK_Control_L, XK_Next);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture)));
    screen.KeyWith(XK_Control_L, XK_Prior);
    Settle();
  };
  chainOverview("overview_hidden_before");
  EXPECT_TRUE(screen.Save(Artifact("overview_hidden_tree")));
  // S1 of chain 1 in the main pane: its box selected, its name "AStart"
  // typed on at its end.
  const bool clicked = screen.Click(at.x + 392, at.y + 300);
  Settle();
  screen.Click(at.x + 431, at.y + 309);
  Settle();
  screen.Key(XK_End);
  Type(screen, "QQQQ");
  screen.Key(XK_Return);
  Settle();
  chainOverview("overview_hidden_renamed");
  screen.Click(at.x + 900, at.y + 450);
  Settle();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  chainOverview("overview_hidden_undone");
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  // S1's box in the chain overview, where its name shows.
  auto s1Differs = [&](const char* a, const char* b) {
    return Differing(Artifact(a), Artifact(b), at.x + 48, at.y + 132, 52, 38);
  };
  EXPECT_GT(s1Differs("overview_hidden_before", "overview_hidden_renamed"), 0)
      << "the chain overview does not show the new name";
  EXPECT_GT(s1Differs("overview_hidden_renamed", "overview_hidden_undone"), 0)
      << "the chain overview does not show the name undone";
}

}  // namespace frames_test
