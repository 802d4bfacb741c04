// The abort procedure of a print: the printing window's cancel button,
// pressed while a page prints, stops the print before the next page; the
// file begun is removed and the print does not count as done.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <vector>

#include "platform/ui/frame.h"
#include "platform/ui/print.h"
#include "tests/ui/gui_test.h"

namespace print_abort_test {

// Five pages; on `cancelOn` the user presses Cancel while the page prints.
class FivePages : public CPrintable {
 public:
  void OnBeginPrinting(CDC*, CPrintInfo* info) override { info->SetMaxPage(5); }
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    printed.push_back(info->m_nCurPage);
    dc->Rectangle(10, 10, 100, 100);
    if (printing != nullptr && info->m_nCurPage == cancelOn) printing->PressCancel();
  }
  void OnEndPrinting(CDC*, CPrintInfo*) override { ++ended; }
  CPrintingDialog* printing = nullptr;
  UINT cancelOn = 0;
  std::vector<UINT> printed;
  int ended = 0;
};

TEST(PrintAbort, CancelStopsThePrintBetweenPages) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  const std::filesystem::path pdf =
      std::filesystem::temp_directory_path() / ("tk_print_abort_" + std::to_string(::getpid()) + ".pdf");
  struct Case {
    UINT cancelOn;
    bool printed;
    std::vector<UINT> pages;
  };
  for (const Case& c : {Case{0, true, {1, 2, 3, 4, 5}}, Case{2, false, {1, 2}}, Case{5, true, {1, 2, 3, 4, 5}}}) {
    SCOPED_TRACE(c.cancelOn);
    FivePages view;
    CPrintingDialog printing(nullptr, "FB1");
    EXPECT_EQ("FB1", printing.GetTitle());
    view.printing = &printing;
    view.cancelOn = c.cancelOn;
    EXPECT_EQ(c.printed, PrintToPdf(view, pdf.string(), PageSetup{}, &printing));
    EXPECT_EQ(c.pages, view.printed);
    EXPECT_EQ(1, view.ended) << "the printable ends its print also when cancelled";
    // Cancelled after the last page the file is whole.
    EXPECT_EQ(c.printed, std::filesystem::exists(pdf)) << "a cancelled file stays behind";
    EXPECT_EQ(c.cancelOn == 2, printing.IsCancelled() && !c.printed);
    std::filesystem::remove(pdf);
    Pump();
  }
}

}  // namespace print_abort_test
