// What several sources of the language checks share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tk::comp::detail {

// Capacity of an operand text buffer of the checks.
inline constexpr std::size_t kTextCapacity = 256;

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The host's kinds: 8 "#name", 12 a name of the block's interface; both
// are items of the block's own interface.
inline bool OwnInterface(uint8_t host_area) { return host_area == 8 || host_area == 12; }

}  // namespace tk::comp::detail
