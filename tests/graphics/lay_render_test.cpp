// Renders fixture chains through the chain view's layout with the chart
// figures to PNG, and paginated on A4 pages to PDF, in <build>/artifacts/
// for people to look at. Conditions are drawn by a stand-in (a framed box
// whose connection line meets the transition bar) until the condition
// figures are at hand here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "model/function_call.h"
#include "model/op_list.h"
#include "platform/draw/targets.h"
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
  // Actions beside steps of both paths and a transition name with descenders.
  CNode* s1 = Block()->GetChain(0)->GetHead();
  CNode* s2 = s1->m_succ->m_succ->m_succ;
  CNode* s5 = s1->m_succ->m_succ->m_right->m_succ;
  for (CNode* s : {s1, s2, s5})
    for (const char* operand : {"Motor_Ein", "Ventil_Auf", "Pumpe_Zwei"})
      S(s)->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "N", operand, ""), -1);
  T(s1->m_succ)->SetNameUnchecked("Temp. gut");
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
    // No action list covers a node of another column.
    for (CGrObj* list : b.GetActionFigures().List()) {
      if (list->GetFigureKind() != kFigActions) continue;
      for (CGrObj* f : b.GetNodeFigures().List()) {
        auto* node = dynamic_cast<CNode*>(f->GetModelObject());
        if (!node || !(node->IsStep() || node->IsTransition()) ||
            node == list->GetModelObject()->GetOwnerNode())
          continue;
        const bool meets = f->GetLeft() < list->GetRight() && list->GetLeft() < f->GetRight() &&
                           f->GetTop() < list->GetBottom() && list->GetTop() < f->GetBottom();
        EXPECT_FALSE(meets) << order << ": the actions of S"
                            << list->GetModelObject()->GetOwnerNode()->GetNumber() << " and "
                            << (node->IsStep() ? "S" : "T") << node->GetNumber();
      }
    }
    Render(order ? "layout_chain_right_to_left" : "layout_chain_left_to_right", b);
    EXPECT_GE(b.GetPageCount(), 2);
    // Page references are arrows naming the neighbour pages.
    auto* arrow = dynamic_cast<CGrArrow*>(b.GetPage(1)->Figures().back());
    ASSERT_NE(arrow, nullptr);
    ASSERT_GT(b.GetPage(1)->below, 0);
    EXPECT_EQ(arrow->GetText(CGrArrow::kBelow), std::to_string(b.GetPage(1)->below));
  }
}

// A repaint of a damaged area draws only the figures that may meet it: in
// that area it shows what a whole drawing shows, pixel for pixel, for areas
// across branches, names, action lists, conditions and jumps, at two zooms.
TEST_F(LayRender, ARepaintOfADamagedAreaShowsWhatTheWholeDrawingShowsThere) {
  CNode* se = NestedBranches();
  CNode* tail = se->AppendSuccessor();
  T(tail)->SetNumber(4, FALSE);
  for (int i = 6; i < 9; ++i) tail = AddTrans(AddStep(tail, i), i);
  tail->AppendJump();
  CNode* s1 = Block()->GetChain(0)->GetHead();
  for (const char* operand : {"Motor_Ein", "Ventil_Auf"})
    S(s1)->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "N", operand, ""), -1);
  CChartLayoutFigures figures = layrender::StandInFigures();
  CGridFactorySingleView b(&doc, nullptr);
  b.SetLayoutFigures(&figures);
  b.Build(0, 0, &info, FALSE);
  CGrDisplayedList shown;
  b.PlaceObjects(shown, CRect(0, 0, b.GetTotalWidth() + 1, b.GetTotalHeight() + 1));
  info.SetDrawRect(CRect(0, 0, b.GetTotalWidth(), b.GetTotalHeight()));
  for (const int zoom : {100, 40}) {
    const int width = static_cast<int>(1LL * b.GetTotalWidth() * 96 * zoom / 25400) + 1;
    const int height = static_cast<int>(1LL * b.GetTotalHeight() * 96 * zoom / 25400) + 1;
    CImageDC whole(width, height);
    figtest::MapChartUnits(whole, zoom);
    shown.DrawLayers(&whole, &info, nullptr, 0);
    whole.SetMapMode(MM_TEXT);  // pixels are read in pixels
    whole.SetWindowOrg(0, 0);
    whole.SetViewportOrg(0, 0);
    // Strips and squares in pixels, as damage comes: the top and left
    // edges, narrow columns through the chain, squares over its middle.
    const std::vector<CRect> damages{
        CRect(0, 0, width, 7),          CRect(0, 0, 9, height),
        CRect(width / 3, 0, width / 3 + 3, height), CRect(width / 2, 0, width / 2 + 2, height),
        CRect(width / 4, height / 4, width / 2, height / 2), CRect(width / 2, height / 3, width, height / 3 + 5),
        CRect(0, height - 20, width, height)};
    std::vector<CRect> sweep = damages;  // and thin strips across it all
    for (int i = 1; i < 12; ++i) {
      sweep.emplace_back(width * i / 12, 0, width * i / 12 + 2, height);
      sweep.emplace_back(0, height * i / 12, width, height * i / 12 + 2);
    }
    for (const CRect& damage : sweep) {
      // Outside the damage another colour: what is drawn there is not looked at.
      CImageDC part(width, height);
      part.FillSolidRect(CRect(0, 0, width, height), RGB(255, 0, 255));
      part.FillSolidRect(&damage, RGB(255, 255, 255));
      part.IntersectClipRect(&damage);
      figtest::MapChartUnits(part, zoom);
      CRect area;
      part.GetClipBox(&area);
      shown.DrawLayers(&part, &info, nullptr, 0, &area);
      part.SetMapMode(MM_TEXT);
      part.SetWindowOrg(0, 0);
      part.SetViewportOrg(0, 0);
      int differing = 0;
      for (int y = std::max(0, damage.top); y < std::min(height, damage.bottom); ++y)
        for (int x = std::max(0, damage.left); x < std::min(width, damage.right); ++x)
          differing += whole.GetPixel(x, y) != part.GetPixel(x, y) ? 1 : 0;
      EXPECT_EQ(differing, 0) << "zoom " << zoom << ", damage " << damage.left << "," << damage.top << " "
                              << damage.Width() << "x" << damage.Height();
    }
  }
  shown.RemoveAll();
}

TEST_F(LayRender, TheOverviewPanelAndAStepDetailInPrint) {
  // S1 T1 SB[ S2 AB[T2 | T3] AE S4 | S5 ] SE T4 END, a second chain, a
  // call in the pre-processing list, actions at S2.
  CNode* se = NestedBranches();
  CTransition* t4 = T(se->AppendSuccessor());
  t4->SetNumber(4, FALSE);
  t4->AppendChainEnd();
  CStep* s9 = nullptr;
  NewChain(&s9, 9);
  AddTrans(s9, 9)->AppendJump();
  auto call = std::make_unique<CFunctionCall>(doc.GetBlock());
  call->SetTextMember("FC10");
  doc.GetBlock()->GetPermanentList(TRUE)->Add(std::move(call));
  CStep* s2 = S(Block()->GetChain(0)->GetHead()->m_succ->m_succ->m_succ);
  ASSERT_EQ(s2->GetNumber(), 2);
  s2->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "S", "Motor_An", ""), -1);
  s2->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "R", "Ventil_3", ""), -1);

  CChartLayoutFigures figures = layrender::StandInFigures();
  layrender::PrintJob job;
  figures.SetPrintJob(&job);
  CGridPrintJob blockPrint;
  blockPrint.blockPrint = true;

  CGridFactoryOverView panel(&doc, nullptr, nullptr, true);
  panel.SetLayoutFigures(&figures);
  panel.SetPrintMode(true);
  panel.SetPrintJob(blockPrint);
  panel.Build(0, 0, &info, FALSE);
  ASSERT_NE(panel.GetPreListFigure(), nullptr);
  // The chains stand right of the pre-processing list, the post-processing
  // list below them.
  EXPECT_GE(panel.FindGrObj(Block()->GetChain(0)->GetHead())->GetLeft(), panel.GetPreListFigure()->GetRight());
  EXPECT_GT(panel.GetPostListFigure()->GetTop(), panel.FindGrObj(s2)->GetBottom());
  Render("layout_overview_panel", panel);

  info.showOperandList = TRUE;
  info.showCrossReferences = FALSE;
  CGridFactoryDetailView detail(&doc, nullptr);
  detail.SetLayoutFigures(&figures);
  detail.SetPrintMode(true);
  detail.SetPrintJob(blockPrint);
  detail.BuildAroundStep(0, 0, s2, &info, FALSE);
  ASSERT_EQ(detail.GetPrintTables().size(), 1u);
  // The labels print in 20 points (no view): each is a line of that font
  // high, and the step stands below the label above it.
  {
    CDCStateGuard keep(*measure);
    CFont font;
    font.CreatePointFont(200, "Arial", measure.get());
    measure->SelectObject(&font);
    const int line = measure->GetTextExtent("T1").cy;
    ASSERT_GT(line, 50);
    ASSERT_EQ(detail.GetLabels().size(), 2u);
    for (CGrObj* label : detail.GetLabels()) EXPECT_GE(label->GetHeight(), line);
    EXPECT_GE(detail.FindGrObj(s2)->GetTop(), detail.GetLabels().front()->GetBottom());
  }
  EXPECT_GE(detail.GetPrintTables()[0]->GetTop(), detail.FindGrObj(s2)->GetBottom() + 300);
  Render("layout_detail_print", detail);
}

}  // namespace lay_render_test
