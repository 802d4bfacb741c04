// Window pixels written as a PNG picture into the build's artefacts.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/ui/testing/ui_testing.h"

// Copies the image pixel by pixel into a cairo surface of the same size and writes that under the
// artefacts directory, creating the directory if needed.
inline void SaveArtifactPng(const tk::ui::testing::Image& pixels, const std::string& name) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixels.width, pixels.height);
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) {
      const COLORREF c = pixels.At(x, y);
      // Rows are stepped by the stride in bytes, which may exceed the width. COLORREF keeps red
      // lowest, so pure red 0x0000FF becomes 0xFF0000.
      reinterpret_cast<uint32_t*>(data + y * stride)[x] =
          (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  cairo_surface_mark_dirty(image);
  std::filesystem::create_directories(TK_ARTIFACTS_DIR);
  cairo_surface_write_to_png(image, (std::string(TK_ARTIFACTS_DIR) + "/" + name).c_str());
  cairo_surface_destroy(image);
}
