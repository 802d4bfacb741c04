// Saved key files as RegLoadKey and RegRestoreKey read them: the bytes are
// put in a file in memory (no folder, nothing on disk) and loaded below
// HKEY_USERS and restored below a key of a store held in memory; what loads
// is walked. A bad file must give an error and leave the store as it was,
// never crash.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/sqlite_pool.h"
#include "platform/registry/store.h"

namespace {

using tk::registry::Store;

// Number of keys below `key` (at most `limit`), and every value read.
int Walk(Store& store, HKEY key, int depth, int limit) {
  if (depth > 600 || limit <= 0) return 0;
  char name[300];
  BYTE data[512];
  for (DWORD i = 0; i < 1000; ++i) {
    DWORD cch = sizeof name, cb = sizeof data, type = 0;
    LONG rc = store.EnumValue(key, i, name, &cch, nullptr, &type, data, &cb);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) break;
  }
  int count = 0;
  for (DWORD i = 0; count < limit; ++i) {
    DWORD cch = sizeof name;
    if (store.EnumKeyEx(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY child = nullptr;
    if (store.OpenKeyEx(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
    count += 1 + Walk(store, child, depth + 1, limit - count - 1);
    store.CloseKey(child);
  }
  return count;
}

// Every input opens fresh connections: without the per-connection memory
// SQLite sets aside in advance (lookaside slots, a first block of cache
// pages) a run touches far less new memory. Must run before SQLite starts.
bool SmallConnections() {
  sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
  sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
  return true;
}

const std::string& EmptyStore() {
  static const std::string& image = *new std::string(Store::OpenImage("")->Image());
  return image;
}

// A file holding `bytes` in memory (/dev/shm, a tmpfs, where it exists), one
// name per process, removed when it goes. SQLite opens files by their
// resolved path, so an anonymous memory file cannot stand in.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) {
    std::error_code ec;
    const std::filesystem::path dir =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path(ec);
    path_ = (dir / ("tk-registry-hive-" + std::to_string(getpid()))).string();
    const int fd = open(path_.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    std::size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (fd >= 0) close(fd);
    ok_ = fd >= 0 && done == bytes.size();
  }
  ~MemoryFile() { unlink(path_.c_str()); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const char* Path() const { return ok_ ? path_.c_str() : nullptr; }

 private:
  std::string path_;
  bool ok_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef TK_FUZZ_CAMPAIGN
  [[maybe_unused]] static const bool pooled = (tk_fuzz::SqlitePool::Install(), true);
#endif
  [[maybe_unused]] static const bool small = SmallConnections();
  MemoryFile file(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!file.Path()) return 0;
  auto store = Store::OpenImage(EmptyStore());
  if (!store) __builtin_trap();
  const std::string before = store->Image();
  if (store->LoadKey(HKEY_USERS, "Loaded", file.Path()) == ERROR_SUCCESS) {
    HKEY loaded = nullptr;
    if (store->OpenKeyEx(HKEY_USERS, "Loaded", 0, KEY_READ, &loaded) == ERROR_SUCCESS) {
      Walk(*store, loaded, 1, 5000);
      store->CloseKey(loaded);
    }
  } else if (store->Image() != before) {
    __builtin_trap();  // a refused file changed the store
  }
  HKEY target = nullptr;
  if (store->CreateKey(HKEY_CURRENT_USER, "Restored", &target) == ERROR_SUCCESS) {
    if (store->RestoreKey(target, file.Path(), 0) == ERROR_SUCCESS) Walk(*store, target, 1, 5000);
    store->CloseKey(target);
  }
  if (store->OpenHandleCount() != 0) __builtin_trap();
  return 0;
}
