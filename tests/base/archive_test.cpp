/*
 * Checks that values written through a CArchive into a CMemFile come back unchanged, that their
 * bytes have a fixed layout, and that cut or misused archives throw CArchiveException with a
 * definite cause. Store turns an object into bytes and Load fills an object from bytes, so the
 * round-trip and truncation tests share one path; other tests use the stream operators directly on
 * a file. Where an archive reads back what another wrote to the same CMemFile, the storing one is
 * finished first and the file is rewound, because both work at the file's one position. The last
 * test exercises CMemFile without an archive.
 */
#include "platform/base/archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// One object of every stored type, serialised the usual way.
struct Sample : CObject {
  BYTE b = 0;
  WORD w = 0;
  DWORD dw = 0;
  LONG l = 0;
  int i = 0;
  short s = 0;
  float f = 0;
  double d = 0;
  std::string text;

  // Both branches must name the fields in the same order: the stream holds bare values without
  // tags, so a swapped pair would be read with the wrong widths and shift everything after it.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << b << w << dw << l << i << s << f << d << text;
    else
      ar >> b >> w >> dw >> l >> i >> s >> f >> d >> text;
  }
};

// Picks values at the edge of their types, so that a lost byte or a dropped sign shows up after
// loading. The text holds UTF-8 characters of one to four bytes, 18 bytes in all, so its length
// still fits the one-byte prefix.
Sample Extremes() {
  Sample x;
  x.b = 0xFF;
  x.w = 0xFFFF;
  x.dw = 0xFFFFFFFF;
  x.l = std::numeric_limits<LONG>::min();
  x.i = std::numeric_limits<int>::max();
  x.s = std::numeric_limits<short>::min();
  x.f = -1.5e-30f;
  x.d = -std::numeric_limits<double>::infinity();
  x.text = "Schritt Ä€ \xF0\x9F\x98\x80";
  return x;
}

// Closes the archive before taking the data, so that whatever it still holds reaches the file. The
// bytes are returned by value and outlive the local file.
std::vector<BYTE> Store(CObject& obj) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  obj.Serialize(ar);
  ar.Close();
  return file.Data();
}

// Lets exceptions from Serialize pass to the caller. Fields read before the failure may already be
// changed in obj.
void Load(const std::vector<BYTE>& bytes, CObject& obj) {
  CMemFile file(bytes.data(), bytes.size());
  CArchive ar(&file, CArchive::load);
  obj.Serialize(ar);
}

TEST(Archive, RoundTripsEveryType) {
  Sample in = Extremes();
  const auto bytes = Store(in);
  Sample out;
  Load(bytes, out);
  EXPECT_EQ(out.b, in.b);
  EXPECT_EQ(out.w, in.w);
  EXPECT_EQ(out.dw, in.dw);
  EXPECT_EQ(out.l, in.l);
  EXPECT_EQ(out.i, in.i);
  EXPECT_EQ(out.s, in.s);
  EXPECT_EQ(out.f, in.f);
  EXPECT_EQ(out.d, in.d);
  EXPECT_EQ(out.text, in.text);

  // NaN and negative zero keep their bits.
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << std::numeric_limits<double>::quiet_NaN() << -0.0 << -0.0f;
  }
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  // The zeros start as 1 so that a value left unread fails the sign check. signbit and isnan are
  // needed because -0.0 compares equal to 0.0 and NaN compares unequal to itself.
  double nan = 0, negZero = 1;
  float negZeroF = 1;
  ar >> nan >> negZero >> negZeroF;
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_TRUE(std::signbit(negZero));
  EXPECT_TRUE(std::signbit(negZeroF));
}

TEST(Archive, ByteLayoutIsLittleEndianWithoutPadding) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  ar << BYTE{0x01} << WORD{0x0203} << DWORD{0x04050607} << LONG{-2} << short{-2} << 1.0f << 1.0
     << std::string("hi");
  const std::vector<BYTE> expected = {
      0x01,                                            // BYTE
      0x03, 0x02,                                      // WORD
      0x07, 0x06, 0x05, 0x04,                          // DWORD
      0xFE, 0xFF, 0xFF, 0xFF,                          // LONG -2
      0xFE, 0xFF,                                      // short -2
      0x00, 0x00, 0x80, 0x3F,                          // float 1.0
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,  // double 1.0
      0x02, 'h',  'i',                                 // text
  };
  // The archive is still open and has not been flushed, so this also requires that written values
  // reach the file at once.
  EXPECT_EQ(file.Data(), expected);
}

TEST(Archive, TextLengthPrefixChangesAtItsLimits) {
  // A length takes one byte up to 0xFE, then 0xFF followed by a WORD up to 0xFFFE, then 0xFF 0xFF
  // 0xFF followed by a DWORD. All ones in a narrower form announces the wider one, which is why
  // 0xFF and 0xFFFF cannot be stored in the form they would just fit.
  const struct {
    std::size_t length;
    std::vector<BYTE> prefix;
  } cases[] = {
      {0, {0x00}},
      {0xFE, {0xFE}},
      {0xFF, {0xFF, 0xFF, 0x00}},
      {0xFFFE, {0xFF, 0xFE, 0xFF}},
      {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {0x12345, {0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string text(c.length, 'x');
    // A different last character exposes a text that lost its end. back() on an empty string is
    // undefined, hence the test.
    if (!text.empty()) text.back() = 'y';
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      ar << text;
    }
    // Must stop the test on failure: the comparison below reads prefix.size() bytes from the file
    // without checking that they exist.
    ASSERT_EQ(file.GetLength(), c.prefix.size() + c.length);
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), file.Data().begin()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    std::string back;
    ar >> back;
    EXPECT_EQ(back, text);
  }
}

TEST(Archive, EveryTruncationFailsWithEndOfFile) {
  Sample in = Extremes();
  const auto bytes = Store(in);
  // Tries each proper prefix, from no bytes to one byte short, so the cut falls inside every field
  // once. An exception of another type is not caught here and fails the test.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    const std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    Sample out;
    try {
      Load(cut, out);
      ADD_FAILURE() << "loaded from truncated data";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
  }
}

TEST(Archive, TextLengthBeyondTheDataIsRejected) {
  // The first four inputs claim 5, 0x10, 0x7FFFFFFF and 0xFFFFFFFF characters with 2, 1, 2 and 0
  // bytes left. In the last one a WORD should follow the first 0xFF, but a single byte remains.
  const std::vector<std::vector<BYTE>> inputs = {
      {0x05, 'a', 'b'},                                         // short form
      {0xFF, 0x10, 0x00, 'a'},                                  // WORD form
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'},     // DWORD form, 2 GB
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},               // the largest length
      {0xFF, 0xFF},                                             // prefix itself cut
  };
  for (const auto& input : inputs) {
    CMemFile file(input.data(), input.size());
    CArchive ar(&file, CArchive::load);
    std::string s = "unchanged";
    try {
      ar >> s;
      ADD_FAILURE() << "accepted a text longer than the data";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    // The target string must not be cleared or resized before the length is known to be covered by
    // the data.
    EXPECT_EQ(s, "unchanged");
  }
}

TEST(Archive, MisuseThrows) {
  CMemFile file;
  // Turns the outcome of an action into a value to compare, with none meaning that nothing was
  // thrown. Both return statements must have the same type, since the lambda's return type is
  // deduced from them.
  const auto causeOf = [](auto&& action) {
    try {
      action();
    } catch (const CArchiveException& e) {
      return e.m_cause;
    }
    return CArchiveException::none;
  };
  {
    CArchive ar(&file, CArchive::store);
    BYTE b = 0;
    EXPECT_EQ(causeOf([&] { ar >> b; }), CArchiveException::writeOnly);
    EXPECT_EQ(causeOf([&] { ar.Read(&b, 1); }), CArchiveException::writeOnly);
    ar << BYTE{7};
    ar.Flush();
    // Only the 7 arrived; the two refused reads left the file as it was.
    EXPECT_EQ(file.GetLength(), 1u);
    ar.Close();
    EXPECT_EQ(causeOf([&] { ar << BYTE{8}; }), CArchiveException::genericException);
  }
  file.SeekToBegin();
  {
    CArchive ar(&file, CArchive::load);
    EXPECT_TRUE(ar.IsLoading());
    EXPECT_EQ(causeOf([&] { ar << DWORD{1}; }), CArchiveException::readOnly);
    EXPECT_EQ(causeOf([&] { ar << std::string("x"); }), CArchiveException::readOnly);
    WORD w = 0;
    // One byte is left where a WORD needs two.
    EXPECT_EQ(causeOf([&] { ar >> w; }), CArchiveException::endOfFile);
    BYTE b = 0;
    ar >> b;  // the failed read consumed nothing
    EXPECT_EQ(b, 7);
  }
  EXPECT_EQ(file.Data(), std::vector<BYTE>{7});
  EXPECT_EQ(causeOf([] { CArchive ar(nullptr, CArchive::load); }),
            CArchiveException::genericException);
}

TEST(MemFile, GrowsInStepsAndBehavesLikeAFile) {
  CMemFile file(100);
  const char first = 'a';
  file.Write(&first, 1);
  EXPECT_EQ(file.GetBufferSize(), 100u);
  const std::string more(150, 'b');
  file.Write(more.data(), more.size());
  EXPECT_EQ(file.GetLength(), 151u);
  // Capacity grows in multiples of the constructor's 100: 151 bytes need two steps, while the
  // length stays exact.
  EXPECT_EQ(file.GetBufferSize(), 200u);

  // Writing in the middle overwrites; reading stops at the end.
  file.SeekToBegin();
  file.Write("xy", 2);
  EXPECT_EQ(file.GetLength(), 151u);
  file.SeekToBegin();
  char buf[200] = {};
  EXPECT_EQ(file.Read(buf, sizeof buf), 151u);
  EXPECT_EQ(std::string(buf, 3), "xyb");
  EXPECT_EQ(file.Read(buf, 1), 0u);

  const BYTE src[] = {1, 2, 3};
  CMemFile copy(src, sizeof src);
  BYTE two[2] = {};
  EXPECT_EQ(copy.Read(two, 2), 2u);
  EXPECT_EQ(two[1], 2);
  EXPECT_EQ(copy.GetPosition(), 2u);
}

}  // namespace
