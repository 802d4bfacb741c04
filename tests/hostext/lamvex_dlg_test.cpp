/*
 * Drives the print-description page as a real window: a description string goes in when the page
 * is made, the tests work its controls by id, and the string it gives back by window message is
 * compared. The fixture loads a language file first, because the page is built from a dialog in
 * that file. The last test goes through CLamvexPages, which makes pages for a host's array of
 * handles and counts those it still holds.
 */
#include "hostext/page/lamvex_dlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hostext/hostext_app.h"
#include "platform/draw/targets.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing/ui_testing.h"
#include "platform/ui/window_table.h"
#include "tests/hostext/hostext_fixture.h"
#include "tests/hostext/page_screenshot.h"
#include "tests/hostext/print_descriptions.h"
#include "tests/ui/gui_lsan.h"

namespace tk::hostext {
namespace {

namespace uit = tk::ui::testing;

// Reports of an invalid list to the host's error service.
int g_listReports = 0;
void CountListReport() { ++g_listReports; }

class LamvexWindow : public tk::testing::HostInstallation {
 protected:
  // The skip comes before the base SetUp, so without a display no host folder is made and TearDown
  // has only an empty path to remove.
  void SetUp() override {
    if (!uit::ToolkitUp()) GTEST_SKIP() << "no display";
    HostInstallation::SetUp();
    ASSERT_TRUE(app_.InitInstance());
    ASSERT_TRUE(app_.LoadLanguage('b'));
    // Open dereferences this optional unchecked, so its presence is asserted before a test body
    // runs.
    ASSERT_TRUE(app_.Dialog(kLamvexDialogId).has_value());
  }

  // A page over `description`, shown.
  std::unique_ptr<CLamvexDlg> Open(std::string description) {
    auto page = std::make_unique<CLamvexDlg>(app_, *app_.Dialog(kLamvexDialogId), std::move(description));
    EXPECT_TRUE(page->CreateModeless(nullptr));
    uit::Pump();
    return page;
  }
  static std::string Answer(CLamvexDlg& page, UINT message) {
    // The answer is the address of a text, copied here. A null answer must not reach the string
    // constructor, so ask only for messages that return a text.
    return std::string(reinterpret_cast<const char*>(page.SendMessage(message)));
  }
  // The queue is run while the object still exists, so messages left from the destroyed window
  // find it alive. The reset empties the caller's pointer for the next page.
  static void Close(std::unique_ptr<CLamvexDlg>& page) {
    page->DestroyWindow();
    uit::Pump();
    page.reset();
  }

  CTkhostextApp app_;
};

TEST_F(LamvexWindow, DescriptionsPassThroughThePageUnchanged) {
  for (const std::string_view description : tk::testing::kPrintDescriptions) {
    SCOPED_TRACE(description);
    auto page = Open(std::string(description));
    // A refused string leaves the page on initial values that equal the first description, so for
    // that one the comparison below would pass even after a failed read.
    EXPECT_EQ(page->ReadResult().status, DescriptionRead::kRead);
    EXPECT_EQ(Answer(*page, kMsgGetDescription), description);
    Close(page);
  }
}

TEST_F(LamvexWindow, EditsADescription) {
  auto page = Open("TKR_51_OD_1_1_1_1_0_1_0_150_-1_0_0_1_1-3;5");
  EXPECT_EQ(page->GetDlgItemText(1160), "1-3;5");
  // After seven switches the string holds three scales: 150 shows as the number, -1 as "Page
  // width" and 0 as "Whole page". The third belongs to part P, which is off, so its box is
  // disabled.
  EXPECT_EQ(page->GetDlgItemText(1183), "150");
  EXPECT_EQ(page->GetDlgItemText(1185), "Page width");
  EXPECT_EQ(page->GetDlgItemText(1186), "Whole page");
  EXPECT_FALSE(page->IsDlgItemEnabled(1186));
  EXPECT_TRUE(page->IsDlgItemEnabled(1160));

  ASSERT_TRUE(uit::ClickCheckBox(*page, 1147));  // part P on
  EXPECT_TRUE(page->IsDlgItemEnabled(1186));
  ASSERT_TRUE(uit::EnterText(*page, 1160, "2;4-6"));
  EXPECT_TRUE(page->CheckListText());
  page->SetComboSel(1185, 4);                    // 120%
  ASSERT_TRUE(uit::ClickCheckBox(*page, 1169));  // no cover sheet
  uit::PumpUntil([] { return false; }, 300);     // let the controls repaint
  tk::testing::Screenshot(*page, "print_description_page");

  // Against the opened string, the letters gain P, the sixth switch goes from 1 to 0 with the
  // cover sheet, the second scale from -1 to 120, and the list changes. The rest is carried over.
  EXPECT_EQ(Answer(*page, kMsgGetDescription), "TKR_51_ODP_1_1_1_1_0_0_0_150_120_0_0_1_2;4-6");
  // Without the cover sheet phrase, the blank after the last part name stands right before the
  // full stop.
  EXPECT_EQ(Answer(*page, kMsgGetSummary), "Overview Detail Permanent instructions .");

  // The last part that is on stays on.
  ASSERT_TRUE(uit::ClickCheckBox(*page, 1126));
  ASSERT_TRUE(uit::ClickCheckBox(*page, 1127));
  ASSERT_TRUE(uit::ClickCheckBox(*page, 1147));
  EXPECT_EQ(page->IsDlgButtonChecked(1147), 1u);
  // Turning parts off only disables this scale box; its 150 is still written below.
  EXPECT_FALSE(page->IsDlgItemEnabled(1183));
  EXPECT_EQ(Answer(*page, kMsgGetDescription), "TKR_51_P_1_1_1_1_0_0_0_150_120_0_0_1_2;4-6");

  // An invalid list is reported and keeps the focus; the page keeps the text.
  ASSERT_TRUE(uit::ClickCheckBox(*page, 1127));
  // Refused because no number follows the semicolon.
  ASSERT_TRUE(uit::EnterText(*page, 1160, "1;"));
  EXPECT_FALSE(page->CheckListText());
  EXPECT_NE(page->ListError(), "");
  EXPECT_EQ(page->GetDlgItemText(1160), "1;");
  // Leaving the invalid list reports it to the host once and gives it the
  // focus back.
  g_listReports = 0;
  CLamvexDlg::reportInvalidList = &CountListReport;
  page->SendMessage(WM_COMMAND, MAKEWPARAM(1160, EN_KILLFOCUS), 0);  // as the edit tells it
  uit::Pump();
  // Exactly one, counted after the queue has run: giving the focus back must not cause a second
  // report.
  EXPECT_EQ(g_listReports, 1);
  // The hook is static and shared between pages, so it must not stay set for later tests.
  CLamvexDlg::reportInvalidList = nullptr;
  Close(page);
}

TEST_F(LamvexWindow, HelpWithoutAViewerFailsWithItsReason) {
  auto page = Open("");
  std::string error;
  // This test registers no viewer, so the call returns false and puts the reason in the caller's
  // string.
  EXPECT_FALSE(page->ShowHelp(&error));
  EXPECT_NE(error.find("help viewer is not available"), std::string::npos) << error;
  Close(page);
}

TEST_F(LamvexWindow, ScalesOfTheirOwnAndRefusedStrings) {
  auto page = Open("TKR_51_OD_1_1_1_1_0_1_0_150_5_0_0_0_");
  EXPECT_EQ(page->GetDlgItemText(1183), "150");
  EXPECT_EQ(page->GetDlgItemText(1185), "5");
  // A scale missing from the list gets its own entry in falling order: 150 comes after 160% at
  // index 2, and so lands at 3.
  EXPECT_EQ(page->GetComboSel(1183), 3);   // between 160% and 140%
  EXPECT_EQ(page->GetComboSel(1185), 10);  // after 20%
  // The field before the list text is 0 here, which disables the list box; it was 1 in the editing
  // test.
  EXPECT_FALSE(page->IsDlgItemEnabled(1160));
  Close(page);

  // An unknown letter: nothing is taken, the page keeps its initial values.
  page = Open("TKR_51_OX_0_0_0_0_0_0_0_100_100_100_0_0_");
  // O is a known letter and every switch is 0, yet all three parts are on below: the string is
  // refused whole, not taken up to the X.
  EXPECT_EQ(page->ReadResult().status, DescriptionRead::kUnknownLetter);
  EXPECT_EQ(page->IsDlgButtonChecked(1126), 1u);
  EXPECT_EQ(page->IsDlgButtonChecked(1127), 1u);
  EXPECT_EQ(page->IsDlgButtonChecked(1147), 1u);
  EXPECT_EQ(Answer(*page, kMsgGetDescription), tk::testing::kPrintDescriptions[0]);
  Close(page);

  page = Open("TKR_4_OD_1_1_1_1_0_1_0_100_-1_0_0_1_x;");
  // The second field is 4 where the string above has 51.
  EXPECT_EQ(page->ReadResult().status, DescriptionRead::kUnknownForm);
  EXPECT_EQ(Answer(*page, kMsgGetDescription), tk::testing::kPrintDescriptions[0]);
  Close(page);
}

TEST_F(LamvexWindow, PagesForTheHost) {
  CLamvexPages pages;
  // A non-zero element counts as taken. The 7 is just a marker, showing that Edit passes over it
  // and fills the first zero element.
  HWND windows[3] = {7, 0, 0};
  int count = 3;
  int none = 0;
  EXPECT_EQ(pages.Edit(app_, windows, &none, ""), -1);
  EXPECT_EQ(pages.Edit(app_, windows, nullptr, ""), -1);
  EXPECT_EQ(pages.Count(), 0u);

  ASSERT_EQ(pages.Edit(app_, windows, &count, "TKR_51_OD_1_1_1_1_0_1_0_100_-1_0_0_1_1-3;5"), 1);
  EXPECT_EQ(windows[0], 7u);
  ASSERT_NE(windows[1], 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(::SendMessage(windows[1], kMsgGetDescription, 0, 0)),
               "TKR_51_OD_1_1_1_1_0_1_0_100_-1_0_0_1_1-3;5");
  EXPECT_STREQ(reinterpret_cast<const char*>(::SendMessage(windows[1], kMsgGetSummary, 0, 0)),
               "Overview Detail with cover sheet.");

  windows[2] = 9;
  EXPECT_EQ(pages.Edit(app_, windows, &count, ""), -3);  // no free element: the page stays
  // Both pages count, although the second one's handle found no place in the array.
  EXPECT_EQ(pages.Count(), 2u);
  pages.Close(windows[1]);
  EXPECT_EQ(pages.Count(), 1u);
  EXPECT_FALSE(::IsWindow(windows[1]));

  // A language file without the page's dialog: nothing is made, nothing kept.
  tk::testing::SetHostValue("General\\LangExtensions", "English", "a");
  // The copied file is replaced by a readable one with no dialog in it. The letter changes from b
  // to a as well, since a letter already loaded is not read again.
  std::filesystem::remove(editor_ / "res" / "tkresa.xml");
  {
    std::ofstream out(editor_ / "res" / "tkresa.xml");
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources language=\"a\"><strings/></resources>\n";
  }
  windows[1] = 0;
  EXPECT_EQ(pages.Edit(app_, windows, &count, ""), -1);
  // The one left is the page from the call that answered -3.
  EXPECT_EQ(pages.Count(), 1u);
  EXPECT_EQ(windows[1], 0u);

  // No language file at all.
  tk::testing::SetHostValue("General\\LangExtensions", "English", "c");
  // Element 1 is still free, so -2 can only come from the language, not from a full array.
  EXPECT_EQ(pages.Edit(app_, windows, &count, ""), -2);
  // The 7 stands in the host's array but belongs to no page made here.
  EXPECT_EQ(pages.Find(7), nullptr);
}

}  // namespace
}  // namespace tk::hostext
