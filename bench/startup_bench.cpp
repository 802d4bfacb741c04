// Starting the editor until its main window is on the screen: each round
// starts the editor program and waits until the X server maps its main
// window (the first top-level window of at least 200 x 200 pixels), then
// ends it. The time is the wall time from the start to the map; the counter
// cpu_ms is the processor time the editor used until then (user and system,
// in clock ticks of 10 ms). Settings come from a registry store of the run's
// own. Needs a display (DISPLAY), as the windowed tests have one.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/editor_core.h"

extern char** environ;

namespace {

// The processor time a process used so far, in milliseconds (user and
// system; -1 when it cannot be read).
double ProcessCpuMs(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Waits until a top-level window of at least 200 x 200 is mapped; false
// after the time-out or when the process ended.
bool WaitForMainWindow(Display* x, pid_t pid, std::chrono::steady_clock::time_point deadline) {
  const int fd = ConnectionNumber(x);
  for (;;) {
    while (XPending(x) > 0) {
      XEvent event;
      XNextEvent(x, &event);
      if (event.type != MapNotify || event.xmap.event != DefaultRootWindow(x)) continue;
      XWindowAttributes attributes;
      if (XGetWindowAttributes(x, event.xmap.window, &attributes) && attributes.width >= 200 &&
          attributes.height >= 200)
        return true;
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval wait{0, static_cast<suseconds_t>(std::min<long long>(left.count(), 20000))};
    ::select(fd + 1, &readable, nullptr, nullptr, &wait);
  }
}

class EditorRun {
 public:
  EditorRun() {
    char dir[] = "/tmp/tk_startup_XXXXXX";
    if (::mkdtemp(dir)) dir_ = dir;
  }
  ~EditorRun() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  EditorRun(const EditorRun&) = delete;
  EditorRun& operator=(const EditorRun&) = delete;
  bool IsReady() const { return !dir_.empty(); }

  // Starts the editor; 0 when it could not be started.
  pid_t Start() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("TK_REGISTRY=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0)
        env.push_back(entry);
    }
    env.push_back("TK_REGISTRY=" + dir_ + "/registry.db");
    env.push_back("XDG_CONFIG_HOME=" + dir_);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = TK_EDITOR_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    const editor_core::Held core;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return 0;
    return pid;
  }

  static void Stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }

 private:
  std::string dir_;
};

void BM_EditorStartToVisibleMainWindow(benchmark::State& state) {
  Display* x = XOpenDisplay(nullptr);
  if (!x) {
    state.SkipWithError("no display");
    return;
  }
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  EditorRun run;
  if (!run.IsReady()) {
    state.SkipWithError("no temporary folder");
    XCloseDisplay(x);
    return;
  }
  // A first start makes the settings, as a user's first start does.
  bool ok = true;
  {
    const pid_t pid = run.Start();
    ok = pid != 0 && WaitForMainWindow(x, pid, std::chrono::steady_clock::now() + std::chrono::seconds(60));
    if (pid) EditorRun::Stop(pid);
  }
  double cpu = 0;
  for (auto _ : state) {
    if (!ok) break;
    XSync(x, True);  // nothing of an earlier round
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = run.Start();
    ok = pid != 0 && WaitForMainWindow(x, pid, start + std::chrono::seconds(60));
    const auto shown = std::chrono::steady_clock::now();
    if (ok) cpu += ProcessCpuMs(pid);
    if (pid) EditorRun::Stop(pid);
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
  }
  if (!ok) state.SkipWithError("the editor showed no main window");
  if (state.iterations() > 0) state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
  XCloseDisplay(x);
}

}  // namespace

BENCHMARK(BM_EditorStartToVisibleMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond);
