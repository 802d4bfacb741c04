/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, and maps and compares case by the rules of
 * that code page. Nearly everything runs through single code points: DecodeUtf8 takes one from the
 * input, the kHigh table links it to a byte, and AppendUtf8 writes it out again. SequenceLength
 * alone decides what counts as well-formed, so the conversions, the comparison and MbcsByteType
 * agree on broken input. Nothing here keeps state between calls.
 */
#include "platform/base/codepage.h"

#include <algorithm>
#include <array>

namespace tk {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

bool InRange(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

// Length of the well-formed UTF-8 sequence starting at pos, 0 when there is none.
std::size_t SequenceLength(std::string_view s, std::size_t pos) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = at(pos);
  if (b0 < 0x80) return 1;
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only start overlong forms of ASCII. They end in the
  // last branch with stray continuation bytes and F5 to FF.
  if (InRange(b0, 0xC2, 0xDF)) {
    len = 2;
  } else if (InRange(b0, 0xE0, 0xEF)) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;       // no overlong forms
    else if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (InRange(b0, 0xF0, 0xF4)) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;       // no overlong forms
    else if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // Must come before the second byte is looked at, as a cut-off sequence would otherwise be read
  // past its end.
  if (s.size() - pos < len) return 0;
  if (!InRange(at(pos + 1), lo, hi)) return 0;
  for (std::size_t i = 2; i < len; ++i) {
    if (!InRange(at(pos + i), 0x80, 0xBF)) return 0;
  }
  return len;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

char32_t ToUpper(char32_t c) {
  // In these ranges the two cases lie 0x20 apart. F7 is the division sign, whose counterpart D7 is
  // the multiplication sign, so it is excluded. The switch handles pairs with another distance,
  // such as FF, whose capital lies outside Latin-1.
  if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  switch (c) {
    case 0x0161: return 0x0160;  // š
    case 0x0153: return 0x0152;  // œ
    case 0x017E: return 0x017D;  // ž
    case 0x00FF: return 0x0178;  // ÿ
    default: return c;
  }
}

char32_t ToLower(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  switch (c) {
    case 0x0160: return 0x0161;  // Š
    case 0x0152: return 0x0153;  // Œ
    case 0x017D: return 0x017E;  // Ž
    case 0x0178: return 0x00FF;  // Ÿ
    default: return c;
  }
}

// Decodes, maps and encodes one character at a time. The result can be longer than the input,
// since an invalid byte comes back as the three bytes of U+FFFD.
template <typename Map>
std::string MapCase(std::string_view utf8, Map map) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t c = DecodeUtf8(utf8, pos);
    // Only characters of the code page change; the rest keeps its form.
    AppendUtf8(out, CodePointToCp1252(c) >= 0 ? map(c) : c);
  }
  return out;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

char32_t Cp1252ToCodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

// The position in kHigh gives the byte: U+20AC stands at index 0 and yields 0x80, U+0178 at index
// 31 yields 0x9F. U+0080 is not in the table and yields -1, while U+0081 is and yields 0x81.
int CodePointToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == cp) return static_cast<int>(0x80 + i);
  }
  return -1;
}

// The lead byte carries the length mark and the top bits, and each further byte carries six bits.
// U+20AC splits into 2, 02 and 2C and is written as E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Moves pos forward by at least one byte on every path, which is what makes the callers' loops
// end. The masks strip the length marks; the bytes need no further test because SequenceLength has
// accepted them.
char32_t DecodeUtf8(std::string_view utf8, std::size_t& pos) {
  const std::size_t len = SequenceLength(utf8, pos);
  const auto at = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[i])); };
  char32_t c = 0;
  switch (len) {
    case 1: c = at(pos); break;
    case 2: c = ((at(pos) & 0x1F) << 6) | (at(pos + 1) & 0x3F); break;
    case 3:
      c = ((at(pos) & 0x0F) << 12) | ((at(pos + 1) & 0x3F) << 6) | (at(pos + 2) & 0x3F);
      break;
    case 4:
      c = ((at(pos) & 0x07) << 18) | ((at(pos + 1) & 0x3F) << 12) | ((at(pos + 2) & 0x3F) << 6) |
          (at(pos + 3) & 0x3F);
      break;
    default:
      ++pos;
      return kReplacement;
  }
  pos += len;
  return c;
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
  // ASCII is the same in both.
  if (IsAscii(cp1252)) return std::string(cp1252);
  std::string out;
  out.reserve(cp1252.size());
  for (char ch : cp1252) AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(ch)));
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8, char replacement) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  // Enough for any input, since each character takes at least one UTF-8 byte and gives exactly one
  // byte here.
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const int b = CodePointToCp1252(DecodeUtf8(utf8, pos));
    out.push_back(b >= 0 ? static_cast<char>(b) : replacement);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    // Most texts are ASCII, which stays as it is: a run of it is copied.
    std::size_t end = pos;
    while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80) ++end;
    if (end > pos) {
      const std::size_t at = out.size();
      out.resize(at + (end - pos));
      for (std::size_t k = pos; k < end; ++k) out[at + (k - pos)] = static_cast<char16_t>(utf8[k]);
      pos = end;
      continue;
    }
    const char32_t c = DecodeUtf8(utf8, pos);
    if (c < 0x10000) {
      // One unit suffices, and it is never half of a pair, because DecodeUtf8 does not return
      // surrogates.
      out.push_back(static_cast<char16_t>(c));
    } else {
      // A surrogate pair carries 20 bits, ten in each half. U+1F600 gives v = 0xF600 and the units
      // D83D DE00.
      const char32_t v = c - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    std::size_t end = i;
    while (end < utf16.size() && utf16[end] < 0x80) ++end;
    if (end > i) {
      const std::size_t at = out.size();
      out.resize(at + (end - i));
      for (std::size_t k = i; k < end; ++k) out[at + (k - i)] = static_cast<char>(utf16[k]);
      // The loop's own increment then moves on to end, the first unit after the ASCII run.
      i = end - 1;
      continue;
    }
    const char32_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      // The reverse of the split in Utf8ToUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The extra step below skips the second half.
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD there
    }
  }
  return out;
}

bool IsCp1252Representable(std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    if (CodePointToCp1252(DecodeUtf8(utf8, pos)) < 0) return false;
  }
  return true;
}

std::size_t Cp1252Length(std::string_view utf8) {
  std::size_t n = 0;
  // Counts characters, which equals the byte length because each one, valid or replaced, becomes
  // one byte.
  for (std::size_t pos = 0; pos < utf8.size(); ++n) DecodeUtf8(utf8, pos);
  return n;
}

std::string AnsiUpper(std::string_view utf8) { return MapCase(utf8, ToUpper); }

std::string AnsiLower(std::string_view utf8) { return MapCase(utf8, ToLower); }

// Compares by sort keys: the lowered character's byte value, or 0x100 plus the code point when it
// has none, which puts those after every byte. So a capital or small z with caron has the key 0x9E
// and sorts before e acute, E9. When one text is the start of the other, the shorter comes first.
int AnsiCompareNoCase(std::string_view a, std::string_view b) {
  const auto key = [](char32_t c) -> char32_t {
    const char32_t lower = CodePointToCp1252(c) >= 0 ? ToLower(c) : c;
    const int byte = CodePointToCp1252(lower);
    return byte >= 0 ? static_cast<char32_t>(byte) : 0x100 + lower;
  };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t ka = key(DecodeUtf8(a, i));
    const char32_t kb = key(DecodeUtf8(b, j));
    if (ka != kb) return ka < kb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

MbcsByte MbcsByteType(std::string_view text, std::size_t index) {
  if (index >= text.size()) return MbcsByte::Illegal;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (at(index) < 0x80) return MbcsByte::Single;
  // Find the start of the character: the nearest byte at or before index that
  // is not a continuation byte, at most three steps back.
  std::size_t start = index;
  while (IsContinuation(at(start)) && start > 0 && index - start < 3) --start;
  if (IsContinuation(at(start))) return MbcsByte::Illegal;
  const std::size_t len = SequenceLength(text, start);
  // Rejects a start that is ASCII or malformed, and a character that ends before index. In C3 A9
  // A9 the character at 0 covers two bytes, so index 2 is Illegal.
  if (len < 2 || start + len <= index) return MbcsByte::Illegal;
  // In E2 82 AC, indexes 0 and 1 are Lead and index 2 is Trail.
  return index == start + len - 1 ? MbcsByte::Trail : MbcsByte::Lead;
}

}  // namespace tk
