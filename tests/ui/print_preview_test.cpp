// The preview's page count: a view that counts its pages when printing
// begins is asked for them after it counted.
#include <gtest/gtest.h>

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

}  // namespace print_preview_test
