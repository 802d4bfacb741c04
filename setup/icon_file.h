// Icons of shortcuts. A shortcut names its icon by a file and an index: in
// an icon file (.ico) the index is 0, in a Windows program or library the
// index counts its icon groups in the order of its resource directory (a
// negative index names a group by its id). A desktop entry shows icon files
// only, so an icon of a program is written out as an icon file of its own.
#pragma once

#include <optional>
#include <string>

namespace tk::setup {

// The icon file for (`file`, `index`): the bytes of an icon file as they
// stand for index 0; the icon group of a program or library made into an
// icon file. Nothing when the file holds no such icon.
std::optional<std::string> IconImage(const std::string& file, int index);

}  // namespace tk::setup
