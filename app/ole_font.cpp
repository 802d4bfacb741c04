#include "app/ole_font.h"

#include <cstdlib>

using tk::com::DispCall;
using tk::com::DispMember;
using tk::com::Variant;

const std::vector<DispMember<COleFont>>& COleFont::DispatchMembers() {
  auto get = [](auto read) {
    return [read](COleFont& f, DispCall& call) {
      call.result = read(f);
      return S_OK;
    };
  };
  static const std::vector<DispMember<COleFont>>& members = *new std::vector<DispMember<COleFont>>{
      {"Name", 0, DISPATCH_PROPERTYGET, {}, get([](COleFont& f) { return Variant(f.m_name); })},
      {"Size", 2, DISPATCH_PROPERTYGET, {}, get([](COleFont& f) {
         Variant v;
         v.vt = VT_CY;
         v.cyVal.int64 = f.m_size;
         return v;
       })},
      {"Bold", 3, DISPATCH_PROPERTYGET, {}, get([](COleFont& f) { return Variant(f.m_bold); })},
      {"Italic", 4, DISPATCH_PROPERTYGET, {}, get([](COleFont& f) { return Variant(f.m_italic); })},
      {"Underline", 5, DISPATCH_PROPERTYGET, {}, get([](COleFont& f) { return Variant(f.m_underline); })},
      {"Strikethrough", 6, DISPATCH_PROPERTYGET, {}, get([](COleFont& f) {
         return Variant(f.m_strikethrough);
       })},
      {"Weight", 7, DISPATCH_PROPERTYGET, {}, get([](COleFont& f) {
         return Variant(static_cast<int>(f.m_weight));
       })},
      {"Charset", 8, DISPATCH_PROPERTYGET, {}, get([](COleFont& f) {
         return Variant(static_cast<int>(f.m_charset));
       })},
  };
  return members;
}

void COleFont::SetFrom(const LOGFONT& font) {
  m_name = font.lfFaceName;
  // 32-bit arithmetic as the record holds it, the product first.
  const auto product = static_cast<LONG>(static_cast<std::int64_t>(font.lfHeight) * 110000);
  m_size = std::labs(product / 20);
  m_underline = font.lfUnderline != 0;
  m_italic = font.lfItalic != 0;
  m_strikethrough = font.lfStrikeOut != 0;
  m_weight = static_cast<SHORT>(font.lfWeight);
  m_bold = font.lfWeight >= 600;
  m_charset = font.lfCharSet;
}
