// The rest of the host's "print" verb in the running editor: a deferred
// print that waits for the host's print object (SetObjectArray), the
// chain view printed across as the printer settings' orientation asks and
// its conditions in the description's notation (FBD for a LAD block), and
// the host's preview (flag bit 1), which does not print and closes with
// Escape (pictures editor_print_rest_*.png).
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/app_main/editor_screen.h"
#include "tests/app_main/print_fixture.h"

namespace print_rest_test {

using app_main_fixture::Child;
using app_main_fixture::Result;
using frames_test::Artifact;
using frames_test::Screen;

class PrintRestTest : public print_fixture::PrintHostTest {
 protected:
  // The host's folder, and the chain view's orientation: across, the
  // permanent instructions' upright.
  void WriteSettings() {
    tk::registry::ResetDefaultStore();
    ASSERT_NO_FATAL_FAILURE(SetHostFolder());
    CTqApp profile;
    profile.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
    ASSERT_TRUE(profile.WriteProfileInt("Settings\\Printer", "Ausrichtung Kette", 1));
    ASSERT_TRUE(profile.WriteProfileInt("Settings\\Printer", "Ausrichtung Permanente Operationen", 0));
    tk::registry::ResetDefaultStore();
  }
};

TEST_F(PrintRestTest, DeferredLandscapeFbdPrintAndTheHostsPreview) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(WriteSettings());
  const Result registered = Ovrin({"register", PELLEGACY_SERVER});
  ASSERT_EQ(0, registered.code) << registered.err;
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const std::string pdf = dir_ + "/Z9tmp/FB1.pdf";
  // The chain view and the permanent instructions, the conditions in FBD.
  const std::string description = "TKR_51_SP_1_1_1_1_0_1_0_-1_-1_0_0_0_";

  // Deferred: nothing prints until the host names its print object.
  Result r = Ovrin({"editor", "print", "FB1", "--flags", "1", "--options", description}, "print_pending");
  EXPECT_EQ(0, r.code) << r.err;
  Settle();
  EXPECT_FALSE(std::filesystem::exists(pdf));
  r = Ovrin({"editor", "print", "FB1", "--flags", "1", "--options", description, "--array", "FB1"},
            "print_deferred");
  EXPECT_EQ(0, r.code) << r.err << app_main_fixture::ReadFile(editor.err);
  ASSERT_TRUE(std::filesystem::exists(pdf)) << r.err;
  Keep(pdf, "editor_print_rest_SP.pdf");
  // The chain view across (its orientation setting), the permanent
  // instructions upright.
  const std::vector<std::pair<int, int>> sizes = pdftest::PdfPageSizes(pdf);
  ASSERT_GE(sizes.size(), 2u);
  EXPECT_GT(sizes.front().first, sizes.front().second) << "the chain view prints across";
  EXPECT_LT(sizes.back().first, sizes.back().second) << "the permanent instructions upright";
  // The host's print object holds the page the print reached and the
  // editor's mark.
  const Result shown = Ovrin({"show", "FB1"}, "show_print_object");
  const std::regex reached("attr 0x4B7\\W+long (\\d+)"), mark("attr 0x4B9\\W+long (\\d+)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(shown.out, m, reached)) << shown.out;
  EXPECT_EQ(std::to_string(sizes.size()), m[1].str()) << "the page reached";
  ASSERT_TRUE(std::regex_search(shown.out, m, mark)) << shown.out;
  EXPECT_EQ("32", m[1].str());
  // The block window shows its conditions in LAD again.
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("print_rest_after_print")));

  // A print object the project does not hold: nothing printed.
  std::filesystem::remove(pdf);
  r = Ovrin({"editor", "print", "FB1", "--flags", "1", "--options", description, "--array", "1,9999,0,0,0,0"},
            "print_no_object");
  EXPECT_NE(0, r.code);
  EXPECT_FALSE(std::filesystem::exists(pdf));

  // The host's preview: the chain view's pages, across; no file.
  r = Ovrin({"editor", "print", "FB1", "--flags", "2", "--options", description}, "print_preview");
  EXPECT_EQ(0, r.code) << r.err << app_main_fixture::ReadFile(editor.err);
  const Window preview = WaitForWindow(screen, "FB1");
  ASSERT_NE(0u, preview) << app_main_fixture::ReadFile(editor.err);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("print_rest_host_preview")));
  const XWindowAttributes at = screen.Attributes(preview);
  EXPECT_GT(at.width, 0);
  EXPECT_FALSE(std::filesystem::exists(pdf));
  screen.Focus(preview);
  screen.Key(XK_Escape);
  Settle();
  EXPECT_EQ(0u, screen.FindTopLevel("FB1")) << "Escape closes the host's preview";
  screen.Focus(main);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("print_rest_after_preview")));
  CloseEditor(screen, main, editor);
  EXPECT_EQ(std::string::npos, app_main_fixture::ReadFile(editor.err).find("not built"));
}

}  // namespace print_rest_test
