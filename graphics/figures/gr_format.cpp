/*
 * Builds short figure texts by plain string operations.
 */
#include "graphics/figures/gr_format.h"

std::string GrFormatNumber(const std::string& format, int number) {
  const std::size_t at = format.find("%d");
  if (at == std::string::npos) return format;
  // For "S%d" and 12, `at` is 1 and the result is "S12"; a second "%d" would stay as text.
  return format.substr(0, at) + std::to_string(number) + format.substr(at + 2);
}

std::string GrJoin(const std::string& a, const std::string& b) { return a + " / " + b; }
