// Conditions of transitions, supervisions and interlocks rebuilt from their
// networks in the criteria form and the reduced form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/recompile_conditions.h"
#include "online/recompile_phases.h"
#include "tests/online/recompile_code_support.h"

namespace recompile_conditions_test {

using recompile_code_support::RecoCodeTest;
using Lines = std::vector<std::string>;

// Each test passes its networks through Rebuild and then compares condition texts, object ids and
// messages.
class RecompileConditionsTest : public RecoCodeTest {
 protected:
  // Steps 12 and 7, transitions 3 and 4, one supervision and one interlock
  // network: elements 3, 4 the transitions, 5 the supervision, 6 the
  // interlock.
  void Rebuild(const Lines& t1, const Lines& t2, const Lines& supervision, const Lines& interlock,
               bool reduced = false) {
    // Messages of the previous case would otherwise show up in this one. SetNodes then supplies
    // new nodes, so no condition carries over from an earlier case either.
    FreeRecompileMessages();
    SetNodes({12, 7}, {3, 4}, 1, 1);
    // Selects the form in which the networks are read: false for the criteria form, true for the
    // reduced form.
    Reco().m_reducedRecords = reduced;
    // The position in this list is the element number, so it must agree with the counts given to
    // SetNodes. The last two networks are elements 8 and 9, which StepElement(1) and
    // StepElement(2) also give.
    SetNetworks({{"BEA"}, {"CLR"}, t1, t2, supervision, interlock, {"CLR"}, {"SPA SRET"}, {"SPA SRET"}});
    RebuildConditions(Run());
  }
};

// The expected expression is compared after AsWritten has brought it into the condition object's
// own notation.
struct Case {
  const char* what;
  Lines network;  // of transition 1
  const char* expression;
};

// In this form each criterion is first stored in a CRIT bit; after NOP 1 the logic names only
// those bits. With E 1.0 in bit 0 and E 1.1 in bit 1, "U #CRIT[0]" and "UN #CRIT[1]" read back as
// E1.0 AND NOT E1.1.
TEST_F(RecompileConditionsTest, TheCriteriaFormGivesTheConditionItWasMadeFrom) {
  // The last case shows the index translation: TqS[2] is the record of the second step, whose
  // number is 7, so the expression says S007.X.
  const std::vector<Case> cases = {
      {"one contact", {"T1: NOP 0", "U E 1.0", "= #CRIT[0]", "NOP 1", "U #CRIT[0]", "SPA TRET"}, "E1.0"},
      {"without the label of older blocks", {"U E 1.0", "= #CRIT[0]", "NOP 1", "U #CRIT[0]", "BEA"}, "E1.0"},
      {"a negated contact in a series",
       {"U E 1.0", "= #CRIT[0]", "U E 1.1", "= #CRIT[1]", "U M 2.0", "= #CRIT[2]", "NOP 1", "U #CRIT[0]",
        "UN #CRIT[1]", "U #CRIT[2]", "SPA TRET"},
       "E1.0 AND NOT E1.1 AND M2.0"},
      {"a parallel group",
       {"U E 1.0", "= #CRIT[0]", "U E 1.1", "= #CRIT[1]", "NOP 1", "O #CRIT[0]", "ON #CRIT[1]", "SPA TRET"},
       "E1.0 OR NOT E1.1"},
      {"a bracketed group in a series",
       {"U E 1.0", "= #CRIT[0]", "U E 1.1", "= #CRIT[1]", "U E 1.2", "= #CRIT[2]", "NOP 1", "U #CRIT[0]", "U(",
        "O #CRIT[1]", "O #CRIT[2]", ")", "SPA TRET"},
       "E1.0 AND (E1.1 OR E1.2)"},
      {"series in a parallel group",
       {"U E 1.0", "= #CRIT[0]", "U E 1.1", "= #CRIT[1]", "U E 1.2", "= #CRIT[2]", "U E 1.3", "= #CRIT[3]",
        "NOP 1", "U #CRIT[0]", "U #CRIT[1]", "O", "U #CRIT[2]", "U #CRIT[3]", "SPA TRET"},
       "E1.0 AND E1.1 OR E1.2 AND E1.3"},
      {"a comparison", {"L MW 10", "L MW 12", "==I", "= #CRIT[0]", "NOP 1", "U #CRIT[0]", "SPA TRET"},
       "MW10 ==I MW12"},
      {"a comparison of a counter in a parallel group",
       {"U E 1.0", "= #CRIT[0]", "LC Z 1", "L MD 8", ">=D", "= #CRIT[1]", "NOP 1", "O #CRIT[0]", "O #CRIT[1]",
        "SPA TRET"},
       "E1.0 OR Z1 >=D MD8"},
      {"an operand of a step record", {"U #TqS[2].X", "= #CRIT[0]", "NOP 1", "U #CRIT[0]", "SPA TRET"}, "S007.X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second transition is only SET, which stands for no condition and must leave its
    // condition empty without a message.
    Rebuild(c.network, {"SET", "SPA TRET"}, {"L MW 10", "L 5", ">I", "SPA VRET", "L 1"},
            {"U M 2.0", "UN M 2.1", "SPA LRET", "L 2"}, false);
    EXPECT_EQ(AsWritten(c.expression), Body(TransitionAt(1)->GetCondition()));
    // Guards the comparison above, which two empty texts would also satisfy.
    EXPECT_NE("", Body(TransitionAt(1)->GetCondition()));
    EXPECT_TRUE(TransitionAt(2)->GetCondition()->IsEmpty());
    // The step conditions of this case are in the reduced form: each gives
    // its message.
    EXPECT_EQ((Lines{"1041/4/12/1", "1041/3/7/1"}), Messages());
    // The condition is registered under the element number of its network, and transition 1 is
    // element 3.
    EXPECT_EQ(TransitionAt(1)->GetCondition(), doc.GetBlock()->GetObjectForId(3));
  }
}

// Here the operands stand directly in the logic, with no CRIT bits and no NOP 1 between two parts.
// A lone "O" opens the next alternative, so the comparison after it becomes the right side of OR.
TEST_F(RecompileConditionsTest, TheReducedFormGivesTheConditionItWasMadeFrom) {
  const std::vector<Case> cases = {
      {"contacts", {"U E 1.0", "UN E 1.1", "SPA TRET"}, "E1.0 AND NOT E1.1"},
      {"a parallel group", {"O E 1.0", "ON E 1.1", "SPA TRET"}, "E1.0 OR NOT E1.1"},
      {"a bracketed group", {"U E 1.0", "U(", "O E 1.1", "O E 1.2", ")", "SPA TRET"}, "E1.0 AND (E1.1 OR E1.2)"},
      {"a comparison after a contact", {"O E 1.0", "O", "L MD 4", "L MD 8", ">=D", "SPA TRET"},
       "E1.0 OR MD4 >=D MD8"},
      {"a comparison in a series", {"L MD 4", "L MD 8", "<>R", "U E 2.0", "SPA TRET"}, "MD4 <>R MD8 AND E2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rebuild(c.network, {"SET", "SPA TRET"}, {"V1: NOP 0", "L MW 10", "L 5", ">I", "SPA VRET", "L 1"},
            {"U M 2.0", "UN M 2.1", "SPA LRET", "L 2"}, true);
    EXPECT_EQ(AsWritten(c.expression), Body(TransitionAt(1)->GetCondition()));
    // "L 1" after the jump assigns the supervision to table index 1, and "L 2" does the same for
    // the interlock and index 2. That is why step 2 must still have an empty supervision.
    EXPECT_EQ(AsWritten("MW10 >I 5"), Body(StepAt(1)->GetSupervision()));
    EXPECT_EQ(AsWritten("M2.0 AND NOT M2.1"), Body(StepAt(2)->GetInterlock()));
    EXPECT_TRUE(StepAt(2)->GetSupervision()->IsEmpty());
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(StepAt(1)->GetSupervision(), doc.GetBlock()->GetObjectForId(5));
    EXPECT_EQ(StepAt(2)->GetInterlock(), doc.GetBlock()->GetObjectForId(6));
  }
}

// A network that cannot be read gives its message and leaves the condition
// as it was; the other networks are still rebuilt.
TEST_F(RecompileConditionsTest, AFailingNetworkGivesItsMessageAndKeepsTheCondition) {
  // Builds 33 criteria, i from 0 to 32. The bit index wraps, 32 % 32 = 0, so each statement still
  // names a declared CRIT bit and the case turns on the number of criteria.
  Lines many = {};
  for (int i = 0; i <= 32; ++i) {
    many.push_back("U E " + std::to_string(i) + ".0");
    many.push_back("= #CRIT[" + std::to_string(i % 32) + "]");
  }
  many.insert(many.end(), {"NOP 1", "U #CRIT[0]", "SPA TRET"});
  struct Failing {
    const char* what;
    Lines transition;
    Lines supervision;
    Lines messages;
  };
  // A failing transition is reported by its number, 3, with number kind 1. Where the supervision
  // gives no usable step, there is no step number to report: the message carries the running index
  // 1 with number kind 0.
  const std::vector<Failing> cases = {
      {"33 criteria", many, {"U E 2.0", "= #CRIT[0]", "NOP 1", "U #CRIT[0]", "SPA VRET", "L 1"}, {"1041/2/3/1"}},
      {"no separator", {"U E 1.0", "= #CRIT[0]", "U #CRIT[0]", "SPA TRET"},
       {"U E 2.0", "= #CRIT[0]", "NOP 1", "U #CRIT[0]", "SPA VRET", "L 1"}, {"1041/2/3/1"}},
      {"a criteria bit beyond the criteria", {"U E 1.0", "= #CRIT[0]", "NOP 1", "U #CRIT[1]", "SPA TRET"},
       {"U E 2.0", "= #CRIT[0]", "NOP 1", "U #CRIT[0]", "SPA VRET", "L 1"}, {"1041/2/3/1"}},
      {"an unclosed bracket", {"U E 1.0", "= #CRIT[0]", "NOP 1", "U(", "O #CRIT[0]", "SPA TRET"},
       {"U E 2.0", "= #CRIT[0]", "NOP 1", "U #CRIT[0]", "SPA VRET", "L 1"}, {"1041/2/3/1"}},
      {"a supervision marked with step 0: the running index",
       {"SET", "SPA TRET"}, {"U E 2.0", "= #CRIT[0]", "NOP 1", "U #CRIT[0]", "SPA VRET", "L 0"}, {"1041/4/1/0"}},
      {"a supervision marked with a step beyond the table",
       {"SET", "SPA TRET"}, {"U E 2.0", "= #CRIT[0]", "NOP 1", "U #CRIT[0]", "SPA VRET", "L 9"}, {"1041/4/1/0"}},
      {"a supervision without its marker", {"SET", "SPA TRET"}, {"U E 2.0", "SPA VRET"}, {"1041/4/1/0"}},
  };
  for (const Failing& c : cases) {
    SCOPED_TRACE(c.what);
    // The networks around the failing one are valid, and the checks on transition 2 and the
    // interlock show that the rebuild went on past the failure.
    Rebuild(c.transition, {"U E 3.0", "= #CRIT[0]", "NOP 1", "U #CRIT[0]", "SPA TRET"}, c.supervision,
            {"U E 4.0", "= #CRIT[0]", "NOP 1", "U #CRIT[0]", "SPA LRET", "L 2"});
    EXPECT_EQ(c.messages, Messages());
    // Only the cases whose message names transition 3 require its condition to be empty; for the
    // supervision cases the second half is already true.
    EXPECT_TRUE(TransitionAt(1)->GetCondition()->IsEmpty() || c.messages[0] != "1041/2/3/1");
    EXPECT_EQ(AsWritten("E3.0"), Body(TransitionAt(2)->GetCondition()));
    EXPECT_EQ(AsWritten("E4.0"), Body(StepAt(2)->GetInterlock()));
  }
}

TEST_F(RecompileConditionsTest, ComparisonKindsFollowTheTypeAndTheComparator) {
  struct Kind {
    uint8_t op, comparator;
    int32_t kind;
  };
  // The kinds run in groups of six per type: 103 starts at 96, 104 at 102, and 105 continues the
  // pattern from 108. Within a group the comparators 19, 21, 17, 16, 18, 20 add 0 to 5, so 105
  // with 16 is 108 + 3 = 111. Any other type or comparator in the table gives 0.
  const std::vector<Kind> kinds = {{103, 19, 96},  {103, 21, 97},  {103, 17, 98},  {103, 16, 99}, {103, 18, 100},
                                   {103, 20, 101}, {104, 19, 102}, {104, 20, 107}, {105, 21, 109}, {105, 16, 111},
                                   {105, 22, 0},   {102, 19, 0},   {106, 19, 0}};
  for (const Kind& k : kinds)
    EXPECT_EQ(k.kind, RecoComparisonKind(k.op, k.comparator)) << int(k.op) << "/" << int(k.comparator);
}

// The logic lines that no condition writer makes are refused.
TEST_F(RecompileConditionsTest, LogicOfNoWrittenFormIsRefused) {
  using L = CRecoLogicLine;
  // Three elements make 0 to 2 the valid indexes, so only the line with index 5 fails for its
  // index; the others fail for their shape.
  const std::vector<CRecoElement> elements(3);
  // In order: no lines, OR followed by AND without a separator, a separator with nothing before
  // it, a closing bracket without an opening one, a bracket left open, a line after the result,
  // and an index beyond the elements.
  const std::vector<std::vector<L>> refused = {
      {},
      {{L::kOr, 0}, {L::kAnd, 1}},
      {{L::kOrSeparator, -1}, {L::kAnd, 0}},
      {{L::kAnd, 0}, {L::kClose, -1}},
      {{L::kAnd, 0}, {L::kOpenAnd, -1}, {L::kAnd, 1}},
      {{L::kAnd, 0}, {L::kResult, -1}, {L::kAnd, 1}},
      {{L::kAnd, 5}},
  };
  std::string expression;
  for (const auto& lines : refused) EXPECT_FALSE(RecoLogicExpression(lines, elements, &expression));
}

}  // namespace recompile_conditions_test
