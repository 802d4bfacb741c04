#include "platform/ui/tooltip.h"
#include "platform/ui/wx_access.h"

#include <wx/tooltip.h>
#include <wx/wx.h>

#include "platform/ui/message_queue.h"

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD) {
  if (parent == nullptr || parent->m_hWnd == 0 || parent_ != 0) return FALSE;
  parent_ = parent->m_hWnd;
  return TRUE;
}

BOOL CToolTipCtrl::DestroyWindow() {
  Pop();
  tools_.clear();
  parent_ = 0;
  return CWnd::DestroyWindow();
}

CToolTipCtrl::Tool* CToolTipCtrl::Find(HWND hwnd, UINT_PTR id) {
  for (Tool& t : tools_)
    if (t.hwnd == hwnd && t.id == id) return &t;
  return nullptr;
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, const std::string& text, LPCRECT rect, UINT_PTR id) {
  if (parent_ == 0 || wnd == nullptr || wnd->m_hWnd == 0) return FALSE;
  Tool tool{wnd->m_hWnd, id, rect != nullptr ? CRect(*rect) : CRect(), rect == nullptr, text};
  if (Tool* old = Find(wnd->m_hWnd, id); old != nullptr) *old = tool;
  else tools_.push_back(tool);
  return TRUE;
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
  if (wnd == nullptr) return;
  if (shown_ && shownWnd_ == wnd->m_hWnd && shownId_ == id) Pop();
  std::erase_if(tools_, [&](const Tool& t) { return t.hwnd == wnd->m_hWnd && t.id == id; });
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect) {
  Tool* t = wnd != nullptr ? Find(wnd->m_hWnd, id) : nullptr;
  if (t == nullptr || rect == nullptr) return;
  t->rect = *rect;
  t->wholeClient = false;
}

void CToolTipCtrl::UpdateTipText(const std::string& text, CWnd* wnd, UINT_PTR id) {
  Tool* t = wnd != nullptr ? Find(wnd->m_hWnd, id) : nullptr;
  if (t == nullptr) return;
  t->text = text;
  if (shown_ && shownWnd_ == t->hwnd && shownId_ == id) Show(t);
}

void CToolTipCtrl::Activate(BOOL active) {
  active_ = active != FALSE;
  if (!active_) Pop();
}

CToolTipCtrl::Tool* CToolTipCtrl::At(HWND hwnd, CPoint p) {
  CWnd* w = CWnd::FromHandle(hwnd);
  if (w == nullptr) return nullptr;
  CRect client;
  w->GetClientRect(&client);
  for (Tool& t : tools_) {
    if (t.hwnd != hwnd) continue;
    if ((t.wholeClient ? client : t.rect).PtInRect(p)) return &t;
  }
  return nullptr;
}

void CToolTipCtrl::RelayEvent(const MSG* msg) {
  if (msg == nullptr || !active_ || msg->message < WM_MOUSEFIRST || msg->message > WM_MOUSELAST ||
      msg->message == WM_MOUSEWHEEL)
    return;
  if (msg->message != WM_MOUSEMOVE) {  // a click takes the tip away
    Pop();
    return;
  }
  Tool* tool = At(msg->hwnd, CPoint(GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)));
  if (tool == nullptr) {
    if (shown_ && shownWnd_ == msg->hwnd) Pop();
    return;
  }
  if (shown_ && tool->hwnd == shownWnd_ && tool->id == shownId_) return;  // still the same tool
  Show(tool);
}

void CToolTipCtrl::Show(Tool* tool) {
  const HWND hwnd = tool->hwnd;
  const UINT_PTR id = tool->id;
  std::string text = tool->text;
  if (text == LPSTR_TEXTCALLBACK) {
    NMTTDISPINFO info;
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = id;
    info.hdr.code = TTN_NEEDTEXT;
    ::SendMessage(hwnd, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
    text = info.text;
  }
  if (shown_ && shownWnd_ != hwnd) Pop();
  CWnd* w = CWnd::FromHandle(hwnd);  // the handler may have closed it
  if (w == nullptr || tk::ui::WxOf(w) == nullptr) return;
  if (text.empty()) tk::ui::WxOf(w)->UnsetToolTip();
  else tk::ui::WxOf(w)->SetToolTip(wxString::FromUTF8(text));
  shown_ = true;
  shownWnd_ = hwnd;
  shownId_ = id;
  shownText_ = text;
}

void CToolTipCtrl::Pop() {
  if (!shown_) return;
  if (CWnd* w = CWnd::FromHandle(shownWnd_); w != nullptr && tk::ui::WxOf(w) != nullptr) tk::ui::WxOf(w)->UnsetToolTip();
  shown_ = false;
  shownWnd_ = 0;
  shownId_ = 0;
  shownText_.clear();
}

BOOL CToolTipCtrl::GetShownTool(HWND* hwnd, UINT_PTR* id) const {
  if (!shown_) return FALSE;
  if (hwnd != nullptr) *hwnd = shownWnd_;
  if (id != nullptr) *id = shownId_;
  return TRUE;
}
