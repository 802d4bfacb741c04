/*
 * Puts one number into a language text by scanning the text by hand instead of passing it to
 * printf, so a stray conversion in a text can never read an argument that is not there.
 */
#include "hostext/text_format.h"

namespace tk::hostext {

std::string FormatNumber(std::string_view pattern, int value) {
  std::string out;
  bool used = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 >= pattern.size()) {
      out += pattern[i];
      continue;
    }
    if (pattern[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool left = false, zeros = false;
    for (; j < pattern.size() && std::string_view("-+ 0#").find(pattern[j]) != std::string_view::npos; ++j) {
      left = left || pattern[j] == '-';
      zeros = zeros || pattern[j] == '0';
    }
    std::size_t width = 0;
    for (std::size_t digits = 0; j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && digits < 3;
         ++j, ++digits)
      width = width * 10 + static_cast<std::size_t>(pattern[j] - '0');
    if (!used && j < pattern.size() && (pattern[j] == 'd' || pattern[j] == 'i' || pattern[j] == 'u')) {
      std::string digits = std::to_string(value);
      // Zeros go behind the sign: "%04d" with -5 gives "-005". A "-" flag wins over "0" and pads
      // with blanks on the right.
      if (digits.size() < width) {
        const std::size_t pad = width - digits.size();
        if (left)
          digits.append(pad, ' ');
        else if (zeros)
          digits.insert(value < 0 ? 1 : 0, pad, '0');
        else
          digits.insert(0, pad, ' ');
      }
      out += digits;
      used = true;
      i = j;
      continue;
    }
    // Only the percent sign is copied here; the scan then goes on behind it, so "%s" or a second
    // "%d" stays as written.
    out += '%';
  }
  return out;
}

}  // namespace tk::hostext
