/*
 * Measures a grid of texts once and then draws it, hit-tests it and reports cell rectangles from
 * the stored column widths, offsets and single row height. Layout must run first, as the other
 * methods only read what it stored. Texts, column formats and the top-left corner are fetched from
 * the provider on demand, so a moved figure needs no new layout.
 */
#include "graphics/figures/table_text.h"

#include <algorithm>

void CTableText::Clear() {
  m_totalWidth = m_totalHeight = m_columns = m_rows = m_rowHeight = 0;
  m_provider = nullptr;
  Free();
}

// Leaves the row and column counts standing; until the next Layout, GetCellRect's at() throws for
// a column index.
void CTableText::Free() {
  m_widths.clear();
  m_offsets.clear();
}

CPoint CTableText::Origin() const {
  CPoint origin(0, 0);
  if (m_provider) m_provider->GetOrigin(origin);
  return origin;
}

void CTableText::Layout(int columns, int rows, CTableTextProvider* provider, CGrDrawInfo* info) {
  m_columns = std::max(columns, 0);
  m_rows = std::max(rows, 0);
  // Kept as a plain pointer and not owned, so the provider must outlive its use here, until Clear
  // or another Layout replaces it.
  m_provider = provider;
  if (m_columns > 0) {
    m_widths.assign(static_cast<std::size_t>(m_columns), 200);
    m_offsets.resize(static_cast<std::size_t>(m_columns));
    for (int i = 0; i < m_columns; ++i) m_offsets[static_cast<std::size_t>(i)] = i * 216;
  }
  m_rowHeight = 0;
  CDC* dc = info ? info->GetDC() : nullptr;
  int sum = 0;
  for (int i = 0; i < m_columns; ++i) {
    const auto c = static_cast<std::size_t>(i);
    m_offsets[c] = sum;
    for (int j = 0; j < m_rows && dc && provider; ++j) {
      std::string text;
      BOOL valid = TRUE;
      provider->GetCellText(i, j, text, valid, info);
      CRect r(0, 0, 0, 0);
      dc->DrawText(text, &r, DT_CALCRECT);
      // With a widest text of 230 in column 0, column 1 starts at 230 + 16 = 246; a text height of
      // 14 makes every row 20 high.
      m_widths[c] = std::max(m_widths[c], static_cast<int>(r.Width()));
      m_rowHeight = std::max(m_rowHeight, static_cast<int>(r.Height()) + 6);
    }
    sum += m_widths[c] + 16;
  }
  m_totalWidth = sum;
  m_totalHeight = m_rowHeight * m_rows;
}

void CTableText::GetCellRect(int column, int row, CDC* dc, CGrDrawInfo* info, CRect& rect, BOOL text) const {
  const CPoint o = Origin();
  const auto c = static_cast<std::size_t>(column);
  const int left = o.x + m_offsets.at(c);
  rect = CRect(left, o.y + m_rowHeight * row, left + m_widths.at(c) + 16, o.y + m_rowHeight * (row + 1));
  if (!text || !dc || !m_provider) return;
  const CRect cell = rect;
  std::string content;
  BOOL valid = TRUE;
  m_provider->GetCellText(column, row, content, valid, info);
  rect.left += 8;
  rect.top += 3;
  const UINT format = m_provider->GetColumnFormat(column);
  // Right and centre alignment are masked out so that the measured rectangle grows from the left
  // padding; right-aligned text is then shifted to the cell's right edge.
  dc->DrawText(content, &rect, (format & ~(DT_RIGHT | DT_CENTER)) | DT_CALCRECT);
  if (format & DT_RIGHT) rect.OffsetRect(cell.right - rect.right, 0);
}

void CTableText::Draw(CDC* dc, CGrDrawInfo* info, BOOL grid) {
  if (!dc || !m_provider) return;
  for (int i = 0; i < m_columns; ++i) {
    const UINT format = m_provider->GetColumnFormat(i);
    for (int j = 0; j < m_rows; ++j) {
      CRect cell;
      GetCellRect(i, j, dc, info, cell, FALSE);
      if (grid) {
        // Each cell draws just its left and top lines; the table's outer bottom and right lines
        // follow after the loops.
        dc->MoveTo(cell.left, cell.bottom);
        dc->LineTo(cell.left, cell.top);
        dc->LineTo(cell.right, cell.top);
      }
      std::string text;
      BOOL valid = TRUE;
      m_provider->GetCellText(i, j, text, valid, info);
      dc->SetTextColor(info->GetColor(valid ? kColorForeground : kColorError));
      CRect area(cell.left + 8, cell.top + 3, cell.right, cell.bottom);
      dc->DrawText(text, &area, format);
    }
  }
  if (grid) {
    const CPoint o = Origin();
    dc->MoveTo(o.x, o.y + m_totalHeight);
    dc->LineTo(o.x + m_totalWidth, o.y + m_totalHeight);
    dc->LineTo(o.x + m_totalWidth, o.y);
  }
}

bool CTableText::HitTest(int x, int y, int& column, int& row) const {
  for (int i = 0; i < m_columns; ++i) {
    CRect first;
    GetCellRect(i, 0, nullptr, nullptr, first, FALSE);
    // Both bounds are exclusive, so a point exactly on a column's left line hits no cell.
    if (!(first.left < x && x < first.right)) continue;
    for (int j = 0; j < m_rows; ++j) {
      CRect cell;
      GetCellRect(i, j, nullptr, nullptr, cell, FALSE);
      if (cell.PtInRect(CPoint(x, y))) {
        column = i;
        row = j;
        return true;
      }
    }
  }
  return false;
}
