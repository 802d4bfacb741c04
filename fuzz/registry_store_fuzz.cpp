// Registry stores as outside input, all in memory (no file, no log, no sync
// per input), so that a run takes well under a millisecond:
//  - bytes that start like an SQLite file are the image of a store file,
//    opened with Store::OpenImage (the checks of Store::Open);
//  - anything else is SQL run on a fresh store image before the image is
//    opened the same way: views, triggers, other column types, dropped or
//    re-created tables and indexes, odd rows, i.e. changes at the level of
//    the schema that mutating page bytes rarely reaches.
// A store that opens is walked (every key and value enumerated and queried)
// and changed a little; bad stores must give an error, never a crash.
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/sqlite_pool.h"
#include "platform/registry/store.h"

namespace {

using tk::registry::Store;

void Walk(Store& store, HKEY key, int depth) {
  if (depth > 32) return;
  DWORD subkeys = 0, max_sub = 0, values = 0, max_name = 0, max_data = 0, sd = 0;
  char cls[64];
  DWORD cls_cch = sizeof cls;
  FILETIME ft;
  store.QueryInfoKey(key, cls, &cls_cch, nullptr, &subkeys, &max_sub, nullptr, &values, &max_name,
                     &max_data, &sd, &ft);
  std::vector<char> name(std::min<DWORD>(max_name, 4096) + 1);
  std::vector<BYTE> data(std::min<DWORD>(max_data, 1 << 16) + 1);
  for (DWORD i = 0; i < 1000; ++i) {
    DWORD cch = static_cast<DWORD>(name.size()), cb = static_cast<DWORD>(data.size()), type = 0;
    LONG rc = store.EnumValue(key, i, name.data(), &cch, nullptr, &type, data.data(), &cb);
    if (rc == ERROR_NO_MORE_ITEMS || (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)) break;
    if (rc == ERROR_SUCCESS) {
      cb = static_cast<DWORD>(data.size());
      store.QueryValueEx(key, name.data(), nullptr, &type, data.data(), &cb);
    }
  }
  std::vector<char> sub(std::min<DWORD>(max_sub, 4096) + 1);
  for (DWORD i = 0; i < 1000; ++i) {
    DWORD cch = static_cast<DWORD>(sub.size());
    LONG rc = store.EnumKeyEx(key, i, sub.data(), &cch, nullptr, nullptr, nullptr, &ft);
    if (rc != ERROR_SUCCESS) break;
    HKEY child = nullptr;
    if (store.OpenKeyEx(key, sub.data(), 0, KEY_READ, &child) == ERROR_SUCCESS) {
      Walk(store, child, depth + 1);
      store.CloseKey(child);
    }
  }
  DWORD size = 0;
  store.GetKeySecurity(key, 4, nullptr, &size);
}

// Writes that touch every table: keys, values, change records.
void Change(Store& store) {
  HKEY key = nullptr;
  if (store.CreateKey(HKEY_CURRENT_USER, "Software\\Fuzz", &key) != ERROR_SUCCESS) return;
  const DWORD v = 7;
  store.SetValueEx(key, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  store.SetValue(key, "Sub", REG_SZ, "text", 0);
  store.DeleteValue(key, "v");
  store.DeleteKey(key, "Sub");
  store.CloseKey(key);
  store.DeleteKey(HKEY_CURRENT_USER, "Software\\Fuzz");
}

void Exercise(Store& store) {
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                    HKEY_CURRENT_CONFIG})
    Walk(store, root, 0);
  Change(store);
}

// Every input opens fresh connections: without the per-connection memory
// SQLite sets aside in advance (lookaside slots, a first block of cache
// pages) a run touches far less new memory. Must run before SQLite starts.
bool SmallConnections() {
#ifdef TK_FUZZ_CAMPAIGN
  tk_fuzz::SqlitePool::Install();
#else
  sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
  sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
#endif
  return true;
}

const std::string& FreshImage() {
  static const std::string& image = *new std::string(Store::OpenImage("")->Image());
  return image;
}

// Runs SQL on a copy of a fresh store image; the connection can reach no
// file (no ATTACH, hence no VACUUM INTO, no pragmas) and stops long runs.
std::string ImageAfterSql(std::string_view sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return {};
  }
  const std::string& fresh = FreshImage();
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(fresh.size()));
  std::memcpy(copy, fresh.data(), fresh.size());
  if (fresh.size() >= 20 && copy[18] == 2 && copy[19] == 2) copy[18] = copy[19] = 1;
  std::string image;
  if (sqlite3_deserialize(db, "main", copy, static_cast<sqlite3_int64>(fresh.size()),
                          static_cast<sqlite3_int64>(fresh.size()),
                          SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) == SQLITE_OK) {
    sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_set_authorizer(
        db,
        [](void*, int action, const char*, const char*, const char*, const char*) {
          return action == SQLITE_ATTACH || action == SQLITE_DETACH || action == SQLITE_PRAGMA
                     ? SQLITE_DENY
                     : SQLITE_OK;
        },
        nullptr);
    int steps = 0;
    sqlite3_progress_handler(
        db, 1000, [](void* n) { return ++*static_cast<int*>(n) > 200 ? 1 : 0; }, &steps);
    std::string text(sql);
    const char* at = text.c_str();
    for (int statements = 0; *at && statements < 64; ++statements) {
      sqlite3_stmt* stmt = nullptr;
      const char* tail = nullptr;
      if (sqlite3_prepare_v2(db, at, -1, &stmt, &tail) != SQLITE_OK || !tail) {
        sqlite3_finalize(stmt);
        break;
      }
      if (stmt) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
        }
      }
      sqlite3_finalize(stmt);
      if (tail == at) break;
      at = tail;
    }
    sqlite3_int64 size = 0;
    if (unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0)) {
      image.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
      sqlite3_free(bytes);
    }
  }
  sqlite3_close(db);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  [[maybe_unused]] static const bool small = SmallConnections();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kHeader("SQLite format 3\0", 16);
  std::string image = input.starts_with(kHeader) ? std::string(input) : ImageAfterSql(input);
  if (image.empty()) return 0;
  if (auto store = Store::OpenImage(image)) {
    Exercise(*store);
    if (store->OpenHandleCount() != 0) __builtin_trap();  // the walk closes what it opens
  }
  return 0;
}
