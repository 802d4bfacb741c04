#include "online/recompile_phases.h"
#include "platform/base/not_built.h"

DWORD RebuildPermanentInstructions(CRecompileRun&) {
  throw CNotBuiltError("recompile: permanent instructions from the code");
}
