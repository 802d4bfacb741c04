#include "setup/launch.h"

#include <sys/stat.h>

#include "tests/setup/setup_fixture.h"

namespace tk::setup::test {
namespace {

// A log that keeps its entries.
class MemoryLog : public CLogFile {
 public:
  explicit MemoryLog(bool keep_output = true) : keep_output_(keep_output) { ceiling_ = 11; }
  std::vector<std::string> lines;

 protected:
  int WriteV(int level, const char* format, va_list args) override {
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
  EXPECT_EQ(out, std::string(250, '0') + "err\n");
  EXPECT_GE(chunks, 3u);
}

TEST(LaunchTest, ProgramWithTenMegabytesOfOutputFinishes) {
  CLogFile log;  // no file: entries are only counted
  LaunchRequest r = Shell("head -c 10485760 /dev/zero | tr '\\0' x; exit 3");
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
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << script;
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back().substr(0, 2), "1:") << script;
  }
}

TEST(LaunchTest, SearchPathIsTheOnlyEnvironmentAndTheWorkingFolderIsSet) {
  MemoryLog log;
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
  EXPECT_EQ(out.find("TK_LAUNCH_SECRET"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string(dir) + "\n"), std::string::npos) << out;
  rmdir(dir);
}

}  // namespace
}  // namespace tk::setup::test
