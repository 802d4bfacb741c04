/*
 * Lays out a grid of text cells supplied by a provider, draws it and finds the cell under a point.
 * Layout must run first: it keeps the provider pointer and the column offsets, widths and common
 * row height that GetCellRect turns into rectangles for Draw and HitTest. The table does not own
 * the provider, which has to stay alive while the table is used. The origin is asked for with each
 * rectangle and the texts again at each drawing, but longer texts need a new Layout to get wider
 * columns.
 */
#include "graphics/figures/gr_cell_table.h"

#include <algorithm>

#include "graphics/figures/gr_draw_info.h"

void CGrCellTable::Layout(int columns, int rows, IGrCellProvider* provider, CGrDrawInfo* info) {
  m_columns = std::max(columns, 0);
  m_rows = std::max(rows, 0);
  m_provider = provider;
  m_columnWidths.assign(static_cast<size_t>(m_columns), 200);
  m_columnOffsets.assign(static_cast<size_t>(m_columns), 0);
  for (int i = 0; i < m_columns; ++i) m_columnOffsets[static_cast<size_t>(i)] = i * 216;
  m_rowHeight = 0;
  CDC* dc = info ? info->GetDC() : nullptr;
  int running = 0;
  for (int i = 0; i < m_columns; ++i) {
    m_columnOffsets[static_cast<size_t>(i)] = running;
    // Without a DC or a provider nothing is measured: the columns keep their 200 and the row
    // height stays 0.
    for (int j = 0; j < m_rows && dc && provider; ++j) {
      std::string text;
      BOOL valid = TRUE;
      provider->GetCellText(i, j, text, valid, info);
      CRect r(0, 0, 0, 0);
      dc->DrawText(text, &r, DT_CALCRECT);
      m_columnWidths[static_cast<size_t>(i)] = std::max(m_columnWidths[static_cast<size_t>(i)], r.Width());
      m_rowHeight = std::max(m_rowHeight, r.Height() + 6);
    }
    // The 16 leave 8 units on each side of the text: a widest text of 250 in the first column puts
    // the second at 266.
    running += m_columnWidths[static_cast<size_t>(i)] + 16;
  }
  m_width = running;
  m_height = m_rowHeight * m_rows;
}

void CGrCellTable::GetCellRect(int column, int row, CDC* dc, CGrDrawInfo* info, CRect& rect, BOOL text) {
  CPoint origin;
  if (m_provider) m_provider->GetOrigin(origin);
  if (column < 0 || column >= m_columns) {
    rect = CRect(0, 0, 0, 0);
    return;
  }
  const int offset = m_columnOffsets[static_cast<size_t>(column)];
  const int width = m_columnWidths[static_cast<size_t>(column)];
  rect = CRect(origin.x + offset, origin.y + m_rowHeight * row, origin.x + offset + width + 16,
               origin.y + m_rowHeight * (row + 1));
  if (!text || !dc || !m_provider) return;
  std::string cell;
  BOOL valid = TRUE;
  m_provider->GetCellText(column, row, cell, valid, info);
  const CRect cellRect = rect;
  CRect measured(rect.left + 8, rect.top + 3, rect.right, rect.bottom);
  dc->DrawText(cell, &measured, DT_CALCRECT);
  // Moves the measured text to the right edge: in a cell from 0 to 216, a text measured from 8 to
  // 58 shifts by 158 to end at 216.
  if (m_provider->GetColumnFormat(column) & DT_RIGHT) measured.OffsetRect(cellRect.right - measured.right, 0);
  rect = measured;
}

void CGrCellTable::Draw(CDC* dc, CGrDrawInfo* info, BOOL grid) {
  if (!m_provider) return;
  for (int i = 0; i < m_columns; ++i) {
    for (int j = 0; j < m_rows; ++j) {
      CRect cell;
      GetCellRect(i, j, dc, info, cell, FALSE);
      // Each cell draws just its left and top line; the table's outer bottom and right lines
      // follow after the loops.
      if (grid) {
        dc->MoveTo(cell.left, cell.bottom);
        dc->LineTo(cell.left, cell.top);
        dc->LineTo(cell.right, cell.top);
      }
      std::string text;
      BOOL valid = TRUE;
      m_provider->GetCellText(i, j, text, valid, info);
      dc->SetTextColor(info->GetColor(valid ? kColorForeground : kColorError));
      CRect r(cell.left + 8, cell.top + 3, cell.right, cell.bottom);
      dc->DrawText(text, &r, m_provider->GetColumnFormat(i));
    }
  }
  if (grid) {
    CPoint origin;
    m_provider->GetOrigin(origin);
    dc->MoveTo(origin.x, origin.y + m_height);
    dc->LineTo(origin.x + m_width, origin.y + m_height);
    dc->LineTo(origin.x + m_width, origin.y);
  }
}

BOOL CGrCellTable::HitTest(int x, int y, int& column, int& row) {
  for (int i = 0; i < m_columns; ++i) {
    CRect first;
    GetCellRect(i, 0, nullptr, nullptr, first, FALSE);
    // Both comparisons are strict, so a point exactly on a line between two columns hits neither.
    if (!(first.left < x && x < first.right)) continue;
    for (int j = 0; j < m_rows; ++j) {
      CRect cell;
      GetCellRect(i, j, nullptr, nullptr, cell, FALSE);
      if (cell.PtInRect(CPoint(x, y))) {
        column = i;
        row = j;
        return TRUE;
      }
    }
  }
  return FALSE;
}
