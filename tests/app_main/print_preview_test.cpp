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
  // The printer settings the editor reads at its start: the overview (at
  // 200 %, several pages) and the permanent instructions.
  void WritePrinterSettings() {
    tk::registry::ResetDefaultStore();
    CTqApp profile;
    profile.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
    const char* section = "Settings\\Printer";
    for (const auto& [name, value] : std::vector<std::pair<const char*, int>>{{"Übersicht", 1},
                                                                              {"Einblatt", 0},
                                                                              {"Detail", 0},
                                                                              {"Permanente Operationen", 1},
                                                                              {"AnsichtOperanden", 0},
                                                                              {"Compiler", 0},
                                                                              {"Bausteineigenschaften", 0},
                                                                              {"Ifx", 0},
                                                                              {"Zoomfaktor Übersicht", 200}})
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
};

TEST_F(PrintPreviewTest, PreviewPagesAcrossTheViewsAndPrintsIntoAFile) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_TRUE(Ovrin({"register", PELLEGACY_SERVER}).code == 0);
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  ASSERT_NO_FATAL_FAILURE(WritePrinterSettings());
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenBlockPrintingHere(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  EXPECT_TRUE(screen.Save(Artifact("preview_block_before")));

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

  // Next through the overview's pages into the permanent instructions.
  Window permanent = 0;
  int nexts = 0;
  for (; nexts < 12 && permanent == 0; ++nexts) {
    screen.Focus(OverviewPreview(screen));
    screen.Key(XK_Next);
    Settle();
    permanent = PermanentPreview(screen);
  }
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
  std::filesystem::copy_file(pdf, std::string(TK_ARTIFACTS_DIR) + "/editor_preview_printed.pdf",
                             std::filesystem::copy_options::overwrite_existing, ec);
  CloseEditor(screen, main, editor);
  EXPECT_EQ(std::string::npos, app_main_fixture::ReadFile(editor.err).find("not built"));
}

}  // namespace print_preview_test
