/*
 * Checks rectangle, point and size arithmetic through two interfaces: the CRect, CPoint and CSize
 * members and operators, and the free functions on plain RECT records. Tables of cases run through
 * both, so the two must agree on results and on what is left in the destination. The tests fix the
 * conventions that callers rely on: right and bottom edges lie outside, empty operands are ignored
 * by a union, and extreme coordinates wrap.
 */
#include "platform/base/geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

// The printers stand outside the unnamed namespace because GoogleTest finds PrintTo by
// argument-dependent lookup, in the namespace of the printed type.
void PrintTo(const CRect& r, std::ostream* os) {
  *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
void PrintTo(const CPoint& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }
void PrintTo(const CSize& s, std::ostream* os) { *os << "[" << s.cx << "," << s.cy << "]"; }

namespace {

// The expected rectangle is compared for FALSE results too, where it is all zeros.
struct TwoRectCase {
  const char* name;
  RECT a, b;
  BOOL expectResult;
  RECT expect;
};

TEST(Geometry, IntersectRect) {
  // The result takes the larger left and top and the smaller right and bottom. In the last case
  // that gives max(-10,-5) = -5, max(-10,-20) = -10, min(0,5) = 0 and min(0,-5) = -5. Rectangles
  // that only touch at 10 leave no width or height, so they do not intersect.
  const TwoRectCase cases[] = {
      {"overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}},
      {"contained", {0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {2, 3, 4, 5}},
      {"touching right edge", {0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {}},
      {"touching bottom edge", {0, 0, 10, 10}, {0, 10, 10, 20}, FALSE, {}},
      {"one pixel overlap", {0, 0, 10, 10}, {9, 9, 20, 20}, TRUE, {9, 9, 10, 10}},
      {"apart", {0, 0, 10, 10}, {20, 20, 30, 30}, FALSE, {}},
      {"empty operand inside", {0, 0, 10, 10}, {3, 3, 3, 8}, FALSE, {}},
      {"inverted operand", {0, 0, 10, 10}, {8, 8, 2, 2}, FALSE, {}},
      {"negative coordinates", {-10, -10, 0, 0}, {-5, -20, 5, -5}, TRUE, {-5, -10, 0, -5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool swapped : {false, true}) {
      // Starts from a non-empty rectangle, so a call that returns FALSE without clearing its
      // destination is noticed.
      CRect r(99, 99, 100, 100);
      const BOOL ok = swapped ? r.IntersectRect(&c.b, &c.a) : r.IntersectRect(&c.a, &c.b);
      EXPECT_EQ(ok, c.expectResult);
      EXPECT_EQ(r, CRect(c.expect));
      RECT plain{1, 2, 3, 4};
      EXPECT_EQ(::IntersectRect(&plain, &c.a, &c.b), c.expectResult);
      EXPECT_TRUE(::EqualRect(&plain, &c.expect));
      EXPECT_EQ(CRect(c.a) & c.b, CRect(c.expect));
    }
  }
}

TEST(Geometry, UnionRect) {
  // An empty operand must not stretch the result: the one at x = -100 has no width, so the union
  // keeps left = 5 instead of -100. An inverted rectangle counts as empty too.
  const TwoRectCase cases[] = {
      {"overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {0, 0, 15, 15}},
      {"apart", {0, 0, 1, 1}, {20, 30, 40, 50}, TRUE, {0, 0, 40, 50}},
      {"first empty ignored", {-100, -100, -100, 50}, {5, 5, 15, 15}, TRUE, {5, 5, 15, 15}},
      {"second empty ignored", {5, 5, 15, 15}, {100, 100, 200, 100}, TRUE, {5, 5, 15, 15}},
      {"inverted ignored", {5, 5, 15, 15}, {100, 100, 50, 50}, TRUE, {5, 5, 15, 15}},
      {"both empty", {1, 1, 1, 5}, {7, 7, 9, 7}, FALSE, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool swapped : {false, true}) {
      CRect r(99, 99, 100, 100);
      const BOOL ok = swapped ? r.UnionRect(&c.b, &c.a) : r.UnionRect(&c.a, &c.b);
      EXPECT_EQ(ok, c.expectResult);
      EXPECT_EQ(r, CRect(c.expect));
      RECT plain{1, 2, 3, 4};
      EXPECT_EQ(::UnionRect(&plain, &c.a, &c.b), c.expectResult);
      EXPECT_TRUE(::EqualRect(&plain, &c.expect));
      EXPECT_EQ(CRect(c.a) | c.b, CRect(c.expect));
    }
  }
}

TEST(Geometry, PtInRectExcludesRightAndBottomEdges) {
  // Left and top belong to the rectangle, right and bottom do not: x runs from 10 to 29 and y from
  // 20 to 39.
  const CRect r(10, 20, 30, 40);
  struct {
    POINT pt;
    BOOL inside;
  } const cases[] = {
      {{10, 20}, TRUE},  {{29, 39}, TRUE},  {{30, 20}, FALSE}, {{10, 40}, FALSE},
      {{9, 25}, FALSE},  {{15, 19}, FALSE}, {{29, 40}, FALSE}, {{30, 39}, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pt.x << "," << c.pt.y);
    EXPECT_EQ(r.PtInRect(c.pt), c.inside);
    EXPECT_EQ(::PtInRect(&r, c.pt), c.inside);
  }
  // Without width there is no point inside, not even its own top-left corner.
  EXPECT_FALSE(CRect(5, 5, 5, 10).PtInRect(CPoint(5, 5)));
}

TEST(Geometry, NormalizeRect) {
  // Each axis is put in order on its own: the second case swaps only top and bottom, the third
  // only left and right.
  const struct {
    RECT in, out;
  } cases[] = {
      {{10, 20, 0, 5}, {0, 5, 10, 20}},
      {{0, 20, 10, 5}, {0, 5, 10, 20}},
      {{10, 5, 0, 20}, {0, 5, 10, 20}},
      {{0, 5, 10, 20}, {0, 5, 10, 20}},
  };
  for (const auto& c : cases) {
    CRect r(c.in);
    r.NormalizeRect();
    EXPECT_EQ(r, CRect(c.out));
    EXPECT_EQ(r.Width(), 10);
    EXPECT_EQ(r.Height(), 15);
  }
}

TEST(Geometry, MeasuresAndStates) {
  const CRect r(CPoint(10, 20), CSize(30, 41));
  EXPECT_EQ(r, CRect(10, 20, 40, 61));
  EXPECT_EQ(r.Size(), CSize(30, 41));
  EXPECT_EQ(r.TopLeft(), CPoint(10, 20));
  EXPECT_EQ(r.BottomRight(), CPoint(40, 61));
  // Halves are cut off: (20 + 61) / 2 gives 40.
  EXPECT_EQ(r.CenterPoint(), CPoint(25, 40));
  EXPECT_EQ(CRect(CPoint(1, 2), CPoint(3, 4)), CRect(1, 2, 3, 4));
  // Division goes toward zero, so -3 / 2 is -1; an arithmetic right shift would give -2.
  EXPECT_EQ(CRect(-3, -3, 0, 0).CenterPoint(), CPoint(-1, -1));

  // A rectangle is empty when its width or height is zero or negative, but null only when all four
  // coordinates are 0.
  const struct {
    RECT r;
    BOOL empty, null;
  } states[] = {
      {{0, 0, 0, 0}, TRUE, TRUE},     {{1, 1, 1, 5}, TRUE, FALSE},
      {{1, 5, 9, 5}, TRUE, FALSE},    {{5, 5, 1, 9}, TRUE, FALSE},
      {{0, 0, 1, 1}, FALSE, FALSE},   {{-5, -5, -4, -4}, FALSE, FALSE},
  };
  for (const auto& s : states) {
    EXPECT_EQ(CRect(s.r).IsRectEmpty(), s.empty);
    EXPECT_EQ(::IsRectEmpty(&s.r), s.empty);
    EXPECT_EQ(CRect(s.r).IsRectNull(), s.null);
  }

  CRect e(1, 2, 3, 4);
  e.SetRectEmpty();
  EXPECT_TRUE(e.IsRectNull());
  e.SetRect(CPoint(1, 2), CPoint(3, 4));
  EXPECT_TRUE(e.EqualRect(CRect(1, 2, 3, 4)));
  e.CopyRect(CRect(5, 6, 7, 8));
  EXPECT_EQ(e, CRect(5, 6, 7, 8));
  EXPECT_NE(e, CRect(5, 6, 7, 9));
}

TEST(Geometry, InflateDeflateOffset) {
  CRect r(10, 10, 20, 20);
  // Every edge moves outward, so the width grows by twice the amount, from 10 to 14.
  r.InflateRect(2, 3);
  EXPECT_EQ(r, CRect(8, 7, 22, 23));
  r.DeflateRect(CSize(2, 3));
  EXPECT_EQ(r, CRect(10, 10, 20, 20));
  // With four values each edge has its own distance, in the order left, top, right, bottom, and
  // positive still means outward.
  r.InflateRect(1, 2, 3, 4);
  EXPECT_EQ(r, CRect(9, 8, 23, 24));
  const RECT by{1, 2, 3, 4};
  r.DeflateRect(&by);
  EXPECT_EQ(r, CRect(10, 10, 20, 20));
  // A rectangle operand grows or shrinks r edge by edge, whereas the point and size operands used
  // below move it.
  EXPECT_EQ(r + &by, CRect(9, 8, 23, 24));
  EXPECT_EQ(r - &by, CRect(11, 12, 17, 16));

  r.OffsetRect(CPoint(5, -5));
  EXPECT_EQ(r, CRect(15, 5, 25, 15));
  EXPECT_EQ(r - CSize(5, -5), CRect(10, 10, 20, 20));
  EXPECT_EQ(r + CPoint(1, 1), CRect(16, 6, 26, 16));
  r -= CPoint(15, 5);
  EXPECT_EQ(r, CRect(0, 0, 10, 10));
  r += CSize(1, 2);
  EXPECT_EQ(r, CRect(1, 2, 11, 12));

  RECT plain{0, 0, 4, 4};
  ASSERT_TRUE(::OffsetRect(&plain, 1, 2));
  ASSERT_TRUE(::InflateRect(&plain, 1, 1));
  EXPECT_TRUE(::EqualRect(&plain, CRect(0, 1, 6, 7)));
  // A null destination is reported as FALSE.
  EXPECT_FALSE(::OffsetRect(nullptr, 1, 1));
  EXPECT_FALSE(::IntersectRect(nullptr, &plain, &plain));
}

TEST(Geometry, PointAndSizeArithmetic) {
  CPoint p(3, 4);
  EXPECT_EQ(p + CSize(1, 1), CPoint(4, 5));
  // The difference of two points is a size, while a point plus or minus a size stays a point.
  EXPECT_EQ(p - CPoint(1, 1), CSize(2, 3));
  EXPECT_EQ(-p, CPoint(-3, -4));
  p += CPoint(1, 1);
  p -= CSize(2, 2);
  EXPECT_EQ(p, CPoint(2, 3));
  EXPECT_EQ(p + CRect(0, 0, 1, 1), CRect(2, 3, 3, 4));
  EXPECT_EQ(CSize(5, 6) - CSize(1, 1), CSize(4, 5));
  EXPECT_EQ(CSize(1, 1) + CPoint(2, 2), CPoint(3, 3));
}

TEST(Geometry, ExtremeCoordinatesWrapInsteadOfOverflowing) {
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  const CRect r(kMin, kMin, kMax, kMax);
  // The true width is 2^32 - 1, which wraps to -1 in 32 bits.
  EXPECT_EQ(r.Width(), -1);
  // The sum of the edges is -1, and halving it toward zero gives 0.
  EXPECT_EQ(r.CenterPoint(), CPoint(0, 0));
  CRect moved = r;
  moved.OffsetRect(1, 1);
  EXPECT_EQ(moved.right, kMin);
  // The smallest int has no positive counterpart, so negating it wraps back to itself.
  EXPECT_EQ(-CPoint(kMin, 0), CPoint(kMin, 0));
}

TEST(Geometry, ConvertsToRecordPointers) {
  CRect r(1, 2, 3, 4);
  // The pointer refers to r itself and not to a copy, so writing right = 9 makes the width 9 - 1 =
  // 8.
  LPRECT p = r;
  p->right = 9;
  EXPECT_EQ(r.Width(), 8);
  const CRect& cr = r;
  LPCRECT cp = cr;
  EXPECT_EQ(cp, static_cast<const RECT*>(&r));
}

}  // namespace
