// The preview's page count: a view that counts its pages when printing
// begins is asked for them after it counted. Its one-or-two-pages button
// shows the page after the current one beside it, and the paging stops
// where the pages shown reach the last.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/ui/frame.h"
#include "platform/ui/print.h"
#include "tests/ui/gui_test.h"

namespace print_preview_test {

// Lays its pages out when printing begins, from the page size of the DC.
class CountingView : public CPrintable {
 public:
  void OnBeginPrinting(CDC* dc, CPrintInfo* info) override {
    ++begun;
    pageHeight = dc->GetDeviceCaps(VERTRES);
    info->SetMaxPage(3);
  }
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    printed.push_back(info->m_nCurPage);
    dc->Rectangle(10, 10, 100, 100);
  }
  void OnEndPrinting(CDC*, CPrintInfo*) override { ++ended; }
  int begun = 0;
  int ended = 0;
  int pageHeight = 0;
  std::vector<UINT> printed;
};

TEST(PrintPreview, PagesCountedWhenPrintingBegins) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create("preview", CRect(0, 0, 500, 400)));
  CountingView view;
  EXPECT_EQ(GetPrintPreviewPageCount(), 0);
  PageSetup a4;
  a4.dpi = 300;
  ASSERT_TRUE(PrintPreview(view, &frame, a4));
  Pump();
  EXPECT_EQ(GetPrintPreviewPageCount(), 3);
  EXPECT_GE(view.begun, 1);
  // The measuring DC is the page at the printer's resolution: A4 at 300 dpi.
  EXPECT_EQ(view.pageHeight, 2970 * 300 / 254);
  ASSERT_FALSE(view.printed.empty());
  EXPECT_EQ(view.printed.front(), 1u);
  EXPECT_TRUE(ClosePrintPreview());
  Pump();
  EXPECT_EQ(GetPrintPreviewPageCount(), 0);
  // Every begin has its end once the preview is gone.
  EXPECT_EQ(view.ended, view.begun);
  frame.DestroyWindow();
  Pump();
}

// A navigator that offers no further view; the two-page button as asked.
class Navigator : public IPreviewNavigator {
 public:
  bool CanLeave(bool) override { return false; }
  void Leave(bool) override {}
  bool CanPrint() override { return true; }
  void Print() override {}
  void Closed() override { ++closed; }
  bool CanShowTwoPages() override { return twoPages; }
  bool twoPages = true;
  int closed = 0;
};

TEST(PrintPreview, TwoPagesSideBySide) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create("preview", CRect(0, 0, 800, 500)));
  frame.ShowWindow(SW_SHOW);
  auto view = std::make_shared<CountingView>();
  auto nav = std::make_shared<Navigator>();
  constexpr UINT kTwoPages = 58113, kNext = 58114, kPrevious = 58115, kClose = 58112;
  ASSERT_TRUE(PrintPreview(view, &frame, PageSetup{}, nav));
  Pump();
  EXPECT_EQ(1, GetPrintPreviewPagesShown());
  view->printed.clear();
  ASSERT_TRUE(RunPrintPreviewCommand(kTwoPages));
  Pump();
  EXPECT_EQ(2, GetPrintPreviewPagesShown());
  EXPECT_NE(std::find(view->printed.begin(), view->printed.end(), 2u), view->printed.end())
      << "the second page was not drawn beside the first";
  // Pages 2 and 3 reach the last: no further Next.
  EXPECT_TRUE(RunPrintPreviewCommand(kNext));
  Pump();
  EXPECT_EQ(2, GetPrintPreviewPage());
  EXPECT_FALSE(RunPrintPreviewCommand(kNext));
  EXPECT_EQ(2, GetPrintPreviewPage());
  EXPECT_TRUE(RunPrintPreviewCommand(kPrevious));
  Pump();
  EXPECT_EQ(1, GetPrintPreviewPage());
  // Back to one page: the last page can be reached again.
  ASSERT_TRUE(RunPrintPreviewCommand(kTwoPages));
  EXPECT_EQ(1, GetPrintPreviewPagesShown());
  EXPECT_TRUE(RunPrintPreviewCommand(kNext));
  EXPECT_TRUE(RunPrintPreviewCommand(kNext));
  EXPECT_EQ(3, GetPrintPreviewPage());
  // At the last page two pages show only the one there is.
  ASSERT_TRUE(RunPrintPreviewCommand(kTwoPages));
  EXPECT_EQ(1, GetPrintPreviewPagesShown());
  ASSERT_TRUE(RunPrintPreviewCommand(kClose));
  Pump();
  EXPECT_EQ(1, nav->closed);

  // A view whose preview shows one page at a time: the button is off.
  nav->twoPages = false;
  ASSERT_TRUE(PrintPreview(view, &frame, PageSetup{}, nav));
  Pump();
  EXPECT_FALSE(RunPrintPreviewCommand(kTwoPages));
  EXPECT_EQ(1, GetPrintPreviewPagesShown());
  EXPECT_TRUE(ClosePrintPreview());
  Pump();
  frame.DestroyWindow();
  Pump();
}

}  // namespace print_preview_test
