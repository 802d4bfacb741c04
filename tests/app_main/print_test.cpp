// The host's "print" verb: `ovrin editor print FB1 --options DESCRIPTION`
// prints the views the description names into <host folder>/Z9tmp/FB1.pdf;
// a description the editor refuses prints nothing and answers failure.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/app_main/editor_screen.h"
#include "tests/app_main/print_fixture.h"

namespace print_test {

using app_main_fixture::Child;
using app_main_fixture::Result;
using frames_test::Artifact;
using frames_test::FramesTest;
using frames_test::Screen;
using ::testing::HasSubstr;

using PrintVerbTest = print_fixture::PrintHostTest;

TEST_F(PrintVerbTest, TheHostsPrintVerbWritesTheDescribedViews) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(SetHostFolder());
  // The condition controls, so that the conditions print.
  const Result registered = Ovrin({"register", PELLEGACY_SERVER});
  ASSERT_EQ(0, registered.code) << registered.err;
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const std::string pdf = dir_ + "/Z9tmp/FB1.pdf";
  EXPECT_TRUE(screen.Save(Artifact("print_verb_before")));

  Result r =
      Ovrin({"editor", "print", "FB1", "--options", "TKR_51_DP_1_1_1_1_0_1_1_80_-1_0_0_1_1-2"}, "print_dp");
  EXPECT_EQ(0, r.code) << r.err << EditorErrors();
  ASSERT_TRUE(std::filesystem::exists(pdf)) << r.err;
  const int pages = PdfPages(pdf);
  EXPECT_GE(pages, 3) << "two steps and the permanent instructions";
  // The printed views are the user's only, as the project is.
  struct stat st {};
  ASSERT_EQ(0, ::stat(pdf.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777u);
  ASSERT_EQ(0, ::stat((dir_ + "/Z9tmp").c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777u);
  // Kept for people to look at.
  std::error_code ec;
  std::filesystem::copy_file(pdf, std::string(frames_test::ArtifactsDir()) + "/editor_print_verb_FB1.pdf",
                             std::filesystem::copy_options::overwrite_existing, ec);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("print_verb_after")));

  // Another description: the overview and the operand table.
  std::filesystem::remove(pdf);
  r = Ovrin({"editor", "print", "FB1", "--options", "TKR_51_OL_1_1_1_1_0_1_0_0_-1_0_0_0_"}, "print_ol");
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_GE(PdfPages(pdf), 2);

  // What the host's print-description page answers once its part P is
  // turned on (tests/hostext): the overview, the details of steps 1 to 3
  // and 5 (the chart has no S5) and the permanent instructions.
  std::filesystem::remove(pdf);
  r = Ovrin({"editor", "print", "FB1", "--options", "TKR_51_ODP_1_1_1_1_0_1_0_100_-1_0_0_1_1-3;5"},
            "print_odp");
  EXPECT_EQ(0, r.code) << r.err << EditorErrors();
  EXPECT_GE(PdfPages(pdf), 3);

  // The text views: the block properties (printed smaller where their
  // values would run off the page) and the compile options, a page each.
  std::filesystem::remove(pdf);
  r = Ovrin({"editor", "print", "FB1", "--options", "TKR_51_BC_1_1_1_1_0_1_0_0_-1_0_0_0_"}, "print_bc");
  EXPECT_EQ(0, r.code) << r.err << EditorErrors();
  EXPECT_EQ(PdfPages(pdf), 2);
  std::filesystem::copy_file(pdf, std::string(frames_test::ArtifactsDir()) + "/editor_print_verb_FB1_BC.pdf",
                             std::filesystem::copy_options::overwrite_existing, ec);

  // Refused: a huge range, an unknown version. Nothing is written.
  std::filesystem::remove(pdf);
  for (const char* refused : {"TKR_51_D_1_1_1_1_0_1_0_100_-1_0_0_1_1-4000000000", "TKR_4_D_1_"}) {
    r = Ovrin({"editor", "print", "FB1", "--options", refused}, "print_refused");
    EXPECT_NE(0, r.code) << refused;
    EXPECT_FALSE(std::filesystem::exists(pdf)) << refused;
  }
  CloseEditor(screen, main, editor);
}

}  // namespace print_test
