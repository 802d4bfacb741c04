// The font the condition controls draw their texts with, as a font object
// they are given through their Font property.
#pragma once

#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/draw/gdi.h"

class COleFont final : public tk::com::DispatchImpl<COleFont, tk::com::ComObject<IDispatch>> {
 public:
  static const std::vector<tk::com::DispMember<COleFont>>& DispatchMembers();

  // Arial, 20 points, weight 400, character set 0.
  COleFont() = default;

  // Name, size in ten-thousandths of a point (|height × 110000 / 20|),
  // underline, italic, strike-through, weight and character set of `font`.
  void SetFrom(const LOGFONT& font);

  std::string m_name = "Arial";
  LONGLONG m_size = 200000;  // ten-thousandths of a point
  bool m_bold = false;
  bool m_italic = false;
  bool m_underline = false;
  bool m_strikethrough = false;
  SHORT m_weight = 400;
  SHORT m_charset = 0;
};
