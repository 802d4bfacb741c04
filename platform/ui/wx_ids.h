// Command and control ids as the toolkit carries them, for platform/ui's own
// sources only. The toolkit takes window and menu ids below 0x7FFF; ids from
// 0x7FFF to 0xFFFF (the framework's own among them, such as the help button
// 57670) go to the top of its range for automatic ids, which it hands out
// from the bottom.
#pragma once

#include <wx/defs.h>

#include "platform/base/types.h"

namespace tk::ui {

inline int ToWxId(UINT id) {
  return id < 0x7FFF ? static_cast<int>(id) : wxID_AUTO_HIGHEST - static_cast<int>(0xFFFF - (id & 0xFFFF));
}
inline UINT FromWxId(int id) {
  if (id >= 0) return static_cast<UINT>(id);
  return static_cast<UINT>(0xFFFF - (wxID_AUTO_HIGHEST - id));
}
// A dialog control's id; a negative one (a label nobody reaches) is any id.
inline int ToWxControlId(int id) { return id < 0 ? wxID_ANY : ToWxId(static_cast<UINT>(id)); }

}  // namespace tk::ui
