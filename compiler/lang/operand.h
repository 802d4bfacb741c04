// Operands of the sequencer's own steps and transitions, and the general
// operand checker: normalising, resolving through the host's block library
// and checking an operand for its place (contact, write, value, comparator).
//
// Both work on one instance's current state and change nothing in it; make
// them on the stack where they are needed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/frame/message_numbers.h"

namespace tk::comp {

class Instance;

// Elementary type codes of the host.
enum TypeCode : int32_t {
  kTypeNone = 0,
  kTypeBool = 1,
  kTypeByte = 2,
  kTypeChar = 3,
  kTypeWord = 4,
  kTypeInt = 5,
  kTypeDword = 6,
  kTypeDint = 7,
  kTypeReal = 8,
  kTypeDate = 9,
  kTypeTimeOfDay = 10,
  kTypeTime = 11,
  kTypeY4Time = 12,
  kTypeString = 19,
  kTypeUdt = 31,
  kTypeCounter = 28,
  kTypeTimer = 29,
};

// Area kinds (low 5 bits of the host operand record's address byte).
enum AreaKind : int32_t {
  kAreaNone = 0,
  kAreaInputs = 2,
  kAreaOutputs = 3,
  kAreaMemory = 4,
  kAreaDataBlock = 5,
  kAreaInstance = 6,
  kAreaLocal = 7,
  kAreaTimer = 8,
  kAreaCounter = 9,
  kAreaConstant = 10,
};

// Access bits of an interface variable.
constexpr int32_t kAccessRead = 2;
constexpr int32_t kAccessWrite = 4;

// Result codes of the language services.
constexpr int32_t kOperandRefused = msg::kOperandRefused;  // the operand does not fit
constexpr int32_t kOperandEmpty = msg::kOperandMissing;    // no operand
constexpr int32_t kOperandNotWritable = msg::kNotBoolean;
constexpr int32_t kOperandTypeMismatch = msg::kTypeMismatch;

// Normalise: leading blanks skipped; a quoted text is kept as it stands
// (it must fit into capacity - 2 characters); otherwise one leading '#' is
// dropped, blanks removed and (upper) letters upper-cased, fitting into
// capacity - 1. false for a missing text or a capacity of 1 or less.
bool NormaliseOperand(const char* text, std::size_t capacity, std::string* out, bool upper = true);

// ---------------------------------------------------------------------------
// Step and transition operands.

struct SeqElement {
  std::string normalised;  // "S006.X" or, with the PLCopen flag, "name.X"
  std::string symbolic;    // "name.X"
  std::string reference;   // the instance reference "." element; the input on failure
  std::string type_name;   // typed elements: "TIME", "DWORD", "INT"
  int32_t type_code = 0;   // typed elements: 11, 6, 5
};

struct SeqPosition {
  int32_t index = 0;       // the step's slot or the transition's rank
  bool is_step = false;
  bool is_bool = false;
  char area = '-';         // 'I' when a defined step or transition was named
  std::string element;
  std::string type_name;
  int32_t type_code = 0;
};

class SeqOperandResolver {
 public:
  explicit SeqOperandResolver(const Instance& instance);

  // "S_ALL" (one leading '%' allowed); normalised "%S_ALL" with PLCopen.
  bool AllSteps(std::string_view text, std::string* normalised) const;
  // A defined step by number ("S12") or name; normalised "S012" or, with
  // PLCopen, the name. Outputs empty on failure.
  bool Step(std::string_view text, std::string* normalised, std::string* name) const;
  // A Boolean element of a defined step or transition record.
  bool BoolElement(std::string_view text, SeqElement* out) const;
  // A TIME, DWORD or INT element.
  bool TypedElement(std::string_view text, SeqElement* out) const;
  // Either kind; *is_bool tells which.
  bool AnyElement(std::string_view text, SeqElement* out, bool* is_bool) const;
  // Classifies an element operand; true when a record index was found.
  bool ElementPosition(std::string_view text, SeqPosition* out) const;
  // Byte and bit of an element inside its record; false: no position.
  bool ElementBitPosition(std::string_view element, int32_t* byte, int32_t* bit) const;

 private:
  const Instance& instance_;
};

// ---------------------------------------------------------------------------
// The general operand checker.

// What a check answers.
struct OperandInfo {
  std::string normalised;
  std::string alternative;
  std::string reference;  // "#name" for interface variables
  int32_t type_code = 0;
  int32_t area_kind = 0;
  int32_t access = 0;     // access bits of an interface variable, else 0
};

// The host's view of a resolved operand.
struct ResolvedOperand {
  int32_t type_code = 0;
  int32_t area_kind = 0;   // low 5 bits of the address byte
  int32_t size_class = 0;  // high 3 bits: 1 bit, 2 byte, 3 word, 4 double word, 5 data block
  int32_t block = 0;       // data block number
  int32_t byte = 0;        // byte address
  int32_t bit = 0;
  uint32_t value = 0;      // a constant's 32-bit value
  uint8_t host_area = 0;   // the host's classification byte (8, 12 local; 14 own interface)
  std::string normalised;
  std::string alternative;
};

// Marks set by the typed checks.
struct OperandMarks {
  bool boolean = false;
  bool counter = false;
  bool timer = false;
  bool counter_value = false;
  bool timer_value = false;
  bool time_value = false;
};

enum class PreScanKind { kLocal, kAbsolute, kQuoted, kPlain };

// Comparator families.
enum class ComparatorFamily { kNone, kPlain, kI, kD, kR };
ComparatorFamily FamilyOfComparator(std::string_view comparator);
// "==", "<>", "<=", ">=", "<", ">" from the first two characters, else "?".
std::string PlainComparator(std::string_view comparator);
// Whether a type code accepts a comparator family.
bool TypeAcceptsFamily(int32_t type_code, ComparatorFamily family);

class OperandChecker {
 public:
  explicit OperandChecker(const Instance& instance);

  // Classifies by the first character after leading blanks; the copy is
  // the text without surrounding blanks and without a leading '#'.
  static PreScanKind PreScan(std::string_view text, std::string* copy);
  // Resolves through the host (the core step); false on any refusal.
  bool Resolve(std::string_view text, bool release, ResolvedOperand* out) const;
  // The general check.
  bool Check(std::string_view text, OperandInfo* out) const;
  // Typed checks; on failure the marks are cleared.
  bool WriteOperand(std::string_view text, OperandInfo* out, OperandMarks* marks) const;
  bool ValueOperand(std::string_view text, OperandInfo* out, OperandMarks* marks) const;
  bool ContactOperand(std::string_view text, OperandInfo* out) const;
  bool ComparatorOperand(std::string_view text, std::string_view comparator, OperandInfo* out) const;
  // The host resolves the text as an operand.
  bool IsSymbol(std::string_view text) const;

 private:
  const Instance& instance_;
};

}  // namespace tk::comp
