// The condition, action and permanent networks in a whole compile through
// gc_com_compile_code: they assemble against the block's real interface,
// land in the block as its elements after the sequencer body, and the
// criteria lists of transitions and interlocks reach the instance.
#include <gtest/gtest.h>

#include "host/cpu/cpu.h"
#include "host/cpu/download.h"
#include "tests/compiler/gen_net_support.h"
#include "tests/compiler/gen_test_support.h"

namespace gen_net_compile_test {

using gen_test::Msg;

class GenNetCompileTest : public gen_test::GenProject {
 protected:
  // Compiles the chart into the instance's block, compiles its instance
  // data block 20, downloads both and starts the controller.
  void Download(int32_t h, tkcomp_test::Chart& chart) {
    Bind(chart);
    ASSERT_EQ(0, gc_com_compile_code(h, &chart.Record(), 1) & 2) << ::testing::PrintToString(Errors(h));
    const int32_t fb = next_block_ - 1;
    char number[16];
    std::snprintf(number, sizeof number, "%05d", fb);
    AUTSetStringAttribute(block_, AUT_ATTR_NUMBER_TEXT, number);  // found by its number
    ASSERT_EQ(0, gc_com_compile_data(h, fb, 20, 0, 0, 0));

    tk::cpu::DownloadReport report;
    ASSERT_TRUE(tk::cpu::Download(cpu_, blocks_, report)) << report.problem;
    cpu_.SetCyclicProgram({{tk::cpu::BlockType::FB, static_cast<uint16_t>(fb), 20}});
    ASSERT_TRUE(cpu_.Start());
  }

  tk::cpu::Cpu cpu_;
  gen_net_support::Lists lists_;
};

TEST_F(GenNetCompileTest, ConditionsActionsAndPermanentInstructionsCompileIntoTheBlock) {
  const int32_t h = OpenBound(34);
  tkcomp_test::Chart chart;
  auto column = chart.Linear(1, 2);
  // Names that no static of the sequencer has.
  std::snprintf(column[0]->name, sizeof column[0]->name, "Fill");
  std::snprintf(column[2]->name, sizeof column[2]->name, "Drain");
  column[1]->condition = lists_.InputAndComparison();
  column[2]->interlock = lists_.Statements({{"U", "M2.0"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"UN", "CRIT[0]"}});
  column[2]->supervision = lists_.Statements({{"L", "Fill.T"}, {"L", "T#10S"}, {">D", ""}});
  column[0]->actions = lists_.Actions({{"N", "A4.0", ""}, {"D", "A4.1", "T#2S"}, {"S1 ON", "Drain", ""}});
  column[2]->actions = lists_.Actions(
      {{"S1 CU", "Z3", ""}, {"N", "MW20 := MW22 + MW24", ""}, {"N C", "A4.2", ""}, {"V1 OFF", "S_ALL", ""}});
  chart.Record().permanent_before =
      lists_.Permanent(1, lists_.Statements({{"U", "E1.1"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"},
                                            {"=", "A5.0"}}));
  Bind(chart);
  EXPECT_EQ(0, gc_com_compile_code(h, &chart.Record(), 1) & 2);
  ASSERT_EQ((std::vector<Msg>{}), Errors(h));

  // Element 0 is the body; then the transition head, T1, T2, the
  // supervision of Drain, its interlock, the action head, Fill, Drain and
  // the permanent condition, as the block holds them.
  EXPECT_EQ(10u, CodeElements());
  using Lines = std::vector<std::string>;
  EXPECT_EQ((Lines{"T1: NOP 0", "U E 1.0", "= CRIT[0]", "L MW 10", "L 5", ">I", "= CRIT[1]", "NOP 1",
                     "U CRIT[0]", "U CRIT[1]", "SPA TRET"}),
            Listing(2));
  EXPECT_EQ((Lines{"V2: NOP 0", "L #Fill.T", "L T#10s", ">D", "SPA VRET", "L 2"}), Listing(4));
  EXPECT_EQ((Lines{"L2: NOP 0", "U M 2.0", "= CRIT[0]", "NOP 1", "UN CRIT[0]", "SPA LRET", "L 2"}), Listing(5));
  EXPECT_EQ((Lines{"S1: U #Fill.X", "= A 4.0", "L T#2s", "L #Fill.T", "<D", "U #Fill.X", "= A 4.1",
                     "U #Fill.S1", "L 2", "L 2", "NOP 1", "SPB SEIN", "Y2: NOP 0", "SPA SRET"}),
            Listing(7));
  EXPECT_EQ((Lines{"S2: U #Drain.S1", "ZV Z 3", "U #Drain.X", "SPBN _0", "L MW 22", "L MW 24", "+I", "T MW 20",
                     "_0: NOP 0", "U #Drain.X", "UN #Drain.LA", "= A 4.2", "U #Drain.V1", "L 2", "L 0", "SPB RSX",
                     "X0: NOP 0", "SPA SRET"}),
            Listing(8));
  // The criteria word of the permanent condition is PRE_CRIT's first.
  const Lines perm = Listing(9);
  ASSERT_EQ(7u, perm.size());
  EXPECT_EQ("PREY: CLR", perm[0]);
  EXPECT_EQ(perm[2].substr(2), perm[4].substr(2));
  EXPECT_EQ("= DIX ", perm[2].substr(0, 6));
  EXPECT_EQ("SPA PREX", perm[6]);

  // The criteria lists of T1 and of the interlock of Drain (step index 2),
  // operations and addresses joined.
  int32_t count = 0;
  const uint8_t* t1 = InstanceOf(h).criteria.Get('T', 1, &count);
  ASSERT_NE(nullptr, t1);
  EXPECT_EQ((std::vector<uint8_t>{14, 14, 0x80, 0x08, 0xB0, 0x00}), std::vector<uint8_t>(t1, t1 + count));
  const uint8_t* l2 = InstanceOf(h).criteria.Get('L', 2, &count);
  ASSERT_NE(nullptr, l2);
  EXPECT_EQ((std::vector<uint8_t>{6, 0xA0, 0x10}), std::vector<uint8_t>(l2, l2 + count));
}

TEST_F(GenNetCompileTest, TheCompiledBlockActsOnOutputsAndMemoryInTheController) {
  const int32_t h = OpenBound(34);
  tkcomp_test::Chart chart;
  auto column = chart.Linear(1, 2);
  std::snprintf(column[0]->name, sizeof column[0]->name, "Fill");
  std::snprintf(column[2]->name, sizeof column[2]->name, "Drain");
  column[1]->condition = lists_.Statements({{"U", "E1.0"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}});
  // T2 holds Drain while E 1.7 is off (an empty condition would pass it
  // in the same cycle).
  column[3]->condition = lists_.Statements({{"U", "E1.7"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}});
  column[2]->interlock = lists_.Statements({{"U", "M2.0"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"UN", "CRIT[0]"}});
  column[0]->actions = lists_.Actions({{"N", "A4.0", ""}, {"S1 S", "M1.0", ""}});
  column[2]->actions = lists_.Actions({{"S1 CU", "Z3", ""}, {"N", "MW20 := MW22 + MW24", ""}, {"N C", "A4.2", ""},
                                       {"S0 R", "M1.0", ""}});
  chart.Record().permanent_after = lists_.Permanent(1, lists_.Statements({{"U", "E1.1"}, {"=", "A5.0"}}));
  ASSERT_NO_FATAL_FAILURE(Download(h, chart));
  tk::cpu::Cpu& cpu = cpu_;
  auto cycle = [&cpu] {
    const bool ok = cpu.RunCycle();
    EXPECT_TRUE(ok) << (cpu.diagnostics().empty() ? "" : cpu.diagnostics().back().text);
    return ok;
  };
  namespace bc = tk::blkcomp;
  auto m = [&cpu](uint32_t byte, uint8_t bit) { return *cpu.Read(bc::kAreaMemory, byte, bc::kSizeBit, 0, bit) != 0; };
  ASSERT_TRUE(cpu.Write(bc::kAreaMemory, 22, bc::kSizeWord, 40));
  ASSERT_TRUE(cpu.Write(bc::kAreaMemory, 24, bc::kSizeWord, 2));

  // The initial step Fill is active after the first cycles: its N output
  // and its set memory.
  ASSERT_TRUE(cycle());
  ASSERT_TRUE(cycle());
  EXPECT_EQ(true, cpu.Output(4, 0));
  EXPECT_TRUE(m(1, 0));
  EXPECT_EQ(false, cpu.Output(4, 2));
  // The permanent condition after the chains follows its input.
  ASSERT_TRUE(cpu.SetInput(1, 1, true));
  ASSERT_TRUE(cycle());
  EXPECT_EQ(true, cpu.Output(5, 0));

  // T1 fires: Drain counts up once, assigns, and its interlock-dependent
  // output follows the interlock.
  ASSERT_TRUE(cpu.SetInput(1, 0, true));
  ASSERT_TRUE(cycle());
  ASSERT_TRUE(cpu.SetInput(1, 0, false));
  ASSERT_TRUE(cycle());
  ASSERT_TRUE(cycle());
  EXPECT_EQ(false, cpu.Output(4, 0));
  EXPECT_EQ(true, cpu.Output(4, 2));
  EXPECT_EQ(42u, *cpu.Read(bc::kAreaMemory, 20, bc::kSizeWord));
  EXPECT_EQ(1u, *cpu.CounterValue(3));
  ASSERT_TRUE(cpu.Write(bc::kAreaMemory, 2, bc::kSizeBit, 1, 0, 0));
  ASSERT_TRUE(cycle());
  ASSERT_TRUE(cycle());
  EXPECT_EQ(false, cpu.Output(4, 2));
  EXPECT_EQ(1u, *cpu.CounterValue(3));
}

TEST_F(GenNetCompileTest, StepsAreSwitchedOnAndOffByTheActionsOfAnother) {
  const int32_t h = OpenBound(34);
  tkcomp_test::Chart chart;
  auto a = chart.Linear(1, 2);
  auto b = chart.Linear(3, 4);
  const char* names[] = {"Fill", "Drain", "Mix", "Hold"};
  gc_chart_node* steps[] = {a[0], a[2], b[0], b[2]};
  for (int i = 0; i < 4; ++i) std::snprintf(steps[i]->name, sizeof steps[i]->name, "%s", names[i]);
  int input = 0;
  for (gc_chart_node* t : {a[1], a[3], b[1], b[3]}) {
    const std::string operand = "E1." + std::to_string(input++);
    t->condition = lists_.Statements({{"U", operand.c_str()}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}});
  }
  a[0]->actions = lists_.Actions({{"N", "A4.0", ""}});
  a[2]->actions = lists_.Actions({{"S1 ON", "Hold", ""}, {"S1 OFF", "Mix", ""}});
  b[0]->actions = lists_.Actions({{"N", "A4.3", ""}});
  b[2]->actions = lists_.Actions({{"N", "A4.4", ""}});
  ASSERT_NO_FATAL_FAILURE(Download(h, chart));
  auto cycle = [this] {
    EXPECT_TRUE(cpu_.RunCycle()) << (cpu_.diagnostics().empty() ? "" : cpu_.diagnostics().back().text);
  };
  cycle();
  cycle();
  EXPECT_EQ(true, cpu_.Output(4, 0));
  EXPECT_EQ(true, cpu_.Output(4, 3));
  EXPECT_EQ(false, cpu_.Output(4, 4));
  // T1: Drain becomes active and, on its activation, switches Hold on and
  // Mix off.
  ASSERT_TRUE(cpu_.SetInput(1, 0, true));
  cycle();
  ASSERT_TRUE(cpu_.SetInput(1, 0, false));
  cycle();
  cycle();
  EXPECT_EQ(false, cpu_.Output(4, 0));
  EXPECT_EQ(false, cpu_.Output(4, 3));
  EXPECT_EQ(true, cpu_.Output(4, 4));
}

}  // namespace gen_net_compile_test
