/*
 * Checks how the setup logs filter, format and count entries, and where the log file goes when no
 * path is set. The session tests set properties, open a CRuntimeLogFile with StartLog, write to it
 * and compare the file and the properties afterwards. Where the log sits in a block of its own,
 * the end of the block closes it, and the kComp variant adds its counts to the KYB_ properties at
 * that moment. The last test has two child processes write to one file through CLogFile.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "setup/log_file.h"
#include "tests/setup/setup_fixture.h"

namespace tk::setup::test {
namespace {

using LogTest = SetupTest;

// The levels whose entries reached the log file ("level N" entries).
std::set<int> LevelsIn(const std::string& text) {
  std::set<int> levels;
  for (const std::string& line : LinesOf(text)) {
    // The word is looked for anywhere in the line, because prefixes such as "** ERROR: " stand
    // before it. 6 is the length of "level ", and stoi reads both digits of 10 and 11.
    auto at = line.find("level ");
    if (at != std::string::npos) levels.insert(std::stoi(line.substr(at + 6)));
  }
  return levels;
}

TEST_F(LogTest, CeilingsDecideWhichLevelsReachTheFileInBothVariants) {
  // LOGGINGMAX "1" opens the levels up to 11, but "yes" does not, so there the level 3 applies and
  // still lets 0 to 6 through. A level that is no number gives 6 as well, while an empty one gives
  // 9.
  struct Case {
    const char* max;
    const char* level;
    int highest;  // the highest level written; 0 to 6 always are
  } cases[] = {{"", "", 9}, {"1", "", 11}, {"yes", "3", 6}, {"", "abc", 6}, {"", "10", 10}};
  for (LogVariant variant : {LogVariant::kComp, LogVariant::kCust}) {
    for (const Case& c : cases) {
      std::error_code ec;
      // No level from the previous case may be found in this one's file. The error code keeps a
      // failed removal from throwing.
      fs::remove(Host("C:\\Logs\\setup.log"), ec);
      session_->SetProperty("LOGGINGMAX", c.max);
      session_->SetProperty("LOGGINGLEVEL", c.level);
      {
        CRuntimeLogFile log(variant);
        log.StartLog(Handle());
        for (int level = 0; level < kLogLevels; ++level) log.Write(level, "level %d", level);
      }
      std::set<int> expected;
      for (int level = 0; level <= c.highest; ++level) expected.insert(level);
      EXPECT_EQ(LevelsIn(LogText()), expected)
          << "variant " << static_cast<int>(variant) << " max '" << c.max << "' level '" << c.level << "'";
    }
  }
}

TEST_F(LogTest, EntriesCarryTheirPrefixInTheFilesOwnForm) {
  session_->SetProperty("LOGGINGMAX", "1");
  {
    CRuntimeLogFile log(LogVariant::kComp);
    log.StartLog(Handle());
    log.Write(0, "broken %s", "disk");
    log.Write(1, "w1");
    log.Write(6, "w6");
    log.Write(8, "info \xC3\xA4");  // a-umlaut: one byte in the file
    log.Write(10, "detail");
    log.Write(11, "trace");
    // WriteRaw adds neither a prefix nor a line end, so these two calls make up a single line.
    log.WriteRaw("raw ");
    log.WriteRaw("continued\n");
  }
  // The one level-1 entry raises both warning counts. The level-6 entry has the same WARNING
  // prefix but is not counted.
  EXPECT_EQ(
      LinesOf(LogText()),
      (std::vector<std::string>{"      ** ERROR: broken disk", "       * WARNING: w1", "       * WARNING: w6",
                                "info \xE4", "    detail", "    TRACE: trace", "raw continued",
                                // the counts, when the log closes
                                "    Increase Property 'KYB_ERRORCOUNT': to 1",
                                "    Increase Property 'KYB_WARNINGCOUNT': to 1",
                                "    Increase Property 'KYB_WARNING1COUNT': to 1"}));
}

TEST_F(LogTest, InstallationLogOfSetupcustRaisesTheCountsWithEveryEntry) {
  session_->SetProperty("KYB_WARNINGCOUNT", "4");
  // No inner block here: kCust raises the properties with the entry itself, so they are checked
  // while the log is still open.
  CRuntimeLogFile log(LogVariant::kCust);
  log.StartLog(Handle());
  log.Write(2, "first");
  EXPECT_EQ(Property("KYB_WARNINGCOUNT"), "5");
  log.Write(2, "second");
  log.Write(2, "third");
  log.Write(1, "one");
  log.Write(0, "error");
  log.Write(6, "level six counts nowhere");
  // The preset 4, three entries of level 2 and one of level 1 make 8.
  EXPECT_EQ(Property("KYB_WARNINGCOUNT"), "8");
  EXPECT_EQ(Property("KYB_WARNING1COUNT"), "1");
  EXPECT_EQ(Property("KYB_ERRORCOUNT"), "1");
  EXPECT_EQ(LevelCount(2), 3);

  // The installer's log gets every entry, references turned harmless; the
  // file keeps the text as it was.
  messages_.messages.clear();
  log.Write(11, "value [ProductName] here");
  EXPECT_EQ(messages_.messages, (std::vector<std::string>{"KYB: value {ProductName} here"}));
  log.Write(7, "file [ProductName]");
  EXPECT_NE(LogText().find("file [ProductName]\r\n"), std::string::npos);
}

TEST_F(LogTest, ActionLogOfSetupcompAddsItsCountsWhenItCloses) {
  session_->SetProperty("LOGGINGMAX", "1");
  session_->SetProperty("KYB_WARNINGCOUNT", "2");
  {
    CRuntimeLogFile log(LogVariant::kComp);
    log.StartLog(Handle());
    log.Write(2, "a");
    log.Write(2, "b");
    log.Write(2, "c");
    // Still the preset value, since kComp only collects while it is open. Closing adds the three
    // entries, 2 + 3 = 5, and a count that stayed at zero leaves its property unset, as
    // KYB_WARNING1COUNT shows below.
    EXPECT_EQ(Property("KYB_WARNINGCOUNT"), "2");
    ProcessLog().Write(0, "a service failed");  // counted, written nowhere
    EXPECT_TRUE(messages_.messages.empty());
  }
  EXPECT_EQ(Property("KYB_WARNINGCOUNT"), "5");
  // This error comes from the ProcessLog() entry alone, as the log itself wrote only warnings:
  // closing also takes in what was counted there.
  EXPECT_EQ(Property("KYB_ERRORCOUNT"), "1");
  EXPECT_EQ(Property("KYB_WARNING1COUNT"), "");
  EXPECT_NE(LogText().find("    Increase Property 'KYB_WARNINGCOUNT': to 5\r\n"), std::string::npos);
  EXPECT_EQ(LogText().find("a service failed"), std::string::npos);
  EXPECT_EQ(LevelCount(2), 0);
}

TEST_F(LogTest, LogFolderIsDerivedWhenNoPathIsSet) {
  // VersionNT decides the folder: 501 logs to C:\Windows, 600 below C:\ProgramData. kCust also
  // stores the folder in AUTINSTLOG if that is empty; a preset " D:\Own " keeps even its blanks
  // and does not move the log.
  struct Case {
    LogVariant variant;
    const char* version;
    const char* autinstlog;
    const char* path;
    const char* autinstlog_after;
  } cases[] = {
      {LogVariant::kCust, "501", "", "C:\\Windows\\setup_test.log", "C:\\Windows\\"},
      {LogVariant::kCust, "600", "", "C:\\ProgramData\\Korvath\\Automation\\Logfiles\\Setup\\setup_test.log",
       "C:\\ProgramData\\Korvath\\Automation\\Logfiles\\Setup\\"},
      {LogVariant::kCust, "600", " D:\\Own ",
       "C:\\ProgramData\\Korvath\\Automation\\Logfiles\\Setup\\setup_test.log", " D:\\Own "},
      {LogVariant::kComp, "600", "", "C:\\ProgramData\\Korvath\\Automation\\Logfiles\\Setup\\setup_test.log",
       ""},
  };
  for (const Case& c : cases) {
    session_->SetProperty("LOGFILENAME", "");
    session_->SetProperty("AUTINSTLOG", c.autinstlog);
    session_->SetProperty("AUTINSTLOG_WOS", "");
    session_->SetProperty("KORVATH_LOG", "");
    session_->SetProperty("VersionNT", c.version);
    fs::create_directories(Host("C:\\Windows"));
    {
      CRuntimeLogFile log(c.variant);
      EXPECT_EQ(log.StartLog(Handle()), 0u);
      log.Write(8, "started");
    }
    EXPECT_EQ(Property("LOGFILENAME"), c.path);
    EXPECT_EQ(ReadFile(Host(c.path)).find("started"), 0u) << c.path;
    EXPECT_EQ(Property("AUTINSTLOG"), c.autinstlog_after);
    if (c.variant == LogVariant::kComp) {
      EXPECT_EQ(Property("KORVATH_LOG"), "C:\\ProgramData\\Korvath\\Automation\\Logfiles\\Setup\\");
    } else if (std::string(c.autinstlog).empty()) {
      // AUTINSTLOG_WOS holds the same folder without the last backslash: "C:\Windows\" becomes
      // "C:\Windows".
      std::string wos = c.autinstlog_after;
      wos.pop_back();
      EXPECT_EQ(Property("AUTINSTLOG_WOS"), wos);
    }
  }
}

TEST_F(LogTest, TwoProcessesLoggingAtOnceLoseNoEntry) {
  const fs::path file = dir_ / "shared.log";
  constexpr int kEntries = 400;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      CLogFile log;
      log.SetLogFile(file.string(), 9);
      for (int i = 0; i < kEntries; ++i)
        log.Write(8, "process %d entry %d of a line long enough to interleave", c, i);
      // _exit keeps the child from running the exit handlers and flushing the buffers it inherited
      // from the test process. It also skips the destructor of `log`, so entries have to be in the
      // file once Write returns.
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> lines;
  for (const std::string& line : LinesOf(ReadFile(file))) lines.insert(line);
  // The process and entry numbers make each line unique, so 800 different lines mean that none was
  // lost. The total below must be 800 too, which rules out lines written twice or torn into extra
  // ones.
  EXPECT_EQ(lines.size(), 2u * kEntries);
  EXPECT_EQ(LinesOf(ReadFile(file)).size(), 2u * kEntries);
}

}  // namespace
}  // namespace tk::setup::test
