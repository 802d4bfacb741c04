// The block call of the permanent instructions and the operand table:
// sizes, parts, drop positions, tooltips and the sort order by header.
#include <gtest/gtest.h>

#include "graphics/figures/gr_function_call.h"
#include "graphics/figures/gr_operand_table.h"
#include "model/function_call.h"
#include "model/operand_table.h"
#include "tests/graphics/act_support.h"
#include "tests/model/compiler_fixture.h"

namespace text_call_table_test {

using acttest::ActTest;
using acttest::TextColorOf;

// Builds the calls for the tests on CGrFunctionCall. The figures get the model as a raw pointer,
// so each test keeps the unique_ptr from NewCall alive for as long as its figure.
class BlockCallFigureTest : public ActTest {
 protected:
  // Parameter i is named Pi and holds Mi.0, so a cell can be matched to its index by its text.
  // Parameter 1 alone gets the type SYSTEM: three parameters are P0 BOOL, P1 SYSTEM and P2 BOOL.
  std::unique_ptr<CFunctionCall> NewCall(const std::string& callee, int params) {
    auto call = std::make_unique<CFunctionCall>(doc.GetBlock());
    call->SetTextMember(callee);
    for (int i = 0; i < params; ++i) {
      // The setters below address the parameter by its index, so it has to be added first.
      call->AddParam("P" + std::to_string(i), i);
      call->SetParamDataType(i == 1 ? "SYSTEM" : "BOOL", i);
      call->SetParamSection("IN", i);
      call->SetParamValue("M" + std::to_string(i) + ".0", i);
    }
    return call;
  }
};

TEST_F(BlockCallFigureTest, HeaderHoldsLabelAndCalleeAndTheTableOneRowPerParameter) {
  // The label text is set before the figures are made because the label's width is part of the
  // widths checked below.
  info.SetText(50137, "Aufruf");
  auto bare = NewCall("FB10, DB10", 0);
  CGrFunctionCall small(bare.get(), 0, 0, &info);
  // With no parameters the table adds nothing, so the height is that of the header and the width
  // is label + 500 + 8.
  EXPECT_GE(small.GetHeaderHeight(), 56);
  EXPECT_EQ(small.GetHeight(), small.GetHeaderHeight());
  EXPECT_EQ(small.GetWidth(), small.GetLabelWidth() + 500 + 8) << "the callee area is at least 500 wide";
  EXPECT_EQ(small.GetFigureKind(), kFigCall);

  auto three = NewCall("FB10, DB10", 3);
  CGrFunctionCall call(three.get(), 100, 50, &info);
  int tableWidth = 0, tableHeight = 0;
  call.GetTable().GetSize(tableWidth, tableHeight);
  EXPECT_EQ(call.GetTable().GetRowCount(), 3);
  EXPECT_EQ(call.GetHeight(), call.GetHeaderHeight() + tableHeight);
  // The wider of header and table wins: a label 100 wide makes the header 608, and a table 700
  // wide would then set the width to 700.
  EXPECT_EQ(call.GetWidth(), std::max(call.GetLabelWidth() + 508, tableWidth));
  // The table starts below the header at the left edge.
  CRect first;
  first = call.GetValueCell(0);
  // Cell rectangles are absolute, so the figure's own top of 50 is part of the expected value.
  EXPECT_EQ(first.top, 50 + call.GetHeaderHeight());

  // Parts: the active part chooses the rectangle the view scrolls to.
  call.SetActivePart(0);
  CRect r;
  call.GetRect(r);
  EXPECT_EQ(r, call.GetNameRect());
  // Part 0 is the callee name and part n the value of parameter n - 1, so part 2 leads to value
  // cell 1.
  call.SetActivePart(2);
  call.GetRect(r);
  EXPECT_EQ(r, call.GetValueCell(1));
  // With -1 no part is active and the rectangle is that of the whole figure.
  call.SetActivePart(-1);
  call.GetRect(r);
  EXPECT_EQ(r, CRect(100, 50, call.GetRight(), call.GetBottom()));
}

TEST_F(BlockCallFigureTest, OperandTextDropsOnParameterValuesOnly) {
  info.SetText(50292, "Baustein-Aufruf");
  auto three = NewCall("FB10, DB10", 3);
  CGrFunctionCall call(three.get(), 0, 0, &info);
  const CRect value = call.GetValueCell(2);
  const CRect name = call.GetNameRect();
  struct Case {
    int x, y, format, kind, index;
  };
  // Format 8 gives a text drop on a value and nothing on the name, while formats 1 and 3 drop onto
  // the call as a whole. The text index depends on the point alone: the same value point answers 2
  // for formats 8 and 3. The offset of 4 keeps the points off the cell borders.
  const Case cases[] = {{value.left + 4, value.top + 4, 8, kDropText, 2},
                        {name.left + 4, name.top + 4, 8, kDropNone, -1},
                        {name.left + 4, name.top + 4, 1, kDropOnto, -1},
                        {value.left + 4, value.top + 4, 3, kDropOnto, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(call.GetConnectorKindAt(c.x, c.y, c.format, 1), c.kind);
    EXPECT_EQ(call.GetTextIndexAt(c.x, c.y), c.index);
  }
  EXPECT_TRUE(call.IsEditablePointAt(dc.get(), &info, value.left + 4, value.top + 4));
  EXPECT_TRUE(call.IsEditablePointAt(dc.get(), &info, name.left + 4, name.top + 4));
  // The corner of the header lies outside the name, so being inside the figure is not enough to be
  // editable.
  EXPECT_FALSE(call.IsEditablePointAt(dc.get(), &info, call.GetLeft() + 2, call.GetTop() + 2));

  std::string tip;
  call.GetToolTipText(tip, &doc, name.left + 4, name.top + 4);
  EXPECT_EQ(tip, "Baustein-Aufruf");
  call.GetToolTipText(tip, &doc, value.left + 4, value.top + 4);
  std::string absolute, symbolic;
  // The search text of the value of parameter 2 has index 2 * 2 + 3 = 7; the last argument chooses
  // the absolute (0) or the symbolic (1) form.
  three->GetSearchText(2 * 2 + 3, absolute, 0);
  three->GetSearchText(2 * 2 + 3, symbolic, 1);
  EXPECT_EQ(tip, absolute + " / " + symbolic);
}

TEST_F(BlockCallFigureTest, AnInvalidCalleeIsDrawnInTheErrorColour) {
  auto good = NewCall("FB10, DB10", 1);
  auto bad = NewCall("FB10, DB10", 1);
  // GetCallee answers a const reference into the model, so the cast marks the call's own callee.
  // Both calls have the same text and differ only in this error.
  const_cast<CCallString&>(bad->GetCallee()).SetError(5);
  for (CFunctionCall* model : {good.get(), bad.get()}) {
    CGrFunctionCall call(model, 0, 0, &info);
    // A new recorder for each model keeps the colours of the first drawing out of the second
    // check.
    auto rec = figtest::ChartRecorder();
    CGrPushDC push(info, rec.get());
    call.Draw(rec.get(), &info, nullptr);
    const COLORREF want = info.GetColor(model->IsCalleeValid() ? kColorForeground : kColorError);
    EXPECT_EQ(TextColorOf(*rec, "FB10"), static_cast<long>(want));
    // The error colour stays with the callee: the parameter name keeps the foreground colour in
    // both calls.
    EXPECT_EQ(TextColorOf(*rec, "P0:="), static_cast<long>(info.GetColor(kColorForeground)));
  }
}

// Operand tables need the compiler front to know their operands.
class OperandTableFigureTest : public CompilerTest {
 protected:
  // The recorder becomes the current device context before a test makes a figure, so that the
  // table can measure its texts. It is taken off again in TearDown, while it still exists.
  void SetUp() override {
    CompilerTest::SetUp();
    dc = figtest::ChartRecorder();
    info.PushDC(dc.get());
  }
  void TearDown() override {
    info.PopDC();
    CompilerTest::TearDown();
  }
  acttest::CActDrawInfo info;
  std::unique_ptr<CRecordingDC> dc;
};

TEST_F(OperandTableFigureTest, TwoTablesShowOneAfterTheOtherBelowTheHeader) {
  COperandTable first, second;
  // A failed Add ends the test here, because the row counts and the GetAt calls below rely on all
  // seven entries.
  for (const char* text : {"M1.0", "MW20", "E0.1"}) ASSERT_TRUE(first.Add(text, compiler.get())) << text;
  for (const char* text : {"A4.0", "M2.2", "MB7", "E0.2"}) ASSERT_TRUE(second.Add(text, compiler.get())) << text;
  CGrOperandTable figure(&first, 0, 0, &info);
  EXPECT_EQ(figure.GetRowCount(), 4);
  figure.AddTable(&second);
  // One header row and 3 entries make 4 rows; the second table adds its 4 entries but no header of
  // its own, which makes 8.
  EXPECT_EQ(figure.GetRowCount(), 8);
  EXPECT_EQ(figure.GetFigureKind(), kFigReferences);
  EXPECT_EQ(figure.GetModelObject(), nullptr);
  int w = 0, h = 0;
  figure.GetTable().GetSize(w, h);
  EXPECT_EQ(figure.GetWidth(), w);
  EXPECT_EQ(figure.GetHeight(), h);

  CGrOperandTable::CGrOpdTableTtp cells(&figure);
  std::string text;
  BOOL valid = FALSE;
  const char* headers[] = {"Adresse", "Symbol", "Typ", "Kommentar"};
  for (int c = 0; c < 4; ++c) {
    cells.GetCellText(c, 0, text, valid, &info);
    EXPECT_EQ(text, headers[c]);
  }
  // By address: the first table's entries sorted, then the second's.
  std::vector<std::string> addresses;
  // Row 0 is the header, so entries fill rows 1 to 7: the first table has 1 to 3, the second 4 to
  // 7. The expected order comes from the tables' own address order, and the two are not merged.
  for (int r = 1; r < 8; ++r) {
    cells.GetCellText(0, r, text, valid, &info);
    EXPECT_TRUE(valid);
    addresses.push_back(text);
  }
  EXPECT_EQ(addresses, (std::vector<std::string>{first.GetAt(0, 0)->GetAddress(), first.GetAt(1, 0)->GetAddress(),
                                                 first.GetAt(2, 0)->GetAddress(), second.GetAt(0, 0)->GetAddress(),
                                                 second.GetAt(1, 0)->GetAddress(), second.GetAt(2, 0)->GetAddress(),
                                                 second.GetAt(3, 0)->GetAddress()}));
  cells.GetCellText(0, 8, text, valid, &info);
  EXPECT_EQ(text, "") << "no row past the entries";

  // A click on a header cell sorts by that column (address or symbol).
  CRect symbolHeader, addressHeader, entry;
  figure.GetTable().GetCellRect(1, 0, nullptr, &info, symbolHeader, FALSE);
  figure.GetTable().GetCellRect(0, 0, nullptr, &info, addressHeader, FALSE);
  // Row 3 is an entry, the last one of the first table.
  figure.GetTable().GetCellRect(0, 3, nullptr, &info, entry, FALSE);
  EXPECT_TRUE(figure.HitTest(symbolHeader.left + 5, symbolHeader.top + 2, FALSE));
  EXPECT_EQ(figure.GetSortOrder(), 1);
  EXPECT_TRUE(figure.HitTest(entry.left + 5, entry.top + 2, FALSE));
  EXPECT_EQ(figure.GetSortOrder(), 1) << "entries do not sort";
  EXPECT_TRUE(figure.HitTest(addressHeader.left + 5, addressHeader.top + 2, FALSE));
  EXPECT_EQ(figure.GetSortOrder(), 0);
  // Sorts by symbol once more, as the order is already 0 after the click on the address header and
  // the reset by AddTable would not show. The reset happens even when the table passed is null.
  figure.HitTest(symbolHeader.left + 5, symbolHeader.top + 2, FALSE);
  figure.AddTable(nullptr);
  EXPECT_EQ(figure.GetSortOrder(), 0) << "adding a table sorts by address again";
}

}  // namespace text_call_table_test
