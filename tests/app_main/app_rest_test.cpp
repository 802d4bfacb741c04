// The rest of the application's commands in the running editor, driven
// through menus, keys and the mouse: the linked programs page of the
// compile settings, the block's source written into a source named in the
// host's browser, a double click on a block call that opens the called
// block, and an edit request for a place that is not there, which the user
// is shown; the about box and the printer setup (pictures
// <build>/artifacts/editor_rest_*.png).
#include <X11/keysym.h>

#include <fstream>
#include <iterator>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

TEST_F(FramesTest, TheLinkedProgramsPageWritesTheBlocksProgramAndMarksItChanged) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes w = screen.Attributes(main);
  // The status bar's pane of the block's changes (empty while unchanged).
  auto changedPane = [&] { return screen.DarkPixels(w.x + 900, w.y + w.height - 22, 120, 18); };
  const int unchanged = changedPane();
  // Datei, Compilereinstellungen: the block's compile options and its
  // linked programs, the third page.
  screen.KeyWith(XK_Alt_L, XK_d);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("rest_file_menu")));
  const bool typed = screen.Key(XK_c);
  const Window sheet = WaitForWindow(screen, "Compileroptionen");
  ASSERT_NE(0u, sheet) << app_main_fixture::ReadFile(editor.err);
  Settle();
  screen.KeyWith(XK_Control_L, XK_Next);
  Settle();
  screen.KeyWith(XK_Control_L, XK_Next);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("rest_programs_page")));
  // Places on the page, from its top left corner.
  const XWindowAttributes d = screen.Attributes(sheet);
  auto at = [&](int x, int y) { screen.Click(d.x + x, d.y + y); };
  constexpr int kFbX = 120, kDbX = 295, kNumbersY = 93, kEntryX = 200, kEntryY = 175;
  constexpr int kAddX = 450, kOkX = 50, kOkY = 463;
  // An entry checked in the list (typed in small letters), then the numbers.
  at(kEntryX, kEntryY);
  Type(screen, "fb3");
  screen.Key(XK_comma);
  Type(screen, "db4");
  at(kAddX, kEntryY);
  Settle();
  // One that is not an entry: refused in a message box, it stays in the
  // edit.
  at(kEntryX, kEntryY);
  Type(screen, "fb0");
  screen.Key(XK_comma);
  Type(screen, "db4");
  at(kAddX, kEntryY);
  // The box is titled by the command that opened the settings.
  EXPECT_TRUE(AnswerBox(screen, "Datei Compilereinstellungen", XK_Return, "rest_programs_refused"))
      << "no message box for the refusal";
  at(kFbX, kNumbersY);
  Type(screen, "12");
  at(kDbX, kNumbersY);
  Type(screen, "7");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("rest_programs_typed")));
  at(kOkX, kOkY);
  Settle();
  const bool closed = screen.FindTopLevel("Compileroptionen") == 0;
  if (!closed) {
    screen.Key(XK_Escape);
    Settle();
  }
  EXPECT_TRUE(screen.Save(Artifact("rest_programs_done")));
  const int changed = changedPane();
  const Result shown = Ovrin({"show", "FB1"}, "show");
  CloseEditor(screen, main, editor);
  if (!typed) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_TRUE(closed) << "the sheet did not close with OK";
  EXPECT_NE(std::string::npos, shown.out.find("FB12,DB7;")) << shown.out;
  EXPECT_EQ(std::string::npos, shown.out.find("FB3,DB4")) << "the list box's lines are never stored";
  const std::string log = app_main_fixture::ReadFile(editor.err);
  // The refused entry was shown; the block counts as changed.
  EXPECT_NE(std::string::npos, log.find("erwartet wird FBn,DBm")) << log;
  EXPECT_GT(changed, unchanged + 20) << "the status bar does not show the block changed";
  EXPECT_EQ(std::string::npos, log.find("not built")) << log;
}

TEST_F(FramesTest, SaveAsSourceWritesTheBlocksTextIntoANewSource) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  // Datei, Als Quelle speichern: the host's browser names a new source.
  screen.KeyWith(XK_Alt_L, XK_d);
  Settle();
  const bool typed = screen.Key(XK_q);
  const Window browser = WaitForWindow(screen, "Neu");
  ASSERT_NE(0u, browser) << app_main_fixture::ReadFile(editor.err);
  Settle();
  const XWindowAttributes d = screen.Attributes(browser);
  screen.KeyWith(XK_Control_L, XK_a);
  Type(screen, "Kopie");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("rest_source_named")));
  screen.Click(d.x + 400, d.y + 23);  // OK
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("rest_source_written")));
  const Result sources = Ovrin({"list", "source"}, "sources");
  const Result text = Ovrin({"export", "Kopie"}, "export");
  // Hilfe, Info: the about box, closed by its OK.
  screen.KeyWith(XK_Alt_L, XK_h);
  Settle();
  screen.Key(XK_i);
  const Window about = WaitForWindow(screen, "Info");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("rest_about")));
  screen.Key(XK_Return);
  Settle();
  const bool aboutClosed = screen.FindTopLevel("Info") == 0;
  // Datei, Drucker einrichten: the paper for the prints.
  screen.KeyWith(XK_Alt_L, XK_d);
  Settle();
  screen.Key(XK_r);
  Settle();
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("rest_print_setup")));
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  if (!typed) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(std::string::npos, sources.out.find("Kopie")) << sources.out;
  EXPECT_EQ(0, text.code) << text.err;
  EXPECT_NE(std::string::npos, text.out.find("STEP Fill")) << text.out;
  EXPECT_NE(std::string::npos, text.out.find("END_FUNCTION_BLOCK")) << text.out;
  EXPECT_NE(0u, about) << "no about box";
  EXPECT_TRUE(aboutClosed);
  const std::string log = app_main_fixture::ReadFile(editor.err);
  EXPECT_EQ(std::string::npos, log.find("not built")) << log;
}

TEST_F(FramesTest, ADoubleClickOnACallOpensTheCalledBlock) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  // The source "Caller" (FB2) calls FB1 in its step Fill.
  ASSERT_NO_FATAL_FAILURE(MakeCaller("FB1,DB1"));
  Child editor;
  const Window main = OpenBlock(screen, editor, "editor1", "Caller");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  // The block windows' tabs.
  auto tabs = [&] { return screen.DarkPixels(at.x + 30, at.y + 70, 900, 18); };
  const int oneTab = tabs();
  EXPECT_TRUE(screen.Save(Artifact("rest_call_before")));
  const bool clicked = screen.Click(at.x + 660, at.y + 478, 1, 2);
  Settle();
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("rest_call_opened")));
  const int twoTabs = tabs();
  // The host asks for places of FB1 that are not there: the user is told.
  for (const char* place : {"XREF 10 9 1 0 0", "XREF 10 1"}) {
    std::vector<std::string> boxes;
    const Result r = OvrinAnsweringBoxes(screen, {"editor", "edit", "FB1", "--options", place}, "edit_place", &boxes);
    EXPECT_EQ(0, r.code) << place << ": " << r.err;
    EXPECT_EQ(1u, boxes.size()) << place << ": the user is not told";
  }
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_GT(twoTabs, oneTab + 50) << "the called block did not open";
  const std::string log = app_main_fixture::ReadFile(editor.err);
  EXPECT_NE(std::string::npos, log.find("Es gibt kein Element mit dieser Nummer")) << log;
  EXPECT_NE(std::string::npos, log.find("unvollständig oder unbekannt")) << log;
  EXPECT_EQ(std::string::npos, log.find("not built")) << log;
}

}  // namespace frames_test
