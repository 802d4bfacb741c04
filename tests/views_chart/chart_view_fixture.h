// The chart view in a window of the tests: a view of a kind over a
// reference chart's document, with the real condition control served, and
// the pictures of what it painted.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/block.h"
#include "platform/ui/testing/ui_testing.h"
#include "tests/graphics/lay_render_support.h"
#include "tests/reference/reference_charts.h"
#include "tests/ui/gui_test.h"
#include "tests/views_chart/png_support.h"
#include "tests/views_hosting/real_control.h"
#include "views/chart/tq_view.h"

namespace chart_view_test {

// The window's pixels once painted, and unlike `before` when given.
inline tk::ui::testing::Image PaintedPixels(const CWnd& wnd, const tk::ui::testing::Image* before = nullptr) {
  // A window just shown has no pixels until the server painted it: its
  // background is white, the corner black before.
  tk::ui::testing::Image pixels;
  EXPECT_TRUE(tk::ui::testing::PumpUntil([&] {
    pixels = tk::ui::testing::WindowPixels(wnd);
    return pixels.width > 0 && pixels.At(1, 1) != RGB(0, 0, 0) &&
           (before == nullptr || pixels.pixels != before->pixels);
  }));
  return pixels;
}

inline void SavePicture(const CWnd& wnd, const std::string& name,
                        const tk::ui::testing::Image* before = nullptr) {
  SaveArtifactPng(PaintedPixels(wnd, before), name);
}

class ChartView : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(serve.Serving());
    frame.MoveWindow(0, 0, 1000, 800);
  }
  void TearDown() override {
    if (!IsSkipped()) view.reset();
    SetActiveModelDoc(nullptr);
    doc.reset();
    WithFrame::TearDown();
  }
  void Open(const char* chart, int kind) {
    const tk::reference::CReferenceChart* reference = tk::reference::FindReferenceChart(chart);
    ASSERT_NE(reference, nullptr) << chart;
    tk::reference::BuildReferenceChart(*reference, *doc);
    SetActiveModelDoc(doc.get());
    MakeView(kind);
  }
  // The view of a kind over the document, updated for the first time.
  void MakeView(int kind) {
    view = tk::ui::MakeWnd<CTqView>(kind);
    ASSERT_TRUE(view->Create(&frame, CRect(0, 0, 980, 760), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    AttachTo(*view);
    view->onIdleText = [this](UINT id) { idleTexts.push_back(id); };
    view->OnInitialUpdate();
    Pump();
  }
  // The document with a drawing information of the tests.
  void AttachTo(CTqView& chart) {
    auto info = std::make_shared<figtest::CTestDrawInfo>();
    figtest::CTestDrawInfo* raw = info.get();
    CChartDrawing drawing;
    drawing.setDrawRect = [raw](const CRect& r) { raw->SetDrawRect(r); };
    chart.AttachDocument(doc.get(), info, drawing);
  }
  // The figures of nodes and conditions the view shows.
  std::vector<CGrObj*> Shown() {
    std::vector<CGrObj*> out;
    for (CGrObj* f : view->Core().GetBuilder()->GetFigures().List()) {
      const CLObject* o = f->GetModelObject();
      if (o != nullptr && (o->GetType() <= kTypeChainEnd || o->GetType() == kTypeCondition)) out.push_back(f);
    }
    return out;
  }

  hosting_support::CServeRealControl serve;
  std::unique_ptr<layrender::ChartDoc> doc = std::make_unique<layrender::ChartDoc>();
  tk::ui::WndPtr<CTqView> view;
  std::vector<UINT> idleTexts;
};

}  // namespace chart_view_test
