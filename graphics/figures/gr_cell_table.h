// A table of text cells, as the call lines, the block calls and the
// operand tables show them: columns as wide as their widest text (at least
// 200), rows as high as the highest text + 6, cells asked of a provider.
#pragma once

#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/types.h"
#include "platform/draw/dc.h"

class CGrDrawInfo;

class IGrCellProvider {
 public:
  virtual ~IGrCellProvider() = default;
  // The text of a cell and whether it is valid; FALSE for no cell.
  virtual BOOL GetCellText(int column, int row, std::string& text, BOOL& valid, CGrDrawInfo* info) = 0;
  // The top-left corner of the table.
  virtual void GetOrigin(CPoint& origin) = 0;
  // The DrawText format of a column's cells.
  virtual UINT GetColumnFormat(int column) = 0;
};

class CGrCellTable {
 public:
  // Measures every cell with the drawing information's DC (in the font
  // selected there).
  void Layout(int columns, int rows, IGrCellProvider* provider, CGrDrawInfo* info);
  // Cell texts in Color_Foreground, invalid ones in Color_Error; with
  // `grid` the cell lines in the current pen.
  void Draw(CDC* dc, CGrDrawInfo* info, BOOL grid);
  // The cell under the point.
  BOOL HitTest(int x, int y, int& column, int& row);
  // A cell's rectangle; with `text` the rectangle of its text (needs a DC).
  void GetCellRect(int column, int row, CDC* dc, CGrDrawInfo* info, CRect& rect, BOOL text);
  void GetSize(int& width, int& height) const {
    width = m_width;
    height = m_height;
  }
  int GetRowCount() const { return m_rows; }

 private:
  int m_width = 0;
  int m_height = 0;
  int m_columns = 0;
  int m_rows = 0;
  IGrCellProvider* m_provider = nullptr;
  std::vector<int> m_columnWidths;
  std::vector<int> m_columnOffsets;
  int m_rowHeight = 0;
};
