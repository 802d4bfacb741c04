// The bar views' report list as the user meets it: a header click sorts,
// a second one turns the order round, a divider double click sizes a
// column, long texts end in "...", and the cross-reference list marks its
// header while the document has unsaved changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/frame.h"
#include "platform/ui/testing/ui_testing.h"
#include "platform/ui/window_image.h"
#include "tests/ui/gui_lsan.h"
#include "views/bars/bar_views.h"
#include "views/bars/info_list_ctrl.h"
#include "views/bars/list_rules.h"

namespace {

bool GuiUp() { return tk::ui::testing::ToolkitUp(); }
void Pump() { tk::ui::testing::Pump(); }
std::string Artifact(const std::string& name) {
  std::filesystem::create_directories(TK_ARTIFACTS_DIR);
  return std::string(TK_ARTIFACTS_DIR) + "/" + name + ".png";
}

// The parent passes header clicks on, as the bar views do.
class ListParent : public CWnd {
 public:
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr->code != LVN_COLUMNCLICK) return FALSE;
    list->OnColumnClick(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
    *result = 0;
    return TRUE;
  }
  CInfoListCtrl* list = nullptr;
};

class InfoList : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GuiUp()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(frame.Create("bars", CRect(0, 0, 520, 260)));
    ASSERT_TRUE(parent.Create(&frame, CRect(0, 0, 500, 240), WS_CHILD | WS_VISIBLE, 1));
    parent.list = &list;
    ASSERT_TRUE(list.CreateList(WS_VISIBLE | LVS_SHOWSELALWAYS | LVS_REPORT, CRect(0, 0, 500, 240), &parent,
                                1001, 3));
    list.InsertColumn(0, "Operand", LVCFMT_LEFT, 90);
    list.InsertColumn(1, "Symbol", LVCFMT_LEFT, 90);
    list.InsertColumn(2, "Kommentar", LVCFMT_LEFT, 120);
    frame.ShowWindow(SW_SHOW);
    Pump();
  }
  // The list and its parent go before their frame, as a window's children
  // go before it.
  void TearDown() override {
    if (!GuiUp()) return;
    list.DestroyWindow();
    parent.DestroyWindow();
    Pump();
    frame.DestroyWindow();
    Pump();
  }
  void Add(const std::string& a, const std::string& b, const std::string& c) {
    const int row = list.InsertItem(list.GetItemCount(), a);
    list.SetItemText(row, 1, b);
    list.SetItemText(row, 2, c);
  }
  std::vector<std::string> Column(int column) const {
    std::vector<std::string> texts;
    for (int r = 0; r < list.GetItemCount(); ++r) texts.push_back(list.GetItemText(r, column));
    return texts;
  }
  CFrameWnd frame;
  ListParent parent;
  CInfoListCtrl list;
};

TEST_F(InfoList, HeaderClicksSortAscendingThenDescendingAndKeepTheRowsTogether) {
  Add("M 2.0", "Zylinder", "c");
  Add("e 1.0", "Band", "a");
  Add("A 4.1", "motor", "b");
  list.ResetItemData();
  NMLISTVIEW click;
  click.hdr.code = LVN_COLUMNCLICK;
  click.hdr.idFrom = 1001;
  click.iSubItem = 1;
  LRESULT result = 0;
  parent.OnNotify(1001, reinterpret_cast<LPARAM>(&click), &result);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"Band", "motor", "Zylinder"}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"e 1.0", "A 4.1", "M 2.0"}));
  int column = -1, ascending = -1;
  list.GetSortState(column, ascending);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(ascending, 1);
  parent.OnNotify(1001, reinterpret_cast<LPARAM>(&click), &result);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"Zylinder", "motor", "Band"}));
  list.GetSortState(column, ascending);
  EXPECT_EQ(ascending, 0);
  // Another column starts in its own direction; rows carry their index.
  click.iSubItem = 0;
  parent.OnNotify(1001, reinterpret_cast<LPARAM>(&click), &result);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"A 4.1", "e 1.0", "M 2.0"}));
  for (int r = 0; r < list.GetItemCount(); ++r) EXPECT_EQ(list.GetItemData(r), static_cast<DWORD_PTR>(r));
  // A row added and the list sorted again by its state keeps the order.
  Add("B 0.0", "x", "");
  list.GetSortState(column, ascending);
  list.SortByColumn(column, ascending);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"A 4.1", "B 0.0", "e 1.0", "M 2.0"}));
  // Rows found by label (without case) and symbol (exactly), each once.
  CInfoListCtrl::CRowIndex rows(list, 1);
  EXPECT_EQ(rows.Take("A 4.1", "Motor"), -1);
  EXPECT_EQ(rows.Take("a 4.1", "motor"), 0);
  EXPECT_EQ(rows.Take("A 4.1", "motor"), -1);
}

TEST_F(InfoList, ColumnsSizeToTheirTextsAndAnEmptyColumnToItsHeader) {
  Add("E 1.0", "Ein sehr langes Symbol", "");
  list.SetColumnWidth(2, 10);
  list.OnDividerDoubleClick(2);
  EXPECT_EQ(list.GetColumnWidth(2), list.MeasureText(std::string("Kommentar") + kColumnWidthPad));
  // Widened, never narrowed.
  list.SetColumnWidth(2, 400);
  list.OnDividerDoubleClick(2);
  EXPECT_EQ(list.GetColumnWidth(2), 400);
  list.OnDividerDoubleClick(1);
  EXPECT_EQ(list.GetColumnWidth(1),
            list.MeasureText(std::string("Ein sehr langes Symbol") + kColumnWidthPad));
  // Excluded columns keep their width.
  list.ExcludeFromAutoSize(0, true);
  list.SetColumnWidth(0, 33);
  list.AutoSizeColumns();
  EXPECT_EQ(list.GetColumnWidth(0), 33);
}

TEST_F(InfoList, LongTextsEndInDots) {
  Add("E 1.0", "Foerderband_Einlauf_Lichtschranke_links", "Kommentar");
  Add("A 4.1", "Motor", "");
  list.SetColumnWidth(1, 120);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  const std::string shown = list.CellText(0, 1, 120);
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_EQ(
      std::string("Foerderband_Einlauf_Lichtschranke_links").rfind(shown.substr(0, shown.size() - 3), 0), 0u);
  EXPECT_LE(list.MeasureText(shown) + CInfoListCtrl::kColumnMargin, 120);
  EXPECT_EQ(list.CellText(1, 1, 120), "Motor");
  list.Invalidate();
  Pump();
  EXPECT_TRUE(SaveWindowImage(&frame, Artifact("bars_info_list")));
}

// The active block window of a test: only a change mask.
class MaskContext : public IBarContext {
 public:
  CModelDoc* ActiveDocument() override { return nullptr; }
  int MainViewKind() override { return 0; }
  CStep* ShownStep() override { return nullptr; }
  int PermanentSelector() override { return -1; }
  bool StatusDisplayOn() override { return false; }
  DWORD ChangeMask() override { return mask; }
  DWORD mask = 0;
};

TEST(BarViews, CrossReferenceHeaderShowsItsMarkWhileChangesAreUnsaved) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create("xref", CRect(0, 0, 400, 200)));
  MaskContext context;
  CXRefView view(context, 1);
  ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 400, 200), WS_CHILD | WS_VISIBLE, 1001));
  frame.ShowWindow(SW_SHOW);
  Pump();
  ASSERT_EQ(view.List().GetColumnCount(), 2);
  const std::string plain = view.List().GetColumnText(1);
  struct Step {
    DWORD mask;
    bool marked;
  } steps[] = {
      {1u << 0, false}, {1u << 5, true}, {(1u << 5) | (1u << 10), true}, {1u << 11, false}, {0, false}};
  for (const Step& s : steps) {
    context.mask = s.mask;
    view.OnBarNotify(kBarIdle);
    EXPECT_EQ(view.IsMarkedOutdated(), s.marked) << s.mask;
    EXPECT_EQ(view.List().GetColumnText(1) != plain, s.marked) << s.mask;
    EXPECT_EQ(view.List().IsHeaderFit(1), s.marked) << s.mask;
  }
  // Without an active document the views are empty.
  view.OnBarNotify(kBarShown);
  EXPECT_EQ(view.List().GetItemCount(), 0);
  EXPECT_EQ(view.Observed(), nullptr);
  view.DestroyWindow();
  Pump();
  frame.DestroyWindow();
  Pump();
}

}  // namespace
