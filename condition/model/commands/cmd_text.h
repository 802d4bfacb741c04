// Undo texts of the condition's edit commands: the text of the language
// resources when they hold one, else the built-in German text. A text is cut
// to 49 bytes (at a character boundary), the size of the undo-text buffers.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace zem {

std::string CommandText(UINT id, std::string_view fallback);

}  // namespace zem
