// Faults a user met in the running editor on the demonstration project,
// each walked as the user walked it (mouse and keys only): a second print
// by Ctrl+P after the first; the titles of the sequencer control's
// messages; the block comment in the step detail view; the block window's
// tab after the status display; the images of the standard toolbar
// (pictures editor_faults_*.png).
#include <X11/keysym.h>

#include <filesystem>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

class DayFaultsTest : public FramesTest {
 protected:
  // The editor on the demonstration project with FB1 opened by a double
  // click in the host's browser (its eighth row); the main window, 0 when
  // it does not come.
  Window OpenDemoBlock(Screen& screen, Child& editor, const std::string& stem) {
    const Window main = StartOnDemoProject(screen, editor, stem);
    if (main == 0) return 0;
    const Window open = OpenBrowser(screen);
    EXPECT_NE(0u, open) << app_main_fixture::ReadFile(editor.err);
    if (open == 0) return 0;
    Settle();
    const XWindowAttributes o = screen.Attributes(open);
    screen.Click(o.x + 100, o.y + 184, 1, 2);
    EXPECT_TRUE(WaitUntilGone(screen, "\xC3\x96" "ffnen"));
    Settle();
    screen.Focus(main);
    Settle();
    return main;
  }
  // The PDF files of the case's folder.
  std::vector<std::filesystem::path> Printed() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      if (entry.path().extension() == ".pdf") files.push_back(entry.path());
    return files;
  }
};

// Ctrl+P opens the print dialog, OK prints into a file; Ctrl+P once more
// opens the dialog again, and so on for a third print.
TEST_F(DayFaultsTest, CtrlPPrintsAgainAfterAPrint) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  const char* home = std::getenv("HOME");
  const std::string saved = home != nullptr ? home : "";
  ::setenv("HOME", dir_.c_str(), 1);
  Child editor;
  const Window main = OpenDemoBlock(screen, editor, "faults_print");
  ::setenv("HOME", saved.c_str(), 1);
  ASSERT_NE(0u, main);
  EXPECT_TRUE(screen.Save(Artifact("faults_print_opened")));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    screen.Focus(main);
    Settle();
    screen.KeyWith(XK_Control_L, XK_p);
    const Window print = WaitForWindow(screen, "Drucken");
    EXPECT_TRUE(screen.Save(Artifact("faults_print_" + std::to_string(round))));
    ASSERT_NE(0u, print) << "Ctrl+P opened no print dialog";
    if (round == 0) ClickPrintDialog(screen, print, 12, 31);  // into a file
    ClickPrintDialog(screen, print, 190, 117);                // OK
    ASSERT_TRUE(WaitUntilGone(screen, "Drucken"));
    Settle();
  }
  CloseEditor(screen, main, editor);
  EXPECT_EQ(1u, Printed().size()) << "one file, printed three times";
}

// The box at the top of the step detail view (F7) is the shown step's
// comment: S1's text for S1, an empty box for S2, which has none; the
// block's comment stays in the chain view.
TEST_F(DayFaultsTest, TheStepDetailViewShowsTheStepsOwnComment) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenDemoBlock(screen, editor, "faults_detail");
  ASSERT_NE(0u, main);
  const XWindowAttributes at = screen.Attributes(main);
  struct Case {
    int stepY;
    const char* picture;
    bool text;
  };
  bool typed = true;
  int ink[2] = {0, 0};
  int i = 0;
  for (const Case& c : {Case{322, "faults_detail_s1", true}, Case{478, "faults_detail_s2", false}}) {
    screen.Click(at.x + 615, at.y + c.stepY);
    Settle();
    typed = screen.Key(XK_F7) && typed;
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(c.picture)));
    // The inside of the comment box at the top of the view.
    ink[i++] = screen.DarkPixels(at.x + 560, at.y + 143, 480, 34);
    screen.Key(XK_F5);
    Settle();
  }
  CloseEditor(screen, main, editor);
  if (!typed) GTEST_SKIP() << "the display server takes no keys from a test";
  EXPECT_GT(ink[0], 300) << "S1's comment is not shown";
  EXPECT_LT(ink[1], 20) << "S2 has no comment of its own";
}

}  // namespace frames_test
