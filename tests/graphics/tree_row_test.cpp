// Rows of the chain tree overview: the caption part in device pixels, the
// expanded state kept by the view across relayouts, expand and collapse by
// click and key, the children laid out below the caption, and the links
// the arrow keys follow between rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "graphics/figures/gr_op_list.h"
#include "graphics/figures.h"
#include "graphics/figures/gr_tree_row.h"
#include "graphics/figures/layout_context.h"
#include "model/function_call.h"
#include "model/node.h"
#include "model/op_list.h"
#include "model/takro_net.h"
#include "tests/graphics/act_support.h"

namespace tree_row_test {

using figtest::CTestFigure;

// The tree overview as the rows see it: expanded states per object, the
// row list, the selection, and an overview layout of 300 x 200 per node.
class CTestTreeView : public IGrTreeView {
 public:
  bool IsExpanded(const CLObject* object) const override { return expanded.count(object) != 0; }
  // Only records the state. Links, keys and the button read it at once, but a test that needs the
  // children laid out has to call Relayout() afterwards.
  void SetExpanded(const CLObject* object, bool on) override {
    if (on)
      expanded.insert(object);
    else
      expanded.erase(object);
  }
  // Rows add themselves while they are constructed, so the order of construction is the order of
  // the rows. The pointers are not owned; the fixture holds the rows.
  void AddRow(CGrListItem* row) override { rows.push_back(row); }
  int IndexOfRoot(const CLObject* object) const override {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i]->GetModelObject() == object) return static_cast<int>(i);
    // GetRow() turns this -1 into a null row, so a failed lookup can be passed on.
    return -1;
  }
  CGrListItem* GetRow(int index) const override {
    // An index outside the list gives null, so a row may ask for the one before the first or after
    // the last.
    return index >= 0 && index < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(index)] : nullptr;
  }
  int GetRowCount() const override { return static_cast<int>(rows.size()); }
  CGrListItem* GetCurrentRow() const override { return current; }
  CLObject* GetFocusObject() const override { return focus; }
  bool IsSelected(const CLObject* object) const override { return selected.count(object) != 0; }
  bool IsSelectionBusy() const override { return busy; }
  // Only records the request: `selected`, `current` and `focus` stay as the test set them. A
  // second click on the same button therefore still meets an unselected object.
  void SelectObject(CLObject* object) override { selections.push_back(object); }
  void ShowModelObject(CLObject* object, int mode) override { shown.push_back({object, mode}); }
  void UpdateOrInvalidate(int hint) override { updates.push_back(hint); }
  void ScrollPage(bool down) override { pages.push_back(down); }
  // Stacks one figure per node and moves `point` down past them. Two nodes starting at y = 48
  // stand at 48 and 248, leave `point.y` at 448 and give a size of 400 x 400. The width is the
  // indent of 100 plus the figure width of 300. Without a builder it returns false and leaves
  // every output untouched.
  bool LayOutChain(CTqNetwork* chain, CPoint& point, std::vector<CGrObj*>& out, CSize& size) override {
    if (!hasBuilder) return false;
    const int top = point.y;
    CTakroNet* net = chain->GetChain();
    // The net itself keeps the position of the walk, so no second walk of the same net may start
    // inside this loop.
    net->WalkBegin(net->GetHead());
    for (CNode* node = net->WalkNext(); node != nullptr; node = net->WalkNext()) {
      figures.push_back(std::make_unique<CTestFigure>(point.x + 100, point.y, 300, 200));
      figures.back()->model = node;
      // The row gets a plain pointer. The figure stays owned by `figures` and lives until the next
      // Relayout().
      out.push_back(figures.back().get());
      point.y += 200;
    }
    size = CSize(400, point.y - top);
    return true;
  }
  void InvalidateLogical(const CRect& rect) override { invalidated.push_back(rect); }

  std::set<const CLObject*> expanded;
  std::vector<CGrListItem*> rows;
  CGrListItem* current = nullptr;
  CLObject* focus = nullptr;
  std::set<const CLObject*> selected;
  bool busy = false;
  bool hasBuilder = true;
  std::vector<CLObject*> selections;
  std::vector<std::pair<CLObject*, int>> shown;
  std::vector<int> updates;
  std::vector<bool> pages;
  std::vector<CRect> invalidated;
  std::vector<std::unique_ptr<CTestFigure>> figures;
};

class TreeRow : public acttest::ActTest {
 protected:
  void SetUp() override {
    ActTest::SetUp();
    // The order of creation gives the chains their numbers: chain1 is "Kette 1", chain2 is "Kette
    // 2".
    chain1 = doc.GetBlock()->NewChain();
    chain2 = doc.GetBlock()->NewChain();
  }
  // Lays the rows out again, as the view does after an update.
  void Relayout() {
    // The new rows add themselves, so the old entries have to go first; otherwise the list would
    // hold pointers to destroyed rows and GetRowCount() would grow with each layout.
    tree.rows.clear();
    tree.figures.clear();
    // Each row starts at the bottom of the one before, so an expanded row pushes down everything
    // after it. All four rows are new objects after this, and row pointers taken earlier are no
    // longer valid.
    pre = std::make_unique<CGrOpListItem>(doc.GetBlock()->GetPermanentList(TRUE), 0, 0, &info, &tree);
    int y = pre->GetBottom();
    row1 = std::make_unique<CGrNetListItem>(chain1->GetNetwork(), 0, y, &info, &tree);
    y = row1->GetBottom();
    row2 = std::make_unique<CGrNetListItem>(chain2->GetNetwork(), 0, y, &info, &tree);
    y = row2->GetBottom();
    post = std::make_unique<CGrOpListItem>(doc.GetBlock()->GetPermanentList(FALSE), 0, y, &info, &tree);
  }
  CPoint CaptionPoint(const CGrListItem& row) const {
    // 5 units inside the right end of the caption part, at half its height, so the point misses
    // both the button and the icon.
    return CPoint(row.GetLeft() + row.GetHeaderWidth() - 5, row.GetTop() + row.GetHeaderHeight() / 2);
  }
  CPoint ButtonPoint(const CGrListItem& row) const {
    // The button column is 19 pixels wide, about 50 units at 96 dpi, so 20 units from the left is
    // well inside it.
    return CPoint(row.GetLeft() + 20, row.GetTop() + row.GetHeaderHeight() / 2);
  }
  // Changes the model only; a row shows the new call after the next Relayout().
  void AddCall(COpList* list, const std::string& callee) {
    auto call = std::make_unique<CFunctionCall>(doc.GetBlock());
    call->SetTextMember(callee);
    list->Add(std::move(call));
  }

  CTakroNet* chain1 = nullptr;
  CTakroNet* chain2 = nullptr;
  CTestTreeView tree;
  // Declared after `tree`, so the rows are destroyed before the view and the figures they point
  // to.
  std::unique_ptr<CGrListItem> pre, row1, row2, post;
};

// The model's chain asks the document's figure factory for its row, which
// joins the tree view the layout context names.
TEST_F(TreeRow, TheFactoryMakesAChainsRowInTheContextsTree) {
  info.SetText(CGrNetListItem::kCaptionText, "Kette %d");
  CChartFigureFactory factory;
  CLayoutContext ctx(&info);
  ctx.SetTreeView(&tree);
  std::unique_ptr<IGrObj> made = factory.CreateNetListItem(chain2->GetNetwork(), 0, 0, &ctx, nullptr);
  auto* row = dynamic_cast<CGrNetListItem*>(made.get());
  ASSERT_NE(row, nullptr);
  // The number comes from the model and not from the row's place: this is the only row in the
  // tree, yet it is number 2.
  EXPECT_EQ(row->GetCaption(), "Kette 2");
  // Nothing in this test adds the row, so it must have joined the tree while the factory made it.
  ASSERT_EQ(tree.rows.size(), 1u);
  EXPECT_EQ(tree.rows[0], row);
}

TEST_F(TreeRow, CaptionPartIsMeasuredInPixels) {
  info.SetText(CGrNetListItem::kCaptionText, "Kette %d");
  Relayout();
  EXPECT_EQ(row1->GetCaption(), "Kette 1");
  EXPECT_EQ(row2->GetCaption(), "Kette 2");
  EXPECT_EQ(pre->GetCaption(), "Vorbearbeitung");
  EXPECT_EQ(post->GetCaption(), "Nachbearbeitung");
  // The list row is empty and so has no button to press, yet it must keep the same columns as the
  // chain row so that icons and captions line up.
  for (CGrListItem* row : {pre.get(), row1.get()}) {
    SCOPED_TRACE(row->GetCaption());
    const CRect& button = row->GetButtonRect();
    const CRect& icon = row->GetIconRect();
    const CRect& caption = row->GetCaptionRect();
    // With 19 pixels for the button and 22 for the icon, the caption starts 41 pixels from the
    // left edge of the button.
    EXPECT_EQ(button.Width(), 19);
    EXPECT_EQ(icon.left, button.right);
    EXPECT_EQ(icon.Width(), 22);
    EXPECT_EQ(caption.left, icon.right);
    // The 12-pixel font measures under 16 pixels: the part is 18 high
    // (2 above the text, down to 16).
    EXPECT_EQ(caption.Height(), 18);
    EXPECT_EQ(button.Height(), 18);
    EXPECT_EQ(row->GetHeight(), row->GetHeaderHeight()) << "collapsed: the caption part only";
    EXPECT_EQ(row->GetFigureKind(), kFigListRow);
    EXPECT_EQ(row->GetLayer(), 0);
  }
  // 18 pixels at 96 dpi are 47.6 tenths of a millimetre.
  EXPECT_NEAR(row1->GetHeaderHeight(), 48, 1);
  EXPECT_EQ(row1->GetTop(), pre->GetBottom());
}

TEST_F(TreeRow, CaptionKeepsItsScreenSizeAtEveryZoom) {
  info.PopDC();
  auto zoomed = figtest::ChartRecorder(200);
  info.PushDC(zoomed.get());
  Relayout();
  // Copied as numbers, because the second Relayout() replaces the row.
  const int zoomedHeight = row1->GetHeaderHeight();
  const int zoomedPixels = row1->GetCaptionRect().Height();
  info.PopDC();
  info.PushDC(dc.get());
  Relayout();
  EXPECT_EQ(row1->GetCaptionRect().Height(), zoomedPixels);
  // The same 18 pixels cover about 24 units at double zoom and about 48 at normal zoom. Doubling
  // the zoomed height also doubles its rounding error, hence the tolerance of 2.
  EXPECT_NEAR(zoomedHeight * 2, row1->GetHeaderHeight(), 2);
}

TEST_F(TreeRow, ExpandedChainShowsItsFiguresBelowTheCaption) {
  Relayout();
  // The height of the caption part alone, the base for both height checks below.
  const int collapsedHeight = row1->GetHeight();
  EXPECT_TRUE(row1->Children().empty());
  tree.SetExpanded(chain1->GetNetwork(), true);
  Relayout();
  ASSERT_TRUE(row1->IsExpanded());
  const std::vector<CGrObj*> children(row1->Children().begin(), row1->Children().end());
  ASSERT_EQ(children.size(), 2u) << "the default chain: a step and a transition";
  EXPECT_EQ(children.front()->GetTop(), row1->GetTop() + row1->GetHeaderHeight());
  EXPECT_EQ(children.front()->GetParent(), row1.get());
  // Two nodes of 200 each from the test view's LayOutChain().
  EXPECT_EQ(row1->GetHeight(), collapsedHeight + 400);
  // The row is as wide as the wider of its two parts, so a long caption is not cut to the width of
  // the chain.
  EXPECT_EQ(row1->GetWidth(), std::max(400, row1->GetHeaderWidth()));
  EXPECT_EQ(row1->GetChildrenSize().cy, 400);
  EXPECT_EQ(row2->GetTop(), row1->GetBottom()) << "the next row moves down";
  EXPECT_FALSE(row2->IsExpanded()) << "expanded per chain";

  // Without an overview builder the row gets no children.
  tree.hasBuilder = false;
  // The chain is still marked as expanded here; the row must fall back to its caption height only
  // because the view laid nothing out.
  Relayout();
  EXPECT_TRUE(row1->Children().empty());
  EXPECT_EQ(row1->GetHeight(), collapsedHeight);
}

TEST_F(TreeRow, ClicksToggleTheExpandedState) {
  Relayout();
  tree.current = row1.get();
  // The row must be current and its object selected; otherwise the button would select the row
  // instead of toggling it, as the next test shows.
  tree.selected.insert(chain1->GetNetwork());
  // The clicks form one sequence, and each starts from the state the last one left: collapsed,
  // expanded, collapsed, collapsed, expanded, expanded. A new entry in the middle changes what the
  // later ones must expect. The button asks for an update with hint 0, the caption with hint 2.
  struct Click {
    const char* name;
    CPoint point;
    UINT keyFlags;
    BOOL consumed;
    bool expandedAfter;
    std::vector<int> updates;
  } clicks[] = {
      {"button", ButtonPoint(*row1), 0, TRUE, true, {0}},
      {"button again", ButtonPoint(*row1), 0, TRUE, false, {0}},
      {"caption without key flag", CaptionPoint(*row1), 0, FALSE, false, {}},
      {"caption with key flag", CaptionPoint(*row1), 1, TRUE, true, {2}},
      {"below the row", CPoint(10, row1->GetBottom() + 500), 1, FALSE, true, {}},
  };
  // There is no layout between the clicks, so the points computed from the collapsed row stay
  // valid throughout.
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.name);
    tree.updates.clear();
    EXPECT_EQ(row1->ClickAt(c.keyFlags, c.point.x, c.point.y, nullptr), c.consumed);
    EXPECT_EQ(tree.IsExpanded(chain1->GetNetwork()), c.expandedAfter);
    EXPECT_EQ(tree.updates, c.updates);
  }
  EXPECT_TRUE(tree.selections.empty());
}

TEST_F(TreeRow, ButtonOfAnUnselectedCurrentRowSelectsIt) {
  Relayout();
  tree.current = row1.get();
  // The current row's object is not selected: the click selects it.
  EXPECT_TRUE(row1->ClickAt(0, ButtonPoint(*row1).x, ButtonPoint(*row1).y, nullptr));
  // The click counts as handled, but it is spent on selecting; a second click would be needed to
  // expand.
  EXPECT_EQ(tree.selections, (std::vector<CLObject*>{chain1->GetNetwork()}));
  EXPECT_FALSE(tree.IsExpanded(chain1->GetNetwork()));
  // The same from another row while the current one is collapsed.
  EXPECT_TRUE(row2->ClickAt(0, ButtonPoint(*row2).x, ButtonPoint(*row2).y, nullptr));
  // `tree.selected` is still empty, because the test view only records the request. The current
  // row therefore still counts as unselected, and the click on row2 selects as well.
  EXPECT_EQ(tree.selections.size(), 2u);
  EXPECT_FALSE(tree.IsExpanded(chain2->GetNetwork()));
  // While the selection is busy nothing is selected, and nothing toggles.
  tree.busy = true;
  // The click is still consumed while the selection is busy, so it does not fall through to
  // another handler.
  EXPECT_TRUE(row2->ClickAt(0, ButtonPoint(*row2).x, ButtonPoint(*row2).y, nullptr));
  EXPECT_EQ(tree.selections.size(), 2u);
  EXPECT_FALSE(tree.IsExpanded(chain2->GetNetwork()));
  // With the current row expanded another row's button toggles that row.
  tree.busy = false;
  // An expanded current row lifts the detour through the selection, although nothing is selected
  // even now.
  tree.SetExpanded(chain1->GetNetwork(), true);
  EXPECT_TRUE(row2->ClickAt(0, ButtonPoint(*row2).x, ButtonPoint(*row2).y, nullptr));
  EXPECT_TRUE(tree.IsExpanded(chain2->GetNetwork()));
}

TEST_F(TreeRow, KeysExpandCollapseAndMove) {
  Relayout();
  CLObject* net1 = chain1->GetNetwork();
  const UINT kLeft = 0x25, kRight = 0x27, kDown = 0x28, kAdd = 0x6B, kSubtract = 0x6D, kMultiply = 0x6A;
  // `consumed` does not tell whether the key had an effect: expanding and collapsing return false
  // although the state changes. Only the move to the first child returns true.
  struct Key {
    const char* name;
    UINT key;
    bool focus;
    bool expandedBefore;
    bool consumed;
    bool expandedAfter;
  } keys[] = {
      {"plus expands", kAdd, true, false, false, true},
      {"multiply expands", kMultiply, true, false, false, true},
      {"right expands a collapsed row", kRight, true, false, false, true},
      {"plus without focus", kAdd, false, false, false, false},
      {"minus collapses", kSubtract, true, true, false, false},
      {"left collapses", kLeft, true, true, false, false},
      {"left without focus", kLeft, false, true, false, true},
      {"right on an expanded row goes to its first child", kRight, true, true, true, true},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(k.name);
    // Each key sets its own starting state and focus, so the entries do not depend on each other.
    tree.SetExpanded(net1, k.expandedBefore);
    row1->SetFocusFlag(k.focus ? TRUE : FALSE);
    tree.shown.clear();
    EXPECT_EQ(row1->OnKeyDown(k.key), k.consumed);
    EXPECT_EQ(tree.IsExpanded(net1), k.expandedAfter);
  }
  // `shown` is cleared for each key, so this sees the last entry only. That entry has to stay
  // last, and it also leaves the row expanded and focused for the steps below.
  EXPECT_EQ(tree.shown, (std::vector<std::pair<CLObject*, int>>{{chain1->GetHead(), 3}}));

  // Down from the last node of an expanded chain: the next row.
  tree.focus = chain1->GetTail();
  tree.selections.clear();
  EXPECT_TRUE(row1->OnKeyDown(kDown));
  EXPECT_EQ(tree.selections, (std::vector<CLObject*>{chain2->GetNetwork()}));
  tree.focus = chain1->GetHead();
  // The head is not the last node, so the row leaves the key to others instead of jumping to the
  // next row.
  EXPECT_FALSE(row1->OnKeyDown(kDown));
}

TEST_F(TreeRow, HomeEndAndPages) {
  Relayout();
  tree.SetExpanded(post->GetModelObject(), true);  // an empty list stays collapsed
  EXPECT_FALSE(row2->OnKeyDown(0x23));
  EXPECT_FALSE(row2->OnKeyDown(0x24));
  // 0x23 goes to the last row and 0x24 to the first. Both select the row's object and then report
  // the key as not consumed.
  EXPECT_EQ(tree.selections, (std::vector<CLObject*>{post->GetModelObject(), pre->GetModelObject()}));
  // Each of the two keys also asks to show its object: the first key pressed with mode 2, the
  // second with mode 1.
  EXPECT_EQ(tree.shown.front().second, 2);
  EXPECT_EQ(tree.shown.back().second, 1);
  EXPECT_TRUE(row2->OnKeyDown(0x22));
  EXPECT_TRUE(row2->OnKeyDown(0x21));
  // Paging is passed to the view, 0x22 down and 0x21 up, and unlike the two keys before it is
  // consumed.
  EXPECT_EQ(tree.pages, (std::vector<bool>{true, false}));
  EXPECT_FALSE(row2->OnKeyDown(0x41));
}

TEST_F(TreeRow, EmptyListRowHasNoButtonAndNeverExpands) {
  Relayout();
  EXPECT_FALSE(post->HasButton());
  EXPECT_EQ(post->GetIcon(), CGrListItem::kIconEmptyList);
  // A row without focus ignores the plus key anyway. With the focus set, the refusal below can
  // only come from the missing button.
  post->SetFocusFlag(TRUE);
  EXPECT_FALSE(post->OnKeyDown(0x6B));
  EXPECT_FALSE(post->IsExpanded());
  // The same click with the key flag toggles a chain's row; here it is not even consumed.
  EXPECT_FALSE(post->ClickAt(1, CaptionPoint(*post).x, CaptionPoint(*post).y, nullptr));
  EXPECT_TRUE(tree.updates.empty());
  tree.SetExpanded(post->GetModelObject(), true);
  // The state is set behind the row's back, so it takes a layout to correct it in the view.
  Relayout();
  EXPECT_FALSE(tree.IsExpanded(post->GetModelObject())) << "layout collapses a row without button";
}

TEST_F(TreeRow, ListRowShowsItsListFigureWhileExpanded) {
  COpList* list = doc.GetBlock()->GetPermanentList(TRUE);
  AddCall(list, "FC1");
  AddCall(list, "FC2");
  Relayout();
  auto* row = static_cast<CGrOpListItem*>(pre.get());
  EXPECT_TRUE(row->HasButton());
  EXPECT_EQ(row->GetIcon(), CGrListItem::kIconList);
  EXPECT_EQ(row->GetListFigure(), nullptr);
  tree.SetExpanded(list, true);
  Relayout();
  // Relayout() destroyed the row fetched above, so the pointer has to be taken again.
  row = static_cast<CGrOpListItem*>(pre.get());
  ASSERT_NE(row->GetListFigure(), nullptr);
  // The one child is the list figure; the two calls belong to that figure and not to the row.
  EXPECT_EQ(row->Children().size(), 1u);
  EXPECT_EQ(row->GetListFigure()->GetTop(), row->GetTop() + row->GetHeaderHeight());
  EXPECT_EQ(row->GetBottom(), row->GetListFigure()->GetBottom());
  EXPECT_TRUE(row->Contains(list->GetAt(1)));
  EXPECT_FALSE(row->Contains(chain1->GetHead()));
  // The second of the two calls. This is the object that Up from the row below leads to while the
  // list is expanded.
  EXPECT_EQ(row->GetLastChild(), list->GetAt(1));
  // Called on the row and not on the view, this takes effect without a new layout.
  row->SetExpanded(false);
  EXPECT_EQ(row->GetListFigure(), nullptr) << "collapsing forgets the list figure";
}

TEST_F(TreeRow, ArrowLinksBetweenRows) {
  COpList* list = doc.GetBlock()->GetPermanentList(TRUE);
  AddCall(list, "FC1");
  Relayout();
  // Up from the first chain: the list row's object while it is collapsed,
  // its last entry while expanded.
  EXPECT_EQ(row1->GetUpLink(), list);
  tree.SetExpanded(list, true);
  // No Relayout() since the state changed: the links are worked out from the view's state when
  // they are asked for. With one call in the list, index 0 is its last entry.
  EXPECT_EQ(row1->GetUpLink(), list->GetAt(0));
  EXPECT_EQ(row1->GetDownLink(), chain2->GetNetwork()) << "collapsed chain: the next row";
  tree.SetExpanded(chain1->GetNetwork(), true);
  EXPECT_EQ(row1->GetDownLink(), chain1->GetHead()) << "expanded chain: its first node";
  EXPECT_TRUE(row1->Contains(chain1->GetTail()));
  EXPECT_FALSE(row1->Contains(chain2->GetHead()));
  // A figure of the chain asking its row: up is the chain.
  CTestFigure nodeFigure(0, 0, 10, 10);
  // The figure is not among the row's children. It stands for the last node of the chain, which is
  // why Down leaves the chain.
  nodeFigure.model = chain1->GetTail();
  EXPECT_EQ(row1->GetUpLinkFor(&nodeFigure), chain1->GetNetwork());
  EXPECT_EQ(row1->GetDownLinkFor(&nodeFigure), chain2->GetNetwork()) << "after the last node: the next row";
}

TEST_F(TreeRow, DropsGoIntoTheRowOverTheCaptionOnly) {
  Relayout();
  figtest::CTestView view(&info);
  // The point (5, 5) lies in the row above, since row1 starts about 48 units down. This query does
  // not check the position; SetConnector() does.
  EXPECT_EQ(row1->GetConnectorKindAt(5, 5, 0, 0), kDropText);
  const CPoint below(10, row1->GetTop() + row1->GetHeaderHeight() + 5);
  // 5 units below the caption part is already outside, so the drop is refused.
  row1->SetConnector(below.x, below.y, TRUE, 1, &view, 0);
  EXPECT_EQ(row1->GetConnectorKind(), kDropNone);
  row1->SetConnector(CaptionPoint(*row1).x, CaptionPoint(*row1).y, TRUE, 1, &view, 0);
  EXPECT_NE(row1->GetConnectorKind(), kDropNone);
  CRect marker;
  row1->GetConnectorRect(marker);
  // The marker encloses the caption part with one unit to spare on each side, whatever the row
  // shows below it.
  EXPECT_EQ(marker,
            CRect(row1->GetLeft() - 1, row1->GetTop() - 1, row1->GetLeft() + row1->GetHeaderWidth() + 1,
                  row1->GetTop() + row1->GetHeaderHeight() + 1));
}

TEST_F(TreeRow, HitPartsAndCurrentRow) {
  Relayout();
  EXPECT_TRUE(row1->HitPart(ButtonPoint(*row1), kRowButton));
  EXPECT_FALSE(row1->HitPart(ButtonPoint(*row1), kRowCaption));
  EXPECT_TRUE(row1->HitPart(CaptionPoint(*row1), kRowCaption));
  EXPECT_TRUE(row1->IsButtonAt(ButtonPoint(*row1).x, ButtonPoint(*row1).y));
  EXPECT_TRUE(row1->IsSelectableAt(nullptr, &info, CaptionPoint(*row1).x, CaptionPoint(*row1).y));
  // A press on the button is meant for toggling, so the button does not count as a place to select
  // the row.
  EXPECT_FALSE(row1->IsSelectableAt(nullptr, &info, ButtonPoint(*row1).x, ButtonPoint(*row1).y));
  // Becoming current invalidates the row's frame once.
  row1->SetCurrent(true);
  row1->SetCurrent(true);
  EXPECT_EQ(tree.invalidated.size(), 1u);
  // The current row's background is everywhere but the caption part.
  EXPECT_FALSE(row1->IsBackgroundAt(nullptr, &info, CaptionPoint(*row1).x, CaptionPoint(*row1).y));
}

TEST_F(TreeRow, ButtonShowsPlusWhileCollapsedAndCurrentRowIsFramed) {
  Relayout();
  // Draws the row on a fresh recorder each time, so the counts of two calls do not add up. The
  // result holds the number of lines first and of rectangles second.
  auto lines = [&](CGrListItem& row) {
    auto recorder = figtest::ChartRecorder();
    // The row measures with the drawing context on top of the stack, so the recorder is pushed
    // there as well as passed to Draw().
    info.PushDC(recorder.get());
    row.Draw(recorder.get(), &info, nullptr);
    info.PopDC();
    const std::vector<std::string> ops = figtest::Ops(*recorder);
    return std::make_pair(std::count_if(ops.begin(), ops.end(),
                                        [](const std::string& op) { return op.rfind("line ", 0) == 0; }),
                          std::count_if(ops.begin(), ops.end(), [](const std::string& op) {
                            return op.rfind("rectangle ", 0) == 0;
                          }));
  };
  const auto collapsed = lines(*row1);
  // No layout follows, so the two drawings differ only in the state the view reports.
  tree.SetExpanded(chain1->GetNetwork(), true);
  const auto expanded = lines(*row1);
  EXPECT_EQ(collapsed.first, expanded.first + 1) << "the upright of the plus";
  // The current row is framed even when none of its children is visible.
  info.SetDrawRect(CRect(0, 0, 1, 1));
  row1->SetCurrent(true);
  EXPECT_GT(lines(*row1).second, collapsed.second);
}

}  // namespace tree_row_test
