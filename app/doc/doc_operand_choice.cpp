// The entries the operand chooser offers for an operand being typed.
#include "app/doc/ifc_object_updater.h"
#include "app/doc/tq_doc.h"

std::vector<std::string> CTqDoc::GetOperandChoices(const std::string& operand) const {
  return DeclaredNamesStartingWith(GetInterface().Get(), operand, true);
}
