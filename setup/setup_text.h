// Small text and path helpers of the custom actions (private to setup/).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/installer/msi.h"
#include "platform/registry/registry.h"

namespace tk::setup::detail {

// Replaces every occurrence of `what` in `text`.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with);

// The parts of `text` between `separator`s, empty parts left out.
std::vector<std::string> SplitText(const std::string& text, char separator);

// True when `id` is one of the decimal identifiers (runs of digits) of
// `text`; an empty `id` is none.
bool HasIdentifier(const std::string& text, const std::string& id);

// True when `path` lies strictly below `base` (both places on this machine,
// compared part by part after lexical normalisation).
bool StrictlyBelow(const std::filesystem::path& base, const std::filesystem::path& path);

// The installation's own folders on this machine (INSTALLDIR, COMMONDIR and
// the shared-software folder of the registry, those that are set and name
// more than a drive).
std::vector<std::filesystem::path> InstallationFolders(MSIHANDLE install);

// The names of the sub-keys of an open key, in enumeration order.
std::vector<std::string> SubKeyNames(HKEY key);

// Deletes a key with everything below it: 0 or the registry's error.
LONG DeleteKeyTree(HKEY root, const std::string& path);

}  // namespace tk::setup::detail
