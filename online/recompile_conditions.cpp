#include "online/recompile_phases.h"
#include "platform/base/not_built.h"

void RebuildConditions(CRecompileRun&) { throw CNotBuiltError("recompile: conditions from the code"); }
