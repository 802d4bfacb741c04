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
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <cairo-xlib.h>

#include "app/layout_records.h"
#include "app/regive.h"
#include "app/tq_app.h"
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
  explicit Screen(const std::string& name) : dpy_(XOpenDisplay(name.c_str())) {}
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
  bool DragAndDrop(int x0, int y0, int x1, int y1, KeySym modifier = 0) {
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
    const bool dragged = screen.DragAndDrop(s2x, s2y, t3x, t3y, move ? XK_Shift_L : 0);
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
  // The stored layout of the block's first window.
  bool StoredLayout(BlockWindowLayout& layout) {
    ::setenv("TK_REGISTRY", (dir_ + "/registry.db").c_str(), 1);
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
  ASSERT_NO_FATAL_FAILURE(ImportLinear());
  ASSERT_EQ(0, Ovrin({"editor", "make", "Linear", "--options", dir_ + "/make.txt"}).code);
  ASSERT_EQ(0, Ovrin({"download", "FB1", "DB1"}).code);
  // The controller's socket in a private folder of this case; the
  // controller stops when the case ends, however it ends.
  ASSERT_EQ(0, ::mkdir((dir_ + "/run").c_str(), 0700));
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
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  Controller controller{[this] {
                          Ovrin({"plc", "stop"}, "plc_stop");
                        },
                        runtime ? std::optional<std::string>(runtime) : std::nullopt};
  ::setenv("XDG_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
  const Result started = Ovrin({"plc", "start", "FB1/DB1", "--cycle", "5"}, "plc_start");
  ASSERT_EQ(0, started.code) << started.err;
  // The status button's picture: image 12 of the standard toolbar.
  cairo_surface_t* icon = ToolbarImage("toolbar187.png", 12);
  ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(icon));

  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenBlock(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  const std::optional<std::pair<int, int>> button = screen.Locate(icon);
  cairo_surface_destroy(icon);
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
  const std::size_t at = started.out.find("controller ");
  ASSERT_NE(std::string::npos, at) << started.out;
  const pid_t plc = static_cast<pid_t>(std::stol(started.out.substr(at + 11)));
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
  EXPECT_GT(byTool, byKey);
  EXPECT_EQ(toolUndone, undone);
  EXPECT_NE(renamed, s2Selected);
  EXPECT_EQ(nameUndone, s2Selected);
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
  auto type = [&](const std::string& text) { screen.Type(text); };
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
