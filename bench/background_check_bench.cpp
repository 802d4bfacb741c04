// The background check of the largest reference chart (250 steps, 250
// transitions, four actions per step, eight contacts per condition) with
// the compiler library on a temporary project: every step, transition and
// permanent instruction checked through the compiler front, once on the
// calling thread and once on the document's worker thread as the editor
// starts it after a change; and on the calling thread for the growth
// series of the chart's chain (25, 50, 100 and 250 steps).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/reference_bench.h"
#include "front/background_check.h"
#include "model/block.h"
#include "online/block_check.h"
#include "tests/reference/reference_charts.h"
#include "tests/reference/reference_project.h"

using namespace tk::reference;
using reference_bench::Fail;

namespace {

// Steps, transitions and permanent instructions of the largest chart.
constexpr int kElements = 500;

class CountingNotify : public ICheckNotify {
 public:
  void PostCheckDone() override { ++done; }
  void PostError(const tk::objbase::ErrorBox&) override { ++errors; }
  std::atomic<int> done{0};
  std::atomic<int> errors{0};
};

void CheckInline(benchmark::State& state, const CReferenceChart& reference, int elements) {
  CProjectChart chart(reference);
  if (!chart.IsReady()) {
    Fail(state, chart.Problem());
    return;
  }
  CBlockSyntaxCheck check(chart.Block(), &chart.Front(), ModelLock());
  for (auto _ : state) {
    const bool ran = check.Run([] { return true; });
    if (!ran || check.Checked() != elements) {
      Fail(state, "the check stopped after " + std::to_string(check.Checked()) + " elements");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * elements);
}

void BM_CheckLargestChartInline(benchmark::State& state) {
  CheckInline(state, *FindReferenceChart(kLargestChart), kElements);
}
BENCHMARK(BM_CheckLargestChartInline)->Unit(benchmark::kMillisecond);

// The growth series: the time per element stays the same when the check
// grows with the chart, no more.
void BM_CheckGrowth(benchmark::State& state) {
  const auto steps = static_cast<int>(state.range(0));
  CheckInline(state, *FindGrowthChart(steps), 2 * steps);
}
BENCHMARK(BM_CheckGrowth)->Arg(25)->Arg(50)->Arg(100)->Arg(250)->Unit(benchmark::kMillisecond);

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

int main(int argc, char** argv) { return reference_bench::RunReferenceBenchmarks(argc, argv); }
