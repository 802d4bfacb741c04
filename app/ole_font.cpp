#include "app/ole_font.h"

#include <cstdint>
#include <cstdlib>

void COleFont::SetFrom(const LOGFONT& font) {
  put_Name(tk::com::Bstr(font.lfFaceName).Get());
  // The condition controls draw a point of their font as one logical unit
  // of the view's drawing: the size in points is the font's height, so that
  // operands show at the height the drawing settings give.
  put_Size(CY{std::labs(static_cast<std::int64_t>(font.lfHeight)) * kSizePerUnit});
  put_Underline(font.lfUnderline != 0);
  put_Italic(font.lfItalic != 0);
  put_Strikethrough(font.lfStrikeOut != 0);
  put_Weight(static_cast<SHORT>(font.lfWeight));
  put_Charset(font.lfCharSet);
}
