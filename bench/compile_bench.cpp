// A generating compile of a chart of n steps and n transitions besides the
// fixed heads, each step with actions, each transition with a condition, a
// supervision on every fifth step and an interlock on every seventh,
// through gc_com_compile_code in a temporary project: the largest chart
// (250) and one of 80 steps. And the editor's compile of a document (the
// check, then the generation, which stores the block) through the
// compiler front: the largest reference chart (250 steps, 250
// transitions, four actions per step, eight contacts per condition) and
// the growth series of its chain (25, 50, 100 and 250 steps).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/reference_bench.h"
#include "compiler/tkcomp.h"
#include "host/blkcomp/blkcomp.h"
#include "host/objbase/aut.h"
#include "host/objbase/objbase.h"
#include "tests/compiler/chart_builder.h"
#include "tests/compiler/chart_lists.h"
#include "tests/reference/reference_charts.h"
#include "tests/reference/reference_project.h"

namespace {

constexpr int kAutTypeSfc = 1138951;
constexpr int32_t kLargest = 250;

using reference_bench::Fail;

std::string Bit(const char* area, int n) { return std::string(area) + std::to_string(n / 8) + "." + std::to_string(n % 8); }

// The chart: S1 ... Sn with T1 ... Tn between them and a jump back to S1. Conditions of an input and a comparison; actions N, S, R, D and a
// counter; step names that no static of the sequencer has.
void BuildChart(tkcomp_test::Chart& chart, tkcomp_test::ChartLists& lists, int32_t steps) {
  std::vector<gc_chart_node*> column = chart.Linear(1, steps, true);
  for (gc_chart_node* n : column) {
    const int32_t k = n->number;
    if (n->kind == GC_NODE_STEP) {
      std::snprintf(n->name, sizeof n->name, "Step%d", k);
      n->actions = lists.Actions({{"N", Bit("A", k), ""},
                                  {"S1 S", Bit("M", 100 + k), ""},
                                  {"S0 R", Bit("M", 100 + k - 1), ""},
                                  {"D", Bit("A", 400 + k), "T#2S"},
                                  {"S1 CU", "Z" + std::to_string(k % 64), ""}});
      if (k % 5 == 0)
        n->supervision = lists.Statements({{"L", "Step" + std::to_string(k) + ".T"}, {"L", "T#10S"}, {">D", ""}});
      if (k % 7 == 0)
        n->interlock = lists.Statements({{"U", Bit("M", 800 + k)}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}});
    } else if (n->kind == GC_NODE_TRANSITION) {
      std::snprintf(n->name, sizeof n->name, "Trans%d", k);
      n->condition = lists.Statements({{"U", Bit("E", k)},
                                       {"=", "CRIT[0]"},
                                       {"L", "MW" + std::to_string(2 * k)},
                                       {"L", std::to_string(k)},
                                       {">I", ""},
                                       {"=", "CRIT[1]"},
                                       {"NOP", "1"},
                                       {"U", "CRIT[0]"},
                                       {"U", "CRIT[1]"}});
    }
  }
}

// A temporary project with the system functions a generating compile
// makes sure of, one function block and a compiler instance on it; all of
// it closed and removed by the destructor.
class Project {
 public:
  Project() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tkbench_compile_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    dir_ = pattern;
    if (AUTOpenProject((dir_ / "project.tkp").c_str(), AUT_OPEN_CREATE) != AUT_OK) return;
    project_open_ = true;
    HAUTOBJ project = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Demo", 0);
    program_ = AUTCreateWithName(AUT_TYPE_PROGRAM, project, "Program", 0);
    blocks_ = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, program_, "Blocks", 0);
    if (!blocks_) return;
    for (int n : {64, 52, 17, 18}) {
      char name[16], text[16];
      std::snprintf(name, sizeof name, "SFC%d", n);
      std::snprintf(text, sizeof text, "%05d", n);
      HAUTOBJ f = AUTCreateWithName(kAutTypeSfc, blocks_, name, 0);
      AUTSetStringAttribute(f, AUT_ATTR_NUMBER_TEXT, text);
      AUTSetShortAttribute(f, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(n));
    }
    block_ = AUTCreateWithName(AUT_TYPE_FB, blocks_, "FB1", 0);
    AUTSetShortAttribute(block_, AUT_ATTR_BLOCK_NUMBER, 1);
    gc_open_record r{};
    r.program = program_;
    r.container = blocks_;
    r.block = block_;
    r.fb_interface = 252;
    r.mnemonic_set = 'S';
    r.chart_source_version = 34;
    gc_open_result result{};
    if (gc_com_open(&r, &result) == 0 && result.handle > 0) handle_ = result.handle;
  }
  ~Project() {
    if (handle_ > 0) gc_com_close(handle_);
    if (project_open_) AUTCloseProject();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  Project(const Project&) = delete;
  Project& operator=(const Project&) = delete;

  int32_t handle() const { return handle_; }
  // The chart record names the instance's host objects, as the editor's does.
  void Bind(gc_chart_record& record) const {
    record.program = program_;
    record.container = blocks_;
    record.block = block_;
    record.change_bits = 0x01;
  }

 private:
  std::filesystem::path dir_;
  bool project_open_ = false;
  HAUTOBJ program_ = nullptr;
  HAUTOBJ blocks_ = nullptr;
  HAUTOBJ block_ = nullptr;
  int32_t handle_ = 0;
};

void BM_CompileChart(benchmark::State& state) {
  Project project;
  if (project.handle() <= 0) {
    Fail(state, "no compiler instance on the temporary project");
    return;
  }
  tkcomp_test::Chart chart;
  tkcomp_test::ChartLists lists;
  const auto steps = static_cast<int32_t>(state.range(0));
  BuildChart(chart, lists, steps);
  project.Bind(chart.Record());
  // One compile outside the timing: it must succeed, and the block has its
  // code from then on, as it has in the editor after the first compile.
  if (gc_com_compile_code(project.handle(), &chart.Record(), 1) & 2) {
    const gc_message* m = nullptr;
    const int32_t n = gc_res_get_err(project.handle(), &m);
    std::string text = "the chart does not compile:";
    for (int32_t i = 0; i < n && i < 8; ++i)
      text += " message " + std::to_string(m[i].number) + " at " + std::to_string(m[i].location) + "/" +
              std::to_string(m[i].element);
    Fail(state, text);
    return;
  }
  for (auto _ : state) {
    const int32_t result = gc_com_compile_code(project.handle(), &chart.Record(), 1);
    benchmark::DoNotOptimize(result);
    if (result & 2) {
      Fail(state, "a compile failed");
      break;
    }
  }
}
BENCHMARK(BM_CompileChart)->Arg(80)->Arg(kLargest)->Unit(benchmark::kMillisecond);

void CompileReferenceChart(benchmark::State& state, const tk::reference::CReferenceChart& chart) {
  tk::reference::CProjectChart built(chart);
  if (!built.IsReady()) {
    Fail(state, built.Problem());
    return;
  }
  // The first compile, outside the timing, gives the block its code, as it
  // has in the editor after the first compile.
  tk::reference::CChartCompile first = tk::reference::CompileChart(built.Front(), built.Block());
  if (first.check > 1 || first.generate > 1) {
    Fail(state, "the chart does not compile: " + std::to_string(first.generate));
    return;
  }
  for (auto _ : state) {
    const tk::reference::CChartCompile compiled = tk::reference::CompileChart(built.Front(), built.Block());
    if (compiled.check > 1 || compiled.generate > 1) {
      Fail(state, "a compile failed");
      break;
    }
  }
}

void BM_CompileLargestReferenceChart(benchmark::State& state) {
  CompileReferenceChart(state, *tk::reference::FindReferenceChart(tk::reference::kLargestChart));
}
BENCHMARK(BM_CompileLargestReferenceChart)->Unit(benchmark::kMillisecond);

void BM_CompileGrowth(benchmark::State& state) {
  CompileReferenceChart(state, *tk::reference::FindGrowthChart(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_CompileGrowth)->Arg(25)->Arg(50)->Arg(100)->Arg(250)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return reference_bench::RunReferenceBenchmarks(argc, argv); }
