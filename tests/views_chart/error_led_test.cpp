// The state lamp as it shows on the screen (picture error_led_<state>.png):
// red for state 1, green for any other, framed sunken.
#include "views/chart/error_led.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/draw/gdi.h"
#include "platform/ui/testing/ui_testing.h"
#include "tests/ui/gui_test.h"
#include "tests/views_chart/png_support.h"

namespace {

class ErrorLed : public WithFrame {};

TEST_F(ErrorLed, RedForStateOneGreenOtherwiseFramedSunken) {
  CErrorLED led;
  ASSERT_TRUE(led.Create(&frame, CRect(20, 20, 44, 44), WS_CHILD | WS_VISIBLE, 100));
  for (const int state : {1, 0, 2}) {
    led.SetState(state);
    const COLORREF fill = state == 1 ? RGB(255, 0, 0) : RGB(0, 255, 0);
    tk::ui::testing::Image pixels;
    ASSERT_TRUE(tk::ui::testing::PumpUntil([&] {
      pixels = tk::ui::testing::WindowPixels(led);
      return pixels.width == 24 && pixels.At(12, 12) == fill;
    })) << state;
    EXPECT_EQ(pixels.At(0, 12), GetSysColor(COLOR_BTNSHADOW)) << state;      // left
    EXPECT_EQ(pixels.At(12, 0), GetSysColor(COLOR_BTNSHADOW)) << state;      // top
    EXPECT_EQ(pixels.At(23, 12), GetSysColor(COLOR_BTNHIGHLIGHT)) << state;  // right
    EXPECT_EQ(pixels.At(12, 23), GetSysColor(COLOR_BTNHIGHLIGHT)) << state;  // bottom
    SaveArtifactPng(pixels, "error_led_" + std::to_string(state) + ".png");
  }
  led.DestroyWindow();
}

}  // namespace
