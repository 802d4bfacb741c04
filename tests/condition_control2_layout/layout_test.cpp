// LAD and FBD layout of the version-1/2 control: figure rectangles, rails
// and recorded drawing calls worked out from the layout rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "condition/control2/layout/fup_figures.h"
#include "condition/control2/layout/graphic_factory_kop.h"
#include "tests/condition_control2_layout/layout_test_support.h"

namespace layout_test {

using namespace pel2;
using namespace pel2::test;

pel::CGraphicObj* FigureOf(pel::CGraphic& g, FakeElement* e) { return g.FindFigure(El(e)); }
int Rail(pel::CGraphic& g, FakeElement* e) { return dynamic_cast<CGrKopObj*>(FigureOf(g, e))->GetRailY(); }

// start - contact - coil
struct SeriesNet {
  Net net;
  FakeElement* start = net.Make(zemKOPStartElement);
  FakeElement* c1 = net.Contact("E1.0");
  FakeElement* coil = net.Coil("A4.0", "S");
  SeriesNet() { Net::Series({start, c1, coil}); }
};

TEST(LegacyLadLayout, SeriesOfStartContactAndCoilSharesOneRail) {
  Measured m;
  SeriesNet n;
  CGraphicFactoryKop2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(n.start), m.info);
  ASSERT_TRUE(g);
  const int ow = 5 * m.cw + 20;                         // operand figure width
  const int oh = m.lh + 20;                             // operand figure height
  const int cw = std::max(100, ow) + 20;                // contact width
  const int ch = std::max(100, oh + 60);                // contact height
  const int tw = std::max(std::max(100, ow), (m.cw + 20) + 80) + 20;  // coil width from the operator "S" before it grows
  const int r = Rail(*g, n.start);
  EXPECT_EQ(Rail(*g, n.c1), r);
  EXPECT_EQ(Rail(*g, n.coil), r);
  pel::CGraphicObj* s = FigureOf(*g, n.start);
  pel::CGraphicObj* c = FigureOf(*g, n.c1);
  pel::CGraphicObj* t = FigureOf(*g, n.coil);
  EXPECT_EQ(s->Width(), 20);
  EXPECT_EQ(s->Height(), 100);
  EXPECT_EQ(c->X(), s->X() + 20);
  EXPECT_EQ(c->Width(), cw);
  EXPECT_EQ(c->Height(), ch);
  EXPECT_EQ(t->X(), c->Right());
  EXPECT_EQ(t->Width(), tw);
  // the contact's operand sits 10 right of the contact, as wide as it
  pel::CGraphicObj* op = FigureOf(*g, n.c1->operand);
  EXPECT_EQ(op->X(), c->X() + 10);
  EXPECT_EQ(op->Width(), std::max(100, ow));
  // the drawing starts 20 right of and below the origin
  EXPECT_EQ(g->GetBounds().left, 0);
  EXPECT_EQ(g->GetBounds().top, 0);
  EXPECT_EQ(g->GetConnectionDistY(), r - (g->GetBounds().top + 20) + 20);

  // the contact's drawing: two bars 20 apart around its middle, lines on the rail
  CRecordingDC dc;
  c->Draw(pel::CDrawInfo{&dc, CRect()}, m.tools);
  const int mid = c->X() + cw / 2;
  const std::string dump = dc.Dump();
  for (const std::string& line :
       {"line " + std::to_string(c->X()) + " " + std::to_string(r) + " " + std::to_string(mid - 10) + " " +
            std::to_string(r),
        "line " + std::to_string(mid + 10) + " " + std::to_string(r) + " " + std::to_string(c->Right()) + " " +
            std::to_string(r),
        "line " + std::to_string(mid - 10) + " " + std::to_string(r - 25) + " " + std::to_string(mid - 10) + " " +
            std::to_string(r + 25)})
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
}

TEST(LegacyLadLayout, TwoParallelBranchesEndAtOneRightEdge) {
  Measured m;
  ParallelNet n;
  FakeElement *start = n.start, *o1 = n.o1, *o2 = n.o2, *a = n.a, *b1 = n.b1, *b2 = n.b2, *k1 = n.end1,
              *k2 = n.end2, *coil = n.coil;
  CGraphicFactoryKop2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(start), m.info);
  ASSERT_TRUE(g);
  pel::CGraphicObj* fa = FigureOf(*g, a);
  pel::CGraphicObj* fb1 = FigureOf(*g, b1);
  pel::CGraphicObj* fb2 = FigureOf(*g, b2);
  pel::CGraphicObj* fk1 = FigureOf(*g, k1);
  pel::CGraphicObj* fk2 = FigureOf(*g, k2);
  pel::CGraphicObj* fo1 = FigureOf(*g, o1);
  pel::CGraphicObj* fo2 = FigureOf(*g, o2);
  ASSERT_TRUE(fa && fb1 && fb2 && fk1 && fk2 && fo1 && fo2);
  // both levels start right of their openings; the lower level is longer
  EXPECT_EQ(fa->X(), fo1->Right());
  EXPECT_EQ(fb1->X(), fo2->Right());
  EXPECT_EQ(fb2->X(), fb1->Right());
  // the closings end at one right edge (the longer level's closing)
  EXPECT_EQ(fk1->Right(), fk2->Right());
  EXPECT_EQ(fk2->X(), fb2->Right());
  // the upper closing reaches down to the lower closing
  EXPECT_EQ(fk1->Bottom(), fk2->Y());
  // the lower level lies one level height below the upper one
  EXPECT_EQ(fo2->Y(), fo1->Bottom());
  EXPECT_EQ(Rail(*g, a), Rail(*g, start));
  EXPECT_EQ(Rail(*g, b1) - Rail(*g, a), fo1->Height());
  EXPECT_EQ(FigureOf(*g, coil)->X(), fk1->Right());
}

TEST(LegacyLadLayout, RasterCutsOneColumnApart) {
  Measured m;
  m.control.graphicSettings = zemKopRasterX;
  SeriesNet n;
  CGraphicFactoryKop2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(n.start), m.info);
  ASSERT_TRUE(g);
  const int column = 5 * m.cw + 80;
  pel::CGraphicObj* s = FigureOf(*g, n.start);
  pel::CGraphicObj* t = FigureOf(*g, n.coil);
  std::vector<int> expected;
  for (int k = 0; k <= (t->X() - s->Right()) / column; ++k) expected.push_back(s->Right() + 5 + k * column);
  EXPECT_EQ(g->VerticalCuts(), expected);
  // the contact is 60 wider with the raster
  EXPECT_EQ(FigureOf(*g, n.c1)->Width(), std::max(100, 5 * m.cw + 20) + 60);
}

TEST(LegacyFbdLayout, AssignmentFedByOneInput) {
  Measured m;
  Net net;
  FakeElement* assign = net.Make(zemFUPAssignElement);
  assign->operand = net.Operand("A4.0", assign);
  assign->oper = net.Operand("=", assign);
  FakeElement* in = net.Make(zemFUPConnectElement);
  in->operand = net.Operand("E1.0", in);
  assign->inputs = tk::com::MakeComObject<FakeInputs>();
  assign->inputs->items = {in};
  CGraphicFactoryFup2 factory(&m.control);
  m.info.originX = -20;  // keep the build's own coordinates
  m.info.originY = 0;
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(assign), m.info);
  ASSERT_TRUE(g);
  pel::CGraphicObj* fa = FigureOf(*g, assign);
  pel::CGraphicObj* fi = FigureOf(*g, in);
  pel::CGraphicObj* fo = FigureOf(*g, in->operand);
  // the input's line ends where the assignment begins; the text ends 30 left of it
  EXPECT_EQ(fi->Right(), fa->X());
  EXPECT_EQ(fi->Width(), 30);
  EXPECT_EQ(fo->Right(), fa->X() - 30);
  EXPECT_EQ(fo->Width(), 5 * m.cw + 20);
  // the input line lies at the middle of its text's figure
  EXPECT_EQ(fi->Y() - fo->Y(), (m.lh + 20 - 30) / 2);
  EXPECT_EQ(fa->Width(), std::max(std::max(100, 5 * m.cw + 20 + 20), m.cw + 40) + 20);
}

TEST(LegacyFbdLayout, AndBoxWithThreeInputsSpansThemAll) {
  Measured m;
  Net net;
  FakeElement* assign = net.Make(zemFUPAssignElement);
  assign->operand = net.Operand("A4.0", assign);
  assign->oper = net.Operand("=", assign);
  FakeElement* out = net.Make(zemFUPConnectElement);
  FakeElement* box = net.Make(zemFUPAndElement);
  out->from = box;
  assign->inputs = tk::com::MakeComObject<FakeInputs>();
  assign->inputs->items = {out};
  box->inputs = tk::com::MakeComObject<FakeInputs>();
  std::vector<FakeElement*> ins;
  for (const char* t : {"E1.0", "E1.1", "E1.2"}) {
    FakeElement* i = net.Make(zemFUPConnectElement);
    i->operand = net.Operand(t, i);
    ins.push_back(i);
  }
  ins[1]->type_ = zemFUPNegConnectElement;
  box->inputs->items = ins;
  CGraphicFactoryFup2 factory(&m.control);
  std::unique_ptr<pel::CGraphic> g = factory.Build(El(assign), m.info);
  ASSERT_TRUE(g);
  pel::CGraphicObj* fb = FigureOf(*g, box);
  pel::CGraphicObj* f1 = FigureOf(*g, ins[0]);
  pel::CGraphicObj* f2 = FigureOf(*g, ins[1]);
  pel::CGraphicObj* f3 = FigureOf(*g, ins[2]);
  pel::CGraphicObj* fo3 = FigureOf(*g, ins[2]->operand);
  pel::CGraphicObj* fo2 = FigureOf(*g, ins[1]->operand);
  // the box's right edge is the output's left end; the inputs end at its left edge
  EXPECT_EQ(fb->Right(), FigureOf(*g, out)->X());
  for (auto* f : {f1, f2, f3}) EXPECT_EQ(f->Right(), fb->X());
  // the third input sits at the box's bottom, each earlier one 10 above the
  // text below it
  EXPECT_EQ(fo3->Bottom(), fb->Bottom());
  EXPECT_EQ(fo2->Bottom(), fo3->Y() - 10);
  EXPECT_LT(f1->Y(), f2->Y());
  EXPECT_LT(f2->Y(), f3->Y());
  // the box spans all three: its top is 10 above the first text
  EXPECT_EQ(fb->Y(), FigureOf(*g, ins[0]->operand)->Y() - 10);
  EXPECT_EQ(fb->Width(), std::max(100, 3 * m.cw + 20));
  // the negated input draws a circle of diameter 16 at its right end
  CRecordingDC dc;
  f2->Draw(pel::CDrawInfo{&dc, CRect()}, m.tools);
  const int mid = f2->Y() + f2->Height() / 2;
  const std::string circle = "ellipse " + std::to_string(f2->Right() - 16) + " " + std::to_string(mid - 8) + " " +
                             std::to_string(f2->Right()) + " " + std::to_string(mid + 8);
  EXPECT_NE(dc.Dump().find(circle), std::string::npos) << dc.Dump();
}

// The example networks as PNG pictures, for people to look at.
TEST(LegacyRender, ExampleNetworksToPng) {
  const std::filesystem::path dir = std::filesystem::path(TK_ARTIFACTS_DIR) / "condition_control2_layout";
  std::filesystem::create_directories(dir);
  auto render = [&](const std::string& name, pel::CGraphicFactory& factory, FakeElement* start, Measured& m) {
    std::unique_ptr<pel::CGraphic> g = factory.Build(El(start), m.info);
    ASSERT_TRUE(g);
    const CSize size = g->GetSize();
    const std::string path = (dir / (name + ".png")).string();
    CPngDC png(path, size.cx, size.cy);
    const CRect all(0, 0, size.cx, size.cy);
    png.FillSolidRect(&all, 0xFFFFFF);
    m.control.dc = &png;
    m.tools.Update(m.control);
    g->Draw(pel::CDrawInfo{&png, CRect(0, 0, size.cx, size.cy)}, m.tools);
    ASSERT_TRUE(png.Close());
    EXPECT_GT(std::filesystem::file_size(path), 0u);
  };
  auto lad = [&](const std::string& name, FakeElement* start) {
    Measured m;
    CGraphicFactoryKop2 f(&m.control);
    render(name, f, start, m);
  };
  auto fbd = [&](const std::string& name, FakeElement* assign) {
    Measured m;
    CGraphicFactoryFup2 f(&m.control);
    render(name, f, assign, m);
  };
  {
    SeriesNet n;
    lad("lad_series", n.start);
  }
  {
    ParallelNet n;
    lad("lad_parallel", n.start);
  }
  {
    NestedNet n;
    lad("lad_nested", n.start);
  }
  {
    OpenBranchNet n;
    lad("lad_open_branch", n.start);
  }
  {
    TwoLevels n(zemKOPCloseElement, zemKOPCloseElement);
    n.Link({n.net.Contact("E1.0")}, {n.net.Contact("E2.0", true)}, {n.net.Comparator(zemKOPCompareElement)});
    lad("lad_comparator_after_branches", n.start);
  }
  {
    FbdTree t;
    t.out->from = t.Box(zemFUPAndElement, {t.Input("E1.0"), t.Input("E1.1", true), t.Input("E1.2")});
    fbd("fbd_and_three_inputs", t.assign);
  }
  {
    FbdTree t;
    FakeElement* orBox = t.Box(zemFUPOrElement, {t.Input("E2.0"), t.Input("E2.1", true)});
    t.out->from = t.Box(zemFUPAndElement, {t.Input("E1.0"), t.Fed(orBox)});
    fbd("fbd_box_fed_by_box", t.assign);
  }
  {
    FbdTree t;
    t.out->from = t.net.Comparator(zemFUPCompareElement);
    fbd("fbd_comparator", t.assign);
  }
  {
    FbdTree t;
    t.assign->inputs->items = {t.Input("E1.0")};
    fbd("fbd_one_input", t.assign);
  }
  for (const bool fed : {false, true}) {
    FbdTree t;
    Measured m;
    m.control.condition->noExplicitTarget = true;
    if (fed)
      t.out->from = t.Box(zemFUPOrElement, {t.Input("E3.0"), t.Input("E3.1")});
    else
      t.assign->inputs->items = {t.Input("E1.0")};
    CGraphicFactoryFup2 f(&m.control);
    render(fed ? "fbd_plain_end_fed" : "fbd_plain_end_one_input", f, t.assign, m);
  }
}

}  // namespace layout_test
