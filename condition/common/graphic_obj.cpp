#include "condition/common/graphic_obj.h"

#include <algorithm>

namespace pel {

CGraphicObj::CGraphicObj(IUnknown* element, IFigureHost* host, int x, int y)
    : x_(x), y_(y), element_(element), host_(host) {}

void CGraphicObj::MoveTo(int x, int y) {
  if (child_) child_->MoveTo(x, y);
  x_ = x;
  y_ = y;
}

void CGraphicObj::Offset(int dx, int dy, bool /*withChildren*/) {
  x_ += dx;
  y_ += dy;
}

void CGraphicObj::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
}

void CGraphicObj::SetBottomRight(int right, int bottom) {
  width_ = right - x_;
  height_ = bottom - y_;
}

void CGraphicObj::Attach(std::unique_ptr<CGraphicObj> child) {
  child_ = child.get();
  pendingChild_ = std::move(child);
}

void CGraphicObj::Draw(const CDrawInfo& info, CDrawTools& tools) {
  if (!info.dc) return;
  CDCStateGuard guard(*info.dc);
  PrepareDC(info, tools);
  const bool screenActive = !tools.IsPrinting() && tools.IsUIActive();
  if (selected_ && screenActive) DrawSelectionFrame(info, tools);
  Paint(info, tools);
  if (focused_ && screenActive) DrawOutline(info, tools);
  if (highlighted_) DrawOutline(info, tools);
}

void CGraphicObj::PrepareDC(const CDrawInfo& info, CDrawTools& tools) {
  CDC& dc = *info.dc;
  dc.SelectObject(tools.GetFont(kFontControl));
  dc.SetTextColor(tools.GetTextColor());
  dc.SelectObject(tools.GetPen(kPenFore));
  fillBrush_ = tools.GetBrush(tools.IsUIActive() ? kBrushActiveBack2 : kBrushBack);
  dc.SetBkMode(TRANSPARENT);
  if (selected_ && tools.IsUIActive()) {
    dc.SetBkColor(tools.GetSelectionColor());
    selectionBrush_ = tools.GetBrush(kBrushSelection);
    dc.SelectObject(selectionBrush_);
  } else {
    dc.SelectObject(tools.GetBrush(kBrushBack));
    dc.SetBkColor(tools.GetBackgroundColor());
  }
}

void CGraphicObj::DrawSelectionFrame(const CDrawInfo& info, CDrawTools& tools) {
  CDC& dc = *info.dc;
  dc.SelectObject(tools.GetPen(kPenSelection));
  const CRect rc = GetRect();
  dc.Rectangle(&rc);
  dc.SelectObject(tools.GetPen(kPenFore));
}

void CGraphicObj::DrawOutline(const CDrawInfo& info, CDrawTools& tools) {
  CDC& dc = *info.dc;
  dc.SelectObject(tools.GetPen(kPenActivated));
  const CRect rc = GetRect();
  dc.MoveTo(rc.left, rc.top);
  dc.LineTo(rc.right, rc.top);
  dc.LineTo(rc.right, rc.bottom);
  dc.LineTo(rc.left, rc.bottom);
  dc.LineTo(rc.left, rc.top);
  dc.SelectObject(tools.GetPen(kPenFore));
}

bool CGraphicObj::HitTest(const CPoint& pt, bool alreadyFound) const {
  return !alreadyFound && GetRect().PtInRect(pt);
}

bool CGraphicObj::IntersectsRect(const CRect& rc) const {
  CRect common;
  const CRect mine = GetRect();
  return common.IntersectRect(&mine, &rc) != FALSE;
}

void CGraphicObj::SetHighlighted(bool on) {
  if (on == highlighted_) return;
  highlighted_ = on;
  if (host_) host_->UpdateControl(kUpdateRedraw);
}

bool CGrOperandBase::HitTest(const CPoint& pt, bool) const { return GetRect().PtInRect(pt); }

void CGrOperandBase::SetHighlighted(bool on) {
  if (on == IsHighlighted()) return;
  CGraphicObj::SetHighlighted(on);
  if (CDC* dc = Host() ? Host()->DrawingDC() : nullptr) {
    const CRect rc = GetRect();
    dc->InvertRect(&rc);
  }
}

void TakeIntoUnion(CRect& bounds, const CRect& rc, bool& first) {
  if (first) {
    bounds = rc;
    first = false;
    return;
  }
  bounds.left = std::min(bounds.left, rc.left);
  bounds.top = std::min(bounds.top, rc.top);
  bounds.right = std::max(bounds.right, rc.right);
  bounds.bottom = std::max(bounds.bottom, rc.bottom);
}

}  // namespace pel
