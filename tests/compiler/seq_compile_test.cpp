// The sequencer body through a generating compile: network 0 as the block
// stores it, for each variant, and the refusal of an inline body with
// reduced records.
#include <gtest/gtest.h>

#include "compiler/frame/message_numbers.h"
#include "tests/compiler/gen_test_support.h"
#include "tests/compiler/seq_fixture.h"

namespace seq_compile_test {

using gen_test::Msg;
using tkcomp_test::Chart;

class SeqCompileTest : public gen_test::GenProject {
 protected:
  // Compiles the loop chart S1 T1 S2 T2 S3 T3 back to S1 with the options.
  int32_t Compile(int32_t version, const std::function<void(int32_t)>& options) {
    h_ = OpenBound(version);
    EXPECT_GT(h_, 0);
    options(h_);
    Chart chart;
    auto nodes = chart.Linear(1, 3, true);
    seq_fixture::Rename(nodes);
    Bind(chart);
    return gc_com_compile_code(h_, &chart.Record(), 1);
  }

  // The runtime function the runtime-function variant calls.
  void AddRuntimeFunction(int32_t number) {
    HAUTOBJ fc = AUTCreateWithName(AUT_TYPE_FC, blocks_, "FC72", 0);
    char text[16];
    std::snprintf(text, sizeof text, "%05d", number);
    AUTSetStringAttribute(fc, AUT_ATTR_NUMBER_TEXT, text);
    AUTSetStringAttribute(fc, 0x1200013, "SFMULTI");
    AUTSetByteAttribute(fc, 0x120000F, 1);
    AUTSetLongAttribute(fc, 0x120000A, 1);
    AUTSetStringAttribute(fc, 0x1200016, "Velumar");
    AUTSetStringAttribute(fc, 0x1200009, "Z9TAKRO");
  }

  int32_t h_ = 0;
};

TEST_F(SeqCompileTest, NetworkZeroHoldsTheBodyOfEachVariant) {
  struct Case {
    const char* what;
    int32_t version;
    std::function<void(int32_t)> options;
    std::vector<std::string> first;  // the first statements of network 0
  };
  const std::vector<Case> cases = {
      {"standard", 34, [](int32_t) {}, {"TAR2 C_AR2", "CLR", "UN SQ_FLAGS.CYC_OP", "SPB CYC0"}},
      {"minimum", 34, [](int32_t h) { gc_opt_set_fb_interface(h, 253); }, {"TAR2 C_AR2", "CLR"}},
      {"complex", 34, [](int32_t h) { gc_opt_set_fb_interface(h, 251); }, {"TAR2 C_AR2", "CLR"}},
      {"runtime function", 34, [this](int32_t h) {
         gc_opt_set_target_machine(h, 235);
         AddRuntimeFunction(gc_opt_get_runtime_block(h));
       }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t result = Compile(c.version, c.options);
    EXPECT_EQ(0, result & 2) << ::testing::PrintToString(Errors(h_));
    std::vector<std::string> listing = Listing(0);
    ASSERT_FALSE(listing.empty());
    for (size_t i = 0; i < c.first.size() && i < listing.size(); ++i) EXPECT_EQ(c.first[i], listing[i]);
    // Inline bodies end with the first cycle's return, the dispatcher with BEA.
    EXPECT_EQ(c.first.empty() ? "BEA" : "CYCN", listing.back().substr(listing.back().find_last_of(' ') + 1));
  }
}

TEST_F(SeqCompileTest, InlineBodyWithReducedRecordsIsRefused) {
  int32_t result = Compile(34, [](int32_t h) { gc_opt_set_ssb_level(h, 265); });
  EXPECT_NE(0, result & 2);
  std::vector<Msg> errors = Errors(h_);
  EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(),
                                    Msg{100, 0, 265, tk::comp::msg::kReducedRecordsInline}))
      << ::testing::PrintToString(errors);
}

}  // namespace seq_compile_test
