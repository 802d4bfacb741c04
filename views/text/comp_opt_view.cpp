/*
 * Shows the block's compile options as labels and values in two columns. Fill makes the title and
 * body fonts, has the page build the columns and marks the view as filled; FillContent feeds it
 * from the source. Until a fill has succeeded, DrawContent paints nothing.
 */
#include "views/text/comp_opt_view.h"

#include <algorithm>

#include "platform/draw/dc.h"
#include "platform/draw/gdi_objects.h"

// Adding 36, half of 72, rounds to the nearest unit: 10 points give -(2540 + 36) / 72 = -35. The
// negative height asks GDI for the character height without the internal leading.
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
  m_page.FillCompileOptions(options);
  m_filled = true;
}

void CCompOptView::FillContent() {
  ITextViewSource* source = Source();
  const CCompilerSettings* options = source ? source->CompileOptions() : nullptr;
  if (options == nullptr) return;
  Fill(*options, source->TextFont(), source->BoldHeadings());
}

std::vector<std::string> CCompOptView::GetTextLines() const {
  return JoinColumns(m_page.OptionLabels(), m_page.OptionValues());
}

void CCompOptView::DrawContent(CDC* dc) {
  if (!m_filled) return;
  CFont title;
  title.CreateFontIndirect(&m_titleFont);
  CFont* previous = dc->SelectObject(&title);
  m_page.DrawOptionLabels(dc, GetTextRect());
  CFont body;
  // With regular headings both fonts have weight 500, so the title font simply stays selected for
  // the values.
  if (m_boldHeadings) {
    body.CreateFontIndirect(&m_bodyFont);
    dc->SelectObject(&body);
  }
  m_page.DrawOptionValues(dc, GetTextRect());
  if (previous) dc->SelectObject(previous);
}

// Both columns are measured in the title font, although bold headings draw the values in the body
// font.
CSize CCompOptView::MeasureContent(CDC* dc, int& lineHeight) {
  return MeasureColumns(dc, m_titleFont, m_page.OptionLabels(), m_page.OptionValues(), kValueOffset,
                        lineHeight);
}
