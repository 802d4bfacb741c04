#include "views/text/vw_ifx.h"

#include <algorithm>

#include "platform/draw/dc.h"
#include "platform/draw/gdi_objects.h"
#include "platform/resources/language_resources.h"

std::string CVwIfx::GetViewTitle() const {
  const std::string text = tk::resources::AppResources().LoadString(kTitle).value_or("%s: Variablen");
  return text.size() > 4 ? text.substr(4) : std::string();
}

std::string CVwIfx::PrintHeading() {
  std::string text = tk::resources::AppResources().LoadString(kHeading).value_or("");
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (!text.empty()) text.back() = ':';
  return text;
}

void CVwIfx::SetDeclarationText(const std::string& text, const CTextFontInfo& font) {
  m_font = LOGFONT{};
  // Points to tenths of a millimetre.
  m_font.lfHeight = -(font.size * 254 + 36) / 72;
  m_font.lfWeight = 500;
  m_font.lfCharSet = font.charSet;
  m_font.lfFaceName = font.face;
  m_text.clear();
  for (char c : text)
    if (c != '\r') m_text += c;
  m_lines = SplitColumnLines(m_text);
  m_hasInterface = true;
}

void CVwIfx::FillContent() {
  ITextViewSource* source = Source();
  if (source == nullptr) return;
  if (std::optional<std::string> text = source->InterfaceText()) {
    SetDeclarationText(*text, source->TextFont());
  } else {
    m_lines.clear();
    m_text.clear();
    m_hasInterface = false;
  }
}

void CVwIfx::DrawContent(CDC* dc) {
  if (!m_hasInterface) return;
  CFont font;
  font.CreateFontIndirect(&m_font);
  CFont* previous = dc->SelectObject(&font);
  CRect rect = GetTextRect();
  dc->DPtoLP(&rect);
  dc->DrawText(m_text, &rect, 0);
  if (previous) dc->SelectObject(previous);
}

CSize CVwIfx::MeasureContent(CDC* dc, int& lineHeight) {
  return MeasureColumns(dc, m_font, m_text, std::string(), 0, lineHeight);
}
