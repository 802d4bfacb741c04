// Runs every text conversion over arbitrary bytes and checks the invariants
// that callers rely on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base/codepage.h"

namespace {
void Require(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);

  // Any bytes read as Windows-1252 come back unchanged.
  Require(tk::Utf8ToCp1252(tk::Cp1252ToUtf8(in)) == in);

  // Read as UTF-8: the cleaned text is stable under every further conversion.
  const std::string clean = tk::Utf16ToUtf8(tk::Utf8ToUtf16(in));
  Require(tk::Utf16ToUtf8(tk::Utf8ToUtf16(clean)) == clean);
  Require(tk::Cp1252Length(in) == tk::Utf8ToCp1252(in).size());
  Require(tk::Cp1252Length(clean) == tk::Cp1252Length(in));
  Require(tk::AnsiLower(tk::AnsiUpper(in)) == tk::AnsiLower(clean));
  Require(tk::AnsiCompareNoCase(in, clean) == 0);
  if (tk::IsCp1252Representable(in)) Require(tk::Cp1252ToUtf8(tk::Utf8ToCp1252(in)) == in);

  // The byte roles of valid text cover it exactly: each character is Lead*
  // Trail or a Single.
  for (std::size_t i = 0; i <= clean.size(); ++i) {
    const tk::MbcsByte t = tk::MbcsByteType(clean, i);
    Require((i == clean.size()) == (t == tk::MbcsByte::Illegal));
  }
  for (std::size_t i = 0; i < in.size(); ++i) (void)tk::MbcsByteType(in, i);
  return 0;
}
