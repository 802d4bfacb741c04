/*
 * Step and Fill set m_phase, which stays within 0 to 7, and Redraw paints it at once instead of
 * waiting for the message loop.
 */
#include "views/frames/online_bar.h"

#include "platform/draw/dc.h"

namespace {
constexpr COLORREF kBarGreen = RGB(0, 255, 0);
}  // namespace

void COnlineBar::Step() {
  m_phase = (m_phase + 1) % 8;
  Redraw();
}

void COnlineBar::Fill() {
  m_phase = 7;
  Redraw();
}

void COnlineBar::Redraw() {
  if (GetSafeHwnd() == 0) return;
  Invalidate();
  UpdateWindow();
}

void COnlineBar::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  Draw(paint.dc(), client);
}

void COnlineBar::Draw(CDC& dc, const CRect& client) {
  dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  CRect bar = client;
  // Multiplying before dividing keeps the precision: width 100 at phase 2 gives 300 / 8 = 37, and
  // phase 7 the full width.
  bar.right = bar.left + client.Width() * (m_phase + 1) / 8;
  dc.FillSolidRect(&bar, kBarGreen);
  CRect text = client;
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(0, 0, 0));
  dc.DrawText(GetWindowText(), &text, DT_VCENTER | DT_NOPREFIX);
}
