// The code phases of a recompile that the driver runs after the chains,
// names and comments: step actions, the conditions of transitions,
// supervisions and interlocks, the permanent instructions, and, in the
// clean-up, the interface text of the rebuilt block. Each reads the compiled
// block through run.ctx and builds into run.block.
#pragma once

#include "online/recompile.h"

// 0, or the diagnostic code of the first failing step network (message
// 1040); the actions rebuilt so far stay. Polls the cancel key once per
// network.
DWORD RebuildStepActions(CRecompileRun& run);
// Each network that cannot be rebuilt gives its own message 1041; polls the
// cancel key once per network.
void RebuildConditions(CRecompileRun& run);
// Each network that cannot be rebuilt gives its own message 1041; 0.
DWORD RebuildPermanentInstructions(CRecompileRun& run);
// Builds run.interfaceResult from run.ctx.declarations (only called when a
// declaration list was read); failures are recompile messages.
void BuildInterfaceText(CRecompileRun& run);
