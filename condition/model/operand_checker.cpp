/*
 * Gives COperandChecker fixed answers: a description request fails and leaves its output string
 * unwritten, and the client check adds no errors.
 */
#include "condition/model/operand_checker.h"

#include "platform/base/not_built.h"

namespace zem {

HRESULT COperandChecker::GetOperandDescription(CElement*, BSTR*, bool) { return E_FAIL; }
void COperandChecker::CheckIfClient(COperand*, CheckErrorList*, bool) {}

}  // namespace zem
