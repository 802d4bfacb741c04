/*
 * Paints a progress bar whose width follows m_phase, which Step and Fill change before they force
 * a repaint.
 */
#include "online/views/online_bar.h"

#include "platform/draw/dc.h"

namespace {
constexpr COLORREF kBarGreen = RGB(0, 255, 0);
}  // namespace

void COnlineBar::Step() {
  m_phase = (m_phase + 1) % kPhases;
  RedrawNow();
}

void COnlineBar::Fill() {
  m_phase = kPhases - 1;
  RedrawNow();
}

void COnlineBar::RedrawNow() {
  // Without a window the phase still advances; only the painting is skipped.
  if (!GetSafeHwnd()) return;
  Invalidate(TRUE);
  UpdateWindow();
}

void COnlineBar::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  CRect bar = client;
  // Multiplying before dividing keeps the precision: 200 pixels in phase 2 give 200 * 3 / 8 = 75.
  bar.right = bar.left + client.Width() * (m_phase + 1) / kPhases;
  dc->FillSolidRect(&bar, kBarGreen);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColour = dc->SetTextColor(RGB(0, 0, 0));
  CRect text = client;
  dc->DrawText(GetWindowText(), &text, DT_VCENTER | DT_NOPREFIX);
  dc->SetTextColor(oldColour);
  dc->SetBkMode(oldMode);
}
