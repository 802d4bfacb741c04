#include <gtest/gtest.h>

#include "tests/draw/draw_test_util.h"

namespace {

// DejaVu Sans with a 13-pixel character height at 96 dpi in MM_TEXT: lines
// are 15 pixels (ascent 12, descent 3).
class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    drawtest::MakeFont(font_, -13, "Arial");  // mapped to DejaVu Sans
    dc_.SelectObject(&font_);
  }
  CRect Calc(const std::string& text, CRect rc, UINT format) {
    int h = dc_.DrawText(text, &rc, format | DT_CALCRECT);
    EXPECT_EQ(h, rc.Height());
    return rc;
  }
  int W(const std::string& s) { return dc_.GetTextExtent(s).cx; }
  CImageDC dc_{240, 120};
  CFont font_;
};

TEST_F(Text, MetricsAndExtentsOfTheTestFont) {
  TEXTMETRIC tm;
  ASSERT_TRUE(dc_.GetTextMetrics(&tm));
  EXPECT_EQ(tm.tmHeight, 15);
  EXPECT_EQ(tm.tmAscent, 12);
  EXPECT_EQ(tm.tmDescent, 3);
  EXPECT_EQ(tm.tmInternalLeading, 2);
  EXPECT_EQ(tm.tmAveCharWidth, 7);
  EXPECT_EQ(tm.tmMaxCharWidth, 13);
  EXPECT_EQ(dc_.GetTextExtent("Hello World"), CSize(74, 15));
  EXPECT_EQ(dc_.GetTextExtent("alpha beta gamma"), CSize(123, 15));
  EXPECT_EQ(dc_.GetTextExtent(""), CSize(0, 15));

  // A positive height asks for the cell height instead of the character height.
  CFont cell;
  drawtest::MakeFont(cell, 20);
  dc_.SelectObject(&cell);
  dc_.GetTextMetrics(&tm);
  EXPECT_EQ(tm.tmHeight, 20);
  EXPECT_EQ(tm.tmInternalLeading, 3);

  // Heights are logical units: 5 mm in MM_LOMETRIC at 96 dpi.
  CFont mm;
  drawtest::MakeFont(mm, -50);
  dc_.SelectObject(&mm);
  dc_.SetMapMode(MM_LOMETRIC);
  dc_.GetTextMetrics(&tm);
  EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, 50, 3);
}

TEST_F(Text, CalcRectLinesAndWordBreak) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    UINT format;
    int lines;
    std::vector<std::string> widest;  // the line that sets the width
  };
  const Case cases[] = {
      {"single_line", "alpha beta gamma", 50, DT_SINGLELINE, 1, {"alpha beta gamma"}},
      {"no_break_without_flag", "alpha beta gamma", 50, 0, 1, {"alpha beta gamma"}},
      {"break_two_lines", "alpha beta gamma", 80, DT_WORDBREAK, 2, {"alpha beta"}},
      {"break_each_word", "alpha beta gamma", 40, DT_WORDBREAK, 3, {"alpha", "beta", "gamma"}},
      {"fits", "alpha beta gamma", 200, DT_WORDBREAK, 1, {"alpha beta gamma"}},
      {"line_feeds", "alpha\nbeta\r\ngamma", 200, 0, 3, {"alpha", "beta", "gamma"}},
      {"line_feeds_single_line", "alpha\nbeta", 200, DT_SINGLELINE, 1, {"alphabeta"}},
      {"long_word_kept_whole", "alphabetagamma x", 30, DT_WORDBREAK, 2, {"alphabetagamma"}},
      {"empty", "", 100, 0, 1, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRect rc = Calc(c.text, CRect(10, 20, 10 + c.width, 20), c.format);
    int widest = 0;
    for (const std::string& s : c.widest) widest = std::max(widest, W(s));
    EXPECT_EQ(rc, CRect(10, 20, 10 + widest, 20 + 15 * c.lines));
  }
}

TEST_F(Text, EllipsisPrefixesAndTabs) {
  // The ellipsis shortens the line to the rectangle.
  CRect cut = Calc("alpha beta gamma", CRect(0, 0, 60, 0), DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(cut.right, 60);
  EXPECT_GE(cut.right, W("..."));
  // Something of the text is kept before the dots when there is room.
  EXPECT_GT(cut.right, W("..."));
  EXPECT_EQ(Calc("alpha", CRect(0, 0, 60, 0), DT_SINGLELINE | DT_END_ELLIPSIS).right, W("alpha"));

  EXPECT_EQ(Calc("&File", CRect(), DT_SINGLELINE).right, W("File"));
  EXPECT_EQ(Calc("&File", CRect(), DT_SINGLELINE | DT_NOPREFIX).right, W("&File"));
  EXPECT_EQ(Calc("A&&B", CRect(), DT_SINGLELINE).right, W("A&B"));

  // Tabs stop every eight average character widths.
  EXPECT_EQ(Calc("a\tb", CRect(), DT_SINGLELINE | DT_EXPANDTABS).right, 8 * 7 + W("b"));
  EXPECT_EQ(Calc("abcdefghij\tb", CRect(), DT_SINGLELINE | DT_EXPANDTABS).right, 16 * 7 + W("b"));
}

TEST_F(Text, CalcRectInMetricMode) {
  dc_.SetMapMode(MM_LOMETRIC);
  CFont mm;
  drawtest::MakeFont(mm, -50);
  dc_.SelectObject(&mm);
  const CSize ext = dc_.GetTextExtent("alpha");
  CRect rc(100, -100, 100, -100);
  const int h = dc_.DrawText("alpha\nbeta", &rc, DT_CALCRECT);
  // y grows upwards: the rectangle extends downwards to a smaller y.
  EXPECT_EQ(rc.left, 100);
  EXPECT_EQ(rc.top, -100);
  EXPECT_NEAR(rc.right - rc.left, ext.cx, 2);
  EXPECT_NEAR(rc.top - rc.bottom, 2 * ext.cy, 3);
  EXPECT_NEAR(h, 2 * ext.cy, 3);
}

// Bounding box of the pixels that are not white.
CRect Ink(CImageDC& dc) {
  const auto px = drawtest::Pixels(dc);
  const int w = dc.GetDeviceCaps(HORZRES), h = dc.GetDeviceCaps(VERTRES);
  CRect box(w, h, -1, -1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (px[static_cast<size_t>(y * w + x)] != RGB(255, 255, 255)) box |= CRect(x, y, x + 1, y + 1);
  return box;
}

TEST_F(Text, DrawingAlignsClipsAndShortens) {
  dc_.SetBkMode(TRANSPARENT);
  CRect rc(0, 0, 240, 120);
  dc_.DrawText("Hello", &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  CRect ink = Ink(dc_);
  ASSERT_FALSE(ink.IsRectEmpty());
  EXPECT_NEAR(ink.left, 240 - ink.right, 3);
  EXPECT_NEAR(ink.top + 3, 120 - ink.bottom, 4);  // line box centred, glyphs sit above the descent

  struct Case {
    const char* name;
    UINT format;
    bool inkBeyond;
  };
  const Case cases[] = {
      {"clipped", DT_SINGLELINE, false},
      {"noclip", DT_SINGLELINE | DT_NOCLIP, true},
      {"ellipsis", DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS, false},
      {"right_aligned_overflow", DT_SINGLELINE | DT_RIGHT | DT_NOCLIP, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImageDC dc(240, 40);
    dc.SelectObject(&font_);
    CRect box(60, 0, 120, 40);
    dc.DrawText("alpha beta gamma", &box, c.format);
    CRect ink = Ink(dc);
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_EQ(ink.right > 120 || ink.left < 60, c.inkBeyond) << ink.left << ".." << ink.right;
  }
}

TEST_F(Text, TextOutAlignmentAndBackground) {
  struct Case {
    UINT align;
    CPoint expectTopLeft;  // of the text cell, around (100, 50)
  };
  const int w = W("Hi");
  const Case cases[] = {
      {TA_LEFT | TA_TOP, {100, 50}},
      {TA_RIGHT | TA_TOP, {100 - w, 50}},
      {TA_CENTER | TA_BASELINE, {100 - w / 2, 50 - 12}},
      {TA_LEFT | TA_BOTTOM, {100, 50 - 15}},
  };
  for (const Case& c : cases) {
    CImageDC dc(240, 120);
    dc.SelectObject(&font_);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(0, 255, 0));
    dc.SetTextAlign(c.align);
    dc.TextOut(100, 50, "Hi");
    // The opaque background fills exactly the text cell.
    EXPECT_EQ(dc.GetPixel(c.expectTopLeft.x, c.expectTopLeft.y), RGB(0, 255, 0)) << c.align;
    EXPECT_EQ(dc.GetPixel(c.expectTopLeft.x + w - 1, c.expectTopLeft.y + 14), RGB(0, 255, 0)) << c.align;
    EXPECT_EQ(dc.GetPixel(c.expectTopLeft.x - 1, c.expectTopLeft.y), RGB(255, 255, 255)) << c.align;
    EXPECT_EQ(dc.GetPixel(c.expectTopLeft.x, c.expectTopLeft.y + 15), RGB(255, 255, 255)) << c.align;
  }
  // TA_UPDATECP writes at the current position and advances it.
  dc_.MoveTo(10, 10);
  dc_.SetTextAlign(TA_UPDATECP);
  dc_.TextOut(0, 0, "Hi");
  EXPECT_EQ(dc_.GetCurrentPosition(), CPoint(10 + w, 10));
}

}  // namespace
