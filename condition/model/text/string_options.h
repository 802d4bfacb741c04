// The switches of a StringOptionsConstants mask, read by every condition
// text and XML writer.
#pragma once

#include <optional>
#include <string_view>

#include "condition/model/include/zem_types.h"

namespace zem {

class CStringOptions {
 public:
  // A new object stands for the mask zemTypedCMPs | zemNewForms (0x18).
  CStringOptions() = default;
  virtual ~CStringOptions() = default;

  // Every switch from its bit; bits 6, 7 and 12 and above are ignored.
  void Set(LONG mask);
  // The mask rebuilt from the switches.
  LONG Get() const;

  // Condition text operators: 0 "NOT ", 1 "AND ", 2 "OR ", 3 "XOR" (with
  // ShortOPs "!", "&", "|", "^"), 4 ":=", 5 "@"; nullopt for other indexes.
  std::optional<std::string_view> OperatorText(int index) const;

  LONG Symbols = 0;
  LONG IDs = 0;
  LONG ShortOPs = 0;
  LONG TypedCMPs = 1;
  LONG OldForms = 0;
  LONG LongParams = 0;
  LONG XmlIDs = 1;
  LONG XmlShortForm = 0;
  LONG XmlCoreOnly = 0;
  LONG XmlSymbols = 1;
};

}  // namespace zem
