// The step action networks: one network per step index i (label S<i>, back
// to SRET) with the action lines of the step: N, S, R, D, L, ON/OFF, the
// all-steps switch-off, calls, counters, timers and assignments.
#pragma once

#include "compiler/gen/gen_context.h"

namespace tk::comp::gen {

// The fixed head's network (CLR), then one network per step index 1..n-1.
// Lines are analysed and reported also after generation was switched off.
void GenActions(GenContext& ctx);

// Check-only compile: warns about steps without actions.
void CheckActions(GenContext& ctx);

}  // namespace tk::comp::gen
