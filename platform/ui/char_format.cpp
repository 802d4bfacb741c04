#include "platform/ui/char_format.h"

#include <cstring>

namespace tk::ui {

namespace {
constexpr DWORD kEffectBits = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED;
}

void ApplyCharFormat(CHARFORMAT& into, const CHARFORMAT& change) {
  const DWORD m = change.dwMask;
  into.dwEffects = (into.dwEffects & ~(m & kEffectBits)) | (change.dwEffects & m & kEffectBits);
  if (m & CFM_COLOR) {
    into.dwEffects = (into.dwEffects & ~CFE_AUTOCOLOR) | (change.dwEffects & CFE_AUTOCOLOR);
    into.crTextColor = change.crTextColor;
  }
  if (m & CFM_SIZE) into.yHeight = change.yHeight;
  if (m & CFM_OFFSET) into.yOffset = change.yOffset;
  if (m & CFM_CHARSET) into.bCharSet = change.bCharSet;
  if (m & CFM_FACE) {
    std::memcpy(into.szFaceName, change.szFaceName, sizeof into.szFaceName);
    into.szFaceName[sizeof into.szFaceName - 1] = '\0';
    into.bPitchAndFamily = change.bPitchAndFamily;
  }
  into.dwMask |= m & CFM_ALL;
}

void MergeCharFormat(CHARFORMAT& range, const CHARFORMAT& next) {
  DWORD& m = range.dwMask;
  m &= next.dwMask | ~CFM_ALL;
  m &= ~((range.dwEffects ^ next.dwEffects) & kEffectBits);
  const bool autoA = (range.dwEffects & CFE_AUTOCOLOR) != 0, autoB = (next.dwEffects & CFE_AUTOCOLOR) != 0;
  if (autoA != autoB || (!autoA && range.crTextColor != next.crTextColor)) m &= ~CFM_COLOR;
  if (range.yHeight != next.yHeight) m &= ~CFM_SIZE;
  if (range.yOffset != next.yOffset) m &= ~CFM_OFFSET;
  if (range.bCharSet != next.bCharSet) m &= ~CFM_CHARSET;
  if (std::strncmp(range.szFaceName, next.szFaceName, sizeof range.szFaceName) != 0) m &= ~CFM_FACE;
}

}  // namespace tk::ui
