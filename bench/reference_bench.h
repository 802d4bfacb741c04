// What the benchmarks on the reference charts share: a run that ends in an
// error fails the program (and the test run of the benchmark with it), not
// only prints the error; and the main program, which serves the condition
// server's classes with its settings in a registry of the run's own.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/reference/reference_project.h"

namespace reference_bench {

inline bool& Failed() {
  static bool failed = false;
  return failed;
}

inline void Fail(benchmark::State& state, const std::string& text) {
  Failed() = true;
  state.SkipWithError(text.c_str());
}

// Serves the condition server, then runs `run` (by default the benchmarks
// given on the command line); `run` answers false, with the problem
// printed, when the benchmarks could not run.
inline int RunReferenceBenchmarks(int argc, char** argv, const std::function<bool()>& run = {}) {
  tk::reference::CTemporaryRegistry registry;
  std::string problem;
  if (!registry.IsReady() || !tk::reference::ServeConditionClasses(problem)) {
    std::fprintf(stderr, "no condition server: %s\n", problem.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  if (!run) {
    benchmark::RunSpecifiedBenchmarks();
  } else if (!run()) {
    Failed() = true;
  }
  benchmark::Shutdown();
  return Failed() ? 1 : 0;
}

}  // namespace reference_bench
