// What a hung program shows, for the report of a case that waited for it.
#include <X11/Xlib.h>

#include <functional>
#include <string>

namespace app_main_fixture {

std::string ShownWindowNames() {
  std::string names;
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return names;
  const std::function<void(Window, int)> walk = [&](Window w, int depth) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
      char* name = nullptr;
      if (XFetchName(dpy, children[i], &name) && name) {
        names += std::string("  ") + name + "\n";
        XFree(name);
      } else if (depth < 2) {
        walk(children[i], depth + 1);  // a window manager's frame
      }
    }
    if (children) XFree(children);
  };
  walk(DefaultRootWindow(dpy), 0);
  XCloseDisplay(dpy);
  return names;
}

}  // namespace app_main_fixture
