// The exception of the registry classes: one message text built from the
// result code, the registry function called and the operation that failed.
#pragma once

#include <string>

#include "platform/base/types.h"

struct CRegException {
  // Text, each present part in front of the previous ones:
  //   "Function: <signature>\n"   when a signature is given
  //   "Called: <function>\n"      when a function name is given
  //   "Result: <code> = <system text, at most 500 characters>"
  explicit CRegException(LONG code, const char* function = nullptr,
                         const char* signature = nullptr);

  std::string m_text;
};
