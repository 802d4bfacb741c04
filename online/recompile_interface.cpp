#include "online/recompile_phases.h"
#include "platform/base/not_built.h"

void BuildInterfaceText(CRecompileRun&) { throw CNotBuiltError("recompile: interface text of the rebuilt block"); }
