/*
 * Drives the C interface for declarations: texts are parsed, laid out, written as text and binary
 * and read back, and an interface is also built item by item. Small helpers wrap parsing and both
 * kinds of output, and the list handle passed between them has to be released with
 * blkcomp_DeclFreeNext. Output calls are made twice, first with a null buffer to learn the size
 * and then to fill it. Item numbers start at 1, and after an insert or delete the numbers of later
 * items shift. Refused input is checked by result code and, for bad text, by position.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/blkcomp/blkcomp.h"
#include "tests/blkcomp/fixture.h"

namespace {

using blkcomp_test::Crlf;

// The caller owns the returned list. A result other than BC_OK does not mean there is none: a text
// with a UDT gives BC_E_TYPE_UNRESOLVED together with a usable list.
HBCDECL Parse(const std::string& text, BCRESULT expect = BC_OK) {
  HBCDECL list = nullptr;
  uint32_t pos = 0;
  EXPECT_EQ(expect, blkcomp_DeclFromSource(nullptr, text.c_str(), &list, &pos, nullptr)) << text << " at " << pos;
  return list;
}

// Even an empty interface answers the null buffer with BC_E_TOO_SMALL, which the empty round-trip
// text relies on. The second call sets size again, and the string is cut to it before it is
// compared.
std::string DeclText(HBCDECL list) {
  uint32_t size = 0;
  EXPECT_EQ(BC_E_TOO_SMALL, blkcomp_DeclToBuffer(nullptr, nullptr, nullptr, list, nullptr, &size));
  std::string buffer(size, '\0');
  EXPECT_EQ(BC_OK, blkcomp_DeclToBuffer(nullptr, nullptr, nullptr, list, buffer.data(), &size));
  buffer.resize(size);
  return buffer;
}

// Same two steps as DeclText, but the vector keeps the size from the first call, so that size has
// to be exact for two results to compare equal.
std::vector<uint8_t> Binary(HBCDECL list) {
  uint32_t size = 0;
  EXPECT_EQ(BC_E_TOO_SMALL, blkcomp_DeclToBinary(list, nullptr, &size, 72));
  std::vector<uint8_t> bytes(size);
  EXPECT_EQ(BC_OK, blkcomp_DeclToBinary(list, bytes.data(), &size, 72));
  return bytes;
}

// The output is compared with these texts character by character, so they must be in the writer's
// own form: two spaces for each level, a tab before a comment, "[0 .. 5 ]" and "END_STRUCT ;".
// DamagedBinaryIsRefusedAndStubIsEmpty takes entry 3 by its index, so new texts belong at the end.
const char* const kRoundTrip[] = {
    "",
    "VAR_INPUT\n"
    "  INIT_SQ : BOOL := TRUE;\t// initialise the sequencer\n"
    "  S_SEL : INT := -5;\n"
    "END_VAR\n"
    "VAR_OUTPUT\n"
    "  S_NO : INT;\n"
    "END_VAR\n",
    "VAR\n"
    "  MOP : STRUCT\t// mode of operation\n"
    "    AUTO : BOOL := TRUE;\n"
    "    TICKS : STRUCT\n"
    "      T1 : TIME := T#5S;\n"
    "    END_STRUCT ;\n"
    "  END_STRUCT ;\n"
    "  S_DISPIDX : BYTE := B#16#0;\t// index of S_NO\n"
    "END_VAR\n",
    "VAR\n"
    "  TqT : ARRAY [0 .. 5 ] OF BYTE := 1, 2, 4(0);\n"
    "  GRID : ARRAY [1 .. 2, 0 .. 3 ] OF INT;\n"
    "  RECS : ARRAY [0 .. 1 ] OF STRUCT\t// records\n"
    "    A : BOOL;\n"
    "  END_STRUCT ;\n"
    "  U : UDT 7;\n"
    "END_VAR\n",
    "VAR_INPUT\n"
    "  SRV { Z9_server := 'alarm'; S7_m_c := 'true' } : WORD := W#16#00FF;\n"
    "END_VAR\n"
    "VAR_IN_OUT\n"
    "  TEXT : STRING[30] := 'abc';\n"
    "END_VAR\n"
    "VAR_TEMP\n"
    "  TMP : DWORD := DW#16#12345678;\n"
    "  R : REAL := 1.5;\n"
    "  C : CHAR := 'x';\n"
    "  D : DINT := L#-70000;\n"
    "END_VAR\n",
};

class DeclRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(DeclRoundTrip, TextBinaryText) {
  std::string text = Crlf(GetParam());
  // The parse has no environment to look the UDT up in, so a text that names one is expected to
  // come back unresolved and still go through the whole round trip.
  bool hasUdt = text.find("UDT") != std::string::npos;
  HBCDECL list = Parse(text, hasUdt ? BC_E_TYPE_UNRESOLVED : BC_OK);
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(text, DeclText(list));
  std::vector<uint8_t> bytes = Binary(list);
  HBCDECL again = nullptr;
  // Starts at a value the call does not give, so the 0 below shows that flag was written.
  uint8_t flag = 9;
  ASSERT_EQ(BC_OK, blkcomp_DeclFromBinary(&again, nullptr, &flag, bytes.data(), static_cast<uint32_t>(bytes.size()), 8));
  EXPECT_EQ(0, flag);
  EXPECT_EQ(text, DeclText(again));
  BCDECLINFO a{}, b{};
  ASSERT_EQ(BC_OK, blkcomp_DeclGetInfo(list, &a));
  ASSERT_EQ(BC_OK, blkcomp_DeclGetInfo(again, &b));
  // Compares whole structures, unused bytes included. Both are cleared first, so bytes that the
  // call leaves alone are equal.
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
  for (uint32_t i = 1; i <= a.itemCount; ++i) {
    BCDECLITEM x{}, y{};
    ASSERT_EQ(BC_OK, blkcomp_DeclGetItem(list, i, &x, 1));
    ASSERT_EQ(BC_OK, blkcomp_DeclGetItem(again, i, &y, 1));
    EXPECT_EQ(0, std::memcmp(&x, &y, sizeof x)) << "item " << i;
  }
  EXPECT_EQ(BC_OK, blkcomp_DeclFreeNext(list));
  // The first call released the list, so the same handle now has nothing to free. The list read
  // from the binary is separate and needs its own release.
  EXPECT_EQ(BC_E_NOTHING_TO_FREE, blkcomp_DeclFreeNext(list));
  EXPECT_EQ(BC_OK, blkcomp_DeclFreeNext(again));
}

INSTANTIATE_TEST_SUITE_P(Texts, DeclRoundTrip, ::testing::ValuesIn(kRoundTrip));

// Layout: BOOLs share a byte, BYTEs take the next byte, the rest start at
// even bytes, sections start at even bytes, STRUCT/ARRAY sizes are even.
TEST(Decl, LayoutFindAndInfo) {
  HBCDECL list = Parse(
      "VAR_INPUT A : BOOL; B : BOOL; C : INT; D : BYTE; END_VAR\n"
      "VAR_OUTPUT E : BOOL; END_VAR\n"
      "VAR F : DWORD; G : ARRAY [0..2] OF BYTE; H : STRUCT X : BOOL; Y : WORD; END_STRUCT; END_VAR\n"
      "VAR_TEMP T : INT; END_VAR\n");
  ASSERT_NE(nullptr, list);
  BCDECLINFO info{};
  ASSERT_EQ(BC_OK, blkcomp_DeclGetInfo(list, &info));
  // The 13 items are the nine named top-level ones, the element of G, the members X and Y, and the
  // END_STRUCT of H. The section counts below take top-level items only.
  EXPECT_EQ(13, info.itemCount);
  EXPECT_EQ(4, info.inCount);
  EXPECT_EQ(1, info.outCount);
  EXPECT_EQ(0, info.inOutCount);
  EXPECT_EQ(3, info.statCount);
  EXPECT_EQ(1, info.tempCount);
  // The inputs take bytes 0 to 4 and the output starts at byte 6, which gives 8 after rounding. F,
  // the three bytes of G rounded to four, and H with X and Y add 4 + 4 + 4, so the data ends at
  // 20. TEMP is counted apart, from 0.
  EXPECT_EQ(8, info.paramLength);
  EXPECT_EQ(20u, info.dataLength);
  EXPECT_EQ(2u, info.tempLength);

  struct Row {
    const char* name;
    uint32_t index;
    uint8_t kind;
    uint8_t section;
    uint8_t type;
    uint32_t bit;
  };
  // Items 8 and 12 are left out: they are the nameless element of G and the END_STRUCT, which no
  // name can find. "b" and "h.x" also show that the search ignores case and that a dot leads into
  // a STRUCT.
  const Row rows[] = {
      {"A", 1, BC_ITEM_TOP, BC_SECTION_IN, BC_TYPE_BOOL, 0},
      {"b", 2, BC_ITEM_TOP, BC_SECTION_IN, BC_TYPE_BOOL, 1},
      {"C", 3, BC_ITEM_TOP, BC_SECTION_IN, BC_TYPE_INT, 16},
      {"D", 4, BC_ITEM_TOP, BC_SECTION_IN, BC_TYPE_BYTE, 32},
      {"E", 5, BC_ITEM_TOP, BC_SECTION_OUT, BC_TYPE_BOOL, 48},
      {"F", 6, BC_ITEM_TOP, BC_SECTION_STAT, BC_TYPE_DWORD, 64},
      {"G", 7, BC_ITEM_TOP, BC_SECTION_STAT, BC_TYPE_ARRAY, 96},
      {"H", 9, BC_ITEM_TOP, BC_SECTION_STAT, BC_TYPE_STRUCT, 128},
      {"h.x", 10, BC_ITEM_MEMBER, BC_SECTION_STAT, BC_TYPE_BOOL, 128},
      {"H.Y", 11, BC_ITEM_MEMBER, BC_SECTION_STAT, BC_TYPE_WORD, 144},
      {"T", 13, BC_ITEM_TOP, BC_SECTION_TEMP, BC_TYPE_INT, 0},
  };
  for (const Row& r : rows) {
    BCDECLITEM item{};
    uint32_t index = 0;
    ASSERT_EQ(BC_OK, blkcomp_DeclFind(list, r.name, &item, &index)) << r.name;
    EXPECT_EQ(r.index, index) << r.name;
    EXPECT_EQ(r.kind, item.kind) << r.name;
    EXPECT_EQ(r.section, item.section) << r.name;
    EXPECT_EQ(r.type, item.type) << r.name;
    EXPECT_EQ(r.bit, item.bitAddress) << r.name;
  }
  BCDECLITEM h{};
  ASSERT_EQ(BC_OK, blkcomp_DeclGetItem(list, 9, &h, 1));
  // Only X and Y count; the END_STRUCT does not.
  EXPECT_EQ(2, h.memberCount);
  BCDECLITEM end{};
  ASSERT_EQ(BC_OK, blkcomp_DeclGetItem(list, 12, &end, 1));
  EXPECT_EQ(BC_ITEM_END, end.kind);
  BCDECLITEM elem{};
  ASSERT_EQ(BC_OK, blkcomp_DeclGetItem(list, 8, &elem, 1));
  EXPECT_EQ(BC_TYPE_BYTE, elem.type);
  EXPECT_EQ('\0', elem.name[0]);

  // Element numbers count top-level items; an ARRAY or STRUCT is one.
  const std::pair<uint32_t, uint32_t> elements[] = {{1, 1}, {5, 5}, {7, 7}, {8, 9}, {9, 13}};
  for (auto [element, index] : elements) {
    uint32_t got = 0;
    EXPECT_EQ(BC_OK, blkcomp_DeclFindByOffset(list, element, &got));
    EXPECT_EQ(index, got) << element;
  }
  uint32_t got = 0;
  // Nine elements exist, so 10 is just past the end, and 0 is refused because counting starts at
  // 1.
  EXPECT_EQ(BC_E_NOT_FOUND, blkcomp_DeclFindByOffset(list, 10, &got));
  EXPECT_EQ(BC_E_NOT_FOUND, blkcomp_DeclFindByOffset(list, 0, &got));
  EXPECT_EQ(BC_E_NOT_FOUND, blkcomp_DeclFind(list, "H.Z", nullptr, &got));
  EXPECT_EQ(BC_E_NOT_FOUND, blkcomp_DeclFind(list, "Q", nullptr, &got));
  BCDECLITEM item{};
  EXPECT_EQ(BC_E_NOT_FOUND, blkcomp_DeclGetItem(list, 14, &item, 1));
  EXPECT_EQ(BC_E_NOT_FOUND, blkcomp_DeclGetItem(list, 0, &item, 1));
  blkcomp_DeclFreeNext(list);
}

TEST(Decl, BadTextsGiveSyntaxErrorAndPosition) {
  struct Case {
    const char* text;
    // The first occurrence of this text gives the expected position, so it must not appear earlier
    // in the source. An empty string stands for the end of the text.
    const char* at;  // where the fault is reported
  };
  const Case cases[] = {
      {"garbage", "garbage"},
      {"VAR\n A : FOO;\nEND_VAR", "FOO"},
      {"VAR\n A : BOOL\nEND_VAR", "END_VAR"},
      {"VAR\n A : INT := 40000;\nEND_VAR", "40000"},
      {"VAR\n A : BOOL := 2;\nEND_VAR", "2;"},
      {"VAR\n A : BOOL;\n a : INT;\nEND_VAR", "a : INT"},
      {"VAR\n A : ARRAY [3 .. 1] OF BYTE;\nEND_VAR", "] OF"},
      {"VAR\n A : STRING[300];\nEND_VAR", "300"},
      {"VAR\n A : STRUCT X : BOOL; END_STRUCT := 1;\nEND_VAR", "1;"},
      {"VAR\n A : BOOL;\n", ""},
      {"VAR\n A { S7_x := 'open } : BOOL;\nEND_VAR", "'open"},
      {"VAR\n END_STRUCT;\nEND_VAR", "END_STRUCT"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // Both out values start with something a refused text must not give back, so the checks show
    // that list was cleared and pos was set.
    HBCDECL list = reinterpret_cast<HBCDECL>(1);
    uint32_t pos = 12345;
    EXPECT_EQ(BC_E_SYNTAX, blkcomp_DeclFromSource(nullptr, text.c_str(), &list, &pos, nullptr)) << text;
    EXPECT_EQ(nullptr, list) << text;
    // For the FOO case, "VAR", the line end, a blank and "A : " come first, so the expected
    // position is 9.
    size_t expect = *c.at ? text.find(c.at) : text.size();
    EXPECT_EQ(expect, pos) << text;
    // The same position is also kept in the error record, which is freed in each round so that the
    // next case cannot pass on an old one.
    const BCERRORINFO* info = nullptr;
    ASSERT_EQ(BC_OK, blkcomp_GetErrorInfo(&info)) << text;
    EXPECT_EQ(BC_E_SYNTAX, info->result) << text;
    EXPECT_EQ(expect, info->position) << text;
    EXPECT_EQ(BC_OK, blkcomp_FreeErrorInfo());
  }
}

// The sequence in which the compiler builds an interface item by item.
TEST(Decl, InsertValuesBoundsAndDelete) {
  HBCDECL list = Parse("");
  ASSERT_NE(nullptr, list);
  // The item starts zeroed and strncpy leaves the last byte alone, so the name stays terminated.
  auto item = [](uint8_t section, uint8_t type, const char* name) {
    BCDECLITEM it{};
    it.section = section;
    it.type = type;
    std::strncpy(it.name, name, sizeof it.name - 1);
    return it;
  };
  uint32_t index = 0;
  BCDECLITEM a = item(BC_SECTION_STAT, BC_TYPE_BOOL, "A");
  ASSERT_EQ(BC_OK, blkcomp_DeclInsert(list, ++index, &a, 197));
  BCDECLITEM s = item(BC_SECTION_STAT, BC_TYPE_STRUCT, "S");
  ASSERT_EQ(BC_OK, blkcomp_DeclInsert(list, ++index, &s, 197));
  BCDECLITEM m = item(BC_SECTION_STAT, BC_TYPE_BOOL, "M");
  ASSERT_EQ(BC_OK, blkcomp_DeclInsert(list, ++index, &m, 197));
  ASSERT_EQ(BC_OK, blkcomp_DeclSetInitValue(list, index, 1));
  ++index;  // END_STRUCT came with the STRUCT
  BCDECLITEM t = item(BC_SECTION_STAT, BC_TYPE_ARRAY, "T");
  ASSERT_EQ(BC_OK, blkcomp_DeclInsert(list, ++index, &t, 197));
  // The bounds and the initial values belong to the ARRAY item, while index moves on to its
  // element.
  uint32_t arrayIndex = index;
  void* mem = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_Alloc(sizeof(BCBOUNDS), &mem));
  auto* bounds = static_cast<BCBOUNDS*>(mem);
  // Only upper is set, and the bounds are expected to print as 0 .. 2, so this relies on
  // blkcomp_Alloc returning zeroed memory. After a successful DeclSetArrayBounds the block belongs
  // to the list and must not be freed here.
  bounds->upper = 2;
  ASSERT_EQ(BC_OK, blkcomp_DeclSetArrayBounds(list, arrayIndex, bounds));  // taken over
  BCDECLITEM e = item(BC_SECTION_STAT, BC_TYPE_BYTE, "");
  ASSERT_EQ(BC_OK, blkcomp_DeclInsert(list, ++index, &e, 197));
  BCINITREC* head = nullptr;
  // link points at the place where the next record has to be hooked in, first head and then the
  // next field of the last record. The final next is not set, so the chain also needs zeroed
  // memory to end.
  BCINITREC** link = &head;
  for (uint32_t v : {1u, 2u, 0x1FFu}) {
    ASSERT_EQ(BC_OK, blkcomp_Alloc(sizeof(BCINITREC), &mem));
    auto* r = static_cast<BCINITREC*>(mem);
    r->type = BC_TYPE_BYTE;
    r->repeat = 1;
    r->value = v;
    *link = r;
    link = &r->next;
  }
  // For an ARRAY the value argument carries the pointer to the chain, for other types the number
  // itself. The third record holds 0x1FF, of which a BYTE keeps 0xFF.
  ASSERT_EQ(BC_OK, blkcomp_DeclSetInitValue(list, arrayIndex, reinterpret_cast<intptr_t>(head)));
  BCDECLITEM w = item(BC_SECTION_STAT, BC_TYPE_WORD, "W");
  ASSERT_EQ(BC_OK, blkcomp_DeclInsert(list, ++index, &w, 5));
  // A WORD keeps the low 16 bits, so 0x12345 is read back as 0x2345.
  ASSERT_EQ(BC_OK, blkcomp_DeclSetInitValue(list, index, 0x12345));

  EXPECT_EQ(Crlf("VAR\n"
                 "  A : BOOL;\n"
                 "  S : STRUCT\n"
                 "    M : BOOL := TRUE;\n"
                 "  END_STRUCT ;\n"
                 "  T : ARRAY [0 .. 2 ] OF BYTE := B#16#01, B#16#02, B#16#FF;\n"
                 "  W : WORD := W#16#2345;\n"
                 "END_VAR\n"),
            DeclText(list));

  intptr_t value = 0;
  ASSERT_EQ(BC_OK, blkcomp_DeclGetInitValue(list, arrayIndex, &value));
  // For an ARRAY the value handed out is again a pointer, here to the bounds and a chain of
  // records. The values come back already cut to the element type.
  const auto* av = reinterpret_cast<const BCARRAYVALUE*>(value);
  EXPECT_EQ(0, av->lower);
  EXPECT_EQ(2, av->upper);
  EXPECT_EQ(nullptr, av->link);
  std::vector<uint32_t> values;
  for (const BCINITREC* r = av->values; r; r = r->next) {
    EXPECT_EQ(BC_INIT_VALUE, r->kind);
    EXPECT_EQ(1, r->repeat);
    values.push_back(r->value);
  }
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 0xFF}), values);
  ASSERT_EQ(BC_OK, blkcomp_DeclGetInitValue(list, index, &value));
  EXPECT_EQ(0x2345, value);

  // Deleting a STRUCT takes its members and END_STRUCT; an ARRAY its element.
  ASSERT_EQ(BC_OK, blkcomp_DeclDelete(list, 2));
  ASSERT_EQ(BC_OK, blkcomp_DeclDelete(list, 2));
  EXPECT_EQ(Crlf("VAR\n  A : BOOL;\n  W : WORD := W#16#2345;\nEND_VAR\n"), DeclText(list));
  // A name of 80 characters is kept with 79.
  BCDECLITEM longName = item(BC_SECTION_STAT, BC_TYPE_INT, "");
  // Fills the whole field and leaves no terminator, so the insert has to cut the name itself
  // rather than read on past the field.
  std::memset(longName.name, 'N', sizeof longName.name);
  ASSERT_EQ(BC_OK, blkcomp_DeclInsert(list, 3, &longName, 197));
  BCDECLITEM read{};
  ASSERT_EQ(BC_OK, blkcomp_DeclGetItem(list, 3, &read, 1));
  EXPECT_EQ(std::string(79, 'N'), read.name);
  ASSERT_EQ(BC_OK, blkcomp_DeclDelete(list, 3));
  BCDECLITEM bad = item(9, BC_TYPE_BOOL, "X");
  EXPECT_EQ(BC_E_ARG, blkcomp_DeclInsert(list, 1, &bad, 197));
  // Two items are left, so 9 lies well past the end for an insert, and 3 is just past it for the
  // delete below. Item 3 was accepted above, because inserting right behind the last item appends.
  EXPECT_EQ(BC_E_NOT_FOUND, blkcomp_DeclInsert(list, 9, &a, 197));
  EXPECT_EQ(BC_E_NOT_FOUND, blkcomp_DeclDelete(list, 3));
  blkcomp_DeclFreeNext(list);
}

TEST(Decl, SystemAttributesAndTypeNames) {
  HBCDECL list = Parse("VAR_INPUT P { Z9_server := 'x'; S7_m_c := 'true' } : BOOL; Q : INT; END_VAR");
  BCSYSATTRS* attrs = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_DeclGetSysAttrs(list, 1, &attrs));
  ASSERT_EQ(2u, attrs->count);
  EXPECT_STREQ("Z9_server", attrs->items[0].name);
  EXPECT_STREQ("x", attrs->items[0].value);
  EXPECT_STREQ("S7_m_c", attrs->items[1].name);
  EXPECT_EQ(BC_OK, blkcomp_FreeSysAttrs(attrs));
  // Freeing twice has to be noticed from the pointer value alone, as the memory behind it is
  // already gone.
  EXPECT_EQ(BC_E_HANDLE, blkcomp_FreeSysAttrs(attrs));
  // An item without attributes still gives an object, with a count of 0, and that has to be freed
  // as well.
  ASSERT_EQ(BC_OK, blkcomp_DeclGetSysAttrs(list, 2, &attrs));
  EXPECT_EQ(0u, attrs->count);
  EXPECT_EQ(BC_OK, blkcomp_FreeSysAttrs(attrs));
  blkcomp_DeclFreeNext(list);

  // The third number of a type record goes into the name where the type has one: 30 becomes
  // STRING[30] and 12 becomes UDT 12.
  const std::pair<BCTYPEREC, const char*> names[] = {
      {{BC_TYPE_BOOL, 1, 0, 0}, "BOOL"},        {{BC_TYPE_TIME, 1, 0, 0}, "TIME"},
      {{BC_TYPE_STRING, 1, 30, 0}, "STRING[30]"}, {{BC_TYPE_UDT, 1, 12, 0}, "UDT 12"},
      {{BC_TYPE_ANY, 1, 0, 0}, "ANY"},
  };
  for (const auto& [rec, name] : names) {
    char text[80];
    ASSERT_EQ(BC_OK, blkcomp_GetTypeName(nullptr, 0, &rec, text, sizeof text));
    EXPECT_STREQ(name, text);
    // Goes in as the room in text and comes back as the length of the name without its terminator.
    uint32_t length = 80;
    ASSERT_EQ(BC_OK, blkcomp_GetTypeText(nullptr, &rec, text, &length));
    EXPECT_EQ(std::strlen(name), length);
  }
  BCTYPEREC unknown{99, 1, 0, 0};
  char text[8];
  EXPECT_EQ(BC_E_NOT_FOUND, blkcomp_GetTypeName(nullptr, 0, &unknown, text, sizeof text));
  // "STRING[254]" has 11 characters and does not fit the 8 bytes of text.
  BCTYPEREC str{BC_TYPE_STRING, 1, 254, 0};
  EXPECT_EQ(BC_E_TOO_SMALL, blkcomp_GetTypeName(nullptr, 0, &str, text, sizeof text));
}

TEST(Decl, DamagedBinaryIsRefusedAndStubIsEmpty) {
  HBCDECL list = Parse(Crlf(kRoundTrip[3]), BC_E_TYPE_UNRESOLVED);
  std::vector<uint8_t> bytes = Binary(list);
  blkcomp_DeclFreeNext(list);
  for (size_t n = 0; n < bytes.size(); ++n) {
    HBCDECL out = nullptr;
    EXPECT_EQ(BC_E_DAMAGED, blkcomp_DeclFromBinary(&out, nullptr, nullptr, bytes.data(), static_cast<uint32_t>(n), 8))
        << n;
    EXPECT_EQ(nullptr, out);
  }
  std::vector<uint8_t> bad = bytes;
  // Four signature bytes, the version, a reserved byte and a count that fits one byte take
  // positions 0 to 6, so the first item starts at 7 with its section.
  bad[7] = 9;  // section of the first item
  HBCDECL out = nullptr;
  EXPECT_EQ(BC_E_DAMAGED, blkcomp_DeclFromBinary(&out, nullptr, nullptr, bad.data(), static_cast<uint32_t>(bad.size()), 8));

  // These eight bytes do not start with the signature, yet they are accepted as an interface
  // without items. The flag of 1 tells this apart from a written interface, which gives 0 in the
  // round trip.
  const uint8_t stub[8] = {6, 0, 0, 0, 0, 0, 0, 0};
  uint8_t flag = 0;
  ASSERT_EQ(BC_OK, blkcomp_DeclFromBinary(&out, nullptr, &flag, stub, 8, 8));
  EXPECT_EQ(1, flag);
  BCDECLINFO info{};
  ASSERT_EQ(BC_OK, blkcomp_DeclGetInfo(out, &info));
  EXPECT_EQ(0, info.itemCount);
  blkcomp_DeclFreeNext(out);
}

TEST(Decl, ClosedHandlesAreRefused) {
  HBCDECL list = Parse("VAR A : BOOL; END_VAR");
  ASSERT_EQ(BC_OK, blkcomp_DeclFreeNext(list));
  BCDECLINFO info{};
  // A released handle must be refused by looking it up, not by reading the freed list.
  EXPECT_EQ(BC_E_HANDLE, blkcomp_DeclGetInfo(list, &info));
  EXPECT_EQ(BC_E_NOTHING_TO_FREE, blkcomp_DeclFreeNext(nullptr));
  EXPECT_EQ(BC_E_NOTHING_TO_FREE, blkcomp_FreeArray(nullptr));
  // A pointer that did not come from the library has to be recognised as foreign; handing it to a
  // real free would corrupt memory.
  int local = 0;
  EXPECT_EQ(BC_E_HANDLE, blkcomp_FreeArray(&local));
}

}  // namespace

namespace {

TEST(Decl, CheckParameterComparesTypes) {
  // The parameters are numbered B 1, W 2, P 3 and I 4. S is the fifth item but static, so position
  // 5 is not found, just like 9. P is an ANY and takes the MD operand.
  HBCDECL called = Parse("VAR_INPUT B : BOOL; W : WORD; P : ANY; END_VAR VAR_OUTPUT I : INT; END_VAR VAR S : INT; END_VAR");
  HBCDECL own = Parse("VAR FLAG : BOOL; COUNT : INT; END_VAR");
  struct Case {
    const char* actual;
    uint32_t position;
    int local;
    BCRESULT result;
  };
  const Case cases[] = {
      {"M 10.0", 1, 0, BC_OK},         {"MW 10", 2, 0, BC_OK},          {"MW 10", 1, 0, BC_E_PARAM_TYPE},
      {"MD 4", 3, 0, BC_OK},           {"#FLAG", 1, 1, BC_OK},          {"#COUNT", 4, 1, BC_OK},
      {"#COUNT", 1, 1, BC_E_PARAM_TYPE}, {"#MISSING", 1, 1, BC_E_NOT_FOUND}, {"M 1.0", 5, 0, BC_E_NOT_FOUND},
      {"M 1.0", 9, 0, BC_E_NOT_FOUND},
  };
  for (const Case& c : cases) {
    blkcomp_Operand* op = nullptr;
    blkcomp_OperandRecord record{};
    uint8_t kind = 0;
    // Parsing has to succeed even for #MISSING; that the name is unknown in own shows only in
    // CheckParameter, where local is 1.
    ASSERT_EQ(BC_OK, blkcomp_ParseOperand(nullptr, c.actual, nullptr, own, nullptr, &record, &kind, &op, nullptr))
        << c.actual;
    EXPECT_EQ(c.result, blkcomp_CheckParameter(own, called, nullptr, c.position, op, c.local, nullptr))
        << c.actual << " at " << c.position;
    // Needs the kind that parsing reported, and has to come before own is freed.
    blkcomp_ReleaseOperand(nullptr, nullptr, own, nullptr, kind, &op);
  }
  blkcomp_DeclFreeNext(own);
  blkcomp_DeclFreeNext(called);
}

// A run of inserts (mode 197, the last one 5) gives the list that the same
// declaration text gives; reads in the middle of a run see it laid out.
TEST(Decl, InsertRunEqualsTheParsedText) {
  struct Item {
    uint8_t section, type;
    const char* name;
  };
  // The entry without a name stands for the END_STRUCT that the insert of F creates. It inserts
  // nothing but still uses up an index, so D lands behind the STRUCT and not inside it.
  const Item run[] = {
      {BC_SECTION_IN, BC_TYPE_BOOL, "OFF_SQ"}, {BC_SECTION_IN, BC_TYPE_INT, "S_SEL"},
      {BC_SECTION_OUT, BC_TYPE_INT, "S_NO"},   {BC_SECTION_STAT, BC_TYPE_BYTE, "RETURN1"},
      {BC_SECTION_STAT, BC_TYPE_STRUCT, "F"},  {BC_SECTION_STAT, BC_TYPE_BOOL, "A"},
      {BC_SECTION_STAT, BC_TYPE_WORD, "W"},    {BC_SECTION_STAT, 0, nullptr},  // END_STRUCT
      {BC_SECTION_STAT, BC_TYPE_DWORD, "D"},   {BC_SECTION_STAT, BC_TYPE_BYTE, "Tq_ID1"},
  };
  HBCDECL built = Parse("");
  uint32_t index = 0;
  for (size_t k = 0; k < std::size(run); ++k) {
    ++index;
    if (!run[k].name) continue;  // END_STRUCT came with its STRUCT
    BCDECLITEM it{};
    it.section = run[k].section;
    it.type = run[k].type;
    std::strncpy(it.name, run[k].name, sizeof it.name - 1);
    int mode = k + 1 == std::size(run) ? BC_INSERT_LAST : BC_INSERT_MORE;
    ASSERT_EQ(BC_OK, blkcomp_DeclInsert(built, index, &it, mode)) << run[k].name;
    // Four items are in, all with the mode for more to follow. OFF_SQ is at bit 0, S_SEL at 16 and
    // S_NO at 32, so the parameters take 6 bytes and RETURN1 starts at bit 48.
    if (k == 3) {
      BCDECLINFO info{};
      ASSERT_EQ(BC_OK, blkcomp_DeclGetInfo(built, &info));
      EXPECT_EQ(4u, info.itemCount);
      EXPECT_EQ(6u, info.paramLength);
      BCDECLITEM got{};
      ASSERT_EQ(BC_OK, blkcomp_DeclGetItem(built, 4, &got, 1));
      EXPECT_EQ(48u, got.bitAddress);
    }
  }
  HBCDECL parsed = Parse(
      "VAR_INPUT OFF_SQ : BOOL; S_SEL : INT; END_VAR VAR_OUTPUT S_NO : INT; END_VAR "
      "VAR RETURN1 : BYTE; F : STRUCT A : BOOL; W : WORD; END_STRUCT; D : DWORD; Tq_ID1 : BYTE; END_VAR");
  EXPECT_EQ(DeclText(parsed), DeclText(built));
  // The binary form is compared as well, because it also holds what the text does not show.
  EXPECT_EQ(Binary(parsed), Binary(built));
  blkcomp_DeclFreeNext(parsed);
  blkcomp_DeclFreeNext(built);
}

}  // namespace
