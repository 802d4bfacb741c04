// An operation of a neighbouring part that is not built yet. Such an
// operation fails loudly with this error instead of answering quietly.
#pragma once

#include <stdexcept>
#include <string>

class CNotBuiltError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Throws CNotBuiltError for the operation named ("...: not built yet").
[[noreturn]] void NotBuilt(const std::string& what);
