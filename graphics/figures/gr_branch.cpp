#include "graphics/figures/gr_branch.h"

#include "graphics/figures/gr_common.h"
#include "model/node.h"

namespace {

// Walks along the link that leads to the last branch of the row; bounded.
CNode* LastOfRow(CNode* node) {
  // A null node gives null, which the link getters pass on. The bound ends the walk even if the
  // links form a ring.
  CNode* n = node;
  for (int guard = 0; n && n->m_left && guard < 100000; ++guard) n = n->m_left;
  return n;
}

using graphics_detail::Contains;

}  // namespace

CGrBranch::CGrBranch(Kind kind, Piece piece, CNode* node, int left, int top, CGrDrawInfo* info)
    : CGrNodeObj(node, left, top, info), m_kind(kind), m_piece(piece) {
  SetSize(400, 40);
  SetLayer(3);
  SetLineOffset(IsBegin() ? 20 : 0);
}

int CGrBranch::GetFigureKind() const { return IsSimultaneous() ? kFigSimBranch : kFigAltBranch; }

// The predecessor of a begin is taken from the last node of the row, so each piece of the row
// answers with the same link. GetDownLink mirrors this for the successor of an end.
CLObject* CGrBranch::GetUpLink() const {
  if (!IsBegin()) return CGrNodeObj::GetUpLink();
  CNode* last = LastOfRow(m_node);
  return last ? last->m_pred : nullptr;
}

CLObject* CGrBranch::GetDownLink() const {
  if (IsBegin()) return CGrNodeObj::GetDownLink();
  CNode* last = LastOfRow(m_node);
  return last ? last->m_succ : nullptr;
}

void CGrBranch::PrepareDC(CDC* dc, CGrDrawInfo* info) {
  if (m_kind == Kind::AltEnd || m_kind == Kind::SimBegin) {
    CGrNodeObj::PrepareDC(dc, info);
    return;
  }
  // Alternative begins and simultaneous ends: the lines that leave steps.
  if (info->GetOnlineDisplay()) {
    // Both the state and the value must be non-zero; a non-zero state with value 0 keeps the
    // normal pen. Selection has no effect on the pen while online.
    const bool active = m_node && m_node->GetOnlineState() != 0 && m_node->GetOnlineValue() != 0;
    dc->SelectObject(info->GetPen(active ? kPenActive : kPenNormal));
    return;
  }
  if (IsSelected())
    dc->SelectObject(info->GetPen(IsSensitive() ? kPenSelectedSensitive : kPenSelected));
  else
    dc->SelectObject(info->GetPen(IsSensitive() ? kPenSensitive : kPenNormal));
}

// Middle of the line or line pair. With top 0 and offset 20, a simultaneous begin has lines at 20
// and 30 and its centre at 25; a simultaneous end has them at b - 20 and b - 30, centre b - 25.
int CGrBranch::CenterY() const {
  if (IsBegin()) return GetTop() + GetLineOffset() + (IsSimultaneous() ? 5 : 0);
  return GetBottom() - (IsSimultaneous() ? 25 : 20);
}

// A piece answers with two rectangles, one along the horizontal line and one 80 units wide around
// the vertical line. For middle and right pieces the vertical one stops at the horizontal line, so
// the empty side beyond it does not react.
int CGrBranch::GetHitRects(std::vector<CRect>& rects) const {
  if (m_piece == Piece::None) return CGrNodeObj::GetHitRects(rects);
  const int l = GetLeft(), t = GetTop(), r = GetRight(), b = GetBottom(), lo = GetLineOffset();
  if (IsBegin()) {
    switch (m_piece) {
      case Piece::Left:
        rects = {CRect(l + 200, t + lo - 20, r, t + lo + 20), CRect(l + 160, t, l + 240, b)};
        break;
      case Piece::Mid:
        rects = {CRect(l, t + lo - 20, r, t + lo + 20), CRect(r - 240, t + lo, r - 160, b)};
        break;
      default:
        rects = {CRect(l, t + lo - 20, r - 160, t + lo + 20), CRect(r - 240, t + lo, r - 160, b)};
        break;
    }
  } else {
    switch (m_piece) {
      case Piece::Left:
        rects = {CRect(l + 200, b - 40, r, b), CRect(l + 160, t, l + 240, b)};
        break;
      case Piece::Mid:
        rects = {CRect(l, b - 40, r, b), CRect(r - 240, t, r - 160, b - 20)};
        break;
      default:
        rects = {CRect(l, b - 40, r - 160, b), CRect(r - 240, t, r - 160, b - 20)};
        break;
    }
  }
  return 2;
}

void CGrBranch::EraseBackground(CDC* dc, CGrDrawInfo* info) {
  // The left piece erases nothing; the others clear a strip 40 high along the row and their own
  // column, 400 wide.
  if (m_piece == Piece::None || m_piece == Piece::Left) {
    if (m_piece == Piece::None) CGrNodeObj::EraseBackground(dc, info);
    return;
  }
  const int l = GetLeft(), t = GetTop(), r = GetRight(), b = GetBottom();
  CBrush* brush = info->GetBrush(kBrushBackground);
  const CRect first = IsBegin() ? CRect(l, t, r, t + 40) : CRect(l, b - 40, r, b);
  const CRect column(r - 400, t, r, b);
  dc->FillRect(&first, brush);
  dc->FillRect(&column, brush);
}

void CGrBranch::DrawContent(CDC* dc, CGrDrawInfo* info) {
  if (m_piece == Piece::None) return;
  RestoreDrawDC(dc);
  const int l = GetLeft(), t = GetTop(), r = GetRight(), b = GetBottom(), lo = GetLineOffset();
  const bool sim = IsSimultaneous();
  const auto line = [&](int x1, int y1, int x2, int y2) {
    SetCurrentPoint(x1, y1);
    ClippedLineTo(dc, info, x2, y2);
  };
  // Horizontal line(s).
  const int hx1 = m_piece == Piece::Left ? l + 200 : l;
  // The outer pieces end at their vertical line, while a middle piece spans its full width to join
  // its neighbours.
  const int hx2 = m_piece == Piece::Right ? r - 200 : r;
  const int y = IsBegin() ? t + lo : b - 20;
  line(hx1, y, hx2, y);
  if (sim) {
    // The second line lies toward the inside of the branch: below the first at a begin, above it
    // at an end.
    const int y2 = IsBegin() ? y + 10 : y - 10;
    line(hx1, y2, hx2, y2);
  }
  // Vertical line.
  if (m_piece == Piece::Left) {
    // Runs from top to bottom, as the left piece carries the line on past the row in both
    // directions.
    line(l + 200, t, l + 200, b);
    return;
  }
  const int x = r - 200;
  if (IsBegin()) {
    // Mid: from the line nearer to it (the lower one); Right: from the upper one.
    const int from = m_piece == Piece::Mid && sim ? t + lo + 10 : t + lo;
    line(x, from, x, b);
  } else {
    // Mid: to the line nearer to it (the upper one); Right: to the lower one.
    const int to = m_piece == Piece::Mid && sim ? b - 30 : b - 20;
    line(x, t, x, to);
  }
}

void CGrBranch::DrawFocusFrame(CDC* dc, CGrDrawInfo* info, const CRect& rect) {
  if (m_piece == Piece::None) {
    CGrNodeObj::DrawFocusFrame(dc, info, rect);
    return;
  }
  const int l = GetLeft(), t = GetTop(), r = GetRight();
  const int b = GetBottom();
  const int yc = CenterY();
  // Alternative ends use the bottom as the lower band edge.
  const int lower = !IsBegin() && !IsSimultaneous() ? b : yc + 20;
  std::vector<POINT> pts;
  // The points follow the contour of a horizontal band and a vertical one, the latter from 20 left
  // to 20 right of the vertical line.
  if (m_piece == Piece::Left) {
    pts = {{l + 180, b}, {l + 220, b}, {l + 220, lower}, {r, lower}, {r, yc - 20}, {l + 220, yc - 20}, {l + 220, t},
           {l + 180, t}};
  } else if (IsBegin()) {
    if (m_piece == Piece::Mid)
      pts = {{l, lower}, {r - 220, lower}, {r - 220, b}, {r - 180, b}, {r - 180, lower}, {r, lower}, {r, yc - 20},
             {l, yc - 20}};
    else
      pts = {{l, lower}, {r - 220, lower}, {r - 220, b}, {r - 180, b}, {r - 180, yc - 20}, {l, yc - 20}};
  } else {
    if (m_piece == Piece::Mid)
      pts = {{l, lower}, {r, lower}, {r, yc - 20}, {r - 180, yc - 20}, {r - 180, t}, {r - 220, t}, {r - 220, yc - 20},
             {l, yc - 20}};
    else
      pts = {{l, lower}, {r - 180, lower}, {r - 180, t}, {r - 220, t}, {r - 220, yc - 20}, {l, yc - 20}};
  }
  // Polyline does not close a figure by itself, so the first point is repeated.
  pts.push_back(pts.front());
  CPen* oldPen = dc->SelectObject(info->GetPen(kPenFocus));
  const int oldMode = dc->SetBkMode(info->GetFocusBkMode());
  const COLORREF oldColor = dc->SetBkColor(info->GetColor(kColorFocusBk));
  dc->Polyline(pts.data(), static_cast<int>(pts.size()));
  dc->SetBkMode(oldMode);
  dc->SetBkColor(oldColor);
  dc->SelectObject(oldPen);
}

int CGrBranch::GetConnectorKindAt(int x, int y, int format, DWORD effect) {
  if (m_piece == Piece::None) return kDropNone;
  // These pieces have a free end on one side only, below at a begin and above at an end, whatever
  // the point.
  if (m_piece == Piece::Mid || m_piece == Piece::Right) return IsBegin() ? kDropBelow : kDropAbove;
  const int linkFormat = m_kind == Kind::SimEnd ? 1 : 2;
  // A link of the matching format (1 for a simultaneous end, 2 for the other kinds) connects
  // above, even when the point is in the lower half.
  if (effect == kDropEffectLink && format == linkFormat) return kDropAbove;
  CRect bound;
  GetBoundingRect(bound);
  if (bound.IsRectNull()) return kDropNone;
  // With an odd height the extra unit goes to the lower half: 41 splits into 20 and 21.
  const int half = (bound.bottom - bound.top) / 2;
  if (Contains(CRect(bound.left, bound.top, bound.right, bound.top + half), x, y)) return kDropAbove;
  if (Contains(CRect(bound.left, bound.top + half, bound.right, bound.bottom), x, y)) return kDropBelow;
  return kDropNone;
}

// Answers the end of the vertical line on the side of the current connector kind, or (0, 0) if the
// piece has no connection there.
CPoint CGrBranch::GetConnectorLeftPoint() const {
  const int kind = m_connectorKind;
  if (m_piece == Piece::Left) {
    if (kind == kDropAbove) return CPoint(GetLeft() + 200, GetTop());
    if (kind == kDropBelow) return CPoint(GetLeft() + 200, GetBottom());
    return CPoint(0, 0);
  }
  if (m_piece == Piece::Mid || m_piece == Piece::Right) {
    if (IsBegin() && kind == kDropBelow) return CPoint(GetRight() - 200, GetBottom());
    if (!IsBegin() && kind == kDropAbove) return CPoint(GetRight() - 200, GetTop());
    return CPoint(0, 0);
  }
  return CGrNodeObj::GetConnectorLeftPoint();
}

// The connector is a single point, so left and right agree. The qualified call stays in this class
// even if a subclass overrides the left one.
CPoint CGrBranch::GetConnectorRightPoint() const { return CGrBranch::GetConnectorLeftPoint(); }

CPoint CGrBranch::GetBottomCenter() const {
  // The vertical line of this piece stops at the lower horizontal line, 20 units above the
  // figure's bottom, so the point is placed there.
  if (m_piece == Piece::Right && !IsBegin()) return CPoint(GetRight() - 200, GetBottom() - 20);
  return CGrNodeObj::GetBottomCenter();
}
