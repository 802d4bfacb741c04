// Operands: classification, numbers, texts and symbols.
#include <gtest/gtest.h>

#include <map>

#include "host/blkcomp/stl/symbol_resolver.h"
#include "tests/blkcomp_stl/test_support.h"

namespace {

using namespace blkstl_test;

// A failed parse leaves absolute and symbolic empty, because ParseText returns before it prints
// anything.
struct Parsed {
  uint32_t result = 0;
  uint8_t kind = 0;
  blkcomp_OperandRecord record{};
  std::string absolute, symbolic;
};

// Parses one operand, prints it in both forms and releases the handle, so callers get plain values
// and own nothing. A failed parse must leave the handle null, which is why that path returns
// without a release.
Parsed ParseText(const char* text, void* context = GermanContext()) {
  Parsed p;
  blkcomp_Operand* handle = nullptr;
  p.result = blkcomp_ParseOperand(context, text, nullptr, nullptr, nullptr, &p.record, &p.kind, &handle, nullptr);
  if (p.result != 0) {
    EXPECT_EQ(handle, nullptr);
    return p;
  }
  char prefix[BLKCOMP_TEXT_SIZE], absolute[BLKCOMP_TEXT_SIZE], symbolic[BLKCOMP_TEXT_SIZE], suffix[BLKCOMP_TEXT_SIZE];
  EXPECT_EQ(blkcomp_OperandToText(context, handle, 13, nullptr, nullptr, nullptr, prefix, absolute, symbolic, suffix),
            0u);
  // The texts are copied into strings here because the character buffers end with this function.
  p.absolute = absolute;
  p.symbolic = symbolic;
  EXPECT_EQ(blkcomp_ReleaseOperand(context, nullptr, nullptr, nullptr, 0, &handle), 0u);
  return p;
}

// The area byte packs two fields that the table lists separately: the area in the low five bits
// and the size in the high three. For MD 20 both are 4, so the byte is 4 * 32 + 4 = 132, and
// masking with 0x1F and shifting right by 5 give 4 and 4 back.
TEST(Operand, KindsAndNumbers) {
  const struct {
    const char* text;
    uint8_t kind;       // class byte of the parse
    uint8_t area;       // low five bits
    uint8_t size;       // high three bits
    uint8_t type_code;
    uint32_t address;
    uint8_t bit;
    // Set only for an address inside a named block: DB5.DBW 2 gives db 5 and address 2. An operand
    // that is the block itself, such as DB 11, carries its number in address and leaves this at 0.
    uint16_t db;
    const char* absolute;
  } cases[] = {
      {"L0.0", 9, 7, 1, 1, 0, 0, 0, "L 0.0"},
      {"P#1.6", 9, 10, 0, 6, 0, 0, 0, "P#1.6"},
      {"SQ_FLAGS.CYC_OP", 12, 6, 0, 0, 0, 0, 0, "SQ_FLAGS.CYC_OP"},
      {"#IN1", 8, 6, 0, 0, 0, 0, 0, "#IN1"},
      {"E 1.3", 9, 2, 1, 1, 1, 3, 0, "E 1.3"},
      {"AW 4", 9, 3, 3, 4, 4, 0, 0, "AW 4"},
      {"MD 20", 9, 4, 4, 6, 20, 0, 0, "MD 20"},
      {"DB5.DBW 2", 9, 5, 3, 4, 2, 0, 5, "DB5.DBW 2"},
      {"DIX 213.4", 9, 6, 1, 1, 213, 4, 0, "DIX 213.4"},
      {"T 5", 9, 8, 3, 29, 5, 0, 0, "T 5"},
      {"Z 7", 9, 9, 3, 28, 7, 0, 0, "Z 7"},
      {"FB 10", 9, 13, 5, 23, 10, 0, 0, "FB 10"},
      {"SFC 64", 9, 14, 5, 33, 64, 0, 0, "SFC 64"},
      {"DB 11", 9, 5, 5, 0, 11, 0, 0, "DB 11"},
      {"L#5", 9, 10, 0, 7, 0, 0, 0, "L#5"},
      {"T#1s", 9, 10, 0, 11, 0, 0, 0, "T#1s"},
      {"C#5", 9, 10, 0, 4, 0, 0, 0, "C#5"},
      {"'A'", 9, 10, 0, 3, 0, 0, 0, "'A'"},
      {"'ABC'", 9, 10, 0, 19, 0, 0, 0, "'ABC'"},
      {"12", 9, 10, 0, 5, 0, 0, 0, "12"},
      {"TRUE", 9, 10, 0, 1, 0, 0, 0, "TRUE"},
      {"PEW 256", 9, 16, 3, 4, 256, 0, 0, "PEW 256"},
      {"PAD 8", 9, 17, 4, 6, 8, 0, 0, "PAD 8"},
      {"DI 20", 9, 6, 5, 0, 20, 0, 0, "DI 20"},
      {"D#1990-03-01", 9, 10, 0, 9, 0, 0, 0, "D#1990-03-01"},
      {"TOD#0:0:1", 9, 10, 0, 10, 0, 0, 0, "TOD#00:00:01.000"},
      {"T [MW 10]", 9, 8, 3, 29, 0, 0, 0, "T [MW 10]"},
      {"Z [#IDX]", 9, 9, 3, 28, 0, 0, 0, "Z [IDX]"},
  };
  for (const auto& c : cases) {
    Parsed p = ParseText(c.text);
    ASSERT_EQ(p.result, 0u) << c.text;
    EXPECT_EQ(p.kind, c.kind) << c.text;
    // The operand class is 1 for every row, whatever class byte the parse reports in kind.
    EXPECT_EQ(p.record.operand_class, 1) << c.text;
    EXPECT_EQ(p.record.area & 0x1F, c.area) << c.text;
    EXPECT_EQ(p.record.area >> 5, c.size) << c.text;
    EXPECT_EQ(p.record.type_code, c.type_code) << c.text;
    EXPECT_EQ(p.record.address, c.address) << c.text;
    EXPECT_EQ(p.record.bit, c.bit) << c.text;
    EXPECT_EQ(p.record.db_number, c.db) << c.text;
    EXPECT_EQ(p.absolute, c.absolute) << c.text;
    EXPECT_EQ(p.symbolic, c.absolute) << c.text;  // no symbol table
  }
  EXPECT_EQ(ParseText("'ABC'").record.string_length, 3);
  // A negative constant is held as its 32-bit two's complement, so -5 reads back as 0xFFFFFFFB.
  EXPECT_EQ(ParseText("L#-5").record.value, static_cast<uint32_t>(-5));
  // Dates count days from 1 January 1990 as day 0: 31 days of January plus 28 of February give 59.
  EXPECT_EQ(ParseText("D#1990-03-01").record.value, 59u);
  // Times of day count milliseconds from midnight, so the last one is 24 * 3600 * 1000 - 1 =
  // 86399999.
  EXPECT_EQ(ParseText("TOD#23:59:59.999").record.value, 86399999u);
  // International letters for inputs, outputs and counters.
  EXPECT_EQ(ParseText("Q 4.0", InternationalContext()).absolute, "Q 4.0");
  // The same type code as the German Z 7 above: the letter differs, the record does not.
  EXPECT_EQ(ParseText("C 7", InternationalContext()).record.type_code, 28);
}

// Near misses are refused, not clipped: bit numbers end at 7, 70000 does not fit in 16 bits and
// 1FF does not fit in a byte. The quoted names fail here because no symbol resolver is set.
TEST(Operand, UnknownTextsAreNotFound) {
  for (const char* text : {"", "   ", "E 1.9", "MW 70000", "%\"Start\"", "\"Start\"", "1.2.3", "A.B..C", "DB0.DBX 1.0",
                           "[AR1,P#0.0]", "P#1.8", "B#16#1FF"}) {
    Parsed p = ParseText(text);
    EXPECT_EQ(p.result, BLKCOMP_E_NOT_FOUND) << text;
  }
  blkcomp_Operand* handle = nullptr;
  EXPECT_EQ(blkcomp_ReleaseOperand(nullptr, nullptr, nullptr, nullptr, 0, &handle), BLKCOMP_E_NOTHING_TO_FREE);
}

// Stand-alone symbol source for the tests. Both lookups return false and leave the output string
// untouched when nothing matches.
class SymbolTable : public tk::blkcomp::SymbolResolver {
 public:
  bool SymbolToAbsolute(std::string_view symbol, std::string& absolute) override {
    auto it = to_absolute_.find(std::string(symbol));
    if (it == to_absolute_.end()) return false;
    absolute = it->second;
    return true;
  }
  bool AbsoluteToSymbol(std::string_view absolute, std::string& symbol) override {
    // The map is keyed by symbol, so the reverse lookup scans it. If two symbols shared an
    // address, the first in key order would win.
    for (const auto& [s, a] : to_absolute_)
      if (a == absolute) {
        symbol = s;
        return true;
      }
    return false;
  }

 private:
  // Addresses are written with German letters, yet the international cases below expect I 1.0 for
  // Start. Broken maps to a text that is no address, to drive the failure case.
  std::map<std::string, std::string> to_absolute_{
      {"Start", "E 1.0"}, {"Motor on", "A 4.0"}, {"Level", "MW 10"}, {"Broken", "#X"}};
};

class Symbols : public ::testing::Test {
 protected:
  void SetUp() override { tk::blkcomp::SetSymbolResolver(&table_); }
  // The resolver is set for the whole library and points into this fixture, so it must be cleared
  // before table_ is destroyed. Other tests also rely on no symbols being known.
  void TearDown() override { tk::blkcomp::SetSymbolResolver(nullptr); }
  SymbolTable table_;
};

TEST_F(Symbols, SymbolicOperandsResolveAndPrint) {
  Parsed p = ParseText("\"Start\"");
  ASSERT_EQ(p.result, 0u);
  EXPECT_EQ(p.kind, 10);
  EXPECT_EQ(p.absolute, "E 1.0");
  EXPECT_EQ(p.symbolic, "\"Start\"");
  EXPECT_EQ(ParseText("\"Nowhere\"").result, BLKCOMP_E_NOT_FOUND);
  EXPECT_EQ(ParseText("\"Broken\"").result, BLKCOMP_E_NOT_FOUND);  // must name an address
  // An absolute operand that has a symbol shows it in the symbolic text.
  EXPECT_EQ(ParseText("MW 10").symbolic, "\"Level\"");

  const struct {
    void* (*context)();
    const char* text;
    const char* absolute;
    const char* symbolic;
  } cases[] = {
      {&GermanContext, "U \"Start\"", "U E 1.0", "U \"Start\""},
      {&GermanContext, "= \"Motor on\"", "= A 4.0", "= \"Motor on\""},
      {&InternationalContext, "A \"Start\"", "A I 1.0", "A \"Start\""},
      {&InternationalContext, "L \"Level\"", "L MW 10", "L \"Level\""},
      {&GermanContext, "U E 1.1", "U E 1.1", "U E 1.1"},
  };
  // Both texts are taken from the list read back from machine code, not from the one assembled. E
  // 1.1 has no entry in the table, so its symbolic text stays the absolute one.
  for (const auto& c : cases) {
    List list;
    ASSERT_EQ(Append(list.get(), c.context(), c.text), 0u) << c.text;
    auto back_code = Generate(list.get());
    List back;
    ASSERT_EQ(blkcomp_CodeFromMachineCode(back_code.data(), static_cast<uint32_t>(back_code.size()), 0, nullptr,
                                          nullptr, back.out()),
              0u);
    EXPECT_EQ(Text(back.get(), c.context(), 1), c.absolute);
    EXPECT_EQ(Text(back.get(), c.context(), 1, true), c.symbolic);
  }
}

}  // namespace
