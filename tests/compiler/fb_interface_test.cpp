// The FB interface builder and the declaration writer through compiles:
// interface options refused at a level, the stub interface, and the
// declared items.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compiler/frame/analyser.h"
#include "compiler/gen/decl_writer.h"
#include "compiler/gen/driver.h"
#include "tests/compiler/chart_builder.h"
#include "tests/compiler/gen_test_support.h"

namespace fb_interface_test {

using gen_test::Msg;
using tkcomp_test::Chart;

// The context of a compile pass over a bound chart, without running it.
struct DirectPass {
  DirectPass(tk::comp::Instance& instance, Chart& chart)
      : analyser(counts, instance.errors, instance.steps, instance.transitions, false),
        ctx(instance, chart.Record(), counts, analyser, true) {}
  tk::comp::ChartCounts counts;
  tk::comp::ChartAnalyser analyser;
  tk::comp::gen::GenContext ctx;
};

class GenInterfaceTest : public gen_test::GenProject {
 protected:
  int32_t Generate(int32_t version, int32_t fb_interface, int32_t ssb = 262) {
    const int32_t h = OpenBound(version);
    EXPECT_EQ(1, gc_opt_set_fb_interface(h, fb_interface));
    EXPECT_EQ(1, gc_opt_set_ssb_level(h, ssb));
    Chart chart;
    chart.Linear(1, 2);
    Bind(chart);
    return gc_com_compile_code(h, &chart.Record(), 1);
  }
  std::vector<uint8_t> StoredInterface() const {
    const int size = AUTGetLongBinaryAttributeSize(block_, BC_ATTR_INTERFACE);
    std::vector<uint8_t> b(size > 0 ? static_cast<size_t>(size) : 0);
    if (size > 0) AUTGetLongBinaryAttribute(block_, BC_ATTR_INTERFACE, b.data(), size);
    return b;
  }

  // The context of a compile pass over a chart of two steps in a newly
  // opened block, without running the pass.
  tk::comp::gen::GenContext& OpenPass() {
    const int32_t h = OpenBound();
    chart_.Linear(1, 2);
    Bind(chart_);
    pass_.emplace(InstanceOf(h), chart_);
    return pass_->ctx;
  }

  gen_test::ScopedStages stages_;
  Chart chart_;
  std::optional<DirectPass> pass_;
};

TEST_F(GenInterfaceTest, InterfaceOptionsNeedTheirLevel) {
  EXPECT_EQ(2, Generate(24, 251) & 2);
  EXPECT_EQ((std::vector<Msg>{{0, 0, 1021, 49}}), Errors(handles_.back()));
  // FB interface 250 raises the block to version 5.0 itself.
  EXPECT_EQ(0, Generate(24, 250) & 2) << ::testing::PrintToString(Errors(handles_.back()));
  for (int32_t fb : {251, 252, 253}) {
    EXPECT_EQ(0, Generate(34, fb) & 2) << fb << ::testing::PrintToString(Errors(handles_.back()));
    EXPECT_GT(StoredInterface().size(), 8u) << fb;
  }
}

// Step-state options 263, 264 and 266 store the 8-byte stub.
TEST_F(GenInterfaceTest, StubInterfaceForTheStubOptions) {
  for (int32_t ssb : {263, 264}) {
    ASSERT_EQ(0, Generate(34, 252, ssb) & 2) << ssb << ::testing::PrintToString(Errors(handles_.back()));
    EXPECT_EQ((std::vector<uint8_t>{6, 0, 0, 0, 0, 0, 0, 0}), StoredInterface()) << ssb;
    // The text of the interface is stored in full.
    const int size = AUTGetLongBinaryAttributeSize(block_, BC_ATTR_INTERFACE_TEXT);
    EXPECT_GT(size, 100) << ssb;
  }
}

// With save mode switching the table of step sequences starts with their
// count, by which the body multiplies a row of the switch matrix; the steps
// follow from entry 1 with their sequence numbers.
TEST_F(GenInterfaceTest, SwitchTableStartsWithTheNumberOfSequences) {
  const int32_t h = OpenBound(60);
  ASSERT_EQ(1, gc_opt_set_save_switching(h, 1));
  Chart chart;
  chart.Linear(1, 2);
  chart.Linear(3, 4);
  Bind(chart);
  ASSERT_EQ(0, gc_com_compile_code(h, &chart.Record(), 1) & 2) << ::testing::PrintToString(Errors(h));
  const int size = AUTGetLongBinaryAttributeSize(block_, BC_ATTR_INTERFACE_TEXT);
  ASSERT_GT(size, 0);
  std::string text(static_cast<size_t>(size), '\0');
  AUTGetLongBinaryAttribute(block_, BC_ATTR_INTERFACE_TEXT, text.data(), size);
  const size_t at = text.find("SW_SQTS");
  ASSERT_NE(std::string::npos, at) << text;
  const std::string line = text.substr(at, text.find_first_of("\r\n", at) - at);
  // Two chains, two sequences: steps 1 and 2 in sequence 0, 3 and 4 in 1.
  EXPECT_EQ("SW_SQTS : ARRAY [0 .. 4 ] OF BYTE := B#16#02, B#16#00, B#16#00, B#16#01, B#16#01;", line);
}

// The compile's criteria stage codes criteria on the block's own
// parameters and statics through the declaration list the interface is
// being built in; without it they would have no address.
TEST_F(GenInterfaceTest, CriteriaStagePlacesTheBlocksOwnItems) {
  tk::comp::gen::GenContext& ctx = OpenPass();
  tk::comp::Instance& instance = ctx.instance;
  HBCDECL decl = nullptr;
  uint32_t position = 0;
  ASSERT_EQ(BC_OK, blkcomp_DeclFromSource(instance.host.context,
                                          "VAR_INPUT OFF_SQ : BOOL; INIT_SQ : BOOL; END_VAR "
                                          "VAR SQ_FLAGS : STRUCT ERR_FLT : BOOL; ERROR : BOOL; END_STRUCT; END_VAR",
                                          &decl, &position, nullptr));
  ctx.host.declarations = decl;
  ctx.db_number = 7;
  std::vector<gc_statement> lines(6);
  const char* text[][2] = {{"U", "#INIT_SQ"}, {"=", "CRIT[0]"}, {"U", "SQ_FLAGS.ERROR"}, {"=", "CRIT[1]"},
                           {"NOP", "1"}, {"U", "CRIT[0]"}};
  for (size_t i = 0; i < 6; ++i) {
    std::snprintf(lines[i].operation, sizeof lines[i].operation, "%s", text[i][0]);
    std::snprintf(lines[i].operand, sizeof lines[i].operand, "%s", text[i][1]);
  }
  lines.push_back(gc_statement{});
  std::vector<uint8_t> codes, addresses;
  EXPECT_TRUE(tk::comp::gen::BuiltStages().criteria(ctx, 'T', 1, lines.data(), codes, addresses))
      << ::testing::PrintToString(Errors(handles_.back()));
  EXPECT_EQ((std::vector<uint8_t>{14}), codes);
  // INIT_SQ is bit 0.1, SQ_FLAGS.ERROR bit 2.1 of instance data block 7.
  EXPECT_EQ((std::vector<uint8_t>{248, 7, 0x00, 0x01, 248, 7, 0x00, 0x11}), addresses);
  ctx.host.declarations = nullptr;
  blkcomp_DeclFreeNext(decl);
}

// An item name is stored with at most 79 characters.
TEST_F(GenInterfaceTest, LongNamesAreCut) {
  tk::comp::gen::GenContext& ctx = OpenPass();
  tk::comp::gen::DeclWriter writer(ctx, true);
  ASSERT_TRUE(writer.Enabled());
  writer.Insert(BC_SECTION_STAT, BC_TYPE_BOOL, std::string(85, 'N'), true);
  BCDECLITEM item;
  ASSERT_EQ(BC_OK, blkcomp_DeclGetItem(writer.List(), 1, &item, 1));
  EXPECT_EQ(std::string(79, 'N'), std::string(item.name));
  // An item the writer does not declare is refused and stops it.
  writer.Insert(BC_SECTION_TEMP, BC_TYPE_BOOL, "T");
  EXPECT_FALSE(writer.Enabled());
  EXPECT_TRUE(ctx.failed);
}

}  // namespace fb_interface_test
