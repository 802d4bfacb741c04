// The compile driver through the C interface as the editor calls it: the
// order of the stages, the progress messages, what a generating compile
// stores, what a failed one leaves, the system and runtime functions, the
// block title and the instance data block.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "compiler/gen/driver.h"
#include "compiler/gen/title_record.h"
#include "compiler/lang/call.h"
#include "tests/compiler/chart_builder.h"
#include "tests/compiler/gen_test_support.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace gen_driver_test {

using gen_test::GenContext;
using gen_test::Msg;
using tkcomp_test::Chart;
namespace op = tk::comp::gen::op;

using Sends = std::vector<std::pair<uintptr_t, intptr_t>>;

Sends Progress(intptr_t range, int steps) {
  Sends s = {{1, range}, {2, 10}};
  for (int i = 0; i < steps; ++i) s.emplace_back(3, 0);
  return s;
}

bool Contains(const std::vector<Msg>& list, const Msg& m) { return std::find(list.begin(), list.end(), m) != list.end(); }

// Network 0 of the test: SET, BEA.
void SmallBody(GenContext& ctx) {
  tk::comp::gen::StatementEmitter e(ctx);
  e.Open(0);
  e.Op(op::kSET);
  e.Op(op::kBEA);
  e.Finish();
}

// What the project holds of a block: markers, stamps, stored attributes.
struct Snapshot {
  std::vector<int> shorts;
  std::vector<std::vector<uint8_t>> stamps;
  std::vector<std::vector<uint8_t>> binaries;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(HAUTOBJ block) {
  Snapshot s;
  for (int id : {0x1200001, 0x1200065, 0x12000C9, 0x120000C}) {
    short v = -1;
    s.shorts.push_back(AUTGetShortAttribute(block, id, &v) == AUT_OK ? v : -1);
  }
  for (int id : {0x1200014, 0x1200012, 0x12000DC, 0x1200078, 0x12000DA, 0x1200076}) {
    std::vector<uint8_t> stamp(6, 0xEE);
    if (AUTGetTimestampAttribute(block, id, stamp.data()) != AUT_OK) stamp.clear();
    s.stamps.push_back(stamp);
  }
  for (int id : {BC_SECTION_CODE, BC_SECTION_NETWORK_TEXT, BC_ATTR_INTERFACE, BC_ATTR_INTERFACE_TEXT,
                 BC_ATTR_TITLE_RECORD, 0x1200007}) {
    const int size = AUTGetLongBinaryAttributeSize(block, id);
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    if (size > 0) AUTGetLongBinaryAttribute(block, id, bytes.data(), size);
    s.binaries.push_back(bytes);
  }
  return s;
}

class GenDriverTest : public gen_test::GenProject {
 protected:
  gen_test::ScopedRecordingLink link_;
  gen_test::ScopedStages stages_;
};

TEST_F(GenDriverTest, CheckSendsItsFiveStepsAndLeavesTheBlock) {
  const int32_t h = OpenBound();
  Chart chart;
  chart.Linear(1, 2);
  Bind(chart);
  const Snapshot before = Take(block_);
  gen_test::Sent().clear();
  EXPECT_EQ(0, gc_com_compile_code(h, &chart.Record(), 0));
  EXPECT_EQ(Progress(60, 5), gen_test::Sent());
  EXPECT_EQ((std::vector<std::string>{"check-trans", "check-act"}), gen_test::Slots().order);
  EXPECT_EQ(before, Take(block_));
}

TEST_F(GenDriverTest, GenerateRunsTheStagesInOrderAndStoresTheBlock) {
  const int32_t h = OpenBound();
  Chart chart;
  chart.Linear(1, 2);
  Bind(chart);
  chart.Record().title_addition = "Tank";
  chart.Record().comment = "first\r\nsecond";
  gen_test::Slots().sequencer = SmallBody;
  gen_test::Sent().clear();
  EXPECT_EQ(0, gc_com_compile_code(h, &chart.Record(), 1));
  EXPECT_TRUE(Errors(h).empty());
  EXPECT_EQ(Progress(160, 15), gen_test::Sent());
  EXPECT_EQ((std::vector<std::string>{"seq", "trans", "sup", "il", "act", "perm80", "perm81"}),
            gen_test::Slots().order);

  const Snapshot stored = Take(block_);
  ASSERT_EQ(4u, stored.shorts.size());
  EXPECT_EQ((std::vector<int>{6, 6, 6}), std::vector<int>(stored.shorts.begin(), stored.shorts.begin() + 3));
  EXPECT_GT(stored.shorts[3], 0);  // the instance data length
  for (const auto& stamp : stored.stamps) EXPECT_EQ(6u, stamp.size());
  EXPECT_EQ((std::vector<std::string>{"SET", "BEA"}), Listing(0));
  EXPECT_EQ(tk::comp::gen::BlockTitleRecord::TitleRecordBytes("Z9TAKRO V3 FB -- Tank", "first\nsecond"),
            stored.binaries[4]);
  EXPECT_FALSE(stored.binaries[2].empty());  // the binary interface
  const std::string text(stored.binaries[3].begin(), stored.binaries[3].end());
  EXPECT_NE(std::string::npos, text.find("SQ_FLAGS"));
  EXPECT_EQ((std::vector<uint8_t>{101, 0}), stored.binaries[5]);

  // A read-only instance only checks, whatever the flags say.
  gc_open_record r = Record(NewBlock(next_block_++));
  r.read_only = 1;
  gc_open_result result{};
  ASSERT_EQ(0, gc_com_open(&r, &result));
  handles_.push_back(result.handle);
  gen_test::Slots().order.clear();
  gen_test::Sent().clear();
  Chart again;
  again.Linear(1, 2);
  EXPECT_EQ(0, gc_com_compile_code(result.handle, &gen_test::Bound(result.handle, again.Record()), 1));
  EXPECT_EQ(Progress(60, 5), gen_test::Sent());
  EXPECT_EQ((std::vector<std::string>{"check-trans", "check-act"}), gen_test::Slots().order);
}

// Every stage of a generating compile is needed: one that this build lacks
// fails the compile with a message, and the block stays as stored.
TEST_F(GenDriverTest, MissingStageFailsTheCompileAndLeavesTheBlock) {
  struct Case {
    const char* what;
    void (*drop)(tk::comp::gen::Stages&);
  };
  const Case cases[] = {
      {"sequencer", [](tk::comp::gen::Stages& s) { s.sequencer = nullptr; }},
      {"transitions", [](tk::comp::gen::Stages& s) { s.transitions = nullptr; }},
      {"supervisions", [](tk::comp::gen::Stages& s) { s.supervisions = nullptr; }},
      {"interlocks", [](tk::comp::gen::Stages& s) { s.interlocks = nullptr; }},
      {"actions", [](tk::comp::gen::Stages& s) { s.actions = nullptr; }},
      {"permanent", [](tk::comp::gen::Stages& s) { s.permanent = nullptr; }},
      {"criteria", [](tk::comp::gen::Stages& s) { s.criteria = nullptr; }},
  };
  for (const Case& c : cases) {
    const int32_t h = OpenBound();
    Chart chart;
    chart.Linear(1, 2);
    Bind(chart);
    const Snapshot before = Take(block_);
    tk::comp::gen::Stages stages = gen_test::SlotStages();
    c.drop(stages);
    const gen_test::ScopedStages scoped(stages);
    gen_test::Slots().sequencer = SmallBody;
    EXPECT_EQ(2, gc_com_compile_code(h, &chart.Record(), 1) & 2) << c.what;
    EXPECT_TRUE(Contains(Errors(h), {0, 0, 1090, 49})) << c.what;
    EXPECT_EQ(before, Take(block_)) << c.what;
  }
  // A checking pass needs the generators' checks as well.
  for (bool transitions : {true, false}) {
    const int32_t h = OpenBound();
    Chart chart;
    chart.Linear(1, 2);
    Bind(chart);
    tk::comp::gen::Stages stages = gen_test::SlotStages();
    (transitions ? stages.check_transitions : stages.check_actions) = nullptr;
    const gen_test::ScopedStages scoped(stages);
    EXPECT_EQ(2, gc_com_compile_code(h, &chart.Record(), 0) & 2);
    EXPECT_TRUE(Contains(Errors(h), {0, 0, 1090, 49}));
  }
}

// The preparation's markers and stamps reach the project only with the
// stored block: a compile that fails later, or whose store is refused,
// leaves the block as the last good compile stored it.
TEST_F(GenDriverTest, FailedCompileLeavesTheStoredBlockAsItWas) {
  const int32_t h = OpenBound();
  Chart chart;
  chart.Linear(1, 2);
  Bind(chart);
  gen_test::Slots().sequencer = SmallBody;
  ASSERT_EQ(0, gc_com_compile_code(h, &chart.Record(), 1));
  const Snapshot good = Take(block_);
  ASSERT_FALSE(good.binaries[0].empty());

  // A generator that fails after its network was written.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  gen_test::Slots().actions = [](GenContext& ctx) { ctx.Error(200, 1, 0, 413); };
  chart.Record().change_bits = 0x1F;
  EXPECT_EQ(2, gc_com_compile_code(h, &chart.Record(), 1) & 2);
  EXPECT_EQ(good, Take(block_));
  EXPECT_EQ((std::vector<std::string>{"SET", "BEA"}), Listing(0));

  // A store the project refuses: the block is write-protected.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  gen_test::Slots().actions = nullptr;
  gen_test::Slots().sequencer = [](GenContext& ctx) {
    tk::comp::gen::StatementEmitter e(ctx);
    e.Open(0);
    e.Op(op::kCLR);
    e.Op(op::kBEA);
    e.Finish();
  };
  ASSERT_EQ(AUT_OK, AUTSetByteAttribute(block_, AUT_ATTR_WRITE_PROTECTED, 1));
  const Snapshot locked = Take(block_);
  EXPECT_EQ(2, gc_com_compile_code(h, &chart.Record(), 1) & 2);
  EXPECT_EQ((std::vector<Msg>{{0, 0, 0, 49}, {0, 0, 0, 24}}), Errors(h));
  EXPECT_EQ(locked, Take(block_));
  EXPECT_EQ((std::vector<std::string>{"SET", "BEA"}), Listing(0));
}

// An error the message list could not take still fails the compile.
TEST_F(GenDriverTest, LostMessageStillFailsTheCompile) {
  const int32_t h = OpenBound();
  Chart chart;
  chart.Linear(1, 2);
  Bind(chart);
  const Snapshot before = Take(block_);
  gen_test::Slots().sequencer = [](GenContext& ctx) {
    SmallBody(ctx);
    ctx.Error(0, 0, 1083, 49);
    ctx.errors.Clear();  // the list lost it
  };
  EXPECT_EQ(2, gc_com_compile_code(h, &chart.Record(), 1));
  EXPECT_EQ(before, Take(block_));
}

TEST_F(GenDriverTest, BlockTitleNamesTheVersion) {
  // The block version: the chart source's (24 or 34), raised by options.
  struct Case {
    int32_t version;
    int32_t (*option)(int32_t, int32_t);
    const char* title;
  };
  const Case cases[] = {{24, nullptr, "Z9TAKRO V2 FB"},
                        {34, nullptr, "Z9TAKRO V3 FB"},
                        {34, gc_opt_set_sync_avail, "Z9TAKRO V4 FB"},
                        {34, gc_opt_set_swm_lock_flag, "Z9TAKRO V5.0 FB"},
                        {34, gc_opt_set_save_switching, "Z9TAKRO V5.1 FB"}};
  for (const auto& [version, option, title] : cases) {
    const int32_t h = OpenBound(version);
    if (option) {
      ASSERT_EQ(1, option(h, 1)) << title;
    }
    Chart chart;
    chart.Linear(1, 2);
    Bind(chart);
    gen_test::Slots().sequencer = SmallBody;
    EXPECT_EQ(0, gc_com_compile_code(h, &chart.Record(), 1) & 2) << title << ::testing::PrintToString(Errors(h));
    EXPECT_EQ(tk::comp::gen::BlockTitleRecord::TitleRecordBytes(title, ""), Take(block_).binaries[4]) << title;
  }
}

// The system functions a message use needs are made sure of; a missing one
// that cannot be copied is reported with its number.
TEST_F(GenDriverTest, MessageUseDecidesTheSystemFunctions) {
  struct Case {
    int32_t use;
    std::vector<int> needed;  // besides 64
  };
  // Bit forms stay bit forms only where interlocks and supervisions differ;
  // 0x0101 becomes the code 245.
  const Case cases[] = {{240, {}},         {241, {18}},         {242, {17}},         {245, {52}},
                        {246, {52}},       {0x0101, {52}},      {0x0002, {17}},      {0x0204, {17, 18}},
                        {0x0102, {52, 17}}};
  for (const Case& c : cases) {
    const int32_t h = OpenBound();
    ASSERT_EQ(1, gc_opt_set_as_message_use(h, c.use)) << c.use;
    // Every function the project lacks.
    for (int n : {64, 52, 17, 18}) {
      bool failed = false;
      if (HAUTOBJ f = tk::comp::FindBlock(blocks_, gen_test::kAutTypeSfc, static_cast<uint32_t>(n), &failed))
        AUTDeleteObject(f);
    }
    Chart chart;
    chart.Linear(1, 2);
    Bind(chart);
    gc_com_compile_code(h, &chart.Record(), 1);
    const std::vector<Msg> errors = Errors(h);
    std::vector<int> reported;
    for (const Msg& m : errors)
      if (m.location == 100 && m.number == GC_LIB_NO_PATH) reported.push_back(m.detail);
    std::vector<int> expected = {64};
    expected.insert(expected.end(), c.needed.begin(), c.needed.end());
    EXPECT_EQ(expected, reported) << c.use;
    gen_test::AddSystemFunctions(blocks_);
  }
}

TEST_F(GenDriverTest, RuntimeFunctionIsChecked) {
  struct Case {
    const char* what;
    const char* name;
    const char* family;
    int32_t ssb;
    int32_t expected;  // 0: none of 70 to 77
  };
  const Case cases[] = {
      {"missing", nullptr, "Velumar", 262, 70},
      {"other family", "SFMULTI", "Other", 262, 71},
      {"reduced records need SFMINI", "SFMULTI", "Velumar", 265, 72},
      {"SFMINI for reduced records", "SFMINI", "Velumar", 265, 0},
      {"SF52 without alarms", "SF52", "Velumar", 262, 0},
  };
  for (const Case& c : cases) {
    const int32_t h = OpenBound(34);
    ASSERT_EQ(1, gc_opt_set_target_machine(h, 235)) << c.what;
    ASSERT_EQ(1, gc_opt_set_ssb_level(h, c.ssb)) << c.what;
    const int32_t number = gc_opt_get_runtime_block(h);
    if (c.name) {
      char text[16];
      std::snprintf(text, sizeof text, "FC%d", number + next_block_);
      HAUTOBJ fc = AUTCreateWithName(AUT_TYPE_FC, blocks_, text, 0);
      std::snprintf(text, sizeof text, "%05d", number);
      AUTSetStringAttribute(fc, AUT_ATTR_NUMBER_TEXT, text);
      AUTSetStringAttribute(fc, 0x1200013, c.name);
      AUTSetByteAttribute(fc, 0x120000F, 1);
      AUTSetLongAttribute(fc, 0x120000A, 1);
      AUTSetStringAttribute(fc, 0x1200016, c.family);
      AUTSetStringAttribute(fc, 0x1200009, "Z9TAKRO");
    }
    Chart chart;
    chart.Linear(1, 2);
    Bind(chart);
    gc_com_compile_code(h, &chart.Record(), 1);
    std::vector<int> reported;
    for (const Msg& m : Errors(h))
      if (m.location == 100 && m.detail == number && m.number >= 70 && m.number <= 77) reported.push_back(m.number);
    EXPECT_EQ(c.expected ? std::vector<int>{c.expected} : std::vector<int>{}, reported) << c.what;
    // The next case's function is another one.
    bool failed = false;
    if (HAUTOBJ fc = tk::comp::FindBlock(blocks_, AUT_TYPE_FC, static_cast<uint32_t>(number), &failed))
      AUTDeleteObject(fc);
  }
}

TEST_F(GenDriverTest, InstanceDataBlockIsCompiledFromItsFunctionBlock) {
  const int32_t h = OpenBound();
  tkcomp_test::MakeBlock(blocks_, AUT_TYPE_FB, "FB7", 7, "VAR_INPUT\n  a : BOOL;\nEND_VAR\n");
  const std::vector<std::pair<int32_t, int32_t>> refused = {{-1, 9}, {7, 0}, {7, -1}, {70000, 9}, {7, 70000}, {8, 9}};
  for (const auto& [fb, db] : refused) EXPECT_EQ(24, gc_com_compile_data(h, fb, db, 0, 0, 0)) << fb << " " << db;
  bool failed = false;
  EXPECT_EQ(nullptr, tk::comp::FindBlock(blocks_, AUT_TYPE_DB, 9, &failed));
  EXPECT_EQ(0, gc_com_compile_data(h, 7, 9, 0, 0, 0));
  EXPECT_NE(nullptr, tk::comp::FindBlock(blocks_, AUT_TYPE_DB, 9, &failed));
}

// The instance data block holds at most 65535 bytes: more is an error.
TEST_F(GenDriverTest, InstanceDataAboveTheLimitIsAnError) {
  const int32_t h = OpenBound();
  Chart chart;
  chart.Linear(1, 2);
  Bind(chart);
  gen_test::Slots().sequencer = SmallBody;
  ASSERT_EQ(0, gc_com_compile_code(h, &chart.Record(), 1) & 2);
  InstanceOf(h).limits.large1 = 100;
  EXPECT_EQ(2, gc_com_compile_code(h, &chart.Record(), 1) & 2);
  EXPECT_TRUE(Contains(Errors(h), {100, 0, 0, 108}));
  const gc_message* w = nullptr;
  const int32_t n = gc_res_get_warn(h, &w);
  for (int32_t i = 0; i < n; ++i) EXPECT_NE(108, w[i].number);
}

TEST(GenStampTest, StampsCountFromNineteenEightyFour) {
  struct Case {
    int year, month, day, hour, minute, second, ms;
    tk::comp::gen::Stamp stamp;
  };
  const Case cases[] = {
      {1984, 1, 1, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0}},
      // 1984 is a leap year: 1 March is day 31 + 29 = 60; noon is 43200000 ms.
      {1984, 3, 1, 12, 0, 0, 0, {0x02, 0x93, 0x2E, 0x00, 0x00, 60}},
      // 1 January 1985: 366 days; 23:59:59.999 = 86399999 ms.
      {1985, 1, 1, 23, 59, 59, 999, {0x05, 0x26, 0x5B, 0xFF, 0x01, 0x6E}},
      // 2000 is a leap year, 1900 rules do not apply: 1 March 2000 is day 5904.
      {2000, 3, 1, 0, 0, 1, 0, {0x00, 0x00, 0x03, 0xE8, 0x17, 0x10}},
      // Before 1984 and after the last day the days stay in range.
      {1983, 12, 31, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0}},
      {2200, 1, 1, 0, 0, 0, 0, {0, 0, 0, 0, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    std::tm t{};
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    EXPECT_EQ(c.stamp, tk::comp::gen::StampOf(t, c.ms)) << c.year << "-" << c.month << "-" << c.day;
  }
  using tk::comp::gen::StampPlusOne;
  EXPECT_EQ((tk::comp::gen::Stamp{0, 0, 0, 1, 0, 5}), StampPlusOne({0, 0, 0, 0, 0, 5}));
  // 86400000 ms (0x05265C00) is the day's end; one more wraps to the next day.
  EXPECT_EQ((tk::comp::gen::Stamp{0x05, 0x26, 0x5C, 0x00, 0, 5}), StampPlusOne({0x05, 0x26, 0x5B, 0xFF, 0, 5}));
  EXPECT_EQ((tk::comp::gen::Stamp{0, 0, 0, 0, 0, 6}), StampPlusOne({0x05, 0x26, 0x5C, 0x00, 0, 5}));
  EXPECT_EQ((tk::comp::gen::Stamp{0, 0, 0, 0, 0xFF, 0xFF}), StampPlusOne({0x05, 0x26, 0x5C, 0x00, 0xFF, 0xFF}));
}

}  // namespace gen_driver_test

namespace gen_driver_test {

// With the generators of this build: the block holds one network text
// element for every network of its code, the body first.
TEST_F(GenDriverTest, EveryNetworkHasItsTextElement) {
  tk::comp::gen::SetStagesForTesting(nullptr);
  const int32_t h = OpenBound(34);
  Chart chart;
  std::vector<gc_chart_node*> column = chart.Linear(1, 3);
  gc_statement condition[5] = {{"U", "M 0.1"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}, {"", ""}};
  gc_action_entry actions[2] = {{"N", "M 10.1", ""}, {"", "", ""}};
  column[0]->actions = actions;
  column[0]->interlock = condition;
  column[1]->condition = condition;
  Bind(chart);
  ASSERT_EQ(0, gc_com_compile_code(h, &chart.Record(), 1) & 2) << ::testing::PrintToString(Errors(h));
  uint32_t info[10] = {};
  ASSERT_EQ(BC_OK, blkcomp_GetBlockInfo(block_, info));
  EXPECT_GT(info[3], 4u);
  EXPECT_EQ(info[3], info[4]);
  // The body ends the block call; the step's action network sets its bit.
  const std::vector<std::string> body = Listing(0);
  ASSERT_FALSE(body.empty());
  bool action = false;
  for (uint32_t e = 1; e < info[3]; ++e)
    for (const std::string& line : Listing(static_cast<int>(e)))
      if (line.find("M 10.1") != std::string::npos) action = true;
  EXPECT_TRUE(action);
}

}  // namespace gen_driver_test
