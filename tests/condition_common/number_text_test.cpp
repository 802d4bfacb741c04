// The property pages' integer-text check.
#include <gtest/gtest.h>

#include "condition/common/number_text.h"

namespace number_text_test {

using pel::ParseNumberText;

struct Case {
  const char* text;
  long lower, upper;
  bool emptyAllowed, inclusive, exponentForbidden;
  int code;
  long value;  // checked when code is 0 and the text is not empty
};

class NumberText : public ::testing::TestWithParam<Case> {};

TEST_P(NumberText, CodeAndValue) {
  const Case& c = GetParam();
  long v = 12345;
  EXPECT_EQ(ParseNumberText(c.text, c.lower, c.upper, c.emptyAllowed, c.inclusive, c.exponentForbidden, &v), c.code)
      << '"' << c.text << '"';
  const bool blank = std::string(c.text).find_first_not_of(' ') == std::string::npos;
  if (c.code == 0 && !blank) {
    EXPECT_EQ(v, c.value) << c.text;
  } else {
    EXPECT_EQ(v, 12345) << "value stored: " << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberText,
    ::testing::Values(
        // the line width field: 0 to 1000, inclusive, exponents rejected
        Case{"  1000  ", 0, 1000, false, true, true, 0, 1000}, Case{"1001", 0, 1000, false, true, true, -7, 0},
        Case{"-0", 0, 1000, false, true, true, 0, 0}, Case{"1e2", 0, 1000, false, true, true, -10, 0},
        Case{"12a", 0, 1000, false, true, true, -5, 0}, Case{"   ", 0, 1000, false, true, true, -1, 0},
        Case{"", 0, 1000, true, true, true, 0, 0}, Case{"-5", 1, 10, false, true, true, -2, 0},
        Case{"5", -10, -1, false, true, true, -3, 0}, Case{"-", -10, 10, false, true, true, -4, 0},
        Case{"e5", 0, 10, false, true, false, -9, 0}, Case{"-e", -10, 10, false, true, false, -9, 0},
        Case{"-11", -10, 10, false, true, true, -6, 0}, Case{"1 2", 0, 100, false, true, true, -5, 0},
        // exclusive bounds refuse the bounds themselves
        Case{"0", 0, 10, false, false, true, -6, 0}, Case{"10", 0, 10, false, false, true, -7, 0},
        Case{"9", 0, 10, false, false, true, 0, 9},
        // an allowed exponent is checked as an integer from -308 to 308 and not applied
        Case{"2e10", 0, 10, false, true, false, 0, 2}, Case{"2E-308", 0, 10, false, true, false, 0, 2},
        Case{"2e309", 0, 10, false, true, false, -7, 0}, Case{"2e-309", 0, 10, false, true, false, -6, 0},
        Case{"2e", 0, 10, false, true, false, -1, 0}, Case{"2e1e1", 0, 10, false, true, false, -10, 0},
        Case{"2ex", 0, 10, false, true, false, -5, 0},
        // far too many digits stay above any bound
        Case{"99999999999999999999999", 0, 2147483647, false, true, true, -7, 0}));

TEST(NumberTextValue, ValueIsOptional) { EXPECT_EQ(ParseNumberText("7", 0, 10, false, true, true), 0); }

}  // namespace number_text_test
