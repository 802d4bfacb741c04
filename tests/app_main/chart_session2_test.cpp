// The session of a chart built in a new block, the rest: an action line
// typed in place, a block call with its parameters, a transition condition
// typed into its ladder control; the block saved from the editor (compiled
// without a message), closed and opened again (recompiled) with the same
// chart; every step undone back to the empty block and redone, the block's
// source written at each step while the block stays open (pictures
// editor_chart_session2_*.png).
#include <X11/keysym.h>

#include "front/compiler_settings.h"
#include "tests/app_main/editor_screen.h"

namespace frames_test {

class ChartSession2Test : public ChartSessionBase {
 protected:
  // New blocks compile for the plain target machine, as the settings of an
  // engineer whose project holds no runtime function (the controller runs
  // none) give them: the editor's default names runtime function FC 72.
  void PlainTargetMachine() {
    tk::registry::ResetDefaultStore();
    CTqApp profile;
    profile.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
    CCompilerSettings settings;
    settings.targetMachine = 233;
    ASSERT_TRUE(settings.Save("Software\\" + profile.GetProfileBase()));
    tk::registry::ResetDefaultStore();
  }
  // A project (with FC2 of two inputs to call when `callee`), the editor
  // with the new block FB1 of the plain target machine, its main window
  // with the focus.
  void Start(Screen& screen, Child& editor, Window& main, XWindowAttributes& at, bool callee = false) {
    ASSERT_NO_FATAL_FAILURE(MakeProject());
    ASSERT_NO_FATAL_FAILURE(PlainTargetMachine());
    if (callee) {
      ASSERT_EQ(0, Ovrin({"create", "fc", "2"}).code);
      std::string hex;
      for (unsigned char c : std::string("VAR_INPUT IN1 : BOOL; IN2 : BOOL; END_VAR\n") + '\0') {
        static const char* digits = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
      }
      const Result r = Ovrin({"set", "FC2", std::to_string(0x120006B), "binary", hex});
      ASSERT_EQ(0, r.code) << r.err;
    }
    ASSERT_TRUE(screen.ok());
    main = NewBlock(screen, editor, "chart_session2_");
    ASSERT_NE(0u, main);
    screen.Focus(main);
    Settle();
    at = screen.Attributes(main);
  }
  // The block's source as the host's script has the editor write it into
  // "FB1 (Quelle)" (the block stays open): its chart, from the initial
  // step on; the status bar's picture kept as `<stem>`.
  std::string Source(Screen& screen, Window main, const std::string& stem) {
    const Result r = Ovrin({"editor", "edit", "FB1", "--options", "Tq_GENERATE_SOURCE"}, stem);
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(screen.SaveBottom(Artifact("chart_session2_" + stem), main, 24));
    const Result text = Ovrin({"export", "FB1 (Quelle)"}, stem + "_export");
    EXPECT_EQ(0, text.code) << text.err;
    const size_t from = text.out.find("INITIAL_STEP");
    return from == std::string::npos ? std::string() : text.out.substr(from);
  }
  void Shot(Screen& screen, const std::string& name) {
    EXPECT_TRUE(screen.Save(Artifact("chart_session2_" + name)));
  }
  // A command of the insert menu by its mnemonic.
  void Insert(Screen& screen, KeySym key) {
    screen.KeyWith(XK_Alt_L, XK_e);
    Settle();
    screen.Key(key);
    Settle();
  }
  // The chain of the new block at 100 %: the middle of its figures.
  static constexpr int kChainX = 484, kS1Y = 280, kT1Y = 341, kT2Y = 465, kS2Y = 433;
  static constexpr int kEmptyX = 1040, kEmptyY = 530;
};

// The chart built step by step, every step undone back to the new block and
// redone: the source written at each step (the block stays open) is the
// one written when the chart was at that step.
TEST_F(ChartSession2Test, EveryStepIsUndoneAndRedoneWithTheSourceOfEachStep) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  XWindowAttributes at{};
  ASSERT_NO_FATAL_FAILURE(Start(screen, editor, main, at));
  const int x = at.x + kChainX;
  std::vector<std::string> states{Source(screen, main, "state_0")};
  auto state = [&] {
    screen.Click(at.x + kEmptyX, at.y + kEmptyY);
    Settle();
    states.push_back(Source(screen, main, "state_" + std::to_string(states.size())));
  };
  // A step pair below T1, by key; a jump from T2 to S1; S2 renamed in
  // place; a simultaneous branch at T1.
  const bool clicked = screen.Click(x, at.y + kT1Y);
  Settle();
  Insert(screen, XK_s);
  state();
  screen.Click(x, at.y + kT2Y);
  Settle();
  Insert(screen, XK_p);
  screen.Click(x, at.y + kS1Y);
  Settle();
  state();
  const int s2 = at.y + kS2Y;
  screen.Click(x, s2);
  Settle();
  screen.Click(x, s2 + 3);
  Settle();
  screen.KeyWith(XK_Control_L, XK_a);
  Type(screen, "Fill");
  screen.Key(XK_Return);
  Settle();
  state();
  screen.Click(x, at.y + kT1Y + 29);
  Settle();
  Insert(screen, XK_i);
  state();
  Shot(screen, "built");

  const size_t built = states.size() - 1;
  std::vector<std::string> undone, redone;
  for (size_t i = built; i > 0; --i) {
    screen.KeyWith(XK_Control_L, XK_z);
    Settle();
    undone.push_back(Source(screen, main, "undone_" + std::to_string(i - 1)));
  }
  for (size_t i = 1; i <= built; ++i) {
    screen.KeyWith(XK_Control_L, XK_y);
    Settle();
    redone.push_back(Source(screen, main, "redone_" + std::to_string(i)));
  }
  CloseDiscarding(screen, main, editor, "chart_session2_closing");
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  for (size_t i = 1; i < states.size(); ++i)
    EXPECT_NE(states[i - 1], states[i]) << "step " << i << " changed nothing";
  EXPECT_NE(std::string::npos, states.back().find("STEP Fill")) << states.back();
  ASSERT_EQ(built, undone.size());
  for (size_t i = 0; i < undone.size(); ++i)
    EXPECT_EQ(states[built - 1 - i], undone[i]) << "undo to step " << built - 1 - i;
  for (size_t i = 0; i < redone.size(); ++i) EXPECT_EQ(states[i + 1], redone[i]) << "redo to step " << i + 1;
}

// An action line typed in place, a block call with its parameters and a
// condition typed into the transition's ladder control; saved from the
// editor without a message, closed, opened again (recompiled): the same
// chart.
TEST_F(ChartSession2Test, ActionCallAndConditionAreSavedAndComeBack) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  XWindowAttributes at{};
  ASSERT_NO_FATAL_FAILURE(Start(screen, editor, main, at, true));
  // The zoom box at 100 %.
  auto zoom100 = [&] {
    screen.Click(at.x + 533, at.y + 44);
    Settle();
    screen.KeyWith(XK_Control_L, XK_a);
    Type(screen, "100");
    screen.Key(XK_Return);
    Settle();
  };
  const int x = at.x + kChainX;
  // The overview at 100 %: S1's action table selected, Enter opens its
  // title, Tab a new line; the line typed in place (qualifier, Tab,
  // operand), Tab another line: the call of FC2 and its parameters.
  zoom100();
  // The chain closed first: a jump from T1 to S1 (its target marker moves
  // the chart down).
  const bool clicked = screen.Click(x, at.y + kT1Y);
  Settle();
  Insert(screen, XK_p);
  screen.Click(x, at.y + kS1Y);
  Settle();
  Shot(screen, "jump");
  screen.Click(at.x + 700, at.y + 291);
  Settle();
  Shot(screen, "table_selected");
  auto keyed = [&](KeySym key) {
    screen.Key(key);
    Settle();
  };
  auto typed = [&](const std::string& text) {
    screen.Type(text);
    Settle();
  };
  keyed(XK_Return);
  keyed(XK_Tab);
  typed("N");
  Shot(screen, "action_editor");
  keyed(XK_Tab);
  typed("A0.0");
  Shot(screen, "action_operand");
  keyed(XK_Tab);
  typed("CALL");
  keyed(XK_Tab);
  typed("FC2");
  Shot(screen, "call_callee");
  keyed(XK_Tab);
  Shot(screen, "call_parameters");
  typed("M1.0");
  keyed(XK_Tab);
  typed("M1.1");
  Shot(screen, "call_typed");
  // A click beside the chart takes the value.
  screen.Click(at.x + kEmptyX, at.y + kEmptyY);
  Settle();
  Shot(screen, "action_done");
  screen.Click(at.x + kEmptyX, at.y + kEmptyY);
  Settle();
  // T1's condition: a click on its rung, the ladder toolbar's contact.
  screen.Click(at.x + 340, at.y + 371);
  Settle();
  Shot(screen, "condition_selected");
  screen.Click(at.x + 14, at.y + 494);
  Settle();
  Shot(screen, "condition_contact");
  screen.Type("E0.0");
  Settle();
  Shot(screen, "condition_typed");
  screen.Key(XK_Return);
  Settle();
  Shot(screen, "condition_done");
  // Saved: compiled and stored.
  screen.KeyWith(XK_Control_L, XK_s);
  Settle();
  Settle();
  Shot(screen, "saved");
  const std::string written = Source(screen, main, "saved_source");
  const Result shown = Ovrin({"show", "FB1"}, "show_saved");
  CloseDiscarding(screen, main, editor, "chart_session2_saved_closing");
  // Opened again by the host: recompiled from the stored block.
  Child again;
  const Window reopened = OpenBlock(screen, again, "reopen");
  ASSERT_NE(0u, reopened);
  Shot(screen, "reopened");
  const std::string back = Source(screen, reopened, "reopened_source");
  CloseDiscarding(screen, reopened, again, "chart_session2_reopened_closing");
  // The script's log holds the compile errors of the document: none.
  std::ifstream log(dir_ + "/Z9tmp/TqPym.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), {});
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_EQ(0, shown.code) << shown.err;
  EXPECT_EQ("", logged);
  for (const char* part : {"INITIAL_STEP Step1 (*$_NUM 1*):\r\nA0.0   (N)\r\n"
                           "(FC2) (SYM_CALL   IN1 := M1.0   IN2 := M1.1)\r\nEND_STEP",
                           "FROM Step1\r\n  TO Step1 (*$_JUMP*)\r\nCONDITION :=  E0.0\r\n"})
    EXPECT_NE(std::string::npos, written.find(part)) << part << " in\n" << written;
  EXPECT_EQ(written, back) << "the block opened again holds another chart";
}

}  // namespace frames_test
