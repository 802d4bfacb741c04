// Reads a value back from the registry, as tests of registration check it.
#pragma once

#include <optional>
#include <string>

#include "platform/registry/registry.h"

namespace tk::testing {

// The value's text; "<no value>" when the key exists without it; nothing when
// the key does not exist.
inline std::optional<std::string> ReadRegistryValue(HKEY root, const std::string& subkey,
                                                    const char* name = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  char data[1024] = {};
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  const LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return std::string("<no value>");
  return std::string(data);
}

}  // namespace tk::testing
