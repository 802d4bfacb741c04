/*
 * Holds the figures of one drawing with their common bounds, page cuts and a feedback line. Add
 * and Clear mark the bounds stale, and the methods that need them go through UpdateBounds first.
 * MoveOrigin shifts figures, bounds and cuts together, which Draw does before painting when the
 * drawing starts elsewhere. The lookups by point or element walk the same figure list.
 * DrawFeedback records where its line lay, and SetFeedbackPoint asks for a repaint there.
 */
#include "condition/common/graphic.h"

#include <algorithm>

namespace pel {

namespace {
constexpr int kMargin = 20;
constexpr int kProbeStep = 3;

// The largest cut at or before edge + n, as a distance from the edge; 0
// when there is none.
int CutNear(const std::vector<int>& cuts, int edge, int n) {
  // With cuts at 120, 260 and 400, an edge at 20 and n = 300, the limit is 320, so 260 is taken
  // and 240 returned. found is needed because a cut may lie at 0 or below.
  int best = 0;
  bool found = false;
  for (int c : cuts)
    if (c <= edge + n && (!found || c > best)) {
      best = c;
      found = true;
    }
  return found ? best - edge : 0;
}
}  // namespace

CGraphic::CGraphic(const IElementAccess& access) : access_(access) {
  verticalCuts_.reserve(16);
  horizontalCuts_.reserve(16);
}

CGraphicObj* CGraphic::Add(std::unique_ptr<CGraphicObj> figure) {
  if (!figure) return nullptr;
  CGraphicObj* added = figure.get();
  // The child is taken out before the move, after which figure is empty. Next in the list, it is
  // drawn right after its parent.
  std::unique_ptr<CGraphicObj> child = std::move(figure->pendingChild_);
  figures_.push_back(std::move(figure));
  if (child) figures_.push_back(std::move(child));
  boundsDirty_ = true;
  return added;
}

std::vector<std::unique_ptr<CGraphicObj>> CGraphic::Clear(bool deleteFigures) {
  union_.SetRectEmpty();
  boundsDirty_ = true;
  std::vector<std::unique_ptr<CGraphicObj>> released;
  released.swap(figures_);
  if (deleteFigures) released.clear();
  return released;
}

void CGraphic::UpdateBounds() {
  if (!boundsDirty_) return;
  union_.SetRectEmpty();
  connectionY_ = 0;
  bool first = true;
  for (const auto& f : figures_) {
    TakeIntoUnion(union_, f->GetRect(), first);
    // A y of 0 stands for no connection line; of several figures with one, the last in the list
    // decides.
    if (const int y = f->GetConnectionY(); y != 0) connectionY_ = y;
  }
  boundsDirty_ = false;
}

CRect CGraphic::GetBounds() {
  UpdateBounds();
  CRect rc = union_;
  rc.InflateRect(kMargin, kMargin);
  return rc;
}

CSize CGraphic::GetSize() {
  UpdateBounds();
  return CSize(union_.Width() + 2 * kMargin, union_.Height() + 2 * kMargin);
}

int CGraphic::GetConnectionDistY() {
  UpdateBounds();
  return connectionY_ == 0 ? 0 : connectionY_ - union_.top + kMargin;
}

void CGraphic::MoveOrigin(int x, int y) {
  UpdateBounds();
  // GetBounds starts 20 before the union, hence the margin: for x = 0 and a union starting at 50,
  // dx is -30, so the union then starts at 20 and the bounds at 0.
  const int dx = x + kMargin - union_.left;
  const int dy = y + kMargin - union_.top;
  if (dx == 0 && dy == 0) return;
  for (const auto& f : figures_) f->Offset(dx, dy, false);
  union_.OffsetRect(dx, dy);
  if (connectionY_ != 0) connectionY_ += dy;
  for (int& c : verticalCuts_) c += dx;
  for (int& c : horizontalCuts_) c += dy;
}

void CGraphic::Draw(const CDrawInfo& info, CDrawTools& tools) {
  const CRect bounds = GetBounds();
  if (bounds.left != info.bounds.left || bounds.top != info.bounds.top)
    MoveOrigin(info.bounds.left, info.bounds.top);
  for (const auto& f : figures_) f->Draw(info, tools);
  DrawFeedback(info, tools);
}

void CGraphic::SetFeedbackElement(IUnknown* element) {
  feedbackElement_ = tk::com::ComPtr<IUnknown>(element);
}

const CGrKopObj* CGraphic::FeedbackBranch() const {
  // Looked up on each call instead of kept, so no figure pointer is left behind when Clear
  // destroys the figures.
  const CGraphicObj* figure = FigureOf(feedbackElement_.Get());
  if (!figure || figure->Role() != FigureRole::ladOpenBranch) return nullptr;
  return dynamic_cast<const CGrKopObj*>(figure);
}

void CGraphic::SetFeedbackPoint(IRepaintTarget& target, int x, int y, bool route) {
  if (feedbackPoint_ == CPoint(x, y)) return;
  // Stored before the repaint is requested, so a target that paints at once already draws the new
  // line.
  feedbackPoint_ = CPoint(x, y);
  feedbackRoute_ = route;
  if (!FeedbackBranch()) return;
  target.RepaintDeviceRect(feedbackDirty_[0]);
  if (route) target.RepaintDeviceRect(feedbackDirty_[1]);
}

void CGraphic::DrawFeedback(const CDrawInfo& info, CDrawTools& tools) {
  const CGrKopObj* branch = FeedbackBranch();
  if (!branch || feedbackPoint_ == CPoint(0, 0) || !info.dc) return;
  CDC& dc = *info.dc;
  const int r = branch->Right();
  const int y = branch->GetRailY();
  const CPoint p = feedbackPoint_;
  const bool leftOfPoint = r < p.x;
  CPen* const previous = dc.SelectObject(tools.GetPen(kPenFore));
  dc.MoveTo(r, y);
  // A routed line to a point on the left first climbs 50 above the rail: from r = 200, y = 100 to
  // (80, 160) it runs through (200, 50) and (80, 50).
  if (feedbackRoute_) {
    const int turn = leftOfPoint ? y : y - 50;
    if (!leftOfPoint) dc.LineTo(r, turn);
    dc.LineTo(p.x, turn);
  }
  dc.LineTo(p.x, p.y);
  if (previous) dc.SelectObject(previous);
  CRect first, second;
  if (feedbackRoute_) {
    first = leftOfPoint ? CRect(r - 1, y - 1, p.x + 5, y + 5) : CRect(r - 1, y - 51, p.x + 5, y - 45);
    second = CRect(p.x - 10, p.y - 10, p.x + 10, leftOfPoint ? y + 10 : y - 40);
  } else {
    first = leftOfPoint ? CRect(r - 1, 0, p.x + 5, 0) : CRect(p.x - 1, 0, r + 5, 0);
    first.top = std::min(y, static_cast<int>(p.y)) - 1;
    first.bottom = std::max(y, static_cast<int>(p.y)) + 5;
  }
  // A line drawn leftwards would give a turned rectangle, which repaints
  // nothing and leaves the old line standing.
  for (CRect* rc : {&first, &second}) {
    rc->NormalizeRect();
    dc.LPtoDP(rc);
    // The mapping to device pixels can flip an axis, so the rectangle is put in order again.
    rc->NormalizeRect();
  }
  feedbackDirty_[0] = first;
  feedbackDirty_[1] = second;
}

CGraphicObj* CGraphic::FigureAt(const CPoint& pt) const {
  CGraphicObj* hit = nullptr;
  for (const auto& f : figures_)
    if (f->HitTest(pt, false)) hit = f.get();
  return hit;
}

CGraphicObj* CGraphic::HitTest(const CPoint& pt) const {
  CGraphicObj* hit = nullptr;
  for (const auto& f : figures_)
    if (f->HitTest(pt, hit != nullptr)) hit = f.get();
  return hit;
}

CGraphicObj* CGraphic::FindFigure(IUnknown* element) const {
  if (!element) return nullptr;
  for (const auto& f : figures_)
    if (f->Role() != FigureRole::ladJoinLine && tk::com::IsSameObject(f->Element(), element)) return f.get();
  return nullptr;
}

CGraphicObj* CGraphic::FigureOf(IUnknown* anyInterface) const {
  if (!anyInterface) return nullptr;
  tk::com::ComPtr<IUnknown> element = access_.ElementOf(anyInterface);
  return element ? FindFigure(element.Get()) : nullptr;
}

CGraphicObj* CGraphic::Probe(const CGraphicObj* figure, int step) {
  if (!figure) return nullptr;
  const CRect bounds = GetBounds();
  const int x = figure->X() + figure->Width() / 2;
  // Starts 3 outside the figure's edge, at its horizontal middle: downwards from Y = 100 with
  // height 40, y runs 143, 146 and on to the bottom of the bounds.
  for (int y = step < 0 ? figure->Y() - kProbeStep : figure->Bottom() + kProbeStep;
       step < 0 ? y >= bounds.top : y <= bounds.bottom; y += step) {
    CGraphicObj* hit = FigureAt(CPoint(x, y));
    if (hit && access_.TypeOf(hit->Element()) != 1) return hit;
  }
  return nullptr;
}

CGraphicObj* CGraphic::FigureAbove(const CGraphicObj* figure) { return Probe(figure, -kProbeStep); }
CGraphicObj* CGraphic::FigureBelow(const CGraphicObj* figure) { return Probe(figure, kProbeStep); }

// Cuts and bounds move alike in MoveOrigin, so the distance returned stays the same wherever the
// drawing stands.
int CGraphic::VerticalCutNear(int n) { return CutNear(verticalCuts_, GetBounds().left, n); }
int CGraphic::HorizontalCutNear(int n) { return CutNear(horizontalCuts_, GetBounds().top, n); }

}  // namespace pel
