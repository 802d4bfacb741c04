// The error and warning lists as the editor reads them after a compile.
#include <string>
#include <vector>

#include "tests/compiler/chart_builder.h"
#include "tests/compiler/gen_test_support.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace {

using tkcomp_test::Chart;
using tkcomp_test::ProjectTest;

class MessagesTest : public ProjectTest {
 protected:
  // The generators' own checks are test stages that check nothing.
  gen_test::ScopedStages stages_;
};

TEST_F(MessagesTest, ListsGrowPastTheirFirstHundredWithoutLosingRecords) {
  int32_t h = Open();
  Chart chart;
  auto column = chart.Linear(1, 150);
  for (gc_chart_node* n : column)
    if (n->kind == GC_NODE_TRANSITION) n->fault_bits = 0x01;
  EXPECT_EQ(2, gc_com_compile_code(h, &gen_test::Bound(h, chart.Record()), 0));
  const gc_message* errors = nullptr;
  ASSERT_EQ(150, gc_res_get_err(h, &errors));
  for (int32_t i = 0; i < 150; ++i) {
    EXPECT_EQ(500, errors[i].location);
    EXPECT_EQ(i + 1, errors[i].element);
    EXPECT_EQ(0, errors[i].detail);
    EXPECT_EQ(0, errors[i].reserved);
    EXPECT_EQ(501, errors[i].number);
  }
}

TEST_F(MessagesTest, EqualRecordsAreListedOnce) {
  int32_t h = Open();
  Chart chart;
  // Step number 1 three times: the second and third give the same record.
  chart.Linear(1, 2);
  chart.Linear(3, 4)[0]->number = 1;
  chart.Linear(5, 6)[0]->number = 1;
  EXPECT_EQ(2, gc_com_compile_code(h, &gen_test::Bound(h, chart.Record()), 0));
  const gc_message* errors = nullptr;
  ASSERT_EQ(1, gc_res_get_err(h, &errors));
  EXPECT_EQ(200, errors[0].location);
  EXPECT_EQ(201, errors[0].number);
}

TEST_F(MessagesTest, WarningLevel210HidesWarningsFromTheCountAndTheResult) {
  int32_t h = Open();
  Chart chart;  // only the fixed heads: warnings 151 and 152
  EXPECT_EQ(1, gc_com_compile_code(h, &gen_test::Bound(h, chart.Record()), 0));
  const gc_message* warnings = nullptr;
  EXPECT_EQ(2, gc_res_get_warn(h, &warnings));

  ASSERT_EQ(1, gc_opt_set_warning_level(h, 210));
  EXPECT_EQ(0, gc_com_compile_code(h, &gen_test::Bound(h, chart.Record()), 0));
  warnings = nullptr;
  EXPECT_EQ(0, gc_res_get_warn(h, &warnings));
  ASSERT_NE(nullptr, warnings);  // the array is still handed out
  EXPECT_EQ(152, warnings[0].number);

  // Errors and warnings together give 3; at level 210 the warnings do not count.
  Chart both;
  auto column = both.Linear(1, 2);
  column[0]->initial = 0;      // warning 152
  column[1]->fault_bits = 1;   // error 501
  EXPECT_EQ(2, gc_com_compile_code(h, &gen_test::Bound(h, both.Record()), 0));
  ASSERT_EQ(1, gc_opt_set_warning_level(h, 213));
  EXPECT_EQ(3, gc_com_compile_code(h, &gen_test::Bound(h, both.Record()), 0));
}

TEST_F(MessagesTest, EveryCompileStartsTheListsAfresh) {
  int32_t h = Open();
  Chart bad;
  bad.Record().status = 2;
  Chart good;
  good.Linear(1, 2);
  const gc_message* array = nullptr;
  ASSERT_EQ(2, gc_com_compile_code(h, &gen_test::Bound(h, bad.Record()), 0));
  EXPECT_EQ(1, gc_res_get_err(h, &array));
  ASSERT_EQ(0, gc_com_compile_code(h, &gen_test::Bound(h, good.Record()), 0));
  EXPECT_EQ(0, gc_res_get_err(h, &array));
  EXPECT_EQ(0, gc_res_get_warn(h, &array));
}

}  // namespace
