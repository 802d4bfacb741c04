// What several sources of the code generator share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tk::comp::gen::detail {

// The target machine whose networks end with an explicit block end.
inline constexpr int32_t kRuntimeMachine = 235;

// A fixed-size text field up to its first NUL.
inline std::string_view Field(const char* text, size_t size) { return {text, strnlen(text, size)}; }

}  // namespace tk::comp::gen::detail
