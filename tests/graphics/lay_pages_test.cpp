// Page breaks, pagination, page numbering with the neighbours' numbers and
// arrow texts, and the figures a rectangle brings into a displayed list.
#include <gtest/gtest.h>

#include "graphics/figures/gr_function_call.h"
#include "graphics/figures/gr_op_list.h"
#include "model/function_call.h"
#include "model/op_list.h"
#include "tests/graphics/lay_support.h"

namespace lay_pages_test {

using laytest::LayBox;
using laytest::LayoutTest;

// A builder over a hand-made figure list.
class BoxBuilder : public CGridFactory {
 public:
  using CGridFactory::CGridFactory;
  CRect Build(int, int, CGrDrawInfo*, BOOL) override { return CRect(); }
  CRect PlaceChain(CTakroNet*, int, int, CNode*&, CGrDrawInfo*) override { return CRect(); }

  LayBox* Add(int x, int y, int w, int h, CLObject* model = nullptr, int kind = kFigOther) {
    auto box = std::make_unique<LayBox>(model, kind, x, y, w, h);
    LayBox* raw = box.get();
    Figures().AddTail(Adopt(std::unique_ptr<CGrObj>(std::move(box))));
    return raw;
  }
  void Totals() { SetTotals(GetExtent(Figures().List())); }
};

// A step detail builder over a hand-made figure list.
class DetailBoxes : public CGridFactoryDetailView {
 public:
  using CGridFactoryDetailView::CGridFactoryDetailView;
  void Add(int x, int y, int w, int h) {
    Figures().AddTail(Adopt(std::unique_ptr<CGrObj>(std::make_unique<LayBox>(nullptr, kFigOther, x, y, w, h))));
    SetTotals(GetExtent(Figures().List()));
  }
};

class LayPagesTest : public LayoutTest {
 protected:
  std::unique_ptr<BoxBuilder> Boxes() {
    auto b = std::make_unique<BoxBuilder>(&doc, nullptr);
    b->SetLayoutFigures(&figures);
    return b;
  }
};

TEST_F(LayPagesTest, VerticalBreaksMoveFiguresThatStartWellBelowThePageTop) {
  struct Case {
    const char* what;
    int top;       // of a box 200 high that straddles the proposed break 1000
    bool cuts;     // whether the box may be cut
    int expected;  // the break answered
  };
  const Case cases[] = {
      {"starts 150 below the page top: moved to the next page", 150, false, 1000},
      {"starts 80 below the page top: cut by the page edge", 80, false, 1000},
      {"starts in the lower half: the break moves up to it", 900, false, 900},
      {"starts in the upper half: the page bottom stands", 400, false, 1000},
      {"a figure that may be cut leaves the break", 900, true, 1000},
  };
  for (const Case& c : cases) {
    auto b = Boxes();
    LayBox* box = b->Add(0, c.top, 300, c.top < 800 ? 1000 : 200);
    box->breaksAtTop = !c.cuts;
    EXPECT_EQ(b->FindVertPageBreak(0, 0, 2000, 1000), c.expected) << c.what;
  }
  // Passes repeat while the break moves: the second box straddles the
  // break that the first one gave.
  auto b = Boxes();
  b->Add(0, 700, 100, 500);
  b->Add(0, 600, 100, 500);
  EXPECT_EQ(b->FindVertPageBreak(0, 0, 2000, 1000), 600);
}

TEST_F(LayPagesTest, HorizontalBreaksMoveToTheLeftEdgeOfAStraddlingFigure) {
  auto b = Boxes();
  b->Add(900, 0, 300, 100);
  EXPECT_EQ(b->FindHorzPageBreak(0, 0, 1000, 500), 900);
  auto near = Boxes();
  near->Add(0, 0, 1200, 100);  // starts at the page's left edge: cut
  EXPECT_EQ(near->FindHorzPageBreak(0, 0, 1000, 500), 1000);
}

TEST_F(LayPagesTest, PagesAreNumberedRowByRowSkippingEmptyPages) {
  // 2 x 2 pages of 1000 x 1000 whose top-right page is empty.
  auto b = Boxes();
  b->Add(100, 100, 300, 300);
  b->Add(100, 1100, 300, 300);
  b->Add(1100, 1100, 300, 300);
  b->Add(1800, 1800, 100, 100);
  b->Totals();
  b->SetPageSize(1000, 1000);
  ASSERT_EQ(b->GetPageCount(), 4);
  ASSERT_EQ(b->GetPagesAcross(), 2);
  struct Row {
    int page;
    int number, above, below, left, right;
    bool hasFigures;
  };
  const Row rows[] = {
      {1, 1, 0, 2, 0, 0, true},
      {2, 0, 0, 0, 0, 0, false},
      {3, 2, 1, 0, 0, 3, true},
      {4, 3, 0, 0, 2, 0, true},
  };
  for (const Row& r : rows) {
    CPrPage* p = b->GetPage(r.page);
    EXPECT_EQ(p->number, r.number) << r.page;
    EXPECT_EQ(p->above, r.above) << r.page;
    EXPECT_EQ(p->below, r.below) << r.page;
    EXPECT_EQ(p->left, r.left) << r.page;
    EXPECT_EQ(p->right, r.right) << r.page;
    EXPECT_EQ(p->HasFigures(), r.hasFigures) << r.page;
  }
  EXPECT_EQ(b->GetPageRect(3), CRect(0, 1001, 1000, 2000));
  EXPECT_EQ(b->GetPageRect(99), b->GetPageRect(4));
  // Every numbered page got its page reference, in its list and the builder's.
  EXPECT_EQ(figures.references.size(), 3u);
  EXPECT_EQ(b->GetPage(3)->Figures().back()->GetLayer(), 6);
  // The arrow texts run on from the print job's page offset.
  CPrPage* third = b->GetPage(3);
  EXPECT_EQ(third->NeighbourText(PageSide::kAbove, 10), "11");
  EXPECT_EQ(third->NeighbourText(PageSide::kRight, 10), "13");
  EXPECT_EQ(third->NeighbourText(PageSide::kLeft, 10), "");
  EXPECT_EQ(third->NeighbourText(PageSide::kBelow, 0), "");

  // The same size again does not paginate again.
  figures.references.clear();
  b->SetPageSize(1000, 1000);
  EXPECT_TRUE(figures.references.empty());

  // Filling a page: its figures; nothing for page 0 or an empty page.
  CGrDisplayedList shown;
  EXPECT_EQ(b->FillPage(shown, 0), 0);
  EXPECT_EQ(b->FillPage(shown, 2), 0);
  EXPECT_EQ(b->FillPage(shown, 1), 2);  // the box and the page reference
  shown.RemoveAll();
  // Numbers past 16 bits are pages past the last, not pages from the start.
  EXPECT_EQ(b->FillPage(shown, -1), 0);
  const int last = b->FillPage(shown, 99);
  ASSERT_GT(last, 0);
  shown.RemoveAll();
  for (const int page : {0xFFFF, 0x10000, 0x10002}) {
    EXPECT_EQ(b->FillPage(shown, page), last) << page;
    shown.RemoveAll();
  }
}

TEST_F(LayPagesTest, TheDetailViewCountsEveryPage) {
  // 2 x 2 pages, the top-right one empty: it counts all the same.
  DetailBoxes detail(&doc, nullptr);
  detail.SetLayoutFigures(&figures);
  detail.Add(100, 100, 300, 300);
  detail.Add(100, 1100, 300, 300);
  detail.Add(1800, 1800, 100, 100);
  detail.SetPageSize(1000, 1000);
  ASSERT_EQ(detail.GetPageCount(), 4);
  struct Case {
    int first;
    int direction;
    bool blockPrint;
    int expectedFirst;
  };
  // Without a block print the first number is 1; counting backwards from
  // 7 over 4 pages starts at 4.
  for (const Case& c : {Case{7, 1, false, 1}, Case{7, 1, true, 7}, Case{7, 0, true, 4}, Case{2, 0, true, 1}}) {
    figures.references.clear();
    CGridPrintJob job;
    job.blockPrint = c.blockPrint;
    job.direction = c.direction;
    detail.SetPrintJob(job);
    detail.NumberPages(c.first);
    ASSERT_EQ(figures.references.size(), 4u);
    const int f = c.expectedFirst;
    EXPECT_EQ(detail.GetPage(1)->right, f + 1);
    EXPECT_EQ(detail.GetPage(1)->below, f + 2);
    EXPECT_EQ(detail.GetPage(2)->left, f);
    EXPECT_EQ(detail.GetPage(2)->right, 0);
    EXPECT_EQ(detail.GetPage(4)->above, f + 1);
    EXPECT_EQ(detail.GetPage(4)->right, 0);
  }
}

TEST_F(LayPagesTest, AConditionOrActionListWhoseLineCrossesTheRectangleIsShown) {
  Linear();
  factory.actionHeights = {{1, 300}};
  auto b = Make<CGridFactorySingleView>();
  b->Build(0, 0, &info, FALSE);
  CNode* s1 = Block()->GetChain(0)->GetHead();
  CGrObj* cond = b->FindGrObj(T(s1->m_succ)->GetCondition());
  CGrObj* actions = b->FindGrObj(S(s1)->GetActList());
  // The transition is in the rectangle, its condition (0..500) left of it.
  CGrDisplayedList shown;
  b->PlaceObjects(shown, CRect(600, 0, 800, 1000));
  const CGrList& list = shown.List();
  EXPECT_NE(std::find(list.begin(), list.end(), cond), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), actions), list.end());
  shown.RemoveAll();
  // Only the action list's rectangle: it brings its step first.
  b->PlaceObjects(shown, CRect(1000, 0, 1100, 100));
  ASSERT_EQ(shown.GetCount(), 2u);
  EXPECT_EQ(shown.List().front(), b->FindGrObj(s1));
  EXPECT_EQ(shown.List().back(), actions);
  shown.RemoveAll();
  // Below everything: nothing.
  EXPECT_EQ(b->PlaceObjects(shown, CRect(0, 5000, 2000, 6000)), 0);
}

// The figures a rectangle brings are those of a plain look at every figure,
// in list order, also after figures moved, grew or came.
TEST_F(LayPagesTest, TheFiguresOfARectangleFollowMovesSizesAndNewFigures) {
  auto b = Boxes();
  std::vector<LayBox*> boxes;
  for (int i = 0; i < 300; ++i) boxes.push_back(b->Add((i % 7) * 300, i * 170, 250, 60 + (i % 5) * 200));
  LayBox* tall = b->Add(100, -400, 50, 60000);  // across every band
  LayBox* upturned = b->Add(900, 30000, 40, -700);
  auto plain = [&](const CRect& r) {
    std::vector<CGrObj*> out;
    for (CGrObj* f : b->GetFigures().List()) {
      const int top = f->GetTop(), bottom = f->GetBottom();
      const bool rows = (top > r.top && top < r.bottom) || (bottom > r.top && top < r.bottom) ||
                        (top <= r.top && bottom >= r.top);
      if (rows && f->GetLeft() < r.right && f->GetRight() > r.left && top < r.bottom && bottom > r.top)
        out.push_back(f);
    }
    return out;
  };
  const CRect rects[] = {
      CRect(0, 0, 2000, 1000),          CRect(0, 170, 2000, 170),       // empty, on a top
      CRect(0, 2000, 2000, 1000),       CRect(-500, -900, 3000, -400),  // turned round; above
      CRect(0, 29000, 2000, 31000),     CRect(0, 50000, 2000, 52000),   // the upturned one; below most
      CRect(0, 59599, 2000, 70000),     CRect(-100000, -100000, 100000, 100000),
      CRect(300, 8500, 550, 8500 + 512)};
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const CRect& r : rects) {
      CGrDisplayedList shown;
      b->PlaceObjects(shown, r);
      const std::vector<CGrObj*> placed(shown.List().begin(), shown.List().end());
      EXPECT_EQ(placed, plain(r)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
  };
  check("as built");
  boxes[3]->SetPosition(0, 50500);
  boxes[200]->SetSize(250, 20000);
  tall->Offset(0, 20000);
  upturned->SetPosition(900, 700);
  check("moved and grown");
  b->Add(300, 8600, 100, 100);
  b->Add(0, 100000, 100, 100);
  check("added");
}

TEST_F(LayPagesTest, PermanentViewPrintsBothListsOnOneA4Page) {
  auto dc = figtest::ChartRecorder();
  info.PushDC(dc.get());
  auto addCall = [&](BOOL atBegin, const char* callee) {
    auto call = std::make_unique<CFunctionCall>(doc.GetBlock());
    call->SetTextMember(callee);
    doc.GetBlock()->GetPermanentList(atBegin)->Add(std::move(call));
  };
  addCall(TRUE, "FC1");
  addCall(TRUE, "FC2");
  addCall(FALSE, "FC3");
  struct Case {
    int selector;
    bool print;
    bool pre, post;
  };
  for (const Case& c : {Case{1, false, true, false}, Case{0, false, false, true}, Case{1, true, true, true}}) {
    CGridFactoryPermanentView b(&doc, nullptr, c.selector);
    b.SetLayoutFigures(&figures);
    b.SetPrintMode(c.print);
    info.showOperandList = FALSE;
    const CRect r = b.Build(100, 0, &info, FALSE);
    EXPECT_EQ(b.GetPreListFigure() != nullptr, c.pre) << c.selector << c.print;
    EXPECT_EQ(b.GetPostListFigure() != nullptr, c.post) << c.selector << c.print;
    if (c.pre) {
      EXPECT_EQ(b.GetPreListFigure()->GetTopLeft(), CPoint(100, 20));
      EXPECT_EQ(static_cast<CGrOpList*>(b.GetPreListFigure())->GetOperations().size(), 2u);
      // The calls are in the builder's list too.
      EXPECT_NE(b.FindGrObj(doc.GetBlock()->GetPermanentOp(1, TRUE)), nullptr);
    }
    if (c.pre && c.post) {
      EXPECT_EQ(b.GetPostListFigure()->GetTop(), b.GetPreListFigure()->GetBottom() + 20);
    }
    if (!c.pre) {
      EXPECT_EQ(b.GetPostListFigure()->GetTopLeft(), CPoint(100, 20));
    }
    EXPECT_EQ(r.right, b.GetTotalWidth());
    if (!c.print) continue;
    // One A4 page (portrait, 2100 x 2970): page 1 without neighbours.
    figures.references.clear();
    b.SetPageSize(2100, 2970);
    ASSERT_EQ(b.GetPageCount(), 1);
    EXPECT_EQ(b.GetPage(1)->number, 1);
    for (PageSide side : {PageSide::kAbove, PageSide::kBelow, PageSide::kLeft, PageSide::kRight})
      EXPECT_EQ(b.GetPage(1)->NeighbourText(side, 0), "");
    // Both lists, their three calls and the page reference are on it.
    CGrDisplayedList shown;
    EXPECT_EQ(b.FillPage(shown, 1), 2 + 3 + 1);
    shown.RemoveAll();
    // Half a page across: two pages side by side that name each other.
    figures.references.clear();
    b.SetPageSize(b.GetTotalWidth() / 2 + 50, 2970);
    if (b.GetPageCount() == 2) {
      EXPECT_EQ(b.GetPage(1)->right, 2);
      EXPECT_EQ(b.GetPage(2)->left, 1);
      EXPECT_EQ(b.GetPage(2)->NeighbourText(PageSide::kLeft, 4), "5");
    }
  }
  info.PopDC();
}

}  // namespace lay_pages_test
