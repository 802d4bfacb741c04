// Renders fixture chains through the chain view's layout with the chart
// figures to PNG, and paginated on A4 pages to PDF, in <build>/artifacts/
// for people to look at. Conditions are drawn by a stand-in (a framed box
// whose connection line meets the transition bar) until the condition
// figures are at hand here.
#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/figures.h"
#include "graphics/figures/gr_act_list.h"
#include "graphics/figures/gr_arrow.h"
#include "graphics/layout/chart_layout_figures.h"
#include "graphics/figures/layout_context.h"
#include "platform/draw/targets.h"
#include "tests/graphics/lay_support.h"

#ifndef TK_ARTIFACTS_DIR
#define TK_ARTIFACTS_DIR "artifacts"
#endif

namespace lay_render_test {

// The chart figures, with the action tables made from their lists.
class ChartFactory : public CChartFigureFactory {
 public:
  std::unique_ptr<IGrObj> CreateActListFigure(CActList* list, CLayoutContext* ctx, int x, int y, int,
                                              std::vector<IGrObj*>*) override {
    if (!list || list->GetCount() == 0) return nullptr;
    return std::make_unique<CGrActList>(list, nullptr, x, y, ctx->GetDrawInfo());
  }
};

// Stand-in of a condition figure: a frame 600 x 160, its line 80 below the top.
class ConditionStandIn : public CGrObj {
 public:
  ConditionStandIn(CKop* kop, int x, int y) : m_kop(kop) {
    m_left = x;
    m_top = y;
    m_width = 600;
    m_height = 160;
  }
  CLObject* GetModelObject() const override { return m_kop; }
  int GetFigureKind() const override { return kFigTransitionCondition; }
  void DrawContent(CDC* dc, CGrDrawInfo* info) override {
    dc->SelectObject(info->GetPen(0));
    dc->MoveTo(GetLeft() + 20, GetTop() + 20);
    dc->LineTo(GetRight() - 80, GetTop() + 20);
    dc->LineTo(GetRight() - 80, GetBottom() - 20);
    dc->LineTo(GetLeft() + 20, GetBottom() - 20);
    dc->LineTo(GetLeft() + 20, GetTop() + 20);
    dc->MoveTo(GetRight() - 80, GetTop() + 80);
    dc->LineTo(GetRight(), GetTop() + 80);
  }

 private:
  CKop* m_kop;
};

class PrintJob : public IGrPrintJob {
 public:
  bool HasChartView() const override { return true; }
  bool IsStartedByDocumentationTool() const override { return false; }
  CRect GetPrintedArea() const override { return area; }
  CRect GetPageClipRect(const void* page) const override { return static_cast<const CPrPage*>(page)->GetRect(); }
  int GetAbsolutePageOffset() const override { return 0; }
  BOOL GetPrintFlag() const override { return TRUE; }
  CRect area;
};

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

  CChartLayoutFigures Figures() {
    CChartLayoutFigures::Conditions c;
    c.create = [](CKop* kop, int x, int y, CGrObj*, CGrDrawInfo*) { return std::make_unique<ConditionStandIn>(kop, x, y); };
    c.lineY = [](const CGrObj& f) { return f.GetTop() + 80; };
    c.adjustWidth = [](CGrObj& f, int w) { f.SetSize(w, f.GetHeight()); };
    return CChartLayoutFigures(c);
  }

  void Render(const std::string& name, CGridFactory& b) {
    namespace fs = std::filesystem;
    fs::create_directories(TK_ARTIFACTS_DIR);
    const int margin = 100;
    const int width = b.GetTotalWidth() + 2 * margin, height = b.GetTotalHeight() + 2 * margin;
    info.SetDrawRect(CRect(-margin, -margin, width, height));
    const std::string png = std::string(TK_ARTIFACTS_DIR) + "/" + name + ".png";
    {
      CGrDisplayedList shown;
      b.PlaceObjects(shown, CRect(0, 0, b.GetTotalWidth() + 1, b.GetTotalHeight() + 1));
      CPngDC dc(png, width * 96 / 254 + 1, height * 96 / 254 + 1);
      figtest::MapChartUnits(dc);
      dc.SetWindowOrg(-margin, -margin);
      shown.DrawLayers(&dc, &info, nullptr, 0);
      shown.RemoveAll();
      ASSERT_TRUE(dc.Close());
    }
    EXPECT_GT(fs::file_size(png), 1000u);

    // A4 portrait with 10 mm margins: 1900 x 2770 units of layout per page.
    const std::string pdf = std::string(TK_ARTIFACTS_DIR) + "/" + name + "_a4.pdf";
    b.SetPageSize(1900, 2770);
    ASSERT_GE(b.GetPageCount(), 1);
    CPdfDC dc(pdf, 2100, 2970);
    ASSERT_TRUE(dc.IsOk());
    for (int page = 1; page <= b.GetPageCount(); ++page) {
      CGrDisplayedList shown;
      if (b.FillPage(shown, page) == 0) continue;
      ASSERT_GT(dc.StartPage(), 0);
      figtest::MapChartUnits(dc);
      const CPoint origin = b.GetPageOrigin(page);
      dc.SetWindowOrg(origin.x - margin, origin.y - margin);
      CGrPrintContext print;
      print.page = b.GetPage(page);
      info.SetDrawRect(b.GetPageRect(page));
      shown.DrawLayers(&dc, &info, &print, 0);
      shown.RemoveAll();
      dc.EndPage();
    }
    ASSERT_TRUE(dc.Close());
    EXPECT_GT(fs::file_size(pdf), 1000u);
  }

  ChartFactory chart;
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
    CChartLayoutFigures figures = Figures();
    PrintJob job;
    job.area = CRect(0, 0, 2244, 3272);  // 190 x 277 mm at 300 dpi
    figures.SetPrintJob(&job);
    CGridFactorySingleView b(&doc, nullptr);
    b.SetLayoutFigures(&figures);
    b.SetSettings({.layoutOrder = order});
    b.Build(0, 0, &info, FALSE);
    // Each condition's line meets its transition's bar.
    for (CGrObj* c : b.GetConditionFigures().List())
      EXPECT_EQ(c->GetTop() + 80, figures.TransitionBarY(*b.FindGrObj(c->GetModelObject()->GetOwnerNode())));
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
