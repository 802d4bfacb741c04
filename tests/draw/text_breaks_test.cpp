// The break rule of wrapped chart texts.
#include "platform/draw/text_breaks.h"

#include <gtest/gtest.h>

namespace text_breaks_test {

struct BreakCase {
  const char* text;
  int n;
  int expected;
};

TEST(TextBreaks, AfterOperatorsThenDotsThenUnderscoresElseHard) {
  const BreakCase cases[] = {
      {"ab+cd", 5, 3},
      {"abc.de", 6, 4},
      {"abcdef", 6, 6},
      {"a b", 3, 2},
      {"x%y*z", 5, 4},
      {"a=b", 3, 2},
      {"-abc", 4, 4},  // the first character is never a break
      {"ab c", 4, 3},
      {"abc ", 4, 4},  // the last of the n characters is not looked at
      {"x.y", 3, 2},
      {"ab.", 3, 3},
      {".abc", 4, 4},  // a dot first or last is no break
      {"a.b.", 4, 4},  // the last dot decides, even when an earlier one would do
      {"a_b_c", 5, 4},
      {"a.b_c", 5, 2},  // the dot wins over the underscore
      {"a_b.", 4, 2},
      {"ab cd ef", 5, 3},  // only the first n characters count
      {"ab/cd", 9, 3},     // n beyond the text counts the text; the hard break stays n
      {"abcdef", 9, 9},
      {"\xC3\x84"
       "b+cd",
       5, 3},  // characters, not bytes
      {"", 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tk::draw::FindTextBreak(c.text, c.n), c.expected) << c.text << " n=" << c.n;
}

}  // namespace text_breaks_test
