// The conditions in the running editor on the demonstration project: their
// operands are drawn at the height of the settings' condition font; the
// notation switches as a user switches it: Einfügen > Bedingung > FUP shows
// the conditions as function block diagrams and the FBD condition toolbar;
// the condition's context menu starts with the same submenu, whose KOP
// brings the ladder diagrams back (pictures editor_day_conditions_*.png).
#include <X11/keysym.h>

#include <set>

#include "tests/app_main/condition_screen.h"
#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

// In the main window at 100 %: T1's condition (its contact E0.0), T2's
// condition, and the condition toolbar at the window's left edge.
constexpr int kT1X = 398, kT1Y = 388;
constexpr int kT2X = 320, kT2Y = 500, kT2Width = 190, kT2Height = 60;
constexpr int kBarX = 0, kBarY = 470, kBarWidth = 28, kBarHeight = 110;
// Above T2's contact: its operand E0.1.
constexpr int kOperandX = 340, kOperandY = 495, kOperandWidth = 120, kOperandHeight = 35;
// The height of the operand's capitals and digits at 100 % with the
// condition font of the default settings (as the step and action texts),
// less a pixel or two of the font's drawing.
constexpr int kLeastOperandInk = 11;

// How many rows of a part of picture `shot` hold a dark pixel.
int InkRows(const std::string& shot, int x0, int y0, int width, int height) {
  std::set<int> rows;
  condition_screen::ScanPixels(shot, x0, y0, width, height, [&](int, int y, std::uint32_t rgb) {
    if (((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 384) rows.insert(y);
  });
  return static_cast<int>(rows.size());
}

}  // namespace

class DayConditionsTest : public FramesTest {
 protected:
  // The demonstration project made in the case's folder and its FB1
  // opened in a new editor, whose main window has the focus.
  void OpenDemo(Screen& screen, Child& editor, Window& main) {
    const std::string build = std::filesystem::path(Beside("tkeditor")).parent_path().parent_path().string();
    const Result demo = Collect(Spawn("/bin/bash", {TK_DEMO_SCRIPT, build, dir_ + "/demo"}, dir_ + "/demo"));
    ASSERT_EQ(0, demo.code) << demo.err << demo.out;
    project_ = dir_ + "/demo/demo.tkp";
    main = OpenBlock(screen, editor, "cond");
    ASSERT_NE(0u, main);
    screen.Focus(main);
    Settle();
  }
  // The pointer away from the chart, so that no tip covers it, and a
  // picture.
  static void Shoot(Screen& screen, const XWindowAttributes& at, const std::string& picture) {
    screen.Move(at.x + 950, at.y + 200);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture)));
  }
};

TEST_F(DayConditionsTest, TheNotationSwitchesThroughTheInsertMenuAndTheConditionsContextMenu) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenDemo(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  Shoot(screen, at, "day_conditions_lad_first");

  // Einfügen > Bedingung > FUP.
  screen.KeyWith(XK_Alt_L, XK_e);
  Settle();
  const bool typed = screen.Key(XK_g);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_conditions_insert_menu")));
  screen.Key(XK_u);
  Settle();
  Shoot(screen, at, "day_conditions_fbd");

  // The condition's context menu: Bedingung > KOP.
  screen.Click(at.x + kT1X, at.y + kT1Y, 3);
  Settle();
  screen.Key(XK_g);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_conditions_context_menu")));
  screen.Key(XK_k);
  Settle();
  Shoot(screen, at, "day_conditions_lad_again");
  CloseEditor(screen, main, editor);
  if (!typed) GTEST_SKIP() << "the display server takes no input from a test";

  const std::string lad = Artifact("day_conditions_lad_first"), fbd = Artifact("day_conditions_fbd"),
                    back = Artifact("day_conditions_lad_again");
  auto t2 = [&](const std::string& a, const std::string& b) {
    return Differing(a, b, at.x + kT2X, at.y + kT2Y, kT2Width, kT2Height);
  };
  auto bar = [&](const std::string& a, const std::string& b) {
    return Differing(a, b, at.x + kBarX, at.y + kBarY, kBarWidth, kBarHeight);
  };
  EXPECT_GE(InkRows(lad, at.x + kOperandX, at.y + kOperandY, kOperandWidth, kOperandHeight), kLeastOperandInk)
      << "T2's operand is drawn smaller than the condition font of the settings";
  EXPECT_GT(t2(lad, fbd), 100) << "the insert menu's FUP did not show T2's condition as FBD";
  EXPECT_GT(bar(lad, fbd), 50) << "the condition toolbar did not switch to FBD";
  EXPECT_EQ(0, t2(lad, back)) << "the context menu's KOP did not bring T2's LAD condition back";
  // (The selected condition enables the bar's buttons: it is compared
  // with the FBD bar.)
  EXPECT_GT(bar(fbd, back), 50) << "the condition toolbar did not switch back to LAD";
}

}  // namespace frames_test
