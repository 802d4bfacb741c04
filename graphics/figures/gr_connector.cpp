/*
 * Measures and draws a one-line text label inside a rectangle. The constructor and DrawContent
 * both take their font from CreateLabelFont, so the height fixed at construction fits the line
 * drawn later while the zoom stays the same. DrawContent shortens the text through FitLabel on
 * each paint and leaves m_text whole.
 */
#include "graphics/figures/gr_connector.h"

#include <algorithm>

CGrConnector::CGrConnector(const std::string& text, const CRect& rect, CGrDrawInfo* info)
    : CGrObj(rect.left, rect.top), m_text(text) {
  int height = rect.Height();
  if (CDC* dc = info ? info->GetDC() : nullptr) {
    CDCStateGuard keep(*dc);
    CFont font;
    CreateLabelFont(font, dc, info);
    dc->SelectObject(&font);
    // An empty text is measured as "W", so that it still gets the height of one line.
    height = std::max<int>(height, dc->GetTextExtent(m_text.empty() ? std::string("W") : m_text).cy);
  }
  SetSize(rect.Width(), height);
  SetLayer(1);
}

void CGrConnector::CreateLabelFont(CFont& font, CDC* dc, CGrDrawInfo* info) {
  const int zoom = info ? info->GetZoomPercent() : 0;
  // GetZoomPercent answers 0 without a view, so that case and a null `info` both end at 200. A
  // zoom of 150 gives 15 points.
  font.CreatePointFont(zoom > 0 ? zoom : 200, "Arial", dc);
}

std::string CGrConnector::FitLabel(CDC* dc, const std::string& text, int width) {
  std::string label = text;
  // A text of blanks alone has no first character to keep and is erased whole.
  label.erase(0, label.find_first_not_of(" \t\r\n") == std::string::npos ? label.size()
                                                                         : label.find_first_not_of(" \t\r\n"));
  if (dc->GetTextExtent(label).cx <= width) return label;
  const LONG dots = dc->GetTextExtent("...").cx;
  // The longest start of the label that leaves room for the dots.
  label = grtext::Left(label, LongestFitting(grtext::CharCount(label), [&](int n) {
                         // Strictly less: a start that fills `width` exactly together with the
                         // dots is given up, while an uncut label may fill it exactly.
                         return dc->GetTextExtent(grtext::Left(label, n)).cx + dots < width;
                       }));
  // When not even the dots fit, nothing is drawn; when only they fit, the label becomes "..."
  // alone.
  if (label.empty() && dots >= width) return label;
  return label + "...";
}

void CGrConnector::DrawContent(CDC* dc, CGrDrawInfo* info) {
  CFont font;
  CreateLabelFont(font, dc, info);
  CFont* old = dc->SelectObject(&font);
  CRect rect(GetLeft(), GetTop(), GetLeft() + m_width, GetTop() + m_height);
  rect.NormalizeRect();
  dc->DrawText(FitLabel(dc, m_text, rect.Width()), &rect, DT_CENTER);
  dc->SelectObject(old);
}
