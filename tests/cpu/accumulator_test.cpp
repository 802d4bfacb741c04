// Load and transfer, integer, double and real arithmetic, comparisons,
// conversions, shifts, rotations and word logic: accumulator and status word
// after each program, worked out by hand.
#include <gtest/gtest.h>

#include "tests/cpu/cpu_test_support.h"

namespace accumulator_test {

using namespace tk::blkcomp;
using tk::cpu::Fault;

struct AccuCase {
  const char* program;
  uint32_t accu1;
  int cc1, cc0, ov;  // -1: not checked
};

// Status after arithmetic: CC1 CC0 = 10 positive, 01 negative, 00 zero, 11 invalid.
const AccuCase kArithmetic[] = {
    {"L 5\nL 7\n+I", 12, 1, 0, 0},
    {"L 32767\nL 1\n+I", 0x8000, 0, 1, 1},            // wraps to -32768
    {"L -32768\nL -32768\n+I", 0xFFFF0000, 0, 0, 1},  // -65536 wraps to 0; ACCU1-H stays
    {"L -32768\nL 1\n-I", 0x7FFF, 1, 0, 1},  // -32769 wraps to 32767; ACCU1-H of "L 1"
    {"L 300\nL 200\n*I", 60000, 1, 0, 1},             // the full product, beyond INT
    {"L -7\nL 2\n/I", 0xFFFFFFFD, 0, 1, 0},           // remainder -1 high, quotient -3 low
    {"L 5\nL 0\n/I", 0, 1, 1, 1},                     // division by zero: ACCU1 unchanged
    {"L -32768\nL -1\n/I", 0x00008000, 1, 0, 1},
    {"L L#2147483647\nL L#1\n+D", 0x80000000, 0, 1, 1},
    {"L L#-5\nL L#3\n-D", 0xFFFFFFF8, 0, 1, 0},
    {"L L#100000\nL L#100000\n*D", 1410065408u, 1, 0, 1},
    {"L L#-7\nL L#2\nMOD", 0xFFFFFFFF, 0, 1, 0},
    {"L L#-7\nL L#2\n/D", 0xFFFFFFFD, 0, 1, 0},
    {"L L#7\nL L#0\nMOD", 0, 1, 1, 1},
    {"L 1.5\nL 2.25\n+R", 0x40700000, 1, 0, 0},   // 3.75
    {"L 1.5\nL 2.25\n-R", 0xBF400000, 0, 1, 0},   // -0.75
    {"L 1.5\nL 2.0\n*R", 0x40400000, 1, 0, 0},    // 3.0
    {"L 1.0\nL 0.0\n/R", 0x7F800000, 1, 0, 1},    // +infinity
    {"L 0.0\nL 0.0\n/R", 0, 1, 1, 1},             // invalid (ACCU1 not compared)
    {"L 16.0\nSQRT", 0x40800000, 1, 0, 0},
    {"L 3.0\nSQR", 0x41100000, 1, 0, 0},
    {"L -1.0\nSQRT", 0, 1, 1, 1},
    {"L 0.0\nEXP", 0x3F800000, 1, 0, 0},
    {"L 1.0\nLN", 0, 0, 0, 0},
    {"L 5\nNEGI", 0x0000FFFB, 0, 1, 0},
    {"L -32768\nNEGI", 0xFFFF8000, 0, 1, 1},
    {"L L#-2147483648\nNEGD", 0x80000000, 0, 1, 1},
};

const AccuCase kConversions[] = {
    {"L -2.5\nABS", 0x40200000, -1, -1, -1},
    {"L 2.5\nNEGR", 0xC0200000, -1, -1, -1},
    {"L -3.5\nRND", 0xFFFFFFFC, -1, -1, 0},  // to the nearest even
    {"L 2.5\nRND", 2, -1, -1, 0},
    {"L -3.5\nTRUNC", 0xFFFFFFFD, -1, -1, 0},
    {"L 1.0e10\nTRUNC", 0x501502F9, -1, -1, 1},  // out of range: unchanged
    {"L W#16#F123\nBTI", 0x0000FF85, -1, -1, -1},
    {"L -123\nITB", 0xFFFFF123, -1, -1, 0},
    {"L 1000\nITB", 1000, -1, -1, 1},
    {"L DW#16#F1234567\nBTD", static_cast<uint32_t>(-1234567), -1, -1, -1},
    {"L L#-1234567\nDTB", 0xF1234567, -1, -1, 0},
    {"L W#16#FFFB\nITD", 0xFFFFFFFB, -1, -1, -1},
    {"L L#-5\nDTR", 0xC0A00000, -1, -1, -1},
    {"L W#16#1234\nTAW", 0x3412, -1, -1, -1},
    {"L DW#16#12345678\nTAD", 0x78563412, -1, -1, -1},
    {"L W#16#00F0\nINVI", 0xFF0F, -1, -1, -1},
    {"L DW#16#0000FFFF\nINVD", 0xFFFF0000, -1, -1, -1},
    {"L 10\nINC 250", 4, -1, -1, -1},
    {"L 2\nDEC 3", 0xFF, -1, -1, -1},
    {"L 100\n+ -50", 50, -1, -1, -1},
    {"L L#100000\n+ L#-1", 99999, -1, -1, -1},
};

const AccuCase kShiftsAndWords[] = {
    {"L W#16#8001\nSLW 1", 0x0002, 1, 0, 0},
    {"L W#16#8001\nSRW 1", 0x4000, 1, 0, 0},
    {"L W#16#8000\nSSI 3", 0xF000, 0, 0, 0},
    {"L DW#16#80000001\nSLD 1", 0x00000002, 1, 0, 0},
    {"L DW#16#80000001\nSRD 1", 0x40000000, 1, 0, 0},
    {"L DW#16#80000000\nSSD 4", 0xF8000000, 0, 0, 0},
    {"L DW#16#80000001\nRLD 1", 0x00000003, 1, 0, 0},
    {"L DW#16#80000001\nRRD 4", 0x18000000, 0, 0, 0},
    {"L 4\nL W#16#00FF\nSLW", 0x0FF0, 0, 0, 0},  // count from ACCU2
    {"SET\nL W#16#1\nSRW 1\nL DW#16#80000000\nRLDA", 1, 1, 0, 0},  // CC1 rotates in
    {"L W#16#1\nSLW 1\nL 1\nRRDA", 0, 1, 0, 0},
    {"L DW#16#F0F0F0F0\nUD DW#16#0FF00FF0", 0x00F000F0, 1, 0, 0},
    {"L W#16#00FF\nUW W#16#FF00", 0, 0, 0, 0},
    {"L W#16#00FF\nL W#16#0F0F\nOW", 0x0FFF, 1, 0, 0},
    {"L DW#16#FFFF0000\nXOW W#16#FFFF", 0xFFFFFFFF, 1, 0, 0},
    {"L DW#16#FF00FF00\nXOD DW#16#FF00FF00", 0, 0, 0, 0},
    {"L DW#16#0000000F\nOD DW#16#F0000000", 0xF000000F, 1, 0, 0},
};

void RunTable(const AccuCase* begin, const AccuCase* end) {
  for (const AccuCase* c = begin; c != end; ++c) {
    cpu_test::Rig rig;
    ASSERT_TRUE(rig.Load(c->program)) << c->program;
    ASSERT_TRUE(rig.RunFc()) << c->program << " " << rig.LastDiag();
    const auto& r = rig.cpu.registers();
    if (!(c->cc1 == 1 && c->cc0 == 1)) {
      EXPECT_EQ(c->accu1, r.accu1) << c->program;
    }
    if (c->cc1 >= 0) {
      EXPECT_EQ(c->cc1 == 1, r.cc1) << c->program;
    }
    if (c->cc0 >= 0) {
      EXPECT_EQ(c->cc0 == 1, r.cc0) << c->program;
    }
    if (c->ov >= 0) {
      EXPECT_EQ(c->ov == 1, r.ov) << c->program;
    }
    if (c->ov == 1) {
      EXPECT_TRUE(r.os) << c->program;
    }
  }
}

TEST(CpuAccumulator, ArithmeticWithConditionCodesAndOverflow) {
  RunTable(std::begin(kArithmetic), std::end(kArithmetic));
}
TEST(CpuAccumulator, Conversions) { RunTable(std::begin(kConversions), std::end(kConversions)); }
TEST(CpuAccumulator, ShiftsRotationsAndWordLogic) {
  RunTable(std::begin(kShiftsAndWords), std::end(kShiftsAndWords));
}

TEST(CpuAccumulator, OverflowStaysStoredUntilSpsTakesIt) {
  cpu_test::Rig rig;
  ASSERT_TRUE(rig.Load("L 32767\nL 1\n+I\nL 1\nL 1\n+I\nSPO A\nSPS B\nBEA\nA: SET\n= M 1.0\nBEA\n"
                       "B: SET\n= M 1.1\nSPS C\nBEA\nC: SET\n= M 1.2"));
  ASSERT_TRUE(rig.RunFc());
  EXPECT_FALSE(rig.M(1, 0));  // OV was cleared by the second addition
  EXPECT_TRUE(rig.M(1, 1));   // OS kept it
  EXPECT_FALSE(rig.M(1, 2));  // and SPS cleared OS
}

struct CompareCase {
  const char* program;
  bool rlo;
  bool cc1, cc0, ov;
};

TEST(CpuAccumulator, ComparisonsAndConditionCodes) {
  const CompareCase cases[] = {
      {"L 5\nL 7\n<I", true, false, true, false},       {"L 7\nL 5\n>=I", true, true, false, false},
      {"L 7\nL 7\n<>I", false, false, false, false},    {"L -1\nL 1\n>I", false, false, true, false},
      {"L L#70000\nL L#-70000\n>D", true, true, false, false},
      {"L L#5\nL L#5\n<=D", true, false, false, false}, {"L 1.0\nL 1.0\n==R", true, false, false, false},
      {"L 2.0\nL 1.5\n<R", false, true, false, false},
      {"L 0.0\nL 0.0\n/R\nL 1.0\n==R", false, true, true, true},  // unordered
      {"L 0.0\nL 0.0\n/R\nL 1.0\n<>R", false, true, true, true},
      // A comparison joins the running chain like U.
      {"CLR\n= M 0.0\nU M 0.0\nL 1\nL 1\n==I", false, false, false, false},
      {"U M 0.0\nO(\nL 1\nL 1\n==I\n)", true, false, false, false},
  };
  for (const CompareCase& c : cases) {
    cpu_test::Rig rig;
    std::string text = std::string(c.program) + "\n= M 1.0";
    ASSERT_TRUE(rig.Load(text)) << text;
    ASSERT_TRUE(rig.RunFc()) << rig.LastDiag();
    const auto& r = rig.cpu.registers();
    EXPECT_EQ(c.rlo, rig.M(1, 0)) << c.program;
    EXPECT_EQ(c.cc1, r.cc1) << c.program;
    EXPECT_EQ(c.cc0, r.cc0) << c.program;
    EXPECT_EQ(c.ov, r.ov) << c.program;
  }
}

TEST(CpuAccumulator, LoadAndTransferAcrossAreasBigEndian) {
  cpu_test::Rig rig;
  ASSERT_EQ(tk::cpu::LoadResult::Ok, rig.cpu.LoadDataBlock(5, std::vector<uint8_t>(10)));
  ASSERT_EQ(tk::cpu::LoadResult::Ok, rig.cpu.LoadDataBlock(6, {0xAB, 0xCD, 0, 0}));
  ASSERT_TRUE(rig.Load(
      "L W#16#1234\nT MW 10\nL MB 10\nT MB 20\nL MD 10\nT MD 30\n"
      "AUF DB 5\nL MW 10\nT DBW 2\nL DB5.DBB 3\nT MW 40\n"
      "AUF DI 6\nL DIW 0\nT AW 0\nL PEW 4\nT PAW 6\n"
      "L 1\nL 2\nTAK\nT MW 50\nTAK\nPUSH\nT MW 52\nL 9\nPOP\nT MW 54"));
  rig.cpu.SetInputByte(4, 0x56);
  rig.cpu.SetInputByte(5, 0x78);
  ASSERT_TRUE(rig.RunFc()) << rig.LastDiag();
  EXPECT_EQ(0x12u, *rig.cpu.Read(kAreaMemory, 20, kSizeByte));
  EXPECT_EQ(0x12340000u, rig.MD(30));
  EXPECT_EQ(0x34u, rig.MW(40));
  EXPECT_EQ(0x1234u, *rig.cpu.Read(kAreaData, 2, kSizeWord, 5));
  EXPECT_EQ(0xABCDu, *rig.cpu.Read(kAreaOutput, 0, kSizeWord));
  EXPECT_EQ(0x5678u, *rig.cpu.Read(kAreaPeriphOut, 6, kSizeWord));
  EXPECT_EQ(0x5678u, *rig.cpu.Read(kAreaOutput, 6, kSizeWord));  // the process image follows
  EXPECT_EQ(1u, rig.MW(50));
  EXPECT_EQ(2u, rig.MW(52));
  EXPECT_EQ(2u, rig.MW(54));
}

TEST(CpuAccumulator, ConstantForms) {
  const struct { const char* constant; uint32_t value; } cases[] = {
      {"C#123", 0x0123},       {"Y4T#2s", 0x0200},  {"Y4T#20s", 0x1200},    {"Y4T#2h", 0x3720},
      {"T#1s", 1000},          {"P#10.3", 83},      {"'A'", 65},           {"TRUE", 1},
      {"D#1990-01-02", 1},     {"TOD#00:00:01.000", 1000}, {"B#16#FF", 255}, {"2#101", 5},
      {"-1", 0xFFFFFFFF},      {"L#-2", 0xFFFFFFFE}, {"1.0", 0x3F800000},
  };
  for (const auto& c : cases) {
    cpu_test::Rig rig;
    ASSERT_TRUE(rig.Load(std::string("L ") + c.constant + "\nT MD 0")) << c.constant;
    ASSERT_TRUE(rig.RunFc()) << rig.LastDiag();
    EXPECT_EQ(c.value, rig.MD(0)) << c.constant;
  }
}

TEST(CpuAccumulator, AccessFaultsNameTheStatement) {
  const cpu_test::StopCase cases[] = {
      {"L MW 2047", Fault::AreaLimit, 1},
      {"L 1\nT EW 127", Fault::AreaLimit, 2},
      {"L DBW 0", Fault::DataBlockMissing, 1},
      {"AUF DB 9", Fault::DataBlockMissing, 1},
      {"AUF DB 5\nL DBW 100", Fault::DataBlockTooShort, 2},
      {"L DB5.DBD 8", Fault::DataBlockTooShort, 1},
      {"L DIW 0", Fault::DataBlockMissing, 1},
      {"L 'AB'", Fault::Unsupported, 1},
      {"L W#16#01A3\nBTI", Fault::BcdError, 2},
  };
  for (const cpu_test::StopCase& c : cases) {
    cpu_test::Rig rig;
    ASSERT_EQ(tk::cpu::LoadResult::Ok, rig.cpu.LoadDataBlock(5, std::vector<uint8_t>(10)));
    ASSERT_TRUE(rig.Load(c.program)) << c.program;
    EXPECT_FALSE(rig.RunFc()) << c.program;
    cpu_test::ExpectStopped(rig.cpu, c);
    // STOP refuses further runs until a restart.
    EXPECT_FALSE(rig.RunFc());
  }
}

}  // namespace accumulator_test
