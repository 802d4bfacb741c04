// The action table: title, layout of the lines, hit areas, drop positions
// and markers, tooltips and the colours of its states.
#include <gtest/gtest.h>

#include "graphics/figures/gr_list.h"
#include "graphics/figures/gr_step.h"
#include "tests/graphics/act_support.h"

namespace act_table_test {

using acttest::ActTest;
using acttest::DrawnTexts;
using acttest::FillColors;
using acttest::TextColorOf;

// A table of a one-line, a two-line and a call line.
class ActTableTest : public ActTest {
 protected:
  // Called before the table is built. The insertion order fixes the row numbers the tests use: one
  // is row 0, two is row 1 and call is row 2.
  void Fill() {
    one = Add("N", "M1.0");
    two = AddTwoLine("SD", "M1.1", "T#5s");
    call = AddCall("FB10, DB10", {{"START", "M2.0", "BOOL", "IN"}, {"DONE", "M2.1", "BOOL", "OUT"}});
  }
  // Borrowed pointers: the step's action list is handed the items as unique_ptr. They stay null in
  // tests that neither call Fill nor assign them.
  CActItem* one = nullptr;
  CActItem* two = nullptr;
  CActItem* call = nullptr;
};

TEST_F(ActTableTest, LinesStackBelowTheHeaderWithOneWidthAndOneQualifierColumn) {
  Fill();
  step->SetComment("Fuellen@Behaelter fuellen");
  CGrActList table(List(), nullptr, 200, 300, &info);
  const int h = LineHeight(kFontActlist);
  // The 24 is the default alistWidth of CActDrawInfo, counted in widths of "W" in the title font.
  // With a "W" 10 units wide the inner width is 24 * 10 + 96 = 336.
  EXPECT_EQ(table.GetInnerWidth(), WWidth(kFontActlist) * 24 + 96);
  // The title is the part of the step comment before the '@'.
  EXPECT_EQ(table.GetFormattedTitle(), "Fuellen");
  EXPECT_EQ(table.GetTitleLineCount(), 1);
  // One title line plus a quarter of its height in integer division: h = 50 gives 50 + 12 = 62.
  EXPECT_EQ(table.GetHeaderHeight(), h + h / 4);
  EXPECT_EQ(table.GetLayer(), 5);

  const std::vector<CGrActItem*>& rows = table.GetRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(dynamic_cast<CGr2LineActItem*>(rows[1]), nullptr);
  EXPECT_NE(dynamic_cast<CGrActCall*>(rows[2]), nullptr);
  // The first line starts 10 units below the header; from there y follows the bottom of the
  // previous line, so a gap or an overlap between two lines fails the check.
  int y = table.GetTop() + table.GetHeaderHeight() + 10;
  int sum = 0;
  for (CGrActItem* row : rows) {
    EXPECT_EQ(row->GetLeft(), table.GetLeft() + 10);
    EXPECT_EQ(row->GetTop(), y);
    EXPECT_EQ(row->GetWidth(), rows[0]->GetWidth());
    EXPECT_EQ(row->GetQualifierWidth(), rows[0]->GetQualifierWidth());
    y = row->GetBottom();
    sum += row->GetHeight();
  }
  EXPECT_EQ(table.GetWidth(), rows[0]->GetWidth() + 20);
  // The 20 is the margin of 10 above the first line plus 10 below the last.
  EXPECT_EQ(table.GetHeight(), table.GetHeaderHeight() + sum + 20);

  // Moving the table moves its lines.
  table.Offset(50, -20);
  // The rows are compared with the table's new position, not with fixed numbers, so this holds
  // only if they were shifted by the same amount as the table.
  EXPECT_EQ(rows[0]->GetLeft(), table.GetLeft() + 10);
  EXPECT_EQ(rows[0]->GetTop(), table.GetTop() + table.GetHeaderHeight() + 10);
  table.SetPosition(0, 0);
  // Equivalent to the third line still starting at the bottom of the second after the jump to an
  // absolute position.
  EXPECT_EQ(rows[2]->GetBottom(), rows[1]->GetBottom() + rows[2]->GetHeight());
  std::vector<CGrObj*> collected;
  EXPECT_EQ(table.CollectRows(collected), 3);
}

// A table's lines are wrapped once, to their own text areas after the
// table gave them one width and one qualifier column (a wide qualifier in
// one line narrows the operand column of every line), on the screen with
// "Lines" off and on.
TEST_F(ActTableTest, EachLineIsWrappedToItsTextAreaInTheTable) {
  const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
  Add("N", words);
  AddTwoLine("SD", words, words + " lambda");
  Add("QUALIFIER_WIDE", "M1.0");
  const int h = LineHeight();
  // The setting is changed before the table is built, and a new table is made in each pass,
  // because the lines are wrapped while the table is laid out.
  for (const int lines : {0, 1}) {
    info.lines = lines;
    CGrActList table(List(), nullptr, 100, 50, &info);
    const std::vector<CGrActItem*>& rows = table.GetRows();
    ASSERT_EQ(rows.size(), 3u);
    // FormatLines is called directly on dc below, so the line font has to be selected for its
    // measurements; the guard puts the old state back at the end of the pass.
    CDCStateGuard keep(*dc);
    dc->SelectObject(info.GetFont(kFontActitem));
    // Builds the expected text independently of the figure. Both operands are wrapped to text area
    // 1, the first operand's, so part 2 is expected to break at the same width as part 1.
    const auto formatted = [&](CGrActItem* row, int part) {
      std::string text = row->FormatLines(dc.get(), row->GetTexts(&info)[static_cast<size_t>(part)],
                                          row->GetTextRects(dc.get(), &info, FALSE)[1]);
      if (lines == 0) return text;
      const size_t lf = text.find("\r\n");
      // With "Lines" on, only the first line is kept and its last three characters give way to
      // dots: "alpha beta gamma\r\ndelta" becomes "alpha beta ga...".
      return lf == std::string::npos ? text : text.substr(0, lf - 3) + "...";
    };
    const std::string first = formatted(rows[0], 1);
    EXPECT_EQ(rows[0]->GetOperandText(), first) << lines;
    if (lines == 0) {
      // Makes sure the text is long enough to wrap at all; otherwise the comparison above would
      // pass without testing any wrapping.
      EXPECT_GT(rows[0]->GetLineCount(), 1);
    } else {
      EXPECT_EQ(rows[0]->GetLineCount(), 1);
    }
    // A one-line action adds its 6 units once, however many text lines it has, whereas the
    // two-line action below adds them per line. With h = 40 and a line count of 3 the heights are
    // 126 and 138.
    EXPECT_EQ(rows[0]->GetHeight(), rows[0]->GetLineCount() * h + 6);
    auto* two = dynamic_cast<CGr2LineActItem*>(rows[1]);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetOperandText(), formatted(two, 1)) << lines;
    EXPECT_EQ(two->GetSecondText(), formatted(two, 2)) << lines;
    EXPECT_EQ(two->GetHeight(), (h + 6) * two->GetLineCount());
    EXPECT_EQ(rows[2]->GetTop(), rows[1]->GetBottom());
  }
}

TEST_F(ActTableTest, TheStepComesFirstAndIsJoinedByADottedLine) {
  Fill();
  // A plain test figure is enough to check the order of the list, but it has no action list
  // anchor, so no dotted line is expected for it further down.
  figtest::CTestFigure stepFigure(0, 0, 300, 200);
  CGrActList table(List(), &stepFigure, 400, 0, &info);
  EXPECT_EQ(table.GetStepFigure(), &stepFigure);
  // Adding the table alone yields two entries: it brings its step figure along, and that goes in
  // front of the table.
  CGrDisplayedList shown;
  shown.AddTail(&table);
  ASSERT_EQ(shown.GetCount(), 2u);
  EXPECT_EQ(shown.List().front(), &stepFigure);
  shown.RemoveAll();

  // The dotted lines drawn, each as its two end points in device units.
  auto dottedLines = [&](CGrActList& t) {
    // Line records are judged by the last pen record before them, so the style is carried along
    // while the log is read. A fresh recorder keeps earlier drawings out of the result.
    auto rec = figtest::ChartRecorder();
    CGrPushDC push(info, rec.get());
    t.Draw(rec.get(), &info, nullptr);
    std::vector<std::pair<CPoint, CPoint>> lines;
    long style = -1;
    for (const DrawRecord& r : *rec->GetLog()) {
      if (r.op == "pen") style = r.args.at(0);
      if (r.op == "line" && style == PS_DOT)
        lines.emplace_back(CPoint(r.args.at(0), r.args.at(1)), CPoint(r.args.at(2), r.args.at(3)));
    }
    // The recorder is handed back too, because the caller needs its mapping to convert the
    // expected points.
    return std::make_pair(lines, std::move(rec));
  };
  // Only a step's figure has an anchor for the line.
  EXPECT_TRUE(dottedLines(table).first.empty());

  // The line runs from where the step figure's anchor is when the table is
  // drawn to the table's header, however the two were moved after the
  // table was made (the chain layout moves the table beside its step).
  CGrStep grStep(step, 0, 0, FALSE, &info);
  CGrActList beside(List(), &grStep, 0, 0, &info);
  // Both figures move after construction and by different distances, so an anchor position stored
  // when the table was made would give a wrong end point here.
  grStep.Offset(500, 40);
  beside.Offset(1200, 40);
  auto [lines, rec] = dottedLines(beside);
  ASSERT_EQ(lines.size(), 1u);
  CPoint from = grStep.GetActionListAnchor();
  CPoint to(beside.GetLeft() + 40, beside.GetTop());
  // The log holds device units while the figures answer in chart units, hence the conversion
  // before comparing.
  rec->LPtoDP(&from);
  rec->LPtoDP(&to);
  EXPECT_EQ(lines[0].first, from);
  EXPECT_EQ(lines[0].second, to);
}

TEST_F(ActTableTest, TheDefaultTitleAndAnEmptyListShowOnlyTheFrame) {
  // Text 50171 is set to the step's own comment head, which makes that head count as the default
  // title. The table then shows no title line, and the header shrinks to the quarter-line gap.
  info.SetText(50171, step->GetCommentHead());
  CGrActList empty(List(), nullptr, 0, 0, &info);
  const int h = LineHeight(kFontActlist);
  EXPECT_EQ(empty.GetTitleLineCount(), 0);
  EXPECT_EQ(empty.GetHeaderHeight(), h / 4);
  EXPECT_TRUE(empty.GetRows().empty());
  // Without rows to take a width from, the table falls back to its inner width plus the two side
  // margins of 10.
  EXPECT_EQ(empty.GetWidth(), empty.GetInnerWidth() + 20);
  EXPECT_EQ(empty.GetHeight(), h / 4 + 20);
  EXPECT_FALSE(empty.CanMoveInParts());
  EXPECT_EQ(empty.GetDownLink(), nullptr);
}

TEST_F(ActTableTest, TheHeaderIsTheTablesOnlyHitAreaAndEachLineAnswersItsOwn) {
  Fill();
  CGrActList table(List(), nullptr, 0, 0, &info);
  std::vector<CRect> hits;
  ASSERT_EQ(table.GetHitRects(hits), 1);
  // The area reaches 10 units below the header, which is exactly where the first line begins, so
  // the table does not claim points that belong to its lines.
  EXPECT_EQ(hits[0], CRect(0, 0, table.GetRight(), table.GetHeaderHeight() + 10));
  CGrActItem* first = table.GetRows()[0];
  const CPoint inFirst(first->GetLeft() + 100, first->GetTop() + first->GetHeight() / 2);
  EXPECT_FALSE(table.HitTest(inFirst.x, inFirst.y, FALSE));
  EXPECT_TRUE(first->HitTest(inFirst.x, inFirst.y, FALSE));
  // With TRUE as the last argument a hit also selects the figure, as the next check shows.
  EXPECT_TRUE(table.HitTest(10, 5, TRUE));
  EXPECT_TRUE(table.IsSelected());

  // Arrow keys: up from the first line is the table, the table leads down
  // to the first line and left to the step.
  EXPECT_EQ(first->GetUpLink(), List());
  EXPECT_EQ(first->GetDownLink(), two);
  EXPECT_EQ(table.GetRows()[2]->GetDownLink(), nullptr);
  EXPECT_EQ(table.GetRows()[2]->GetUpLink(), two);
  EXPECT_EQ(table.GetDownLink(), one);
  EXPECT_EQ(table.GetLeftLink(), step);
  EXPECT_EQ(first->GetLeftLink(), step);
  EXPECT_EQ(first->GetModelObject(), one);
  EXPECT_EQ(table.GetModelObject(), List());

  // Position n answers with row n - 1, so 3 gives the third row. Zero and below mean the table
  // itself, and 4 is past the end of three rows and gives null.
  const std::pair<int, CGrObj*> before[] = {{-1, &table}, {0, &table}, {1, table.GetRows()[0]},
                                            {3, table.GetRows()[2]}, {4, nullptr}};
  for (const auto& [n, want] : before) EXPECT_EQ(table.GetRowBefore(n), want) << n;
  // Here the answer is row n + 1: -1 gives the first row, anything lower the table, and the last
  // row, 2, has no successor.
  const std::pair<int, CGrObj*> after[] = {{-2, &table}, {-1, table.GetRows()[0]}, {1, table.GetRows()[2]},
                                           {2, nullptr}};
  for (const auto& [n, want] : after) EXPECT_EQ(table.GetRowAfter(n), want) << n;

  CRect frame;
  first->GetFrameRect(frame);
  // The frame is narrower than the line but 10 units taller at both ends; since lines touch, it
  // reaches into its neighbours.
  EXPECT_EQ(frame, CRect(first->GetLeft() + 20, first->GetTop() - 10, first->GetRight() - 40,
                         first->GetBottom() + 10));
}

TEST_F(ActTableTest, DropPositionsByZoneAndOperandText) {
  Fill();
  CGrActList table(List(), nullptr, 0, 0, &info);
  CGrActItem* line = table.GetRows()[0];
  CGrActItem* callLine = table.GetRows()[2];
  const int L = line->GetLeft(), T = line->GetTop(), H = line->GetHeight();
  const std::vector<CRect> areas = line->GetTextRects(dc.get(), &info, FALSE);
  // Dividing first matters for the rounding: H = 46 gives 33, not 34. The zones follow from c:
  // with H = 100, c is 75, so offsets 0 to 24 are above, 25 to 74 onto and 75 to 99 below.
  const int c = (H / 4) * 3;
  struct Case {
    CGrObj* figure;
    int x, y, format, kind;
    const char* what;
  };
  // The cases sit on the borders of the zones, where an error of one unit changes the result.
  // Format 8 is a drop of operand text, which is decided by the text area under the point and not
  // by the zone.
  const Case cases[] = {
      {line, L + 200, T, 1, kDropAbove, "top edge"},
      {line, L + 200, T + H - c - 1, 1, kDropAbove, "last row of the upper zone"},
      {line, L + 200, T + H - c, 1, kDropOnto, "between the zones"},
      {line, L + 200, T + c, 1, kDropBelow, "lower zone"},
      {line, L + 200, T + H, 1, kDropNone, "below the line"},
      {line, areas[0].left + 2, areas[0].top + 2, 8, kDropNone, "operand text on the qualifier"},
      {line, areas[1].left + 2, areas[1].top + 2, 8, kDropText, "operand text on the operand"},
      {&table, 5, 5, 8, kDropOnto, "the table takes every drop"},
      {&table, -500, -500, 1, kDropOnto, "the table takes every drop"},
  };
  for (const Case& k : cases) EXPECT_EQ(k.figure->GetConnectorKindAt(k.x, k.y, k.format, 1), k.kind) << k.what;

  // Operand text goes onto the parameters of a call, nowhere else.
  CRect name, value;
  static_cast<CGrActCall*>(callLine)->GetParamCellRects(dc.get(), &info, 1, name, value, FALSE);
  EXPECT_EQ(callLine->GetConnectorKindAt(value.left + 5, value.top + 5, 8, 1), kDropText);
  // For a call the text index is the number of the parameter whose value cell was hit.
  EXPECT_EQ(callLine->GetTextIndexAt(value.left + 5, value.top + 5), 1);
  EXPECT_EQ(callLine->GetConnectorKindAt(callLine->GetLeft() + 200, callLine->GetTop() + 10, 8, 1), kDropNone);
}

TEST_F(ActTableTest, MarkersAimAtTheBoxEdges) {
  Fill();
  CGrActList table(List(), nullptr, 0, 0, &info);
  figtest::CTestView view(&info);
  // The view is a local of this test while info belongs to the fixture, so the pointer is taken
  // back at the end before the view goes out of scope.
  info.SetView(&view);
  CGrActItem* line = table.GetRows()[0];
  const int L = line->GetLeft(), T = line->GetTop(), R = line->GetRight(), H = line->GetHeight();
  struct Case {
    int y, kind, markerY;
  };
  // The marker snaps to the edge or the middle whatever the exact y of the pointer: with H = 100,
  // a pointer at T + 1 puts it at T and one at T + 99 puts it at T + 100.
  const Case cases[] = {{T + 1, kDropAbove, T}, {T + H / 2, kDropOnto, T + H / 2}, {T + H - 1, kDropBelow, T + H}};
  for (const Case& c : cases) {
    line->SetConnector(L + 200, c.y, TRUE, 1, &view, 1);
    EXPECT_EQ(line->GetConnectorKind(), c.kind);
    EXPECT_EQ(line->GetConnectorLeftPoint(), CPoint(L + 30, c.markerY));
    EXPECT_EQ(line->GetConnectorRightPoint(), CPoint(R - 50, c.markerY));
  }
  // Switching the connector off resets its points to the origin.
  line->SetConnector(0, 0, FALSE, 0, &view, 1);
  EXPECT_EQ(line->GetConnectorLeftPoint(), CPoint(0, 0));

  table.SetConnector(5, 5, TRUE, 1, &view, 1);
  // The table's marker lies halfway down its hit area: a header of 62 gives (62 + 10) / 2 = 36
  // below the top.
  const int y = table.GetTop() + (table.GetHeaderHeight() + 10) / 2;
  EXPECT_EQ(table.GetConnectorLeftPoint(), CPoint(table.GetLeft() + 40, y));
  EXPECT_EQ(table.GetConnectorRightPoint(), CPoint(table.GetRight() - 60, y));
  info.SetView(nullptr);
}

TEST_F(ActTableTest, TooltipsWithoutACompilerShowBothOperandForms) {
  Fill();
  one->GetOperand1().SetSymbolicText("Start");
  step->SetComment("Fuellen@x");
  CGrActList table(List(), nullptr, 0, 0, &info);
  CGrActItem* line = table.GetRows()[0];
  const std::vector<CRect> areas = line->GetTextRects(dc.get(), &info, FALSE);
  std::string tip;
  line->GetToolTipText(tip, &doc, areas[1].left + 2, areas[1].top + 2);
  EXPECT_EQ(tip, one->GetOperand1().GetDisplayText() + " / " + one->GetOperand1().GetText());
  // The string still holds the operand's tooltip, so this also checks that a miss empties it
  // rather than leaving the old text.
  line->GetToolTipText(tip, &doc, line->GetLeft() + 2, line->GetTop() + 2);
  EXPECT_EQ(tip, "") << "outside the texts";

  // An invalid operand explains its error; without a compiler there is no text.
  two->GetOperand2().SetError(1234);
  CGrActItem* twoLine = table.GetRows()[1];
  const std::vector<CRect> twoAreas = twoLine->GetTextRects(dc.get(), &info, FALSE);
  twoLine->GetToolTipText(tip, &doc, twoAreas[2].left + 2, twoAreas[2].top + 2);
  EXPECT_EQ(tip, "");

  CGrActCall* callLine = static_cast<CGrActCall*>(table.GetRows()[2]);
  CRect name, value;
  callLine->GetParamCellRects(dc.get(), &info, 0, name, value, FALSE);
  callLine->GetToolTipText(tip, &doc, value.left + 5, value.top + 5);
  std::string absolute, symbolic;
  // The last argument selects the form, 0 for absolute and 1 for symbolic; the tooltip of the
  // first parameter's value must join the two in that order.
  call->GetSearchText(3, absolute, 0);
  call->GetSearchText(3, symbolic, 1);
  EXPECT_EQ(tip, absolute + " / " + symbolic);

  table.GetToolTipText(tip, &doc, 0, 0);
  EXPECT_EQ(tip, "Fuellen");
}

TEST_F(ActTableTest, ColoursOfTheStates) {
  one = Add("N", "M1.0");
  const COLORREF body = info.GetColor(kColorBody);
  const COLORREF selected = info.GetColor(kColorSelected);
  const COLORREF foreground = info.GetColor(kColorForeground);
  const COLORREF error = info.GetColor(kColorError);
  CGrActList table(List(), nullptr, 0, 0, &info);
  CGrActItem* line = table.GetRows()[0];

  struct Case {
    const char* what;
    BOOL selectedFlag;
    BOOL online;
    BOOL operandValid;
    COLORREF boxFill;
    COLORREF operandColour;
  };
  const Case cases[] = {
      {"normal", FALSE, FALSE, TRUE, body, foreground},
      {"selected", TRUE, FALSE, TRUE, selected, foreground},
      {"invalid operand", FALSE, FALSE, FALSE, body, error},
      {"online ignores the selection", TRUE, TRUE, TRUE, body, foreground},
  };
  // One row is reused for all cases, so every case sets all three states itself instead of relying
  // on what the previous one left.
  for (const Case& c : cases) {
    line->SetSelected(c.selectedFlag);
    info.SetOnlineDisplay(c.online);
    if (c.operandValid) {
      // SetText also has to clear the error set by the case before, since the last case expects
      // the foreground colour again.
      one->GetOperand1().SetText("M1.0");
    } else {
      one->GetOperand1().SetError(77);
    }
    auto rec = figtest::ChartRecorder();
    CGrPushDC push(info, rec.get());
    line->Draw(rec.get(), &info, nullptr);
    const std::vector<long> fills = FillColors(*rec);
    ASSERT_FALSE(fills.empty()) << c.what;
    // The box is taken to be the last fill of the drawing, so fills made before it do not matter.
    EXPECT_EQ(fills.back(), static_cast<long>(c.boxFill)) << c.what;
    EXPECT_EQ(TextColorOf(*rec, "M1.0"), static_cast<long>(c.operandColour)) << c.what;
    // An invalid operand must not colour the qualifier. The search is for a substring, and "N"
    // does not occur in "M1.0", so the two texts cannot be confused.
    EXPECT_EQ(TextColorOf(*rec, "N"), static_cast<long>(foreground)) << c.what;
  }
  info.SetOnlineDisplay(FALSE);
}

TEST_F(ActTableTest, SensitiveLinesDrawTheirBoxWithTheWiderPen) {
  one = Add("N", "M1.0");
  CGrActList table(List(), nullptr, 0, 0, &info);
  CGrActItem* line = table.GetRows()[0];
  // The width of the pen the box outline is drawn with.
  auto outlineWidth = [&](BOOL sensitive) {
    line->SetSensitive(sensitive);
    auto rec = figtest::ChartRecorder();
    CGrPushDC push(info, rec.get());
    line->Draw(rec.get(), &info, nullptr);
    long width = -1;
    for (const DrawRecord& r : *rec->GetLog()) {
      if (r.op == "pen") width = r.args.at(1);
      if (r.op == "polyline") return width;
    }
    return -1L;
  };
  const long normal = outlineWidth(FALSE);
  const long sensitive = outlineWidth(TRUE);
  EXPECT_GT(normal, 0);
  EXPECT_GT(sensitive, normal);
}

TEST_F(ActTableTest, OnlineStatusCellShowsTheActionsValue) {
  one = Add("N", "M1.0");
  CGrActList table(List(), nullptr, 0, 0, &info);
  CGrActItem* line = table.GetRows()[0];
  struct Case {
    LONG state, value;
    const char* cell;
  };
  // While the state is 1, any nonzero value shows as "1", so 7 does too. State 0 shows a dash even
  // though a value of 1 is present.
  const Case cases[] = {{1, 1, "1"}, {1, 0, "0"}, {1, 7, "1"}, {0, 1, "-"}};
  info.SetOnlineDisplay(TRUE);
  for (const Case& c : cases) {
    one->SetOnlineState(c.state);
    one->SetOnlineValue(c.value);
    auto rec = figtest::ChartRecorder();
    CGrPushDC push(info, rec.get());
    line->Draw(rec.get(), &info, nullptr);
    const std::vector<std::string> texts = DrawnTexts(*rec);
    // Whole texts are compared, so the digits inside "M1.0" cannot pass for a status cell.
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.cell), texts.end()) << c.state << "/" << c.value;
  }
  // Off line there is no status cell.
  info.SetOnlineDisplay(FALSE);
  // The last case left the state at 0, so a status cell, if one were drawn, would contain the dash
  // looked for here.
  auto rec = figtest::ChartRecorder();
  CGrPushDC push(info, rec.get());
  line->Draw(rec.get(), &info, nullptr);
  const std::vector<std::string> texts = DrawnTexts(*rec);
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "-"), texts.end());
}

TEST_F(ActTableTest, OnlineTableShowsItsTimesAboveItself) {
  Fill();
  CGrActList table(List(), nullptr, 0, 400, &info);
  table.SetOnlineTimes(1500, 250);
  info.SetOnlineDisplay(TRUE);
  struct Case {
    LONG state;
    std::string t;
    std::string u;
  };
  // The times are set in both cases; with state 0 they must still give way to the placeholders.
  const Case cases[] = {{0, "T: T#---", "U: T#---"},
                        {1, "T: " + CTimeString(1500).GetText(), "U: " + CTimeString(250).GetText()}};
  for (const Case& c : cases) {
    List()->SetOnlineState(c.state);
    auto rec = figtest::ChartRecorder();
    CGrPushDC push(info, rec.get());
    table.Draw(rec.get(), &info, nullptr);
    const std::vector<std::string> texts = DrawnTexts(*rec);
    // Finds the first text beginning with the prefix; an empty result fails the comparisons below.
    auto starts = [&](const std::string& prefix) {
      for (const std::string& t : texts)
        if (t.rfind(prefix, 0) == 0) return t;
      return std::string();
    };
    const std::string t = starts("T: ");
    const std::string u = starts("U: ");
    EXPECT_EQ(t.size(), 35u) << "padded to 35 characters";
    // The padding is cut off before comparing: "T: T#---" has 8 characters and is followed by 27
    // blanks.
    EXPECT_EQ(t.substr(0, t.find_last_not_of(' ') + 1), c.t);
    EXPECT_EQ(u.substr(0, u.find_last_not_of(' ') + 1), c.u);
  }
  info.SetOnlineDisplay(FALSE);
}

}  // namespace act_table_test
