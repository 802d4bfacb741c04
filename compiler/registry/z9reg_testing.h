// Test support for the registry wrappers; not part of tkcomp's interface.
#pragma once

#include "compiler/registry/system_library.h"

namespace tk::z9reg {

// Forgets the server switch and every binding (the server library is
// unloaded) and the loaded system library, so that the next call starts as
// the first call of a process.
void ResetForTests();

// True while the registry server library is loaded and bound.
bool ServerBoundForTests();

// How many times a load of the registry server library was tried.
int ServerLoadAttemptsForTests();

}  // namespace tk::z9reg
