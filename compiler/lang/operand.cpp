#include "compiler/lang/operand.h"

#include "compiler/frame/instance.h"

namespace tk::comp {

bool NormaliseOperand(const char*, std::size_t, std::string* out, bool) {
  if (out) out->clear();
  return false;
}

ComparatorFamily FamilyOfComparator(std::string_view) { return ComparatorFamily::kNone; }
std::string PlainComparator(std::string_view) { return "?"; }
bool TypeAcceptsFamily(int32_t, ComparatorFamily) { return false; }

SeqOperandResolver::SeqOperandResolver(const Instance& instance) : instance_(instance) {}
bool SeqOperandResolver::AllSteps(std::string_view, std::string*) const { return false; }
bool SeqOperandResolver::Step(std::string_view, std::string*, std::string*) const { return false; }
bool SeqOperandResolver::BoolElement(std::string_view, SeqElement*) const { return false; }
bool SeqOperandResolver::TypedElement(std::string_view, SeqElement*) const { return false; }
bool SeqOperandResolver::AnyElement(std::string_view, SeqElement*, bool*) const { return false; }
bool SeqOperandResolver::ElementPosition(std::string_view, SeqPosition*) const { return false; }
bool SeqOperandResolver::ElementBitPosition(std::string_view, int32_t*, int32_t*) const { return false; }

OperandChecker::OperandChecker(const Instance& instance) : instance_(instance) {}
PreScanKind OperandChecker::PreScan(std::string_view, std::string* copy) {
  if (copy) copy->clear();
  return PreScanKind::kPlain;
}
bool OperandChecker::Resolve(std::string_view, bool, ResolvedOperand*) const { return false; }
bool OperandChecker::Check(std::string_view, OperandInfo*) const { return false; }
bool OperandChecker::WriteOperand(std::string_view, OperandInfo*, OperandMarks*) const { return false; }
bool OperandChecker::ValueOperand(std::string_view, OperandInfo*, OperandMarks*) const { return false; }
bool OperandChecker::ContactOperand(std::string_view, OperandInfo*) const { return false; }
bool OperandChecker::ComparatorOperand(std::string_view, std::string_view, OperandInfo*) const { return false; }
bool OperandChecker::IsSymbol(std::string_view) const { return false; }

}  // namespace tk::comp
