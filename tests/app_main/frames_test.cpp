// The editor's windows as a user sees them: the editor started under the
// virtual X server, a block opened in it by the host's "edit" request, a
// view kind switched by a key, the layout stored when the editor closes and
// the same windows again when the block is opened in a new editor. Input
// comes from the display server as from a keyboard; the pictures go to
// <build>/artifacts/editor_*.png.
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
#include <cstdio>
#include <cstring>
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
#include "platform/registry/store.h"
#include "platform/ui/dock_state.h"
#include "tests/app_main/app_main_fixture.h"
#include "views/frames/bar_info.h"

namespace frames_test {

using app_main_fixture::Beside;
using app_main_fixture::Child;
using app_main_fixture::Collect;
using app_main_fixture::Result;
using app_main_fixture::Spawn;

// The display server as the test sees it from outside the editor.
class Screen {
 public:
  explicit Screen(const std::string& name) : dpy_(XOpenDisplay(name.c_str())) {
    // A window the editor takes away while the test walks the tree (a menu
    // or a dialog closing) is skipped, not an error that ends the test.
    XSetErrorHandler([](Display*, XErrorEvent* e) {
      if (e->error_code != BadWindow) std::fprintf(stderr, "X error %d\n", e->error_code);
      return 0;
    });
  }
  ~Screen() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool ok() const { return dpy_ != nullptr; }

  // A top-level window whose name starts with `prefix` (0 when none).
  Window FindTopLevel(const std::string& prefix) { return Find(DefaultRootWindow(dpy_), prefix, 0); }
  // The window's rectangle on the screen.
  XWindowAttributes Attributes(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(dpy_, w, &a);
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
  // Types letters (capitals with Shift), digits, points and blanks.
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
    }
  }
  // Clicks `count` times with `button` (1 left, 3 right) at a point of the
  // screen, as the mouse would; false without the test extension.
  bool Click(int x, int y, unsigned button = 1, int count = 1) {
    const auto [motion, press] = Pointer();
    if (!motion || !press) return false;
    // The pointer comes in from outside, as a hand moves it onto the point.
    motion(dpy_, -1, x + 40, y + 40, 0);
    XFlush(dpy_);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    motion(dpy_, -1, x, y, 0);
    XFlush(dpy_);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bool sent = true;
    for (int i = 0; i < count; ++i) sent = press(dpy_, button, True, 0) && press(dpy_, button, False, 0) && sent;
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
  // Presses the left button at one point and releases it at another, moving
  // there in steps as a hand drags; false without the test extension.
  bool Drag(int x0, int y0, int x1, int y1) {
    const auto [motion, press] = Pointer();
    if (!motion || !press) return false;
    auto pause = [this] {
      XFlush(dpy_);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    };
    motion(dpy_, -1, x0, y0, 0);
    pause();
    bool sent = press(dpy_, 1, True, 0);
    pause();
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
      motion(dpy_, -1, x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps, 0);
      pause();
    }
    sent = press(dpy_, 1, False, 0) && sent;
    pause();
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
    auto pause = [this](int ms) {
      XFlush(dpy_);
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    motion(dpy_, -1, x0, y0, 0);
    pause(100);
    bool sent = press(dpy_, 1, True, 0);
    pause(100);
    motion(dpy_, -1, x0, y0 + 20, 0);
    pause(200);
    const unsigned code = modifier != 0 ? XKeysymToKeycode(dpy_, modifier) : 0;
    if (code != 0) key(dpy_, code, True, 0);
    constexpr int kSteps = 10;
    for (int i = 1; i <= kSteps; ++i) {
      motion(dpy_, -1, x0 + (x1 - x0) * i / kSteps, y0 + 20 + (y1 - y0 - 20) * i / kSteps, 0);
      pause(100);
    }
    motion(dpy_, -1, x1 + 1, y1, 0);
    pause(300);
    if (over) over();
    sent = press(dpy_, 1, False, 0) && sent;
    if (code != 0) key(dpy_, code, False, 0);
    pause(100);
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
    char* name = nullptr;
    if (XFetchName(dpy_, w, &name) && name) {
      const bool hit = std::string(name).rfind(prefix, 0) == 0;
      XFree(name);
      if (hit) return w;
    }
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

std::string Artifact(const std::string& name) {
  std::filesystem::create_directories(TK_ARTIFACTS_DIR);
  return std::string(TK_ARTIFACTS_DIR) + "/editor_" + name + ".png";
}

// The image `index` of toolbar strip `strip` (16 x 15), as the screen shows it.
cairo_surface_t* ToolbarImage(const char* strip, int index) {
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

class FramesTest : public app_main_fixture::EditorTest {
 protected:
  // The editor started on the project with FB1 opened in it by the host's
  // "edit": its main window (0 when it does not show).
  Window OpenBlock(Screen& screen, Child& editor, const std::string& stem) {
    editor = StartEditor(stem);
    const Result edit = Ovrin({"editor", "edit", "FB1"}, stem + "_edit");
    EXPECT_EQ(0, edit.code) << edit.err;
    const Window main = WaitForWindow(screen, "Z9-TAKRO");
    Settle();
    return main;
  }
  // Closes the main window as the window manager would; the editor ends.
  void CloseEditor(Screen& screen, Window main, Child& editor) {
    screen.Close(main);
    const Result r = Collect(editor);
    EXPECT_EQ(0, r.code) << r.err;
  }
  // The linear chart imported and made FB1.
  void MakeLinear() {
    ASSERT_NO_FATAL_FAILURE(ImportLinear());
    ASSERT_EQ(0, Ovrin({"editor", "make", "Linear", "--options", dir_ + "/make.txt"}).code);
  }
  // The linear chart made FB1 and opened in a new editor, whose main
  // window has the focus.
  void OpenLinear(Screen& screen, Child& editor, Window& main) {
    ASSERT_NO_FATAL_FAILURE(MakeLinear());
    ASSERT_TRUE(screen.ok());
    main = OpenBlock(screen, editor, "editor1");
    ASSERT_NE(0u, main);
    screen.Focus(main);
    Settle();
  }
  // The editor as the user starts it on the project, with its main window.
  Child StartEditor(const std::string& stem) {
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("TK_PROJECT", project_.c_str(), 1);
    Child editor = Spawn(Beside("tkeditor"), {}, dir_ + "/" + stem);
    for (int i = 0; i < 1000 && !EditorListening(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return editor;
  }
  Window WaitForWindow(Screen& screen, const std::string& prefix) {
    for (int i = 0; i < 500; ++i) {
      if (Window w = screen.FindTopLevel(prefix)) return w;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }
  static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(700)); }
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
  void StartLinearController(Result& started, std::unique_ptr<Controller>& controller) {
    ASSERT_NO_FATAL_FAILURE(ImportLinear());
    ASSERT_EQ(0, Ovrin({"editor", "make", "Linear", "--options", dir_ + "/make.txt"}).code);
    ASSERT_EQ(0, Ovrin({"download", "FB1", "DB1"}).code);
    ASSERT_EQ(0, ::mkdir((dir_ + "/run").c_str(), 0700));
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    controller = std::make_unique<Controller>(
        Controller{[this] {
                     Ovrin({"plc", "stop"}, "plc_stop");
                   },
                   runtime ? std::optional<std::string>(runtime) : std::nullopt});
    ::setenv("XDG_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
    started = Ovrin({"plc", "start", "FB1/DB1", "--cycle", "5"}, "plc_start");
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
  void StartOnlineEditor(Screen& screen, OnlineEditor& online) {
    ASSERT_NO_FATAL_FAILURE(StartLinearController(online.started, online.controller));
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
  // The stored layout of the block's first window.
  bool StoredLayout(BlockWindowLayout& layout) {
    ::setenv("TK_REGISTRY", (dir_ + "/registry.db").c_str(), 1);
    // This test's store, not the one an earlier test of the program opened.
    tk::registry::ResetDefaultStore();
    try {
      CTqApp profile;
      profile.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
      CRegive workspace(CRegive::Read, HKEY_CURRENT_USER, profile.GetWorkspaceKeyPath());
      CRegive frame(workspace, "StoredLayouts\\AnyDoc\\Frames\\Frame0");
      ReadBlockWindowLayout(frame, layout);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
};

TEST_F(FramesTest, ABlockOpensInABlockWindowAndItsLayoutComesBack) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(ImportLinear());
  ASSERT_EQ(0, Ovrin({"editor", "make", "Linear", "--options", dir_ + "/make.txt"}).code);
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());

  Child editor;
  const Window main = OpenBlock(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  EXPECT_TRUE(screen.Save(Artifact("block_window")));
  // With a block open the status bar shows its panes beside the message pane.
  EXPECT_TRUE(screen.SaveBottom(Artifact("status_bar"), main, 30));
  // F7: the step detail view, in place of the default single-chain view.
  screen.Focus(main);
  Settle();
  const bool typed = screen.Key(XK_F7);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("step_detail")));
  CloseEditor(screen, main, editor);
  if (!typed) GTEST_SKIP() << "the display server takes no keys from a test";

  BlockWindowLayout stored;
  ASSERT_TRUE(StoredLayout(stored));
  EXPECT_EQ(4, stored.mainView.words[0]);
  // The interface bar of a new window: at the left, shown.
  const std::optional<TqSECControlBarInfoEx> bar = ReadBarInfo(stored.ifxBar);
  ASSERT_TRUE(bar);
  EXPECT_EQ(1u, bar->visible);
  EXPECT_EQ(AFX_IDW_DOCKBAR_LEFT, bar->mruDockBarId);

  // A new editor opens the block with the same window.
  const Window again = OpenBlock(screen, editor, "editor2");
  ASSERT_NE(0u, again);
  EXPECT_TRUE(screen.Save(Artifact("reopened")));
  CloseEditor(screen, again, editor);
  BlockWindowLayout restored;
  ASSERT_TRUE(StoredLayout(restored));
  EXPECT_EQ(stored.mainView.words, restored.mainView.words);
  const std::optional<TqSECControlBarInfoEx> read = ReadBarInfo(restored.ifxBar);
  ASSERT_EQ(bar.has_value(), read.has_value());
  if (bar) {
    EXPECT_TRUE(*bar == *read);
  }
  EXPECT_EQ(stored.placement.rcNormalPosition.right - stored.placement.rcNormalPosition.left,
            restored.placement.rcNormalPosition.right - restored.placement.rcNormalPosition.left);
}

// The status display as the user reaches it: the compiled reference chart
// loaded into the project's controller, the block opened in the editor,
// the standard toolbar's status button clicked, an input set at the
// controller; the single-chain view shows the active step move (pictures
// editor_online_*.png).
TEST_F(FramesTest, TheStatusButtonShowsTheActiveStepMoveInTheBlockWindow) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  OnlineEditor online;
  ASSERT_NO_FATAL_FAILURE(StartOnlineEditor(screen, online));
  Child& editor = online.editor;
  const Window main = online.main;
  const std::optional<std::pair<int, int>>& button = online.button;
  EXPECT_TRUE(screen.Save(Artifact("online_offline")));
  ASSERT_TRUE(button) << "the status button is not shown (or not enabled)";
  // The active step is filled in the active colour (a row of it across the
  // step's box); offline nothing is.
  constexpr unsigned long kActive = 0x00FF00;
  constexpr int kBoxRow = 60;
  EXPECT_EQ(-1, screen.FirstRowWith(kActive, kBoxRow));
  auto activeRowOnceNot = [&](int before) {
    int row = -1;
    for (int i = 0; i < 50 && (row < 0 || row == before); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      row = screen.FirstRowWith(kActive, kBoxRow);
    }
    return row;
  };
  ASSERT_TRUE(screen.Click(button->first + 8, button->second + 7)) << "no mouse from a test";
  const int start = activeRowOnceNot(-1);
  EXPECT_TRUE(screen.Save(Artifact("online_start")));
  ASSERT_LT(0, start) << "the status display shows no active step";
  // The first transition fires: the next step down the chain is active.
  const Result set = Ovrin({"plc", "set", "E0.0=1"}, "plc_set");
  EXPECT_EQ(0, set.code) << set.err;
  const int fill = activeRowOnceNot(start);
  EXPECT_TRUE(screen.Save(Artifact("online_fill")));
  EXPECT_GT(fill, start + kBoxRow) << "the active step did not move down";
  // Off again: the chart is drawn offline.
  ASSERT_TRUE(screen.Click(button->first + 8, button->second + 7));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("online_off")));
  EXPECT_EQ(-1, screen.FirstRowWith(kActive, kBoxRow));
  // On once more in the same editor: the active step shows again.
  ASSERT_TRUE(screen.Click(button->first + 8, button->second + 7));
  const int again = activeRowOnceNot(-1);
  EXPECT_TRUE(screen.Save(Artifact("online_again")));
  EXPECT_EQ(fill, again) << "the second start shows no active step";
  EXPECT_TRUE(screen.SaveBottom(Artifact("online_status_bar"), main, 28));

  // The controller dies: the editor tells the user once and shows the
  // chart offline; it goes on answering.
  const std::size_t at = online.started.out.find("controller ");
  ASSERT_NE(std::string::npos, at) << online.started.out;
  const pid_t plc = static_cast<pid_t>(std::stol(online.started.out.substr(at + 11)));
  ASSERT_LT(0, plc);
  ASSERT_EQ(0, ::kill(plc, SIGKILL));
  int row = again;
  for (int i = 0; i < 100 && row >= 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    row = screen.FirstRowWith(kActive, kBoxRow);
  }
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("online_lost")));
  EXPECT_EQ(-1, row) << "the chart still shows the controller's states";
  CloseEditor(screen, main, editor);
  const std::string err = app_main_fixture::ReadFile(editor.err);
  const std::string kLostMessage = "Die Verbindung zur Steuerung ist abgebrochen.";
  EXPECT_NE(std::string::npos, err.find(kLostMessage)) << err;
  EXPECT_EQ(err.find(kLostMessage), err.rfind(kLostMessage)) << "told more than once: " << err;
}

// Following the active step as the user switches it on (the view menu's
// last item) while the status display runs: the sequencer has moved down
// the chain to a step below the visible part of the block window; the
// view scrolls to it and selects it (pictures editor_follow_*.png).
TEST_F(FramesTest, FollowingScrollsTheBlockWindowToTheActiveStep) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  OnlineEditor online;
  ASSERT_NO_FATAL_FAILURE(StartOnlineEditor(screen, online));
  const std::optional<std::pair<int, int>> button = online.button;
  ASSERT_TRUE(button) << "the status button is not shown (or not enabled)";
  constexpr unsigned long kActive = 0x00FF00;
  constexpr int kBoxRow = 60;
  // The first row of an active step's box (-1: none in view) once it is
  // what the case waits for, waiting up to five seconds.
  auto activeRowWhen = [&](const std::function<bool(int)>& wanted) {
    int row = -1;
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      row = screen.FirstRowWith(kActive, kBoxRow);
      if (wanted(row)) break;
    }
    return row;
  };
  auto shown = [](int row) { return row >= 0; };
  const bool clicked = screen.Click(button->first + 8, button->second + 7);
  if (!clicked) {
    CloseEditor(screen, online.main, online.editor);
    GTEST_SKIP() << "the display server takes no input from a test";
  }
  const int start = activeRowWhen(shown);
  EXPECT_TRUE(screen.Save(Artifact("follow_start")));
  ASSERT_LT(0, start) << "the status display shows no active step";
  // Without following, the sequencer runs down to the last step, out of
  // sight: no active step is in view.
  const Result set = Ovrin({"plc", "set", "E0.0=1", "E0.1=1", "E0.2=1"}, "plc_set");
  EXPECT_EQ(0, set.code) << set.err;
  EXPECT_EQ(-1, activeRowWhen([](int row) { return row < 0; })) << "the last step is in view already";
  EXPECT_TRUE(screen.Save(Artifact("follow_out_of_sight")));
  // Following on through the view menu.
  screen.Focus(online.main);
  Settle();
  screen.KeyWith(XK_Alt_L, XK_a);
  Settle();
  screen.Key(XK_End);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("follow_menu")));
  screen.Key(XK_Return);
  // The view scrolls to the active step (after the follow delay).
  const int followed = activeRowWhen(shown);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("follow_scrolled")));
  EXPECT_LT(0, followed) << "the view did not follow the active step\n"
                         << app_main_fixture::ReadFile(online.editor.err);
  // The step followed is selected: with the display off its box shows the
  // selection's fill instead of the plain white.
  const int column = screen.FirstColumnWith(kActive, followed + 20);
  ASSERT_LE(0, column);
  ASSERT_TRUE(screen.Click(button->first + 8, button->second + 7));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("follow_selected")));
  const unsigned long fill = screen.PixelAt(column + 20, followed + 20);
  EXPECT_NE(0xFFFFFFu, fill) << "the step followed is not selected";
  EXPECT_NE(kActive, fill) << "the display is still on";
  // On again and over to the step detail view (F7), which shows the first
  // step: the new view asks for what it shows and the display goes on in
  // it; the sequencer back at the first step shows there.
  ASSERT_TRUE(screen.Click(button->first + 8, button->second + 7));
  EXPECT_LT(0, activeRowWhen(shown));
  screen.Key(XK_F7);
  Settle();
  EXPECT_EQ(-1, screen.FirstRowWith(kActive, kBoxRow));
  const Result back = Ovrin({"plc", "set", "E0.0=0", "E0.3=1"}, "plc_back");
  EXPECT_EQ(0, back.code) << back.err;
  const int detail = activeRowWhen(shown);
  EXPECT_TRUE(screen.Save(Artifact("follow_detail")));
  EXPECT_LT(0, detail) << "the step detail view shows no active step";
  // Down the chain once more: the step detail view follows to the last step
  // and asks for that step's status.
  const Result again = Ovrin({"plc", "set", "E0.3=0", "E0.0=1"}, "plc_again");
  EXPECT_EQ(0, again.code) << again.err;
  const int gone = activeRowWhen([](int row) { return row < 0; });
  const int drain = activeRowWhen(shown);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("follow_detail_last")));
  EXPECT_EQ(-1, gone) << "the first step stayed active";
  EXPECT_LT(0, drain) << "the step detail view did not follow";
  CloseEditor(screen, online.main, online.editor);
}

// The chart view as the user works it: a double click on a step opens the
// step detail view on that step; the right button on empty space opens the
// view's menu (pictures editor_double_click_detail, editor_context_menu).
TEST_F(FramesTest, ADoubleClickOnAStepOpensItsDetailAndTheRightButtonItsMenu) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The single-chain view of the linear chart at 100 %: step S2 below S1,
  // empty space right of the action tables.
  const int s2x = at.x + 423, s2y = at.y + 426, emptyX = at.x + 960, emptyY = at.y + 480;
  const bool clicked = screen.Click(s2x, s2y, 1, 2);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("double_click_detail")));
  // The right button on empty space: the menu of an empty selection.
  screen.Click(emptyX, emptyY, 1);
  Settle();
  screen.Click(emptyX, emptyY, 3);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("context_menu")));
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  BlockWindowLayout stored;
  ASSERT_TRUE(StoredLayout(stored));
  EXPECT_EQ(4, stored.mainView.words[0]);
}

// The view kinds as the user switches them, on the reference chart with
// permanent lists: the single-chain view, the permanent view moved through
// its lists by the arrow keys (Down from the last entry of the list at the
// begin brings the list at the end), the step detail view and the
// overview. Pictures editor_kinds_*.png.
TEST_F(FramesTest, TheViewKindsShowTheirPartOfTheBlockAndTheArrowsCrossThePermanentLists) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  Window main = OpenPermanentSource(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  const XWindowAttributes at = screen.Attributes(main);
  // The chart area of the block window.
  auto chart = [&] { return screen.DarkPixels(at.x + 290, at.y + 110, 700, 440); };
  // Each picture is waited for: a switch builds the pane anew.
  const auto changed = [&](int from) {
    // A picture other than before, and the same once more (the pane is
    // made anew in between).
    int now = chart(), last = -1;
    for (int i = 0; i < 40 && (now == from || now == 0 || now != last); ++i) {
      Settle();
      last = now;
      now = chart();
    }
    return now;
  };
  EXPECT_TRUE(screen.Save(Artifact("kinds_single")));
  const int single = chart();
  const bool typed = screen.Key(XK_F8);
  const int begin = changed(single);
  EXPECT_TRUE(screen.Save(Artifact("kinds_permanent_begin")));
  // The list at the begin clicked on its title; Down leads on from
  // the list to the list at the end.
  screen.Click(at.x + 397, at.y + 150);
  const int list = changed(begin);
  EXPECT_TRUE(screen.Save(Artifact("kinds_permanent_list")));
  screen.Key(XK_Down);
  const int end = changed(list);
  EXPECT_TRUE(screen.Save(Artifact("kinds_permanent_end")));
  // The first entry there has the focus, its condition control the keys:
  // the list's title clicked, Up leads on to the list at the begin.
  screen.Click(at.x + 397, at.y + 150);
  const int endList = changed(end);
  screen.Key(XK_Up);
  const int back = changed(endList);
  EXPECT_TRUE(screen.Save(Artifact("kinds_permanent_back")));
  screen.Key(XK_F7);
  const int detail = changed(back);
  EXPECT_TRUE(screen.Save(Artifact("kinds_step_detail")));
  // F6 takes the chain view's flag away: the overview.
  screen.Key(XK_F6);
  const int overview = changed(detail);
  EXPECT_TRUE(screen.Save(Artifact("kinds_overview")));
  CloseEditor(screen, main, editor);
  if (!typed) GTEST_SKIP() << "the display server takes no keys from a test";
  EXPECT_NE(begin, single);
  EXPECT_NE(list, begin);
  EXPECT_NE(end, list);
  EXPECT_NE(endList, end);
  EXPECT_NE(back, endList);
  EXPECT_NE(detail, single);
  EXPECT_NE(overview, detail);
}

// Help as the user asks for it: F1 in the bare main window (no block
// window has the keys), then with a block open Shift+F1 and a click on the
// standard toolbar's status button; the help viewer is not installed, so
// the editor names each request it could not show. The block's status
// panes are in the picture editor_status_panes.png.
TEST_F(FramesTest, F1AndContextHelpReachTheHelpViewerFromTheKeyboard) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor = StartEditor("editor1");
  const Window bare = WaitForWindow(screen, "Z9-TAKRO");
  ASSERT_NE(0u, bare);
  Settle();
  screen.Focus(bare);
  Settle();
  const bool typed = screen.Key(XK_F1);
  Settle();
  const Result edit = Ovrin({"editor", "edit", "FB1"}, "editor1_edit");
  EXPECT_EQ(0, edit.code) << edit.err;
  Settle();
  EXPECT_TRUE(screen.SaveBottom(Artifact("status_panes"), bare, 30));
  cairo_surface_t* icon = ToolbarImage("toolbar187.png", 12);
  const std::optional<std::pair<int, int>> button = screen.Locate(icon);
  cairo_surface_destroy(icon);
  // The file menu opened from the keyboard: the prompt of its highlighted
  // item in the message pane (the left of the status bar), which was empty.
  const XWindowAttributes at = screen.Attributes(bare);
  screen.Focus(bare);
  Settle();
  const int empty = screen.DarkPixels(at.x, at.y + at.height - 20, 200, 20);
  screen.KeyWith(XK_Alt_L, XK_d);
  Settle();
  screen.Key(XK_Down);
  Settle();
  screen.Key(XK_Up);  // "Alle Bausteine schließen"
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("menu_prompt")));
  const int prompt = screen.DarkPixels(at.x, at.y + at.height - 20, 200, 20);
  screen.Key(XK_Escape);
  screen.Key(XK_Escape);
  Settle();
  EXPECT_GT(prompt, empty + 20) << "no prompt in the message pane";
  screen.Focus(bare);
  Settle();
  screen.KeyWith(XK_Shift_L, XK_F1);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("context_help")));
  bool clicked = false;
  if (button) clicked = screen.Click(button->first + 8, button->second + 7);
  Settle();
  screen.Close(bare);
  const Result ended = Collect(editor);
  EXPECT_EQ(0, ended.code) << ended.err;
  if (!typed) GTEST_SKIP() << "the display server takes no keys from a test";
  EXPECT_THAT(ended.err, ::testing::HasSubstr("the help viewer (topic Title.htm)"));
  ASSERT_TRUE(button) << "the status button is not shown";
  if (clicked) {
    EXPECT_THAT(ended.err, ::testing::HasSubstr("the help viewer (context 0x18027)"));
  }
}

// The file menu's last item, "Beenden", ends the program as the close box does.
TEST_F(FramesTest, TheFileMenusExitEndsTheProgram) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(ImportLinear());
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor = StartEditor("editor1");
  const Window bare = WaitForWindow(screen, "Z9-TAKRO");
  ASSERT_NE(0u, bare);
  Settle();
  screen.Focus(bare);
  Settle();
  const bool typed = screen.KeyWith(XK_Alt_L, XK_d);
  Settle();
  screen.Key(XK_End);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("file_menu_exit")));
  screen.Key(XK_Return);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    ended = waitpid(editor.pid, &status, WNOHANG) == editor.pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    screen.Close(bare);
    Collect(editor);
  }
  if (!typed) GTEST_SKIP() << "the display server takes no keys from a test";
  ASSERT_TRUE(ended) << "the editor still runs after Beenden";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << app_main_fixture::ReadFile(editor.err);
}

// A drag from empty space draws a rubber band: what it catches is selected
// (a selected step fills with the selection colour), the step selected
// before is not any more; with a selection the edit menu offers cut and copy.
TEST_F(FramesTest, ARubberBandFromEmptySpaceSelectsWhatItCatches) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The single-chain view of the linear chart at 100 %: S1 at the top, S2
  // below it, free space left of the chain; points in the steps' fill left
  // of their texts (a tooltip may show below the pointer).
  const int s1x = at.x + 423, s1y = at.y + 295;
  const int fillX = at.x + 395, s1FillY = at.y + 300, s2FillY = at.y + 440;
  const bool clicked = screen.Click(s1x, s1y);
  Settle();
  const unsigned long selected = screen.PixelAt(fillX, s1FillY);
  const unsigned long unselected = screen.PixelAt(fillX, s2FillY);
  // From left of T1's name to below S2: T1 and S2 are caught.
  const bool dragged = screen.Drag(at.x + 335, at.y + 385, at.x + 600, at.y + 480);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("rubber_band")));
  const unsigned long s1After = screen.PixelAt(fillX, s1FillY);
  const unsigned long s2After = screen.PixelAt(fillX, s2FillY);
  // The edit menu with the selection.
  screen.Click(at.x + 94, at.y + 12);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("edit_menu_selection")));
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked || !dragged) GTEST_SKIP() << "the display server takes no input from a test";
  ASSERT_NE(selected, unselected) << "S1 is not filled when selected";
  EXPECT_EQ(s1After, unselected);
  EXPECT_EQ(s2After, selected);
}

// Copy and paste as the user reaches them: a step and its transition
// selected by a click and Shift+Down, copied with Ctrl+C, pasted with
// Ctrl+V behind the transition above them; then, in a second window of the
// block, pasted once more through the edit menu. Each paste selects what
// it made: a step box filled with the selection colour (pictures
// editor_paste_*.png).
TEST_F(FramesTest, AStepPairCopiedIsPastedByKeysAndByTheEditMenu) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The single-chain view of the linear chart at 100 %: S2 below T1.
  const int s2x = at.x + 423, s2y = at.y + 426, t1x = at.x + 446, t1y = at.y + 354;
  const int fillX = at.x + 395, s2FillY = at.y + 440;
  // The chart's part of the window, below the toolbars.
  const int chartX = at.x + 280, chartY = at.y + 100, chartW = 800, chartH = 460;
  const bool clicked = screen.Click(s2x, s2y);
  Settle();
  const unsigned long selected = screen.PixelAt(fillX, s2FillY);
  screen.KeyWith(XK_Shift_L, XK_Down);
  Settle();
  screen.KeyWith(XK_Control_L, XK_c);
  Settle();
  // T1 clicked until its bar shows the selection (a new window may take
  // its time to come).
  auto selectT1 = [&] {
    for (int i = 0; i < 5; ++i) {
      screen.Click(t1x, t1y);
      Settle();
      if (screen.CountColour(selected, t1x - 30, t1y - 20, 60, 40) > 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(selectT1());
  const int beforeKeys = screen.CountColour(selected, chartX, chartY, chartW, chartH);
  screen.KeyWith(XK_Control_L, XK_v);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("paste_keys")));
  const int afterKeys = screen.CountColour(selected, chartX, chartY, chartW, chartH);
  // "Fenster", "Neues Fenster": a second block window on the block.
  screen.Click(at.x + 306, at.y + 12);
  Settle();
  screen.Click(at.x + 352, at.y + 37);
  Settle();
  EXPECT_TRUE(selectT1());
  const int beforeMenu = screen.CountColour(selected, chartX, chartY, chartW, chartH);
  // "Bearbeiten", "Einfügen".
  screen.Click(at.x + 94, at.y + 12);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("paste_edit_menu")));
  screen.Click(at.x + 110, at.y + 138);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("paste_menu")));
  const int afterMenu = screen.CountColour(selected, chartX, chartY, chartW, chartH);
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  // A selected transition shows a short bar; a selected step a filled box.
  constexpr int kFilledStep = 2000;
  EXPECT_GT(afterKeys, beforeKeys + kFilledStep) << "Ctrl+V selected no new step";
  EXPECT_GT(afterMenu, beforeMenu + kFilledStep) << "the edit menu's paste selected no new step";
}

// A plain drag of a step pair onto a transition copies the pair there.
TEST_F(FramesTest, AStepPairDraggedOntoATransitionIsCopiedThere) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  DragPairOntoT3(false, "copy");
}

// With Shift held the same drag moves the pair.
TEST_F(FramesTest, AStepPairDraggedWithShiftMoves) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  DragPairOntoT3(true, "move");
}

// Editing the chart as a user does: a step and transition inserted below
// T1 by the keyboard through the insert menu (direct mode) and by the chain
// toolbar's tool (tool mode, the tool staying armed), each undone and
// redone; S2 renamed in place, its editor and the selection's context menu
// in the pictures editor_in_place_editor.png and editor_context_menu_tools.png.
TEST_F(FramesTest, InsertToolsAndInPlaceEditingUndoAndRedo) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The single-chain view of the linear chart at 100 %, as above.
  const int s1x = at.x + 423, s1y = at.y + 295, s2y = at.y + 426;
  // The chain below S1 in the view: what an insertion moves down; the
  // pointer away from it, so that no tooltip covers it.
  auto chain = [&] {
    screen.Move(at.x + 900, at.y + 650);
    Settle();
    return screen.DarkPixels(at.x + 330, at.y + 330, 200, 230);
  };
  const bool clicked = screen.Click(s1x, s1y);
  Settle();
  screen.Key(XK_Down);  // T1
  Settle();
  const int before = chain();
  EXPECT_TRUE(screen.Save(Artifact("insert_before")));
  screen.KeyWith(XK_Alt_L, XK_e);
  Settle();
  screen.Key(XK_s);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("insert_by_key")));
  const int byKey = chain();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  const int undone = chain();
  EXPECT_TRUE(screen.Save(Artifact("insert_undone")));
  screen.KeyWith(XK_Control_L, XK_y);
  Settle();
  const int redone = chain();
  EXPECT_TRUE(screen.Save(Artifact("insert_redone")));
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();

  // Tool mode: the mode button, then the step-and-transition tool; two
  // clicks on T1 insert two pairs, Escape disarms the tool.
  cairo_surface_t* modeIcon = ToolbarImage("toolbar138.png", 0);
  cairo_surface_t* toolIcon = ToolbarImage("toolbar138.png", 2);
  const std::optional<std::pair<int, int>> modeButton = screen.Locate(modeIcon);
  const std::optional<std::pair<int, int>> toolButton = screen.Locate(toolIcon);
  cairo_surface_destroy(modeIcon);
  cairo_surface_destroy(toolIcon);
  int byTool = 0, toolUndone = 0;
  if (modeButton && toolButton) {
    screen.Click(modeButton->first + 8, modeButton->second + 7);
    Settle();
    screen.Click(toolButton->first + 8, toolButton->second + 7);
    Settle();
    const int t1y = (s1y + s2y) / 2;
    screen.Click(s1x, t1y);
    Settle();
    screen.Click(s1x, t1y);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("insert_by_tool")));
    byTool = chain();
    screen.Key(XK_Escape);
    screen.KeyWith(XK_Control_L, XK_z);
    Settle();
    screen.KeyWith(XK_Control_L, XK_z);
    Settle();
    toolUndone = chain();
    screen.Click(modeButton->first + 8, modeButton->second + 7);
    Settle();
  }

  // S2 renamed in place: the click that selects it, the click on its name.
  screen.Click(s1x, s2y);
  Settle();
  const int s2Selected = chain();
  screen.Click(s1x, s2y + 22);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("in_place_editor")));
  for (KeySym key : {XK_f, XK_i, XK_l, XK_l}) screen.Key(key);
  screen.Key(XK_Return);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("renamed")));
  const int renamed = chain();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  const int nameUndone = chain();
  // The selection's context menu offers the insert tools.
  screen.Click(s1x, s2y, 3);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("context_menu_tools")));
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  // The first picture is laid out before the text metrics of the window
  // are known: the undone insertion is the picture to compare with.
  EXPECT_NE(before, 0);
  EXPECT_GT(byKey, undone);
  EXPECT_EQ(redone, byKey);
  ASSERT_TRUE(modeButton && toolButton) << "the chain toolbar's buttons are not shown";
  // Two pairs by the tool, the last one selected as by the key: another
  // picture than one pair and than none.
  EXPECT_NE(byTool, byKey);
  EXPECT_NE(byTool, undone);
  EXPECT_EQ(toolUndone, undone);
  EXPECT_NE(renamed, s2Selected);
  EXPECT_EQ(nameUndone, s2Selected);
}

// The insert menu's supervision and chain commands as the user gives them
// with the mouse: a supervision time on S1 in the single-chain view, undone
// and redone; a new chain shown with its first step, the chain deleted
// again, undone and redone; S1 with its supervision in the step detail
// view; the edit menu's automatic operand completion switched on; the
// insert menu over the permanent view (pictures editor_cmd_*.png).
TEST_F(FramesTest, SupervisionAndChainCommandsFromTheMenus) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  const int s1x = at.x + 423, s1y = at.y + 295;
  auto view = [&] {
    screen.Move(at.x + 900, at.y + 650);
    Settle();
    return screen.DarkPixels(at.x + 280, at.y + 100, 600, 460);
  };
  // "Einfügen" and one of its entries (the vertical middle of its row).
  auto insert = [&](int itemY, const char* picture) {
    screen.Click(at.x + 173, at.y + 12);
    Settle();
    if (picture != nullptr) {
      EXPECT_TRUE(screen.Save(Artifact(picture)));
    }
    screen.Click(at.x + 230, at.y + itemY);
    Settle();
  };
  constexpr int kSupervisionT = 212, kNewChain = 313, kDeleteChain = 339;
  // Ctrl+Z, then Ctrl+Y, what each left measured.
  auto undoRedo = [&](const std::function<int()>& measure) {
    screen.KeyWith(XK_Control_L, XK_z);
    Settle();
    const int undone = measure();
    screen.KeyWith(XK_Control_L, XK_y);
    Settle();
    return std::make_pair(undone, measure());
  };
  // The supervision's mark "V" left of S1.
  auto mark = [&] {
    screen.Move(at.x + 900, at.y + 650);
    Settle();
    return screen.DarkPixels(at.x + 360, at.y + 320, 24, 40);
  };
  const bool clicked = screen.Click(s1x, s1y);
  Settle();
  const int unsupervised = mark();
  insert(kSupervisionT, "cmd_insert_menu");
  EXPECT_TRUE(screen.Save(Artifact("cmd_supervision")));
  const int supervised = mark();
  const auto [supervisionUndone, supervisionRedone] = undoRedo(mark);

  screen.Click(s1x, s1y);
  Settle();
  const int linear = view();
  insert(kNewChain, nullptr);
  EXPECT_TRUE(screen.Save(Artifact("cmd_new_chain")));
  const int newChain = view();
  insert(kDeleteChain, nullptr);
  EXPECT_TRUE(screen.Save(Artifact("cmd_chain_deleted")));
  const int deleted = view();
  const auto [undone, redone] = undoRedo(view);

  // S1 with its supervision in the step detail view.
  screen.Click(s1x, s1y);
  Settle();
  screen.Key(XK_F7);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("cmd_supervision_detail")));

  // The edit menu's automatic operand completion switched on: its entry
  // shows the check mark.
  screen.Click(at.x + 94, at.y + 12);
  Settle();
  screen.Click(at.x + 200, at.y + 214);
  Settle();
  screen.Click(at.x + 94, at.y + 12);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("cmd_edit_menu")));
  screen.Key(XK_Escape);
  Settle();

  // The insert menu over the permanent view.
  screen.Key(XK_F8);
  Settle();
  screen.Click(at.x + 173, at.y + 12);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("cmd_permanent_view")));
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(newChain, linear);
  EXPECT_NE(deleted, newChain);
  EXPECT_NE(undone, deleted);
  EXPECT_NE(redone, undone);
  EXPECT_GT(supervised, unsupervised);
  EXPECT_EQ(supervisionUndone, unsupervised);
  EXPECT_EQ(supervisionRedone, supervised);
}

// Find and replace as the user reaches it: Ctrl+F opens the dialog with its
// options folded away, Enter searches and selects the match in the block
// window, Alt+R replaces every place, the new name is found again, Escape
// puts the dialog away; the editor then ends normally. What the search and
// the replacement did is in the pictures editor_find_dialog.png,
// editor_find_hit.png, editor_find_replaced.png and editor_find_again.png
// (the host's messages are held back in the editor's trace, not shown).
TEST_F(FramesTest, FindAndReplaceFromTheKeyboard) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const bool typed = screen.KeyWith(XK_Control_L, XK_f);
  const Window dialog = typed ? WaitForWindow(screen, "Suchen und Ersetzen") : 0;
  auto type = [&](const std::string& text) { Type(screen, text); };
  bool gone = false;
  if (dialog) {
    // The window manager gives the dialog the keyboard, and gives it back
    // when the user returns to it.
    Settle();
    screen.Focus(dialog);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("find_dialog")));
    type("Heat");
    screen.Key(XK_Return);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("find_hit")));
    screen.Focus(dialog);
    Settle();
    screen.Key(XK_Tab);
    type("Warm");
    screen.KeyWith(XK_Alt_L, XK_r);
    Settle();
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("find_replaced")));
    screen.Focus(dialog);
    Settle();
    screen.KeyWith(XK_Shift_L, XK_Tab);
    for (int i = 0; i < 4; ++i) screen.Key(XK_BackSpace);
    type("Warm");
    screen.Key(XK_Return);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("find_again")));
    screen.Focus(dialog);
    Settle();
    screen.Key(XK_Escape);
    Settle();
    gone = screen.FindTopLevel("Suchen und Ersetzen") == 0;
  }
  screen.Close(main);
  const Result ended = Collect(editor);
  EXPECT_EQ(0, ended.code) << ended.err;
  if (!typed) GTEST_SKIP() << "the display server takes no keys from a test";
  ASSERT_NE(0u, dialog) << "Ctrl+F opened no find dialog";
  EXPECT_TRUE(gone) << "Escape left the find dialog open";
}

// The host drives an open block by scripted lines: the block window switched
// to the overview by the first insert (nothing selected there: nothing
// inserted), S2 selected in it, a step pair inserted behind S2, a variable
// added to the interface and deleted, the block saved (compiled and stored)
// and closed; nothing is logged, each request answers done.
TEST_F(FramesTest, AScriptInsertsAStepPairSavesAndCloses) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  {
    // The host's folder, where the log of the scripted commands goes.
    auto store = tk::registry::Store::Open(dir_ + "/registry.db");
    ASSERT_TRUE(store);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, store->CreateKeyEx(HKEY_LOCAL_MACHINE, CTqApp::kHostPathsKey, 0, nullptr, 0,
                                                KEY_ALL_ACCESS, nullptr, &key, nullptr));
    store->SetValueEx(key, "Ovrin_Dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir_.c_str()),
                      static_cast<DWORD>(dir_.size() + 1));
    store->CloseKey(key);
  }
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const std::string before = Ovrin({"show", "FB1"}, "show_before").out;
  auto line = [&](const std::string& text, const std::string& stem) {
    const Result r = Ovrin({"editor", "edit", "FB1", "--options", text}, stem);
    EXPECT_EQ(0, r.code) << text << ": " << r.err;
    Settle();
  };
  line("Tq_INSERT_STEP", "script_overview");
  line("Tq_SELECT S2", "script_select");
  EXPECT_TRUE(screen.Save(Artifact("script_selected")));
  line("Tq_INSERT_STEP", "script_insert");
  EXPECT_TRUE(screen.Save(Artifact("script_inserted")));
  // A variable added to the block's interface and taken out again.
  line("Tq_IN_VAR Velocity int", "script_var");
  line("Tq_DELETE_VAR Velocity", "script_delete_var");
  line("Tq_SAVE_CLOSE", "script_save");
  const std::string after = Ovrin({"show", "FB1"}, "show_after").out;
  EXPECT_TRUE(screen.Save(Artifact("script_closed")));
  screen.Close(main);
  const Result ended = Collect(editor);
  EXPECT_EQ(0, ended.code) << ended.err;
  EXPECT_NE(before, after) << "the save stored FB1 anew";
  std::ifstream log(dir_ + "/Z9tmp/TqPym.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), {});
  EXPECT_EQ("", logged);
}

}  // namespace frames_test

namespace frames_test {

// The interface editor in the interface bar: its tab shown by a click, a
// variable typed into the input section, the chart's undo taking it back
// (pictures editor_ifx_*.png).
TEST_F(FramesTest, AVariableTypedInTheInterfaceEditorIsUndone) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The bar at the left of the new block window: a click into its first
  // tab's page, Ctrl+Page Down twice to the interface editor.
  const bool clicked = screen.Click(at.x + 140, at.y + 300);
  Settle();
  screen.KeyWith(XK_Control_L, XK_Next);
  Settle();
  screen.KeyWith(XK_Control_L, XK_Next);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("ifx_tab")));
  // The rows of the editor: the input section's title is the first.
  // The dark pixels of the rows, the input section's title selected.
  auto rows = [&] {
    screen.Click(at.x + 100, at.y + 122);
    Settle();
    return screen.DarkPixels(at.x + 32, at.y + 112, 220, 400);
  };
  const int shown = rows();
  screen.Key(XK_Return);
  Settle();
  for (KeySym key : {XK_m, XK_o, XK_t, XK_o, XK_r, XK_space}) screen.Key(key);
  screen.KeyWith(XK_Shift_L, XK_colon);
  for (KeySym key : {XK_space, XK_b, XK_o, XK_o, XK_l}) screen.Key(key);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("ifx_typing")));
  screen.Key(XK_Return);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("ifx_added")));
  const int added = rows();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("ifx_undone")));
  const int undone = rows();
  screen.KeyWith(XK_Control_L, XK_y);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("ifx_redone")));
  const int redone = rows();
  // A name the interface has already: refused in the window, the line stays
  // until Escape drops it.
  screen.Key(XK_Return);
  screen.Key(XK_s);
  screen.KeyWith(XK_Shift_L, XK_underscore);
  for (KeySym key : {XK_n, XK_o, XK_space}) screen.Key(key);
  screen.KeyWith(XK_Shift_L, XK_colon);
  for (KeySym key : {XK_space, XK_i, XK_n, XK_t, XK_Return}) screen.Key(key);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("ifx_refused")));
  screen.Key(XK_Escape);
  const int dropped = rows();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(added, shown) << "the new variable's row does not show";
  EXPECT_EQ(undone, shown);
  EXPECT_EQ(redone, added);
  EXPECT_EQ(dropped, redone);
  // The editor's own state went into the window's layout.
  BlockWindowLayout stored;
  ASSERT_TRUE(StoredLayout(stored));
  ASSERT_GE(stored.ifxInternals.size(), 4u);
  EXPECT_EQ(std::string(stored.ifxInternals.begin(), stored.ifxInternals.begin() + 3), "IFX");
}

// A transition's condition edited in the chart view as the user does it,
// with the condition control registered: a click on the condition's contact
// makes its control the active one (its selection drawn in the view), the
// arrow keys move the selection inside it, the contact tool of the LAD
// toolbar inserts a contact after it, a typed operand replaces the new
// contact's "??.?" in the control's own editor, undo and redo take the
// steps back and do them again, and Escape leaves the control (pictures
// editor_condition_*.png).
TEST_F(FramesTest, AConditionIsEditedInItsControlInTheChartView) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  const Result registered = Ovrin({"register", PELLEGACY_SERVER});
  ASSERT_EQ(0, registered.code) << registered.err;
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenBlock(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  // T1's condition at 100 %: its contact E0.0, a point of the contact's
  // selection mark, and the condition's figure.
  const int contactX = at.x + 373, contactY = at.y + 378, markX = at.x + 340, markY = at.y + 373;
  const int areaX = at.x + 300, areaY = at.y + 330, areaW = 280, areaH = 80;
  // The operand of a new contact, "??.?", is drawn in red.
  constexpr unsigned long kUnknownOperand = 0xFF0000;
  auto unknown = [&] { return screen.CountColour(kUnknownOperand, areaX, areaY, areaW, areaH); };
  auto network = [&] { return screen.DarkPixels(areaX, areaY, areaW, areaH); };
  EXPECT_TRUE(screen.Save(Artifact("condition_before")));
  const unsigned long plain = screen.PixelAt(markX, markY);
  const int before = network();

  const bool clicked = screen.Click(contactX, contactY);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("condition_active")));
  const unsigned long mark = screen.PixelAt(markX, markY);
  screen.Key(XK_Right);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("condition_key_right")));
  const unsigned long afterRight = screen.PixelAt(markX, markY);
  const int marked = screen.CountColour(mark, areaX, areaY, areaW, areaH);

  // Back to the contact by key, then the contact tool inserts after it.
  screen.Key(XK_Left);
  Settle();
  cairo_surface_t* contactIcon = ToolbarImage("toolbar137.png", 0);
  const std::optional<std::pair<int, int>> contactButton = screen.Locate(contactIcon);
  cairo_surface_destroy(contactIcon);
  if (contactButton) {
    screen.Click(contactButton->first + 8, contactButton->second + 7);
    Settle();
  }
  EXPECT_TRUE(screen.Save(Artifact("condition_contact_inserted")));
  const int inserted = unknown();
  // The new contact's operand typed in place, Enter takes it.
  screen.Click(at.x + 460, contactY);
  Settle();
  for (KeySym key : {XK_e, XK_1, XK_period, XK_5}) screen.Key(key);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("condition_operand_typed")));
  screen.Key(XK_Return);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("condition_operand_edited")));
  const int edited = unknown();
  const int editedNetwork = network();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("condition_operand_undone")));
  const int operandUndone = unknown();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("condition_contact_undone")));
  const int contactUndone = unknown();
  const int undoneNetwork = network();
  screen.KeyWith(XK_Control_L, XK_y);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("condition_contact_redone")));
  const int redone = unknown();
  const int redoneMarks = screen.CountColour(mark, areaX, areaY, areaW, areaH);
  screen.Key(XK_Escape);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("condition_left")));
  const int leftMarks = screen.CountColour(mark, areaX, areaY, areaW, areaH);
  // Tool mode: the contact tool armed, a click on T2's contact inserts one
  // after it; Escape disarms the tool.
  cairo_surface_t* modeIcon = ToolbarImage("toolbar138.png", 0);
  const std::optional<std::pair<int, int>> modeButton = screen.Locate(modeIcon);
  cairo_surface_destroy(modeIcon);
  auto unknownAtT2 = [&] { return screen.CountColour(kUnknownOperand, areaX, areaY + 140, areaW, areaH); };
  const int t2Before = unknownAtT2();
  int t2ByTool = 0;
  if (modeButton && contactButton) {
    screen.Click(modeButton->first + 8, modeButton->second + 7);
    Settle();
    screen.Click(contactButton->first + 8, contactButton->second + 7);
    Settle();
    screen.Click(at.x + 457, at.y + 525);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("condition_contact_by_tool")));
    t2ByTool = unknownAtT2();
    screen.Key(XK_Escape);
    Settle();
    screen.Click(modeButton->first + 8, modeButton->second + 7);
    Settle();
  }
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";

  // The click selects the contact in the control, Right moves on.
  EXPECT_NE(mark, plain) << "the contact shows no selection";
  EXPECT_NE(afterRight, mark);
  EXPECT_GT(marked, 50);
  ASSERT_TRUE(contactButton) << "the LAD toolbar's contact button is not shown enabled";
  EXPECT_GT(inserted, 0) << "no contact with an open operand was inserted";
  EXPECT_EQ(edited, 0);
  EXPECT_NE(editedNetwork, before);
  // One undo step each: the operand, then the contact.
  EXPECT_GT(operandUndone, 0);
  EXPECT_EQ(contactUndone, 0);
  EXPECT_EQ(undoneNetwork, before);
  EXPECT_GT(redone, 0);
  // Redo selects the contact again; Escape leaves the control.
  EXPECT_GT(redoneMarks, 0);
  EXPECT_EQ(leftMarks, 0);
  ASSERT_TRUE(modeButton) << "the chain toolbar's mode button is not shown";
  EXPECT_EQ(t2Before, 0);
  EXPECT_GT(t2ByTool, 0) << "the armed contact tool inserted nothing into T2's condition";
}

// The step properties dialog as the user reaches it: the context menu of
// the selected step S2 opens it; a number already used keeps OK disabled;
// a new number and name, then Enter, change the step in the chart; Ctrl+Z
// takes the change back as one step. Pictures editor_step_props_*.png.
TEST_F(FramesTest, TheStepPropertiesDialogChangesTheStepInOneUndoStep) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The single-chain view of the linear chart at 100 %: S2 and its texts.
  const int s2x = at.x + 423, s2y = at.y + 426;
  auto step = [&] {
    screen.Move(at.x + 900, at.y + 650);
    Settle();
    return screen.DarkPixels(at.x + 330, at.y + 390, 200, 80);
  };
  auto type = [&](const std::string& text) { Type(screen, text); };
  auto openDialog = [&] {
    screen.Click(s2x, s2y, 3);
    Settle();
    screen.Key(XK_c);
    return WaitForWindow(screen, "Schritteigenschaften");
  };
  const bool clicked = screen.Click(s2x, s2y);
  Settle();
  const int before = step();
  Window dialog = openDialog();
  bool refusedGone = false;
  if (dialog) {
    Settle();
    screen.Focus(dialog);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("step_props_dialog")));
    // S1's number: OK stays disabled, Enter changes nothing.
    screen.KeyWith(XK_Control_L, XK_a);
    type("1");
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("step_props_used")));
    screen.Key(XK_Return);
    Settle();
    refusedGone = screen.FindTopLevel("Schritteigenschaften") == 0;
    screen.KeyWith(XK_Control_L, XK_a);
    type("7");
    screen.Key(XK_Tab);
    screen.KeyWith(XK_Control_L, XK_a);
    type("Warm");
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("step_props_typed")));
    screen.Key(XK_Return);
    Settle();
  }
  const bool closed = dialog != 0 && screen.FindTopLevel("Schritteigenschaften") == 0;
  if (!closed && dialog != 0) {
    // The editor cannot end while its dialog is open.
    screen.Focus(dialog);
    screen.Key(XK_Escape);
    Settle();
  }
  EXPECT_TRUE(screen.Save(Artifact("step_props_changed")));
  const int changed = step();
  screen.Focus(main);
  Settle();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("step_props_undone")));
  const int undone = step();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  ASSERT_NE(0u, dialog) << "the context menu opened no step properties dialog";
  EXPECT_FALSE(refusedGone) << "a number already used closed the dialog";
  EXPECT_TRUE(closed) << "Enter left the dialog open";
  EXPECT_NE(changed, before);
  EXPECT_EQ(undone, before);
}

// The transition and action line dialogs from the selection's context menu,
// put away with Escape without a change (pictures
// editor_trans_props_dialog.png and editor_action_props_dialog.png).
TEST_F(FramesTest, TheTransitionAndActionDialogsOpenFromTheContextMenu) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // T1 between S1 and S2, and S2's action line "N A0.1".
  const int t1x = at.x + 423, t1y = at.y + 360, lineX = at.x + 627, lineY = at.y + 452;
  auto open = [&](int x, int y, const std::string& caption, const std::string& picture) {
    screen.Click(x, y);
    Settle();
    screen.Click(x, y, 3);
    Settle();
    screen.Key(XK_c);
    const Window dialog = WaitForWindow(screen, caption);
    if (dialog == 0) return false;
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture)));
    screen.Focus(dialog);
    screen.Key(XK_Escape);
    Settle();
    return screen.FindTopLevel(caption) == 0;
  };
  const int before = screen.DarkPixels(at.x + 300, at.y + 330, 500, 200);
  const bool trans = open(t1x, t1y, "Transitionseigenschaften", "trans_props_dialog");
  const bool action = open(lineX, lineY, "Aktionseigenschaften", "action_props_dialog");
  screen.Click(at.x + 960, at.y + 480);
  Settle();
  screen.Move(at.x + 900, at.y + 650);
  Settle();
  const int after = screen.DarkPixels(at.x + 300, at.y + 330, 500, 200);
  CloseEditor(screen, main, editor);
  EXPECT_TRUE(trans) << "no transition dialog, or Escape left it open";
  EXPECT_TRUE(action) << "no action dialog, or Escape left it open";
  EXPECT_EQ(before, after);
}

// The action line dialog composes the operator: "S" typed into the
// operator field is read into the lists when the field is left, the
// interlock box adds "C", Enter changes the line; Ctrl+Z takes it back.
// Pictures editor_action_props_composed.png, _changed and _undone.
TEST_F(FramesTest, TheActionDialogComposesTheOperator) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // S2's action line "N A0.1".
  const int lineX = at.x + 627, lineY = at.y + 452;
  auto line = [&] {
    screen.Move(at.x + 900, at.y + 650);
    Settle();
    return screen.DarkPixels(at.x + 520, at.y + 440, 60, 25);
  };
  const bool clicked = screen.Click(lineX, lineY);
  Settle();
  const int before = line();
  screen.Click(lineX, lineY, 3);
  Settle();
  screen.Key(XK_c);
  const Window dialog = WaitForWindow(screen, "Aktionseigenschaften");
  bool closed = false;
  if (dialog) {
    Settle();
    screen.Focus(dialog);
    Settle();
    screen.KeyWith(XK_Control_L, XK_a);
    Type(screen, "S");
    screen.KeyWith(XK_Shift_L, XK_Tab);
    Settle();
    screen.Key(XK_space);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("action_props_composed")));
    screen.Key(XK_Return);
    Settle();
    closed = screen.FindTopLevel("Aktionseigenschaften") == 0;
    if (!closed) {
      screen.Focus(dialog);
      screen.Key(XK_Escape);
      Settle();
    }
  }
  EXPECT_TRUE(screen.Save(Artifact("action_props_changed")));
  const int changed = line();
  screen.Focus(main);
  Settle();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("action_props_undone")));
  const int undone = line();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  ASSERT_NE(0u, dialog) << "the context menu opened no action dialog";
  EXPECT_TRUE(closed) << "Enter left the action dialog open";
  EXPECT_NE(changed, before);
  EXPECT_EQ(undone, before);
}

// The view menu switches the block window to its text views, each in
// place of the chart: the block properties, the compile options and the
// interface (pictures editor_text_*.png); Ctrl+A selects every line of the
// block properties, and the window stores the view it shows.
TEST_F(FramesTest, TheViewMenuShowsTheTextViewsInTheBlockWindow) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  constexpr unsigned long kSelection = 0xCCE4FF;
  bool typed = true;
  int before = 0, selected = 0;
  // The dark pixels where the menu opens; waits (a busy machine is slow)
  // until they differ from `from`.
  auto menuArea = [&] { return screen.DarkPixels(at.x + 212, at.y + 25, 250, 225); };
  auto changed = [&](int from) {
    int now = menuArea();
    for (int i = 0; i < 40 && now == from; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      now = menuArea();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // drawn in full
    return menuArea();
  };
  // "Ansicht", then "Bausteineigenschaften", "Compileroptionen" or "Variablen".
  for (const auto& [itemY, name] :
       {std::pair{138, "block_properties"}, std::pair{163, "compile_options"}, std::pair{188, "interface"}}) {
    const int closed = menuArea();
    typed = screen.Click(at.x + 242, at.y + 12) && typed;
    const int open = changed(closed);
    if (itemY == 138) {
      EXPECT_TRUE(screen.Save(Artifact("text_view_menu")));
    }
    typed = screen.Click(at.x + 313, at.y + itemY) && typed;
    changed(open);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(std::string("text_") + name)));
    // Each view writes its lines over the pane right of the interface bar.
    EXPECT_GT(screen.DarkPixels(at.x + 290, at.y + 100, 700, 450), 1500) << name;
    if (itemY != 138) continue;
    before = screen.CountColour(kSelection, at.x, at.y, at.width, at.height);
    screen.KeyWith(XK_Control_L, XK_a);
    Settle();
    selected = screen.CountColour(kSelection, at.x, at.y, at.width, at.height);
    EXPECT_TRUE(screen.Save(Artifact("text_block_properties_selected")));
  }
  CloseEditor(screen, main, editor);
  if (!typed) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_EQ(before, 0);
  EXPECT_GT(selected, 20000) << "Ctrl+A selected no line of the block properties";
  BlockWindowLayout stored;
  ASSERT_TRUE(StoredLayout(stored));
  EXPECT_EQ(8, stored.mainView.words[0]);
}

// Action lines, the block comment and a call typed in place as the user
// does it, in the single-chain view of the linear chart at 100 %: a click
// selects S1's action line, a click on its operand opens the editor there
// (editor_action_editor.png); Enter takes the new operand and moves on,
// past the last line to a new line's qualifier (typed in lower case, shown
// in upper case), Tab to its operand, a click beside the chart commits; a
// wrong operand stays, in the error colour, and the status bar says why;
// Escape keeps the text; each change is one undo step, undone and redone;
// the block comment edited, and opened by typing on it; the insert button
// adds a line behind the
// selected one, which Enter opens and "CALL" makes a call line with its
// callee.
TEST_F(FramesTest, ActionLinesCommentsAndCallsAreEditedInPlace) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  auto type = [&](const std::string& text) {
    screen.Type(text);
    Settle();
  };
  // S1's action table (it grows downwards), the operand of its first line,
  // the block comment, empty space beside the chart.
  const int tableX = at.x + 522, tableY = at.y + 268, tableW = 264, tableH = 150;
  const int operandX = at.x + 590, firstY = at.y + 312, lineStep = 26;
  const int commentX = at.x + 400, commentY = at.y + 156;
  const int spaceX = at.x + 1000, spaceY = at.y + 262;
  // Nothing selected, the pointer away from the chart, so that no
  // tooltip covers it.
  auto table = [&] {
    screen.Key(XK_Escape);
    screen.Move(at.x + 1000, at.y + 500);
    Settle();
    return screen.DarkPixels(tableX, tableY, tableW, tableH);
  };
  auto clickTwice = [&](int x, int y) {
    screen.Click(x, y);
    Settle();
    screen.Click(x, y);
    Settle();
  };
  auto undo = [&](int n, bool redo) {
    for (int i = 0; i < n; ++i) {
      screen.KeyWith(XK_Control_L, redo ? XK_y : XK_z);
      Settle();
    }
  };
  const bool clicked = screen.Click(spaceX, spaceY);
  Settle();
  const int before = table();

  // The first line's operand typed anew; Enter goes on to a new line.
  clickTwice(operandX, firstY);
  EXPECT_TRUE(screen.Save(Artifact("action_editor")));
  type("M12.7");
  screen.Key(XK_Return);
  screen.Move(at.x + 1000, at.y + 500);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("action_next_line")));
  type("s");
  EXPECT_TRUE(screen.Save(Artifact("action_qualifier")));
  screen.Key(XK_Tab);
  Settle();
  type("M3.1");
  screen.Click(spaceX, spaceY);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("action_two_lines")));
  const int twoLines = table();
  // The status bar's message field.
  auto status = [&] { return screen.DarkPixels(at.x + 2, at.y + 740, 400, 18); };
  const int statusIdle = status();

  // A wrong operand: kept and shown in the error colour, with its message.
  clickTwice(operandX, firstY + lineStep);
  type("xyz");
  screen.Click(spaceX, spaceY);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("action_wrong_operand")));
  const int statusWrong = status();
  const int wrong = table();
  const int red = screen.CountColour(0xFF0000, tableX, tableY, tableW, tableH);

  // Escape keeps the text.
  clickTwice(operandX, firstY);
  type("M9.9");
  screen.Key(XK_Escape);
  Settle();
  screen.Click(spaceX, spaceY);
  const int escaped = table();

  // Five changes, five steps back and forth.
  undo(5, false);
  const int undone = table();
  EXPECT_TRUE(screen.Save(Artifact("action_undone")));
  undo(5, true);
  const int redone = table();

  // The block comment.
  const int commentBefore = screen.DarkPixels(at.x + 310, at.y + 135, 620, 50);
  clickTwice(commentX, commentY);
  EXPECT_TRUE(screen.Save(Artifact("action_comment_editor")));
  type("Neuer Kommentar");
  screen.Click(spaceX, spaceY);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("action_comment")));
  const int commentAfter = screen.DarkPixels(at.x + 310, at.y + 135, 620, 50);
  undo(1, false);
  const int commentUndone = screen.DarkPixels(at.x + 310, at.y + 135, 620, 50);
  // Typing on the selected comment opens its editor with what was typed;
  // Escape keeps the comment.
  screen.Key(XK_Escape);
  screen.Click(commentX, commentY);
  Settle();
  type("X");
  EXPECT_TRUE(screen.Save(Artifact("action_comment_typed")));
  const int commentTyped = screen.DarkPixels(at.x + 310, at.y + 135, 620, 50);
  screen.Key(XK_Escape);
  Settle();
  const int commentKept = screen.DarkPixels(at.x + 310, at.y + 135, 620, 50);

  // A new line behind the first by the chain toolbar's button, opened by
  // Enter: "CALL" makes it a call, Tab goes on to its callee.
  screen.Key(XK_Escape);
  screen.Click(operandX, firstY);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("action_line_selected")));
  // The chain toolbar stands at the left edge.
  cairo_surface_t* insertIcon = ToolbarImage("toolbar138.png", 11);
  const std::optional<std::pair<int, int>> insertButton = screen.Locate(insertIcon, at.x + 40);
  cairo_surface_destroy(insertIcon);
  int called = 0;
  if (insertButton) {
    screen.Click(insertButton->first + 8, insertButton->second + 7);
    Settle();
    screen.Key(XK_Return);
    Settle();
    type("call");
    screen.Key(XK_Tab);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("action_call_editor")));
    type("FC11");
    screen.Click(spaceX, spaceY);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("action_call")));
    called = table();
  }
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_GT(twoLines, before) << "a second line";
  EXPECT_NE(wrong, twoLines);
  EXPECT_GT(red, 0) << "the wrong operand in the error colour";
  EXPECT_GT(statusWrong, statusIdle) << "the message is longer than the idle text";
  EXPECT_EQ(escaped, wrong);
  EXPECT_EQ(undone, before);
  EXPECT_EQ(redone, wrong);
  EXPECT_NE(commentAfter, commentBefore);
  EXPECT_EQ(commentUndone, commentBefore);
  EXPECT_LT(commentTyped, commentBefore) << "the editor holds only what was typed";
  EXPECT_EQ(commentKept, commentBefore);
  ASSERT_TRUE(insertButton) << "the insert button of action lines is not shown";
  EXPECT_GT(called, wrong) << "a third line";
}

}  // namespace frames_test
