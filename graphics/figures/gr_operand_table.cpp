/*
 * Shows the operands of one or more tables as a single text grid under a header row. The figure
 * counts the rows and has the grid laid out, while its nested text provider looks up each cell's
 * text in the model on request. Both read the model under the model lock, and the sort order kept
 * in the figure decides which operand a row stands for.
 */
#include "graphics/figures/gr_operand_table.h"

#include <mutex>

#include "model/operand_table.h"
#include "model/syntax_string.h"

namespace {

struct HeaderText {
  unsigned id;
  const char* fallback;
};
// Indexed by column, in the same order as the cases in GetCellText.
constexpr HeaderText kHeaders[4] = {{50152, "Adresse"}, {50164, "Symbol"}, {50165, "Typ"}, {50166, "Kommentar"}};

}  // namespace

// The drawing information is kept, because AddTable measures with it again later.
CGrOperandTable::CGrOperandTable(COperandTable* table, int x, int y, CGrDrawInfo* info)
    : CGrObj(x, y), m_ttp(this), m_info(info) {
  if (table) m_tables.push_back(table);
  Measure();
}

CGrOperandTable::~CGrOperandTable() = default;

void CGrOperandTable::AddTable(COperandTable* table) {
  if (table) m_tables.push_back(table);
  m_sortOrder = 0;
  Measure();
}

void CGrOperandTable::Measure() {
  int entries = 0;
  {
    // Held only while counting; the text provider takes the lock itself when it reads cells.
    std::lock_guard<std::recursive_mutex> lock(ModelLock());
    for (COperandTable* t : m_tables) entries += t->GetCount();
  }
  // One extra row for the header. It is set before the DC check, so the row count is right even
  // when nothing can be measured.
  m_rows = entries + 1;
  CDC* dc = m_info ? m_info->GetDC() : nullptr;
  if (!dc) return;
  CDCStateGuard keep(*dc);
  dc->SelectObject(m_info->GetFont(kFontKop));
  m_table.Layout(4, m_rows, &m_ttp, m_info);
  int w = 0, h = 0;
  m_table.GetSize(w, h);
  m_width = w;
  m_height = h;
}

void CGrOperandTable::CGrOpdTableTtp::GetCellText(int column, int row, std::string& text, BOOL& valid,
                                                  CGrDrawInfo* info) {
  text.clear();
  valid = TRUE;
  if (column < 0 || column > 3) return;
  if (row == 0) {
    text = info ? info->Text(kHeaders[column].id, kHeaders[column].fallback) : kHeaders[column].fallback;
    return;
  }
  // Entry `row` in the sort order, counted across the tables.
  std::lock_guard<std::recursive_mutex> lock(ModelLock());
  // With tables of 3 and 5 entries, row 6 gives index 5; the first table takes off 3, leaving
  // entry 2 of the second. Sorting thus works within each table and does not merge them. A row
  // past the last entry leaves the text empty but valid.
  int index = row - 1;
  for (COperandTable* t : m_figure->m_tables) {
    if (index >= t->GetCount()) {
      index -= t->GetCount();
      continue;
    }
    COperand* operand = t->GetAt(index, m_figure->m_sortOrder);
    if (!operand) return;
    switch (column) {
      case 0: text = operand->GetAddress(); break;
      case 1: text = operand->GetSymbol(); break;
      case 2: text = operand->GetDataType(); break;
      default:
        operand->LoadInterfaceComment();
        text = operand->GetComment();
        break;
    }
    return;
  }
}

BOOL CGrOperandTable::HitTest(int x, int y, BOOL select) {
  int column = -1, row = -1;
  // The column number doubles as the sort order: 0 for address, 1 for symbol. Clicks on other
  // headers or on entry rows leave the order as it is.
  if (m_table.HitTest(x, y, column, row) && row == 0 && (column == 0 || column == 1)) m_sortOrder = column;
  return CGrObj::HitTest(x, y, select);
}

void CGrOperandTable::PrepareDC(CDC* dc, CGrDrawInfo* info) { PrepareTableFigureDC(dc, info); }

void PrepareTableFigureDC(CDC* dc, CGrDrawInfo* info) {
  dc->SetBkMode(TRANSPARENT);
  dc->SelectObject(info->GetFont(kFontKop));
  dc->SelectObject(info->GetBrush(kBrushBody));
  dc->SelectObject(info->GetPen(kPenNormal));
}

void CGrOperandTable::DrawContent(CDC* dc, CGrDrawInfo* info) {
  const CRect r(GetLeft(), GetTop(), GetRight(), GetBottom());
  // The background goes first, since filling later would cover the table's text.
  dc->FillRect(&r, info->GetBrush(kBrushBody));
  RestoreDrawDC(dc);
  m_table.Draw(dc, info, TRUE);
}
