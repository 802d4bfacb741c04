// The chart view on the largest reference chart (250 steps, 250
// transitions, four actions per step) as users wait for it: a full repaint
// of a screen's client area at 100 % and 25 %, a scroll by one line and a
// selection change. The view's core draws into a screen-sized image; the
// figures are laid out once, as the view does; the conditions are the
// layout render tests' stand-in frames (the condition controls draw their
// networks in their own module).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "bench/condition_server_main.h"
#include "graphics/figures/gr_obj.h"
#include "model/tq_view.h"
#include "platform/draw/targets.h"
#include "tests/graphics/lay_render_support.h"
#include "tests/reference/reference_charts.h"
#include "tests/views_chart_core/chart_window_double.h"
#include "views/chart_core/chart_view_core.h"

using namespace tk::reference;

namespace {

using layrender::ChartDoc;

ChartDoc& LargestChart() {
  static ChartDoc* const doc = [] {
    auto* d = new ChartDoc;
    BuildLargestChart(*d, kLargestSteps);
    return d;
  }();
  return *doc;
}

// A single-chain view of the largest chart in a 1280 x 960 client area.
struct ChartView {
  explicit ChartView(int zoom) : core(ITqView::kSingleChain, window) {
    window.client = CSize(1280, 960);
    window.ppcm = CSize(38, 38);
    CChartDrawing drawing;
    drawing.info = &info;
    drawing.setDrawRect = [this](const CRect& r) { info.SetDrawRect(r); };
    core.Attach(&LargestChart(), drawing, layrender::StandInFigures().GetConditions());
    core.RecalcLayout();
    core.ZoomTo(zoom);
  }
  void Paint() {
    screen.FillSolidRect(CRect(0, 0, 1280, 960), RGB(255, 255, 255));
    core.PrepareDC(screen);
    core.Draw(screen);
  }

  chartcore::CWindowDouble window;
  figtest::CTestDrawInfo info;
  CChartViewCore core;
  CImageDC screen{1280, 960};
};

void BM_ChartViewFullRepaint(benchmark::State& state) {
  SetActiveModelDoc(&LargestChart());
  ChartView view(static_cast<int>(state.range(0)));
  view.Paint();
  for (auto _ : state) {
    view.core.OnUpdate(kHintRepaint, nullptr);
    view.Paint();
  }
  state.counters["figures"] = static_cast<double>(view.core.GetDisplayed().GetCount());
  state.counters["builds"] = view.core.GetBuildCount();
  SetActiveModelDoc(nullptr);
}

void BM_ChartViewScrollStep(benchmark::State& state) {
  SetActiveModelDoc(&LargestChart());
  ChartView view(100);
  view.Paint();
  const int limit = view.window.total.cy - view.window.client.cy;
  for (auto _ : state) {
    CPoint pos = view.window.scroll;
    pos.y = pos.y + 96 > limit ? 0 : pos.y + 96;  // a line: a tenth of the page
    view.window.ScrollToPixels(pos);
    view.core.OnScrolled();
    view.Paint();
  }
  state.counters["builds"] = view.core.GetBuildCount();
  SetActiveModelDoc(nullptr);
}

void BM_ChartViewSelectionChange(benchmark::State& state) {
  SetActiveModelDoc(&LargestChart());
  ChartView view(100);
  view.Paint();
  CLObject* first = view.core.GetFirstFigure() ? view.core.GetFirstFigure()->GetModelObject() : nullptr;
  CGrObj* a = view.core.GetGrObjOf(first);
  if (a == nullptr) {
    state.SkipWithError("nothing was laid out");
    return;
  }
  view.core.SelectFigure(a, kSelectClick);
  view.core.OnKeyDown(0x28, 0);
  CGrObj* b = view.core.GetFocusFigure();
  bool toB = false;
  for (auto _ : state) {
    view.core.SelectFigure(toB ? b : a, kSelectClick);
    toB = !toB;
  }
  SetActiveModelDoc(nullptr);
}

}  // namespace

BENCHMARK(BM_ChartViewFullRepaint)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartViewScrollStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartViewSelectionChange)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return RunBenchmarksWithConditionServer(argc, argv); }
