// The figure base: the drawing protocol and its clip rectangle, the
// coordinate range, hit rectangles, the clipped line drawing, edges and
// corners, and the drop-target marker.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/graphics/fig_support.h"

namespace fig_obj_test {

using figtest::CTestDrawInfo;
using figtest::CTestFigure;

// The result points at the recorder's own records rather than at copies, in drawing order, so use
// it while the recorder is alive and before drawing anything more into it.
std::vector<const DrawRecord*> OfOp(const CRecordingDC& dc, const std::string& op) {
  std::vector<const DrawRecord*> out;
  for (const DrawRecord& r : dc.Records())
    if (r.op == op) out.push_back(&r);
  return out;
}

// The clip record in effect when the figure's rectangle was drawn.
std::vector<long> ClipOfContent(const CRecordingDC& dc) {
  // A clip record holds five values: a flag that is 1 with a clip region and 0 without, then left,
  // top, right and bottom in device units. Later clips replace earlier ones until the first
  // rectangle record. If no rectangle was drawn the result is empty, which callers catch with a
  // size check or with at().
  std::vector<long> clip;
  for (const DrawRecord& r : dc.Records()) {
    if (r.op == "clip") clip = r.args;
    if (r.op == "rectangle") return clip;
  }
  return {};
}

// The rectangle is taken by value, so the caller's logical one stays as it was. Normalising is
// needed because a mapping may turn an axis round, which would leave top greater than bottom.
CRect Device(const CDC& dc, CRect r) {
  dc.LPtoDP(&r);
  r.NormalizeRect();
  return r;
}

TEST(FigDraw, ClipsToTheFigureInsideTheDrawingArea) {
  struct Case {
    CRect figure;
    CRect area;
    CRect clip;  // logical; widened in device units below
  };
  // The expected clip is the intersection of figure and area. In the second case left is max(1000,
  // 1200) = 1200 and bottom is min(1180, 1100) = 1100, while top and right still come from the
  // figure.
  const Case cases[] = {
      {CRect(1000, 1000, 1400, 1180), CRect(0, 0, 5000, 5000), CRect(1000, 1000, 1400, 1180)},
      {CRect(1000, 1000, 1400, 1180), CRect(1200, 0, 5000, 1100), CRect(1200, 1000, 1400, 1100)},
  };
  for (const auto& c : cases) {
    CTestDrawInfo info;
    info.SetDrawRect(c.area);
    auto dc = figtest::ChartRecorder();
    CTestFigure fig(c.figure.left, c.figure.top, c.figure.Width(), c.figure.Height());
    fig.Draw(dc.get(), &info, nullptr);
    const CRect d = Device(*dc, c.clip);
    EXPECT_EQ(ClipOfContent(*dc), (std::vector<long>{1, d.left, d.top, d.right, d.bottom}));
  }
}

TEST(FigDraw, AFigureWithoutExtentStillGetsTwoByTwoDeviceUnits) {
  CTestDrawInfo info;
  auto dc = figtest::ChartRecorder();
  CTestFigure fig(1000, 1000, 0, 0);
  fig.Draw(dc.get(), &info, nullptr);
  const std::vector<long> clip = ClipOfContent(*dc);
  // The indexing below needs all five values, so a missing clip record has to end the test here.
  ASSERT_EQ(clip.size(), 5u);
  EXPECT_EQ(clip[3] - clip[1], 2);
  EXPECT_EQ(clip[4] - clip[2], 2);
}

// A fillrect record stands for erasing the background. A null print context means drawing on the
// screen; with a context, its flag word decides whether a clip region is set.
TEST(FigDraw, ErasesOnlyOnTheScreenOutsideOnlineDisplayAndRestoresTheDC) {
  struct Case {
    BOOL online;
    bool print;
    DWORD printFlags;
    bool erased;
    bool clipped;
  };
  const Case cases[] = {
      {FALSE, false, 0, true, true},
      {TRUE, false, 0, false, true},
      {FALSE, true, 0, false, true},   // printing with flag word 0 still clips
      {FALSE, true, 1, false, false},  // a flag word: no clip region
  };
  for (const auto& c : cases) {
    CTestDrawInfo info;
    info.SetOnlineDisplay(c.online);
    auto dc = figtest::ChartRecorder();
    CTestFigure fig(100, 100, 400, 180);
    CGrPrintContext print{c.printFlags, nullptr};
    // SaveDC returns the level it saved. If Draw left one level unrestored, the second call would
    // return before + 2; if it restored one too many, it would return before again.
    const int before = dc->SaveDC();
    fig.Draw(dc.get(), &info, c.print ? &print : nullptr);
    EXPECT_EQ(!OfOp(*dc, "fillrect").empty(), c.erased) << c.online << c.print;
    // at(0) throws when no rectangle was recorded, so a figure that draws nothing fails the test
    // instead of passing as unclipped.
    EXPECT_EQ(ClipOfContent(*dc).at(0), c.clipped ? 1 : 0) << c.online << c.print << c.printFlags;
    // The figure left the DC as it found it: the next level is the one after ours.
    EXPECT_EQ(dc->SaveDC(), before + 1);
  }
}

// Both ends of the figure count, and each must lie within -32767 to 32766. With width 400, left
// 32366 puts the right edge at 32766 and passes, while 32367 gives 32767 and fails. At left -32777
// the right edge, -32767, is in range but the left one is not.
TEST(FigGeometry, DrawableOnlyInsideTheSixteenBitRange) {
  struct Case {
    int left, top, width, height;
    bool drawable;
  };
  const Case cases[] = {
      {0, 0, 400, 180, true},          {32366, 0, 400, 10, true},     {32367, 0, 400, 10, false},
      {-32767, -32767, 10, 10, true},  {-32768, 0, 10, 10, false},    {0, -32768, 10, 10, false},
      {0, 32766, 10, 0, true},         {0, 32767, 10, 0, false},      {-32777, 0, 10, 10, false},
  };
  for (const auto& c : cases) {
    CTestFigure fig(c.left, c.top, c.width, c.height);
    EXPECT_EQ(fig.IsDrawable() != FALSE, c.drawable) << c.left << "," << c.top << " " << c.width << "x" << c.height;
  }
}

// The steps build on each other, so each expected value depends on the calls before it. Setting
// one edge changes the size, whereas SetPosition and Offset move the whole figure and keep its
// size.
TEST(FigGeometry, EdgesAndCornersMoveAloneTheOppositeStays) {
  CTestFigure fig(100, 200, 400, 180);
  fig.SetRight(600);
  EXPECT_EQ(fig.GetLeft(), 100);
  EXPECT_EQ(fig.GetWidth(), 500);
  fig.SetLeft(50);
  EXPECT_EQ(fig.GetRight(), 600);
  fig.SetTop(100);
  EXPECT_EQ(fig.GetBottom(), 380);
  // Top left is (50, 100) by now, so the new corner gives a size of 700 - 50 = 650 by 400 - 100 =
  // 300.
  fig.SetBottomRight(700, 400);
  EXPECT_EQ(fig.GetTopLeft(), CPoint(50, 100));
  EXPECT_EQ(fig.GetSize(), CSize(650, 300));
  fig.SetPosition(0, 0);
  EXPECT_EQ(fig.GetBottomRight(), CPoint(650, 300));
  fig.Offset(10, 20);
  EXPECT_EQ(fig.GetTopLeft(), CPoint(10, 20));
  EXPECT_EQ(fig.GetBottomCenter(), CPoint(10 + 325, 320));
  // A negative size keeps its sign inside the figure: GetWidth returns the absolute value, but
  // GetHalfWidth divides the signed one, and -7 / 2 is -3. A right shift would give -4.
  fig.SetSize(-7, -9);
  EXPECT_EQ(fig.GetWidth(), 7);
  EXPECT_EQ(fig.GetHalfWidth(), -3);  // toward zero
  CRect frame;
  // The frame lies 10 units outside the figure, but its left side stops at 0: 5 - 10 would be -5.
  // The other sides are 30 - 10, 105 + 10 and 130 + 10.
  CTestFigure(5, 30, 100, 100).GetFrameRect(frame);
  EXPECT_EQ(frame, CRect(0, 20, 115, 140));
}

TEST(FigGeometry, HitRectanglesAreNormalisedAndInclusiveExclusive) {
  CTestFigure fig(0, 0, 1000, 1000);
  fig.ownHits = true;
  fig.hits = {CRect(100, 100, 200, 200), CRect(400, 300, 300, 250)};  // the second one reversed
  struct Case {
    int x, y;
    bool hit;
  };
  // Left and top belong to a hit rectangle, right and bottom do not. The reversed one covers 300
  // to 399 across and 250 to 299 down, and (250, 150) falls in the gap between the two.
  const Case cases[] = {{100, 100, true}, {199, 199, true}, {200, 150, false}, {150, 200, false},
                        {300, 250, true}, {399, 299, true}, {400, 299, false}, {250, 150, false}};
  for (const auto& c : cases) EXPECT_EQ(fig.HitTest(c.x, c.y, FALSE) != FALSE, c.hit) << c.x << "," << c.y;
  // The last argument of HitTest asks for selection. Without it a hit leaves the figure
  // unselected, and with it only a hit selects, not a miss.
  EXPECT_FALSE(fig.IsSelected());
  EXPECT_FALSE(fig.HitTest(50, 50, TRUE));
  EXPECT_FALSE(fig.IsSelected());
  EXPECT_TRUE(fig.HitTest(150, 150, TRUE));
  EXPECT_TRUE(fig.IsSelected());

  CRect bound;
  fig.GetBoundingRect(bound);
  // The bound is the union of both hit rectangles after normalising, not the 1000 by 1000 figure.
  EXPECT_EQ(bound, CRect(100, 100, 400, 300));
  EXPECT_TRUE(fig.IntersectsRect(CRect(390, 290, 500, 500)));
  EXPECT_TRUE(fig.IntersectsRect(CRect(500, 500, 390, 290)));
  // This rectangle lies inside the bound but touches neither hit rectangle, so the test must go
  // through them one by one rather than use the bound.
  EXPECT_FALSE(fig.IntersectsRect(CRect(210, 100, 290, 240)));

  // Without hit rectangles the bound is empty and nothing can be hit, although the figure itself
  // still has its size.
  fig.hits.clear();
  fig.GetBoundingRect(bound);
  EXPECT_EQ(bound, CRect(0, 0, 0, 0));
  EXPECT_FALSE(fig.HitTest(150, 150, FALSE));
}

TEST(FigLines, AxisParallelLinesAreClippedToTheDrawingArea) {
  struct Case {
    CPoint from, to;
    bool drawn;
    CPoint a, b;  // the drawn segment, logical
  };
  const CRect area(0, 0, 1000, 1000);
  const Case cases[] = {
      {{500, -5000}, {500, 5000}, true, {500, 0}, {500, 1000}},
      {{500, -5000}, {500, -10}, false, {}, {}},    // wholly above
      {{500, 2000}, {500, 1500}, false, {}, {}},    // wholly below
      {{1001, 0}, {1001, 500}, false, {}, {}},      // beside the area
      {{-40000, 300}, {200, 300}, true, {0, 300}, {200, 300}},
      {{100, 1001}, {900, 1001}, false, {}, {}},
      {{100, 100}, {100, 100}, false, {}, {}},      // no length
      {{-5000, -5000}, {5000, 5000}, true, {-5000, -5000}, {5000, 5000}},  // slanted: unclipped
  };
  for (const auto& c : cases) {
    CTestDrawInfo info;
    info.SetDrawRect(area);
    auto dc = figtest::ChartRecorder();
    CTestFigure fig(0, 0, 10, 10);
    fig.SetCurrentPoint(c.from.x, c.from.y);
    fig.ClippedLineTo(dc.get(), &info, c.to.x, c.to.y);
    // The current point moves to the requested end, not the clipped one, even when nothing is
    // drawn. Otherwise the next segment of a connected line would start in the wrong place.
    EXPECT_EQ(fig.GetCurrentPoint(), c.to);
    const auto lines = OfOp(*dc, "line");
    ASSERT_EQ(lines.size(), c.drawn ? 1u : 0u) << c.from.x << "," << c.from.y;
    if (!c.drawn) continue;
    // The endpoints are compared in drawing order, so clipping must also keep the direction of the
    // line.
    POINT pts[2] = {c.a, c.b};
    dc->LPtoDP(pts, 2);
    EXPECT_EQ(lines[0]->args, (std::vector<long>{pts[0].x, pts[0].y, pts[1].x, pts[1].y}));
  }
}

TEST(FigMarker, RectangleAndArrowsFollowTheDropKind) {
  // A figure whose drop kind is chosen by the test.
  class Target : public CTestFigure {
   public:
    using CTestFigure::CTestFigure;
    // The position is ignored, so the coordinates passed to SetConnector below don't matter.
    int GetConnectorKindAt(int, int, int, DWORD) override { return kind; }
    int kind = kDropAbove;
  };
  CTestDrawInfo info;
  figtest::CTestView view(&info);
  Target fig(1000, 1000, 400, 180);

  fig.kind = kDropAbove;
  fig.SetConnector(0, 0, TRUE, 2, &view, 1);
  EXPECT_EQ(fig.GetConnectorLeftPoint(), CPoint(1200, 1000));
  CRect rect;
  fig.GetConnectorRect(rect);
  // The marker is centred on the middle of the top edge, 1000 + 400 / 2 = 1200, and reaches 86
  // units to each side and 15 up and down.
  EXPECT_EQ(rect, CRect(1200 - 86, 1000 - 15, 1200 + 86, 1000 + 15));
  ASSERT_EQ(view.invalidated.size(), 1u);

  fig.SetConnector(0, 0, TRUE, 0, &view, 1);  // no effect: a higher marker
  fig.GetConnectorRect(rect);
  EXPECT_EQ(rect, CRect(1200 - 86, 1000 - 25, 1200 + 86, 1000 + 25));
  EXPECT_EQ(view.invalidated.size(), 3u);  // the old one and the new one

  fig.kind = kDropBelow;
  fig.SetConnector(0, 0, TRUE, 2, &view, 1);
  // For a drop below, the anchor moves to the middle of the bottom edge, 1000 + 180 = 1180.
  EXPECT_EQ(fig.GetConnectorRightPoint(), CPoint(1200, 1180));

  fig.kind = kDropOnto;
  fig.SetConnector(0, 0, TRUE, 2, &view, 1);
  fig.GetConnectorRect(rect);
  // Dropping onto the figure has no anchor point, so the point is (0, 0) and the marker rectangle
  // around it, from (-86, -15), still goes into the union. The frame ends at (1410, 1190) and
  // grows to (1412, 1194).
  EXPECT_EQ(fig.GetConnectorLeftPoint(), CPoint(0, 0));
  // United with the frame grown by 2 and 4.
  EXPECT_EQ(rect, CRect(-86, -15, 1412, 1194));

  view.invalidated.clear();
  // Hiding the marker resets kind and effect whatever effect is passed, and invalidates only the
  // old area since there is no new one.
  fig.SetConnector(0, 0, FALSE, 2, &view, 1);
  EXPECT_EQ(fig.GetConnectorKind(), kDropNone);
  EXPECT_EQ(fig.GetConnectorEffect(), 0u);
  EXPECT_EQ(view.invalidated.size(), 1u);
  fig.GetConnectorRect(rect);
  EXPECT_EQ(rect, CRect(0, 0, 0, 0));
}

TEST(FigMarker, ArrowsAreCrossedOutWithoutDropEffect) {
  class Target : public CTestFigure {
   public:
    using CTestFigure::CTestFigure;
    int GetConnectorKindAt(int, int, int, DWORD) override { return kDropAbove; }
  };
  for (DWORD effect : {DWORD{0}, DWORD{2}}) {
    CTestDrawInfo info;
    Target fig(1000, 1000, 400, 180);
    // A null view is allowed here: the marker is still set, there is just nothing to invalidate.
    fig.SetConnector(0, 0, TRUE, effect, nullptr, 1);
    auto dc = figtest::ChartRecorder();
    fig.DrawConnector(dc.get(), &info);
    const auto polygons = OfOp(*dc, "polygon");
    ASSERT_EQ(polygons.size(), 2u);
    // The right-pointing arrow aims at one unit left of the top middle.
    POINT tip = {1199, 1000};
    dc->LPtoDP(&tip, 1);
    EXPECT_EQ(polygons[0]->args.at(1), tip.x);
    // Crossing out takes two lines for each of the two arrows, hence four.
    EXPECT_EQ(OfOp(*dc, "line").size(), effect == 0 ? 4u : 0u);
    bool noEffectPen = false;
    for (const DrawRecord* pen : OfOp(*dc, "pen"))
      noEffectPen |= pen->args.at(2) == static_cast<long>(figtest::TestColor(kColorDropTargetNoEffect));
    EXPECT_EQ(noEffectPen, effect == 0);
  }
}

TEST(FigFocus, FrameIsDottedWithTheFocusColoursOfTheView) {
  for (BOOL active : {TRUE, FALSE}) {
    CTestDrawInfo info;
    info.SetActive(active);
    auto dc = figtest::ChartRecorder();
    CTestFigure fig(100, 100, 400, 180);
    fig.DrawSelectionFrame(dc.get(), &info);
    const auto lines = OfOp(*dc, "polyline");
    ASSERT_EQ(lines.size(), 1u);
    POINT first = {91, 91};  // the frame rectangle (90, 90, ...) inset by 1
    dc->LPtoDP(&first, 1);
    EXPECT_EQ(lines[0]->args.at(0), first.x);
    const auto pens = OfOp(*dc, "pen");
    ASSERT_FALSE(pens.empty());
    // A pen record has its style at index 0 and its colour at index 2. The last pen is the one
    // that counts, since others may have been recorded before it.
    EXPECT_EQ(pens.back()->args.at(0), PS_DOT);
    EXPECT_EQ(pens.back()->args.at(2),
              static_cast<long>(figtest::TestColor(active ? kColorFocus : kColorInactiveFocus)));
    const auto bk = OfOp(*dc, "bk");
    ASSERT_FALSE(bk.empty());
    // The background mode decides what shows between the dots: OPAQUE fills the gaps with the
    // background colour, TRANSPARENT leaves the drawing beneath visible. The colour is set in both
    // cases.
    EXPECT_EQ(bk.back()->args, (std::vector<long>{active ? OPAQUE : TRANSPARENT,
                                                  static_cast<long>(figtest::TestColor(kColorFocusBk))}));
  }
}

TEST(FigDrawInfo, SettingNamesFindTheirEntries) {
  CTestDrawInfo info;
  EXPECT_EQ(info.GetColor("Color_DropTargetNoEffect"), figtest::TestColor(kColorDropTargetNoEffect));
  EXPECT_EQ(info.GetColor("Color_FocusBk"), figtest::TestColor(kColorFocusBk));
  EXPECT_EQ(info.GetFont("Font_BigNumber"), info.GetFont(kFontBigNumber));
  EXPECT_EQ(info.GetWidth("Width_NetActive"), figtest::TestWidth(kWidthNetActive));
  // An unknown name throws instead of falling back to some colour, so a misspelt setting is
  // noticed.
  EXPECT_THROW(info.GetColor("Color_Nothing"), std::out_of_range);
  EXPECT_EQ(GrColorIndex(""), -1);
  // The second argument is the fallback, returned until SetText stores a text for that entry.
  EXPECT_EQ(info.Text(kTextStepNumber, "S%d"), "S%d");
  info.SetText(kTextStepNumber, "Sch%d");
  EXPECT_EQ(info.Text(kTextStepNumber, "S%d"), "Sch%d");
}

}  // namespace fig_obj_test
