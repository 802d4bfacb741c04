// Operand descriptions for the editor's cross references, signal list and
// online display, through the C interface.
#include <dlfcn.h>

#include <string>

#include "tests/compiler/tkcomp_fixture.h"

namespace operand_desc_test {

using tkcomp_test::ProjectTest;

// Calls the three description functions through small wrappers that gather the return code and all
// outputs in one struct, which table-driven tests then compare field by field. The wrappers fill
// the outputs beforehand with values no row expects, such as 77 or "x", so an output that was not
// written fails its row. Rows with an error code thus also require that the outputs were reset.
// The first tests call the linked functions; the last one loads the built library and must give it
// steps, transitions and record offsets before it asks for an element.
struct Xref {
  int32_t code = -1;
  int32_t area = 77, size = 77, byte = 77, bit = 77, block = 77;
  std::string symbol;
};

Xref XrefOf(int32_t h, const char* operand) {
  Xref x;
  char symbol[256] = "x";
  x.code = gc_get_xref_desc(h, operand, &x.area, &x.size, &x.byte, &x.bit, &x.block, symbol);
  x.symbol = symbol;
  return x;
}

struct Sigli {
  int32_t code = -1;
  std::string text, type, second, comment;
  uint8_t flag = 77;
};

// The buffers are local, so their texts are copied into strings before the function returns. The
// cast is needed because the interface takes the operand as a non-const pointer.
Sigli SigliOf(int32_t h, const char* operand) {
  Sigli s;
  char text[256] = "x", type[256] = "x", second[256] = "x", comment[256] = "x";
  int32_t wanted = 1;
  s.code = gc_get_sigli_desc(h, const_cast<char*>(operand), text, type, second, comment, &wanted, &s.flag);
  s.text = text;
  s.type = type;
  s.second = second;
  s.comment = comment;
  return s;
}

// A failed call is expected to set area to '-', which differs from the 'x' it starts with.
struct Act {
  int32_t code = -1;
  char area = 'x';
  int32_t block = 77, byte = 77, bit_or_size = 77, type = 77;
  uint32_t value = 77;
};

using ActFn = int32_t (*)(int32_t, void*, void*, void*, void*, void*, void*, void*);

// The function is a parameter so that the same wrapper serves the linked function and the one
// looked up in the loaded library.
Act ActOf(ActFn fn, int32_t h, const char* operand) {
  Act a;
  a.code = fn(h, const_cast<char*>(operand), &a.area, &a.block, &a.byte, &a.bit_or_size, &a.type, &a.value);
  return a;
}

class OperandDescTest : public ProjectTest {
 protected:
  // Defines just step 6 and transition 3. The rows with Fill and Full depend on these names, and
  // S7 serves as a step that does not exist.
  int32_t OpenChart() {
    const int32_t h = Open();
    EXPECT_EQ(0, gc_sym_def_s(h, 6, "Fill"));
    EXPECT_EQ(0, gc_sym_def_t(h, 3, "Full"));
    return h;
  }
};

TEST_F(OperandDescTest, CrossReferencesDescribeHostOperandsOnly) {
  const int32_t h = OpenChart();
  // Lower case and blanks are accepted, as "e 1.0" shows. For a timer, byte carries its number: "T
  // 3" gives 3. A whole data block carries its number twice, so DB5 gives 5 in both byte and
  // block.
  struct Row {
    const char* operand;
    int32_t code, area, size, byte, bit, block;
  } rows[] = {
      {"M10.3", 0, 4, 1, 10, 3, 0},
      {"e 1.0", 0, 2, 1, 1, 0, 0},
      {"AW4", 0, 3, 3, 4, 0, 0},
      {"MD8", 0, 4, 4, 8, 0, 0},
      {"T 3", 0, 8, 3, 3, 0, 0},
      {"DB5.DBW2", 0, 5, 3, 2, 0, 5},
      {"DB5", 0, 5, 5, 5, 0, 5},
      // Constants, sequencer operands and local references are not described.
      {"5", 420, 0, 0, 0, 0, 0},
      {"T#1S", 420, 0, 0, 0, 0, 0},
      {"S6.X", 420, 0, 0, 0, 0, 0},
      {"T3.CRIT", 420, 0, 0, 0, 0, 0},
      {"#Speed", 420, 0, 0, 0, 0, 0},
      {"Q9.9.9", 420, 0, 0, 0, 0, 0},
      {"", 424, 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    const Xref x = XrefOf(h, r.operand);
    EXPECT_EQ(r.code, x.code) << r.operand;
    EXPECT_EQ(r.area, x.area) << r.operand;
    EXPECT_EQ(r.size, x.size) << r.operand;
    EXPECT_EQ(r.byte, x.byte) << r.operand;
    EXPECT_EQ(r.bit, x.bit) << r.operand;
    EXPECT_EQ(r.block, x.block) << r.operand;
    EXPECT_EQ("", x.symbol) << r.operand;
  }
  // No instance has this handle, which gives 4 whatever the operand is.
  EXPECT_EQ(4, XrefOf(h + 1, "M1.0").code);
}

TEST_F(OperandDescTest, SignalListNamesStepsElementsAndHostOperands) {
  const int32_t h = OpenChart();
  // Step and transition numbers are padded to three digits, so S6 becomes S006, and a symbol is
  // found without regard to case: "fill" gives the same row as S6. The column second holds the
  // symbol with its element, CONST for a constant, and nothing for a host operand.
  struct Row {
    const char* operand;
    int32_t code;
    const char* text;
    const char* type;
    const char* second;
    // Set to 1 only for the data block operand.
    uint8_t flag;
  } rows[] = {
      {"S6", 0, "S006", "TqS", "Fill", 0},
      {"fill", 0, "S006", "TqS", "Fill", 0},
      {"S6.X", 0, "S006.X", "BOOL", "Fill.X", 0},
      {"Fill.T", 0, "S006.T", "TIME", "Fill.T", 0},
      {"T3.CRIT", 0, "T003.CRIT", "DWORD", "Full.CRIT", 0},
      {"T3.TNO", 0, "T003.TNO", "INT", "Full.TNO", 0},
      {"M 1.0", 0, "M1.0", "BOOL", "", 0},
      {"MW2", 0, "MW2", "WORD", "", 0},
      {"5", 0, "5", "INT", "CONST", 0},
      {"L#5", 0, "L#5", "DINT", "CONST", 0},
      {"DB5.DBW2", 0, "DB5.DBW2", "WORD", "", 1},
      {"S7", 420, "", "", "", 0},
      {"#Speed", 420, "", "", "", 0},
      {"TRUE", 420, "", "", "", 0},
      {" ", 424, "", "", "", 0},
  };
  for (const Row& r : rows) {
    const Sigli s = SigliOf(h, r.operand);
    EXPECT_EQ(r.code, s.code) << r.operand;
    EXPECT_EQ(r.text, s.text) << r.operand;
    EXPECT_EQ(r.type, s.type) << r.operand;
    EXPECT_EQ(r.second, s.second) << r.operand;
    EXPECT_EQ("", s.comment) << r.operand;
    EXPECT_EQ(r.flag, s.flag) << r.operand;
  }
  // The comment output may be left out.
  char text[256], type[256], second[256];
  uint8_t flag = 0;
  EXPECT_EQ(0, gc_get_sigli_desc(h, const_cast<char*>("MW2"), text, type, second, nullptr, nullptr, &flag));
  // The type is checked to show that the other outputs are still written when the last two
  // pointers are null.
  EXPECT_STREQ("WORD", type);
}

TEST_F(OperandDescTest, OnlineDescriptionOfHostOperands) {
  const int32_t h = OpenChart();
  // The column bit_or_size has two uses that do not overlap: a bit operand gives its bit number, 0
  // to 7, and wider ones give 8 for a byte, 9 for a word and 10 for a double word. So M10.3 gives
  // 3 and MW4 gives 9. A constant has area K and its number in value. DB5 alone is refused here,
  // though the cross reference describes it.
  struct Row {
    const char* operand;
    int32_t code;
    char area;
    int32_t block, byte, bit_or_size, type;
    uint32_t value;
  } rows[] = {
      {"E1.0", 0, 'E', 0, 1, 0, 1, 0},
      {"A2.5", 0, 'A', 0, 2, 5, 1, 0},
      {"M10.3", 0, 'M', 0, 10, 3, 1, 0},
      {"MB2", 0, 'M', 0, 2, 8, 2, 0},
      {"MW4", 0, 'M', 0, 4, 9, 4, 0},
      {"MD8", 0, 'M', 0, 8, 10, 6, 0},
      {"DB5.DBX2.1", 0, 'G', 5, 2, 1, 1, 0},
      {"DB5.DBD6", 0, 'G', 5, 6, 10, 6, 0},
      {"T 3", 0, 'T', 0, 3, 9, 29, 0},
      {"Z 4", 0, 'Z', 0, 4, 9, 28, 0},
      {"5", 0, 'K', 0, 0, 0, 5, 5},
      {"L#70000", 0, 'K', 0, 0, 0, 7, 70000},
      {"DB5", 420, '-', 0, 0, 0, 0, 0},
      {"Q9.9.9", 420, '-', 0, 0, 0, 0, 0},
      {"#Speed", 420, '-', 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    const Act a = ActOf(&gc_act_operand_desc, h, r.operand);
    EXPECT_EQ(r.code, a.code) << r.operand;
    EXPECT_EQ(r.area, a.area) << r.operand;
    EXPECT_EQ(r.block, a.block) << r.operand;
    EXPECT_EQ(r.byte, a.byte) << r.operand;
    EXPECT_EQ(r.bit_or_size, a.bit_or_size) << r.operand;
    EXPECT_EQ(r.type, a.type) << r.operand;
    EXPECT_EQ(r.value, a.value) << r.operand;
  }
}

// Step and transition elements are placed in the instance data by the
// record offsets that the interface link keeps; the built library has the
// link.
class OperandDescLibraryTest : public ProjectTest {};

TEST_F(OperandDescLibraryTest, ElementsArePlacedInTheirRecords) {
  // RTLD_LOCAL keeps the library's symbols apart from the functions of the same names linked into
  // the test, so each one used here has to be fetched with dlsym.
  void* lib = dlopen(TK_TEST_TKCOMP, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(nullptr, lib) << dlerror();
// Declares a local variable with the function's name plus an underscore, typed from the header's
// declaration; a call without the underscore would reach the linked function instead.
#define TK_TEST_BIND(name) auto name##_ = reinterpret_cast<decltype(&name)>(dlsym(lib, #name))
  TK_TEST_BIND(gc_com_open);
  TK_TEST_BIND(gc_com_close);
  TK_TEST_BIND(gc_sym_def_s);
  TK_TEST_BIND(gc_sym_def_t);
  TK_TEST_BIND(gc_set_st_address);
  TK_TEST_BIND(gc_opt_set_ssb_level);
  TK_TEST_BIND(gc_act_operand_desc);
#undef TK_TEST_BIND
  gc_open_record r = Record(NewBlock(1));
  gc_open_result result{};
  // This handle comes from the loaded library, so it is not put into handles_, and the test closes
  // it itself with gc_com_close_.
  ASSERT_EQ(0, gc_com_open_(&r, &result));
  const int32_t h = result.handle;
  // Steps 6, 12, 15 in slots 1, 2, 3; transitions 9 and 3 ranked 2 and 1.
  EXPECT_EQ(0, gc_sym_def_s_(h, 6, "Fill"));
  EXPECT_EQ(0, gc_sym_def_s_(h, 12, "Drain"));
  EXPECT_EQ(0, gc_sym_def_s_(h, 15, "Rest"));
  // Transition 9 is defined before 3 and still gets the later record, so the place does not follow
  // the order of these calls.
  EXPECT_EQ(0, gc_sym_def_t_(h, 9, "Empty"));
  EXPECT_EQ(0, gc_sym_def_t_(h, 3, "Full"));
  gc_set_st_address_(h, 100, 200);  // transition records, step records

  // The expected byte is the start of the records plus slot times record size plus the offset of
  // the element, with 32 bytes a step and 16 a transition. S12.T is in slot 2 at offset 4: 200 +
  // 64 + 4 = 268. S15.X and Rest.VS share byte 297 and differ only in the bit.
  struct Row {
    const char* operand;
    int32_t code;
    int32_t byte, bit_or_size, type;
  } full[] = {
      {"S15.X", 0, 200 + 3 * 32 + 1, 0, 1},
      {"Rest.VS", 0, 200 + 3 * 32 + 1, 7, 1},
      {"S6.S1", 0, 200 + 32, 0, 1},
      {"S12.T", 0, 200 + 2 * 32 + 4, 10, 11},
      {"S12.SNO", 0, 200 + 2 * 32 + 2, 9, 5},
      {"S6.CRIT_SUP", 0, 200 + 32 + 20, 10, 6},
      {"T9.TT", 0, 100 + 2 * 16, 1, 1},
      {"Full.CRIT_FLT", 0, 100 + 16 + 12, 10, 6},
      {"T3.CF_IV", 0, 100 + 16, 3, 1},
      {"S6.FOO", 420, 0, 0, 0},
      {"S7.X", 420, 0, 0, 0},
  };
  for (const Row& row : full) {
    const Act a = ActOf(gc_act_operand_desc_, h, row.operand);
    EXPECT_EQ(row.code, a.code) << row.operand;
    EXPECT_EQ(row.code == 0 ? 'I' : '-', a.area) << row.operand;
    EXPECT_EQ(0, a.block) << row.operand;
    EXPECT_EQ(row.byte, a.byte) << row.operand;
    EXPECT_EQ(row.bit_or_size, a.bit_or_size) << row.operand;
    EXPECT_EQ(row.type, a.type) << row.operand;
  }

  // The low-memory records: 8 bytes a step, 2 a transition.
  ASSERT_EQ(1, gc_opt_set_ssb_level_(h, 265));
  // The same handle and definitions now give other places, so the level takes effect without
  // defining the steps again. S12.T moves to 200 + 16 + 2 = 218.
  const Row low[] = {
      {"S15.X", 0, 200 + 3 * 8 + 1, 0, 1},
      {"S12.T", 0, 200 + 2 * 8 + 2, 10, 11},
      {"T9.TS", 0, 100 + 2 * 2, 2, 1},
      {"S12.U", 420, 0, 0, 0},
  };
  for (const Row& row : low) {
    const Act a = ActOf(gc_act_operand_desc_, h, row.operand);
    EXPECT_EQ(row.code, a.code) << row.operand;
    EXPECT_EQ(row.byte, a.byte) << row.operand;
    EXPECT_EQ(row.bit_or_size, a.bit_or_size) << row.operand;
    EXPECT_EQ(row.type, a.type) << row.operand;
  }

  // Record offsets not known yet: no description.
  gc_set_st_address_(h, -1, -1);
  // Step 6 is still defined, so the 420 comes from the offsets alone.
  EXPECT_EQ(420, ActOf(gc_act_operand_desc_, h, "S6.X").code);
  // The instance is closed while the library is still held, since the closing function lives in
  // it.
  EXPECT_EQ(0, gc_com_close_(h));
  dlclose(lib);
}

}  // namespace operand_desc_test
