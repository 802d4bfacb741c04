#include "platform/com/classes_root.h"

#include <vector>

#include "platform/registry/registry.h"

namespace tk::com::detail {

std::optional<std::string> ReadClassesRootString(const std::string& subkey, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::string> result;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::vector<BYTE> data(size + 1);
    DWORD got = size;
    if (RegQueryValueEx(key, name, nullptr, &type, data.data(), &got) == ERROR_SUCCESS) {
      std::string text(reinterpret_cast<const char*>(data.data()), got);
      while (!text.empty() && text.back() == '\0') text.pop_back();
      result = std::move(text);
    }
  }
  RegCloseKey(key);
  return result;
}

bool WriteClassesRootString(const std::string& subkey, const char* name, const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LONG rc = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool IsValidProgId(std::string_view progId) {
  // A zero would cut the registry path short and name another key.
  return !progId.empty() && progId.find('\\') == std::string_view::npos &&
         progId.find('\0') == std::string_view::npos && progId.front() != '{';
}

}  // namespace tk::com::detail
