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

#include <filesystem>
#include <string>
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
  Display* dpy_;
};

std::string Artifact(const std::string& name) {
  std::filesystem::create_directories(TK_ARTIFACTS_DIR);
  return std::string(TK_ARTIFACTS_DIR) + "/editor_" + name + ".png";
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

}  // namespace frames_test
