// A chart view's core on a fixture block laid out with the chart's own
// figures, measured on the recording target: opened by view kind and
// painted through a recording DC.
#pragma once

#include <memory>

#include "graphics/figures.h"
#include "tests/graphics/lay_render_support.h"
#include "tests/graphics/lay_support.h"
#include "tests/views_chart_core/chart_window_double.h"
#include "views/chart_core/chart_view_core.h"

namespace chartcore {

class CoreTest : public laytest::LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    doc.figures = &chart;
    measure = figtest::ChartRecorder();
    info.PushDC(measure.get());
  }
  void TearDown() override {
    core.reset();
    info.PopDC();
    doc.figures = nullptr;
    LayoutTest::TearDown();
  }
  // A core of the view kind on the fixture document, built.
  void OpenCore(int kind, IChartWindow& window, int pane = kPaneMain) {
    core = std::make_unique<CChartViewCore>(kind, window, pane);
    CChartDrawing drawing;
    drawing.info = &info;
    drawing.setDrawRect = [this](const CRect& r) { info.SetDrawRect(r); };
    core->Attach(&doc, drawing, layrender::StandInFigures().GetConditions());
    core->RecalcLayout();
  }
  void Paint() {
    CRecordingDC dc;
    core->PrepareDC(dc);
    core->Draw(dc);
  }
  CLObject* Focus() { return core->Selection().GetCurrentObject(); }

  CChartFigureFactory chart;
  std::unique_ptr<CRecordingDC> measure;
  std::unique_ptr<CChartViewCore> core;
};

}  // namespace chartcore
