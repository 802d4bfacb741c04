// The block's own interface and the chart: a source whose actions and
// conditions name its declared parameters makes; an output added in the
// block window's interface editor makes the action line that names it
// valid, undo and redo take it back and again, and the block's source
// written then declares it (pictures editor_ifx_follow_*.png).
#include <X11/keysym.h>

#include <functional>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

class IfxFollowTest : public FramesTest {
 protected:
  // The block of a user-defined interface (its source as `edit` leaves
  // it) made and opened in the editor, whose window gets the keys.
  void OpenUserInterface(Screen& screen, Child& editor, Window& main, const std::string& stem,
                         const std::function<void(std::string&)>& edit) {
    ImportLinear([&edit](std::string& text) {
      text = ReferenceChart("interface_user.txt");
      edit(text);
    });
    const Result made = Ovrin({"editor", "make", "Linear", "--options", dir_ + "/make.txt"});
    ASSERT_EQ(0, made.code) << made.err << app_main_fixture::ReadFile(dir_ + "/make.txt");
    ASSERT_TRUE(screen.ok());
    main = OpenBlock(screen, editor, stem);
    ASSERT_NE(0u, main);
    screen.Focus(main);
    Settle();
  }
};

TEST_F(IfxFollowTest, ADeclaredOutputReachesTheChartAndItsUndoToo) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenUserInterface(screen, editor, main, "ifx_follow", [](std::string& text) {
    const auto replace = [&text](const std::string& from, const std::string& to) {
      const size_t at = text.find(from);
      ASSERT_NE(std::string::npos, at) << from;
      text.replace(at, from.size(), to);
    };
    replace("A10.0   (R)", "#Busy   (R)");
    replace("CONDITION :=  E10.0", "CONDITION :=  #Enable");
  }));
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
  const bool clicked = OpenInterfaceTab(screen, at);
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

// A standard parameter typed by name into the inputs of a user-defined
// interface is not taken as the user's variable: the compiler's interface
// link asks the editor to create the sequencer's own parameter, which the
// block's source then declares in its place (picture
// editor_ifx_standard_typed.png).
TEST_F(IfxFollowTest, AStandardParameterTypedByNameBecomesTheSequencersOwn) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenUserInterface(screen, editor, main, "ifx_standard", [](std::string&) {}));
  const XWindowAttributes at = screen.Attributes(main);
  // The interface tab of the bar, its input section's title, the new input.
  const bool clicked = OpenInterfaceTab(screen, at);
  screen.Click(at.x + 100, at.y + 122);
  Settle();
  TypeInterfaceVariable(screen, "S_ON", "BOOL");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("ifx_standard_typed")));
  const Result r = Ovrin({"editor", "edit", "FB1", "--options", "Tq_GENERATE_SOURCE"}, "ifx_standard_source");
  EXPECT_EQ(0, r.code) << r.err;
  Settle();
  const Result source = Ovrin({"export", "FB1 (Quelle)"}, "ifx_standard_export");
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  ASSERT_EQ(0, source.code) << source.err;
  // The sequencer's parameter (its initial value) first in the inputs,
  // before the user's own.
  const size_t inputs = source.out.find("VAR_INPUT");
  const size_t standard = source.out.find("S_ON : BOOL := FALSE;");
  ASSERT_NE(std::string::npos, standard) << source.out;
  EXPECT_LT(inputs, standard) << source.out;
  EXPECT_LT(standard, source.out.find("Enable : BOOL;", inputs)) << source.out;
  EXPECT_EQ(source.out.find("S_ON", standard + 1), std::string::npos) << source.out;
}

}  // namespace frames_test
