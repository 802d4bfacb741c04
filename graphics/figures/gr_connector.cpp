#include "graphics/figures/gr_connector.h"

CGrConnector::CGrConnector(const std::string& text, const CRect& rect) : CGrObj(rect.left, rect.top), m_text(text) {
  SetSize(rect.Width(), rect.Height());
  SetLayer(1);
}

std::string CGrConnector::FitLabel(CDC* dc, const std::string& text, int width) {
  std::string label = text;
  label.erase(0, label.find_first_not_of(" \t\r\n") == std::string::npos ? label.size()
                                                                         : label.find_first_not_of(" \t\r\n"));
  if (dc->GetTextExtent(label).cx <= width) return label;
  const LONG dots = dc->GetTextExtent("...").cx;
  while (!label.empty() && dc->GetTextExtent(label).cx + dots >= width)
    label = grtext::Left(label, grtext::CharCount(label) - 1);
  if (label.empty() && dots >= width) return label;
  return label + "...";
}

void CGrConnector::DrawContent(CDC* dc, CGrDrawInfo* info) {
  const int zoom = info->GetZoomPercent();
  CFont font;
  font.CreatePointFont(zoom > 0 ? zoom : 200, "Arial", dc);
  CFont* old = dc->SelectObject(&font);
  CRect rect(GetLeft(), GetTop(), GetLeft() + m_width, GetTop() + m_height);
  rect.NormalizeRect();
  dc->DrawText(FitLabel(dc, m_text, rect.Width()), &rect, DT_CENTER);
  dc->SelectObject(old);
}
