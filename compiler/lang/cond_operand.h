// Condition operands: contacts, coils and comparators of the condition
// networks, as the editor checks them and as the condition generators
// address them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/frame/message_numbers.h"

namespace tk::comp {

class Instance;

// Result codes of the condition checks (beside 420, 424, 425 of operand.h).
constexpr int32_t kCondNotContact = msg::kNotAContact;
constexpr int32_t kCondNotI = msg::kComparatorInt;
constexpr int32_t kCondNotD = msg::kComparatorDint;
constexpr int32_t kCondNotR = msg::kComparatorReal;
constexpr int32_t kCondNotComparable = msg::kNotComparable;
constexpr int32_t kCondNoFamily = msg::kComparatorFamily;
constexpr int32_t kCondNoComparator = msg::kNoComparator;

struct CondTexts {
  std::string text;
  std::string alternative;
};

// The whole comparator box.
struct CondComparison {
  CondTexts operand1;
  CondTexts operand2;
  std::string plain;   // plain comparator
  std::string typed;   // typed comparator ("==I", "<D", or the text as typed)
  int32_t code1 = 0;
  int32_t code2 = 0;
  int32_t code_comparator = 0;
};

class CondCompiler {
 public:
  explicit CondCompiler(const Instance& instance);

  int32_t Contact(const char* operand, CondTexts* out) const;
  int32_t Coil(const char* operand, CondTexts* out) const;
  int32_t Comparator(const char* operand, const char* comparator, CondTexts* out) const;
  // Result: 0 or 529; the three codes tell which part failed.
  int32_t ComparatorFull(const char* operand1, const char* operand2, const char* comparator,
                         CondComparison* out) const;

  // For the condition generators: the text with which code addresses a
  // contact or comparator operand.
  int32_t ContactCode(const char* operand, std::string* code, std::string* alternative) const;
  int32_t ComparatorCode(const char* operand, const char* comparator, std::string* code,
                         int32_t* type_code, std::string* alternative) const;

 private:
  const Instance& instance_;
};

}  // namespace tk::comp
