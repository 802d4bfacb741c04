// One registry store in memory for a whole run, emptied between inputs:
// emptying costs less than opening and checking a new database per input.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"

namespace tkfuzz {

// Deletes the key `path` below `root` with everything below it; nothing
// when there is no such key.
inline void DeleteTree(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  std::vector<std::string> children;
  for (DWORD i = 0;; ++i) {
    char name[512];
    DWORD cch = sizeof name;
    if (RegEnumKeyEx(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name, cch);
  }
  RegCloseKey(key);
  for (const std::string& child : children) DeleteTree(root, path + "\\" + child);
  Require(RegDeleteKey(root, path.c_str()) == ERROR_SUCCESS, "delete a key of the last input");
}

// The default store, a store in memory made on the first call, with the
// trees below `roots` deleted.
inline void EmptyMemoryStore(std::initializer_list<std::pair<HKEY, const char*>> roots) {
  static bool made = false;
  if (!made) {
    tk::registry::UseDefaultStore(tk::registry::Store::OpenImage(""));
    made = true;
  }
  for (const auto& [root, path] : roots) DeleteTree(root, path);
}

}  // namespace tkfuzz
