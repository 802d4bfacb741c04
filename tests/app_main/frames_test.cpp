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
  // The colour of a pixel of the screen.
  unsigned long PixelAt(int x, int y) {
    unsigned long rgb = 0;
    Scan([&](XImage* shot, int width, int height) {
      if (x >= 0 && y >= 0 && x < width && y < height) rgb = XGetPixel(shot, x, y) & 0xFFFFFF;
    });
    return rgb;
  }
  // Where the screen shows `image` (its opaque pixels), searched from the
  // top left; nullopt when it shows it nowhere.
  std::optional<std::pair<int, int>> Locate(cairo_surface_t* image) {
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
        for (int x = 0; x + w <= width && !found; ++x)
          if (matches(x, y)) found = std::make_pair(x, y);
    });
    return found;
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
  // below it, free space left of the chain; points in the steps' fill above
  // their texts (a tooltip may show below the pointer).
  const int s1x = at.x + 423, s1y = at.y + 295;
  const int fillX = at.x + 392, s1FillY = at.y + 280, s2FillY = at.y + 413;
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

}  // namespace frames_test
