// LAD layouts of the version-1/2 control worked out by hand: nested levels,
// open branches, a top level that ends at an open branch, a comparator fed
// by parallel levels, the end figures, raster cuts, level compaction and
// level cuts. Sizes are given in the measured character width (cw) and
// line height (lh) of the fixed-pitch test font; after a build the drawing
// starts 20 right of and below the origin.
#include <gtest/gtest.h>

#include "condition/control2/layout/graphic_factory_kop.h"
#include "tests/condition_control2_layout/layout_test_support.h"

namespace lad_layout_test {

using namespace pel2;
using namespace pel2::test;

// The figure sizes every case uses.
struct Sizes {
  int cw, lh;
  int ow;  // operand figure of a short text: operand width (5 characters) + 20
  int oh;  // one line + 20
  int CW;  // contact width
  int CH;  // contact height (and coil height)
  int R;   // rail of a level that starts at the top: CH - 35
  explicit Sizes(const Measured& m)
      : cw(m.cw), lh(m.lh), ow(5 * m.cw + 20), oh(m.lh + 20), CW(std::max(100, ow) + 20),
        CH(std::max(100, oh + 60)), R(CH - 35) {}
};

struct Expected {
  const char* name;
  FakeElement* element;
  CRect rect;
};

void ExpectRects(pel::CGraphic& g, const std::vector<Expected>& table) {
  for (const Expected& e : table) {
    pel::CGraphicObj* f = g.FindFigure(El(e.element));
    if (!f) {
      ADD_FAILURE() << e.name << ": no figure";
      continue;
    }
    EXPECT_EQ(f->GetRect(), e.rect) << e.name;
  }
}

int Rail(pel::CGraphic& g, FakeElement* e) { return dynamic_cast<CGrKopObj*>(g.FindFigure(El(e)))->GetRailY(); }

std::string L(int x1, int y1, int x2, int y2) {
  return "line " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
         std::to_string(y2);
}

// The line records of one figure's drawing, in order.
std::vector<std::string> LinesOf(pel::CGraphic& g, FakeElement* e, pel::CDrawTools& tools) {
  CRecordingDC dc;
  g.FindFigure(El(e))->Draw(pel::CDrawInfo{&dc, CRect()}, tools);
  std::vector<std::string> out;
  for (const std::string& l : Lines(dc))
    if (l.rfind("line ", 0) == 0) out.push_back(l);
  return out;
}

std::vector<Expected> NestedRects(const NestedNet& n, const Sizes& s) {
  // The nested structure is two contact rows high, so the main lower level
  // starts two rows down; the closings stretch down to the closing below.
  const int CW = s.CW, CH = s.CH;
  return {
      {"o1", n.o1, CRect(40, 20, 60, 20 + 2 * CH)},
      {"n1", n.n1, CRect(60, 20, 80, 20 + CH)},
      {"x", n.x, CRect(80, 20, 80 + CW, 20 + CH)},
      {"m1", n.m1, CRect(80 + CW, 20, 100 + CW, 20 + CH)},
      {"n2", n.n2, CRect(60, 20 + CH, 80, 20 + 2 * CH)},
      {"y", n.y, CRect(80, 20 + CH, 80 + CW, 20 + 2 * CH)},
      {"m2", n.m2, CRect(80 + CW, 20 + CH, 100 + CW, 20 + 2 * CH)},
      {"k1", n.k1, CRect(100 + CW, 20, 120 + CW, 20 + 2 * CH)},
      {"o2", n.o2, CRect(40, 20 + 2 * CH, 60, 20 + 3 * CH)},
      {"z", n.z, CRect(60, 20 + 2 * CH, 60 + CW, 20 + 3 * CH)},
      // the short level's closing reaches the common right edge
      {"k2", n.k2, CRect(60 + CW, 20 + 2 * CH, 120 + CW, 20 + 3 * CH)},
  };
}

TEST(LegacyLadLayoutByHand, NestedParallelLevels) {
  Measured m;
  const Sizes s(m);
  NestedNet n;
  CGraphicFactoryKop2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(n.start), m.info);
  ASSERT_TRUE(g);
  ASSERT_GE(s.R, 65);  // the contacts' rail decides (the start is 100 high)
  ExpectRects(*g, NestedRects(n, s));
  EXPECT_EQ(g->FindFigure(El(n.coil))->X(), 120 + s.CW);
  // one rail per row
  EXPECT_EQ(Rail(*g, n.start), 20 + s.R);
  EXPECT_EQ(Rail(*g, n.x), 20 + s.R);
  EXPECT_EQ(Rail(*g, n.coil), 20 + s.R);
  EXPECT_EQ(Rail(*g, n.y), 20 + s.CH + s.R);
  EXPECT_EQ(Rail(*g, n.z), 20 + 2 * s.CH + s.R);
  // the openings and closings of each row lie on its rail
  EXPECT_EQ(Rail(*g, n.o1), 20 + s.R);
  EXPECT_EQ(Rail(*g, n.n2), 20 + s.CH + s.R);
  EXPECT_EQ(Rail(*g, n.k2), 20 + 2 * s.CH + s.R);
  // no settings: no cuts
  EXPECT_TRUE(g->HorizontalCuts().empty());
  EXPECT_TRUE(g->VerticalCuts().empty());

  // o1: in from the start, down to o2, out to n1; k1: in from m1, down
  // to k2 (a closing below), out to the coil; k2: up to k1, in from z.
  const int r1 = 20 + s.R, r3 = 20 + 2 * s.CH + s.R;
  EXPECT_EQ(LinesOf(*g, n.o1, m.tools),
            (std::vector<std::string>{L(40, r1, 50, r1), L(50, r1, 50, 20 + 2 * s.CH), L(50, r1, 60, r1)}));
  EXPECT_EQ(LinesOf(*g, n.k1, m.tools),
            (std::vector<std::string>{L(100 + s.CW, r1, 110 + s.CW, r1), L(110 + s.CW, r1, 110 + s.CW, 20 + 2 * s.CH),
                                      L(110 + s.CW, r1, 120 + s.CW, r1)}));
  EXPECT_EQ(LinesOf(*g, n.k2, m.tools),
            (std::vector<std::string>{L(60 + s.CW, r3, 110 + s.CW, r3), L(110 + s.CW, 20 + 2 * s.CH, 110 + s.CW, r3)}));
  EXPECT_EQ(LinesOf(*g, n.o2, m.tools),
            (std::vector<std::string>{L(50, 20 + 2 * s.CH, 50, r3), L(50, r3, 60, r3)}));
}

TEST(LegacyLadLayoutByHand, CompactingKeepsTightLevelsAndLevelCutsFollowTheRows) {
  // Levels laid out one level height apart leave no gap to pull up: the
  // compaction keeps every rectangle; the level cuts lie 10 above the
  // lowest contact of each row that has a row below it.
  for (LONG settings : {LONG(zemKopMinSize), LONG(zemKopRasterY), LONG(zemKopMinSize | zemKopRasterY)}) {
    SCOPED_TRACE(settings);
    Measured m;
    m.control.graphicSettings = settings;
    const Sizes s(m);
    NestedNet n;
    CGraphicFactoryKop2 factory(&m.control);
    std::unique_ptr<pel::CGraphic> g = factory.Build(El(n.start), m.info);
    ASSERT_TRUE(g);
    ExpectRects(*g, NestedRects(n, s));
    // rows: x (depth 0), y (depth 1), z (depth 2, the last: no cut)
    const std::vector<int> cuts =
        (settings & zemKopRasterY) ? std::vector<int>{20 + s.CH - 10, 20 + 2 * s.CH - 10} : std::vector<int>{};
    EXPECT_EQ(g->HorizontalCuts(), cuts);
    EXPECT_TRUE(g->VerticalCuts().empty());
    // a second build starts afresh
    std::unique_ptr<pel::CGraphic> again = factory.Build(El(n.start), m.info);
    EXPECT_EQ(again->HorizontalCuts(), cuts);
  }
}

TEST(LegacyLadLayoutByHand, LevelDepthsCountTheRowsNestedInTheLevelAbove) {
  // start - o1 - a - k1 - coil
  //         o2 - n1 - x - m1 - k2      (a nested structure in the middle level)
  //              n2 - y - m2
  //         o3 - z - k3
  // Rows: a (depth 0), x (the middle level and the nested top level in
  // it, 1), y (nested below it, 2), z (3: one row for the middle level and
  // one for the row nested in it). A cut lies 10 above the bottom of each
  // row but the last.
  Measured m;
  m.control.graphicSettings = zemKopRasterY;
  const Sizes s(m);
  Net net;
  FakeElement* start = net.Make(zemKOPStartElement);
  FakeElement* o1 = net.Make(zemKOPOpenElement);
  FakeElement* o2 = net.Make(zemKOPOpenElement);
  FakeElement* o3 = net.Make(zemKOPOpenElement);
  FakeElement* n1 = net.Make(zemKOPOpenElement);
  FakeElement* n2 = net.Make(zemKOPOpenElement);
  FakeElement* a = net.Contact("E1.0");
  FakeElement* x = net.Contact("E2.0");
  FakeElement* y = net.Contact("E2.1");
  FakeElement* z = net.Contact("E3.0");
  FakeElement* k1 = net.Make(zemKOPCloseElement);
  FakeElement* k2 = net.Make(zemKOPCloseElement);
  FakeElement* k3 = net.Make(zemKOPCloseElement);
  FakeElement* m1 = net.Make(zemKOPCloseElement);
  FakeElement* m2 = net.Make(zemKOPCloseElement);
  FakeElement* coil = net.Coil("A4.0", "S");
  Net::Series({start, o1, a, k1, coil});
  Net::Series({o2, n1, x, m1, k2});
  Net::Series({n2, y, m2});
  Net::Series({o3, z, k3});
  Net::Stack({o1, o2, o3});
  Net::Stack({k1, k2, k3});
  Net::Stack({n1, n2});
  Net::Stack({m1, m2});
  CGraphicFactoryKop2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(start), m.info);
  ASSERT_TRUE(g);
  const int CW = s.CW, CH = s.CH;
  ExpectRects(*g, {
                      {"a", a, CRect(60, 20, 60 + CW, 20 + CH)},
                      {"x", x, CRect(80, 20 + CH, 80 + CW, 20 + 2 * CH)},
                      {"y", y, CRect(80, 20 + 2 * CH, 80 + CW, 20 + 3 * CH)},
                      {"z", z, CRect(60, 20 + 3 * CH, 60 + CW, 20 + 4 * CH)},
                      {"o2", o2, CRect(40, 20 + CH, 60, 20 + 3 * CH)},
                      {"k2", k2, CRect(100 + CW, 20 + CH, 120 + CW, 20 + 3 * CH)},
                  });
  EXPECT_EQ(g->HorizontalCuts(), (std::vector<int>{10 + CH, 10 + 2 * CH, 10 + 3 * CH}));
}

TEST(LegacyLadLayoutByHand, OpenBranchEndsWithItsArrowAndTheClosingReachesPastIt) {
  Measured m;
  const Sizes s(m);
  OpenBranchNet n;
  FakeElement *o1 = n.o1, *o2 = n.o2, *a = n.a, *b = n.b, *k1 = n.end1, *ob = n.end2, *coil = n.coil;
  CGraphicFactoryKop2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(n.start), m.info);
  ASSERT_TRUE(g);
  const int CW = s.CW, CH = s.CH;
  const int r1 = 20 + s.R, r2 = 20 + CH + s.R;
  ExpectRects(*g, {
                      {"o1", o1, CRect(40, 20, 60, 20 + CH)},
                      {"a", a, CRect(60, 20, 60 + CW, 20 + CH)},
                      // 20 right of the arrow's tip; no closing below: it keeps its 70
                      {"k1", k1, CRect(60 + CW, 20, 130 + CW, 90)},
                      {"o2", o2, CRect(40, 20 + CH, 60, 20 + 2 * CH)},
                      {"b", b, CRect(60, 20 + CH, 60 + CW, 20 + 2 * CH)},
                      // 50 x 70, its rail (top + 35) on the level's rail
                      {"ob", ob, CRect(60 + CW, r2 - 35, 110 + CW, r2 + 35)},
                      {"coil", coil, CRect(130 + CW, 20, 130 + CW + g->FindFigure(El(coil))->Width(), 20 + CH)},
                  });
  EXPECT_EQ(Rail(*g, ob), r2);
  EXPECT_EQ(Rail(*g, k1), r1);
  // the arrow: a line along the rail and two strokes to its tip
  EXPECT_EQ(LinesOf(*g, ob, m.tools),
            (std::vector<std::string>{L(60 + CW, r2, 110 + CW, r2), L(85 + CW, r2 - 25, 110 + CW, r2),
                                      L(85 + CW, r2 + 25, 110 + CW, r2)}));
  // the closing joins nothing below: in and out along the rail only
  EXPECT_EQ(LinesOf(*g, k1, m.tools),
            (std::vector<std::string>{L(60 + CW, r1, 120 + CW, r1), L(120 + CW, r1, 130 + CW, r1)}));
}

TEST(LegacyLadLayoutByHand, TopLevelEndingAtAnOpenBranchMovesRightOfTheLongerLevel) {
  // start - o1 - a - ob1 - coil over o2 - b1 - b2 - k2 (k2 below ob1)
  Measured m;
  const Sizes s(m);
  TwoLevels n(zemKOPOpenBranchElement, zemKOPCloseElement);
  FakeElement* a = n.net.Contact("E1.0");
  FakeElement* b1 = n.net.Contact("E2.0");
  FakeElement* b2 = n.net.Contact("E2.1");
  n.Link({a}, {b1, b2});
  FakeElement *o1 = n.o1, *o2 = n.o2, *ob1 = n.end1, *k2 = n.end2, *coil = n.coil;
  CGraphicFactoryKop2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(n.start), m.info);
  ASSERT_TRUE(g);
  const int CW = s.CW, CH = s.CH;
  const int r1 = 20 + s.R, r2 = 20 + CH + s.R;
  // the top level ends 20 right of k2: a moves right by 40 + CW and the
  // opening is widened by as much
  ExpectRects(*g, {
                      {"o1", o1, CRect(40, 20, 100 + CW, 20 + CH)},
                      {"a", a, CRect(100 + CW, 20, 100 + 2 * CW, 20 + CH)},
                      {"o2", o2, CRect(40, 20 + CH, 60, 20 + 2 * CH)},
                      {"b1", b1, CRect(60, 20 + CH, 60 + CW, 20 + 2 * CH)},
                      {"b2", b2, CRect(60 + CW, 20 + CH, 60 + 2 * CW, 20 + 2 * CH)},
                      {"k2", k2, CRect(60 + 2 * CW, 20 + CH, 80 + 2 * CW, 20 + 2 * CH)},
                  });
  EXPECT_EQ(g->FindFigure(El(ob1)), nullptr);  // no figure for the top level's open branch
  EXPECT_EQ(g->FindFigure(El(coil))->X(), 100 + 2 * CW);
  EXPECT_EQ(LinesOf(*g, o1, m.tools),
            (std::vector<std::string>{L(40, r1, 50, r1), L(50, r1, 50, 20 + CH), L(50, r1, 100 + CW, r1)}));
  EXPECT_EQ(LinesOf(*g, k2, m.tools),
            (std::vector<std::string>{L(60 + 2 * CW, r2, 70 + 2 * CW, r2), L(70 + 2 * CW, 20 + CH, 70 + 2 * CW, r2)}));
}

TEST(LegacyLadLayoutByHand, ComparatorFedByParallelLevels) {
  // start - o1 - a - k1 - cmp - coil over o2 - b - k2
  Measured m;
  const Sizes s(m);
  TwoLevels n(zemKOPCloseElement, zemKOPCloseElement);
  FakeElement* a = n.net.Contact("E1.0");
  FakeElement* b = n.net.Contact("E2.0");
  FakeElement* cmp = n.net.Comparator(zemKOPCompareElement);
  n.Link({a}, {b}, {cmp});
  FakeElement *k1 = n.end1, *k2 = n.end2, *coil = n.coil;
  CGraphicFactoryKop2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(n.start), m.info);
  ASSERT_TRUE(g);
  const int CW = s.CW, CH = s.CH, ow = s.ow, oh = s.oh;
  // comparator: inputs right aligned at +30, the first 73 below the top,
  // the second 31 below the first; the box as wide as "Cmp" or the
  // operator + 20, at least 80; 100 more than input and box together
  const int box = std::max(80, std::max(s.cw + 20, 3 * s.cw) + 20);
  const int cmpW = ow + box + 100;
  const int cmpH = 73 + oh + 31 + oh + 13;
  // placed after k1 with its rail (top + 35) on the main rail
  const int cx = 80 + CW, cy = 20 + s.R - 35;
  ExpectRects(*g, {
                      {"k1", k1, CRect(60 + CW, 20, 80 + CW, 20 + CH)},
                      {"k2", k2, CRect(60 + CW, 20 + CH, 80 + CW, 20 + 2 * CH)},
                      {"cmp", cmp, CRect(cx, cy, cx + cmpW, cy + cmpH)},
                      {"first input", cmp->first, CRect(cx + 30, cy + 73, cx + 30 + ow, cy + 73 + oh)},
                      {"second input", cmp->second,
                       CRect(cx + 30, cy + 73 + oh + 31, cx + 30 + ow, cy + 73 + oh + 31 + oh)},
                  });
  EXPECT_EQ(Rail(*g, cmp), 20 + s.R);
  EXPECT_EQ(g->FindFigure(El(coil))->X(), cx + cmpW);
  // the box starts at left + (extra left offset + width) / 2 + 20, the
  // extra offset being the input width - 60
  auto* f = dynamic_cast<CGrKopCmp*>(g->FindFigure(El(cmp)));
  ASSERT_TRUE(f);
  const int boxLeft = cx + (ow - 60 + cmpW) / 2 + 20;
  EXPECT_EQ(f->BoxRect(), CRect(boxLeft, cy + 10, boxLeft + box, cy + cmpH - 10));
  const int r = 20 + s.R;
  const int y1 = cy + 73 + s.lh / 2, y2 = cy + 73 + oh + 31 + s.lh / 2;
  EXPECT_EQ(LinesOf(*g, cmp, m.tools),
            (std::vector<std::string>{L(cx, r, boxLeft, r), L(boxLeft - 50, y1, boxLeft, y1),
                                      L(boxLeft - 50, y2, boxLeft, y2), L(boxLeft + box, r, cx + cmpW, r)}));
}

struct EndCase {
  const char* name;
  bool noExplicitTarget;
  bool expressionEmpty;
  bool connectedEmpty;
};

TEST(LegacyLadLayoutByHand, EndFiguresCoilOrPlainEnd) {
  const EndCase cases[] = {
      {"coil", false, false, false},
      {"coil of an empty expression counted as connected", false, true, true},
      {"coil of an empty expression left open", false, true, false},
      {"plain end", true, false, false},
      {"plain end of an empty expression left open", true, true, false},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    Measured m;
    m.control.condition->noExplicitTarget = c.noExplicitTarget;
    m.control.condition->expressionEmpty = c.expressionEmpty;
    m.control.condition->connectedEmptyKop = c.connectedEmpty;
    const Sizes s(m);
    Net net;
    FakeElement* start = net.Make(zemKOPStartElement);
    FakeElement* a = net.Contact("E1.0");
    FakeElement* coil = net.Coil("A4.0", "S");
    Net::Series({start, a, coil});
    CGraphicFactoryKop2 factory(&m.control);
    std::unique_ptr<pel::CGraphic> g = factory.Build(El(start), m.info);
    ASSERT_TRUE(g);
    const bool connected = !c.expressionEmpty || c.connectedEmpty;
    const int x = 40 + s.CW;
    if (c.noExplicitTarget) {
      // 80 x 100, rail top + 65, on the contact's rail
      const int r = 20 + s.R;
      EXPECT_EQ(g->FindFigure(El(coil))->GetRect(), CRect(x, r - 65, x + 80, r + 35));
      EXPECT_EQ(g->FindFigure(El(coil->operand)), nullptr);
      EXPECT_EQ(LinesOf(*g, coil, m.tools),
                (std::vector<std::string>{L(connected ? x : x + 50, r, x + 79, r), L(x + 79, r - 15, x + 79, r + 15)}));
      EXPECT_EQ(g->GetConnectionDistY(), r - 20 + 20);
      continue;
    }
    // the operator "S" is cw + 20 wide before it grows by 20
    const int w = std::max(std::max(100, s.ow), s.cw + 20 + 80) + 20;
    const int r = 20 + s.R;
    EXPECT_EQ(g->FindFigure(El(coil))->GetRect(), CRect(x, 20, x + w, 20 + s.CH));
    // the target centred on top; the operator centred on the rail
    EXPECT_EQ(g->FindFigure(El(coil->operand))->GetRect(),
              CRect(x + (w - s.ow) / 2, 20, x + (w - s.ow) / 2 + s.ow, 20 + s.oh));
    const int a2 = s.cw + 40;
    EXPECT_EQ(g->FindFigure(El(coil->oper))->GetRect(),
              CRect(x + w / 2 - a2 / 2, r - s.oh / 2, x + w / 2 - a2 / 2 + a2, r - s.oh / 2 + s.oh));
    const int p = x + w / 2 - a2 / 2 - 10, q = x + w / 2 + a2 / 2;
    std::vector<std::string> lines = LinesOf(*g, coil, m.tools);
    const std::vector<std::string> coilLines{L(connected ? x : x + 50, r, p - 10, r), L(q + 20, r, x + w, r),
                                             L(x + w, r - 25, x + w, r + 25)};
    ASSERT_GE(lines.size(), coilLines.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), coilLines);
    CRecordingDC dc;
    g->FindFigure(El(coil))->Draw(pel::CDrawInfo{&dc, CRect()}, m.tools);
    const std::string dump = dc.Dump();
    for (const std::string& shape :
         {"ellipse " + std::to_string(p - 10) + " " + std::to_string(r - 25) + " " + std::to_string(p + 10) + " " +
              std::to_string(r + 25),
          "ellipse " + std::to_string(q) + " " + std::to_string(r - 25) + " " + std::to_string(q + 20) + " " +
              std::to_string(r + 25),
          "rectangle " + std::to_string(p) + " " + std::to_string(r - 25) + " " + std::to_string(q + 10) + " " +
              std::to_string(r + 25)})
      EXPECT_NE(dump.find(shape), std::string::npos) << shape << "\n" << dump;
  }
}

TEST(LegacyLadLayoutByHand, RasterColumnsForContactAndComparator) {
  // start - a - cmp - coil with zemKopRasterX: the contact is 60 wider,
  // the comparator whole columns less the column it is shifted left after
  // a contact; cuts one column apart from 5 right of the start.
  Measured m;
  m.control.graphicSettings = zemKopRasterX;
  const Sizes s(m);
  Net net;
  FakeElement* start = net.Make(zemKOPStartElement);
  FakeElement* a = net.Contact("E1.0");
  FakeElement* cmp = net.Comparator(zemKOPCompareElement);
  FakeElement* coil = net.Coil("A4.0", "S");
  Net::Series({start, a, cmp, coil});
  CGraphicFactoryKop2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(start), m.info);
  ASSERT_TRUE(g);
  const int col = 5 * s.cw + 80;
  const int box = std::max(80, std::max(s.cw + 20, 3 * s.cw) + 20);
  const int columns = (s.ow + box + 100 + col - 1) / col;
  const int aW = std::max(100, s.ow) + 60;
  const int cmpW = columns * col - col;
  pel::CGraphicObj* fa = g->FindFigure(El(a));
  pel::CGraphicObj* fc = g->FindFigure(El(cmp));
  EXPECT_EQ(fa->X(), 40);
  EXPECT_EQ(fa->Width(), aW);
  EXPECT_EQ(fc->X(), 40 + aW);
  EXPECT_EQ(fc->Width(), cmpW);
  // the inputs sit 30 right of the comparator, moved by half the columns
  // beyond two, and left by the trim
  const int shift = columns > 2 ? (columns - 2) * col / 2 : 0;
  EXPECT_EQ(g->FindFigure(El(cmp->first))->X(), 40 + aW + 30 + shift - col);
  std::vector<int> cuts;
  const int coilX = 40 + aW + cmpW;
  for (int k = 0; k <= (coilX - 40) / col; ++k) cuts.push_back(40 + 5 + k * col);
  EXPECT_EQ(g->VerticalCuts(), cuts);
  EXPECT_EQ(g->FindFigure(El(coil))->X(), coilX);
}


struct TrimCase {
  const char* name;
  LONG leftType;            // 0: no left neighbour
  LONG beforeStackType;     // left of the uppermost opening (0: none)
  LONG rightType;           // 0: no right neighbour
  LONG afterStackType;      // right of the uppermost closing (0: none)
  bool comparator;
  int left, right;
};

TEST(LegacyLadLayoutByHand, RasterTrimsFromTheNeighbours) {
  const int column = 7;
  const TrimCase cases[] = {
      {"no neighbours", 0, 0, 0, 0, false, 0, 0},
      {"after an opening that follows a contact", zemKOPOpenElement, zemKOPContactElement, 0, 0, false, 10, 0},
      {"after an opening that follows a closing", zemKOPOpenElement, zemKOPCloseElement, 0, 0, false, 20, 0},
      {"after a lone opening", zemKOPOpenElement, 0, 0, 0, false, 0, 0},
      {"after a closing", zemKOPCloseElement, 0, 0, 0, false, 10, 0},
      {"contact after a contact", zemKOPContactElement, 0, 0, 0, false, 0, 0},
      {"comparator after a contact: one column", zemKOPContactElement, 0, 0, 0, true, column, 0},
      {"comparator after a negated contact", zemKOPNegContactElement, 0, 0, 0, true, column, 0},
      {"before a closing followed by an opening", 0, 0, zemKOPCloseElement, zemKOPOpenElement, false, 0, 20},
      {"before a closing followed by a contact", 0, 0, zemKOPCloseElement, zemKOPContactElement, false, 0, 10},
      {"before a closing at the end", 0, 0, zemKOPCloseElement, 0, false, 0, 0},
      {"before an opening", 0, 0, zemKOPOpenElement, 0, false, 0, 10},
      {"between a closing and an opening", zemKOPCloseElement, 0, zemKOPOpenElement, 0, true, 10, 10},
  };
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(c.name);
    Net net;
    FakeElement* e = net.Make(c.comparator ? zemKOPCompareElement : zemKOPContactElement);
    if (c.leftType) {
      // the left neighbour is the lower element of its stack below the uppermost one
      FakeElement* l = net.Make(c.leftType);
      Net::Series({l, e});
      if (c.leftType == zemKOPOpenElement) {
        FakeElement* top = net.Make(zemKOPOpenElement);
        Net::Stack({top, l});
        if (c.beforeStackType) Net::Series({net.Make(c.beforeStackType), top});
      }
    }
    if (c.rightType) {
      FakeElement* r = net.Make(c.rightType);
      Net::Series({e, r});
      if (c.rightType == zemKOPCloseElement) {
        FakeElement* top = net.Make(zemKOPCloseElement);
        Net::Stack({top, r});
        if (c.afterStackType) Net::Series({top, net.Make(c.afterStackType)});
      }
    }
    const RasterTrims t = KopRasterTrims(El(e), c.comparator, column);
    EXPECT_EQ(t.left, c.left);
    EXPECT_EQ(t.right, c.right);
  }
}

TEST(LegacyLadLayoutByHand, RasterTrimmedContactsInParallelLevels) {
  // start - o1 - a - k1 - coil over o2 - b1 - b2 - k2 with zemKopRasterX:
  // a is trimmed by 10 on both sides (an opening after the start, a
  // closing before the coil), b1 on its left, b2 on its right.
  Measured m;
  m.control.graphicSettings = zemKopRasterX;
  const Sizes s(m);
  ParallelNet n;
  CGraphicFactoryKop2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(n.start), m.info);
  ASSERT_TRUE(g);
  const int full = std::max(100, s.ow) + 60;
  struct Trimmed {
    const char* name;
    FakeElement* contact;
    int left, right;
  };
  for (const Trimmed& c : {Trimmed{"a", n.a, 10, 10}, Trimmed{"b1", n.b1, 10, 0}, Trimmed{"b2", n.b2, 0, 10}}) {
    SCOPED_TRACE(c.name);
    auto* f = dynamic_cast<CGrKopContact*>(g->FindFigure(El(c.contact)));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Width(), full - c.left - c.right);
    // the operand starts 30 right of the contact, less the left trim
    EXPECT_EQ(f->Operand()->X(), f->X() + 30 - c.left);
    // the symbol lies in the middle of the untrimmed figure
    const int mid = f->X() + (c.left + c.right + f->Width()) / 2 - c.left;
    const int r = f->GetRailY();
    const std::vector<std::string> lines = LinesOf(*g, c.contact, m.tools);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], L(f->X(), r, mid - 10, r));
    EXPECT_EQ(lines[1], L(mid + 10, r, f->Right(), r));
  }
  EXPECT_EQ(g->FindFigure(El(n.b1))->X(), 60);
  EXPECT_EQ(g->FindFigure(El(n.b2))->X(), 60 + full - 10);
}

TEST(LegacyLadLayoutByHand, WrappedOperandMakesItsContactTallerAndTheRailMovesDown) {
  // start - a - b - coil; a's operand wraps into three lines of five
  Measured m;
  const Sizes s(m);
  Net net;
  FakeElement* start = net.Make(zemKOPStartElement);
  FakeElement* a = net.Contact("ABCDEFGHIJKLM");
  FakeElement* b = net.Contact("E1.1");
  FakeElement* coil = net.Coil("A4.0", "S");
  Net::Series({start, a, b, coil});
  CGraphicFactoryKop2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(start), m.info);
  ASSERT_TRUE(g);
  const int tall = std::max(100, 3 * s.lh + 20 + 60);
  const int r = 20 + tall - 35;
  ExpectRects(*g, {
                      {"start", start, CRect(20, r - 65, 40, r + 35)},
                      {"a", a, CRect(40, 20, 40 + s.CW, 20 + tall)},
                      {"a's text", a->operand, CRect(50, 20, 50 + std::max(100, s.ow), 20 + tall - 60)},
                      {"b", b, CRect(40 + s.CW, r + 35 - s.CH, 40 + 2 * s.CW, r + 35)},
                      {"coil", coil, CRect(40 + 2 * s.CW, r + 35 - s.CH, 40 + 2 * s.CW + g->FindFigure(El(coil))->Width(), r + 35)},
                  });
  for (FakeElement* e : {start, a, b, coil}) EXPECT_EQ(Rail(*g, e), r);
}


TEST(LegacyLadLayoutByHand, DamagedNetworksWithLinksLeadingBackEndTheWalk) {
  // Links that lead back to an element already placed end the series
  // there: the build finishes, every element has one figure at most, and
  // the series before the damage keeps its place.
  struct DamageCase {
    const char* name;
    void (*damage)(ParallelNet&);
  };
  const DamageCase cases[] = {
      {"the lower level leads back into its own stack", [](ParallelNet& n) { n.b2->right = n.o1; }},
      {"the lower level leads back to the top level's contact", [](ParallelNet& n) { n.b2->right = n.a; }},
      {"a contact leads back to the start", [](ParallelNet& n) { n.a->right = n.start; }},
      {"a series runs in a circle", [](ParallelNet& n) {
         n.b2->right = n.b1;
         n.b1->left = n.b2;
       }},
  };
  for (const DamageCase& c : cases) {
    for (LONG settings : {LONG(0), LONG(zemKopMinSize | zemKopRasterY | zemKopRasterX)}) {
      SCOPED_TRACE(std::string(c.name) + " settings " + std::to_string(settings));
      Measured m;
      m.control.graphicSettings = settings;
      ParallelNet n;
      c.damage(n);
      CGraphicFactoryKop2 factory(&m.control);
      std::unique_ptr<pel::CGraphic> g = factory.Build(El(n.start), m.info);
      ASSERT_TRUE(g);
      for (const auto& e : n.net.all) {
        int figures = 0;
        for (const auto& f : g->Figures()) figures += tk::com::IsSameObject(f->Element(), El(e.Get())) ? 1 : 0;
        EXPECT_LE(figures, 1) << e->type_;
      }
      EXPECT_EQ(g->FindFigure(El(n.start))->X(), 20);
      EXPECT_EQ(g->FindFigure(El(n.o1))->X(), 40);
    }
  }
}


TEST(LegacyLadLayoutByHand, NestedStructureSharingItsClosingStackWithTheEnclosingOne) {
  // start - o1 - n1 - x - m1 - coil
  //              n2 - y - m2          (one closing stack m1, m2, k2 ends
  //         o2 - z ------- k2          both structures)
  // The nested top level ends outside (no figure for m1 there); the
  // enclosing top level then ends at m1, which all three levels share.
  Measured m;
  m.control.graphicSettings = zemKopRasterY;
  const Sizes s(m);
  Net net;
  FakeElement* start = net.Make(zemKOPStartElement);
  FakeElement* o1 = net.Make(zemKOPOpenElement);
  FakeElement* o2 = net.Make(zemKOPOpenElement);
  FakeElement* n1 = net.Make(zemKOPOpenElement);
  FakeElement* n2 = net.Make(zemKOPOpenElement);
  FakeElement* x = net.Contact("E1.0");
  FakeElement* y = net.Contact("E1.1");
  FakeElement* z = net.Contact("E1.2");
  FakeElement* m1 = net.Make(zemKOPCloseElement);
  FakeElement* m2 = net.Make(zemKOPCloseElement);
  FakeElement* k2 = net.Make(zemKOPCloseElement);
  FakeElement* coil = net.Coil("A4.0", "S");
  Net::Series({start, o1, n1, x, m1, coil});
  Net::Series({n2, y, m2});
  Net::Series({o2, z, k2});
  Net::Stack({o1, o2});
  Net::Stack({n1, n2});
  Net::Stack({m1, m2, k2});
  CGraphicFactoryKop2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(start), m.info);
  ASSERT_TRUE(g);
  const int CW = s.CW, CH = s.CH;
  ExpectRects(*g, {
                      {"o1", o1, CRect(40, 20, 60, 20 + 2 * CH)},
                      {"n1", n1, CRect(60, 20, 80, 20 + CH)},
                      {"x", x, CRect(80, 20, 80 + CW, 20 + CH)},
                      {"m1", m1, CRect(80 + CW, 20, 100 + CW, 20 + CH)},
                      {"n2", n2, CRect(60, 20 + CH, 80, 20 + 2 * CH)},
                      {"y", y, CRect(80, 20 + CH, 80 + CW, 20 + 2 * CH)},
                      {"m2", m2, CRect(80 + CW, 20 + CH, 100 + CW, 20 + 2 * CH)},
                      {"o2", o2, CRect(40, 20 + 2 * CH, 60, 20 + 3 * CH)},
                      {"z", z, CRect(60, 20 + 2 * CH, 60 + CW, 20 + 3 * CH)},
                      {"k2", k2, CRect(60 + CW, 20 + 2 * CH, 100 + CW, 20 + 3 * CH)},
                  });
  EXPECT_EQ(g->FindFigure(El(coil))->X(), 100 + CW);
  // m1 goes down through m2 to k2
  const int r1 = 20 + s.R;
  EXPECT_EQ(LinesOf(*g, m1, m.tools),
            (std::vector<std::string>{L(80 + CW, r1, 90 + CW, r1), L(90 + CW, r1, 90 + CW, 20 + CH),
                                      L(90 + CW, r1, 100 + CW, r1)}));
  EXPECT_EQ(g->HorizontalCuts(), (std::vector<int>{10 + CH, 10 + 2 * CH}));
}

TEST(LegacyLadLayoutByHand, LowerLevelsJoinAndGoOnBeforeTheMainClosing) {
  // start - o1 - a ----------- k1 - coil
  //         o2 - e - m2 - c - k2          (m2 closes o2's and o3's levels,
  //         o3 - d - m3                    then the middle level goes on)
  Measured m;
  m.control.graphicSettings = zemKopRasterY;
  const Sizes s(m);
  Net net;
  FakeElement* start = net.Make(zemKOPStartElement);
  FakeElement* o1 = net.Make(zemKOPOpenElement);
  FakeElement* o2 = net.Make(zemKOPOpenElement);
  FakeElement* o3 = net.Make(zemKOPOpenElement);
  FakeElement* a = net.Contact("E1.0");
  FakeElement* e = net.Contact("E2.0");
  FakeElement* c = net.Contact("E2.1");
  FakeElement* d = net.Contact("E3.0");
  FakeElement* m2 = net.Make(zemKOPCloseElement);
  FakeElement* m3 = net.Make(zemKOPCloseElement);
  FakeElement* k1 = net.Make(zemKOPCloseElement);
  FakeElement* k2 = net.Make(zemKOPCloseElement);
  FakeElement* coil = net.Coil("A4.0", "S");
  Net::Series({start, o1, a, k1, coil});
  Net::Series({o2, e, m2, c, k2});
  Net::Series({o3, d, m3});
  Net::Stack({o1, o2, o3});
  Net::Stack({m2, m3});
  Net::Stack({k1, k2});
  CGraphicFactoryKop2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(start), m.info);
  ASSERT_TRUE(g);
  const int CW = s.CW, CH = s.CH;
  ExpectRects(*g, {
                      {"o1", o1, CRect(40, 20, 60, 20 + CH)},
                      {"a", a, CRect(60, 20, 60 + CW, 20 + CH)},
                      {"k1", k1, CRect(60 + CW, 20, 100 + 2 * CW, 20 + CH)},
                      {"o2", o2, CRect(40, 20 + CH, 60, 20 + 2 * CH)},
                      {"e", e, CRect(60, 20 + CH, 60 + CW, 20 + 2 * CH)},
                      {"m2", m2, CRect(60 + CW, 20 + CH, 80 + CW, 20 + 2 * CH)},
                      {"c", c, CRect(80 + CW, 20 + CH, 80 + 2 * CW, 20 + 2 * CH)},
                      {"k2", k2, CRect(80 + 2 * CW, 20 + CH, 100 + 2 * CW, 20 + 2 * CH)},
                      {"o3", o3, CRect(40, 20 + 2 * CH, 60, 20 + 3 * CH)},
                      {"d", d, CRect(60, 20 + 2 * CH, 60 + CW, 20 + 3 * CH)},
                      {"m3", m3, CRect(60 + CW, 20 + 2 * CH, 80 + CW, 20 + 3 * CH)},
                  });
  EXPECT_EQ(g->FindFigure(El(coil))->X(), 100 + 2 * CW);
  const int r2 = 20 + CH + s.R, r3 = 20 + 2 * CH + s.R;
  EXPECT_EQ(LinesOf(*g, m2, m.tools),
            (std::vector<std::string>{L(60 + CW, r2, 70 + CW, r2), L(70 + CW, r2, 70 + CW, 20 + 2 * CH),
                                      L(70 + CW, r2, 80 + CW, r2)}));
  EXPECT_EQ(LinesOf(*g, m3, m.tools),
            (std::vector<std::string>{L(60 + CW, r3, 70 + CW, r3), L(70 + CW, 20 + 2 * CH, 70 + CW, r3)}));
  EXPECT_EQ(g->HorizontalCuts(), (std::vector<int>{10 + CH, 10 + 2 * CH}));
}

}  // namespace lad_layout_test
