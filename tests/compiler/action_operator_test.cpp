// Action operators through gc_act_operator as the editor calls it: every
// length of operator in blocks of format version 2 and 3, the normalised
// spelling, the kind and the result codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compiler/tkcomp.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace action_operator_test {

struct Case {
  const char* text;
  int32_t v2_code;
  int32_t v3_code;
  const char* normalised;  // when accepted
  int32_t kind;            // in the version that recognises it
};

// 0 accepted; 401 N/R/S/CALL refused; 402 ON/OFF/timer/counter refused;
// 403 D/L/TF refused; 404 interlock after S0, L1, L0, V0; 410 nothing known.
const Case kCases[] = {
    // length 1
    {"N", 0, 0, "N", 1},
    {"r", 0, 0, "R", 1},
    {"S", 0, 0, "S", 1},
    {"D", 0, 0, "D", 2},
    {"L", 0, 0, "L", 2},
    {"X", 410, 410, "", 0},
    {"C", 410, 410, "", 0},
    // length 2
    {"NC", 0, 0, "N C", 1},
    {"d c", 0, 0, "D C", 2},
    {"TF", 410, 0, "TF", 2},
    {"ON", 410, 410, "", 0},
    {"NX", 401, 401, "", 1},
    {"LX", 403, 403, "", 2},
    // length 3
    {"S1N", 0, 0, "S1 N", 1},
    {" s1 n ", 0, 0, "S1 N", 1},
    {"L0R", 0, 0, "L0 R", 1},
    {"A1S", 0, 0, "A1 S", 1},
    {"X1N", 401, 401, "", 1},
    {"S1D", 410, 410, "", 0},
    {"S1X", 410, 410, "", 0},
    // length 4
    {"CALL", 410, 0, "CALL", 3},
    {"S1NC", 0, 0, "S1 N C", 1},
    {"S0NC", 0, 404, "S0 N C", 1},
    {"V0 R C", 0, 404, "V0 R C", 1},
    {"X1NC", 401, 401, "", 1},
    {"L1ON", 0, 0, "L1 ON", 1},
    {"X1ON", 402, 402, "", 1},
    {"S1CU", 410, 0, "S1 CU", 1},
    {"S0CS", 410, 0, "S0 CS", 2},
    {"V1CD", 410, 0, "V1 CD", 1},
    {"R1CR", 410, 0, "R1 CR", 1},
    {"X1CU", 410, 402, "", 1},
    {"S1TL", 410, 0, "S1 TL", 2},
    {"L0TD", 410, 0, "L0 TD", 2},
    {"S1TR", 410, 0, "S1 TR", 1},
    {"S1TF", 410, 410, "", 0},
    {"XXTL", 410, 402, "", 2},
    // length 5
    {"CALLC", 410, 0, "CALL C", 3},
    {"S1CUC", 410, 0, "S1 CU C", 1},
    {"S0CUC", 410, 404, "", 1},
    {"S1TDC", 410, 0, "S1 TD C", 2},
    {"L1TRC", 410, 404, "", 1},
    {"S1ONC", 0, 0, "S1 ON C", 1},
    {"V0ONC", 0, 404, "V0 ON C", 1},
    {"S1OFF", 0, 0, "S1 OFF", 1},
    {"V0OFF", 0, 0, "V0 OFF", 1},
    {"XXOFF", 402, 402, "", 1},
    {"S1XYZ", 410, 410, "", 0},
    // length 6
    {"S1CALL", 410, 0, "S1 CALL", 3},
    {"L0CALL", 410, 0, "L0 CALL", 3},
    {"XXCALL", 410, 401, "", 3},
    {"S1OFFC", 0, 0, "S1 OFF C", 1},
    {"L1OFFC", 0, 404, "L1 OFF C", 1},
    // length 7
    {"S1CALLC", 410, 0, "S1 CALL C", 3},
    {"S0CALLC", 410, 404, "", 3},
    {"XXCALLC", 410, 401, "", 3},
    // longer
    {"S1CALLCX", 410, 410, "", 0},
    {"S1 N          ", 0, 0, "S1 N", 1},   // 14 characters with blanks
    {"S1 N           ", 410, 410, "", 0},  // 15
    {"", 410, 410, "", 0},
};

class ActionOperatorTest : public tkcomp_test::ProjectTest {};

TEST_F(ActionOperatorTest, EveryLengthInBothFormatVersions) {
  const int32_t v2 = Open(24);
  const int32_t v3 = Open(34);
  ASSERT_GT(v2, 0);
  ASSERT_GT(v3, 0);
  for (const Case& c : kCases) {
    for (bool version3 : {false, true}) {
      SCOPED_TRACE(std::string("\"") + c.text + "\" version " + (version3 ? "3" : "2"));
      const int32_t expected = version3 ? c.v3_code : c.v2_code;
      int32_t kind = -1;
      char text[22];
      std::memset(text, 'x', sizeof text);
      EXPECT_EQ(expected, gc_act_operator(version3 ? v3 : v2, c.text, &kind, text));
      EXPECT_STREQ(expected == 0 ? c.normalised : "", text);
      // The kind belongs to what was recognised: a version-2 block knows
      // none of the version-3 operations.
      const bool recognised = expected != 410 || c.kind == 0;
      EXPECT_EQ(recognised ? c.kind : 0, kind);
    }
  }
}

TEST_F(ActionOperatorTest, OutputsMayBeMissingAndTheTextFitsTwentyTwoCharacters) {
  const int32_t h = Open(34);
  ASSERT_GT(h, 0);
  EXPECT_EQ(0, gc_act_operator(h, "S1 CALL C", nullptr, nullptr));
  EXPECT_EQ(410, gc_act_operator(h, nullptr, nullptr, nullptr));
  // The longest normalised text and the byte after the buffer.
  char buffer[23];
  std::memset(buffer, '#', sizeof buffer);
  int32_t kind = 0;
  EXPECT_EQ(0, gc_act_operator(h, "s1callc", &kind, buffer));
  EXPECT_STREQ("S1 CALL C", buffer);
  EXPECT_EQ('#', buffer[22]);
  EXPECT_EQ(3, kind);
}

TEST_F(ActionOperatorTest, WithoutInstanceNothingIsWritten) {
  const int32_t h = Open(34);
  ASSERT_GT(h, 0);
  ASSERT_EQ(0, gc_com_close(h));
  handles_.clear();
  int32_t kind = 77;
  char text[22] = "x";
  EXPECT_EQ(4, gc_act_operator(h, "N", &kind, text));
  EXPECT_EQ(4, gc_act_operator(0, "N", &kind, text));
  EXPECT_EQ(77, kind);
  EXPECT_STREQ("x", text);
}

}  // namespace action_operator_test
