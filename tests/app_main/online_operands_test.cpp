// The operand list of a step detail view while the status display runs:
// the step's operands are listed with the controller's values and the
// display goes on (picture editor_online_operands.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

TEST_F(FramesTest, TheOperandListOfTheStepDetailViewFollowsTheStatusDisplay) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  OnlineEditor online;
  ASSERT_NO_FATAL_FAILURE(StartOnlineEditor(screen, online));
  const Window main = online.main;
  ASSERT_TRUE(online.button) << "the status button is not shown (or not enabled)";
  const XWindowAttributes at = screen.Attributes(main);
  constexpr unsigned long kActive = 0x00FF00;
  auto active = [&] {
    int row = -1;
    for (int i = 0; i < 300 && row < 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      row = screen.FirstRowWith(kActive, 20);
    }
    return row >= 0;
  };
  // The operand list: its tab, then its rows.
  auto rows = [&] { return screen.DarkPixels(at.x + 32, at.y + 600, 1000, 100); };
  // The list shown first, the step detail view, then the display.
  const bool clicked = screen.Click(at.x + 452, at.y + 719);
  Settle();
  screen.Key(XK_F7);
  Settle();
  screen.Click(online.button->first + 8, online.button->second + 7);
  const bool shown = active();
  // The value column: E0.0's value in the row below the selected one, once
  // the controller's answer came.
  int values = 0;
  ShowsSoon(screen, [&] { return (values = screen.DarkPixels(at.x + 285, at.y + 648, 95, 20)) > 5; });
  EXPECT_TRUE(screen.Save(Artifact("online_operands")));
  const int listed = rows();
  const bool still = active();
  CloseEditor(screen, main, online.editor);
  if (!clicked) GTEST_SKIP() << "no mouse from a test";
  EXPECT_TRUE(shown) << "the status display shows no active step";
  EXPECT_TRUE(still) << "the status display ended when the operand list took the step's tables";
  EXPECT_GT(listed, 200) << "the operand list stays empty";
  EXPECT_GT(values, 5) << "the operand list shows no values";
}

}  // namespace frames_test
