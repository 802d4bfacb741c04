// Undo and redo of each kind of structure, change and numbering command on
// the largest reference chart (250 steps, 250 transitions) built on the
// compiler front of a temporary project, whose symbol tables follow every
// name and number: the chart is built once, the command runs once, and
// each round undoes and redoes it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/reference_bench.h"
#include "edit/commands/cmd_change.h"
#include "edit/commands/cmd_delete.h"
#include "edit/commands/cmd_insert.h"
#include "edit/commands/cmd_numbers.h"
#include "model/block.h"
#include "model/numbers.h"
#include "model/step.h"
#include "model/text_search.h"
#include "model/transition.h"
#include "tests/edit/cmd_doubles.h"
#include "tests/reference/reference_charts.h"
#include "tests/reference/reference_project.h"

using namespace tk::reference;
using namespace cmd_doubles;

namespace {

using reference_bench::Fail;

// The largest chart with the editor's delete commands and numbering, on
// the front of its project; references to renumbered steps and transitions
// are renamed in the whole block, as in the editor's document.
class CBenchDoc : public CReferenceDoc, public IDocNumbering, public IDocNeighbours {
 public:
  explicit CBenchDoc(CCompiler* front) : CReferenceDoc(front) {
    view.doc = this;
    ServicesToFill().numbering = this;
    ServicesToFill().neighbours = this;
  }
  void RenameReferences(const std::string& oldRef, const std::string& newRef) override {
    CTextSearch search(this);
    search.RenameReferences(oldRef, newRef);
  }
  void RenameReferenceList(const std::vector<CReferenceRename>& renames) override {
    CTextSearch search(this);
    search.RenameReferences(renames);
  }
  ~CBenchDoc() override {
    ServicesToFill().numbering = nullptr;
    ServicesToFill().neighbours = nullptr;
    if (GetActiveModelDoc() == this) SetActiveModelDoc(nullptr);
  }
  IDeleteCommands* GetDeleteCommands() override { return &deletes; }
  IMainFrame* GetMainFrame() override { return &view; }
  std::unique_ptr<INumberDlg> NewNumberDlg(ITqView*, CNumbers*) override {
    return std::make_unique<CNumberDialogDouble>(dialog);
  }
  std::unique_ptr<ITqCommand> NewCmdNumbers(CNumbers* numbers, BOOL firstPass) override {
    return std::make_unique<CCmdNumbers>(this, numbers, firstPass);
  }
  CNode* Step(int n) { return GetBlock()->FindNode(0, n); }
  CNode* Trans(int n) { return GetBlock()->FindNode(1, n); }

  CEditDeleteCommands deletes;
  CNumberDialogState dialog{995, 995, TRUE, TRUE};
  CViewDouble view;
  // Commands that prepare the one measured, kept while it runs.
  std::vector<std::unique_ptr<CTqCommand>> kept;
  std::unique_ptr<CNumbers> numbers;
};

// Makes and runs one command on the document, which keeps it; null when it
// did not run.
using Maker = std::function<CTqCommand*(CBenchDoc&)>;

CTqCommand* Ran(CBenchDoc& doc, std::unique_ptr<CTqCommand> cmd) {
  if (!cmd->Do(nullptr) || !cmd->IsDone()) return nullptr;
  doc.kept.push_back(std::move(cmd));
  return doc.kept.back().get();
}

CTqCommand* ModelDelete(CBenchDoc& doc, CLObject* object) {
  std::unique_ptr<ITqCommand> made = object->CreateDeleteCmd(&doc);
  auto* cmd = dynamic_cast<CTqCommand*>(made.get());
  if (!cmd) return nullptr;
  made.release();
  return Ran(doc, std::unique_ptr<CTqCommand>(cmd));
}

// One chart for every kind, made by main: each benchmark leaves it as it
// was built.
CBenchDoc* g_doc = nullptr;

const std::string& BuiltText() {
  static const std::string& text = *new std::string(WriteReferenceChart(*g_doc));
  return text;
}

void UndoRedo(benchmark::State& state, const Maker& make) {
  CBenchDoc& doc = *g_doc;
  SetActiveModelDoc(&doc);
  const std::string& built = BuiltText();
  CTqCommand* cmd = make(doc);
  if (!cmd) {
    Fail(state, "the command did not run on the largest chart");
  } else {
    for (auto _ : state) {
      cmd->Undo(nullptr);
      cmd->Redo(nullptr);
      if (!cmd->IsDone()) {
        Fail(state, "redo left the command undone");
        break;
      }
    }
    if (doc.kept.empty() || doc.kept.back().get() != cmd) cmd->Undo(nullptr);
  }
  // Back to the chart as built: what prepared the command, newest first.
  for (auto it = doc.kept.rbegin(); it != doc.kept.rend(); ++it) (*it)->Undo(nullptr);
  doc.kept.clear();
  doc.numbers.reset();
  if (WriteReferenceChart(doc) != built) Fail(state, "undo did not give back the chart as built");
}

// A step and a transition in the middle of the chart.
constexpr int kMiddle = 125;

// Runs a preparing command and keeps it; the node it made.
CNode* Prepare(CBenchDoc& d, std::unique_ptr<CCmdInsertNode> cmd) {
  if (!cmd->Do(nullptr)) return nullptr;
  CNode* made = cmd->GetNewNode();
  d.kept.push_back(std::move(cmd));
  return made;
}

CJump* FirstJump(CBenchDoc& d) {
  for (size_t c = 0; c < d.GetBlock()->GetChainCount(); ++c) {
    CTakroNet* chain = d.GetBlock()->GetChain(c);
    chain->WalkBegin(chain->GetHead());
    for (CNode* n = chain->WalkNext(); n; n = chain->WalkNext())
      if (n->GetType() == kTypeJump) return static_cast<CJump*>(n);
  }
  return nullptr;
}

const std::pair<const char*, Maker> kKinds[] = {
    {"InsertStepAndTransition",
     [](CBenchDoc& d) { return Ran(d, std::make_unique<CCmdInsertST>(&d, d.Trans(kMiddle))); }},
    {"OpenAlternativePath",
     [](CBenchDoc& d) { return Ran(d, std::make_unique<CCmdOpenAltBranch>(&d, d.Step(kMiddle))); }},
    {"OpenSimultaneousPath",
     [](CBenchDoc& d) { return Ran(d, std::make_unique<CCmdOpenSimBranch>(&d, d.Trans(kMiddle))); }},
    {"InsertChain", [](CBenchDoc& d) { return Ran(d, std::make_unique<CCmdInsertNet>(&d)); }},
    {"MarkStepDeleted",
     [](CBenchDoc& d) -> CTqCommand* {
       CNode* lower = Prepare(d, std::make_unique<CCmdInsertST>(&d, d.Trans(kMiddle)));
       return lower ? ModelDelete(d, lower->m_pred) : nullptr;
     }},
    {"RemoveMarkedPair",
     [](CBenchDoc& d) -> CTqCommand* {
       CNode* lower = Prepare(d, std::make_unique<CCmdInsertST>(&d, d.Trans(kMiddle)));
       if (!lower) return nullptr;
       CNode* step = lower->m_pred;
       if (!ModelDelete(d, step)) return nullptr;
       return ModelDelete(d, lower);
     }},
    {"DeleteBranchPath",
     [](CBenchDoc& d) -> CTqCommand* {
       CNode* path = Prepare(d, std::make_unique<CCmdOpenAltBranch>(&d, d.Step(kMiddle)));
       return path ? ModelDelete(d, path) : nullptr;
     }},
    {"DeleteChain",
     [](CBenchDoc& d) -> CTqCommand* {
       if (!Ran(d, std::make_unique<CCmdInsertNet>(&d))) return nullptr;
       return ModelDelete(d, d.GetBlock()->GetNet(0)->GetNetwork());
     }},
    {"ChangeStepName",
     [](CBenchDoc& d) {
       auto cmd = std::make_unique<CCmdChangeStep>(&d, CCmdChangeStep::kName);
       cmd->SetTarget(d.Step(kMiddle));
       cmd->SetText("Renamed");
       return Ran(d, std::move(cmd));
     }},
    {"ChangeStepNumber",
     [](CBenchDoc& d) {
       auto cmd = std::make_unique<CCmdChangeStep>(&d, CCmdChangeStep::kNumber);
       cmd->SetTarget(d.Step(kMiddle));
       cmd->SetValue(900, CCmdChangeStep::kNumber);
       return Ran(d, std::move(cmd));
     }},
    {"ChangeTransitionName",
     [](CBenchDoc& d) {
       auto cmd = std::make_unique<CCmdChangeTransition>(&d, 2);
       cmd->SetTarget(d.Trans(kMiddle));
       cmd->SetText("Renamed");
       return Ran(d, std::move(cmd));
     }},
    {"ChangeJumpTarget",
     [](CBenchDoc& d) -> CTqCommand* {
       CJump* jump = FirstJump(d);
       if (!jump) return nullptr;
       auto cmd = std::make_unique<CCmdChangeJump>(&d, 1);
       cmd->SetJump(jump);
       cmd->SetText(std::to_string(kMiddle));
       return Ran(d, std::move(cmd));
     }},
    {"ChangeBlockComment",
     [](CBenchDoc& d) {
       auto cmd = std::make_unique<CCmdChangeBlockComment>(&d);
       cmd->SetTarget(d.GetBlock()->GetBlockComment());
       cmd->SetText("Another comment");
       return Ran(d, std::move(cmd));
     }},
    {"ChangeActionOperand",
     [](CBenchDoc& d) -> CTqCommand* {
       CActItem* item = static_cast<CStep*>(d.Step(kMiddle))->GetActList()->GetItem(0);
       if (!item) return nullptr;
       auto cmd = std::make_unique<CCmdChangeActItem>(&d, CCmdChangeActItem::kOperand1);
       cmd->SetItem(item);
       cmd->SetText("A99.7");
       return Ran(d, std::move(cmd));
     }},
    {"InsertSupervisionTime",
     [](CBenchDoc& d) -> CTqCommand* {
       auto cmd = std::make_unique<CCmdInsertSupervisionTime>(&d, 34, nullptr);
       if (!cmd->SetTargetModel(d.Step(kMiddle))) return nullptr;
       return Ran(d, std::move(cmd));
     }},
    {"RenumberAllChains",
     [](CBenchDoc& d) -> CTqCommand* {
       d.numbers = std::make_unique<CNumbers>();
       d.numbers->ShowDialog(&d.view);
       d.numbers->NumberAll();
       // Without an undo history the numbering object's command is the one
       // done, and it keeps it.
       auto* cmd = dynamic_cast<CCmdNumbers*>(d.numbers->GetCommand());
       return cmd && cmd->IsDone() ? cmd : nullptr;
     }},
};

}  // namespace

int main(int argc, char** argv) {
  for (const auto& [name, make] : kKinds) {
    const Maker maker = make;
    benchmark::RegisterBenchmark((std::string("BM_UndoRedo/") + name).c_str(),
                                 [maker](benchmark::State& state) { UndoRedo(state, maker); })
        ->Unit(benchmark::kMicrosecond);
  }
  return reference_bench::RunReferenceBenchmarks(argc, argv, [] {
    CProjectChart largest(*FindReferenceChart(kLargestChart),
                          [](CCompiler* front) { return std::make_unique<CBenchDoc>(front); });
    if (!largest.IsReady()) {
      std::fprintf(stderr, "the largest chart: %s\n", largest.Problem().c_str());
      return false;
    }
    g_doc = static_cast<CBenchDoc*>(&largest.Doc());
    SetActiveModelDoc(g_doc);
    benchmark::RunSpecifiedBenchmarks();
    SetActiveModelDoc(nullptr);
    g_doc = nullptr;
    return true;
  });
}
