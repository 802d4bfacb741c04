#include <gtest/gtest.h>

#include "tests/draw/draw_test_util.h"

namespace {

struct CombineCase {
  const char* name;
  int mode;
  int type;
  std::vector<POINT> inside, outside;
};

TEST(Regions, CombineModes) {
  // a = [0,10) x [0,10), b = [5,15) x [5,15)
  const CombineCase cases[] = {
      {"and", RGN_AND, SIMPLEREGION, {{5, 5}, {9, 9}}, {{2, 2}, {12, 12}, {10, 10}}},
      {"or", RGN_OR, COMPLEXREGION, {{0, 0}, {7, 7}, {14, 14}}, {{12, 2}, {2, 12}, {15, 15}}},
      {"xor", RGN_XOR, COMPLEXREGION, {{2, 2}, {12, 12}}, {{7, 7}, {12, 2}}},
      {"diff", RGN_DIFF, COMPLEXREGION, {{2, 2}, {9, 4}}, {{7, 7}, {12, 12}}},
      {"copy", RGN_COPY, SIMPLEREGION, {{0, 0}, {9, 9}}, {{10, 10}, {12, 12}}},
  };
  for (const CombineCase& c : cases) {
    SCOPED_TRACE(c.name);
    CRgn a, b, r;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 15, 15);
    EXPECT_EQ(r.CombineRgn(&a, &b, c.mode), c.type);
    for (POINT p : c.inside) EXPECT_TRUE(r.PtInRegion(p)) << p.x << "," << p.y;
    for (POINT p : c.outside) EXPECT_FALSE(r.PtInRegion(p)) << p.x << "," << p.y;
  }
}

TEST(Regions, EdgeCasesAndQueries) {
  CRgn a, b, far, r;
  a.CreateRectRgn(0, 0, 10, 10);
  b.CreateRectRgn(5, 5, 15, 15);
  far.CreateRectRgn(100, 100, 110, 110);
  EXPECT_EQ(r.CombineRgn(&a, &far, RGN_AND), NULLREGION);
  CRgn uncreated;
  EXPECT_EQ(r.CombineRgn(&a, &uncreated, RGN_OR), ERROR);
  EXPECT_EQ(r.CombineRgn(&a, &b, 42), ERROR);
  // The result may be one of its own operands.
  EXPECT_EQ(a.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
  CRect box;
  EXPECT_EQ(a.GetRgnBox(&box), COMPLEXREGION);
  EXPECT_EQ(box, CRect(0, 0, 15, 15));
  CRect touching(14, 14, 20, 20), outside(15, 0, 20, 4);
  EXPECT_TRUE(a.RectInRegion(&touching));
  EXPECT_FALSE(a.RectInRegion(&outside));
  // Corners given the other way round describe the same rectangle.
  CRgn flipped;
  flipped.CreateRectRgn(10, 10, 0, 0);
  CRgn plain;
  plain.CreateRectRgn(0, 0, 10, 10);
  EXPECT_TRUE(flipped.EqualRgn(&plain));
  EXPECT_EQ(plain.OffsetRgn(3, 4), SIMPLEREGION);
  EXPECT_TRUE(plain.PtInRegion(12, 13));
  EXPECT_FALSE(plain.PtInRegion(2, 3));
}

TEST(Regions, PolygonRegionHoldsPixelsInsideTheOutline) {
  const POINT tri[] = {{0, 0}, {20, 0}, {0, 20}};
  CRgn rgn;
  ASSERT_TRUE(rgn.CreatePolygonRgn(tri, 3, ALTERNATE));
  EXPECT_TRUE(rgn.PtInRegion(2, 2));
  EXPECT_TRUE(rgn.PtInRegion(15, 2));
  EXPECT_FALSE(rgn.PtInRegion(15, 15));
  EXPECT_FALSE(rgn.PtInRegion(20, 0));
  // A self-overlapping star: the centre is a hole with ALTERNATE only.
  const POINT star[] = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
  CRgn alt, wind;
  alt.CreatePolygonRgn(star, 5, ALTERNATE);
  wind.CreatePolygonRgn(star, 5, WINDING);
  EXPECT_FALSE(alt.PtInRegion(10, 10));
  EXPECT_TRUE(wind.PtInRegion(10, 10));
  EXPECT_FALSE(rgn.CreatePolygonRgn(tri, 2, ALTERNATE));
}

// Draws everything it can over the whole image.
void PaintAll(CDC& dc) {
  CBrush red(RGB(255, 0, 0));
  CPen blue(PS_SOLID, 3, RGB(0, 0, 255));
  CFont font;
  drawtest::MakeFont(font, -20);
  dc.SelectObject(&red);
  dc.SelectObject(&blue);
  dc.SelectObject(&font);
  CRect all(0, 0, 40, 40);
  dc.FillRect(&all, &red);
  dc.Ellipse(0, 0, 40, 40);
  dc.MoveTo(0, 20);
  dc.LineTo(40, 20);
  dc.TextOut(0, 0, "WWWW");
  CRect text(0, 0, 40, 40);
  dc.DrawText("WW WW WW", &text, DT_WORDBREAK | DT_NOCLIP);
  dc.PatBlt(0, 0, 40, 40, PATINVERT);
  dc.InvertRect(&all);
}

TEST(Clipping, DrawingOutsideTheClipLeavesPixelsUntouched) {
  struct Case {
    const char* name;
    std::function<void(CDC&)> clip;
    std::function<bool(int, int)> visible;
  };
  const Case cases[] = {
      {"intersect", [](CDC& dc) { dc.IntersectClipRect(10, 10, 30, 30); },
       [](int x, int y) { return x >= 10 && x < 30 && y >= 10 && y < 30; }},
      {"intersect_minus_exclude",
       [](CDC& dc) {
         dc.IntersectClipRect(10, 10, 30, 30);
         dc.ExcludeClipRect(15, 15, 20, 20);
       },
       [](int x, int y) { return x >= 10 && x < 30 && y >= 10 && y < 30 && !(x >= 15 && x < 20 && y >= 15 && y < 20); }},
      {"region_or",
       [](CDC& dc) {
         CRgn a, b;
         a.CreateRectRgn(0, 0, 5, 5);
         b.CreateRectRgn(30, 30, 40, 40);
         dc.SelectClipRgn(&a);
         dc.SelectClipRgn(&b, RGN_OR);
       },
       [](int x, int y) { return (x < 5 && y < 5) || (x >= 30 && y >= 30); }},
      {"exclude_only", [](CDC& dc) { dc.ExcludeClipRect(0, 0, 40, 20); }, [](int, int y) { return y >= 20; }},
      // Logical units: 0.1 mm at 96 dpi, y up; (0,0)-(254,-254) is one inch.
      {"logical_units",
       [](CDC& dc) {
         dc.SetMapMode(MM_LOMETRIC);
         dc.IntersectClipRect(0, 0, 53, -53);  // 20 x 20 device pixels
         dc.SetMapMode(MM_TEXT);
       },
       [](int x, int y) { return x < 20 && y < 20; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImageDC dc(40, 40);
    const auto before = drawtest::Pixels(dc);
    c.clip(dc);
    PaintAll(dc);
    const auto after = drawtest::Pixels(dc);
    int changedInside = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        const size_t i = static_cast<size_t>(y * 40 + x);
        if (c.visible(x, y))
          changedInside += after[i] != before[i];
        else
          ASSERT_EQ(after[i], before[i]) << "pixel " << x << "," << y;
      }
    }
    EXPECT_GT(changedInside, 0);
  }
}

TEST(Clipping, ClipIsPartOfTheSavedStateAndCanBeRemoved) {
  CImageDC dc(20, 20);
  CRect all(0, 0, 20, 20), box;
  EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
  EXPECT_EQ(box, all);
  const int level = dc.SaveDC();
  dc.IntersectClipRect(5, 5, 10, 10);
  dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(5, 5, 10, 10));
  EXPECT_TRUE(dc.PtVisible(5, 5));
  EXPECT_FALSE(dc.PtVisible(10, 10));
  CRgn copy;
  ASSERT_TRUE(dc.GetClipRgn(&copy));
  EXPECT_TRUE(copy.PtInRegion(7, 7));
  dc.RestoreDC(level);
  EXPECT_FALSE(dc.GetClipRgn(&copy));
  CBrush black(RGB(0, 0, 0));
  dc.FillRect(&all, &black);
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(19, 19), RGB(0, 0, 0));

  // An empty intersection hides everything; selecting no region shows all again.
  EXPECT_EQ(dc.IntersectClipRect(50, 50, 60, 60), NULLREGION);
  CBrush white(RGB(255, 255, 255));
  dc.FillRect(&all, &white);
  EXPECT_EQ(dc.GetPixel(3, 3), RGB(0, 0, 0));
  EXPECT_EQ(dc.SelectClipRgn(nullptr), SIMPLEREGION);
  dc.FillRect(&all, &white);
  EXPECT_EQ(dc.GetPixel(3, 3), RGB(255, 255, 255));
}

}  // namespace
