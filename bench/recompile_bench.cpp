// Opening a block rebuilds its chart from the compiled code: the recompile
// of the largest reference chart (250 steps, 250 transitions, four actions
// per step, eight contacts per condition), compiled once into a temporary
// project and recompiled into a fresh document each round.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "model/block.h"
#include "model/net_iterator.h"
#include "online/recompile.h"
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

constexpr int kSteps = 250;

int StepCount(CBlock& block) {
  int count = 0;
  for (CNode* n : CNetIterator(&block, kFilterSteps, kModeColumnFirst, nullptr)) count += n ? 1 : 0;
  return count;
}

void BM_RecompileLargestChart(benchmark::State& state) {
  CProjectChart built(*FindReferenceChart(kLargestChart));
  if (!built.IsReady()) {
    Fail(state, built.Problem());
    return;
  }
  const CChartCompile compiled = CompileChart(built.Front(), built.Block());
  if (compiled.generate > 1) {
    Fail(state, "the chart did not compile: " + std::to_string(compiled.generate));
    return;
  }
  const CReferenceLink link = built.Doc().link;
  built.CloseFront();
  for (auto _ : state) {
    CReferenceDoc rebuilt;
    rebuilt.link = link;
    const DWORD result = RecompileChart(built.Project(), rebuilt);
    RecoMessage m;
    if (result > static_cast<DWORD>(kRecoDoneWithMessages) || NextRecompileMessage(1, &m) == 0) {
      Fail(state, "the recompile gave " + std::to_string(result));
      break;
    }
    const int steps = StepCount(*rebuilt.GetBlock());
    if (steps != kSteps) {
      Fail(state, "the recompile rebuilt " + std::to_string(steps) + " steps");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_RecompileLargestChart)->Unit(benchmark::kMillisecond);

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
