#include "compiler/lang/operand_desc.h"

#include "compiler/frame/instance.h"
#include "compiler/tkcomp.h"

namespace tk::comp {

ParseService::ParseService(const Instance& instance) : instance_(instance) {}
int32_t ParseService::ParseOperand(const char*, const char*, std::string*, std::string*) const {
  return GC_E_NOT_BUILT;
}
int32_t ParseService::XrefDescription(const char*, XrefDesc*) const { return GC_E_NOT_BUILT; }
int32_t ParseService::SigliDescription(const char*, bool, SigliDesc*) const { return GC_E_NOT_BUILT; }
int32_t ParseService::ActDescription(const char*, ActDesc*) const { return GC_E_NOT_BUILT; }

}  // namespace tk::comp
