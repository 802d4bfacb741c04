// Character formats of the rich edit (EM_SETCHARFORMAT, EM_GETCHARFORMAT):
// the record, its mask and effect bits, and the rules for applying a
// format with a mask and for reading the format of a range (only what all
// its characters share stays in the mask).
#pragma once

#include "platform/base/types.h"
#include "platform/ui/messages.h"

constexpr UINT EM_GETCHARFORMAT = WM_USER + 58;
constexpr UINT EM_SETCHARFORMAT = WM_USER + 68;

// wParam of EM_SETCHARFORMAT / EM_GETCHARFORMAT.
constexpr WPARAM SCF_DEFAULT = 0x0000;
constexpr WPARAM SCF_SELECTION = 0x0001;
constexpr WPARAM SCF_WORD = 0x0002;
constexpr WPARAM SCF_ALL = 0x0004;

constexpr DWORD CFM_BOLD = 0x00000001;
constexpr DWORD CFM_ITALIC = 0x00000002;
constexpr DWORD CFM_UNDERLINE = 0x00000004;
constexpr DWORD CFM_STRIKEOUT = 0x00000008;
constexpr DWORD CFM_PROTECTED = 0x00000010;
constexpr DWORD CFM_CHARSET = 0x08000000;
constexpr DWORD CFM_OFFSET = 0x10000000;
constexpr DWORD CFM_FACE = 0x20000000;
constexpr DWORD CFM_COLOR = 0x40000000;
constexpr DWORD CFM_SIZE = 0x80000000;
constexpr DWORD CFM_EFFECTS = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_STRIKEOUT | CFM_PROTECTED;
constexpr DWORD CFM_ALL = CFM_EFFECTS | CFM_SIZE | CFM_FACE | CFM_OFFSET | CFM_CHARSET;

constexpr DWORD CFE_BOLD = 0x0001;
constexpr DWORD CFE_ITALIC = 0x0002;
constexpr DWORD CFE_UNDERLINE = 0x0004;
constexpr DWORD CFE_STRIKEOUT = 0x0008;
constexpr DWORD CFE_PROTECTED = 0x0010;
constexpr DWORD CFE_AUTOCOLOR = 0x40000000;  // the system's window text colour



struct CHARFORMAT {
  UINT cbSize = sizeof(CHARFORMAT);
  DWORD dwMask = 0;
  DWORD dwEffects = 0;
  LONG yHeight = 0;  // twips (1/1440 inch)
  LONG yOffset = 0;  // twips above the base line
  COLORREF crTextColor = 0;
  BYTE bCharSet = 0;
  BYTE bPitchAndFamily = 0;
  char szFaceName[32] = {};  // UTF-8, NUL-terminated (LF_FACESIZE)
};

namespace tk::ui {

// The fields and effects of `change` its mask names are copied into `into`
// (the other fields of `into` stay).
void ApplyCharFormat(CHARFORMAT& into, const CHARFORMAT& change);
// `next` is the format of one more character of a range: mask bits whose
// field or effect differs from `range` are cleared.
void MergeCharFormat(CHARFORMAT& range, const CHARFORMAT& next);

}  // namespace tk::ui

// Paragraph formats of the rich edit (EM_SETPARAFORMAT, EM_GETPARAFORMAT):
// only the tab stops.
constexpr UINT EM_GETPARAFORMAT = WM_USER + 61;
constexpr UINT EM_SETPARAFORMAT = WM_USER + 71;
constexpr DWORD PFM_TABSTOPS = 0x00000010;
constexpr int MAX_TAB_STOPS = 32;

struct PARAFORMAT {
  UINT cbSize = sizeof(PARAFORMAT);
  DWORD dwMask = 0;
  SHORT cTabCount = 0;
  LONG rgxTabs[MAX_TAB_STOPS] = {};  // twips from the left edge, ascending
};
