#include "platform/ui/window_colours.h"

#include <wx/window.h>

#include "platform/draw/gdi.h"
#include "platform/ui/wx_access.h"

COLORREF ParentBackgroundColor(const CWnd& wnd) {
  const wxWindow* window = tk::ui::WxAccess::Window(&wnd);
  const wxWindow* parent = window != nullptr ? window->GetParent() : nullptr;
  if (parent == nullptr) return GetSysColor(COLOR_BTNFACE);
  const wxColour c = parent->GetBackgroundColour();
  return RGB(c.Red(), c.Green(), c.Blue());
}
