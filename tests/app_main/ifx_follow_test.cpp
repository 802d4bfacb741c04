// The block's own interface and the chart: a source whose actions and
// conditions name its declared parameters makes; an output added in the
// block window's interface editor makes the action line that names it
// valid, undo and redo take it back and again, and the block's source
// written then declares it (pictures editor_ifx_follow_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

using IfxFollowTest = FramesTest;

TEST_F(IfxFollowTest, ADeclaredOutputReachesTheChartAndItsUndoToo) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ImportLinear([](std::string& text) {
    text = ReferenceChart("interface_user.txt");
    const auto replace = [&text](const std::string& from, const std::string& to) {
      const size_t at = text.find(from);
      ASSERT_NE(std::string::npos, at) << from;
      text.replace(at, from.size(), to);
    };
    replace("A10.0   (R)", "#Busy   (R)");
    replace("CONDITION :=  E10.0", "CONDITION :=  #Enable");
  });
  const Result made = Ovrin({"editor", "make", "Linear", "--options", dir_ + "/make.txt"});
  ASSERT_EQ(0, made.code) << made.err << app_main_fixture::ReadFile(dir_ + "/make.txt");
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenBlock(screen, editor, "ifx_follow");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  auto script = [&](const std::string& line, const std::string& stem) {
    const Result r = Ovrin({"editor", "edit", "FB1", "--options", line}, stem);
    EXPECT_EQ(0, r.code) << line << ": " << r.err;
    Settle();
  };
  // The red of an operand the check refuses, in S2's action table.
  auto refused = [&] { return screen.CountColour(0xFF0000, at.x + 520, at.y + 420, 280, 100); };
  EXPECT_TRUE(screen.Save(Artifact("ifx_follow_before")));
  // An action line on an output the interface does not declare yet.
  script("Tq_INSERT_ACTION S2 N #Second", "ifx_follow_unknown");
  EXPECT_TRUE(screen.Save(Artifact("ifx_follow_unknown")));
  const int unknown = refused();
  // The interface tab of the bar, its output section, the new output.
  const bool clicked = ShowInterfaceTab(screen, at);
  screen.Click(at.x + 100, at.y + 158);
  Settle();
  TypeInterfaceVariable(screen, "Second", "BOOL");
  EXPECT_TRUE(screen.Save(Artifact("ifx_follow_added")));
  const int declared = refused();
  // Undo in the interface editor takes the output back: the line is
  // refused again.
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("ifx_follow_undone")));
  const int undone = refused();
  // Redo declares it again, and the block's source written then (the
  // script closes the block) declares it too.
  screen.KeyWith(XK_Control_L, XK_y);
  Settle();
  const int redone = refused();
  script("Tq_GENERATE_SOURCE", "ifx_follow_source");
  const Result source = Ovrin({"export", "FB1 (Quelle)"}, "ifx_follow_export");
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_GT(unknown, 20) << "an undeclared output is not shown refused";
  EXPECT_EQ(0, declared) << "the chart did not follow the declared output";
  EXPECT_GT(undone, 20) << "the chart did not follow the undo of the declaration";
  EXPECT_EQ(0, redone) << "the chart did not follow the redo of the declaration";
  EXPECT_EQ(0, source.code) << source.err;
  EXPECT_NE(std::string::npos, source.out.find("Second : BOOL;")) << source.out;
  EXPECT_NE(std::string::npos, source.out.find("Second   (N)")) << source.out;
}

}  // namespace frames_test
