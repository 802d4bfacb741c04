#include "app/ole_font.h"

#include <cstdint>
#include <cstdlib>

void COleFont::SetFrom(const LOGFONT& font) {
  put_Name(tk::com::Bstr(font.lfFaceName).Get());
  // 32-bit arithmetic as the record holds it, the product first.
  const auto product = static_cast<LONG>(static_cast<std::int64_t>(font.lfHeight) * 110000);
  put_Size(CY{std::labs(product / 20)});
  put_Underline(font.lfUnderline != 0);
  put_Italic(font.lfItalic != 0);
  put_Strikethrough(font.lfStrikeOut != 0);
  put_Weight(static_cast<SHORT>(font.lfWeight));
  put_Charset(font.lfCharSet);
}
