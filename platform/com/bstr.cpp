#include "platform/com/bstr.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "platform/base/codepage.h"

namespace tk::com {

namespace {
BSTR FromUtf16(std::u16string_view text) {
  if (text.size() > std::numeric_limits<UINT>::max()) return nullptr;
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}
BSTR FromUtf16OrThrow(std::u16string_view text) {
  BSTR b = FromUtf16(text);
  if (!b) throw std::bad_alloc();
  return b;
}
// ASCII, the usual text, is widened straight into the string.
BSTR NewFromUtf8(std::string_view utf8) {
  const bool ascii =
      std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii || utf8.size() > std::numeric_limits<UINT>::max()) return FromUtf16(tk::Utf8ToUtf16(utf8));
  BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(utf8.size()));
  if (b) std::copy(utf8.begin(), utf8.end(), b);
  return b;
}
}  // namespace

std::string BstrToUtf8(BSTR bstr) { return tk::Utf16ToUtf8(BstrView(bstr)); }

BSTR Utf8ToBstr(std::string_view utf8) { return NewFromUtf8(utf8); }

std::string BstrToCp1252(BSTR bstr, char replacement) {
  return tk::Utf8ToCp1252(BstrToUtf8(bstr), replacement);
}

std::string BstrToPath(BSTR bstr) {
  const std::u16string_view text = BstrView(bstr);
  if (text.find(u'\0') != std::u16string_view::npos) return {};
  return BstrToUtf8(bstr);
}

BSTR Cp1252ToBstr(std::string_view cp1252) { return Utf8ToBstr(tk::Cp1252ToUtf8(cp1252)); }

Bstr::Bstr(std::string_view utf8) : p_(NewFromUtf8(utf8)) {
  if (!p_) throw std::bad_alloc();
}

Bstr::Bstr(std::u16string_view text) : p_(FromUtf16OrThrow(text)) {}

Bstr::Bstr(const Bstr& o) : p_(o.Copy()) {}

Bstr& Bstr::operator=(const Bstr& o) {
  if (this != std::addressof(o)) Attach(o.Copy());
  return *this;
}

Bstr& Bstr::operator=(Bstr&& o) noexcept {
  if (this != std::addressof(o)) Attach(o.Detach());
  return *this;
}

Bstr Bstr::FromCp1252(std::string_view cp1252) { return Bstr(tk::Cp1252ToUtf8(cp1252)); }

BSTR Bstr::Copy() const {
  if (!p_) return nullptr;
  BSTR b = SysAllocStringByteLen(reinterpret_cast<const char*>(p_), SysStringByteLen(p_));
  if (!b) throw std::bad_alloc();
  return b;
}

}  // namespace tk::com
