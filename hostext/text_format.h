// Language texts used as patterns with one number.
#pragma once

#include <string>
#include <string_view>

namespace tk::hostext {

// `pattern` with its first number conversion (%d, %i or %u, with flags and a
// width) replaced by `value` and "%%" by "%". A text never acts as a format of
// its own: any other conversion stays as written.
std::string FormatNumber(std::string_view pattern, int value);

}  // namespace tk::hostext
