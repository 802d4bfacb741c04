#include "online/kop_statements.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "front/compiler_settings.h"
#include "front/cond_statements.h"
#include "front/tq_error.h"
#include "model/kop.h"
#include "model/permanent_kop.h"
#include "model/tq_condition.h"

namespace {

bool LowMemory(const CCompileRecords& records) {
  return records.settings && (records.settings->ssbLevel == 265 || records.settings->ssbLevel == 266);
}

std::string Trimmed(std::string text) {
  auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
  text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
  return text;
}

// Copies a conversion's list into the build's records; a failure (already
// reported) or a missing list gives null.
gc_statement* Keep(CCompileRecords& records, const CCondStatementsResult& result) {
  if (result.error != 0) {
    records.status = 2;
    return nullptr;
  }
  if (!result.list) return nullptr;
  size_t count = 0;
  while (result.list.get()[count].operation[0] || result.list.get()[count].operand[0]) ++count;
  gc_statement* kept = records.NewStatements(count + 1);
  if (!kept) {
    CTqError(GC_E_MEMORY, 0, 3);
    records.status = 2;
    return nullptr;
  }
  std::memcpy(kept, result.list.get(), (count + 1) * sizeof(gc_statement));
  return kept;
}

// The conversion numbers the condition's contacts and comparators: their
// criteria indexes go to the condition, which the online test's criteria
// word is read against. Cleared first, so that a failure leaves none.
const CCondStatementsResult& Numbered(CKop& condition, const CCondStatementsResult& result) {
  condition.ClearCriteriaIndexes();
  if (result.error == 0)
    for (const auto& [element, index] : result.criteria) condition.SetCriteriaIndex(element, index);
  return result;
}

std::string Body(CKop& condition) {
  std::string body;
  if (!condition.GetText(body, TRUE, 0, TRUE)) body.clear();
  return body;
}

}  // namespace

gc_statement* CKopStatements::ConditionStatements(CCompileRecords& records, CKop& condition) {
  return Keep(records,
              Numbered(condition, StepOrTransitionStatements(Body(condition), records.andLetter, LowMemory(records))));
}

gc_statement* CKopStatements::PermConditionStatements(CCompileRecords& records, CPermanentKop& condition) {
  const std::string body = Body(condition);  // also reads the head's target and kind
  std::string target, kind;
  condition.GetTexts(target, kind);
  // A hash-quoted target ("#\"M20.0\"#", as the condition object writes
  // it) names the text between its marks, as a contact's operand does.
  target = UnwrapOperandMarks(Trimmed(target));
  kind = Trimmed(kind);
  std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return std::toupper(c); });
  const std::string coilKind = kind.empty() || kind == "=" ? "=" : kind == "S" || kind == "R" ? kind : "?";
  const std::string coilOperand = target.empty() ? "NO_OP" : target;
  const bool hasLogic = CondNetworkSize(body) > 2;
  condition.ClearCriteriaIndexes();
  if (!hasLogic && target.empty()) return nullptr;
  const std::string andText(1, records.andLetter);
  if (!hasLogic) {
    std::vector<CStatementText> list;
    if (LowMemory(records))
      list = {{andText, "NIL"}, {coilKind, coilOperand}};
    else
      list = {{andText, "NIL"},     {"=", "CRIT[0]"}, {"NOP", "1"},
              {andText, "CRIT[0]"}, {"=", "CRIT[1]"}, {coilKind, coilOperand}};
    CCondStatementsResult result;
    result.list = MakeStatementList(list);
    if (!result.list) {
      CTqError(GC_E_MEMORY, 0, 3);
      records.status = 2;
      return nullptr;
    }
    return Keep(records, result);
  }
  CCondStatementsInput input;
  input.expression = body;
  input.andLetter = records.andLetter;
  input.lowMemory = LowMemory(records);
  input.coilKind = coilKind;
  input.coilOperand = coilOperand;
  return Keep(records, Numbered(condition, ::ConditionStatements(input)));
}
