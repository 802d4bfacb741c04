// The compiler front's action questions on the real compiler library: the
// operator, the whole line with one code per part, and the split of an
// assignment into the parts the editor shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/syntax_string.h"
#include "tests/model/compiler_fixture.h"

namespace action_front_test {

// Puts operators, whole action lines and assignments to the fixture's compiler and checks what
// each question hands back. A checked line carries a code of its own and further codes for its
// operator and operands, and a fault in an operand can leave the line's code at 0. Step 3 is
// defined first so that its name can come back with the line. The last test needs no compiler call
// and parses an operand by itself.
class ActionFrontTest : public CompilerTest {};

TEST_F(ActionFrontTest, OperatorTextAndKindComeBackOnlyWhenAccepted) {
  const struct {
    const char* op;
    int32_t code;
    const char* normalised;
    int32_t kind;
  } cases[] = {
      {"s1 n", 0, "S1 N", 1}, {"D", 0, "D", 2},   {"S1 CALL C", 0, "S1 CALL C", 3},
      {"X1N", 401, "", 0},    {"ON", 410, "", 0}, {"S0 N C", 404, "", 0},
  };
  for (const auto& c : cases) {
    // Both outputs start with values no case expects, so a refused operator such as X1N must
    // really reset them to "" and 0.
    std::string text = "old";
    int32_t kind = 9;
    EXPECT_EQ(c.code, compiler->CheckActOperator(c.op, text, kind)) << c.op;
    EXPECT_EQ(c.normalised, text) << c.op;
    EXPECT_EQ(c.kind, kind) << c.op;
  }
}

TEST_F(ActionFrontTest, LineCheckCopiesEveryPart) {
  ASSERT_EQ(0, compiler->DefineStep(3, "Fill"));
  CActLineCheck line = compiler->CheckActLine("s1 on", "S3", "");
  EXPECT_EQ(0, line.code);
  EXPECT_EQ("S1 ON", line.op);
  EXPECT_EQ(1, line.operandCount);
  EXPECT_EQ("S003", line.opd1Absolute);
  EXPECT_EQ("Fill", line.opd1Symbolic);
  EXPECT_EQ(0, line.opCode + line.opd1Code + line.opd2Code);

  // M1.0 is refused as the operand of S1 ON, but only opd1Code says so. A caller that reads the
  // line's code alone sees 0.
  line = compiler->CheckActLine("S1 ON", "M1.0", "");
  EXPECT_EQ(0, line.code);
  EXPECT_EQ(421, line.opd1Code);

  line = compiler->CheckActLine("S1 N", "S_ALL", "");
  EXPECT_EQ(411, line.code);

  line = compiler->CheckActLine("?", "???", "");
  EXPECT_EQ(0, line.code);
  // The joined text is empty only if all five parts are.
  EXPECT_EQ("", line.op + line.opd1Absolute + line.opd1Symbolic + line.opd2Absolute + line.opd2Symbolic);

  line = compiler->CheckActLine("S", "MW10 := MW12", "");
  EXPECT_EQ(413, line.code) << "an assignment needs an N action";
  EXPECT_EQ("MW10 := MW12", line.opd1Absolute);
}

TEST_F(ActionFrontTest, SplitGivesThePartsAndFreesTheLibrarysList) {
  // The old entry must go: the split replaces the content of the vector and does not append to it.
  std::vector<std::string> parts{"stale"};
  EXPECT_EQ(0, compiler->SplitActLine("MW10 := MW12 + MW14", parts));
  EXPECT_EQ((std::vector<std::string>{"MW10", "MW12", "MW14"}), parts);
  EXPECT_EQ(0, compiler->SplitActLine("M1.0", parts));
  EXPECT_EQ((std::vector<std::string>{"M1.0"}), parts);
  EXPECT_EQ(0, compiler->SplitActLine("", parts));
  EXPECT_TRUE(parts.empty());
  // Texts travel to the library in its code page and back.
  EXPECT_EQ(0, compiler->SplitActLine("\"Füllstand\" := MW2", parts));
  EXPECT_EQ((std::vector<std::string>{"\"Füllstand\"", "MW2"}), parts);
}

TEST_F(ActionFrontTest, FirstOperandOfALineTakesItsParts) {
  CActOpd1String operand("MW10 := NEG(MW12)");
  operand.Parse(nullptr);
  ASSERT_EQ(2u, operand.GetPartCount());
  EXPECT_EQ("MW10", operand.GetPart(0).GetText());
  EXPECT_EQ("MW12", operand.GetPart(1).GetText());
}

}  // namespace action_front_test
