// The paste of a 50-step fragment on the compiler front of a temporary
// project: steps 101 to 150 of a 200-step chain (the largest reference
// chart's chain: four actions per step, eight contacts per condition) with
// their transitions, copied as the editor copies them and pasted behind the
// chain's last transition, where every pasted name and number is taken and
// changes. The chart then has the largest chart's 250 steps. Each round
// builds the paste from the clipboard and does it; the undo is not timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/reference_bench.h"
#include "edit/clipboard/clip_paste.h"
#include "edit/commands/cmd_delete.h"
#include "edit/commands/tq_command.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/net_iterator.h"
#include "tests/edit/paste_support.h"
#include "tests/reference/reference_charts.h"
#include "tests/reference/reference_project.h"

using namespace tk::reference;
using reference_bench::Fail;

namespace {

// A chart document with the editor's delete commands and clipboard.
class CPasteBenchDoc : public CReferenceDoc, public IDocNeighbours, public IDocChartXml, public IDocNotices {
 public:
  explicit CPasteBenchDoc(CCompiler* front) : CReferenceDoc(front) {
    ServicesToFill().neighbours = this;
    ServicesToFill().chartXml = this;
    ServicesToFill().notices = this;
  }
  ~CPasteBenchDoc() override {
    ServicesToFill().neighbours = nullptr;
    ServicesToFill().chartXml = nullptr;
    ServicesToFill().notices = nullptr;
    if (GetActiveModelDoc() == this) SetActiveModelDoc(nullptr);
  }
  IDeleteCommands* GetDeleteCommands() override { return &deletes; }
  std::unique_ptr<IClipboardObj> NewClipboardObj() override { return NewEditClipboardObj(&store); }
  std::unique_ptr<IExtendStructure> NewExtendStructure(std::vector<CLObject*>& created,
                                                       CTqNameTable& names) override {
    return NewEditExtendStructure(created, names, this);
  }
  void ShowMessageBox(const std::string& text) override { messages.push_back(text); }

  CEditDeleteCommands deletes;
  paste_support::CStoreDouble store;
  std::vector<std::string> messages;
};

int StepCount(CBlock& block) {
  int count = 0;
  for (CNode* n : CNetIterator(&block, kFilterSteps, kModeColumnFirst, nullptr)) count += n ? 1 : 0;
  return count;
}

void BM_PasteFiftyStepFragment(benchmark::State& state) {
  CProjectChart chart(ChainChart(200),
                      [](CCompiler* front) { return std::make_unique<CPasteBenchDoc>(front); });
  if (!chart.IsReady()) {
    Fail(state, chart.Problem());
    return;
  }
  auto& doc = static_cast<CPasteBenchDoc&>(chart.Doc());
  SetActiveModelDoc(&doc);
  CBlock& block = *doc.GetBlock();
  std::vector<CLObject*> fragment;
  for (int n = 101; n <= 150; ++n) {
    fragment.push_back(block.FindNode(0, n));
    fragment.push_back(block.FindNode(1, n));
  }
  if (CopyChartObjects(doc.store, &doc, fragment) != 1) {
    Fail(state, "the fragment was not copied");
    return;
  }
  const std::string built = WriteReferenceChart(doc);
  for (auto _ : state) {
    std::unique_ptr<CTqCommand> paste = BuildPasteCommand(doc.store, &doc, {block.FindNode(1, 200)}, 3);
    if (!paste || !paste->Do(nullptr)) {
      Fail(state, "the paste did not run: " + (doc.messages.empty() ? std::string() : doc.messages.back()));
      break;
    }
    state.PauseTiming();
    const int steps = StepCount(block);
    paste->Undo(nullptr);
    paste.reset();
    state.ResumeTiming();
    if (steps != 250) {
      Fail(state, "the paste gave " + std::to_string(steps) + " steps");
      break;
    }
  }
  if (WriteReferenceChart(doc) != built) Fail(state, "undo did not give back the chart as built");
  SetActiveModelDoc(nullptr);
}
BENCHMARK(BM_PasteFiftyStepFragment)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return reference_bench::RunReferenceBenchmarks(argc, argv); }
