// The host's operand dialog: it takes a list of operand names (symbols or
// absolute addresses) together with the project's symbol table and lets
// the user assign or look up symbols. The program that embeds the
// document makes it (DocApp().createHostDialog); there is none without a
// host.
#pragma once

#include <string>
#include <vector>

#include "host/objbase/aut.h"

class IHostDialog {
 public:
  // The items of the dialog: names given as symbols or as absolute addresses.
  static constexpr long kSymbolItems = 0xFF0001, kAddressItems = 0xFF0002;

  virtual ~IHostDialog() = default;
  virtual void SetFlags(HAUTOBJ symbolTable) = 0;
  virtual void SetItem(long item, const std::vector<std::string>& names) = 0;
  virtual void Show() = 0;
};
