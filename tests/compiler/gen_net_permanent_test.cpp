// Permanent instruction networks: the lists before and after the chains as
// one subroutine each, criteria bits in the operation's criteria word,
// calls, and the messages of faulty operations.
#include <gtest/gtest.h>

#include "compiler/gen/perm_net.h"
#include "compiler/layout/layout.h"
#include "tests/compiler/gen_net_support.h"

namespace gen_net_permanent_test {

using gen_net_support::Listing;
using gen_net_support::Message;
using namespace tk::comp::gen;

class GenNetPermanentTest : public gen_net_support::GenNetTest {
 protected:
  // Attach the permanent lists to the chart before calling this, because the analysis runs here.
  // The layout is set only afterwards, and its pre_crit of 200 is the byte from which the expected
  // criteria addresses are counted. The context keeps a pointer to the fixture's layout_, not to a
  // local. Target 233 makes the networks return with a jump to PREX or POSX, while 235 makes them
  // return with BEA.
  GenContext& Run(int32_t target_machine = 233) {
    chart_.Linear(1, 1);
    GenContext& ctx = Analyse(chart_, 34, true, target_machine);
    layout_.pre_crit = 200;
    ctx.layout = &layout_;
    return ctx;
  }
  tkcomp_test::Chart chart_;
  tk::comp::layout::Layout layout_;
};

TEST_F(GenNetPermanentTest, OneConditionIsOneSubroutine) {
  chart_.Record().permanent_before = lists_.Permanent(1, lists_.Statements({{"U", "E 1.0"}, {"=", "A 4.0"}}));
  GenContext& ctx = Run();
  GenPermanent(ctx, kPermanentBefore);
  // The list after the chains is empty here, so this call must write no network and take no
  // element number. The counter therefore stays at 2, one past the single network written.
  GenPermanent(ctx, kPermanentAfter);
  EXPECT_EQ((std::map<int32_t, Listing>{{1, {"PREY: CLR", "U E1.0", "= A4.0", "SPA PREX"}}}), recorder_.nets);
  EXPECT_EQ(2, ctx.element);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(GenNetPermanentTest, TwoOperationsShareEntryAndReturn) {
  gc_perm_op* first = lists_.Permanent(1, lists_.Statements({{"U", "E1.0"}, {"S", "M 1.0"}}));
  // Passing first links this operation behind it. The result is not needed, since the chart takes
  // the head of the list.
  lists_.Permanent(1, lists_.Statements({{"UN", "E1.1"}, {"R", "M1.0"}}), first);
  chart_.Record().permanent_after = first;
  GenContext& ctx = Run(235);
  GenPermanent(ctx, kPermanentBefore);
  GenPermanent(ctx, kPermanentAfter);
  // Each operation becomes its own element, but the code runs through from one to the next: only
  // the first carries the label and CLR, only the last the return.
  EXPECT_EQ((std::map<int32_t, Listing>{{1, {"POSY: CLR", "U E1.0", "S M1.0"}}, {2, {"UN E1.1", "R M1.0", "BEA"}}}),
            recorder_.nets);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(GenNetPermanentTest, CriteriaBitsLieInTheOperationsCriteriaWord) {
  // Operation 3 of the list before, the criteria words from byte 200:
  // CRIT[12] is bit 4 of byte 200 + 4 * 3 + 1. After the chains the words
  // follow those of the four operations before.
  gc_perm_op* op = nullptr;
  gc_perm_op* first = nullptr;
  // Four operations are needed to reach index 3. Each is linked behind the previous one, and first
  // keeps the head for the chart.
  for (int i = 0; i < 4; ++i) {
    op = lists_.Permanent(1, lists_.Statements({{"U", "E1.0"}, {"=", "CRIT[12]"}, {"NOP", "1"}, {"U", "CRIT[12]"},
                                               {"=", "A4.0"}}),
                          op);
    if (!first) first = op;
  }
  chart_.Record().permanent_before = first;
  chart_.Record().permanent_after =
      lists_.Permanent(1, lists_.Statements({{"U", "E1.0"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"UN", "CRIT[0]"},
                                            {"=", "A4.1"}}));
  GenContext& ctx = Run();
  GenPermanent(ctx, kPermanentBefore);
  GenPermanent(ctx, kPermanentAfter);
  // As the last of four, this network has the return but no entry label. Bit 12 splits into byte 1
  // and bit 4, giving 200 + 12 + 1 = 213.
  EXPECT_EQ((Listing{"U E1.0", "= DIX213.4", "NOP 1", "U DIX213.4", "= A4.0", "SPA PREX"}), recorder_.nets[4]);
  // Four operations before the chains take 4 * 4 = 16 bytes, so the first word after them starts
  // at 200 + 16 = 216.
  EXPECT_EQ((Listing{"POSY: CLR", "U E1.0", "= DIX216.0", "NOP 1", "UN DIX216.0", "= A4.1", "SPA POSX"}),
            recorder_.nets[5]);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(GenNetPermanentTest, ACallWithItsParameters) {
  // The block must exist before generation, as the call is matched against its interface. The
  // PARAM lines follow declaration order: MW30 goes to A as parameter 1, M3.0 to Q as parameter 2.
  tkcomp_test::MakeBlock(blocks_, AUT_TYPE_FC, "FC5", 5, "VAR_INPUT A : WORD; END_VAR VAR_OUTPUT Q : BOOL; END_VAR");
  chart_.Record().permanent_before =
      lists_.Permanent(2, lists_.Statements({{"CALL", "FC5"}, {"PARAM", "MW30"}, {"PARAM", "M3.0"}}));
  GenContext& ctx = Run();
  GenPermanent(ctx, kPermanentBefore);
  EXPECT_EQ((std::map<int32_t, Listing>{{1, {"PREY: CLR", "CALL FC5 | 1=MW30 | 2=M3.0", "SPA PREX"}}}),
            recorder_.nets);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(GenNetPermanentTest, FaultyOperationsAreReportedWithTheirNumber) {
  // 0: a NIL contact and a "?" assignment; 1: an assignment to a word and
  // one without operand; 2: an unknown kind; 3: a call whose actual does
  // not fit; 4: 33 elements.
  gc_perm_op* first = lists_.Permanent(
      1, lists_.Statements({{"U", "NIL"}, {"?", "A4.0"}, {"=", "CRIT[123456789012345678901234567890]"}}));
  gc_perm_op* op = lists_.Permanent(1, lists_.Statements({{"U", "E1.0"}, {"=", "MW2"}, {"S", ""}}), first);
  op = lists_.Permanent(7, lists_.Statements({{"U", "E1.0"}}), op);
  op = lists_.Permanent(2, lists_.Statements({{"CALL", "FC5"}, {"PARAM", "M1.0"}}), op);
  std::vector<gc_statement> many;
  for (int i = 0; i < 33; ++i) {
    gc_statement s{};
    std::snprintf(s.operation, sizeof s.operation, "O");
    // The remainder keeps the bit number within 0 to 7, so the operands are valid and only the
    // number of elements is at fault.
    std::snprintf(s.operand, sizeof s.operand, "E1.%d", i % 8);
    many.push_back(s);
  }
  // The list is passed as a bare pointer without a length, so a zeroed statement marks its end.
  many.push_back(gc_statement{});
  lists_.Permanent(1, many.data(), op);
  tkcomp_test::MakeBlock(blocks_, AUT_TYPE_FC, "FC5", 5, "VAR_INPUT A : WORD; END_VAR");
  chart_.Record().permanent_after = first;
  GenContext& ctx = Run();
  GenPermanent(ctx, kPermanentAfter);
  // 'X' names neither list and gives the last message expected below, the one with 100 in front.
  GenPermanent(ctx, 'X');
  // The second number is the operation's index in its list and the third the element within it. A
  // fault does not end the pass: later elements and later operations still report theirs. The
  // excess of elements in operation 4 is reported once, at element 0.
  EXPECT_EQ((std::vector<Message>{{110, 0, 0, 0, 502},
                                  {110, 0, 1, 0, 503},
                                  {110, 1, 1, 0, 425},
                                  {110, 1, 2, 0, 424},
                                  {110, 2, 0, 0, 119},
                                  {110, 3, 0, 0, 427},
                                  {110, 4, 0, 0, 118},
                                  {100, 0, 0, 0, 119}}),
            Errors());
  // Faulty operations leave no partial code, not even for the valid contact that opens operation
  // 1.
  EXPECT_TRUE(recorder_.nets.empty());
}

}  // namespace gen_net_permanent_test
