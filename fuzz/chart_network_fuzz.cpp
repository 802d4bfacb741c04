// Chart node networks of any shape through the chart analyser, the sequence
// relation analysis and the topology walks: they must end and stay in bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compiler/frame/analyser.h"
#include "compiler/frame/options.h"
#include "compiler/frame/symbols.h"
#include "compiler/frame/topology.h"
#include "compiler/layout/layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int32_t kKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 1, 2, 99};
  const size_t n = data[0] % 96 + 2;
  std::vector<gc_chart_node> nodes(n);
  const uint8_t* p = data + 1;
  size_t left = size - 1;
  auto next = [&]() -> uint8_t {
    if (left == 0) return 0;
    --left;
    return *p++;
  };
  auto link = [&](uint8_t b) -> gc_chart_node* { return b % (n + 1) == n ? nullptr : &nodes[b % (n + 1)]; };
  for (size_t i = 0; i < n; ++i) {
    gc_chart_node& node = nodes[i];
    node.kind = kKinds[next() % (sizeof kKinds / sizeof kKinds[0])];
    node.up = link(next());
    node.down = link(next());
    node.right = link(next());
    node.left = link(next());
    node.number = next() % 40;
    uint8_t flags = next();
    node.initial = flags & 1;
    node.deleted = (flags >> 1) & 1;
    node.fault_bits = (flags >> 2) & 7;
    node.name[0] = static_cast<char>('A' + node.number % 26);
  }
  nodes[0].kind = GC_NODE_STEP;
  nodes[0].number = 0;
  nodes[1].kind = GC_NODE_TRANSITION;
  nodes[1].number = 0;
  gc_chart_record record{};
  record.root = &nodes[0];

  tk::comp::Options options;
  tk::comp::SymbolTable steps(true, options), transitions(false, options);
  steps.SetOther(&transitions);
  transitions.SetOther(&steps);
  tk::comp::ChartCounts counts;
  tk::comp::MessageList errors, warnings;
  tk::comp::ChartAnalyser analyser(counts, errors, steps, transitions, true);
  if (analyser.Analyse(&record) != 0) return 0;
  analyser.Publish(true);
  analyser.CheckLimits(options, warnings);
  tk::comp::Topology topology = tk::comp::BuildTopology(analyser, counts.parallel_branches, errors);

  tk::comp::layout::LayoutInput in;
  in.steps = counts.steps - 1;
  in.transitions = counts.transitions - 1;
  in.max_sact = counts.parallel_branches;
  in.max_tval = counts.branches;
  (void)tk::comp::layout::Compute(in);
  return 0;
}
