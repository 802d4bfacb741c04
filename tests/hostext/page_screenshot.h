// Pictures of the print-description page for people to look at.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/draw/targets.h"
#include "platform/ui/testing/ui_testing.h"

namespace tk::testing {

// Writes what the window shows to <artifacts>/hostext/<name>.png.
inline void Screenshot(const CWnd& wnd, const std::string& name) {
  const tk::ui::testing::Image image = tk::ui::testing::WindowPixels(wnd);
  ASSERT_GT(image.width, 0);
  CImageDC dc(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width;) {
      int end = x + 1;
      while (end < image.width && image.At(end, y) == image.At(x, y)) ++end;
      dc.FillSolidRect(CRect(x, y, end, y + 1), image.At(x, y));
      x = end;
    }
  }
  const std::filesystem::path dir = std::filesystem::path(TK_ARTIFACTS_DIR) / "hostext";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(dc.WritePng((dir / (name + ".png")).string()));
}

}  // namespace tk::testing
