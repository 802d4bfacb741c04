// The interface object's print mode and print settings, driven by their
// dispatch ids as the editor's print of the interface view drives them.
#include <gtest/gtest.h>

#include "tests/ifxeditor/ifx_test_env.h"

// The server is registered by the executable's environment (object_model_test.cpp).
namespace print_settings_test {

using namespace ifxtest;
using tk::ifx::IfxFonts;
using tk::ifx::IfxLogFont;
using tk::ifx::IfxView;

IDispatch* Dispatch(IIfxEditor* editor) { return static_cast<IDispatch*>(editor); }

LONG PrintMode(IIfxEditor* editor) {
  Variant mode;
  EXPECT_EQ(tk::com::InvokeDispatch(Dispatch(editor), IFX_PRINT_MODE, DISPATCH_PROPERTYGET, {}, &mode), S_OK);
  return mode.vt == VT_I4 ? mode.lVal : -1;
}

// A record of `size` bytes with the face bytes given (the rest zero).
Variant Bytes(std::size_t size, const std::string& face = "Arial") {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
  for (LONG i = 0; i < static_cast<LONG>(size); ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    BYTE b = at >= 28 && at - 28 < face.size() ? static_cast<BYTE>(face[at - 28]) : 0;
    SafeArrayPutElement(array, &i, &b);
  }
  Variant v;
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = array;
  return v;
}

TEST(PrintSettings, PrintModeAndPartsByDispatchId) {
  const ComPtr<IIfxEditor> editor = NewEditor();
  ASSERT_TRUE(editor);
  const IfxView view(Dispatch(editor.Get()));
  EXPECT_EQ(PrintMode(editor.Get()), 0);
  EXPECT_EQ(view.SetProperty2(1), S_OK);
  EXPECT_EQ(PrintMode(editor.Get()), 1);
  EXPECT_EQ(view.SetProperty2(0), S_OK);
  EXPECT_EQ(PrintMode(editor.Get()), 0);

  // Part 1 is the print settings, the same object each time; no other part.
  const ComPtr<IDispatch> settings = view.GetPart(IFX_PART_PRINT_SETTINGS);
  ASSERT_TRUE(settings);
  EXPECT_EQ(view.GetPart(IFX_PART_PRINT_SETTINGS).Get(), settings.Get());
  for (const LONG part : {0, 2, -1}) {
    Variant result;
    EXPECT_EQ(tk::com::InvokeDispatch(Dispatch(editor.Get()), IFX_PART, DISPATCH_METHOD,
                                      {Variant(static_cast<int>(part))}, &result),
              DISP_E_BADINDEX)
        << part;
    EXPECT_FALSE(view.GetPart(part)) << part;
  }
  EXPECT_EQ(tk::com::InvokeDispatch(Dispatch(editor.Get()), IFX_PART, DISPATCH_METHOD, {Variant("one")}),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(IfxView(nullptr).SetProperty2(1), E_POINTER);
  EXPECT_FALSE(IfxView(nullptr).GetPart(1));
}

// The record crosses as its 60 bytes: numbers little endian, the face in
// Windows-1252 ended by a NUL.
TEST(PrintSettings, FontRecordLayout) {
  IfxLogFont font;
  font.height = -13;
  font.width = 0x01020304;
  font.weight = 700;
  font.italic = 1;
  font.charSet = 238;
  font.pitchAndFamily = 0x31;
  font.face = "Çourier";
  const auto bytes = font.ToBytes();
  EXPECT_EQ(bytes[0], 0xF3);
  EXPECT_EQ(bytes[3], 0xFF);
  EXPECT_EQ(bytes[4], 0x04);
  EXPECT_EQ(bytes[7], 0x01);
  EXPECT_EQ(bytes[16] | bytes[17] << 8, 700);
  EXPECT_EQ(bytes[20], 1);
  EXPECT_EQ(bytes[23], 238);
  EXPECT_EQ(bytes[27], 0x31);
  EXPECT_EQ(bytes[28], 0xC7);  // Ç in Windows-1252
  EXPECT_EQ(bytes[35], 0);
  EXPECT_EQ(IfxLogFont::FromBytes(bytes.data(), bytes.size()), font);
  // A face longer than the record holds is cut, keeping its NUL.
  font.face = std::string(40, 'x');
  const auto cut = font.ToBytes();
  EXPECT_EQ(cut[59], 0);
  EXPECT_EQ(IfxLogFont::FromBytes(cut.data(), cut.size())->face, std::string(31, 'x'));
}

TEST(PrintSettings, FontsRoundTripAndBadRecordsChangeNothing) {
  const ComPtr<IIfxEditor> editor = NewEditor();
  ASSERT_TRUE(editor);
  const ComPtr<IDispatch> settings = IfxView(Dispatch(editor.Get())).GetPart(IFX_PART_PRINT_SETTINGS);
  ASSERT_TRUE(settings);
  const IfxFonts fonts(settings.Get());
  const std::optional<IfxLogFont> base = fonts.GetLogFont();
  ASSERT_TRUE(base);
  EXPECT_LT(base->height, 0);
  EXPECT_FALSE(base->face.empty());
  // Until told otherwise, each font is the default.
  for (const DISPID which : {IFX_FONTS_DECLARATIONS, IFX_FONTS_COMMENTS, IFX_FONTS_SECTIONS})
    EXPECT_EQ(fonts.GetFont(which), base) << which;

  IfxLogFont declarations = *base, comments = *base, sections = *base;
  declarations.face = "DejaVu Serif";
  declarations.height = -16;
  comments.face = "DejaVu Sans";
  comments.italic = 1;
  sections.face = "DejaVu Sans Mono";
  sections.weight = 700;
  EXPECT_EQ(fonts.SetFont7(declarations), S_OK);
  EXPECT_EQ(fonts.SetFont8(comments), S_OK);
  EXPECT_EQ(fonts.SetFont11(sections), S_OK);
  EXPECT_EQ(fonts.GetFont(IFX_FONTS_DECLARATIONS), declarations);
  EXPECT_EQ(fonts.GetFont(IFX_FONTS_COMMENTS), comments);
  EXPECT_EQ(fonts.GetFont(IFX_FONTS_SECTIONS), sections);
  // The default stays what it was.
  EXPECT_EQ(fonts.GetLogFont(), base);
  EXPECT_FALSE(fonts.GetFont(9));

  // A record passed in a VARIANT by reference is taken as well.
  Variant record = sections.ToVariant();
  Variant byRef;
  byRef.vt = VT_BYREF | VT_VARIANT;
  byRef.pvarVal = &record;
  EXPECT_EQ(tk::com::InvokeDispatch(settings.Get(), IFX_FONTS_SECTIONS, DISPATCH_METHOD, {byRef}), S_OK);

  // Wrong type, wrong size, a face without its NUL: refused, nothing kept.
  const struct {
    const char* what;
    Variant value;
  } bad[] = {
      {"a number", Variant(5)},
      {"a text", Variant("DejaVu Serif")},
      {"59 bytes", Bytes(59)},
      {"61 bytes", Bytes(61)},
      {"no NUL in the face", Bytes(60, std::string(32, 'A'))},
  };
  for (const auto& b : bad)
    for (const DISPID which : {IFX_FONTS_DECLARATIONS, IFX_FONTS_COMMENTS, IFX_FONTS_SECTIONS})
      EXPECT_EQ(tk::com::InvokeDispatch(settings.Get(), which, DISPATCH_METHOD, {b.value}), E_INVALIDARG)
          << b.what << " " << which;
  EXPECT_EQ(fonts.GetFont(IFX_FONTS_DECLARATIONS), declarations);
  EXPECT_EQ(fonts.GetFont(IFX_FONTS_COMMENTS), comments);
  EXPECT_EQ(fonts.GetFont(IFX_FONTS_SECTIONS), sections);
  EXPECT_EQ(IfxFonts(nullptr).SetFont7(*base), E_POINTER);
  EXPECT_FALSE(IfxFonts(nullptr).GetLogFont());
}

}  // namespace print_settings_test
