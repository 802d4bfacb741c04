/*
 * Brackets a print of the interface view: BeginIfxPrint switches the print mode on and sets the
 * fonts, EndIfxPrint switches it off. The caller ends only a print whose begin returned fonts.
 */
#include "app/doc/ifx_print.h"

using tk::ifx::IfxFonts;
using tk::ifx::IfxLogFont;
using tk::ifx::IfxView;

namespace {

std::optional<CIfxPrintFonts> SetUpFonts(const IfxView& view, const std::string& face, BYTE charSet, int size,
                                         int logPixelsY) {
  const tk::com::ComPtr<IDispatch> settings = view.GetPart(IFX_PART_PRINT_SETTINGS);
  if (!settings) return std::nullopt;
  const IfxFonts fonts(settings.Get());
  std::optional<IfxLogFont> font = fonts.GetLogFont();
  if (!font) return std::nullopt;
  font->charSet = charSet;
  font->face = face;
  // 90, not 72: the interface prints its text at four fifths of the size
  // the view shows.
  const long long scaled = 1LL * size * logPixelsY;
  // Adding half the divisor with the sign of the value rounds to the nearest pixel: size 10 at 96
  // pixels per inch is 960, and 1005 / 90 gives 11. A negative height asks Windows for the
  // character height, not the cell height.
  font->height = -static_cast<LONG>((scaled + (scaled >= 0 ? 45 : -45)) / 90);
  if (FAILED(fonts.SetFont7(*font)) || FAILED(fonts.SetFont8(*font)) || FAILED(fonts.SetFont11(*font)))
    return std::nullopt;
  // Read back from the object, so the caller gets the fonts it really holds.
  std::optional<IfxLogFont> declarations = fonts.GetFont(IFX_FONTS_DECLARATIONS);
  std::optional<IfxLogFont> comments = fonts.GetFont(IFX_FONTS_COMMENTS);
  std::optional<IfxLogFont> sections = fonts.GetFont(IFX_FONTS_SECTIONS);
  if (!declarations || !comments || !sections) return std::nullopt;
  return CIfxPrintFonts{std::move(*declarations), std::move(*comments), std::move(*sections)};
}

}  // namespace

std::optional<CIfxPrintFonts> BeginIfxPrint(IDispatch* object, const std::string& face, BYTE charSet,
                                                  int size, int logPixelsY) {
  const IfxView view(object);
  if (FAILED(view.SetProperty2(1))) return std::nullopt;
  std::optional<CIfxPrintFonts> fonts = SetUpFonts(view, face, charSet, size, logPixelsY);
  if (!fonts) view.SetProperty2(0);
  return fonts;
}

HRESULT EndIfxPrint(IDispatch* object) { return IfxView(object).SetProperty2(0); }
