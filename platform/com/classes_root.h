// Reading and writing HKEY_CLASSES_ROOT for activation and registration.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tk::com::detail {

// The string value `name` (null: the default value) of HKCR\<subkey>.
std::optional<std::string> ReadClassesRootString(const std::string& subkey, const char* name = nullptr);
// Creates HKCR\<subkey> as needed and sets a REG_SZ value.
bool WriteClassesRootString(const std::string& subkey, const char* name, const std::string& value);
// A ProgID names one key directly below HKCR: not empty, no backslash, no
// zero character, not a GUID text.
bool IsValidProgId(std::string_view progId);

}  // namespace tk::com::detail
