// Runs the built programs tkeditor and ovrin (beside the test program) in a
// temporary folder with its own registry store, socket folder and project.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/local_server.h"
#include "tests/support/local_server_probe.h"

extern char** environ;

namespace app_main_fixture {

struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// How often `part` occurs in `text` (a message in a program's log).
inline size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); !part.empty() && at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

inline std::string Beside(const char* program) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / program).string();
}

struct Child {
  pid_t pid = -1;
  std::string out;
  std::string err;
};

inline Child Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& stem) {
  Child c;
  c.out = stem + ".out";
  c.err = stem + ".err";
  std::vector<std::string> copy = args;
  std::string path = program;
  std::vector<char*> argv{path.data()};
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, c.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (posix_spawn(&c.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return c;
}

// The names of the windows shown on the test's display, one per line
// (shown_windows.cpp).
std::string ShownWindowNames();

// A started program that does not end when it should: what it shows and
// where its threads wait (when a debugger is there) go to the test's
// output, then it is killed.
inline void ReportAndKillHungChild(pid_t pid) {
  std::fprintf(stderr, "--- program %d did not end; windows shown:\n%s", static_cast<int>(pid),
               ShownWindowNames().c_str());
  if (::access("/usr/bin/gdb", X_OK) == 0) {
    const std::string target = std::to_string(pid);
    const char* argv[] = {"/usr/bin/gdb", "-p", target.c_str(), "-batch", "-ex", "thread apply all bt 25", nullptr};
    pid_t gdb = -1;
    if (posix_spawn(&gdb, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) == 0) {
      int ignored = 0;
      waitpid(gdb, &ignored, 0);
    }
  }
  ::kill(pid, SIGKILL);
}

// Waits for a started program to end. One that has not ended after three
// minutes hangs (the slowest ending, under the sanitizers on a loaded
// machine, takes seconds): reported, killed, and the case fails.
inline Result Collect(const Child& c) {
  Result r;
  int status = 0;
  if (c.pid > 0) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, c.pid, 0));
    if (fd >= 0) {
      pollfd ended{fd, POLLIN, 0};
      if (::poll(&ended, 1, 180000) == 0) {
        ADD_FAILURE() << "the program " << c.pid << " did not end";
        ReportAndKillHungChild(c.pid);
      }
      ::close(fd);
    }
    if (waitpid(c.pid, &status, 0) == c.pid)
      r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  r.out = ReadFile(c.out);
  r.err = ReadFile(c.err);
  return r;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

constexpr GUID kEditorDocument = tk::com::MakeGuid("{193697AB-66D0-41CB-B825-557753267749}");

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "app_main_test_XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    project_ = dir_ + "/plant.tkp";
    ASSERT_EQ(0, ::mkdir((dir_ + "/rt").c_str(), 0700));
    ::setenv("TK_REGISTRY", (dir_ + "/registry.db").c_str(), 1);
    ::setenv("TK_COM_RUNTIME_DIR", (dir_ + "/rt").c_str(), 1);
    // The user's data folder (the host's folder that ovrin records) is the case's.
    ::setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    // The toolkit's settings are the case's: a caret that does not blink
    // shows the same in every picture of an open editor; a double click's
    // second press may come a second after the first (the window manager
    // holds each press until it has looked at it, and a loaded machine
    // makes it slow: the toolkit's lists count the time as it passes).
    std::filesystem::create_directories(dir_ + "/config/gtk-3.0");
    {
      std::ofstream ini(dir_ + "/config/gtk-3.0/settings.ini");
      ini << "[Settings]\ngtk-cursor-blink=false\ngtk-double-click-time=1000\n";
    }
    ::setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    ::unsetenv("TK_PROJECT");
    ::unsetenv("TK_RESOURCE_DIR");
    // The programs started tell the test when they have handled its input.
    ::setenv("TK_INPUT_SYNC", "1", 1);
    if (const char* display = std::getenv("DISPLAY")) display_ = display;
    ::unsetenv("DISPLAY");  // cases that want the display give it back
  }
  void TearDown() override {
    // The editor ends when its last client has gone; wait for it before
    // its folder goes. One that a failed case left running (a dialog still
    // open) is ended, so that it answers no request of the next case.
    const bool gone = WaitUntilEditorGone();
    EXPECT_TRUE(gone);
    if (!gone) EndProgramsOfThisCase();
    if (!display_.empty()) ::setenv("DISPLAY", display_.c_str(), 1);
    ::unsetenv("TK_REGISTRY");
    ::unsetenv("TK_COM_RUNTIME_DIR");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("TK_PROJECT");
    std::error_code ec;
    // What the programs of a failed case wrote goes to the test's log.
    if (HasFailure()) {
      for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
        if (entry.path().extension() != ".err") continue;
        std::string text = ReadFile(entry.path().string());
        if (text.size() > 4000) text = "..." + text.substr(text.size() - 4000);
        if (!text.empty()) std::fprintf(stderr, "--- %s\n%s\n", entry.path().filename().c_str(), text.c_str());
      }
    }
    std::filesystem::remove_all(dir_, ec);
  }

  Result Editor(const std::vector<std::string>& args, const std::string& stem = "tkeditor",
                const std::string& program = Beside("tkeditor")) {
    return Collect(Spawn(program, args, dir_ + "/" + stem));
  }
  // A call of ovrin. An editor that the call started for the host (none
  // listened before) ends once the call has gone, and writes its settings as
  // it ends: waited for, so that the case's next step meets neither it nor
  // what it writes.
  Result Ovrin(std::vector<std::string> args, const std::string& stem = "ovrin") {
    const bool startsEditor = !args.empty() && args.front() == "editor" && !EditorListening();
    args.insert(args.begin(), {"--project", project_});
    Result r = Collect(Spawn(Beside("ovrin"), args, dir_ + "/" + stem));
    if (startsEditor) WaitUntilEditorsOfThisCaseEnded();
    return r;
  }
  Child StartOvrin(std::vector<std::string> args, const std::string& stem) {
    args.insert(args.begin(), {"--project", project_});
    return Spawn(Beside("ovrin"), args, dir_ + "/" + stem);
  }
  // Registered editor, a project with FB5, DB7 and a source.
  void MakeProject() {
    ASSERT_EQ(0, Editor({"-RegServer"}).code);
    ASSERT_EQ(0, Ovrin({"create-project", "Plant"}).code);
    ASSERT_EQ(0, Ovrin({"create", "fb", "5"}).code);
    ASSERT_EQ(0, Ovrin({"create", "db", "7"}).code);
    ASSERT_EQ(0, Ovrin({"create", "source", "Main"}).code);
  }
  // A registered editor and a project whose source "Linear" holds the linear
  // reference chart, made FB1 by its header; `change` edits the text first.
  void ImportLinear(const std::function<void(std::string&)>& change = {}) {
    ASSERT_EQ(0, Editor({"-RegServer"}).code);
    Result r = Ovrin({"register", SRCPARSE_SERVER, PELMODEL_SERVER, IFXEDITOR_SERVER});
    ASSERT_EQ(0, r.code) << r.err;
    ASSERT_EQ(0, Ovrin({"create-project", "Plant"}).code);
    ASSERT_EQ(0, Ovrin({"create", "source", "Linear"}).code);
    std::ifstream stored(std::string(TK_REFERENCE_CHART_DIR) + "/linear.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    ASSERT_EQ(0u, text.rfind("FUNCTION_BLOCK \"Linear\"", 0));
    text.replace(0, std::string("FUNCTION_BLOCK \"Linear\"").size(), "FUNCTION_BLOCK FB1");
    if (change) change(text);
    const std::string source = dir_ + "/linear.awl";
    std::ofstream(source, std::ios::binary) << text;
    ASSERT_EQ(0, Ovrin({"import", "Linear", source}).code);
  }
  // "0x... n 0x... n 0x... n" of an object, as ovrin shows it.
  std::string Identity(const std::string& object) {
    Result r = Ovrin({"--tsv", "show", object});
    for (const std::string& line : Lines(r.out))
      if (line.rfind("identity\t", 0) == 0) return line.substr(9);
    ADD_FAILURE() << "no identity of " << object << ": " << r.err;
    return {};
  }
  bool EditorListening() { return local_server_probe::LocalServerListening(kEditorDocument); }
  // Ends every process started with this case's folders in its environment
  // (an editor, a controller).
  void EndProgramsOfThisCase() {
    for (const pid_t pid : ProgramsOfThisCase()) ::kill(pid, SIGKILL);
  }
  // The processes with this case's folders in their environment (`program`:
  // only those running that program).
  std::vector<pid_t> ProgramsOfThisCase(const std::string& program = {}) const {
    const std::string mark = "=" + dir_ + "/";
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = static_cast<pid_t>(std::stol(name));
      if (pid == ::getpid()) continue;
      if (!program.empty() && std::filesystem::read_symlink(entry.path() / "exe", ec).filename() != program) continue;
      std::ifstream environ(entry.path() / "environ", std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
      if (text.find(mark) != std::string::npos) found.push_back(pid);
    }
    return found;
  }
  // Waits until no editor of this case runs (one started for a host request
  // ends by itself); one that has not ended after two minutes hangs.
  void WaitUntilEditorsOfThisCaseEnded() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (std::vector<pid_t> editors = ProgramsOfThisCase("tkeditor"); !editors.empty();
         editors = ProgramsOfThisCase("tkeditor")) {
      for (const pid_t pid : editors) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
          ADD_FAILURE() << "an editor started for the host did not end";
          for (const pid_t hung : editors) ReportAndKillHungChild(hung);
          return;
        }
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (fd < 0) continue;  // gone already
        pollfd ended{fd, POLLIN, 0};
        ::poll(&ended, 1, static_cast<int>(left.count()));
        ::close(fd);
      }
    }
  }
  bool WaitUntilEditorGone() {
    for (int i = 0; i < 1000; ++i) {
      if (!EditorListening()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string dir_;
  std::string project_;
  std::string display_;
};

}  // namespace app_main_fixture
