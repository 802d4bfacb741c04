// Jumps on the result of logic and on the condition codes, jump lists, loops,
// block ends, memory- and register-indirect addressing, and the faults of
// jumps and endless loops.
#include <gtest/gtest.h>

#include "tests/cpu/cpu_test_support.h"

namespace flow_test {

using namespace tk::blkcomp;
using tk::cpu::Fault;

// Each program writes 1 to MW 0 when the jump is taken, 2 when not.
struct JumpCase {
  const char* setup;
  const char* jump;  // German mnemonic
  bool taken;
};

const JumpCase kJumps[] = {
    {"SET", "SPB", true},          {"CLR", "SPB", false},         {"CLR", "SPBN", true},
    {"SET", "SPBB", true},         {"CLR", "SPBNB", true},        {"SET", "SPA", true},
    {"L 0\nL 0\n+I", "SPZ", true}, {"L 1\nL 0\n+I", "SPZ", false}, {"L 1\nL 0\n+I", "SPN", true},
    {"L 1\nL 0\n+I", "SPP", true}, {"L -1\nL 0\n+I", "SPM", true}, {"L -1\nL 0\n+I", "SPP", false},
    {"L 0\nL 0\n+I", "SPPZ", true}, {"L -1\nL 0\n+I", "SPPZ", false}, {"L 0\nL 0\n+I", "SPMZ", true},
    {"L 1\nL 0\n+I", "SPMZ", false}, {"L 32767\nL 1\n+I", "SPO", true}, {"L 1\nL 0\n+I", "SPO", false},
    {"L 0.0\nL 0.0\n/R", "SPU", true}, {"L 1.0\nL 1.0\n/R", "SPU", false},
    {"SET\nSAVE", "SPBI", true},   {"CLR\nSAVE", "SPBIN", true},   {"SET\nSAVE", "SPBIN", false},
};

TEST(CpuFlow, JumpsOnLogicAndConditionCodes) {
  for (const JumpCase& c : kJumps) {
    cpu_test::Rig rig;
    std::string text = std::string(c.setup) + "\n" + c.jump + " M1\nL 2\nT MW 0\nBEA\nM1: L 1\nT MW 0";
    ASSERT_TRUE(rig.Load(text)) << text;
    ASSERT_TRUE(rig.RunFc()) << rig.LastDiag();
    EXPECT_EQ(c.taken ? 1u : 2u, rig.MW(0)) << text;
  }
}

TEST(CpuFlow, ConditionalJumpLeavesResultOneAndEndsTheChain) {
  cpu_test::Rig rig;
  ASSERT_TRUE(rig.Load("CLR\nSPB X\nU M 0.0\n= M 1.0\nX: NOP 0"));
  rig.cpu.Write(kAreaMemory, 0, kSizeBit, 1, 0, 0);
  ASSERT_TRUE(rig.RunFc());
  EXPECT_TRUE(rig.M(1, 0));  // a new chain started at U after the jump
}

TEST(CpuFlow, JumpListsPickTheEntryOrTheEnd) {
  const char* program =
      "L MB 0\nSPL END\nSPA C0\nSPA C1\nSPA C2\nEND: L 99\nT MW 2\nBEA\n"
      "C0: L 10\nT MW 2\nBEA\nC1: L 11\nT MW 2\nBEA\nC2: L 12\nT MW 2";
  cpu_test::Rig rig;
  ASSERT_TRUE(rig.Load(program));
  const struct { uint32_t n, out; } cases[] = {{0, 10}, {1, 11}, {2, 12}, {3, 99}, {255, 99}};
  for (auto c : cases) {
    rig.cpu.Write(kAreaMemory, 0, kSizeByte, c.n);
    ASSERT_TRUE(rig.RunFc()) << rig.LastDiag();
    EXPECT_EQ(c.out, rig.MW(2)) << c.n;
  }
}

TEST(CpuFlow, LoopsCountDown) {
  cpu_test::Rig rig;
  // Sum 1..10 into MW 2, counter in MW 0.
  ASSERT_TRUE(rig.Load("L 0\nT MW 2\nL 10\nNEXT: T MW 0\nL MW 2\nL MW 0\n+I\nT MW 2\nL MW 0\nLOOP NEXT"));
  ASSERT_TRUE(rig.RunFc()) << rig.LastDiag();
  EXPECT_EQ(55u, rig.MW(2));
}

TEST(CpuFlow, JumpsAcrossNetworksOfTheBlock) {
  cpu_test::Rig rig;
  ASSERT_TRUE(rig.Load("SPA FAR\nL 1\nT MW 0\n---\nL 2\nT MW 0\n---\nFAR: L 3\nT MW 2"));
  ASSERT_TRUE(rig.RunFc());
  EXPECT_EQ(0u, rig.MW(0));
  EXPECT_EQ(3u, rig.MW(2));
}

TEST(CpuFlow, BlockEnds) {
  cpu_test::Rig rig;
  ASSERT_TRUE(rig.Load("L 1\nT MW 0\nU M 4.0\nBEB\nL 2\nT MW 0\nBE\nL 3\nT MW 0"));
  ASSERT_TRUE(rig.RunFc());
  EXPECT_EQ(2u, rig.MW(0));
  rig.cpu.Write(kAreaMemory, 4, kSizeBit, 1, 0, 0);
  ASSERT_TRUE(rig.RunFc());
  EXPECT_EQ(1u, rig.MW(0));
}

TEST(CpuFlow, IndirectAddressing) {
  cpu_test::Rig rig;
  ASSERT_EQ(tk::cpu::LoadResult::Ok, rig.cpu.LoadDataBlock(3, std::vector<uint8_t>(40)));
  ASSERT_TRUE(rig.Load(
      // memory-indirect: word through a pointer in MD 100, bit through MD 104
      "L W#16#BEEF\nT MW 20\nL P#20.0\nT MD 100\nL MW [MD 100]\nT MW 0\n"
      "SET\n= M 4.3\nL P#4.3\nT MD 104\nU M [MD 104]\n= M 2.0\n"
      // register-indirect with an offset that carries into the next byte
      "LAR1 P#1.7\nU M [AR1,P#2.4]\n= M 2.1\n"
      "LAR2 P#10.0\nL 77\nT DBW [AR2,P#2.0]\n"
      // address register arithmetic and transfer
      "LAR1 P#10.0\n+AR1 P#2.4\nTAR1 MD 8\nL 3\n+AR1\nTAR1\nT MD 12\n"
      // timer and counter numbers through a word
      "L 5\nT MW 30\nL C#7\nS Z [MW 30]\nL Z 5\nT MW 32"));
  rig.cpu.Write(kAreaData, 0, kSizeByte, 0, 3);  // DB 3 exists; opened below
  rig.cpu.Stop();
  ASSERT_EQ(tk::cpu::LoadResult::Ok,
            rig.cpu.LoadBlock(tk::cpu::BlockType::FC, 2, cpu_test::Assemble("AUF DB 3\nCALL FC 1"), {}));
  ASSERT_TRUE(rig.cpu.Start());
  ASSERT_TRUE(rig.cpu.RunBlock({tk::cpu::BlockType::FC, 2, 0})) << rig.LastDiag();
  EXPECT_EQ(0xBEEFu, rig.MW(0));
  EXPECT_TRUE(rig.M(2, 0));
  EXPECT_TRUE(rig.M(2, 1));  // 1.7 + 2.4 = 4.3
  EXPECT_EQ(77u, *rig.cpu.Read(kAreaData, 12, kSizeWord, 3));
  EXPECT_EQ(12u * 8 + 4, rig.MD(8));
  EXPECT_EQ(12u * 8 + 4 + 3, rig.MD(12));
  EXPECT_EQ(7u, rig.MW(32));
}

// The numbers and lengths of the open data blocks load like values (0 while
// none is open); the address registers copy and swap among themselves.
TEST(CpuFlow, DataBlockRegistersAndAddressRegisterForms) {
  for (auto m : {tk::blkcomp::Mnemonics::German, tk::blkcomp::Mnemonics::International}) {
    const bool g = m == tk::blkcomp::Mnemonics::German;
    cpu_test::Rig rig;
    ASSERT_EQ(tk::cpu::LoadResult::Ok, rig.cpu.LoadDataBlock(5, std::vector<uint8_t>(10)));
    ASSERT_EQ(tk::cpu::LoadResult::Ok, rig.cpu.LoadDataBlock(6, std::vector<uint8_t>(300)));
    const std::string open = g ? "AUF" : "OPN";
    ASSERT_TRUE(rig.Load(
        "L DBNO\nT MW 40\nL DILG\nT MW 42\n" + open + " DB 5\n" + open + " DI 6\n"
        // a load pushes ACCU1 into ACCU2
        "L 9\nL DBNO\nT MW 0\nTAK\nT MW 8\nL DINO\nT MW 2\nL DBLG\nT MW 4\nL DILG\nT MW 6\n"
        "LAR1 P#10.0\nTAR1 AR2\nTAR2 MD 10\nLAR2 P#3.0\nLAR1 AR2\nTAR1 MD 14\n"
        "LAR1 P#7.1\n" + std::string(g ? "TAR" : "CAR") + "\nTAR1 MD 18\nTAR2 MD 22",
        m));
    ASSERT_TRUE(rig.RunFc()) << rig.LastDiag();
    EXPECT_EQ(0u, rig.MW(40)) << "no data block open";
    EXPECT_EQ(0u, rig.MW(42));
    EXPECT_EQ(5u, rig.MW(0));
    EXPECT_EQ(9u, rig.MW(8));
    EXPECT_EQ(6u, rig.MW(2));
    EXPECT_EQ(10u, rig.MW(4));
    EXPECT_EQ(300u, rig.MW(6));
    EXPECT_EQ(80u, rig.MD(10)) << "TAR1 AR2";
    EXPECT_EQ(24u, rig.MD(14)) << "LAR1 AR2";
    EXPECT_EQ(24u, rig.MD(18)) << "swapped: AR1 has AR2's pointer";
    EXPECT_EQ(57u, rig.MD(22)) << "swapped: AR2 has AR1's pointer";
  }
}

TEST(CpuFlow, FaultsOfJumpsLoopsAndPointers) {
  const cpu_test::StopCase cases[] = {
      {"SPA NOWH", Fault::JumpTarget, 1},
      {"X: SPA X", Fault::StepBudget, 1},
      {"L 0\nX: LOOP X", Fault::StepBudget, 2},  // 0 counts down through 65536
      {"L 0\nSPL E\nSPA A\nL 1\nE: NOP 0\nA: NOP 0", Fault::JumpTarget, 2},
      {"A: NOP 0\nL 0\nSPL A", Fault::JumpTarget, 3},
      {"L P#4.3\nT MD 100\nL MW [MD 100]", Fault::Misaligned, 3},
      {"LAR1 P#4000.0\nL MW [AR1,P#0.0]", Fault::AreaLimit, 2},
      {"LAR1 P#2040.0\nL MD [AR1,P#6.0]", Fault::AreaLimit, 2},
      {"L 300\nT MW 0\nZV Z [MW 0]", Fault::AreaLimit, 3},
  };
  for (const cpu_test::StopCase& c : cases) {
    tk::cpu::Options o;
    o.step_budget = 50000;  // below the 65536 passes of a loop from 0
    cpu_test::Rig rig(o);
    ASSERT_TRUE(rig.Load(c.program)) << c.program;
    EXPECT_FALSE(rig.RunFc()) << c.program;
    cpu_test::ExpectStopped(rig.cpu, c);
  }
}

TEST(CpuFlow, CycleWatchdogStopsAnEndlessLoop) {
  tk::cpu::Options o;
  o.step_budget = UINT64_MAX;
  o.cycle_limit_ms = 50;
  cpu_test::Rig rig(o);
  ASSERT_TRUE(rig.Load("X: SPA X"));
  EXPECT_FALSE(rig.RunFc());
  EXPECT_EQ(Fault::CycleTime, rig.cpu.fault());
}

}  // namespace flow_test
