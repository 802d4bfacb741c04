/*
 * Lays a one pixel wide child window over an edit control and draws a dotted line in it. The first
 * Show creates the window, later ones move it, and Hide keeps it for reuse.
 */
#include "views/chart/operand_marker.h"

#include <algorithm>

#include "platform/draw/dc.h"
#include "platform/draw/gdi_objects.h"

namespace {

constexpr COLORREF kMarkerBlue = RGB(0, 0, 255);
// The marker window's control id.
constexpr UINT kMarkerId = 1116;

}  // namespace

bool COperandMarker::Show(CWnd& edit, CPoint top, CPoint bottom) {
  CWnd* parent = edit.GetParent();
  if (parent == nullptr || edit.GetSafeHwnd() == 0) return false;
  // The marker is a child of the edit's parent, so the points go through screen coordinates into
  // the parent's.
  edit.ClientToScreen(&top);
  edit.ClientToScreen(&bottom);
  parent->ScreenToClient(&top);
  parent->ScreenToClient(&bottom);
  // The height is at least one pixel: top 20 and bottom 20 give 20 to 21.
  const CRect rect(top.x, top.y, top.x + 1, std::max(bottom.y, top.y + 1));
  if (GetSafeHwnd() == 0) {
    if (!Create(parent, rect, WS_CHILD, kMarkerId)) return false;
  } else {
    MoveWindow(&rect, FALSE);
  }
  ShowWindow(SW_SHOW);
  Invalidate();
  m_shown = true;
  return true;
}

void COperandMarker::Hide() {
  if (GetSafeHwnd() != 0) ShowWindow(SW_HIDE);
  m_shown = false;
}

void COperandMarker::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  Draw(paint.dc(), client);
}

void COperandMarker::Draw(CDC& dc, const CRect& client) {
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  CPen dotted(PS_DOT, 1, kMarkerBlue);
  CPen* old = dc.SelectObject(&dotted);
  const int x = client.left + client.Width() / 2;
  dc.MoveTo(x, client.top);
  dc.LineTo(x, client.bottom);
  dc.SelectObject(old);
}
