// What the drawing settings ask of the host's font libraries: the default
// text font, the system language and the faces its font dialog offers.
#pragma once

#include <string>
#include <vector>

#include "platform/draw/gdi.h"

class IHostFonts {
 public:
  virtual ~IHostFonts() = default;
  // 0 with the host's default text font; -1 when the host offers none.
  virtual int GetDefaultFont(LOGFONT& font) = 0;
  // The default text font by the double-byte font rules: face, size, set.
  virtual void RegGetFont(std::string& face, int& size, int& charSet) = 0;
  // 0 with the system language; non-zero on failure.
  virtual int GetSystemLanguage(int& languageId) = 0;
  // 0 with at most `max` face names of the font dialog; non-zero on failure.
  virtual int GetFontDialogFonts(int languageId, std::vector<std::string>& faces, std::size_t max) = 0;
  // The screen's vertical resolution in dots per inch.
  virtual int ScreenLogPixelsY() = 0;
};

// The host's default text font: one setting that both the default-font
// function and the double-byte font rules answer.
struct CHostDefaultFont {
  const char* face;
  int size;  // points; the default-font record carries it as its height
  int charSet;
};
inline constexpr CHostDefaultFont kHostDefaultFont{"Courier New", 10, 0};

// Ours: the default text font above from both functions, the installed
// font families as the dialog's faces, 96 dots per inch.
IHostFonts& DefaultHostFonts();
