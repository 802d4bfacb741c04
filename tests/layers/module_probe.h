// Loading a built module the way the COM layer loads a server: every symbol
// bound at once, so that one the module neither defines nor takes from the
// libraries it links is an error here rather than a crash at the first call.
#pragma once

#include <string>

namespace tk::layers {

// "" when the module loads with every symbol bound, else the loader's error.
// The module stays loaded.
std::string LoadModuleNow(const std::string& path);

}  // namespace tk::layers
