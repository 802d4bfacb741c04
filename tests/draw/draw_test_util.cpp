#include "tests/draw/draw_test_util.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace drawtest {

namespace {

// Text metrics must not depend on the fonts of the machine: fontconfig sees
// only the DejaVu fonts. This runs before any test touches a font (the
// environment below).
struct FontSetup {
  std::string dir;
  FontSetup() {
    char tmpl[] = "/tmp/tk_draw_test_XXXXXX";
    if (char* d = mkdtemp(tmpl)) dir = d;
    const std::string conf = dir + "/fonts.conf";
    std::ofstream out(conf);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
        << "  <cachedir>" << dir << "/cache</cachedir>\n"
        << "</fontconfig>\n";
    out.close();
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  }
};

// Never destroyed; the directory goes when the tests are done (below), not at exit.
FontSetup& Fonts() {
  static FontSetup& setup = *new FontSetup;
  return setup;
}

// Made when the tests start (not when the program merely lists them), and
// removed when they are done.
class RemoveTempDir : public ::testing::Environment {
 public:
  void SetUp() override { Fonts(); }
  void TearDown() override {
    std::error_code ec;
    const std::string& dir = drawtest::TempDir();
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};
[[maybe_unused]] ::testing::Environment* const kRemoveTempDir =
    ::testing::AddGlobalTestEnvironment(new RemoveTempDir);

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<BYTE>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

const std::string& TempDir() { return Fonts().dir; }

std::vector<BYTE> SolidPng(int w, int h, COLORREF color) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* c = cairo_create(s);
  cairo_set_source_rgb(c, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
  cairo_paint(c);
  cairo_destroy(c);
  std::vector<BYTE> out;
  cairo_surface_write_to_png_stream(s, Append, &out);
  cairo_surface_destroy(s);
  return out;
}

std::vector<COLORREF> Pixels(CImageDC& dc) {
  std::vector<COLORREF> out;
  const int w = dc.GetDeviceCaps(HORZRES), h = dc.GetDeviceCaps(VERTRES);
  const int mode = dc.SetMapMode(MM_TEXT);
  const CPoint wo = dc.SetWindowOrg(0, 0), vo = dc.SetViewportOrg(0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(dc.GetPixel(x, y));
  dc.SetMapMode(mode);
  dc.SetWindowOrg(wo);
  dc.SetViewportOrg(vo);
  return out;
}

void MakeFont(CFont& font, int height, const std::string& face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfFaceName = face;
  font.CreateFontIndirect(&lf);
}

}  // namespace drawtest
