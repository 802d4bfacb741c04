// The operator of an action line: an optional event on which the action
// fires once, the qualifier or operation, and the interlock suffix "C".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/frame/message_numbers.h"

namespace tk::comp {

// Result codes of the operator check.
constexpr int32_t kOperatorQualifier = msg::kQualifierRefused;  // N, R, S or CALL in a form that is refused
constexpr int32_t kOperatorNeedsEvent = msg::kEventRequired;    // ON, OFF, timer or counter operation refused
constexpr int32_t kOperatorTimeValue = msg::kEventNotAllowed;   // D, L or TF refused
constexpr int32_t kOperatorInterlock = msg::kSuffixRefused;     // "C" after an event of the second group
constexpr int32_t kOperatorUnknown = msg::kUnknownOperator;

// Operator kinds: what the second operand of the line must be.
constexpr int32_t kOperatorNone = 0;
constexpr int32_t kOperatorBoolean = 1;  // first operand only
constexpr int32_t kOperatorValue = 2;    // a time, timer or counter value follows
constexpr int32_t kOperatorCall = 3;

struct OperatorFlags {
  bool no_event = false;
  bool s1 = false, s0 = false, l1 = false, l0 = false, v1 = false, v0 = false, r1 = false, a1 = false;
  bool n = false, r = false, s = false, d = false, l = false;
  bool on = false, off = false, call = false;
  bool cs = false, cu = false, cd = false, cr = false;
  bool tl = false, td = false, tf = false, tr = false;
  bool c = false;  // the action depends on the step's interlock

  bool AnyEvent() const { return s1 || s0 || l1 || l0 || v1 || v0 || r1 || a1; }
  bool SecondGroupEvent() const { return s0 || l1 || l0 || v0; }
  bool Timer() const { return tl || td || tf || tr; }
  bool Counter() const { return cs || cu || cd || cr; }
};

// The parse of one operator text.
struct OperatorParse {
  std::string compact;           // upper-cased, without blanks
  std::string normalised;        // "S1 N", "N C", "S1 CU C"; empty when refused
  int32_t kind = kOperatorNone;  // set by a recognised qualifier even when refused
  bool v2_restriction = false;   // block format below version 3
  bool valid = false;
  OperatorFlags flags;
};

// Parses an operator text for a block of format version 3 (`format_v3`)
// or 2. Parts that are recognised set their flags even when the whole is
// refused.
OperatorParse ParseActionOperator(std::string_view text, bool format_v3);

// 0 for a valid operator, else 401..404 or 410 from its flags.
int32_t OperatorResult(const OperatorParse& parse);

}  // namespace tk::comp
