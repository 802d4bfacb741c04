// What the readers of the resource files share (not for other folders).
#pragma once

#include <string>

#include "platform/xml/parse_error.h"

namespace tk::resources::detail {

// "<where>: <reason> (line L, position P)" for a text that did not load.
std::string LoadFailure(const std::string& where, const xml::ParseError& error);

}  // namespace tk::resources::detail
