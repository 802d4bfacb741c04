// Condition networks as the compiler library reads them: statement lists
// (gc_statement records, ended by an all-zero record). The compile session
// turns every interlock, supervision, transition condition and permanent
// condition into such a list before a compile.
//
// The network is read from the condition's expression in the compiler form
// of its text (absolute operands, element identifiers "@n", comparators with
// their type), which both notations (LAD and FBD) write alike. Contacts and
// comparators are its elements; AND and OR its structure. Every other
// element (a negated expression, XOR, a box, a midline or edge element, a
// coil inside the expression) cannot be converted: error 11 with the
// element's code.
//
// Criteria variant (the usual one): every contact and comparator is first
// evaluated into a criteria bit "CRIT[k]"; a "NOP 1" record separates this
// part from the logic over the criteria bits, so that the compiled block can
// tell which element of a condition failed. Low-memory variant (SSB levels
// 265 and 266): the logic over the elements' own operands, no criteria.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/tkcomp.h"

// A statement list handed to the compiler library: one calloc'd block of
// records, the last one all zero.
struct CStatementListFree {
  void operator()(gc_statement* list) const { std::free(list); }
};
using CStatementList = std::unique_ptr<gc_statement, CStatementListFree>;

// Element codes of the condition network (the host network's codes where it
// has them); kCondElem... beyond those name the elements that cannot be
// converted, as error 11 shows them.
enum CCondElementCode : int32_t {
  kCondElemContact = 144,
  kCondElemNegContact = 145,
  kCondElemFirstComparator = 96,  // ">I" .. "<=D": 96 .. 113 (CondComparatorText)
  kCondElemLastComparator = 113,
  kCondElemEnd = 16,
  kCondElemNot = 160,  // NOT ( expression )
  kCondElemXor = 161,
  kCondElemBox = 162,      // FUNCTION ( ... )
  kCondElemMidline = 163,  // MIDLINE ( ... )
  kCondElemEdge = 164,     // EDGE ( ... )
  kCondElemCoil = 165,     // COIL ( ... ) inside the expression
  kCondElemUnknown = 166,  // text that is no element (a syntax fault)
};

// ">I" for 96 ... "<=D" for 113; "NIL_CMP" for any other code.
const char* CondComparatorText(int32_t code);
// The code of a comparator text (">=I", "==R", ...); a comparator without
// its type letter (">=", "<", "==") compares as DINT. 0 when it is none.
int32_t CondComparatorCode(const std::string& text);

// Records of both texts, each cut to its field (14 and 255 characters).
struct CStatementText {
  std::string operation;
  std::string operand;
  bool operator==(const CStatementText&) const = default;
};
// A list as texts, up to its end record (for tests and diagnostics).
std::vector<CStatementText> StatementTexts(const gc_statement* list);
// A calloc'd list of the records and the end record; null without memory.
CStatementList MakeStatementList(const std::vector<CStatementText>& records);

struct CCondStatementsInput {
  // The condition's expression: what follows ":=" in its compiler-form text.
  std::string expression;
  char andLetter = 'U';    // 'U' German mnemonics, 'A' international
  bool lowMemory = false;  // SSB level 265 or 266
  // Permanent conditions: the coil (kind "=", "S", "R" or "?"; operand) that
  // ends the list. Empty kind: none (step and transition conditions).
  std::string coilKind;
  std::string coilOperand;
};

struct CCondStatementsResult {
  // Null when the conversion failed (error set) or the network is empty.
  CStatementList list;
  // 0; 11 an element that cannot be converted (shownNumber = its code);
  // 6 out of memory. A failure is reported as CTqError (module "TKR") by
  // ConditionStatements; the caller sets the compile status to 2.
  int32_t error = 0;
  int32_t shownNumber = -1;
  // Each contact's and comparator's criteria index by element identifier,
  // in the order of the elements in the expression: the position in which
  // the logic reads it (both variants).
  std::vector<std::pair<int32_t, int32_t>> criteria;
};

// The number of elements of the condition's network as the compile session
// counts them (the network's start and end included): 2 for an empty
// expression, 2 + its contacts and comparators (and the elements that cannot
// be converted) otherwise.
int CondNetworkSize(const std::string& expression);

// The statement list of one condition (see the variants above). Reports a
// failure as CTqError 11 or 6.
CCondStatementsResult ConditionStatements(const CCondStatementsInput& input);

// The lists of a step's interlock and supervision and of a transition's
// condition: null for an expression whose network holds at most two
// elements; otherwise ConditionStatements without coil.
CCondStatementsResult StepOrTransitionStatements(const std::string& expression, char andLetter,
                                                 bool lowMemory);
