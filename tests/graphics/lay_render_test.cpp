// Renders fixture chains through the chain view's layout with the chart
// figures to PNG, and paginated on A4 pages to PDF, in <build>/artifacts/
// for people to look at. Conditions are drawn by a stand-in (a framed box
// whose connection line meets the transition bar) until the condition
// figures are at hand here.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/graphics/lay_render_support.h"
#include "tests/graphics/lay_support.h"

#ifndef TK_ARTIFACTS_DIR
#define TK_ARTIFACTS_DIR "artifacts"
#endif

namespace lay_render_test {


class LayRender : public laytest::LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    doc.figures = &chart;
    measure = figtest::ChartRecorder();
    info.PushDC(measure.get());
  }
  void TearDown() override {
    info.PopDC();
    LayoutTest::TearDown();
  }

  void Render(const std::string& name, CGridFactory& b) {
    std::filesystem::create_directories(TK_ARTIFACTS_DIR);
    const std::string base = std::string(TK_ARTIFACTS_DIR) + "/" + name;
    ASSERT_TRUE(layrender::Render(b, info, base));
    EXPECT_GT(std::filesystem::file_size(base + ".png"), 1000u);
    EXPECT_GT(std::filesystem::file_size(base + "_a4.pdf"), 1000u);
  }

  CChartFigureFactory chart;
  std::unique_ptr<CRecordingDC> measure;
};

TEST_F(LayRender, ANestedBranchChainToPngAndA4Pdf) {
  // S1 T1 SB[ S2 AB[T2 | T3] AE S4 | S5 ] SE T4 S6 T5 S7 ... a long tail
  // that needs a second page.
  CNode* se = NestedBranches();
  CNode* tail = se->AppendSuccessor();
  T(tail)->SetNumber(4, FALSE);
  for (int i = 6; i < 14; ++i) {
    CStep* s = AddStep(tail, i);
    tail = AddTrans(s, i);
  }
  tail->AppendJump();
  for (int order : {1, 0}) {
    CChartLayoutFigures figures = layrender::StandInFigures();
    layrender::PrintJob job;
    figures.SetPrintJob(&job);
    CGridFactorySingleView b(&doc, nullptr);
    b.SetLayoutFigures(&figures);
    info.settings.layoutOrder = order;
    b.Build(0, 0, &info, FALSE);
    // Each condition's line meets its transition's bar.
    for (CGrObj* c : b.GetConditionFigures().List())
      EXPECT_EQ(c->GetTop() + layrender::ConditionStandIn::kLine, figures.TransitionBarY(*b.FindGrObj(c->GetModelObject()->GetOwnerNode())));
    Render(order ? "layout_chain_right_to_left" : "layout_chain_left_to_right", b);
    EXPECT_GE(b.GetPageCount(), 2);
    // Page references are arrows naming the neighbour pages.
    auto* arrow = dynamic_cast<CGrArrow*>(b.GetPage(1)->Figures().back());
    ASSERT_NE(arrow, nullptr);
    ASSERT_GT(b.GetPage(1)->below, 0);
    EXPECT_EQ(arrow->GetText(CGrArrow::kBelow), std::to_string(b.GetPage(1)->below));
  }
}

}  // namespace lay_render_test
