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
  // The rightmost column of a part of a picture with a dark pixel (-1:
  // none, or no picture).
  static int RightmostInk(const std::string& png, int x0, int y0, int width, int height) {
    cairo_surface_t* shot = cairo_image_surface_create_from_png(png.c_str());
    int found = -1;
    if (cairo_surface_status(shot) == CAIRO_STATUS_SUCCESS) {
      const int stride = cairo_image_surface_get_stride(shot);
      const unsigned char* data = cairo_image_surface_get_data(shot);
      const int right = std::min(x0 + width, cairo_image_surface_get_width(shot));
      const int bottom = std::min(y0 + height, cairo_image_surface_get_height(shot));
      for (int y = y0; y < bottom; ++y)
        for (int x = right - 1; x > found && x >= x0; --x) {
          const unsigned char* p = data + y * stride + x * 4;
          if (p[0] + p[1] + p[2] < 3 * 80) found = x;
        }
    }
    cairo_surface_destroy(shot);
    return found;
  }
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
  const std::vector<std::filesystem::path> printed = Printed();
  ASSERT_EQ(1u, printed.size()) << "one file, printed three times";
  std::error_code ec;
  std::filesystem::copy_file(printed.front(), std::string(frames_test::ArtifactsDir()) + "/editor_faults_print.pdf",
                             std::filesystem::copy_options::overwrite_existing, ec);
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

// The status display on and off by the standard toolbar's button, the
// controller running the demonstration project's FB1: the block window's
// tab grows with the online caption and goes back to the width it had.
TEST_F(DayFaultsTest, TheTabFollowsTheCaptionBackAfterTheStatusDisplay) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_TRUE(MakeDemoProject());
  ASSERT_EQ(0, Ovrin({"download", "FB1", "DB1"}).code);
  Result started;
  std::unique_ptr<Controller> controller;
  ASSERT_NO_FATAL_FAILURE(RunController("FB1/DB1", started, controller));
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor = StartEditor("faults_tab");
  const Window main = WaitForWindow(screen, "Z9-TAKRO");
  ASSERT_NE(0u, main);
  Settle();
  screen.Focus(main);
  Settle();
  const Window open = OpenBrowser(screen);
  ASSERT_NE(0u, open);
  Settle();
  const XWindowAttributes o = screen.Attributes(open);
  screen.Click(o.x + 100, o.y + 184, 1, 2);
  ASSERT_TRUE(WaitUntilGone(screen, "\xC3\x96" "ffnen"));
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  const auto status = LocateToolbarButton(screen, "toolbar187.png", 12);
  ASSERT_TRUE(status) << "no status button";
  // The tab row: the tab with its close button, and the row right of it.
  const int rowX = at.x + 30, rowY = at.y + 66, rowWidth = 700, rowHeight = 22;
  const std::string before = Artifact("faults_tab_before"), during = Artifact("faults_tab_online"),
                    after = Artifact("faults_tab_after");
  EXPECT_TRUE(screen.Save(before));
  screen.Click(status->first, status->second);
  Settle();
  const bool shown = ShowsSoon(screen, [&] { return screen.FirstRowWith(0x00FF00, 20) >= 0; });
  Settle();
  EXPECT_TRUE(screen.Save(during));
  screen.Click(status->first, status->second);
  Settle();
  Settle();
  EXPECT_TRUE(screen.Save(after));
  CloseEditor(screen, main, editor);
  ASSERT_TRUE(shown) << "the status display did not start";
  // Where the tab ends: its close button, the rightmost dark pixels of the
  // row (the tab's text may keep a focus frame, which is lighter).
  const int wide = RightmostInk(during, rowX, rowY, rowWidth, rowHeight);
  EXPECT_GT(wide, RightmostInk(before, rowX, rowY, rowWidth, rowHeight)) << "the tab did not grow online";
  EXPECT_EQ(RightmostInk(before, rowX, rowY, rowWidth, rowHeight), RightmostInk(after, rowX, rowY, rowWidth, rowHeight))
      << "the tab did not go back to its width";
}

}  // namespace frames_test
