// Registry files as outside input: the bytes are opened as a store and its
// whole tree is enumerated and queried; then they are restored as a saved key
// file into a fresh store, which is walked the same way. Bad files must give
// an error, never a crash.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
  for (DWORD i = 0; i < 10000; ++i) {
    DWORD cch = static_cast<DWORD>(name.size()), cb = static_cast<DWORD>(data.size()), type = 0;
    LONG rc = store.EnumValue(key, i, name.data(), &cch, nullptr, &type, data.data(), &cb);
    if (rc == ERROR_NO_MORE_ITEMS || (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)) break;
    if (rc == ERROR_SUCCESS) {
      cb = static_cast<DWORD>(data.size());
      store.QueryValueEx(key, name.data(), nullptr, &type, data.data(), &cb);
    }
  }
  std::vector<char> sub(std::min<DWORD>(max_sub, 4096) + 1);
  for (DWORD i = 0; i < 10000; ++i) {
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

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string dir = (std::filesystem::temp_directory_path() / "tkregfuzz-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 0;
  const std::string as_store = dir + "/input.db";
  const std::string as_key = dir + "/input.key";
  WriteFile(as_store, data, size);
  WriteFile(as_key, data, size);
  if (auto store = Store::Open(as_store)) {
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                      HKEY_CURRENT_CONFIG})
      Walk(*store, root, 0);
  }
  if (auto fresh = Store::Open(dir + "/fresh.db")) {
    HKEY target = nullptr;
    if (fresh->CreateKey(HKEY_CURRENT_USER, "Restored", &target) == ERROR_SUCCESS) {
      if (fresh->RestoreKey(target, as_key.c_str(), 0) == ERROR_SUCCESS) Walk(*fresh, target, 0);
      fresh->CloseKey(target);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
