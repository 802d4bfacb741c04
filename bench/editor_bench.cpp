// The running editor on the largest reference chart (250 steps, 250
// transitions), as a user meets it: tkeditor on the display with its real
// condition controls, bars and chart view, the block opened by the host's
// `ovrin editor edit`, driven by keys, clicks and the wheel through the
// display. Each figure is the editor's processor time (all its threads,
// from the scheduler's account) from the input until the editor has been
// quiet for a while; the open row is wall time from the request until the
// chart shows on the display. Settings, the socket folder and the project belong to
// the run. Needs a display (DISPLAY), as the windowed tests have one.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/editor_core.h"
#include "bench/largest_project.h"
#include "platform/com/guid.h"
#include "tests/support/local_server_probe.h"
#include "tests/support/window_manager.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr GUID kEditorDocument = tk::com::MakeGuid("{193697AB-66D0-41CB-B825-557753267749}");
// The editor counts as done once it has used no processor time for this
// long (after opening a block, for longer: the drawing that follows the
// first comes with a pause).
constexpr auto kQuiet = std::chrono::milliseconds(150);
constexpr auto kQuietAfterOpen = std::chrono::milliseconds(1000);
constexpr long long kNoise = 500'000;  // nanoseconds

// Whether the window manager runs (the places below are those of the
// window it maximised).
bool g_managed = false;

// Where the chart view shows things at 100 % in a fresh editor on a screen
// of 1280 x 1024, its main window maximised by the window manager (pixels
// from the window's corner), scrolled to the first step: the second step,
// a point over the chart, and empty space between the first condition and
// the second step.
constexpr int kStepTwoX = 812, kStepTwoY = 534;
constexpr int kOverChartX = 700, kOverChartY = 400;
constexpr int kEmptyX = 749, kEmptyY = 467;
// The chart view's client area.
constexpr int kViewLeft = 280, kViewTop = 97, kViewWidth = 980, kViewHeight = 700;
// The zoom box lies left of the view toolbar's first button.
constexpr int kZoomFieldFromButton = 80;

// The processor time of a process so far, in nanoseconds: the sum over its
// threads of the scheduler's running time. A thread that has ended (the
// toolkit's pool lets an idle worker go) keeps the time last read of it, or
// the sum would shrink within a measurement.
long long ProcessCpuNs(pid_t pid) {
  static pid_t of = 0;
  static std::map<std::string, long long> threads;
  if (pid != of) {
    of = pid;
    threads.clear();
  }
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (dir == nullptr) return 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
    long long ns = 0;
    if (stat >> ns) threads[entry->d_name] = ns;
  }
  ::closedir(dir);
  long long sum = 0;
  for (const auto& [tid, ns] : threads) sum += ns;
  return sum;
}

// Waits until the process has been quiet for `quiet`; the time of its
// last work (nullopt: it did not settle within `limit`, or it ended). A
// wake-up of less than half a millisecond (a timer that finds nothing to
// do) is no work.
std::optional<Clock::time_point> WaitQuiet(pid_t pid, std::chrono::milliseconds quiet = kQuiet,
                                           std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto end = Clock::now() + limit;
  long long seen = ProcessCpuNs(pid);
  auto last = Clock::now();
  while (Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const long long now = ProcessCpuNs(pid);
    if (now == 0) return std::nullopt;
    const long long used = now - seen;
    seen = now;
    if (used >= kNoise) {
      last = Clock::now();
    } else if (Clock::now() - last >= quiet) {
      return last;
    }
  }
  return std::nullopt;
}

// The display as a user's hands reach it: pointer, buttons and keys through
// the display's test extension (loaded from the system's library).
class Hands {
 public:
  explicit Hands(const std::string& display) : x_(XOpenDisplay(display.c_str())) {
    void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (xtst) {
      motion_ = reinterpret_cast<Motion>(::dlsym(xtst, "XTestFakeMotionEvent"));
      button_ = reinterpret_cast<Button>(::dlsym(xtst, "XTestFakeButtonEvent"));
      key_ = reinterpret_cast<Key>(::dlsym(xtst, "XTestFakeKeyEvent"));
    }
    if (x_) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~Hands() {
    if (x_) XCloseDisplay(x_);
  }
  Hands(const Hands&) = delete;
  Hands& operator=(const Hands&) = delete;
  bool Ok() const { return x_ && motion_ && button_ && key_; }
  Display* X() const { return x_; }

  void MoveTo(int x, int y) { Sent(motion_(x_, -1, x, y, 0)); }
  void Press(unsigned button, bool down) { Sent(button_(x_, button, down ? True : False, 0)); }
  void Click(unsigned button) {
    Press(button, true);
    Press(button, false);
  }
  void Tap(KeySym sym, KeySym modifier = 0) {
    const unsigned mod = modifier != 0 ? XKeysymToKeycode(x_, modifier) : 0;
    const unsigned code = XKeysymToKeycode(x_, sym);
    if (mod) key_(x_, mod, True, 0);
    key_(x_, code, True, 0);
    key_(x_, code, False, 0);
    if (mod) key_(x_, mod, False, 0);
    XFlush(x_);
  }
  void Type(const std::string& digits) {
    for (char c : digits) Tap(XK_0 + (c - '0'));
  }
  // Makes the server send `w` an exposure of an area, as when a window on
  // top of it goes away.
  void ExposeArea(Window w, int x, int y, int width, int height) {
    XClearArea(x_, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), True);
    XFlush(x_);
  }
  // Gives `w` the keyboard focus, as a window manager does.
  void Focus(Window w) {
    XSetInputFocus(x_, w, RevertToParent, CurrentTime);
    XFlush(x_);
  }
  // The top-level window of process `pid` whose name starts with `prefix`
  // (0: none); under the window manager, the window in its frame.
  Window FindTopLevel(pid_t pid, const std::string& prefix) {
    return FindIn(DefaultRootWindow(x_), pid, prefix, 2);
  }
  // The window's corner on the screen.
  std::pair<int, int> Corner(Window w) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(x_, w, DefaultRootWindow(x_), 0, 0, &x, &y, &child);
    return {x, y};
  }
  // Where the top of the screen shows the opaque pixels of `image` (its
  // centre), nullopt when nowhere.
  std::optional<std::pair<int, int>> Locate(cairo_surface_t* image) {
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int screen = DefaultScreen(x_);
    const int width = DisplayWidth(x_, screen), height = std::min(200, DisplayHeight(x_, screen));
    XImage* shot = XGetImage(x_, DefaultRootWindow(x_), 0, 0, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!shot) return std::nullopt;
    std::optional<std::pair<int, int>> found;
    for (int y0 = 0; y0 + h <= height && !found; ++y0)
      for (int x0 = 0; x0 + w <= width && !found; ++x0) {
        bool same = true;
        for (int y = 0; y < h && same; ++y)
          for (int x = 0; x < w && same; ++x) {
            std::uint32_t argb = 0;
            std::memcpy(&argb, data + y * stride + x * 4, 4);
            if ((argb >> 24) == 0xFF) same = (XGetPixel(shot, x0 + x, y0 + y) & 0xFFFFFF) == (argb & 0xFFFFFF);
          }
        if (same) found = std::make_pair(x0 + w / 2, y0 + h / 2);
      }
    XDestroyImage(shot);
    return found;
  }

 private:
  Window FindIn(Window in, pid_t pid, const std::string& prefix, int depth) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(x_, in, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    const Atom pidAtom = XInternAtom(x_, "_NET_WM_PID", False);
    for (unsigned i = 0; i < n && !found; ++i) {
      char* name = nullptr;
      bool named = false;
      if (XFetchName(x_, children[i], &name) && name) {
        named = std::string(name).rfind(prefix, 0) == 0;
        XFree(name);
      }
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* value = nullptr;
      if (named &&
          XGetWindowProperty(x_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                             &after, &value) == Success &&
          value != nullptr) {
        if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid)
          found = children[i];
        XFree(value);
      }
      if (!found && !named && depth > 1) found = FindIn(children[i], pid, prefix, depth - 1);
    }
    if (children) XFree(children);
    return found;
  }
  using Motion = int (*)(Display*, int, int, int, unsigned long);
  using Button = int (*)(Display*, unsigned, Bool, unsigned long);
  using Key = int (*)(Display*, unsigned, Bool, unsigned long);
  void Sent(int) { XFlush(x_); }
  Display* x_;
  Motion motion_ = nullptr;
  Button button_ = nullptr;
  Key key_ = nullptr;
};

// A project of the run's own with the largest chart made FB1, and the
// editor started on it.
class EditorRun {
 public:
  EditorRun() {
    char dir[] = "/tmp/tk_editor_bench_XXXXXX";
    if (!::mkdtemp(dir)) return;
    dir_ = dir;
    if (::mkdir((dir_ + "/rt").c_str(), 0700) != 0) return;
    if (const char* display = std::getenv("DISPLAY")) display_ = display;
    ::setenv("TK_REGISTRY", (dir_ + "/registry.db").c_str(), 1);
    ::setenv("TK_COM_RUNTIME_DIR", (dir_ + "/rt").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    ::setenv("TK_LAYOUT_TIMES", "1", 1);  // each layout's time in the editor's log
    ::unsetenv("TK_RESOURCE_DIR");
    project_ = dir_ + "/plant.tkp";
    problem_ = display_.empty() ? "no display" : Prepare();
  }
  ~EditorRun() {
    Stop();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  EditorRun(const EditorRun&) = delete;
  EditorRun& operator=(const EditorRun&) = delete;

  const std::string& Problem() const { return problem_; }
  const std::string& DisplayName() const { return display_; }
  pid_t Pid() const { return editor_; }
  // The editor's standard output and error.
  std::string LogPath() const { return dir_ + "/editor.txt"; }

  // The editor started as the user starts it, listening and quiet.
  bool Start() {
    Stop();
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("TK_PROJECT", project_.c_str(), 1);
    std::string program = TK_EDITOR_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = dir_ + "/editor.txt";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int spawned = 0;
    {
      const editor_core::Held core;
      spawned = ::posix_spawn(&editor_, program.c_str(), &actions, nullptr, argv, environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      editor_ = 0;
      return false;
    }
    for (int i = 0; i < 3000 && !local_server_probe::LocalServerListening(kEditorDocument); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return local_server_probe::LocalServerListening(kEditorDocument) && WaitQuiet(editor_).has_value();
  }
  void Stop() {
    if (editor_ <= 0) return;
    ::kill(editor_, SIGKILL);
    int status = 0;
    ::waitpid(editor_, &status, 0);
    editor_ = 0;
    for (int i = 0; i < 500 && local_server_probe::LocalServerListening(kEditorDocument); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The host's request to open FB1 in the running editor.
  bool Edit() { return largest_project::Ovrin(project_, {"editor", "edit", "FB1"}, dir_ + "/log.txt") == 0; }

 private:
  std::string Prepare() {
    ::unsetenv("DISPLAY");
    const std::string made = largest_project::Make(
        dir_, project_, {SRCPARSE_SERVER, PELMODEL_SERVER, IFXEDITOR_SERVER, PELCTL_SERVER, PELLEGACY_SERVER});
    if (!made.empty()) return made;
    for (int i = 0; i < 1000 && local_server_probe::LocalServerListening(kEditorDocument); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return {};
  }

  std::string dir_;
  std::string display_;
  std::string project_;
  std::string problem_ = "no temporary folder";
  pid_t editor_ = 0;
};

// The editor with the largest chart open in its block window, shared by
// the rows that work in it.
struct OpenEditor {
  EditorRun run;
  Hands hands{run.DisplayName()};
  Window main = 0;
  int x0 = 0, y0 = 0;  // the main window's corner
  std::string problem;

  OpenEditor() {
    problem = run.Problem();
    if (problem.empty() && !hands.Ok()) problem = "no display or no test extension";
    if (problem.empty() && !g_managed) problem = "no window manager (openbox) on the display";
    if (problem.empty() && !(run.Start() && run.Edit() && WaitQuiet(run.Pid(), kQuietAfterOpen)))
      problem = "the block did not open";
    if (problem.empty()) main = hands.FindTopLevel(run.Pid(), "Z9-TAKRO");
    if (problem.empty() && main == 0) problem = "no main window";
    if (main != 0) {
      std::tie(x0, y0) = hands.Corner(main);
      CpuMsOf([&] { hands.Focus(main); });
    }
  }
  // The editor's processor time for what `act` sets off, until it is quiet
  // again (milliseconds; negative when it does not settle).
  double CpuMsOf(const std::function<void()>& act) {
    const long long before = ProcessCpuNs(run.Pid());
    act();
    if (!WaitQuiet(run.Pid())) return -1;
    return static_cast<double>(ProcessCpuNs(run.Pid()) - before) / 1e6;
  }
  // The zoom typed into the zoom box (percent).
  bool Zoom(int percent) {
    cairo_surface_t* strip =
        cairo_image_surface_create_from_png((std::string(TK_RESOURCE_SOURCE_DIR) + "/toolbar186.png").c_str());
    cairo_surface_t* icon = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 15);
    cairo_t* cr = cairo_create(icon);
    cairo_set_source_surface(cr, strip, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(icon);
    const std::optional<std::pair<int, int>> button = hands.Locate(icon);
    cairo_surface_destroy(icon);
    cairo_surface_destroy(strip);
    if (!button) return false;
    CpuMsOf([&] {
      hands.MoveTo(button->first - kZoomFieldFromButton, button->second);
      for (int i = 0; i < 3; ++i) hands.Click(1);  // a triple click selects the field's text
    });
    CpuMsOf([&] {
      hands.Tap(XK_a, XK_Control_L);
      hands.Tap(XK_BackSpace);
      hands.Type(std::to_string(percent));
      hands.Tap(XK_Return);
    });
    return true;
  }
};

// Made by the first row that needs it; main ends it.
std::unique_ptr<OpenEditor>& SharedEditor() {
  static std::unique_ptr<OpenEditor> editor;
  return editor;
}

OpenEditor& Editor() {
  if (!SharedEditor()) SharedEditor() = std::make_unique<OpenEditor>();
  return *SharedEditor();
}

// The editor's processor time of one round as the round's time; false
// (the row failed) when the editor did not settle.
bool Report(benchmark::State& state, double ms) {
  if (ms < 0) {
    state.SkipWithError("the editor did not settle");
    return false;
  }
  state.SetIterationTime(ms / 1000.0);
  return true;
}

// A part of the screen as the display shows it now (empty when it cannot
// be read).
std::vector<std::uint32_t> Grab(Display* x, int left, int top, int width, int height) {
  XImage* shot = XGetImage(x, DefaultRootWindow(x), left, top, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), AllPlanes, ZPixmap);
  std::vector<std::uint32_t> pixels;
  if (!shot) return pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int c = 0; c < width; ++c) pixels.push_back(static_cast<std::uint32_t>(XGetPixel(shot, c, y) & 0xFFFFFF));
  XDestroyImage(shot);
  return pixels;
}

// Where the open row looks for the drawn chart (from the main window's
// corner): the first step with its action table, the first transition with
// its contact, and the second step.
constexpr int kProbeLeft = 380, kProbeTop = 280, kProbeWidth = 440, kProbeHeight = 280;

// Watches the probe area on a connection of its own until it shows
// `expected`: the time it first did (nullopt: not before `stop`).
std::optional<Clock::time_point> WatchUntilShown(const std::string& display, int left, int top,
                                                 const std::vector<std::uint32_t>& expected,
                                                 const std::atomic<bool>& stop) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return std::nullopt;
  std::optional<Clock::time_point> shown;
  while (!stop) {
    if (Grab(x, left, top, kProbeWidth, kProbeHeight) == expected) {
      shown = Clock::now();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  XCloseDisplay(x);
  return shown;
}

// `ovrin editor edit` in a started, quiet editor: wall time until the chart
// is drawn (the part of its first screen that the probe watches shows what
// it shows once the open has ended); quiet_ms the wall time until the
// editor's last work of the open, cpu_ms its processor time until then. A
// first open outside the time learns what the drawn chart looks like.
void BM_EditRequestUntilDrawn(benchmark::State& state) {
  EditorRun run;
  if (!run.Problem().empty()) {
    state.SkipWithError(run.Problem().c_str());
    return;
  }
  Hands hands{run.DisplayName()};
  if (!hands.Ok()) return state.SkipWithError("no display or no test extension");
  // The probe's corner on the screen, with the editor started.
  auto probeCorner = [&]() -> std::optional<std::pair<int, int>> {
    const Window main = hands.FindTopLevel(run.Pid(), "Z9-TAKRO");
    if (main == 0) return std::nullopt;
    const auto [x, y] = hands.Corner(main);
    return std::make_pair(x + kProbeLeft, y + kProbeTop);
  };
  std::vector<std::uint32_t> drawn;
  {
    const auto corner = run.Start() ? probeCorner() : std::nullopt;
    if (!corner || !run.Edit() || !WaitQuiet(run.Pid(), kQuietAfterOpen))
      return state.SkipWithError("the block did not open");
    drawn = Grab(hands.X(), corner->first, corner->second, kProbeWidth, kProbeHeight);
    if (drawn.empty()) return state.SkipWithError("the screen cannot be read");
  }
  double cpu = 0, quiet = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool started = run.Start();
    const auto corner = started ? probeCorner() : std::nullopt;
    state.ResumeTiming();
    if (!corner) {
      state.SkipWithError("the editor did not start");
      return;
    }
    std::atomic<bool> stop = false;
    std::optional<Clock::time_point> shown;
    std::thread watch([&] { shown = WatchUntilShown(run.DisplayName(), corner->first, corner->second, drawn, stop); });
    const long long before = ProcessCpuNs(run.Pid());
    const auto start = Clock::now();
    const bool edited = run.Edit();
    const std::optional<Clock::time_point> done = WaitQuiet(run.Pid(), kQuietAfterOpen);
    stop = true;  // the open has ended: drawn by now or never
    watch.join();
    if (!edited || !done) {
      state.SkipWithError("the block did not open");
      return;
    }
    if (!shown) {
      state.SkipWithError("the chart did not show as it did before");
      return;
    }
    cpu += static_cast<double>(ProcessCpuNs(run.Pid()) - before) / 1e6;
    quiet += std::chrono::duration<double, std::milli>(*done - start).count();
    state.SetIterationTime(std::chrono::duration<double>(*shown - start).count());
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.counters["quiet_ms"] = benchmark::Counter(quiet, benchmark::Counter::kAvgIterations);
}

// The editor with the block open and nothing to do: its processor time
// over two seconds, as a share of one core (cpu_percent).
void BM_EditorIdle(benchmark::State& state) {
  OpenEditor& editor = Editor();
  if (!editor.problem.empty()) return state.SkipWithError(editor.problem.c_str());
  double share = 0;
  for (auto _ : state) {
    const long long before = ProcessCpuNs(editor.run.Pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double used = static_cast<double>(ProcessCpuNs(editor.run.Pid()) - before) / 1e9;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    share += 100.0 * used / wall;
    state.SetIterationTime(used);
  }
  state.counters["cpu_percent"] = benchmark::Counter(share, benchmark::Counter::kAvgIterations);
}

// The chart view's area exposed (a window over it went away) at a zoom
// (percent): the editor's processor time until it has drawn it all again.
void BM_FullRepaint(benchmark::State& state) {
  OpenEditor& editor = Editor();
  if (!editor.problem.empty()) return state.SkipWithError(editor.problem.c_str());
  if (!editor.Zoom(static_cast<int>(state.range(0)))) return state.SkipWithError("no zoom box");
  for (auto _ : state)
    if (!Report(state, editor.CpuMsOf([&] {
          editor.hands.ExposeArea(editor.main, kViewLeft, kViewTop, kViewWidth, kViewHeight);
        })))
      break;
  editor.Zoom(100);
}

// One notch of the wheel over the chart (down and up in turn).
void BM_WheelNotch(benchmark::State& state) {
  OpenEditor& editor = Editor();
  if (!editor.problem.empty()) return state.SkipWithError(editor.problem.c_str());
  editor.CpuMsOf([&] { editor.hands.MoveTo(editor.x0 + kOverChartX, editor.y0 + kOverChartY); });
  unsigned button = 5;
  for (auto _ : state) {
    if (!Report(state, editor.CpuMsOf([&] { editor.hands.Click(button); }))) break;
    button = button == 5 ? 4 : 5;
  }
}

// The processor times of the chart layouts the editor wrote to its log
// (milliseconds) since `offset`, which moves past them.
std::vector<double> LayoutTimesSince(const std::string& log, std::streamoff& offset) {
  std::ifstream in(log);
  in.seekg(offset);
  std::vector<double> times;
  std::string line;
  while (std::getline(in, line)) {
    double ms = 0;
    if (std::sscanf(line.c_str(), "tkeditor: layout %lf ms", &ms) == 1) times.push_back(ms);
  }
  in.clear();
  in.seekg(0, std::ios::end);
  offset = in.tellg();
  return times;
}

// The second step selected and deleted by the Delete key, then the delete
// undone (Ctrl+Z): the time is the delete's; undo_ms the undo's. The chart
// view's layout alone: layout_ms (the processor time of one layout, from
// the editor's log) and layouts (the layouts of one Delete or undo).
void BM_DeleteStepAndUndo(benchmark::State& state) {
  OpenEditor& editor = Editor();
  if (!editor.problem.empty()) return state.SkipWithError(editor.problem.c_str());
  double undo = 0;
  std::vector<double> layouts;
  std::streamoff logged = 0;
  LayoutTimesSince(editor.run.LogPath(), logged);
  int edits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    editor.CpuMsOf([&] {
      editor.hands.MoveTo(editor.x0 + kStepTwoX, editor.y0 + kStepTwoY);
      editor.hands.Click(1);
    });
    state.ResumeTiming();
    if (!Report(state, editor.CpuMsOf([&] { editor.hands.Tap(XK_Delete); }))) break;
    const double undone = editor.CpuMsOf([&] { editor.hands.Tap(XK_z, XK_Control_L); });
    if (undone < 0) return state.SkipWithError("the undo did not settle");
    undo += undone;
    state.PauseTiming();
    const std::vector<double> times = LayoutTimesSince(editor.run.LogPath(), logged);
    layouts.insert(layouts.end(), times.begin(), times.end());
    edits += 2;
    state.ResumeTiming();
  }
  // A click beside the step deletes nothing and lays nothing out.
  if (edits > 0 && layouts.empty()) return state.SkipWithError("the click did not select the second step");
  state.counters["undo_ms"] = benchmark::Counter(undo, benchmark::Counter::kAvgIterations);
  double sum = 0;
  for (double ms : layouts) sum += ms;
  if (!layouts.empty()) state.counters["layout_ms"] = sum / static_cast<double>(layouts.size());
  if (edits > 0) state.counters["layouts"] = static_cast<double>(layouts.size()) / edits;
}

// The left button pressed in empty space of the chart and the pointer
// moved by a few pixels: the rubber band starts. The band is released
// again outside the time.
void BM_RubberBandStart(benchmark::State& state) {
  OpenEditor& editor = Editor();
  if (!editor.problem.empty()) return state.SkipWithError(editor.problem.c_str());
  const int x = editor.x0 + kEmptyX, y = editor.y0 + kEmptyY;
  for (auto _ : state) {
    state.PauseTiming();
    editor.CpuMsOf([&] { editor.hands.MoveTo(x, y); });
    state.ResumeTiming();
    const bool settled = Report(state, editor.CpuMsOf([&] {
      editor.hands.Press(1, true);
      editor.hands.MoveTo(x + 12, y + 12);
    }));
    if (!settled) break;
    state.PauseTiming();
    editor.CpuMsOf([&] {
      editor.hands.MoveTo(x + 24, y + 24);
      editor.hands.Press(1, false);
    });
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_EditRequestUntilDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EditorIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DeleteStepAndUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RubberBandStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WheelNotch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
// Last: the zoom box takes the focus and the view's scroll position moves.
BENCHMARK(BM_FullRepaint)->Arg(100)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  // The editor runs as on a desktop, under a window manager.
  std::optional<window_manager::WindowManager> manager;
  if (const char* display = std::getenv("DISPLAY")) manager.emplace(display);
  g_managed = manager && manager->running();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SharedEditor().reset();  // the editor ends, its folder goes
  return 0;
}