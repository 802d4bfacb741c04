// The font the condition controls draw their texts with, as a font object
// they are given through their Font property: the platform's font object,
// set from the editor's condition font.
#pragma once

#include "platform/control/ole_font.h"
#include "platform/draw/gdi.h"

class COleFont final : public tk::control::COleFontObject {
 public:
  // Arial, 20 points, weight 400, character set 0.
  COleFont() = default;

  // Name, size in ten-thousandths of a point (|height| points),
  // underline, italic, strike-through, weight and character set of `font`;
  // the sinks advised on the font hear of every property that changes.
  void SetFrom(const LOGFONT& font);

  // Ten-thousandths of a point per unit of a font's height.
  static constexpr LONGLONG kSizePerUnit = 10000;
};
