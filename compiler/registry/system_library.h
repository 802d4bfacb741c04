// The system's registry library as the wrappers load it: a fixed table of
// the registry layer's functions by their system names ("RegOpenCurrentUser"
// and so on), loaded under the name "advapi32.dll".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tk::z9reg {

class SystemLibrary {
 public:
  // The library of that file name; null when it cannot be loaded.
  static const SystemLibrary* Load(std::string_view fileName);
  // The function of that name; null when the library has none.
  void* Find(std::string_view functionName) const;
};

// Test hook: makes the library unloadable or hides functions from Find.
// A default-constructed hook restores the normal library.
struct SystemLibraryTestHook {
  bool loadable = true;
  std::vector<std::string> missingFunctions;
};
void SetSystemLibraryTestHook(SystemLibraryTestHook hook);

}  // namespace tk::z9reg
