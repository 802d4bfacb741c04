/*
 * Draws a page of compiler options as two text columns, labels and values. OnInitialUpdate must
 * run first: it prepares the fonts and fills the page, and until then OnDraw only paints the
 * background. Both columns start from one pixel rectangle, which each helper converts to logical
 * units itself.
 */
#include "online/views/comp_opt_view.h"

#include "platform/draw/dc.h"
#include "platform/draw/gdi_objects.h"

namespace {

LOGFONT MakeFont(const CTextFontInfo& info, LONG weight) {
  // Adding 36, half the divisor, rounds to nearest: size 10 gives 2576 / 72 = 35, stored as -35 to
  // request character height rather than cell height.
  LOGFONT lf{};
  // Points to tenths of a millimetre.
  lf.lfHeight = -(info.size * 254 + 36) / 72;
  lf.lfWeight = weight;
  lf.lfCharSet = info.charSet;
  lf.lfFaceName = info.face;
  return lf;
}

}  // namespace

void CCompOptView::OnInitialUpdate(const CCompilerSettings& options, const CTextFontInfo& font,
                                   bool boldHeadings) {
  m_boldHeadings = boldHeadings;
  m_titleFont = MakeFont(font, boldHeadings ? 800 : 500);
  m_bodyFont = MakeFont(font, 500);
  m_page.Fill(options);
  m_filled = true;
  if (m_hWnd) Invalidate();
}

void CCompOptView::DrawOptionLabels(CDC* dc, const CCompOptText& page, CRect rect) {
  dc->DPtoLP(&rect);
  dc->DrawText(page.Labels(), &rect, 0);
}

void CCompOptView::DrawOptionValues(CDC* dc, const CCompOptText& page, CRect rect) {
  // Convert before moving the viewport, or the conversion would cancel the shift.
  dc->DPtoLP(&rect);
  // The offset is in logical units; the viewport moves in device units.
  CSize offset(kValueOffset, 0);
  dc->LPtoDP(&offset);
  dc->OffsetViewportOrg(offset.cx, 0);
  dc->DrawText(page.Values(), &rect, 0);
  dc->OffsetViewportOrg(-offset.cx, 0);
}

void CCompOptView::OnDraw(CDC* dc) {
  CDCStateGuard keep(*dc);
  CRect client;
  GetClientRect(&client);
  // Filled before the mapping mode changes, because the client rectangle is in pixels.
  dc->FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
  if (!m_filled) return;
  dc->SetMapMode(MM_LOMETRIC);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  // A margin of a few points around the text.
  CRect text(client.left + 8, client.top + 8, client.right, client.bottom);
  CFont title;
  title.CreateFontIndirect(&m_titleFont);
  dc->SelectObject(&title);
  DrawOptionLabels(dc, m_page, text);
  CFont body;
  // Otherwise both fonts have weight 500, so the title font stays selected.
  if (m_boldHeadings) {
    body.CreateFontIndirect(&m_bodyFont);
    dc->SelectObject(&body);
  }
  DrawOptionValues(dc, m_page, text);
}
