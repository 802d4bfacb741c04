// The editor under the virtual X server as a user drives it: the display
// seen from outside (keys, clicks, drags, pictures, colours) and the
// fixture that starts the editor on a project and opens a block in it.
// Shared by the windowed tests of the editor program.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <cairo-xlib.h>

#include "app/layout_records.h"
#include "app/regive.h"
#include "app/tq_app.h"
#include "host/onlblock/onlblock.h"
#include "online/inst_db.h"
#include "platform/registry/store.h"
#include "platform/ui/dock_state.h"
#include "tests/app_main/app_main_fixture.h"
#include "tests/support/display_sync.h"
#include "views/frames/bar_info.h"

namespace frames_test {

using app_main_fixture::Beside;
using app_main_fixture::Child;
using app_main_fixture::Collect;
using app_main_fixture::Result;
using app_main_fixture::Spawn;

// The display through which the latest Screen drives the editor (null when
// none is open): Settle() waits on it.
inline Display* g_syncDisplay = nullptr;

// The display server as the test sees it from outside the editor.
class Screen {
 public:
  explicit Screen(const std::string& name) : dpy_(XOpenDisplay(name.c_str())) {
    if (dpy_) g_syncDisplay = dpy_;
    // A window the editor takes away while the test walks the tree (a menu
    // or a dialog closing) is skipped, not an error that ends the test.
    XSetErrorHandler([](Display*, XErrorEvent* e) {
      if (e->error_code != BadWindow) std::fprintf(stderr, "X error %d\n", e->error_code);
      return 0;
    });
  }
  ~Screen() {
    if (g_syncDisplay == dpy_) g_syncDisplay = nullptr;
    if (dpy_) XCloseDisplay(dpy_);
  }
  // Waits until the editor has handled the input sent so far and drawn.
  bool Sync() { return dpy_ != nullptr && display_sync::Sync(dpy_); }
  bool ok() const { return dpy_ != nullptr; }
  // Waits until a popup (a menu: a window the window manager does not
  // frame, and no tooltip) shows on the display; false when none came
  // within ten seconds. The toolkit maps a menu after it has handled the
  // key that opens it, so keys meant for the menu wait for it.
  bool WaitForPopup() {
    const Atom typeAtom = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE", False);
    const Atom tooltip = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
    auto isTooltip = [&](Window w) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* value = nullptr;
      bool is = false;
      if (XGetWindowProperty(dpy_, w, typeAtom, 0, 1, False, XA_ATOM, &type, &format, &items, &after,
                             &value) == Success &&
          value != nullptr) {
        is = items == 1 && *reinterpret_cast<Atom*>(value) == tooltip;
        XFree(value);
      }
      return is;
    };
    for (int i = 0; i < 500; ++i) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      bool shown = false;
      if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &count)) {
        for (unsigned k = 0; k < count && !shown; ++k) {
          XWindowAttributes a{};
          shown = XGetWindowAttributes(dpy_, children[k], &a) && a.override_redirect &&
                  a.map_state == IsViewable && a.width > 8 && a.height > 8 && !isTooltip(children[k]);
        }
        if (children) XFree(children);
      }
      if (shown) return Sync();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // A top-level window whose name starts with `prefix` (0 when none).
  Window FindTopLevel(const std::string& prefix) { return Find(DefaultRootWindow(dpy_), prefix, 0); }
  // A shown top-level window of exactly that name (0 when none); under a
  // window manager the window inside the manager's frame.
  Window FindTopLevelNamed(const std::string& name, Window in = 0, int depth = 0) {
    if (in == 0) in = DefaultRootWindow(dpy_);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(dpy_, in, &root, &parent, &children, &n)) return 0;
    for (unsigned i = n; i-- > 0 && found == 0;) {
      if (Title(children[i]) == name && Attributes(children[i]).map_state == IsViewable)
        found = children[i];
      else if (depth == 0 && Title(children[i]).empty())
        found = FindTopLevelNamed(name, children[i], 1);
    }
    if (children) XFree(children);
    return found;
  }
  // A window's title as the toolkit sets it (UTF-8; the older property
  // holds umlauts in another encoding); empty when it has none.
  std::string Title(Window w) {
    const Atom netName = XInternAtom(dpy_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy_, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy_, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && type == utf8 && format == 8)
      title.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    if (!title.empty()) return title;
    char* name = nullptr;
    if (XFetchName(dpy_, w, &name) && name) {
      title = name;
      XFree(name);
    }
    return title;
  }
  // The window's rectangle on the screen (under a window manager the
  // window lies in the manager's frame: its place is the screen's).
  XWindowAttributes Attributes(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(dpy_, w, &a);
    Window child = 0;
    int x = 0, y = 0;
    if (XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child)) {
      a.x = x - a.border_width;
      a.y = y - a.border_width;
    }
    return a;
  }
  bool Save(const std::string& path) {
    const int screen = DefaultScreen(dpy_);
    return SaveRect(path, 0, 0, DisplayWidth(dpy_, screen), DisplayHeight(dpy_, screen));
  }
  // The bottom `height` pixels of window `w` as they are on the screen.
  bool SaveBottom(const std::string& path, Window w, int height) {
    const XWindowAttributes a = Attributes(w);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
    return SaveRect(path, x, y + a.height - height, a.width, height);
  }
  // A key pressed and released as from the keyboard (the display server's
  // test extension, loaded from the system's library); false without it.
  bool Key(KeySym sym) {
    using FakeKey = int (*)(Display*, unsigned, Bool, unsigned long);
    static void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    auto fake = xtst ? reinterpret_cast<FakeKey>(::dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
    if (!fake) return false;
    const unsigned code = XKeysymToKeycode(dpy_, sym);
    const bool sent = fake(dpy_, code, True, 0) && fake(dpy_, code, False, 0);
    XFlush(dpy_);
    return sent;
  }
  // A key pressed while `modifier` is held.
  bool KeyWith(KeySym modifier, KeySym sym) {
    using FakeKey = int (*)(Display*, unsigned, Bool, unsigned long);
    static void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    auto fake = xtst ? reinterpret_cast<FakeKey>(::dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
    if (!fake) return false;
    const unsigned mod = XKeysymToKeycode(dpy_, modifier), code = XKeysymToKeycode(dpy_, sym);
    const bool sent = fake(dpy_, mod, True, 0) && fake(dpy_, code, True, 0) && fake(dpy_, code, False, 0) &&
                      fake(dpy_, mod, False, 0);
    XFlush(dpy_);
    return sent;
  }
  // Types letters (capitals with Shift), digits, points, blanks and underscores.
  void Type(const std::string& text) {
    for (char c : text) {
      if (c >= 'A' && c <= 'Z')
        KeyWith(XK_Shift_L, XK_a + (c - 'A'));
      else if (c >= 'a' && c <= 'z')
        Key(XK_a + (c - 'a'));
      else if (c >= '0' && c <= '9')
        Key(XK_0 + (c - '0'));
      else if (c == '.')
        Key(XK_period);
      else if (c == ' ')
        Key(XK_space);
      else if (c == '_')
        KeyWith(XK_Shift_L, XK_underscore);
    }
  }
  // Clicks `count` times with `button` (1 left, 3 right) at a point of the
  // screen, as the mouse would; false without the test extension. A single
  // click near the last one comes after the toolkit's double-click time, as
  // a user's second click does: it is not taken as a double click.
  bool Click(int x, int y, unsigned button = 1, int count = 1) {
    const auto [motion, press] = Pointer();
    if (!motion || !press) return false;
    // The pointer comes in from outside, as a hand moves it onto the point.
    motion(dpy_, -1, x + 40, y + 40, 0);
    Sync();
    motion(dpy_, -1, x, y, 0);
    Sync();
    AfterDoubleClickTime(x, y, button);
    bool sent = true;
    for (int i = 0; i < count; ++i) sent = press(dpy_, button, True, 0) && press(dpy_, button, False, 0) && sent;
    XFlush(dpy_);
    // A window manager holds each press in turn until it has looked at it:
    // the clicks are the window's once it has answered after each.
    for (int i = 0; i < count; ++i) display_sync::ManagerRoundTrip(dpy_);
    lastClick_ = {x, y, static_cast<int>(button), std::chrono::steady_clock::now()};
    return sent;
  }
  // The left button pressed or released where the pointer is (held between
  // the two); false without the test extension.
  bool LeftButton(bool down) {
    const auto [motion, press] = Pointer();
    if (!press) return false;
    if (down) {
      Window root = 0, child = 0;
      int x = 0, y = 0, wx = 0, wy = 0;
      unsigned mask = 0;
      XQueryPointer(dpy_, DefaultRootWindow(dpy_), &root, &child, &x, &y, &wx, &wy, &mask);
      AfterDoubleClickTime(x, y, 1);
      lastClick_ = {x, y, 1, std::chrono::steady_clock::now()};
    }
    const bool sent = press(dpy_, 1, down ? True : False, 0) != 0;
    XFlush(dpy_);
    return sent;
  }
  // Moves the pointer to a point of the screen.
  bool Move(int x, int y) {
    const auto [motion, press] = Pointer();
    if (!motion) return false;
    motion(dpy_, -1, x, y, 0);
    XFlush(dpy_);
    return true;
  }
  // The pointer's picture as the display server shows it: its alpha
  // values row by row (0 transparent, 255 opaque) and its point of action;
  // nullopt without the display's cursor extension.
  struct CursorPicture {
    int width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<unsigned char> alpha;
    std::vector<std::uint32_t> argb;  // premultiplied, row by row
    // Writes the picture as a PNG; false when it cannot.
    bool Save(const std::string& path) const {
      if (width <= 0 || height <= 0) return false;
      cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
      cairo_surface_flush(png);
      unsigned char* data = cairo_image_surface_get_data(png);
      const int stride = cairo_image_surface_get_stride(png);
      for (int y = 0; y < height; ++y) std::memcpy(data + y * stride, &argb[y * width], width * 4u);
      cairo_surface_mark_dirty(png);
      const bool written = cairo_surface_write_to_png(png, path.c_str()) == CAIRO_STATUS_SUCCESS;
      cairo_surface_destroy(png);
      return written;
    }
  };
  std::optional<CursorPicture> Cursor() {
    // The program shows the pointer's shape for a motion in the idle work
    // after it: one more answer first.
    Sync();
    // The extension's image record, as its library hands it out.
    struct Image {
      short x, y;
      unsigned short width, height, xhot, yhot;
      unsigned long cursorSerial;
      unsigned long* pixels;
    };
    using GetImage = Image* (*)(Display*);
    static void* xfixes = ::dlopen("libXfixes.so.3", RTLD_NOW | RTLD_LOCAL);
    auto get = xfixes ? reinterpret_cast<GetImage>(::dlsym(xfixes, "XFixesGetCursorImage")) : nullptr;
    Image* image = get ? get(dpy_) : nullptr;
    if (image == nullptr) return std::nullopt;
    CursorPicture picture{image->width, image->height, image->xhot, image->yhot, {}, {}};
    for (int i = 0; i < image->width * image->height; ++i) {
      picture.alpha.push_back(static_cast<unsigned char>((image->pixels[i] >> 24) & 0xFF));
      picture.argb.push_back(static_cast<std::uint32_t>(image->pixels[i]));
    }
    XFree(image);
    return picture;
  }
  // How many pixels of a part of the screen are darker than mid grey (text).
  int DarkPixels(int x0, int y0, int width, int height) {
    int n = 0;
    Scan([&](XImage* shot, int w, int h) {
      for (int y = std::max(0, y0); y < std::min(h, y0 + height); ++y)
        for (int x = std::max(0, x0); x < std::min(w, x0 + width); ++x) {
          const unsigned long p = XGetPixel(shot, x, y);
          n += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128 ? 1 : 0;
        }
    });
    return n;
  }
  // The right-most column of a part of the screen with a pixel darker than
  // mid grey, counted from x0; -1 when there is none.
  int RightmostDark(int x0, int y0, int width, int height) {
    int right = -1;
    Scan([&](XImage* shot, int w, int h) {
      for (int y = std::max(0, y0); y < std::min(h, y0 + height); ++y)
        for (int x = std::max(0, x0); x < std::min(w, x0 + width); ++x) {
          const unsigned long p = XGetPixel(shot, x, y);
          if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128) right = std::max(right, x - x0);
        }
    });
    return right;
  }
  // The colours of a part of the screen, row by row.
  std::vector<unsigned long> Pixels(int x0, int y0, int width, int height) {
    std::vector<unsigned long> pixels;
    Scan([&](XImage* shot, int w, int h) {
      for (int y = std::max(0, y0); y < std::min(h, y0 + height); ++y)
        for (int x = std::max(0, x0); x < std::min(w, x0 + width); ++x) pixels.push_back(XGetPixel(shot, x, y));
    });
    return pixels;
  }
  // Presses the left button at one point and releases it at another, moving
  // there in steps as a hand drags; false without the test extension.
  bool Drag(int x0, int y0, int x1, int y1) {
    const auto [motion, press] = Pointer();
    if (!motion || !press) return false;
    auto pause = [this] { Sync(); };
    motion(dpy_, -1, x0, y0, 0);
    pause();
    AfterDoubleClickTime(x0, y0, 1);
    bool sent = press(dpy_, 1, True, 0);
    pause();
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
      motion(dpy_, -1, x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps, 0);
      pause();
    }
    sent = press(dpy_, 1, False, 0) && sent;
    pause();
    lastClick_ = {x1, y1, 1, std::chrono::steady_clock::now()};
    return sent;
  }
  // A drag as a hand makes it over a drop target: the left button pressed
  // at one point, the pointer moved out of the press's square, `modifier`
  // (0: none) held from there, the pointer moved on in steps to the other
  // point and rested there before the button is released; false without
  // the test extension.
  // `over` runs while the pointer rests over the target, before the release.
  bool DragAndDrop(int x0, int y0, int x1, int y1, KeySym modifier = 0,
                   const std::function<void()>& over = nullptr) {
    const auto [motion, press] = Pointer();
    using FakeKey = int (*)(Display*, unsigned, Bool, unsigned long);
    static void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    auto key = xtst ? reinterpret_cast<FakeKey>(::dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
    if (!motion || !press || !key) return false;
    auto pause = [this] { Sync(); };
    motion(dpy_, -1, x0, y0, 0);
    pause();
    AfterDoubleClickTime(x0, y0, 1);
    bool sent = press(dpy_, 1, True, 0);
    pause();
    motion(dpy_, -1, x0, y0 + 20, 0);
    pause();
    const unsigned code = modifier != 0 ? XKeysymToKeycode(dpy_, modifier) : 0;
    if (code != 0) key(dpy_, code, True, 0);
    constexpr int kSteps = 10;
    for (int i = 1; i <= kSteps; ++i) {
      motion(dpy_, -1, x0 + (x1 - x0) * i / kSteps, y0 + 20 + (y1 - y0 - 20) * i / kSteps, 0);
      pause();
    }
    motion(dpy_, -1, x1 + 1, y1, 0);
    pause();
    if (over) over();
    sent = press(dpy_, 1, False, 0) && sent;
    if (code != 0) key(dpy_, code, False, 0);
    pause();
    lastClick_ = {x1 + 1, y1, 1, std::chrono::steady_clock::now()};
    return sent;
  }
  // The colour of a pixel of the screen.
  unsigned long PixelAt(int x, int y) {
    unsigned long rgb = 0;
    Scan([&](XImage* shot, int width, int height) {
      if (x >= 0 && y >= 0 && x < width && y < height) rgb = XGetPixel(shot, x, y) & 0xFFFFFF;
    });
    return rgb;
  }
  // Where the screen shows `image` (its opaque pixels), searched from the
  // top left left of `maxX`; nullopt when it shows it nowhere.
  std::optional<std::pair<int, int>> Locate(cairo_surface_t* image, int maxX = 1 << 20) {
    cairo_surface_flush(image);
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    std::optional<std::pair<int, int>> found;
    Scan([&](XImage* shot, int width, int height) {
      auto matches = [&](int x0, int y0) {
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            uint32_t argb = 0;
            std::memcpy(&argb, data + y * stride + x * 4, 4);
            if ((argb >> 24) != 0xFF) continue;
            if ((XGetPixel(shot, x0 + x, y0 + y) & 0xFFFFFF) != (argb & 0xFFFFFF)) return false;
          }
        return true;
      };
      for (int y = 0; y + h <= height && !found; ++y)
        for (int x = 0; x + w <= std::min(width, maxX) && !found; ++x)
          if (matches(x, y)) found = std::make_pair(x, y);
    });
    return found;
  }
  // How many pixels of a part of the screen have the colour `rgb`.
  int CountColour(unsigned long rgb, int x0, int y0, int width, int height) {
    int n = 0;
    Scan([&](XImage* shot, int w, int h) {
      for (int y = std::max(0, y0); y < std::min(h, y0 + height); ++y)
        for (int x = std::max(0, x0); x < std::min(w, x0 + width); ++x)
          n += (XGetPixel(shot, x, y) & 0xFFFFFF) == rgb ? 1 : 0;
    });
    return n;
  }
  // The first row of the screen with at least `count` pixels of `rgb`; -1
  // when none has as many.
  int FirstRowWith(unsigned long rgb, int count) {
    int row = -1;
    Scan([&](XImage* shot, int width, int height) {
      for (int y = 0; y < height && row < 0; ++y) {
        int n = 0;
        for (int x = 0; x < width; ++x) n += (XGetPixel(shot, x, y) & 0xFFFFFF) == rgb ? 1 : 0;
        if (n >= count) row = y;
      }
    });
    return row;
  }
  // The first column of a row of the screen with the colour `rgb`; -1 when
  // the row has none.
  int FirstColumnWith(unsigned long rgb, int row) {
    int column = -1;
    Scan([&](XImage* shot, int width, int height) {
      if (row < 0 || row >= height) return;
      for (int x = 0; x < width && column < 0; ++x)
        if ((XGetPixel(shot, x, row) & 0xFFFFFF) == rgb) column = x;
    });
    return column;
  }
  // Gives `w` the keyboard focus.
  void Focus(Window w) {
    XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
    XFlush(dpy_);
  }
  // The window manager's close: WM_DELETE_WINDOW.
  void Close(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, w, False, NoEventMask, &e);
    XFlush(dpy_);
  }

 private:
  // The last press of a button, so that the next single click is not a
  // double click by accident.
  struct LastClick {
    int x = -1000, y = -1000, button = 0;
    std::chrono::steady_clock::time_point at{};
  };
  // The toolkit's double-click time and distance (the case's settings: 1 s,
  // and its default 5 pixels), with a margin.
  static constexpr auto kDoubleClickTime = std::chrono::milliseconds(1100);
  static constexpr int kDoubleClickDistance = 8;
  void AfterDoubleClickTime(int x, int y, int button) {
    if (lastClick_.button != button || std::abs(lastClick_.x - x) > kDoubleClickDistance ||
        std::abs(lastClick_.y - y) > kDoubleClickDistance)
      return;
    const auto ready = lastClick_.at + kDoubleClickTime;
    if (std::chrono::steady_clock::now() < ready) std::this_thread::sleep_until(ready);
  }
  LastClick lastClick_;
  using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
  using FakeButton = int (*)(Display*, unsigned, Bool, unsigned long);
  // The test extension's pointer motion and button (null without it).
  static std::pair<FakeMotion, FakeButton> Pointer() {
    static void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!xtst) return {nullptr, nullptr};
    return {reinterpret_cast<FakeMotion>(::dlsym(xtst, "XTestFakeMotionEvent")),
            reinterpret_cast<FakeButton>(::dlsym(xtst, "XTestFakeButtonEvent"))};
  }
  Window Find(Window w, const std::string& prefix, int depth) {
    if (Title(w).rfind(prefix, 0) == 0) return w;
    if (depth > 2) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy_, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) found = Find(children[i], prefix, depth + 1);
    if (children) XFree(children);
    return found;
  }
  bool SaveRect(const std::string& path, int x, int y, int width, int height) {
    XSync(dpy_, False);
    const int screen = DefaultScreen(dpy_);
    cairo_surface_t* root =
        cairo_xlib_surface_create(dpy_, DefaultRootWindow(dpy_), DefaultVisual(dpy_, screen),
                                  DisplayWidth(dpy_, screen), DisplayHeight(dpy_, screen));
    cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(part);
    cairo_set_source_surface(cr, root, -x, -y);
    cairo_paint(cr);
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(part, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(part);
    cairo_surface_destroy(root);
    return written;
  }
  void Scan(const std::function<void(XImage*, int, int)>& look) {
    XSync(dpy_, False);
    const int screen = DefaultScreen(dpy_);
    const int width = DisplayWidth(dpy_, screen), height = DisplayHeight(dpy_, screen);
    XImage* shot = XGetImage(dpy_, DefaultRootWindow(dpy_), 0, 0, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!shot) return;
    look(shot, width, height);
    XDestroyImage(shot);
  }
  Display* dpy_;
};

// How often `what` stands in `text`.
inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A top-level window whose name holds `part`, also inside a window
// manager's frame (0 when none).
inline Window FindNamed(Display* dpy, Window w, const std::string& part, int depth = 0) {
  char* name = nullptr;
  if (XFetchName(dpy, w, &name) && name) {
    const bool found = std::strstr(name, part.c_str()) != nullptr;
    XFree(name);
    if (found) return w;
  }
  if (depth > 2) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(dpy, w, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = FindNamed(dpy, children[i], part, depth + 1);
    if (children) XFree(children);
  }
  return found;
}

// Where the tests leave their pictures: TK_TEST_ARTIFACTS when set (runs
// of one test side by side each keep their own), else the tree's folder.
inline const char* ArtifactsDir() {
  const char* dir = std::getenv("TK_TEST_ARTIFACTS");
  return dir != nullptr && *dir != '\0' ? dir : TK_ARTIFACTS_DIR;
}

inline std::string Artifact(const std::string& name) {
  std::filesystem::create_directories(ArtifactsDir());
  return std::string(ArtifactsDir()) + "/editor_" + name + ".png";
}

// The image `index` of toolbar strip `strip` (16 x 15), as the screen shows it.
inline cairo_surface_t* ToolbarImage(const char* strip, int index) {
  cairo_surface_t* all = cairo_image_surface_create_from_png((std::string(TK_RESOURCE_SOURCE_DIR) + "/" + strip).c_str());
  cairo_surface_t* icon = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 15);
  cairo_t* cr = cairo_create(icon);
  cairo_set_source_surface(cr, all, -16.0 * index, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(all);
  return icon;
}

// Where the screen shows image `index` of toolbar strip `strip` (an enabled
// button): the centre of the image, nullopt when it is not shown.
inline std::optional<std::pair<int, int>> LocateToolbarButton(Screen& screen, const char* strip, int index) {
  cairo_surface_t* icon = ToolbarImage(strip, index);
  std::optional<std::pair<int, int>> at = screen.Locate(icon);
  cairo_surface_destroy(icon);
  if (at) at = std::pair<int, int>(at->first + 8, at->second + 7);
  return at;
}

class FramesTest : public app_main_fixture::EditorTest {
 protected:
  // The zoom box's field at (x, y) emptied and `text` typed into it, then `key`.
  static void TypeZoom(Screen& screen, int x, int y, const std::string& text, KeySym key) {
    screen.Click(x, y, 1, 3);  // a triple click selects the field's text
    Settle();
    screen.KeyWith(XK_Control_L, XK_a);
    screen.Key(XK_BackSpace);
    screen.Type(text);
    Settle();
    screen.Key(key);
    Settle();
  }
  // The bar at the left of the block window `at`: a click into its first
  // tab's page, Ctrl+Page Down twice to the interface editor. False when
  // the display server took no click.
  static bool OpenInterfaceTab(Screen& screen, const XWindowAttributes& at) {
    const bool clicked = screen.Click(at.x + 140, at.y + 300);
    Settle();
    screen.KeyWith(XK_Control_L, XK_Next);
    Settle();
    screen.KeyWith(XK_Control_L, XK_Next);
    Settle();
    return clicked;
  }
  // A new variable typed into the interface editor, which has the keys:
  // Return starts the line after the selected row, Return takes it.
  static void TypeInterfaceVariable(Screen& screen, const std::string& name, const std::string& type) {
    screen.Key(XK_Return);
    screen.Type(name + " ");
    screen.KeyWith(XK_Shift_L, XK_colon);
    screen.Type(" " + type);
    screen.Key(XK_Return);
    Settle();
  }
  // The editor started on the project with FB1 (or `object`) opened in it
  // by the host's "edit": its main window (0 when it does not show).
  Window OpenBlock(Screen& screen, Child& editor, const std::string& stem, const std::string& object = "FB1") {
    editor = StartEditor(stem);
    const Result edit = Ovrin({"editor", "edit", object}, stem + "_edit");
    EXPECT_EQ(0, edit.code) << edit.err;
    const Window main = WaitForWindow(screen, "Z9-TAKRO");
    Settle();
    return main;
  }
  // The demonstration project made in the case's folder, the case's project.
  bool MakeDemoProject() {
    const std::string build = std::filesystem::path(Beside("tkeditor")).parent_path().parent_path().string();
    const Result demo = Collect(Spawn("/bin/bash", {TK_DEMO_SCRIPT, build, dir_ + "/demo"}, dir_ + "/demo"));
    EXPECT_EQ(0, demo.code) << demo.err << demo.out;
    if (demo.code != 0) return false;
    project_ = dir_ + "/demo/demo.tkp";
    return true;
  }
  // The demonstration project made in the case's folder and the editor
  // started on it: its main window, with the focus (0 when it does not
  // show).
  Window StartOnDemoProject(Screen& screen, Child& editor, const std::string& stem) {
    if (!MakeDemoProject()) return 0;
    editor = StartEditor(stem);
    const Window main = WaitForWindow(screen, "Z9-TAKRO");
    if (main == 0) return 0;
    Settle();
    screen.Focus(main);
    Settle();
    return main;
  }
  // The host's browser of File > Open once it shows; 0 when it does not.
  Window OpenBrowser(Screen& screen) {
    screen.KeyWith(XK_Control_L, XK_o);
    Window found = 0;
    for (int i = 0; i < 250 && !found; ++i) {
      // The window's name as the display holds it: Latin-1, else UTF-8.
      found = screen.FindTopLevel(
          "\xD6"
          "ffnen");
      if (!found)
        found = screen.FindTopLevel(
            "\xC3\x96"
            "ffnen");
      if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return found;
  }
  // OpenBlock with the editor's home folder the case's folder, where the
  // files it prints go.
  Window OpenBlockPrintingHere(Screen& screen, Child& editor, const std::string& stem) {
    const char* home = std::getenv("HOME");
    const std::string saved = home != nullptr ? home : "";
    ::setenv("HOME", dir_.c_str(), 1);
    const Window main = OpenBlock(screen, editor, stem);
    ::setenv("HOME", saved.c_str(), 1);
    return main;
  }
  // The block's source as the host's script has the editor write it (the
  // block stays open): its chart, from the initial step on (`whole`: the
  // whole text, with the compile settings before the chart).
  std::string Source(const std::string& block, const std::string& stem, bool whole = false) {
    const Result r = Ovrin({"editor", "edit", block, "--options", "Tq_GENERATE_SOURCE"}, stem);
    EXPECT_EQ(0, r.code) << r.err;
    const Result text = Ovrin({"export", block + " (Quelle)"}, stem + "_export");
    EXPECT_EQ(0, text.code) << text.err;
    std::string chart = text.out;
    chart.erase(std::remove(chart.begin(), chart.end(), '\r'), chart.end());
    const size_t from = chart.find("INITIAL_STEP");
    if (whole) return chart;
    return from == std::string::npos ? std::string() : chart.substr(from);
  }
  // The chart zoomed by the toolbar's zoom box (the main window at 0, 0):
  // `percent` typed into it.
  void ZoomBoxTo(Screen& screen, const XWindowAttributes& at, const std::string& percent) {
    screen.Click(at.x + kZoomBoxX, at.y + kZoomBoxY, 1, 2);
    Settle();
    screen.KeyWith(XK_Control_L, XK_a);
    Type(screen, percent);
    screen.Key(XK_Return);
    Settle();
  }
  static constexpr int kZoomBoxX = 525, kZoomBoxY = 44;
  // Clicks a point of the main window (at `at`) and types a text (a name,
  // an operand into the cell clicked), then Enter; a picture of the typed
  // text as `picture`.
  static void ClickAndType(Screen& screen, const XWindowAttributes& at, int x, int y, const std::string& text,
                           const std::string& picture) {
    screen.Click(at.x + x, at.y + y);
    Settle();
    screen.Type(text);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture)));
    screen.Key(XK_Return);
    Settle();
  }
  // A condition's contact typed anew: two clicks on it (the first lets the
  // condition take the input, the second selects the contact), the
  // operand, and a click on the chart's empty space (`empty`), which takes it.
  static void TypeContactOperand(Screen& screen, const XWindowAttributes& at, std::pair<int, int> contact,
                                 std::pair<int, int> empty, const std::string& operand) {
    for (int i = 0; i < 2; ++i) {
      screen.Click(at.x + contact.first, at.y + contact.second);
      Settle();
    }
    screen.Type(operand);
    Settle();
    screen.Click(at.x + empty.first, at.y + empty.second);
    Settle();
  }
  // In the find dialog (with the focus): `text` searched (Enter:
  // Weitersuchen), then replaced by `by` (Alt+E: Ersetzen); pictures
  // `<prefix>found` and `<prefix>replaced_box`. True when the editor told
  // that the search is back at its start.
  bool FindAndReplace(Screen& screen, Window dialog, const std::string& text, const std::string& by,
                      const std::string& prefix) {
    screen.Focus(dialog);
    Settle();
    screen.Type(text);
    screen.Key(XK_Return);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(prefix + "found")));
    screen.Focus(dialog);
    Settle();
    screen.Key(XK_Tab);
    screen.Type(by);
    screen.KeyWith(XK_Alt_L, XK_e);
    const bool told = AnswerBox(screen, "Suchen", XK_Return, prefix + "replaced_box");
    Settle();
    return told;
  }
  // In the find dialog after FindAndReplace: both texts typed anew, "Alle
  // ersetzen" (Alt+R); picture `<prefix>replaced_all_box`. True when the
  // editor told how many it replaced.
  bool ReplaceAll(Screen& screen, Window dialog, const std::string& text, const std::string& by,
                  const std::string& prefix) {
    screen.Focus(dialog);
    Settle();
    screen.KeyWith(XK_Shift_L, XK_Tab);
    screen.KeyWith(XK_Control_L, XK_a);
    screen.Type(text);
    screen.Key(XK_Tab);
    screen.KeyWith(XK_Control_L, XK_a);
    screen.Type(by);
    Settle();
    screen.KeyWith(XK_Alt_L, XK_r);
    const bool told = AnswerBox(screen, "Suchen", XK_Return, prefix + "replaced_all_box");
    Settle();
    return told;
  }
  // Datei, Alle Bausteine schließen (the file menu's sixth item).
  static void CloseAllBlocks(Screen& screen, Window main) {
    const XWindowAttributes at = screen.Attributes(main);
    screen.Click(at.x + 22, at.y + 12);
    Settle();
    for (int i = 0; i < 6; ++i) screen.Key(XK_Down);
    screen.Key(XK_Return);
  }
  // The question before a changed block's window closes, under whichever
  // title the editor gives it; its window (0: none came).
  static Window WaitForCloseQuestion(Screen& screen, std::string& title) {
    for (int i = 0; i < 500; ++i) {
      for (const char* t : {kBoxTitle, "Schließen"})
        if (Window w = screen.FindTopLevelNamed(t); w != 0) {
          title = t;
          Settle();
          return w;
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }
  // Closes the main window as the window manager would; the editor ends.
  void CloseEditor(Screen& screen, Window main, Child& editor) {
    screen.Close(main);
    const Result r = Collect(editor);
    EXPECT_EQ(0, r.code) << r.err;
  }
  // Closes the editor as a user does while it tells things in boxes (a
  // connection lost): each box of those titles is answered (`key` XK_n:
  // "Nein" of a save question), and the main
  // window, which takes no close while a box is up, is closed again; how
  // many boxes came.
  int CloseAnsweringBoxes(Screen& screen, Window main, Child& editor,
                          const std::vector<std::string>& titles = {kBoxTitle}, KeySym key = XK_Return) {
    int answered = 0;
    const auto boxShown = [&] {
      for (const std::string& title : titles)
        if (screen.FindTopLevelNamed(title) != 0) return true;
      return false;
    };
    for (int round = 0; round < 8 && !Ended(editor); ++round) {
      Settle();
      for (const std::string& title : titles)
        while (screen.FindTopLevelNamed(title) != 0 &&
               (key == XK_n ? ClickBoxButton(screen, title, 0, 3) : AnswerBox(screen, title, key))) {
          ++answered;
          Settle();
        }
      screen.Close(main);
      for (int i = 0; i < 500 && !Ended(editor) && !boxShown(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const Result r = Collect(editor);
    EXPECT_EQ(0, r.code) << r.err;
    return answered;
  }
  // The linear chart (as `change` leaves it) imported and made FB1.
  void MakeLinear(const std::function<void(std::string&)>& change = {}) {
    ASSERT_NO_FATAL_FAILURE(ImportLinear(change));
    ASSERT_EQ(0, Ovrin({"editor", "make", "Linear", "--options", dir_ + "/make.txt"}).code);
  }
  // After MakeLinear: a copy of the linear chart, the source "Copy", made FB2.
  void MakeLinearCopy() {
    std::ifstream first(dir_ + "/linear.awl", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
    ASSERT_EQ(0u, text.rfind("FUNCTION_BLOCK FB1", 0));
    text.replace(0, std::string("FUNCTION_BLOCK FB1").size(), "FUNCTION_BLOCK FB2");
    std::ofstream(dir_ + "/copy.awl", std::ios::binary) << text;
    ASSERT_EQ(0, Ovrin({"create", "source", "Copy"}).code);
    ASSERT_EQ(0, Ovrin({"import", "Copy", dir_ + "/copy.awl"}).code);
    ASSERT_EQ(0, Ovrin({"editor", "make", "Copy", "--options", dir_ + "/make2.txt"}).code);
  }
  // After MakeLinear: the source "Caller" (FB2, a version-3 block, which
  // calls take), a copy of the linear chart whose step Fill calls `call`
  // ("FB1,DB1") as well.
  void MakeCaller(const std::string& call) {
    std::ifstream first(dir_ + "/linear.awl", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
    ASSERT_EQ(0u, text.rfind("FUNCTION_BLOCK FB1", 0));
    text.replace(0, std::string("FUNCTION_BLOCK FB1").size(), "FUNCTION_BLOCK FB2");
    const std::string fill = "A0.1   (N)\r\n";
    ASSERT_NE(std::string::npos, text.find(fill));
    text.insert(text.find(fill) + fill.size(), "(" + call + ") (SYM_CALL)\r\n");
    std::ofstream(dir_ + "/caller.awl", std::ios::binary) << text;
    ASSERT_EQ(0, Ovrin({"create", "source", "Caller"}).code);
    ASSERT_EQ(0, Ovrin({"import", "Caller", dir_ + "/caller.awl"}).code);
    ASSERT_EQ(0, Ovrin({"set", "Caller", "4104", "long", "3"}).code);
  }
  // The linear chart (as `change` leaves it) made FB1 and opened in a new
  // editor, whose main window has the focus.
  void OpenLinear(Screen& screen, Child& editor, Window& main,
                  const std::function<void(std::string&)>& change = {}) {
    ASSERT_NO_FATAL_FAILURE(MakeLinear(change));
    ASSERT_TRUE(screen.ok());
    main = OpenBlock(screen, editor, "editor1");
    ASSERT_NE(0u, main);
    screen.Focus(main);
    Settle();
  }
  // The same block opened with the user's home in the case's folder (where
  // a print into a file goes).
  void OpenLinearPrintingHere(Screen& screen, Child& editor, Window& main) {
    ASSERT_TRUE(screen.ok());
    main = OpenBlockPrintingHere(screen, editor, "editor1");
    ASSERT_NE(0u, main);
    screen.Focus(main);
    Settle();
  }
  // The editor as the user starts it on the project, with its main window.
  Child StartEditor(const std::string& stem) {
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("TK_PROJECT", project_.c_str(), 1);
    Child editor = Spawn(Beside("tkeditor"), {}, dir_ + "/" + stem);
    // Listening once its start has ended (under a heavy load a start took
    // more than ten seconds, and the host's request then started an editor
    // of its own, out of the case's sight).
    for (int i = 0; i < 6000 && !EditorListening(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(EditorListening()) << "the editor did not start";
    return editor;
  }
  // The top-level window whose name starts with `prefix` once it shows and
  // the editor has handled what came with it; 0 when none shows within ten
  // seconds.
  Window WaitForWindow(Screen& screen, const std::string& prefix) {
    for (int i = 0; i < 500; ++i) {
      if (Window w = screen.FindTopLevel(prefix); w != 0 && screen.Attributes(w).map_state == IsViewable) {
        screen.Sync();
        return w;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }
  // The editor's message box of that title (the program's name unless the
  // host titled it) once it shows; 0 when none does within ten seconds.
  // The editor's message box of that title once it shows (0: none within
  // ten seconds, or `stop` said to stop waiting).
  Window WaitForBox(Screen& screen, const std::string& title = kBoxTitle,
                    const std::function<bool()>& stop = {}, int seconds = 10) {
    for (int i = 0; i <= seconds * 50; ++i) {
      if (Window w = screen.FindTopLevelNamed(title); w != 0 && screen.Attributes(w).map_state == IsViewable) {
        screen.Sync();
        return w;
      }
      if (stop && stop()) return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }
  // Answers the editor's message box of that title with a key (Return: its
  // default button, Escape: cancel) once it shows; a picture of it as
  // `picture` when given. False when no box came or it stayed.
  bool AnswerBox(Screen& screen, const std::string& title = kBoxTitle, KeySym key = XK_Return,
                 const std::string& picture = {}, int seconds = 10) {
    const Window box = WaitForBox(screen, title, {}, seconds);
    if (box == 0) return false;
    if (!picture.empty()) {
      EXPECT_TRUE(screen.Save(Artifact(picture)));
    }
    screen.Focus(box);
    screen.Sync();
    screen.Key(key);
    return BoxGone(screen, title);
  }
  static constexpr const char* kBoxTitle = "Z9-Takro";
  // The view menu's item before the last one: the sequencer's control
  // dialog, opened or closed (a picture of the open menu as `picture`).
  static void SequencerControlCommand(Screen& screen, Window main, const std::string& picture = {}) {
    screen.Focus(main);
    Settle();
    screen.KeyWith(XK_Alt_L, XK_a);
    Settle();
    screen.Key(XK_End);
    screen.Key(XK_Up);
    Settle();
    if (!picture.empty()) {
      EXPECT_TRUE(screen.Save(Artifact(picture)));
    }
    screen.Key(XK_Return);
  }
  // Waits until the box of that title has gone once answered; false when
  // it stays.
  static bool BoxGone(Screen& screen, const std::string& title) {
    for (int i = 0; i < 500; ++i) {
      screen.Sync();
      const Window still = screen.FindTopLevelNamed(title);
      if (still == 0 || screen.Attributes(still).map_state != IsViewable) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Answers a question box of that title by a click on one of its buttons,
  // which share its bottom row in equal parts ("Nein", "Abbrechen", "Ja":
  // button 0 of 3 says no); false when no box came or it stayed.
  bool ClickBoxButton(Screen& screen, const std::string& title, int button, int buttons) {
    const Window box = WaitForBox(screen, title);
    if (box == 0) return false;
    const XWindowAttributes a = screen.Attributes(box);
    screen.Click(a.x + (2 * button + 1) * a.width / (2 * buttons), a.y + a.height - 18);
    return BoxGone(screen, title);
  }
  // Answers the box of that title that comes, and each one after it once
  // the editor is idle again; how many were answered.
  int AnswerBoxes(Screen& screen, const std::string& title, const std::string& picture = {}, int seconds = 10) {
    int answered = 0;
    if (!AnswerBox(screen, title, XK_Return, picture, seconds)) return 0;
    for (++answered;; ++answered) {
      Settle();
      if (screen.FindTopLevelNamed(title) == 0 || !AnswerBox(screen, title)) return answered;
    }
  }
  // A host request while the editor shows its messages as boxes: each box
  // of those titles that comes while the request runs is answered with
  // `key`; `answered` gets their titles in turn.
  Result OvrinAnsweringBoxes(Screen& screen, const std::vector<std::string>& args, const std::string& stem,
                             std::vector<std::string>* answered = nullptr,
                             const std::vector<std::string>& titles = {kBoxTitle, "Öffnen"},
                             KeySym key = XK_Return) {
    Child request = StartOvrin(args, stem);
    while (!Ended(request)) {
      for (const std::string& title : titles) {
        if (screen.FindTopLevelNamed(title) == 0) continue;
        EXPECT_TRUE(AnswerBox(screen, title, key)) << "the box " << title << " stayed";
        if (answered != nullptr) answered->push_back(title);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Collect(request);
  }
  // Whether a program started by the case has ended (it stays to be collected).
  static bool Ended(const Child& editor) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(editor.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid != 0;
  }
  // Waits until what the screen shows answers `done` (a value the controller
  // sends, a window drawn by a timer); false when it does not within ten
  // seconds.
  static bool ShowsSoon(Screen& screen, const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
      screen.Sync();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Waits until no window whose name starts with `prefix` shows (a dialog
  // closed by its button or key); false when one still shows after ten
  // seconds.
  bool WaitUntilGone(Screen& screen, const std::string& prefix) {
    for (int i = 0; i < 500; ++i) {
      const Window w = screen.FindTopLevel(prefix);
      if (w == 0 || screen.Attributes(w).map_state != IsViewable) {
        screen.Sync();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Waits until the programs on the display have handled the input sent so
  // far and drawn what it changed.
  static void Settle() {
    if (g_syncDisplay != nullptr) {
      EXPECT_TRUE(display_sync::Sync(g_syncDisplay)) << "the editor does not answer";
    }
  }
  // An item of the main window's file menu, counted from its first entry;
  // a picture of the open menu as `picture` when given.
  static void FileMenuItem(Screen& screen, const XWindowAttributes& at, int index,
                           const char* picture = nullptr) {
    screen.Click(at.x + 22, at.y + 12);
    Settle();
    if (picture != nullptr) {
      EXPECT_TRUE(screen.Save(Artifact(picture)));
    }
    for (int i = 0; i < index; ++i) screen.Key(XK_Down);
    screen.Key(XK_Return);
    Settle();
  }
  // File > Drucken of the active view (`byOptions`: of the views of the
  // print options) into a file in the case's folder (opened by
  // OpenBlockPrintingHere); the file, empty when none came.
  std::filesystem::path PrintViewIntoFile(Screen& screen, const XWindowAttributes& at,
                                          bool byOptions = false) {
    constexpr int kPrintItem = 7;
    FileMenuItem(screen, at, kPrintItem);
    const Window print = WaitForWindow(screen, "Drucken");
    EXPECT_NE(0u, print) << "no print dialog";
    if (print == 0) return {};
    if (byOptions) ClickPrintDialog(screen, print, 20, 75);
    ClickPrintDialog(screen, print, 12, 31);    // print into a file
    ClickPrintDialog(screen, print, 190, 117);  // OK
    Settle();
    std::filesystem::path pdf;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      if (entry.path().extension() == ".pdf") pdf = entry.path();
    return pdf;
  }
  // A point of the print dialog given in its template's dialog units (the
  // template is 280 by 132 units).
  static void ClickPrintDialog(Screen& screen, Window dialog, int x, int y) {
    const XWindowAttributes d = screen.Attributes(dialog);
    screen.Click(d.x + x * d.width / 280, d.y + y * d.height / 132);
    Settle();
  }
  // The properties dialog of the object at (x, y): its context menu's
  // "Eigenschaften" (key c); the dialog's window, 0 when none comes.
  Window OpenPropertiesAt(Screen& screen, int x, int y, const std::string& caption) {
    screen.Click(x, y, 3);
    Settle();
    screen.Key(XK_c);
    return WaitForWindow(screen, caption);
  }
  // Letters and digits typed as keys.
  static void Type(Screen& screen, const std::string& text) {
    for (char c : text) {
      if (c >= 'A' && c <= 'Z')
        screen.KeyWith(XK_Shift_L, XK_a + (c - 'A'));
      else if (c >= '0' && c <= '9')
        screen.Key(XK_0 + (c - '0'));
      else
        screen.Key(XK_a + (c - 'a'));
    }
  }
  // The controller of the case: it stops and the runtime folder comes
  // back when the case ends, however it ends.
  struct Controller {
    std::function<void()> stop;
    std::optional<std::string> savedRuntime;
    ~Controller() {
      stop();
      if (savedRuntime)
        ::setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
      else
        ::unsetenv("XDG_RUNTIME_DIR");
    }
  };
  // The linear chart made FB1, downloaded with DB1 and run by the
  // project's controller, its socket in a private folder of this case.
  void StartLinearController(Result& started, std::unique_ptr<Controller>& controller,
                             const std::function<void(std::string&)>& change = {}) {
    ASSERT_NO_FATAL_FAILURE(ImportLinear(change));
    const Result made = Ovrin({"editor", "make", "Linear", "--options", dir_ + "/make.txt"});
    ASSERT_EQ(0, made.code) << made.err << app_main_fixture::ReadFile(dir_ + "/make.txt");
    ASSERT_EQ(0, Ovrin({"download", "FB1", "DB1"}).code);
    ASSERT_NO_FATAL_FAILURE(RunController("FB1/DB1", started, controller));
  }
  // The project's controller started on the blocks downloaded, running
  // the calls (FB/DB,...), its socket in a private folder of this case.
  void RunController(const std::string& calls, Result& started, std::unique_ptr<Controller>& controller) {
    ASSERT_EQ(0, ::mkdir((dir_ + "/run").c_str(), 0700));
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    controller = std::make_unique<Controller>(
        Controller{[this] {
                     Ovrin({"plc", "stop"}, "plc_stop");
                   },
                   runtime ? std::optional<std::string>(runtime) : std::nullopt});
    ::setenv("XDG_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
    started = Ovrin({"plc", "start", calls, "--cycle", "5"}, "plc_start");
    ASSERT_EQ(0, started.code) << started.err;
  }  // The controller running the linear chart, and FB1 opened in a new
  // editor; where its standard toolbar shows the status button (image 12
  // of the strip; nullopt: not shown or disabled).
  struct OnlineEditor {
    Result started;
    std::unique_ptr<Controller> controller;
    Child editor;
    Window main = 0;
    std::optional<std::pair<int, int>> button;
  };
  // `change` edits the chart's source before it is imported.
  void StartOnlineEditor(Screen& screen, OnlineEditor& online,
                         const std::function<void(std::string&)>& change = {}) {
    ASSERT_NO_FATAL_FAILURE(StartLinearController(online.started, online.controller, change));
    cairo_surface_t* icon = ToolbarImage("toolbar187.png", 12);
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(icon));
    online.main = OpenBlock(screen, online.editor, "editor1");
    online.button = screen.Locate(icon);
    cairo_surface_destroy(icon);
    ASSERT_NE(0u, online.main);
  }

  // Drag and drop inside the chart view as the user does it: S2 and T2
  // selected, the chart scrolled by the wheel, the pair dragged onto T3's
  // name, with Shift held for a move (picture editor_drag_<picture>.png).
  void DragPairOntoT3(bool move, const std::string& picture) {
    Screen screen(display_);
    Child editor;
    Window main = 0;
    ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
    const XWindowAttributes at = screen.Attributes(main);
    // S2 clicked at 100 %, T2 added by Shift+Down, one turn of the wheel.
    const bool clicked = screen.Click(at.x + 423, at.y + 426);
    Settle();
    screen.KeyWith(XK_Shift_L, XK_Down);
    Settle();
    screen.Click(at.x + 800, at.y + 400, 5);
    Settle();
    // Scrolled: S2's box, T3's name below S3, and S3's box.
    const int s2x = at.x + 432, s2y = at.y + 254, t3x = at.x + 433, t3y = at.y + 427;
    const int fillX = at.x + 392, s2FillY = at.y + 254, s3FillY = at.y + 383;
    const unsigned long selected = screen.PixelAt(fillX, s2FillY);
    const unsigned long plain = screen.PixelAt(fillX, s3FillY);
    // The drop marker at T3 while the pointer rests there.
    const bool dragged = screen.DragAndDrop(s2x, s2y, t3x, t3y, move ? XK_Shift_L : 0, [&] {
      EXPECT_TRUE(screen.Save(Artifact("drag_" + picture + "_over")));
    });
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("drag_" + picture)));
    const unsigned long s2After = screen.PixelAt(fillX, s2FillY);
    const unsigned long s3After = screen.PixelAt(fillX, s3FillY);
    const int selectedAfter = screen.CountColour(selected, at.x + 280, at.y + 100, 800, 460);
    CloseEditor(screen, main, editor);
    if (!clicked || !dragged) GTEST_SKIP() << "the display server takes no input from a test";
    ASSERT_NE(selected, plain) << "S2 is not filled when selected";
    // S2's place shows an unselected step: S2 after a copy, S3 after a move.
    EXPECT_EQ(s2After, plain);
    // S3's place: S3 after a copy, the moved step (selected) after a move.
    EXPECT_EQ(s3After, move ? selected : plain);
    EXPECT_GT(selectedAfter, 2000) << "no dropped step is selected";
  }
  // The permanent reference chart (without its calls, whose blocks the
  // project does not hold) as source "Linear" of the block format that
  // holds permanent instructions, the condition control registered to draw
  // its conditions, opened in a new editor: its main window.
  Window OpenPermanentSource(Screen& screen, Child& editor, const std::string& stem) {
    std::string permanent = ReferenceChart("permanent.txt");
    for (size_t at = permanent.find("SYM_CALL"); at != std::string::npos; at = permanent.find("SYM_CALL")) {
      const size_t line = permanent.rfind('\n', at) + 1;
      permanent.erase(line, permanent.find('\n', at) + 1 - line);
    }
    ImportLinear([&](std::string& text) { text = permanent; });
    const Result registered = Ovrin({"register", PELLEGACY_SERVER});
    EXPECT_EQ(0, registered.code) << registered.err;
    EXPECT_EQ(0, Ovrin({"set", "Linear", "4104", "long", "3"}).code);
    editor = StartEditor(stem);
    const Result edit = Ovrin({"editor", "edit", "Linear"}, stem + "_edit");
    EXPECT_EQ(0, edit.code) << edit.err;
    const Window main = WaitForWindow(screen, "Z9-TAKRO");
    Settle();
    screen.Focus(main);
    Settle();
    return main;
  }
  // A reference chart's text, made FB1 by its header.
  static std::string ReferenceChart(const std::string& file) {
    std::ifstream stored(std::string(TK_REFERENCE_CHART_DIR) + "/" + file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    text.replace(0, text.find('\n'), "FUNCTION_BLOCK FB1");
    return text;
  }
  // The windows of an editor that ended are gone from the screen.
  void WaitUntilNoEditorWindow(Screen& screen) {
    for (int i = 0; i < 250 && screen.FindTopLevel("Z9-TAKRO") != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The stored layout of the block's window `frame` (0: the first).
  bool StoredLayout(BlockWindowLayout& layout, int frame = 0) {
    return ReadWorkspace([&](CRegive& workspace) {
      CRegive key(workspace, "StoredLayouts\\AnyDoc\\Frames\\Frame" + std::to_string(frame));
      ReadBlockWindowLayout(key, layout);
    });
  }
  // Reads this test's workspace key of the editor; false when a value or
  // key is missing.
  bool ReadWorkspace(const std::function<void(CRegive&)>& read) {
    ::setenv("TK_REGISTRY", (dir_ + "/registry.db").c_str(), 1);
    // This test's store, not the one an earlier test of the program opened.
    tk::registry::ResetDefaultStore();
    try {
      CTqApp profile;
      profile.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
      CRegive workspace(CRegive::Read, HKEY_CURRENT_USER, profile.GetWorkspaceKeyPath());
      read(workspace);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
};

// A session of the running editor on a project of its own: a new block made
// as the user makes it, the editor closed discarding what is not saved.
class ChartSessionBase : public FramesTest {
 protected:
  // A registered editor and a project without blocks; the blocks made new
  // start with LAD conditions, as the sessions draw them.
  void MakeProject() {
    ASSERT_EQ(0, Editor({"-RegServer"}).code);
    tk::registry::ResetDefaultStore();
    CTqApp profile;
    profile.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
    ASSERT_TRUE(profile.WriteProfileInt("Settings\\Misc", "KopFup", 0));
    tk::registry::ResetDefaultStore();
    const Result r =
        Ovrin({"register", SRCPARSE_SERVER, PELMODEL_SERVER, IFXEDITOR_SERVER, PELLEGACY_SERVER});
    ASSERT_EQ(0, r.code) << r.err;
    ASSERT_EQ(0, Ovrin({"create-project", "Plant"}).code);
  }
  // The editor started on the project, and a new block FB1 made in it as
  // the user does ("Datei", "Neu", the host's browser): its main window;
  // pictures `<prefix>new_browser` and `<prefix>new_named`.
  Window NewBlock(Screen& screen, Child& editor, const std::string& prefix) {
    // Not the window of an editor an earlier case closed.
    WaitUntilNoEditorWindow(screen);
    editor = StartEditor("session");
    const Window main = WaitForWindow(screen, "Z9-TAKRO");
    if (main == 0) return 0;
    Settle();
    screen.Focus(main);
    Settle();
    screen.KeyWith(XK_Control_L, XK_n);
    const Window browser = WaitForWindow(screen, "Neu");
    EXPECT_TRUE(screen.Save(Artifact(prefix + "new_browser")));
    if (browser == 0) return main;
    Settle();
    const XWindowAttributes d = screen.Attributes(browser);
    screen.KeyWith(XK_Control_L, XK_a);
    Type(screen, "FB1");
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(prefix + "new_named")));
    screen.Click(d.x + 400, d.y + 23);
    Settle();
    Settle();
    return main;
  }
  // Closes the main window; a question to save the changes is answered
  // "Nein" (its picture kept as `picture`); the editor ends.
  void CloseDiscarding(Screen& screen, Window main, Child& editor, const std::string& picture) {
    screen.Close(main);
    for (int i = 0; i < 20 && !Ended(editor); ++i) {
      Settle();
      if (Ended(editor)) break;
      if (i == 0) {
        EXPECT_TRUE(screen.Save(Artifact(picture)));
      }
      screen.Key(XK_n);
    }
    const Result r = Collect(editor);
    EXPECT_EQ(0, r.code) << r.err;
  }
};

// A case beside the running controller of the linear chart (FB1 with DB1):
// the controller's memory read through `ovrin plc show`.
class ControllerMemoryTest : public FramesTest {
 protected:
  // An operand's value (-1: not read).
  long Show(const std::string& operand) {
    const Result r = Ovrin({"--tsv", "plc", "show", operand}, "plc_show");
    const size_t tab = r.out.find('\t');
    return r.code == 0 && tab != std::string::npos ? std::stol(r.out.substr(tab + 1)) : -1;
  }
  // A MOP row's bit of the instance data block DB1 (ReadLayout first).
  long Row(int row) {
    int b = 0;
    while ((idb->ModeMask(row) >> b) != 1) ++b;
    return Show("DB1.DBX" + std::to_string(idb->Mop() + b / 8) + "." + std::to_string(b % 8));
  }
  // Polls for five seconds at most.
  static bool Until(const std::function<bool()>& done) {
    for (int i = 0; i < 50; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The layout of DB1 as the controller holds it.
  void ReadLayout() {
    std::unique_ptr<tk::onl::Connection> link;
    ASSERT_EQ(0u, tk::onl::Connection::Open(tk::onl::ProjectOnlinePath(project_), link, nullptr));
    std::vector<uint8_t> data;
    ASSERT_EQ(0u, link->ReadDataBlock(1, data));
    idb = std::make_unique<CInstDB>(nullptr);
    ASSERT_EQ(0, idb->Decode(data.data(), data.size()));
    idb->ComputeOffsets();
  }
  std::unique_ptr<CInstDB> idb;
};

// How many pixels of a part differ between two pictures.
inline int Differing(const std::string& a, const std::string& b, int x0, int y0, int width, int height) {
  cairo_surface_t* first = cairo_image_surface_create_from_png(a.c_str());
  cairo_surface_t* second = cairo_image_surface_create_from_png(b.c_str());
  int n = -1;
  if (cairo_surface_status(first) == CAIRO_STATUS_SUCCESS &&
      cairo_surface_status(second) == CAIRO_STATUS_SUCCESS) {
    n = 0;
    cairo_surface_flush(first);
    cairo_surface_flush(second);
    const int w = std::min(cairo_image_surface_get_width(first), cairo_image_surface_get_width(second));
    const int h = std::min(cairo_image_surface_get_height(first), cairo_image_surface_get_height(second));
    for (int y = std::max(0, y0); y < std::min(h, y0 + height); ++y) {
      const auto* r1 = cairo_image_surface_get_data(first) + y * cairo_image_surface_get_stride(first);
      const auto* r2 = cairo_image_surface_get_data(second) + y * cairo_image_surface_get_stride(second);
      for (int x = std::max(0, x0); x < std::min(w, x0 + width); ++x)
        n += std::memcmp(r1 + x * 4, r2 + x * 4, 3) != 0;
    }
  }
  cairo_surface_destroy(first);
  cairo_surface_destroy(second);
  return n;
}

}  // namespace frames_test
