// The background check of the largest reference chart (250 steps, 250
// transitions, four actions per step, eight contacts per condition) with
// the compiler library on a temporary project: every step, transition and
// permanent instruction checked through the compiler front, once on the
// calling thread and once on the document's worker thread as the editor
// starts it after a change.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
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

// Steps, transitions and permanent instructions of the largest chart.
constexpr int kElements = 500;

class CountingNotify : public ICheckNotify {
 public:
  void PostCheckDone() override { ++done; }
  void PostError(const tk::objbase::ErrorBox&) override { ++errors; }
  std::atomic<int> done{0};
  std::atomic<int> errors{0};
};

void BM_CheckLargestChartInline(benchmark::State& state) {
  CProjectChart chart(*FindReferenceChart(kLargestChart));
  if (!chart.IsReady()) {
    Fail(state, chart.Problem());
    return;
  }
  CBlockSyntaxCheck check(chart.Block(), &chart.Front(), ModelLock());
  for (auto _ : state) {
    const bool ran = check.Run([] { return true; });
    if (!ran || check.Checked() != kElements) {
      Fail(state, "the check stopped after " + std::to_string(check.Checked()) + " elements");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_CheckLargestChartInline)->Unit(benchmark::kMillisecond);

void BM_CheckLargestChartOnTheWorker(benchmark::State& state) {
  CProjectChart chart(*FindReferenceChart(kLargestChart));
  if (!chart.IsReady()) {
    Fail(state, chart.Problem());
    return;
  }
  CountingNotify notify;
  CBackgroundCheck background;
  auto check = std::make_shared<CBlockSyntaxCheck>(chart.Block(), &chart.Front(), ModelLock());
  int started = 0;
  for (auto _ : state) {
    background.StartWorker(check, &notify);
    ++started;
    background.Wait();
    if (notify.done.load() != started || check->Checked() != kElements) {
      Fail(state, "the worker's check did not run to its end");
      break;
    }
  }
  if (notify.errors.load() != 0) Fail(state, "the worker's check reported errors");
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_CheckLargestChartOnTheWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The condition server's settings go to a registry of the run's own.
  CTemporaryRegistry registry;
  std::string problem;
  if (!registry.IsReady() || !ServeConditionClasses(problem)) {
    std::fprintf(stderr, "no condition server: %s\n", problem.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return g_failed ? 1 : 0;
}
