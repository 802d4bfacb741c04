/*
 * Builds the message text of a registry failure, working from the result code at the end towards
 * the operation at the front.
 */
#include "app/reg_exception.h"

#include <cstdio>

#include "platform/base/sysmsg.h"

namespace {

constexpr std::size_t kMaxSystemText = 500;

std::string Format(const char* format, const char* arg) {
  // The first call measures without the terminating zero: "Called: %s\n" with "Foo" gives 12. A
  // negative result gives an empty string.
  const int n = std::snprintf(nullptr, 0, format, arg);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, format, arg);
  return out;
}

}  // namespace

CRegException::CRegException(LONG code, const char* function, const char* signature) {
  char result[32];
  std::snprintf(result, sizeof result, "Result: %d = ", static_cast<int>(code));
  std::string systemText = tk::SystemMessageText(code);
  if (systemText.size() > kMaxSystemText) systemText.resize(kMaxSystemText);
  m_text = result + systemText;
  if (function) m_text = Format("Called: %s\n", function) + m_text;
  if (signature) m_text = Format("Function: %s\n", signature) + m_text;
}
