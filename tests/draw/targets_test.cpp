#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/draw/draw_test_util.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A small drawing that touches each kind of call.
void Sample(CDC& dc) {
  dc.SetMapMode(MM_LOMETRIC);
  CPen dot(PS_DOT, 0, RGB(255, 0, 0));
  dc.SelectObject(&dot);
  dc.MoveTo(0, 0);
  dc.LineTo(254, -254);
  dc.SelectStockObject(HOLLOW_BRUSH);
  dc.Rectangle(0, 0, 254, -127);
  // 12.7 mm: whole device pixels (48), which a metafile records exactly.
  CFont font;
  drawtest::MakeFont(font, -127);
  dc.SelectObject(&font);
  dc.SetBkMode(TRANSPARENT);
  dc.TextOut(0, -254, "Z9");
  CRgn clip;
  clip.CreateRectRgn(0, 0, 50, 50);
  dc.SelectClipRgn(&clip);
  CRect text(0, 0, 254, -100);
  dc.DrawText("Schritt 1", &text, DT_CENTER | DT_SINGLELINE);
  dc.SetROP2(R2_NOT);
  CBrush green(RGB(0, 255, 0));
  dc.SelectObject(&green);
  const POINT tri[] = {{0, 0}, {100, 0}, {50, -100}};
  dc.Polygon(tri, 3);
  dc.SelectClipRgn(nullptr);
  CRect focus(10, -10, 110, -60);
  dc.DrawFocusRect(&focus);
}

TEST(Recording, LogsCallsInDeviceSpace) {
  CRecordingDC rec;
  Sample(rec);
  EXPECT_EQ(rec.Dump(),
            "pen 2 0 255\n"
            "brush 0 16777215 0\n"
            "font 0 400 0 0 0 \"\"\n"
            "textcolor 0\n"
            "bk 2 16777215\n"
            "rop 13\n"
            "clip 0\n"
            "line 0 0 96 96\n"
            "brush 1 0 0\n"
            "rectangle 0 0 96 48\n"
            "font -48 400 0 0 0 \"DejaVu Sans\"\n"
            "bk 1 16777215\n"
            "textout 0 96 0 \"Z9\"\n"
            "clip 1 0 0 50 50\n"
            "drawtext 0 0 96 38 33 \"Schritt 1\"\n"
            "brush 0 65280 0\n"
            "rop 6\n"
            "polygon 1 0 0 38 0 19 38\n"
            "clip 0\n"
            "focusrect 4 4 42 23\n");
  // Records compare by operation, arguments and text.
  const auto& r = rec.Records();
  EXPECT_EQ(r[7], (DrawRecord{"line", {0, 0, 96, 96}, {}, nullptr}));
  EXPECT_FALSE(r[7] == r[9]);
}

TEST(Recording, MetafileReplaysToTheSameLog) {
  CMetaFileDC meta;
  EXPECT_EQ(meta.GetDeviceCaps(TECHNOLOGY), DT_METAFILE);
  Sample(meta);
  CIcon icon;
  ASSERT_TRUE(icon.LoadPng(drawtest::SolidPng(4, 4, RGB(9, 9, 9))));
  meta.SetMapMode(MM_TEXT);
  meta.DrawIcon(200, 10, icon);
  CRect r(1, 2, 30, 40);
  CBrush b(RGB(1, 2, 3));
  meta.FillRect(&r, &b);
  meta.FrameRect(&r, &b);
  meta.InvertRect(&r);
  meta.PatBlt(0, 0, 10, 10, DSTINVERT);
  meta.DrawEdge(&r, EDGE_SUNKEN, BF_RECT);
  const POINT line[] = {{0, 0}, {10, 10}, {20, 0}};
  meta.Polyline(line, 3);
  meta.RoundRect(0, 0, 50, 50, 10, 10);
  meta.Ellipse(0, 0, 50, 50);
  meta.ExtTextOut(5, 5, ETO_OPAQUE | ETO_CLIPPED, &r, "x");
  CRgn rgn;
  rgn.CreateRectRgn(0, 0, 10, 10);
  meta.FillRgn(&rgn, &b);
  const std::vector<DrawRecord> original = *meta.GetLog();
  CMetaFile mf = meta.Close();
  EXPECT_TRUE(meta.GetLog()->empty());
  EXPECT_EQ(mf.Records(), original);

  CRecordingDC replay;
  ASSERT_TRUE(replay.PlayMetaFile(mf));
  EXPECT_EQ(replay.Records(), original);
  EXPECT_EQ(replay.Dump(), [&] {
    std::string s;
    for (const auto& rec : original) s += rec.ToString() + "\n";
    return s;
  }());
  // The replay leaves the DC's own state as it was.
  EXPECT_EQ(replay.GetMapMode(), MM_TEXT);
  EXPECT_EQ(replay.GetROP2(), R2_COPYPEN);
  CRgn none;
  EXPECT_FALSE(replay.GetClipRgn(&none));

  // Played onto pixels, the metafile draws what direct drawing draws.
  CImageDC direct(120, 120), played(120, 120);
  Sample(direct);
  CMetaFileDC again(&played);
  Sample(again);
  played.PlayMetaFile(again.Close());
  EXPECT_EQ(drawtest::Pixels(played), drawtest::Pixels(direct));
}

TEST(Files, PngPdfAndSvgAreWritten) {
  const std::string dir = drawtest::TempDir();
  {
    CPngDC png(dir + "/out.png", 120, 80);
    Sample(png);
    ASSERT_TRUE(png.Close());
    cairo_surface_t* s = cairo_image_surface_create_from_png((dir + "/out.png").c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 120);
    EXPECT_EQ(cairo_image_surface_get_height(s), 80);
    cairo_surface_destroy(s);
  }
  {
    CPdfDC pdf(dir + "/out.pdf", 2100, 2970);
    ASSERT_TRUE(pdf.IsOk());
    EXPECT_GT(pdf.StartPage(), 0);
    Sample(pdf);
    EXPECT_GT(pdf.EndPage(), 0);
    EXPECT_GT(pdf.StartPage(), 0);
    Sample(pdf);
    EXPECT_GT(pdf.EndPage(), 0);
    ASSERT_TRUE(pdf.Close());
    EXPECT_LT(pdf.StartPage(), 0);
    const std::string text = ReadFile(dir + "/out.pdf");
    EXPECT_EQ(text.substr(0, 5), "%PDF-");
    EXPECT_NE(text.find("/Count 2"), std::string::npos);
  }
  {
    CSvgDC blank(dir + "/blank.svg", 1000, 500);
    ASSERT_TRUE(blank.Close());
    CSvgDC svg(dir + "/out.svg", 1000, 500);
    ASSERT_TRUE(svg.IsOk());
    Sample(svg);
    ASSERT_TRUE(svg.Close());
    const std::string text = ReadFile(dir + "/out.svg");
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_GT(text.size(), ReadFile(dir + "/blank.svg").size() + 200);
  }
  // Every file is the user's only, also one that was there before for all.
  ASSERT_EQ(0, ::chmod((dir + "/out.svg").c_str(), 0644));
  {
    CSvgDC again(dir + "/out.svg", 1000, 500);
    ASSERT_TRUE(again.Close());
  }
  for (const char* name : {"/out.png", "/out.pdf", "/out.svg"}) {
    struct stat st {};
    ASSERT_EQ(0, ::stat((dir + name).c_str(), &st)) << name;
    EXPECT_EQ(0600u, st.st_mode & 0777u) << name;
  }
}

// A font measures alike on every target of one resolution: the vector
// files count in points, their text metrics all the same in pixels.
TEST(Files, TextMeasuresAlikeOnEveryTargetOfOneResolution) {
  const std::string dir = drawtest::TempDir();
  CPdfDC pdf(dir + "/metrics.pdf", 2100, 2970, 300);
  CSvgDC svg(dir + "/metrics.svg", 2100, 2970, 300);
  CRecordingDC recording(DeviceInfo{300, 300, 2480, 3508, DT_RASPRINTER, true});
  CPngDC png(dir + "/metrics.png", 100, 100, 300);
  std::vector<std::pair<CSize, LONG>> measured;
  for (CDC* dc : {static_cast<CDC*>(&recording), static_cast<CDC*>(&png), static_cast<CDC*>(&pdf),
                  static_cast<CDC*>(&svg)}) {
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(60, "DejaVu Sans", dc));
    CFont* old = dc->SelectObject(&font);
    TEXTMETRIC tm{};
    dc->GetTextMetrics(&tm);
    measured.emplace_back(dc->GetTextExtent("W"), tm.tmHeight);
    dc->SelectObject(old);
  }
  for (std::size_t i = 1; i < measured.size(); ++i) {
    EXPECT_EQ(measured[i].first, measured[0].first) << i;
    EXPECT_EQ(measured[i].second, measured[0].second) << i;
  }
  EXPECT_TRUE(pdf.Close());
  EXPECT_TRUE(svg.Close());
}

TEST(Files, UnwritablePathsAreReported) {
  const std::string bad = drawtest::TempDir() + "/no/such/dir/file";
  CPngDC png(bad + ".png", 10, 10);
  EXPECT_FALSE(png.Close());
  CPdfDC pdf(bad + ".pdf", 1000, 1000);
  EXPECT_FALSE(pdf.IsOk());
  EXPECT_FALSE(pdf.Close());
  CSvgDC svg(bad + ".svg", 1000, 1000);
  EXPECT_FALSE(svg.Close());
}

// A page drawn at a printer's resolution onto a screen image at a seventh
// of its size (a print preview): every one-pixel line, outline and thin
// fill keeps a whole screen pixel, so none breaks up or vanishes.
TEST(CairoContext, ThinLinesOfAReducedPageStayWholeScreenPixels) {
  constexpr int kScreen = 120, kScale = 7;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kScreen, kScreen);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, 1.0 / kScale, 1.0 / kScale);
  {
    CCairoDC dc(cr, DeviceInfo{600, 600, kScreen * kScale, kScreen * kScale, DT_RASPRINTER, true});
    dc.SelectStockObject(HOLLOW_BRUSH);
    dc.Rectangle(73, 73, 73 + 70 * kScale, 73 + 10 * kScale);  // a table's border
    dc.RoundRect(73, 300, 73 + 40 * kScale, 300 + 20 * kScale, 60, 60);  // a step's outline
    dc.MoveTo(600, 10);  // a chain's line
    dc.LineTo(600, 800);
    CBrush black(RGB(0, 0, 0));
    CRect rule(10, 830, 800, 831);  // a one-pixel rule of fills
    dc.FillRect(&rule, &black);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  auto dark = [&](int x, int y) {
    return (*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF) != 0xFFFFFF;
  };
  // Some pixel of each column (row) across a line is dark, all along it.
  auto acrossColumns = [&](int x0, int x1, int y) {
    for (int x = x0; x < x1; ++x)
      if (!dark(x, y - 1) && !dark(x, y) && !dark(x, y + 1)) return x;
    return -1;
  };
  auto acrossRows = [&](int y0, int y1, int x) {
    for (int y = y0; y < y1; ++y)
      if (!dark(x - 1, y) && !dark(x, y) && !dark(x + 1, y)) return y;
    return -1;
  };
  EXPECT_EQ(-1, acrossColumns(12, 80, 73 / kScale)) << "the table's top";
  EXPECT_EQ(-1, acrossColumns(12, 80, 73 / kScale + 10)) << "the table's bottom";
  EXPECT_EQ(-1, acrossRows(12, 20, 73 / kScale)) << "the table's left side";
  EXPECT_EQ(-1, acrossRows(12, 20, 73 / kScale + 70)) << "the table's right side";
  EXPECT_EQ(-1, acrossRows(46, 58, 73 / kScale)) << "the step's left side";
  EXPECT_EQ(-1, acrossRows(46, 58, 73 / kScale + 40)) << "the step's right side";
  EXPECT_EQ(-1, acrossRows(2, 114, 600 / kScale)) << "the chain's line";
  EXPECT_EQ(-1, acrossColumns(2, 114, 830 / kScale)) << "the rule";
  cairo_surface_destroy(surface);
}

TEST(CairoContext, DrawsInTheCallersSpaceAndHandsItBackUnchanged) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 40);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_translate(cr, 10, 10);  // e.g. a child window's origin
  cairo_rectangle(cr, 0, 0, 20, 20);
  cairo_clip(cr);
  double x1, y1, x2, y2;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  {
    CCairoDC dc(cr, DeviceInfo{96, 96, 20, 20, DT_RASDISPLAY, false});
    CRect all(-10, -10, 30, 30);
    CBrush red(RGB(255, 0, 0));
    dc.IntersectClipRect(0, 0, 15, 15);
    dc.FillRect(&all, &red);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(-1, -1), RGB(255, 255, 255));  // outside the caller's clip
    EXPECT_EQ(dc.GetPixel(15, 15), RGB(255, 255, 255));  // outside ours
    // Inverting works on the caller's pixels too.
    CRect inv(0, 0, 5, 5);
    dc.InvertRect(&inv);
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(0, 255, 255));
    dc.InvertRect(&inv);
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(255, 0, 0));
  }
  double a1, b1, a2, b2;
  cairo_clip_extents(cr, &a1, &b1, &a2, &b2);
  EXPECT_EQ(a1, x1);
  EXPECT_EQ(b2, y2);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  EXPECT_EQ(m.x0, 10);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace
