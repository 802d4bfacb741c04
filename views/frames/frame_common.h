// Helpers that several frame sources share; private to the frames library.
#pragma once

#include <string>

#include "platform/resources/language_resources.h"
#include "platform/base/types.h"

namespace detail {

// A string of the application's resources, or `fallback` when it has none.
inline std::string ResourceText(UINT id, const char* fallback) {
  return tk::resources::AppResources().LoadString(id).value_or(fallback);
}

// The bit of a key message's lParam that says the key was down before.
inline constexpr UINT kKeyRepeatBit = 1u << 30;

}  // namespace detail
