// The interface bar's two overview panes on their cores: the chain
// overview lays every chain out side by side and takes no edits, the tree
// overview keeps its rows' expanded states and opens a row a drag rests
// on; a click in either switches the block window's main pane by kind.
#include <gtest/gtest.h>

#include <algorithm>

#include "edit/selection/l_overview_strategy.h"
#include "graphics/figures/gr_op_list.h"
#include "graphics/figures/gr_tree_row.h"
#include "graphics/layout/chain_layout.h"
#include "model/block.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/op_list.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/tq_view.h"
#include "model/transition.h"
#include "tests/views_chart_core/core_fixture.h"
#include "tests/views_chart_core/chart_window_double.h"
#include "views/chart_core/chart_view_core.h"
#include "views/chart_core/tree_over_view_rows.h"

namespace overview_panes_test {

class OverviewPanes : public chartcore::CoreTest {
 protected:
  // Three chains: S1 T1 S2 T2 and its end, S3 T3, S4; a call in the list
  // at the begin.
  void Chart() {
    CStep* s = nullptr;
    NewChain(&s, 1);
    CStep* s2 = AddStep(AddTrans(s, 1), 2);
    AddTrans(s2, 2)->AppendChainEnd();
    NewChain(&s, 3);
    AddTrans(s, 3);
    NewChain(&s, 4);
    Block()->AddPermanentOp(std::make_unique<CFunctionCall>(Block()), TRUE);
  }
  void Open(int pane) {
    OpenCore(ITqView::kOverview, window, pane);
    Paint();
  }
  CGrListItem* Row(int index) { return core->GetTreeRows()->GetRow(index); }
  // The middle of a row's caption in client pixels.
  CPoint CaptionPoint(const CGrListItem* row) {
    const CRect caption(row->GetLeft(), row->GetTop(), row->GetLeft() + row->GetHeaderWidth(),
                        row->GetTop() + row->GetHeaderHeight());
    return core->Coordinates().LogicalToDevice(caption.CenterPoint());
  }

};

TEST_F(OverviewPanes, TheChainOverviewLaysEveryChainOutSideBySide) {
  Chart();
  Open(kPaneChainOverview);
  auto* builder = dynamic_cast<CGridChainOverView*>(core->GetBuilder());
  ASSERT_NE(builder, nullptr);
  const std::vector<int>& lefts = builder->GetChainLefts();
  ASSERT_EQ(lefts.size(), 3u);
  EXPECT_EQ(lefts[0], core->Coordinates().GetMargins().cx);
  for (size_t i = 1; i < lefts.size(); ++i) {
    // 10 units right of the rightmost figure of the chain before.
    int right = 0;
    for (CGrObj* figure : builder->GetNodeFigures().List())
      if (figure->GetLeft() < lefts[i]) right = std::max(right, figure->GetRight());
    EXPECT_EQ(lefts[i] - right, CGridChainOverView::kChainGap) << "chain " << i + 1;
  }
  // Every chain's first step has its figure.
  for (size_t i = 0; i < 3; ++i) EXPECT_NE(core->GetGrObjOf(Block()->GetChain(i)->GetHead()), nullptr);
  EXPECT_EQ(core->GetViewTitle(), "ChainView");
}

TEST_F(OverviewPanes, TheChainOverviewTakesNoEdits) {
  Chart();
  Open(kPaneChainOverview);
  CLObject* head = Block()->GetChain(1)->GetHead();
  core->SelectFigure(core->GetGrObjOf(head), kSelectPlain);
  const size_t chains = Block()->GetChainCount();
  for (UINT id : {57634u, 57635u, 57637u, 32783u, 32782u, 32785u, 32859u, 32815u, 32901u}) {
    CChartCommandState state;
    state.enabled = true;
    EXPECT_TRUE(core->GetCommandState(id, state)) << id;
    EXPECT_FALSE(state.enabled) << id;
    EXPECT_TRUE(core->ExecuteCommand(id)) << id;
  }
  core->OnKeyDown(0x2E, 0);  // Delete
  core->OnKeyDown(0x0D, 0);  // Return
  EXPECT_EQ(Block()->GetChainCount(), chains);
  EXPECT_FALSE(core->HasTextEdit());
  EXPECT_EQ(Focus(), head);
}

TEST_F(OverviewPanes, AClickSwitchesTheMainPaneToTheKindThatShowsItsObject) {
  Chart();
  Open(kPaneTreeOverview);
  CTreeOverViewRows& tree = *core->GetTreeRows();
  CGrListItem* chainRow = Row(tree.IndexOfRoot(Block()->GetChain(0)->GetNetwork()));
  ASSERT_NE(chainRow, nullptr);
  CGrListItem* listRow = nullptr;
  for (CGrObj* figure : core->GetBuilder()->GetFigures().List())
    if (auto* row = dynamic_cast<CGrOpListItem*>(figure); row && !listRow) listRow = row;
  ASSERT_NE(listRow, nullptr);
  struct Case {
    const CGrObj* figure;
    int mainKind;
    bool chainViewFlag;
    int expected;
  };
  const Case cases[] = {
      {chainRow, ITqView::kPermanent, false, ITqView::kOverview},
      {chainRow, ITqView::kPermanent, true, ITqView::kSingleChain},
      {chainRow, ITqView::kOverview, true, ITqView::kSingleChain},
      {chainRow, ITqView::kOverview, false, 0},
      {chainRow, ITqView::kSingleChain, true, 0},
      {listRow, ITqView::kOverview, false, ITqView::kPermanent},
      {listRow, ITqView::kSingleChain, true, ITqView::kPermanent},
      // The permanent view shows the list already: no switch to a chain.
      {listRow, ITqView::kPermanent, false, 0},
      {nullptr, ITqView::kOverview, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CChartViewCore::MainPaneKindFor(c.figure, c.mainKind, c.chainViewFlag), c.expected)
        << c.mainKind << " " << c.chainViewFlag;
  // A step of an expanded chain row counts as its row.
  chainRow->SetExpanded(true);
  core->RecalcLayout();
  CGrObj* step = core->GetGrObjOf(Block()->GetChain(0)->GetHead());
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(CChartViewCore::OutermostItem(step), Row(tree.IndexOfRoot(Block()->GetChain(0)->GetNetwork())));
  EXPECT_EQ(CChartViewCore::MainPaneKindFor(step, ITqView::kPermanent, false), ITqView::kOverview);
}

TEST_F(OverviewPanes, TheTreeRowsKeepTheirExpandedStateAndLetGoOfAChainThatWent) {
  Chart();
  doc.treeViews.push_back(nullptr);
  Open(kPaneTreeOverview);
  doc.treeViews.back() = core->GetTreeOverView();
  CTreeOverViewRows& tree = *core->GetTreeRows();
  ASSERT_EQ(tree.GetRowCount(), 5);  // the two lists and three chains
  CLObject* second = Block()->GetChain(1)->GetNetwork();
  const int index = tree.IndexOfRoot(second);
  ASSERT_GE(index, 0);
  EXPECT_FALSE(Row(index)->IsExpanded());
  EXPECT_EQ(core->GetGrObjOf(Block()->GetChain(1)->GetHead()), nullptr);
  Row(index)->SetExpanded(true);
  core->RecalcLayout();
  // The state outlives the rows: the new row of the chain is expanded and
  // holds the chain's figures.
  ASSERT_EQ(tree.IndexOfRoot(second), index);
  EXPECT_TRUE(Row(index)->IsExpanded());
  EXPECT_NE(core->GetGrObjOf(Block()->GetChain(1)->GetHead()), nullptr);
  EXPECT_EQ(tree.IndexOfRoot(Block()->GetChain(1)->GetHead()), index);
  // The rows reach across the client area.
  for (int i = 0; i < tree.GetRowCount(); ++i)
    EXPECT_GE(Row(i)->GetWidth(), core->Coordinates().GetClientUnits().Width()) << i;
  // The chain goes: its row stands for nothing until the next layout.
  Block()->RemoveNet(1);
  EXPECT_EQ(Row(index)->GetModelObject(), nullptr);
  Paint();
  EXPECT_EQ(tree.GetRowCount(), 4);
  doc.treeViews.clear();
}

TEST_F(OverviewPanes, ADragRestingOnACollapsedRowExpandsItOnce) {
  Chart();
  Open(kPaneTreeOverview);
  CLObject* chain = Block()->GetChain(0)->GetNetwork();
  CTreeOverViewRows& tree = *core->GetTreeRows();
  const CPoint at = CaptionPoint(tree.GetRow(tree.IndexOfRoot(chain)));
  // The empty list at the end has nothing to open.
  CLObject* post = Block()->GetPermanentList(FALSE);
  const CPoint empty = CaptionPoint(tree.GetRow(tree.IndexOfRoot(post)));
  EXPECT_FALSE(core->DragHover(0, empty));
  EXPECT_FALSE(core->DragHover(1000, empty));
  // Moving on starts the wait again.
  EXPECT_FALSE(core->DragHover(1000, at));
  EXPECT_FALSE(core->DragHover(1200, at + CPoint(1, 0)));
  EXPECT_FALSE(core->DragHover(1200 + CChartViewCore::kHoverExpandMs, at + CPoint(1, 0)));
  EXPECT_FALSE(tree.IsExpanded(chain));
  EXPECT_TRUE(core->DragHover(1201 + CChartViewCore::kHoverExpandMs, at + CPoint(1, 0)));
  EXPECT_TRUE(tree.IsExpanded(chain));
  // Once: an open row stays as it is.
  EXPECT_FALSE(core->DragHover(2000, at + CPoint(1, 0)));
  EXPECT_FALSE(tree.IsExpanded(post));
}

TEST_F(OverviewPanes, ThePanesKeepToTheirZoomLimits) {
  Chart();
  Open(kPaneChainOverview);
  core->SetZoomLimits(20, 100);
  core->ZoomTo(400);
  EXPECT_EQ(core->Coordinates().GetZoom(), 100);
  core->ZoomTo(5);
  EXPECT_EQ(core->Coordinates().GetZoom(), 20);
  // Settings out of range are cut to 1..1000.
  core->SetZoomLimits(0, 5000);
  EXPECT_EQ(core->Coordinates().GetMinZoom(), 1);
  EXPECT_EQ(core->Coordinates().GetMaxZoom(), CChartCoordinates::kMaxZoom);
}

// The list rows are made by their lists: a list holding a condition opens
// with the condition's figure as the view lays conditions out.
TEST_F(OverviewPanes, AListRowHoldingAConditionOpensWithItsFigure) {
  Chart();
  auto owned = std::make_unique<CPermanentKop>(Block());
  CLObject* condition = owned.get();
  Block()->AddPermanentOp(std::move(owned), TRUE);
  Open(kPaneTreeOverview);
  CTreeOverViewRows& tree = *core->GetTreeRows();
  CLObject* pre = Block()->GetPermanentList(TRUE);
  CGrListItem* row = Row(tree.IndexOfRoot(pre));
  ASSERT_NE(dynamic_cast<CGrOpListItem*>(row), nullptr);
  EXPECT_TRUE(row->HasButton());
  EXPECT_EQ(core->GetGrObjOf(condition), nullptr);
  tree.SetExpanded(pre, true);
  core->RecalcLayout();
  Paint();
  CGrObj* figure = core->GetGrObjOf(condition);
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(core->OutermostItem(figure), Row(tree.IndexOfRoot(pre)));
  EXPECT_EQ(core->MapToShownObject(condition), condition);
}

// The tree overview marks the row of what it is asked to show; the mark
// outlives the rows of a layout and stays where it is for an object that
// no row holds.
TEST_F(OverviewPanes, TheTreeMarksTheRowOfWhatItShows) {
  Chart();
  Open(kPaneTreeOverview);
  CTreeOverViewRows& tree = *core->GetTreeRows();
  CLObject* second = Block()->GetChain(1)->GetNetwork();
  core->ShowOrSwitch(Block()->GetChain(1)->GetHead());
  ASSERT_NE(tree.FindMarkedFigure(), nullptr);
  EXPECT_EQ(tree.FindMarkedFigure()->GetModelObject(), second);
  core->RecalcLayout();
  Paint();
  ASSERT_NE(tree.FindMarkedFigure(), nullptr);
  EXPECT_EQ(tree.FindMarkedFigure()->GetModelObject(), second);
  core->ShowOrSwitch(Block()->GetBlockComment());
  EXPECT_EQ(tree.FindMarkedFigure()->GetModelObject(), second);
  // Exactly one row is marked.
  int marked = 0;
  for (int i = 0; i < tree.GetRowCount(); ++i) marked += Row(i)->IsCurrent() ? 1 : 0;
  EXPECT_EQ(marked, 1);
  core->ShowOrSwitch(Block()->GetPermanentOp(0, TRUE));
  EXPECT_EQ(tree.FindMarkedFigure()->GetModelObject(), Block()->GetPermanentList(TRUE));
}

// What the tree shows of an object: itself where it has a figure, else
// the row holding it; a permanent instruction of a closed list its list;
// the block comment the marked row; a list figure inside a list row is
// not the list's figure, the row is.
TEST_F(OverviewPanes, TheTreeMapsObjectsToItsRows) {
  Chart();
  Open(kPaneTreeOverview);
  CTreeOverViewRows& tree = *core->GetTreeRows();
  CLObject* pre = Block()->GetPermanentList(TRUE);
  CLObject* call = Block()->GetPermanentOp(0, TRUE);
  CLObject* first = Block()->GetChain(0)->GetNetwork();
  CLObject* third = Block()->GetChain(2)->GetNetwork();
  CStep* s1 = static_cast<CStep*>(Block()->GetChain(0)->GetHead());
  CLObject* t1 = s1->m_succ;
  CLObject* condition = static_cast<CTransition*>(t1)->GetCondition();
  core->ShowOrSwitch(third);
  struct Case {
    CLObject* object;
    CLObject* expected;
  };
  for (const Case& c : {Case{nullptr, nullptr}, Case{s1, first}, Case{condition, first}, Case{call, pre},
                        Case{pre, pre}, Case{Block()->GetBlockComment(), third}, Case{third, third}})
    EXPECT_EQ(core->MapToShownObject(c.object), c.expected);
  // Opened, the chain and the list show their own figures.
  tree.SetExpanded(first, true);
  tree.SetExpanded(pre, true);
  core->RecalcLayout();
  EXPECT_EQ(core->MapToShownObject(s1), s1);
  EXPECT_EQ(core->MapToShownObject(condition), t1);
  EXPECT_EQ(core->MapToShownObject(call), call);
  CGrObj* listFigure = core->FindGrObj(pre);
  EXPECT_NE(dynamic_cast<CGrOpListItem*>(listFigure), nullptr);
  EXPECT_EQ(core->GetGrObjOf(pre), listFigure);
  EXPECT_NE(core->FindGrObj(call), nullptr);
}

// The keys in the tree: Tab goes from row to row in their order (Shift
// back), an arrow with nothing in its direction keeps the focus on its
// row, Right on an open row goes into it, Down leaves the last figure of a
// row for the next row, and the selection keeps to the marked row.
TEST_F(OverviewPanes, TheTreeKeysMoveFromRowToRow) {
  Chart();
  Open(kPaneTreeOverview);
  CTreeOverViewRows& tree = *core->GetTreeRows();
  CLObject* first = Block()->GetChain(0)->GetNetwork();
  CLObject* pre = Block()->GetPermanentList(TRUE);
  core->SelectFigure(core->GetGrObjOf(first), kSelectPlain);
  Paint();
  ASSERT_EQ(Focus(), first);
  const int index = tree.IndexOfRoot(first);
  core->OnKeyDown(0x09, 0);
  Paint();
  EXPECT_EQ(Focus(), Row(index + 1)->GetModelObject());
  core->OnKeyDown(0x09, kModShift);
  Paint();
  EXPECT_EQ(Focus(), first);
  core->OnKeyDown(0x25, 0);  // Left: nothing to the left
  EXPECT_EQ(Focus(), first);
  core->OnKeyDown(0x28, 0);  // Down: the next row
  Paint();
  EXPECT_EQ(Focus(), Row(index + 1)->GetModelObject());
  core->OnKeyDown(0x26, 0);  // Up: back
  Paint();
  EXPECT_EQ(Focus(), first);
  // Opened, Right goes to the chain's first step.
  tree.SetExpanded(first, true);
  core->RecalcLayout();
  Paint();
  core->SelectFigure(core->GetGrObjOf(first), kSelectPlain);
  Paint();
  core->OnKeyDown(0x27, 0);
  Paint();
  EXPECT_EQ(Focus(), Block()->GetChain(0)->GetHead());
  EXPECT_EQ(tree.FindMarkedFigure()->GetModelObject(), first);
  // The tree's strategy: the list's row goes to the permanent
  // instructions' rules, a chain's row to the structure's; a Ctrl click
  // on another row does not add it.
  auto* strategy = dynamic_cast<CLOverviewStrategy*>(core->Selection().GetStrategy());
  ASSERT_NE(strategy, nullptr);
  EXPECT_NE(dynamic_cast<CPermanentStrategy*>(strategy->StrategyFor(core->GetGrObjOf(pre))), nullptr);
  EXPECT_NE(dynamic_cast<CStructureStrategy*>(strategy->StrategyFor(core->GetGrObjOf(first))), nullptr);
  core->Selection().SelectObject(core->GetGrObjOf(Block()->GetChain(2)->GetNetwork()), kSelCtrl | kSelLButton,
                                 true, true);
  EXPECT_EQ(core->Selection().GetCount(), 1);
  EXPECT_EQ(tree.FindMarkedFigure()->GetModelObject(), first);
}

}  // namespace overview_panes_test
