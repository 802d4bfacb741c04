// The report list of the bar views: rows drawn by the list itself over the
// whole row (selection colours to the window's edge, texts cut with "..."),
// columns sorted by a click on their header (each click turns the column's
// direction round), and column widths that follow their contents. Rows
// carry their row index as item data, which the sort finds them by: a
// caller that fills the list sets it again afterwards (ResetItemData).
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/lists.h"

class CInfoListCtrl : public CListCtrl {
 public:
  // Margins kept free right of a cut text: the first column, the others.
  static constexpr int kFirstColumnMargin = 4, kColumnMargin = 12;

  // Creates the list (owner drawn) with `columns` columns' sort directions,
  // all ascending.
  BOOL CreateList(DWORD style, const CRect& rect, CWnd* parent, UINT id, int columns);
  // Sorts by a column in a direction (1 ascending, 0 descending) and keeps
  // both as the sort state.
  void SortByColumn(int column, int ascending);
  void GetSortState(int& column, int& ascending) const;
  // A click on a column's header: sorted by it, its direction turned round.
  void OnColumnClick(int column);
  // The rows by their label (compared without case) and their text in one
  // column (compared exactly), read in one pass: finding many rows costs a
  // look-up each instead of a scan of the list.
  class CRowIndex {
   public:
    CRowIndex(const CInfoListCtrl& list, int column);
    // The first row with this label and text that was not taken yet, taken
    // now; -1 when there is none.
    int Take(const std::string& label, const std::string& text);

   private:
    std::unordered_map<std::string, std::deque<int>> m_rows;
  };
  // Every row's item data becomes its index.
  void ResetItemData();

  // Sizes a column (or every column, -1) to its contents; columns on the
  // exclusion list keep their width.
  void AutoSizeColumns(int column = -1);
  // A column that fits its header counts its header text when it is sized.
  void SetHeaderFit(int column, bool fit);
  bool IsHeaderFit(int column) const;
  void ExcludeFromAutoSize(int column, bool exclude);
  // A double click on a column's divider: sized to its rows when one has
  // text in the column, else widened (never narrowed) to its header.
  void OnDividerDoubleClick(int column);
  // The width a text measures in the list's font.
  int MeasureText(const std::string& text);

  // The text a cell shows in `width` pixels.
  std::string CellText(int row, int column, int width);

  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnSetFocus(CWnd* oldWnd) override;
  // The list's parent shows the context menu.
  void OnContextMenu(CWnd* wnd, CPoint screenPoint) override {
    if (CWnd* parent = GetParent()) parent->OnContextMenu(this, screenPoint);
  }

 private:
  class CMeasure;  // many texts measured with one device context
  static int CALLBACK_Compare(LPARAM item1, LPARAM item2, LPARAM sortData);
  int HeaderImageWidth(int column) const;

  std::vector<int> m_ascending;
  std::vector<std::string> m_sortTexts;
  int m_sortColumn = 0;
  std::map<int, bool> m_headerFit;
  std::set<int> m_excluded;
  bool m_fullRow = true;
  bool m_lastColumnExtends = true;
  int m_clientWidth = 0;
};
