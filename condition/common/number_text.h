// The integer-text check of the property pages.
#pragma once

#include <string>

namespace pel {

// Result codes of ParseNumberText.
enum : int {
  kNumberOk = 0,
  kNumberEmpty = -1,            // only blanks, and empty text is not allowed
  kNumberMinusNotAllowed = -2,  // a minus sign while the lower bound is above 0
  kNumberMinusRequired = -3,    // no minus sign while the upper bound is below 0
  kNumberSignOnly = -4,         // nothing after the minus sign
  kNumberBadCharacter = -5,     // neither a digit nor an exponent mark
  kNumberBelow = -6,
  kNumberAbove = -7,
  kNumberExponentFirst = -9,    // an exponent mark before any digit
  kNumberExponent = -10,        // an exponent while exponents are rejected
};

// Checks a decimal integer typed by the user. Blanks are trimmed at both
// ends. An exponent, where allowed, must itself be an integer from -308 to
// 308; its code is answered when it is not. The value is the integer before
// the exponent (the exponent is not applied); it is stored in *value when
// the text is valid and value is given. Exclusive bounds refuse the bound
// values themselves.
int ParseNumberText(const std::string& text, long lower, long upper, bool emptyAllowed, bool inclusive,
                    bool exponentForbidden, long* value = nullptr);

}  // namespace pel
