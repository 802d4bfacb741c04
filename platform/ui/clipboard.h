// The clipboard with predefined and registered formats. Between
// OpenClipboard and CloseClipboard the owner empties it and sets data per
// format; closing hands all formats to the desktop's clipboard at once.
// Reading works while open as well.
//
// Data are bytes. CF_TEXT holds Windows-1252 text, ending at the first zero
// byte (it is exchanged with other programs as UTF-8 text); a registered
// format (RegisterClipboardFormat) is exchanged under its name, so another
// process of ours that registers the same name reads the same bytes.
#pragma once

#include <vector>

#include "platform/ui/messages.h"

// FALSE when the clipboard is open already.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();  // only while open
// Only while open; replaces earlier data of the same format.
BOOL SetClipboardData(UINT format, std::vector<BYTE> data);
// Only while open; false when the format is not there.
bool GetClipboardData(UINT format, std::vector<BYTE>& data);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();
