// The binary interface: both versions read back exactly what was written,
// version 2 stays small where a sequencer repeats its step and transition
// records, and damaged version-2 input is refused.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "host/blkcomp/blkcomp.h"
#include "host/blkcomp/decl.h"
#include "tests/blkcomp/fixture.h"

namespace decl_binary_test {

using tk::blkcomp::Decl;
using tk::blkcomp::DeclFromBytes;
using tk::blkcomp::DeclItem;
using tk::blkcomp::DeclToBytes;
using tk::blkcomp::DeclToText;

// What the compiler's declaration writer has room for.
constexpr size_t kCompilerCapacity = 0x203FF;

// Parses declaration text after turning its line ends into CRLF and lays the result out, so that
// addresses and sizes can be compared. A syntax error is reported through EXPECT, which does not
// stop the test, and gives null; callers therefore assert on the result before using it.
std::unique_ptr<Decl> FromText(const std::string& text) {
  size_t pos = 0;
  std::unique_ptr<Decl> d = tk::blkcomp::ParseDeclSource(blkcomp_test::Crlf(text), &pos);
  EXPECT_NE(nullptr, d) << "syntax at " << pos << " in\n" << text;
  if (d) d->Layout();
  return d;
}

// Goes field by field because the text alone does not show flags such as unresolved or laid-out
// values such as bitAddress. The ASSERTs on counts guard the index loops after them; a failed one
// leaves only this function, and the calling test goes on.
void ExpectSame(const Decl& a, const Decl& b) {
  ASSERT_EQ(a.items.size(), b.items.size());
  for (size_t i = 0; i < a.items.size(); ++i) {
    const DeclItem& x = a.items[i];
    const DeclItem& y = b.items[i];
    SCOPED_TRACE("item " + std::to_string(i) + " " + x.name);
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.section, y.section);
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.type, y.type);
    EXPECT_EQ(x.typeNumber, y.typeNumber);
    EXPECT_EQ(x.unresolved, y.unresolved);
    EXPECT_EQ(x.instance, y.instance);
    EXPECT_EQ(x.udtBytes, y.udtBytes);
    EXPECT_EQ(x.sysAttrs, y.sysAttrs);
    EXPECT_EQ(x.comment, y.comment);
    EXPECT_EQ(x.initText, y.initText);
    EXPECT_EQ(x.value, y.value);
    ASSERT_EQ(x.dims.size(), y.dims.size());
    for (size_t d = 0; d < x.dims.size(); ++d) {
      EXPECT_EQ(x.dims[d].lower, y.dims[d].lower);
      EXPECT_EQ(x.dims[d].upper, y.dims[d].upper);
    }
    ASSERT_EQ(x.arrayInit.size(), y.arrayInit.size());
    for (size_t e = 0; e < x.arrayInit.size(); ++e) {
      EXPECT_EQ(x.arrayInit[e].repeat, y.arrayInit[e].repeat);
      EXPECT_EQ(x.arrayInit[e].value, y.arrayInit[e].value);
      EXPECT_EQ(x.arrayInit[e].text, y.arrayInit[e].text);
    }
    EXPECT_EQ(x.bitAddress, y.bitAddress);
    EXPECT_EQ(x.memberCount, y.memberCount);
    EXPECT_EQ(x.sizeBits, y.sizeBits);
  }
  // memcmp takes in every byte of BCDECLINFO, so a field added to it is compared without a change
  // here, provided Info() gives unused bytes equal values.
  const BCDECLINFO ia = a.Info(), ib = b.Info();
  EXPECT_EQ(0, std::memcmp(&ia, &ib, sizeof ia));
  EXPECT_EQ(DeclToText(a), DeclToText(b));
}

// The instance data of a sequencer of n steps and n transitions besides the
// fixed heads, in the shape the code generator gives it: a record per
// transition and per step that differ in their number only, and the tables
// indexed by step or transition.
std::string SequencerText(int n) {
  // The width is a minimum, filled with zeros: hex("B#16#", 2, 7) gives B#16#07. Callers mask byte
  // values with 0xFF, because 256 would otherwise print three digits.
  auto hex = [](const char* prefix, int width, int v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%s%0*X", prefix, width, v);
    return std::string(buf);
  };
  std::string t =
      "VAR_INPUT\n  OFF_SQ : BOOL;\n  INIT_SQ : BOOL;\n  ACK_EF : BOOL;\n  S_SEL : INT;\nEND_VAR\n"
      "VAR_OUTPUT\n  S_NO : INT;\n  S_MORE : BOOL;\n  ERR_FLT : BOOL;\nEND_VAR\nVAR\n";
  // Index 0 is the head TqT_0 and 1 to n are Trans1 onwards, so n = 12 gives 13 records. TNO is
  // the one member that changes between them, which leaves a single patch when a record is stored
  // as a repeat.
  for (int k = 0; k <= n; ++k)
    t += "  " + (k ? "Trans" + std::to_string(k) : std::string("TqT_0")) +
         " : STRUCT\n    TV : BOOL;\n    TT : BOOL;\n    TS : BOOL;\n    CF_IV : BOOL := TRUE;\n"
         "    TNO : INT := " + std::to_string(k) +
         ";\n    CRIT : DWORD;\n    CRIT_OLD : DWORD;\n    CRIT_FLT : DWORD;\n  END_STRUCT ;\n";
  const char* const stepBits[] = {"S1", "L1", "V1", "R1", "A1", "S0", "L0", "V0", "X", "LA", "VA", "RA", "AA", "SS"};
  // Step records follow the same scheme, with SNO as the member that changes.
  for (int k = 0; k <= n; ++k) {
    t += "  " + (k ? "Step" + std::to_string(k) : std::string("TqS_0")) + " : STRUCT\n";
    for (const char* b : stepBits) t += std::string("    ") + b + " : BOOL;\n";
    t += "    LS : BOOL := TRUE;\n    VS : BOOL;\n    SNO : INT := " + std::to_string(k) +
         ";\n    T : TIME;\n    U : TIME;\n    CRIT_LOC : DWORD;\n    CRIT_LOC_ERR : DWORD;\n    CRIT_SUP : DWORD;\n"
         "    SM : BOOL;\n    LP : BOOL;\n    LN : BOOL;\n    VP : BOOL;\n    VN : BOOL;\n    H_IL_ERR : BYTE;\n"
         "    H_SV_FLT : BYTE;\n    RESERVED : DWORD;\n  END_STRUCT ;\n";
  }
  for (int k = 1; k <= n; ++k)
    t += "  LOG_T" + std::to_string(k) + " : ARRAY [0 .. 5 ] OF BYTE := B#16#0E, B#16#0E, B#16#80, " +
         hex("B#16#", 2, k & 0xFF) + ", B#16#B0, B#16#00;\n";
  // One array for each seventh number: none for n = 3, LOG_L7 alone for n = 12, 35 of them for n =
  // 250.
  for (int k = 7; k <= n; k += 7)
    t += "  LOG_L" + std::to_string(k) + " : ARRAY [0 .. 3 ] OF BYTE := B#16#0E, B#16#A3, " +
         hex("B#16#", 2, k & 0xFF) + ", B#16#00;\n";
  for (const char* table : {"ADR_LOG_T", "ADR_LOG_L"}) {
    // n must be at least 1, since n = 0 would give the bounds 0 .. -1. Entries rise by 6 from
    // W#16#337E; the last one for n = 250 is W#16#3954, still four digits.
    t += std::string("  ") + table + " : ARRAY [0 .. " + std::to_string(n - 1) + " ] OF WORD := ";
    for (int k = 0; k < n; ++k) t += (k ? ", " : "") + hex("W#16#", 4, 0x337E + 6 * k);
    t += ";\n";
  }
  // These tables have n + 1 entries, one more than the two above, because index 0 belongs to the
  // head. Entry k is k itself, so neighbours differ and no repeat factor such as 4(0) can shorten
  // the list.
  for (const char* table : {"LSTT", "ATAJ", "ATAB", "PSTT", "NSTT", "ASSJ", "ASSB", "PTTS", "NTTS"}) {
    t += std::string("  ") + table + " : ARRAY [0 .. " + std::to_string(n) + " ] OF BYTE := ";
    for (int k = 0; k <= n; ++k) t += (k ? ", " : "") + hex("B#16#", 2, k & 0xFF);
    t += ";\n";
  }
  t += "  GC_FLAGS : STRUCT\n    T_MACH : WORD := W#16#00E9;\n    CRIT_AVAIL : BOOL := TRUE;\n  END_STRUCT ;\n"
       "  T_CNT : BYTE := B#16#FA;\nEND_VAR\n";
  return t;
}

// One interface for the round trip. change is a plain function pointer, so only lambdas without
// captures fit.
struct Case {
  const char* name;
  std::string text;
  void (*change)(Decl&);  // what the text cannot say, or null
};

const Case kCases[] = {
    {"empty", "", nullptr},
    {"elementary",
     "VAR_INPUT\n  INIT_SQ : BOOL := TRUE;\t// initialise\n  S_SEL : INT := -5;\n  W : WORD := W#16#00FF;\nEND_VAR\n"
     "VAR_OUTPUT\n  D : DINT := L#-70000;\n  R : REAL := 1.5;\n  TI : TIME := T#5S;\n  C : CHAR := 'x';\nEND_VAR\n"
     "VAR_IN_OUT\n  TEXT : STRING[30] := 'abc';\nEND_VAR\n"
     "VAR\n  DW : DWORD := DW#16#12345678;\n  B : BYTE := B#16#0;\nEND_VAR\n"
     "VAR_TEMP\n  TMP : INT;\nEND_VAR\n",
     nullptr},
    {"arrays with initial values",
     "VAR\n  TqT : ARRAY [0 .. 5 ] OF BYTE := 1, 2, 4(0);\n  GRID : ARRAY [1 .. 2, 0 .. 3 ] OF INT := 8(-1);\n"
     "  RS : ARRAY [-3 .. 3 ] OF REAL := 7(1.5);\n  TS : ARRAY [0 .. 1 ] OF TIME := T#1S, T#2S;\n"
     "  RECS : ARRAY [0 .. 1 ] OF STRUCT\n    A : BOOL;\n    N : INT;\n  END_STRUCT ;\nEND_VAR\n",
     nullptr},
    {"nested structs",
     "VAR\n  MOP : STRUCT\t// mode of operation\n    AUTO : BOOL := TRUE;\n    TICKS : STRUCT\n"
     "      T1 : TIME := T#5S;\n      INNER : STRUCT\n        X : BYTE;\n      END_STRUCT ;\n    END_STRUCT ;\n"
     "  END_STRUCT ;\n  S_DISPIDX : BYTE := B#16#0;\t// index of S_NO\nEND_VAR\n",
     nullptr},
    {"repeats",
     "VAR\n  A : STRUCT\n    X : BOOL;\n    N : INT := 1;\n    IN : STRUCT\n      Y : WORD;\n    END_STRUCT ;\n  END_STRUCT ;\n"
     "  B : STRUCT\n    X : BOOL;\n    N : INT := 1;\n    IN : STRUCT\n      Y : WORD;\n    END_STRUCT ;\n  END_STRUCT ;\n"
     "  C : STRUCT\n    X : BOOL := TRUE;\n    N : INT := 3;\n    IN : STRUCT\n      Y : WORD := W#16#0007;\n"
     "    END_STRUCT ;\n  END_STRUCT ;\n"
     "  D : STRUCT\n    X : BOOL;\n    N : INT;\n    IN : STRUCT\n      Y : WORD;\n    END_STRUCT ;\n  END_STRUCT ;\n"
     "  E : STRUCT\n    Y : WORD;\n  END_STRUCT ;\n"
     "  F : STRUCT\n    X : BOOL;\t// not the same: a comment\n    N : INT := 1;\n    IN : STRUCT\n      Y : WORD;\n"
     "    END_STRUCT ;\n  END_STRUCT ;\n"
     "  G : ARRAY [0 .. 2 ] OF STRUCT\n    Y : WORD;\n  END_STRUCT ;\nEND_VAR\n"
     "VAR_TEMP\n  H : STRUCT\n    Y : WORD;\n  END_STRUCT ;\n  I : STRUCT\n    Y : WORD := W#16#0001;\n  END_STRUCT ;\n"
     "END_VAR\n",
     nullptr},
    {"multiple instances", "VAR\n  RUN : FB 5;\n  TIMER : SFB 4;\n  AFTER : BOOL;\nEND_VAR\n",
     [](Decl& d) {
       // The text names these blocks by number only, so their sizes are set here: 40 bytes for FB
       // 5 and 12 for SFB 4. The list is RUN, TIMER, AFTER, so items[1] is TIMER.
       for (DeclItem& it : d.items)
         if (it.instance) it.udtBytes = it.type == BC_TYPE_SFB ? 12 : 40;
       d.items[1].unresolved = true;
     }},
    {"system attributes",
     "VAR_INPUT\n  SRV { Z9_server := 'alarm'; S7_m_c := 'true' } : WORD := W#16#00FF;\n"
     "  OTHER { S7_m_c := 'true' } : BOOL;\nEND_VAR\n",
     nullptr},
    {"unresolved UDTs",
     "VAR\n  U : UDT 7;\n  R1 : STRUCT\n    P : UDT 9;\n  END_STRUCT ;\n  R2 : STRUCT\n    P : UDT 9;\n  END_STRUCT ;\nEND_VAR\n",
     [](Decl& d) {
       // Marks U and both P members and leaves the STRUCT items around them alone. R2 has the same
       // content as R1, so the flag must also survive if R2 is stored as a repeat.
       for (DeclItem& it : d.items)
         if (it.type == BC_TYPE_UDT) it.unresolved = true;
     }},
    {"texts outside ASCII", "VAR\n  LEVEL : INT := 3;\t// F\xC3\xBCllstand in \xE2\x82\xAC\nEND_VAR\n", nullptr},
    {"sequencer", SequencerText(12), nullptr},
};

class DeclBinaryRoundTrip : public ::testing::TestWithParam<std::tuple<Case, int>> {};

TEST_P(DeclBinaryRoundTrip, ReadsBackExactly) {
  const auto& [c, version] = GetParam();
  std::unique_ptr<Decl> d = FromText(c.text);
  ASSERT_NE(nullptr, d);
  // A change can alter sizes and with them the addresses of later items, so Layout has to run
  // again before anything is written or compared.
  if (c.change) {
    c.change(*d);
    d->Layout();
  }
  const std::vector<uint8_t> bytes = DeclToBytes(*d, version);
  // Seven bytes are the least an interface takes: four of signature, the version, a reserved byte
  // and a count of at least one byte. The ASSERT also guards the reads of the first five bytes
  // below.
  ASSERT_GE(bytes.size(), 7u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), "TKDI", 4));
  EXPECT_EQ(version, bytes[4]);
  std::unique_ptr<Decl> back = DeclFromBytes(bytes.data(), bytes.size());
  ASSERT_NE(nullptr, back);
  ExpectSame(*d, *back);
  // The way a caller reads a stored interface.
  HBCDECL list = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_DeclFromBinary(&list, nullptr, nullptr, bytes.data(), static_cast<uint32_t>(bytes.size()), 8));
  uint32_t size = 0;
  // A null buffer asks for the size, which the call sets while answering BC_E_TOO_SMALL. The
  // comparison after the second call includes the length, so a size reported too large would fail
  // as well.
  ASSERT_EQ(BC_E_TOO_SMALL, blkcomp_DeclToBinary(list, nullptr, &size, 72));
  std::vector<uint8_t> again(size);
  ASSERT_EQ(BC_OK, blkcomp_DeclToBinary(list, again.data(), &size, 72));
  // This holds for both parameters: a list read from version 1 is written back in the default
  // version.
  EXPECT_EQ(DeclToBytes(*d), again) << "written again as version 2";
  EXPECT_EQ(BC_OK, blkcomp_DeclFreeNext(list));
}

INSTANTIATE_TEST_SUITE_P(Interfaces, DeclBinaryRoundTrip, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(1, 2)),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so "nested
                           // structs" in version 2 becomes nested_structs_v2. Case names that
                           // differ only in other characters would collide.
                           std::string n = std::string(std::get<0>(info.param).name) + "_v" +
                                           std::to_string(std::get<1>(info.param));
                           // The cast matters where char is signed, as isalnum is undefined for
                           // negative values other than EOF.
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// The fault: the sequencer of the largest chart (250 steps, 250
// transitions) did not fit the compiler's buffer in version 1.
TEST(DeclBinary, LargestSequencerFitsTheCompilersBuffer) {
  std::unique_ptr<Decl> d = FromText(SequencerText(250));
  ASSERT_NE(nullptr, d);
  const std::vector<uint8_t> v1 = DeclToBytes(*d, 1);
  const std::vector<uint8_t> v2 = DeclToBytes(*d);
  // The capacity is 132095 bytes. Version 1 has to exceed it, or the comparison would prove
  // nothing, and version 2 has to stay below half of it, 66047.
  EXPECT_GT(v1.size(), kCompilerCapacity) << "the shape no longer shows the fault";
  EXPECT_LT(v2.size(), kCompilerCapacity / 2);
  // A small result counts only if nothing was lost, so the short form is decoded and compared too.
  std::unique_ptr<Decl> back = DeclFromBytes(v2.data(), v2.size());
  ASSERT_NE(nullptr, back);
  ExpectSame(*d, *back);
  // A record more costs a few bytes, not a copy of its members.
  std::unique_ptr<Decl> smaller = FromText(SequencerText(249));
  ASSERT_NE(nullptr, smaller);
  // Going from 249 to 250 adds a transition record, a step record, a LOG_T array and one entry in
  // each of the eleven tables; 250 is no multiple of 7, so no LOG_L array. If the smaller
  // interface came out larger, the unsigned difference would wrap and fail the check.
  EXPECT_LT(v2.size() - DeclToBytes(*smaller).size(), 200u);
}

// ---- damaged version-2 input -----------------------------------------------------------

class Writer {
 public:
  // Keeps the low byte only. Like the other methods it returns the writer, so calls can be
  // chained.
  Writer& U8(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // Seven bits a byte, lowest group first, with the top bit set while more follow: 130 becomes
  // 0x82 0x01. The result is the shortest form, so longer or oversized encodings have to be spelt
  // out as raw bytes.
  Writer& Var(uint32_t v) {
    while (v >= 0x80) {
      U8((v & 0x7F) | 0x80);
      v >>= 7;
    }
    return U8(v);
  }
  // The length counts bytes, and no terminator follows the text.
  Writer& Text(const std::string& s) {
    Var(static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // The fixed start of an item: section, type, flags, name.
  Writer& Item(uint32_t type, uint32_t flags, const std::string& name, uint32_t section = BC_SECTION_STAT) {
    // What comes after the name depends on the flags, and the caller has to append it.
    U8(section).U8(type).Var(flags);
    return Text(name);
  }
  // Assigns b, so anything written before is lost and this has to come first. count is the number
  // of items once repeats are unfolded: GoodRepeat writes five records under a count of 8.
  Writer& Head(uint32_t count) {
    b = {'T', 'K', 'D', 'I', 2, 0};
    return Var(count);
  }
  std::vector<uint8_t> b;
};

// Flag bits of an item record. kEnd marks the record that closes a STRUCT and has an empty name.
// kTypeNumber, kValue, kInitText and kComment announce data after the name, kInitDerived says that
// the initial text is left out, and kRepeat puts a reference and patches in place of the members.
constexpr uint32_t kEnd = 1, kTypeNumber = 2, kValue = 4, kInitText = 8, kInitDerived = 16, kRepeat = 32,
                   kComment = 64, kInstance = 0x100, kArrayInit = 0x400;

// S : STRUCT A : BOOL; N : INT; END_STRUCT, then T, a repeat of S with N := 5.
std::vector<uint8_t> GoodRepeat() {
  Writer w;
  w.Head(8);
  w.Item(BC_TYPE_STRUCT, 0, "S").Item(BC_TYPE_BOOL, 0, "A").Item(BC_TYPE_INT, 0, "N").Item(BC_TYPE_STRUCT, kEnd, "");
  // T is item 4, so 4 back is S at item 0. Members are numbered from the head: S is 0, A is 1, N
  // is 2 and END_STRUCT is 3. The value 5 is stored doubled, as 10.
  w.Item(BC_TYPE_STRUCT, kRepeat, "T").Var(4).Var(1).Var(2).U8(1).Var(10);  // back 4; 1 patch: member 2, derived, 5
  return w.b;
}

TEST(DeclBinary, HandWrittenVersion2Reads) {
  // Many damaged inputs below start with the same S, so this shows first that the undamaged form
  // is accepted.
  const std::vector<uint8_t> good = GoodRepeat();
  std::unique_ptr<Decl> d = DeclFromBytes(good.data(), good.size());
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(blkcomp_test::Crlf("VAR\n  S : STRUCT\n    A : BOOL;\n    N : INT;\n  END_STRUCT ;\n"
                               "  T : STRUCT\n    A : BOOL;\n    N : INT := 5;\n  END_STRUCT ;\nEND_VAR\n"),
            DeclToText(*d));
  // Every shorter form is refused, and so is a byte more.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_EQ(nullptr, DeclFromBytes(good.data(), n)) << n;
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_EQ(nullptr, DeclFromBytes(longer.data(), longer.size()));
}

struct Damaged {
  const char* what;
  std::vector<uint8_t> bytes;
};

// Each block fills its own Writer, and add copies the bytes out. structS writes items 0 to 3, so a
// T right after it is item 4, and the distances below count from there.
std::vector<Damaged> DamagedInputs() {
  std::vector<Damaged> out;
  auto add = [&out](const char* what, const Writer& w) { out.push_back({what, w.b}); };
  auto structS = [](Writer& w) {
    w.Item(BC_TYPE_STRUCT, 0, "S").Item(BC_TYPE_BOOL, 0, "A").Item(BC_TYPE_INT, 0, "N").Item(BC_TYPE_STRUCT, kEnd, "");
  };
  {
    Writer w;
    w.Head(8);
    structS(w);
    // From item 4, a distance of 5 would be item -1.
    w.Item(BC_TYPE_STRUCT, kRepeat, "T").Var(5).Var(0);
    add("reference before the first item", w);
  }
  {
    Writer w;
    w.Head(8);
    structS(w);
    w.Item(BC_TYPE_STRUCT, kRepeat, "T").Var(0).Var(0);
    add("reference to itself", w);
  }
  {
    Writer w;
    w.Head(6);
    structS(w);
    // B is item 4 and T item 5, so 1 back hits the BOOL.
    w.Item(BC_TYPE_BOOL, 0, "B").Item(BC_TYPE_STRUCT, kRepeat, "T").Var(1).Var(0);
    add("reference to an item that is no STRUCT", w);
  }
  {
    Writer w;
    w.Head(6);
    structS(w);
    // Item 3 has the type STRUCT as well and only kEnd tells it from a head, so a check of the
    // type alone would let this through.
    w.Item(BC_TYPE_STRUCT, kRepeat, "T").Var(1).Var(0);
    add("reference to an END_STRUCT", w);
  }
  {
    Writer w;
    w.Head(4);
    // OUTER has no END_STRUCT yet, so its extent is not known, and T lies inside what it would
    // copy.
    w.Item(BC_TYPE_STRUCT, 0, "OUTER").Item(BC_TYPE_STRUCT, kRepeat, "T").Var(1).Var(0);
    add("reference to a STRUCT still open", w);
  }
  {
    Writer w;
    // Four items and four unfolded ones make 8; this block says 7 and the next one 9.
    w.Head(7);
    structS(w);
    w.Item(BC_TYPE_STRUCT, kRepeat, "T").Var(4).Var(0);
    add("count short of what the repeat unfolds to", w);
  }
  {
    Writer w;
    w.Head(9);
    structS(w);
    w.Item(BC_TYPE_STRUCT, kRepeat, "T").Var(4).Var(0);
    add("count past the items", w);
  }
  {
    Writer w;
    w.Head(2);
    w.Item(BC_TYPE_BOOL, kRepeat, "B");
    add("repeat on an item that is no STRUCT", w);
  }
  {
    Writer w;
    w.Head(8);
    structS(w);
    // Of the numbers 0 to 3 only 1 and 2 are members that can be patched: 3 is the END_STRUCT and
    // 0, in the next block, the head.
    w.Item(BC_TYPE_STRUCT, kRepeat, "T").Var(4).Var(1).Var(3).U8(0).Var(0);
    add("patch on the END_STRUCT", w);
  }
  {
    Writer w;
    w.Head(8);
    structS(w);
    w.Item(BC_TYPE_STRUCT, kRepeat, "T").Var(4).Var(1).Var(0).U8(0).Var(0);
    add("patch on the head", w);
  }
  {
    Writer w;
    w.Head(8);
    structS(w);
    w.Item(BC_TYPE_STRUCT, kRepeat, "T").Var(4).Var(2).Var(2).U8(1).Var(2).Var(0).U8(1).Var(2);
    add("patches not in order", w);
  }
  {
    Writer w;
    w.Head(8);
    structS(w);
    w.Item(BC_TYPE_STRUCT, kRepeat, "T").Var(4).Var(1).Var(2).U8(3).Var(2);
    add("patch of an unknown kind", w);
  }
  {
    Writer w;
    w.Head(8);
    structS(w);
    // S has two members, and three patches are announced.
    w.Item(BC_TYPE_STRUCT, kRepeat, "T").Var(4).Var(3).Var(1).U8(1).Var(2).Var(1).U8(1).Var(2).Var(1).U8(1).Var(2);
    add("more patches than members", w);
  }
  {
    Writer w;
    w.Head(1).Item(BC_TYPE_REAL, kValue | kInitDerived, "R").Var(2);
    add("REAL initial text left out", w);
  }
  {
    Writer w;
    w.Head(1).Item(BC_TYPE_INT, kValue | kInitDerived | kInitText, "N").Var(2).Text("1");
    add("initial text both written and left out", w);
  }
  {
    Writer w;
    // 0x81 0x00 decodes to 1, which 0x01 says in one byte.
    w.b = {'T', 'K', 'D', 'I', 2, 0, 0x81, 0x00};
    add("count with a needless byte", w);
  }
  {
    Writer w;
    // Five groups of seven set bits make 35 bits.
    w.b = {'T', 'K', 'D', 'I', 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    add("count past 32 bits", w);
  }
  {
    Writer w;
    // Decodes to 4 << 14 = 65536.
    w.b = {'T', 'K', 'D', 'I', 2, 0, 0x80, 0x80, 0x04};
    add("count past the item limit", w);
  }
  {
    Writer w;
    w.b = {'T', 'K', 'D', 'I', 3, 0, 0};
    add("unknown version", w);
  }
  {
    Writer w;
    w.b = {'T', 'K', 'D', 'I', 2, 1, 0};
    add("reserved byte set", w);
  }
  {
    Writer w;
    w.Head(1).Item(BC_TYPE_BOOL, 1u << 12, "B");
    add("unknown flag", w);
  }
  {
    Writer w;
    w.Head(1).Item(BC_TYPE_BOOL, 0, "B", 9);
    add("unknown section", w);
  }
  {
    Writer w;
    w.Head(1).Item(0xEE, 0, "B");
    add("unknown type", w);
  }
  {
    Writer w;
    w.Head(1).Item(BC_TYPE_BOOL, kInstance | kTypeNumber, "B").Var(5);
    add("instance of a BOOL", w);
  }
  {
    Writer w;
    w.Head(1).Item(BC_TYPE_SFB, kTypeNumber, "B").Var(5);
    add("SFB that is no instance", w);
  }
  {
    Writer w;
    w.Head(1).Item(BC_TYPE_STRING, kTypeNumber, "S").Var(0x10000);
    add("type number past 16 bits", w);
  }
  {
    Writer w;
    w.Head(1).Item(BC_TYPE_STRUCT, kEnd, "");
    add("END_STRUCT with no STRUCT open", w);
  }
  {
    Writer w;
    w.Head(1).Item(BC_TYPE_STRUCT, 0, "S");
    add("STRUCT left open", w);
  }
  {
    Writer w;
    w.Head(2).Item(BC_TYPE_ARRAY, 0, "G").Var(0).Item(BC_TYPE_BYTE, 0, "");
    add("ARRAY without dimensions", w);
  }
  {
    Writer w;
    // Bounds are stored doubled too, so 4 and 2 mean 2 .. 1.
    w.Head(2).Item(BC_TYPE_ARRAY, 0, "G").Var(1).Var(4).Var(2).Item(BC_TYPE_BYTE, 0, "");
    add("lower bound above the upper", w);
  }
  {
    Writer w;
    // 70000 means 35000, above the signed 16-bit maximum of 32767.
    w.Head(2).Item(BC_TYPE_ARRAY, 0, "G").Var(1).Var(0).Var(70000).Item(BC_TYPE_BYTE, 0, "");
    add("bound past 16 bits", w);
  }
  {
    Writer w;
    w.Head(2).Item(BC_TYPE_ARRAY, kArrayInit, "G").Var(1).Var(0).Var(2).Var(1).U8(0).Var(0).Var(1).Text("1");
    w.Item(BC_TYPE_BYTE, 0, "");
    add("array entry repeated no times", w);
  }
  {
    Writer w;
    w.Head(2).Item(BC_TYPE_ARRAY, kArrayInit, "G").Var(1).Var(0).Var(2).Var(1).U8(BC_TYPE_REAL).Var(1).Var(0);
    w.Item(BC_TYPE_REAL, 0, "");
    add("REAL array texts left out", w);
  }
  {
    Writer w;
    w.Head(2).Item(BC_TYPE_BOOL, kComment, "B").Var(100).U8('x');
    add("comment past the end", w);
  }
  {
    // 65 STRUCTs, one in the other.
    Writer w;
    // Heads and ends balance and match the count, which leaves the depth of 65 as the reason for
    // refusal.
    w.Head(130);
    for (int i = 0; i < 65; ++i) w.Item(BC_TYPE_STRUCT, 0, "S" + std::to_string(i));
    for (int i = 0; i < 65; ++i) w.Item(BC_TYPE_STRUCT, kEnd, "");
    add("nesting too deep", w);
  }
  {
    // A member with a long comment, repeated until it unfolds to more
    // memory than any interface needs.
    Writer w;
    const uint32_t repeats = 700;
    // Each repeat unfolds to three items, 2103 in all, fewer than the largest sequencer has, so
    // the item count cannot be what stops it. The comment would exist 701 times, about 42 million
    // bytes. Distances count unfolded items: T1 at item 6 refers to T0 at item 3, itself a repeat.
    w.Head(3 + 3 * repeats);
    w.Item(BC_TYPE_STRUCT, 0, "S").Item(BC_TYPE_BOOL, kComment, "A").Text(std::string(60000, 'c'));
    w.Item(BC_TYPE_STRUCT, kEnd, "");
    for (uint32_t i = 0; i < repeats; ++i) w.Item(BC_TYPE_STRUCT, kRepeat, "T" + std::to_string(i)).Var(3).Var(0);
    add("repeats unfolding too far", w);
  }
  return out;
}

TEST(DeclBinary, DamagedVersion2IsRefused) {
  // Each input goes through both ways in: the decoder has to return null, and the C call has to
  // give BC_E_DAMAGED and leave the handle null.
  for (const Damaged& d : DamagedInputs()) {
    EXPECT_EQ(nullptr, DeclFromBytes(d.bytes.data(), d.bytes.size())) << d.what;
    HBCDECL list = nullptr;
    EXPECT_EQ(BC_E_DAMAGED,
              blkcomp_DeclFromBinary(&list, nullptr, nullptr, d.bytes.data(), static_cast<uint32_t>(d.bytes.size()), 8))
        << d.what;
    EXPECT_EQ(nullptr, list) << d.what;
  }
}

// A written interface with repeats: every cut is refused.
TEST(DeclBinary, CutVersion2IsRefused) {
  // Three steps already give repeats and keep the bytes few; the loop decodes once for each
  // length.
  std::unique_ptr<Decl> d = FromText(SequencerText(3));
  ASSERT_NE(nullptr, d);
  const std::vector<uint8_t> bytes = DeclToBytes(*d);
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_EQ(nullptr, DeclFromBytes(bytes.data(), n)) << n;
}

// A decoded interface is shared read-only with a lookup index: the index
// finds what walking the list finds, for nested structures, arrays of
// structures, names that differ only in case and a structure left open.
TEST(DeclBinary, FrozenLookupAgreesWithTheWalk) {
  std::vector<std::unique_ptr<Decl>> decls;
  for (const Case& c : kCases) decls.push_back(FromText(c.text));
  const std::string mixed =
      "VAR\n  a : BOOL;\n  B : INT;\n"
      "  R : ARRAY [0 .. 1 ] OF STRUCT\n    a : BOOL;\n    S : STRUCT\n      Q : BYTE;\n    END_STRUCT ;\n"
      "  END_STRUCT ;\n  Z : WORD;\n  LAST : STRUCT\n    X : BOOL;\n  END_STRUCT ;\nEND_VAR\n";
  for (int k = 0; k < 2; ++k) {
    std::unique_ptr<Decl> d = FromText(mixed);
    ASSERT_NE(nullptr, d);
    // Names the reader refuses twice: the same but for case.
    for (DeclItem& it : d->items) {
      // The parser refuses names that are equal but for case, so they are made after parsing: B
      // becomes A beside a, and Z becomes r beside R.
      if (it.name == "B") it.name = "A";
      if (it.name == "Z") it.name = "r";
    }
    if (k == 1) d->items.pop_back();  // the last END_STRUCT
    decls.push_back(std::move(d));
  }
  for (const auto& d : decls) {
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(nullptr, d->Lookup());
    // There is no index before Freeze. It holds item positions, so inserting or removing items
    // afterwards would make it wrong.
    d->Freeze();
    const tk::blkcomp::DeclLookup* lookup = d->Lookup();
    ASSERT_NE(nullptr, lookup);
    ASSERT_EQ(d->items.size(), lookup->extent.size());
    size_t tops = 0;
    for (size_t i = 0; i < d->items.size(); ++i) {
      EXPECT_EQ(d->Extent(i), lookup->extent[i]) << i;
      if (d->items[i].kind != BC_ITEM_TOP) continue;
      size_t first = i;
      // Extent(j) is the last item belonging to j, so adding 1 steps over the members to the next
      // top-level item. The first match wins: for r the walk stops at R.
      for (size_t j = 0; j < d->items.size(); j = d->Extent(j) + 1)
        if (d->items[j].kind == BC_ITEM_TOP &&
            tk::blkcomp::EqualsNoCase(d->items[j].name, d->items[i].name)) {
          first = j;
          break;
        }
      const auto at = lookup->top.find(tk::blkcomp::Upper(d->items[i].name));
      ASSERT_NE(lookup->top.end(), at) << d->items[i].name;
      EXPECT_EQ(first, at->second) << d->items[i].name;
      ++tops;
    }
    // Names equal but for case share an entry: the mixed text has five top-level items but three
    // keys, A, R and LAST.
    EXPECT_LE(lookup->top.size(), tops);
  }
}

}  // namespace decl_binary_test
