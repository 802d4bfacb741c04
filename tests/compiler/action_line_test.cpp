// Action lines through gc_act_line and gc_act_line_full as the editor calls
// them: which operator takes which operands, and the code of each part.
#include <gtest/gtest.h>

#include <string>

#include "compiler/frame/instance.h"
#include "compiler/lang/action_line.h"
#include "compiler/tkcomp.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace action_line_test {

// Sends an operator and two operands through the two exported line checks and compares the codes
// and normalised texts that come back. Full and Short wrap one call each, catch the raw output
// buffers and hand them back as one Line, so the tests only compare fields. Each test first opens
// a block of format version 24 or 34 and defines step 3 in it, because step operands are resolved
// against the symbols of that handle. The last test goes past the exported calls and drives
// ActionCompiler directly, where one analysis replaces the previous one.
struct Line {
  // No test expects -1, so an output that the call left unwritten cannot pass for a result.
  int32_t code = -1, kind = -1, op_code = -1, op1_code = -1, op2_code = -1;
  std::string op, op1, op1_alternative, op2, op2_alternative;
};

// Operands: M x.y BOOL, MW WORD, MD DWORD, T TIMER, Z COUNTER, T#.. TIME,
// C#.. a counter value; step 3 "Fill" is defined.
class ActionLineTest : public tkcomp_test::ProjectTest {
 protected:
  // Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
  // that returns the handle. A failed open is therefore recorded, but the calling test runs on.
  int32_t OpenWithStep(int32_t version) {
    const int32_t h = Open(version);
    EXPECT_GT(h, 0);
    EXPECT_EQ(0, gc_sym_def_s(h, 3, "Fill"));
    return h;
  }

  static Line Full(int32_t h, const char* op, const char* opd1, const char* opd2) {
    Line l;
    // Each buffer starts as "x", so an empty text in a Line proves that the call wrote a
    // terminator and did not just leave the buffer alone.
    char o[22] = "x", a1[256] = "x", s1[256] = "x", a2[256] = "x", s2[256] = "x";
    l.code =
        gc_act_line_full(h, op, opd1, opd2, &l.kind, o, a1, s1, a2, s2, &l.op_code, &l.op1_code, &l.op2_code);
    l.op = o, l.op1 = a1, l.op1_alternative = s1, l.op2 = a2, l.op2_alternative = s2;
    return l;
  }

  // This call has no outputs for the kind and the part codes, so those fields of the Line keep
  // their -1 and only code and the texts may be compared.
  static Line Short(int32_t h, const char* op, const char* opd1, const char* opd2) {
    Line l;
    char o[22] = "x", a1[256] = "x", s1[256] = "x", a2[256] = "x", s2[256] = "x";
    l.code = gc_act_line(h, op, opd1, opd2, o, a1, s1, a2, s2);
    l.op = o, l.op1 = a1, l.op1_alternative = s1, l.op2 = a2, l.op2_alternative = s2;
    return l;
  }
};

TEST_F(ActionLineTest, PlaceholderLinesAreEmptyAndAccepted) {
  const int32_t h = OpenWithStep(34);
  for (auto [op, opd1] : {std::pair{"?", "???"}, std::pair{"", ""}}) {
    // The second operand is deliberately no valid operand: a placeholder line is accepted without
    // judging it, and its text is dropped as well.
    const Line l = Full(h, op, opd1, "whatever");
    EXPECT_EQ(0, l.code);
    EXPECT_EQ(0, l.kind);
    EXPECT_EQ(0, l.op_code + l.op1_code + l.op2_code);
    EXPECT_EQ("", l.op + l.op1 + l.op1_alternative + l.op2 + l.op2_alternative);
  }
}

TEST_F(ActionLineTest, FullCheckGivesEachPartItsCode) {
  const int32_t h = OpenWithStep(34);
  // The returned code does not sum up the line. "N" with T5 returns 0 although op1_code is 425,
  // while "V0 OFF" with S_ALL returns 401 with op_code 0 and op2_code 420. A caller that wants to
  // know whether a line is right has to look at all four values. The expected part codes also
  // depend on the operator: MW2 as second operand gives 426 after "D" but is accepted after "S1
  // CR".
  const struct {
    const char *op, *opd1, *opd2;
    int32_t code, op_code, op1_code, op2_code;
  } cases[] = {
      {"N", "M1.0", "", 0, 0, 0, 0},
      {"S1 R C", "M1.0", "", 0, 0, 0, 0},
      {"N", "T5", "", 0, 0, 425, 0},
      {"R", "S3", "", 0, 0, 425, 0},
      {"N", "MW10", "", 0, 0, 420, 0},
      {"N", "M1.0", "M2.0", 0, 0, 0, 420},
      {"X1N", "M1.0", "", 0, 401, 0, 0},
      // Steps on and off.
      {"S1 ON", "S3", "", 0, 0, 0, 0},
      {"S1 OFF", "Fill", "", 0, 0, 0, 0},
      {"S1 ON", "M1.0", "", 0, 0, 421, 0},
      {"S1 ON", "S4", "", 0, 0, 420, 0},
      {"XX ON", "S3", "", 0, 402, 0, 0},
      // All steps: only switched off, and in format version 3 only after
      // S1, L1 or V1.
      {"S1 OFF", "S_ALL", "", 0, 0, 0, 0},
      {"L1 OFF", "s_all", "", 0, 0, 0, 0},
      {"V0 OFF", "S_ALL", "", 401, 0, 0, 420},
      {"S1 N", "S_ALL", "", 411, 0, 0, 420},
      // Time qualifiers.
      {"D", "M1.0", "T#5S", 0, 0, 0, 0},
      {"L", "M1.0", "MD4", 0, 0, 0, 0},
      {"D", "M1.0", "MW2", 0, 0, 0, 426},
      {"L", "MW2", "T#5S", 0, 0, 420, 0},
      {"L", "Z3", "T#5S", 0, 0, 425, 0},
      // Timers.
      {"S1 TL", "T5", "MW10", 0, 0, 0, 0},
      {"S1 TD C", "T5", "MW10", 0, 0, 0, 0},
      {"S1 TL", "T5", "MD10", 0, 0, 0, 431},
      {"S1 TL", "M1.0", "MW10", 0, 0, 430, 0},
      {"S1 TL", "MW2", "MW10", 0, 0, 420, 0},
      {"S1 TR", "T5", "", 0, 0, 0, 0},
      {"TF", "T5", "MW10", 0, 0, 0, 0},
      {"TF", "T5", "", 0, 0, 0, 431},
      {"XX TL", "T5", "MW10", 0, 402, 0, 0},
      // Counters.
      {"S1 CS", "Z3", "C#5", 0, 0, 0, 0},
      {"S1 CS", "Z3", "MD2", 0, 0, 0, 436},
      {"S1 CU", "Z3", "", 0, 0, 0, 0},
      {"S0 CD", "T5", "", 0, 0, 435, 0},
      {"S1 CR", "Z3", "MW2", 0, 0, 0, 0},
      // Anything else.
      {"CALL", "M1.0", "MW2", 449, 0, 0, 0},
      {"CALL", "M1.0", "", 0, 0, 0, 420},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " | " + c.opd1 + " | " + c.opd2);
    const Line l = Full(h, c.op, c.opd1, c.opd2);
    EXPECT_EQ(c.code, l.code);
    EXPECT_EQ(c.op_code, l.op_code);
    EXPECT_EQ(c.op1_code, l.op1_code);
    EXPECT_EQ(c.op2_code, l.op2_code);
  }
}

TEST_F(ActionLineTest, FullCheckNormalisesTheTexts) {
  const int32_t h = OpenWithStep(34);
  Line l = Full(h, "s1on", "s3", "");
  EXPECT_EQ("S1 ON", l.op);
  EXPECT_EQ(1, l.kind);
  EXPECT_EQ("S003", l.op1);
  EXPECT_EQ("Fill", l.op1_alternative);
  // Blanks inside the operand go as well as those around it, and the letters of the operand are
  // raised, so " m 1.0 " becomes "M1.0". The time constant gets only its prefix raised.
  l = Full(h, "d", " m 1.0 ", "t#5s");
  EXPECT_EQ("D", l.op);
  EXPECT_EQ(2, l.kind);
  EXPECT_EQ("M1.0", l.op1);
  EXPECT_EQ("T#5s", l.op2) << "as the host prints it";
  l = Full(h, "S1 CS", "Z3", "12");
  EXPECT_EQ(0, l.op2_code);
  EXPECT_EQ("C#12", l.op2) << "a number where a counter value is expected";
  l = Full(h, "S1 N", "MW2", "");
  EXPECT_EQ("", l.op1) << "a refused operand has no texts";
}

TEST_F(ActionLineTest, FormatVersionTwoLetsEveryEventSwitchOffAllSteps) {
  // Both blocks stay open side by side, so the format version has to come from the handle of each
  // call and not from a state shared by all blocks.
  const int32_t v2 = OpenWithStep(24);
  const int32_t v3 = OpenWithStep(34);
  EXPECT_EQ(0, Full(v2, "V0 OFF", "S_ALL", "").code);
  EXPECT_EQ(401, Full(v3, "V0 OFF", "S_ALL", "").code);
  EXPECT_EQ(0, Short(v2, "V0 OFF", "S_ALL", "").code);
  // The same refused line has two answers: the full check returns 401, the short one 420. V1 in
  // place of V0 makes it acceptable in version 3.
  EXPECT_EQ(420, Short(v3, "V0 OFF", "S_ALL", "").code);
  EXPECT_EQ(0, Short(v3, "V1 OFF", "S_ALL", "").code);
  // Timers and counters are operations of format version 3.
  EXPECT_EQ(410, Short(v2, "S1 TL", "T5", "MW10").code);
  EXPECT_EQ(0, Short(v3, "S1 TL", "T5", "MW10").code);
}

TEST_F(ActionLineTest, LineCheckAcceptsOrAnswersTheFirstFault) {
  const int32_t h = OpenWithStep(34);
  const struct {
    const char *op, *opd1, *opd2;
    // One code has to stand for the whole line here, so it is coarser than the part codes of the
    // full check. T5 after "N" is 425 there and MD10 after "S1 TL" is 431, but both come back as
    // 420. Operator faults keep their own codes, such as 401 for "X1N" and 410 for "S1 D".
    int32_t code;
  } cases[] = {
      {"D", "", "", 0},           {"D", "???", "???", 0},        {"L", "M1.0", "T#2S", 0},
      {"D", "MW10", "", 420},     {"S1 D", "M1.0", "T#2S", 410}, {"S1 N", "M1.0", "", 0},
      {"N", "T5", "", 420},       {"X1N", "M1.0", "", 401},      {"L1 ON", "S3", "", 0},
      {"ON", "S3", "", 410},      {"S1 OFF", "S_ALL", "", 0},    {"S1 ON", "S_ALL", "", 420},
      {"TF", "T5", "MW2", 0},     {"S1 TL", "T5", "MW10", 0},    {"S1 TL", "T5", "MD10", 420},
      {"S1 TR", "T5", "", 0},     {"S1 CS", "Z3", "C#5", 0},     {"S1 CU", "Z3", "", 0},
      {"S1 CU", "M1.0", "", 420},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " | " + c.opd1 + " | " + c.opd2);
    const Line l = Short(h, c.op, c.opd1, c.opd2);
    EXPECT_EQ(c.code, l.code);
    // A refusal clears all five texts, including those of parts that were right by themselves. In
    // "S1 TL" with T5 and MD10 only the last operand is wrong, yet the operator text is empty too.
    if (c.code != 0) {
      EXPECT_EQ("", l.op + l.op1 + l.op1_alternative + l.op2 + l.op2_alternative);
    }
  }
  const Line accepted = Short(h, "L1ON", "Fill", "");
  EXPECT_EQ("L1 ON", accepted.op);
  EXPECT_EQ("S003", accepted.op1);
  EXPECT_EQ("Fill", accepted.op1_alternative);
}

TEST_F(ActionLineTest, MissingTextsAndOutputsAreAllowed) {
  const int32_t h = OpenWithStep(34);
  // A missing operator and missing operands count as empty texts, which makes this the accepted
  // placeholder line.
  EXPECT_EQ(0, gc_act_line_full(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(0, gc_act_line(h, "N", "M1.0", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  // The test opened a single block, so the next number belongs to no instance, and 4 is the answer
  // to an unknown handle.
  EXPECT_EQ(4, gc_act_line(h + 1, "N", "M1.0", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

// What the step action generator and the chart analyser ask after a check.
TEST_F(ActionLineTest, GeneratorTextsAndStepsOfTheFirstOperand) {
  const int32_t h = OpenWithStep(34);
  const tk::comp::Instance& instance = *tk::comp::InstanceTable::Get()->Find(h);
  // The slot is the position in the step table and not the step number 3; StepOfOperand1 answers
  // with the slot.
  const int slot = instance.steps.IndexOfName("Fill");
  ASSERT_NE(tk::comp::SymbolTable::kNone, slot);
  const std::string reference = instance.steps.At(slot).operand;
  ASSERT_FALSE(reference.empty());

  tk::comp::ActionCompiler compiler(instance);
  compiler.AnalyseOperand1("s3");
  EXPECT_EQ(slot, compiler.StepOfOperand1());
  EXPECT_EQ(reference, compiler.Operand1CodeText());
  // Shown by its "#" name when code addresses it so, else by its name.
  EXPECT_EQ(reference == "#Fill" ? "#Fill" : "Fill", compiler.Operand1DisplayText());
  EXPECT_TRUE(compiler.State().step);
  compiler.AnalyseOperand1("fill");
  EXPECT_EQ(slot, compiler.StepOfOperand1());
  EXPECT_EQ("S003", compiler.State().op1.text);

  compiler.AnalyseOperand1("S_ALL");
  // 255 means that the operand names no single defined step. All steps, the undefined S0 and the
  // bit M1.0 below share this answer, so it cannot tell them apart.
  EXPECT_EQ(255, compiler.StepOfOperand1());
  EXPECT_EQ("S_ALL", compiler.Operand1CodeText()) << "all steps have no reference";
  compiler.AnalyseOperand1("S0");
  EXPECT_EQ(255, compiler.StepOfOperand1());

  // The new analysis has to replace the step found earlier, otherwise StepOfOperand1 would still
  // give a slot for this bit.
  compiler.AnalyseOperand1(" m 1.0");
  EXPECT_EQ("M1.0", compiler.Operand1CodeText());
  EXPECT_EQ(255, compiler.StepOfOperand1());
  compiler.AnalyseOperand2("MW4");
  EXPECT_EQ("MW4", compiler.Operand2CodeText());
  // A word can serve both as timer and as counter value, which is why MW operands pass after "S1
  // TL" as well as after "S1 CR" in the full check.
  EXPECT_TRUE(compiler.State().timer_value && compiler.State().counter_value);

  // A leading blank, a "%" and lower case do not hinder the recognition.
  EXPECT_TRUE(compiler.IsAllSteps(" %s_all"));
  EXPECT_FALSE(compiler.IsAllSteps("S3"));
  EXPECT_TRUE(compiler.IsStep("S3"));
  // A step is known by its number or by its name in any case; S4 fails because only step 3 was
  // defined.
  EXPECT_TRUE(compiler.IsStep("FILL"));
  EXPECT_FALSE(compiler.IsStep("S4"));
  EXPECT_FALSE(compiler.IsStep(""));
}

}  // namespace action_line_test
