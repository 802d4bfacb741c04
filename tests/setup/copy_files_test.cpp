/*
 * Checks how a file laid down under a temporary name takes the place of its target, first by
 * direct calls of KybMoveFile and then through the _kyb_copyfiles action. A test writes files at
 * the host paths that Host() gives for Windows paths, starts the move, and reads back the files,
 * the SharedDLLs counters, the pending renames and the session properties. A running program is
 * imitated by a FileHolder, whose lock lasts as long as the object, so its scope decides which
 * calls meet a locked target.
 */
#include "setup/copy_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/installer/files.h"
#include "tests/setup/setup_fixture.h"

namespace tk::setup::test {
namespace {

constexpr const char* kSharedDlls = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// Holds a file open with a lock, as a running program does.
class FileHolder {
 public:
  // flock is advisory: it keeps out code that asks for a conflicting lock, while plain reads still
  // go through. That is how the tests can read a file that is being held.
  explicit FileHolder(const fs::path& file) : fd_(::open(file.c_str(), O_RDONLY)) {
    EXPECT_GE(fd_, 0) << file;
    EXPECT_EQ(::flock(fd_, LOCK_SH), 0);
  }
  ~FileHolder() { ::close(fd_); }
  // A copy would close the same descriptor twice, and the first close would already drop the lock.
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

 private:
  int fd_;
};

class CopyFilesTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // Counter expects to open this key, so it must exist even in a test that sets no counter. The
    // handle isn't needed and is closed at once.
    RegCloseKey(CreateKey(HKEY_LOCAL_MACHINE, kSharedDlls));
  }
  // Returns 0xFFFFFFFF when the value doesn't exist, which keeps a deleted counter apart from one
  // that stands at 0.
  DWORD Counter(const std::string& name) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSharedDlls, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD v = 0, size = 4, type = 0;
    const LONG rc = RegQueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? v : 0xFFFFFFFF;  // none
  }
  void SetCounter(const std::string& name, DWORD v) {
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, kSharedDlls);
    RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    RegCloseKey(key);
  }
  // Returns the raw bytes of the value. A missing key and a missing value both give an empty
  // string, so "" means that nothing is scheduled.
  std::string PendingRenames() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ,
                     &key) != ERROR_SUCCESS)
      return "";
    char buf[4096];
    DWORD size = sizeof buf, type = 0;
    LONG rc = RegQueryValueEx(key, "PendingFileRenameOperations", nullptr, &type,
                              reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    // The size is passed along because the list holds NULs between its names; building the string
    // from the pointer alone would stop at the first.
    return rc == ERROR_SUCCESS ? std::string(buf, size) : "";
  }
  // Points TK_REGISTRY at 4096 bytes of 'x' and then resets the default store, so that the
  // registry calls that follow meet the broken file. Call it after any set-up that needs a working
  // registry.
  void BreakRegistry() {
    WriteFile(dir_ / "broken.db", std::string(4096, 'x'));
    setenv("TK_REGISTRY", (dir_ / "broken.db").c_str(), 1);
    registry::ResetDefaultStore();
  }
  // Expects 0 even where files fail to move: the action reports such failures in the log and in
  // KYB_ERRORCOUNT, so a test of an error has to look there.
  UINT RunAction(const char* action) {
    std::string error;
    const UINT rc = installer::RunCustomAction(*session_, TK_SETUPCOMP, action, &error);
    EXPECT_EQ(rc, 0u) << error;
    return rc;
  }
  CRuntimeLogFile log_{LogVariant::kComp};
};

// In these cases AMUS replaces even a higher version, PMUS and CMUS leave an existing target
// alone, OMUS needs a higher version and OEMUS also takes an equal one. A file with a version
// beats one without. The dates decide when neither side has a version: OMUS then wants a newer
// source, and OEMUS accepts the same time too.
TEST_F(CopyFilesTest, ReplacementFollowsModeVersionsAndDates) {
  enum When { kOlder, kSame, kNewer };
  struct Case {
    const char* mode;
    const char* source_version;  // nullptr: none
    const char* target_version;  // nullptr: none; "missing": no target
    // Relative to the target's time, one hour either way. It has no effect when the target is
    // missing.
    When source_time;
    // Tells whether the target ends up with the source's bytes. The call returns kMoveDone and the
    // source disappears in both outcomes.
    bool moved;
  } cases[] = {
      {"OMUS", "1.0.0.0", "missing", kOlder, true},  {"AMUS", "1.0.0.0", "2.0.0.0", kOlder, true},
      {"PMUS", "3.0.0.0", "2.0.0.0", kNewer, false}, {"CMUS", "3.0.0.0", "2.0.0.0", kNewer, false},
      {"OMUS", nullptr, "2.0.0.0", kNewer, false},   {"OMUS", "2.0.0.10", "2.0.0.9", kOlder, true},
      {"OMUS", "2.0.0.0", "2.0.0.0", kNewer, false}, {"OEMUS", "2.0.0.0", "2.0.0.0", kOlder, true},
      {"OMUS", "1.9.0.0", "2.0.0.0", kNewer, false}, {"OMUS", "1.0.0.0", nullptr, kOlder, true},
      {"OMUS", nullptr, nullptr, kNewer, true},      {"OEMUS", nullptr, nullptr, kSame, true},
      {"OMUS", nullptr, nullptr, kSame, false},      {"OEMUS", nullptr, nullptr, kOlder, false},
  };
  const std::string source = "C:\\App\\new.dl_", target = "C:\\App\\old.dll";
  for (const Case& c : cases) {
    auto versioned = [](const char* v) {
      // Parts that sscanf doesn't fill stay 0.
      unsigned p[4] = {};
      std::sscanf(v, "%u.%u.%u.%u", &p[0], &p[1], &p[2], &p[3]);
      return VersionedFile(p[0], p[1], p[2], p[3]);
    };
    const bool target_missing = c.target_version && std::string(c.target_version) == "missing";
    const std::string s_bytes = c.source_version ? versioned(c.source_version) : "new plain";
    WriteFile(Host(source), s_bytes);
    std::error_code ec;
    // The error code overload keeps a missing target from throwing. The removal is needed because
    // the case before left its target behind.
    fs::remove(Host(target), ec);
    if (!target_missing)
      WriteFile(Host(target), c.target_version ? versioned(c.target_version) : "old plain");
    // For a missing target this sets ec, and the step that dates the source is skipped.
    const auto base = fs::last_write_time(Host(target), ec);
    if (!ec) {
      const auto delta = c.source_time == kOlder   ? -std::chrono::hours(1)
                         : c.source_time == kNewer ? std::chrono::hours(1)
                                                   : std::chrono::hours(0);
      fs::last_write_time(Host(source), base + delta);
    }
    // Matters just for cases that expect no move; where the target is missing, the case expects
    // one and this text isn't compared.
    const std::string before = ReadFile(Host(target));
    EXPECT_EQ(KybMoveFile(Handle(), source, target, c.mode, false, false, log_), kMoveDone) << c.mode;
    EXPECT_FALSE(fs::exists(Host(source))) << "the installer-copied file never stays";
    EXPECT_EQ(ReadFile(Host(target)), c.moved ? s_bytes : before)
        << c.mode << " " << (c.source_version ? c.source_version : "-") << " "
        << (c.target_version ? c.target_version : "-") << " time " << c.source_time;
  }
  EXPECT_EQ(PendingRenames(), "");
}

// Both files must stay as they are until the restart, since the scheduled rename still needs the
// source.
TEST_F(CopyFilesTest, LockedTargetIsReplacedAtTheNextRestart) {
  WriteFile(Host("C:\\App\\new.dl_"), "new");
  WriteFile(Host("C:\\App\\busy.dll"), "old");
  FileHolder holder(Host("C:\\App\\busy.dll"));
  EXPECT_EQ(KybMoveFile(Handle(), "C:\\App\\new.dl_", "C:\\App\\busy.dll", "AMUS", false, false, log_),
            kMoveAtRestart);
  EXPECT_EQ(ReadFile(Host("C:\\App\\busy.dll")), "old");
  EXPECT_EQ(ReadFile(Host("C:\\App\\new.dl_")), "new");
  // The list holds pairs of source and target. The '!' before the target says that an existing
  // file may be replaced. The literal's own terminating NUL closes the list, and sizeof counts it.
  const char pending[] = "\\??\\C:\\App\\new.dl_\0!\\??\\C:\\App\\busy.dll\0";  // with the list's end
  EXPECT_EQ(PendingRenames(), std::string(pending, sizeof pending));
  // The target is still locked here, yet the missing source decides the result, and no restart is
  // asked for.
  EXPECT_EQ(KybMoveFile(Handle(), "C:\\App\\gone.dl_", "C:\\App\\busy.dll", "AMUS", false, false, log_),
            kMoveNoSource);
}

// The fifth argument marks a shared file, the sixth a permanent one, and an empty target asks for
// removal. A shared move counts the target up and the source down: a.dll goes from 2 to 3 and
// a.dl_ from 3 to 2. A target without a counter starts at 1, and a counter that would reach 0 is
// deleted, as for b.dl_.
TEST_F(CopyFilesTest, SharedCountersFollowInstallationAndRemoval) {
  WriteFile(Host("C:\\App\\a.dl_"), "a");
  SetCounter("C:\\App\\a.dll", 2);
  SetCounter("C:\\App\\a.dl_", 3);
  EXPECT_EQ(KybMoveFile(Handle(), "C:\\App\\a.dl_", "C:\\App\\a.dll", "OMUS", true, false, log_), kMoveDone);
  EXPECT_EQ(Counter("C:\\App\\a.dll"), 3u);
  EXPECT_EQ(Counter("C:\\App\\a.dl_"), 2u);
  WriteFile(Host("C:\\App\\b.dl_"), "b");
  SetCounter("C:\\App\\b.dl_", 1);
  EXPECT_EQ(KybMoveFile(Handle(), "C:\\App\\b.dl_", "C:\\App\\b.dll", "OMUS", true, false, log_), kMoveDone);
  EXPECT_EQ(Counter("C:\\App\\b.dll"), 1u);
  EXPECT_EQ(Counter("C:\\App\\b.dl_"), 0xFFFFFFFFu);

  // Removal: a file others still count stays; the last one goes.
  EXPECT_EQ(KybMoveFile(Handle(), "C:\\App\\a.dll", "", "OMUS", true, false, log_), kMoveDone);
  // The count falls from 3 to 2, so the file is still in use by others.
  EXPECT_EQ(Counter("C:\\App\\a.dll"), 2u);
  EXPECT_TRUE(fs::exists(Host("C:\\App\\a.dll")));
  EXPECT_EQ(KybMoveFile(Handle(), "C:\\App\\b.dll", "", "OMUS", true, false, log_), kMoveDone);
  EXPECT_EQ(Counter("C:\\App\\b.dll"), 0xFFFFFFFFu);
  EXPECT_FALSE(fs::exists(Host("C:\\App\\b.dll")));
  // Permanent files stay; a file that is gone already needs no restart.
  WriteFile(Host("C:\\App\\p.dll"), "p");
  EXPECT_EQ(KybMoveFile(Handle(), "C:\\App\\p.dll", "", "OMUS", false, true, log_), kMoveDone);
  EXPECT_TRUE(fs::exists(Host("C:\\App\\p.dll")));
  EXPECT_EQ(KybMoveFile(Handle(), "C:\\App\\never.dll", "", "OMUS", false, false, log_), kMoveDone);
  EXPECT_EQ(PendingRenames(), "");
}

TEST_F(CopyFilesTest, ActionMovesTheListedFilesAndAsksForARestartForALockedOne) {
  session_->SetProperty("LOGGINGLEVEL", "3");
  for (const char* c : {"CompLocal", "CompShared", "CompPermanent"})
    ASSERT_TRUE(session_->SetComponentState(c, INSTALLSTATE_ABSENT, INSTALLSTATE_LOCAL));
  ASSERT_EQ(Property("INSTALLDIR"), "C:\\PFiles\\App\\");
  const std::string app = "C:\\PFiles\\App\\";
  WriteFile(Host(app + "tool.dl_"), VersionedFile(2, 0, 0, 0));
  WriteFile(Host(app + "tool.dll"), VersionedFile(1, 0, 0, 0));
  WriteFile(Host(app + "locked.dl_"), VersionedFile(2, 0, 0, 0));
  WriteFile(Host(app + "locked.dll"), VersionedFile(1, 0, 0, 0));
  WriteFile(Host(app + "common.dl_"), "common");
  WriteFile(Host(app + "keep.dl_"), "keep");
  {
    // The inner scope holds the lock during the action alone. Letting go afterwards changes
    // nothing, as the replacement waits for the restart.
    FileHolder holder(Host(app + "locked.dll"));
    RunAction("_kyb_copyfiles");
  }
  EXPECT_EQ(ReadFile(Host(app + "tool.dll")), VersionedFile(2, 0, 0, 0));
  EXPECT_EQ(ReadFile(Host(app + "locked.dll")), VersionedFile(1, 0, 0, 0));
  EXPECT_EQ(Property("KYBREBOOT"), "YES");
  EXPECT_NE(PendingRenames().find("\\??\\C:\\PFiles\\App\\locked.dl_"), std::string::npos);
  EXPECT_EQ(ReadFile(Host(app + "common.dll")), "common");
  // No counter existed before, so the first installation gives 1.
  EXPECT_EQ(Counter(app + "common.dll"), 1u);
  EXPECT_EQ(ReadFile(Host(app + "keep.dll")), "keep");
  EXPECT_FALSE(fs::exists(Host("C:\\Temp\\Support\\CopyFiles.ini")));
  // The action logged every level, and the actions after it do too.
  EXPECT_EQ(Property("LOGGINGLEVEL"), "11");
  EXPECT_NE(LogText().find("    TRACE: \tEnd of KybMoveFile"), std::string::npos);
  EXPECT_EQ(Property("KYB_ERRORCOUNT"), "");
  // Run in the same session to show that the raised LOGGINGLEVEL reaches a later action.
  RunAction("_KYB_SetDirs");
  EXPECT_NE(LogText().find("    TRACE:  STARTMENU_PLACE: "), std::string::npos);
}

TEST_F(CopyFilesTest, RemovalDeletesTargetsUnlessSharedOrPermanent) {
  session_->SetProperty("REMOVE", "ALL");
  // The requested state is INSTALLSTATE_UNKNOWN, not ABSENT, so in this set-up it is REMOVE that
  // tells of a removal.
  for (const char* c : {"CompLocal", "CompShared", "CompPermanent"})
    ASSERT_TRUE(session_->SetComponentState(c, INSTALLSTATE_LOCAL, INSTALLSTATE_UNKNOWN));
  const std::string app = "C:\\PFiles\\App\\";
  for (const char* f : {"tool.dll", "locked.dll", "common.dll", "keep.dll"}) WriteFile(Host(app + f), f);
  SetCounter(app + "common.dll", 3);
  RunAction("_kyb_copyfiles");
  EXPECT_FALSE(fs::exists(Host(app + "tool.dll")));
  EXPECT_FALSE(fs::exists(Host(app + "locked.dll")));
  EXPECT_TRUE(fs::exists(Host(app + "common.dll")));
  EXPECT_EQ(Counter(app + "common.dll"), 2u);
  EXPECT_TRUE(fs::exists(Host(app + "keep.dll")));
  EXPECT_EQ(Property("KYBREBOOT"), "");
}

// The lock rules out replacing the file at once and the broken registry rules out scheduling it,
// so both ways fail. KYBREBOOT must then stay empty, because a restart would not bring the new
// file.
TEST_F(CopyFilesTest, ReplacementThatCannotBeScheduledIsAnError) {
  ASSERT_TRUE(session_->SetComponentState("CompLocal", INSTALLSTATE_ABSENT, INSTALLSTATE_LOCAL));
  const std::string app = "C:\\PFiles\\App\\";
  WriteFile(Host(app + "locked.dl_"), VersionedFile(2, 0, 0, 0));
  WriteFile(Host(app + "locked.dll"), "old");
  FileHolder holder(Host(app + "locked.dll"));
  BreakRegistry();
  RunAction("_kyb_copyfiles");
  EXPECT_EQ(Property("KYBREBOOT"), "");
  EXPECT_EQ(ReadFile(Host(app + "locked.dll")), "old");
  EXPECT_NE(LogText().find("** ERROR: \tCopyLockedFiles: C:\\PFiles\\App\\locked.dll could not be replaced"),
            std::string::npos);
  EXPECT_EQ(Property("KYB_ERRORCOUNT"), "2");  // the failed call and the file left as it was
}

TEST_F(CopyFilesTest, CraftedListChangesNothingOutsideTheComponentFolder) {
  OpenPackage(TK_SETUP_CRAFTED_PACKAGE);
  // The state belongs to the opened package, so it is set after OpenPackage.
  ASSERT_TRUE(session_->SetComponentState("CompLocal", INSTALLSTATE_ABSENT, INSTALLSTATE_LOCAL));
  const std::string app = "C:\\PFiles\\App\\";
  WriteFile(Host("C:\\Windows\\evil.dl_"), "evil");
  WriteFile(Host("C:\\Windows\\System32\\victim.dll"), "system file");
  WriteFile(Host(app + "tool.dl_"), "tool");
  RunAction("_kyb_copyfiles");
  EXPECT_EQ(ReadFile(Host("C:\\Windows\\evil.dl_")), "evil");
  EXPECT_EQ(ReadFile(Host("C:\\Windows\\System32\\victim.dll")), "system file");
  EXPECT_FALSE(fs::exists(Host(app + "victim.dll")));
  // Only the one sound entry, the last, did its work.
  EXPECT_EQ(ReadFile(Host(app + "tool.dll")), "tool");
  EXPECT_EQ(Property("KYB_ERRORCOUNT"), "5");
  // Looks for a file beside the App folder, where an entry that climbs one level up would land.
  for (const std::string& f : AllFiles()) EXPECT_EQ(f.find("root/C/PFiles/victim"), std::string::npos) << f;
}

}  // namespace
}  // namespace tk::setup::test
