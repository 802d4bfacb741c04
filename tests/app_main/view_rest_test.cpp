// The chart view in the running editor where its window goes or is shared:
// a view switch by key while the left button is held on a figure or on
// empty space (the drag detection of the view going ends with it), and a
// tool armed in one block window of a block that is armed in the other
// (pictures editor_view_rest_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

class ViewRestTest : public FramesTest {
 protected:
  // Steps S1 and S2 of the linear chart in the single-chain view at 100 %
  // and empty space of the view (the main window at 0, 0).
  static constexpr int kS2X = 423, kS2Y = 426, kS1Y = 295;
  static constexpr int kEmptyX = 1000, kEmptyY = 520;
  static constexpr int kS2X140 = 493, kS2Y140 = 556;  // the top of S2 at 140 %
  // The chart view's part of the main window.
  static constexpr int kViewX = 290, kViewY = 110, kViewWidth = 760, kViewHeight = 440;
};

// F7 (the step detail view) and F6 (back to the chain view) pressed while
// the left button is held, before the pointer moves: on a step, whose
// press watches for a drag, and on empty space, where the press waits in
// the view's drag detection for a rubber band. The view goes under the
// held button; the editor goes on and ends normally.
TEST_F(ViewRestTest, AViewSwitchedAwayUnderAHeldButtonEndsItsDragDetection) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  bool sent = true;
  int round = 0;
  for (const auto& [x, y] : {std::pair{kS2X, kS2Y}, std::pair{kEmptyX, kEmptyY}}) {
    screen.Move(at.x + x, at.y + y);
    Settle();
    sent = screen.LeftButton(true) && sent;
    Settle();
    screen.Key(XK_F7);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("view_rest_held_detail_" + std::to_string(round))));
    screen.Key(XK_F6);
    Settle();
    sent = screen.LeftButton(false) && sent;
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("view_rest_held_back_" + std::to_string(round))));
    ++round;
  }
  // The editor still answers: its window is there and it ends normally.
  EXPECT_NE(0u, screen.FindTopLevel("Z9-TAKRO")) << "the editor's window went";
  CloseEditor(screen, main, editor);
  if (!sent) GTEST_SKIP() << "the display server takes no input from a test";
}

// A tool armed in one block window of a block is armed in the other: its
// cursor shows over T1 there as well; Escape there ends it in both.
TEST_F(ViewRestTest, AToolArmedInOneWindowOfABlockIsArmedInTheOther) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  const int x = at.x + kS2X, t1y = at.y + (kS1Y + kS2Y) / 2;
  auto cursorOverT1 = [&] {
    screen.Move(x, t1y + 2);
    Settle();
    screen.Move(x, t1y);
    Settle();
    return screen.Cursor();
  };
  const std::optional<Screen::CursorPicture> plain = cursorOverT1();
  // S1 selected (the tools are enabled then), tool mode, the step and
  // transition tool armed in the first window.
  const bool clicked = screen.Click(x, at.y + kS1Y);
  Settle();
  const std::optional<std::pair<int, int>> modeButton = LocateToolbarButton(screen, "toolbar138.png", 0);
  const std::optional<std::pair<int, int>> toolButton = LocateToolbarButton(screen, "toolbar138.png", 2);
  if (!modeButton || !toolButton) {
    CloseEditor(screen, main, editor);
    FAIL() << "the chain toolbar's buttons are not shown";
  }
  screen.Click(modeButton->first, modeButton->second);
  Settle();
  screen.Click(toolButton->first, toolButton->second);
  Settle();
  const std::optional<Screen::CursorPicture> armed = cursorOverT1();
  EXPECT_TRUE(screen.Save(Artifact("view_rest_tool_first")));
  // A second window of the block (Fenster, Neues Fenster).
  screen.KeyWith(XK_Alt_L, XK_f);
  Settle();
  screen.Key(XK_n);
  Settle();
  const std::optional<Screen::CursorPicture> second = cursorOverT1();
  EXPECT_TRUE(screen.Save(Artifact("view_rest_tool_second")));
  // Escape in the second window ends the tool; the first shows it ended.
  screen.Key(XK_Escape);
  Settle();
  screen.KeyWith(XK_Control_L, XK_F6);
  Settle();
  const std::optional<Screen::CursorPicture> ended = cursorOverT1();
  EXPECT_TRUE(screen.Save(Artifact("view_rest_tool_ended")));
  screen.Click(modeButton->first, modeButton->second);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  if (!plain || !armed || !second || !ended) GTEST_SKIP() << "the display server does not tell its cursor";
  if (armed) armed->Save(Artifact("view_rest_tool_cursor"));
  EXPECT_NE(armed->alpha, plain->alpha) << "the armed tool shows no cursor of its own";
  EXPECT_EQ(second->alpha, armed->alpha) << "the second window does not show the armed tool";
  EXPECT_NE(ended->alpha, armed->alpha) << "the tool ended in the second window is armed in the first";
}

// A block window made with the stored layout of its block shows the main
// view as it was left: its kind and zoom, its object selected and the
// part of the chart it showed; the overview panes' records are stored too.
TEST_F(ViewRestTest, ABlockWindowMadeWithItsStoredLayoutShowsTheViewAsItWasLeft) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  XWindowAttributes at = screen.Attributes(main);
  // Zoomed in twice from the context menu of empty space (key v); S2
  // clicked; the wheel turned a step down.
  bool clicked = true;
  for (int i = 0; i < 2; ++i) {
    clicked = screen.Click(at.x + kEmptyX, at.y + kEmptyY, 3) && clicked;
    Settle();
    screen.Key(XK_v);
    Settle();
  }
  screen.Click(at.x + kS2X140, at.y + kS2Y140);  // S2 at 140 %: the keys go to the view
  // The pointer off the figures: no tooltip comes up.
  screen.Move(at.x + kEmptyX, at.y + kEmptyY);
  Settle();
  screen.Click(at.x + kEmptyX, at.y + kEmptyY, 5);  // the wheel, a step down
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("view_rest_stored_before")));
  const int before = screen.DarkPixels(at.x + kViewX, at.y + kViewY, kViewWidth, kViewHeight);
  CloseEditor(screen, main, editor);
  BlockWindowLayout first;
  ASSERT_TRUE(StoredLayout(first, 0));

  // The block opened again: its window is made with the stored layout.
  main = OpenBlock(screen, editor, "editor2");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  at = screen.Attributes(main);
  EXPECT_TRUE(screen.Save(Artifact("view_rest_stored_after")));
  const int after = screen.DarkPixels(at.x + kViewX, at.y + kViewY, kViewWidth, kViewHeight);
  CloseEditor(screen, main, editor);
  BlockWindowLayout second;
  ASSERT_TRUE(StoredLayout(second, 0));
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";

  // Kind 2 (the single-chain view), S2 (location 200, number 2), 140 %,
  // scrolled down; the same record again after the second run.
  EXPECT_EQ(first.mainView.words[0], 2);
  EXPECT_EQ(first.mainView.words[1], 2);
  EXPECT_EQ(first.mainView.words[2], 200);
  EXPECT_EQ(first.mainView.words[5], 140);
  EXPECT_NE(first.mainView.words[4] >> 16, 0) << "no scroll stored";
  EXPECT_EQ(second.mainView.words, first.mainView.words);
  // The same picture but for the edges of the focus mark.
  EXPECT_NEAR(before, after, 40) << "the view shows another part of the chart";
  // The overview panes' records: overview kind, their zoom.
  EXPECT_EQ(first.overView.words[0], 1);
  EXPECT_EQ(first.chainOverView.words[0], 1);
  EXPECT_GT(first.overView.words[5], 0);
}

// The view keeps its picture and draws on a scroll only what comes into
// view: scrolled by the wheel down and back up, it shows the picture it
// drew as a whole before, pixel for pixel.
TEST_F(ViewRestTest, AViewScrolledDownAndBackShowsThePictureItDrewWhole) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The pointer on empty space: no tooltip comes up.
  screen.Move(at.x + kEmptyX, at.y + kEmptyY);
  Settle();
  const auto view = [&] { return screen.Pixels(at.x + kViewX, at.y + kViewY, kViewWidth, kViewHeight); };
  const std::vector<unsigned long> whole = view();
  bool sent = true;
  for (int i = 0; i < 2; ++i) {
    sent = screen.Click(at.x + kEmptyX, at.y + kEmptyY, 5) && sent;  // the wheel, a step down
    Settle();
  }
  const std::vector<unsigned long> down = view();
  EXPECT_TRUE(screen.Save(Artifact("view_rest_scrolled_down")));
  for (int i = 0; i < 2; ++i) {
    sent = screen.Click(at.x + kEmptyX, at.y + kEmptyY, 4) && sent;  // a step up
    Settle();
  }
  const std::vector<unsigned long> back = view();
  EXPECT_TRUE(screen.Save(Artifact("view_rest_scrolled_back")));
  CloseEditor(screen, main, editor);
  if (!sent) GTEST_SKIP() << "the display server takes no input from a test";
  ASSERT_EQ(whole.size(), back.size());
  EXPECT_NE(down, whole) << "the wheel did not scroll the view";
  std::size_t differing = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) differing += whole[i] != back[i] ? 1 : 0;
  EXPECT_EQ(differing, 0u) << "the view scrolled back does not show the picture drawn whole";
}

}  // namespace frames_test
