// The few names that every side of a data exchange shares: the clipboard
// format of text, the content aspect and the error of a missing format. The
// window layer's clipboard and control contracts and the data objects of the
// COM servers take them from here, so that one file can use both.
#pragma once

#include "platform/base/types.h"

using CLIPFORMAT = WORD;

inline constexpr CLIPFORMAT CF_TEXT = 1;
inline constexpr DWORD DVASPECT_CONTENT = 1;
inline constexpr HRESULT DV_E_FORMATETC = hr_(0x80040064);
