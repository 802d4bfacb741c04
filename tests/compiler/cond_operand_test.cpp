// Comparator operands and whole comparator boxes through the C interface:
// the families of a single operand and the comparison of each type pair.
#include <map>
#include <string>
#include <utility>

#include "tests/compiler/tkcomp_fixture.h"

namespace cond_operand_test {

using tkcomp_test::ProjectTest;

struct Box {
  int32_t result = -1;
  std::string text1, alt1, text2, alt2, plain, typed;
  int32_t code1 = -1, code2 = -1, code_comparator = -1;
};

Box Compare(int32_t h, const char* op1, const char* op2, const char* comparator) {
  char t1[256] = "x", a1[256] = "x", t2[256] = "x", a2[256] = "x", plain[15] = "x", typed[15] = "x";
  Box b;
  b.result = gc_cond_comparator_full(h, const_cast<char*>(op1), const_cast<char*>(op2),
                                     const_cast<char*>(comparator), t1, a1, t2, a2, plain, typed, &b.code1,
                                     &b.code2, &b.code_comparator);
  b.text1 = t1;
  b.alt1 = a1;
  b.text2 = t2;
  b.alt2 = a2;
  b.plain = plain;
  b.typed = typed;
  return b;
}

class CondOperandTest : public ProjectTest {
 protected:
  int32_t OpenChart() {
    const int32_t h = Open();
    EXPECT_EQ(0, gc_sym_def_s(h, 6, "Fill"));
    EXPECT_EQ(0, gc_sym_def_t(h, 3, "Full"));
    return h;
  }
};

TEST_F(CondOperandTest, ASingleComparatorOperandMustSuitTheFamily) {
  const int32_t h = OpenChart();
  struct Row {
    const char* operand;
    const char* comparator;
    int32_t code;
    const char* text;
  } rows[] = {
      {"MW2", "==", 0, "MW2"},        {"MW2", "<>I", 0, "MW2"},     {"MW2", ">=d", 0, "MW2"},
      {"MW2", "<R", 528, ""},         {"MD4", "==R", 0, "MD4"},     {"MD4", "==I", 526, ""},
      {"1.5", "==I", 526, ""},        {"5", "<D", 527, ""},         {"5", "<I", 0, "5"},
      {"L#5", ">D", 0, "L#5"},        {"Z1", "==", 0, "Z1"},        {"M1.0", "==", 529, ""},
      {"'a'", "==", 529, ""},         {"Y4T#1S", "==", 529, ""},    {"D#2020-1-1", "==I", 0, "D#2020-01-01"},
      // Typed step and transition elements take the plain and D families.
      {"S6.T", "==", 0, "S006.T"},    {"S6.T", "<=D", 0, "S006.T"}, {"T3.CRIT", ">D", 0, "T003.CRIT"},
      {"S6.T", "==I", 526, ""},       {"S6.X", "==", 529, ""},
      // Operand and comparator codes.
      {"", "==", 424, ""},            {"MW2", "", 531, ""},         {"MW2", "=>", 530, ""},
      {"MW2", "==X", 530, ""},        {"MW2", "==IIIIIIIIIIIIIIII", 531, ""},
  };
  for (const Row& r : rows) {
    char text[256] = "x", alternative[256] = "x";
    EXPECT_EQ(r.code, gc_cond_comparator(h, r.operand, r.comparator, text, alternative))
        << r.operand << " " << r.comparator;
    EXPECT_STREQ(r.text, text) << r.operand << " " << r.comparator;
  }
}

// Operands of each type and the comparison the pair gets: I, D or R, "as
// typed" with I or D (i) or with D or R (d), a counter comparison (C), or
// none (-). Rows: operand 1, columns: operand 2.
const char* const kTypes[] = {"BYTE", "WORD", "INT", "DWORD", "DINT", "REAL", "DATE", "TOD", "TIME", "COUNTER"};
const char* const kOperands[] = {"MB1", "MW2", "5", "MD4", "L#5", "1.5", "D#2020-1-1", "TOD#1:2:3", "T#1S", "Z1"};
const char* const kPairs[] = {
    //  B W I D L R a o T C
    "I i I D D - - - - -",  // BYTE
    "i i I D D - I - - C",  // WORD
    "I I I - - - - - - C",  // INT
    "D D - d D R - D D -",  // DWORD
    "D D - D D - - - - -",  // DINT
    "- - - R - R - - - -",  // REAL
    "- I - - - - I - - -",  // DATE
    "- - - D - - - D D -",  // TIME_OF_DAY
    "- - - D - - - D D -",  // TIME
    "- C C - - - - - - C",  // COUNTER
};

TEST_F(CondOperandTest, EveryTypePairGetsItsComparison) {
  const int32_t h = OpenChart();
  const char* const comparators[] = {"<>", "<>I", "<>D", "<>R"};
  for (int a = 0; a < 10; ++a) {
    for (int b = 0; b < 10; ++b) {
      const char kind = kPairs[a][2 * b];
      for (const char* comparator : comparators) {
        const char family = comparator[2];  // '\0' for the plain comparator
        SCOPED_TRACE(std::string(kTypes[a]) + " " + comparator + " " + kTypes[b]);
        const Box box = Compare(h, kOperands[a], kOperands[b], comparator);
        EXPECT_EQ(0, box.code1);
        EXPECT_EQ(0, box.code2);
        EXPECT_EQ(0, box.code_comparator);
        std::string typed;  // empty: refused
        switch (kind) {
          case 'I':
          case 'C':
            if (family == '\0' || family == 'I') typed = "<>I";
            break;
          case 'D':
          case 'R':
            if (family == '\0' || family == kind) typed = std::string("<>") + kind;
            break;
          case 'i':
            if (family == 'I' || family == 'D') typed = comparator;
            break;
          case 'd':
            if (family == 'D' || family == 'R') typed = comparator;
            break;
          default: break;
        }
        if (typed.empty()) {
          EXPECT_EQ(529, box.result);
          EXPECT_EQ("<>", box.plain);
          EXPECT_EQ(comparator, box.typed);
        } else {
          EXPECT_EQ(0, box.result);
          EXPECT_EQ(kind == 'i' || kind == 'd' ? typed : "<>", box.plain);
          EXPECT_EQ(typed, box.typed);
        }
      }
    }
  }
}

TEST_F(CondOperandTest, CounterComparisonsWriteConstantsAsCounterValues) {
  const int32_t h = OpenChart();
  Box b = Compare(h, "5", "Z1", ">=");
  EXPECT_EQ(0, b.result);
  EXPECT_EQ("C#5", b.text1);
  EXPECT_EQ("Z1", b.text2);
  EXPECT_EQ(">=", b.plain);
  EXPECT_EQ(">=I", b.typed);

  b = Compare(h, "Z1", "W#16#12", "==I");
  EXPECT_EQ(0, b.result);
  EXPECT_EQ("C#12", b.text2);

  b = Compare(h, "Z1", "C#7", "<");
  EXPECT_EQ(0, b.result);
  EXPECT_EQ("C#7", b.text2);
  EXPECT_EQ("<I", b.typed);

  // A negative INT constant is no counter value.
  b = Compare(h, "-5", "Z1", "==");
  EXPECT_EQ(529, b.result);
  EXPECT_EQ("==", b.plain);
  EXPECT_EQ("==", b.typed);
  b = Compare(h, "Z1", "-5", "==");
  EXPECT_EQ(529, b.result);
  // Counters are compared as integers only.
  EXPECT_EQ(529, Compare(h, "Z1", "Z2", "==D").result);
}

TEST_F(CondOperandTest, ElementsAndCodesOfAComparatorBox) {
  const int32_t h = OpenChart();
  Box b = Compare(h, "S6.T", "T#5S", "<");
  EXPECT_EQ(0, b.result);
  EXPECT_EQ("S006.T", b.text1);
  EXPECT_EQ("Fill.T", b.alt1);
  EXPECT_EQ("T#5s", b.text2);
  EXPECT_EQ("<D", b.typed);
  EXPECT_EQ(529, Compare(h, "S6.T", "L#5", "<").result) << "TIME against DINT";
  EXPECT_EQ(0, Compare(h, "Fill.SNO", "5", "==").result) << "INT against INT";

  struct Row {
    const char* op1;
    const char* op2;
    const char* comparator;
    int32_t code1, code2, code_comparator;
    const char* plain;
    const char* typed;
  } rows[] = {
      {"", "MW2", "==", 424, 0, 0, "==", "=="},
      {"MW2", "  ", ">=I", 0, 424, 0, ">=", ">=I"},
      {"MW2", "MW4", "", 0, 0, 531, "?", ""},
      {"MW2", "MW4", "=<", 0, 0, 530, "?", "=<"},
      {"MW2", "MW4", "<<", 0, 0, 530, "<", "<<"},
      {"Q9.9.9", "MW4", "==I", 420, 0, 0, "==", "==I"},
      {"MW2", "S6.X", "==I", 0, 420, 0, "==", "==I"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.op1) + " " + r.comparator + " " + r.op2);
    b = Compare(h, r.op1, r.op2, r.comparator);
    EXPECT_EQ(529, b.result);
    EXPECT_EQ(r.code1, b.code1);
    EXPECT_EQ(r.code2, b.code2);
    EXPECT_EQ(r.code_comparator, b.code_comparator);
    EXPECT_EQ(r.plain, b.plain);
    EXPECT_EQ(r.typed, b.typed);
  }
  // The frame answers before anything is read.
  EXPECT_EQ(4, gc_cond_comparator_full(h + 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr));
  // Missing texts are empty operands, missing outputs are left alone.
  EXPECT_EQ(529, gc_cond_comparator_full(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace cond_operand_test
