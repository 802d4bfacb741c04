// The cell-table layout: column widths and offsets, row height, cell and
// text rectangles, drawing with the grid and the error colour, hit tests.
#include <gtest/gtest.h>

#include "graphics/figures/table_text.h"
#include "tests/graphics/fig_support.h"

namespace fig_table_test {

// Serves texts stored column by column, so the outer index is the column. The text "bad" marks a
// cell as invalid, and column 1 is the right-aligned one. An index outside the data throws.
class CCells : public CTableTextProvider {
 public:
  CCells(std::vector<std::vector<std::string>> columns, CPoint origin) : m_columns(std::move(columns)), m_origin(origin) {}
  void GetCellText(int column, int row, std::string& text, BOOL& valid, CGrDrawInfo*) override {
    text = m_columns.at(static_cast<std::size_t>(column)).at(static_cast<std::size_t>(row));
    valid = text != "bad";
  }
  void GetOrigin(CPoint& origin) override { origin = m_origin; }
  UINT GetColumnFormat(int column) override { return column == 1 ? DT_RIGHT : DT_LEFT; }

 private:
  std::vector<std::vector<std::string>> m_columns;
  CPoint m_origin;
};

class FigTable : public ::testing::Test {
 protected:
  // The font is selected on the DC itself so that Measure uses the KOP font too. The push gives
  // the info a DC, since Layout receives only the info.
  void SetUp() override {
    dc = figtest::ChartRecorder();
    dc->SelectObject(info.GetFont(kFontKop));
    info.PushDC(dc.get());
  }
  void TearDown() override { info.PopDC(); }
  // DT_CALCRECT sizes the rectangle without drawing, so expected values come from the font and not
  // from fixed numbers.
  CRect Measure(const std::string& text) {
    CRect r(0, 0, 0, 0);
    dc->DrawText(text, &r, DT_CALCRECT);
    return r;
  }
  // Declared before the DC so that it is destroyed after it; the DC has one of its fonts selected.
  figtest::CTestDrawInfo info;
  std::unique_ptr<CRecordingDC> dc;
};

TEST_F(FigTable, ShortTextsGiveColumns216Apart) {
  CCells cells({{"a", "b"}, {"c", "bad"}, {"e", "f"}}, CPoint(1000, 2000));
  CTableText table;
  table.Layout(3, 2, &cells, &info);
  EXPECT_EQ(table.GetColumnOffset(0), 0);
  EXPECT_EQ(table.GetColumnOffset(1), 216);
  EXPECT_EQ(table.GetColumnOffset(2), 432);
  // The 6 extra units are 3 above the text, as checked below for the text's top, and 3 under it.
  EXPECT_EQ(table.GetRowHeight(), Measure("a").Height() + 6);
  int w = 0, h = 0;
  table.GetSize(w, h);
  EXPECT_EQ(w, 648);
  EXPECT_EQ(h, 2 * table.GetRowHeight());

  CRect cell;
  table.GetCellRect(1, 1, dc.get(), &info, cell, FALSE);
  // The left edge is the origin plus the column offset, 1000 + 216. Row 1 starts one row height
  // below 2000.
  EXPECT_EQ(cell, CRect(1216, 2000 + table.GetRowHeight(), 1216 + 216, 2000 + 2 * table.GetRowHeight()));
  // The right-aligned column's text ends at the cell's right edge.
  CRect text;
  table.GetCellRect(1, 1, dc.get(), &info, text, TRUE);
  EXPECT_EQ(text.right, cell.right);
  EXPECT_EQ(text.top, cell.top + 3);
  table.GetCellRect(0, 0, dc.get(), &info, text, TRUE);
  // Left-aligned text starts 8 units inside the cell, at 1000 + 8.
  EXPECT_EQ(text.left, 1008);

  struct Hit {
    int x, y;
    bool hit;
    int column, row;
  };
  // The table covers x from 1000 to 1648. So 1300 falls in column 1, which runs from 1216 to 1432,
  // and 1700 lies past the right edge. The left edge and the bottom edge themselves count as
  // outside.
  const Hit hits[] = {{1001, 2001, true, 0, 0},
                      {1300, 2000 + table.GetRowHeight() + 1, true, 1, 1},
                      {1000, 2001, false, 0, 0},  // on the column's left edge
                      {1700, 2001, false, 0, 0},
                      {1001, 2000 + 2 * table.GetRowHeight(), false, 0, 0}};
  for (const auto& c : hits) {
    int column = -1, row = -1;
    EXPECT_EQ(table.HitTest(c.x, c.y, column, row), c.hit) << c.x << "," << c.y;
    // After a miss the column and row are left unchecked.
    if (c.hit) {
      EXPECT_EQ(column, c.column);
      EXPECT_EQ(row, c.row);
    }
  }
}

TEST_F(FigTable, WideTextsWidenTheirColumn) {
  // The wide text sits in the second row, so the width must come from the widest cell and not from
  // the first.
  const std::string wide(30, 'W');
  CCells cells({{"a", wide}, {"c", "d"}}, CPoint(0, 0));
  CTableText table;
  table.Layout(2, 2, &cells, &info);
  EXPECT_EQ(table.GetColumnWidth(0), Measure(wide).Width());
  EXPECT_EQ(table.GetColumnOffset(1), Measure(wide).Width() + 16);
  table.Clear();
  // Starting at -1 shows that GetSize really writes the zeros.
  int w = -1, h = -1;
  table.GetSize(w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(FigTable, DrawsTheGridAndInvalidCellsInTheErrorColour) {
  CCells cells({{"a", "b"}, {"c", "bad"}}, CPoint(0, 0));
  CTableText table;
  table.Layout(2, 2, &cells, &info);
  // A separate recorder keeps the records of the layout out of the ones examined here.
  auto out = figtest::ChartRecorder();
  table.Draw(out.get(), &info, TRUE);
  int lines = 0;
  long color = -1;
  for (const DrawRecord& r : out->Records()) {
    lines += r.op == "line";
    // Remembers the latest text colour, which is the one in force when the next text is drawn.
    if (r.op == "textcolor") color = r.args.at(0);
    if (r.op == "drawtext" && r.text == "bad") {
      EXPECT_EQ(color, static_cast<long>(figtest::TestColor(kColorError)));
    }
    if (r.op == "drawtext" && r.text == "a") {
      EXPECT_EQ(color, static_cast<long>(figtest::TestColor(kColorForeground)));
    }
  }
  EXPECT_EQ(lines, 4 * 2 + 2);  // left and top edge of each cell, then bottom and right of the table
  auto bare = figtest::ChartRecorder();
  table.Draw(bare.get(), &info, FALSE);
  for (const DrawRecord& r : bare->Records()) EXPECT_NE(r.op, "line");
}

}  // namespace fig_table_test
