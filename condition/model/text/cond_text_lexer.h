// The scanner of the condition text (the bool string): turns the text,
// converted to the ANSI code page, into the tokens that the condition text
// grammar reads. Keywords are matched without regard to case; operands keep
// the bytes as scanned (a hash-quoted operand without its "#\"" and "\"#").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zem {

enum class CondToken : std::uint8_t {
  kEnd,
  // keywords (also "|", "^", "&", "!" for the first four)
  kOr,
  kXor,
  kAnd,
  kNot,
  kCoil,
  kCompare,
  kEdge,
  kPos,
  kNeg,
  kMidline,
  kFunction,
  kInstance,
  kIn,
  kOut,
  kInOut,
  // punctuation
  kAssign,      // ":="
  kAssignCoil,  // a lone "="
  kOpen,
  kClose,
  kComma,
  kColon,
  kHash,
  kSlash,
  // valued tokens
  kCmp,      // a comparison operator, at most 3 characters
  kId,       // "@" with a signed 32-bit number
  kOperand,  // any other word sequence
};

// What ends a condition text with failure. The numbers are the messages of
// the reader's diagnostics.
enum class CondTextProblem : int {
  kNone = 0,
  kMidlineKind = 100,  // a midline kind other than P, N or "#"
  kIllegalCharacter = 110,
  kNumberRange = 111,   // an "@" number outside the signed 32-bit range
  kSyntax = 120,        // a token that the grammar does not take here
  kNestingDepth = 121,  // parentheses, negations and boxes nested too deeply
  kTooLong = 122,       // more tokens or elements than a condition holds
  kBuild = 130,         // the network could not be built from what was read
};

struct CondTextToken {
  CondToken kind = CondToken::kEnd;
  std::string text;  // operand, comparator or "=": the bytes as scanned
  std::int32_t id = 0;
  size_t position = 0;  // byte offset of the token in the scanned text
};

struct CondTextDiagnostic {
  CondTextProblem problem = CondTextProblem::kNone;
  size_t position = 0;  // byte offset in the scanned (ANSI) text
};

// The keyword token of a whole word (any letter case), or kOperand.
CondToken CondTextKeyword(std::string_view word);

// Scans `ansi` into tokens, the end token last. On an illegal character or
// an out-of-range number: false, with the problem and its position.
bool ScanConditionText(std::string_view ansi, std::vector<CondTextToken>* tokens,
                       CondTextDiagnostic* diagnostic);

}  // namespace zem
