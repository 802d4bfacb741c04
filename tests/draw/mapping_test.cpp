#include <gtest/gtest.h>

#include <cmath>

#include "tests/draw/draw_test_util.h"

namespace {

struct MappingCase {
  const char* name;
  int mode;
  POINT winOrg, vpOrg;
  SIZE winExt, vpExt;
  POINT logical, device;
  SIZE expectVpExt;  // after isotropic correction; {0,0} = as set
};

const MappingCase kCases[] = {
    {"text", MM_TEXT, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {10, 20}, {10, 20}, {0, 0}},
    {"text_origins", MM_TEXT, {5, 5}, {100, 50}, {1, 1}, {1, 1}, {10, 20}, {105, 65}, {0, 0}},
    {"lometric_y_up", MM_LOMETRIC, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {254, -254}, {96, 96}, {0, 0}},
    {"lometric_rounds", MM_LOMETRIC, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {100, 0}, {38, 0}, {0, 0}},
    {"zoom_100", MM_ANISOTROPIC, {0, 0}, {0, 0}, {25400, 25400}, {9600, 9600}, {1000, 500}, {378, 189}, {0, 0}},
    {"zoom_200", MM_ANISOTROPIC, {0, 0}, {0, 0}, {25400, 25400}, {19200, 19200}, {1000, 500}, {756, 378}, {0, 0}},
    {"zoom_scrolled", MM_ANISOTROPIC, {0, 0}, {-40, -30}, {25400, 25400}, {9600, 9600}, {1000, 500}, {338, 159}, {0, 0}},
    {"anisotropic_flip", MM_ANISOTROPIC, {10, 10}, {0, 100}, {100, 100}, {200, -50}, {60, 30}, {100, 90}, {0, 0}},
    {"isotropic_shrinks_x", MM_ISOTROPIC, {0, 0}, {0, 0}, {100, 100}, {400, 200}, {50, 50}, {100, 100}, {200, 200}},
    {"isotropic_shrinks_y", MM_ISOTROPIC, {0, 0}, {0, 0}, {100, 100}, {300, -600}, {50, 50}, {150, -150}, {300, -300}},
};

class Mapping : public ::testing::TestWithParam<MappingCase> {};

void Apply(CDC& dc, const MappingCase& c) {
  dc.SetMapMode(c.mode);
  dc.SetWindowExt(c.winExt);
  dc.SetViewportExt(c.vpExt);
  dc.SetWindowOrg(c.winOrg);
  dc.SetViewportOrg(c.vpOrg);
}

TEST_P(Mapping, ConvertsAndRoundTrips) {
  const MappingCase& c = GetParam();
  CRecordingDC dc;
  Apply(dc, c);
  if (c.expectVpExt.cx != 0) {
    EXPECT_EQ(dc.GetViewportExt(), CSize(c.expectVpExt));
  }

  POINT p = c.logical;
  dc.LPtoDP(&p);
  EXPECT_EQ(p.x, c.device.x);
  EXPECT_EQ(p.y, c.device.y);

  // Device -> logical -> device is exact; logical -> device -> logical is
  // exact up to one device pixel expressed in logical units.
  POINT back = p;
  dc.DPtoLP(&back);
  POINT again = back;
  dc.LPtoDP(&again);
  EXPECT_EQ(again.x, p.x);
  EXPECT_EQ(again.y, p.y);
  const CSize we = dc.GetWindowExt(), ve = dc.GetViewportExt();
  const double tolX = std::max(1.0, std::ceil(std::abs(double(we.cx) / ve.cx))),
               tolY = std::max(1.0, std::ceil(std::abs(double(we.cy) / ve.cy)));
  EXPECT_LE(std::abs(back.x - c.logical.x), tolX);
  EXPECT_LE(std::abs(back.y - c.logical.y), tolY);

  // Rectangles convert corner by corner.
  CRect rc(c.logical.x, c.logical.y, c.logical.x, c.logical.y);
  dc.LPtoDP(&rc);
  EXPECT_EQ(rc.TopLeft(), CPoint(c.device));
}

INSTANTIATE_TEST_SUITE_P(Modes, Mapping, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MappingExtents, FixedModesIgnoreExtentsAndUnknownModeFails) {
  CRecordingDC dc;
  EXPECT_EQ(dc.SetMapMode(MM_LOMETRIC), MM_TEXT);
  dc.SetWindowExt(7, 7);
  EXPECT_EQ(dc.GetWindowExt(), CSize(254, 254));
  EXPECT_EQ(dc.SetMapMode(99), 0);
  EXPECT_EQ(dc.GetMapMode(), MM_LOMETRIC);
  EXPECT_EQ(dc.SetMapMode(MM_ANISOTROPIC), MM_LOMETRIC);
  // Entering anisotropic mode keeps the scale until extents are set.
  POINT p{254, 254};
  dc.LPtoDP(&p);
  EXPECT_EQ(p.x, 96);
  EXPECT_EQ(p.y, -96);
  // A zero extent is refused.
  dc.SetWindowExt(0, 5);
  EXPECT_EQ(dc.GetWindowExt(), CSize(254, 254));
}

TEST(SavedStates, RestoreByLevelAndLatest) {
  CRecordingDC dc;
  CPen red(PS_SOLID, 3, RGB(255, 0, 0));
  dc.SetMapMode(MM_LOMETRIC);
  EXPECT_EQ(dc.SaveDC(), 1);
  dc.SetMapMode(MM_TEXT);
  dc.SelectObject(&red);
  dc.SetTextColor(RGB(1, 2, 3));
  EXPECT_EQ(dc.SaveDC(), 2);
  dc.SetViewportOrg(5, 5);
  dc.SetROP2(R2_XORPEN);
  EXPECT_EQ(dc.SaveDC(), 3);
  dc.SetBkMode(TRANSPARENT);

  EXPECT_TRUE(dc.RestoreDC(-1));  // back to level 3's state
  EXPECT_EQ(dc.GetBkMode(), OPAQUE);
  EXPECT_EQ(dc.GetROP2(), R2_XORPEN);
  EXPECT_TRUE(dc.RestoreDC(1));  // drops level 2 as well
  EXPECT_EQ(dc.GetMapMode(), MM_LOMETRIC);
  EXPECT_EQ(dc.GetTextColor(), 0u);
  EXPECT_EQ(dc.GetCurrentPen(), nullptr);
  EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
  EXPECT_FALSE(dc.RestoreDC(1));
  EXPECT_FALSE(dc.RestoreDC(-1));
  EXPECT_FALSE(dc.RestoreDC(0));
}

TEST(SelectedObjects, PreviousObjectComesBackAndStockObjectsWork) {
  CRecordingDC dc;
  CPen a(PS_SOLID, 1, RGB(1, 1, 1)), b(PS_DASH, 0, RGB(2, 2, 2));
  CPen* stock = dc.SelectObject(&a);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(dc.SelectObject(&b), &a);
  EXPECT_EQ(dc.SelectObject(&a), &b);
  LOGPEN lp;
  ASSERT_TRUE(dc.GetCurrentPen()->GetLogPen(&lp));
  EXPECT_EQ(lp.lopnColor, RGB(1, 1, 1));
  CPen never;
  EXPECT_EQ(dc.SelectObject(&never), nullptr);  // not created: refused
  EXPECT_EQ(dc.GetCurrentPen(), &a);

  auto* hollow = static_cast<CBrush*>(dc.SelectStockObject(HOLLOW_BRUSH));
  ASSERT_NE(hollow, nullptr);  // the previous (stock white) brush
  LOGBRUSH lb;
  dc.GetCurrentBrush()->GetLogBrush(&lb);
  EXPECT_EQ(lb.lbStyle, BS_NULL);
  EXPECT_EQ(dc.SelectStockObject(12345), nullptr);
}

TEST(DeviceCaps, ReportsResolutionAndSize) {
  struct Case {
    const char* name;
    std::unique_ptr<CDC> dc;
    int tech, dpi, horzres, vertres, horzsize, vertsize;
    bool printing;
  };
  const std::string pdf = drawtest::TempDir() + "/caps.pdf";
  Case cases[] = {
      {"image", std::make_unique<CImageDC>(960, 480, 96), DT_RASDISPLAY, 96, 960, 480, 254, 127, false},
      {"pdf_a4", std::make_unique<CPdfDC>(pdf, 2100, 2970, 300), DT_RASPRINTER, 300, 2480, 3508, 210, 297, true},
      {"metafile", std::make_unique<CMetaFileDC>(), DT_METAFILE, 96, 1000, 1000, 265, 265, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.dc->GetDeviceCaps(TECHNOLOGY), c.tech);
    EXPECT_EQ(c.dc->GetDeviceCaps(LOGPIXELSX), c.dpi);
    EXPECT_EQ(c.dc->GetDeviceCaps(LOGPIXELSY), c.dpi);
    EXPECT_EQ(c.dc->GetDeviceCaps(HORZRES), c.horzres);
    EXPECT_EQ(c.dc->GetDeviceCaps(VERTRES), c.vertres);
    EXPECT_EQ(c.dc->GetDeviceCaps(HORZSIZE), c.horzsize);
    EXPECT_EQ(c.dc->GetDeviceCaps(VERTSIZE), c.vertsize);
    EXPECT_EQ(c.dc->IsPrinting(), c.printing);
  }
}

TEST(PointFont, HeightFollowsResolutionAndMapping) {
  struct Case {
    int mode, dpi, points10;
    LONG height;
  };
  const Case cases[] = {
      {MM_TEXT, 96, 100, -13},      // 10 pt on the screen
      {MM_TEXT, 300, 100, -42},     // 10 pt on a printer
      {MM_LOMETRIC, 96, 100, -34},  // 13 px = 3.4 mm
  };
  for (const Case& c : cases) {
    CRecordingDC dc(DeviceInfo{c.dpi, c.dpi, 100, 100, DT_RASDISPLAY, false});
    dc.SetMapMode(c.mode);
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(c.points10, "Arial", &dc));
    EXPECT_EQ(font.Log().lfHeight, c.height) << c.mode << " " << c.dpi;
    EXPECT_EQ(font.Log().lfFaceName, "Arial");
  }
  CFont screen;
  screen.CreatePointFont(80, "Courier New");
  EXPECT_EQ(screen.Log().lfHeight, -11);
  EXPECT_EQ(MulDiv(10, 96, 72), 13);
  EXPECT_EQ(MulDiv(-10, 96, 72), -13);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

}  // namespace
