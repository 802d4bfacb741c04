// What several sources of the online side share.
#pragma once

#include <string>

#include "platform/base/types.h"
#include "platform/resources/language_resources.h"

namespace online_detail {

// A text of the application's resources; empty when there is none.
inline std::string Resource(UINT id) {
  return tk::resources::AppResources().LoadString(id).value_or(std::string());
}

// Bound of the "free until nonzero" loop of a declaration list.
inline constexpr int kMaxFrees = 64;

}  // namespace online_detail
