#include "platform/base/geometry.h"

#include <algorithm>
#include <utility>

namespace {

// 32-bit arithmetic that wraps like the machine does instead of overflowing.
LONG Add(long long a, long long b) { return static_cast<LONG>(a + b); }
LONG Sub(long long a, long long b) { return static_cast<LONG>(a - b); }
LONG Neg(long long a) { return static_cast<LONG>(-a); }

bool Empty(const RECT& rc) { return rc.left >= rc.right || rc.top >= rc.bottom; }

void Zero(RECT& rc) { rc = RECT{}; }

}  // namespace

// ---- plain-record helpers -----------------------------------------------------

BOOL SetRect(LPRECT rc, int left, int top, int right, int bottom) {
  if (!rc) return FALSE;
  *rc = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT rc) {
  if (!rc) return FALSE;
  Zero(*rc);
  return TRUE;
}

BOOL CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

BOOL IsRectEmpty(const RECT* rc) { return !rc || Empty(*rc) ? TRUE : FALSE; }

BOOL EqualRect(const RECT* a, const RECT* b) {
  if (!a || !b) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right &&
                 a->bottom == b->bottom
             ? TRUE
             : FALSE;
}

BOOL PtInRect(const RECT* rc, POINT pt) {
  if (!rc) return FALSE;
  return pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom ? TRUE
                                                                                        : FALSE;
}

BOOL OffsetRect(LPRECT rc, int dx, int dy) {
  if (!rc) return FALSE;
  rc->left = Add(rc->left, dx);
  rc->right = Add(rc->right, dx);
  rc->top = Add(rc->top, dy);
  rc->bottom = Add(rc->bottom, dy);
  return TRUE;
}

BOOL InflateRect(LPRECT rc, int dx, int dy) {
  if (!rc) return FALSE;
  rc->left = Sub(rc->left, dx);
  rc->right = Add(rc->right, dx);
  rc->top = Sub(rc->top, dy);
  rc->bottom = Add(rc->bottom, dy);
  return TRUE;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst) return FALSE;
  if (!a || !b || Empty(*a) || Empty(*b)) {
    Zero(*dst);
    return FALSE;
  }
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (Empty(r)) {
    Zero(*dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst) return FALSE;
  const bool aEmpty = !a || Empty(*a);
  const bool bEmpty = !b || Empty(*b);
  if (aEmpty && bEmpty) {
    Zero(*dst);
    return FALSE;
  }
  if (aEmpty) {
    *dst = *b;
  } else if (bEmpty) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}

// ---- CPoint -----------------------------------------------------------------

void CPoint::Offset(int dx, int dy) {
  x = Add(x, dx);
  y = Add(y, dy);
}

CPoint& CPoint::operator+=(const SIZE& sz) {
  Offset(sz.cx, sz.cy);
  return *this;
}
CPoint& CPoint::operator-=(const SIZE& sz) {
  x = Sub(x, sz.cx);
  y = Sub(y, sz.cy);
  return *this;
}
CPoint& CPoint::operator+=(const POINT& pt) {
  Offset(pt.x, pt.y);
  return *this;
}
CPoint& CPoint::operator-=(const POINT& pt) {
  x = Sub(x, pt.x);
  y = Sub(y, pt.y);
  return *this;
}

CPoint CPoint::operator+(const SIZE& sz) const { return CPoint(Add(x, sz.cx), Add(y, sz.cy)); }
CPoint CPoint::operator-(const SIZE& sz) const { return CPoint(Sub(x, sz.cx), Sub(y, sz.cy)); }
CPoint CPoint::operator+(const POINT& pt) const { return CPoint(Add(x, pt.x), Add(y, pt.y)); }
CSize CPoint::operator-(const POINT& pt) const { return CSize(Sub(x, pt.x), Sub(y, pt.y)); }
CPoint CPoint::operator-() const { return CPoint(Neg(x), Neg(y)); }

CRect CPoint::operator+(const RECT& rc) const {
  CRect r(rc);
  r.OffsetRect(x, y);
  return r;
}

CRect CPoint::operator-(const RECT& rc) const {
  CRect r(rc);
  r -= *this;
  return r;
}

// ---- CSize ------------------------------------------------------------------

CSize& CSize::operator+=(const SIZE& sz) {
  cx = Add(cx, sz.cx);
  cy = Add(cy, sz.cy);
  return *this;
}
CSize& CSize::operator-=(const SIZE& sz) {
  cx = Sub(cx, sz.cx);
  cy = Sub(cy, sz.cy);
  return *this;
}

CSize CSize::operator+(const SIZE& sz) const { return CSize(Add(cx, sz.cx), Add(cy, sz.cy)); }
CSize CSize::operator-(const SIZE& sz) const { return CSize(Sub(cx, sz.cx), Sub(cy, sz.cy)); }
CSize CSize::operator-() const { return CSize(Neg(cx), Neg(cy)); }
CPoint CSize::operator+(const POINT& pt) const { return CPoint(Add(pt.x, cx), Add(pt.y, cy)); }
CPoint CSize::operator-(const POINT& pt) const { return CPoint(Sub(pt.x, cx), Sub(pt.y, cy)); }

CRect CSize::operator+(const RECT& rc) const {
  CRect r(rc);
  r += *this;
  return r;
}

CRect CSize::operator-(const RECT& rc) const {
  CRect r(rc);
  r -= *this;
  return r;
}

// ---- CRect ------------------------------------------------------------------

CRect::CRect(const RECT* rc) {
  if (rc) RECT::operator=(*rc);
}

CRect::CRect(const POINT& topLeft, const SIZE& size)
    : RECT{topLeft.x, topLeft.y, Add(topLeft.x, size.cx), Add(topLeft.y, size.cy)} {}

CRect::CRect(const POINT& topLeft, const POINT& bottomRight)
    : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

int CRect::Width() const { return Sub(right, left); }
int CRect::Height() const { return Sub(bottom, top); }

CPoint CRect::CenterPoint() const {
  return CPoint(static_cast<LONG>((static_cast<long long>(left) + right) / 2),
                static_cast<LONG>((static_cast<long long>(top) + bottom) / 2));
}

BOOL CRect::IsRectEmpty() const { return ::IsRectEmpty(this); }

BOOL CRect::IsRectNull() const {
  return left == 0 && top == 0 && right == 0 && bottom == 0 ? TRUE : FALSE;
}

BOOL CRect::PtInRect(const POINT& pt) const { return ::PtInRect(this, pt); }

void CRect::SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }

void CRect::SetRect(const POINT& topLeft, const POINT& bottomRight) {
  ::SetRect(this, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void CRect::SetRectEmpty() { ::SetRectEmpty(this); }

void CRect::CopyRect(const RECT* src) { ::CopyRect(this, src); }

BOOL CRect::EqualRect(const RECT* rc) const { return ::EqualRect(this, rc); }

void CRect::InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }

void CRect::InflateRect(const RECT* by) {
  if (by) InflateRect(by->left, by->top, by->right, by->bottom);
}

void CRect::InflateRect(int l, int t, int r, int b) {
  left = Sub(left, l);
  top = Sub(top, t);
  right = Add(right, r);
  bottom = Add(bottom, b);
}

void CRect::DeflateRect(int dx, int dy) {
  left = Add(left, dx);
  top = Add(top, dy);
  right = Sub(right, dx);
  bottom = Sub(bottom, dy);
}

void CRect::DeflateRect(const RECT* by) {
  if (by) DeflateRect(by->left, by->top, by->right, by->bottom);
}

void CRect::DeflateRect(int l, int t, int r, int b) {
  left = Add(left, l);
  top = Add(top, t);
  right = Sub(right, r);
  bottom = Sub(bottom, b);
}

void CRect::OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }

void CRect::NormalizeRect() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

BOOL CRect::IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }

BOOL CRect::UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }

bool CRect::operator==(const RECT& rc) const { return ::EqualRect(this, &rc) != FALSE; }

CRect& CRect::operator+=(const POINT& pt) {
  OffsetRect(pt.x, pt.y);
  return *this;
}
CRect& CRect::operator+=(const SIZE& sz) {
  OffsetRect(sz.cx, sz.cy);
  return *this;
}
CRect& CRect::operator+=(const RECT* by) {
  InflateRect(by);
  return *this;
}
CRect& CRect::operator-=(const POINT& pt) {
  left = Sub(left, pt.x);
  right = Sub(right, pt.x);
  top = Sub(top, pt.y);
  bottom = Sub(bottom, pt.y);
  return *this;
}
CRect& CRect::operator-=(const SIZE& sz) { return *this -= CPoint(sz); }
CRect& CRect::operator-=(const RECT* by) {
  DeflateRect(by);
  return *this;
}

CRect& CRect::operator&=(const RECT& rc) {
  const RECT self = *this;
  ::IntersectRect(this, &self, &rc);
  return *this;
}

CRect& CRect::operator|=(const RECT& rc) {
  const RECT self = *this;
  ::UnionRect(this, &self, &rc);
  return *this;
}

CRect CRect::operator+(const POINT& pt) const { return CRect(*this) += pt; }
CRect CRect::operator+(const SIZE& sz) const { return CRect(*this) += sz; }
CRect CRect::operator+(const RECT* by) const { return CRect(*this) += by; }
CRect CRect::operator-(const POINT& pt) const { return CRect(*this) -= pt; }
CRect CRect::operator-(const SIZE& sz) const { return CRect(*this) -= sz; }
CRect CRect::operator-(const RECT* by) const { return CRect(*this) -= by; }
CRect CRect::operator&(const RECT& rc) const { return CRect(*this) &= rc; }
CRect CRect::operator|(const RECT& rc) const { return CRect(*this) |= rc; }
