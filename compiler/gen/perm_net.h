// The permanent instructions: the conditions and block calls that run in
// every cycle before ('P', entered at PREY, back to PREX) or after ('Q',
// POSY, POSX) the sequencer; one network per permanent operation, all of a
// list forming one subroutine.
#pragma once

#include "compiler/gen/gen_context.h"

namespace tk::comp::gen {

constexpr char kPermanentBefore = 'P';
constexpr char kPermanentAfter = 'Q';

// The networks of one list. Another selector is the error (100, 0, 0, 119).
void GenPermanent(GenContext& ctx, char selector);

}  // namespace tk::comp::gen
