// Conditions as the compiler library reads them: the statement lists of
// the criteria form and the low-memory form, from the expression texts that
// conditions in LAD and in FBD write.
#include "front/cond_statements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/compile_session.h"
#include "front/compiler_settings.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/permanent_kop.h"
#include "online/kop_statements.h"
#include "platform/com/com_ptr.h"
#include "tests/model/kop_support.h"

namespace cond_statements_test {

using R = std::vector<CStatementText>;

// Turns the records of a result into pairs of operation and operand, so that whole lists can be
// compared with the tables in one step.
R Records(const CCondStatementsResult& result) { return StatementTexts(result.list.get()); }

// The defaults give the criteria form with the letter U and no coil, which is what a step or
// transition condition uses. The coil arguments are for permanent conditions, whose list ends in
// an assignment.
CCondStatementsResult Convert(const std::string& expression, bool lowMemory = false, char andLetter = 'U',
                              std::string coilKind = {}, std::string coilOperand = {}) {
  CCondStatementsInput input;
  input.expression = expression;
  input.andLetter = andLetter;
  input.lowMemory = lowMemory;
  input.coilKind = std::move(coilKind);
  input.coilOperand = std::move(coilOperand);
  return ConditionStatements(input);
}

struct Case {
  const char* expression;
  // Works in two halves around NOP 1. The first stores each contact or comparison result in its
  // own CRIT bit as it is read; the second does the logic on those bits. Negation belongs to the
  // second half only: NOT E1.0 gives U E1.0, = CRIT[0], NOP 1, UN CRIT[0], so the bit shows the
  // state of the operand itself and not the negated one.
  R criteria;   // the criteria form
  // The logic applied directly to the operands, without CRIT bits, so negation sits on the
  // operand: UN E1.0.
  R lowMemory;  // the low-memory form
};

// One table for two tests: the direct conversion of the expression, and the conversion of the text
// that a LAD or FBD condition writes for the same expression.
const std::vector<Case>& Cases() {
  // The vector is allocated once on first use and kept until the program ends, so no destructor
  // runs at exit while something could still refer to it.
  static const std::vector<Case>& cases = *new std::vector<Case>{
      {"E1.0", {{"U", "E1.0"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}}, {{"U", "E1.0"}}},
      {"NOT E1.0", {{"U", "E1.0"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"UN", "CRIT[0]"}}, {{"UN", "E1.0"}}},
      {"E1.0 AND NOT E1.1 AND M2.0",
       {{"U", "E1.0"},
        {"=", "CRIT[0]"},
        {"U", "E1.1"},
        {"=", "CRIT[1]"},
        {"U", "M2.0"},
        {"=", "CRIT[2]"},
        {"NOP", "1"},
        {"U", "CRIT[0]"},
        {"UN", "CRIT[1]"},
        {"U", "CRIT[2]"}},
       {{"U", "E1.0"}, {"UN", "E1.1"}, {"U", "M2.0"}}},
      {"E1.0 OR NOT E1.1",
       {{"U", "E1.0"},
        {"=", "CRIT[0]"},
        {"U", "E1.1"},
        {"=", "CRIT[1]"},
        {"NOP", "1"},
        {"O", "CRIT[0]"},
        {"ON", "CRIT[1]"}},
       {{"O", "E1.0"}, {"ON", "E1.1"}}},
      // A parallel branch inside a series is bracketed.
      {"E1.0 AND (E1.1 OR E1.2)",
       {{"U", "E1.0"},
        {"=", "CRIT[0]"},
        {"U", "E1.1"},
        {"=", "CRIT[1]"},
        {"U", "E1.2"},
        {"=", "CRIT[2]"},
        {"NOP", "1"},
        {"U", "CRIT[0]"},
        {"U(", ""},
        {"O", "CRIT[1]"},
        {"O", "CRIT[2]"},
        {")", ""}},
       {{"U", "E1.0"}, {"U(", ""}, {"O", "E1.1"}, {"O", "E1.2"}, {")", ""}}},
      // Series branches of a parallel group follow an "O" without operand.
      {"E1.0 AND E1.1 OR E1.2 AND E1.3",
       {{"U", "E1.0"},
        {"=", "CRIT[0]"},
        {"U", "E1.1"},
        {"=", "CRIT[1]"},
        {"U", "E1.2"},
        {"=", "CRIT[2]"},
        {"U", "E1.3"},
        {"=", "CRIT[3]"},
        {"NOP", "1"},
        {"U", "CRIT[0]"},
        {"U", "CRIT[1]"},
        {"O", ""},
        {"U", "CRIT[2]"},
        {"U", "CRIT[3]"}},
       {{"U", "E1.0"}, {"U", "E1.1"}, {"O", ""}, {"U", "E1.2"}, {"U", "E1.3"}}},
      {"MW10 ==I MW12",
       {{"L", "MW10"}, {"L", "MW12"}, {"==I", ""}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}},
       {{"L", "MW10"}, {"L", "MW12"}, {"==I", ""}}},
      // A comparison in a parallel group: a criteria bit like a contact;
      // in the low-memory form after an "O" without operand.
      {"E1.0 OR MD4 >=D MD8",
       {{"U", "E1.0"},
        {"=", "CRIT[0]"},
        {"L", "MD4"},
        {"L", "MD8"},
        {">=D", ""},
        {"=", "CRIT[1]"},
        {"NOP", "1"},
        {"O", "CRIT[0]"},
        {"O", "CRIT[1]"}},
       {{"O", "E1.0"}, {"O", ""}, {"L", "MD4"}, {"L", "MD8"}, {">=D", ""}}},
      {"COMPARE(<>R, MD4, MD8) AND E2.0",
       {{"L", "MD4"},
        {"L", "MD8"},
        {"<>R", ""},
        {"=", "CRIT[0]"},
        {"U", "E2.0"},
        {"=", "CRIT[1]"},
        {"NOP", "1"},
        {"U", "CRIT[0]"},
        {"U", "CRIT[1]"}},
       {{"L", "MD4"}, {"L", "MD8"}, {"<>R", ""}, {"U", "E2.0"}}},
      // Identifiers of the compiler form belong to the elements, not to the statements.
      {"E1.0 @3 AND MW2 <I @7 MW4",
       {{"U", "E1.0"},
        {"=", "CRIT[0]"},
        {"L", "MW2"},
        {"L", "MW4"},
        {"<I", ""},
        {"=", "CRIT[1]"},
        {"NOP", "1"},
        {"U", "CRIT[0]"},
        {"U", "CRIT[1]"}},
       {{"U", "E1.0"}, {"L", "MW2"}, {"L", "MW4"}, {"<I", ""}}},
      // The placeholder of an open branch is an operand like any other.
      {"E1.0 AND #1#",
       {{"U", "E1.0"},
        {"=", "CRIT[0]"},
        {"U", "#1#"},
        {"=", "CRIT[1]"},
        {"NOP", "1"},
        {"U", "CRIT[0]"},
        {"U", "CRIT[1]"}},
       {{"U", "E1.0"}, {"U", "#1#"}}},
  };
  return cases;
}

TEST(CondStatements, EveryCaseInBothForms) {
  for (const Case& c : Cases()) {
    // The expression is in the message of every check, since one loop covers the whole table and a
    // bare list difference would not tell which row failed.
    const CCondStatementsResult criteria = Convert(c.expression);
    EXPECT_EQ(criteria.error, 0) << c.expression;
    EXPECT_EQ(Records(criteria), c.criteria) << c.expression;
    const CCondStatementsResult low = Convert(c.expression, true);
    EXPECT_EQ(low.error, 0) << c.expression;
    EXPECT_EQ(Records(low), c.lowMemory) << c.expression;
  }
}

// The letter changes the AND operations in all their forms, A, AN and A(, while O, =, NOP and the
// closing bracket stay as they are.
TEST(CondStatements, InternationalMnemonicsUseA) {
  EXPECT_EQ(Records(Convert("E1.0 AND NOT E1.1 AND (E1.2 OR E1.3)", false, 'A')), (R{{"A", "E1.0"},
                                                                                     {"=", "CRIT[0]"},
                                                                                     {"A", "E1.1"},
                                                                                     {"=", "CRIT[1]"},
                                                                                     {"A", "E1.2"},
                                                                                     {"=", "CRIT[2]"},
                                                                                     {"A", "E1.3"},
                                                                                     {"=", "CRIT[3]"},
                                                                                     {"NOP", "1"},
                                                                                     {"A", "CRIT[0]"},
                                                                                     {"AN", "CRIT[1]"},
                                                                                     {"A(", ""},
                                                                                     {"O", "CRIT[2]"},
                                                                                     {"O", "CRIT[3]"},
                                                                                     {")", ""}}));
}

// With a coil, the criteria form stores the result of the whole logic in one more bit before the
// coil. Two contacts use CRIT[0] and CRIT[1], so the result goes to CRIT[2] and S M5.0 follows.
TEST(CondStatements, PermanentConditionEndsWithItsCoil) {
  // Criteria form: the end element's bit, then the coil.
  EXPECT_EQ(Records(Convert("E1.0 AND E1.1", false, 'U', "S", "M5.0")), (R{{"U", "E1.0"},
                                                                           {"=", "CRIT[0]"},
                                                                           {"U", "E1.1"},
                                                                           {"=", "CRIT[1]"},
                                                                           {"NOP", "1"},
                                                                           {"U", "CRIT[0]"},
                                                                           {"U", "CRIT[1]"},
                                                                           {"=", "CRIT[2]"},
                                                                           {"S", "M5.0"}}));
  // The low-memory form has no bit for the result: the coil comes straight after the last contact.
  EXPECT_EQ(Records(Convert("E1.0 AND E1.1", true, 'U', "=", "A4.0")),
            (R{{"U", "E1.0"}, {"U", "E1.1"}, {"=", "A4.0"}}));
}

TEST(CondStatements, CriteriaIndexesFollowTheLogicOrder) {
  // The pairs hold the element id and the criteria index. The ids 3, 5 and 9 come from the text,
  // while the indexes 0, 1 and 2 count the contacts and comparisons from left to right, through
  // the brackets.
  const CCondStatementsResult result = Convert("E1.0 @3 AND (E1.1 @5 OR MW2 >I @9 MW4)");
  EXPECT_EQ(result.criteria, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}, {5, 1}, {9, 2}}));
  // The low-memory list uses no CRIT bits, yet the result carries the same pairs, so callers can
  // number the elements in either form.
  EXPECT_EQ(Convert("E1.0 @3 AND (E1.1 @5 OR MW2 >I @9 MW4)", true).criteria, result.criteria);
}

// An operand left empty still has to give a complete statement. The left side of a comparison is
// written as NO_OPD1 and a contact as NO_OPND, and the rest of the list is built as usual.
TEST(CondStatements, EmptyOperandsGetTheirPlaceholders) {
  EXPECT_EQ(
      Records(Convert("COMPARE(==I, #\"\"#, MW4)")),
      (R{{"L", "NO_OPD1"}, {"L", "MW4"}, {"==I", ""}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}}));
  EXPECT_EQ(Records(Convert("#\"\"# AND E1.0", true)), (R{{"U", "NO_OPND"}, {"U", "E1.0"}}));
}

TEST(CondStatements, ElementsThatCannotBeConvertedGiveErrorElevenWithTheirCode) {
  const struct {
    const char* expression;
    // Expected in shownNumber next to error 11; it names the kind of element that stopped the
    // conversion. Text that does not parse, such as a bracket left open or the comparator ==Q,
    // gives kCondElemUnknown.
    int32_t code;
  } cases[] = {
      {"E1.0 XOR E1.1", kCondElemXor},
      {"NOT (E1.0 OR E1.1)", kCondElemNot},
      {"E1.0 AND MIDLINE(P, M3.0)", kCondElemMidline},
      {"EDGE(POS, E1.0, M3.0)", kCondElemEdge},
      {"FUNCTION(AND, IN := E1.0, IN2 := E1.1)", kCondElemBox},
      {"E1.0 AND AND", kCondElemUnknown},
      {"(E1.0", kCondElemUnknown},
      {"MW2 ==Q MW4", kCondElemUnknown},
  };
  for (const auto& c : cases) {
    // Both forms refuse the same elements with the same code, and neither returns the statements
    // made before the refusal. A negation is accepted on a single contact only: NOT (E1.0 OR E1.1)
    // is not spread over the members here, as it is for the trees of a network.
    for (bool low : {false, true}) {
      const CCondStatementsResult r = Convert(c.expression, low);
      EXPECT_EQ(r.error, 11) << c.expression;
      EXPECT_EQ(r.shownNumber, c.code) << c.expression;
      EXPECT_EQ(r.list, nullptr) << c.expression;
    }
  }
}

// Comparators as users type them, without their type letter, compare as
// the condition network types them: DINT.
TEST(CondStatements, ComparatorsWithoutTypeLetterCompareAsDint) {
  // The comparator as typed and the operation expected in the list, for example ">=" and ">=D".
  const std::pair<const char*, const char*> cases[] = {
      {">", ">D"}, {"<", "<D"}, {"<>", "<>D"}, {"==", "==D"}, {">=", ">=D"}, {"<=", "<=D"},
  };
  for (const auto& [typed, compared] : cases) {
    // The std::string on the right makes this a comparison of the characters and not of two
    // pointers.
    EXPECT_EQ(CondComparatorText(CondComparatorCode(typed)), std::string(compared)) << typed;
    const std::string expression = std::string("E1.0 AND MW10 ") + typed + " MW12";
    const CCondStatementsResult criteria = Convert(expression);
    EXPECT_EQ(criteria.error, 0) << expression;
    EXPECT_EQ(Records(criteria), (R{{"U", "E1.0"},
                                    {"=", "CRIT[0]"},
                                    {"L", "MW10"},
                                    {"L", "MW12"},
                                    {compared, ""},
                                    {"=", "CRIT[1]"},
                                    {"NOP", "1"},
                                    {"U", "CRIT[0]"},
                                    {"U", "CRIT[1]"}}))
        << expression;
    // A comparison that is not the first member still follows the contact directly in the
    // low-memory form of a series: two loads and the compare come after U E1.0, without brackets.
    EXPECT_EQ(Records(Convert(expression, true)),
              (R{{"U", "E1.0"}, {"L", "MW10"}, {"L", "MW12"}, {compared, ""}}))
        << expression;
  }
  // The type letters keep their own type; what is no comparator has no code.
  EXPECT_EQ(CondComparatorText(CondComparatorCode(">=I")), std::string(">=I"));
  EXPECT_EQ(CondComparatorText(CondComparatorCode("<R")), std::string("<R"));
  // Code 0 means the text is no comparator; a type letter alone, such as "I", is not enough.
  for (const char* none : {"", "AND", "I"}) EXPECT_EQ(CondComparatorCode(none), 0) << none;
}

// The size is two for an empty or blank text and grows by one with each contact or comparison.
// Brackets add nothing: E1.0 AND (E1.1 OR MW2 ==I MW4) has three elements and gives 5.
TEST(CondStatements, StepAndTransitionConditionsNeedMoreThanTwoElements) {
  EXPECT_EQ(CondNetworkSize(""), 2);
  EXPECT_EQ(CondNetworkSize("   "), 2);
  EXPECT_EQ(CondNetworkSize("E1.0"), 3);
  EXPECT_EQ(CondNetworkSize("E1.0 AND (E1.1 OR MW2 ==I MW4)"), 5);
  // A blank condition gives no list and also no error, so a null list alone does not mean failure;
  // callers have to look at `error` to tell the two apart.
  const CCondStatementsResult none = StepOrTransitionStatements(" ", 'U', false);
  EXPECT_EQ(none.list, nullptr);
  EXPECT_EQ(none.error, 0);
  EXPECT_EQ(Records(StepOrTransitionStatements("E1.0", 'U', false)),
            (R{{"U", "E1.0"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}}));
}

TEST(CondStatements, DeepNestingIsRefusedNotRecursedInto) {
  // The brackets are balanced and the contact inside is valid, so the nesting depth is the only
  // reason left for the refusal. A parser that made a nested call for each of the 5000 brackets
  // could run out of stack.
  const std::string deep = std::string(5000, '(') + "E1.0" + std::string(5000, ')');
  const CCondStatementsResult r = Convert(deep);
  EXPECT_EQ(r.error, 11);
  EXPECT_EQ(r.list, nullptr);
}

// The records have fields of fixed size. Longer text is cut and still ends in a terminator: 14
// characters remain of the operation and 255 of the 300 in the operand.
TEST(CondStatements, RecordsAreCutToTheirFieldsInTheCodePage) {
  const std::string longOperand(300, 'X');
  const CStatementList list =
      MakeStatementList({{"OPERATION-TOO-LONG", longOperand}, {"U", "\"Füllstand\""}});
  // Has to stop the test on failure, since the lines below index into the list.
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::string(list.get()[0].operation), "OPERATION-TOO-");
  EXPECT_EQ(std::string(list.get()[0].operand).size(), 255u);
  // The two UTF-8 bytes of ü become the single byte FC. The hex escape ends there by itself,
  // because the l that follows is not a hex digit.
  EXPECT_EQ(std::string(list.get()[1].operand), "\"F\xFCllstand\"");
  // StatementTexts converts back from the code page, so tests can compare with ordinary UTF-8
  // literals.
  EXPECT_EQ(StatementTexts(list.get())[1].operand, "\"Füllstand\"");
  // A record with an empty operation closes the list. StatementTexts gets only the pointer and no
  // length, so this record is what tells it where to stop.
  EXPECT_EQ(list.get()[2].operation[0], '\0');
}

// The same networks drawn in LAD and in FBD: their compiler-form texts
// give the lists of the table.
class CondStatementsOfConditionsTest : public KopDocTest {
 protected:
  // The list of a permanent condition of this text at step-state level
  // `ssb`; a failed conversion marks `failed`.
  R Permanent(const std::string& text, int32_t ssb) {
    // A permanent condition carries its target and coil in its own text, as in "M1.0 (S) := E1.0",
    // so no coil is passed separately here.
    CPermanentKop kop(doc.GetBlock());
    EXPECT_TRUE(kop.SetConditionText(text)) << text;
    CCompilerSettings settings;
    settings.ssbLevel = ssb;
    CCompileRecords records;
    // `records` holds only a pointer to the settings, so the settings have to live until the
    // conversion is done.
    records.settings = &settings;
    const R list = StatementTexts(CKopStatements().PermConditionStatements(records, kop));
    // The helper returns a list and cannot stop the test itself, so it leaves the failure in
    // `failed`, which the tests check after their loops.
    if (records.status != 0) failed = true;
    return list;
  }
  // Set by Permanent and not cleared again within a test, so one check after a loop covers every
  // row. Each test starts with false because gtest makes a new fixture object for it.
  bool failed = false;

  R Of(CKop& kop, LONG language, const std::string& expression, bool lowMemory) {
    // The language is set before the text, so that the text is taken in by a condition already in
    // LAD or FBD.
    EXPECT_EQ(kop.ConditionObject()->put_Language(language), S_OK);
    EXPECT_TRUE(kop.SetConditionText("CONDITION := " + expression)) << expression;
    LONG now = 0;
    // Read back after the text was set: if the condition had changed its language to fit the
    // expression, the test would pass without having tried the language it names.
    kop.ConditionObject()->get_Language(&now);
    EXPECT_EQ(now, language) << expression;
    std::string body;
    // Takes the text in the form that names the elements by their ids. The check of the criteria
    // pairs below depends on this, as an element without an id would show up with id 0.
    EXPECT_TRUE(kop.GetText(body, TRUE, 0, TRUE));
    const CCondStatementsResult r = StepOrTransitionStatements(body, 'U', lowMemory);
    EXPECT_EQ(r.error, 0) << body;
    for (const auto& [id, index] : r.criteria) EXPECT_NE(id, 0) << body;  // the elements are named
    return StatementTexts(r.list.get());
  }
};

TEST_F(CondStatementsOfConditionsTest, LadAndFbdGiveTheListsOfTheirNetworks) {
  // The same table must hold in both languages: however the condition is drawn, its text has to
  // lead to the same statements.
  for (LONG language : {condserver::condKop, condserver::condFup}) {
    for (const Case& c : Cases()) {
      // Skips the row with the #1# placeholder, which is checked only in the direct conversion.
      if (std::string(c.expression).find('#') != std::string::npos) continue;  // placeholders only in drawing
      CKop kop(&doc);
      EXPECT_EQ(Of(kop, language, c.expression, false), c.criteria) << language << ": " << c.expression;
      EXPECT_EQ(Of(kop, language, c.expression, true), c.lowMemory) << language << ": " << c.expression;
    }
  }
}

// Permanent conditions of the model with their coils, in both forms.
TEST_F(CondStatementsOfConditionsTest, PermanentConditionsEndWithTheirCoil) {
  const struct {
    const char* text;
    // The value selects the form of the list: the rows with 261 and 262 expect the criteria form,
    // those with 265 and 266 the low-memory form. A condition without an expression still drives
    // its coil, by way of U NIL. In the criteria form NIL takes CRIT[0] like a contact, so the
    // result goes to CRIT[1] before = A4.0.
    int32_t ssb;
    R expected;
  } cases[] = {
      {"M1.0 (S) := E1.0 AND E1.1",
       261,
       {{"U", "E1.0"},
        {"=", "CRIT[0]"},
        {"U", "E1.1"},
        {"=", "CRIT[1]"},
        {"NOP", "1"},
        {"U", "CRIT[0]"},
        {"U", "CRIT[1]"},
        {"=", "CRIT[2]"},
        {"S", "M1.0"}}},
      {"M1.0 (R) := E1.0 AND E1.1", 265, {{"U", "E1.0"}, {"U", "E1.1"}, {"R", "M1.0"}}},
      {"A4.0 (=) := ",
       262,
       {{"U", "NIL"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}, {"=", "CRIT[1]"}, {"=", "A4.0"}}},
      {"A4.0 (=) := ", 266, {{"U", "NIL"}, {"=", "A4.0"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Permanent(c.text, c.ssb), c.expected) << c.text;
  // Without this check a row could fail to convert and be noticed only through its list; the flag
  // also covers the status of each build.
  EXPECT_FALSE(failed);
}

// A comparator written without its type letter, in LAD and in FBD.
TEST_F(CondStatementsOfConditionsTest, ComparatorsWithoutTypeLetterConvert) {
  for (LONG language : {condserver::condKop, condserver::condFup}) {
    CKop kop(&doc);
    // The text passes through the condition and back before it is converted, so this also shows
    // that neither language loses the comparator or changes its type: >= comes out as >=D.
    EXPECT_EQ(Of(kop, language, "E1.0 AND MW10 >= MW12", true),
              (R{{"U", "E1.0"}, {"L", "MW10"}, {"L", "MW12"}, {">=D", ""}}))
        << language;
  }
}

// A target hash-quoted as the condition object writes it ends the list
// with the operand between its marks, as a contact's operand.
TEST_F(CondStatementsOfConditionsTest, AHashQuotedTargetIsTheOperandBetweenItsMarks) {
  // The marks #" and "# only enclose the target's name in the text. The coil statement takes what
  // stands between them, so #"M20.0"# ends the list with = M20.0 in both forms and also with an
  // empty expression.
  const struct {
    const char* text;
    int32_t ssb;
    R expected;
  } cases[] = {
      {"#\"M20.0\"# (=) := E1.0 AND E1.1", 265, {{"U", "E1.0"}, {"U", "E1.1"}, {"=", "M20.0"}}},
      {"#\"M20.1\"# (S) := E1.0",
       262,
       {{"U", "E1.0"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}, {"=", "CRIT[1]"}, {"S", "M20.1"}}},
      {"#\"A4.0\"# (=) := ", 266, {{"U", "NIL"}, {"=", "A4.0"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Permanent(c.text, c.ssb), c.expected) << c.text;
  EXPECT_FALSE(failed);
}

TEST_F(CondStatementsOfConditionsTest, AFailedConversionMarksTheBuildAndGivesNoList) {
  CKop kop(&doc);
  ASSERT_EQ(kop.ConditionObject()->put_Language(condserver::condFup), S_OK);
  // The condition itself accepts this text; it is the conversion to statements that refuses the
  // negated group.
  ASSERT_TRUE(kop.SetConditionText("CONDITION := NOT(E1.0 OR E1.1) AND E1.2"));
  CCompilerSettings settings;
  CCompileRecords records;
  records.settings = &settings;
  CKopStatements conversion;
  // The caller gets null instead of part of a list, and the failure stays in records.status, where
  // the build finds it after the call.
  EXPECT_EQ(conversion.ConditionStatements(records, kop), nullptr);
  EXPECT_EQ(records.status, 2);
}

// The conversion for a compile numbers the condition's contacts and
// comparators: each keeps its criteria index, and the online criteria word
// is shown on them by those indexes, bit k on the element of index k. A
// failed conversion leaves no index behind.
TEST_F(CondStatementsOfConditionsTest, TheConversionNumbersTheElementsTheCriteriaWordIsShownOn) {
  for (LONG language : {condserver::condKop, condserver::condFup}) {
    CKop kop(&doc);
    ASSERT_EQ(kop.ConditionObject()->put_Language(language), S_OK);
    // The ids 7, 3, 12 and 5 are out of order on purpose. With rising ids, a mix-up of element id
    // and criteria index, or indexes given out in the order of the ids, could go unnoticed.
    ASSERT_TRUE(kop.SetConditionText("CONDITION := E1.0 @7 AND (E1.1 @3 OR MW2 >I @12 MW4) AND NOT E1.2 @5"));
    std::string body;
    ASSERT_TRUE(kop.GetText(body, TRUE, 0, TRUE));
    // Converting the text alone gives the expected pairs and leaves the condition untouched, which
    // is why each index is still -1 in the loop below.
    const CCondStatementsResult expected = StepOrTransitionStatements(body, 'U', false);
    // Element numbers out of the order of the criteria bits.
    ASSERT_EQ(expected.criteria, (std::vector<std::pair<int32_t, int32_t>>{{7, 0}, {3, 1}, {12, 2}, {5, 3}}))
        << body;
    for (const auto& [element, index] : expected.criteria) EXPECT_EQ(kop.GetCriteriaIndex(element), -1);
    CCompilerSettings settings;
    CCompileRecords records;
    records.settings = &settings;
    // This conversion works on the condition object, so besides returning a list it stores the
    // index on each contact and comparator.
    ASSERT_NE(CKopStatements().ConditionStatements(records, kop), nullptr);
    for (const auto& [element, index] : expected.criteria)
      EXPECT_EQ(kop.GetCriteriaIndex(element), index) << language << ": element " << element;
    // Online: bits 0 and 2 set, 1 and 3 clear.
    kop.SetOnlineState(1);
    // 0x5 is 0101 in binary. Bit 0 belongs to element 7 and bit 2 to element 12, which become
    // active; elements 3 and 5 with bits 1 and 3 become inactive.
    kop.ShowStatusValues(0x5);
    for (const auto& [element, index] : expected.criteria) {
      // Declared inside the loop, so the reference to each element is released before the next one
      // is fetched.
      tk::com::ComPtr<pel2::ICondElement> e;
      ASSERT_EQ(kop.ConditionObject()->GetElementByID(element, &e), S_OK) << element;
      LONG state = 0;
      e->get_OnlineStateSelf(&state);
      // Among the indexes 0 to 3 the set bits are just the even ones, so the parity of the index
      // gives the expected state. A word with other bits needs another test here.
      EXPECT_EQ(state, (index % 2) == 0 ? pel2::zemStateActive : pel2::zemStateInactive)
          << language << ": element " << element << " of criteria index " << index;
    }
    // A text the conversion refuses (a negated group) takes the indexes.
    ASSERT_TRUE(kop.SetConditionText("CONDITION := NOT(E1.0 OR E1.1) AND E1.2"));
    // New records, so that the status of the successful conversion above is not mixed with that of
    // the failing one.
    CCompileRecords failing;
    failing.settings = &settings;
    EXPECT_EQ(CKopStatements().ConditionStatements(failing, kop), nullptr);
    // The ids are those of the earlier text. They have to give -1 again, otherwise a later
    // criteria word would be shown by indexes of a list that no longer exists.
    for (const auto& [element, index] : expected.criteria) EXPECT_EQ(kop.GetCriteriaIndex(element), -1);
  }
}

}  // namespace cond_statements_test
