// The project file itself: how it comes into being, who may read it, and
// what the store refuses to open.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/objbase/hostile_files.h"
#include "tests/objbase/project_fixture.h"

namespace objbase_test {
namespace {

using ::testing::HasSubstr;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The exit code of a child, or -1 when it did not end within `seconds`
// (it is killed then).
int ExitWithin(pid_t pid, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = TempDir();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    AUTCloseProject();
    EXPECT_EQ("", tk::objbase::OpenHandles());
    std::filesystem::remove_all(dir_);
  }
  // A project file with a few objects, closed again.
  std::string Good(const std::string& name) {
    std::string path = dir_ + "/" + name;
    EXPECT_EQ(AUT_OK, AUTOpenProject(path.c_str(), AUT_OPEN_CREATE)) << tk::objbase::LastError();
    HAUTOBJ p = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "P", 0);
    HAUTOBJ fb = AUTCreateWithName(AUT_TYPE_FB, p, "FB1", 0);
    EXPECT_EQ(AUT_OK, AUTSetLongAttribute(fb, 7, 1));
    EXPECT_EQ(AUT_OK, AUTSetUserAttribute(fb, "u", "v"));
    AUTCloseProject();
    return path;
  }
  std::string dir_;
};

TEST_F(FileTest, NewFilesAreOnlyTheOwnersFromTheStartAndOldOnesKeepTheirMode) {
  mode_t old = umask(0);  // SQLite would make its files readable by everyone
  std::string path = dir_ + "/new.tkp";
  int rc = AUTOpenProject(path.c_str(), AUT_OPEN_CREATE);
  umask(old);
  ASSERT_EQ(AUT_OK, rc) << tk::objbase::LastError();
  ASSERT_NE(nullptr, AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "P", 0));
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(0600u, ModeOf(path + suffix)) << suffix;
  AUTCloseProject();

  // A file that exists keeps its mode, also when it is still empty.
  for (std::string name : {"shared.tkp", "empty.tkp"}) {
    std::string other = dir_ + "/" + name;
    if (name == "empty.tkp")
      std::ofstream{other};
    else
      Good(name);
    ASSERT_EQ(0, chmod(other.c_str(), 0640));
    ASSERT_EQ(AUT_OK, AUTOpenProject(other.c_str(), AUT_OPEN_CREATE)) << tk::objbase::LastError();
    ASSERT_NE(nullptr, AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Q", 0));
    for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(0640u, ModeOf(other + suffix)) << name << suffix;
    AUTCloseProject();
  }
}

TEST_F(FileTest, SeveralProcessesCreateOneNewFileAtOnce) {
  constexpr int kAtOnce = 6;
  for (int round = 0; round < 3; ++round) {
    std::string path = dir_ + "/together" + std::to_string(round) + ".tkp";
    int go[2];
    ASSERT_EQ(0, pipe(go));
    std::vector<pid_t> children;
    for (int k = 0; k < kAtOnce; ++k) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(go[1]);
        char c;
        (void)!read(go[0], &c, 1);  // all start when the pipe closes
        int rc = AUTOpenProject(path.c_str(), AUT_OPEN_CREATE);
        if (rc == AUT_OK && AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, ("P" + std::to_string(k)).c_str(), 0))
          _exit(0);
        std::fprintf(stderr, "%s\n", tk::objbase::LastError().c_str());
        _exit(1);
      }
      children.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    for (pid_t pid : children) EXPECT_EQ(0, ExitWithin(pid, 60)) << "round " << round;
    ASSERT_EQ(AUT_OK, AUTOpenProject(path.c_str(), 0)) << tk::objbase::LastError();
    HAUTARRAY all = AUTObjectArrayCreate();
    EXPECT_EQ(AUT_OK, AUTGetObjectArray(AUT_TYPE_PROJECT, nullptr, nullptr, 0, all));
    EXPECT_EQ(kAtOnce, AUTObjectArraySize(all));
    AUTObjectArrayDelete(all);
    AUTCloseProject();
  }
}

TEST_F(FileTest, OwnTriggersViewsAndForeignSchemaObjectsAreRefused) {
  for (const HostileChange& change : HostileChanges()) {
    std::string path = Good(std::string(change.name) + ".tkp");
    ASSERT_EQ("", Alter(path, change.sql)) << change.name;
    // In a child: an open that never ends must fail the test, not hang it.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int rc = AUTOpenProject(path.c_str(), 0);
      bool refused = rc == AUT_E_BADPROJECT && !tk::objbase::LastError().empty();
      if (!refused) std::fprintf(stderr, "%s: %d %s\n", change.name, rc, tk::objbase::LastError().c_str());
      _exit(refused ? 0 : 1);
    }
    int refused = ExitWithin(pid, 20);
    EXPECT_EQ(0, refused) << change.name << (refused < 0 ? ": the open does not end" : "");
    if (refused != 0) continue;
    // Refused with a reason, and nothing written to it.
    std::string before = ReadAll(path);
    EXPECT_EQ(AUT_E_BADPROJECT, AUTOpenProject(path.c_str(), AUT_OPEN_CREATE)) << change.name;
    EXPECT_THAT(tk::objbase::LastError(), HasSubstr(path)) << change.name;
    EXPECT_EQ(before, ReadAll(path)) << change.name;
  }
}

// A file of the first layout, as the store wrote it before names and types
// had indexes of their own.
TEST_F(FileTest, AFileOfTheFirstLayoutIsBroughtUpToDateAndKeepsItsObjects) {
  std::string path = dir_ + "/first.tkp";
  ASSERT_EQ("", Alter(path,
                      "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                      "CREATE TABLE objects(id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER NOT NULL,"
                      " parent INTEGER NOT NULL, env INTEGER NOT NULL, name TEXT NOT NULL DEFAULT '');"
                      "CREATE INDEX objects_parent ON objects(parent, type);"
                      "CREATE TABLE attrs(obj INTEGER NOT NULL, id INTEGER NOT NULL, kind INTEGER NOT NULL, val,"
                      " PRIMARY KEY(obj, id));"
                      "CREATE TABLE uattrs(obj INTEGER NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL,"
                      " PRIMARY KEY(obj, name));"
                      "CREATE TABLE links(src INTEGER NOT NULL, dst INTEGER NOT NULL, kind INTEGER NOT NULL,"
                      " PRIMARY KEY(src, dst, kind));"
                      "CREATE INDEX links_dst ON links(dst);"
                      "CREATE TABLE changes(seq INTEGER PRIMARY KEY AUTOINCREMENT, kind INTEGER NOT NULL,"
                      " t INTEGER, i INTEGER, ut INTEGER, ui INTEGER, et INTEGER, ei INTEGER);"
                      "INSERT INTO meta VALUES ('format', 'tk-project'), ('version', '1');"
                      "INSERT INTO objects VALUES (1, 1122305, 0, 1, 'Old'), (2, 1138945, 1, 1, 'FB3');"
                      "INSERT INTO attrs VALUES (2, 7, 3, 42);"));
  ASSERT_EQ(AUT_OK, AUTOpenProject(path.c_str(), 0)) << tk::objbase::LastError();
  HAUTFILTER f = AUTCreateFilter();
  AUTAddFilterTextItem(f, 0, AUT_ATTR_NAME, 0, "FB3", 0, 1);
  HAUTOBJ fb = AUTFindObject(AUT_TYPE_FB, nullptr, f);
  AUTDestroyFilter(f);
  int v = 0;
  EXPECT_EQ(AUT_OK, AUTGetLongAttribute(fb, 7, &v));
  EXPECT_EQ(42, v);
  EXPECT_NE(nullptr, AUTCreateWithName(AUT_TYPE_FB, AUTGetEnvObject(fb), "FB4", 0));
  AUTCloseProject();
  // Now a file of the current layout: what an old file lacked is there.
  EXPECT_NE("", Alter(path, "CREATE INDEX objects_name ON objects(name)"));
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = 'version'", -1, &q, nullptr));
  ASSERT_EQ(SQLITE_ROW, sqlite3_step(q));
  EXPECT_STREQ("2", reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
  sqlite3_finalize(q);
  sqlite3_close(db);
}

TEST_F(FileTest, AnImageInMemoryIsCheckedLikeAFileAndNeverWritten) {
  std::string path = Good("good.tkp");
  std::string bytes = ReadAll(path);
  ASSERT_EQ(AUT_OK, tk::objbase::OpenProjectImage(bytes.data(), bytes.size())) << tk::objbase::LastError();
  HAUTOBJ fb = AUTFindObject(AUT_TYPE_FB, nullptr, nullptr);
  ASSERT_NE(nullptr, fb);
  EXPECT_EQ("FB1", tk::objbase::Name(fb));
  EXPECT_EQ(AUT_OK, AUTSetLongAttribute(fb, 7, 2));
  AUTCloseProject();
  EXPECT_EQ(bytes, ReadAll(path));
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ("good.tkp", e.path().filename().string());
  // Refused as a file would be.
  ASSERT_EQ("", Alter(path, HostileChanges().front().sql));
  bytes = ReadAll(path);
  EXPECT_EQ(AUT_E_BADPROJECT, tk::objbase::OpenProjectImage(bytes.data(), bytes.size()));
  EXPECT_THAT(tk::objbase::LastError(), HasSubstr("trigger"));
  EXPECT_EQ(AUT_E_BADPROJECT, tk::objbase::OpenProjectImage("junk", 4));
  EXPECT_THAT(tk::objbase::LastError(), HasSubstr("not a project file"));
  EXPECT_EQ(AUT_E_BADPROJECT, tk::objbase::OpenProjectImage(nullptr, 0));
  EXPECT_THAT(tk::objbase::LastError(), HasSubstr("holds no project"));
}

}  // namespace
}  // namespace objbase_test
