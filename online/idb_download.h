// The controller's side of a download: the sequencer's initialise input
// set in the controller's instance data block, and the controller told to
// load the blocks of its online folder again.
#pragma once

#include <cstdint>
#include <string>

#include "host/objbase/aut.h"

namespace tk::online {

// Sets the INIT input (the MOP member) of the sequencer whose instance
// data block `onlineDB` is in the controller on `onlinePath`: the data
// block's layout is read from the project. 0, the online access's result,
// or 1 when the data block is no sequencer's.
uint32_t SetSequencerInit(const std::string& onlinePath, HAUTOBJ onlineDB);

// Tells a running controller to load its online folder again. 0 when it
// loaded them, or when no controller answers on the path (it loads them
// when it starts); else the online access's result with the controller's
// reason in `problem`.
uint32_t ReloadControllerBlocks(const std::string& onlinePath, std::string* problem);

}  // namespace tk::online
