// Renders the fixture chain through the displayed list to PNG and SVG in
// <build>/artifacts/ for people to look at: one drawing in the editing
// colours (a selected step, a deleted transition, a selected branch) and one
// in online display.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/graphics/fig_chain.h"

#ifndef TK_ARTIFACTS_DIR
#define TK_ARTIFACTS_DIR "artifacts"
#endif

namespace fig_render_test {

class FigRender : public figtest::FigChainTest {
 protected:
  // `after` draws on top, as the view does after painting its list.
  void Render(const std::string& name, const std::function<void(CDC&)>& after = nullptr) {
    namespace fs = std::filesystem;
    fs::create_directories(TK_ARTIFACTS_DIR);
    const CRect extent = Extent();
    const int margin = 100;
    const int width = extent.right + 2 * margin;
    const int height = extent.bottom + 2 * margin;
    info.SetDrawRect(CRect(-margin, -margin, extent.right + margin, extent.bottom + margin));

    const std::string png = std::string(TK_ARTIFACTS_DIR) + "/" + name + ".png";
    {
      CPngDC dc(png, width * 96 / 254 + 1, height * 96 / 254 + 1);
      figtest::MapChartUnits(dc);
      dc.SetWindowOrg(-margin, -margin);
      list.DrawLayers(&dc, &info, nullptr, 0);
      if (after) after(dc);
      ASSERT_TRUE(dc.Close());
    }
    const std::string svg = std::string(TK_ARTIFACTS_DIR) + "/" + name + ".svg";
    {
      CSvgDC dc(svg, width, height);
      ASSERT_TRUE(dc.IsOk());
      dc.StartPage();
      figtest::MapChartUnits(dc);
      dc.SetWindowOrg(-margin, -margin);
      list.DrawLayers(&dc, &info, nullptr, 0);
      if (after) after(dc);
      dc.EndPage();
      ASSERT_TRUE(dc.Close());
    }
    EXPECT_GT(fs::file_size(png), 1000u);
    EXPECT_GT(fs::file_size(svg), 1000u);
  }

  figtest::CTestDrawInfo info;
  CGrDisplayedList list;
};

TEST_F(FigRender, TheFixtureChainInEditingColours) {
  auto measure = figtest::ChartRecorder();
  info.PushDC(measure.get());
  LayOut(info);
  info.PopDC();
  FigureOf(s2)->SetSelected(TRUE);
  FigureOf(simBegin)->SetSelected(TRUE);
  t4->SetDeleted(TRUE);
  Show(list);
  // A drop marker above S4 and one onto S6 that would have no effect, and
  // the focus frame of the selected step.
  CGrObj* above = FigureOf(s4);
  above->SetConnector(above->GetLeft() + 200, above->GetTop() + 5, TRUE, 2, nullptr, 1);
  CGrObj* onto = FigureOf(s6);
  onto->SetConnector(onto->GetLeft() + 200, onto->GetTop() + 90, TRUE, 0, nullptr, 1);
  Render("graphics_chain", [&](CDC& dc) {
    info.PushDC(&dc);
    above->DrawConnector(&dc, &info);
    onto->DrawConnector(&dc, &info);
    FigureOf(s2)->DrawSelectionFrame(&dc, &info);
    info.PopDC();
  });
}

TEST_F(FigRender, TheFixtureChainOnline) {
  auto measure = figtest::ChartRecorder();
  info.PushDC(measure.get());
  LayOut(info);
  info.PopDC();
  info.SetOnlineDisplay(TRUE);
  s1->SetOnlineState(1);
  s1->SetOnlineValue(1);
  s2->SetOnlineState(0);
  t1->SetOnlineState(1);
  t1->SetOnlineValue(1);
  altBegin->SetOnlineState(1);
  altBegin->SetOnlineValue(1);
  s5->SetSyncPoint(TRUE);
  s6->SetMarkActivate(TRUE);
  Show(list);
  Render("graphics_chain_online");
}

}  // namespace fig_render_test
