// Every statement form of the block library's operation table runs in the
// controller, in both mnemonic sets: none is left to "not executable".
#include <gtest/gtest.h>

#include "tests/cpu/cpu_test_support.h"

namespace statement_forms_test {

using namespace tk::blkcomp;

// A representative operand for each operand class (German spelling).
std::string OperandFor(OperandClass c, Mnemonics m) {
  bool g = m == Mnemonics::German;
  switch (c) {
    case OperandClass::Bit:
    case OperandClass::BitOpt: return "M 0.0";
    case OperandClass::Value:
    case OperandClass::Store: return "MW 2";
    case OperandClass::Counted:
    case OperandClass::Timer: return "T 1";
    case OperandClass::Counter: return g ? "Z 1" : "C 1";
    case OperandClass::Jump: return "E";
    case OperandClass::Call:
    case OperandClass::BlockOnly: return "FC 2";
    case OperandClass::Pointer: return "P#0.0";
    case OperandClass::IntReq:
    case OperandClass::IntOpt: return "1";
    case OperandClass::DataBlock: return "DB 1";
    case OperandClass::ConstOpt: return "W#16#1";
    default: return "";
  }
}

TEST(CpuStatementForms, EveryOperationOfTheTableRuns) {
  for (Mnemonics m : {Mnemonics::German, Mnemonics::International}) {
    for (const OpInfo& op : OpTable()) {
      std::string mnemonic = m == Mnemonics::German ? op.german : op.international;
      std::string operand = OperandFor(op.operand, m);
      if (op.code == 132 || op.code == 133) operand = "MD 4";  // TAR1/TAR2 store; a constant stops (see below)
      std::string statement = mnemonic + (operand.empty() ? "" : " " + operand);
      std::string open = m == Mnemonics::German ? "U(" : "A(";
      std::string text = "SET\n";
      if (op.code == kOpClose) text += open + "\n";
      text += statement + "\n";
      if (mnemonic.back() == '(') text += ")\n";
      text += "E: NOP 0";
      cpu_test::Rig rig;
      ASSERT_EQ(tk::cpu::LoadResult::Ok, rig.cpu.LoadDataBlock(1, std::vector<uint8_t>(8)));
      ASSERT_EQ(tk::cpu::LoadResult::Ok, rig.cpu.LoadBlock(tk::cpu::BlockType::FC, 2, {}, {}));
      ASSERT_TRUE(rig.Load(text, m)) << text;
      EXPECT_TRUE(rig.RunFc()) << text << "\n" << rig.LastDiag();
    }
  }
}

TEST(CpuStatementForms, StoringIntoAConstantStops) {
  // Assembles (the pointer class takes constants for LAR and +AR) but cannot run.
  cpu_test::Rig rig;
  ASSERT_TRUE(rig.Load("TAR1 P#0.0"));
  EXPECT_FALSE(rig.RunFc());
  cpu_test::ExpectStopped(rig.cpu, {"TAR1 P#0.0", tk::cpu::Fault::Parameter, 1});
}

}  // namespace statement_forms_test
