// Block calls: a CALL action names a function block or system function
// block with its instance, or a function or system function without one,
// followed by its actual parameters. The parse service resolves the called
// block, reads its interface through the host's block library, checks the
// instance data block and pairs the actual parameters with the formal ones.
//
// A check changes nothing in the project: a missing block is reported, not
// copied in; an instance data block that does not fit is generated again
// only when an interactive caller asked its user and got a yes.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/frame/message_numbers.h"
#include "compiler/tkcomp.h"

namespace tk::comp {

class Instance;

// Result codes of a call check (beside those of operand.h); what each means
// is in compiler/frame/message_numbers.h.
constexpr int32_t kCallNoSystemFunction = msg::kNoSystemFunction;
constexpr int32_t kCallNoSystemBlock = msg::kNoSystemBlock;
constexpr int32_t kCallNoFunction = msg::kNoFunction;
constexpr int32_t kCallNoBlock = msg::kNoFunctionBlock;
constexpr int32_t kCallInstanceMissing = msg::kInstanceMissing;
constexpr int32_t kCallInstanceOtherBlock = msg::kInstanceOtherBlock;
constexpr int32_t kCallInstanceStale = msg::kInstanceStale;
constexpr int32_t kCallRefused = msg::kOperandRefused;      // block, interface or actual not usable
constexpr int32_t kCallActualEmpty = msg::kOperandMissing;  // also: no call record
constexpr int32_t kCallTypeMismatch = msg::kTypeMismatch;
constexpr int32_t kCallSurplus = msg::kSurplusParameter;

// Block kinds (the host's type codes).
constexpr int32_t kKindFb = 23;
constexpr int32_t kKindFc = 24;
constexpr int32_t kKindSfb = 32;
constexpr int32_t kKindSfc = 33;

// Host object type of a system function (the other kinds have theirs in
// host/objbase/aut_ids.h).
constexpr int kAutTypeSfc = 1138951;

// The host object type of a block kind.
int ObjectTypeOfKind(int32_t kind);

// A block of the object type and number below the container. *failed:
// the project could not be searched (a search that finds nothing is no
// failure).
HAUTOBJ FindBlock(HAUTOBJ container, int type, uint32_t number, bool* failed);

// What an interactive caller (the step-action generator) offers when an
// instance data block does not fit: the question to its user and the new
// generation of the data block. Without one, a check only reports.
class InstanceRepair {
 public:
  virtual ~InstanceRepair() = default;
  // code: 114, 115 or 116; exists: a data block of that number is in the
  // project and would be replaced. True when the user answered yes.
  virtual bool Ask(int32_t code, int32_t db_number, const std::string& call_text, bool exists) = 0;
  // Generates the instance data block db_number for block fb_number
  // (system block when sfb); 0 on success.
  virtual int32_t Regenerate(int32_t fb_number, int32_t db_number, bool sfb) = 0;
};

// Checks the call list starting at `first` for the instance; see
// gc_parse_call for the result. Raises nothing.
int32_t ParseCall(Instance& instance, gc_call_line* first, InstanceRepair* repair = nullptr);

// Splits a call text at the first "," of its first 64 characters that is
// not inside double quotes. false when there is no separator.
bool SplitCallText(const std::string& text, std::string* block, std::string* instance);

}  // namespace tk::comp
