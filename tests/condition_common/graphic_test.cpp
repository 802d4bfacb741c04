// The figure list of a condition drawing: bounds, origin, hit tests, lookup
// by element, neighbours and cuts.
#include <gtest/gtest.h>

#include "tests/condition_common/common_test_support.h"

namespace graphic_test {

using namespace pel;
using namespace pel::test;

// Checks how a drawing's figure list answers questions about geometry and identity after figures
// and cuts have been put into it. Figures are handed over by Add, which returns a plain pointer
// that the tests keep for comparison while the graphic owns the object. The order of adding
// matters: it decides which connection line counts, which figure a hit or a lookup returns, and
// where an attached child appears. Cuts are kept apart from the figures, so they move with the
// origin but survive clearing. The bounds cases are table rows, and the other tests build their
// own graphic.
struct FigureRow {
  CRect rc;
  int connY;
};

struct BoundsCase {
  const char* name;
  std::vector<FigureRow> figures;
  CRect bounds;
  CSize size;
  int connDist;
};

class GraphicBounds : public ::testing::TestWithParam<BoundsCase> {};

// The bounds are the union of the figures enlarged by 20 on each side, and the connection distance
// is measured from the top of those bounds, not from the figure.
TEST_P(GraphicBounds, UnionEnlargedAndConnectionOfTheLastFigureThatHasOne) {
  const BoundsCase& c = GetParam();
  CGraphic g(CElementAccess3::Instance());
  for (const FigureRow& f : c.figures)
    g.Add(std::make_unique<TestFigure>(nullptr, nullptr, f.rc, FigureRole::other, f.connY));
  EXPECT_EQ(g.GetBounds(), c.bounds);
  EXPECT_EQ(g.GetSize(), c.size);
  EXPECT_EQ(g.GetConnectionDistY(), c.connDist);
}

// In "one" the line at 115 lies 85 below the enlarged top of 30. In "several" the union is (-10,
// 5, 300, 200), so the top becomes -15 and the line at 140 gives 155. Without figures an empty
// rectangle at the origin is enlarged, which leaves 40 by 40.
INSTANTIATE_TEST_SUITE_P(
    Cases, GraphicBounds,
    ::testing::Values(
        BoundsCase{"empty", {}, CRect(-20, -20, 20, 20), CSize(40, 40), 0},
        BoundsCase{"one", {{CRect(100, 50, 180, 150), 115}}, CRect(80, 30, 200, 170), CSize(120, 140), 85},
        // the last figure with a connection line wins; a later 0 does not reset it
        BoundsCase{"several",
                   {{CRect(20, 20, 120, 120), 85}, {CRect(120, 60, 300, 200), 140}, {CRect(-10, 5, 0, 10), 0}},
                   CRect(-30, -15, 320, 220), CSize(350, 235), 155},
        BoundsCase{"no connection line", {{CRect(0, 0, 10, 10), 0}}, CRect(-20, -20, 30, 30), CSize(50, 50), 0}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so "no
      // connection line" becomes "no_connection_line".
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// The cuts are stored in the same coordinates as the figures, so they have to take the same shift:
// 185 - 80 gives 105 and 140 - 30 gives 110.
TEST(GraphicOrigin, MovesFiguresConnectionAndCutsButNotAgainWhenInPlace) {
  CGraphic g(CElementAccess3::Instance());
  CGraphicObj* a = g.Add(std::make_unique<TestFigure>(nullptr, nullptr, CRect(100, 50, 180, 150), FigureRole::other, 115));
  CGraphicObj* b = g.Add(std::make_unique<TestFigure>(nullptr, nullptr, CRect(180, 80, 200, 100)));
  g.AddVerticalCut(185);
  g.AddHorizontalCut(140);
  g.MoveOrigin(0, 0);  // union starts at (20, 20) afterwards: dx -80, dy -30
  EXPECT_EQ(a->GetRect(), CRect(20, 20, 100, 120));
  EXPECT_EQ(b->GetRect(), CRect(100, 50, 120, 70));
  EXPECT_EQ(g.GetBounds(), CRect(0, 0, 140, 140));
  EXPECT_EQ(g.GetConnectionDistY(), 85 + 0);  // 85 - 20 + 20
  EXPECT_EQ(g.VerticalCuts(), std::vector<int>{105});
  EXPECT_EQ(g.HorizontalCuts(), std::vector<int>{110});
  // The bounds already start at (0, 0), so the shift is zero. A shift that was remembered and
  // applied again would take the cut from 105 to 25.
  g.MoveOrigin(0, 0);
  EXPECT_EQ(a->GetRect(), CRect(20, 20, 100, 120));
  EXPECT_EQ(g.VerticalCuts(), std::vector<int>{105});
}

// With false the figures come back to the caller as owning pointers; with true the returned list
// is empty. In both cases the graphic is left without figures, and the bounds fall back to those
// of an empty drawing.
TEST(GraphicClear, EmptiesFiguresAndBoundsKeepsCutsAndHandsFiguresBack) {
  CGraphic g(CElementAccess3::Instance());
  g.Add(std::make_unique<TestFigure>(nullptr, nullptr, CRect(0, 0, 10, 10)));
  g.AddVerticalCut(5);
  auto kept = g.Clear(false);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(g.Figures().empty());
  EXPECT_EQ(g.GetBounds(), CRect(-20, -20, 20, 20));
  EXPECT_EQ(g.VerticalCuts(), std::vector<int>{5});
  // The returned figure can be added again, because ownership went out with Clear and comes back
  // with the move.
  g.Add(std::move(kept.front()));
  EXPECT_TRUE(g.Clear(true).empty());
}

// FigureAt prefers the figure added last and HitTest the one added first. At (60, 60) box and
// contact overlap, so the two calls differ. At (20, 20) the box was also added first, yet HitTest
// returns the operand, because an operand takes precedence over the figure it is written on.
TEST(GraphicHits, FigureAtTakesTheLastHitTestTakesTheFirstUnlessAnOperand) {
  Elements els;
  CGraphic g(CElementAccess3::Instance());
  CGraphicObj* box = g.Add(std::make_unique<TestFigure>(El(els.Make(zemFunctionElement)), nullptr, CRect(0, 0, 100, 100)));
  CGraphicObj* contact = g.Add(std::make_unique<TestFigure>(El(els.Make(zemKOPContactElement)), nullptr, CRect(50, 50, 150, 150)));
  CGraphicObj* operand = g.Add(std::make_unique<TestOperand>(El(els.Make(zemOperandElement)), nullptr, CRect(10, 10, 40, 30)));
  struct Case {
    CPoint pt;
    CGraphicObj* at;
    CGraphicObj* hit;
  };
  for (const Case& c : {Case{CPoint(60, 60), contact, box}, Case{CPoint(20, 20), operand, operand},
                        Case{CPoint(120, 120), contact, contact}, Case{CPoint(200, 5), nullptr, nullptr},
                        // the right and bottom edges lie outside
                        Case{CPoint(150, 150), nullptr, nullptr}}) {
    EXPECT_EQ(g.FigureAt(c.pt), c.at) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(g.HitTest(c.pt), c.hit) << c.pt.x << "," << c.pt.y;
  }
}

// Three figures share one element. The join line is first in the list but is passed over, and of
// the other two the earlier one is returned, so the order of adding decides.
TEST(GraphicLookup, FindsTheFirstFigureOfAnElementByIdentityPassingJoinLines) {
  Elements els;
  FakeElement* e = els.Make(zemKOPContactElement);
  FakeElement* other = els.Make(zemKOPContactElement);
  CGraphic g(CElementAccess3::Instance());
  g.Add(std::make_unique<TestFigure>(El(e), nullptr, CRect(0, 0, 5, 5), FigureRole::ladJoinLine));
  CGraphicObj* first = g.Add(std::make_unique<TestFigure>(El(e), nullptr, CRect(0, 0, 10, 10)));
  g.Add(std::make_unique<TestFigure>(El(e), nullptr, CRect(0, 0, 20, 20)));
  EXPECT_EQ(g.FindFigure(El(e)), first);
  // any interface of the element finds it
  EXPECT_EQ(g.FigureOf(static_cast<IKopNavigator*>(e)), first);
  EXPECT_EQ(g.FindFigure(El(other)), nullptr);
  // A null element has no figure; the lookup answers null, so callers can pass on a missing
  // neighbour.
  EXPECT_EQ(g.FigureOf(nullptr), nullptr);
}

// The operand at 140 to 160 lies nearer to both contacts than they do to each other, so a search
// by distance alone would return it. The one at 310 would likewise turn up as the neighbour below
// the lowest contact.
TEST(GraphicNeighbours, AboveAndBelowPassOverOperandsAndStopAtTheEdge) {
  Elements els;
  CGraphic g(CElementAccess3::Instance());
  CGraphicObj* top = g.Add(std::make_unique<TestFigure>(El(els.Make(zemKOPContactElement)), nullptr, CRect(0, 0, 100, 100)));
  CGraphicObj* middle = g.Add(std::make_unique<TestFigure>(El(els.Make(zemKOPContactElement)), nullptr, CRect(0, 200, 100, 300)));
  // an operand text between them and one below the lowest figure
  g.Add(std::make_unique<TestOperand>(El(els.Make(zemOperandElement)), nullptr, CRect(30, 140, 70, 160)));
  g.Add(std::make_unique<TestOperand>(El(els.Make(zemOperandElement)), nullptr, CRect(30, 310, 70, 315)));
  EXPECT_EQ(g.FigureAbove(middle), top);
  EXPECT_EQ(g.FigureBelow(top), middle);
  EXPECT_EQ(g.FigureAbove(top), nullptr);
  EXPECT_EQ(g.FigureBelow(middle), nullptr);
  EXPECT_EQ(g.FigureAbove(nullptr), nullptr);
}

// The result is the largest cut not beyond the given distance, and 0 when there is none. For 500
// the vertical candidates are 105 and 305, so 305 is returned; a cut exactly at 105 counts for
// 105. The cuts are added out of order to show that the order does not matter.
TEST(GraphicCuts, NearestCutAtOrBeforeADistanceFromTheEdge) {
  CGraphic g(CElementAccess3::Instance());
  g.Add(std::make_unique<TestFigure>(nullptr, nullptr, CRect(20, 20, 1020, 520)));  // bounds (0, 0, 1040, 540)
  for (int x : {305, 105, 705}) g.AddVerticalCut(x);
  g.AddHorizontalCut(250);
  struct Case {
    int n, vertical, horizontal;
  };
  for (const Case& c : {Case{50, 0, 0}, Case{105, 105, 0}, Case{500, 305, 250}, Case{5000, 705, 250}}) {
    EXPECT_EQ(g.VerticalCutNear(c.n), c.vertical) << c.n;
    EXPECT_EQ(g.HorizontalCutNear(c.n), c.horizontal) << c.n;
  }
}

// Adding the parent also lists its child, directly behind it and before figures added later, which
// makes three entries from two calls.
TEST(GraphicChild, AttachedChildFollowsItsFigureInTheListAndOnMoveToOnly) {
  CGraphic g(CElementAccess3::Instance());
  auto parent = std::make_unique<TestFigure>(nullptr, nullptr, CRect(0, 0, 50, 50));
  auto child = std::make_unique<TestFigure>(nullptr, nullptr, CRect(5, 5, 10, 10));
  // Taken before the child is moved into its parent, since the unique_ptr is empty afterwards
  // while the object stays at the same address.
  CGraphicObj* childPtr = child.get();
  parent->Attach(std::move(child));
  CGraphicObj* p = g.Add(std::move(parent));
  g.Add(std::make_unique<TestFigure>(nullptr, nullptr, CRect(0, 0, 1, 1)));
  ASSERT_EQ(g.Figures().size(), 3u);
  EXPECT_EQ(g.Figures()[1].get(), childPtr);
  // The child is put at the same top left corner as its parent, so its former distance of (5, 5)
  // is lost; its own size stays. Offset, in contrast, shifts the parent alone.
  p->MoveTo(100, 200);
  EXPECT_EQ(childPtr->GetRect(), CRect(100, 200, 105, 205));
  p->Offset(10, 10, true);
  EXPECT_EQ(childPtr->GetRect(), CRect(100, 200, 105, 205));
  EXPECT_EQ(p->GetRect(), CRect(110, 210, 160, 260));
}

// SetSize and SetBottomRight both leave the top left corner in place: from (10, 20) a size of 80
// by 100 ends at (90, 120).
TEST(GraphicFigure, SizeBottomRightAndLadRail) {
  TestFigure f(nullptr, nullptr, CRect(10, 20, 10, 20));
  f.SetSize(80, 100);
  EXPECT_EQ(f.GetRect(), CRect(10, 20, 90, 120));
  f.SetBottomRight(50, 70);
  EXPECT_EQ(f.GetRect(), CRect(10, 20, 50, 70));
  f.SetSize(80, 100);
  EXPECT_EQ(f.GetRailY(), 85);
  // The rail lies 65 below the top, at 20 + 65 = 85. Bringing it to 200 shifts the whole figure
  // down by 115, from 20 to 135, without changing its height.
  f.MoveRailTo(200);
  EXPECT_EQ(f.GetRect(), CRect(10, 135, 90, 235));
}

}  // namespace graphic_test
