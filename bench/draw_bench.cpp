// Drawing the largest reference chart (250 steps, 250 transitions, four
// actions per step) as users wait for it: the chain view laid out with the
// chart figures, every text measured on a screen-resolution context, with
// a growth series at 25, 50, 100 and 250 steps, and once more with nothing
// measured before (the first layout after the start); and the laid-out chart
// rendered to A4 PDF pages with its page references. The transition
// conditions are the layout render tests' stand-in frames: the condition
// controls lay their networks out in their own module.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/condition_server_main.h"
#include "platform/draw/text_measurements.h"
#include "tests/graphics/lay_render_support.h"
#include "tests/reference/reference_charts.h"

using namespace tk::reference;

namespace {

using layrender::ChartDoc;

// The largest chart's pattern with that many steps, built once for all runs
// and never destroyed.
ChartDoc& Chart(int steps) {
  static auto& charts = *new std::map<int, ChartDoc*>;
  ChartDoc*& doc = charts[steps];
  if (!doc) {
    doc = new ChartDoc;
    BuildLargestChart(*doc, steps);
  }
  return *doc;
}

// The chain view of a chart as the view builds it: the chart figures, the
// drawing information measuring on a context at 96 dpi in chart units.
struct ChainView {
  explicit ChainView(ChartDoc& d) : doc(d), figures(layrender::StandInFigures()), builder(&doc, nullptr) {
    figures.SetPrintJob(&job);
    builder.SetLayoutFigures(&figures);
    info.PushDC(measure.get());
  }
  ~ChainView() { info.PopDC(); }
  CRect Build() { return builder.Build(0, 0, &info, FALSE); }

  ChartDoc& doc;
  figtest::CTestDrawInfo info;
  std::unique_ptr<CRecordingDC> measure = figtest::ChartRecorder();
  layrender::PrintJob job;
  CChartLayoutFigures figures;
  CGridFactorySingleView builder;
};

void BM_LayoutChainViewMeasured(benchmark::State& state) {
  ChartDoc& doc = Chart(static_cast<int>(state.range(0)));
  SetActiveModelDoc(&doc);
  ChainView view(doc);
  for (auto _ : state) {
    const CRect r = view.Build();
    benchmark::DoNotOptimize(r);
    if (view.builder.GetFigures().GetCount() == 0) {
      state.SkipWithError("nothing was laid out");
      break;
    }
  }
  state.counters["figures"] = static_cast<double>(view.builder.GetFigures().GetCount());
  SetActiveModelDoc(nullptr);
}

// The same with nothing measured before: the first layout after the start.
void BM_LayoutChainViewFirstTime(benchmark::State& state) {
  ChartDoc& doc = Chart(kLargestSteps);
  SetActiveModelDoc(&doc);
  ChainView view(doc);
  for (auto _ : state) {
    state.PauseTiming();
    tk::draw::ForgetTextMeasurements();
    state.ResumeTiming();
    benchmark::DoNotOptimize(view.Build());
  }
  SetActiveModelDoc(nullptr);
}

void BM_RenderPdfPages(benchmark::State& state) {
  ChartDoc& doc = Chart(kLargestSteps);
  SetActiveModelDoc(&doc);
  ChainView view(doc);
  view.Build();
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tk_bench_draw_" + std::to_string(::getpid()) + ".pdf"))
          .string();
  for (auto _ : state) {
    if (!layrender::RenderPdf(view.builder, view.info, path)) {
      state.SkipWithError("the PDF file could not be written");
      break;
    }
  }
  state.counters["pages"] = view.builder.GetPageCount();
  std::error_code ec;
  std::filesystem::remove(path, ec);
  SetActiveModelDoc(nullptr);
}

}  // namespace

BENCHMARK(BM_LayoutChainViewMeasured)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(kLargestSteps)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutChainViewFirstTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPdfPages)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarksWithConditionServer(argc, argv); }
