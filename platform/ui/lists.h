// List box, list control (report view with columns) and tree control, with
// the notifications their parents handle: the list box sends WM_COMMAND
// (LBN_ codes, with LBS_NOTIFY), the list and tree controls send WM_NOTIFY
// with NMLISTVIEW, NMITEMACTIVATE or NMTREEVIEW records (LVN_, TVN_, NM_
// codes). Item data is a pointer-sized value of the caller's.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/wnd.h"

class CImageList;
class wxListBox;
class wxListCtrl;
class wxTreeCtrl;

// ---- list box ------------------------------------------------------------------------
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
constexpr int LB_ERR = -1;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;

class CListBox : public CWnd {
 public:
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  int AddString(const std::string& text);           // index of the new item
  int InsertString(int index, const std::string& text);  // -1: at the end
  int DeleteString(int index);                        // items left, LB_ERR
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;                              // LB_ERR: none
  int SetCurSel(int index);                           // -1 clears; no notification
  int GetText(int index, std::string& text) const;    // length or LB_ERR
  std::string GetText(int index) const;
  int FindStringExact(int startAfter, const std::string& text) const;  // case-insensitive
  int SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;             // 0 for a bad index
  // Extended selection: selects or deselects item `index` (-1: all items).
  int SetSel(int index, BOOL select = TRUE);
  BOOL GetSel(int index) const;
  // Scrolls item `index` into view.
  void SetCaretIndex(int index);
  // The item under `point` (client coordinates); -1 outside the items.
  int ItemFromPoint(CPoint point) const;
  // The LB_ messages above (texts as const char*, UTF-8).
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  unsigned EventsWanted() const override { return kFocus | kKeys | kMouse; }

 private:
  wxListBox* Box() const;
};

// ---- list control -----------------------------------------------------------------------
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr int LVNI_ALL = 0x0000;
constexpr int LVNI_FOCUSED = 0x0001;
constexpr int LVNI_SELECTED = 0x0002;
constexpr UINT LVFI_PARAM = 0x0001;
constexpr UINT LVFI_STRING = 0x0002;
constexpr UINT LVN_FIRST = static_cast<UINT>(-100);
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction{};
  LPARAM lParam = 0;
};
using NMITEMACTIVATE = NMLISTVIEW;
// A double click of the left button on a divider of the report list's
// header: the list tells its parent with the column left of the divider.
constexpr UINT HDN_FIRST = static_cast<UINT>(-300);
constexpr UINT HDN_DIVIDERDBLCLICK = HDN_FIRST - 5;
struct NMHEADER {
  NMHDR hdr;
  int iItem = -1;
  int iButton = 0;  // 0 left
};
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};
struct LVITEM {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  std::string text;  // LVIF_TEXT
  LPARAM lParam = 0;  // LVIF_PARAM
};
struct LVFINDINFO {
  UINT flags = 0;
  std::string psz;  // LVFI_STRING: exact text, case-insensitive
  LPARAM lParam = 0;  // LVFI_PARAM
};
// Owner drawing (LVS_OWNERDRAWFIXED): the control asks DrawItem to paint
// each visible row.
constexpr UINT ODT_LISTVIEW = 102;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_FOCUS = 0x0010;
struct DRAWITEMSTRUCT {
  UINT CtlType = ODT_LISTVIEW;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = ODA_DRAWENTIRE;
  UINT itemState = 0;  // ODS_SELECTED, ODS_FOCUS (the row has the focus and the list too)
  HWND hwndItem = 0;
  CDC* pDC = nullptr;  // valid during the call
  RECT rcItem{};       // the whole row, in the coordinates of `pDC`
  ULONG_PTR itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// Item rectangles (GetItemRect, GetSubItemRect).
constexpr UINT LVIR_BOUNDS = 0;
constexpr UINT LVIR_ICON = 1;
constexpr UINT LVIR_LABEL = 2;

// Sorting: compares the item data of two rows; negative, zero or positive.
using PFNLVCOMPARE = int (*)(LPARAM item1, LPARAM item2, LPARAM sortData);

// The list keeps its rows' texts and item data itself; the toolkit's list
// knows only how many rows there are and which are selected, and asks for
// the text of a row when it needs it (a row is never measured when it is
// set). Selection and focus move with their rows when rows are inserted or
// deleted; a sort leaves no row selected or focused.
class CListCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  int InsertColumn(int col, const std::string& heading, int format = LVCFMT_LEFT, int width = -1);
  BOOL DeleteColumn(int col);
  int GetColumnCount() const;
  int GetColumnWidth(int col) const;
  BOOL SetColumnWidth(int col, int width);
  int InsertItem(int index, const std::string& text);  // index of the new row, -1
  int InsertItem(const LVITEM& item);
  BOOL SetItemText(int item, int subItem, const std::string& text);
  std::string GetItemText(int item, int subItem) const;
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;
  BOOL SetItemState(int item, UINT state, UINT mask);
  UINT GetItemState(int item, UINT mask) const;
  int GetItemCount() const;
  UINT GetSelectedCount() const;
  // The next row after `start` (-1: from the top) with the LVNI_ flags.
  int GetNextItem(int start, int flags) const;
  int FindItem(const LVFINDINFO& find, int start = -1) const;
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  BOOL EnsureVisible(int item, BOOL partialOk);
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);
  DWORD SetExtendedStyle(DWORD exStyle);  // previous
  DWORD GetExtendedStyle() const { return exStyle_; }
  int GetColumnFormat(int col) const;  // LVCFMT_; -1 for a bad column
  BOOL SetColumnText(int col, const std::string& heading);
  std::string GetColumnText(int col) const;
  // The header's images (copied; null or an empty list clears them) and the
  // image a column's heading shows before its text (-1: none).
  void SetHeaderImageList(const CImageList* images);
  int GetHeaderImageCount() const;
  BOOL SetColumnImage(int col, int image);
  int GetColumnImage(int col) const;  // -1: none or a bad column
  // Row and cell rectangles in the coordinates rows are drawn in (the rows'
  // area below the header); FALSE for a bad row or column.
  BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
  BOOL GetSubItemRect(int item, int subItem, UINT code, CRect& rect) const;
  int GetTopIndex() const;
  int GetCountPerPage() const;
  // The column whose right divider lies within a few pixels of `x` in the
  // header's client coordinates (the columns scrolled with the rows); -1
  // for none.
  int DividerAt(int x) const;

  // Paints one row of an owner-drawn list. Default: WM_DRAWITEM to the
  // parent (wParam the control id, lParam the record).
  virtual void DrawItem(LPDRAWITEMSTRUCT item);

 protected:
  unsigned EventsWanted() const override { return kFocus | kKeys | kMouse; }

 private:
  struct Row {
    std::vector<std::string> texts;  // by column; missing ones are empty
    DWORD_PTR data = 0;
  };
  wxListCtrl* List() const;
  LRESULT Notify(NMHDR& hdr);
  void PaintRows(wxWindow* rows);
  wxWindow* RowsWindow() const;
  wxWindow* HeaderWindow() const;
  // The rows selected and the focused row (-1: none), by index.
  std::vector<int> SelectedRows() const;
  // Gives the toolkit's list the row count and puts selection and focus on
  // the rows' new indices (`moved[old]`; -1: the row is gone), without
  // telling the parent: the same rows stay selected.
  void MoveStates(const std::vector<int>& selected, int focused, const std::vector<int>& moved);
  std::vector<Row> rows_;
  // Selection changes made by the list itself are not notified.
  bool quiet_ = false;
  DWORD exStyle_ = 0;
  // The divider of a double click, told once the button is up again.
  int pendingDivider_ = -1;
};

// ---- tree control ----------------------------------------------------------------------
// An item handle; valid while the item exists.
using HTREEITEM = void*;
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFD));
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;
constexpr UINT TVN_FIRST = static_cast<UINT>(-400);
constexpr UINT TVN_SELCHANGING = TVN_FIRST - 1;
constexpr UINT TVN_SELCHANGED = TVN_FIRST - 2;
constexpr UINT TVN_ITEMEXPANDING = TVN_FIRST - 5;
constexpr UINT TVN_ITEMEXPANDED = TVN_FIRST - 6;
constexpr UINT TVN_DELETEITEM = TVN_FIRST - 9;
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;

struct TVITEM {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  LPARAM lParam = 0;
};
struct NMTREEVIEW {
  NMHDR hdr;
  UINT action = 0;  // TVE_ for expansion, TVC_ for selection
  TVITEM itemOld;
  TVITEM itemNew;
  POINT ptDrag{};
};

class CTreeCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  HTREEITEM InsertItem(const std::string& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems();
  HTREEITEM GetRootItem() const;  // the first top-level item
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;  // null for top-level items
  HTREEITEM GetSelectedItem() const;
  BOOL SelectItem(HTREEITEM item);  // null clears
  BOOL Expand(HTREEITEM item, UINT code);
  BOOL ItemHasChildren(HTREEITEM item) const;
  UINT GetItemState(HTREEITEM item, UINT mask) const;
  std::string GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, const std::string& text);
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  UINT GetCount() const;
  BOOL EnsureVisible(HTREEITEM item);

 protected:
  unsigned EventsWanted() const override { return kFocus | kKeys | kMouse; }

 private:
  wxTreeCtrl* Tree() const;
  LRESULT Notify(NMHDR& hdr);
  void* Real(HTREEITEM item) const;  // TVI_ROOT -> the hidden root
};
