// Line breaking of comment texts, measured in a fixed-pitch test font so
// that a width of n characters holds exactly n characters.
#include <gtest/gtest.h>

#include "graphics/figures/gr_comment_text.h"
#include "tests/draw/draw_test_util.h"

namespace text_comment_wrap_test {

// Limits are given in characters and turned into widths with Chars, so the expected breaks can be
// counted off by hand.
class CommentWrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drawtest::MakeFont(font_, 40, "DejaVu Sans Mono");
    dc_.SelectObject(&font_);
    cw_ = dc_.GetTextExtent("M").cx;
    ASSERT_GT(cw_, 0);
    // Letters, hyphen and blank must all be as wide as an M. A fatal failure in SetUp skips the
    // test body, so a wrong font is reported here and not as wrong breaks.
    ASSERT_EQ(dc_.GetTextExtent("a-b c").cx, Chars(5)) << "the test font must be fixed-pitch";
  }
  // The width of n characters.
  int Chars(int n) { return dc_.GetTextExtent(std::string(static_cast<size_t>(n), 'M')).cx; }

  CRecordingDC dc_;
  CFont font_;
  int cw_ = 0;
};

struct WrapCase {
  const char* what;
  const char* text;
  int widthChars;
  const char* wrapped;
};

TEST_F(CommentWrapTest, BreaksAfterBlanksAndHyphensElseAtTheLimit) {
  // A line takes what fits and is cut after its last blank or hyphen: "abc def ghi" at 6 holds
  // "abc de", so it breaks after "abc ". Blanks may run past the limit, as in "abcd   " at 4, but
  // a hyphen may not. A leading blank does not count as a break, or the first line would hold
  // nothing else.
  const WrapCase cases[] = {
      {"fits", "short", 10, "short"},
      {"no blank: cut at the limit", "abcdefghij", 4, "abcd\r\nefgh\r\nij"},
      {"after the last blank", "abc def ghi", 6, "abc \r\ndef \r\nghi"},
      {"after the last hyphen", "ab-cdefg", 5, "ab-\r\ncdefg"},
      {"later of blank and hyphen", "a b-cdef", 6, "a b-\r\ncdef"},
      {"hyphen at the limit starts the next line", "abcd-ef", 4, "abcd\r\n-ef"},
      {"blanks at the limit stay on the line", "abcd   ef", 4, "abcd   \r\nef"},
      {"a blank first in the line is no break", " abcdef", 3, " ab\r\ncde\r\nf"},
      {"line feeds end pieces", "ab\ncd", 10, "ab\r\ncd"},
      {"carriage return and line feed", "ab\r\ncd\r\n", 10, "ab\r\ncd\r\n"},
      {"each piece wrapped on its own", "abcdef\nab", 4, "abcd\r\nef\r\nab"},
      {"empty", "", 4, ""},
  };
  for (const WrapCase& c : cases) {
    EXPECT_EQ(gr_comment_text::WrapText(dc_, c.text, Chars(c.widthChars)), c.wrapped) << c.what;
  }
}

TEST_F(CommentWrapTest, NeverSplitsACharacterAndAlwaysProgresses) {
  // Two-byte characters: the lines hold whole characters only.
  EXPECT_EQ(gr_comment_text::WrapText(dc_, "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", Chars(2)),
            "\xC3\xA4\xC3\xA4\r\n\xC3\xA4\xC3\xA4\r\n\xC3\xA4");
  // Not even one character fits: one character per line, and it ends.
  EXPECT_EQ(gr_comment_text::WrapText(dc_, "abc", cw_ / 2), "a\r\nb\r\nc");
  // Even at width 0 each line takes one character; otherwise the rest would never get shorter and
  // the wrapping would not end.
  EXPECT_EQ(gr_comment_text::WrapText(dc_, "abc", 0), "a\r\nb\r\nc");
}

TEST_F(CommentWrapTest, LineLengthAndTabs) {
  // The line feed counts as part of the line, so the length is also the offset of the next line: 3
  // for "ab\ncd".
  EXPECT_EQ(gr_comment_text::GetLineLength("ab\ncd"), 3u);
  EXPECT_EQ(gr_comment_text::GetLineLength("abcd"), 4u);
  EXPECT_EQ(gr_comment_text::GetLineLength(""), 0u);
  EXPECT_EQ(gr_comment_text::ExpandTabs("a\tb", 4), "a   b");
  // A tab that is already at a stop moves on by four full blanks, and the column starts again at 0
  // after a line feed.
  EXPECT_EQ(gr_comment_text::ExpandTabs("abcd\tb\n\tc", 4), "abcd    b\n    c");
  // Columns count characters, not bytes: the two-byte letter takes one column, so 3 blanks follow
  // and not 2.
  EXPECT_EQ(gr_comment_text::ExpandTabs("\xC3\xA4\tx", 4), "\xC3\xA4   x");
}

}  // namespace text_comment_wrap_test
