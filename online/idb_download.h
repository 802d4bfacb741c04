// The controller's side of a download: the controller told to load the
// blocks of its online folder again.
#pragma once

#include <cstdint>
#include <string>


namespace tk::online {

// Tells a running controller to load its online folder again. 0 when it
// loaded them, or when no controller answers on the path (it loads them
// when it starts); else the online access's result with the controller's
// reason in `problem`.
uint32_t ReloadControllerBlocks(const std::string& onlinePath, std::string* problem);

}  // namespace tk::online
