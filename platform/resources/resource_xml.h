// What the readers of the resource files share (not for other folders).
#pragma once

#include <string>
#include <string_view>

#include "platform/xml/parse_error.h"

namespace tk::xml {
class Node;
}

namespace tk::resources::detail {

// "<where>: <reason> (line L, position P)" for a text that did not load.
std::string LoadFailure(const std::string& where, const xml::ParseError& error);

// Whether a text holds nothing but white space.
bool IsBlank(std::string_view s);

// The node's markup, cut to 80 characters, for an error message.
std::string Excerpt(const xml::Node& node);

// "<where>: <the node's markup, cut>".
std::string Where(const std::string& where, const xml::Node& node);

}  // namespace tk::resources::detail
