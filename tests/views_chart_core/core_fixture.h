// A chart view's core over a fixture block, laid out with the chart's own
// figures and measured on the recording target, its window a double.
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

class CCoreTest : public laytest::LayoutTest {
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

  CChartFigureFactory chart;
  CEditDeleteCommands deletes;
  std::unique_ptr<CRecordingDC> measure;
  CWindowDouble window;
  std::unique_ptr<CChartViewCore> core;
};

}  // namespace chartcore
