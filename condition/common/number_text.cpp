/*
 * Turns typed text into a checked integer: it trims blanks, settles the sign against the bounds,
 * collects digits and compares the result with the range. The first failed check decides the code.
 */
#include "condition/common/number_text.h"

#include <algorithm>
#include <cstddef>

namespace pel {

namespace {
constexpr long kExponentLimit = 308;
// Saturates instead of overflowing: such a text is out of any 32-bit range.
constexpr long kSaturation = 1L << 40;
}  // namespace

int ParseNumberText(const std::string& text, long lower, long upper, bool emptyAllowed, bool inclusive,
                    bool exponentForbidden, long* value) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (end > begin && text[end - 1] == ' ') --end;
  while (begin < end && text[begin] == ' ') ++begin;
  if (begin == end) return emptyAllowed ? kNumberOk : kNumberEmpty;

  const bool negative = text[begin] == '-';
  if (negative && lower > 0) return kNumberMinusNotAllowed;
  if (!negative && upper < 0) return kNumberMinusRequired;
  std::size_t pos = negative ? begin + 1 : begin;
  if (pos == end) return kNumberSignOnly;

  long magnitude = 0;
  bool digits = false;
  bool exponent = false;
  for (; pos < end; ++pos) {
    const char ch = text[pos];
    if (ch == 'e' || ch == 'E') {
      if (!digits) return kNumberExponentFirst;
      exponent = true;
      break;
    }
    if (ch < '0' || ch > '9') return kNumberBadCharacter;
    digits = true;
    // Further digits are still checked but no longer added once the limit is reached, so the value
    // stays below about 1.1e13 however long the text is.
    if (magnitude < kSaturation) magnitude = magnitude * 10 + (ch - '0');
  }
  if (exponent) {
    if (exponentForbidden) return kNumberExponent;
    // The exponent goes through the same function with exponents forbidden, so the recursion is
    // one level deep. 12e3 stores 12, 12e answers kNumberEmpty and 1e2e3 answers kNumberExponent.
    const std::string rest = text.substr(pos + 1, std::min<std::size_t>(end - pos - 1, 49));
    const int code = ParseNumberText(rest, -kExponentLimit, kExponentLimit, false, true, true, nullptr);
    if (code != kNumberOk) return code;
  }
  const long v = negative ? -magnitude : magnitude;
  if (inclusive ? v < lower : v <= lower) return kNumberBelow;
  if (inclusive ? v > upper : v >= upper) return kNumberAbove;
  if (value) *value = v;
  return kNumberOk;
}

}  // namespace pel
