// Printing every chain alone, the overview's side panel (list figures or
// rows, one row per chain), and the step detail's print tables, other
// steps measured and added, and its per-condition width adjustment; on
// the boxes of lay_support.h, rectangles worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "model/function_call.h"
#include "platform/base/not_built.h"
#include "tests/graphics/lay_support.h"

namespace lay_print_chains_test {

using laytest::LayoutTest;
using laytest::LayTable;

CRect R(const CGrObj* f) { return CRect(f->GetLeft(), f->GetTop(), f->GetRight(), f->GetBottom()); }

// The print manager as printing all chains sees it: the zoom of each chain
// in turn, and what the builder held when its pages were printed.
class PrinterDouble : public IGrChainPrinter {
 public:
  bool PrintsWholeBlock() const override { return wholeBlock; }
  int PrintPages(CGridFactory& builder, CDC* dc, const CRect& area) override {
    Printed p;
    p.dc = dc;
    p.area = area;
    p.dcAfterBuild = info ? info->GetDC() : nullptr;
    for (CStep* s : steps)
      if (CGrObj* f = builder.FindGrObj(s)) p.steps.emplace_back(s, f->GetTopLeft());
    auto* single = dynamic_cast<CGridFactorySingleView*>(&builder);
    p.comment = single && single->GetBlockCommentFigure();
    printed.push_back(p);
    return zooms.at(printed.size() - 1);
  }
  void RecordZoom(int zoom) override { recorded.push_back(zoom); }

  struct Printed {
    CDC* dc = nullptr;
    CDC* dcAfterBuild = nullptr;
    CRect area;
    std::vector<std::pair<CStep*, CPoint>> steps;
    bool comment = false;
  };
  bool wholeBlock = true;
  std::vector<int> zooms;
  std::vector<CStep*> steps;
  CGrDrawInfo* info = nullptr;
  std::vector<Printed> printed;
  std::vector<int> recorded;
};

class LayPrintChainsTest : public LayoutTest {};

TEST_F(LayPrintChainsTest, EveryChainIsLaidOutAlonePrintedAndTheSmallestZoomRecorded) {
  PrinterDouble printer;
  printer.steps = ThreeChains();
  printer.zooms = {80, 60, 90};
  printer.info = &info;
  auto pageDc = figtest::ChartRecorder();
  struct Case {
    const char* what;
    bool overview;
    // With the block comment (1000 x 300 at (1, 1)): the first chain starts
    // 150 below it in the chain view, 100 in the overview.
    int firstTop;
  };
  for (const Case& c : {Case{"chain view", false, 451}, Case{"overview", true, 401}}) {
    printer.printed.clear();
    printer.recorded.clear();
    factory.compact = c.overview;
    std::unique_ptr<CGridFactorySingleView> b;
    if (c.overview)
      b = Make<CGridFactoryOverView>();
    else
      b = Make<CGridFactorySingleView>();
    const int zoom = b->PrintAllChains(pageDc.get(), printer, CRect(0, 0, 2244, 3272), &info, TRUE);
    EXPECT_EQ(zoom, 60) << c.what;
    EXPECT_EQ(printer.recorded, std::vector<int>{60}) << c.what;
    ASSERT_EQ(printer.printed.size(), 3u) << c.what;
    for (size_t i = 0; i < 3; ++i) {
      const PrinterDouble::Printed& p = printer.printed[i];
      EXPECT_EQ(p.dc, pageDc.get()) << c.what;
      EXPECT_EQ(p.area, CRect(0, 0, 2244, 3272)) << c.what;
      // The chain alone, at (1, 1), the block comment with the first only.
      ASSERT_EQ(p.steps.size(), 1u) << c.what << i;
      EXPECT_EQ(p.steps[0].first, printer.steps[i]) << c.what;
      EXPECT_EQ(p.steps[0].second, CPoint(1, i == 0 ? c.firstTop : 1)) << c.what << i;
      EXPECT_EQ(p.comment, i == 0) << c.what << i;
      // The page's DC was current while the chain was laid out, and is
      // taken back before the pages print.
      EXPECT_EQ(p.dcAfterBuild, nullptr) << c.what;
    }
    EXPECT_EQ(factory.stepDcs, std::vector<CDC*>(3, pageDc.get())) << c.what;
    factory.stepDcs.clear();
  }
  // A job that does not print the whole block prints nothing here.
  printer.printed.clear();
  printer.recorded.clear();
  printer.wholeBlock = false;
  auto b = Make<CGridFactorySingleView>();
  EXPECT_EQ(b->PrintAllChains(pageDc.get(), printer, CRect(0, 0, 100, 100), &info, TRUE), 0);
  EXPECT_TRUE(printer.printed.empty());
  EXPECT_TRUE(printer.recorded.empty());
}

TEST_F(LayPrintChainsTest, BuildChainLaysOutOneChainAndNothingPastTheLast) {
  const std::vector<CStep*> steps = ThreeChains();
  auto b = Make<CGridFactorySingleView>();
  b->BuildChain(1, 0, 0, &info, FALSE);
  EXPECT_EQ(b->FindGrObj(steps[0]), nullptr);
  ASSERT_NE(b->FindGrObj(steps[1]), nullptr);
  EXPECT_EQ(R(b->FindGrObj(steps[1])), CRect(0, 0, 400, 200));
  EXPECT_EQ(b->BuildChain(3, 5, 6, &info, TRUE), CRect(5, 6, 5, 6));
  EXPECT_EQ(b->GetFigures().GetCount(), 0u);
}

TEST_F(LayPrintChainsTest, PrintGridsOfABlockPrintAndViewsTheDocumentationHostStartedLayOutEveryChain) {
  const std::vector<CStep*> steps = ThreeChains();
  struct Case {
    bool printMode, blockPrint, startedByHost;
    bool everyChain;
  };
  const Case cases[] = {
      {false, false, false, false},
      {true, false, false, false},  // a print grid of the current view only
      {false, true, false, false},  // a screen view during a block print
      {true, true, false, true},
      {false, false, true, true},
  };
  for (const Case& c : cases) {
    for (bool overview : {false, true}) {
      std::unique_ptr<CGridFactorySingleView> b;
      if (overview)
        b = Make<CGridFactoryOverView>();
      else
        b = Make<CGridFactorySingleView>();
      b->SetPrintMode(c.printMode);
      CGridPrintJob job;
      job.blockPrint = c.blockPrint;
      job.startedByHost = c.startedByHost;
      b->SetPrintJob(job);
      b->Build(0, 0, &info, FALSE);
      EXPECT_NE(b->FindGrObj(steps[0]), nullptr);
      EXPECT_EQ(b->FindGrObj(steps[2]) != nullptr, c.everyChain)
          << c.printMode << c.blockPrint << c.startedByHost << overview;
    }
  }
}

// ---- the overview's side panel ----------------------------------------------------------

// The tree overview as the panel's rows see it: the expanded states, the
// rows, and the chains laid out by the overview builder.
class TreeDouble : public IGrTreeView {
 public:
  bool IsExpanded(const CLObject* object) const override { return expanded.count(object) != 0; }
  void SetExpanded(const CLObject* object, bool on) override {
    if (on)
      expanded.insert(object);
    else
      expanded.erase(object);
  }
  void AddRow(CGrListItem* row) override { rows.push_back(row); }
  int IndexOfRoot(const CLObject* object) const override {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i]->GetModelObject() == object) return static_cast<int>(i);
    return -1;
  }
  CGrListItem* GetRow(int index) const override {
    return index >= 0 && index < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(index)] : nullptr;
  }
  int GetRowCount() const override { return static_cast<int>(rows.size()); }
  CGrListItem* GetCurrentRow() const override { return nullptr; }
  CLObject* GetFocusObject() const override { return nullptr; }
  bool IsSelected(const CLObject*) const override { return false; }
  bool IsSelectionBusy() const override { return false; }
  void SelectObject(CLObject*) override {}
  void ShowModelObject(CLObject*, int) override {}
  void UpdateOrInvalidate(int) override {}
  void ScrollPage(bool) override {}
  bool LayOutChain(CTqNetwork* chain, CPoint& point, std::vector<CGrObj*>& figures, CSize& size) override {
    if (!builder) return false;
    const CRect r = builder->PlaceChainInto(chain->GetChain(), point.x, point.y, info, figures);
    size = CSize(r.Width(), r.Height());
    point.y = r.bottom;
    return true;
  }
  void InvalidateLogical(const CRect&) override {}

  std::set<const CLObject*> expanded;
  std::vector<CGrListItem*> rows;
  CGridFactoryOverView* builder = nullptr;
  CGrDrawInfo* info = nullptr;
};

class LayPanelTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    factory.compact = true;
    // A linear chain (two steps, two transitions, chain end), and a chain of
    // the single step 7.
    Linear();
    NewChain(&s7, 7);
    auto call = std::make_unique<CFunctionCall>(doc.GetBlock());
    call->SetTextMember("FC1");
    doc.GetBlock()->GetPermanentList(TRUE)->Add(std::move(call));
  }
  std::unique_ptr<CGridFactoryOverView> Panel(bool print, bool pageBreak = false) {
    auto b = std::make_unique<CGridFactoryOverView>(&doc, nullptr, nullptr, true);
    b->SetLayoutFigures(&figures);
    info.settings.pageBreakAtChainEnd = pageBreak;
    if (print) {
      b->SetPrintMode(true);
      CGridPrintJob job;
      job.blockPrint = true;
      b->SetPrintJob(job);
      b->SetChainPageHeight(1000);
    }
    return b;
  }
  CStep* s7 = nullptr;
};

TEST_F(LayPanelTest, InPrintThePanelShowsTheListFiguresAroundTheChains) {
  CNode* s1 = Block()->GetChain(0)->GetHead();
  CNode* end = s1->m_succ->m_succ->m_succ->m_succ;  // the chain end below T2
  struct Case {
    const char* what;
    bool pageBreak;
    CRect s1, end, s7, post;
    CRect answer;
  };
  const Case cases[] = {
      // The pre-processing list (600 x 150) at (0, 20); the chains beside it
      // from its right edge, 10 apart; the (empty) post-processing list 20
      // below the lowest chain.
      {"side by side", false, CRect(600, 0, 800, 100), CRect(600, 260, 1000, 340), CRect(1010, 0, 1210, 100),
       CRect(0, 360, 600, 360), CRect(20, 20, 1230, 380)},
      // A page of 1000 per chain: the first below the list (170 + 150),
      // the next on the next page.
      {"a page per chain", true, CRect(0, 320, 200, 420), CRect(0, 580, 400, 660), CRect(0, 1000, 200, 1100),
       CRect(0, 1120, 600, 1120), CRect(20, 20, 620, 1140)},
  };
  for (const Case& c : cases) {
    auto b = Panel(true, c.pageBreak);
    const CRect answer = b->Build(0, 0, &info, FALSE);
    ASSERT_NE(b->GetPreListFigure(), nullptr) << c.what;
    ASSERT_NE(b->GetPostListFigure(), nullptr) << c.what;
    EXPECT_EQ(R(b->GetPreListFigure()), CRect(0, 20, 600, 170)) << c.what;
    EXPECT_EQ(R(b->GetPostListFigure()), c.post) << c.what;
    EXPECT_EQ(RectOf(*b, s1), c.s1) << c.what;
    EXPECT_EQ(RectOf(*b, end), c.end) << c.what;
    EXPECT_EQ(RectOf(*b, s7), c.s7) << c.what;
    EXPECT_EQ(answer, c.answer) << c.what;
    EXPECT_TRUE(b->GetChainRows().empty()) << c.what;
  }
}

TEST_F(LayPanelTest, OnTheScreenThePanelStacksOneRowPerChainBetweenTheListRows) {
  auto dc = figtest::ChartRecorder();
  info.PushDC(dc.get());
  TreeDouble tree;
  auto b = Panel(false);
  tree.builder = b.get();
  tree.info = &info;
  b->SetTreeView(&tree);
  CTakroNet* chain1 = Block()->GetChain(0);
  tree.expanded.insert(chain1->GetNetwork());
  b->Build(0, 0, &info, FALSE);

  ASSERT_EQ(b->GetChainRows().size(), 2u);
  auto* pre = dynamic_cast<CGrOpListItem*>(b->GetPreListFigure());
  auto* post = dynamic_cast<CGrOpListItem*>(b->GetPostListFigure());
  auto* row1 = dynamic_cast<CGrNetListItem*>(b->GetChainRows()[0]);
  auto* row2 = dynamic_cast<CGrNetListItem*>(b->GetChainRows()[1]);
  ASSERT_TRUE(pre && post && row1 && row2);
  EXPECT_EQ(row1->GetModelObject(), chain1->GetNetwork());
  EXPECT_EQ(row2->GetModelObject(), Block()->GetChain(1)->GetNetwork());
  // Stacked without gaps, in this order, all at x.
  EXPECT_EQ(pre->GetTopLeft(), CPoint(0, 0));
  EXPECT_EQ(row1->GetTopLeft(), CPoint(0, pre->GetBottom()));
  EXPECT_EQ(row2->GetTopLeft(), CPoint(0, row1->GetBottom()));
  EXPECT_EQ(post->GetTopLeft(), CPoint(0, row2->GetBottom()));
  // The expanded row holds its chain, laid out compactly below its caption
  // by the builder, which keeps its own lists as they were.
  ASSERT_EQ(row1->Children().size(), 5u);
  EXPECT_EQ(row1->Children().front()->GetModelObject(), chain1->GetHead());
  EXPECT_EQ(row1->Children().front()->GetTop(), row1->GetTop() + row1->GetHeaderHeight());
  EXPECT_EQ(row1->Children().front()->GetHeight(), 100);
  EXPECT_TRUE(row2->Children().empty());
  EXPECT_EQ(b->GetNodeFigures().GetCount(), 0u);
  // The rows and the expanded row's figures, which are drawn and hit like
  // the chart's.
  EXPECT_EQ(b->GetFigures().GetCount(), 9u);
  EXPECT_EQ(b->FindGrObj(chain1->GetHead()), row1->Children().front());
  EXPECT_EQ(tree.rows.size(), 4u);

  // The keyboard's start figure moves from row to row, round at the ends:
  // to the first step of an expanded row's chain.
  CGrObj* f = nullptr;
  EXPECT_EQ(b->GetStartFigure(1, f), 1);
  EXPECT_EQ(f, row1->Children().front());
  EXPECT_EQ(b->GetStartFigure(1, f), 1);
  EXPECT_EQ(f, row2);
  EXPECT_EQ(b->GetStartFigure(1, f), 1);
  EXPECT_EQ(f, row1->Children().front());
  EXPECT_EQ(b->GetStartFigure(0, f), 1);
  EXPECT_EQ(f, row2);
  EXPECT_EQ(b->GetStartFigure(7, f), 1);
  EXPECT_EQ(f, row2);
  info.PopDC();
}

// ---- the step detail view ------------------------------------------------------------------

class LayDetailPrintTest : public LayoutTest {
 protected:
  // S1 T1 S2 T2 S3.
  void Chain() {
    NewChain(&s1, 1);
    t1 = AddTrans(s1, 1);
    s2 = AddStep(t1, 2);
    t2 = AddTrans(s2, 2);
    AddStep(t2, 3);
  }
  std::unique_ptr<CGridFactoryDetailView> Printing() {
    auto b = Make<CGridFactoryDetailView>();
    b->SetPrintMode(true);
    CGridPrintJob job;
    job.blockPrint = true;
    b->SetPrintJob(job);
    return b;
  }
  CStep *s1 = nullptr, *s2 = nullptr;
  CTransition *t1 = nullptr, *t2 = nullptr;
};

TEST_F(LayDetailPrintTest, InPrintTheStepsOperandTableStandsBelowTheLayout) {
  Chain();
  info.showOperandList = TRUE;
  info.showCrossReferences = FALSE;
  auto b = Printing();
  const CRect r = b->BuildAroundStep(0, 0, s2, &info, FALSE);
  // The empty interlock and supervision are left out in print: the label
  // T1 at 50, S2 at 100, T2 and its condition at 300, the label S3 at 400;
  // the table 300 below the lowest figure, 100 right of x.
  EXPECT_EQ(RectOf(*b, s2), CRect(502, 100, 902, 300));
  EXPECT_EQ(RectOf(*b, t2), CRect(502, 300, 902, 400));
  EXPECT_EQ(RectOf(*b, t2->GetCondition()), CRect(0, 300, 500, 400));
  EXPECT_EQ(b->FindGrObj(s2->GetInterlock()), nullptr);
  ASSERT_EQ(b->GetPrintTables().size(), 1u);
  auto* table = dynamic_cast<LayTable*>(b->GetPrintTables()[0]);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(R(table), CRect(100, 750, 400, 950));
  EXPECT_EQ(table->added, 1);  // T2's table follows the step's
  EXPECT_EQ(r, CRect(0, 0, 902, 950));
  // The table is among the figures of the page it stands on.
  b->SetPageSize(2100, 2970);
  CGrDisplayedList shown;
  b->FillPage(shown, 1);
  EXPECT_NE(std::find(shown.List().begin(), shown.List().end(), table), shown.List().end());
  shown.RemoveAll();

  // On the screen, or without the option, no table.
  info.showOperandList = FALSE;
  b->BuildAroundStep(0, 0, s2, &info, FALSE);
  EXPECT_TRUE(b->GetPrintTables().empty());
  info.showOperandList = TRUE;
  auto screen = Make<CGridFactoryDetailView>();
  screen->BuildAroundStep(0, 0, s2, &info, FALSE);
  EXPECT_TRUE(screen->GetPrintTables().empty());
}

TEST_F(LayDetailPrintTest, TheLocalReferencesInPrintStandBelowTheLayoutBackwardFirst) {
  Chain();
  info.showOperandList = FALSE;
  info.showCrossReferences = TRUE;
  factory.localReferences = true;
  auto b = Printing();
  b->BuildAroundStep(0, 0, s2, &info, FALSE);
  ASSERT_EQ(b->GetPrintTables().size(), 2u);
  const CRect backward = R(b->GetPrintTables()[0]), forward = R(b->GetPrintTables()[1]);
  EXPECT_EQ(backward.Height(), 100) << "the backward references first";
  EXPECT_EQ(forward.Height(), 200);
  EXPECT_EQ(forward.top, backward.bottom + 100);
  EXPECT_EQ(forward.left, backward.left);
}

TEST_F(LayDetailPrintTest, AnotherStepIsMeasuredWithoutDisturbingTheLayoutAndAddedBesideIt) {
  Chain();
  auto b = Make<CGridFactoryDetailView>();
  b->BuildAroundStep(0, 0, s1, &info, FALSE);
  CGrObj* s1Figure = b->FindGrObj(s1);
  ASSERT_NE(s1Figure, nullptr);
  const size_t count = b->GetFigures().GetCount();
  const CRect before = R(s1Figure);
  // S2's detail on the screen is 1002 x 650 (see the detail view's test).
  EXPECT_EQ(b->MeasureStep(t2, &info), CSize(1002, 650));
  EXPECT_EQ(b->GetFigures().GetCount(), count);
  EXPECT_EQ(b->FindGrObj(s1), s1Figure);
  EXPECT_EQ(R(s1Figure), before);
  EXPECT_EQ(b->FindGrObj(s2), nullptr);

  // Added 1000 lower: S2 as in its own detail, moved down by 1000.
  const CRect added = b->AddStep(0, 1000, s2, &info, FALSE);
  EXPECT_EQ(added, CRect(0, 0, 1002, 1650));
  EXPECT_EQ(b->FindGrObj(s1), s1Figure);
  EXPECT_EQ(R(s1Figure), before);
  EXPECT_EQ(RectOf(*b, s2), CRect(502, 1300, 902, 1500));
  EXPECT_EQ(RectOf(*b, t2->GetCondition()), CRect(0, 1500, 500, 1600));
  EXPECT_EQ(b->GetTotalHeight(), 1650);
  EXPECT_GT(b->GetFigures().GetCount(), count);
}

TEST_F(LayDetailPrintTest, EachTransitionConditionIsAdjustedFromTheNodeBesideItsTransition) {
  // S1 AB[T1 | T2] AE: the step's alternative branch below it. Laid out at
  // x = 600, the interlock (600..1100) pushes the second path to 1100; T2
  // (650..750) has the left path's end piece (600..1000, 640..790) beside
  // it, T1 nothing: both are adjusted with 600 - 200.
  NewChain(&s1, 1);
  t1 = AddTrans(s1, 1);
  t2 = T(s1->OpenBranch());
  t2->SetNumber(2, FALSE);
  CNode* end = CloseRow({t1, t2}, nullptr);
  AddStep(end, 3);
  figures.conditionWidths[2] = 300;
  auto b = Make<CGridFactoryDetailView>();
  b->BuildAroundStep(600, 0, s1, &info, FALSE);
  ASSERT_EQ(figures.adjustments.size(), 2u);
  EXPECT_EQ(figures.adjustments[0], std::make_pair(static_cast<CLObject*>(t1->GetCondition()), 400));
  EXPECT_EQ(figures.adjustments[1], std::make_pair(static_cast<CLObject*>(t2->GetCondition()), 400));
  // The narrower condition ends at its left edge + 400; the wider one stays.
  EXPECT_EQ(RectOf(*b, t1->GetCondition()), CRect(600, 540, 1100, 640));
  EXPECT_EQ(RectOf(*b, t2->GetCondition()), CRect(700, 650, 1000, 750));
  // The nodes moved right by the column's width (500) + x + 2.
  EXPECT_EQ(RectOf(*b, t2), CRect(2202, 650, 2602, 750));
  EXPECT_EQ(RectOf(*b, end), CRect(1702, 640, 2102, 790));

  // Without equal widths nothing is adjusted.
  figures.adjustments.clear();
  info.defaultAdjustment = 0;
  b->BuildAroundStep(600, 0, s1, &info, FALSE);
  EXPECT_TRUE(figures.adjustments.empty());
  EXPECT_EQ(RectOf(*b, t2->GetCondition()), CRect(600, 650, 900, 750));
}

}  // namespace lay_print_chains_test
