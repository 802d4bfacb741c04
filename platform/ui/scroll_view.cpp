#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kScreenDpi = 96;  // the resolution window DCs report

int unitsPerInch(int mapMode) { return mapMode == MM_TEXT ? kScreenDpi : 254; }
int yDirection(int mapMode) { return mapMode == MM_LOMETRIC ? -1 : 1; }

}  // namespace

BOOL CScrollView::Create(CWnd* parent, const CRect& rect, DWORD style, UINT id) {
  return CView::Create(parent, rect, style | WS_HSCROLL | WS_VSCROLL, id);
}

double CScrollView::Scale() const {
  return static_cast<double>(kScreenDpi) * zoom_ / (100.0 * unitsPerInch(mapMode_));
}

CSize CScrollView::ToDevice(CSize logical) const {
  const double f = Scale();
  return CSize(static_cast<int>(std::lround(logical.cx * f)), static_cast<int>(std::lround(logical.cy * f)));
}

CSize CScrollView::GetDeviceTotalSize() const { return ToDevice(total_); }

BOOL CScrollView::SetScrollSizes(int mapMode, CSize total, CSize page, CSize line) {
  if (mapMode != MM_TEXT && mapMode != MM_LOMETRIC && mapMode != MM_ANISOTROPIC) return FALSE;
  mapMode_ = mapMode;
  total_ = CSize(std::max(0L, static_cast<long>(total.cx)), std::max(0L, static_cast<long>(total.cy)));
  page_ = page.cx > 0 && page.cy > 0 ? page : CSize(total_.cx / 10, total_.cy / 10);
  line_ = line.cx > 0 && line.cy > 0 ? line : CSize(total_.cx / 100, total_.cy / 100);
  UpdateBars();
  Invalidate();
  return TRUE;
}

void CScrollView::SetZoom(int percent) {
  const CPoint keep = GetScrollPosition();
  zoom_ = std::max(1, percent);
  UpdateBars();
  ScrollToPosition(keep);
  Invalidate();
}

CPoint CScrollView::GetScrollPosition() const {
  CPoint p(0, 0);  // the client area's top left
  ClientToLogical(&p);
  return p;
}

void CScrollView::LogicalToClient(LPPOINT p) const {
  const double f = Scale();
  const int ySign = yDirection(mapMode_);
  p->x = static_cast<LONG>(std::lround(p->x * f)) - pos_.x;
  p->y = static_cast<LONG>(std::lround(ySign * p->y * f)) - pos_.y;
}

void CScrollView::ClientToLogical(LPPOINT p) const {
  const double f = Scale();
  const int ySign = yDirection(mapMode_);
  p->x = static_cast<LONG>(std::lround((p->x + pos_.x) / f));
  p->y = static_cast<LONG>(std::lround(ySign * (p->y + pos_.y) / f));
}

void CScrollView::ScrollToPosition(POINT logical) {
  CPoint device(logical);
  const CPoint old = pos_;
  pos_ = CPoint(0, 0);
  LogicalToClient(&device);
  pos_ = old;
  OnScrollBy(CSize(device.x - pos_.x, device.y - pos_.y), TRUE);
}

BOOL CScrollView::OnScrollBy(CSize device, BOOL doScroll) {
  CRect client;
  GetClientRect(&client);
  const CSize total = GetDeviceTotalSize();
  const CPoint last(std::max(0L, static_cast<long>(total.cx - client.Width())),
                    std::max(0L, static_cast<long>(total.cy - client.Height())));
  const CPoint to(std::clamp(static_cast<long>(pos_.x + device.cx), 0L, static_cast<long>(last.x)),
                  std::clamp(static_cast<long>(pos_.y + device.cy), 0L, static_cast<long>(last.y)));
  if (to == pos_) return FALSE;
  if (!doScroll) return TRUE;
  const CSize moved(to.x - pos_.x, to.y - pos_.y);
  pos_ = to;
  SetScrollPos(SB_HORZ, pos_.x);
  SetScrollPos(SB_VERT, pos_.y);
  ScrollWindow(-moved.cx, -moved.cy);
  return TRUE;
}

CSize CScrollView::DragScrollStep(CPoint p, int inset) const {
  CRect client;
  GetClientRect(&client);
  const CSize line = ToDevice(line_);
  CSize step;
  if (p.x < client.left + inset) step.cx = -std::max(1L, static_cast<long>(line.cx));
  else if (p.x >= client.right - inset) step.cx = std::max(1L, static_cast<long>(line.cx));
  if (p.y < client.top + inset) step.cy = -std::max(1L, static_cast<long>(line.cy));
  else if (p.y >= client.bottom - inset) step.cy = std::max(1L, static_cast<long>(line.cy));
  return step;
}

void CScrollView::UpdateBars() {
  CRect client;
  GetClientRect(&client);
  const CSize total = GetDeviceTotalSize();
  for (int bar : {static_cast<int>(SB_HORZ), static_cast<int>(SB_VERT)}) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = std::max(0L, static_cast<long>((bar == static_cast<int>(SB_HORZ) ? total.cx : total.cy) - 1));
    info.nPage = static_cast<UINT>(std::max(0L, static_cast<long>(bar == static_cast<int>(SB_HORZ) ? client.Width() : client.Height())));
    info.nPos = bar == static_cast<int>(SB_HORZ) ? pos_.x : pos_.y;
    SetScrollInfo(bar, &info, TRUE);
  }
  // The content may have shrunk below the position.
  const CPoint was = pos_;
  pos_ = CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
  if (pos_ != was) Invalidate();
}

void CScrollView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
  CView::OnPrepareDC(dc, info);
  const int dpi = dc->GetDeviceCaps(LOGPIXELSX);
  const int units = unitsPerInch(mapMode_);
  const int ySign = yDirection(mapMode_);
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetWindowExt(units * 100, units * 100);
  dc->SetViewportExt(dpi * zoom_, ySign * dpi * zoom_);
  if (info == nullptr) dc->SetViewportOrg(-pos_.x, -pos_.y);
}

void CScrollView::OnPaint() {
  CPaintDC paint(this);
  OnPrepareDC(&paint.dc(), nullptr);
  OnDraw(&paint.dc());
}

void CScrollView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  UpdateBars();
}

void CScrollView::OnScroll(int bar, UINT code, int trackPos) {
  const bool horz = bar == static_cast<int>(SB_HORZ);
  CRect client;
  GetClientRect(&client);
  const CSize line = ToDevice(line_);
  const CSize page = ToDevice(page_);
  const int lineStep = std::max(1L, static_cast<long>(horz ? line.cx : line.cy));
  const int pageStep = std::max(1L, static_cast<long>(horz ? page.cx : page.cy));
  const int now = horz ? pos_.x : pos_.y;
  const int total = horz ? GetDeviceTotalSize().cx : GetDeviceTotalSize().cy;
  int to = now;
  switch (code) {
    case SB_LINEUP: to = now - lineStep; break;
    case SB_LINEDOWN: to = now + lineStep; break;
    case SB_PAGEUP: to = now - pageStep; break;
    case SB_PAGEDOWN: to = now + pageStep; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: to = trackPos; break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = total; break;
    default: return;
  }
  OnScrollBy(horz ? CSize(to - now, 0) : CSize(0, to - now), TRUE);
}

void CScrollView::OnHScroll(UINT code, UINT pos, CWnd*) { OnScroll(SB_HORZ, code, static_cast<int>(pos)); }
void CScrollView::OnVScroll(UINT code, UINT pos, CWnd*) { OnScroll(SB_VERT, code, static_cast<int>(pos)); }

BOOL CScrollView::OnMouseWheel(UINT flags, short delta, CPoint) {
  UINT lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  const CSize line = ToDevice(line_);
  const bool horz = (flags & MK_SHIFT) != 0;
  const long step = std::max(1L, static_cast<long>(horz ? line.cx : line.cy));
  const long by = -static_cast<long>(delta) * static_cast<long>(lines) * step / WHEEL_DELTA;
  return OnScrollBy(horz ? CSize(by, 0) : CSize(0, by), TRUE);
}
