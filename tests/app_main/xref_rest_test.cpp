// The running editor reached as the host and a user reach it: the scripted
// condition elements go into a transition through its hosted control; the
// host's "edit" with the place of a permanent instruction shows it; the
// operand list's "Symbole zuordnen" hands the names of its rows to the
// block window's interface editor.
// Pictures <build>/artifacts/editor_xref_rest_*.png.
#include <X11/keysym.h>

#include <fstream>
#include <iterator>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

using XRefRestTest = FramesTest;

// The host's folder, where the log of the scripted commands goes (symbols_test.cpp).
void SetHostFolder(const std::string& registry, const std::string& folder);

namespace {

// The text of the transition named `name` in a block source.
std::string TransitionText(const std::string& source, const std::string& name) {
  const size_t at = source.find("TRANSITION " + name);
  if (at == std::string::npos) return {};
  return source.substr(at, source.find("END_TRANSITION", at) - at);
}

}  // namespace

TEST_F(XRefRestTest, ScriptedConditionElementsGoInThroughTheTransitionsControl) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(SetHostFolder(dir_ + "/registry.db", dir_));
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  // The transitions' conditions in their controls.
  const Result registered = Ovrin({"register", PELLEGACY_SERVER});
  ASSERT_EQ(0, registered.code) << registered.err;
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenBlock(screen, editor, "xref_rest_script");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  auto script = [&](const std::string& line, const std::string& stem) {
    const Result r = Ovrin({"editor", "edit", "FB1", "--options", line}, stem);
    EXPECT_EQ(0, r.code) << line << ": " << r.err;
    Settle();
  };
  script("Tq_INSERT_CONTACT T1 M5.0", "xref_rest_contact");
  EXPECT_TRUE(screen.Save(Artifact("xref_rest_contact")));
  script("Tq_INSERT_NEGCONTACT T2 M5.1", "xref_rest_negcontact");
  script("Tq_INSERT_COMPARE T3 MW10 MW12", "xref_rest_compare");
  EXPECT_TRUE(screen.Save(Artifact("xref_rest_compare")));
  std::ifstream before(dir_ + "/Z9tmp/TqPym.log");
  const std::string loggedBefore((std::istreambuf_iterator<char>(before)), {});
  // The notation goes to FBD for the and-box.
  script("Tq_INSERT_FUPAND T4 M5.2", "xref_rest_fupand");
  EXPECT_TRUE(screen.Save(Artifact("xref_rest_fupand")));
  // A transition the chart does not have: logged, nothing inserted.
  script("Tq_INSERT_CONTACT T9 M1.0", "xref_rest_missing");
  script("Tq_GENERATE_SOURCE", "xref_rest_source");
  const Result source = Ovrin({"export", "FB1 (Quelle)"}, "xref_rest_export");
  CloseEditor(screen, main, editor);

  EXPECT_EQ("", loggedBefore);
  std::ifstream log(dir_ + "/Z9tmp/TqPym.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), {});
  EXPECT_EQ("ERROR: Transitionsnummer 9 konnte nicht gefunden werden!\r\n", logged);
  ASSERT_EQ(0, source.code) << source.err;
  const std::string t1 = TransitionText(source.out, "StartPressed");
  EXPECT_NE(std::string::npos, t1.find("M5.0")) << t1;
  EXPECT_NE(std::string::npos, t1.find("E0.0")) << t1;
  const std::string t2 = TransitionText(source.out, "Full");
  EXPECT_NE(std::string::npos, t2.find("NOT M5.1")) << t2;
  const std::string t3 = TransitionText(source.out, "Hot");
  EXPECT_NE(std::string::npos, t3.find("MW10")) << t3;
  EXPECT_NE(std::string::npos, t3.find("MW12")) << t3;
  const std::string t4 = TransitionText(source.out, "Empty");
  EXPECT_NE(std::string::npos, t4.find("M5.2")) << t4;
}

TEST_F(XRefRestTest, TheHostsEditShowsThePlaceOfAPermanentInstruction) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenPermanentSource(screen, editor, "xref_rest_permanent");
  ASSERT_NE(0u, main);
  EXPECT_TRUE(screen.Save(Artifact("xref_rest_permanent_opened")));
  const XWindowAttributes at = screen.Attributes(main);
  const int chartBefore = screen.DarkPixels(at.x + 280, at.y + 100, 800, 400);
  auto edit = [&](const std::string& options, const std::string& stem) {
    const Result r = Ovrin({"editor", "edit", "Linear", "--options", options}, stem);
    EXPECT_EQ(0, r.code) << options << ": " << r.err;
    Settle();
  };
  // The second condition at the begin, then the one at the end.
  edit("XREF 30 2 1 0 0", "xref_rest_perm_begin");
  EXPECT_TRUE(screen.Save(Artifact("xref_rest_permanent_begin")));
  const int chartBegin = screen.DarkPixels(at.x + 280, at.y + 100, 800, 400);
  edit("XREF 40 1 2 0 0", "xref_rest_perm_end");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("xref_rest_permanent_end")));
  // Beside the end list's title nothing of the begin list stays drawn.
  const int leftOver = screen.DarkPixels(at.x + 500, at.y + 146, 80, 22);
  screen.Close(main);
  const Result r = Collect(editor);
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_EQ(r.err.find("not built"), std::string::npos) << r.err;
  EXPECT_NE(chartBefore, chartBegin) << "the view did not change to the permanent instructions";
  EXPECT_EQ(0, leftOver) << "the controls of the list shown before are still drawn";
}

// The operand list's "Symbole zuordnen" on its selected rows hands their
// names to the block window's interface editor: the block's own
// declarations (rows "IN Enable" and "OUT Busy") are never handed over, the
// global operands A10.0 and E10.1 are, and the editor, which declares
// neither, keeps its rows as they were.
TEST_F(XRefRestTest, SymbolAssignmentOfTheOperandListReachesTheInterfaceEditor) {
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
  const Window main = OpenBlock(screen, editor, "xref_rest_symbols");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const XWindowAttributes a = screen.Attributes(main);
  const int rowsY = a.height - 140;
  // The operand list: a click into the messages, Ctrl+Page Down twice.
  const bool clicked = screen.Click(300, rowsY + 30);
  Settle();
  screen.KeyWith(XK_Control_L, XK_Next);
  screen.KeyWith(XK_Control_L, XK_Next);
  Settle();
  // Its first rows (sorted: A10.0, E10.1, IN, OUT), the first two selected.
  screen.Click(60, rowsY + 8);
  Settle();
  screen.KeyWith(XK_Shift_L, XK_Down);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("xref_rest_symbols_rows")));
  const int barBefore = screen.DarkPixels(a.x, a.y + 100, 260, 400);
  screen.Click(60, rowsY + 26, 3);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("xref_rest_symbols_menu")));
  screen.Key(XK_y);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("xref_rest_symbols_assigned")));
  const int barAfter = screen.DarkPixels(a.x, a.y + 100, 260, 400);
  screen.Close(main);
  const Result r = Collect(editor);
  EXPECT_EQ(0, r.code) << r.err;
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_EQ(r.err.find("not built"), std::string::npos) << r.err;
  EXPECT_EQ(barBefore, barAfter) << "the interface bar changed without a declaration named";
}

}  // namespace frames_test
