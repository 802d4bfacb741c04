// What several sources of the model share.
#pragma once

#include <string>

#include "platform/base/types.h"
#include "platform/com/bstr.h"

namespace model_detail {

// Where the title of the error box of a paste that failed comes from (the
// Paste command of the context menu).
inline constexpr UINT kContextMenu = 164;
inline constexpr UINT kCmdPaste = 57637;

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

inline std::string Text(BSTR text) { return tk::com::BstrToUtf8(text); }

}  // namespace model_detail
