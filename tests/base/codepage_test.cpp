/*
 * Checks conversion between UTF-8, Windows-1252 and UTF-16, plus the case mapping, comparison and
 * byte classification built on the code page's rules. Well-formed text is sent through the
 * conversions in both directions, while characters without a code page byte and malformed input
 * must turn into a fixed number of replacements. That count ties the functions together:
 * Cp1252Length has to predict the size Utf8ToCp1252 yields, and IsCp1252Representable has to be
 * false whenever something was replaced.
 */
#include "platform/base/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tk {
namespace {

// Code points of Windows-1252 bytes 0x80..0x9F, written out independently.
constexpr char32_t kHighCodePoints[32] = {
    U'€',    0x0081, U'‚', U'ƒ', U'„', U'…', U'†', U'‡', U'ˆ', U'‰', U'Š',
    U'‹',    U'Œ',   0x008D, U'Ž', 0x008F, 0x0090, U'‘', U'’', U'“', U'”', U'•',
    U'–',    U'—',   U'˜', U'™', U'š', U'›', U'œ', 0x009D, U'ž', U'Ÿ',
};

TEST(Codepage, EveryWindows1252ByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
    // Built with an explicit length so that byte 0 becomes a one-character string instead of an
    // empty one.
    const std::string one(1, static_cast<char>(b));
    const std::string utf8 = Cp1252ToUtf8(one);
    // Outside 0x80..0x9F the byte value is the code point, so 0xE4 is U+00E4. Inside, the table
    // decides: 0x80 takes entry 0, the euro sign.
    const char32_t expected =
        b >= 0x80 && b <= 0x9F ? kHighCodePoints[b - 0x80] : static_cast<char32_t>(b);
    std::size_t pos = 0;
    EXPECT_EQ(DecodeUtf8(utf8, pos), expected);
    // DecodeUtf8 moves pos past what it read; reaching the end proves that the byte became exactly
    // one character.
    EXPECT_EQ(pos, utf8.size());
    EXPECT_EQ(Utf8ToCp1252(utf8), one);
    EXPECT_TRUE(IsCp1252Representable(utf8));
    EXPECT_EQ(Cp1252Length(utf8), 1u);
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(utf8)), utf8);
    all += one;
  }
  // Converts all 256 bytes in one string, which also covers an embedded NUL and characters next to
  // each other.
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Codepage, GermanLettersAndEuroInAllThreeForms) {
  // The literal after \xDF is split because a hex escape takes in every hex digit that follows,
  // and the "e" of "Größe" would become part of it.
  const struct {
    const char* utf8;
    const char* cp1252;
    std::u16string utf16;
  } cases[] = {
      {"Ä", "\xC4", u"\u00C4"}, {"Ö", "\xD6", u"\u00D6"}, {"Ü", "\xDC", u"\u00DC"},
      {"ä", "\xE4", u"\u00E4"}, {"ö", "\xF6", u"\u00F6"}, {"ü", "\xFC", u"\u00FC"},
      {"ß", "\xDF", u"\u00DF"}, {"€", "\x80", u"\u20AC"},
      {"Größe 5€", "Gr\xF6\xDF" "e 5\x80", u"Gr\u00F6\u00DFe 5\u20AC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
    EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
    // Counts code page bytes, not UTF-8 bytes: "Größe 5€" has 8 of the former and 12 of the
    // latter.
    EXPECT_EQ(Cp1252Length(c.utf8), std::string(c.cp1252).size());
  }
}

TEST(Codepage, CharactersOutsideWindows1252BecomeTheReplacement) {
  // One character gives one replacement, however many UTF-8 bytes it has. U+0080 is replaced
  // because byte 0x80 belongs to the euro sign, whereas U+0081 does have a byte of its own.
  const struct {
    std::string utf8;
    std::string withQuestionMark;
  } cases[] = {
      {"a\u4E2Db", "a?b"},          // CJK, three bytes
      {"\U0001F600!", "?!"},        // outside the BMP, four bytes, one character
      {"\u0080x", "?x"},            // C1 control whose byte means € in the code page
      {"\u011Fs", "?s"},            // Latin letter that the code page lacks
      {"\uFFFD", "?"},              // a genuine replacement character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.withQuestionMark);
    std::string underscored = c.withQuestionMark;
    // Deriving the second expectation this way works only while no input contains a real question
    // mark.
    for (char& ch : underscored) if (ch == '?') ch = '_';
    EXPECT_EQ(Utf8ToCp1252(c.utf8, '_'), underscored);
    EXPECT_FALSE(IsCp1252Representable(c.utf8));
    EXPECT_EQ(Cp1252Length(c.utf8), c.withQuestionMark.size());
  }
}

// Each byte outside a well-formed sequence stands for one U+FFFD.
TEST(Codepage, InvalidUtf8ReadsAsOneReplacementPerBadByte) {
  // A broken sequence is not collapsed into one mark: E2 82 before "A" gives two replacements and
  // the A is still read. Overlong forms, encoded surrogates and values above U+10FFFF count byte
  // by byte in the same way.
  const struct {
    const char* name;
    std::string in;
    std::u16string utf16;
  } cases[] = {
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"truncated three-byte", "\xE2\x82" "A", u"\uFFFD\uFFFDA"},
      {"truncated at end", "x\xF0\x9F\x98", u"x\uFFFD\uFFFD\uFFFD"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead", "\xFF\xFE", u"\uFFFD\uFFFD"},
      {"lead then ASCII", "\xC3" "A\xC3\xA4", u"\uFFFDA\u00E4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToUtf16(c.in), c.utf16);
    // Comparing with the number of UTF-16 units holds because each expected character lies in the
    // BMP and takes one unit. A case with a character beyond it would need another count.
    EXPECT_EQ(Cp1252Length(c.in), c.utf16.size());
    EXPECT_FALSE(IsCp1252Representable(c.in));
    const std::string cp = Utf8ToCp1252(c.in);
    EXPECT_EQ(cp.size(), c.utf16.size());
    EXPECT_EQ(AnsiUpper(c.in), AnsiUpper(Utf16ToUtf8(c.utf16)));  // valid UTF-8 out
    // Only asks that each offset of malformed text can be queried; the values themselves are
    // checked in MbcsByteTypeOverMixedText.
    for (std::size_t i = 0; i < c.in.size(); ++i) (void)MbcsByteType(c.in, i);
  }
}

TEST(Codepage, Utf16UnpairedSurrogatesBecomeReplacement) {
  // A high surrogate counts only when a low one follows directly, so DC00 D800 gives two
  // replacements. D83D DE00 combines as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {std::u16string{0xD800, u'A'}, "\uFFFDA"},
      {std::u16string{u'A', 0xDC00}, "A\uFFFD"},
      {std::u16string{0xDC00, 0xD800}, "\uFFFD\uFFFD"},
      {std::u16string{0xD83D, 0xDE00}, "\U0001F600"},
      {std::u16string{0xD83D}, "\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.in), c.out);
}

TEST(Codepage, CaseMappingFollowsWindows1252) {
  // Pairs that map onto each other in both directions.
  const struct {
    const char* lower;
    const char* upper;
  } pairs[] = {
      {"abcxyz", "ABCXYZ"}, {"àáâãäåæç", "ÀÁÂÃÄÅÆÇ"}, {"èéêëìíîï", "ÈÉÊËÌÍÎÏ"},
      {"ðñòóôõöøùúûüýþ", "ÐÑÒÓÔÕÖØÙÚÛÜÝÞ"}, {"š", "Š"}, {"œ", "Œ"}, {"ž", "Ž"},
      {"ÿ", "Ÿ"}, {"straße größe", "STRAßE GRÖßE"},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.lower);
    EXPECT_EQ(AnsiUpper(p.lower), p.upper);
    EXPECT_EQ(AnsiLower(p.upper), p.lower);
    EXPECT_EQ(AnsiCompareNoCase(p.lower, p.upper), 0);
  }
  // Characters that keep their form either way: signs, ß, µ, digits,
  // punctuation and everything outside the code page.
  for (const char* same : {"ß", "µ", "×", "÷", "0123456789", "@[`{", "€‰", "ğĞ", "ωΩ", "中"}) {
    SCOPED_TRACE(same);
    // × 0xD7 and ÷ 0xF7 are 0x20 apart like a letter pair, so a mapping by plain offset would
    // wrongly turn one into the other.
    EXPECT_EQ(AnsiUpper(same), same);
    EXPECT_EQ(AnsiLower(same), same);
  }
}

TEST(Codepage, AnsiCompareNoCaseOrdersByWindows1252Value) {
  // Letters are compared in their lower-case form: "_" 0x5F sorts before "A" because that counts
  // as 0x61. The euro sign sorts by its byte 0x80, after "z" 0x7A and before "ä" 0xE4, and a
  // character outside the code page sorts after 0xFF.
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"abc", "ABC", 0},   {"", "", 0},        {"ÄÖÜ", "äöü", 0},   {"a", "b", -1},
      {"B", "a", 1},       {"ab", "abc", -1},  {"", "a", -1},       {"_", "A", -1},
      {"€", "z", 1},       {"€", "ä", -1},     {"中", "ÿ", 1},      {"中", "中", 0},
      {"straße", "STRASSE", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(AnsiCompareNoCase(c.a, c.b), c.sign);
    // Swapping the arguments must negate the result, which is exactly -1, 0 or 1.
    EXPECT_EQ(AnsiCompareNoCase(c.b, c.a), -c.sign);
  }
}

TEST(Codepage, MbcsByteTypeOverMixedText) {
  using M = MbcsByte;
  const std::string text = "A"
                           "\xC3\xA4"          // ä
                           "\xE2\x82\xAC"      // €
                           "\xF0\x9F\x98\x80"  // four-byte character
                           "\x80"              // stray continuation
                           "\xC3"              // lead without its trail
                           "B"
                           "\xE2\x82";         // truncated at the end
  // Every byte of a multi-byte character but its last is Lead, so the euro sign reads Lead, Lead,
  // Trail. Bytes of an incomplete sequence are each Illegal, even the one that looks like a lead.
  const std::vector<M> expected = {M::Single, M::Lead,    M::Trail,   M::Lead,  M::Lead,
                                   M::Trail,  M::Lead,    M::Lead,    M::Lead,  M::Trail,
                                   M::Illegal, M::Illegal, M::Single, M::Illegal, M::Illegal};
  ASSERT_EQ(text.size(), expected.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(MbcsByteType(text, i), expected[i]);
  }
  // An index at the end is answered with Illegal, also for empty text.
  EXPECT_EQ(MbcsByteType(text, text.size()), M::Illegal);
  EXPECT_EQ(MbcsByteType("", 0), M::Illegal);
  // A continuation byte after a complete character does not belong to it.
  EXPECT_EQ(MbcsByteType("\xC3\xA4\xA4", 2), M::Illegal);
}

}  // namespace
}  // namespace tk
