// Text conversion between UTF-8 (the internal form), UTF-16 and the Windows-1252
// code page, and the Windows-1252 case rules applied to UTF-8 text.
//
// Invalid UTF-8: every byte that does not belong to a complete, well-formed
// sequence (stray continuation bytes, truncated or overlong sequences, encoded
// surrogates, values above U+10FFFF) stands for one U+FFFD and decoding goes on
// with the next byte. So "\xE2\x82" followed by "A" reads as U+FFFD U+FFFD 'A'.
// Every function below follows this rule; none of them fails or throws on bad
// input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tk {

// Windows-1252 bytes to UTF-8. All 256 byte values have a meaning; the five
// bytes that the code page leaves unassigned (0x81 0x8D 0x8F 0x90 0x9D) map to
// the C1 controls of the same value.
std::string Cp1252ToUtf8(std::string_view cp1252);

// UTF-8 to Windows-1252. Characters without a Windows-1252 form (and invalid
// bytes) become `replacement`, one byte per character.
std::string Utf8ToCp1252(std::string_view utf8, char replacement = '?');

std::u16string Utf8ToUtf16(std::string_view utf8);   // invalid sequences -> U+FFFD
std::string Utf16ToUtf8(std::u16string_view utf16);  // unpaired surrogates -> U+FFFD

// True when every character has a Windows-1252 form (invalid bytes have none).
bool IsCp1252Representable(std::string_view utf8);

// Length in bytes of the Windows-1252 form: Utf8ToCp1252(utf8).size().
std::size_t Cp1252Length(std::string_view utf8);

// Case mapping by the Windows-1252 rules: ASCII letters, the accented Latin-1
// letters (not the signs × and ÷), Š/š, Œ/œ, Ž/ž and Ÿ/ÿ. ß and µ keep their
// form. Characters outside Windows-1252 are left as they are.
std::string AnsiUpper(std::string_view utf8);
std::string AnsiLower(std::string_view utf8);

// Compares without regard to case: both sides are lowered by the rules above
// and compared character by character by their Windows-1252 byte value;
// characters without a Windows-1252 form sort after all others, by code point.
// Returns -1, 0 or 1.
int AnsiCompareNoCase(std::string_view a, std::string_view b);

// An ASCII letter in upper case, every other byte as it is: std::toupper's
// rule in the C locale, which the programs keep, without the library call.
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Role of the byte at `index` in UTF-8 text: ASCII is Single; in a well-formed
// multi-byte character every byte but the last is Lead and the last is Trail;
// a byte outside any well-formed sequence, and an index past the end, is
// Illegal.
enum class MbcsByte { Illegal = -1, Single = 0, Lead = 1, Trail = 2 };
MbcsByte MbcsByteType(std::string_view text, std::size_t index);

// Single-character helpers.
char32_t Cp1252ToCodePoint(unsigned char byte);
int CodePointToCp1252(char32_t cp);  // the byte value, or -1 when there is none
void AppendUtf8(std::string& out, char32_t cp);  // non-characters of UTF-8 -> U+FFFD
// Decodes the character at `pos` and advances `pos` past it (one byte for an
// invalid byte, which yields U+FFFD). `pos` must be less than utf8.size().
char32_t DecodeUtf8(std::string_view utf8, std::size_t& pos);

}  // namespace tk
