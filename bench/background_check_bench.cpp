// The background check of the largest reference chart (250 steps, 250
// transitions, four actions per step, eight contacts per condition) with
// the compiler library on a temporary project: every step, transition and
// permanent instruction checked through the compiler front, once on the
// calling thread and once on the document's worker thread as the editor
// starts it after a change.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

#include "model/block.h"
#include "online/block_check.h"
#include "online/front/background_check.h"
#include "tests/reference/reference_charts.h"
#include "tests/reference/reference_project.h"

using namespace tk::reference;

namespace {

// Set by every run that ends in an error, so that the program fails (and
// the test run of the benchmark with it), not only prints the error.
bool g_failed = false;

void Fail(benchmark::State& state, const std::string& text) {
  g_failed = true;
  state.SkipWithError(text.c_str());
}

// The largest chart, built in a document on a compiler front of a
// temporary project; the chart's names stand in the library's tables.
class LargestChart {
 public:
  LargestChart() {
    if (!ServeConditionClasses(problem)) return;
    if (!project.IsOpen()) {
      problem = "no temporary project";
      return;
    }
    front = std::make_unique<CCompilerV3>(ModelLock(), project);
    if (!front->HasSession()) {
      problem = "no compile session on the temporary project";
      return;
    }
    doc = std::make_unique<CReferenceDoc>(front.get());
    project.SetChartBlock(doc->GetBlock());
    try {
      BuildReferenceChart(*FindReferenceChart(kLargestChart), *doc);
    } catch (const std::exception& e) {
      problem = e.what();
      return;
    }
    front->UpdateCompileInfo();
    ready = true;
  }
  ~LargestChart() {
    project.SetChartBlock(nullptr);
    doc.reset();  // the block goes before the front it was built on
    front.reset();
  }
  LargestChart(const LargestChart&) = delete;
  LargestChart& operator=(const LargestChart&) = delete;

  // Steps, transitions and permanent instructions of the chart.
  static constexpr int kElements = 500;

  CReferenceProject project;
  std::unique_ptr<CCompilerV3> front;
  std::unique_ptr<CReferenceDoc> doc;
  bool ready = false;
  std::string problem;
};

class CountingNotify : public ICheckNotify {
 public:
  void PostCheckDone() override { ++done; }
  void PostError(const tk::objbase::ErrorBox&) override { ++errors; }
  std::atomic<int> done{0};
  std::atomic<int> errors{0};
};

void BM_CheckLargestChartInline(benchmark::State& state) {
  LargestChart chart;
  if (!chart.ready) {
    Fail(state, chart.problem);
    return;
  }
  CBlockSyntaxCheck check(*chart.doc->GetBlock(), chart.front.get(), ModelLock());
  for (auto _ : state) {
    const bool ran = check.Run([] { return true; });
    if (!ran || check.Checked() != LargestChart::kElements) {
      Fail(state, "the check stopped after " + std::to_string(check.Checked()) + " elements");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * LargestChart::kElements);
}
BENCHMARK(BM_CheckLargestChartInline)->Unit(benchmark::kMillisecond);

void BM_CheckLargestChartOnTheWorker(benchmark::State& state) {
  LargestChart chart;
  if (!chart.ready) {
    Fail(state, chart.problem);
    return;
  }
  CountingNotify notify;
  CBackgroundCheck background;
  auto check = std::make_shared<CBlockSyntaxCheck>(*chart.doc->GetBlock(), chart.front.get(), ModelLock());
  int started = 0;
  for (auto _ : state) {
    background.StartWorker(check, &notify);
    ++started;
    background.Wait();
    if (notify.done.load() != started || check->Checked() != LargestChart::kElements) {
      Fail(state, "the worker's check did not run to its end");
      break;
    }
  }
  if (notify.errors.load() != 0) Fail(state, "the worker's check reported errors");
  state.SetItemsProcessed(state.iterations() * LargestChart::kElements);
}
BENCHMARK(BM_CheckLargestChartOnTheWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The condition server's settings go to a registry of the run's own.
  CTemporaryRegistry registry;
  if (!registry.IsReady()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return g_failed ? 1 : 0;
}
