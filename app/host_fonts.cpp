/*
 * Answers the drawing settings' font questions with fixed values, a 10-point Courier New, language
 * 0x0409 and 96 dots per inch, and takes the dialog's faces from the installed font families.
 */
#include "app/host_fonts.h"

#include "platform/draw/font_families.h"

namespace {

class CHostFonts final : public IHostFonts {
 public:
  int GetDefaultFont(LOGFONT& font) override {
    font = LOGFONT{};
    font.lfFaceName = kHostDefaultFont.face;
    font.lfHeight = kHostDefaultFont.size;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = static_cast<BYTE>(kHostDefaultFont.charSet);
    return 0;
  }
  void RegGetFont(std::string& face, int& size, int& charSet) override {
    face = kHostDefaultFont.face;
    size = kHostDefaultFont.size;
    charSet = kHostDefaultFont.charSet;
  }
  int GetSystemLanguage(int& languageId) override {
    languageId = 0x0409;
    return 0;
  }
  int GetFontDialogFonts(int, std::vector<std::string>& faces, std::size_t max) override {
    faces = tk::draw::FontFamilies();
    if (faces.size() > max) faces.resize(max);
    return 0;
  }
  int ScreenLogPixelsY() override { return 96; }
};

}  // namespace

IHostFonts& DefaultHostFonts() {
  // Created on first use and never deleted, so the reference stays valid while other statics are
  // destroyed at exit.
  static CHostFonts& fonts = *new CHostFonts;
  return fonts;
}
