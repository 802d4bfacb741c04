// BSTR: a UTF-16 string with its length in bytes stored in the 4 bytes before
// the pointer, always followed by a zero character. It may hold zero
// characters inside. A null BSTR counts as the empty string everywhere.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/types.h"

using BSTR = OLECHAR*;
using LPBSTR = BSTR*;

BSTR SysAllocString(const OLECHAR* psz);                  // null -> null
BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch);     // pch null -> cch characters of zero
BSTR SysAllocStringByteLen(const char* psz, UINT cb);     // psz null -> cb zero bytes
void SysFreeString(BSTR bstr);                            // null is fine
UINT SysStringLen(BSTR bstr);                             // characters
UINT SysStringByteLen(BSTR bstr);                         // bytes
// Replace *pbstr by a new copy (the source may lie inside *pbstr). FALSE
// when out of memory, leaving *pbstr as it was.
INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* pch, UINT cch);

namespace tk::com {

// Conversions; the caller owns the BSTRs returned (null only when out of memory).
std::string BstrToUtf8(BSTR bstr);
// A file path: empty for null and for a text with a NUL inside, which a
// file name would end at.
std::string BstrToPath(BSTR bstr);
BSTR Utf8ToBstr(std::string_view utf8);
std::string BstrToCp1252(BSTR bstr, char replacement = '?');
BSTR Cp1252ToBstr(std::string_view cp1252);
inline std::u16string_view BstrView(BSTR bstr) { return {bstr ? bstr : u"", SysStringLen(bstr)}; }

// Owns one BSTR.
class Bstr {
 public:
  Bstr() noexcept = default;
  Bstr(std::nullptr_t) noexcept {}
  explicit Bstr(std::string_view utf8);
  explicit Bstr(const char* utf8) : Bstr(std::string_view(utf8 ? utf8 : "")) {}
  explicit Bstr(std::u16string_view text);
  explicit Bstr(const OLECHAR* text) : Bstr(std::u16string_view(text ? text : u"")) {}
  Bstr(const Bstr& o);
  Bstr(Bstr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~Bstr() { SysFreeString(p_); }
  Bstr& operator=(const Bstr& o);
  Bstr& operator=(Bstr&& o) noexcept;

  static Bstr FromUtf8(std::string_view utf8) { return Bstr(utf8); }
  static Bstr FromCp1252(std::string_view cp1252);

  BSTR Get() const noexcept { return p_; }
  operator BSTR() const noexcept { return p_; }
  // For out parameters: frees the current string first.
  BSTR* operator&() noexcept {
    Reset();
    return &p_;
  }
  void Attach(BSTR b) noexcept {
    SysFreeString(p_);
    p_ = b;
  }
  [[nodiscard]] BSTR Detach() noexcept { return std::exchange(p_, nullptr); }
  void Reset() noexcept { SysFreeString(std::exchange(p_, nullptr)); }
  // A new copy the caller owns (null for a null string).
  [[nodiscard]] BSTR Copy() const;

  UINT Length() const noexcept { return SysStringLen(p_); }
  bool Empty() const noexcept { return Length() == 0; }
  std::u16string_view View() const noexcept { return BstrView(p_); }
  std::string ToUtf8() const { return BstrToUtf8(p_); }
  std::string ToCp1252() const { return BstrToCp1252(p_); }

  friend bool operator==(const Bstr& a, const Bstr& b) noexcept { return a.View() == b.View(); }
  friend std::strong_ordering operator<=>(const Bstr& a, const Bstr& b) noexcept {
    return a.View() <=> b.View();
  }

 private:
  BSTR p_ = nullptr;
};

}  // namespace tk::com
