// Action lines on their own: qualifier column, operand formatting, the
// single-line mode, the two-line and the call line's sizes.
#include <gtest/gtest.h>

#include "tests/graphics/act_support.h"

namespace act_line_test {

using acttest::ActTest;

// A text whose length is exactly known and which has no blank to break at. n must not be negative:
// the cast would turn it into a huge length and the string constructor would throw.
std::string Ws(int n) { return std::string(static_cast<size_t>(n), 'W'); }

// A recording DC that prints, in chart units.
std::unique_ptr<CRecordingDC> PrintRecorder() {
  // DT_RASPRINTER makes this context count as a printer, which is what the single-line mode looks
  // at. The caller owns the result and must keep it alive while a figure info uses it.
  auto dc = std::make_unique<CRecordingDC>(DeviceInfo{300, 300, 2480, 3508, DT_RASPRINTER, true});
  figtest::MapChartUnits(*dc);
  return dc;
}

using ActLineTest = ActTest;

TEST_F(ActLineTest, QualifierColumnIsAtLeast100AndElseTheTextWidthPlus24) {
  CActItem* narrow = Add("N", "M1.0");
  CActItem* wide = Add("S_WIDE_QU", "M1.0");
  const std::string wideText = wide->GetOperator().GetText();
  CRect r(0, 0, 0, 0);
  {
    // Puts the context's own font back at the end of the block, so measuring here does not affect
    // the figures made later.
    CDCStateGuard keep(*dc);
    dc->SelectObject(info.GetFont(kFontActitem));
    // DT_CALCRECT only measures: it sets r to the size of the text and draws nothing.
    dc->DrawText(wideText, &r, DT_CALCRECT);
  }
  // 76 + 24 is just the minimum of 100. With a narrower text the minimum would win and the wide
  // case below would no longer check the measured width.
  ASSERT_GE(r.Width(), 76) << "the wide qualifier must measure at least 76";
  EXPECT_EQ(CGrActItem(narrow, 0, 0, nullptr, &info).GetQualifierWidth(), 100);
  EXPECT_EQ(CGrActItem(wide, 0, 0, nullptr, &info).GetQualifierWidth(), r.Width() + 24);

  CGrActItem line(narrow, 0, 0, nullptr, &info);
  const int width = line.GetWidth();
  // Returns the width it replaces, 100. The figure then grows by 130 - 100 = 30.
  EXPECT_EQ(line.SetQualifierWidth(130), 100);
  EXPECT_EQ(line.GetWidth(), width + 30) << "the figure grows by the difference";
}

TEST_F(ActLineTest, OperandLinesHoldTheCharactersPerLineLessTheQualifiersShare) {
  const int h = LineHeight();
  struct Case {
    const char* qualifier;
    int alistWidth;
    int operandChars;
    int lines;
  };
  // The qualifier takes at least 4 characters of the line.
  const Case cases[] = {
      {"N", 24, 20, 1},  {"N", 24, 21, 2},      {"S1", 24, 20, 1},     {"SD_ABC", 24, 18, 1},
      {"SD_ABC", 24, 19, 2}, {"N", 30, 26, 1}, {"N", 30, 27, 2},     {"N", 24, 41, 3},
  };
  for (const Case& c : cases) {
    // Must be set before the figure is made, because the constructor already lays out the operand
    // with it.
    info.alistWidth = c.alistWidth;
    CActItem* item = Add(c.qualifier, Ws(c.operandChars));
    CGrActItem line(item, 0, 0, nullptr, &info);
    EXPECT_EQ(line.GetLineCount(), c.lines) << c.qualifier << " " << c.operandChars;
    // The 6 is added once for the whole operand, however many lines it has. Two-line actions count
    // it differently.
    EXPECT_EQ(line.GetHeight(), c.lines * h + 6) << c.qualifier << " " << c.operandChars;
  }
}

TEST_F(ActLineTest, EmptyPartsShowQuestionMarks) {
  CGrActItem line(Add("", ""), 0, 0, nullptr, &info);
  EXPECT_EQ(line.GetTexts(&info), (std::vector<std::string>{"?", "???"}));
  CGr2LineActItem two(AddTwoLine("SD", "", ""), 0, 0, nullptr, &info);
  EXPECT_EQ(two.GetTexts(&info), (std::vector<std::string>{"SD", "???", "???"}));
}

TEST_F(ActLineTest, SingleLineModeCutsOnTheScreenButNotWhenPrinting) {
  const int h = LineHeight();
  info.lines = 1;
  CActItem* item = Add("N", Ws(30));
  CGrActItem screen(item, 0, 0, nullptr, &info);
  EXPECT_EQ(screen.GetLineCount(), 1);
  EXPECT_EQ(screen.GetHeight(), h + 6);
  // A line holds 24 - 4 = 20 characters, and 17 plus the three dots fill it exactly.
  EXPECT_EQ(screen.GetOperandText(), Ws(17) + "...") << "cut three characters before the break";

  auto printer = PrintRecorder();
  // Must be declared after printer, so that it lets go of the context before that is deleted.
  // info.lines is still 1, yet the 30 characters now take two lines, 20 and 10.
  CGrPushDC printing(info, printer.get());
  CGrActItem printed(item, 0, 0, nullptr, &info);
  EXPECT_EQ(printed.GetLineCount(), 2);
  EXPECT_NE(printed.GetOperandText().find("\r\n"), std::string::npos);
}

TEST_F(ActLineTest, TwoLineHeightCountsBothOperands) {
  const int h = LineHeight();
  CGr2LineActItem both(AddTwoLine("SD", "M1.0", "T#5s"), 0, 0, nullptr, &info);
  EXPECT_EQ(both.GetLineCount(), 2);
  EXPECT_EQ(both.GetHeight(), (h + 6) * 2);

  CGr2LineActItem longFirst(AddTwoLine("SD", Ws(21), "T#5s"), 0, 0, nullptr, &info);
  EXPECT_EQ(longFirst.GetFirstLineCount(), 2);
  EXPECT_EQ(longFirst.GetLineCount(), 3);
  // Here the 6 counts for every text line, not once per operand: 21 characters take two lines and
  // the second operand one, which makes three times h + 6.
  EXPECT_EQ(longFirst.GetHeight(), (h + 6) * 3);

  info.lines = 1;
  CGr2LineActItem cut(AddTwoLine("SD", Ws(21), Ws(25)), 0, 0, nullptr, &info);
  EXPECT_EQ(cut.GetLineCount(), 2);
  EXPECT_EQ(cut.GetOperandText(), Ws(17) + "...");
  EXPECT_EQ(cut.GetSecondText(), Ws(17) + "...");
}

TEST_F(ActLineTest, CallLineIsTheCallRowAndOneTableRowPerParameter) {
  CGrActCall bare(AddCall("FB10, DB10", {}), 0, 0, nullptr, &info);
  EXPECT_EQ(bare.GetPartCount(), 1);
  EXPECT_GE(bare.GetCallRowHeight(), 56);
  EXPECT_EQ(bare.GetHeight(), bare.GetCallRowHeight());
  EXPECT_EQ(bare.GetWidth(), 30) << "a call without parameters is as wide as a plain line";

  CGrActCall call(AddCall("FB10, DB10", {{"START", "M1.0", "BOOL", "IN"},
                                          {"SPEED", "MW10", "INT", "IN"},
                                          {"DONE", "M1.1", "BOOL", "OUT"}}),
                  0, 0, nullptr, &info);
  int tableWidth = 0, tableHeight = 0;
  call.GetTable().GetSize(tableWidth, tableHeight);
  // The call itself is one part and its three parameters one each.
  EXPECT_EQ(call.GetPartCount(), 4);
  EXPECT_EQ(call.GetTable().GetRowCount(), 3);
  EXPECT_GT(tableHeight, 0);
  EXPECT_EQ(call.GetHeight(), call.GetCallRowHeight() + tableHeight);
  // The table gets at least 500, even when its columns need less; a wider table widens the line.
  EXPECT_EQ(call.GetWidth(), call.GetQualifierWidth() + std::max(500, tableWidth) + 80);

  // The parameter cells: name with ":=", value, type and section in brackets.
  std::string text;
  BOOL valid = FALSE;
  CGrActCall::CGrActCallTtp cells(&call, call.GetItem());
  const std::pair<int, const char*> expected[] = {{0, "SPEED:="}, {1, "MW10"}, {2, "(INT)"}, {3, "(IN)"}};
  for (const auto& [column, want] : expected) {
    // Rows count from 0, so row 1 is SPEED, the second parameter.
    cells.GetCellText(column, 1, text, valid, &info);
    EXPECT_EQ(text, want);
  }
  cells.GetCellText(0, 3, text, valid, &info);
  EXPECT_EQ(text, "") << "no row past the parameters";
  EXPECT_EQ(cells.GetColumnFormat(0), static_cast<UINT>(DT_RIGHT));
  EXPECT_EQ(cells.GetColumnFormat(1), 0u);
}

TEST_F(ActLineTest, TheActionChoosesItsLineKind) {
  struct Case {
    CActItem* item;
    const char* kind;
  };
  const Case cases[] = {{Add("N", "M1.0"), "one"}, {AddTwoLine("SD", "M1.0", "T#1s"), "two"},
                        {AddCall("FC1", {}), "call"}};
  for (const Case& c : cases) {
    std::unique_ptr<CGrActItem> line = CreateGrActItem(c.item, 0, 0, nullptr, &info);
    // The casts go from the special kinds to the general one: a line that is neither a call nor a
    // two-line action counts as "one".
    const char* kind = dynamic_cast<CGrActCall*>(line.get())        ? "call"
                       : dynamic_cast<CGr2LineActItem*>(line.get()) ? "two"
                                                                    : "one";
    EXPECT_STREQ(kind, c.kind);
    EXPECT_EQ(line->GetFigureKind(), kFigActions);
    EXPECT_EQ(line->GetLayer(), 4);
  }
  // An action that is null gives no line and must not be dereferenced.
  EXPECT_EQ(CreateGrActItem(nullptr, 0, 0, nullptr, &info), nullptr);
  EXPECT_EQ(GetActionLineHeight(), 38);
}

TEST_F(ActLineTest, ADroppedTextReplacesTheWordUnderThePointer) {
  struct Case {
    const char* part;
    const char* word;
    int position;
    const char* dropped;
    const char* result;
  };
  // An empty word replaces the whole text. A line break inside the word is ignored, so "CD\r\nEF"
  // matches "CDEF" at 3. The position counts characters, not bytes: in the last case the first
  // letter takes two bytes, so "y" is at character 3 but at byte 4.
  const Case cases[] = {
      {"M1.0 AND M2.0", "AND", 5, "OR", "M1.0 OR M2.0"},
      {"M1.0 AND M2.0", " ", 4, "X", "M1.0XAND M2.0"},
      {"M1.0", "", 0, "M9.9", "M9.9"},
      {"AB CDEF", "CD\r\nEF", 3, "Z", "AB Z"},
      {"\xC3\xA4x y", "y", 3, "Q", "\xC3\xA4x Q"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CGrActItem::ComposeDroppedText(c.part, c.word, c.position, c.dropped), c.result) << c.part;
}

}  // namespace act_line_test
