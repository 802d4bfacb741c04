// The online activity bar: each step advances the green bar by an eighth
// of the width, wrapping after eight; a fill covers the whole width; the
// window's text is drawn over it.
#include "online/views/online_bar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/draw/targets.h"
#include "platform/ui/frame.h"
#include "platform/ui/window_image.h"
#include "tests/ui/gui_lsan.h"
#include "tests/ui/gui_test.h"

namespace online_bar_test {

// The green pixels of the bar's middle row.
int GreenWidth(COnlineBar& bar, int width, int height) {
  CImageDC dc(width, height);
  bar.OnDraw(&dc);
  int n = 0;
  for (int x = 0; x < width; ++x) n += dc.GetPixel(x, height / 2) == RGB(0, 255, 0) ? 1 : 0;
  return n;
}

TEST(OnlineBarTest, StepsWrapAfterEightAndAFillCoversTheWidth) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create("online", CRect(0, 0, 260, 80)));
  COnlineBar bar;
  ASSERT_TRUE(bar.Create(&frame, CRect(10, 10, 170, 30), WS_CHILD | WS_VISIBLE, 1273));
  frame.ShowWindow(SW_SHOW);
  Pump();
  CRect client;
  bar.GetClientRect(&client);
  const int w = client.Width(), h = client.Height();
  ASSERT_GE(w, 80);
  EXPECT_EQ(0, bar.GetPhase());
  EXPECT_NEAR(w / 8, GreenWidth(bar, w, h), 1) << "phase 0 shows one eighth";
  for (int i = 1; i <= 7; ++i) {
    bar.Step();
    EXPECT_EQ(i, bar.GetPhase());
    EXPECT_NEAR(w * (i + 1) / 8, GreenWidth(bar, w, h), 1) << i;
  }
  bar.Step();
  EXPECT_EQ(0, bar.GetPhase()) << "eight steps from phase 0 come back to it";
  bar.Step();
  bar.Fill();
  EXPECT_EQ(7, bar.GetPhase());
  EXPECT_EQ(w, GreenWidth(bar, w, h)) << "filled";
  bar.Step();
  EXPECT_NEAR(w / 8, GreenWidth(bar, w, h), 1) << "the step after a fill shows an eighth";

  // The text over the bar; the picture for people to look at.
  bar.Step();
  bar.Step();
  bar.SetWindowText("Online");
  CImageDC dc(w, h);
  bar.OnDraw(&dc);
  int dark = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = dc.GetPixel(x, y);
      dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200 ? 1 : 0;
    }
  EXPECT_LT(10, dark) << "the text is drawn in black";
  Pump();
  std::filesystem::create_directories(TK_ARTIFACTS_DIR);
  EXPECT_TRUE(SaveWindowImage(&frame, std::string(TK_ARTIFACTS_DIR) + "/online_bar.png"));
  bar.DestroyWindow();
  frame.DestroyWindow();
  Pump();
}

}  // namespace online_bar_test
