// The store file: persistence, bad files, saved key files, loaded keys,
// several stores and processes, change notification.
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <thread>

#include "tests/registry/registry_fixture.h"

namespace tk::registry::test {
namespace {

using StoreTest = RegistryTest;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A small tree: App\{Frames\{Frame0,Frame1}, Empty} with values of
// several types, and a class on Frames.
void BuildTree(HKEY parent) {
  HKEY app = nullptr, frames = nullptr, f = nullptr;
  ASSERT_EQ(RegCreateKey(parent, "App", &app), ERROR_SUCCESS);
  DWORD d = 42;
  ASSERT_EQ(RegSetValueEx(app, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&d), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(app, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("Editor"), 6),
            ERROR_SUCCESS);
  char cls[] = "FrameList";
  ASSERT_EQ(RegCreateKeyEx(app, "Frames", 0, cls, 0, KEY_ALL_ACCESS, nullptr, &frames, nullptr),
            ERROR_SUCCESS);
  for (const char* name : {"Frame1", "Frame0"}) {
    ASSERT_EQ(RegCreateKey(frames, name, &f), ERROR_SUCCESS);
    const BYTE placement[44] = {44, 0, 0, 0, 7};
    ASSERT_EQ(RegSetValueEx(f, "WindowPlacement", 0, REG_BINARY, placement, sizeof placement),
              ERROR_SUCCESS);
    RegCloseKey(f);
  }
  ASSERT_EQ(RegCreateKey(app, "Empty", &f), ERROR_SUCCESS);
  RegCloseKey(f);
  RegCloseKey(frames);
  RegCloseKey(app);
}

// Text form of a subtree: names, classes, values with type and bytes, in
// enumeration order.
std::string Dump(HKEY key, int depth = 0) {
  std::string out;
  char name[300];
  BYTE data[300];
  for (DWORD i = 0;; ++i) {
    DWORD cch = sizeof name, cb = sizeof data, type = 0;
    if (RegEnumValue(key, i, name, &cch, nullptr, &type, data, &cb) != ERROR_SUCCESS) break;
    out += std::string(depth * 2, ' ') + "@" + name + ":" + std::to_string(type) + "=" +
           std::string(reinterpret_cast<char*>(data), cb) + "\n";
  }
  for (DWORD i = 0;; ++i) {
    DWORD cch = sizeof name;
    char cls[64];
    DWORD cls_cch = sizeof cls;
    if (RegEnumKeyEx(key, i, name, &cch, nullptr, cls, &cls_cch, nullptr) != ERROR_SUCCESS) break;
    out += std::string(depth * 2, ' ') + name + "(" + cls + ")\n";
    HKEY sub = nullptr;
    if (RegOpenKeyEx(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) break;
    out += Dump(sub, depth + 1);
    RegCloseKey(sub);
  }
  return out;
}

TEST_F(StoreTest, ContentPersistsAcrossReopening) {
  BuildTree(HKEY_CURRENT_USER);
  std::string before = Dump(HKEY_CURRENT_USER);
  ASSERT_NE(before.find("Frame1"), std::string::npos);
  ResetDefaultStore();
  EXPECT_EQ(Dump(HKEY_CURRENT_USER), before);
}

// A store in memory as the default store: the C functions read and write it,
// the store file is left alone, and a reset opens the file again.
TEST_F(StoreTest, AStoreInMemoryServesAsTheDefaultStoreUntilTheReset) {
  BuildTree(HKEY_CURRENT_USER);
  const std::string file = Dump(HKEY_CURRENT_USER);
  LONG error = -1;
  UseDefaultStore(Store::OpenImage(DefaultStore().Image(), &error));
  ASSERT_EQ(error, ERROR_SUCCESS);
  EXPECT_EQ(DefaultStore().Path(), "");
  EXPECT_EQ(DefaultStoreProblem(), "");
  EXPECT_EQ(Dump(HKEY_CURRENT_USER), file);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "OnlyInMemory", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string changed = Dump(HKEY_CURRENT_USER);
  EXPECT_NE(changed, file);

  UseDefaultStore(Store::OpenImage(""));
  EXPECT_EQ(Dump(HKEY_CURRENT_USER), "") << "an empty image: an empty store";
  UseDefaultStore(nullptr);
  EXPECT_EQ(DefaultStore().Path(), store_path_);
  EXPECT_EQ(Dump(HKEY_CURRENT_USER), file);
}

TEST_F(StoreTest, FilesAreCreatedPrivate) {
  std::string nested = File("a/b/registry.db");
  setenv("TK_REGISTRY", nested.c_str(), 1);
  ResetDefaultStore();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "x", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  struct stat st {};
  ASSERT_EQ(stat(nested.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(File("a/b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(File("a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Sets or clears environment variables for the length of a scope.
class EnvironmentScope {
 public:
  ~EnvironmentScope() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }
  void Set(const char* name, const char* value) {
    const char* old = getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(StoreTest, DefaultStorePathFollowsTheEnvironment) {
  EnvironmentScope env;
  EXPECT_EQ(DefaultStorePath(), store_path_);
  env.Set("TK_REGISTRY", nullptr);
  std::string xdg = File("xdg");
  env.Set("XDG_CONFIG_HOME", xdg.c_str());
  EXPECT_EQ(DefaultStorePath(), xdg + "/tkeditor/registry.db");
  env.Set("XDG_CONFIG_HOME", "relative/config");  // ignored
  env.Set("HOME", dir_.c_str());
  EXPECT_EQ(DefaultStorePath(), dir_.string() + "/.config/tkeditor/registry.db");
  env.Set("HOME", "relative-home");
  EXPECT_EQ(DefaultStorePath(), "");
  env.Set("HOME", nullptr);
  env.Set("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(DefaultStorePath(), "");
}

// Without a place for the store, the default store is never opened in the
// current directory: every call says why, and so does DefaultStoreProblem.
TEST_F(StoreTest, WithoutAPlaceTheDefaultStoreRefusesAndCreatesNothing) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  const std::filesystem::path work = dir_ / "work";
  std::filesystem::create_directory(work);
  std::filesystem::current_path(work);
  {
    EnvironmentScope env;
    env.Set("TK_REGISTRY", nullptr);
    env.Set("XDG_CONFIG_HOME", nullptr);
    env.Set("HOME", nullptr);
    ResetDefaultStore();
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, "x", &key), ERROR_ENVVAR_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &key), ERROR_ENVVAR_NOT_FOUND);
    const std::string problem = DefaultStoreProblem();
    EXPECT_NE(problem.find("TK_REGISTRY"), std::string::npos) << problem;
    EXPECT_NE(problem.find("HOME"), std::string::npos) << problem;
    ResetDefaultStore();
  }
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(std::filesystem::is_empty(work));
  ResetDefaultStore();
  EXPECT_EQ(DefaultStoreProblem(), "");

  // A store that cannot be opened is named with the reason.
  EnvironmentScope env;
  env.Set("TK_REGISTRY", File("saved.key").c_str());
  std::filesystem::create_directory(File("saved.key"));
  ResetDefaultStore();
  EXPECT_EQ(DefaultStoreProblem(), "the registry store " + File("saved.key") +
                                       " cannot be used: The registry key could not be opened.");
  ResetDefaultStore();
}

#ifdef TK_EDITOR_PROGRAM
// The program a user runs says so and stops, and leaves no store behind.
TEST_F(StoreTest, AProgramWithoutAPlaceForItsStoreSaysSoAndStops) {
  const std::filesystem::path work = dir_ / "work";
  std::filesystem::create_directory(work);
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(err[1], 2);
    close(err[0]);
    if (chdir(work.c_str()) != 0) _exit(99);
    unsetenv("TK_REGISTRY");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    execl(TK_EDITOR_PROGRAM, TK_EDITOR_PROGRAM, static_cast<char*>(nullptr));
    _exit(98);
  }
  close(err[1]);
  std::string output;
  char buf[512];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) output.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(output.find("no place for the registry store"), std::string::npos) << output;
  EXPECT_TRUE(std::filesystem::is_empty(work));
}
#endif

// Bad files are refused with a clear error and left exactly as they were,
// by Store::Open and by the C functions on the default store.
TEST_F(StoreTest, BadFilesAreRefusedAndLeftUntouched) {
  std::mt19937 rng(7);
  std::string random(8192, '\0');
  for (char& c : random) c = static_cast<char>(rng());

  std::string other_schema = File("other.db");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other_schema.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE people(name TEXT); INSERT INTO people VALUES('x');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  // A real store whose pages are damaged past the header.
  std::string damaged = File("damaged.db");
  {
    LONG error = 0;
    auto store = Store::Open(damaged, &error);
    ASSERT_TRUE(store);
    HKEY key = nullptr;
    ASSERT_EQ(store->CreateKey(HKEY_CURRENT_USER, "Some\\Key", &key), ERROR_SUCCESS);
    store->CloseKey(key);
  }
  std::string bytes = ReadFile(damaged);
  ASSERT_GT(bytes.size(), 4096u);
  for (std::size_t i = 4096 + 8; i < bytes.size(); ++i) bytes[i] = static_cast<char>(rng());
  WriteFile(damaged, bytes);
  // A saved key file is not a store.
  std::string saved = File("saved.key");
  ASSERT_EQ(RegSaveKey(HKEY_CURRENT_USER, saved.c_str(), nullptr), ERROR_SUCCESS);

  WriteFile(File("random.db"), random);
  struct Case {
    std::string path;
    LONG error;
  } cases[] = {
      {File("random.db"), ERROR_NOT_REGISTRY_FILE},
      {other_schema, ERROR_NOT_REGISTRY_FILE},
      {damaged, ERROR_REGISTRY_CORRUPT},
      {saved, ERROR_NOT_REGISTRY_FILE},
  };
  LONG error = 0;
  EXPECT_EQ(Store::Open(File("no/such/folder/x.db"), &error), nullptr);
  EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string original = ReadFile(c.path);
    EXPECT_EQ(Store::Open(c.path, &error), nullptr);
    EXPECT_EQ(error, c.error);

    setenv("TK_REGISTRY", c.path.c_str(), 1);
    ResetDefaultStore();
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, "x", &key), c.error);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &key), c.error);
    EXPECT_EQ(ReadFile(c.path), original);
  }
}

TEST_F(StoreTest, SaveAndRestoreRoundTrip) {
  HKEY source = Create("Source");
  BuildTree(source);
  std::string file = File("tree.key");
  ASSERT_EQ(RegSaveKey(source, file.c_str(), nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegSaveKey(source, file.c_str(), nullptr), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(RegSaveKey(source, File("missing/tree.key").c_str(), nullptr), ERROR_PATH_NOT_FOUND);

  // Restoring replaces everything below the target, in one step.
  HKEY target = Create("Target");
  SetDword(target, "old", 1);
  HKEY old_child = nullptr;
  ASSERT_EQ(RegCreateKey(target, "OldChild", &old_child), ERROR_SUCCESS);
  ASSERT_EQ(RegRestoreKey(target, file.c_str(), 0), ERROR_SUCCESS);
  EXPECT_EQ(Dump(target), Dump(source));
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(old_child, "x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  RegCloseKey(old_child);

  // Failed restores change nothing.
  std::string before = Dump(target);
  WriteFile(File("junk.key"), std::string(3000, 'j'));
  EXPECT_EQ(RegRestoreKey(target, File("junk.key").c_str(), 0), ERROR_NOT_REGISTRY_FILE);
  EXPECT_EQ(RegRestoreKey(target, File("none.key").c_str(), 0), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegRestoreKey(target, store_path_.c_str(), 0), ERROR_NOT_REGISTRY_FILE);
  EXPECT_EQ(RegRestoreKey(target, nullptr, 0), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Dump(target), before);
  RegCloseKey(target);
  RegCloseKey(source);
}

TEST_F(StoreTest, LoadAndUnloadAKeyFile) {
  HKEY source = Create("Hive");
  BuildTree(source);
  std::string file = File("hive.key");
  ASSERT_EQ(RegSaveKey(source, file.c_str(), nullptr), ERROR_SUCCESS);
  std::string tree = Dump(source);
  RegCloseKey(source);

  EXPECT_EQ(RegLoadKey(HKEY_CURRENT_USER, "Mounted", file.c_str()), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegLoadKey(HKEY_USERS, "A\\B", file.c_str()), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegLoadKey(HKEY_USERS, "Mounted", File("none.key").c_str()), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegLoadKey(HKEY_USERS, "Mounted", file.c_str()), ERROR_SUCCESS);
  EXPECT_EQ(RegLoadKey(HKEY_USERS, "Mounted", file.c_str()), ERROR_ALREADY_EXISTS);

  HKEY mounted = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_USERS, "Mounted", 0, KEY_ALL_ACCESS, &mounted), ERROR_SUCCESS);
  EXPECT_EQ(Dump(mounted), tree);
  SetDword(mounted, "Added", 5);
  EXPECT_EQ(RegDeleteKey(HKEY_USERS, "Mounted"), ERROR_ACCESS_DENIED);  // unload it instead

  EXPECT_EQ(RegUnLoadKey(HKEY_USERS, "Nothing"), ERROR_FILE_NOT_FOUND);
  HKEY plain = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_USERS, "Plain", &plain), ERROR_SUCCESS);
  RegCloseKey(plain);
  EXPECT_EQ(RegUnLoadKey(HKEY_USERS, "Plain"), ERROR_INVALID_PARAMETER);  // never loaded
  ASSERT_EQ(RegUnLoadKey(HKEY_USERS, "Mounted"), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(mounted, "Added", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  RegCloseKey(mounted);
  EXPECT_EQ(RegOpenKeyEx(HKEY_USERS, "Mounted", 0, KEY_READ, &mounted), ERROR_FILE_NOT_FOUND);

  // The change went back into the file.
  HKEY again = Create("Again");
  ASSERT_EQ(RegRestoreKey(again, file.c_str(), 0), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(again, "Added"), 5u);
  RegCloseKey(again);
  EXPECT_EQ(RegReplaceKey(HKEY_USERS, "x", File("n").c_str(), File("o").c_str()),
            ERROR_NOT_SUPPORTED);
}

// A saved key whose tree would lie deeper than the limit where it is loaded
// or restored is refused as too deep; the store keeps what it had.
TEST_F(StoreTest, LoadedAndRestoredTreesKeepTheDepthLimit) {
  std::string path = "Deep";
  for (int i = 1; i < 512; ++i) path += "\\D";
  HKEY deep = Create("Deep");
  RegCloseKey(deep);
  HKEY leaf = Create(path.c_str());
  RegCloseKey(leaf);
  HKEY top = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Deep", 0, KEY_ALL_ACCESS, &top), ERROR_SUCCESS);
  const std::string file = File("deep.key");
  ASSERT_EQ(RegSaveKey(top, file.c_str(), nullptr), ERROR_SUCCESS);  // 511 levels below its top
  RegCloseKey(top);

  ASSERT_EQ(RegLoadKey(HKEY_USERS, "Fits", file.c_str()), ERROR_SUCCESS);  // down to level 512
  ASSERT_EQ(RegUnLoadKey(HKEY_USERS, "Fits"), ERROR_SUCCESS);
  HKEY one = Create("One");
  ASSERT_EQ(RegRestoreKey(one, file.c_str(), 0), ERROR_SUCCESS);
  HKEY two = Create("One\\Two");
  EXPECT_EQ(RegRestoreKey(two, file.c_str(), 0), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_TRUE(SubKeys(two).empty());
  RegCloseKey(two);
  RegCloseKey(one);

  // A root saved with a tree of the full depth: one level too deep to load.
  LONG error = 0;
  auto other = Store::Open(File("other.db"), &error);
  ASSERT_TRUE(other) << error;
  HKEY base = nullptr;
  ASSERT_EQ(other->CreateKey(HKEY_CURRENT_USER, path.c_str(), &base), ERROR_SUCCESS);
  other->CloseKey(base);
  const std::string deeper = File("deeper.key");
  ASSERT_EQ(other->SaveKey(HKEY_CURRENT_USER, deeper.c_str(), nullptr), ERROR_SUCCESS);
  EXPECT_EQ(other->OpenHandleCount(), 0u);
  EXPECT_EQ(RegLoadKey(HKEY_USERS, "TooDeep", deeper.c_str()), ERROR_FILENAME_EXCED_RANGE);
  HKEY none = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_USERS, "TooDeep", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
}

// A store in memory from the bytes of a store file: the same content, the
// same checks as a file, and nothing written back.
TEST_F(StoreTest, StoresInMemoryFromTheBytesOfAStoreFile) {
  BuildTree(HKEY_CURRENT_USER);
  const std::string tree = Dump(HKEY_CURRENT_USER);
  const std::string image = DefaultStore().Image();
  LONG error = 0;
  auto copy = Store::OpenImage(image, &error);
  ASSERT_TRUE(copy) << error;
  EXPECT_EQ(copy->Path(), "");
  HKEY app = nullptr;
  ASSERT_EQ(copy->OpenKeyEx(HKEY_CURRENT_USER, "App", 0, KEY_ALL_ACCESS, &app), ERROR_SUCCESS);
  DWORD count = 0, size = 4;
  ASSERT_EQ(copy->QueryValueEx(app, "Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&count), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(count, 42u);
  ASSERT_EQ(copy->DeleteKey(app, "Empty"), ERROR_SUCCESS);  // in memory only
  copy->CloseKey(app);
  EXPECT_EQ(Dump(HKEY_CURRENT_USER), tree);
  auto again = Store::OpenImage(copy->Image(), &error);
  ASSERT_TRUE(again) << error;
  ASSERT_EQ(again->OpenKeyEx(HKEY_CURRENT_USER, "App\\Empty", 0, KEY_READ, &app), ERROR_FILE_NOT_FOUND);

  auto empty = Store::OpenImage("", &error);
  ASSERT_TRUE(empty) << error;
  HKEY key = nullptr;
  ASSERT_EQ(empty->CreateKey(HKEY_LOCAL_MACHINE, "New", &key), ERROR_SUCCESS);
  empty->CloseKey(key);

  // What a file is refused for, an image is refused for.
  auto with_sql = [&](const char* sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
    std::memcpy(bytes, image.data(), image.size());
    bytes[18] = bytes[19] = 1;
    EXPECT_EQ(sqlite3_deserialize(db, "main", bytes, static_cast<sqlite3_int64>(image.size()),
                                  static_cast<sqlite3_int64>(image.size()),
                                  SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_int64 n = 0;
    unsigned char* out = sqlite3_serialize(db, "main", &n, 0);
    std::string result(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
    sqlite3_free(out);
    sqlite3_close(db);
    return result;
  };
  std::string hive;
  {
    HKEY app_key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "App", 0, KEY_READ, &app_key), ERROR_SUCCESS);
    ASSERT_EQ(RegSaveKey(app_key, File("app.key").c_str(), nullptr), ERROR_SUCCESS);
    RegCloseKey(app_key);
    hive = ReadFile(File("app.key"));
  }
  const struct {
    const char* what;
    std::string bytes;
    LONG error;
  } cases[] = {
      {"not SQLite", std::string(4096, 'x'), ERROR_NOT_REGISTRY_FILE},
      {"a saved key file", hive, ERROR_NOT_REGISTRY_FILE},
      {"a view", with_sql("CREATE VIEW v AS SELECT * FROM keys"), ERROR_NOT_REGISTRY_FILE},
      {"a trigger", with_sql("CREATE TRIGGER t AFTER INSERT ON vals BEGIN DELETE FROM keys; END"),
       ERROR_NOT_REGISTRY_FILE},
      {"a missing column", with_sql("ALTER TABLE keys DROP COLUMN written"), ERROR_REGISTRY_CORRUPT},
      {"a missing root", with_sql("DELETE FROM keys WHERE id = 2"), ERROR_REGISTRY_CORRUPT},
      {"another version", with_sql("UPDATE meta SET value = 2 WHERE name = 'version'"), ERROR_BADDB},
      {"cut short", image.substr(0, image.size() / 2), ERROR_REGISTRY_CORRUPT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Store::OpenImage(c.bytes, &error), nullptr) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  EXPECT_EQ(Dump(HKEY_CURRENT_USER), tree);
}

// A write records its change for every key above the written one; a chain
// of parents that never reaches a root (a damaged file) is refused, not
// walked for ever, and the write is undone.
TEST_F(StoreTest, AWriteBelowACycleOfParentsIsRefused) {
  LONG error = 0;
  auto store = Store::Open(File("cycle.db"), &error);
  ASSERT_TRUE(store) << error;
  HKEY b = nullptr;
  ASSERT_EQ(store->CreateKey(HKEY_CURRENT_USER, "A\\B", &b), ERROR_SUCCESS);
  DWORD v = 1;
  ASSERT_EQ(store->SetValueEx(b, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(File("cycle.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "UPDATE keys SET parent = (SELECT id FROM keys WHERE name = 'B') WHERE name = 'A'",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  v = 2;
  EXPECT_EQ(store->SetValueEx(b, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_REGISTRY_CORRUPT);
  DWORD size = 4;
  ASSERT_EQ(store->QueryValueEx(b, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(store->CloseKey(b), ERROR_SUCCESS);
}

TEST_F(StoreTest, TwoStoresSideBySide) {
  LONG error = 0;
  auto other = Store::Open(File("other.db"), &error);
  ASSERT_TRUE(other) << error;
  EXPECT_EQ(other->Path(), File("other.db"));
  HKEY mine = Create("Shared");
  SetDword(mine, "v", 1);
  HKEY theirs = nullptr;
  ASSERT_EQ(other->CreateKey(HKEY_CURRENT_USER, "Shared", &theirs), ERROR_SUCCESS);
  DWORD v = 2;
  ASSERT_EQ(other->SetValueEx(theirs, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
            ERROR_SUCCESS);
  EXPECT_EQ(GetDword(mine, "v"), 1u);
  // A handle means something only to the store that gave it.
  DWORD size = 4;
  EXPECT_EQ(other->QueryValueEx(mine, "v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueEx(theirs, "v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(other->CloseKey(theirs), ERROR_SUCCESS);
  RegCloseKey(mine);
}

TEST_F(StoreTest, TwoProcessesWriteOneStoreAtOnce) {
  constexpr int kValues = 200;
  auto writer = [&](const char* own) {
    LONG error = 0;
    auto store = Store::Open(store_path_, &error);
    if (!store) _exit(error & 0xFF);
    HKEY own_key = nullptr, shared = nullptr;
    for (int i = 0; i < kValues; ++i) {
      if (store->CreateKey(HKEY_CURRENT_USER, own, &own_key) != ERROR_SUCCESS) _exit(11);
      if (store->CreateKey(HKEY_CURRENT_USER, "Shared", &shared) != ERROR_SUCCESS) _exit(12);
      DWORD v = static_cast<DWORD>(i);
      std::string name = std::string(own) + "-" + std::to_string(i);
      if (store->SetValueEx(own_key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) !=
          ERROR_SUCCESS)
        _exit(13);
      if (store->SetValueEx(shared, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) !=
          ERROR_SUCCESS)
        _exit(14);
      store->CloseKey(own_key);
      store->CloseKey(shared);
    }
    _exit(0);
  };
  pid_t a = fork();
  ASSERT_GE(a, 0);
  if (a == 0) writer("A");
  pid_t b = fork();
  ASSERT_GE(b, 0);
  if (b == 0) writer("B");
  for (pid_t p : {a, b}) {
    int status = 0;
    ASSERT_EQ(waitpid(p, &status, 0), p);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  HKEY shared = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Shared", 0, KEY_READ, &shared), ERROR_SUCCESS);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKey(shared, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                            nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 2u * kValues);
  for (const char* own : {"A", "B"}) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, own, 0, KEY_READ, &key), ERROR_SUCCESS);
    for (int i = 0; i < kValues; ++i) {
      std::string name = std::string(own) + "-" + std::to_string(i);
      EXPECT_EQ(GetDword(key, name.c_str()), static_cast<DWORD>(i));
      EXPECT_EQ(GetDword(shared, name.c_str()), static_cast<DWORD>(i));
    }
    // Each process's values in the order it wrote them.
    std::vector<std::string> names = ValueNames(key);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kValues));
    EXPECT_EQ(names.back(), std::string(own) + "-" + std::to_string(kValues - 1));
    RegCloseKey(key);
  }
  RegCloseKey(shared);
}

TEST_F(StoreTest, ThreadsShareTheDefaultStore) {
  constexpr int kThreads = 4;
  constexpr int kValues = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      HKEY own = nullptr, shared = nullptr;
      std::string own_name = "T" + std::to_string(t);
      if (RegCreateKey(HKEY_CURRENT_USER, own_name.c_str(), &own) != ERROR_SUCCESS) return;
      if (RegCreateKey(HKEY_CURRENT_USER, "Shared", &shared) != ERROR_SUCCESS) return;
      for (DWORD i = 0; i < kValues; ++i) {
        std::string name = own_name + "-" + std::to_string(i);
        RegSetValueEx(own, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4);
        RegSetValueEx(shared, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4);
      }
      RegCloseKey(own);
      RegCloseKey(shared);
    });
  }
  for (std::thread& t : threads) t.join();
  HKEY shared = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Shared", 0, KEY_READ, &shared), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(shared).size(), static_cast<std::size_t>(kThreads * kValues));
  for (int t = 0; t < kThreads; ++t) {
    HKEY own = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, ("T" + std::to_string(t)).c_str(), 0, KEY_READ, &own),
              ERROR_SUCCESS);
    std::vector<std::string> names = ValueNames(own);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kValues));
    for (int i = 0; i < kValues; ++i)
      EXPECT_EQ(names[i], "T" + std::to_string(t) + "-" + std::to_string(i));
    RegCloseKey(own);
  }
  RegCloseKey(shared);
}

TEST_F(StoreTest, NotifyWaitsForAChangeOfTheWatchedKind) {
  HKEY watched = Create("Watched");
  HKEY child = Create("Watched\\Child");
  int created = 0;
  auto deep = [](const std::string& start, int n) {
    std::string path = start + std::to_string(n);
    for (int level = 0; level < 100; ++level) path += "\\K";
    return path;
  };
  struct Case {
    BOOL subtree;
    DWORD filter;
    std::function<void()> ignored;  // must not end the wait
    std::function<void()> change;   // ends it
  } cases[] = {
      {FALSE, REG_NOTIFY_CHANGE_LAST_SET,
       [&] {
         HKEY k = nullptr;
         RegCreateKey(watched, ("Other" + std::to_string(created++)).c_str(), &k);
         RegCloseKey(k);
       },
       [&] { SetDword(watched, "v", 1); }},
      {FALSE, REG_NOTIFY_CHANGE_NAME, [&] { SetDword(watched, "v", 2); },
       [&] {
         HKEY k = nullptr;
         RegCreateKey(watched, ("New" + std::to_string(created++)).c_str(), &k);
         RegCloseKey(k);
       }},
      {FALSE, REG_NOTIFY_CHANGE_LAST_SET, [&] { SetDword(child, "v", 3); },
       [&] { SetDword(watched, "v", 3); }},
      {TRUE, REG_NOTIFY_CHANGE_LAST_SET, [&] { SetDword(HKEY_CURRENT_USER, "v", 4); },
       [&] { SetDword(child, "v", 4); }},
      // A path of keys made in one call: a new sub-key for the key it starts
      // below, and a change below every key above that.
      {FALSE, REG_NOTIFY_CHANGE_NAME,
       [&] { RegCloseKey(Create(deep("Watched\\Child\\Path", created++).c_str())); },
       [&] { RegCloseKey(Create(deep("Watched\\Path", created++).c_str())); }},
      {TRUE, REG_NOTIFY_CHANGE_NAME, [&] { SetDword(child, "v", 5); },
       [&] { RegCloseKey(Create(deep("Watched\\Child\\Path", created++).c_str())); }},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    HKEY watcher = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Watched", 0, KEY_NOTIFY, &watcher), ERROR_SUCCESS);
    std::atomic<LONG> result{-1};
    std::thread waiting(
        [&] { result = RegNotifyChangeKeyValue(watcher, c.subtree, c.filter, nullptr, FALSE); });
    for (int n = 0; n < 5; ++n) {
      c.ignored();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_EQ(result.load(), -1);
    }
    // The watcher may not have started before the first change: repeat it
    // until the wait ends.
    while (result.load() == -1) {
      c.change();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    waiting.join();
    EXPECT_EQ(result.load(), ERROR_SUCCESS);
    RegCloseKey(watcher);
  }
  HKEY no_notify = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Watched", 0, KEY_READ & ~KEY_NOTIFY, &no_notify),
            ERROR_SUCCESS);
  EXPECT_EQ(RegNotifyChangeKeyValue(no_notify, FALSE, REG_NOTIFY_CHANGE_NAME, nullptr, FALSE),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegNotifyChangeKeyValue(watched, FALSE, 0, nullptr, FALSE), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegNotifyChangeKeyValue(watched, FALSE, REG_NOTIFY_CHANGE_NAME, nullptr, TRUE),
            ERROR_NOT_SUPPORTED);
  RegCloseKey(no_notify);
  RegCloseKey(child);
  RegCloseKey(watched);
}

TEST_F(StoreTest, NotifySeesChangesOfAnotherProcess) {
  HKEY watched = Create("Remote");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Changes a value again and again until the parent has seen it.
    auto store = Store::Open(store_path_);
    if (!store) _exit(1);
    HKEY key = nullptr, seen = nullptr;
    if (store->OpenKeyEx(HKEY_CURRENT_USER, "Remote", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
      _exit(2);
    for (DWORD v = 1; store->OpenKeyEx(key, "Seen", 0, KEY_READ, &seen) != ERROR_SUCCESS; ++v) {
      if (store->SetValueEx(key, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) != ERROR_SUCCESS)
        _exit(3);
      usleep(5000);
    }
    _exit(0);
  }
  EXPECT_EQ(RegNotifyChangeKeyValue(watched, FALSE, REG_NOTIFY_CHANGE_LAST_SET, nullptr, FALSE),
            ERROR_SUCCESS);
  HKEY seen = nullptr;
  ASSERT_EQ(RegCreateKey(watched, "Seen", &seen), ERROR_SUCCESS);
  RegCloseKey(seen);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_GE(GetDword(watched, "v"), 1u);
  RegCloseKey(watched);
}

TEST_F(StoreTest, FlushKeyAndDeletedKeysAcrossStores) {
  HKEY key = Create("Flushed");
  SetDword(key, "v", 1);
  EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  // Deleted by another connection while this handle is open.
  auto other = Store::Open(store_path_);
  ASSERT_TRUE(other);
  ASSERT_EQ(other->DeleteKey(HKEY_CURRENT_USER, "Flushed"), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(key), ERROR_KEY_DELETED);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(key, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  RegCloseKey(key);
}

}  // namespace
}  // namespace tk::registry::test
