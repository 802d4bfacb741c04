// Writes the seed corpus of the registry file fuzz target into the folder
// given as argument: a small valid store, a saved key file, and two broken
// stores (cut short, and with damaged pages). The stores are compacted to
// 512-byte pages to stay small.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/registry/store.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

bool Compact(const std::string& path) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA journal_mode = DELETE; PRAGMA page_size = 512; VACUUM;",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  const std::string work = out + "/.work";
  std::filesystem::create_directories(work);
  const std::string store_path = work + "/store.db";
  const std::string key_path = work + "/saved.key";
  {
    LONG error = 0;
    auto store = tk::registry::Store::Open(store_path, &error);
    if (!store) return 1;
    HKEY app = nullptr, frame = nullptr;
    char cls[] = "Layout";
    store->CreateKeyEx(HKEY_CURRENT_USER, "Software\\Maker\\Workspace", 0, cls, 0, KEY_ALL_ACCESS,
                       nullptr, &app, nullptr);
    DWORD d = 7;
    store->SetValueEx(app, "Path", 0, REG_DWORD, reinterpret_cast<BYTE*>(&d), 4);
    store->SetValueEx(app, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("Größe\0"), 8);
    store->SetValueEx(app, "", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>("a\0b\0"), 5);
    for (const char* name : {"Frames\\Frame0", "Frames\\Frame1", "Frames\\Frame10"}) {
      store->CreateKey(app, name, &frame);
      const BYTE placement[44] = {44};
      store->SetValueEx(frame, "WindowPlacement", 0, REG_BINARY, placement, sizeof placement);
      store->CloseKey(frame);
    }
    store->CreateKey(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-000000000001}", &frame);
    store->SetValue(frame, "InprocServer32", REG_SZ, "/usr/lib/x.so", 0);
    store->CloseKey(frame);
    if (store->SaveKey(app, key_path.c_str(), nullptr) != ERROR_SUCCESS) return 1;
    store->CloseKey(app);
  }
  if (!Compact(store_path) || !Compact(key_path)) return 1;
  const std::string store = Read(store_path);
  Write(out + "/valid_store", store);
  Write(out + "/saved_key", Read(key_path));
  Write(out + "/truncated_store", store.substr(0, store.size() / 2));
  std::string damaged = store;
  for (std::size_t i = 600; i < damaged.size(); i += 7) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
  Write(out + "/damaged_store", damaged);
  std::filesystem::remove_all(work);
  return 0;
}
