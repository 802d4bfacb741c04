// Opening a compiled block. The recompile rebuilds the chart from the
// block's code into a document that has no compiler front yet, as the
// editor's document has none while it opens a block: the largest reference
// chart (250 steps, 250 transitions, four actions per step, eight contacts
// per condition) and the growth series of its chain (25, 50, 100 and 250
// steps), each compiled once into a temporary project and recompiled into a
// fresh document each round. The whole opening of the largest chart adds
// what the editor does after the recompile: the front made on the project,
// the chart's names defined in it, the compile check and the inline check
// of every element.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/reference_bench.h"
#include "model/block.h"
#include "model/net_iterator.h"
#include "model/step.h"
#include "model/transition.h"
#include "online/block_check.h"
#include "online/compile_records.h"
#include "online/kop_statements.h"
#include "online/recompile.h"
#include "tests/reference/reference_charts.h"
#include "tests/reference/reference_project.h"

using namespace tk::reference;
using reference_bench::Fail;

namespace {

int StepCount(CBlock& block) {
  int count = 0;
  for (CNode* n : CNetIterator(&block, kFilterSteps, kModeColumnFirst, nullptr)) count += n ? 1 : 0;
  return count;
}

// The chart compiled into a project of its own, its front closed so that
// the recompile can open the block.
class CCompiledChart {
 public:
  explicit CCompiledChart(const CReferenceChart& chart) : m_built(chart) {
    if (!m_built.IsReady()) {
      m_problem = m_built.Problem();
      return;
    }
    const CChartCompile compiled = CompileChart(m_built.Front(), m_built.Block());
    if (compiled.generate > 1) {
      m_problem = "the chart did not compile: " + std::to_string(compiled.generate);
      return;
    }
    m_link = m_built.Doc().link;
    m_built.CloseFront();
  }
  const std::string& Problem() const { return m_problem; }
  CReferenceProject& Project() { return m_built.Project(); }

  // A document without front, with the block's link, rebuilt from the code;
  // empty text when it came back complete.
  std::string Recompile(CReferenceDoc& rebuilt, int steps) {
    rebuilt.link = m_link;
    const DWORD result = RecompileChart(Project(), rebuilt);
    RecoMessage m;
    if (result > static_cast<DWORD>(kRecoDoneWithMessages) || NextRecompileMessage(1, &m) == 0)
      return "the recompile gave " + std::to_string(result);
    const int rebuiltSteps = StepCount(*rebuilt.GetBlock());
    if (rebuiltSteps != steps) return "the recompile rebuilt " + std::to_string(rebuiltSteps) + " steps";
    return {};
  }

 private:
  CProjectChart m_built;
  CReferenceLink m_link;
  std::string m_problem;
};

// The editor's opening after the recompile: the front, the names, the
// compile check and the inline check of every element. The front must
// outlive the document's block, whose names it holds.
std::string CheckOpened(CReferenceProject& project, CReferenceDoc& doc, std::unique_ptr<CCompilerV3>& front) {
  front = std::make_unique<CCompilerV3>(ModelLock(), project);
  if (!front->HasSession()) return "no compile session on the project";
  project.SetChartBlock(doc.GetBlock());
  doc.SetFront(front.get());
  std::lock_guard lock(ModelLock());
  for (CNode* node : CNetIterator(doc.GetBlock(), kFilterStepsAndTransitions, kModeColumnFirst, nullptr)) {
    if (node->IsStep())
      static_cast<CStep*>(node)->GetNameString().Parse(front.get(), nullptr);
    else if (node->IsTransition())
      static_cast<CTransition*>(node)->GetNameString().Parse(front.get(), nullptr);
  }
  CKopStatements conditions;
  CModelRecordSource source(*doc.GetBlock(), &conditions);
  const int32_t checked = front->Check(source);
  if (checked > 1) return "the compile check gave " + std::to_string(checked);
  CBlockSyntaxCheck check(*doc.GetBlock(), front.get(), ModelLock());
  if (!check.Run([] { return true; }) || check.Checked() != 2 * StepCount(*doc.GetBlock()))
    return "the inline check did not run to its end";
  return {};
}

// Each round opens the block into a fresh document: the recompile alone,
// or with `whole` all the editor does to open it.
void Open(benchmark::State& state, const CReferenceChart& chart, int steps, bool whole) {
  CCompiledChart compiled(chart);
  if (!compiled.Problem().empty()) {
    Fail(state, compiled.Problem());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto rebuilt = std::make_unique<CReferenceDoc>(CReferenceDoc::CWithoutFront{});
    std::unique_ptr<CCompilerV3> front;
    SetActiveModelDoc(rebuilt.get());
    state.ResumeTiming();
    std::string problem = compiled.Recompile(*rebuilt, steps);
    if (problem.empty() && whole) problem = CheckOpened(compiled.Project(), *rebuilt, front);
    state.PauseTiming();
    SetActiveModelDoc(nullptr);
    rebuilt.reset();
    front.reset();
    compiled.Project().SetChartBlock(nullptr);
    state.ResumeTiming();
    if (!problem.empty()) {
      Fail(state, problem);
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * steps);
}

void BM_RecompileLargestChart(benchmark::State& state) {
  Open(state, *FindReferenceChart(kLargestChart), 250, false);
}
BENCHMARK(BM_RecompileLargestChart)->Unit(benchmark::kMillisecond);

// The growth series: the time per step stays the same when the recompile
// grows with the chart, no more.
void BM_RecompileGrowth(benchmark::State& state) {
  const auto steps = static_cast<int>(state.range(0));
  Open(state, *FindGrowthChart(steps), steps, false);
}
BENCHMARK(BM_RecompileGrowth)->Arg(25)->Arg(50)->Arg(100)->Arg(250)->Unit(benchmark::kMillisecond);

void BM_OpenLargestChart(benchmark::State& state) {
  Open(state, *FindReferenceChart(kLargestChart), 250, true);
}
BENCHMARK(BM_OpenLargestChart)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return reference_bench::RunReferenceBenchmarks(argc, argv); }
