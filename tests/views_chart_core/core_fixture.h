// A chart view's core over a fixture block, laid out with the chart's own
// figures and measured on the recording target, its window a double:
// opened by view kind and painted through a recording DC.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "edit/commands/cmd_delete.h"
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
    doc.deleteCommands = &deletes;
    measure = figtest::ChartRecorder();
    info.PushDC(measure.get());
  }
  void TearDown() override {
    core.reset();
    CChartViewCore::SetEditingMode(kEditingDirect);
    info.PopDC();
    doc.figures = nullptr;
    doc.deleteCommands = nullptr;
    LayoutTest::TearDown();
  }
  // A core of the view kind on the fixture document, built; `drawing` may
  // carry hooks of the case (its info and draw rectangle are the fixture's).
  void OpenCore(int kind, IChartWindow& on, int pane = kPaneMain, CChartDrawing drawing = {}) {
    core = std::make_unique<CChartViewCore>(kind, on, pane);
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
  CEditDeleteCommands deletes;
  std::unique_ptr<CRecordingDC> measure;
  CWindowDouble window;
  std::unique_ptr<CChartViewCore> core;
};

}  // namespace chartcore
