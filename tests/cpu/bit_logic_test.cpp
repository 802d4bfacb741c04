// Bit logic: AND before OR, nesting, XOR, negation, set/reset, edges and the
// first-check rules, each worked out by hand over all input combinations.
#include <gtest/gtest.h>

#include "tests/cpu/cpu_test_support.h"

namespace bit_logic_test {

using tk::blkcomp::kAreaMemory;
using tk::blkcomp::kSizeBit;
using tk::blkcomp::Mnemonics;

struct LogicCase {
  const char* program;          // reads M 0.0 (a), M 0.1 (b), M 0.2 (c), M 0.3 (d); writes M 1.0
  bool (*expect)(bool a, bool b, bool c, bool d);
};

const LogicCase kLogic[] = {
    {"U M 0.0\nU M 0.1\n= M 1.0", [](bool a, bool b, bool, bool) { return a && b; }},
    {"U M 0.0\nO M 0.1\nU M 0.2\n= M 1.0", [](bool a, bool b, bool c, bool) { return a || (b && c); }},
    {"U M 0.0\nU M 0.1\nO\nU M 0.2\nU M 0.3\n= M 1.0",
     [](bool a, bool b, bool c, bool d) { return (a && b) || (c && d); }},
    {"U M 0.0\nU(\nO M 0.1\nO M 0.2\n)\n= M 1.0", [](bool a, bool b, bool c, bool) { return a && (b || c); }},
    {"UN(\nU M 0.0\nU M 0.1\n)\nO M 0.2\n= M 1.0", [](bool a, bool b, bool c, bool) { return !(a && b) || c; }},
    {"X M 0.0\nX M 0.1\nX M 0.2\n= M 1.0", [](bool a, bool b, bool c, bool) { return (a != b) != c; }},
    {"U M 0.0\nXN M 0.1\n= M 1.0", [](bool a, bool b, bool, bool) { return a == b; }},
    {"ON M 0.0\nON M 0.1\n= M 1.0", [](bool a, bool b, bool, bool) { return !a || !b; }},
    {"U M 0.0\nO(\nU M 0.1\nU(\nO M 0.2\nON M 0.3\n)\n)\nNOT\n= M 1.0",
     [](bool a, bool b, bool c, bool d) { return !(a || (b && (c || !d))); }},
    {"U M 0.0\n= M 1.1\nU M 0.1\n= M 1.0", [](bool, bool b, bool, bool) { return b; }},  // '=' ends the chain
    {"X(\nU M 0.0\nU M 0.1\n)\nX(\nU M 0.2\nU M 0.3\n)\n= M 1.0",
     [](bool a, bool b, bool c, bool d) { return (a && b) != (c && d); }},
};

TEST(CpuBitLogic, TruthTablesInBothMnemonicSets) {
  for (const LogicCase& c : kLogic) {
    for (Mnemonics m : {Mnemonics::German, Mnemonics::International}) {
      std::string text = c.program;
      if (m == Mnemonics::International)
        for (auto [from, to] : {std::pair{"UN(", "AN("}, {"U(", "A("}, {"U M", "A M"}})
          for (size_t p; (p = text.find(from)) != std::string::npos;) text.replace(p, std::string(from).size(), to);
      cpu_test::Rig rig;
      ASSERT_TRUE(rig.Load(text, m)) << text;
      for (int bits = 0; bits < 16; ++bits) {
        rig.cpu.Write(kAreaMemory, 0, tk::blkcomp::kSizeByte, static_cast<uint32_t>(bits));
        ASSERT_TRUE(rig.RunFc()) << rig.LastDiag();
        bool a = bits & 1, b = bits & 2, cc = bits & 4, d = bits & 8;
        EXPECT_EQ(c.expect(a, b, cc, d), rig.M(1, 0)) << text << "\ninputs " << bits;
      }
    }
  }
}

TEST(CpuBitLogic, SetResetAndLastOneWins) {
  cpu_test::Rig rig;
  // Set by M 0.0, reset by M 0.1; the reset comes last and wins.
  ASSERT_TRUE(rig.Load("U M 0.0\nS M 1.0\nU M 0.1\nR M 1.0\nSET\n= M 1.1\nCLR\n= M 1.2"));
  const struct { uint32_t in; bool out; } steps[] = {{0, false}, {1, true}, {0, true}, {3, false}, {2, false}, {1, true}};
  for (auto s : steps) {
    rig.cpu.Write(kAreaMemory, 0, tk::blkcomp::kSizeByte, s.in);
    ASSERT_TRUE(rig.RunFc());
    EXPECT_EQ(s.out, rig.M(1, 0)) << s.in;
    EXPECT_TRUE(rig.M(1, 1));
    EXPECT_FALSE(rig.M(1, 2));
  }
}

TEST(CpuBitLogic, EdgesOverSeveralRuns) {
  cpu_test::Rig rig;
  ASSERT_TRUE(rig.Load("U M 0.0\nFP M 2.0\n= M 1.0\nU M 0.0\nFN M 2.1\n= M 1.1"));
  const struct { bool in, rise, fall; } steps[] = {
      {false, false, false}, {true, true, false}, {true, false, false}, {false, false, true}, {false, false, false},
      {true, true, false}};
  for (auto s : steps) {
    rig.cpu.Write(kAreaMemory, 0, kSizeBit, s.in, 0, 0);
    ASSERT_TRUE(rig.RunFc());
    EXPECT_EQ(s.rise, rig.M(1, 0));
    EXPECT_EQ(s.fall, rig.M(1, 1));
  }
}

TEST(CpuBitLogic, SaveAndBinaryResultJumps) {
  cpu_test::Rig rig;
  ASSERT_TRUE(rig.Load("U M 0.0\nSAVE\nCLR\nSPBI L1\nSET\n= M 1.0\nBEA\nL1: SET\n= M 1.1"));
  rig.cpu.Write(kAreaMemory, 0, kSizeBit, 1, 0, 0);
  ASSERT_TRUE(rig.RunFc());
  EXPECT_FALSE(rig.M(1, 0));
  EXPECT_TRUE(rig.M(1, 1));
}

TEST(CpuBitLogic, BracketFaultsStopTheController) {
  const cpu_test::StopCase cases[] = {
      {"U M 0.0\n)\n= M 1.0", tk::cpu::Fault::NestingUnderflow, 2},
      {"U(\nU(\nU(\nU(\nU(\nU(\nU(\nU(\nU M 0.0", tk::cpu::Fault::NestingOverflow, 8},
      {"U(\nU M 0.0\n= M 1.0", tk::cpu::Fault::NestingUnderflow, 3},
      {"U M 0.0\n---\nU(\nU M 0.0\n)\n)", tk::cpu::Fault::NestingUnderflow, 4, 2},
  };
  for (const cpu_test::StopCase& c : cases) {
    cpu_test::Rig rig;
    ASSERT_TRUE(rig.Load(c.program));
    EXPECT_FALSE(rig.RunFc());
    cpu_test::ExpectStopped(rig.cpu, c);
  }
}

}  // namespace bit_logic_test
