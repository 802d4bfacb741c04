/*
 * Holds the place, size and marks of one figure and draws it in a fixed order: save the DC, choose
 * pens and brushes, selection frame, the figure's own Paint, then the outlines. LAD and FBD
 * figures extend the choosing step and pick pens by the element's online state, which they read
 * through the host. Operand texts have their own way of being hit and highlighted. The free
 * functions at the end are rectangle and line helpers.
 */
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

// Unlike MoveTo, this leaves an attached child where it is.
void CGraphicObj::Offset(int dx, int dy, bool /*withChildren*/) {
  x_ += dx;
  y_ += dy;
}

void CGraphicObj::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
}

// The top left corner stays, so the position has to be final: x 100 and right 160 give width 60. A
// right edge left of x gives a negative width.
void CGraphicObj::SetBottomRight(int right, int bottom) {
  width_ = right - x_;
  height_ = bottom - y_;
}

void CGraphicObj::Attach(std::unique_ptr<CGraphicObj> child) {
  // Read before the move below, which empties child. From then on child_ only refers to the figure
  // and pendingChild_ owns it.
  child_ = child.get();
  pendingChild_ = std::move(child);
}

void CGraphicObj::Draw(const CDrawInfo& info, CDrawTools& tools) {
  if (!info.dc) return;
  CDCStateGuard guard(*info.dc);
  PrepareDC(info, tools);
  const bool screenActive = !tools.IsPrinting() && tools.IsUIActive();
  // Drawn before Paint because Rectangle also fills its inside; the outlines come last so that the
  // figure does not cover them.
  if (selected_ && screenActive) DrawSelectionFrame(info, tools);
  Paint(info, tools);
  if (focused_ && screenActive) DrawOutline(info, tools);
  // The highlight does not depend on screenActive, so it is drawn while printing and in an
  // inactive control as well.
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
  ClosedLine(dc, GetRect());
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

std::string CGraphicObj::GetToolTipText(const CPoint&) const { return {}; }
bool CGraphicObj::QueryDragData(const IDropData&, DWORD, DWORD) const { return false; }
bool CGraphicObj::RenderDragData(const IDropData&, DWORD, DWORD) { return false; }

// The callers take null as a sign to keep the pen they have, so the -1 that StateOfFigure gives
// without a host changes nothing.
CPen* OnlinePen(CDrawTools& tools, LONG state) {
  switch (state) {
    case 1:
      return tools.GetPen(kPenOnlineActive);
    case 2:
      return tools.GetPen(kPenOnlineInactive);
    case 0:
      return tools.GetPen(kPenOnlineUnknown);
    default:
      return nullptr;
  }
}

namespace {

// The online state of a figure's element; -1 without a host.
LONG StateOfFigure(const CGraphicObj& figure, StateOf which) {
  return figure.Host() ? figure.Host()->Elements().OnlineStateOf(figure.Element(), which) : -1;
}

}  // namespace

// The three pens are only stored here, for the figure's Paint to select. Online, a state outside 0
// to 2 keeps the pen of the last drawing; offline, all three go back to the foreground pen.
void CGrKopObj::PrepareDC(const CDrawInfo& info, CDrawTools& tools) {
  CGraphicObj::PrepareDC(info, tools);
  CPen* fore = tools.GetPen(kPenFore);
  if (!in_) in_ = fore;
  if (!self_) self_ = fore;
  if (!out_) out_ = fore;
  if (!tools.IsOnline()) {
    in_ = self_ = out_ = fore;
    return;
  }
  if (CPen* p = OnlinePen(tools, StateOfFigure(*this, StateOf::in))) in_ = p;
  if (CPen* p = OnlinePen(tools, StateOfFigure(*this, StateOf::self))) self_ = p;
  if (CPen* p = OnlinePen(tools, StateOfFigure(*this, StateOf::out))) out_ = p;
}

void CGrFupObj::PrepareDC(const CDrawInfo& info, CDrawTools& tools) {
  CGraphicObj::PrepareDC(info, tools);
  if (!tools.IsOnline()) return;
  // Has to follow the base call, which selects the foreground pen.
  if (CPen* p = OnlinePen(tools, StateOfFigure(*this, StateOf::self))) info.dc->SelectObject(p);
}

bool CGrOperandBase::HitTest(const CPoint& pt, bool) const { return GetRect().PtInRect(pt); }

void CGrOperandBase::InvertOnControl() const {
  if (CDC* dc = Host() ? Host()->DrawingDC() : nullptr) {
    const CRect rc = GetRect();
    dc->InvertRect(&rc);
  }
}

void CGrOperandBase::SetHighlighted(bool on) {
  // Tested before the base call changes the mark. Inverting twice restores the pixels, so a
  // repeated call with the same value must not reach InvertOnControl.
  if (on == IsHighlighted()) return;
  CGraphicObj::SetHighlighted(on);
  InvertOnControl();
}

CRect RailBand(int left, int right, int rail) { return CRect(left, rail - 25, right, rail + 25); }

void ClosedLine(CDC& dc, const CRect& rc) {
  dc.MoveTo(rc.left, rc.top);
  dc.LineTo(rc.right, rc.top);
  dc.LineTo(rc.right, rc.bottom);
  dc.LineTo(rc.left, rc.bottom);
  dc.LineTo(rc.left, rc.top);
}

// The flag keeps the starting value of bounds out of the union. Taking (10, 10, 50, 50) and then
// (40, 0, 90, 30) gives (10, 0, 90, 50). Rectangles should come normalized, or min and max mix up
// their edges.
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
