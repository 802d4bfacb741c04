// Assignment actions: the split that gc_act_line_split hands the editor,
// and the assignment check with the function, operator and assignable type
// tables as the action line checks report it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/frame/instance.h"
#include "compiler/lang/action_line.h"
#include "compiler/tkcomp.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace assign_test {

// Tests work on h_, the instance opened in SetUp. Split and CheckN take another handle as their
// last argument, and 0 there stands for h_.
class AssignTest : public tkcomp_test::ProjectTest {
 protected:
  // The base SetUp comes first, since Open works on what it prepares. The assertion ends the setup
  // when no instance was opened, and GoogleTest then skips the test body.
  void SetUp() override {
    ProjectTest::SetUp();
    h_ = Open(34);
    ASSERT_GT(h_, 0);
  }

  // The parts as the editor gets them; every node is freed.
  std::vector<std::string> Split(const char* text, int32_t handle = 0) {
    gc_split_node unset{};
    // The address of a local node marks a list that was not set. It must be told apart before the
    // loop below, which would otherwise pass a stack object to free().
    gc_split_node* list = &unset;  // the library sets the list even when it is empty
    EXPECT_EQ(0, gc_act_line_split(handle ? handle : h_, text, &list));
    std::vector<std::string> parts;
    if (list == &unset) {
      ADD_FAILURE() << "no list handed out for " << text;
      return parts;
    }
    while (list) {
      // The successor is read before the node is freed, because list->next may not be touched
      // afterwards.
      gc_split_node* next = list->next;
      EXPECT_LT(std::strlen(list->text), sizeof list->text);
      parts.emplace_back(list->text);
      std::free(list);
      list = next;
    }
    return parts;
  }

  // The codes start at -1, so one that the library leaves unwritten cannot pass for the success
  // code 0.
  struct Full {
    int32_t code = -1, op_code = -1, op1_code = -1, op2_code = -1;
    std::string op1, op1_alternative;
  };
  // Runs the full line check with an empty second operand and expects its text back empty. An
  // assignment stands wholly in the first operand, so its code arrives in op1_code and its text in
  // op1.
  Full CheckN(const char* operand1, const char* op = "N", int32_t handle = 0) {
    Full f;
    int32_t kind = 0;
    char out_op[22], a1[256], s1[256], a2[256], s2[256];
    f.code = gc_act_line_full(handle ? handle : h_, op, operand1, "", &kind, out_op, a1, s1, a2, s2,
                              &f.op_code, &f.op1_code, &f.op2_code);
    f.op1 = a1;
    f.op1_alternative = s1;
    EXPECT_STREQ("", a2);
    return f;
  }

  // The analysis that the step action generator reads.
  tk::comp::ActState Analyse(const char* text, int32_t* code) {
    // Goes past the C interface to the compiler object, since the analysis state is not among the
    // outputs of gc_act_line_full. CheckAssignment must return true even for texts that end with
    // an error in code: true says that the text was handled as an assignment, not that it is
    // correct.
    tk::comp::Instance* instance = tk::comp::InstanceTable::Get()->Find(h_);
    EXPECT_NE(nullptr, instance);
    tk::comp::ActionCompiler compiler(*instance);
    std::string normalised, alternative;
    EXPECT_TRUE(compiler.CheckAssignment(text, code, &normalised, &alternative)) << text;
    return compiler.State();
  }

  int32_t h_ = 0;
};

// Operators and function names are dropped and just the operands come out. A sign within a
// constant stays with it, as in T#-1S, and a colon or minus within quotes does not split. A lone
// colon is no assignment sign, so "M1.0 : M2.0" gives one part. " := MW12" gives none, because its
// first part is already empty.
TEST_F(AssignTest, SplitHandsOutThePartsUpToTheFirstEmptyOne) {
  const struct {
    const char* text;
    std::vector<std::string> parts;
  } cases[] = {
      {"MW10 := MW12 + MW14", {"MW10", "MW12", "MW14"}},
      {"  MW10=MW12+MW14  ", {"MW10", "MW12", "MW14"}},
      {"MW10 := MW12 +I MW14", {"MW10", "MW12", "MW14"}},
      {"MW10 := MW12 AND MW14", {"MW10", "MW12", "MW14"}},
      {"MD10 := NEG(MD12)", {"MD10", "MD12"}},
      {"MD10 := neg ( MD12 ) ", {"MD10", "MD12"}},
      {"MW10 := MW12", {"MW10", "MW12"}},
      {"M1.0", {"M1.0"}},
      {"M1.0 : M2.0", {"M1.0"}},
      {"\"Tank:Level\" := MW2", {"\"Tank:Level\"", "MW2"}},
      {"MD4 := T#5S+T#-1S", {"MD4", "T#5S", "T#-1S"}},
      {"MD4 := -12.5E-3 * MD8", {"MD4", "-12.5E-3", "MD8"}},
      {"MD4 := L#-100", {"MD4", "L#-100"}},
      {"MW4 := D#2020-1-15 - MW2", {"MW4", "D#2020-1-15", "MW2"}},
      {"MD4 := \"Speed-Set\"*MD8", {"MD4", "\"Speed-Set\"", "MD8"}},
      {"MW10 := MW12 z", {"MW10", "MW12", "z"}},
      {"MW10 := MW12 +", {"MW10", "MW12"}},
      {"MW10 := ", {"MW10"}},
      {" := MW12", {}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.parts, Split(c.text)) << c.text;
}

// Also covers the arguments at the edge: a null text gives 0 and a null list, a null list pointer
// is accepted with 0, and a handle without an instance gives 4.
TEST_F(AssignTest, SplitCutsPartsToEightyCharactersAndNeedsAnInstance) {
  const std::string longName(100, 'A');
  const std::vector<std::string> parts = Split((longName + " := MW2").c_str());
  ASSERT_EQ(2u, parts.size());
  EXPECT_EQ(longName.substr(0, 80), parts[0]);
  gc_split_node* list = nullptr;
  EXPECT_EQ(0, gc_act_line_split(h_, nullptr, &list));
  EXPECT_EQ(nullptr, list);
  EXPECT_EQ(0, gc_act_line_split(h_, "MW1 := MW2", nullptr));
  EXPECT_EQ(4, gc_act_line_split(h_ + 1, "MW1 := MW2", &list));
  EXPECT_EQ(nullptr, list);
}

// Type codes: MB BYTE, MW WORD, MD DWORD, M x.y BOOL, T TIMER, Z COUNTER.
TEST_F(AssignTest, TablesDecideCodesAndTheNormalisedText) {
  // Codes as the rows show them: 420 for an unknown operand, 423 for text left over, 424 for a
  // missing part, 440 for a timer as destination and 441 for an unknown function. With 444 the
  // value does not fit the destination, as when MW12 is assigned to MB10. An error does not always
  // clear the text: the row with 120 still has its normalised form.
  const struct {
    const char* text;
    int32_t code;
    const char* normalised;  // null: not compared
  } cases[] = {
      // Two "+" rows take a WORD left and a WORD right operand: the
      // mnemonic is shown.
      {"MW10 = MW12 + MW14", 0, "MW10 := MW12 +I MW14"},
      // A mnemonic selects its first row, the search runs over every "+".
      {"MD10 := MD12 +I MD14", 0, "MD10 := MD12 +D MD14"},
      {"MD10 := MD12 / MD14", 0, "MD10 := MD12 /D MD14"},
      {"MD10 := MD12 % MD14", 0, "MD10 := MD12 MOD MD14"},
      {"MD10 := MD12 mod MD14", 0, "MD10 := MD12 MOD MD14"},
      {"MW10 := MW12 AND MW14", 0, "MW10 := MW12 AND MW14"},
      {"MW10 := MW12 uw MW14", 0, "MW10 := MW12 AND MW14"},
      {"MW10 := MW12 SHL MW14", 0, "MW10 := MW12 SHL MW14"},
      {"MW10 := MW12 ROL MW14", 446, nullptr},
      {"MW10 := MD12 + MD14", 444, nullptr},
      {"MW10 := MW12 +", 424, nullptr},
      // Functions: by name or mnemonic; NEG of a DWORD has two rows.
      {"MD10 := NEG(MD12)", 0, "MD10 := NEGD( MD12 )"},
      {"MD10 := negr(MD12)", 0, "MD10 := NEGR( MD12 )"},
      {"MW10 := NEG(MW12)", 0, "MW10 := NEG( MW12 )"},
      {"MW10 := SWAP(MW12)", 0, "MW10 := SWAP( MW12 )"},
      {"MW10 := TAW(MW12)", 0, "MW10 := SWAP( MW12 )"},
      {"MW10 := SQRT(MW12)", 445, nullptr},
      {"MB10 := NOT(MB12)", 444, nullptr},
      {"MW10 := FOO(MW12)", 441, nullptr},
      {"MW10 := NEG(MW12) MW14", 423, nullptr},
      {"MW10 := NEG(MW12) + MW14", 120, "MW10 := NEG( MW12 ) + MW14"},
      // Simple assignments.
      {"MD10 := MD12", 0, "MD10 := MD12"},
      {"MD10 := MB12", 0, "MD10 := MB12"},
      {"MW10 := T5", 0, "MW10 := T5"},
      {"MB10 := MW12", 444, nullptr},
      {"M1.0 := M2.0", 7642, nullptr},
      {"MW10 := MW12 z", 423, nullptr},
      {"MW10 := MW12 + MW14 MW16", 423, ""},
      // Missing, unknown and read-only parts.
      {" := MW12", 424, nullptr},
      {"MW10 := ", 424, nullptr},
      {"MW10 := NoSuchSymbol", 420, nullptr},
      {"NoSuchSymbol := MW10", 420, nullptr},
      {"T5 := MW10", 440, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Full f = CheckN(c.text);
    // The outcome of the assignment is expected in op1_code alone; the line's own code and the
    // qualifier's code stay 0 because the qualifier is a valid N.
    EXPECT_EQ(c.code, f.op1_code);
    EXPECT_EQ(0, f.code) << "the codes go with the operand";
    EXPECT_EQ(0, f.op_code);
    // Null skips the comparison, while an empty string is compared: the row ending in "MW14 MW16"
    // demands that the text comes back empty.
    if (c.normalised) {
      EXPECT_EQ(c.normalised, f.op1);
    }
  }
}

// The statement code depends on operator and operand types together: "+" gives 0xD2 for two words
// and 0xD6 for two double words. Exactly one of simple, function and op is true in each row. When
// no row fits, as for ROL with code 446, the statement code is 0.
TEST_F(AssignTest, StatementCodesForTheGenerator) {
  const struct {
    const char* text;
    int32_t code;
    uint8_t statement;
    bool simple, function, op;
  } cases[] = {
      {"MW10 = MW12 + MW14", 0, 0xD2, false, false, true},
      {"MD10 := MD12 +I MD14", 0, 0xD6, false, false, true},
      {"MD10 := MD12 * MD14", 0, 0xD8, false, false, true},
      {"MD10 := NEG(MD12)", 0, 0xB3, false, true, false},
      {"MD10 := NEGR(MD12)", 0, 0xB4, false, true, false},
      {"MW10 := MW12 SSR MW14", 0, 0x8B, false, false, true},
      {"MD10 := MD12", 0, 16, true, false, false},
      {"MW10 := Z3", 0, 42, true, false, false},
      // A found row gives its code even when the destination refuses the
      // result.
      {"MW10 := MD12 + MD14", 444, 0xD6, false, false, true},
      {"MB10 := MW12", 444, 0, true, false, false},
      {"MW10 := MW12 ROL MW14", 446, 0, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t code = -1;
    const tk::comp::ActState s = Analyse(c.text, &code);
    EXPECT_EQ(c.code, code);
    // The same code must be in the state and in the output argument, so a reader of the state
    // alone sees the error too.
    EXPECT_EQ(c.code, s.assign_code);
    EXPECT_EQ(c.statement, s.statement_code);
    EXPECT_TRUE(s.assignment);
    EXPECT_EQ(c.simple, s.simple);
    EXPECT_EQ(c.function, s.function_form);
    EXPECT_EQ(c.op, s.operator_form);
  }
  // The operands are kept apart in the state, so they can be read without splitting the text
  // again.
  int32_t code = 0;
  const tk::comp::ActState s = Analyse("MW10 := MW12 + MW14", &code);
  EXPECT_EQ("MW10", s.destination.CodeText());
  EXPECT_EQ("MW14", s.second.CodeText());
}

// The two line checks report differently. gc_act_line_full gives a bad qualifier its own op_code
// and leaves code at 0. gc_act_line has one result, so there the assignment's code wins, then 410
// for an unknown qualifier, then 413 for a valid one that is not N.
TEST_F(AssignTest, TheLineAsksForAnNAction) {
  // An assignment line: the operator's code, else 413 unless the
  // qualifier is N.
  EXPECT_EQ(413, CheckN("MW10 := MW12", "S").code);
  // S1 may stand before the N: the line still counts as an N action.
  EXPECT_EQ(0, CheckN("MW10 := MW12", "S1 N").code);
  const Full refused = CheckN("MW10 := MW12", "X");
  EXPECT_EQ(0, refused.code);
  EXPECT_EQ(410, refused.op_code);

  // The calls below share these buffers, so each text check must directly follow the call it
  // belongs to.
  char op[22], a1[256], s1[256], a2[256], s2[256];
  EXPECT_EQ(413, gc_act_line(h_, "R", "MW10 := MW12", "", op, a1, s1, a2, s2));
  EXPECT_STREQ("MW10 := MW12", a1) << "the assignment's texts are given at once";
  EXPECT_STREQ("", op);
  EXPECT_EQ(410, gc_act_line(h_, "X", "MW10 := MW12", "", op, a1, s1, a2, s2));
  EXPECT_EQ(444, gc_act_line(h_, "X", "MB10 := MW12", "", op, a1, s1, a2, s2))
      << "the assignment's code first";
  // The qualifier is read without regard to case and handed back in capitals.
  EXPECT_EQ(0, gc_act_line(h_, "n", "MW10 := MW12 + MW14", "", op, a1, s1, a2, s2));
  EXPECT_STREQ("N", op);
  EXPECT_STREQ("MW10 := MW12 +I MW14", a1);
}

// Both output texts are the same for an assignment. A type error such as 444 still gives the
// normalised text, while 423 for leftover text empties both. The second row shows that outer
// blanks and the #" "# wrapping are removed before the analysis.
TEST_F(AssignTest, FirstOperandCheckAnswersForTheAssignment) {
  const struct {
    const char* text;
    int32_t code;
    const char* normalised;
  } cases[] = {
      {"MW10 = MW12 + MW14", 0, "MW10 := MW12 +I MW14"},
      {" #\"MW10 := NEG(MW12)\"# ", 0, "MW10 := NEG( MW12 )"},
      {"MB10 := MW12", 444, "MB10 := MW12"},
      {"MW10 := MW12 + MW14 MW16", 423, ""},
  };
  for (const auto& c : cases) {
    // Prefilled with "x", so the row that expects empty texts passes just when the library really
    // wrote them.
    char text[256] = "x", alternative[256] = "x";
    EXPECT_EQ(c.code, gc_act_operand1(h_, c.text, text, alternative)) << c.text;
    EXPECT_STREQ(c.normalised, text) << c.text;
    EXPECT_STREQ(c.normalised, alternative) << c.text;
  }
}

// The mnemonic set belongs to the instance: CAW is known to the one opened here and TAW is not,
// while h_ refuses CAW. The normalised text is the same for both sets, so CAW here and TAW on h_
// both become SWAP.
TEST_F(AssignTest, InternationalMnemonicsNameTheirOwnFunctionsAndOperators) {
  // Opened by hand because mnemonic_set must be in the record before gc_com_open reads it. The
  // handle then goes into handles_ with the fixture's others.
  gc_open_record r = Record(NewBlock(next_block_++));
  r.mnemonic_set = 'I';
  gc_open_result result{};
  ASSERT_EQ(0, gc_com_open(&r, &result));
  handles_.push_back(result.handle);
  EXPECT_EQ(0, CheckN("MW10 := CAW(MW12)", "N", result.handle).op1_code);
  EXPECT_EQ("MW10 := SWAP( MW12 )", CheckN("MW10 := CAW(MW12)", "N", result.handle).op1);
  EXPECT_EQ(441, CheckN("MW10 := TAW(MW12)", "N", result.handle).op1_code);
  EXPECT_EQ(441, CheckN("MW10 := CAW(MW12)").op1_code) << "German set";
  // An unknown word is no operator: it stands where the second operand
  // would, which a simple assignment refuses.
  EXPECT_EQ(423, CheckN("MW10 := MW12 UW MW14", "N", result.handle).op1_code);
  // "aw" is to this set what "uw" is to h_: either one comes out as AND, and lower case is
  // accepted.
  EXPECT_EQ("MW10 := MW12 AND MW14", CheckN("MW10 := MW12 aw MW14", "N", result.handle).op1);
}

}  // namespace assign_test
