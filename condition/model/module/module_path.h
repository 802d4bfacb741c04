// The file path of the library (or program) this code is linked into.
#pragma once

#include <string>

namespace zem {

std::string ModulePath();

}  // namespace zem
