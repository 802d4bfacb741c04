// Copying a called block that is missing from the project from its standard
// library. A call check only reports a missing block; the copy runs when the
// editor asks for it after its user agreed, and every failure is answered
// with a code (GC_LIB_... of tkcomp.h).
//
// The registry names the library: system blocks (SFB, SFC) that of
// HKLM "SOFTWARE\Korvath\Ovrin\2.0\Applications\z9libs\stdlibs", value
// "Pfad_builtin_V3" for a block of format version 3, else "Pfad_builtin_V2";
// function blocks and functions that of the value "TqLibPath" under
// HKLM "SOFTWARE\" and the key named by the value "RegPath" of
// HKLM "SOFTWARE\Korvath\Kelbo\Z9TAKRO". A value reads
// "<library>/<program>": names of host objects, nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tk::comp {

class Instance;

// Copies block `number` of `kind` (23, 24, 32, 33) from its standard
// library into the instance's block folder. 0: copied, or the project holds
// the block already (nothing copied). Raises nothing but out of memory.
int32_t CopyCalledBlock(Instance& instance, int32_t kind, int32_t number);

// The library and program names of a registry value; nullopt when the
// value does not read "<library>/<program>" with both names present.
struct LibraryPath {
  std::string library;
  std::string program;
};
std::optional<LibraryPath> SplitLibraryPath(const std::string& value);

}  // namespace tk::comp
