// Operands that name variables of the block interface: the operand checks
// and descriptions ask the interface link of the instance for them.
#include <gtest/gtest.h>

#include <string>

#include "tests/compiler_interface/editor_instance_fixture.h"

namespace operand_link_test {

using namespace ifxtest;

// Builds on the editor instance of the base fixture and gives its block interface one input and
// three statics, so that the operands in the tests have declared names and types to resolve
// against.
class OperandLinkTest : public tkcomp_test::EditorInstanceTest {
 protected:
  void SetUp() override {
    EditorInstanceTest::SetUp();
    // An input may only be read; statics may be written.
    Insert(IFX_KIND_INPUT, "Release", "BOOL");
    Insert(IFX_KIND_STATIC, "Lamp", "BOOL");
    Insert(IFX_KIND_STATIC, "Speed", "INT");
    Insert(IFX_KIND_STATIC, "Delay", "TIME");
  }
};

using Fn = int32_t (*)(int32_t, const char*, char*, char*);

// Both buffers start as "x", so a row that expects "" shows that the function cleared its text:
// gc_cond_coil on "Release" returns 425 and leaves "", not "x". The alternative text is dropped.
std::string Text(Fn fn, int32_t h, const char* operand, int32_t* code) {
  char text[256] = "x", alternative[256] = "x";
  *code = fn(h, operand, text, alternative);
  return text;
}

// An accepted operand comes back in the declared spelling: " #release " loses its blanks and the
// "#" and returns as "Release". The refusal code depends on the function asked, so "Speed" gives
// 420 as a second operand but 525 as a condition operand.
TEST_F(OperandLinkTest, ReadOnlyVariablesAreContactsButNoTargets) {
  struct Row {
    Fn fn;
    const char* operand;
    int32_t code;
    const char* text;
  } rows[] = {
      {&gc_cond_operand, "Release", 0, "Release"},
      {&gc_cond_operand, " #release ", 0, "Release"},
      {&gc_cond_coil, "Release", 425, ""},
      {&gc_act_operand1, "#Release", 420, ""},
      {&gc_cond_operand, "Lamp", 0, "Lamp"},
      {&gc_cond_coil, "#Lamp", 0, "Lamp"},
      {&gc_act_operand1, "Lamp", 0, "Lamp"},
      {&gc_act_operand2, "#Delay", 0, "Delay"},
      {&gc_act_operand2, "Speed", 420, ""},
      {&gc_cond_operand, "Speed", 525, ""},
      // A local reference needs a variable of that name.
      {&gc_cond_operand, "#Nothing", 525, ""},
      {&gc_cond_operand, "Nothing", 525, ""},
  };
  for (const Row& r : rows) {
    int32_t code = -1;
    EXPECT_EQ(r.text, Text(r.fn, h, r.operand, &code)) << r.operand;
    EXPECT_EQ(r.code, code) << r.operand;
  }
  char text[256], alternative[256];
  // The type letter of the comparator has to fit the variable: Speed is an INT, so "<>I" is
  // accepted and "<>R" is refused with 528.
  EXPECT_EQ(0, gc_cond_comparator(h, "Speed", "<>I", text, alternative));
  EXPECT_STREQ("Speed", text);
  EXPECT_EQ(528, gc_cond_comparator(h, "Speed", "<>R", text, alternative));
}

TEST_F(OperandLinkTest, VariablesAreDescribedFromTheInterface) {
  char text[256], type[256], second[256], comment[256];
  int32_t wanted = 1;
  uint8_t flag = 9;
  ASSERT_EQ(0, gc_get_sigli_desc(h, const_cast<char*>("#Speed"), text, type, second, comment, &wanted, &flag));
  EXPECT_STREQ("STAT", text);
  EXPECT_STREQ("INT", type);
  EXPECT_STREQ("Speed", second);
  EXPECT_EQ(0, flag);
  ASSERT_EQ(0, gc_get_sigli_desc(h, const_cast<char*>("Release"), text, type, second, comment, &wanted, &flag));
  EXPECT_STREQ("IN", text);
  EXPECT_STREQ("BOOL", type);

  // The instance data address of a variable.
  char area = 'x';
  // The start values differ from the expected answers, so an output that is not written fails its
  // check; byte starts at -1 because any offset from 0 up is accepted.
  int32_t block = 7, byte = -1, size = 7, code = 7;
  uint32_t value = 7;
  ASSERT_EQ(0, gc_act_operand_desc(h, const_cast<char*>("#Speed"), &area, &block, &byte, &size, &code, &value));
  EXPECT_EQ('I', area);
  EXPECT_EQ(0, block);
  EXPECT_GE(byte, 0);
  EXPECT_EQ(9, size);
  EXPECT_EQ(5, code);
  // A failed lookup still writes the area: '-' replaces the 'I' left by the call before.
  EXPECT_EQ(420, gc_act_operand_desc(h, const_cast<char*>("#Nothing"), &area, &block, &byte, &size, &code, &value));
  EXPECT_EQ('-', area);

  // Interface variables have no cross references of their own.
  int32_t out[5];
  char symbol[256];
  EXPECT_EQ(420, gc_get_xref_desc(h, "#Speed", &out[0], &out[1], &out[2], &out[3], &out[4], symbol));
  EXPECT_EQ(420, gc_get_xref_desc(h, "Speed", &out[0], &out[1], &out[2], &out[3], &out[4], symbol));

  char normalised[81], alt[256], cleared = 'x';
  EXPECT_EQ(0, gc_parse_operand(h, "speed", nullptr, nullptr, const_cast<char*>(""), normalised, alt, &cleared));
  EXPECT_STREQ("Speed", normalised);
}

}  // namespace operand_link_test
