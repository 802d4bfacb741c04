/*
 * Runs an installer session on a prepared package and checks it through the Msi calls, the session
 * object and the file helpers that go with it. The fixture gives each test a fresh temporary
 * directory holding both the install root and the registry database, opens the session there and
 * keeps its handle. What one route sets is often read back by another, such as a property set by
 * handle and read from the session, so the two have to agree. Queries and path cases go through
 * shared helpers that turn results into plain comparisons.
 */
#include "platform/installer/session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>

#include "platform/installer/condition.h"
#include "platform/installer/files.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"

namespace tk::installer {
namespace {

namespace fs = std::filesystem;

// Keeps each message as its type number and text. The type sits in the top byte, so
// INSTALLMESSAGE_INFO (0x04000000) is recorded as "4:...". The odd return value 7 lets a test see
// that the sink's answer reaches the caller of MsiProcessMessage.
class Messages : public IMessageSink {
 public:
  int OnMessage(INSTALLMESSAGE kind, const std::string& text) override {
    seen.push_back(std::to_string(kind >> 24) + ":" + text);
    return 7;
  }
  std::vector<std::string> seen;
};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's in place, so the pattern must be a modifiable
    // string, and dir_ can be taken from it only after the call.
    std::string pattern = (fs::temp_directory_path() / "tkinst-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Set ahead of the store reset and of Session::Open, so that whatever opens the registry from
    // here on finds the variable pointing into this test's directory.
    setenv("TK_REGISTRY", (dir_ / "registry.db").c_str(), 1);
    registry::ResetDefaultStore();
    std::string error;
    session_ = Session::Open(TK_INSTALLER_PACKAGE, dir_ / "root", &error);
    ASSERT_TRUE(session_) << error;
    h_ = session_->Handle();
  }
  // The order matters: the session goes first, then the store is reset, and the directory they use
  // is removed last. It also runs when SetUp stops early or a test has already dropped session_;
  // resetting an empty pointer does nothing.
  void TearDown() override {
    session_.reset();
    registry::ResetDefaultStore();
    unsetenv("TK_REGISTRY");
    fs::remove_all(dir_);
  }
  // Fit for values of up to 255 characters; a longer one fails the expectation, because the buffer
  // has to hold the terminator too.
  std::string Get(const char* name) {
    char buf[256];
    DWORD n = sizeof buf;
    EXPECT_EQ(MsiGetProperty(h_, name, buf, &n), ERROR_SUCCESS);
    return buf;
  }
  // The records of a query with one text parameter, as "field1|field2|...".
  std::vector<std::string> Rows(const char* sql, const char* param, UINT* open_rc = nullptr) {
    std::vector<std::string> rows;
    MSIHANDLE db = MsiGetActiveDatabase(h_), view = 0;
    UINT rc = MsiDatabaseOpenView(db, sql, &view);
    if (open_rc) *open_rc = rc;
    // The database handle is closed while the view is still to be used, so the view has to live on
    // without it.
    MsiCloseHandle(db);
    if (rc != ERROR_SUCCESS) return rows;
    MSIHANDLE params = MsiCreateRecord(1);
    MsiRecordSetString(params, 1, param);
    EXPECT_EQ(MsiViewExecute(view, param ? params : 0), ERROR_SUCCESS);
    MsiCloseHandle(params);
    MSIHANDLE rec = 0;
    while ((rc = MsiViewFetch(view, &rec)) == ERROR_SUCCESS) {
      std::string row;
      for (UINT f = 1; f <= MsiRecordGetFieldCount(rec); ++f) {
        char buf[512];
        DWORD n = sizeof buf;
        if (MsiRecordGetString(rec, f, buf, &n) == ERROR_SUCCESS) {
          row += std::string(buf) + "|";
        } else {
          // A field that cannot be read as text is taken for a stream. The null buffer asks only
          // for its length, which goes into the row in place of the data: "KYBCopyFiles|<120
          // bytes>|" for a stream of 120 bytes.
          DWORD size = 0;
          EXPECT_EQ(MsiRecordReadStream(rec, f, nullptr, &size), ERROR_SUCCESS);
          row += "<" + std::to_string(size) + " bytes>|";
        }
      }
      rows.push_back(row);
      MsiCloseHandle(rec);
    }
    // The loop stops at any code but success, so this tells a proper end of the rows from a fetch
    // that failed halfway.
    EXPECT_EQ(rc, static_cast<UINT>(ERROR_NO_MORE_ITEMS));
    MsiViewClose(view);
    MsiCloseHandle(view);
    return rows;
  }

  fs::path dir_;
  std::unique_ptr<Session> session_;
  // Taken from session_ in SetUp; a test that resets session_ must not use it afterwards.
  MSIHANDLE h_ = 0;
};

TEST_F(SessionTest, PropertiesComeFromThePackageAndItsFolders) {
  EXPECT_EQ(Get("LogFile"), "setup_test.log");
  EXPECT_EQ(Get("ProductVersion"), "5.1.0");
  EXPECT_EQ(Get("INSTALLDIR"), "C:\\PFiles\\App\\");
  EXPECT_EQ(Get("Undefined"), "");
  EXPECT_EQ(MsiSetProperty(h_, "New", "value"), ERROR_SUCCESS);
  EXPECT_EQ(session_->Property("New"), "value");

  // Text out: too small a buffer gets what fits and the size needed.
  char buf[4];
  DWORD n = sizeof buf;
  EXPECT_EQ(MsiGetProperty(h_, "New", buf, &n), static_cast<UINT>(ERROR_MORE_DATA));
  // The size comes back without the terminator: "value" needs 5, while the buffer of 4 holds three
  // characters and the zero, "val".
  EXPECT_EQ(n, 5u);
  EXPECT_STREQ(buf, "val");
  // With no buffer the call is a pure question for the size, and so succeeds where the short
  // buffer gave ERROR_MORE_DATA.
  n = 0;
  EXPECT_EQ(MsiGetProperty(h_, "New", nullptr, &n), ERROR_SUCCESS);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(MsiGetProperty(h_ + 1000, "New", buf, &n), static_cast<UINT>(ERROR_INVALID_HANDLE));
}

TEST_F(SessionTest, ViewsTakeParametersAndReadStreams) {
  EXPECT_EQ(Rows("SELECT `Component`, `Attributes` FROM `Component` WHERE `Component` = ?", "CompShared"),
            (std::vector<std::string>{"CompShared|8|"}));
  // A parameter is a value, whatever it holds.
  EXPECT_TRUE(Rows("SELECT `Component` FROM `Component` WHERE `Component` = ?", "x' OR '1'='1").empty());
  const auto binary = Rows("SELECT `Name`, `Data` FROM `Binary` WHERE `Name` = ?", "KYBCopyFiles");
  ASSERT_EQ(binary.size(), 1u);
  // The stream must be as long as the source file that went into the package, so the test holds
  // when that file is edited.
  const auto size = fs::file_size(fs::path(TK_INSTALLER_PACKAGE_SOURCES) / "copy_files.ini");
  EXPECT_EQ(binary[0], "KYBCopyFiles|<" + std::to_string(size) + " bytes>|");
  UINT rc = 0;
  Rows("SELEKT nonsense", nullptr, &rc);
  EXPECT_EQ(rc, ERROR_BAD_QUERY_SYNTAX);
}

TEST_F(SessionTest, StatesMessagesAndConditions) {
  INSTALLSTATE installed = 0, action = 0;
  EXPECT_EQ(MsiGetComponentState(h_, "CompLocal", &installed, &action), ERROR_SUCCESS);
  EXPECT_EQ(installed, INSTALLSTATE_ABSENT);
  EXPECT_EQ(action, INSTALLSTATE_UNKNOWN);
  // The installed state comes first, the requested action second. The conditions below rely on it:
  // ?CompLocal reads the installed state, 2 for absent, and $CompLocal the action, 3 for local.
  ASSERT_TRUE(session_->SetComponentState("CompLocal", INSTALLSTATE_ABSENT, INSTALLSTATE_LOCAL));
  // Only the installed state is local here, so &Main = 3 is false and !Main = 3 is true, which
  // makes the OR case depend on its right side.
  ASSERT_TRUE(session_->SetFeatureState("Main", INSTALLSTATE_LOCAL, INSTALLSTATE_UNKNOWN));
  EXPECT_EQ(MsiGetComponentState(h_, "NoSuch", &installed, &action), ERROR_UNKNOWN_COMPONENT);
  EXPECT_EQ(MsiGetFeatureState(h_, "NoSuch", &installed, &action), ERROR_UNKNOWN_FEATURE);

  Messages sink;
  session_->SetMessageSink(&sink);
  MSIHANDLE rec = MsiCreateRecord(2);
  // Field 0 is the template for the others. [1] and [2] take the record's fields, [ProductName] a
  // property, [9] has no field and becomes empty, and braces around plain text stay.
  MsiRecordSetString(rec, 0, "[1] of [ProductName] {as is} [2][9]");
  MsiRecordSetString(rec, 1, "one");
  MsiRecordSetInteger(rec, 2, 42);
  EXPECT_EQ(MsiProcessMessage(h_, INSTALLMESSAGE_INFO, rec), 7);
  MsiCloseHandle(rec);
  EXPECT_EQ(sink.seen, (std::vector<std::string>{"4:one of Setup Test {as is} 42"}));

  // As text "12" sorts before "9", so Count > 9 comes out true only if both sides are compared as
  // numbers.
  MsiSetProperty(h_, "Count", "12");
  struct Case {
    const char* condition;
    MSICONDITION result;
  } cases[] = {{"ProductName", MSICONDITION_TRUE},
               {"NOT Undefined", MSICONDITION_TRUE},
               {"Count > 9", MSICONDITION_TRUE},  // numbers, not texts
               {"ProductName = \"Setup Test\" AND Count <> 12", MSICONDITION_FALSE},
               {"$CompLocal = 3 AND ?CompLocal = 2", MSICONDITION_TRUE},
               {"(&Main = 3) OR (!Main = 3)", MSICONDITION_TRUE},
               {"$NoSuch", MSICONDITION_FALSE},
               {"  ", MSICONDITION_NONE},
               {"Count >", MSICONDITION_ERROR},
               {"(Count", MSICONDITION_ERROR}};
  for (const Case& c : cases) EXPECT_EQ(MsiEvaluateCondition(h_, c.condition), c.result) << c.condition;
}

TEST_F(SessionTest, FeatureStatesAndTargetPathsSetByActions) {
  INSTALLSTATE installed = 0, action = 0;
  EXPECT_EQ(MsiSetFeatureState(h_, "DOCU", INSTALLSTATE_LOCAL), ERROR_SUCCESS);
  EXPECT_EQ(MsiGetFeatureState(h_, "DOCU", &installed, &action), ERROR_SUCCESS);
  // Setting a feature's state changes only the requested action; what is installed stays as it
  // was.
  EXPECT_EQ(installed, INSTALLSTATE_ABSENT);
  EXPECT_EQ(action, INSTALLSTATE_LOCAL);
  EXPECT_EQ(MsiSetFeatureState(h_, "NoSuch", INSTALLSTATE_LOCAL), ERROR_UNKNOWN_FEATURE);

  char path[64];
  DWORD size = sizeof path;
  EXPECT_EQ(MsiGetTargetPath(h_, "INSTALLDIR", path, &size), ERROR_SUCCESS);
  EXPECT_STREQ(path, "C:\\PFiles\\App\\");
  EXPECT_EQ(MsiSetTargetPath(h_, "INSTALLDIR", "D:\\Other"), ERROR_SUCCESS);
  // The path was given without a closing backslash and gains one. Reading it as a property shows
  // that the target path and the directory's property are one value.
  EXPECT_EQ(session_->Property("INSTALLDIR"), "D:\\Other\\");
  // The size is both input and output, so the earlier call has overwritten it and it must be set
  // again.
  size = sizeof path;
  EXPECT_EQ(MsiGetTargetPath(h_, "ProductName", path, &size), static_cast<UINT>(ERROR_DIRECTORY))
      << "a property, not a directory";
  EXPECT_EQ(MsiSetTargetPath(h_, "NoSuch", "C:\\x"), static_cast<UINT>(ERROR_DIRECTORY));
  EXPECT_EQ(MsiSetTargetPath(h_, "INSTALLDIR", ""), static_cast<UINT>(ERROR_INVALID_PARAMETER));
}

struct HostCase {
  const char* windows;
  const char* host;  // below the root; nullptr: refused
};

void ExpectHostPaths(const Session& session, const fs::path& root, std::span<const HostCase> cases) {
  for (const HostCase& c : cases) {
    auto p = session.HostPath(c.windows);
    if (c.host)
      EXPECT_EQ(p, root / c.host) << c.windows;
    else
      EXPECT_FALSE(p) << c.windows;
  }
}

TEST_F(SessionTest, PathsStayUnderTheRoot) {
  const fs::path root = fs::absolute(dir_ / "root");
  // The drive becomes an upper-case directory below the root, and a path without a drive goes to
  // C. Any ".." is refused, even in C:\a\..\b, which would stay inside; so are a bare drive and an
  // empty path.
  const HostCase cases[] = {{"C:\\Program Files\\App\\a.dll", "C/Program Files/App/a.dll"},
               {"d:/data/x", "D/data/x"},
               {"\\Temp\\y", "C/Temp/y"},
               {"C:\\a\\..\\b", nullptr},
               {"..\\..\\etc\\passwd", nullptr},
               {"C:\\", nullptr},
               {"", nullptr}};
  ExpectHostPaths(*session_, root, cases);
}

// Links are followed as the system follows them, and only while they stay
// below the root.
TEST_F(SessionTest, LinksAreFollowedOnlyBelowTheRoot) {
  const fs::path root = fs::absolute(dir_ / "root");
  // C/Real must exist before the links are made, since one of them is placed inside it. The link
  // targets themselves need not exist.
  fs::create_directories(root / "C" / "Real");
  fs::create_directories(dir_ / "outside");
  const std::pair<const char*, fs::path> links[] = {
      {"C/Here", "Real"},                      // relative, inside
      {"C/Absolute", root / "D"},              // absolute, inside
      {"C/Up", "../.."},                       // relative, out of the root
      {"C/Out", dir_ / "outside"},             // absolute, out of the root
      {"C/Chain", "Here/../Up"},               // through a link inside to one that leaves
      {"C/Loop1", "Loop2"},  {"C/Loop2", "Loop1"},
      {"C/Real/Back", "../../D/x"},            // up and down again, inside
      {"C/Dotted", root / "C" / "Real" / ".." / "E"},  // absolute with "..", inside
      {"C/DottedOut", root / "C" / ".." / ".." / "x"},  // absolute with "..", out of the root
  };
  for (const auto& [place, target] : links) fs::create_symlink(target, root / place);
  // The expected paths are the resolved ones, not the link names. C/Real/Back climbs from C/Real
  // to the root and down to D/x, so it is accepted; C/Up climbs from C past the root, so it is
  // refused even with nothing after it.
  const HostCase cases[] = {{"C:\\Here\\a.dll", "C/Real/a.dll"},
               {"C:\\Absolute\\a.dll", "D/a.dll"},
               {"C:\\Real\\Back", "D/x"},
               {"C:\\Up\\etc\\passwd", nullptr},
               {"C:\\Up", nullptr},
               {"C:\\Out\\a.dll", nullptr},
               {"C:\\Chain\\a.dll", nullptr},
               {"C:\\Loop1\\a.dll", nullptr},
               {"C:\\Dotted\\a.dll", "C/E/a.dll"},
               {"C:\\DottedOut\\a.dll", nullptr}};
  ExpectHostPaths(*session_, root, cases);
}

TEST_F(SessionTest, FilesInUseAreNeitherDeletedNorReplaced) {
  const fs::path busy = dir_ / "busy.dll", other = dir_ / "other.dll";
  std::ofstream(busy) << "busy";
  std::ofstream(other) << "other";
  const int fd = ::open(busy.c_str(), O_RDONLY);
  // A flock lock belongs to the open file, not to the process, so one taken here also stands in
  // the way of a second open made by this same test.
  ASSERT_EQ(::flock(fd, LOCK_SH), 0);
  EXPECT_TRUE(FileInUse(busy));
  EXPECT_EQ(DeleteInstalledFile(busy), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(RenameInstalledFile(busy, dir_ / "moved.dll"), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(RenameInstalledFile(other, busy), static_cast<UINT>(ERROR_ALREADY_EXISTS));
  ::close(fd);
  EXPECT_FALSE(FileInUse(busy));

  // On POSIX systems the directory's permissions decide whether a file can be unlinked, so a plain
  // unlink would succeed here. The refusal has to come from looking at the file's own mode.
  fs::permissions(other, fs::perms::owner_read);
  EXPECT_EQ(DeleteInstalledFile(other), static_cast<UINT>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(ClearReadOnly(other));
  EXPECT_EQ(DeleteInstalledFile(other), ERROR_SUCCESS);
  EXPECT_EQ(DeleteInstalledFile(other), static_cast<UINT>(ERROR_FILE_NOT_FOUND));

  EXPECT_EQ(ScheduleRenameAtRestart("C:\\a.tmp", "C:\\a.dll"), ERROR_SUCCESS);
  EXPECT_EQ(ScheduleRenameAtRestart("C:\\gone.dll", ""), ERROR_SUCCESS);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                         KEY_READ, &key),
            ERROR_SUCCESS);
  char buf[256];
  DWORD size = sizeof buf, type = 0;
  EXPECT_EQ(RegQueryValueEx(key, "PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(buf),
                            &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, REG_MULTI_SZ);
  // Entries come in pairs of source and target, with "!" before a target that may be replaced. An
  // empty target means deletion, so gone.dll is followed by its own zero, the zero of the empty
  // string and the one that ends the list; the last is the literal's implicit terminator, which
  // sizeof counts.
  const char expected[] = "\\??\\C:\\a.tmp\0!\\??\\C:\\a.dll\0\\??\\C:\\gone.dll\0\0";
  EXPECT_EQ(std::string(buf, size), std::string(expected, sizeof expected));
}

// Descriptors of this process open on `file`.
int DescriptorsOn(const fs::path& file) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // Pipes and sockets link to names that are no files. The error code overloads leave those out
    // of the count instead of throwing.
    if (fs::equivalent(fs::read_symlink(entry.path(), ec), file, ec) && !ec) ++n;
  }
  return n;
}

// A session keeps the package open while it lives, and only then.
TEST_F(SessionTest, TheSessionLetsThePackageGo) {
  // The fixture's own session would otherwise hold the package during the count. The loop then
  // compares with this starting number, so a descriptor left behind in each round would show up as
  // five more.
  session_.reset();
  const int before = DescriptorsOn(TK_INSTALLER_PACKAGE);
  for (int i = 0; i < 5; ++i) {
    std::string error;
    auto session = Session::Open(TK_INSTALLER_PACKAGE, dir_ / "root", &error);
    ASSERT_TRUE(session) << error;
  }
  EXPECT_EQ(DescriptorsOn(TK_INSTALLER_PACKAGE), before);
}

TEST_F(SessionTest, CustomActionsThatCannotBeFoundFail) {
  std::string error;
  EXPECT_EQ(RunCustomAction(*session_, dir_ / "missing.so", "_action", &error), ERROR_INSTALL_FAILURE);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace tk::installer
