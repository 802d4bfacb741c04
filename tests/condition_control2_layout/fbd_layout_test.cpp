// FBD layouts of the version-1/2 control worked out by hand: a box fed by a
// box, negated inputs with their online pens, a comparator, and the raster
// settings with their column and row cuts. The builder places the tree
// right to left from the assignment's left edge at x 0 and bottom at y 0;
// expected rectangles are given in those coordinates and shifted by the
// move to the origin (the drawing starts 20 right of and below it).
#include <gtest/gtest.h>

#include "condition/control2/layout/fup_figures.h"
#include "tests/condition_control2_layout/layout_test_support.h"

namespace fbd_layout_test {

using namespace pel2;
using namespace pel2::test;

struct Sizes {
  int cw, lh;
  int ow;  // operand figure of a short text, right aligned with minimum width
  int oh;  // its height
  int W, H;  // box title extent: "???" wide, one line high
  int bw;    // box width without raster
  int aw, ah;  // assignment box with target "A4.0" and operator "="
  explicit Sizes(const Measured& m)
      : cw(m.cw), lh(m.lh), ow(5 * m.cw + 20), oh(m.lh + 20), W(3 * m.cw), H(m.lh),
        bw(std::max(100, 3 * m.cw + 20)), aw(std::max(std::max(100, ow + 20), m.cw + 20 + 40) + 20),
        ah(std::max(40, oh + 10)) {}
};

using Tree = FbdTree;

struct Expected {
  const char* name;
  FakeElement* element;
  CRect rect;  // in build coordinates
};

void ExpectRects(pel::CGraphic& g, const std::vector<Expected>& table, int dx, int dy) {
  for (const Expected& e : table) {
    pel::CGraphicObj* f = g.FindFigure(El(e.element));
    if (!f) {
      ADD_FAILURE() << e.name << ": no figure";
      continue;
    }
    CRect want = e.rect;
    want.OffsetRect(dx, dy);
    EXPECT_EQ(f->GetRect(), want) << e.name;
  }
}

std::vector<std::string> RecordsOf(pel::CGraphic& g, FakeElement* e, pel::CDrawTools& tools) {
  CRecordingDC dc;
  g.FindFigure(El(e))->Draw(pel::CDrawInfo{&dc, CRect()}, tools);
  return Lines(dc);
}

bool Has(const std::vector<std::string>& records, const std::string& r) {
  return std::find(records.begin(), records.end(), r) != records.end();
}

std::string R(const char* op, int a, int b, int c, int d) {
  return std::string(op) + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
         std::to_string(d);
}

TEST(LegacyFbdLayoutByHand, BoxFedByABoxBesideAnOperandInput) {
  // A4.0 := E1.0 & (E2.0 >=1 E2.1): the and-box's second input is fed by
  // the or-box, its first carries an operand, so the second input's line
  // is lengthened by the operand width + 20 and the or-box lies left of
  // the first input's text.
  Measured m;
  const Sizes s(m);
  Tree t;
  FakeElement* j1 = t.Input("E2.0");
  FakeElement* j2 = t.Input("E2.1");
  FakeElement* orBox = t.Box(zemFUPOrElement, {j1, j2});
  FakeElement* i1 = t.Input("E1.0");
  FakeElement* i2 = t.Fed(orBox);
  FakeElement* andBox = t.Box(zemFUPAndElement, {i1, i2});
  t.out->from = andBox;
  CGraphicFactoryFup2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(t.assign), m.info);
  ASSERT_TRUE(g);
  const int ow = s.ow, oh = s.oh, bw = s.bw;
  const int d = (30 - oh) / 2;  // an input line moves to the middle of its text
  const int X1 = -30 - bw;              // and-box left
  const int x2 = X1 - 30 - ow - bw;     // or-box left
  const int left = x2 - 30 - ow;        // the or-box's input texts
  const int top = std::min(-2 * oh - 20, -s.ah - 3 - oh);
  const int dx = 20 - left, dy = 20 - top;
  ExpectRects(*g,
              {
                  {"assignment", t.assign, CRect(0, -s.ah, s.aw, 0)},
                  {"output", t.out, CRect(-30, -30, 0, 0)},
                  {"and-box", andBox, CRect(X1, -40 - oh, -30, 0)},
                  {"lengthened input", i2, CRect(X1 - 30 - ow, -30, X1, 0)},
                  {"first input's text", i1->operand, CRect(X1 - 30 - ow, -30 - oh, X1 - 30, -30)},
                  {"first input", i1, CRect(X1 - 30, -60 + d, X1, -30 + d)},
                  {"or-box", orBox, CRect(x2, -2 * oh - 20, x2 + bw, 0)},
                  {"E2.1", j2->operand, CRect(x2 - 30 - ow, -oh, x2 - 30, 0)},
                  {"E2.1 input", j2, CRect(x2 - 30, -30 + d, x2, d)},
                  {"E2.0", j1->operand, CRect(x2 - 30 - ow, -2 * oh - 10, x2 - 30, -oh - 10)},
                  {"E2.0 input", j1, CRect(x2 - 30, -oh - 40 + d, x2, -oh - 10 + d)},
              },
              dx, dy);
  // the boxes draw their rectangle and their title centred in the
  // title extent below the top
  const std::vector<std::string> box = RecordsOf(*g, orBox, m.tools);
  EXPECT_TRUE(Has(box, R("rectangle", x2 + dx, -2 * oh - 20 + dy, x2 + bw + dx, dy))) << ::testing::PrintToString(box);
  const int tl = x2 + dx + (bw - s.W) / 2, tt = -2 * oh - 20 + dy + 3;
  bool title = false;
  for (const std::string& r : box)
    title |= r.rfind(R("drawtext", tl, tt, tl + s.W, tt + s.H), 0) == 0 && r.find("\">=1\"") != std::string::npos;
  EXPECT_TRUE(title) << ::testing::PrintToString(box);
  // the lengthened input draws one line through its middle
  const int mid = -30 + 15 + dy;
  EXPECT_TRUE(Has(RecordsOf(*g, i2, m.tools), R("line", X1 - 30 - ow + dx, mid, X1 + dx, mid)));
}

TEST(LegacyFbdLayoutByHand, NegatedInputsDrawACircleAndShowTheOppositeStateOnline) {
  struct PenCase {
    const char* name;
    bool online;
    LONG self;
    COLORREF circle;  // pen of the element's own state
    COLORREF line;    // pen of the opposite state
  };
  Measured probe;
  const pel::CDrawSettings& ds = probe.control.settings;
  ASSERT_NE(ds.onlineActiveColor, ds.onlineInactiveColor);
  const PenCase cases[] = {
      {"edit mode: the foreground pen", false, 0, ds.foreColor, ds.foreColor},
      {"online, inactive: the line shows active", true, 2, ds.onlineInactiveColor, ds.onlineActiveColor},
      {"online, active: the line shows inactive", true, 1, ds.onlineActiveColor, ds.onlineInactiveColor},
  };
  for (const PenCase& c : cases) {
    SCOPED_TRACE(c.name);
    Measured m;
    m.control.settings.online = c.online;
    m.Refresh();
    Tree t;
    FakeElement* in = t.Input("E1.0", true);
    in->stateSelf = c.self;
    t.assign->inputs->items = {in};
    CGraphicFactoryFup2 factory(&m.control);
    std::unique_ptr<pel::CGraphic> g = factory.Build(El(t.assign), m.info);
    ASSERT_TRUE(g);
    pel::CGraphicObj* f = g->FindFigure(El(in));
    const int mid = f->Y() + f->Height() / 2;
    const std::vector<std::string> records = RecordsOf(*g, in, m.tools);
    // the circle of diameter 16 at the right end, then the line up to it
    auto at = [&](const std::string& r) {
      return std::find(records.begin(), records.end(), r) - records.begin();
    };
    const auto circle = at(R("ellipse", f->Right() - 16, mid - 8, f->Right(), mid + 8));
    const auto line = at(R("line", f->X(), mid, f->Right() - 16, mid));
    ASSERT_LT(circle, static_cast<long>(records.size())) << ::testing::PrintToString(records);
    ASSERT_LT(line, static_cast<long>(records.size())) << ::testing::PrintToString(records);
    EXPECT_LT(circle, line);
    // the pen in force at each call
    auto penBefore = [&](long index) {
      for (long i = index; i-- > 0;)
        if (records[static_cast<std::size_t>(i)].rfind("pen ", 0) == 0) return records[static_cast<std::size_t>(i)];
      return std::string();
    };
    auto endsWithColour = [](const std::string& pen, COLORREF colour) {
      const std::string tail = " " + std::to_string(colour);
      return pen.size() > tail.size() && pen.compare(pen.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(endsWithColour(penBefore(circle), c.circle)) << penBefore(circle);
    EXPECT_TRUE(endsWithColour(penBefore(line), c.line)) << penBefore(line);
  }
}

TEST(LegacyFbdLayoutByHand, ComparatorWithItsInputZoneAndTexts) {
  // A4.0 := MW10 > MW12
  Measured m;
  const Sizes s(m);
  Tree t;
  FakeElement* cmp = t.net.Comparator(zemFUPCompareElement);
  t.out->from = cmp;
  CGraphicFactoryFup2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(t.assign), m.info);
  ASSERT_TRUE(g);
  const int ow = s.ow, oh = s.oh;
  const int ch = std::max(40, std::max(2 * oh + 20, oh + s.H + 9));
  const int cwid = std::max(100, std::max(s.W, s.cw + 20) + 20) + 30;
  const int l = -30 - cwid, tp = -ch;
  const int left = l - ow;
  const int top = std::min(std::min(tp, -2 * oh - 10), -s.ah - 3 - oh);
  const int dx = 20 - left, dy = 20 - top;
  ExpectRects(*g,
              {
                  {"comparator", cmp, CRect(l, tp, -30, 0)},
                  {"second input", cmp->second, CRect(l - ow, -oh, l, 0)},
                  {"first input", cmp->first, CRect(l - ow, -2 * oh - 10, l, -oh - 10)},
                  {"operator", cmp->oper, CRect(l + 40, tp + s.H + 6, l + cwid - 10, tp + s.H + 6 + oh)},
              },
              dx, dy);
  const std::vector<std::string> records = RecordsOf(*g, cmp, m.tools);
  const int L = l + dx, T = tp + dy;
  EXPECT_TRUE(Has(records, R("rectangle", L + 30, T, -30 + dx, dy))) << ::testing::PrintToString(records);
  const int m2 = -oh + dy + oh - oh / 2, m1 = -2 * oh - 10 + dy + oh - oh / 2;
  EXPECT_TRUE(Has(records, R("line", L, m1, L + 30, m1))) << ::testing::PrintToString(records);
  EXPECT_TRUE(Has(records, R("line", L, m2, L + 30, m2))) << ::testing::PrintToString(records);
  // the box is what selection and hit tests see
  auto* f = dynamic_cast<CGrFupCmp*>(g->FindFigure(El(cmp)));
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->HitTest(CPoint(L + 10, T + 10), false));
  EXPECT_TRUE(f->HitTest(CPoint(L + 40, T + 10), false));
}

TEST(LegacyFbdLayoutByHand, RasterWidthsHeightsAndCuts) {
  // A4.0 := E1.0 & E1.1 & E1.2 with zemFupRasterX and zemFupRasterY
  Measured m;
  m.control.graphicSettings = zemFupRasterX | zemFupRasterY;
  const Sizes s(m);
  Tree t;
  FakeElement* a1 = t.Input("E1.0");
  FakeElement* a2 = t.Input("E1.1");
  FakeElement* a3 = t.Input("E1.2");
  FakeElement* box = t.Box(zemFUPAndElement, {a1, a2, a3});
  t.out->from = box;
  CGraphicFactoryFup2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(t.assign), m.info);
  ASSERT_TRUE(g);
  const int ow = s.ow, oh = s.oh;
  const int col = 5 * s.cw + 20;
  const int bw = (s.bw + col - 1) / col * col;  // whole columns
  const int ch = std::max(30, s.lh + 20);       // input height with the row raster
  const int X1 = -30 - bw;
  const int dd = (ch - oh) / 2;
  // inputs stacked upwards 10 apart; the box top 10 below the uppermost
  // input's "next y"
  const int left = X1 - 30 - ow;
  const int top = -3 * oh - 20;
  const int dx = 20 - left, dy = 20 - top;
  ExpectRects(*g,
              {
                  {"output", t.out, CRect(-30, -ch, 0, 0)},
                  {"and-box", box, CRect(X1, -3 * oh - 20, -30, 0)},
                  {"E1.2", a3->operand, CRect(X1 - 30 - ow, -oh, X1 - 30, 0)},
                  {"E1.2 input", a3, CRect(X1 - 30, -ch + dd, X1, dd)},
                  {"E1.1", a2->operand, CRect(X1 - 30 - ow, -2 * oh - 10, X1 - 30, -oh - 10)},
                  {"E1.0", a1->operand, CRect(X1 - 30 - ow, -3 * oh - 20, X1 - 30, -2 * oh - 20)},
              },
              dx, dy);
  // the title sits 10 lower
  auto* fb = dynamic_cast<CGrFupBox*>(g->FindFigure(El(box)));
  ASSERT_TRUE(fb);
  EXPECT_EQ(fb->TitleOffset(), 10);
  // column cuts 20 left of every input's right end (no input is wider than 30)
  EXPECT_EQ(g->VerticalCuts(), (std::vector<int>{X1 - 20 + dx, -20 + dx}));
  // row cuts in the gaps between the texts: E1.0 | A4.0 above the
  // assignment | E1.1 (overlapping it) | the operator "=" | E1.2 (overlapping)
  const int opTop = -s.ah + (s.ah - oh) / 2;
  struct Span {
    int top, bottom;
  };
  std::vector<Span> spans{{-3 * oh - 20, -2 * oh - 20}, {-s.ah - 3 - oh, -s.ah - 3}, {-2 * oh - 10, -oh - 10},
                          {opTop, opTop + oh}, {-oh, 0}};
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.top < b.top; });
  std::vector<int> rows;
  int end = spans[0].bottom;
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].top < end) {
      end = std::max(end, spans[i].bottom);
    } else {
      rows.push_back((end + spans[i].top) / 2 + dy);
      end = spans[i].bottom;
    }
  }
  EXPECT_EQ(g->HorizontalCuts(), rows);
  EXPECT_FALSE(rows.empty());
}

TEST(LegacyFbdLayoutByHand, MinSizeLeavesTenAboveTheUppermostInput) {
  // With zemFupMinSize the box reaches 10 above its uppermost input's top
  // (less 10): the same box top as with the row raster, without the cuts.
  Measured m;
  m.control.graphicSettings = zemFupMinSize;
  const Sizes s(m);
  Tree t;
  FakeElement* a1 = t.Input("E1.0");
  FakeElement* a2 = t.Input("E1.1");
  FakeElement* box = t.Box(zemFUPOrElement, {a1, a2});
  t.out->from = box;
  CGraphicFactoryFup2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(t.assign), m.info);
  ASSERT_TRUE(g);
  pel::CGraphicObj* fb = g->FindFigure(El(box));
  pel::CGraphicObj* t1 = g->FindFigure(El(a1->operand));
  EXPECT_EQ(fb->Y(), t1->Y() - 10 + 10);
  EXPECT_EQ(fb->Height(), 2 * s.oh + 10);
  EXPECT_TRUE(g->HorizontalCuts().empty());
  EXPECT_TRUE(g->VerticalCuts().empty());
}


struct StartCase {
  const char* name;
  LONG settings;
  bool noExplicitTarget;
  int shape;  // 0 assignment with one input, 1 assignment without inputs, 2 an input as start, 3 a box as start
};

TEST(LegacyFbdLayoutByHand, WhatTheStartElementGives) {
  const StartCase cases[] = {
      {"plain end with one input", 0, true, 0},
      {"plain end with the row raster: as high as an input", zemFupRasterY, true, 0},
      {"assignment without inputs: only its own figure", 0, false, 1},
      {"an input as start", 0, false, 2},
      {"a box as start: no graphic", 0, false, 3},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    Measured m;
    m.control.graphicSettings = c.settings;
    m.control.condition->noExplicitTarget = c.noExplicitTarget;
    const Sizes s(m);
    Tree t;
    FakeElement* in = t.Input("E1.0");
    t.assign->inputs->items = {in};
    FakeElement* start = t.assign;
    if (c.shape == 1) t.assign->inputs->items.clear();
    if (c.shape == 2) start = in;
    if (c.shape == 3) start = t.Box(zemFUPAndElement, {in});
    CGraphicFactoryFup2 factory(&m.control);
    std::unique_ptr<pel::CGraphic> g = factory.Build(El(start), m.info);
    if (c.shape == 3) {
      EXPECT_FALSE(g);
      continue;
    }
    ASSERT_TRUE(g);
    const int ch = (c.settings & zemFupRasterY) ? std::max(30, s.lh + 20) : 30;
    const int d = (ch - s.oh) / 2;
    const int top = std::min(-s.oh, -ch + d);
    if (c.shape == 2) {
      // the input alone, its text left of it
      EXPECT_EQ(g->FindFigure(El(t.assign)), nullptr);
      ExpectRects(*g, {{"input", in, CRect(-30, -ch + d, 0, d)}, {"text", in->operand, CRect(-30 - s.ow, -s.oh, -30, 0)}},
                  20 + 30 + s.ow, 20 - top);
      continue;
    }
    if (c.shape == 1) {
      EXPECT_EQ(g->FindFigure(El(in)), nullptr);
      ExpectRects(*g, {{"assignment", t.assign, CRect(0, -s.ah, s.aw, 0)}}, 20, 20 + s.ah + 3 + s.oh);
      continue;
    }
    // the plain end: 80 wide, as high as an input, its line through the
    // middle; it moves to meet its input's line, which stands at the middle
    // of the input's text
    ExpectRects(*g, {{"end", t.assign, CRect(0, -ch + d, 80, d)}}, 20 + 30 + s.ow, 20 - top);
    EXPECT_EQ(g->FindFigure(El(t.assign))->GetConnectionY(),
              g->FindFigure(El(in))->Y() + g->FindFigure(El(in))->Height() / 2);
    pel::CGraphicObj* f = g->FindFigure(El(t.assign));
    const int mid = f->Y() + ch / 2;
    EXPECT_EQ(f->GetConnectionY(), mid);
    const std::vector<std::string> records = RecordsOf(*g, t.assign, m.tools);
    EXPECT_TRUE(Has(records, R("line", f->X(), mid, f->Right(), mid))) << ::testing::PrintToString(records);
    EXPECT_TRUE(Has(records, R("line", f->Right() - 1, mid - 15, f->Right() - 1, mid + 15)));
  }
}


TEST(LegacyFbdLayoutByHand, ColumnRasterLengthensTheFedInputAndCutsAtItsEnds) {
  // A4.0 := E1.0 & (E2.0 >=1 E2.1) with zemFupRasterX: boxes are whole
  // columns wide, the fed input 30 longer than without the raster, and a
  // column cut lies 20 left of every input's right end and 10 right of the
  // left end of the lengthened one.
  Measured m;
  m.control.graphicSettings = zemFupRasterX;
  const Sizes s(m);
  Tree t;
  FakeElement* j1 = t.Input("E2.0");
  FakeElement* j2 = t.Input("E2.1");
  FakeElement* orBox = t.Box(zemFUPOrElement, {j1, j2});
  FakeElement* i1 = t.Input("E1.0");
  FakeElement* i2 = t.Fed(orBox);
  FakeElement* andBox = t.Box(zemFUPAndElement, {i1, i2});
  t.out->from = andBox;
  CGraphicFactoryFup2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(t.assign), m.info);
  ASSERT_TRUE(g);
  const int ow = s.ow, oh = s.oh;
  const int col = 5 * s.cw + 20;
  const int bw = (s.bw + col - 1) / col * col;
  const int X1 = -30 - bw;
  const int x2 = X1 - 60 - ow - bw;
  const int left = x2 - 30 - ow;
  const int top = std::min(-2 * oh - 20, -s.ah - 3 - oh);
  const int dx = 20 - left, dy = 20 - top;
  ExpectRects(*g,
              {
                  {"and-box", andBox, CRect(X1, -40 - oh, -30, 0)},
                  {"lengthened input", i2, CRect(X1 - 60 - ow, -30, X1, 0)},
                  {"or-box", orBox, CRect(x2, -2 * oh - 20, x2 + bw, 0)},
              },
              dx, dy);
  EXPECT_EQ(g->VerticalCuts(), (std::vector<int>{x2 - 20 + dx, X1 - 50 - ow + dx, X1 - 20 + dx, -20 + dx}));
  EXPECT_TRUE(g->HorizontalCuts().empty());
}

TEST(LegacyFbdLayoutByHand, RowRasterDrawsTheBoxTitleTenLower) {
  Measured m;
  m.control.graphicSettings = zemFupRasterY;
  const Sizes s(m);
  Tree t;
  FakeElement* box = t.Box(zemFUPAndElement, {t.Input("E1.0"), t.Input("E1.1")});
  t.out->from = box;
  CGraphicFactoryFup2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(t.assign), m.info);
  ASSERT_TRUE(g);
  pel::CGraphicObj* f = g->FindFigure(El(box));
  const int tl = f->X() + (f->Width() - s.W) / 2, tt = f->Y() + 10 + 3;
  bool title = false;
  const std::vector<std::string> records = RecordsOf(*g, box, m.tools);
  for (const std::string& r : records)
    title |= r.rfind(R("drawtext", tl, tt, tl + s.W, tt + s.H), 0) == 0 && r.find("\"&\"") != std::string::npos;
  EXPECT_TRUE(title) << ::testing::PrintToString(records);
}


TEST(LegacyFbdLayoutByHand, BoxFeedingItselfShowsOnlyTheLine) {
  // A damaged tree: the and-box's second input is fed by the and-box
  // itself. The box is placed once; the input that leads back draws its
  // line only.
  Measured m;
  Tree t;
  FakeElement* i1 = t.Input("E1.0");
  FakeElement* andBox = t.Box(zemFUPAndElement, {i1});
  FakeElement* back = t.Fed(andBox);
  andBox->inputs->items.push_back(back);
  t.out->from = andBox;
  CGraphicFactoryFup2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(t.assign), m.info);
  ASSERT_TRUE(g);
  int boxes = 0;
  for (const auto& f : g->Figures()) boxes += tk::com::IsSameObject(f->Element(), El(andBox)) ? 1 : 0;
  EXPECT_EQ(boxes, 1);
  pel::CGraphicObj* fb = g->FindFigure(El(back));
  ASSERT_TRUE(fb);
  EXPECT_EQ(fb->Right(), g->FindFigure(El(andBox))->X());
}

}  // namespace fbd_layout_test
