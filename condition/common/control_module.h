// The entry points every condition control module answers alike: the class
// object of a class of its table and whether it may be unloaded. A module
// writes its own registration beside them.
#pragma once

#include <string>

#include "platform/com/server.h"

namespace pel {

// Writes a key below HKEY_CLASSES_ROOT with a text value (null: only the
// key), the default value unless a name is given.
bool WriteClassesKey(const std::string& path, const char* text, const char* valueName = nullptr);
// Deletes a key below HKEY_CLASSES_ROOT with its subtree; a missing key
// counts as deleted. The registry's error otherwise.
LONG DeleteClassesTree(const std::string& path);

}  // namespace pel

#define PEL_CONTROL_CLASS_OBJECT_ENTRY_POINTS(classes)                                                      \
  extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, \
                                                                              void** ppv) {                 \
    return ::tk::com::ServerGetClassObject(classes, rclsid, riid, ppv);                                     \
  }                                                                                                         \
  extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {                             \
    return ::tk::com::ServerCanUnloadNow();                                                                 \
  }
