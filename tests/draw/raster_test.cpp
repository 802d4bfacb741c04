#include <cairo.h>
#include <gtest/gtest.h>

#include "tests/draw/draw_test_util.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

// Stripes of several colours, so that inverting and XOR show everywhere.
void Background(CDC& dc, int w, int h) {
  const COLORREF colours[] = {RGB(200, 30, 30), RGB(30, 200, 30), RGB(30, 30, 200), RGB(250, 250, 10), kWhite, kBlack};
  for (int x = 0; x < w; x += 4) {
    CRect r(x, 0, x + 4, h);
    dc.FillSolidRect(&r, colours[(x / 4) % 6]);
  }
}

struct Shape {
  const char* name;
  std::function<void(CDC&)> draw;
};

const Shape kShapes[] = {
    {"line", [](CDC& dc) { dc.MoveTo(2, 3); dc.LineTo(37, 29); }},
    {"polyline", [](CDC& dc) { const POINT p[] = {{1, 1}, {30, 5}, {10, 35}, {38, 38}}; dc.Polyline(p, 4); }},
    {"rectangle", [](CDC& dc) { dc.Rectangle(5, 5, 30, 25); }},
    {"ellipse", [](CDC& dc) { dc.Ellipse(3, 4, 35, 36); }},
    {"roundrect", [](CDC& dc) { dc.RoundRect(3, 4, 35, 36, 10, 10); }},
    {"polygon", [](CDC& dc) { const POINT p[] = {{20, 2}, {38, 30}, {2, 30}}; dc.Polygon(p, 3); }},
    {"patinvert", [](CDC& dc) { dc.PatBlt(4, 4, 20, 20, PATINVERT); }},
    {"dstinvert", [](CDC& dc) { dc.PatBlt(4, 4, 20, 20, DSTINVERT); }},
};

TEST(RasterOps, DrawingTwiceRestoresThePixels) {
  for (int rop : {R2_NOT, R2_XORPEN, R2_NOTXORPEN}) {
    for (int penWidth : {0, 3}) {
      for (const Shape& s : kShapes) {
        SCOPED_TRACE(std::string(s.name) + " rop " + std::to_string(rop) + " width " + std::to_string(penWidth));
        CImageDC dc(40, 40);
        Background(dc, 40, 40);
        CPen pen(PS_SOLID, penWidth, RGB(90, 160, 20));
        CBrush brush(RGB(10, 120, 240));
        dc.SelectObject(&pen);
        dc.SelectObject(&brush);
        dc.SetROP2(rop);
        const auto before = drawtest::Pixels(dc);
        s.draw(dc);
        const auto once = drawtest::Pixels(dc);
        EXPECT_NE(once, before);
        s.draw(dc);
        EXPECT_EQ(drawtest::Pixels(dc), before);
      }
    }
  }
}

TEST(RasterOps, ResultsPerOperation) {
  struct Case {
    int rop;
    COLORREF under, pen, expect;
  };
  const Case cases[] = {
      {R2_COPYPEN, RGB(10, 20, 30), RGB(200, 100, 50), RGB(200, 100, 50)},
      {R2_NOT, RGB(10, 20, 30), RGB(200, 100, 50), RGB(245, 235, 225)},
      {R2_XORPEN, RGB(0xF0, 0x0F, 0xFF), RGB(0xFF, 0xFF, 0x00), RGB(0x0F, 0xF0, 0xFF)},
      {R2_NOTXORPEN, RGB(0xF0, 0x0F, 0xFF), RGB(0xFF, 0xFF, 0x00), RGB(0xF0, 0x0F, 0x00)},
  };
  for (const Case& c : cases) {
    CImageDC dc(10, 10);
    CRect all(0, 0, 10, 10);
    dc.FillSolidRect(&all, c.under);
    CPen pen(PS_SOLID, 0, c.pen);
    dc.SelectObject(&pen);
    dc.SetROP2(c.rop);
    dc.MoveTo(0, 5);
    dc.LineTo(10, 5);
    EXPECT_EQ(dc.GetPixel(4, 5), c.expect) << c.rop;
    EXPECT_EQ(dc.GetPixel(4, 4), c.under) << c.rop;
  }
  CImageDC dc(4, 4);
  EXPECT_EQ(dc.SetROP2(4 /* R2_NOTCOPYPEN: not offered */), 0);
  EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
}

TEST(RasterOps, InvertAndFocusRectangles) {
  CImageDC dc(30, 30);
  Background(dc, 30, 30);
  const auto before = drawtest::Pixels(dc);
  CRect inv(2, 2, 12, 12);
  const COLORREF under = dc.GetPixel(5, 5);
  dc.InvertRect(&inv);
  EXPECT_EQ(dc.GetPixel(5, 5), ~under & 0xFFFFFF);
  EXPECT_EQ(dc.GetPixel(12, 12), before[12 * 30 + 12]);  // right and bottom edges excluded
  dc.InvertRect(&inv);
  EXPECT_EQ(drawtest::Pixels(dc), before);

  // The focus rectangle inverts every other pixel of its one-pixel frame.
  CRect focus(4, 4, 20, 16);
  dc.DrawFocusRect(&focus);
  const auto once = drawtest::Pixels(dc);
  int changed = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      const size_t i = static_cast<size_t>(y * 30 + x);
      const bool onFrame = (x == 4 || x == 19 || y == 4 || y == 15) && x >= 4 && x < 20 && y >= 4 && y < 16;
      if (once[i] != before[i]) {
        ++changed;
        EXPECT_TRUE(onFrame) << x << "," << y;
        EXPECT_EQ((x + y) % 2, 0) << x << "," << y;
      }
    }
  }
  EXPECT_GT(changed, 10);
  dc.DrawFocusRect(&focus);
  EXPECT_EQ(drawtest::Pixels(dc), before);
}

TEST(RasterOps, VectorAndRecordingTargetsAcceptInversion) {
  // No pixels to read back: the calls succeed and are logged.
  CRecordingDC rec;
  rec.SetROP2(R2_NOT);
  CRect r(0, 0, 10, 10);
  rec.InvertRect(&r);
  rec.DrawFocusRect(&r);
  EXPECT_TRUE(rec.LineTo(5, 5));
  const std::string pdf = drawtest::TempDir() + "/invert.pdf";
  CPdfDC file(pdf, 1000, 1000);
  file.SetROP2(R2_XORPEN);
  EXPECT_TRUE(file.Rectangle(0, 0, 100, 100));
  file.InvertRect(&r);
  EXPECT_TRUE(file.Close());
}

TEST(Pens, PixelsOfLinesAndShapes) {
  CImageDC dc(20, 20);
  // A line leaves out its end point.
  dc.MoveTo(2, 5);
  dc.LineTo(8, 5);
  EXPECT_EQ(dc.GetPixel(2, 5), kBlack);
  EXPECT_EQ(dc.GetPixel(7, 5), kBlack);
  EXPECT_EQ(dc.GetPixel(8, 5), kWhite);
  EXPECT_EQ(dc.GetPixel(5, 4), kWhite);
  EXPECT_EQ(dc.GetPixel(5, 6), kWhite);
  EXPECT_EQ(dc.GetCurrentPosition(), CPoint(8, 5));
  // Backwards too.
  dc.MoveTo(8, 10);
  dc.LineTo(2, 10);
  EXPECT_EQ(dc.GetPixel(8, 10), kBlack);
  EXPECT_EQ(dc.GetPixel(3, 10), kBlack);
  EXPECT_EQ(dc.GetPixel(2, 10), kWhite);

  // Rectangle with a pen: outline on the outer pixels, brush inside.
  CImageDC r(20, 20);
  CBrush red(RGB(255, 0, 0));
  r.SelectObject(&red);
  r.Rectangle(2, 2, 10, 10);
  EXPECT_EQ(r.GetPixel(2, 2), kBlack);
  EXPECT_EQ(r.GetPixel(9, 9), kBlack);
  EXPECT_EQ(r.GetPixel(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(r.GetPixel(10, 10), kWhite);
  // Without a pen the filled area is one pixel smaller on the right and bottom.
  r.SelectStockObject(NULL_PEN);
  r.Rectangle(12, 12, 18, 18);
  EXPECT_EQ(r.GetPixel(12, 12), RGB(255, 0, 0));
  EXPECT_EQ(r.GetPixel(16, 16), RGB(255, 0, 0));
  EXPECT_EQ(r.GetPixel(17, 17), kWhite);
  // A hollow brush leaves the inside alone.
  r.SelectStockObject(BLACK_PEN);
  r.SelectStockObject(HOLLOW_BRUSH);
  r.Rectangle(0, 0, 20, 20);
  EXPECT_EQ(r.GetPixel(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(r.GetPixel(0, 0), kBlack);
}

// Rows that hold ink in column x.
int InkRows(CImageDC& dc, int x, int h) {
  int n = 0;
  for (int y = 0; y < h; ++y) n += dc.GetPixel(x, y) != kWhite;
  return n;
}

TEST(Pens, WidthsInLogicalUnits) {
  struct Case {
    const char* name;
    int mode, style, width, dpi, rows;
  };
  const Case cases[] = {
      {"cosmetic_zero_is_one_pixel", MM_LOMETRIC, PS_SOLID, 0, 96, 1},
      {"one_mm_at_96_dpi", MM_LOMETRIC, PS_SOLID, 10, 96, 4},
      {"one_mm_at_254_dpi", MM_LOMETRIC, PS_SOLID, 10, 254, 10},
      {"text_mode_pixels", MM_TEXT, PS_SOLID, 5, 96, 5},
      {"geometric_flat", MM_TEXT, PS_GEOMETRIC | PS_ENDCAP_FLAT, 6, 96, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImageDC dc(60, 60, c.dpi);
    dc.SetMapMode(c.mode);
    CPen pen(c.style, c.width, kBlack);
    dc.SelectObject(&pen);
    POINT a{5, 30}, b{55, 30};
    dc.DPtoLP(&a);
    dc.DPtoLP(&b);
    dc.MoveTo(a);
    dc.LineTo(b);
    dc.SetMapMode(MM_TEXT);
    EXPECT_EQ(InkRows(dc, 30, 60), c.rows);
  }
}

TEST(Pens, StylesCapsAndBrushes) {
  // Dotted pen: gaps along the line, in opaque mode filled with the background colour.
  CImageDC dc(40, 10);
  CPen dot(PS_DOT, 0, kBlack);
  dc.SelectObject(&dot);
  dc.SetBkMode(TRANSPARENT);
  dc.MoveTo(0, 2);
  dc.LineTo(40, 2);
  int ink = 0;
  for (int x = 0; x < 40; ++x) ink += dc.GetPixel(x, 2) == kBlack;
  EXPECT_GT(ink, 10);
  EXPECT_LT(ink, 30);
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(RGB(0, 0, 255));
  dc.MoveTo(0, 6);
  dc.LineTo(40, 6);
  for (int x = 0; x < 39; ++x) EXPECT_NE(dc.GetPixel(x, 6), kWhite) << x;

  // Square caps reach beyond the end points, flat caps do not.
  for (int cap : {PS_ENDCAP_FLAT, PS_ENDCAP_SQUARE}) {
    CImageDC c(40, 20);
    LOGBRUSH lb{BS_SOLID, kBlack, 0};
    CPen pen;
    ASSERT_TRUE(pen.CreatePen(PS_GEOMETRIC | cap, 6, &lb));
    c.SelectObject(&pen);
    c.MoveTo(10, 10);
    c.LineTo(30, 10);
    EXPECT_EQ(c.GetPixel(8, 10) == kBlack, cap == PS_ENDCAP_SQUARE);
    EXPECT_EQ(c.GetPixel(15, 10), kBlack);
  }

  // Hatched brush: lines in the brush colour over the background colour.
  CImageDC h(16, 16);
  CBrush hatch(HS_DIAGCROSS, RGB(255, 0, 0));
  h.SetBkColor(RGB(0, 255, 0));
  CRect all(0, 0, 16, 16);
  h.FillRect(&all, &hatch);
  EXPECT_EQ(h.GetPixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(h.GetPixel(1, 0), RGB(0, 255, 0));
  EXPECT_EQ(h.GetPixel(7, 0), RGB(255, 0, 0));

  // System colours come from our table.
  CBrush sys;
  sys.CreateSysColorBrush(COLOR_HIGHLIGHT);
  EXPECT_EQ(sys.Log().lbColor, GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), kWhite);
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), kBlack);
  EXPECT_EQ(GetSysColor(-1), 0u);
  EXPECT_EQ(GetSysColor(400), 0u);
}

TEST(Bitmaps, DoubleBufferingCopiesTheOffscreenPicture) {
  CImageDC screen(50, 40);
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
  EXPECT_FALSE(mem.Rectangle(0, 0, 5, 5));  // no bitmap yet
  CBitmap bmp;
  ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screen, 50, 40));
  EXPECT_EQ(mem.SelectObject(&bmp), nullptr);
  EXPECT_EQ(mem.GetPixel(3, 3), kBlack);  // a new bitmap is black
  CRect all(0, 0, 50, 40);
  mem.FillSolidRect(&all, RGB(0, 0, 200));
  CBrush yellow(RGB(255, 255, 0));
  mem.SelectObject(&yellow);
  mem.Ellipse(5, 5, 45, 35);
  const auto before = drawtest::Pixels(screen);
  EXPECT_TRUE(screen.BitBlt(0, 0, 50, 40, &mem, 0, 0, SRCCOPY));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(screen.GetPixel(x, y), mem.GetPixel(x, y)) << x << "," << y;
  EXPECT_NE(drawtest::Pixels(screen), before);

  // A piece, placed elsewhere, and stretched.
  CImageDC target(40, 40);
  EXPECT_TRUE(target.BitBlt(10, 10, 5, 5, &mem, 0, 0, SRCCOPY));
  EXPECT_EQ(target.GetPixel(10, 10), RGB(0, 0, 200));
  EXPECT_EQ(target.GetPixel(15, 15), kWhite);
  EXPECT_TRUE(target.StretchBlt(0, 0, 40, 40, &mem, 20, 15, 10, 10, SRCCOPY));
  EXPECT_EQ(target.GetPixel(1, 1), mem.GetPixel(20, 15));
  EXPECT_EQ(target.GetPixel(39, 39), mem.GetPixel(29, 24));
  EXPECT_FALSE(target.BitBlt(0, 0, 5, 5, &mem, 0, 0, 0x00EE0086 /* SRCPAINT: not offered */));
  CDC empty;
  EXPECT_FALSE(target.BitBlt(0, 0, 5, 5, &empty, 0, 0, SRCCOPY));
  // Only memory DCs take bitmaps.
  CRecordingDC rec;
  EXPECT_EQ(rec.SelectObject(&bmp), nullptr);
  EXPECT_EQ(empty.SelectObject(&bmp), nullptr);
}

// Every pixel of a w x h area a colour of its own.
void PaintPixelPattern(CDC& dc, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const CRect pixel(x, y, x + 1, y + 1);
      dc.FillSolidRect(&pixel, RGB(x * 10, y * 14, (x * y) % 256));
    }
}

// A picture moved in place holds what a copy to the shifted place holds,
// wherever the two overlap, in each direction.
TEST(Bitmaps, APictureScrolledInPlaceMatchesItsShiftedCopy) {
  constexpr int kW = 23, kH = 17;
  const auto paint = [](CDC& dc) { PaintPixelPattern(dc, kW, kH); };
  const std::pair<int, int> shifts[] = {{0, -5}, {0, 6}, {-4, 0}, {7, 0}, {-3, 4}, {5, -2}};
  for (const auto& [dx, dy] : shifts) {
    SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
    CImageDC like(kW, kH);
    CBitmap picture, shifted;
    ASSERT_TRUE(picture.CreateCompatibleBitmap(&like, kW, kH));
    ASSERT_TRUE(shifted.CreateCompatibleBitmap(&like, kW, kH));
    CDC from, to;
    ASSERT_TRUE(from.CreateCompatibleDC(&like));
    ASSERT_TRUE(to.CreateCompatibleDC(&like));
    from.SelectObject(&picture);
    to.SelectObject(&shifted);
    paint(from);
    to.BitBlt(dx, dy, kW, kH, &from, 0, 0, SRCCOPY);
    ASSERT_TRUE(picture.ScrollContents(dx, dy));
    for (int y = std::max(0, dy); y < kH + std::min(0, dy); ++y)
      for (int x = std::max(0, dx); x < kW + std::min(0, dx); ++x)
        ASSERT_EQ(from.GetPixel(x, y), to.GetPixel(x, y)) << x << "," << y;
  }
  CBitmap picture;
  ASSERT_TRUE(picture.CreateBitmap(kW, kH));
  EXPECT_FALSE(picture.ScrollContents(0, kH));  // nothing stays
  EXPECT_FALSE(picture.ScrollContents(-kW, 0));
  EXPECT_FALSE(CBitmap().ScrollContents(0, 1));
}

// A picture kept where its target keeps its pixels (here a vector page's,
// as a window's are on the display) takes what is drawn into it, moves in
// place with what is uncovered black, and shows as the image it was drawn
// as; where the target is an image, it is one.
TEST(Bitmaps, APictureKeptWhereItsTargetKeepsItsPixelsDrawsMovesAndShows) {
  constexpr int kW = 23, kH = 17;
  const auto paint = [](CDC& dc) { PaintPixelPattern(dc, kW, kH); };
  CImageDC image(kW, kH);
  CBitmap asImage;
  ASSERT_TRUE(asImage.CreateDisplayBitmap(image, kW, kH));
  EXPECT_EQ(cairo_surface_get_type(asImage.Surface().get()), CAIRO_SURFACE_TYPE_IMAGE);

  CPdfDC page(drawtest::TempDir() + "/kept.pdf", 2100, 2970);
  ASSERT_GT(page.StartPage(), 0);
  const std::pair<int, int> shifts[] = {{0, 0}, {0, -5}, {0, 6}, {-4, 0}, {7, 0}, {-3, 4}};
  for (const auto& [dx, dy] : shifts) {
    SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
    CBitmap kept;
    ASSERT_TRUE(kept.CreateDisplayBitmap(page, kW, kH));
    EXPECT_NE(cairo_surface_get_type(kept.Surface().get()), CAIRO_SURFACE_TYPE_IMAGE);
    EXPECT_EQ(kept.GetSize(), CSize(kW, kH));
    CDC into;
    ASSERT_TRUE(into.CreateCompatibleDC(&page));
    into.SelectObject(&kept);
    paint(into);
    if (dx != 0 || dy != 0) {
      ASSERT_TRUE(kept.ScrollContents(dx, dy));
    }
    into.SelectObject(&kept);  // the moved picture
    CImageDC shown(kW, kH), expected(kW, kH);
    shown.BitBlt(0, 0, kW, kH, &into, 0, 0, SRCCOPY);
    CRect black(0, 0, kW, kH);
    expected.FillSolidRect(&black, RGB(0, 0, 0));
    CImageDC drawn(kW, kH);
    paint(drawn);
    expected.BitBlt(dx, dy, kW, kH, &drawn, 0, 0, SRCCOPY);
    ASSERT_EQ(drawtest::Pixels(shown), drawtest::Pixels(expected));
  }
  CBitmap kept;
  ASSERT_TRUE(kept.CreateDisplayBitmap(page, kW, kH));
  EXPECT_FALSE(kept.ScrollContents(0, kH));  // nothing stays
  EXPECT_FALSE(kept.ScrollContents(-kW, 0));
}

TEST(Icons, ImageListsScaleReplaceAndDraw) {
  CImageList list;
  ASSERT_TRUE(list.Create(16, 16, 0, 4, 4));
  EXPECT_EQ(list.AddPng(drawtest::SolidPng(8, 8, RGB(255, 0, 0))), 0);
  EXPECT_EQ(list.AddPng(drawtest::SolidPng(16, 16, RGB(0, 0, 255))), 1);
  EXPECT_EQ(list.AddPng({1, 2, 3}), -1);
  EXPECT_EQ(list.GetImageCount(), 2);

  CImageDC dc(40, 40);
  EXPECT_TRUE(list.Draw(&dc, 0, CPoint(4, 4), ILD_NORMAL));
  EXPECT_EQ(dc.GetPixel(4, 4), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(19, 19), RGB(255, 0, 0));  // scaled to 16 x 16
  EXPECT_EQ(dc.GetPixel(20, 20), kWhite);
  EXPECT_FALSE(list.Draw(&dc, 2, CPoint(0, 0), ILD_NORMAL));

  CIcon green;
  ASSERT_TRUE(green.LoadPng(drawtest::SolidPng(16, 16, RGB(0, 255, 0))));
  EXPECT_EQ(list.ReplaceIcon(0, green), 0);
  EXPECT_EQ(list.ReplaceIcon(-1, green), 2);
  EXPECT_EQ(list.ReplaceIcon(7, green), -1);
  list.Draw(&dc, 0, CPoint(4, 4), ILD_NORMAL);
  EXPECT_EQ(dc.GetPixel(10, 10), RGB(0, 255, 0));

  // Icons are placed at a logical point and keep their pixel size.
  CImageDC m(100, 100);
  m.SetMapMode(MM_LOMETRIC);
  EXPECT_TRUE(m.DrawIconEx(254, -254, green, 16, 16, nullptr, DI_NORMAL));
  EXPECT_EQ(m.GetPixel(0, 0), kWhite);
  m.SetMapMode(MM_TEXT);
  EXPECT_EQ(m.GetPixel(96, 96), RGB(0, 255, 0));
  EXPECT_EQ(m.GetPixel(111, 111), CDC::CLR_INVALID);
  EXPECT_EQ(m.GetPixel(99, 99) == RGB(0, 255, 0), true);
  CIcon none;
  EXPECT_FALSE(m.DrawIcon(0, 0, none));
  EXPECT_FALSE(none.LoadPngFile(drawtest::TempDir() + "/missing.png"));
}

}  // namespace
