// Blocks from the project store into the controller simulator.
#pragma once

#include "host/cpu/cpu.h"

namespace tk::cpu {

// The formal parameters and area sizes of a declaration list (HBCDECL):
// the IN, OUT and IN_OUT items in the order of the list, placed at their
// bit addresses. False when the list cannot be read.
bool InterfaceFromDecl(void* declarations, BlockInterface& out);

}  // namespace tk::cpu
