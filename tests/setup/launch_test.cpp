/*
 * Runs small shell scripts and system programs through LaunchProcess and checks the returned code
 * together with the log entries the run leaves. Shell() builds the request for a script, MemoryLog
 * stands in for a log file and keeps entries as "level:text", and OutputOf() puts the program's
 * output together again from the level-11 entries. Several tests change the environment of the
 * test process or make a folder under /tmp, and undo this at their end, because the tests share
 * one process.
 */
#include "setup/launch.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "tests/setup/setup_fixture.h"

namespace tk::setup::test {
namespace {

// A log that keeps its entries.
class MemoryLog : public CLogFile {
 public:
  // Program output arrives at level 11, so the ceiling is set to that level.
  explicit MemoryLog(bool keep_output = true) : keep_output_(keep_output) { ceiling_ = 11; }
  std::vector<std::string> lines;

 protected:
  int WriteV(int level, const char* format, va_list args) override {
    // Dropped before formatting, so that the endless output of `yes` in the time limit test does
    // not fill the memory, and the last entry kept is the level-1 one that test looks for.
    if (level == 11 && !keep_output_) return 0;
    if (auto text = FormatText(format, args)) lines.push_back(std::to_string(level) + ":" + *text);
    return 0;
  }

 private:
  bool keep_output_;
};

LaunchRequest Shell(const std::string& script) {
  LaunchRequest r;
  r.program = "/bin/sh";
  r.arguments = {"-c", script};
  return r;
}

TEST(LaunchTest, ResultsOfTheProgramAndOfItsStart) {
  struct Case {
    const char* name;
    LaunchRequest request;
    int result;
  };
  LaunchRequest missing;
  missing.program = "/no/such/program";
  LaunchRequest relative;
  relative.program = "sh";  // never looked up in PATH
  // In the signal case `$$` is the shell's own process id: the shell ends by signal 9 and leaves
  // no exit code that could be returned.
  const Case cases[] = {
      {"exit code", Shell("exit 7"), 7},
      {"missing", missing, ERROR_FILE_NOT_FOUND},
      {"relative", relative, ERROR_INVALID_PARAMETER},
      {"signal", Shell("kill -9 $$"), kLaunchAborted},
  };
  for (const Case& c : cases) {
    MemoryLog log;
    EXPECT_EQ(LaunchProcess(c.request, log), c.result) << c.name;
  }
}

TEST(LaunchTest, OutputIsLoggedInChunksWhileTheProgramRuns) {
  MemoryLog log;
  // 250 bytes: chunks of 100, 100 and 50.
  EXPECT_EQ(LaunchProcess(Shell("printf '%0250d' 0; echo err >&2"), log), 0);
  std::string out;
  std::size_t chunks = 0;
  for (const std::string& l : log.lines) {
    const std::string prefix = "11:CreateProcess, StdOut: ";
    if (l.compare(0, prefix.size(), prefix) != 0) continue;
    EXPECT_LE(l.size() - prefix.size(), 100u);
    out += l.substr(prefix.size());
    ++chunks;
  }
  // printf pads the number 0 to 250 digits. The text sent to the error stream comes under the same
  // StdOut prefix, after the zeros.
  EXPECT_EQ(out, std::string(250, '0') + "err\n");
  // A lower bound, since the split depends on how the reads fall: "err\n" can share the third
  // chunk (50 + 4 bytes) or get a fourth of its own.
  EXPECT_GE(chunks, 3u);
}

TEST(LaunchTest, ProgramWithTenMegabytesOfOutputFinishes) {
  CLogFile log;  // no file: entries are only counted
  // This is far more than a pipe holds, so the shell reaches `exit 3` only if the output is read
  // while the program runs.
  LaunchRequest r = Shell("head -c 10485760 /dev/zero | tr '\\0' x; exit 3");
  // Turns a hang into a failed comparison: the result would then be kLaunchTimedOut and not 3.
  r.limit = std::chrono::seconds(60);
  EXPECT_EQ(LaunchProcess(r, log), 3);
}

TEST(LaunchTest, ProgramBeyondItsLimitIsStopped) {
  // A quiet program, and one whose output never ends.
  for (const char* script : {"echo started; sleep 30", "yes"}) {
    MemoryLog log(false);
    LaunchRequest r = Shell(script);
    r.limit = std::chrono::milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LaunchProcess(r, log), kLaunchTimedOut) << script;
    // Left alone, the first script would take 30 seconds and the second would never end. Ten
    // seconds leaves a slow machine plenty of room above the limit of 300 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << script;
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back().substr(0, 2), "1:") << script;
  }
}

TEST(LaunchTest, SearchPathIsTheOnlyEnvironmentAndTheWorkingFolderIsSet) {
  MemoryLog log;
  // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char dir[] = "/tmp/tklaunch-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  LaunchRequest r = Shell("/usr/bin/env; /bin/pwd");
  r.search_path = std::vector<std::filesystem::path>{"/a/bin", "/b/bin"};
  r.working_folder = dir;
  setenv("TK_LAUNCH_SECRET", "parent only", 1);
  EXPECT_EQ(LaunchProcess(r, log), 0);
  unsetenv("TK_LAUNCH_SECRET");
  std::string out;
  for (const std::string& l : log.lines)
    if (l.rfind("11:CreateProcess, StdOut: ", 0) == 0) out += l.substr(26);
  EXPECT_NE(out.find("PATH=/a/bin:/b/bin\n"), std::string::npos) << out;
  EXPECT_NE(out.find("PWD=" + std::string(dir) + "\n"), std::string::npos) << out;
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(),
                      "11:CreateProcess, Environment begin: PWD=" + std::string(dir)),
            log.lines.end());
  EXPECT_EQ(out.find("TK_LAUNCH_SECRET"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string(dir) + "\n"), std::string::npos) << out;
  rmdir(dir);
}

// Joins the output entries in log order; 26 is the length of the prefix that is cut off. Tests
// compare the joined text because one line of output may be split over two entries.
std::string OutputOf(const MemoryLog& log) {
  std::string out;
  for (const std::string& l : log.lines)
    if (l.rfind("11:CreateProcess, StdOut: ", 0) == 0) out += l.substr(26);
  return out;
}

TEST(LaunchTest, HiddenProgramGetsNoDisplay) {
  setenv("DISPLAY", ":77", 1);
  setenv("WAYLAND_DISPLAY", "wayland-7", 1);
  for (const bool hidden : {false, true}) {
    MemoryLog log;
    // The brackets keep an empty variable visible: a hidden run prints "[][]" and then the home
    // folder, which is passed on in both cases.
    LaunchRequest r = Shell("echo \"[$DISPLAY][$WAYLAND_DISPLAY][$HOME]\"");
    r.hidden = hidden;
    EXPECT_EQ(LaunchProcess(r, log), 0);
    // A std::string must not be built from a null pointer, which getenv returns for an unset
    // variable.
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    EXPECT_EQ(OutputOf(log), hidden ? "[][][" + home + "]\n" : "[:77][wayland-7][" + home + "]\n") << hidden;
  }
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
}

TEST(LaunchTest, ProgramNotWaitedForRunsOnItsOwn) {
  char dir[] = "/tmp/tklaunch-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::filesystem::path marker = std::filesystem::path(dir) / "done";
  MemoryLog log;
  // The second of sleep leaves time to see that the launch has returned (within 900 ms) and that
  // the marker is not there yet. The `echo` comes before `pwd`, so the marker also proves that
  // output without a reader does not end the script.
  LaunchRequest r = Shell("sleep 1; echo lost; pwd > done");
  r.wait = false;
  r.working_folder = dir;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(LaunchProcess(r, log), kLaunchStillActive);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_FALSE(std::filesystem::exists(marker));
  // The program goes on after the launch returned, in its working folder.
  std::string folder;
  // Waits up to 200 times 50 ms, 10 seconds in all. The loop looks for a line and not for the
  // file, because the shell creates `done` before pwd has filled it.
  for (int i = 0; i < 200 && folder.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(marker);
    std::getline(in, folder);
  }
  EXPECT_EQ(folder, dir);
  EXPECT_EQ(OutputOf(log), "");  // its output reaches nothing

  LaunchRequest missing;
  missing.program = "/no/such/program";
  missing.wait = false;
  EXPECT_EQ(LaunchProcess(missing, log), ERROR_FILE_NOT_FOUND);
  std::filesystem::remove_all(dir);
}

TEST(LaunchTest, ElevatedStartRunsWithTheInstallersRightsAndReportsItsFailure) {
  char dir[] = "/tmp/tklaunch-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string not_executable = std::string(dir) + "/tool";
  std::ofstream(not_executable) << "#!/bin/sh\nexit 0\n";
  chmod(not_executable.c_str(), 0644);
  struct Case {
    std::string program;
    int result;
    const char* failure;  // the level-1 description, or null
  };
  // An elevated start that fails gives kLaunchElevatedFailed whatever the cause, and the cause is
  // found in the log. The tool file exists but has mode 0644, so it cannot be executed.
  const Case cases[] = {
      {"/bin/true", 0, nullptr},
      {"/bin/false", 1, nullptr},  // its own exit code
      {"/no/such/program", kLaunchElevatedFailed, "description The system cannot find the file specified."},
      {not_executable, kLaunchElevatedFailed, "description Access is denied."},
  };
  for (const Case& c : cases) {
    MemoryLog log;
    LaunchRequest r;
    r.program = c.program;
    r.arguments = {"/S"};
    r.elevated = true;
    EXPECT_EQ(LaunchProcess(r, log), c.result) << c.program;
    const auto has = [&](const std::string& text) {
      for (const std::string& l : log.lines)
        if (l.find(text) != std::string::npos) return true;
      return false;
    };
    EXPECT_TRUE(has("8:Start " + c.program + " with param /S, working dir ")) << c.program;
    EXPECT_TRUE(has("8:No elevation is asked")) << c.program;
    EXPECT_TRUE(has("8:End LaunchAppGetExitCodeS")) << c.program;
    if (c.failure) {
      EXPECT_TRUE(has(c.failure)) << c.program;
    }
    // The level-1 entry belongs to failed starts: /bin/false ends with 1 but did start, so it must
    // not have one.
    EXPECT_EQ(has("1:Start of "), c.failure != nullptr) << c.program;
  }
  MemoryLog log;
  LaunchRequest detached;
  detached.program = "/no/such/program";
  detached.elevated = true;
  detached.wait = false;
  EXPECT_EQ(LaunchProcess(detached, log), kLaunchElevatedFailed);
  // 0x407 and 0x409 are the Windows language ids of German and US English. A code without a text,
  // such as 4242, comes back as its number.
  EXPECT_EQ(FormatSystemMessage(ERROR_FILE_NOT_FOUND, 0x407),
            "Das System kann die angegebene Datei nicht finden.");
  EXPECT_EQ(FormatSystemMessage(ERROR_ACCESS_DENIED, 0x409), "Access is denied.");
  EXPECT_EQ(FormatSystemMessage(4242, 0x409), "4242");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tk::setup::test
