// The cell-table layout of the table figures (block call parameters, local
// references, operand table): columns at least 200 wide with 16 between
// them, rows as high as the highest cell text plus 6.
#pragma once

#include <string>
#include <vector>

#include "graphics/figures/gr_draw_info.h"

// What a table figure gives its table: cell texts, the table's top-left
// corner and the DrawText format of each column.
class CTableTextProvider {
 public:
  virtual ~CTableTextProvider() = default;
  virtual void GetCellText(int column, int row, std::string& text, BOOL& valid, CGrDrawInfo* info) = 0;
  virtual void GetOrigin(CPoint& origin) = 0;
  virtual UINT GetColumnFormat(int column) = 0;
};

class CTableText {
 public:
  // All fields 0, no columns.
  void Clear();
  // Measures every cell with the drawing information's current DC.
  void Layout(int columns, int rows, CTableTextProvider* provider, CGrDrawInfo* info);
  void Draw(CDC* dc, CGrDrawInfo* info, BOOL grid);
  // The cell at the point; false when there is none.
  bool HitTest(int x, int y, int& column, int& row) const;
  // The cell's rectangle; with `text`, the rectangle of its text.
  void GetCellRect(int column, int row, CDC* dc, CGrDrawInfo* info, CRect& rect, BOOL text) const;
  void GetSize(int& width, int& height) const {
    width = m_totalWidth;
    height = m_totalHeight;
  }
  void Free();

  int GetColumnWidth(int column) const { return m_widths.at(static_cast<std::size_t>(column)); }
  int GetColumnOffset(int column) const { return m_offsets.at(static_cast<std::size_t>(column)); }
  int GetRowHeight() const { return m_rowHeight; }
  int GetRowCount() const { return m_rows; }

 private:
  CPoint Origin() const;

  int m_totalWidth = 0;
  int m_totalHeight = 0;
  int m_columns = 0;
  int m_rows = 0;
  CTableTextProvider* m_provider = nullptr;
  std::vector<int> m_widths;
  std::vector<int> m_offsets;
  int m_rowHeight = 0;
};
