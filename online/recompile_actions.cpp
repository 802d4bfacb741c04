#include "online/recompile_phases.h"
#include "platform/base/not_built.h"

DWORD RebuildStepActions(CRecompileRun&) { throw CNotBuiltError("recompile: step actions from the code"); }
