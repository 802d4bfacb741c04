// The GUI monkey's hands and eyes: seeded random numbers, the input the
// editor's screen helpers do not give (a click or a wheel turn with a key
// held, keys in a row), the top-level windows the editor opened beside its
// main window, and a look at a part of the screen.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/display_sync.h"

namespace monkey {

// Random numbers from a seed, the same on every machine and compiler
// (SplitMix64), so that a seed names one run.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E5Bull) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 <= n < bound.
  int Under(int bound) { return bound <= 1 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(bound)); }
  int Between(int low, int high) { return low + Under(high - low + 1); }
  bool Chance(int percent) { return Under(100) < percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(Under(static_cast<int>(items.size())))];
  }

 private:
  std::uint64_t state_;
};

// A rectangle of the screen.
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

// Input through the display server's test extension on a connection of its
// own; every call has reached the server when it returns (so that a later
// sync request on another connection comes after it).
class Hands {
 public:
  explicit Hands(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
    static void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (xtst) {
      key_ = reinterpret_cast<FakeKey>(::dlsym(xtst, "XTestFakeKeyEvent"));
      button_ = reinterpret_cast<FakeKey>(::dlsym(xtst, "XTestFakeButtonEvent"));
      motion_ = reinterpret_cast<FakeMotion>(::dlsym(xtst, "XTestFakeMotionEvent"));
    }
  }
  ~Hands() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  Hands(const Hands&) = delete;
  Hands& operator=(const Hands&) = delete;
  bool ok() const { return dpy_ != nullptr && key_ && button_ && motion_; }
  Display* display() const { return dpy_; }

  void MoveTo(int x, int y) {
    motion_(dpy_, -1, x, y, 0);
    XSync(dpy_, False);
  }
  // Button `button` pressed and released at (x, y) while `modifier` (0:
  // none) is held.
  void ClickWith(KeySym modifier, int x, int y, unsigned button) {
    motion_(dpy_, -1, x, y, 0);
    const unsigned code = modifier != 0 ? XKeysymToKeycode(dpy_, modifier) : 0;
    if (code != 0) key_(dpy_, code, True, 0);
    button_(dpy_, button, True, 0);
    button_(dpy_, button, False, 0);
    if (code != 0) key_(dpy_, code, False, 0);
    XSync(dpy_, False);
  }
  // A key pressed while the modifiers (0: none) are held.
  void Key(KeySym sym, KeySym modifier = 0, KeySym second = 0) {
    std::vector<unsigned> held;
    for (KeySym m : {modifier, second})
      if (m != 0) held.push_back(XKeysymToKeycode(dpy_, m));
    for (unsigned m : held) key_(dpy_, m, True, 0);
    const unsigned code = XKeysymToKeycode(dpy_, sym);
    key_(dpy_, code, True, 0);
    key_(dpy_, code, False, 0);
    for (auto it = held.rbegin(); it != held.rend(); ++it) key_(dpy_, *it, False, 0);
    XSync(dpy_, False);
  }

 private:
  using FakeKey = int (*)(Display*, unsigned, Bool, unsigned long);
  using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
  Display* dpy_;
  FakeKey key_ = nullptr;
  FakeKey button_ = nullptr;
  FakeMotion motion_ = nullptr;
};

// A top-level window as the monkey sees it.
struct TopLevel {
  Window window = 0;
  std::string name;
  bool popup = false;  // override-redirect: a menu, a list, a tip
  bool transient = false;
  std::string type;  // the window type it asks for (without its prefix)
  int x = 0, y = 0, width = 0, height = 0;
};

// The mapped top-level windows of the display in stacking order (the top
// last), without the programs' answering windows.
inline std::vector<TopLevel> TopLevels(Display* dpy) {
  std::vector<TopLevel> found;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return found;
  const Atom typeAtom = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
    TopLevel t;
    t.window = children[i];
    char* name = nullptr;
    if (XFetchName(dpy, children[i], &name) && name) {
      t.name = name;
      XFree(name);
    }
    if (t.name.rfind("tk-input-sync ", 0) == 0) continue;
    t.popup = a.override_redirect != 0;
    t.x = a.x;
    t.y = a.y;
    t.width = a.width;
    t.height = a.height;
    Window owner = 0;
    t.transient = XGetTransientForHint(dpy, children[i], &owner) != 0 && owner != 0;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, children[i], typeAtom, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && count == 1) {
      char* typeName = XGetAtomName(dpy, *reinterpret_cast<Atom*>(data));
      if (typeName) {
        t.type = typeName;
        XFree(typeName);
        const std::string prefix = "_NET_WM_WINDOW_TYPE_";
        if (t.type.rfind(prefix, 0) == 0) t.type = t.type.substr(prefix.size());
      }
    }
    if (data) XFree(data);
    found.push_back(t);
  }
  if (children) XFree(children);
  return found;
}

// The pixels of a part of the screen (0xRRGGBB, row by row); empty when the
// part cannot be read.
inline std::vector<std::uint32_t> Pixels(Display* dpy, const Area& area) {
  std::vector<std::uint32_t> out;
  XImage* shot = XGetImage(dpy, DefaultRootWindow(dpy), area.x, area.y, static_cast<unsigned>(area.width),
                           static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  if (!shot) return out;
  out.reserve(static_cast<size_t>(area.width) * area.height);
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) out.push_back(static_cast<std::uint32_t>(XGetPixel(shot, x, y) & 0xFFFFFF));
  XDestroyImage(shot);
  return out;
}

// Whether a part of the screen shows `image` (its opaque pixels) anywhere.
inline bool Shows(Display* dpy, const Area& area, cairo_surface_t* image) {
  cairo_surface_flush(image);
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const std::vector<std::uint32_t> shot = Pixels(dpy, area);
  if (shot.empty()) return false;
  for (int y0 = 0; y0 + h <= area.height; ++y0)
    for (int x0 = 0; x0 + w <= area.width; ++x0) {
      bool same = true;
      for (int y = 0; y < h && same; ++y)
        for (int x = 0; x < w && same; ++x) {
          std::uint32_t argb = 0;
          std::memcpy(&argb, data + y * stride + x * 4, 4);
          if ((argb >> 24) != 0xFF) continue;
          same = shot[static_cast<size_t>(y0 + y) * area.width + x0 + x] == (argb & 0xFFFFFF);
        }
      if (same) return true;
    }
  return false;
}

}  // namespace monkey
