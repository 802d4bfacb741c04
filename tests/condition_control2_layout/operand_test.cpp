// Drawing tools, the operand text figure and the dispatch from element types
// to figures of the version-1/2 control.
#include <gtest/gtest.h>

#include "condition/control2/layout/kop_figures.h"
#include "tests/condition_control2_layout/layout_test_support.h"

namespace operand_test {

using namespace pel2;
using namespace pel2::test;

// One row of the wrapping table. A line feed in the expected text separates two lines, and each
// character of signs is a permitted break position.
struct WrapCase {
  const char* name;
  std::string text;
  int chars;
  // 0 means that the number of lines is not limited.
  int lines;
  std::string signs;
  bool noWrap;
  std::string expected;
};

// The rows pin the edge cases of the wrapping. With 5 characters and 2 lines, twelve letters do
// not fit: the first line keeps ABCDE, and the second gives up its last three places to dots,
// leaving FG... at the full width of 5. Ten letters fit exactly and get no dots.
TEST(LegacyOperandText, WrapsAndShortensAsTheLineRulesSay) {
  const WrapCase cases[] = {
      {"blanks become the placeholder, never wrapped", "        ", 2, 2, "", false, "??.?"},
      {"empty becomes the placeholder", "", 5, 2, "", false, "??.?"},
      {"hard cut with shortened last line", "ABCDEFGHIJKL", 5, 2, "", false, "ABCDE\nFG..."},
      {"exactly two full lines", "ABCDEFGHIJ", 5, 2, "", false, "ABCDE\nFGHIJ"},
      {"no line limit, remainder on its own line", "ABCDEFGHIJKL", 5, 0, "", false, "ABCDE\nFGHIJ\nKL"},
      {"short text stays", "ABC", 5, 2, "", false, "ABC"},
      {"no-wrap keeps the text", "ABCDEFGHIJKL", 5, 2, "", true, "ABCDEFGHIJKL"},
      {"line length 0 counts as 1", "ABC", 0, 0, "", false, "A\nB\nC"},
      {"sign stays at the end of the line", "A.BCDEFGH", 5, 0, ".", false, "A.\nBCDEF\nGH"},
      {"sign at the first position is no break", ".BCDEFGH", 5, 0, ".", false, ".BCDE\nFGH"},
      {"sign right after n characters starts the next line", "ABCDE.FG", 5, 0, ".", false, "ABCDE\n.FG"},
      {"line feed sign right after n characters ends the line", "ABCDE\nFG", 5, 0, "\n", false, "ABCDE\nFG"},
      {"word wrap beyond the limit ends in dots", "AB.CD.EF.GH.IJ", 5, 2, ".", false, "AB.CD\n.E..."},
      {"two-character lines get no dots", "ABCDEF", 2, 2, "", false, "AB\nCD"},
  };
  for (const WrapCase& c : cases) {
    // FormatText rewrites its argument in place, so each row works on a copy.
    std::string text = c.text;
    CGrOperand::FormatText(text, c.chars, c.lines, c.noWrap, c.signs);
    // The row's name is added to the message because all rows share this line, and EXPECT lets the
    // remaining rows run after a failure.
    EXPECT_EQ(text, c.expected) << c.name;
  }
}

TEST(LegacyDrawTools, PensBrushesAndMetricsFromTheControl) {
  Measured m;
  m.control.settings.lineWidth = 3;
  m.control.settings.onlineInactiveColor = 0x0000AA;
  m.control.settings.onlineUnknownColor = 0x00BB00;
  // The constructor has already built the tools from the default settings; without this call the
  // checks would see the old pens.
  m.Refresh();
  for (int i = 0; i < kPenCount; ++i) EXPECT_EQ(m.tools.GetPen(i)->Width(), 3) << i;
  EXPECT_EQ(m.tools.GetPen(pel::kPenOnlineActive)->Style(), PS_SOLID);
  EXPECT_EQ(m.tools.GetPen(pel::kPenOnlineInactive)->Style(), PS_DOT);
  // Colours are COLORREF values with red in the lowest byte, so 0x0000AA is a dark red and
  // 0x00BB00 a green.
  EXPECT_EQ(m.tools.GetPen(pel::kPenOnlineInactive)->Color(), 0x0000AAu);
  EXPECT_EQ(m.tools.GetPen(pel::kPenOnlineUnknown)->Style(), PS_DOT);
  EXPECT_EQ(m.tools.GetPen(pel::kPenOnlineUnknown)->Color(), 0x00BB00u);
  EXPECT_EQ(m.tools.GetPen(pel::kPenActivated)->Style(), PS_DOT);
  EXPECT_EQ(m.tools.GetErrorColor(), 0x0000FFu);  // red
  // five letters W of the fixed-pitch font
  EXPECT_EQ(m.tools.GetOperandLineWidth(), 5 * m.cw);
  EXPECT_EQ(m.tools.GetOperandLineHeight(), m.lh);
  // The title extent holds three characters on one line, and the title height below adds 6 to that
  // line.
  EXPECT_EQ(m.tools.GetBoxTitleExtent(), CRect(0, 0, 3 * m.cw, m.lh));
  EXPECT_EQ(m.tools.GetBoxTitleHeight(), m.lh + 6);

  // with no characters per line: the font's widest character and its height
  m.control.settings.operandCharsPerLine = 0;
  m.Refresh();
  EXPECT_EQ(m.tools.GetOperandLineHeight(), m.lh);
  // Only a lower bound, because the widest character of the font may be wider than the letter W.
  EXPECT_GE(m.tools.GetOperandLineWidth(), m.cw);

  // printing: solid black pens but the white background pen, white brushes
  m.control.settings.printing = true;
  m.Refresh();
  for (int i = 0; i < kPenCount; ++i) {
    EXPECT_EQ(m.tools.GetPen(i)->Style(), PS_SOLID) << i;
    // The background pen has to stay white on paper; the rest turn black whatever online colours
    // were set above.
    EXPECT_EQ(m.tools.GetPen(i)->Color(), i == pel::kPenBack ? 0xFFFFFFu : 0u) << i;
  }
  for (int i = 0; i < kBrushCount; ++i) EXPECT_EQ(m.tools.GetBrush(i)->Log().lbColor, 0xFFFFFFu) << i;
  EXPECT_EQ(m.tools.GetErrorColor(), 0u);
  m.tools.Clear();
  // Clear also resets the printing state that the last Refresh had switched on.
  EXPECT_FALSE(m.tools.IsCreated());
  EXPECT_FALSE(m.tools.IsPrinting());
}

TEST(LegacyOperandFigure, SizeFormatRegistrationAndTexts) {
  Measured m;
  Net net;
  // The operand belongs to a contact, not a comparator, so its absolute text is expected while
  // symbols are off.
  FakeElement* contact = net.Contact("E1.0");
  FakeElement* op = contact->operand;
  op->formalName = "Start";

  // centred, minimum width: at least the operand width, one line, + 20 each
  CGrOperand a(7, 9, El(op), m.info, &m.control, kOperandCentre | kOperandBottom, true, false, true);
  // "E1.0" has four characters, fewer than the five of the operand width, so the minimum decides:
  // 5 * cw plus 20.
  EXPECT_EQ(a.GetRect(), CRect(7, 9, 7 + 5 * m.cw + 20, 9 + m.lh + 20));
  EXPECT_EQ(a.Format(), DT_CENTER | DT_BOTTOM | DT_NOPREFIX | kDtEditControl);
  // Across the three figures, 1 goes with centring and 2 with right alignment, while 4 is absent
  // for the single-line figure c.
  EXPECT_EQ(a.GetEditStyle(), 1 + 4);
  // ASSERT stops the test here, since the next line would index an empty vector.
  ASSERT_EQ(m.control.registered.size(), 1u);
  // The addresses match only because both sides take the IUnknown of the ICondElement base; an
  // element with several interfaces has several such pointers.
  EXPECT_EQ(m.control.registered[0], El(op));
  EXPECT_EQ(a.GetToolTipText(CPoint()), "Start");
  EXPECT_EQ(a.GetText(m.tools), "E1.0");

  // no minimum width: the text's own width; a wrapped text is three lines high
  op->absolute = "ABCDEFGHIJK";
  op->editable = false;
  CGrOperand b(0, 0, El(op), m.info, &m.control, kOperandRight, false, false, true);
  // Eleven letters at five per line give ABCDE, FGHIJ and K: three lines, the longest five
  // characters wide.
  EXPECT_EQ(b.GetRect(), CRect(0, 0, 5 * m.cw + 20, 3 * m.lh + 20));
  EXPECT_EQ(b.GetEditStyle(), 2 + 4);
  EXPECT_EQ(m.control.registered.size(), 1u);  // not editable: not registered

  // single line, no-wrap
  CGrOperand c(0, 0, El(op), m.info, &m.control, kOperandCentre | kOperandVCentre | kOperandSingleLine, false, true,
               false);
  // Without wrapping, all eleven letters stay on one line, and the width follows the text.
  EXPECT_EQ(c.GetRect(), CRect(0, 0, 11 * m.cw + 20, m.lh + 20));
  EXPECT_EQ(c.GetEditStyle(), 1);

  // symbols shown, and the operator of a comparator always symbolic
  m.control.settings.showSymbols = true;
  m.Refresh();
  // The figure looks up its text at each call, so the one built earlier follows the new setting.
  // The symbolic text was not touched when the absolute one changed above.
  EXPECT_EQ(a.GetText(m.tools), "sym_E1.0");
  m.control.settings.showSymbols = false;
  m.Refresh();
  FakeElement* cmp = net.Make(zemKOPCompareElement);
  // Made with Operand and not with Net::Comparator, so that the "sym_" prefix remains and shows
  // that the symbolic text was taken although symbols are off.
  cmp->oper = net.Operand("==I", cmp);
  cmp->first = net.Operand("MW2", cmp);
  CGrOperand oper(0, 0, El(cmp->oper), m.info, &m.control, kOperandCentre, false, false, false);
  CGrOperand first(0, 0, El(cmp->first), m.info, &m.control, kOperandCentre, false, false, false);
  EXPECT_EQ(oper.GetText(m.tools), "sym_==I");
  EXPECT_EQ(first.GetText(m.tools), "MW2");

  // an empty operand is shown as "??.?" and measured as what it shows
  FakeElement* empty = net.Operand("", contact);
  CGrOperand e(0, 0, El(empty), m.info, &m.control, kOperandCentre, false, false, false);
  // The text is empty, but four characters are measured, the length of the placeholder.
  EXPECT_EQ(e.GetRect(), CRect(0, 0, 4 * m.cw + 20, m.lh + 20));
  // A separate DC keeps the records of measuring out of the dump.
  CRecordingDC out;
  e.Draw(pel::CDrawInfo{&out, CRect()}, m.tools);
  EXPECT_NE(out.Dump().find("\"??.?\""), std::string::npos) << out.Dump();
}

TEST(LegacyOperandFigure, IncorrectOperandIsRedBoldItalicAndBlackWhilePrinting) {
  // Both passes use the same incorrect operand, so the expected colour is the only difference
  // between screen and print.
  for (bool printing : {false, true}) {
    Measured m;
    m.control.settings.printing = printing;
    m.Refresh();
    Net net;
    FakeElement* op = net.Operand("X", nullptr);
    op->correct = false;
    CGrOperand f(0, 0, El(op), m.info, &m.control, kOperandCentre, false, false, false);
    CRecordingDC dc;
    f.Draw(pel::CDrawInfo{&dc, CRect()}, m.tools);
    const std::string dump = dc.Dump();
    // 255 is red as a COLORREF. The line feed in the pattern closes the number, so a longer one
    // cannot match.
    EXPECT_NE(dump.find(printing ? "textcolor 0\n" : "textcolor 255\n"), std::string::npos) << dump;
    // 700 is the bold weight and the 1 after it the italic flag. The check holds in both passes,
    // so printing keeps the emphasis and drops only the colour.
    EXPECT_NE(dump.find(" 700 1 0 0 \"DejaVu Sans Mono\""), std::string::npos) << dump;
  }
}

TEST(LegacyFigureDispatch, EachElementTypeGetsItsFigure) {
  Measured m;
  Net net;
  struct Case {
    LONG type;
    bool noExplicitTarget;
    const char* figure;
  };
  // The target type appears twice because the condition's flag, not the type, decides between the
  // coil and the "true" figure. The undefined type and the number 16 get no figure.
  const Case cases[] = {
      {zemUndefinedElement, false, "none"},  {zemOperandElement, false, "operand"},
      {zemKOPContactElement, false, "contact"}, {zemKOPNegContactElement, false, "contact"},
      {zemKOPCompareElement, false, "cmp"},  {zemKOPStartElement, false, "start"},
      {zemKOPOpenElement, false, "or"},      {zemKOPCloseElement, false, "or"},
      {zemKOPTargetElement, false, "target"}, {zemKOPTargetElement, true, "true"},
      {zemKOPOpenBranchElement, false, "open"}, {16, false, "none"},
  };
  for (const Case& c : cases) {
    // Set for each row, so a true value from the target case does not carry over to the next one.
    m.control.condition->noExplicitTarget = c.noExplicitTarget;
    pel::CGraphic g(CElementAccess2::Instance());
    // The graphic is new in each pass, so the info must be pointed at it before a figure is
    // created. The figure is declared later and is thus destroyed before its graphic.
    m.info.graphic = &g;
    FakeElement* e = net.Make(c.type);
    auto f = CreateFigure(El(e), 0, 0, m.info, &m.control);
    std::string kind = "none";
    // A dynamic_cast of a null pointer gives null, so a missing figure falls through the chain and
    // keeps "none".
    if (dynamic_cast<CGrOperand*>(f.get())) kind = "operand";
    else if (dynamic_cast<CGrKopContact*>(f.get())) kind = "contact";
    else if (dynamic_cast<CGrKopCmp*>(f.get())) kind = "cmp";
    else if (dynamic_cast<CGrKopStart*>(f.get())) kind = "start";
    else if (dynamic_cast<CGrKopOr*>(f.get())) kind = "or";
    else if (dynamic_cast<CGrKopTarget*>(f.get())) kind = "target";
    else if (dynamic_cast<CGrKopTrue*>(f.get())) kind = "true";
    else if (dynamic_cast<CGrKopOpenBranch*>(f.get())) kind = "open";
    EXPECT_EQ(kind, c.figure) << c.type;
    // any interface of the element leads to the same figure kind
    if (f) {
      // The cast picks another base of the element than El does, so this enters through a
      // different interface pointer.
      EXPECT_NE(CreateFigureFrom(static_cast<ICondKopNavigator*>(e), 0, 0, m.info, &m.control), nullptr);
    }
  }
  // Null input is a normal case: a null element gives no figure, and a null control gives settings
  // of 0.
  EXPECT_EQ(CreateFigure(nullptr, 0, 0, m.info, &m.control), nullptr);
  EXPECT_EQ(GraphicSettingsOf(nullptr), 0);
}

TEST(LegacyLadBase, OnlineStatesPickTheLinePens) {
  Measured m;
  m.control.settings.online = true;
  m.Refresh();
  Net net;
  FakeElement* start = net.Make(zemKOPStartElement);
  // Only the incoming state is set; the element's own and outgoing states stay 0.
  start->stateIn = zemStateInactive;
  CGrKopStart f(El(start), &m.control, 0, 0);
  CRecordingDC dc;
  f.Draw(pel::CDrawInfo{&dc, CRect()}, m.tools);
  const std::string dump = dc.Dump();
  // the rail piece is drawn with the dotted inactive pen
  EXPECT_NE(dump.find("pen 2 "), std::string::npos) << dump;
}

}  // namespace operand_test
