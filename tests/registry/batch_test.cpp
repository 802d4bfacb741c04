// Batches: several calls as one transaction of the store.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "tests/registry/registry_fixture.h"

namespace tk::registry::test {
namespace {

using BatchTest = RegistryTest;

// Reads through a connection of its own: what other processes see.
DWORD CommittedDword(const std::string& store_path, const char* path, const char* name) {
  auto other = Store::Open(store_path);
  EXPECT_TRUE(other);
  if (!other) return 0;
  HKEY key = nullptr;
  if (other->OpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD v = 0, size = 4;
  if (other->QueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS)
    v = 0;
  other->CloseKey(key);
  return v;
}

TEST_F(BatchTest, CommitsAllChangesTogetherOrNone) {
  HKEY key = Create("Settings");
  SetDword(key, "A", 1);
  SetDword(key, "B", 1);
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit);
    {
      WriteBatch batch;
      SetDword(key, "A", 2);
      RegCloseKey(Create("Settings\\New"));
      SetDword(key, "B", 2);
      // The batch's own calls see its changes; other connections do not.
      EXPECT_EQ(GetDword(key, "B"), 2u);
      EXPECT_EQ(CommittedDword(store_path_, "Settings", "B"), 1u);
      if (commit) {
        EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
      }
    }
    const DWORD expected = commit ? 2 : 1;
    EXPECT_EQ(GetDword(key, "A"), expected);
    EXPECT_EQ(GetDword(key, "B"), expected);
    EXPECT_EQ(CommittedDword(store_path_, "Settings", "A"), expected);
    EXPECT_EQ(SubKeys(key), commit ? std::vector<std::string>{"New"} : std::vector<std::string>{});
  }
  RegCloseKey(key);
}

TEST_F(BatchTest, AProcessKilledInTheBatchLeavesTheEarlierValues) {
  HKEY key = Create("Settings");
  SetDword(key, "A", 1);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto store = Store::Open(store_path_);
    HKEY own = nullptr;
    DWORD v = 2;
    if (!store || store->BeginBatch() != ERROR_SUCCESS ||
        store->OpenKeyEx(HKEY_CURRENT_USER, "Settings", 0, KEY_ALL_ACCESS, &own) != ERROR_SUCCESS ||
        store->SetValueEx(own, "A", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) != ERROR_SUCCESS ||
        store->SetValueEx(own, "B", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) != ERROR_SUCCESS)
      _exit(1);
    _exit(0);  // no end of the batch, as when the process is killed
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ResetDefaultStore();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Settings", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(key, "A"), 1u);
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{"A"});
  RegCloseKey(key);
}

// A failed call and a batch begun inside the batch and ended without
// commit take back only their own changes; what the batch still writes to
// the same keys afterwards is recorded as a change.
TEST_F(BatchTest, InnerFailuresTakeBackOnlyTheirOwnChanges) {
  HKEY key = Create("Settings");
  HKEY gone = Create("Settings\\Gone");
  ASSERT_EQ(RegDeleteKey(key, "Gone"), ERROR_SUCCESS);
  {
    WriteBatch batch;
    {
      WriteBatch inner;
      SetDword(key, "B", 1);
      RegCloseKey(Create("Settings\\Inner"));
    }
    DWORD v = 9;
    EXPECT_EQ(RegSetValueEx(gone, "X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_KEY_DELETED);
    SetDword(key, "A", 1);
    SetDword(key, "C", 1);
    EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
  }
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"A", "C"}));
  EXPECT_TRUE(SubKeys(key).empty());
  RegCloseKey(gone);
  RegCloseKey(key);

  // Every key the batch changed carries the batch's serial, the last one.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(store_path_.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(
                raw,
                "SELECT c.kind, c.subtree, c.serial = (SELECT value FROM meta WHERE name = 'serial') "
                "FROM changes c JOIN keys k ON k.id = c.key WHERE k.name = 'Settings' "
                "ORDER BY c.kind, c.subtree",
                -1, &s, nullptr),
            SQLITE_OK);
  std::vector<std::string> rows;
  while (sqlite3_step(s) == SQLITE_ROW)
    rows.push_back(std::to_string(sqlite3_column_int(s, 0)) + "/" + std::to_string(sqlite3_column_int(s, 1)) +
                   (sqlite3_column_int(s, 2) ? " latest" : " earlier"));
  sqlite3_finalize(s);
  sqlite3_close(raw);
  // Names: the sub-key made and deleted before the batch; values: the batch.
  EXPECT_EQ(rows, (std::vector<std::string>{"1/0 earlier", "1/1 earlier", "4/0 latest", "4/1 latest"}));
}

// A batch keeps what it read until it writes: every read after a write, a
// deletion or an inner batch taken back sees the store as it is then.
TEST_F(BatchTest, ReadsInABatchFollowItsOwnChanges) {
  HKEY key = Create("Settings");
  SetDword(key, "A", 1);
  SetDword(key, "B", 1);
  HKEY sub = Create("Settings\\Sub");
  SetDword(sub, "X", 1);
  // A key whose values are too large to keep is read value by value.
  HKEY large = Create("Settings\\Large");
  const std::string big(40 * 1024, 'x');
  for (const char* name : {"P", "Q"})
    ASSERT_EQ(RegSetValueEx(large, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(big.data()),
                            static_cast<DWORD>(big.size())),
              ERROR_SUCCESS);
  SetDword(large, "R", 5);
  {
    WriteBatch batch;
    EXPECT_EQ(GetDword(key, "a"), 1u);  // names without regard to case
    SetDword(key, "A", 2);
    EXPECT_EQ(GetDword(key, "A"), 2u);
    SetDword(key, "A", 3);  // the key's change is recorded already
    EXPECT_EQ(GetDword(key, "A"), 3u);
    EXPECT_EQ(RegDeleteValue(key, "B"), ERROR_SUCCESS);
    DWORD v = 0, size = 4;
    EXPECT_EQ(RegQueryValueEx(key, "B", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_FILE_NOT_FOUND);
    {
      WriteBatch inner;
      SetDword(key, "A", 4);
      EXPECT_EQ(GetDword(key, "A"), 4u);
    }
    EXPECT_EQ(GetDword(key, "A"), 3u) << "the inner batch was taken back";
    EXPECT_EQ(GetDword(sub, "X"), 1u);
    EXPECT_EQ(RegDeleteKey(key, "Sub"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(sub, "X", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_KEY_DELETED);
    EXPECT_EQ(GetDword(large, "R"), 5u);
    SetDword(large, "R", 6);
    EXPECT_EQ(GetDword(large, "R"), 6u);
    EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
  }
  EXPECT_EQ(GetDword(key, "A"), 3u);
  EXPECT_EQ(CommittedDword(store_path_, "Settings", "A"), 3u);
  EXPECT_EQ(GetDword(large, "R"), 6u);
  RegCloseKey(sub);
  RegCloseKey(large);
  RegCloseKey(key);
}

// What a batch read stays kept through the batches inside it and through
// its own value writes; whatever an inner batch takes back, or a write that
// may remove keys, is read again.
TEST_F(BatchTest, WhatABatchKeepsFollowsInnerBatchesAndItsWrites) {
  HKEY key = Create("Settings");
  SetDword(key, "A", 1);
  RegCloseKey(Create("Settings\\Old"));
  const std::string big(70 * 1024, 'x');
  auto opens = [](const char* path) {
    HKEY k = nullptr;
    const LONG rc = RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &k);
    RegCloseKey(k);
    return rc;
  };
  {
    WriteBatch batch;
    EXPECT_EQ(GetDword(key, "A"), 1u);
    EXPECT_EQ(opens("Settings\\Old"), ERROR_SUCCESS);
    {
      WriteBatch inner;
      SetDword(key, "A", 2);
      SetDword(key, "New", 7);
      EXPECT_EQ(inner.Commit(), ERROR_SUCCESS);
    }
    EXPECT_EQ(GetDword(key, "A"), 2u);
    EXPECT_EQ(GetDword(key, "new"), 7u);
    {
      WriteBatch inner;
      RegCloseKey(Create("Settings\\Made"));
      EXPECT_EQ(opens("Settings\\Made"), ERROR_SUCCESS);
      SetDword(key, "A", 3);
    }  // taken back
    EXPECT_EQ(opens("Settings\\Made"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetDword(key, "A"), 2u);
    {
      WriteBatch inner;
      EXPECT_EQ(RegDeleteKey(key, "Old"), ERROR_SUCCESS);
      EXPECT_EQ(inner.Commit(), ERROR_SUCCESS);
    }
    EXPECT_EQ(opens("Settings\\Old"), ERROR_FILE_NOT_FOUND);
    // A value that makes the key's values too large to keep.
    ASSERT_EQ(RegSetValueEx(key, "Big", 0, REG_BINARY, reinterpret_cast<const BYTE*>(big.data()),
                            static_cast<DWORD>(big.size())),
              ERROR_SUCCESS);
    SetDword(key, "A", 4);
    EXPECT_EQ(GetDword(key, "A"), 4u);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "BIG", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, big.size());
    EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
  }
  EXPECT_EQ(CommittedDword(store_path_, "Settings", "A"), 4u);
  EXPECT_EQ(CommittedDword(store_path_, "Settings", "New"), 7u);
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"A", "New", "Big"}));
  RegCloseKey(key);
}

// A value written again as it is (a save of settings that did not change)
// still counts as a change of its key for the key's watchers.
TEST_F(BatchTest, AValueWrittenAgainAsItIsStillChangesItsKey) {
  HKEY key = Create("Settings");
  SetDword(key, "A", 1);
  auto serial = [&] {
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(store_path_.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(raw,
                                 "SELECT c.serial FROM changes c JOIN keys k ON k.id = c.key "
                                 "WHERE k.name = 'Settings' AND c.kind = 4 AND c.subtree = 0",
                                 -1, &s, nullptr),
              SQLITE_OK);
    const std::int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(raw);
    return v;
  };
  const std::int64_t before = serial();
  {
    WriteBatch batch;
    SetDword(key, "A", 1);
    SetDword(key, "a", 1);
    EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
  }
  EXPECT_GT(serial(), before);
  {
    WriteBatch batch;
    SetDword(key, "A", 1);
    SetDword(key, "A", 2);  // not the value the store holds
    SetDword(key, "A", 2);
    EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
  }
  EXPECT_EQ(CommittedDword(store_path_, "Settings", "A"), 2u);
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"A"}));
  RegCloseKey(key);
}

TEST_F(BatchTest, KeysCreatedInABatchOpenWhatExistsAndMakeWhatIsMissing) {
  HKEY key = Create("Settings\\Misc");
  SetDword(key, "A", 1);
  {
    WriteBatch batch;
    EXPECT_EQ(GetDword(key, "A"), 1u);
    HKEY again = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SETTINGS\\misc", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &again, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    SetDword(again, "A", 2);  // the same key through either handle
    EXPECT_EQ(GetDword(key, "A"), 2u);
    HKEY made = nullptr;
    ASSERT_EQ(
        RegCreateKeyEx(again, "New\\Deeper", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    SetDword(made, "B", 3);
    EXPECT_EQ(GetDword(made, "B"), 3u);
    EXPECT_EQ(GetDword(key, "A"), 2u);
    HKEY closed = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Settings", 0, KEY_READ, &closed), ERROR_SUCCESS);
    RegCloseKey(closed);
    HKEY none = nullptr;
    EXPECT_EQ(RegCreateKeyEx(closed, "Misc", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &none, nullptr),
              ERROR_INVALID_HANDLE);
    RegCloseKey(made);
    RegCloseKey(again);
  }  // taken back
  EXPECT_EQ(GetDword(key, "A"), 1u);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyEx(key, "New", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(BatchTest, AKeyDeletedThroughItsOwnHandleIsGoneForTheRestOfTheBatch) {
  HKEY key = Create("Settings\\Gone");
  SetDword(key, "A", 1);
  {
    WriteBatch batch;
    EXPECT_EQ(GetDword(key, "A"), 1u);
    ASSERT_EQ(RegDeleteKey(key, ""), ERROR_SUCCESS);
    DWORD v = 0, size = 4;
    EXPECT_EQ(RegQueryValueEx(key, "A", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueEx(key, "B", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_KEY_DELETED);
    EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
  }
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Settings\\Gone", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(BatchTest, OtherThreadsWaitForTheEndAndSeeItsChanges) {
  HKEY key = Create("Settings");
  SetDword(key, "A", 1);
  HKEY watcher = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, nullptr, 0, KEY_NOTIFY, &watcher), ERROR_SUCCESS);
  std::atomic<int> stage{0};
  std::atomic<LONG> notified{-1};
  std::atomic<DWORD> read{0};
  std::thread watching([&] {
    stage = 1;
    notified = RegNotifyChangeKeyValue(watcher, TRUE, REG_NOTIFY_CHANGE_LAST_SET, nullptr, FALSE);
  });
  while (stage.load() == 0) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the watcher waits
  std::thread reading;
  {
    WriteBatch batch;
    SetDword(key, "A", 2);
    reading = std::thread([&] { read = GetDword(key, "A"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(read.load(), 0u);
    EXPECT_EQ(notified.load(), -1);
    EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
  }
  reading.join();
  watching.join();
  EXPECT_EQ(read.load(), 2u);
  EXPECT_EQ(notified.load(), ERROR_SUCCESS);
  RegCloseKey(watcher);
  RegCloseKey(key);
}

TEST_F(BatchTest, EndWithoutABatchAndAStoreThatCannotOpen) {
  EXPECT_EQ(DefaultStore().EndBatch(true), ERROR_INVALID_FUNCTION);
  setenv("TK_REGISTRY", File("missing/folder/that/is/a/file").c_str(), 1);
  { std::ofstream(File("missing")) << "x"; }
  ResetDefaultStore();
  WriteBatch batch;
  EXPECT_EQ(batch.Commit(), ERROR_INVALID_FUNCTION);
  setenv("TK_REGISTRY", store_path_.c_str(), 1);
  ResetDefaultStore();
}

}  // namespace
}  // namespace tk::registry::test
