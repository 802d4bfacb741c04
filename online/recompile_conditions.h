// Conditions of transitions, supervisions, interlocks and permanent
// instructions from the code. A condition network holds either the
// criteria form (each contact or comparison evaluated into a criteria bit,
// NOP 1, then the logic over the criteria bits) or, with the reduced step
// records, the logic over the operands themselves. Both are read into the
// elements of the condition (contacts and comparators with their operand
// texts) and the AND/OR structure over them, and written as the
// condition's expression text, which the condition object reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "online/recompile.h"
#include "online/recompile_operands_code.h"

// At most this many elements (criteria) per condition.
constexpr size_t kRecoMaxCriteria = 32;

// The comparator kind of a comparison statement (96 .. 113: INT, REAL,
// DINT, each >, <, <>, ==, >=, <=), 0 for an operation or comparator the
// conditions do not know.
int32_t RecoComparisonKind(uint8_t op, uint8_t comparator);

// One element of a condition: a contact (kind 144, 145 negated) or a
// comparator (kind 96 .. 113) with its two operand texts.
struct CRecoElement {
  int32_t kind = 144;
  std::string operand1;
  std::string operand2;
};

// One line of the logic: an operation over an element (its index in the
// element list) or a structural line.
struct CRecoLogicLine {
  enum Kind { kAnd, kAndNot, kOr, kOrNot, kOrSeparator, kOpenAnd, kOpenOr, kClose, kResult };
  Kind kind = kAnd;
  int element = -1;  // kAnd .. kOrNot: the element
};

// The expression over the elements that the logic lines form; false when
// the lines follow no form the condition writer makes.
bool RecoLogicExpression(const std::vector<CRecoLogicLine>& lines, const std::vector<CRecoElement>& elements,
                         std::string* expression);

// The statements of a condition network after its frame was taken off.
using CRecoStatements = std::vector<blkcomp_StatementRecord>;

// The elements and logic of the criteria form (criteria part, NOP 1, logic
// part over the criteria bits). 0 or a code.
DWORD RecoReadCriteriaForm(CRecompileRun& run, const CRecoStatements& statements, std::vector<CRecoElement>* elements,
                           std::vector<CRecoLogicLine>* logic);
// The elements and logic of the reduced form. 0 or a code.
DWORD RecoReadReducedForm(CRecompileRun& run, const CRecoStatements& statements, std::vector<CRecoElement>* elements,
                          std::vector<CRecoLogicLine>* logic);
// Either form by the recompiler's reduced-records flag, to the expression
// text (empty for an empty condition). 0 or a code.
DWORD RecoConditionExpression(CRecompileRun& run, const CRecoStatements& statements, std::string* expression);

// One network of a transition (kind 1) or a step condition (kind 2 with
// sub-kind 3 supervision, 4 interlock) into its condition. *stepIndex gets
// the step table index that a step condition names (0 when none was read).
// 0 or a code; a failing network leaves the condition as it was.
DWORD RebuildCondition(CRecompileRun& run, int kind, uint32_t element, int indexOrSubKind, int* stepIndex);
