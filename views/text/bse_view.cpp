/*
 * Shows the block's properties as labels with their values beside them. Filling takes face and
 * character set from the source, makes both fonts and has the page read the host objects. Drawing,
 * measuring and the text lines then work from the columns the page holds, without asking the host
 * again. Without a source nothing is filled or drawn.
 */
#include "views/text/bse_view.h"

#include <algorithm>

#include "platform/draw/dc.h"
#include "platform/draw/gdi_objects.h"
#include "platform/resources/language_resources.h"

namespace {
constexpr BYTE kOutTrueTypePrecision = 4;
constexpr BYTE kClipTrueTypeAlways = 32;
constexpr BYTE kDraftQuality = 1;
constexpr BYTE kModernDefaultPitch = 0x30;
}  // namespace

LOGFONT CBseView::MakeFont(const std::string& face, BYTE charSet, LONG weight) {
  LOGFONT lf{};
  lf.lfHeight = 80;
  lf.lfWidth = 40;
  lf.lfWeight = weight;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = kOutTrueTypePrecision;
  lf.lfClipPrecision = kClipTrueTypeAlways;
  lf.lfQuality = kDraftQuality;
  lf.lfPitchAndFamily = kModernDefaultPitch;
  lf.lfFaceName = face;
  return lf;
}

// A missing string, or one of four characters or fewer, gives an empty title, so substr never
// starts past the end.
std::string CBseView::GetViewTitle() const {
  const std::string text = tk::resources::AppResources().LoadString(CBse::kViewTitle).value_or("");
  return text.size() > 4 ? text.substr(4) : std::string();
}

std::vector<std::string> CBseView::GetTextLines() const {
  return JoinColumns(m_page.PropertyLabels(), m_page.PropertyValues());
}

void CBseView::FillContent() {
  ITextViewSource* source = Source();
  if (source == nullptr) return;
  const CTextFontInfo font = source->TextFont();
  m_faceName = font.face;
  m_charSet = font.charSet;
  m_labelFont = MakeFont(m_faceName, static_cast<BYTE>(m_charSet), m_firstPrintMode ? 800 : 500);
  m_valueFont = MakeFont(m_faceName, static_cast<BYTE>(m_charSet), 500);
  CBseLink link;
  // Without a link the page keeps its columns, though the fonts above are already made anew.
  if (source->BlockPropertyLink(link)) m_page.Fill(link);
}

void CBseView::DrawContent(CDC* dc) {
  if (Source() == nullptr) return;
  CFont label, value;
  label.CreateFontIndirect(&m_labelFont);
  CFont* previous = dc->SelectObject(&label);
  m_page.DrawPropertyLabels(dc, GetTextRect());
  // Outside the first print mode the label font stays selected and draws the values too.
  if (m_firstPrintMode) {
    value.CreateFontIndirect(&m_valueFont);
    dc->SelectObject(&value);
  }
  m_page.DrawPropertyValues(dc, GetTextRect());
  // The old font goes back before the local fonts are destroyed, so the DC is not left holding a
  // deleted one.
  if (previous) dc->SelectObject(previous);
}

CSize CBseView::MeasureContent(CDC* dc, int& lineHeight) {
  return MeasureColumns(dc, m_labelFont, m_page.PropertyLabels(), m_page.PropertyValues(),
                        CBse::kPropertyValueOffset, lineHeight);
}
