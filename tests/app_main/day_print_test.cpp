// Printing and the step detail view as a user reaches them in the running
// editor: F7 on a selected step shows that step; the print preview of the
// chart view draws the lines the printed file has (step outlines, the
// chain, table borders), and File > Drucken into a file prints the same
// page; `ovrin editor print` prints a block into the host's folder as the
// host's user runs it (pictures editor_day_print_*.png).
#include <X11/keysym.h>
#include <cairo.h>

#include <filesystem>
#include <regex>

#include "tests/app_main/editor_screen.h"
#include "views/chart_core/view_state.h"
#include "tests/views_print/pdf_pages.h"

namespace day_print_test {

using app_main_fixture::Child;
using app_main_fixture::Result;
using frames_test::Artifact;
using frames_test::FramesTest;
using frames_test::Screen;

class DayPrintTest : public FramesTest {
 protected:
  // A step of the single-chain view at 100 %, clicked once.
  static void ClickAt(Screen& screen, const XWindowAttributes& at, int x, int y) {
    screen.Click(at.x + x, at.y + y);
    Settle();
  }
  // How many dark pixels of a part of a screenshot lie in vertical (else
  // horizontal) runs of at least `run` pixels: the chain's line, the
  // outlines of step boxes and the borders of tables, which the strokes of
  // letters do not reach; -1 without the picture.
  static int LinePixels(const std::string& png, const CRect& part, int run, bool vertical) {
    cairo_surface_t* shot = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(shot) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(shot);
      return -1;
    }
    const CRect all(0, 0, cairo_image_surface_get_width(shot), cairo_image_surface_get_height(shot));
    CRect in;
    in.IntersectRect(&part, &all);
    const int stride = cairo_image_surface_get_stride(shot);
    const unsigned char* data = cairo_image_surface_get_data(shot);
    auto dark = [&](int x, int y) {
      const auto p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 160;
    };
    const int lines = vertical ? in.Width() : in.Height(), length = vertical ? in.Height() : in.Width();
    int pixels = 0;
    for (int line = 0; line < lines; ++line) {
      int current = 0;
      for (int at = 0; at <= length; ++at) {
        const bool on = at < length && (vertical ? dark(in.left + line, in.top + at) : dark(in.left + at, in.top + line));
        if (on) {
          ++current;
          continue;
        }
        if (current >= run) pixels += current;
        current = 0;
      }
    }
    cairo_surface_destroy(shot);
    return pixels;
  }
};

// F7 with a step selected in the single-chain view shows that step, not
// the block's first; back in the chain view (F5) with another step
// selected, F7 shows that one. The block window keeps the step shown.
TEST_F(DayPrintTest, F7ShowsTheSelectedStep) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The single-chain view at 100 %: S1 at the top, S2 and S3 below it.
  constexpr int kStepX = 423, kS2Y = 426, kS3Y = 560;
  struct Case {
    int y;
    const char* picture;
  };
  bool typed = true;
  for (const Case& c : {Case{kS2Y, "day_print_detail_s2"}, Case{kS3Y, "day_print_detail_s3"}}) {
    SCOPED_TRACE(c.picture);
    ClickAt(screen, at, kStepX, c.y);
    typed = screen.Key(XK_F7) && typed;
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(c.picture)));
    // Back to the chain view (F5), the step still selected there.
    screen.Key(XK_F5);
    Settle();
  }
  // F7 once more: the step selected last; the window's layout is stored
  // with it.
  screen.Key(XK_F7);
  Settle();
  CloseEditor(screen, main, editor);
  if (!typed) GTEST_SKIP() << "the display server takes no keys from a test";
  BlockWindowLayout stored;
  ASSERT_TRUE(StoredLayout(stored));
  EXPECT_EQ(4, stored.mainView.words[view_record::kKind]);
  EXPECT_EQ(3, stored.mainView.words[view_record::kObject]) << "the step detail view shows another step";
  EXPECT_EQ(200, stored.mainView.words[view_record::kLocation]);
}

// File > Seitenansicht of the single-chain view shows the page the printed
// file has: the chain's line, the step outlines and the action tables'
// borders are on the preview's page, not only the texts and the thick
// bars; File > Drucken into a file prints that view.
TEST_F(DayPrintTest, ThePreviewDrawsTheLinesThePrintedFileHas) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenBlockPrintingHere(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  constexpr int kPreviewItem = 8;
  FileMenuItem(screen, at, kPreviewItem);
  const Window dialog = WaitForWindow(screen, "Seitenansicht");
  ASSERT_NE(0u, dialog) << "no print dialog";
  ClickPrintDialog(screen, dialog, 190, 117);  // OK: the current view
  const Window preview = WaitForWindow(screen, "FB1,DB1 - ");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_print_preview")));
  ASSERT_NE(0u, preview) << "no preview: " << app_main_fixture::ReadFile(editor.err);
  // The middle of the page, where the chain runs (the page's own edges and
  // the preview's frame lie outside it).
  const XWindowAttributes p = screen.Attributes(preview);
  const CRect page(p.x + p.width / 2 - 160, p.y + 120, p.x + p.width / 2 + 160, p.y + p.height - 140);
  const std::string shot = Artifact("day_print_preview");
  const int vertical = LinePixels(shot, page, 10, true), horizontal = LinePixels(shot, page, 10, false);
  // The page with its lines whole has about 4200 such pixels; the lines
  // lost between the screen's pixels left about 1600.
  EXPECT_GE(vertical + horizontal, 3000) << "lines are missing on the preview's page: " << vertical << " pixels "
                                         << "in vertical and " << horizontal << " in horizontal lines";
  screen.Focus(preview);
  screen.Key(XK_Escape);
  ASSERT_TRUE(WaitUntilGone(screen, "FB1,DB1 - "));
  screen.Focus(main);
  Settle();

  // File > Drucken into a file: the same view printed.
  const std::filesystem::path pdf = PrintViewIntoFile(screen, at);
  CloseEditor(screen, main, editor);
  ASSERT_FALSE(pdf.empty()) << "nothing printed into " << dir_;
  EXPECT_GE(pdftest::PdfPages(pdf.string()), 1);
  std::error_code ec;
  std::filesystem::copy_file(pdf, std::string(frames_test::ArtifactsDir()) + "/editor_day_print_printed.pdf",
                             std::filesystem::copy_options::overwrite_existing, ec);
}

// `ovrin editor print` as the host's user runs it, with no host folder
// set up by hand: the editor is started for the request, the views of the
// description go into the host's folder (the user's data folder for the
// host, here the case's data folder, recorded for the editor), and ovrin
// names the file.
TEST_F(DayPrintTest, TheHostsPrintCommandPrintsIntoTheHostsFolder) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  ::setenv("DISPLAY", display_.c_str(), 1);
  const Result r = Ovrin({"editor", "print", "FB1", "--options", "TKR_51_OL_1_1_1_1_0_1_0_0_-1_0_0_0_"}, "print");
  const std::string pdf = dir_ + "/data/ovrin/Z9tmp/FB1.pdf";
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("file " + pdf)) << r.out;
  EXPECT_EQ(std::string::npos, r.err.find("not known")) << r.err;
  ASSERT_TRUE(std::filesystem::exists(pdf)) << r.out << r.err;
  EXPECT_EQ(2, pdftest::PdfPages(pdf)) << "the overview and the operand table";
  std::error_code ec;
  std::filesystem::copy_file(pdf, std::string(frames_test::ArtifactsDir()) + "/editor_day_print_host.pdf",
                             std::filesystem::copy_options::overwrite_existing, ec);
  // Printed again, the recorded folder is used. The editor started for the
  // first request ends once the host has let go of it; the second request
  // is made once it has gone, by an editor of its own.
  for (int i = 0; i < 500 && EditorListening(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const Result again = Ovrin({"editor", "print", "FB1", "--options", "TKR_51_OL_1_1_1_1_0_1_0_0_-1_0_0_0_"},
                             "print_again");
  EXPECT_EQ(0, again.code) << again.err;
  EXPECT_NE(std::string::npos, again.out.find("file " + pdf)) << again.out;
}

// The host's print of the interface view: the block's declarations print
// in the editor's text font as the interface object holds it for the
// print, its 10 points on the view at 90 per inch, so 8 points on paper.
TEST_F(DayPrintTest, TheHostsPrintOfTheInterfaceViewPrintsTheDeclarations) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  ::setenv("DISPLAY", display_.c_str(), 1);
  const Result r = Ovrin({"editor", "print", "FB1", "--options", "TKR_51_I_1_1_1_1_0_1_0_0_-1_0_0_0_"}, "print");
  const std::string pdf = dir_ + "/data/ovrin/Z9tmp/FB1.pdf";
  EXPECT_EQ(0, r.code) << r.err;
  ASSERT_TRUE(std::filesystem::exists(pdf)) << r.out << r.err;
  std::error_code ec;
  std::filesystem::copy_file(pdf, std::string(frames_test::ArtifactsDir()) + "/editor_day_print_interface.pdf",
                             std::filesystem::copy_options::overwrite_existing, ec);
  const Result words = app_main_fixture::Collect(
      app_main_fixture::Spawn("/usr/bin/pdftotext", {"-bbox", pdf, "-"}, dir_ + "/words"));
  ASSERT_EQ(0, words.code) << words.err;
  // <word xMin="..." yMin="..." xMax="..." yMax="...">END_VAR</word>
  const std::regex word(R"re(yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">END_VAR<)re");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(words.out, found, word)) << words.out;
  // The word's box is about 1.2 times its font's size: 9.6 points high
  // for 8 points, 12 for the 10 the view shows.
  const double height = std::stod(found[2]) - std::stod(found[1]);
  EXPECT_GT(height, 8.5) << words.out;
  EXPECT_LT(height, 10.8) << words.out;
}

}  // namespace day_print_test
