// What the analyser hands to the block layout: counts, the sequence
// relation analysis and the topology tables, checked against tables worked
// out by hand for small charts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

#include "compiler/frame/analyser.h"
#include "compiler/frame/options.h"
#include "compiler/frame/symbols.h"
#include "compiler/frame/topology.h"
#include "tests/compiler/chart_builder.h"

namespace {

using tk::comp::ChartAnalyser;
using tk::comp::ChartCounts;
using tk::comp::MessageList;
using tk::comp::Topology;
using tkcomp_test::Chart;
using Bytes = std::vector<uint8_t>;

// Runs the analysis of a compile pass on a chart.
struct Pass {
  // The analyser works on the pass's own counts, message list and symbol tables, so a test can
  // read them once the constructor is through. Publish runs only after an analysis that returned
  // 0; on any other result the pass holds unpublished data, and a test should check result or the
  // errors first.
  explicit Pass(Chart& chart, bool save_switching = false)
      : analyser(counts, errors, steps, transitions, save_switching) {
    // The two symbol tables are linked in both directions before the analysis uses them.
    steps.SetOther(&transitions);
    transitions.SetOther(&steps);
    result = analyser.Analyse(&chart.Record());
    if (result == 0) analyser.Publish(true);
  }
  // The order of these members matters. They are built from top to bottom, so options must precede
  // the two tables built on it, and the analyser must follow the counts, errors and tables that
  // its constructor takes.
  tk::comp::Options options;
  tk::comp::SymbolTable steps{true, options};
  tk::comp::SymbolTable transitions{false, options};
  ChartCounts counts;
  MessageList errors;
  ChartAnalyser analyser;
  int32_t result = 0;
};

// Sim branch: S1 T1 < S2 | S3 > T2 S4 T3 end; with `open_end` the chain
// stops at T3 without an end.
void OpenSimChart(Chart& c, bool open_end) {
  // b2 heads the second column and e2 closes it; only the two Row calls tie that branch to the
  // main column. Column links the chain end in either case, and open_end then cuts the link below
  // T3, so the end node exists but cannot be reached from above.
  gc_chart_node* head = c.Head();
  gc_chart_node *s1 = c.Step(1, 1), *t1 = c.Trans(1), *b1 = c.Add(GC_NODE_SIM_BEGIN),
                *b2 = c.Add(GC_NODE_SIM_BEGIN), *s2 = c.Step(2), *s3 = c.Step(3),
                *e1 = c.Add(GC_NODE_SIM_END), *e2 = c.Add(GC_NODE_SIM_END), *t2 = c.Trans(2),
                *s4 = c.Step(4), *t3 = c.Trans(3), *end = c.Add(GC_NODE_CHAIN_END);
  Chart::Column({head, s1, t1, b1, s2, e1, t2, s4, t3, end});
  Chart::Column({b2, s3, e2});
  Chart::Row({b1, b2});
  Chart::Row({e1, e2});
  if (open_end) t3->down = nullptr;
}
// Gives the closed chart the one-argument form that the build members of the case tables take.
void SimChart(Chart& c) { OpenSimChart(c, false); }

// Alternative branch: S1 < T1 S2 T3 | T2 S3 T4 > S4 T5 end.
void AltChart(Chart& c) {
  // The numbers run across the branches: T1 and T3 stand in the left column, T2 and T4 in the
  // right. So S2 is followed by T3 and not by T2, and a table filled in column order would differ
  // from one indexed by transition number.
  gc_chart_node* head = c.Head();
  gc_chart_node *s1 = c.Step(1, 1), *a1 = c.Add(GC_NODE_ALT_BEGIN), *a2 = c.Add(GC_NODE_ALT_BEGIN),
                *t1 = c.Trans(1), *s2 = c.Step(2), *t3 = c.Trans(3), *z1 = c.Add(GC_NODE_ALT_END),
                *t2 = c.Trans(2), *s3 = c.Step(3), *t4 = c.Trans(4), *z2 = c.Add(GC_NODE_ALT_END),
                *s4 = c.Step(4), *t5 = c.Trans(5), *end = c.Add(GC_NODE_CHAIN_END);
  Chart::Column({head, s1, a1, t1, s2, t3, z1, s4, t5, end});
  Chart::Column({a2, t2, s3, t4, z2});
  Chart::Row({a1, a2});
  Chart::Row({z1, z2});
}

TEST(LayoutTablesTest, CountsOfLinearAndBranchedCharts) {
  struct Case {
    const char* what;
    void (*build)(Chart&);
    ChartCounts expected;
  };
  auto linear = [](Chart& c) { c.Linear(1, 2); };
  ChartCounts lin;
  // Steps and transitions are counted with entry 0, so two of each give 3. A chart without any
  // branch still has one simultaneous group with one branch, the chain itself.
  lin.steps = 3, lin.transitions = 3, lin.chains = 1, lin.sim_groups = 1, lin.chain_ends = 1,
  lin.parallel_branches = 1, lin.branches = 1, lin.initial_steps = 1;
  ChartCounts sim = lin;
  // The split adds a group and two branches to those of the chain: sim_groups goes from 1 to 2,
  // and parallel_branches and branches go from 1 to 3.
  sim.steps = 5, sim.transitions = 4, sim.sim_groups = 2, sim.sim_ends = 1, sim.parallel_branches = 3,
  sim.branches = 3;
  ChartCounts alt = lin;
  // Alternative branches raise only branches, 1 + 2 = 3. parallel_branches keeps the 1 of the
  // linear chart, since only one of the alternatives runs at a time.
  alt.steps = 5, alt.transitions = 6, alt.alt_groups = 1, alt.alt_ends = 1, alt.branches = 3;
  const Case cases[] = {{"linear", linear, lin}, {"simultaneous", SimChart, sim}, {"alternative", AltChart, alt}};
  for (const Case& c : cases) {
    Chart chart;
    c.build(chart);
    Pass pass(chart);
    ASSERT_EQ(0, pass.result) << c.what;
    const ChartCounts& got = pass.counts;
    const ChartCounts& want = c.expected;
    EXPECT_EQ(want.steps, got.steps) << c.what;
    EXPECT_EQ(want.transitions, got.transitions) << c.what;
    EXPECT_EQ(want.chains, got.chains) << c.what;
    EXPECT_EQ(want.sim_groups, got.sim_groups) << c.what;
    EXPECT_EQ(want.sim_ends, got.sim_ends) << c.what;
    EXPECT_EQ(want.alt_groups, got.alt_groups) << c.what;
    EXPECT_EQ(want.alt_ends, got.alt_ends) << c.what;
    EXPECT_EQ(want.chain_ends, got.chain_ends) << c.what;
    EXPECT_EQ(want.parallel_branches, got.parallel_branches) << c.what;
    EXPECT_EQ(want.branches, got.branches) << c.what;
    EXPECT_EQ(want.initial_steps, got.initial_steps) << c.what;
  }
}

TEST(LayoutTablesTest, ActionCountsAndSupervisionsPerStep) {
  Chart chart;
  auto column = chart.Linear(1, 3);
  // Five lines are filled in below; the sixth stays zeroed and ends the list.
  gc_action_entry actions[6] = {};
  const char* lines[][2] = {{"S", "S2"}, {"PARAM", "S3"}, {"R", "S_ALL"}, {"N", "s3x"}, {"N", "S9"}};
  for (int i = 0; i < 5; ++i) {
    std::strcpy(actions[i].event, lines[i][0]);
    std::strcpy(actions[i].operand, lines[i][1]);
  }
  // An empty statement list: the pointer is set, but the first entry is blank. The counts below
  // still include it, so they follow the presence of a list and not its contents.
  gc_statement none[1] = {};
  column[0]->actions = actions;
  // Steps and transitions alternate in the column, so index 0 is step 1 and index 2 is step 2.
  column[0]->supervision = none;
  column[2]->interlock = none;
  column[2]->supervision = none;
  Pass pass(chart);
  EXPECT_EQ(2, pass.counts.actions_on_step);  // "S2" and the name of step 3; not PARAM, not S9
  EXPECT_EQ(1, pass.counts.actions_on_all);
  EXPECT_EQ(2, pass.counts.supervisions);
  EXPECT_EQ(1, pass.counts.interlocks);
}

TEST(LayoutTablesTest, SequenceAnalysisFindsParallelSequences) {
  struct Case {
    const char* what;
    std::function<void(Chart&)> build;
    size_t sequences;
    // -1 stands for no sequence, as in entry 0.
    std::vector<int32_t> step_sequence;  // by step index
    // A square bit matrix, stored as a big-endian 32-bit number: with n sequences, bit a*n+b is
    // set when sequences a and b run side by side. Each pair sets two bits. For n = 4, bits 6 and
    // 9 make 0x240, stored as 00 00 02 40; for n = 3, bits 5 and 7 make 0xA0.
    Bytes parallel;
  } cases[] = {
      // Sequences: {S1}, {S2}, {S3}, {S4}; only S2 and S3 run side by side:
      // bits 1*4+2 and 2*4+1.
      {"simultaneous", SimChart, 4, {-1, 0, 1, 2, 3}, {0x00, 0x00, 0x02, 0x40}},
      {"linear", [](Chart& c) { c.Linear(1, 2); }, 1, {-1, 0, 0}, {0x00, 0x00, 0x00, 0x00}},
      // The sequence below the branch runs out of links and is dropped: S4
      // belongs to no sequence; bits 1*3+2 and 2*3+1.
      {"dropped last sequence", [](Chart& c) { OpenSimChart(c, true); }, 3, {-1, 0, 1, 2, -1}, {0x00, 0x00, 0x00, 0xA0}},
  };
  for (const Case& c : cases) {
    Chart chart;
    c.build(chart);
    Pass pass(chart, true);
    // The chart with the open end must come through without a message as well; dropping its last
    // sequence is not an error.
    ASSERT_EQ(0, pass.errors.Count()) << c.what;
    EXPECT_EQ(c.sequences, pass.analyser.Sequences().size()) << c.what;
    // Compares only as many entries as the case lists, so StepSequence must hold at least that
    // many.
    std::vector<int32_t> map(pass.analyser.StepSequence().begin(),
                             pass.analyser.StepSequence().begin() + static_cast<long>(c.step_sequence.size()));
    EXPECT_EQ(c.step_sequence, map) << c.what;
    EXPECT_EQ(c.parallel, pass.analyser.ParallelSet()) << c.what;
  }
  // Without save switching there is no analysis.
  Chart chart;
  SimChart(chart);
  Pass pass(chart, false);
  EXPECT_TRUE(pass.analyser.Sequences().empty());
}

TEST(LayoutTablesTest, TopologyTablesOfSmallCharts) {
  struct Case {
    const char* what;
    void (*build)(Chart&);
    // lstt, ataj, atab, pstt and nstt have one entry per transition, the last four tables one per
    // step, entry 0 included. sini has parallel_branches + 2 entries: 3 for the linear chart, 5
    // for the simultaneous one.
    Topology expected;
  };
  // Partners in a branch name each other, and an entry without a partner names itself: S2 and S3
  // in assj and assb, T1 and T2 in atab, T3 and T4 in ataj. Where a transition has two parallel
  // steps before or after it, pstt and nstt name only the first, S2. The jump from T2 back to S1
  // shows as nstt[2] = 1 and lstt[2] = 1.
  Case cases[] = {
      {"linear", [](Chart& c) { c.Linear(1, 2); },
       {/*sini*/ {2, 1, 0}, /*lstt*/ {0, 0, 0}, /*ataj*/ {0, 1, 2}, /*atab*/ {0, 1, 2},
        /*pstt*/ {0, 1, 2}, /*nstt*/ {1, 2, 0}, /*assj*/ {0, 1, 2}, /*assb*/ {0, 1, 2},
        /*ptts*/ {0, 0, 1}, /*ntts*/ {0, 1, 2}}},
      {"linear with a jump back", [](Chart& c) { c.Linear(1, 2, true); },
       {{2, 1, 0}, {0, 0, 1}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {1, 2, 1}, {0, 1, 2}, {0, 1, 2},
        {0, 0, 1}, {0, 1, 2}}},
      {"simultaneous", SimChart,
       {{2, 1, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 4}, {1, 2, 4, 0},
        {0, 1, 3, 2, 4}, {0, 1, 3, 2, 4}, {0, 0, 1, 1, 2}, {0, 1, 2, 2, 3}}},
      {"alternative", AltChart,
       {{2, 1, 0}, {0, 0, 0, 0, 0, 0}, {0, 1, 2, 4, 3, 5}, {0, 2, 1, 3, 4, 5}, {0, 1, 1, 2, 3, 4},
        {1, 2, 3, 4, 4, 0}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {0, 0, 1, 2, 3}, {0, 1, 3, 4, 5}}},
  };
  for (const Case& c : cases) {
    Chart chart;
    c.build(chart);
    Pass pass(chart);
    ASSERT_EQ(0, pass.errors.Count()) << c.what;
    // A list of its own keeps the messages of the topology walks apart from those of the analysis.
    MessageList errors;
    Topology t = tk::comp::BuildTopology(pass.analyser, pass.counts.parallel_branches, errors);
    EXPECT_EQ(0, errors.Count()) << c.what;
    const Topology& e = c.expected;
    EXPECT_EQ(e.sini, t.sini) << c.what;
    EXPECT_EQ(e.lstt, t.lstt) << c.what;
    EXPECT_EQ(e.ataj, t.ataj) << c.what;
    EXPECT_EQ(e.atab, t.atab) << c.what;
    EXPECT_EQ(e.pstt, t.pstt) << c.what;
    EXPECT_EQ(e.nstt, t.nstt) << c.what;
    EXPECT_EQ(e.assj, t.assj) << c.what;
    EXPECT_EQ(e.assb, t.assb) << c.what;
    EXPECT_EQ(e.ptts, t.ptts) << c.what;
    EXPECT_EQ(e.ntts, t.ntts) << c.what;
  }
}

TEST(LayoutTablesTest, TopologyWalksReportBrokenCharts) {
  using Msg = std::tuple<int32_t, int32_t, int32_t, int32_t>;
  Chart chart;
  auto column = chart.Linear(1, 3);  // S1 T1 S2 T2 S3 T3 end
  column[2]->deleted = 1;            // step 2
  column[5]->down = nullptr;         // T3 runs out of links
  Pass pass(chart);
  // The analysis accepts both defects; it is the topology walks that report them.
  ASSERT_EQ(0, pass.errors.Count());
  MessageList errors;
  Topology t = tk::comp::BuildTopology(pass.analyser, pass.counts.parallel_branches, errors);
  EXPECT_EQ(Topology::kNoStep, t.nstt[1]);        // T1 reaches the deleted step
  EXPECT_EQ(Topology::kNoStep, t.pstt[2]);        // T2 back to the deleted step
  EXPECT_EQ(Topology::kNoStep, t.nstt[3]);        // T3 has no way on
  EXPECT_EQ(3, t.ntts[3]);                        // step 3 is fine
  std::vector<Msg> got;
  for (int32_t i = 0; i < errors.Count(); ++i) {
    const gc_message& m = errors.Array()[i];
    got.emplace_back(m.location, m.element, m.detail, m.number);
  }
  // The messages of the walks forward (204) come before those of the walks back (203), so T3 is
  // reported ahead of T2. The element is the transition the walk started from, not the deleted
  // step.
  std::vector<Msg> expected = {{300, 1, 0, 204}, {300, 3, 0, 204}, {300, 2, 0, 203}};
  EXPECT_EQ(expected, got);
}

}  // namespace
