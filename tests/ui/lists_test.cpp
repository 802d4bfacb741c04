// List box, list control and tree control: contents, item data, sorting,
// and the notifications their parent gets.
#include <gtest/gtest.h>

#include <unistd.h>


#include <algorithm>
#include <filesystem>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/draw/gdi_objects.h"
#include "platform/draw/targets.h"
#include "platform/ui/frame.h"
#include "platform/ui/lists.h"
#include "platform/ui/message_queue.h"
#include "tests/ui/gui_test.h"

namespace {

// The parent: records WM_NOTIFY codes (with the record's item) and WM_COMMAND
// notifications; answers `veto` to the codes in `vetoed`.
class Parent : public CWnd {
 public:
  // Every notification is recorded, whether or not a branch below knows its code. The three record
  // types all start with an NMHDR, so the code is read first and decides which larger record
  // lParam may be cast to.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    // The fields that a code does not fill keep these values: item -1, no tree item, data 0 and
    // action 0. The braces follow the order of the members in Note, so the two must change
    // together.
    Note n{hdr->code, static_cast<UINT>(wParam), -1, nullptr, 0, 0};
    // The TVN codes count downwards from TVN_FIRST, which makes TVN_KEYDOWN the lower bound of
    // this range and TVN_FIRST - 1 the upper.
    if (hdr->code >= TVN_KEYDOWN && hdr->code <= TVN_FIRST - 1) {
      const auto* tv = reinterpret_cast<const NMTREEVIEW*>(lParam);
      n.treeItem = tv->itemNew.hItem;
      n.data = tv->itemNew.lParam;
      n.action = tv->action;
    } else if (hdr->code == HDN_DIVIDERDBLCLICK) {
      n.item = reinterpret_cast<const NMHEADER*>(lParam)->iItem;
    } else if (hdr->code == LVN_ITEMCHANGED) {
      const auto* lv = reinterpret_cast<const NMLISTVIEW*>(lParam);
      n.item = lv->iItem;
      n.data = lv->lParam;
      // For a list change, action carries the new state bits, while for a tree it carries the
      // action of the record. A row that loses its selection therefore shows up with action 0.
      n.action = lv->uNewState;
    }
    notes.push_back(n);
    *result = std::find(vetoed.begin(), vetoed.end(), hdr->code) != vetoed.end() ? 1 : 0;
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(wParam);
    return TRUE;
  }
  // What item, treeItem, data and action mean depends on code; OnNotify fills only those that
  // belong to it.
  struct Note {
    UINT code;
    UINT id;
    int item;
    HTREEITEM treeItem;
    LPARAM data;
    UINT action;
  };
  // Kept in order of arrival and never emptied here, so a test clears it just before the step
  // whose notifications it wants to see.
  std::vector<Note> notes;
  std::vector<WPARAM> commands;
  // A code stays refused until the test takes it out again.
  std::vector<UINT> vetoed;
};

// The controls are locals of the test bodies, so they are destroyed before the fixture's windows.
// Among those, parent is declared after frame and goes first, child before owner.
class Lists : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed ASSERT in SetUp keeps the test body from running, so the bodies can rely
    // on both windows existing.
    if (!GuiUp()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(frame.Create("lists", CRect(0, 0, 500, 400)));
    ASSERT_TRUE(parent.Create(&frame, CRect(0, 0, 480, 380), WS_CHILD | WS_VISIBLE, 1));
    frame.ShowWindow(SW_SHOW);
  }
  CFrameWnd frame;
  Parent parent;
};

// The third argument is the value handed to SortItems. With 10 and 30 the result is -1 when it is
// 0, and 1 when it is nonzero, which puts 30 first.
int CompareByData(LPARAM a, LPARAM b, LPARAM descending) {
  // Comparing instead of subtracting avoids squeezing an LPARAM difference into an int, where a
  // large one could change its sign.
  const int r = a < b ? -1 : a > b ? 1 : 0;
  return descending != 0 ? -r : r;
}

}  // namespace

TEST_F(Lists, ListBoxAnswersItsMessages) {
  CListBox box;
  // LBS_NOTIFY is set, so the empty command list checked further down is not merely due to a box
  // that never notifies.
  ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(0, 0, 200, 100), &parent, 11));
  const HWND h = box.m_hWnd;
  EXPECT_EQ(SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Schritt")), 0);
  EXPECT_EQ(SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Transition")), 1);
  // Inserting at 0 pushes the others down: Ablauf, Schritt, Transition. The indices used from here
  // on refer to this order.
  EXPECT_EQ(SendMessage(h, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("Ablauf")), 0);
  // Unlike a column index past the end, a row index past the end is refused; the count of 3 below
  // shows that nothing was added.
  EXPECT_EQ(SendMessage(h, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(h, LB_GETTEXTLEN, 2, 0), 10);
  // LB_GETTEXT is given no buffer size, so the caller must provide room for the text and its
  // terminator, here 7 + 1 bytes.
  char buf[16];
  EXPECT_EQ(SendMessage(h, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf)), 7);
  EXPECT_STREQ(buf, "Schritt");
  // The search begins after the given index, so -1 covers the list from its first entry. Case is
  // ignored.
  EXPECT_EQ(SendMessage(h, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("transition")), 2);
  EXPECT_EQ(SendMessage(h, LB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>("ablauf")), 0);  // wraps around
  // Only a whole text matches; a mere beginning such as this one does not.
  EXPECT_EQ(SendMessage(h, LB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>("Abl")), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_SETITEMDATA, 1, 0x1234), 0);
  EXPECT_EQ(SendMessage(h, LB_GETITEMDATA, 1, 0), 0x1234);
  EXPECT_EQ(SendMessage(h, LB_GETITEMDATA, 7, 0), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(box.GetCurSel(), 2);
  EXPECT_TRUE(parent.commands.empty());  // selecting from code does not notify
  // The answer is the number of entries left, not the index deleted.
  EXPECT_EQ(SendMessage(h, LB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(box.GetText(0), "Schritt");
  EXPECT_EQ(box.GetItemData(0), 0x1234u);  // data moves with its item
  EXPECT_EQ(SendMessage(h, LB_DELETESTRING, 5, 0), LB_ERR);
  SendMessage(h, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(box.GetCount(), 0);
}

TEST_F(Lists, ReportListHoldsColumnsSortsByDataAndNotifiesSelection) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 400, 200), &parent, 1001));
  EXPECT_EQ(list.InsertColumn(0, "Operand", LVCFMT_LEFT, 100), 0);
  EXPECT_EQ(list.InsertColumn(1, "Kommentar", LVCFMT_LEFT, 150), 1);
  EXPECT_EQ(list.InsertColumn(5, "Wert", LVCFMT_RIGHT, 60), 2);  // past the end: appended
  EXPECT_EQ(list.GetColumnCount(), 3);

  // The data order differs both from the insertion order and from the alphabetical one: by data E
  // 0.1 comes first, by text A 4.7 would. A sort that ignored the callback would be noticed.
  const struct {
    const char* name;
    const char* comment;
    LPARAM data;
  } rows[] = {{"M 1.0", "Start", 30}, {"E 0.1", "Not-Aus", 10}, {"A 4.7", "Ventil", 20}};
  for (const auto& r : rows) {
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // An index equal to the count appends the row.
    item.iItem = list.GetItemCount();
    item.text = r.name;
    item.lParam = r.data;
    const int at = list.InsertItem(item);
    ASSERT_GE(at, 0);
    EXPECT_TRUE(list.SetItemText(at, 1, r.comment));
  }
  // Valid columns are 0 to 2 and valid rows 0 to 2, so each of these calls misses by one index
  // only.
  EXPECT_FALSE(list.SetItemText(0, 3, "no such column"));
  EXPECT_FALSE(list.SetItemText(9, 0, "no such row"));

  ASSERT_TRUE(list.SortItems(&CompareByData, 0));
  EXPECT_EQ(list.GetItemText(0, 0), "E 0.1");
  EXPECT_EQ(list.GetItemText(0, 1), "Not-Aus");  // sub-items travel with their row
  EXPECT_EQ(list.GetItemText(2, 0), "M 1.0");
  // Descending gives M 1.0 (30), A 4.7 (20), E 0.1 (10). The searches and the selection below
  // count on this order.
  ASSERT_TRUE(list.SortItems(&CompareByData, 1));
  EXPECT_EQ(list.GetItemText(0, 0), "M 1.0");

  LVFINDINFO byData;
  byData.flags = LVFI_PARAM;
  byData.lParam = 20;
  EXPECT_EQ(list.FindItem(byData), 1);
  LVFINDINFO byText;
  byText.flags = LVFI_STRING;
  byText.psz = "e 0.1";
  EXPECT_EQ(list.FindItem(byText), 2);

  parent.notes.clear();
  ASSERT_TRUE(list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
  Pump();
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  // The search starts after the given row, so the selected row 1 does not find itself again.
  EXPECT_EQ(list.GetNextItem(1, LVNI_SELECTED), -1);
  EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), LVIS_SELECTED);
  auto changed = std::find_if(parent.notes.begin(), parent.notes.end(), [](const auto& n) {
    return n.code == LVN_ITEMCHANGED && n.action == LVIS_SELECTED;
  });
  ASSERT_NE(changed, parent.notes.end());
  EXPECT_EQ(changed->id, 1001u);
  EXPECT_EQ(changed->item, 1);
  // Row 1 is A 4.7 after the descending sort, hence 20.
  EXPECT_EQ(changed->data, 20);

  EXPECT_TRUE(list.DeleteItem(0));
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetItemCount(), 0);
  // A missing row answers 0, which cannot be told from a row whose data is 0.
  EXPECT_EQ(list.GetItemData(0), 0u);
}

// Rows live in the list; the toolkit's list only counts them and keeps
// which are selected. Selection and focus stay with their rows when rows
// are inserted above them or deleted, and these moves tell the parent
// nothing; a sort leaves no row selected. A column inserted before others
// keeps the texts in their columns.
TEST_F(Lists, SelectionAndFocusStayWithTheirRowsAsRowsMove) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 300, 200), &parent, 1001));
  list.InsertColumn(0, "Operand", LVCFMT_LEFT, 100);
  list.InsertColumn(1, "Symbol", LVCFMT_LEFT, 100);
  // Both texts are derived from the data, so expectRows can tell from the data alone what each
  // cell must hold.
  const auto insert = [&list](int at, LPARAM data) {
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.text = "M " + std::to_string(data);
    item.lParam = data;
    const int row = list.InsertItem(item);
    EXPECT_TRUE(list.SetItemText(row, 1, "S" + std::to_string(data)));
  };
  for (const LPARAM data : {40, 10, 30, 20}) insert(list.GetItemCount(), data);
  const auto selectedData = [&list] {
    std::vector<DWORD_PTR> data;
    // Each step continues after the row just found, and -1 ends the walk, so the data comes out
    // from top to bottom.
    for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, LVNI_SELECTED))
      data.push_back(list.GetItemData(row));
    return data;
  };
  const auto focusedData = [&list] {
    const int row = list.GetNextItem(-1, LVNI_FOCUSED);
    // 0 stands for no focused row; it is unambiguous because no row here has data 0.
    return row >= 0 ? list.GetItemData(row) : DWORD_PTR(0);
  };
  const auto expectRows = [&list](const std::vector<DWORD_PTR>& order, const char* what) {
    // A failed ASSERT leaves only this lambda, not the test. It also guards the indexing of order
    // below.
    ASSERT_EQ(list.GetItemCount(), static_cast<int>(order.size())) << what;
    for (int row = 0; row < list.GetItemCount(); ++row) {
      const DWORD_PTR data = order[static_cast<size_t>(row)];
      EXPECT_EQ(list.GetItemData(row), data) << what;
      EXPECT_EQ(list.GetItemText(row, 0), "M " + std::to_string(data)) << what;
      EXPECT_EQ(list.GetItemText(row, 1), "S" + std::to_string(data)) << what;
    }
  };
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);                                // 10
  list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);  // 30
  Pump();
  // Cleared once, after the selection's own notifications; whatever arrives during all four moves
  // is then judged together.
  parent.notes.clear();

  // The moves build on each other, so their order matters. From 40, 10, 30, 20 the first gives 50,
  // 40, 10, 30, 20; index 3 is then the row with 30, and 60 lands between the two selected rows.
  const struct {
    const char* what;
    // Runs only when the loop calls it, not when the table is built.
    std::function<void()> act;
    std::vector<DWORD_PTR> order;  // item data from the top
  } moves[] = {
      {"insert at the top", [&] { insert(0, 50); }, {50, 40, 10, 30, 20}},
      {"insert between the selected rows", [&] { insert(3, 60); }, {50, 40, 10, 60, 30, 20}},
      {"delete a row above", [&] { list.DeleteItem(1); }, {50, 10, 60, 30, 20}},
      {"delete a row below", [&] { list.DeleteItem(4); }, {50, 10, 60, 30}},
  };
  for (const auto& move : moves) {
    move.act();
    Pump();
    expectRows(move.order, move.what);
    EXPECT_EQ(selectedData(), (std::vector<DWORD_PTR>{10, 30})) << move.what;
    EXPECT_EQ(list.GetSelectedCount(), 2u) << move.what;
    EXPECT_EQ(focusedData(), 30u) << move.what;
  }
  EXPECT_TRUE(std::none_of(parent.notes.begin(), parent.notes.end(),
                           [](const auto& n) { return n.code == LVN_ITEMCHANGED; }));

  ASSERT_TRUE(list.SortItems(&CompareByData, 0));
  Pump();
  expectRows({10, 30, 50, 60}, "sorted");
  EXPECT_EQ(list.GetSelectedCount(), 0u);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), -1);
  // New state 0 means deselected: one notification for the row with 10 and one for the row with
  // 30. The check above has shown that none were left over from the moves.
  EXPECT_EQ(std::count_if(parent.notes.begin(), parent.notes.end(),
                          [](const auto& n) { return n.code == LVN_ITEMCHANGED && n.action == 0; }),
            2);

  // A column before the others: the texts stay under their headings.
  ASSERT_EQ(list.InsertColumn(0, "Wert", LVCFMT_LEFT, 60), 0);
  // Rows that already exist get an empty text in the new column.
  EXPECT_EQ(list.GetItemText(0, 0), "");
  EXPECT_EQ(list.GetItemText(0, 1), "M 10");
  EXPECT_EQ(list.GetItemText(0, 2), "S10");
  // Removes Operand, which the insertion had moved to index 1; Symbol slides from 2 to 1.
  ASSERT_TRUE(list.DeleteColumn(1));
  EXPECT_EQ(list.GetItemText(0, 1), "S10");
  EXPECT_TRUE(list.SetItemText(0, 0, "7"));
  EXPECT_EQ(list.GetItemText(0, 0), "7");
}

TEST_F(Lists, TreeWalksItsItemsAndLetsTheParentVetoExpansion) {
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                          CRect(0, 0, 300, 300), &parent, 77));
  HTREEITEM project = tree.InsertItem("Projekt");
  HTREEITEM blocks = tree.InsertItem("Bausteine", project);
  HTREEITEM fb2 = tree.InsertItem("FB 2", blocks);
  HTREEITEM fb1 = tree.InsertItem("FB 1", blocks, TVI_FIRST);
  HTREEITEM fb3 = tree.InsertItem("FB 3", blocks, fb2);
  // TVI_SORT places the item by its text, not by its number: FB 15 goes between FB 1 and FB 2,
  // where a numeric order would put it last.
  HTREEITEM sorted = tree.InsertItem("FB 15", blocks, TVI_SORT);
  HTREEITEM other = tree.InsertItem("Symbole");
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(tree.InsertItem("x", blocks, other), nullptr);  // `after` must be a child of the parent

  // walking: top level, children in order, parents
  EXPECT_EQ(tree.GetRootItem(), project);
  EXPECT_EQ(tree.GetNextSiblingItem(project), other);
  EXPECT_EQ(tree.GetParentItem(project), nullptr);
  EXPECT_EQ(tree.GetParentItem(fb2), blocks);
  std::vector<std::string> order;
  for (HTREEITEM c = tree.GetChildItem(blocks); c != nullptr; c = tree.GetNextSiblingItem(c)) order.push_back(tree.GetItemText(c));
  EXPECT_EQ(order, (std::vector<std::string>{"FB 1", "FB 15", "FB 2", "FB 3"}));
  EXPECT_EQ(tree.GetPrevSiblingItem(fb3), fb2);
  EXPECT_EQ(tree.GetChildItem(blocks), fb1);
  // Projekt, Bausteine, four blocks and Symbole; the refused insertion has left nothing behind.
  EXPECT_EQ(tree.GetCount(), 7u);
  EXPECT_TRUE(tree.ItemHasChildren(blocks));
  EXPECT_FALSE(tree.ItemHasChildren(sorted));

  // data and selection; the parent sees the new item with its data
  EXPECT_TRUE(tree.SetItemData(fb2, 502));
  EXPECT_TRUE(tree.SetItemData(fb2, 2));  // replaces
  EXPECT_EQ(tree.GetItemData(fb2), 2u);
  // Both ancestors of fb2 are opened before the notes are cleared, so their expansion does not mix
  // with the notifications of the selection.
  tree.Expand(project, TVE_EXPAND);
  tree.Expand(blocks, TVE_EXPAND);
  parent.notes.clear();
  ASSERT_TRUE(tree.SelectItem(fb2));
  EXPECT_EQ(tree.GetSelectedItem(), fb2);
  auto sel = std::find_if(parent.notes.begin(), parent.notes.end(), [](const auto& n) { return n.code == TVN_SELCHANGED; });
  ASSERT_NE(sel, parent.notes.end());
  EXPECT_EQ(sel->id, 77u);
  EXPECT_EQ(sel->treeItem, fb2);
  EXPECT_EQ(sel->data, 2);

  // expansion: notified before and after; a nonzero answer keeps the item collapsed
  tree.Expand(blocks, TVE_COLLAPSE);
  EXPECT_EQ(tree.GetItemState(blocks, TVIS_EXPANDED), 0u);
  parent.notes.clear();
  // OnNotify now answers 1 to this code, and the item has to stay collapsed although the call asks
  // for it to open.
  parent.vetoed = {TVN_ITEMEXPANDING};
  tree.Expand(blocks, TVE_EXPAND);
  EXPECT_EQ(tree.GetItemState(blocks, TVIS_EXPANDED), 0u);
  ASSERT_FALSE(parent.notes.empty());
  EXPECT_EQ(parent.notes.front().code, TVN_ITEMEXPANDING);
  EXPECT_EQ(parent.notes.front().action, TVE_EXPAND);
  // Without this the toggle below would be refused as well. As the item is still collapsed,
  // toggling expands it.
  parent.vetoed.clear();
  tree.Expand(blocks, TVE_TOGGLE);
  EXPECT_EQ(tree.GetItemState(blocks, TVIS_EXPANDED), TVIS_EXPANDED);

  EXPECT_TRUE(tree.DeleteItem(blocks));  // with its children
  // Bausteine and its four children are gone, 7 - 5 = 2, leaving Projekt and Symbole.
  EXPECT_EQ(tree.GetCount(), 2u);
  EXPECT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(tree.GetRootItem(), nullptr);
}

namespace {

// Paints each row in one colour and records what it was asked to paint.
class DrawnList : public CListCtrl {
 public:
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    // This copies the record, including the pDC pointer but not what it points to. The test reads
    // only the plain values afterwards.
    drawn.push_back(*item);
    item->pDC->FillSolidRect(&item->rcItem, (item->itemState & ODS_SELECTED) ? RGB(0, 0, 200) : RGB(200, 0, 0));
  }
  // Grows with each paint, so a row may be in it several times.
  std::vector<DRAWITEMSTRUCT> drawn;
};

}  // namespace

TEST_F(Lists, OwnerDrawnRowsArePaintedByTheirOwner) {
  DrawnList list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, CRect(0, 0, 300, 200),
                          &parent, 1001));
  list.InsertColumn(0, "Operand", LVCFMT_LEFT, 100);
  list.InsertColumn(1, "Kommentar", LVCFMT_RIGHT, 120);
  for (int i = 0; i < 3; ++i) {
    list.InsertItem(i, "E 1." + std::to_string(i));
    // Data 10 + i differs from the row index, so a mix-up of itemData and itemID would show.
    list.SetItemData(i, static_cast<DWORD_PTR>(10 + i));
  }
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(list.GetColumnFormat(1), LVCFMT_RIGHT);
  EXPECT_EQ(list.GetColumnFormat(2), -1);

  // Drops the rows painted during the set-up; the next lines then force a full repaint.
  list.drawn.clear();
  list.Invalidate();
  list.UpdateWindow();
  Pump();
  // At least three, not exactly three, because a row may be painted more than once. The loop below
  // checks that each of the rows is among them.
  ASSERT_GE(list.drawn.size(), 3u);
  std::vector<UINT> rows;
  for (const DRAWITEMSTRUCT& d : list.drawn) rows.push_back(d.itemID);
  for (UINT i = 0; i < 3; ++i) EXPECT_NE(std::find(rows.begin(), rows.end(), i), rows.end()) << i;
  for (const DRAWITEMSTRUCT& d : list.drawn) {
    CRect expected;
    ASSERT_TRUE(list.GetItemRect(static_cast<int>(d.itemID), &expected, LVIR_BOUNDS));
    EXPECT_EQ(CRect(d.rcItem), expected) << d.itemID;
    // 100 + 120: a row is as wide as its columns together, not as the 300 wide control.
    EXPECT_EQ(d.rcItem.right - d.rcItem.left, 220);  // all columns
    EXPECT_EQ(d.itemData, 10u + d.itemID);
    EXPECT_EQ(d.CtlID, 1001u);
    EXPECT_EQ((d.itemState & ODS_SELECTED) != 0, d.itemID == 1) << d.itemID;
  }
  // Rows lie one below the other from the top of the rows' area.
  CRect r0, r1, cell;
  ASSERT_TRUE(list.GetItemRect(0, &r0, LVIR_BOUNDS));
  ASSERT_TRUE(list.GetItemRect(1, &r1, LVIR_BOUNDS));
  EXPECT_LE(r0.top, 2);
  EXPECT_EQ(r1.top, r0.bottom);
  ASSERT_TRUE(list.GetSubItemRect(1, 1, LVIR_BOUNDS, cell));
  // Column 1 begins where the 100 wide column 0 ends, measured from the left edge of its row.
  EXPECT_EQ(cell.left, r1.left + 100);
  EXPECT_EQ(cell.Width(), 120);
  EXPECT_FALSE(list.GetItemRect(3, &r0, LVIR_BOUNDS));
  EXPECT_FALSE(list.GetSubItemRect(0, 2, LVIR_BOUNDS, cell));
}

TEST_F(Lists, HeaderShowsImagesOfItsList) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &parent, 1001));
  list.InsertColumn(0, "Operand", LVCFMT_LEFT, 100);
  list.InsertColumn(1, "Querverweis", LVCFMT_LEFT, 120);

  // One green 15 x 15 image.
  const std::string png = (std::filesystem::temp_directory_path() / ("tk_ui_hdr_" + std::to_string(::getpid()) + ".png")).string();
  {
    // The block ends the drawing surface's life before the file is read back.
    CImageDC img(15, 15);
    img.FillSolidRect(CRect(0, 0, 15, 15), RGB(0, 160, 0));
    ASSERT_TRUE(img.WritePng(png));
  }
  CIcon icon;
  ASSERT_TRUE(icon.LoadPngFile(png));
  // The file is not needed once the icon has loaded it, and is removed before later checks could
  // end the test early.
  std::filesystem::remove(png);
  CImageList images;
  ASSERT_TRUE(images.Create(15, 15));
  ASSERT_EQ(images.Add(icon), 0);

  EXPECT_FALSE(list.SetColumnImage(1, 0));  // no images yet
  list.SetHeaderImageList(&images);
  EXPECT_EQ(list.GetHeaderImageCount(), 1);
  ASSERT_TRUE(list.SetColumnImage(1, 0));
  EXPECT_EQ(list.GetColumnImage(1), 0);
  EXPECT_EQ(list.GetColumnImage(0), -1);
  // The list holds one image, so 0 is the only valid index.
  EXPECT_FALSE(list.SetColumnImage(1, 1));
  EXPECT_FALSE(list.SetColumnImage(5, 0));
  const tk::ui::testing::Image shown = tk::ui::testing::ListImage(list, 0);
  // Guards the look at pixel 7, 7, the middle of a 15 x 15 image.
  ASSERT_GT(shown.width, 7);
  EXPECT_EQ(GetGValue(shown.At(7, 7)), 160);
  EXPECT_EQ(GetRValue(shown.At(7, 7)), 0);

  // The heading changes without losing its image; the image goes again.
  ASSERT_TRUE(list.SetColumnText(1, "Querverweis (geändert)"));
  EXPECT_EQ(list.GetColumnText(1), "Querverweis (geändert)");
  EXPECT_EQ(list.GetColumnImage(1), 0);
  // -1 is also what GetColumnImage answers for a column without an image.
  ASSERT_TRUE(list.SetColumnImage(1, -1));
  EXPECT_EQ(list.GetColumnImage(1), -1);
  // The image list is declared after the control and is destroyed before it, so it is detached
  // here first.
  list.SetHeaderImageList(nullptr);
  EXPECT_EQ(list.GetHeaderImageCount(), 0);
}

TEST_F(Lists, ADoubleClickOnAHeaderDividerTellsTheParentTheColumnLeftOfIt) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 200), &parent, 1001));
  list.InsertColumn(0, "Operand", LVCFMT_LEFT, 100);
  list.InsertColumn(1, "Kommentar", LVCFMT_LEFT, 150);
  list.InsertItem(0, "M 1.0");
  Pump();
  // The dividers lie at the right edges of the columns, 100 and 100 + 150 = 250. A position a few
  // pixels to either side still counts: 97 is 3 before the first, 252 is 2 past the second.
  EXPECT_EQ(list.DividerAt(100), 0);
  EXPECT_EQ(list.DividerAt(97), 0);
  EXPECT_EQ(list.DividerAt(252), 1);
  EXPECT_EQ(list.DividerAt(50), -1) << "inside a column";
  EXPECT_EQ(list.DividerAt(320), -1) << "right of the last column";

  // Returns the column the parent was told, or -2 if it was told none. -2 differs from the -1 that
  // Note starts with, so silence and a notification without a column stay apart.
  const auto doubleClick = [&](int x) {
    parent.notes.clear();
    EXPECT_TRUE(tk::ui::testing::DoubleClickListHeader(list, x));
    // Searches anew on each call, because notes may grow while events are pumped and would
    // invalidate a kept iterator.
    const auto told = [&] {
      return std::find_if(parent.notes.begin(), parent.notes.end(),
                          [](const auto& n) { return n.code == HDN_DIVIDERDBLCLICK; });
    };
    // The parent is told a moment after the button came up.
    tk::ui::testing::PumpUntil([&] { return told() != parent.notes.end(); }, 600);
    return told() == parent.notes.end() ? -2 : told()->item;
  };
  EXPECT_EQ(doubleClick(101), 0);
  EXPECT_EQ(doubleClick(249), 1);
  // Here the wait runs to its limit, since the notification it looks for must not come.
  EXPECT_EQ(doubleClick(40), -2) << "a double click on a heading is no divider's";
}
