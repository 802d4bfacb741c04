/*
 * Paints a lamp in the colour of its stored state. SetState may be called before the window
 * exists: the value is kept and the first paint picks it up.
 */
#include "views/chart/error_led.h"

#include "platform/draw/dc.h"
#include "platform/draw/gdi_objects.h"

namespace {

constexpr COLORREF kLedRed = RGB(255, 0, 0);
constexpr COLORREF kLedGreen = RGB(0, 255, 0);

}  // namespace

void CErrorLED::SetState(int state) {
  m_state = state;
  if (GetSafeHwnd() != 0) Invalidate();
}

void CErrorLED::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  Draw(paint.dc(), client);
}

void CErrorLED::Draw(CDC& dc, const CRect& client) const {
  dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  dc.FillSolidRect(&client, m_state == 1 ? kLedRed : kLedGreen);
  // Sunken: light along the bottom and right edges, shadow along the top
  // and left ones.
  CPen light(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  CPen* old = dc.SelectObject(&light);
  dc.MoveTo(client.left, client.bottom - 1);
  dc.LineTo(client.right - 1, client.bottom - 1);
  // LineTo leaves out its end point, so the target lies one above the top edge to cover the corner
  // pixel; the shadow line therefore starts one pixel further left.
  dc.LineTo(client.right - 1, client.top - 1);
  dc.SelectObject(&shadow);
  dc.MoveTo(client.right - 2, client.top);
  dc.LineTo(client.left, client.top);
  dc.LineTo(client.left, client.bottom - 1);
  // The old pen goes back before the two local pens are destroyed.
  dc.SelectObject(old);
}
