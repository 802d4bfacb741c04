// Drawing tools and the figures' drawing sequence on the recording DC.
#include <gtest/gtest.h>

#include "tests/condition_common/common_test_support.h"

namespace draw_tools_test {

using namespace pel;
using namespace pel::test;

// The colours all differ, so a test can tell from a pen or brush which setting it came from. The
// two flags choose between screen and print, and between active and inactive.
CDrawSettings Settings(bool printing, bool uiActive) {
  CDrawSettings s;
  s.font.lfFaceName = "DejaVu Sans Mono";
  s.font.lfHeight = -40;
  s.foreColor = 0x000010;
  s.backColor = 0x202020;
  s.activeBackColor = 0x303030;
  s.selectionColor = 0x400000;
  s.activatedColor = 0x500000;
  s.invalidColor = 0x600000;
  s.lineWidth = 2;
  s.printing = printing;
  s.uiActive = uiActive;
  return s;
}

TEST(DrawTools, PensBrushesAndColoursOnScreenAndWhilePrinting) {
  CRecordingDC dc;
  CDrawTools tools;
  // On screen and UI-active: each tool takes its own colour and style from the settings.
  tools.Update(Settings(false, true), dc);
  EXPECT_EQ(tools.GetPen(kPenFore)->Color(), 0x000010u);
  EXPECT_EQ(tools.GetPen(kPenActivated)->Style(), PS_DOT);
  EXPECT_EQ(tools.GetPen(kPenInvalid)->Width(), 7);
  EXPECT_EQ(tools.GetBrush(kBrushSelectionHatch)->Log().lbStyle, BS_HATCHED);
  EXPECT_EQ(tools.GetBrush(kBrushSelection)->Log().lbColor, 0x400000u);
  EXPECT_EQ(tools.GetBackgroundColor(), 0x303030u);  // UI-active: the active background
  EXPECT_EQ(tools.GetSelectionColor(), 0x400000u);
  // An index outside the table, one past the end or negative, gives null instead of a neighbouring
  // tool.
  EXPECT_EQ(tools.GetPen(kPenCount), nullptr);
  EXPECT_EQ(tools.GetBrush(-1), nullptr);

  // The same tools are switched to printing, so nothing of the screen's colours, dotted styles or
  // wider pens may remain.
  tools.Update(Settings(true, false), dc);
  for (int i = 0; i < kPenCount; ++i) {
    EXPECT_EQ(tools.GetPen(i)->Style(), PS_SOLID) << i;
    EXPECT_EQ(tools.GetPen(i)->Width(), 2) << i;
    // On paper the pens are black, except the one for the background, which is white so that it
    // still erases.
    EXPECT_EQ(tools.GetPen(i)->Color(), i == kPenBack ? 0xFFFFFFu : 0u) << i;
  }
  for (int i = 0; i < kBrushCount; ++i) {
    EXPECT_EQ(tools.GetBrush(i)->Log().lbStyle, BS_SOLID) << i;
    EXPECT_EQ(tools.GetBrush(i)->Log().lbColor, 0xFFFFFFu) << i;
  }
  // These colours are all black while printing, the background colour too, although the brushes
  // above are white.
  for (COLORREF c : {tools.GetTextColor(), tools.GetErrorColor(), tools.GetInvalidColor(),
                     tools.GetBackgroundColor(), tools.GetSelectionColor()})
    EXPECT_EQ(c, 0u);

  // The pen objects stay and can be asked for, but hold no GDI handle until the next Update.
  tools.ReleaseHandles();
  EXPECT_FALSE(tools.IsValid());
  EXPECT_FALSE(tools.IsPrinting());
  EXPECT_EQ(tools.GetPen(kPenFore)->GetSafeHandle(), nullptr);
}

TEST(DrawTools, OperandLineIsTheExtentOfCharsPerLineCapitalWs) {
  CRecordingDC dc;
  CDrawTools tools;
  CDrawSettings s = Settings(false, false);
  s.operandCharsPerLine = 10;
  tools.Update(s, dc);
  // The line is measured as one string of ten letters, not as ten times one letter, which could
  // differ by rounding.
  EXPECT_EQ(tools.GetOperandLineWidth(), tools.MeasureSingleLine(dc, "WWWWWWWWWW").cx);
  EXPECT_EQ(tools.GetOperandLineHeight(), tools.MeasureSingleLine(dc, "W").cy);
  EXPECT_GT(tools.GetOperandLineWidth(), 5 * tools.MeasureSingleLine(dc, "W").cx);
  // the widest box title among "&", ">=1", "???", "Cmp"
  const int widest = std::max({tools.MeasureSingleLine(dc, "&").cx, tools.MeasureSingleLine(dc, ">=1").cx,
                               tools.MeasureSingleLine(dc, "???").cx, tools.MeasureSingleLine(dc, "Cmp").cx});
  // The box title gets 40 units beyond its widest text; the online string below gets the same on
  // top of eight characters, the count in use when the settings leave it alone.
  EXPECT_EQ(tools.GetBoxTitleWidth(), widest + 40);
  EXPECT_EQ(tools.GetOnlineStringWidth(), tools.MeasureSingleLine(dc, "########").cx + 40);
  // two lines measure higher than one
  EXPECT_GT(tools.MeasureText(dc, "A\nB").cy, tools.MeasureSingleLine(dc, "A\nB").cy);
}

// A control updates its tools on every paint: the extents stay those a
// fresh update measures, as the counts and the DC's scale change.
TEST(DrawTools, ExtentsFollowTheCountsAndTheScaleAsAFreshUpdateMeasuresThem) {
  CRecordingDC dc;
  CDrawTools tools;
  CDrawSettings s = Settings(false, false);
  // Settings and DC are captured by reference, so each call compares with what holds at that
  // moment. The fresh tools have no earlier extents to fall back on, which makes them the measure
  // for the reused ones.
  const auto expectFresh = [&](const char* when) {
    CDrawTools fresh;
    fresh.Update(s, dc);
    EXPECT_EQ(tools.GetOperandLineWidth(), fresh.GetOperandLineWidth()) << when;
    EXPECT_EQ(tools.GetOperandLineHeight(), fresh.GetOperandLineHeight()) << when;
    EXPECT_EQ(tools.GetBoxTitleRect(), fresh.GetBoxTitleRect()) << when;
    EXPECT_EQ(tools.GetOnlineStringRect(), fresh.GetOnlineStringRect()) << when;
    EXPECT_EQ(tools.GetOnlineStringWidth(), fresh.GetOnlineStringWidth()) << when;
  };
  tools.Update(s, dc);
  // Both widths are kept to prove later that the changed counts really moved them; equal results
  // alone could also come from counts that are ignored.
  const int fiveWide = tools.GetOperandLineWidth();
  const int eightWide = tools.GetOnlineStringWidth();
  tools.ReleaseHandles();  // as after a paint
  tools.Update(s, dc);
  expectFresh("again");
  // One count grows and the other shrinks, so the two widths must move in opposite directions.
  s.operandCharsPerLine = 12;
  s.onlineStringMaxChars = 3;
  tools.Update(s, dc);
  expectFresh("other counts");
  EXPECT_GT(tools.GetOperandLineWidth(), fiveWide);
  EXPECT_LT(tools.GetOnlineStringWidth(), eightWide);
  // 100 logical units now map to 37 device units while the settings stay the same. Tools that
  // looked only at the settings for a change would keep the old extents and fail here.
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(100, 100);
  dc.SetViewportExt(37, 37);
  tools.Update(s, dc);
  expectFresh("a smaller scale");
}

struct DrawCase {
  const char* name;
  // The cases below list these flags by position, in this order.
  bool printing, uiActive, selected, focused, highlighted;
  std::vector<std::string> expected;  // drawing calls after the state records
};

class FigureDraw : public ::testing::TestWithParam<DrawCase> {};

TEST_P(FigureDraw, SelectionFramePaintAndOutlinesFollowTheMarks) {
  const DrawCase& c = GetParam();
  CRecordingDC dc;
  CDrawTools tools;
  tools.Update(Settings(c.printing, c.uiActive), dc);
  TestFigure f(nullptr, nullptr, CRect(10, 20, 50, 60));
  f.SetSelected(c.selected);
  f.SetFocused(c.focused);
  if (c.highlighted) f.SetHighlighted(true);
  // Updating the tools may already have recorded something on this DC; only what follows this
  // count belongs to the figure.
  const std::size_t before = dc.Records().size();
  f.Draw(CDrawInfo{&dc, CRect(0, 0, 100, 100)}, tools);
  std::vector<DrawRecord> tail(dc.Records().begin() + static_cast<long>(before), dc.Records().end());
  std::vector<std::string> calls;
  // Font, mode and other state records are dropped, so a case lists only pens, lines and
  // rectangles.
  for (const DrawRecord& r : tail)
    if (r.op == "line" || r.op == "rectangle" || r.op == "pen") calls.push_back(r.ToString());
  EXPECT_EQ(calls, c.expected);
}

// Pens are logged when the next drawing call uses them.
// Pens: 0 solid 2 0x10 (fore), 6 solid 2 0x400000 (selection), 7 dotted 2 0x500000 (activated).
const std::string kFore = "pen 0 2 16";
// ToString gives style, width and colour in decimal: 4194304 is 0x400000, the selection colour.
const std::string kSel = "pen 0 2 4194304";
// Style 2 is PS_DOT, and 5242880 is 0x500000, the colour of activated figures.
const std::string kAct = "pen 2 2 5242880";
// What the test figure paints itself: one diagonal through its rectangle 10,20 to 50,60.
const std::string kPaint = "line 10 20 50 60";
// The outline runs from the top left corner along the top, right, bottom and left edges; the pen
// is logged once, as the four lines share it.
const std::vector<std::string> kOutline = {kAct, "line 10 20 50 20", "line 50 20 50 60", "line 50 60 10 60",
                                           "line 10 60 10 20"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The selection frame comes before the figure's own paint and the outline after it. An inactive
// control shows no selection but still outlines a highlighted figure. When printing, neither mark
// is drawn, though both are set, and the pen is black.
INSTANTIATE_TEST_SUITE_P(
    Cases, FigureDraw,
    ::testing::Values(
        DrawCase{"plain", false, true, false, false, false, {kFore, kPaint}},
        DrawCase{"selected active", false, true, true, false, false,
                 {kSel, "rectangle 10 20 50 60", kFore, kPaint}},
        DrawCase{"selected inactive", false, false, true, false, false, {kFore, kPaint}},
        DrawCase{"focused active", false, true, false, true, false, Join({{kFore, kPaint}, kOutline})},
        DrawCase{"highlighted inactive", false, false, false, false, true, Join({{kFore, kPaint}, kOutline})},
        DrawCase{"printing", true, true, true, true, false, {"pen 0 2 0", kPaint}}),
    [](const auto& info) {
      std::string n = info.param.name;
      // Test names may hold only letters, digits and underscores, so the spaces are replaced.
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST(FigureDraw, LeavesTheDcAsItFoundIt) {
  CRecordingDC dc;
  CDrawTools tools;
  tools.Update(Settings(false, true), dc);
  // This pen differs from the figure's pens in style, width and colour, and the selected state
  // makes the drawing change pens; a missing restore would therefore show.
  CPen mine(PS_DASH, 3, 0x123456);
  dc.SelectObject(&mine);
  dc.SetBkMode(OPAQUE);
  TestFigure f(nullptr, nullptr, CRect(0, 0, 10, 10));
  f.SetSelected(true);
  f.Draw(CDrawInfo{&dc, CRect()}, tools);
  EXPECT_EQ(dc.GetCurrentPen(), &mine);
  EXPECT_EQ(dc.GetBkMode(), OPAQUE);
  // the brushes the figure chose while UI-active and selected
  EXPECT_EQ(f.FillBrush(), tools.GetBrush(kBrushActiveBack2));
  EXPECT_EQ(f.SelectionBrush(), tools.GetBrush(kBrushSelection));
}

TEST(FigureHighlight, AsksForARedrawOnlyOnChangeAndAnOperandInvertsAtOnce) {
  TestHost host;
  CRecordingDC dc;
  host.dc = &dc;
  TestFigure f(nullptr, &host, CRect(0, 0, 10, 10));
  // The figure starts without highlight, so this call changes nothing and must not reach the host.
  f.SetHighlighted(false);
  EXPECT_TRUE(host.updates.empty());
  f.SetHighlighted(true);
  f.SetHighlighted(true);
  EXPECT_EQ(host.updates, std::vector<int>{kUpdateRedraw});
  EXPECT_TRUE(dc.Records().empty());

  TestOperand op(nullptr, &host, CRect(5, 6, 25, 16));
  op.SetHighlighted(true);
  op.SetHighlighted(true);
  // The host is shared: one request came from the figure above, one from the operand, and none
  // from the repeated calls.
  EXPECT_EQ(host.updates.size(), 2u);
  std::vector<std::string> inverts;
  for (const DrawRecord& r : dc.Records())
    if (r.op == "invertrect") inverts.push_back(r.ToString());
  // Exactly one inversion may be recorded: inverting the same rectangle a second time would
  // restore its pixels and hide the highlight.
  EXPECT_EQ(inverts, std::vector<std::string>{"invertrect 5 6 25 16"});
  // without a host nothing is asked
  TestFigure lone(nullptr, nullptr, CRect());
  lone.SetHighlighted(true);
  EXPECT_TRUE(lone.IsHighlighted());
}

}  // namespace draw_tools_test
