/*
 * Draws the lines of a CErrorViewModel and turns mouse, keyboard and menu input into selection
 * moves, jumps and a clipboard copy. The selection lives in the model, while the window keeps the
 * line height and the scroll position in pixels. OnDraw measures the line height that hit testing,
 * paging and scrolling then use; until the first paint they work with the header's default.
 * Commands go to the handlers mapped in the constructor first and then to the owner.
 */
#include "online/views/error_view.h"

#include <algorithm>

#include "platform/base/codepage.h"
#include "platform/draw/gdi_objects.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/frame.h"
#include "platform/ui/messages.h"

CErrorView::CErrorView(CErrorViewModel& model) : m_model(model) {
  // A jump needs both a receiver and at least one message. The update handler below tests the same
  // condition, so change the two together.
  MapCommand(kCmdGoToObject, [this] {
    if (onJump && m_model.MessageCount() > 0) onJump(m_model.Selection());
  });
  MapUpdateCommandUI(kCmdGoToObject,
                     [this](CCmdUI* ui) { ui->Enable(onJump && m_model.MessageCount() > 0 ? TRUE : FALSE); });
  MapCommand(kCmdCopy, [this] { CopyToClipboard(); });
  MapUpdateCommandUI(kCmdCopy, [](CCmdUI* ui) { ui->Enable(TRUE); });
  MapCommand(kCmdContextMenuKey, [this] { OnContextMenu(this, CPoint(-1, -1)); });
  MapUpdateCommandUI(kCmdContextMenuKey, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

bool CErrorView::OnCmdMsg(UINT id, Query query, CCmdUI* ui) {
  if (CWnd::OnCmdMsg(id, query, ui)) return true;
  return ownerCommands && ownerCommands(id, query, ui);
}

void CErrorView::OnDraw(CDC* dc) {
  CDCStateGuard guard(*dc);
  CFont font;
  font.CreatePointFont(100, "DejaVu Sans Mono", dc);
  dc->SelectObject(&font);
  TEXTMETRIC tm{};
  // A failed or zero measurement keeps the previous height, so the rows cannot collapse onto one
  // another.
  if (dc->GetTextMetrics(&tm) && tm.tmHeight > 0) m_lineHeight = tm.tmHeight;
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
  dc->SetBkMode(TRANSPARENT);

  const std::vector<std::string> lines = m_model.Lines();
  // Starting from the client width makes the selection bar reach the right edge even when the
  // texts are short.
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
  // Only whole lines count: 100 pixels at 16 a line give 6.
  return m_lineHeight > 0 ? client.Height() / m_lineHeight : 1;
}

// Scrolls just far enough to show the whole selected line. With 16 pixel lines, a client height of
// 100 and no scroll, a line with its top at 96 ends at 112, so the scroll becomes 12. It repaints
// even without scrolling, because the bar may have moved.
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
    // MoveSelection takes a distance, not an index: going from message 2 to a hit on 5 passes +3.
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

void CErrorView::OnContextMenu(CWnd*, CPoint screenPoint) {
  CMenu menu;
  // A language without the menu shows none.
  if (!menu.LoadPopupMenu(kContextMenu)) return;
  CPoint at = screenPoint;
  if (screenPoint.x == -1 && screenPoint.y == -1) {
    // From the keyboard: at the selected line, or at the top left.
    at = CPoint(0, 0);
    if (m_model.MessageCount() > 0)
      at = CPoint(20, (m_model.Selection() + CErrorViewModel::kFirstMessageLine) * m_lineHeight - m_scrollY);
    ClientToScreen(&at);
  } else {
    // A right click selects the message of its line; elsewhere there is
    // no object to go to.
    CPoint client = screenPoint;
    ScreenToClient(&client);
    const int hit = m_model.HitTest(client.y, m_scrollY, m_lineHeight);
    if (hit >= 0) {
      m_model.MoveSelection(hit - m_model.Selection());
      Invalidate();
    } else {
      menu.RemoveMenu(kCmdGoToObject, MF_BYCOMMAND);
    }
  }
  if (trackMenu) {
    // The chosen command takes the same route as any other, so it can also reach the owner; 0
    // means no choice and runs nothing.
    if (const UINT id = trackMenu(menu, at)) OnCmdMsg(id, Query::execute, nullptr);
    return;
  }
  menu.TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, this);
}

void CErrorView::CopyToClipboard() {
  if (!OpenClipboard(GetSafeHwnd())) return;
  EmptyClipboard();
  // CF_TEXT holds text in the ANSI code page that ends with a zero byte, hence the conversion and
  // the byte appended below.
  const std::string text = tk::Utf8ToCp1252(m_model.CopyText());
  std::vector<BYTE> data(text.begin(), text.end());
  data.push_back(0);
  SetClipboardData(CF_TEXT, std::move(data));
  CloseClipboard();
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
