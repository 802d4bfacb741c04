// What a container offers its embedded controls under the transfer
// contract (control_transfer.h): the desktop's clipboard and the window
// layer's drag, each for a list of data formats the container names.
//
// Only the named formats travel, as bytes: data from the clipboard or a
// drag is handed to the control as a data object holding those bytes, so a
// control never receives an object reference from another program.
#pragma once

#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/ui/control_transfer.h"
#include "platform/ui/messages.h"

namespace tk::ui {

// A data object that holds the bytes of some formats in global memory
// (TYMED_HGLOBAL, content aspect); other formats answer DV_E_FORMATETC.
tk::com::ComPtr<IDataObject> MakeBytesDataObject(std::vector<std::pair<UINT, std::string>> formats);

// The desktop's clipboard for the formats `formats`: SetData empties the
// clipboard (its owner `owner`) and puts the data's bytes of those formats
// on it (E_FAIL when it holds none of them); GetData answers a data object
// with the clipboard's bytes of those formats (E_FAIL when it holds none).
tk::com::ComPtr<IControlClipboard> MakeDesktopClipboard(HWND owner, std::vector<UINT> formats);

// The window layer's drag, from the current mouse press, of the data's
// bytes of the first of `formats` they hold (a target is handed one
// format); DV_E_FORMATETC when the data hold none of them.
tk::com::ComPtr<IControlDragSource> MakeWindowDragSource(std::vector<UINT> formats);

}  // namespace tk::ui
