#include "platform/ui/window_image.h"

#include <cairo.h>
#include <dlfcn.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/wx.h>

#include "platform/ui/wnd.h"
#include "platform/ui/wx_access.h"

namespace {

// The toolkit draws the window into an image of its own, whatever covers it
// on the screen and whether or not the screen has caught up with it yet.
// The toolkit's library is in the process already (the window layer uses it).
bool DrawWindowImage(wxWindow* w, const std::string& path) {
  using DrawWidget = void (*)(void* widget, cairo_t* cr);
  using CheckResize = void (*)(void* container);
  static const auto draw = reinterpret_cast<DrawWidget>(::dlsym(RTLD_DEFAULT, "gtk_widget_draw"));
  static const auto checkResize =
      reinterpret_cast<CheckResize>(::dlsym(RTLD_DEFAULT, "gtk_container_check_resize"));
  // A child is cut out of its top-level window's picture.
  wxWindow* top = wxGetTopLevelParent(w);
  void* widget = top != nullptr ? static_cast<void*>(top->GetHandle()) : nullptr;
  const wxSize whole = top != nullptr ? top->GetSize() : wxSize();
  const wxSize size = w->GetSize();
  if (draw == nullptr || widget == nullptr || !w->IsShownOnScreen() || size.x <= 0 || size.y <= 0 ||
      whole.x <= 0 || whole.y <= 0)
    return false;
  // Sizes the toolkit has not given out yet (a scroll bar just shown or
  // hidden) are given now: the toolkit draws only a laid-out window.
  if (checkResize != nullptr) checkResize(widget);
  const wxPoint at = w == top ? wxPoint() : w->GetScreenPosition() - top->GetScreenPosition();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, whole.x, whole.y);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  draw(widget, cr);
  cairo_destroy(cr);
  cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.x, size.y);
  cr = cairo_create(part);
  cairo_set_source_surface(cr, surface, -at.x, -at.y);
  cairo_paint(cr);
  cairo_destroy(cr);
  const bool written = cairo_surface_write_to_png(part, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(part);
  cairo_surface_destroy(surface);
  return written;
}

}  // namespace

bool SaveWindowImage(CWnd* wnd, const std::string& path) {
  if (wnd == nullptr || tk::ui::WxOf(wnd) == nullptr) return false;
  wxWindow* w = tk::ui::WxOf(wnd);
  if (DrawWindowImage(w, path)) return true;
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
