// The node figures and the framework's text fitting: heights by the
// neighbours, the initial step's inner border, the names wrapped with an
// ellipsis, selection and hit tests.
#include <gtest/gtest.h>

#include "platform/draw/targets.h"
#include "tests/runtime_visu/visu_fixture.h"

namespace visu_figures_test {

using namespace visu_test;
using qor::visu::CGraphicObj;

// A figure that only paints nothing: the base's text operations on their own.
class CTextFigure final : public CGraphicObj {
 public:
  CTextFigure() : CGraphicObj(nullptr, 0, 0) {}
  void Paint(CDC&, qor::visu::CDrawTools&) override {}
};

TEST(VisuFigures, TransitionHeightsFollowTheirNeighbours) {
  // Under a branch open with a neighbour, over a lone step: 180 + 60.
  auto branch = ScriptBlock(3, 2, [](ITqDocFactory* f) {
    f->LinkStepToTransition(1, 1);
    f->LinkStepToTransition(1, 2);
    f->LinkTransitionToStep(1, 2, tqLinkNormal);
    f->LinkTransitionToStep(2, 3, tqLinkNormal);
  });
  auto chart = Layout(branch.Get());
  ASSERT_TRUE(chart);
  std::vector<int> heights;
  for (const auto& f : chart->Figures())
    if (f->ElementType() == tqTransition) heights.push_back(f->Height());
  EXPECT_EQ(heights, (std::vector<int>{240, 240}));
  auto lone = Layout(LinearBlock(2).Get());
  EXPECT_EQ(lone->Figures()[1]->Height(), 300);
}

TEST(VisuFigures, WrappedNamesBreakAtMarksAndEndInAnEllipsis) {
  CRecordingDC dc;
  LOGFONT lf;
  lf.lfFaceName = "DejaVu Sans Mono";
  lf.lfHeight = -10;
  CFont font;
  font.CreateFontIndirect(&lf);
  dc.SelectObject(&font);
  const int w = dc.GetTextExtent("x").cx;
  const int line = dc.GetTextExtent("Xg").cy;
  CTextFigure fig;
  struct Case {
    const char* text;
    int chars, lines;
    const char* expected;
  };
  const Case cases[] = {
      {"short", 10, 1, "short"},
      {"alpha beta gamma", 10, 3, "alpha \r\nbeta gamma"},  // the blank stays, the blanks after it go
      {"a.b.c.d.e.fgh", 6, 3, "a.b.c.\r\nd.e.\r\nfgh"},
      {"ab   cd\r\nxy", 3, 3, "ab \r\ncd\r\nxy"},
      {"abcdefghijkl", 6, 3, "abcdef\r\nghijkl"},
      {"alpha beta gamma delta", 10, 1, "alpha b..."},  // three characters before the end of what fits
      {"alpha beta gamma delta", 10, 2, "alpha \r\nbeta ga..."},
      {"abcdefgh", 2, 0, "..."},  // never before the text's start
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    fig.WrapText(dc, text, CRect(0, 0, c.chars * w, c.lines * line), true);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(VisuFigures, InitialStepsHaveAnInnerBorder) {
  auto block = ScriptBlock(2, 1, [](ITqDocFactory* f) {
    f->ChangeStepAttributes(1, tqStepInitFlag, nullptr, 0, VARIANT_TRUE, nullptr, nullptr);
    f->LinkStepToTransition(1, 1);
    f->LinkTransitionToStep(1, 2, tqLinkNormal);
  });
  ComPtr<qor::visu::CTakroVisu> control = tk::com::MakeComObject<qor::visu::CTakroVisu>();
  control->putref_DisplayedBlock(block.Get());
  CRecordingDC dc;
  const CRect bounds(0, 0, 300, 300);
  control->Draw(&dc, &bounds);
  std::vector<CRect> boxes;
  for (const DrawRecord& r : dc.Records())
    if (r.op == "roundrect") boxes.emplace_back(r.args[0], r.args[1], r.args[2], r.args[3]);
  // The initial step: its box and the box deflated by 7; the other step its box only.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_TRUE(boxes[0].left < boxes[1].left && boxes[0].top < boxes[1].top &&
              boxes[1].right < boxes[0].right && boxes[1].bottom < boxes[0].bottom);
  EXPECT_EQ(boxes[2].Width(), boxes[0].Width());
  EXPECT_GT(boxes[2].top, boxes[0].bottom);
  control->putref_DisplayedBlock(nullptr);
}

TEST(VisuFigures, StepNumbersFitTheirPartOfTheBox) {
  auto block = ScriptBlock(2, 1, [](ITqDocFactory* f) {
    f->ChangeStepAttributes(1, tqStepInitFlag, nullptr, 0, VARIANT_TRUE, nullptr, nullptr);
    f->LinkStepToTransition(1, 1);
    f->LinkTransitionToStep(1, 2, tqLinkNormal);
  });
  ComPtr<qor::visu::CTakroVisu> control = tk::com::MakeComObject<qor::visu::CTakroVisu>();
  control->putref_DisplayedBlock(block.Get());
  for (const int zoom : {qor::visu::kStandardZoom, qor::visu::kMaxZoom}) {
    while (control->Zoom() < zoom) control->ChangeZoom(TqZoomIn);
    CRecordingDC dc;
    const CRect bounds(0, 0, 2000, 2000);
    control->Draw(&dc, &bounds);
    std::vector<long> heights;  // of the numbers' rectangles, in pixels
    for (const DrawRecord& r : dc.Records())
      if (r.op == "drawtext" && r.args[4] == (DT_CENTER | DT_SINGLELINE))
        heights.push_back(r.args[3] - r.args[1]);
    ASSERT_EQ(heights.size(), 2u);

    // The number's line in the bold font, mapped as the control maps.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(25400, 25400);
    dc.SetViewportExt(dc.GetDeviceCaps(LOGPIXELSX) * zoom, dc.GetDeviceCaps(LOGPIXELSY) * zoom);
    dc.SelectObject(control->Tools().Font(0));
    CRect line(0, 0, 0, 0);
    dc.DrawText("S2", &line, DT_CALCRECT | DT_SINGLELINE);
    CSize size(line.Width(), line.Height());
    dc.LPtoDP(&size);
    for (const long h : heights) EXPECT_GE(h, size.cy) << "zoom " << zoom;  // initial step too
  }
  control->putref_DisplayedBlock(nullptr);
}

TEST(VisuFigures, BranchesAreHitOnTheirBandsOnly) {
  auto chart = Layout(AlternativeBlock(2).Get());
  ASSERT_TRUE(chart);
  const CGraphicObj* open = chart->Figures()[1].get();
  ASSERT_EQ(open->ElementType(), tqAltBranchOpen);
  // The leftmost open: the vertical band around x + 200 and the bar's band around y + 30.
  EXPECT_EQ(chart->Hit(CPoint(open->X() + 10, open->Y() + 50)), open);
  EXPECT_EQ(chart->Hit(CPoint(open->X() + 390, open->Y() + 5)), open);
  EXPECT_TRUE(open->HitTest(CPoint(open->X() + 200, open->Y() + 1), nullptr));
  EXPECT_FALSE(open->HitTest(CPoint(open->X() + 200, open->Y() + 1), open));
}

}  // namespace visu_figures_test
