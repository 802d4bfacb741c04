// The FB interface builder and the declaration writer through compiles:
// interface options refused at a level, the stub interface, and the
// declared items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/frame/analyser.h"
#include "compiler/gen/decl_writer.h"
#include "tests/compiler/chart_builder.h"
#include "tests/compiler/gen_test_support.h"

namespace fb_interface_test {

using gen_test::Msg;
using tkcomp_test::Chart;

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

  gen_test::ScopedStages stages_;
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

// An item name is stored with at most 79 characters.
TEST_F(GenInterfaceTest, LongNamesAreCut) {
  const int32_t h = OpenBound();
  tk::comp::Instance& instance = InstanceOf(h);
  Chart chart;
  chart.Linear(1, 2);
  Bind(chart);
  tk::comp::ChartCounts counts;
  tk::comp::ChartAnalyser analyser(counts, instance.errors, instance.steps, instance.transitions, false);
  tk::comp::gen::GenContext ctx(instance, chart.Record(), counts, analyser, true);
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
