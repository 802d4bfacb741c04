/*
 * Exercises operand texts first without a compiler front, covering blanks, error state and
 * matching, and then with the fixture's library session, whose answer decides validity, error
 * number and final text.
 */
#include "model/syntax_string.h"

#include <gtest/gtest.h>

#include "tests/model/compiler_fixture.h"

// Blanks outside quotes go, while those inside stay, even double ones.
TEST(SyntaxStringTest, NormalizeOperandText) {
  struct Case {
    const char *in, *out;
  } cases[] = {{" M 1 . 0 ", "M1.0"}, {"\" my  sym \" ", "\" my  sym \""}, {"   ", ""}, {"", ""}, {"E1.2", "E1.2"}};
  for (const Case& c : cases) EXPECT_EQ(c.out, CSyntaxOpd::NormalizeOperandText(c.in)) << c.in;
}

TEST(SyntaxStringTest, UncheckedTextsAndSlots) {
  CSyntaxString base("anything at all");
  EXPECT_TRUE(base.IsValid());
  base.SetError(7);
  EXPECT_FALSE(base.IsValid());
  EXPECT_TRUE(base.Parse(nullptr));  // the base accepts any text
  EXPECT_FALSE(base.Check()) << "no compiler front: nothing checked";

  CSyntaxOpd opd("M1.0");
  EXPECT_TRUE(opd.IsValid());
  opd.SetSymbolicText("Motor");
  std::string s, a;
  opd.GetSymbolicText(s);
  opd.GetAbsoluteText(a);
  EXPECT_EQ("Motor", s);
  EXPECT_EQ("M1.0", a);

  // Either slot may match: "MOTOR" hits the symbolic "Motor" once case is ignored. An empty text
  // matches only an empty operand.
  struct Case {
    const char* text;
    BOOL ignoreCase, result;
  } cases[] = {{"M1.0", FALSE, TRUE}, {"m1.0", FALSE, FALSE}, {"m1.0", TRUE, TRUE},
               {"MOTOR", TRUE, TRUE}, {"Pump", TRUE, FALSE},  {"", TRUE, FALSE}};
  for (const Case& c : cases) EXPECT_EQ(c.result, opd.Matches(c.text, c.ignoreCase)) << c.text;
  EXPECT_TRUE(CSyntaxOpd().Matches("", FALSE));
}

// An accepted text takes the library's spelling, "T#3S" to "T#3s"; a refused one keeps even its
// blank.
TEST_F(CompilerTest, SecondOperandCheckPassesTheLibraryAnswerOn) {
  CActOpd2String time("T#2S");
  time.SetText("T#3S");
  EXPECT_TRUE(time.IsValid());
  EXPECT_EQ(0u, time.GetErrorNumber());
  EXPECT_EQ("T#3s", time.GetText());
  time.SetText("E 1.0");
  EXPECT_FALSE(time.IsValid());
  EXPECT_EQ(420u, time.GetErrorNumber());
  EXPECT_EQ("E 1.0", time.GetText());
}
