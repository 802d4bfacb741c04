// The main of a benchmark program over the reference charts: their
// conditions need the condition server, whose settings go to a registry of
// the run's own.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "tests/reference/reference_project.h"

namespace tk::reference {

inline int RunBenchmarksWithConditionServer(int argc, char** argv) {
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
  return 0;
}

}  // namespace tk::reference
