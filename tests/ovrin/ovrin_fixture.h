// A temporary folder with a project file path, and the command-line front
// run in process (`Run`) or as the built program (`Spawn`, `RunProgram`).
#pragma once

#include <fcntl.h>
#include <gmock/gmock.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/objbase/objbase.h"
#include "host/ovrin/ovrin.h"

extern char** environ;

namespace ovrin_test {

struct Result {
  int code;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The built program next to the test executable.
inline std::string ProgramPath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ovrin").string();
}

// A started program; its output goes to files in the test folder.
struct Child {
  pid_t pid = -1;
  std::string out;
  std::string err;
};

// Starts `ovrin args` with standard output and error in `<stem>.out/.err`.
inline Child Spawn(const std::vector<std::string>& args, const std::string& stem) {
  Child c;
  c.out = stem + ".out";
  c.err = stem + ".err";
  std::string program = ProgramPath();
  std::vector<char*> argv{program.data()};
  std::vector<std::string> copy = args;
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

// Waits for the program; the exit code, or 128 + the signal that ended it.
inline int Wait(const Child& c) {
  int status = 0;
  if (waitpid(c.pid, &status, 0) != c.pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline Result Collect(const Child& c) {
  int code = Wait(c);
  return {code, ReadFile(c.out), ReadFile(c.err)};
}

class OvrinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovrin_test_XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    project_ = dir_ + "/plant.tkp";
    unsetenv("TK_PROJECT");
  }
  void TearDown() override {
    EXPECT_EQ("", tk::objbase::OpenHandles());  // the commands close what they open
    std::filesystem::remove_all(dir_);
  }

  Result Run(std::vector<std::string> args, bool withProject = true, bool terminal = false) {
    if (withProject) args.insert(args.begin(), {"--project", project_});
    std::ostringstream out, err;
    int code = tk::ovrin::Run(args, out, err, terminal);
    return {code, out.str(), err.str()};
  }
  // The built program on the test's project file.
  Result RunProgram(std::vector<std::string> args, const std::string& stem = "run") {
    args.insert(args.begin(), {"--project", project_});
    return Collect(Spawn(args, dir_ + "/" + stem));
  }
  void Make() {
    ASSERT_EQ(0, Run({"create-project", "Plant"}).code);
    ASSERT_EQ(0, Run({"create", "fb", "5"}).code);
    ASSERT_EQ(0, Run({"create", "db", "7"}).code);
    ASSERT_EQ(0, Run({"create", "source", "Main"}).code);
  }
  std::string dir_;
  std::string project_;
};

}  // namespace ovrin_test
