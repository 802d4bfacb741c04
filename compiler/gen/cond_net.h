// The condition networks of a chart: one network per transition (label
// T<t>, back to TRET), per step with a supervision (V<s>, back to VRET) and
// per step with an interlock (L<s>, back to LRET); t and s are indexes of
// the analyser's transition and step tables. The sequencer body jumps into
// them and reads the condition's result from the RLO at the return label.
#pragma once

#include "compiler/gen/gen_context.h"

namespace tk::comp::gen {

// The transition networks: first the fixed head's network (CLR), then one
// per transition index 1..m-1. Conditions are checked while code is
// generated and after generation was switched off.
void GenTransitions(GenContext& ctx);
// The supervision and interlock networks, one per step index 1..n-1 whose
// condition is not empty.
void GenSupervisions(GenContext& ctx);
void GenInterlocks(GenContext& ctx);

// Check-only compile: warns about transitions without condition.
void CheckTransitions(GenContext& ctx);

}  // namespace tk::comp::gen
