// Operand texts as the editor checks them through the C interface: the
// sequencer's step and transition operands and the general operand checker
// behind contacts, coils, action operands and the operand parser.
#include <cstring>
#include <string>
#include <vector>

#include "compiler/lang/operand.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace operand_test {

using tkcomp_test::ProjectTest;

struct Answer {
  int32_t code = -1;
  std::string text;
  std::string alternative;
};

using Fn = int32_t (*)(int32_t, const char*, char*, char*);

Answer Ask(Fn fn, int32_t h, const char* operand) {
  char text[256], alternative[256];
  std::memset(text, 'x', sizeof text);
  std::memset(alternative, 'x', sizeof alternative);
  text[255] = alternative[255] = '\0';
  Answer a;
  a.code = fn(h, operand, text, alternative);
  a.text = text;
  a.alternative = alternative;
  return a;
}

struct Parsed {
  int32_t code = -1;
  std::string text;
  std::string alternative;
};

Parsed Parse(int32_t h, const char* operand, const char* expected = "") {
  char text[81], alternative[256], cleared = 'x';
  std::memset(text, 'x', sizeof text);
  std::memset(alternative, 'x', sizeof alternative);
  text[80] = alternative[255] = '\0';
  Parsed p;
  p.code = gc_parse_operand(h, operand, nullptr, nullptr, const_cast<char*>(expected), text, alternative, &cleared);
  EXPECT_EQ('\0', cleared);
  p.text = text;
  p.alternative = alternative;
  return p;
}

class OperandTest : public ProjectTest {
 protected:
  // Steps 6 "Fill" (slot 1) and 12 "Drain"; transitions 3 "Full" and 9 "Empty".
  int32_t OpenChart(int32_t version = 34) {
    const int32_t h = Open(version);
    EXPECT_EQ(0, gc_sym_def_s(h, 6, "Fill"));
    EXPECT_EQ(0, gc_sym_def_s(h, 12, "Drain"));
    EXPECT_EQ(0, gc_sym_def_t(h, 3, "Full"));
    EXPECT_EQ(0, gc_sym_def_t(h, 9, "Empty"));
    return h;
  }
};

TEST_F(OperandTest, ContactOperandsNormaliseAndClassify) {
  const int32_t h = OpenChart();
  ASSERT_GT(h, 0);
  struct Row {
    const char* operand;
    int32_t code;
    const char* text;
  } rows[] = {
      // Step and transition elements, by number or name, case ignored.
      {"S6.X", 0, "S006.X"},
      {"s6.x", 0, "S006.X"},
      {" fill.LA ", 0, "S006.LA"},
      {"T3.TV", 0, "T003.TV"},
      {"Empty.TS", 0, "T009.TS"},
      {"T9.CF_IV", 0, "T009.CF_IV"},
      // No element operands: zero, four digits, letters in the number,
      // undefined numbers, typed elements, a step number with a transition
      // element (the transition forms are not tried).
      {"S0.X", 525, ""},
      {"S1234.X", 525, ""},
      {"S12A.X", 525, ""},
      {"S7.X", 525, ""},
      {"S6.T", 525, ""},
      {"S6.TT", 525, ""},
      {"Full.X", 525, ""},
      // Host operands: bits, timers and counters are contacts.
      {"E 1.0", 0, "E1.0"},
      {"m10.3", 0, "M10.3"},
      {"T 4", 0, "T4"},
      {"Z4", 0, "Z4"},
      {"DB5.DBX2.1", 0, "DB5.DBX2.1"},
      // Not a contact: words, constants, Boolean constants, nonsense.
      {"MW10", 525, ""},
      {"5", 525, ""},
      {"TRUE", 525, ""},
      {"E 1.9", 525, ""},
      // Empty operands and the editor's placeholder.
      {"", 424, ""},
      {"   ", 424, ""},
      {"??.?", 424, ""},
      {"?", 424, ""},
      {"??.", 424, ""},
  };
  for (const Row& r : rows) {
    const Answer a = Ask(&gc_cond_operand, h, r.operand);
    EXPECT_EQ(r.code, a.code) << r.operand;
    EXPECT_EQ(r.text, a.text) << r.operand;
    if (r.code != 0) {
      EXPECT_EQ("", a.alternative) << r.operand;
    }
  }
  // The symbolic text of an element is its name.
  EXPECT_EQ("Fill.X", Ask(&gc_cond_operand, h, "S6.X").alternative);
  EXPECT_EQ("Empty.TS", Ask(&gc_cond_operand, h, "T9.TS").alternative);
}

TEST_F(OperandTest, ElementsFollowTheFormatVersionAndTheStepRecordLevel) {
  const int32_t v2 = OpenChart(24);
  const int32_t v3 = OpenChart(34);
  const int32_t low = OpenChart(34);
  ASSERT_EQ(1, gc_opt_set_ssb_level(low, 265));
  struct Row {
    const char* operand;
    const char* expected_type;
    int32_t v2, v3, low;
  } rows[] = {
      {"S6.T", "TIME", 0, 0, 0},
      {"S6.U", "TIME", 0, 0, 427},   // no U at the low-memory levels (refused: 420 below)
      {"S6.SNO", "DWORD", 0, 0, 427},
      {"S6.CRIT", "DWORD", 0, 427, 427},
      {"S6.CRIT_LOC", "DWORD", 427, 0, 427},
      {"S6.RESERVED", "DWORD", 427, 0, 427},
      {"S6.RES2", "DWORD", 0, 427, 427},
      {"S6.CRIT_SUP", "DWORD", 0, 0, 427},
      {"T3.CRIT_OLD", "DWORD", 0, 0, 427},
      {"T3.TNO", "DINT", 0, 0, 427},
      {"T3.CF_IV", "", 427, 0, 427},
  };
  // A refused element falls through to the host, which knows no such
  // operand (420); a known one of the wrong type gives 427.
  auto code = [](int32_t h, const char* operand, const char* type) {
    const Parsed p = Parse(h, operand, type);
    return p.code == 420 ? 427 : p.code;
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.v2, code(v2, r.operand, r.expected_type)) << r.operand << " v2";
    EXPECT_EQ(r.v3, code(v3, r.operand, r.expected_type)) << r.operand << " v3";
    EXPECT_EQ(r.low, code(low, r.operand, r.expected_type)) << r.operand << " low";
  }
  EXPECT_EQ(420, Parse(low, "S6.U").code);
  EXPECT_EQ(0, Parse(low, "S6.T").code);
  EXPECT_EQ(420, Parse(v2, "T3.CF_IV").code);
}

TEST_F(OperandTest, ParseOperandComparesTheExpectedType) {
  const int32_t h = OpenChart();
  struct Row {
    const char* operand;
    const char* expected;
    int32_t code;
    const char* text;
    const char* alternative;
  } rows[] = {
      {"S6.X", "", 0, "S006.X", "Fill.X"},
      {"S6.X", "bool", 0, "S006.X", "Fill.X"},
      {"S6.X", "INT", 427, "S006.X", "Fill.X"},
      {"S6.T", "TIME", 0, "S006.T", "Fill.T"},
      {"S6.T", " T I M E ", 0, "S006.T", "Fill.T"},
      {"S6.T", "INT", 427, "S006.T", "Fill.T"},
      {"S6.SNO", "DINT", 0, "S006.SNO", "Fill.SNO"},
      {"whatever text", "SYSTEM", 0, "whatever text", "<read_only>"},
      // The host's check does not compare the expected type.
      {"MW 10", "BOOL", 0, "MW10", ""},
      {"C#12", "", 0, "C#12", ""},
      {"T#1S", "", 0, "T#1s", ""},
      {"Q9.9.9", "", 420, "", ""},
      {"  ", "", 424, "", ""},
  };
  for (const Row& r : rows) {
    const Parsed p = Parse(h, r.operand, r.expected);
    EXPECT_EQ(r.code, p.code) << r.operand << " as " << r.expected;
    EXPECT_EQ(r.text, p.text) << r.operand;
    EXPECT_EQ(r.alternative, p.alternative) << r.operand;
  }
  // The normalised text holds at most 80 characters.
  const std::string long_name(100, 'A');
  EXPECT_EQ(424, Parse(h, long_name.c_str()).code);
}

TEST_F(OperandTest, PlcOpenPrintsNamesAndMarksAbsoluteOperands) {
  const int32_t h = OpenChart();
  ASSERT_EQ(1, gc_opt_set_plc_open_flag(h, 1));
  struct Row {
    Fn fn;
    const char* operand;
    int32_t code;
    const char* text;
  } rows[] = {
      {&gc_cond_operand, "S6.X", 0, "Fill.X"},
      {&gc_cond_operand, "T3.TT", 0, "Full.TT"},
      {&gc_cond_operand, "M10.3", 0, "%M10.3"},
      // A marked operand reads back the same.
      {&gc_cond_operand, "%M10.3", 0, "%M10.3"},
      {&gc_act_operand1, "S6", 0, "Fill"},
      {&gc_act_operand1, "S_ALL", 0, "%S_ALL"},
      {&gc_act_operand1, "%S_ALL", 0, "%S_ALL"},
      // Constants get no mark.
      {&gc_act_operand2, "T#2S", 0, "T#2s"},
      {&gc_act_operand2, "MD4", 0, "%MD4"},
  };
  for (const Row& r : rows) {
    const Answer a = Ask(r.fn, h, r.operand);
    EXPECT_EQ(r.code, a.code) << r.operand;
    EXPECT_EQ(r.text, a.text) << r.operand;
  }
  ASSERT_EQ(1, gc_opt_set_plc_open_flag(h, 0));
  EXPECT_EQ("S_ALL", Ask(&gc_act_operand1, h, "%s_all").text);
  EXPECT_EQ("S006", Ask(&gc_act_operand1, h, "fill").text);
  EXPECT_EQ("Fill", Ask(&gc_act_operand1, h, "S6").alternative);
}

TEST_F(OperandTest, CoilsTakeWritableBitsOnly) {
  const int32_t h = OpenChart();
  struct Row {
    const char* operand;
    int32_t code;
    const char* text;
  } rows[] = {
      {"A 4.0", 0, "A4.0"},   {"M1.1", 0, "M1.1"},     {"S6.X", 425, ""}, {"T3.TV", 425, ""},
      {"S6.T", 425, ""},      {"T4", 425, ""},         {"MW2", 425, ""},  {"TRUE", 425, ""},
      {"", 424, ""},          {" ", 424, ""},
  };
  for (const Row& r : rows) {
    const Answer a = Ask(&gc_cond_coil, h, r.operand);
    EXPECT_EQ(r.code, a.code) << r.operand;
    EXPECT_EQ(r.text, a.text) << r.operand;
  }
}

TEST_F(OperandTest, ActionOperandsOfTheFirstAndSecondKind) {
  const int32_t h = OpenChart();
  struct Row {
    Fn fn;
    const char* operand;
    int32_t code;
    const char* text;
  } rows[] = {
      // First operands: all steps, steps, bits, timers and counters.
      {&gc_act_operand1, "S_ALL", 0, "S_ALL"},
      {&gc_act_operand1, "S12", 0, "S012"},
      {&gc_act_operand1, "Drain", 0, "S012"},
      {&gc_act_operand1, "A1.0", 0, "A1.0"},
      {&gc_act_operand1, "T 7", 0, "T7"},
      {&gc_act_operand1, "Z 2", 0, "Z2"},
      {&gc_act_operand1, "S13", 420, ""},
      {&gc_act_operand1, "MW4", 420, ""},
      {&gc_act_operand1, "", 424, ""},
      // Second operands: time, timer and counter values.
      {&gc_act_operand2, "t#5s", 0, "T#5s"},
      {&gc_act_operand2, "MD8", 0, "MD8"},
      {&gc_act_operand2, "MW8", 0, "MW8"},
      {&gc_act_operand2, "C#12", 0, "C#12"},
      {&gc_act_operand2, "W#16#12", 0, "C#12"},
      {&gc_act_operand2, "12", 0, "C#12"},
      {&gc_act_operand2, "2#101", 420, ""},
      {&gc_act_operand2, "M1.0", 420, ""},
      {&gc_act_operand2, "1.5", 420, ""},
      {&gc_act_operand2, "", 424, ""},
  };
  for (const Row& r : rows) {
    const Answer a = Ask(r.fn, h, r.operand);
    EXPECT_EQ(r.code, a.code) << r.operand;
    EXPECT_EQ(r.text, a.text) << r.operand;
  }
  // An assignment is checked as one (assign_test.cpp has the cases).
  EXPECT_EQ("MW2 := MW4", Ask(&gc_act_operand1, h, "MW2 := MW4").text);
}

TEST_F(OperandTest, OutputsAreClearedAndTheFrameAnswersFirst) {
  const int32_t h = OpenChart();
  const Answer refused = Ask(&gc_cond_operand, h, "MW10");
  EXPECT_EQ("", refused.text);
  EXPECT_EQ("", refused.alternative);
  EXPECT_EQ(4, Ask(&gc_cond_operand, h + 1, "M1.0").code);
  EXPECT_EQ(424, Ask(&gc_cond_operand, h, nullptr).code);
  EXPECT_EQ(424, Ask(&gc_cond_coil, h, nullptr).code);
  // Over-long texts are refused, never cut into something else.
  const std::string huge = "M" + std::string(300, '1') + ".0";
  EXPECT_EQ(424, Ask(&gc_cond_operand, h, huge.c_str()).code);
  const std::string quoted = "\"" + std::string(254, 'q') + "\"";
  EXPECT_EQ(424, Ask(&gc_cond_operand, h, quoted.c_str()).code);
}

TEST(OperandNormaliseTest, BlanksHashAndCaseWithinTheCapacity) {
  struct Row {
    const char* text;
    std::size_t capacity;
    bool upper;
    bool ok;
    const char* out;
  } rows[] = {
      {" #Speed ", 256, true, true, "SPEED"},
      {"\t\r\n m 1 . 0", 256, true, true, "M1.0"},
      {"##a", 256, true, true, "#A"},
      {"Mixed Case", 256, false, true, "MixedCase"},
      {"   ", 256, true, true, ""},
      // A quoted text stays as it stands, blanks and case included.
      {"  \"My Sym\" ", 256, true, true, "\"My Sym\" "},
      // Room for the terminator, and for a quoted text one more.
      {"abc", 4, true, true, "ABC"},
      {"abc", 3, true, false, ""},
      {"\"ab\"", 6, true, true, "\"ab\""},
      {"\"ab\"", 5, true, false, ""},
      {"a", 1, true, false, ""},
      {nullptr, 256, true, false, ""},
  };
  for (const Row& r : rows) {
    std::string out = "x";
    EXPECT_EQ(r.ok, tk::comp::NormaliseOperand(r.text, r.capacity, &out, r.upper)) << (r.text ? r.text : "null");
    EXPECT_EQ(r.out, out) << (r.text ? r.text : "null");
  }
}

}  // namespace operand_test
