// The text operations of the figure base: word breaks, fit lengths,
// one-line formatting, fixed-width splits, wrapping with an ellipsis and
// the figure's DrawText, measured in the fixed-metric test font.
#include <gtest/gtest.h>

#include "tests/graphics/fig_support.h"

namespace fig_text_test {

using figtest::CTestFigure;

struct WordBreakCase {
  const char* text;
  int n;
  int expected;
};

TEST(FigTextWordBreak, BreaksAfterOperatorsDotsAndUnderscores) {
  const WordBreakCase cases[] = {
      {"ab+cd", 5, 3},      {"abc.de", 6, 4},    {"abcdef", 6, 6},     {"a b", 3, 2},
      {"x%y*z", 5, 4},      {"a=b", 3, 2},       {"-abc", 4, 4},       // the first character is never a break
      {"ab c", 4, 3},       {"abc ", 4, 4},      // the last of the n characters is not looked at
      {"x.y", 3, 2},        {"ab.", 3, 3},       {".abc", 4, 4},       // a dot first or last is no break
      {"a_b_c", 5, 4},      {"a.b_c", 5, 2},     // the dot wins over the underscore
      {"a_b.", 4, 2},       {"ab cd ef", 5, 3},  // only the first n characters count
      {"\xC3\x84" "b+cd", 5, 3},                 // characters, not bytes
      {"", 0, 0},
  };
  CTestFigure fig(0, 0, 10, 10);
  for (const auto& c : cases) EXPECT_EQ(fig.FindWordBreak(c.text, c.n), c.expected) << c.text << " n=" << c.n;
}

TEST(FigTextWordBreak, WrappingGuardAnswersTheLength) {
  CTestFigure fig(0, 0, 10, 10);
  fig.SetWrapping(TRUE);
  EXPECT_EQ(fig.FindWordBreak("ab+cd", 5), 5);
  EXPECT_EQ(fig.FindWordBreak("abc.de", 6), 6);
}

struct SplitCase {
  const char* text;
  int n;
  int limit;
  const char* expected;
};

TEST(FigTextSplit, FixedWidthPiecesWithDotsWhenCut) {
  const SplitCase cases[] = {
      {"abcdefghij", 4, 2, "abcd\ne..."},
      {"abcdefghij", 4, 3, "abcd\nefgh\nij"},
      {"abcdefgh", 4, 2, "abcd\nefgh"},
      {"abcd", 4, 1, "abcd"},
      {"abc", 4, 1, "abc"},
      {"abcdefghi", 4, 1, "a..."},
      {"abcdef", 2, 2, "ab\n.."},
      {"ab", 1, 1, "."},  // a piece shorter than three becomes dots only
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC", 3, 2, "\xC3\xA4\xC3\xB6\xC3\xBC\n\xC3\xA4\xC3\xB6\xC3\xBC"},
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC", 3, 1, "..."},
  };
  CTestFigure fig(0, 0, 10, 10);
  for (const auto& c : cases)
    EXPECT_EQ(fig.SplitFixedWidth(c.text, c.n, c.limit), c.expected) << c.text << " n=" << c.n << " limit=" << c.limit;
}

// A DC with the Font_Actitem test font selected; widths come from it.
class FigTextMeasure : public ::testing::Test {
 protected:
  void SetUp() override {
    dc = figtest::ChartRecorder();
    dc->SelectObject(info.GetFont(kFontActitem));
  }
  LONG Width(const std::string& text) const { return dc->GetTextExtent(text).cx; }
  // A rectangle exactly as wide as `chars` characters of the mono font.
  CRect Columns(int chars, int height = 0) const {
    return CRect(0, 0, Width(std::string(static_cast<std::size_t>(chars), 'x')), height);
  }
  LONG LineHeight() const {
    CRect r(0, 0, 10000, 0);
    dc->DrawText("x", &r, DT_CALCRECT);
    return r.Height();
  }

  figtest::CTestDrawInfo info;
  std::unique_ptr<CRecordingDC> dc;
  CTestFigure fig{0, 0, 10, 10};
};

TEST_F(FigTextMeasure, TheTestFontHasFixedMetrics) {
  // What the tables below rely on: n characters measure alike whatever they are.
  EXPECT_EQ(Width("alpha beta"), Width("xxxxxxxxxx"));
  EXPECT_LT(Width("xxxxxxxxxx"), Width("xxxxxxxxxxx"));
}

struct FitCase {
  const char* text;
  int columns;
  int expected;
};

TEST_F(FigTextMeasure, FitLengthOfTheFirstLine) {
  const FitCase cases[] = {
      {"alpha", 10, 5},               // the whole text fits
      {"alpha beta gamma", 8, 6},     // breaks after the blank before the word that does not fit
      {"alpha beta gamma", 5, 6},     // stops at a blank: the blanks are skipped
      {"alpha  \r\nbeta", 5, 9},      // blanks and the line end go with the line
      {"alpha \nbeta", 5, 7},
      {"alpha \rbeta", 5, 6},         // a lone carriage return stays
      {"alphabetagamma", 6, 6},       // no break: cut where it no longer fits
      {"alpha-beta", 7, 6},           // after the hyphen
      {"alpha-beta", 5, 5},           // the hyphen itself does not fit: cut before it
      {"abc.def", 5, 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fig.GetFitLength(dc.get(), c.text, Columns(c.columns)), c.expected) << c.text << " in " << c.columns;
}

struct FormatCase {
  const char* text;
  int columns;
  const char* expected;
};

TEST_F(FigTextMeasure, FormatBreaksLinesThatDoNotFit) {
  const FormatCase cases[] = {
      {"alpha beta gamma", 10, "alpha beta \r\ngamma"},
      {"alpha beta gamma", 5, "alpha \r\nbeta \r\ngamma"},
      {"alpha beta\n", 5, "alpha \r\nbeta\r\n"},    // the line end is kept
      {"alpha beta\r\n", 5, "alpha \r\nbeta\r\n"},
      {"abc", 0, "a\r\nb\r\nc"},                      // at least one character a line
      {"alpha", 10, "alpha"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fig.FormatOneLine(dc.get(), c.text, Columns(c.columns)), c.expected) << c.text << " in " << c.columns;
  EXPECT_EQ(fig.GetLineLength("ab\ncd"), 3);
  EXPECT_EQ(fig.GetLineLength("abcd"), 4);
  EXPECT_EQ(fig.FormatLines(dc.get(), "alpha beta\ngamma delta", Columns(6)), "alpha \r\nbeta\r\ngamma \r\ndelta");
}

TEST_F(FigTextMeasure, WrapBreaksAtWordsAndEndsInEllipsisWhenTooHigh) {
  struct Case {
    const char* text;
    int columns;
    int lines;  // height limit in lines; 0: none
    const char* expected;
  };
  const Case cases[] = {
      {"alpha beta gamma delta", 10, 0, "alpha \r\nbeta \r\ngamma \r\ndelta"},
      {"alpha beta", 10, 0, "alpha beta"},      // fits: unchanged
      // One line only: cut three characters before the break, then "...".
      {"alpha beta gamma delta", 10, 1, "alp..."},
      // Word breaks need three lines, hard breaks two: the hard breaks win.
      {"ab cdefgh", 5, 2, "ab cd\r\nefgh"},
      // Not even hard breaks fit: the word-broken text ends in "...".
      {"ab cdefghij", 5, 2, "ab \r\ncd..."},
  };
  const LONG line = LineHeight();
  for (const auto& c : cases) {
    std::string text = c.text;
    const CRect rect = Columns(c.columns, c.lines == 0 ? 0 : static_cast<int>(c.lines * line + line / 2));
    fig.WrapText(dc.get(), text, rect, 0);
    EXPECT_EQ(text, c.expected) << c.text << " in " << c.columns << " x " << c.lines;
    EXPECT_FALSE(fig.IsWrapping());
  }
}

TEST_F(FigTextMeasure, WrapLeavesTheTextAloneWithoutRoom) {
  for (const CRect& rect : {CRect(0, 0, 0, 100), CRect(10, 0, 5, 100), CRect(0, 10, 100, 5)}) {
    std::string text = "alpha beta gamma delta";
    fig.WrapText(dc.get(), text, rect, 0);
    EXPECT_EQ(text, "alpha beta gamma delta");
  }
}

TEST_F(FigTextMeasure, DrawTextInRectAlignsTheMeasuredRectangle) {
  const LONG w = Width("ab");
  const LONG line = LineHeight();
  struct Case {
    UINT format;
    CRect expected;
  };
  const Case cases[] = {
      {DT_CALCRECT | DT_SINGLELINE, CRect(100, 200, 100 + w, 200 + line)},
      {DT_CALCRECT | DT_SINGLELINE | DT_CENTER, CRect(100 + (400 - w) / 2, 200, 100 + (400 - w) / 2 + w, 200 + line)},
      {DT_CALCRECT | DT_SINGLELINE | DT_RIGHT, CRect(500 - w, 200, 500, 200 + line)},
  };
  for (const auto& c : cases) {
    CRect rect(100, 200, 500, 600);
    fig.DrawTextInRect(dc.get(), "ab", rect, c.format, 0);
    EXPECT_EQ(rect, c.expected) << std::hex << c.format << std::dec << " got " << rect.left << "," << rect.top << ","
                                 << rect.right << "," << rect.bottom;
  }
  // Bottom: the rectangle moves down so that the text ends at its bottom.
  CRect measured(100, 200, 500, 600);
  dc->DrawText("ab", &measured, DT_CALCRECT);
  CRect bottom(100, 200, 500, 600);
  fig.DrawTextInRect(dc.get(), "ab", bottom, DT_CALCRECT | DT_BOTTOM, 0);
  EXPECT_EQ(bottom.top, 600 - measured.Height());
  CRect none(100, 200, 100, 600);
  EXPECT_EQ(fig.DrawTextInRect(dc.get(), "ab", none, 0, 0), 0);
}

TEST_F(FigTextMeasure, DrawTextInRectDrawsTheWrappedText) {
  CRect rect = Columns(10, 1000);
  fig.DrawTextInRect(dc.get(), "alpha beta gamma", rect, DT_CENTER, 0);
  const auto& log = dc->Records();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().op, "drawtext");
  EXPECT_EQ(log.back().text, "alpha \r\nbeta gamma");
}

}  // namespace fig_text_test
