/*
 * Creates and removes registry keys below HKEY_CLASSES_ROOT for the control modules. Deletion
 * works depth first by calling itself for each child, because RegDeleteKey refuses a key that
 * still has subkeys.
 */
#include "condition/common/control_module.h"

#include <vector>

#include "platform/registry/registry.h"

namespace pel {

bool WriteClassesKey(const std::string& path, const char* text, const char* valueName) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  bool ok = true;
  if (text != nullptr)
    ok = RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::char_traits<char>::length(text) + 1)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

LONG DeleteClassesTree(const std::string& path) {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key);
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (rc != ERROR_SUCCESS) return rc;
  // The names are collected before anything is deleted, since removing a key during the
  // enumeration would shift the indexes and skip some.
  std::vector<std::string> children;
  for (DWORD i = 0;; ++i) {
    char name[256] = {};
    DWORD size = sizeof name;
    if (RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name, size);
  }
  RegCloseKey(key);
  // The first error ends the deletion; children removed before it stay removed.
  for (const std::string& child : children)
    if ((rc = DeleteClassesTree(path + "\\" + child)) != ERROR_SUCCESS) return rc;
  rc = RegDeleteKey(HKEY_CLASSES_ROOT, path.c_str());
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

}  // namespace pel
