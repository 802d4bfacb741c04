// Printing from the block window as a user does it: File > print preview,
// the print dialog's "by print options" with the options' views O0P0000,
// the preview paging with Next across into the permanent instructions and
// with Previous back into the overview, closed with Escape; then File >
// print into a PDF file with the same choice; the preview's "Zwei Seiten"
// shows two pages side by side (pictures editor_preview_*.png).
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/app_main/editor_screen.h"
#include "tests/views_print/pdf_pages.h"

namespace print_preview_test {

using app_main_fixture::Child;
using frames_test::Artifact;
using frames_test::FramesTest;
using frames_test::Screen;

class PrintPreviewTest : public FramesTest {
 protected:
  // The overview (at 200 %, several pages) and the permanent instructions.
  static inline const std::vector<std::pair<const char*, int>> kOverviewAndPermanent = {
      {"Übersicht", 1},
      {"Einblatt", 0},
      {"Detail", 0},
      {"Permanente Operationen", 1},
      {"AnsichtOperanden", 0},
      {"Compiler", 0},
      {"Bausteineigenschaften", 0},
      {"Ifx", 0},
      {"Zoomfaktor Übersicht", 200}};
  // The printer settings the editor reads at its start.
  void WritePrinterSettings(const std::vector<std::pair<const char*, int>>& values) {
    tk::registry::ResetDefaultStore();
    CTqApp profile;
    profile.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
    const char* section = "Settings\\Printer";
    for (const auto& [name, value] : values)
      ASSERT_TRUE(profile.WriteProfileInt(section, name, value)) << name;
    tk::registry::ResetDefaultStore();
  }
  static int PdfPages(const std::filesystem::path& path) { return pdftest::PdfPages(path.string()); }
  // The preview of a view: its window's title is the block's name and the
  // view's (the overview is told from the permanent instructions).
  static Window OverviewPreview(Screen& screen) {
    return screen.FindTopLevel("FB1,DB1 - Perm") != 0 ? 0 : screen.FindTopLevel("FB1,DB1 - ");
  }
  static Window PermanentPreview(Screen& screen) { return screen.FindTopLevel("FB1,DB1 - Perm"); }
  // The linear block's project with the printer settings `values`.
  void MakeLinearPrinting(const std::vector<std::pair<const char*, int>>& values) {
    ASSERT_TRUE(Ovrin({"register", PELLEGACY_SERVER}).code == 0);
    ASSERT_NO_FATAL_FAILURE(MakeLinear());
    ASSERT_NO_FATAL_FAILURE(WritePrinterSettings(values));
  }
  // The main window without its status bar (the idle text is written anew
  // after a print).
  static std::vector<unsigned long> WindowPicture(Screen& screen, const XWindowAttributes& at) {
    return screen.Pixels(at.x, at.y, at.width, at.height - 40);
  }
  // The pixels that differ between two pictures of one size.
  static std::size_t Differing(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
    EXPECT_EQ(a.size(), b.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
    return n;
  }
};

TEST_F(PrintPreviewTest, PreviewPagesAcrossTheViewsAndPrintsIntoAFile) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(MakeLinearPrinting(kOverviewAndPermanent));
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinearPrintingHere(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The step S2 selected: the chart view has the keys, as it has again
  // after the preview.
  screen.Click(at.x + 615, at.y + 480);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("preview_block_before")));
  const std::vector<unsigned long> before = WindowPicture(screen, at);

  // File > print preview: the dialog, with the views of the print options.
  constexpr int kPrintItem = 7, kPreviewItem = 8;
  FileMenuItem(screen, at, kPreviewItem);
  const Window dialog = WaitForWindow(screen, "Seitenansicht");
  ASSERT_NE(0u, dialog) << "no print dialog";
  ClickPrintDialog(screen, dialog, 20, 75);  // by print options
  EXPECT_TRUE(screen.Save(Artifact("preview_dialog")));
  ClickPrintDialog(screen, dialog, 190, 117);  // OK
  Window preview = 0;
  for (int i = 0; i < 100 && preview == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    preview = OverviewPreview(screen);
  }
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("preview_overview")));
  ASSERT_NE(0u, preview) << "no preview of the overview: " << app_main_fixture::ReadFile(editor.err);

  // The bar's "Zwei Seiten": the first page and the next side by side, the
  // gap between them in the middle of the window where the one page was;
  // pressed again it shows one page.
  {
    const XWindowAttributes p = screen.Attributes(preview);
    const int midX = p.x + p.width / 2, midY = p.y + p.height / 2;
    const auto background = [&] { return screen.PixelAt(p.x + 6, midY); };
    const auto middle = [&] { return screen.PixelAt(midX, midY); };
    EXPECT_NE(background(), middle()) << "one page: its sheet lies in the middle";
    constexpr int kTwoPagesX = 439, kBarY = 22;
    screen.Click(p.x + kTwoPagesX, p.y + kBarY);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("preview_two_pages")));
    EXPECT_EQ(background(), middle()) << "two pages: the gap between them lies in the middle";
    screen.Click(p.x + kTwoPagesX, p.y + kBarY);
    Settle();
    EXPECT_NE(background(), middle()) << "one page again";
  }

  // The bar's "Vorherige Seite" greyed at the first page and not after Next
  // (the buttons take their states from the toolkit's update events): the
  // dark pixels of its text.
  const auto previousText = [&](Window shown) {
    const XWindowAttributes p = screen.Attributes(shown);
    return screen.DarkPixels(p.x + 115, p.y + 12, 125, 22);
  };
  const int previousAtFirst = previousText(preview);
  int previousAfterNext = -1;
  // Next through the overview's pages into the permanent instructions.
  Window permanent = 0;
  int nexts = 0;
  for (; nexts < 12 && permanent == 0; ++nexts) {
    screen.Focus(OverviewPreview(screen));
    screen.Key(XK_Next);
    Settle();
    permanent = PermanentPreview(screen);
    if (nexts == 0 && permanent == 0) previousAfterNext = previousText(OverviewPreview(screen));
  }
  EXPECT_EQ(0, previousAtFirst) << "Previous is not greyed at the first page";
  EXPECT_GT(previousAfterNext, 20) << "Previous is greyed after Next";
  ASSERT_NE(0u, permanent) << "Next did not cross into the permanent instructions";
  EXPECT_GT(nexts, 1) << "the overview at 200 % has more than one page";
  EXPECT_EQ(0u, OverviewPreview(screen)) << "the overview's preview stays open";
  EXPECT_TRUE(screen.Save(Artifact("preview_permanent")));
  // The last view: Next goes nowhere further.
  for (int i = 0; i < 4; ++i) {
    screen.Focus(PermanentPreview(screen));
    screen.Key(XK_Next);
    Settle();
  }
  EXPECT_NE(0u, PermanentPreview(screen));

  // Previous back into the overview, at its last page.
  Window back = 0;
  for (int i = 0; i < 8 && back == 0; ++i) {
    screen.Focus(PermanentPreview(screen));
    screen.Key(XK_Prior);
    Settle();
    back = OverviewPreview(screen);
  }
  ASSERT_NE(0u, back) << "Previous did not cross back into the overview";
  EXPECT_TRUE(screen.Save(Artifact("preview_overview_last")));
  screen.Focus(back);
  screen.Key(XK_Escape);
  Settle();
  EXPECT_EQ(0u, OverviewPreview(screen)) << "Escape did not close the preview";
  screen.Focus(main);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("preview_block_after")));
  // The preview opened its views in the block window: it shows its own again.
  const std::size_t changed = Differing(before, WindowPicture(screen, at));
  EXPECT_EQ(0u, changed) << "the block window changed by the preview";
  if (changed != 0) {
    EXPECT_TRUE(screen.Save(Artifact("preview_block_differing")));
  }

  // File > print into a file: the dialog keeps "by print options".
  FileMenuItem(screen, at, kPrintItem, "preview_file_menu");
  const Window print = WaitForWindow(screen, "Drucken");
  ASSERT_NE(0u, print) << "no print dialog";
  ClickPrintDialog(screen, print, 12, 31);  // print into a file
  EXPECT_TRUE(screen.Save(Artifact("preview_print_dialog")));
  ClickPrintDialog(screen, print, 190, 117);  // OK
  Settle();
  std::filesystem::path pdf;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    if (entry.path().extension() == ".pdf") pdf = entry.path();
  ASSERT_FALSE(pdf.empty()) << "nothing printed into " << dir_;
  EXPECT_GE(PdfPages(pdf), nexts) << "the overview's pages and the permanent instructions";
  std::error_code ec;
  std::filesystem::copy_file(pdf, std::string(frames_test::ArtifactsDir()) + "/editor_preview_printed.pdf",
                             std::filesystem::copy_options::overwrite_existing, ec);
  CloseEditor(screen, main, editor);
  EXPECT_EQ(std::string::npos, app_main_fixture::ReadFile(editor.err).find("not built"));
}

// A print of the options' views opens each of them in the block window in
// turn; afterwards the window shows its view again as it was: the chain
// view at its zoom and scroll position, the step selected (the window's
// picture the same, pixel for pixel). The file holds every view's pages.
TEST_F(PrintPreviewTest, PrintingTheOptionsViewsLeavesTheBlockWindowAsItWas) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(MakeLinearPrinting({{"Übersicht", 1},
                                              {"Einblatt", 1},
                                              {"Detail", 1},
                                              {"Permanente Operationen", 1},
                                              {"AnsichtOperanden", 1},
                                              {"Compiler", 0},
                                              {"Bausteineigenschaften", 1},
                                              {"Ifx", 0}}));
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinearPrintingHere(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The chain view at 150 %, a step selected, scrolled down.
  ZoomBoxTo(screen, at, "150");
  const int midX = at.x + at.width * 2 / 3, midY = at.y + at.height / 2;
  screen.Click(midX, midY);
  Settle();
  for (int i = 0; i < 3; ++i) screen.Click(midX, midY, 5);
  Settle();
  const std::string title = screen.Title(main);
  const std::vector<unsigned long> before = WindowPicture(screen, at);
  EXPECT_TRUE(screen.Save(Artifact("print_views_before")));

  // File > print, by the print options, into a file.
  const std::filesystem::path pdf = PrintViewIntoFile(screen, at, true);
  ASSERT_FALSE(pdf.empty()) << "nothing printed into " << dir_ << app_main_fixture::ReadFile(editor.err);
  screen.Focus(main);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("print_views_after")));
  EXPECT_EQ(title, screen.Title(main));
  EXPECT_EQ(0u, Differing(before, WindowPicture(screen, at))) << "the block window changed by the print";

  // Every view's pages, numbered on over the job.
  std::error_code ec;
  std::filesystem::copy_file(pdf, std::string(frames_test::ArtifactsDir()) + "/editor_print_views.pdf",
                             std::filesystem::copy_options::overwrite_existing, ec);
  const int pages = PdfPages(pdf);
  EXPECT_GE(pages, 5);
  const app_main_fixture::Result text = app_main_fixture::Collect(
      app_main_fixture::Spawn("/usr/bin/pdftotext", {pdf.string(), "-"}, dir_ + "/text"));
  ASSERT_EQ(0, text.code) << text.err;
  for (const char* view :
       {"Kettenansicht", "Schrittdetails", "Permanente Operationen", "Operanden", "Bausteineigenschaften"})
    EXPECT_NE(std::string::npos, text.out.find(view)) << view << "\n" << text.out;
  EXPECT_NE(std::string::npos, text.out.find("von " + std::to_string(pages))) << text.out;
  const std::string prefix = std::string(frames_test::ArtifactsDir()) + "/editor_print_views";
  EXPECT_EQ(0, app_main_fixture::Collect(app_main_fixture::Spawn("/usr/bin/pdftoppm",
                                                                 {"-r", "40", "-png", pdf.string(), prefix},
                                                                 dir_ + "/png"))
                   .code);
  CloseEditor(screen, main, editor);
  EXPECT_EQ(std::string::npos, app_main_fixture::ReadFile(editor.err).find("not built"));
}

}  // namespace print_preview_test
