// The layout builders' shared helpers: closing stacks, raster and level
// cuts in LAD, row and column cuts in FBD, and the branch records.
#include <gtest/gtest.h>

#include "condition/common/graphic_factory.h"
#include "tests/condition_common/common_test_support.h"

namespace graphic_factory_test {

using namespace pel;
using namespace pel::test;

// Drives the LAD and FBD layout helpers directly on hand-made figures and checks the rectangles,
// cuts and branch records they leave behind. A Build holds the fake elements, the graphic with
// their figures and the creation info that points to that graphic. A test adds figures, links the
// elements, hands the info to a factory with SetCreationInfo and then calls the helpers, which
// walk the element links but read and change the figures. SetCreationInfo has to come first,
// because a helper called without it throws.
class Kop : public CGraphicFactoryKop {
 public:
  using CGraphicFactoryKop::CGraphicFactoryKop;
  // The tests call the helpers themselves, so no drawing is produced here and a null result is
  // enough.
  std::unique_ptr<CGraphic> Build(IUnknown*, CGraphicCreationInfo&) override { return nullptr; }
};

class Fup : public CGraphicFactoryFup {
 public:
  using CGraphicFactoryFup::CGraphicFactoryFup;
  std::unique_ptr<CGraphic> Build(IUnknown*, CGraphicCreationInfo&) override { return nullptr; }
};

// Sets both directions of the vertical link, so that a walk can go down from the top of a stack or
// up from a lower closing to find the stack it belongs to.
void Link(FakeElement* upper, FakeElement* lower) {
  upper->down_ = lower;
  lower->up_ = upper;
}
void Chain(FakeElement* left, FakeElement* right) {
  left->right_ = right;
  right->left_ = left;
}

// A graphic being built, with figures for the elements.
struct Build {
  // Declared before the graphic and therefore destroyed after it, so the elements outlive the
  // figures that were made for them.
  Elements els;
  CGraphic g{CElementAccess3::Instance()};
  CGraphicCreationInfo info;
  // The info points to the graphic in this same object, so a Build has to stay where it was
  // created.
  Build() { info.graphic = &g; }
  // Makes an element and its figure together; the graphic owns the figure, and the returned
  // element is the handle for linking and for Rect.
  FakeElement* Add(ElementConstants type, CRect rc, FigureRole role = FigureRole::other) {
    FakeElement* e = els.Make(type);
    g.Add(std::make_unique<TestFigure>(El(e), nullptr, rc, role));
    return e;
  }
  // Looks the figure up afresh, so it shows the rectangle after the latest helper call. The
  // element must have come from Add, since the lookup result is used without a null check.
  CRect Rect(FakeElement* e) { return g.FindFigure(El(e))->GetRect(); }
};

// RightEdgeBelow looks at the closings under the given one and leaves that one out. Below c1 the
// right edges are 200 and 230, so the result is 230; the open branch at 150 is passed over. Below
// c3 there is nothing, which gives INT_MIN, a value that loses every maximum.
TEST(LadHelpers, ClosingStackGetsOneRightEdgeAndStacksBottomUp) {
  Build b;
  FakeElement* c1 = b.Add(zemKOPCloseElement, CRect(200, 0, 220, 100));
  FakeElement* c2 = b.Add(zemKOPCloseElement, CRect(180, 150, 200, 250));
  FakeElement* open = b.Add(zemKOPOpenBranchElement, CRect(100, 300, 150, 370));
  FakeElement* c3 = b.Add(zemKOPCloseElement, CRect(210, 400, 230, 500));
  Link(c1, c2);
  Link(c2, open);
  Link(open, c3);
  Kop kop(nullptr);
  kop.SetCreationInfo(&b.info);
  EXPECT_EQ(kop.RightEdgeBelow(El(c1)), 230);
  EXPECT_EQ(kop.RightEdgeBelow(El(c3)), INT_MIN);

  // Aligning widens the stack to the common right edge of 230 and pulls c2 down to the top of c3
  // at 400. The closing it starts from gets the new edge but keeps its bottom at 100, which is why
  // StretchClosing is needed for it afterwards.
  kop.AlignBranchEnds(El(c1));
  EXPECT_EQ(b.Rect(c3), CRect(210, 400, 230, 500));
  EXPECT_EQ(b.Rect(c2), CRect(180, 150, 230, 400));
  EXPECT_EQ(b.Rect(open), CRect(100, 300, 150, 370));  // not a closing: untouched
  EXPECT_EQ(b.Rect(c1), CRect(200, 0, 230, 100));      // height kept

  kop.StretchClosing(El(c1));  // down to the closing below
  EXPECT_EQ(b.Rect(c1), CRect(200, 0, 230, 150));
  kop.StretchClosing(El(c2));  // passes over the open branch
  EXPECT_EQ(b.Rect(c2), CRect(180, 150, 230, 400));
  kop.StretchClosing(El(c3));  // nothing below
  EXPECT_EQ(b.Rect(c3), CRect(210, 400, 230, 500));
}

// The range ends at c2, which is reached through c1's vertical links and not along the row. The
// walk must therefore recognise c1's stack as the end. Going on to d1 would show up as d2 widened
// to 320 and d1 stretched to 60.
TEST(LadHelpers, RealignClosingsStopsAtTheStackOfTheLevelEnd) {
  Build b;
  FakeElement* opening = b.Add(zemKOPOpenElement, CRect(20, 0, 40, 200));
  FakeElement* contact = b.Add(zemKOPContactElement, CRect(40, 0, 120, 100));
  FakeElement* c1 = b.Add(zemKOPCloseElement, CRect(120, 0, 140, 60));
  FakeElement* c2 = b.Add(zemKOPCloseElement, CRect(100, 100, 110, 200));
  FakeElement* d1 = b.Add(zemKOPCloseElement, CRect(300, 0, 320, 50));
  FakeElement* d2 = b.Add(zemKOPCloseElement, CRect(300, 60, 310, 100));
  Chain(opening, contact);
  Chain(contact, c1);
  Chain(c1, d1);
  Link(c1, c2);
  Link(d1, d2);
  Kop kop(nullptr);
  kop.SetCreationInfo(&b.info);
  // Within the stack the larger right edge, 140, wins over c2's 110, and c1 is stretched from 60
  // down to c2's top at 100.
  kop.RealignClosings(El(opening), El(c2));  // the end's stack is c1's
  EXPECT_EQ(b.Rect(c2), CRect(100, 100, 140, 200));
  EXPECT_EQ(b.Rect(c1), CRect(120, 0, 140, 100));
  EXPECT_EQ(b.Rect(d1), CRect(300, 0, 320, 50));
  EXPECT_EQ(b.Rect(d2), CRect(300, 60, 310, 100));
}

TEST(LadHelpers, ColumnsRasterCutsAndAdvance) {
  Build b;
  FakeElement* start = b.Add(zemKOPStartElement, CRect(20, 20, 40, 120));
  FakeElement* end = b.Add(zemTargetElement, CRect(500, 20, 580, 120));
  Kop kop(nullptr);
  kop.SetCreationInfo(&b.info);  // no tools: a column is 80
  struct Round {
    int d, up;
  };
  // Zero stays zero and an exact multiple is not rounded further; 81 is the first distance that
  // needs a second column.
  for (const Round& r : {Round{0, 0}, Round{1, 80}, Round{80, 80}, Round{81, 160}})
    EXPECT_EQ(kop.RoundUpToColumns(r.d), r.up) << r.d;
  // The first cut lies 5 past the start's right edge of 40, and the rest follow at 80 each. After
  // 445 the next would be 525, beyond the end's left edge of 500.
  kop.AddRasterCuts(El(start), El(end));
  EXPECT_EQ(b.g.VerticalCuts(), (std::vector<int>{45, 125, 205, 285, 365, 445}));

  CPoint pos(600, 20);
  // The position moves right by the figure's width, 600 + 80, and keeps its y, ready for the next
  // figure in the row.
  kop.AddAndAdvance(std::make_unique<TestFigure>(nullptr, nullptr, CRect(600, 20, 680, 120)), pos);
  EXPECT_EQ(pos, CPoint(680, 20));

  // with tools, a column is the operand line width + 80
  CRecordingDC dc;
  CDrawTools tools;
  CDrawSettings s;
  s.font.lfFaceName = "DejaVu Sans Mono";
  s.font.lfHeight = -30;
  tools.Update(s, dc);
  b.info.tools = &tools;
  // The expected column is computed from the tools themselves, so the check does not depend on the
  // metrics of the font.
  const int column = tools.GetOperandLineWidth() + 80;
  EXPECT_EQ(kop.RoundUpToColumns(column + 1), 2 * column);
}

// The single cut at 90 is 10 above k0's bottom of 100. The opening's 300 and the closing's 400 are
// larger but do not move it, and the contact at 900 lies past the end of the branch.
TEST(LadHelpers, LevelCutsUnderTheLowestFigureOfEachDepth) {
  Build b;
  FakeElement* op0 = b.Add(zemKOPOpenElement, CRect(0, 0, 20, 300));
  FakeElement* k0 = b.Add(zemKOPContactElement, CRect(20, 0, 100, 100));
  FakeElement* end0 = b.Add(zemKOPCloseElement, CRect(100, 0, 120, 400));  // closings do not count
  FakeElement* beyond = b.Add(zemKOPContactElement, CRect(120, 0, 200, 900));
  FakeElement* op1 = b.Add(zemKOPOpenElement, CRect(0, 0, 20, 10));
  FakeElement* k1 = b.Add(zemKOPContactElement, CRect(20, 0, 100, 5));
  Chain(op0, k0);
  Chain(k0, end0);
  Chain(end0, beyond);
  Chain(op1, k1);
  Kop kop(nullptr);
  kop.SetCreationInfo(&b.info);
  kop.AddBranchInfo(1, El(op0), El(end0), true, 0);
  kop.AddBranchInfo(2, El(op1), nullptr, false, 1);
  kop.SetLargestDepth(2);
  kop.AddLevelCuts();
  EXPECT_EQ(b.g.HorizontalCuts(), std::vector<int>{90});  // depth 1 reaches 5 only

  // A record is found by the identity of the opening element, whichever of its interfaces is
  // passed. An element inside a branch, such as k0, has no record of its own.
  ASSERT_NE(kop.BranchInfoOf(static_cast<IKopNavigator*>(op1)), nullptr);
  EXPECT_EQ(kop.BranchInfoOf(El(op1))->group, 2);
  EXPECT_EQ(kop.BranchInfoOf(El(k0)), nullptr);
  kop.ClearBranchInfos();
  EXPECT_TRUE(kop.BranchInfos().empty());
}

// The closings point down at each other and c1 is its own right neighbour. A walk that relied on
// reaching a null link would not return, so coming back at all is the main result here.
TEST(LadHelpers, CyclicLinksEndTheWalks) {
  Build b;
  FakeElement* c1 = b.Add(zemKOPCloseElement, CRect(0, 0, 20, 100));
  FakeElement* c2 = b.Add(zemKOPCloseElement, CRect(0, 100, 20, 200));
  c1->down_ = c2;
  c2->down_ = c1;
  c1->right_ = c1;
  Kop kop(nullptr);
  kop.SetCreationInfo(&b.info);
  EXPECT_EQ(kop.RightEdgeBelow(El(c1)), 20);
  kop.RealignClosings(El(c1), El(c2));
  SUCCEED();
}

// This factory was given no creation info, so there is no graphic to work on, and the helper
// throws before it can return an edge.
TEST(LadHelpers, OutsideABuildTheHelpersRefuse) {
  Kop kop(nullptr);
  EXPECT_THROW(kop.RightEdgeBelow(nullptr), std::logic_error);
}

TEST(FupHelpers, RowCutsInTheGapsAndColumnCutsAtInputs) {
  Build b;
  Fup fup(nullptr);
  fup.SetCreationInfo(&b.info);  // no tools: a comparator title counts 3 high
  // The operands are added out of order and two of them overlap, so the rows have to come from
  // positions and not from the order of adding.
  for (CRect rc : {CRect(0, 30, 40, 40), CRect(0, 0, 40, 10), CRect(0, 5, 40, 15)})
    fup.AddFigure(std::make_unique<TestFigure>(nullptr, nullptr, rc, FigureRole::operand));
  fup.AddFigure(std::make_unique<TestFigure>(nullptr, nullptr, CRect(50, 50, 150, 200), FigureRole::fupCompare));
  fup.AddFigure(std::make_unique<TestFigure>(nullptr, nullptr, CRect(0, 100, 10, 400)));  // not counted
  for (CRect rc : {CRect(0, 0, 20, 10), CRect(100, 0, 160, 10), CRect(120, 0, 160, 10)})
    fup.AddFigure(std::make_unique<TestFigure>(nullptr, nullptr, rc, FigureRole::fupInputConnection));
  // The occupied rows are 0 to 15 (two overlapping operands), 30 to 40, and the comparator's title
  // from 50 to 53. The gap from 15 to 30 is cut at its middle, 22 after integer division, and the
  // gap from 40 to 50 at 45.
  fup.AddRowCuts();
  fup.AddColumnCuts();
  EXPECT_EQ(b.g.HorizontalCuts(), (std::vector<int>{22, 45}));
  // The connection from 0 to 20 yields no cut; the three cuts lie within the span of the
  // connections from 100 to 160.
  EXPECT_EQ(b.g.VerticalCuts(), (std::vector<int>{110, 130, 140}));
}

}  // namespace graphic_factory_test
