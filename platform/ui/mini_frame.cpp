/*
 * Builds a small floating wxFrame from window-style bits and turns its wx activation and move
 * events into window messages. CreateEx has to succeed before SetWindowPos can act or the client
 * can be sized. Owner and client are kept as handles and looked up on use, so one that has gone
 * yields null, not a dangling pointer.
 */
#include "platform/ui/mini_frame.h"
#include "platform/ui/wx_access.h"

#include <wx/frame.h>
#include <wx/wx.h>

#include "platform/ui/app.h"

BOOL CMiniFrameWnd::CreateEx(CWnd* owner, const std::string& title, DWORD style, const CRect& rect) {
  if (tk::ui::WxOf(this) != nullptr) return FALSE;
  if (owner == nullptr) owner = AfxGetMainWnd();
  wxWindow* parent = owner != nullptr ? tk::ui::WxOf(owner) : nullptr;
  long wxStyle = wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | (parent != nullptr ? wxFRAME_FLOAT_ON_PARENT : 0);
  // WS_CAPTION is two bits, 0x00800000 and 0x00400000, so the whole mask is compared: WS_BORDER
  // alone gets the simple border.
  if ((style & WS_CAPTION) == WS_CAPTION) wxStyle |= wxCAPTION | ((style & WS_SYSMENU) ? wxCLOSE_BOX | wxSYSTEM_MENU : 0);
  else wxStyle |= wxBORDER_SIMPLE;
  if (style & (WS_THICKFRAME | MFS_THICKFRAME | MFS_4THICKFRAME)) wxStyle |= wxRESIZE_BORDER;
  auto* f = new wxFrame(parent, wxID_ANY, wxString::FromUTF8(title), wxPoint(rect.left, rect.top),
                        wxSize(rect.Width(), rect.Height()), wxStyle);  // wx deletes it after Destroy
  owner_ = owner != nullptr ? owner->m_hWnd : 0;
  tk::ui::WxAccess::AttachFrame(*this, f);
  tk::ui::EventsOf(this)->Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
    ReceiveMessage(WM_ACTIVATE, e.GetActive() ? WA_ACTIVE : WA_INACTIVE, 0);
    e.Skip();
  });
  tk::ui::EventsOf(this)->Bind(wxEVT_MOVE, [this, f](wxMoveEvent& e) {
    const wxPoint p = f->GetPosition();
    // Each coordinate keeps 16 bits: x = -5 travels as 0xFFFB, and GET_X_LPARAM sign-extends it
    // back to -5.
    ReceiveMessage(WM_MOVE, 0, MAKELPARAM(p.x, p.y));
    e.Skip();
  });
  // Shown last, so that an activation caused by Show finds the handlers bound.
  if (style & WS_VISIBLE) f->Show();
  return TRUE;
}

BOOL CMiniFrameWnd::SetWindowPos(int x, int y, int cx, int cy, UINT flags) {
  auto* f = dynamic_cast<wxFrame*>(tk::ui::WxOf(this));
  if (f == nullptr) return FALSE;
  const wxPoint pos = (flags & SWP_NOMOVE) ? f->GetPosition() : wxPoint(x, y);
  const wxSize size = (flags & SWP_NOSIZE) ? f->GetSize() : wxSize(cx, cy);
  f->SetSize(pos.x, pos.y, size.x, size.y);
  if (flags & SWP_HIDEWINDOW) f->Hide();
  if (flags & SWP_SHOWWINDOW) {
    if (flags & SWP_NOACTIVATE) f->ShowWithoutActivating();
    else f->Show();
  }
  if (!(flags & SWP_NOZORDER) && f->IsShown()) f->Raise();
  return TRUE;
}

void CMiniFrameWnd::SetClientWindow(CWnd* wnd) {
  client_ = wnd != nullptr ? wnd->m_hWnd : 0;
  RecalcLayout();
}

void CMiniFrameWnd::RecalcLayout() {
  // The base layout runs first, so the client size set below wins.
  CFrameWnd::RecalcLayout();
  wxWindow* client = tk::ui::WxOf(CWnd::FromHandle(client_));
  if (client == nullptr || tk::ui::WxOf(this) == nullptr) return;
  const wxSize size = tk::ui::WxOf(this)->GetClientSize();
  client->SetSize(0, 0, size.x, size.y);
}

CRect GetDesktopWorkArea() {
  const wxRect r = wxGetClientDisplayRect();
  // Right and bottom are exclusive: y = 30 with height 1050 gives bottom 1080.
  return CRect(r.x, r.y, r.x + r.width, r.y + r.height);
}
