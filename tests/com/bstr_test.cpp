/*
 * Tests the BSTR functions and the Bstr wrapper built on them: lengths, null handling,
 * reallocation, conversion and ownership. Raw strings are freed by hand, while a Bstr frees what
 * it holds, so each test must keep clear which side owns a string.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/com.h"

namespace {

using tk::com::Bstr;

TEST(Bstr, LengthsCountCharactersAndBytesIncludingEmbeddedZeros) {
  const OLECHAR text[] = {u'a', 0, u'b', 0, u'c'};
  BSTR b = SysAllocStringLen(text, 5);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 5u);
  EXPECT_EQ(SysStringByteLen(b), 10u);
  EXPECT_EQ(b[5], 0);  // always terminated
  EXPECT_EQ(std::memcmp(b, text, sizeof text), 0);
  SysFreeString(b);

  BSTR zeros = SysAllocStringLen(nullptr, 3);  // no source: zero characters
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(SysStringLen(zeros), 3u);
  EXPECT_EQ(zeros[0], 0);
  SysFreeString(zeros);

  // The byte length is kept exactly and the character length rounds down: 3 / 2 = 1.
  BSTR odd = SysAllocStringByteLen("abc", 3);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(SysStringByteLen(odd), 3u);
  EXPECT_EQ(SysStringLen(odd), 1u);
  EXPECT_EQ(std::memcmp(odd, "abc", 3), 0);
  SysFreeString(odd);

  BSTR stopsAtZero = SysAllocString(u"ab\0cd");
  EXPECT_EQ(SysStringLen(stopsAtZero), 2u);
  SysFreeString(stopsAtZero);
}

// A null BSTR and an empty string are interchangeable, so freeing, measuring and converting null
// must all work.
TEST(Bstr, NullCountsAsEmpty) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
  EXPECT_EQ(tk::com::BstrToUtf8(nullptr), "");
  EXPECT_EQ(Bstr(), Bstr(""));
  EXPECT_TRUE(Bstr().Empty());
  EXPECT_EQ(Bstr().Copy(), nullptr);
}

TEST(Bstr, ReallocationMayTakeItsSourceFromTheOldString) {
  BSTR b = SysAllocString(u"hello world");
  // The source lies inside the string being replaced, so its characters must be copied before the
  // old block is freed.
  ASSERT_TRUE(SysReAllocStringLen(&b, b + 6, 5));
  EXPECT_EQ(tk::com::BstrView(b), u"world");
  ASSERT_TRUE(SysReAllocString(&b, b + 1));
  EXPECT_EQ(tk::com::BstrView(b), u"orld");
  ASSERT_TRUE(SysReAllocString(&b, nullptr));
  EXPECT_EQ(b, nullptr);
  EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
}

TEST(Bstr, ConvertsUtf8AndWindows1252) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
    std::string cp1252;
  };
  // Some literals are split before an e because a hex escape would take that letter as another
  // digit.
  const Case cases[] = {
      {"plain", u"plain", "plain"},
      {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", u"Gr\u00FC\u00DFe \u20AC", "Gr\xFC\xDF" "e \x80"},
      {"\xF0\x9D\x84\x9E", u"\U0001D11E", "?"},  // outside Windows-1252
      {"", u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    Bstr b(c.utf8);
    EXPECT_EQ(b.View(), c.utf16);
    EXPECT_EQ(b.ToUtf8(), c.utf8);
    // A character without a Windows-1252 code becomes a single question mark, though it takes two
    // UTF-16 units.
    EXPECT_EQ(b.ToCp1252(), c.cp1252);
  }
  Bstr fromAnsi = Bstr::FromCp1252("\x80 \xE4");
  EXPECT_EQ(fromAnsi.View(), u"\u20AC \u00E4");
}

TEST(Bstr, WrapperOwnsCopiesAndMoves) {
  Bstr a("one");
  Bstr copy = a;
  EXPECT_EQ(copy, a);
  EXPECT_NE(copy.Get(), a.Get());
  Bstr moved = std::move(copy);
  EXPECT_EQ(copy.Get(), nullptr);
  EXPECT_EQ(moved.ToUtf8(), "one");

  // Detach gives up ownership and Attach takes it over, so raw must not be freed here.
  BSTR raw = moved.Detach();
  EXPECT_EQ(moved.Get(), nullptr);
  Bstr again;
  again.Attach(raw);
  EXPECT_EQ(again.ToUtf8(), "one");

  BSTR* out = &again;  // out parameter: frees the old string first
  EXPECT_EQ(again.Get(), nullptr);
  *out = SysAllocString(u"two");
  EXPECT_EQ(again.ToUtf8(), "two");

  EXPECT_LT(Bstr("abc"), Bstr("abd"));
  // A prefix sorts before the longer string.
  EXPECT_LT(Bstr("ab"), Bstr("abc"));
  // Copy returns a separate string that the caller must free.
  BSTR c = again.Copy();
  EXPECT_EQ(tk::com::BstrView(c), u"two");
  SysFreeString(c);
}

}  // namespace
