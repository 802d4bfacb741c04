// Assignment actions: "destination := operand", "destination := function(
// operand )" and "destination := operand operator operand", their splitting
// and the tables of functions, operators and assignable types.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "compiler/frame/message_numbers.h"
#include "compiler/tkcomp.h"

namespace tk::comp {

// Result codes of the assignment check; what each means is in
// compiler/frame/message_numbers.h.
constexpr int32_t kAssignFunctionAndOperator = msg::kNotAllowed;
constexpr int32_t kAssignLeftOver = msg::kSurplusText;
constexpr int32_t kAssignDestination = msg::kDestinationRefused;
constexpr int32_t kAssignUnknownFunction = msg::kUnknownFunction;
constexpr int32_t kAssignUnknownOperator = msg::kUnknownArithmetic;
constexpr int32_t kAssignResultType = msg::kResultType;
constexpr int32_t kAssignFunctionType = msg::kFunctionType;
constexpr int32_t kAssignOperatorTypes = msg::kOperatorTypes;
constexpr int32_t kAssignSameType = msg::kSameType;
constexpr int32_t kNoAssignment = msg::kNothingToDo;

// Statement codes of the simple assignment.
constexpr uint8_t kStatementLoadTransfer = 16;
constexpr uint8_t kStatementLoadTimerCounter = 42;

// One bit per elementary type.
enum TypeBits : uint32_t {
  kBitBool = 0x1,
  kBitByte = 0x2,
  kBitWord = 0x4,
  kBitDword = 0x8,
  kBitChar = 0x10,
  kBitInt = 0x20,
  kBitDint = 0x40,
  kBitReal = 0x80,
  kBitTime = 0x100,
  kBitTimeOfDay = 0x200,
  kBitY4Time = 0x400,
  kBitDate = 0x800,
  kBitTimer = 0x1000,
  kBitCounter = 0x2000,
};

// Equal texts, ignoring the case of letters.
bool SameTextNoCase(std::string_view a, std::string_view b);

// The bit of a host type code; 0 for codes without one.
uint32_t TypeBit(int32_t type_code);
// The source types that a destination type accepts (0 for BOOL, TIMER,
// COUNTER and types without a bit).
uint32_t AcceptedSources(int32_t destination_type);

struct FunctionRow {
  const char* name;
  uint32_t operand;           // one type bit
  uint32_t result;            // one type bit
  uint8_t code;               // statement code
  const char* mnemonic;       // German mnemonic set
  const char* international;  // international mnemonic set
};

struct OperatorRow {
  const char* text;
  uint32_t left;   // one type bit
  uint32_t right;  // a set of type bits
  uint32_t result;
  uint8_t code;
  const char* mnemonic;
  const char* international;
};

std::span<const FunctionRow> FunctionTable();
std::span<const OperatorRow> OperatorTable();

// First row whose name (operator text) or mnemonic of the set equals the
// text, ignoring case; -1 when none.
int FindFunction(std::string_view text, bool german);
int FindOperator(std::string_view text, bool german);

// An assignment text taken apart; texts are as written (trimmed).
struct AssignSplit {
  std::string destination;
  bool assignment = false;  // ":=" or "=" after the destination
  bool function = false;    // "name(" ... ")"
  std::string function_name;
  std::string first;
  bool has_operator = false;
  std::string op;
  std::string second;
  std::string remainder;
};

// Splits a text (trimmed first). The mnemonic set decides which word
// operators are known: an unknown word is taken as the second operand.
AssignSplit SplitAssignment(std::string_view text, bool german);

// The list that gc_act_line_split hands out: destination, first and second
// operand, stopping at the first empty one; null for an empty destination.
// Texts are cut to 80 characters. The nodes come from malloc.
gc_split_node* SplitListOf(const AssignSplit& split);

}  // namespace tk::comp
