// Transition, supervision and interlock networks: the statement listings of
// small charts against tables worked out by hand, the label forms of the
// block versions, the return of the runtime machine, and the messages of
// empty and faulty conditions.
#include <gtest/gtest.h>

#include "compiler/gen/cond_net.h"
#include "tests/compiler/gen_net_support.h"

namespace gen_net_conditions_test {

using gen_net_support::Listing;
using gen_net_support::Message;
using namespace tk::comp::gen;

class GenNetConditionsTest : public gen_net_support::GenNetTest {
 protected:
  // S1 (initial) - T1 - S2 - T2 - chain end. T1 in the criteria form of a
  // contact, T2 without condition; S1 supervised by a comparator, S2
  // interlocked by two contacts in the form without criteria.
  void Build() {
    auto column = chart_.Linear(1, 2);
    column[1]->condition = lists_.Statements({{"U", "E 1.0"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}});
    column[0]->supervision = lists_.Statements({{"L", "MW10"}, {"L", "5"}, {">I", ""}});
    column[2]->interlock = lists_.Statements({{"U", "M2.0"}, {"UN", "M2.1"}});
  }
  void RunAll(GenContext& ctx) {
    GenTransitions(ctx);
    GenSupervisions(ctx);
    GenInterlocks(ctx);
  }
  tkcomp_test::Chart chart_;
};

TEST_F(GenNetConditionsTest, NetworksOfAVersion3Block) {
  Build();
  GenContext& ctx = Analyse(chart_);
  RunAll(ctx);
  std::map<int32_t, Listing> expected{
      {1, {"CLR"}},
      {2, {"T1: NOP 0", "U E1.0", "= CRIT[0]", "NOP 1", "U CRIT[0]", "SPA TRET"}},
      {3, {"T2: NOP 0", "SET", "SPA TRET"}},
      {4, {"V1: NOP 0", "L MW10", "L 5", ">I", "SPA VRET", "L 1"}},
      {5, {"L2: NOP 0", "U M2.0", "UN M2.1", "SPA LRET", "L 2"}},
  };
  EXPECT_EQ(expected, recorder_.nets);
  EXPECT_EQ(6, ctx.element);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ((std::vector<Message>{{300, 2, 0, 0, 251}, {500, 2, -1, 0, 551}}), Warnings());
}

TEST_F(GenNetConditionsTest, Version51LabelsTheFirstStatementAndTheRuntimeMachineEndsWithBEA) {
  Build();
  GenContext& ctx = Analyse(chart_, 60, true, 235);
  RunAll(ctx);
  std::map<int32_t, Listing> expected{
      {1, {"CLR"}},
      {2, {"T1: U E1.0", "= CRIT[0]", "NOP 1", "U CRIT[0]", "BEA"}},
      {3, {"T2: SET", "BEA"}},
      {4, {"V1: L MW10", "L 5", ">I", "BEA", "L 1"}},
      {5, {"L2: U M2.0", "UN M2.1", "BEA", "L 2"}},
  };
  EXPECT_EQ(expected, recorder_.nets);
}

TEST_F(GenNetConditionsTest, ACheckOnlyCompileWarnsAboutEmptyTransitionsAndWritesNothing) {
  Build();
  GenContext& ctx = Analyse(chart_, 34, false);
  CheckTransitions(ctx);
  EXPECT_TRUE(recorder_.nets.empty());
  EXPECT_EQ((std::vector<Message>{{300, 2, 0, 0, 251}, {500, 2, -1, 0, 551}}), Warnings());
  EXPECT_TRUE(Errors().empty());
}

TEST_F(GenNetConditionsTest, ACounterComparedIsLoadedWithLC) {
  auto column = chart_.Linear(1, 1);
  column[1]->condition = lists_.Statements({{"L", "Z 1"}, {"L", "5"}, {"==I", ""}, {"O", ""}, {"L", "7"},
                                            {"L", "Z1"}, {">=I", ""}});
  GenContext& ctx = Analyse(chart_);
  GenTransitions(ctx);
  EXPECT_EQ((Listing{"T1: NOP 0", "LC Z1", "L 5", "==I", "O", "L 7", "LC Z1", ">=I", "SPA TRET"}),
            recorder_.nets[2]);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(GenNetConditionsTest, FaultyOperandsAreReportedAtTheirElementAndStopTheCode) {
  // Elements: 0 the contact, 1 the comparator (its second operand is
  // reported with operand 1 at the same position), 2 the contact; the
  // lines after NOP are not checked.
  auto column = chart_.Linear(1, 2);
  column[1]->condition = lists_.Statements({{"U", "E1.0"},
                                            {"L", "MW10"},
                                            {"L", "1.5"},
                                            {"==I", ""},
                                            {"UN", "NOSUCHNAME"},
                                            {"NOP", "1"},
                                            {"U", "ALSONOTHING"}});
  column[3]->condition = lists_.Statements({{"U", "E1.1"}});
  column[0]->interlock = lists_.Statements({{"O", "??.?"}});
  GenContext& ctx = Analyse(chart_);
  RunAll(ctx);
  EXPECT_EQ((std::vector<Message>{{500, 1, 1, 1, 526}, {500, 1, 2, 0, 525}, {700, 1, 0, 0, 424}}), Errors());
  // The head network was written before the fault; nothing after it.
  EXPECT_EQ((std::map<int32_t, Listing>{{1, {"CLR"}}}), recorder_.nets);
  EXPECT_FALSE(ctx.generate);
}

}  // namespace gen_net_conditions_test
