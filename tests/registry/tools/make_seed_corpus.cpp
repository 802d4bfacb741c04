// Writes the seed corpora of the registry fuzz targets: into the first folder
// given (registry_store) a small valid store, a saved key file, and two
// broken stores (cut short, and with damaged pages); into the second
// (registry_hive, when given) saved key files as RegLoadKey reads them: a
// plain one, one with odd values, one as deep as a key may be below its
// root, and two broken ones. The files are compacted to 512-byte pages to
// stay small. The SQL seeds of registry_store are kept by hand.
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

// Saves `key` of `store` into `folder`/`name`, compacted.
bool SaveSeed(tk::registry::Store& store, HKEY key, const std::string& work, const std::string& folder,
              const std::string& name) {
  const std::string path = work + "/" + name;
  if (store.SaveKey(key, path.c_str(), nullptr) != ERROR_SUCCESS || !Compact(path)) return false;
  Write(folder + "/" + name, Read(path));
  return true;
}

bool WriteHiveSeeds(const std::string& folder, const std::string& work, const std::string& plain) {
  std::filesystem::create_directories(work);
  LONG error = 0;
  auto store = tk::registry::Store::Open(work + "/store.db", &error);
  if (!store) return false;
  Write(folder + "/saved_key", plain);
  Write(folder + "/truncated_key", plain.substr(0, plain.size() / 2));
  std::string damaged = plain;
  for (std::size_t i = 700; i < damaged.size(); i += 11) damaged[i] = static_cast<char>(damaged[i] ^ 0x33);
  Write(folder + "/damaged_key", damaged);

  HKEY odd = nullptr;
  char cls[] = "Odd";
  store->CreateKeyEx(HKEY_CURRENT_USER, "Odd", 0, cls, 0, KEY_ALL_ACCESS, nullptr, &odd, nullptr);
  store->SetValueEx(odd, "unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3);
  store->SetValueEx(odd, "short dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\x01"), 1);
  store->SetValueEx(odd, "custom", 0, 0x12345, reinterpret_cast<const BYTE*>("raw"), 3);
  store->SetValueEx(odd, "", 0, REG_NONE, nullptr, 0);
  const BYTE sd[28] = {1, 0, 0x04, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 2, 0, 8, 0, 0, 0, 0, 0};
  store->SetKeySecurity(odd, 4, const_cast<BYTE*>(sd));
  HKEY sub = nullptr;
  for (const char* name : {"Frame10", "frame2", "\xC3\xA4rger", "Frame1"}) {
    store->CreateKey(odd, name, &sub);
    store->CloseKey(sub);
  }
  const bool odd_ok = SaveSeed(*store, odd, work, folder, "odd_values_key");
  store->CloseKey(odd);

  // 512 levels below the saved root: the deepest a loaded key may hold is
  // one level less.
  std::string path = "D";
  for (int i = 1; i < 512; ++i) path += "\\D";
  HKEY deep = nullptr;
  store->CreateKey(HKEY_CURRENT_CONFIG, path.c_str(), &deep);
  store->CloseKey(deep);
  return odd_ok && SaveSeed(*store, HKEY_CURRENT_CONFIG, work, folder, "too_deep_key");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <store corpus folder> [<hive corpus folder>]\n", argv[0]);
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
  if (argc == 3 && !WriteHiveSeeds(argv[2], work + "/hive", Read(key_path))) return 1;
  std::filesystem::remove_all(work);
  return 0;
}
