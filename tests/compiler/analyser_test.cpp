// The chart analyser as a check compile shows it: the messages, the symbol
// registration and the step indexes left in the nodes' work fields.
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/compiler/chart_builder.h"
#include "tests/compiler/gen_test_support.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace {

using tkcomp_test::Chart;
using tkcomp_test::ProjectTest;

using Msg = std::tuple<int32_t, int32_t, int32_t, int32_t>;  // location, element, detail, number

// Copies the library's array into tuples, so a whole list can be compared with one EXPECT_EQ. The
// library's order is kept, which makes the order of the messages part of what a test checks.
std::vector<Msg> Messages(int32_t h, bool errors) {
  const gc_message* array = nullptr;
  int32_t n = errors ? gc_res_get_err(h, &array) : gc_res_get_warn(h, &array);
  std::vector<Msg> out;
  for (int32_t i = 0; i < n; ++i) out.emplace_back(array[i].location, array[i].element, array[i].detail, array[i].number);
  return out;
}

// GoogleTest builds a new fixture object for each test, so stages_ is in place before a test body
// runs and goes away with that object.
class AnalyserTest : public ProjectTest {
 protected:
  // The generators' own checks are test stages that check nothing: these
  // tests are about the analysis.
  gen_test::ScopedStages stages_;
};

// Both message lists are compared whole and in order, so an extra, missing or moved message fails
// a case. In the rows, result 0 goes with two empty lists, 1 with warnings alone and 2 with
// errors.
TEST_F(AnalyserTest, ChartsGiveTheirMessages) {
  struct Case {
    const char* what;
    std::function<void(Chart&)> build;
    int32_t result;
    std::vector<Msg> errors;
    std::vector<Msg> warnings;
    // Runs between opening the instance and compiling. The default does nothing, so a row without
    // an option can leave the member out.
    std::function<void(int32_t)> options = [](int32_t) {};
  };
  const std::vector<Case> cases = {
      {"one linear chain", [](Chart& c) { c.Linear(1, 2); }, 0, {}, {}},
      {"a chain ending in a jump", [](Chart& c) { c.Linear(1, 3, true); }, 0, {}, {}},
      {"no initial step",
       [](Chart& c) { c.Linear(1, 2)[0]->initial = 0; c.Linear(3, 4)[0]->initial = 0; }, 1, {},
       {{100, 0, 0, 152}}},
      {"no initial step with the open-standard flag",
       [](Chart& c) { c.Linear(1, 2)[0]->initial = 0; }, 2, {{100, 0, 0, 7631}}, {},
       [](int32_t h) { gc_opt_set_plc_open_flag(h, 1); }},
      {"only the fixed heads", [](Chart&) {}, 1, {}, {{100, 0, 0, 152}, {100, 0, 0, 151}}},
      {"no root", [](Chart& c) { c.Record().root = nullptr; }, 2, {{100, 0, 0, 5}}, {}},
      {"status set", [](Chart& c) { c.Linear(1, 2); c.Record().status = 2; }, 2, {{0, 0, 0, 49}}, {}},
      {"a node of another kind",
       [](Chart& c) { c.Linear(1, 2).back()->kind = 99; }, 2, {{100, 0, 0, 10}}, {}},
      {"two steps with one number",
       [](Chart& c) { c.Linear(1, 2); c.Linear(3, 4)[0]->number = 1; }, 2, {{200, 1, 0, 201}}, {}},
      {"names refused and used",
       [](Chart& c) {
         // A column from Linear alternates steps and transitions: index 0 is step 1, 1 is
         // transition 1, 2 is step 2 and 3 is transition 2.
         auto col = c.Linear(1, 3);
         std::strcpy(col[0]->name, "Step");  // step 1: a reserved word
         std::strcpy(col[3]->name, "s3X");   // transition 2: step 3's name in another case
       },
       2, {{200, 1, 0, 206}, {300, 2, 0, 202}}, {}},
      {"fault marks",
       [](Chart& c) {
         // Step 1 has two bits set and gives two messages, at locations 700 and 600; transition 2
         // has one bit set and gives one, at 500. The expected order puts the transition's message
         // before those of the step, although the step stands first in the chart.
         auto col = c.Linear(1, 2);
         col[0]->fault_bits = 0x06;
         col[3]->fault_bits = 0x01;
       },
       2, {{500, 2, 0, 501}, {700, 1, 0, 501}, {600, 1, 0, 501}}, {}},
      {"more initial steps than parallel branches",
       [](Chart& c) { c.Linear(1, 3)[2]->initial = 1; }, 2, {{100, 0, 0, 105}}, {}},
      {"two chains with an initial step each", [](Chart& c) { c.Linear(1, 2); c.Linear(3, 4); }, 0, {}, {}},
  };
  for (const Case& c : cases) {
    int32_t h = Open();
    c.options(h);
    // A new chart for each case, because the build functions alter nodes and the record in place.
    Chart chart;
    c.build(chart);
    EXPECT_EQ(c.result, gc_com_compile_code(h, &gen_test::Bound(h, chart.Record()), 0)) << c.what;
    EXPECT_EQ(c.errors, Messages(h, true)) << c.what;
    EXPECT_EQ(c.warnings, Messages(h, false)) << c.what;
    // The instance is closed within the loop, so cases do not pile up open instances. handles_ is
    // then emptied so that it keeps no handle that is already closed.
    gc_com_close(h);
    handles_.clear();
  }
}

// Ranks follow the numbers, not the position in the chart: steps drawn as 5, 2, 9 get ranks 2, 1,
// 3. A step node holds its rank in work, while the head and the transition checked here hold 0, as
// does the step from S0().
TEST_F(AnalyserTest, StepsAreRegisteredSortedAndNodesKeepTheirIndex) {
  int32_t h = Open();
  Chart chart;
  // Built node by node because both number sequences must be out of order: 5, 2, 9 for the steps
  // and 1, 7, 3 for the transitions.
  gc_chart_node* head = chart.Head();
  gc_chart_node* s5 = chart.Step(5, 1);
  gc_chart_node* t1 = chart.Trans(1);
  gc_chart_node* s2 = chart.Step(2);
  gc_chart_node* t7 = chart.Trans(7);
  gc_chart_node* s9 = chart.Step(9);
  gc_chart_node* t3 = chart.Trans(3);
  Chart::Column({head, s5, t1, s2, t7, s9, t3, chart.Add(GC_NODE_CHAIN_END)});
  s2->comment = "fills the tank";
  ASSERT_EQ(0, gc_com_compile_code(h, &gen_test::Bound(h, chart.Record()), 0));
  EXPECT_EQ(0, chart.S0()->work);
  EXPECT_EQ(1, s2->work);
  EXPECT_EQ(2, s5->work);
  EXPECT_EQ(3, s9->work);
  EXPECT_EQ(0, head->work);
  EXPECT_EQ(0, t7->work);
  // The last row asks for step 3, which the chart lacks although it has a transition 3. The answer
  // 0 shows that the two kinds are looked up separately and that 0 means not found.
  struct { int32_t number, rank; } steps[] = {{2, 1}, {5, 2}, {9, 3}, {3, 0}};
  for (auto s : steps) EXPECT_EQ(s.rank, gc_sym_get_sidx(h, s.number)) << s.number;
  struct { int32_t number, rank; } transitions[] = {{1, 1}, {3, 2}, {7, 3}};
  for (auto t : transitions) EXPECT_EQ(t.rank, gc_sym_get_tidx(h, t.number)) << t.number;
  // The names that the compile registered for step 9 and transition 7 are taken, also in another
  // case, so defining step 20 under either is refused with 202.
  EXPECT_EQ(202, gc_sym_def_s(h, 20, "S9x"));
  EXPECT_EQ(202, gc_sym_def_s(h, 20, "t7x"));

  // The next compile resets the tables and registers the chart again.
  ASSERT_EQ(0, gc_sym_def_s(h, 40, "Extra"));
  // Step 40 was defined by hand and is not in the chart, so rank 0 after this compile proves that
  // the old table was dropped and not added to.
  ASSERT_EQ(0, gc_com_compile_code(h, &gen_test::Bound(h, chart.Record()), 0));
  EXPECT_EQ(0, gc_sym_get_sidx(h, 40));
}

TEST_F(AnalyserTest, CapacitiesAndTheFrontierAreLimits) {
  struct Case {
    const char* what;
    std::function<void(Chart&)> build;
    std::vector<Msg> expected;  // among the errors
  };
  const std::vector<Case> cases = {
      {"250 steps and transitions fit", [](Chart& c) { c.Linear(1, 250); }, {}},
      {"251 steps and transitions do not", [](Chart& c) { c.Linear(1, 251); },
       {{100, 0, 0, 101}, {100, 0, 0, 102}}},
      {"251 chains", [](Chart& c) { for (int i = 0; i < 251; ++i) c.Head(); }, {{100, 0, 0, 103}}},
      {"251 jumps",
       [](Chart& c) {
         // The jumps hang one below the other from a single head, which keeps the number of chains
         // low and lets the jump count alone pass 250.
         gc_chart_node* prev = c.Head();
         for (int i = 0; i < 251; ++i) {
           gc_chart_node* j = c.Add(GC_NODE_JUMP);
           Chart::Link(prev, j);
           prev = j;
         }
       },
       {{100, 0, 0, 104}}},
      {"a walk level wider than 500 nodes",
       [](Chart& c) {
         // Every node opens two new ones (down and right): level 10 has 1024.
         std::vector<gc_chart_node*> level{c.Head()};
         // Each round doubles the level: with the head as level 0, level 8 has 256 nodes and level
         // 9 has 512, the first above 500.
         for (int depth = 0; depth < 10; ++depth) {
           std::vector<gc_chart_node*> next;
           for (gc_chart_node* n : level) {
             n->down = c.Add(GC_NODE_JUMP_DEST);
             n->right = c.Add(GC_NODE_JUMP_DEST);
             next.push_back(n->down);
             next.push_back(n->right);
           }
           level = next;
         }
       },
       {{0, 0, 1010, 49}}},
  };
  for (const Case& c : cases) {
    int32_t h = Open();
    Chart chart;
    c.build(chart);
    int32_t result = gc_com_compile_code(h, &gen_test::Bound(h, chart.Record()), 0);
    std::vector<Msg> errors = Messages(h, true);
    // Expected messages are searched for, not compared as a list, since an oversized chart may
    // draw further messages.
    for (const Msg& m : c.expected)
      EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(), m)) << c.what << " " << std::get<3>(m);
    if (c.expected.empty()) {
      EXPECT_TRUE(errors.empty()) << c.what;
      EXPECT_EQ(0, result) << c.what;
    } else {
      // Tests the error bit alone, so a result that also carries the warning bit still passes.
      EXPECT_EQ(2, result & 2) << c.what;
    }
    gc_com_close(h);
    handles_.clear();
  }
}

// The number in each list starts again at 0, and a message names its operation by that number:
// before[2] is reported as element 2 at location 90, after[0] as element 0 at 110.
TEST_F(AnalyserTest, PermanentOperationsAreNumberedAndFaultMarksReported) {
  int32_t h = Open();
  Chart chart;
  chart.Linear(1, 2);
  gc_statement none[1] = {};
  // The last field links the operations, so the list runs in array order. The first and third
  // entries differ in the second field, 0 against 8, and just the one with 8 is reported.
  gc_perm_op before[3] = {{1, 0, 9, 0, 0, none, nullptr, &before[1]},
                          {2, 8, 9, 0, 0, none, nullptr, &before[2]},   // a call: no fault mark
                          {1, 8, 9, 0, 0, none, nullptr, nullptr}};
  gc_perm_op after[1] = {{1, 8, 9, 0, 0, none, nullptr, nullptr}};
  chart.Record().permanent_before = before;
  chart.Record().permanent_after = after;
  EXPECT_EQ(2, gc_com_compile_code(h, &gen_test::Bound(h, chart.Record()), 0));
  EXPECT_EQ((std::vector<Msg>{{90, 2, 0, 501}, {110, 0, 0, 501}}), Messages(h, true));
  EXPECT_EQ(0, before[0].index);
  EXPECT_EQ(1, before[1].index);
  EXPECT_EQ(2, before[2].index);
  EXPECT_EQ(0, after[0].index);
}

TEST_F(AnalyserTest, GeneratingCompileOfASoundChartHasNoError) {
  gen_test::AddSystemFunctions(blocks_);
  int32_t h = Open();
  Chart chart;
  chart.Linear(1, 2);
  // The stages of this build.
  tk::comp::gen::SetStagesForTesting(nullptr);
  // The generators' warnings of the empty conditions may come with it.
  EXPECT_EQ(0, gc_com_compile_code(h, &gen_test::Bound(h, chart.Record()), 1) & 2);
  // The result was masked with 2 because warnings are allowed here; the error list itself must
  // still be empty.
  EXPECT_EQ((std::vector<Msg>{}), Messages(h, true));

  // A read-only instance only checks.
  const gen_test::ScopedStages checks;
  // The record is filled by hand because read_only has to be set before gc_com_open. The compile
  // below asks for generation with its last argument 1, as above, and must return exactly 0.
  gc_open_record r = Record(NewBlock(next_block_++));
  r.read_only = 1;
  gc_open_result result{};
  ASSERT_EQ(0, gc_com_open(&r, &result));
  handles_.push_back(result.handle);
  EXPECT_EQ(0, gc_com_compile_code(result.handle, &gen_test::Bound(result.handle, chart.Record()), 1));
}

}  // namespace
