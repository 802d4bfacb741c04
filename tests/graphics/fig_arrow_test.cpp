// Page references: page numbers run on over the views of a print job, the
// arrows point outwards or inwards, and pages without a neighbour get no
// arrow on that side.
#include <gtest/gtest.h>

#include "graphics/figures/gr_arrow.h"
#include "tests/graphics/fig_support.h"

namespace fig_arrow_test {

class CJob : public IGrPrintJob {
 public:
  bool HasChartView() const override { return view; }
  bool IsStartedByDocumentationTool() const override { return documentation; }
  CRect GetPrintedArea() const override { return area; }
  CRect GetPageClipRect(const void*) const override { return CRect(0, 0, 1000, 1000); }
  int GetAbsolutePageOffset() const override { return offset; }
  BOOL GetPrintFlag() const override { return FALSE; }
  bool view = true;
  bool documentation = false;
  CRect area{100, 100, 500, 700};
  int offset = 0;
};

TEST(FigArrow, NumbersRunOnOverTheJob) {
  CJob job;
  job.offset = 5;
  CGrArrow arrow(nullptr, &job, {0, 3, 1, 2});
  EXPECT_EQ(arrow.GetText(CGrArrow::kRight), "7");
  EXPECT_EQ(arrow.GetText(CGrArrow::kBelow), "8");
  EXPECT_EQ(arrow.GetLayer(), 6);
  EXPECT_EQ(arrow.GetSize(), CSize(400, 50));
  EXPECT_FALSE(arrow.HitTest(10, 10, TRUE));
  const auto shapes = arrow.Shapes(CRect(0, 0, 1000, 2000), 10, 20, false, false, 0);
  ASSERT_EQ(shapes.size(), 3u);  // no page above
  EXPECT_EQ(shapes[2].text, "7 ");  // a single digit gets a blank after it on the right
  EXPECT_EQ(shapes[1].text, " 6");  // and before it on the left
}

TEST(FigArrow, OutwardAndInwardGeometry) {
  CJob job;
  CGrArrow arrow(nullptr, &job, {12, 12, 4, 4});
  const CRect area(0, 0, 1000, 2000);
  const double cw = 10, ch = 20;
  struct Case {
    bool inward;
    int side;  // index into the shapes: above, below, left, right
    std::array<POINT, 3> triangle;
    CRect text;
  };
  // hw = 2.5 * 10 / 2 = 12.5; c for " 4" on the left = 2 * cw; for "4" on the right 1.5 * cw.
  const Case cases[] = {
      {false, 0, {{{500, -30}, {487, 0}, {512, 0}}}, CRect(0, -20, 1000, 2000)},
      {true, 0, {{{500, 0}, {487, 30}, {512, 30}}}, CRect(0, 10, 1000, 2000)},
      {false, 1, {{{500, 2030}, {487, 2000}, {512, 2000}}}, CRect(0, 0, 1000, 2020)},
      {true, 1, {{{500, 2000}, {487, 1970}, {512, 1970}}}, CRect(0, 0, 1000, 1990)},
      {false, 2, {{{-20, 1000}, {0, 970}, {0, 1030}}}, CRect(-10, 0, 1000, 2000)},
      {true, 2, {{{0, 1000}, {20, 970}, {20, 1030}}}, CRect(10, 0, 1000, 2000)},
      {false, 3, {{{1015, 1000}, {1000, 970}, {1000, 1030}}}, CRect(0, 0, 1010, 2000)},
      {true, 3, {{{1000, 1000}, {985, 970}, {985, 1030}}}, CRect(0, 0, 995, 2000)},
  };
  for (const auto& c : cases) {
    const auto shapes = arrow.Shapes(area, cw, ch, c.inward, false, 0);
    ASSERT_EQ(shapes.size(), 4u);
    const auto& s = shapes[static_cast<std::size_t>(c.side)];
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(s.triangle[i].x, c.triangle[i].x) << c.inward << " side " << c.side << " point " << i;
      EXPECT_EQ(s.triangle[i].y, c.triangle[i].y) << c.inward << " side " << c.side << " point " << i;
    }
    EXPECT_EQ(s.textRect, c.text) << c.inward << " side " << c.side;
  }
  // Printing moves the top text down by the font's descent.
  EXPECT_EQ(arrow.Shapes(area, cw, ch, false, true, 4)[0].textRect.top, -16);
}

TEST(FigArrow, DrawsOneGreyTriangleANeighbourAndNothingWithoutAJob) {
  for (bool view : {true, false}) {
    CJob job;
    job.view = view;
    CGrArrow arrow(nullptr, &job, {1, 0, 0, 2});
    figtest::CTestDrawInfo info;
    auto dc = figtest::ChartRecorder();
    arrow.DrawContent(dc.get(), &info);
    // Each triangle is one grey polygon without an outline (a path, also on
    // paper), never a region filled row by row.
    int triangles = 0, regions = 0, texts = 0;
    std::vector<long> brush, pen;
    for (const DrawRecord& r : dc->Records()) {
      if (r.op == "brush") brush = r.args;
      if (r.op == "pen") pen = r.args;
      if (r.op == "polygon") {
        ++triangles;
        EXPECT_EQ(r.args.size(), 7u);  // fill mode, three points
        ASSERT_EQ(brush.size(), 3u);
        EXPECT_EQ(brush[1], static_cast<long>(RGB(192, 192, 192)));
        ASSERT_FALSE(pen.empty());
        EXPECT_EQ(pen[0], PS_NULL);
      }
      regions += r.op == "fillrgn";
      texts += r.op == "drawtext";
    }
    EXPECT_EQ(triangles, 2);
    EXPECT_EQ(regions, 0);
    EXPECT_EQ(texts, 2);
  }
  CGrArrow orphan(nullptr, nullptr, {1, 1, 1, 1});
  figtest::CTestDrawInfo info;
  auto dc = figtest::ChartRecorder();
  orphan.DrawContent(dc.get(), &info);
  EXPECT_TRUE(dc->Records().empty());
}

}  // namespace fig_arrow_test
