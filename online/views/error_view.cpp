#include "online/views/error_view.h"

#include <algorithm>

#include "platform/draw/gdi_objects.h"
#include "platform/ui/messages.h"

void CErrorView::OnDraw(CDC* dc) {
  CDCStateGuard guard(*dc);
  CFont font;
  font.CreatePointFont(100, "DejaVu Sans Mono", dc);
  dc->SelectObject(&font);
  TEXTMETRIC tm{};
  if (dc->GetTextMetrics(&tm) && tm.tmHeight > 0) m_lineHeight = tm.tmHeight;
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
  dc->SetBkMode(TRANSPARENT);

  const std::vector<std::string> lines = m_model.Lines();
  int longest = client.Width();
  for (const std::string& l : lines)
    longest = std::max<int>(longest, dc->GetTextExtent(l).cx + tm.tmAveCharWidth);
  const bool focused = GetFocus() == this;
  const int messages = m_model.MessageCount();
  for (size_t i = 0; i < lines.size(); ++i) {
    const int y = static_cast<int>(i) * m_lineHeight - m_scrollY;
    const int message = static_cast<int>(i) - CErrorViewModel::kFirstMessageLine;
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    if (m_model.HasResults() && message >= 0 && message < messages && message == m_model.Selection()) {
      CRect bar(0, y, longest, y + m_lineHeight);
      dc->FillSolidRect(&bar, GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      text = GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
    }
    dc->SetTextColor(text);
    dc->TextOut(2, y, lines[i]);
  }
}

int CErrorView::VisibleLines() const {
  CRect client;
  GetClientRect(&client);
  return m_lineHeight > 0 ? client.Height() / m_lineHeight : 1;
}

void CErrorView::KeepSelectionVisible() {
  const int top = (m_model.Selection() + CErrorViewModel::kFirstMessageLine) * m_lineHeight;
  CRect client;
  GetClientRect(&client);
  if (top < m_scrollY)
    m_scrollY = top;
  else if (top + m_lineHeight > m_scrollY + client.Height())
    m_scrollY = top + m_lineHeight - client.Height();
  Invalidate();
}

void CErrorView::OnLButtonDown(UINT, CPoint point) {
  const int hit = m_model.HitTest(point.y, m_scrollY, m_lineHeight);
  if (hit >= 0) {
    m_model.MoveSelection(hit - m_model.Selection());
    Invalidate();
  }
  SetFocus();
}

void CErrorView::OnLButtonDblClk(UINT, CPoint point) {
  const int hit = m_model.HitTest(point.y, m_scrollY, m_lineHeight);
  if (hit < 0) return;
  m_model.MoveSelection(hit - m_model.Selection());
  if (onJump) onJump(hit);
}

void CErrorView::OnKeyDown(UINT vk, UINT, UINT) {
  switch (vk) {
    case VK_RETURN:
      if (onJump && m_model.MessageCount() > 0) onJump(m_model.Selection());
      return;
    case VK_UP:
      m_model.MoveSelection(-1);
      break;
    case VK_DOWN:
      m_model.MoveSelection(1);
      break;
    case VK_PRIOR:
      m_model.MoveSelection(-m_model.PageDelta(VisibleLines()));
      break;
    case VK_NEXT:
      m_model.MoveSelection(m_model.PageDelta(VisibleLines()));
      break;
    default:
      return;
  }
  KeepSelectionVisible();
}
