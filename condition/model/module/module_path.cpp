/*
 * Asks the dynamic loader which file holds this function's own code, giving an empty string on
 * failure.
 */
#include "condition/model/module/module_path.h"

#include <dlfcn.h>

namespace zem {

std::string ModulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&ModulePath), &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

}  // namespace zem
