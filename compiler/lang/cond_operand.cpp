#include "compiler/lang/cond_operand.h"

#include "compiler/frame/instance.h"
#include "compiler/tkcomp.h"

namespace tk::comp {

CondCompiler::CondCompiler(const Instance& instance) : instance_(instance) {}
int32_t CondCompiler::Contact(const char*, CondTexts*) const { return GC_E_NOT_BUILT; }
int32_t CondCompiler::Coil(const char*, CondTexts*) const { return GC_E_NOT_BUILT; }
int32_t CondCompiler::Comparator(const char*, const char*, CondTexts*) const { return GC_E_NOT_BUILT; }
int32_t CondCompiler::ComparatorFull(const char*, const char*, const char*, CondComparison*) const {
  return GC_E_NOT_BUILT;
}
int32_t CondCompiler::ContactCode(const char*, std::string*, std::string*) const { return GC_E_NOT_BUILT; }
int32_t CondCompiler::ComparatorCode(const char*, const char*, std::string*, int32_t*, std::string*) const {
  return GC_E_NOT_BUILT;
}

}  // namespace tk::comp
