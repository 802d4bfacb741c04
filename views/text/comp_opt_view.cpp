#include "views/text/comp_opt_view.h"

#include <algorithm>

#include "platform/draw/dc.h"
#include "platform/draw/gdi_objects.h"

LOGFONT CCompOptView::MakeFont(const CTextFontInfo& info, LONG weight) {
  LOGFONT lf{};
  // Points to tenths of a millimetre.
  lf.lfHeight = -(info.size * 254 + 36) / 72;
  lf.lfWeight = weight;
  lf.lfCharSet = info.charSet;
  lf.lfFaceName = info.face;
  return lf;
}

void CCompOptView::Fill(const CCompilerSettings& options, const CTextFontInfo& font, bool boldHeadings) {
  m_boldHeadings = boldHeadings;
  m_titleFont = MakeFont(font, boldHeadings ? 800 : 500);
  m_bodyFont = MakeFont(font, 500);
  m_page.Fill(options);
  m_filled = true;
}

void CCompOptView::FillContent() {
  ITextViewSource* source = Source();
  const CCompilerSettings* options = source ? source->CompileOptions() : nullptr;
  if (options == nullptr) return;
  Fill(*options, source->TextFont(), source->BoldHeadings());
}

std::vector<std::string> CCompOptView::GetTextLines() const {
  return JoinColumns(m_page.Labels(), m_page.Values());
}

void CCompOptView::DrawOptionLabels(CDC* dc, const CCompOptText& page, CRect rect) {
  dc->DPtoLP(&rect);
  dc->DrawText(page.Labels(), &rect, 0);
}

void CCompOptView::DrawOptionValues(CDC* dc, const CCompOptText& page, CRect rect) {
  dc->DPtoLP(&rect);
  // The offset is in logical units; the viewport moves in device units.
  CSize offset(kValueOffset, 0);
  dc->LPtoDP(&offset);
  dc->OffsetViewportOrg(offset.cx, 0);
  dc->DrawText(page.Values(), &rect, 0);
  dc->OffsetViewportOrg(-offset.cx, 0);
}

void CCompOptView::DrawContent(CDC* dc) {
  if (!m_filled) return;
  CFont title;
  title.CreateFontIndirect(&m_titleFont);
  CFont* previous = dc->SelectObject(&title);
  DrawOptionLabels(dc, m_page, GetTextRect());
  CFont body;
  if (m_boldHeadings) {
    body.CreateFontIndirect(&m_bodyFont);
    dc->SelectObject(&body);
  }
  DrawOptionValues(dc, m_page, GetTextRect());
  if (previous) dc->SelectObject(previous);
}

CSize CCompOptView::MeasureContent(CDC* dc, int& lineHeight) {
  return MeasureColumns(dc, m_titleFont, m_page.Labels(), m_page.Values(), kValueOffset, lineHeight);
}
