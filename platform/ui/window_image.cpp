#include "platform/ui/window_image.h"
#include "platform/ui/wx_access.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/wx.h>

#include "platform/ui/wnd.h"

bool SaveWindowImage(CWnd* wnd, const std::string& path) {
  if (wnd == nullptr || tk::ui::WxOf(wnd) == nullptr) return false;
  wxWindow* w = tk::ui::WxOf(wnd);
  w->Update();
  // the whole window: a frame's client area leaves out its tool and status bars
  const wxSize size = w->GetSize();
  if (size.x <= 0 || size.y <= 0) return false;
  const wxPoint origin = w->GetScreenPosition();
  wxBitmap bitmap(size.x, size.y, 24);
  {
    wxScreenDC screen;
    wxMemoryDC mem(bitmap);
    if (!mem.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y)) return false;
  }
  // The PNG handler may not be there yet (the application's start adds it).
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
    wxImage::AddHandler(new wxPNGHandler);  // wx owns it
  return bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
}
