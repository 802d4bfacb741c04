/*
 * Each function here throws CNotBuiltError with its own name before looking at its arguments, so a
 * caller gets an exception instead of an empty list, a null text or a zero that could pass for a
 * real result.
 */
#include "online/front/cond_statements.h"

#include "platform/base/not_built.h"

const char* CondComparatorText(int32_t) { throw CNotBuiltError("CondComparatorText"); }
int32_t CondComparatorCode(const std::string&) { throw CNotBuiltError("CondComparatorCode"); }
std::vector<CStatementText> StatementTexts(const gc_statement*) { throw CNotBuiltError("StatementTexts"); }
CStatementList MakeStatementList(const std::vector<CStatementText>&) { throw CNotBuiltError("MakeStatementList"); }
int CondNetworkSize(const std::string&) { throw CNotBuiltError("CondNetworkSize"); }
CCondStatementsResult ConditionStatements(const CCondStatementsInput&) { throw CNotBuiltError("ConditionStatements"); }
CCondStatementsResult StepOrTransitionStatements(const std::string&, char, bool) {
  throw CNotBuiltError("StepOrTransitionStatements");
}
