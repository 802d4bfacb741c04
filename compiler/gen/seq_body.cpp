#include "compiler/gen/seq_body.h"

#include "compiler/frame/message_numbers.h"
#include "compiler/gen/gen_context.h"

namespace tk::comp::gen {

// Bodies follow; until then a generating compile fails loudly here.
void GenSequencerBody(GenContext& ctx) {
  if (ctx.HasErrors()) return;
  ctx.Error(msg::kAtLibrary, 0, msg::kDetailNotBuilt, msg::kInternal);
}

}  // namespace tk::comp::gen
