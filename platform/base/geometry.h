// Point, size and rectangle classes over the plain POINT/SIZE/RECT records.
//
// Rectangles are half-open: a point (x, y) lies inside when
// left <= x < right and top <= y < bottom. A rectangle whose width or height
// is zero or negative is empty; empty rectangles are ignored by unions and
// intersect nothing. Coordinates are 32-bit; arithmetic wraps instead of
// overflowing.
#pragma once

#include "platform/base/types.h"

class CSize;
class CRect;

// ---- plain-record helpers with the classic C names --------------------------
// Each returns FALSE when a required pointer is null.

BOOL SetRect(LPRECT rc, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rc);
BOOL CopyRect(LPRECT dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rc);                  // TRUE for null too
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rc, POINT pt);
BOOL OffsetRect(LPRECT rc, int dx, int dy);
BOOL InflateRect(LPRECT rc, int dx, int dy);
// Overlap of a and b. When they do not overlap (or either is empty) dst
// becomes all zero and the result is FALSE.
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
// Smallest rectangle holding a and b; an empty operand is ignored. When both
// are empty dst becomes all zero and the result is FALSE.
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);

// ---- CPoint -----------------------------------------------------------------

class CPoint : public POINT {
 public:
  constexpr CPoint() = default;
  constexpr CPoint(int x_, int y_) : POINT{x_, y_} {}
  constexpr CPoint(const POINT& pt) : POINT(pt) {}
  constexpr explicit CPoint(const SIZE& sz) : POINT{sz.cx, sz.cy} {}

  void SetPoint(int x_, int y_) {
    x = x_;
    y = y_;
  }
  void Offset(int dx, int dy);
  void Offset(const POINT& pt) { Offset(pt.x, pt.y); }
  void Offset(const SIZE& sz) { Offset(sz.cx, sz.cy); }

  bool operator==(const POINT& pt) const { return x == pt.x && y == pt.y; }
  bool operator!=(const POINT& pt) const { return !(*this == pt); }

  CPoint& operator+=(const SIZE& sz);
  CPoint& operator-=(const SIZE& sz);
  CPoint& operator+=(const POINT& pt);
  CPoint& operator-=(const POINT& pt);

  CPoint operator+(const SIZE& sz) const;
  CPoint operator-(const SIZE& sz) const;
  CPoint operator+(const POINT& pt) const;
  CSize operator-(const POINT& pt) const;  // distance between two points
  CPoint operator-() const;
  CRect operator+(const RECT& rc) const;   // rc moved by this point
  CRect operator-(const RECT& rc) const;   // rc moved by minus this point
};

// ---- CSize ------------------------------------------------------------------

class CSize : public SIZE {
 public:
  constexpr CSize() = default;
  constexpr CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
  constexpr CSize(const SIZE& sz) : SIZE(sz) {}
  constexpr explicit CSize(const POINT& pt) : SIZE{pt.x, pt.y} {}

  void SetSize(int cx_, int cy_) {
    cx = cx_;
    cy = cy_;
  }

  bool operator==(const SIZE& sz) const { return cx == sz.cx && cy == sz.cy; }
  bool operator!=(const SIZE& sz) const { return !(*this == sz); }

  CSize& operator+=(const SIZE& sz);
  CSize& operator-=(const SIZE& sz);

  CSize operator+(const SIZE& sz) const;
  CSize operator-(const SIZE& sz) const;
  CSize operator-() const;
  CPoint operator+(const POINT& pt) const;
  CPoint operator-(const POINT& pt) const;
  CRect operator+(const RECT& rc) const;
  CRect operator-(const RECT& rc) const;
};

// ---- CRect ------------------------------------------------------------------

class CRect : public RECT {
 public:
  constexpr CRect() = default;
  constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  constexpr CRect(const RECT& rc) : RECT(rc) {}
  explicit CRect(const RECT* rc);                // null gives the zero rectangle
  CRect(const POINT& topLeft, const SIZE& size);
  CRect(const POINT& topLeft, const POINT& bottomRight);

  int Width() const;
  int Height() const;
  CSize Size() const { return CSize(Width(), Height()); }
  // By value: the corners are views, assigning to them changes nothing.
  const CPoint TopLeft() const { return CPoint(left, top); }
  const CPoint BottomRight() const { return CPoint(right, bottom); }
  CPoint CenterPoint() const;

  BOOL IsRectEmpty() const;  // width or height <= 0
  BOOL IsRectNull() const;   // all four coordinates zero
  BOOL PtInRect(const POINT& pt) const;

  void SetRect(int l, int t, int r, int b);
  void SetRect(const POINT& topLeft, const POINT& bottomRight);
  void SetRectEmpty();
  void CopyRect(const RECT* src);
  BOOL EqualRect(const RECT* rc) const;

  void InflateRect(int dx, int dy);
  void InflateRect(const SIZE& sz) { InflateRect(sz.cx, sz.cy); }
  void InflateRect(const RECT* by);  // each side moves outwards by its own amount
  void InflateRect(int l, int t, int r, int b);
  void DeflateRect(int dx, int dy);
  void DeflateRect(const SIZE& sz) { DeflateRect(sz.cx, sz.cy); }
  void DeflateRect(const RECT* by);
  void DeflateRect(int l, int t, int r, int b);

  void OffsetRect(int dx, int dy);
  void OffsetRect(const POINT& pt) { OffsetRect(pt.x, pt.y); }
  void OffsetRect(const SIZE& sz) { OffsetRect(sz.cx, sz.cy); }

  void NormalizeRect();  // swaps so that left <= right and top <= bottom

  BOOL IntersectRect(const RECT* a, const RECT* b);
  BOOL UnionRect(const RECT* a, const RECT* b);

  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }

  CRect& operator=(const RECT& rc) {
    RECT::operator=(rc);
    return *this;
  }
  bool operator==(const RECT& rc) const;
  bool operator!=(const RECT& rc) const { return !(*this == rc); }

  CRect& operator+=(const POINT& pt);
  CRect& operator+=(const SIZE& sz);
  CRect& operator+=(const RECT* by);  // inflates
  CRect& operator-=(const POINT& pt);
  CRect& operator-=(const SIZE& sz);
  CRect& operator-=(const RECT* by);  // deflates
  CRect& operator&=(const RECT& rc);
  CRect& operator|=(const RECT& rc);

  CRect operator+(const POINT& pt) const;
  CRect operator+(const SIZE& sz) const;
  CRect operator+(const RECT* by) const;
  CRect operator-(const POINT& pt) const;
  CRect operator-(const SIZE& sz) const;
  CRect operator-(const RECT* by) const;
  CRect operator&(const RECT& rc) const;
  CRect operator|(const RECT& rc) const;
};
