// Building and walking a chart of 250 steps and 250 transitions.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/block.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/numbers.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"
#include "tests/support/bare_model_doc.h"

namespace {

// Makes two nodes neighbours in both directions and leaves their other links alone. Build calls it
// on the ends of a branch's two arms once both are closed; the benchmarks then time that building,
// a walk along the finished chain, or an iteration with a check of the numbers.
void Row(CNode* left, CNode* right) {
  left->m_right = right;
  right->m_left = left;
}

// Conditions look their condition class up in the registry: a store of the
// benchmark's own, which serves none, removed when the program ends.
void UseScratchRegistry() {
  // The initialiser runs on the first call only. BM_BuildChart comes here in every round, and
  // later rounds pay no more than a test.
  static const bool done = [] {
    char pattern[] = "/tmp/tkbench-model-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    // Held by a static reference and never destroyed: the exit handler captures nothing and still
    // finds the path.
    static std::filesystem::path& dir = *new std::filesystem::path(pattern);
    ::setenv("TK_REGISTRY", (dir / "registry.db").c_str(), 1);
    std::atexit([] {
      // With an error code, a failed removal does not throw while the program is ending.
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return true;
  }();
  (void)done;
}

// Units of an alternative branch (two transitions) followed by a
// simultaneous branch (two steps); 250 steps, 250 transitions, and a jump
// back to the first step.
void Build(CBareModelDoc& doc) {
  UseScratchRegistry();
  CBlock* block = doc.GetBlock();
  CBulkBuild bulk;
  CStep* first = block->Create<CStep>(&doc, nullptr, nullptr, 1);
  block->AddChain(first);
  CNode* x = first;
  // Step 1 exists already, so the next step becomes 2, while the first transition becomes 1.
  int step = 1, trans = 0;
  auto numberT = [&](CNode* n) { static_cast<CTransition*>(n)->SetNumber(++trans, FALSE); return n; };
  auto numberS = [&](CNode* n) { static_cast<CStep*>(n)->SetNumber(++step, FALSE); return n; };
  // Each unit adds four steps and four transitions, 248 of each in 62 units. The first step and
  // the tail after the loop bring both to 250.
  for (int unit = 0; unit < 62; ++unit) {
    CNode* ta = numberT(x->AppendSuccessor());
    CNode* tb = numberT(x->OpenBranch());
    CNode* ea = ta->CloseBranch(nullptr);
    Row(ea, tb->CloseBranch(nullptr));
    CNode* y = numberS(ea->AppendSuccessor());
    CNode* tc = numberT(y->AppendSuccessor());
    // The opened arm is numbered before the other: in the first unit y is step 2, se 3, sd 4 and x
    // 5.
    CNode* se = numberS(tc->OpenBranch());
    CNode* sd = numberS(tc->m_succ->AppendSuccessor());
    CNode* ed = sd->CloseBranch(nullptr);
    Row(ed, se->CloseBranch(nullptr));
    CNode* tf = numberT(ed->AppendSuccessor());
    x = numberS(tf->AppendSuccessor());
  }
  CNode* t = numberT(x->AppendSuccessor());
  CNode* last = numberS(t->AppendSuccessor());
  t = numberT(last->AppendSuccessor());
  static_cast<CJump*>(t->AppendJump())->SetTarget(1, nullptr);
}

void BM_BuildChart(benchmark::State& state) {
  for (auto _ : state) {
    CBareModelDoc doc;
    SetActiveModelDoc(&doc);
    Build(doc);
    benchmark::DoNotOptimize(doc.GetBlock()->GetChainCount());
    // Cleared while the document still exists; it is destroyed at the end of the round, and that
    // is timed too.
    SetActiveModelDoc(nullptr);
  }
}
BENCHMARK(BM_BuildChart);

void BM_WalkChart(benchmark::State& state) {
  CBareModelDoc doc;
  SetActiveModelDoc(&doc);
  Build(doc);
  CTakroNet* chain = doc.GetBlock()->GetChain(0);
  for (auto _ : state) {
    int count = 0;
    // Each round starts again from the head, as the walk's position is kept in the chain.
    chain->WalkBegin(chain->GetHead());
    while (chain->WalkNext()) ++count;
    benchmark::DoNotOptimize(count);
  }
  SetActiveModelDoc(nullptr);
}
BENCHMARK(BM_WalkChart);

void BM_IterateAndCheckNumbers(benchmark::State& state) {
  CBareModelDoc doc;
  SetActiveModelDoc(&doc);
  Build(doc);
  for (auto _ : state) {
    CNetIterator it(doc.GetBlock(), kFilterStepsAndTransitions, kModeColumnFirst, nullptr);
    CNumbers numbers;
    // Adding the two results makes both count as used, so neither computation can be dropped.
    benchmark::DoNotOptimize(it.size() + static_cast<size_t>(numbers.HasGaps(doc.GetBlock())));
  }
  SetActiveModelDoc(nullptr);
}
BENCHMARK(BM_IterateAndCheckNumbers);

}  // namespace
