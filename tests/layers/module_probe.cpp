#include "tests/layers/module_probe.h"

#include <dlfcn.h>

namespace tk::layers {

std::string LoadModuleNow(const std::string& path) {
  ::dlerror();
  if (::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return {};
  const char* error = ::dlerror();
  return error ? error : "cannot load " + path;
}

}  // namespace tk::layers
