// File > page setup in the running editor: the chain view, printed upright
// by its orientation setting, turns across once the page setup chose
// landscape for it; the preview and the printed file show the page across
// (pictures editor_page_setup_*.png).
#include <X11/keysym.h>

#include <filesystem>

#include "tests/app_main/editor_screen.h"
#include "tests/views_print/pdf_pages.h"

namespace page_setup_test {

using app_main_fixture::Child;
using frames_test::Artifact;
using frames_test::FramesTest;
using frames_test::Screen;

class PageSetupTest : public FramesTest {
 protected:
  // The chain view prints upright until the page setup turns it.
  static void WriteUprightChain() {
    tk::registry::ResetDefaultStore();
    CTqApp profile;
    profile.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
    ASSERT_TRUE(profile.WriteProfileInt("Settings\\Printer", "Ausrichtung Kette", 0));
    tk::registry::ResetDefaultStore();
  }
  // The page sizes of the file File > Drucken writes into the case's
  // folder (the file removed afterwards).
  std::vector<std::pair<int, int>> PrintIntoFile(Screen& screen, const XWindowAttributes& at) {
    const std::filesystem::path pdf = PrintViewIntoFile(screen, at);
    if (pdf.empty()) return {};
    auto sizes = pdftest::PdfPageSizes(pdf.string());
    std::error_code ec;
    std::filesystem::remove(pdf, ec);
    return sizes;
  }
};

TEST_F(PageSetupTest, ThePageSetupTurnsThePrintedView) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  ASSERT_NO_FATAL_FAILURE(WriteUprightChain());
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinearPrintingHere(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);

  const auto before = PrintIntoFile(screen, at);
  ASSERT_FALSE(before.empty()) << "nothing printed into " << dir_;
  EXPECT_LT(before.front().first, before.front().second) << "the chain view prints upright";

  // File > Seite einrichten: the orientation box (Alt+O), one down to
  // landscape, and OK.
  constexpr int kPageSetupItem = 11;
  FileMenuItem(screen, at, kPageSetupItem, "page_setup_menu");
  const Window setup = WaitForWindow(screen, "Page Setup");
  ASSERT_NE(0u, setup) << "no page setup: " << app_main_fixture::ReadFile(editor.err);
  Settle();
  const bool typed = screen.KeyWith(XK_Alt_L, XK_o) && screen.Key(XK_Down);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("page_setup_dialog")));
  screen.Key(XK_Return);
  ASSERT_TRUE(WaitUntilGone(screen, "Page Setup"));
  screen.Focus(main);
  Settle();
  if (!typed) GTEST_SKIP() << "the display server takes no keys from a test";

  // The preview shows the page across.
  constexpr int kPreviewItem = 8;
  FileMenuItem(screen, at, kPreviewItem);
  const Window dialog = WaitForWindow(screen, "Seitenansicht");
  ASSERT_NE(0u, dialog) << "no print dialog";
  ClickPrintDialog(screen, dialog, 190, 117);  // OK: the current view
  ASSERT_NE(0u, WaitForWindow(screen, "FB1,DB1 - "));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("page_setup_preview")));
  screen.Key(XK_Escape);
  ASSERT_TRUE(WaitUntilGone(screen, "FB1,DB1 - "));
  screen.Focus(main);
  Settle();

  const auto after = PrintIntoFile(screen, at);
  CloseEditor(screen, main, editor);
  ASSERT_FALSE(after.empty()) << "nothing printed after the page setup";
  for (const auto& [w, h] : after) EXPECT_GT(w, h) << "a page of the chain view still prints upright";
}

}  // namespace page_setup_test
