// What the XML files of this folder share privately: the characters of a
// name and a writer that collects the serialiser's output in a string.
#pragma once

#include <cstddef>
#include <string>

#include <pugixml.hpp>

namespace tk::xml::detail {

inline bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

inline bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, std::size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};

}  // namespace tk::xml::detail
