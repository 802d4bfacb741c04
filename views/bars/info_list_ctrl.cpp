/*
 * Draws, sorts and sizes the rows of an owner-drawn report list. A sort numbers the rows through
 * their item data, copies the sort column's texts in that order, lets the toolkit move the rows
 * while a callback compares the copies, and then numbers the rows again. Drawing and column sizing
 * measure in the same font and leave the cutting of texts and the choice of widths to list_rules.
 * CreateList comes before any drawing, since it adds the style that makes the list call DrawItem.
 */
#include "views/bars/info_list_ctrl.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/draw/dc.h"
#include "platform/draw/gdi.h"
#include "platform/draw/gdi_objects.h"
#include "views/bars/list_rules.h"

namespace {

// The rows are drawn and every column measured in the font of the list's
// header, so that a column sized to its header shows the whole title.
CFont& ListFont() {
  // Made on the first call and never deleted, so a device context may hold it until the program
  // ends.
  static CFont& font = *[] {
    auto* f = new CFont;
    LOGFONT lf;
    lf.lfHeight = -13;
    lf.lfFaceName = "DejaVu Sans";
    f->CreateFontIndirect(&lf);
    return f;
  }();
  return font;
}

}  // namespace

BOOL CInfoListCtrl::CreateList(DWORD style, const CRect& rect, CWnd* parent, UINT id, int columns) {
  // At least one direction is stored; a negative count would become a huge size in the cast.
  m_ascending.assign(static_cast<size_t>(std::max(columns, 1)), 1);
  return Create(style | LVS_OWNERDRAWFIXED, rect, parent, id);
}

void CInfoListCtrl::SortByColumn(int column, int ascending) {
  if (column < 0) return;
  if (static_cast<size_t>(column) >= m_ascending.size())
    m_ascending.resize(static_cast<size_t>(column) + 1, 1);
  // The sort state must be stored before SortItems runs, because the callback reads the direction
  // from it at each comparison.
  m_sortColumn = column;
  m_ascending[static_cast<size_t>(column)] = ascending ? 1 : 0;
  // The texts of the sort column by the rows' item data (their indices):
  // the rows move while they are compared.
  ResetItemData();
  m_sortTexts.clear();
  for (int i = 0; i < GetItemCount(); ++i) m_sortTexts.push_back(GetItemText(i, column));
  // Rows in order already (a list filled in its sort order) stay as they
  // are: each row moved is set anew in the toolkit's list.
  const bool sorted = std::is_sorted(m_sortTexts.begin(), m_sortTexts.end(),
                                     [ascending](const std::string& a, const std::string& b) {
                                       // is_sorted asks whether a later row belongs before an
                                       // earlier one. For a descending "b", "a" the comparison of
                                       // "a" with "b" gives 1, not below 0, so the rows stand;
                                       // equal neighbours give 0 and stand too.
                                       return CompareListTexts(a, b, ascending != 0) < 0;
                                     });
  if (!sorted) {
    // The callback is static, so the list travels as the sort data. The moved rows keep their old
    // numbers and are numbered afresh afterwards, or their item data would no longer be their row
    // index.
    SortItems(&CInfoListCtrl::CALLBACK_Compare, reinterpret_cast<DWORD_PTR>(this));
    ResetItemData();
  }
  Invalidate();
}

void CInfoListCtrl::GetSortState(int& column, int& ascending) const {
  column = m_sortColumn;
  // A column without a stored direction counts as ascending, as before CreateList.
  ascending = static_cast<size_t>(column) < m_ascending.size() ? m_ascending[static_cast<size_t>(column)] : 1;
}

void CInfoListCtrl::OnColumnClick(int column) {
  if (column < 0 || column >= GetColumnCount()) return;
  if (static_cast<size_t>(column) >= m_ascending.size())
    m_ascending.resize(static_cast<size_t>(column) + 1, 1);
  // The first click on a column sorts it in its stored direction; every
  // further click turns it round.
  const int direction = column == m_sortColumn ? 1 - m_ascending[static_cast<size_t>(column)]
                                               : m_ascending[static_cast<size_t>(column)];
  SortByColumn(column, direction);
}

// Finds both texts by item data in m_sortTexts, never by the rows' present places, which change
// during the sort. A number outside the copied texts compares as an empty text.
int CInfoListCtrl::CALLBACK_Compare(LPARAM item1, LPARAM item2, LPARAM sortData) {
  auto* list = reinterpret_cast<CInfoListCtrl*>(sortData);
  const auto text = [list](LPARAM row) -> const std::string& {
    static const std::string& none = *new std::string;
    return row >= 0 && static_cast<size_t>(row) < list->m_sortTexts.size()
               ? list->m_sortTexts[static_cast<size_t>(row)]
               : none;
  };
  int column = 0, ascending = 1;
  list->GetSortState(column, ascending);
  return CompareListTexts(text(item1), text(item2), ascending != 0);
}

namespace {

// A label and a text as one key: the label's letters folded (the labels
// are operand addresses), the text as it is.
std::string RowKey(const std::string& label, const std::string& text) {
  std::string key;
  key.reserve(label.size() + 1 + text.size());
  for (const char c : label) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The zero byte keeps the two parts apart: "a" with "bc" and "ab" with "c" would otherwise give
  // the same key.
  key += '\0';
  key += text;
  return key;
}

}  // namespace

CInfoListCtrl::CRowIndex::CRowIndex(const CInfoListCtrl& list, int column) {
  // Rows are added from top to bottom, so each queue is in ascending order. The index is a copy
  // and does not follow later changes of the list.
  for (int row = 0; row < list.GetItemCount(); ++row)
    m_rows[RowKey(list.GetItemText(row, 0), list.GetItemText(row, column))].push_back(row);
}

// If rows 2 and 5 share a key, the calls answer 2, then 5, then -1. The emptied queue stays in the
// map, hence the test for it.
int CInfoListCtrl::CRowIndex::Take(const std::string& label, const std::string& text) {
  const auto it = m_rows.find(RowKey(label, text));
  if (it == m_rows.end() || it->second.empty()) return -1;
  const int row = it->second.front();
  it->second.pop_front();
  return row;
}

void CInfoListCtrl::ResetItemData() {
  for (int i = 0; i < GetItemCount(); ++i) SetItemData(i, static_cast<DWORD_PTR>(i));
}

// Measures many texts with one device context of the list (-1: none).
class CInfoListCtrl::CMeasure {
 public:
  explicit CMeasure(CInfoListCtrl& list) {
    if (!list.GetSafeHwnd()) return;
    m_dc.emplace(&list);
    m_old = (*m_dc)->SelectObject(&ListFont());
  }
  ~CMeasure() {
    // The old font goes back before the device context is released; m_dc is destroyed only after
    // this body has run.
    if (m_dc) (*m_dc)->SelectObject(m_old);
  }
  CMeasure(const CMeasure&) = delete;
  CMeasure& operator=(const CMeasure&) = delete;
  int Width(const std::string& text) {
    // A list without a window has no device context, so the width is estimated at 7 pixels a byte:
    // "Name" gives 28.
    return m_dc ? (*m_dc)->GetTextExtent(text).cx : static_cast<int>(text.size()) * 7;
  }

 private:
  std::optional<CClientDC> m_dc;
  CFont* m_old = nullptr;
};

int CInfoListCtrl::MeasureText(const std::string& text) { return CMeasure(*this).Width(text); }

int CInfoListCtrl::HeaderImageWidth(int column) const { return GetColumnImage(column) >= 0 ? 15 : 0; }

void CInfoListCtrl::AutoSizeColumns(int column) {
  const int count = GetColumnCount();
  if (column >= count) return;
  // One device context serves all columns and rows, where MeasureText would open a new one for
  // each text.
  CMeasure measuring(*this);
  const auto measure = [&measuring](const std::string& text) { return measuring.Width(text); };
  for (int c = column < 0 ? 0 : column; c < (column < 0 ? count : column + 1); ++c) {
    // An excluded column is skipped even when the caller names it, so a divider double click on
    // one that has text leaves its width alone.
    if (m_excluded.count(c)) continue;
    std::vector<std::string> rows;
    rows.reserve(static_cast<size_t>(GetItemCount()));
    for (int r = 0; r < GetItemCount(); ++r) rows.push_back(GetItemText(r, c));
    const int width =
        ColumnContentWidth(rows, GetColumnText(c), IsHeaderFit(c), HeaderImageWidth(c), measure);
    if (width != GetColumnWidth(c)) SetColumnWidth(c, width);
  }
}

void CInfoListCtrl::SetHeaderFit(int column, bool fit) {
  // The column must already exist; a setting for one that is added later is dropped.
  if (column >= 0 && column < GetColumnCount()) m_headerFit[column] = fit;
}

bool CInfoListCtrl::IsHeaderFit(int column) const {
  const auto it = m_headerFit.find(column);
  return it != m_headerFit.end() && it->second;
}

void CInfoListCtrl::ExcludeFromAutoSize(int column, bool exclude) {
  if (exclude)
    m_excluded.insert(column);
  else
    m_excluded.erase(column);
}

void CInfoListCtrl::OnDividerDoubleClick(int column) {
  if (column < 0 || column >= GetColumnCount()) return;
  bool anyText = false;
  for (int r = 0; r < GetItemCount() && !anyText; ++r) anyText = !GetItemText(r, column).empty();
  if (anyText) {
    AutoSizeColumns(column);
    return;
  }
  const int header = MeasureText(GetColumnText(column) + kColumnWidthPad);
  if (header > GetColumnWidth(column)) SetColumnWidth(column, header);
}

// Cuts with the same margins as DrawItem. DrawItem passes the cell's width less 2, so a caller who
// wants the text as drawn has to do the same.
std::string CInfoListCtrl::CellText(int row, int column, int width) {
  const int margin = column == 0 ? kFirstColumnMargin : kColumnMargin;
  return FitCellText(GetItemText(row, column), width, margin,
                     [this](const std::string& text) { return MeasureText(text); });
}

void CInfoListCtrl::DrawItem(LPDRAWITEMSTRUCT item) {
  CDC& dc = *item->pDC;
  dc.SelectObject(&ListFont());  // the list brings the DC's state back after each row
  const int row = static_cast<int>(item->itemID);
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const bool focused = CWnd::GetFocus() == this;
  const bool showAlways = (GetStyle() & LVS_SHOWSELALWAYS) != 0;
  COLORREF back = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
  // A selection without the focus keeps the highlight colours only under LVS_SHOWSELALWAYS;
  // otherwise it turns to the button colours.
  if (selected && (focused || showAlways)) {
    back = GetSysColor(COLOR_HIGHLIGHT);
    text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else if (selected) {
    back = GetSysColor(COLOR_BTNFACE);
    text = GetSysColor(COLOR_BTNTEXT);
  }
  CRect whole(item->rcItem);
  if (m_lastColumnExtends && m_fullRow) {
    CRect client;
    GetClientRect(&client);
    // The background runs on past the last column to the window's edge, which would otherwise show
    // no selection colour there.
    whole.right = std::max({whole.right, m_clientWidth, client.right});
  }
  dc.FillSolidRect(&whole, back);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(text);
  for (int c = 0; c < GetColumnCount(); ++c) {
    CRect cell;
    if (!GetSubItemRect(row, c, LVIR_BOUNDS, cell)) continue;
    const int margin = c == 0 ? kFirstColumnMargin : kColumnMargin;
    // A first cell from 0 to 100 gives an area from 2 to 96. Its text may measure 94 pixels, as 94
    // + 4 fits the 98 passed below, so it just fills the area. The other columns leave more room
    // free through their margin of 12.
    CRect area(cell.left + 2, cell.top, cell.right - (c == 0 ? kFirstColumnMargin : 2), cell.bottom);
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    const int align = GetColumnFormat(c);
    if (align == LVCFMT_RIGHT) format |= DT_RIGHT;
    if (align == LVCFMT_CENTER) format |= DT_CENTER;
    const std::string shown = FitCellText(GetItemText(row, c), cell.Width() - 2, margin,
                                          [&dc](const std::string& t) { return dc.GetTextExtent(t).cx; });
    dc.DrawText(shown, &area, format);
  }
  if ((item->itemState & ODS_FOCUS) && focused) {
    CRect frame(item->rcItem);
    dc.DrawFocusRect(&frame);
  }
}

void CInfoListCtrl::OnSize(UINT type, int cx, int cy) {
  m_clientWidth = cx;
  CListCtrl::OnSize(type, cx, cy);
}

void CInfoListCtrl::OnSetFocus(CWnd* oldWnd) {
  // With no focused row the keyboard would have no starting point, so the first row is selected
  // and focused.
  if (GetNextItem(-1, LVNI_FOCUSED) < 0 && GetItemCount() > 0)
    SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // The selection colours depend on the focus, so the rows must be drawn again.
  Invalidate();
  CListCtrl::OnSetFocus(oldWnd);
}
