/*
 * Finds the needed GDK and GObject functions by name in the running process and, on an X11
 * display, installs an event filter that drops one kind of property change. The atom in g_userTime
 * is what the filter compares with and also marks setup as done, so a later call returns at once.
 */
#include "platform/ui/own_property_changes.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>

namespace tk::ui {
namespace {

// The toolkit's functions, taken from the process (the toolkit is loaded
// already) so that the window layer needs no toolkit headers.
using GetDefault = void* (*)();
using XDisplayOf = Display* (*)(void*);
using TypeName = const char* (*)(void* instance);
using FilterFunc = int (*)(void* xevent, void* event, void* data);
using AddFilter = void (*)(void* window, FilterFunc, void* data);

// GDK's own GdkFilterReturn values, where 1 means translate.
constexpr int kFilterContinue = 0;
constexpr int kFilterRemove = 2;

Atom g_userTime = None;  // plain data: nothing runs at exit

int DropUserTime(void* xevent, void*, void*) {
  const auto* e = static_cast<const XEvent*>(xevent);
  // The type is tested first because xproperty is valid only in a PropertyNotify event.
  return e->type == PropertyNotify && e->xproperty.atom == g_userTime ? kFilterRemove : kFilterContinue;
}

template <typename F>
bool Take(F& f, const char* name) {
  f = reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
  return f != nullptr;
}

}  // namespace

void DropOwnUserTimeChanges() {
  if (g_userTime != None) return;
  GetDefault displayGetDefault = nullptr;
  XDisplayOf xdisplay = nullptr;
  TypeName typeName = nullptr;
  AddFilter addFilter = nullptr;
  if (!Take(displayGetDefault, "gdk_display_get_default") ||
      !Take(xdisplay, "gdk_x11_display_get_xdisplay") || !Take(typeName, "g_type_name_from_instance") ||
      !Take(addFilter, "gdk_window_add_filter"))
    return;
  void* display = displayGetDefault();
  // On Wayland the display is another type, which the X11 call below must not receive.
  if (display == nullptr || std::strcmp(typeName(display), "GdkX11Display") != 0) return;
  // False creates the atom if no client has yet.
  g_userTime = XInternAtom(xdisplay(display), "_NET_WM_USER_TIME", False);
  // A null window makes the filter see the events of all windows.
  if (g_userTime != None) addFilter(nullptr, &DropUserTime, nullptr);
}

}  // namespace tk::ui
