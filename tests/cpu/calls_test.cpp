// Block calls: FBs with instance data blocks and parameters of every passing
// kind, FCs with parameter areas, unconditional and conditional calls, the
// system functions and the faults of calls.
#include <gtest/gtest.h>

#include <tuple>

#include "host/blkcomp/blkcomp.h"
#include "host/blkcomp/stl/vk2.h"
#include "tests/cpu/cpu_test_support.h"

namespace calls_test {

using namespace tk::blkcomp;
using tk::cpu::BlockType;
using tk::cpu::Fault;
using tk::cpu::LoadResult;

constexpr const char* kFbInterface =
    "VAR_INPUT IN1 : INT; EN : BOOL; END_VAR\n"
    "VAR_OUTPUT OUT1 : INT; Q : BOOL; END_VAR\n"
    "VAR_IN_OUT ACC : DINT; END_VAR\n"
    "VAR COUNT : INT; END_VAR\n"
    "VAR_TEMP T1 : INT; END_VAR";
constexpr const char* kFbCode =
    "U #EN\n= #Q\nL #IN1\nL 2\n*I\nT #T1\nL #T1\nT #OUT1\n---\n"
    "L #ACC\nL L#1\n+D\nT #ACC\nL #COUNT\nL 1\n+I\nT #COUNT";
constexpr const char* kFcInterface = "VAR_INPUT A : INT; B : INT; END_VAR VAR_OUTPUT S : INT; END_VAR";
constexpr const char* kFcCode = "L #A\nL #B\n+I\nT #S";

class CallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(LoadResult::Ok, cpu_.LoadBlock(BlockType::FB, 10, cpu_test::Assemble(kFbCode, Mnemonics::German, fb_.get()),
                                             fb_.Interface()));
    ASSERT_EQ(LoadResult::Ok, cpu_.LoadBlock(BlockType::FC, 5, cpu_test::Assemble(kFcCode, Mnemonics::German, fc_.get()),
                                             fc_.Interface()));
    ASSERT_EQ(LoadResult::Ok, cpu_.LoadBlock(BlockType::FC, 6, cpu_test::Assemble("L MW 30\nL 1\n+I\nT MW 30"), {}));
    ASSERT_EQ(LoadResult::Ok, cpu_.LoadBlock(BlockType::FC, 7, cpu_test::Assemble("CALL FC 7"), {}));
    ASSERT_EQ(14u, fb_.Interface().data_bytes);
    for (uint16_t db : {20, 21}) ASSERT_EQ(LoadResult::Ok, cpu_.LoadDataBlock(db, std::vector<uint8_t>(14)));
    ASSERT_EQ(LoadResult::Ok, cpu_.LoadDataBlock(22, std::vector<uint8_t>(4)));
    ASSERT_EQ(LoadResult::Ok, cpu_.LoadDataBlock(5, std::vector<uint8_t>{0x12, 0x34}));
  }
  // Loads FC 1 and starts.
  bool Program(const std::string& text) {
    cpu_.Stop();
    return cpu_.LoadBlock(BlockType::FC, 1, cpu_test::Assemble(text), {}) == LoadResult::Ok && cpu_.Start();
  }
  bool Run() { return cpu_.RunBlock({BlockType::FC, 1, 0}); }
  uint32_t Item(uint16_t db, const char* name) {
    BCDECLITEM item{};
    EXPECT_EQ(BC_OK, blkcomp_DeclFind(static_cast<HBCDECL>(fb_.get()), name, &item, nullptr)) << name;
    return *cpu_.Read(kAreaData, item.bitAddress / 8, item.type == BC_TYPE_DINT ? kSizeDword : kSizeWord, db);
  }
  uint32_t MW(uint32_t b) { return *cpu_.Read(kAreaMemory, b, kSizeWord); }
  uint32_t MD(uint32_t b) { return *cpu_.Read(kAreaMemory, b, kSizeDword); }
  bool M(uint32_t b, uint8_t bit) { return *cpu_.Read(kAreaMemory, b, kSizeBit, 0, bit) != 0; }
  std::string Diag() const { return cpu_test::DiagText(cpu_); }

  cpu_test::Decl fb_{kFbInterface};
  cpu_test::Decl fc_{kFcInterface};
  tk::cpu::Cpu cpu_;
};

TEST_F(CallsTest, FbWithInstanceDataAndEveryParameterKind) {
  ASSERT_TRUE(Program(
      "AUF DB 5\n"
      "CALL FB 10, DB 20 | MW 0 | M 2.0 | MW 4 | M 2.1 | MD 8\n"
      "CALL FB 10, DB 20 | MW 0 | M 2.0 | MW 4 | M 2.1 | MD 8\n"
      "CALL FB 10, DB 21 | 21 | TRUE | MW 12 | M 2.2 | MD 16\n"
      "L DBW 0\nT MW 20"));
  cpu_.Write(kAreaMemory, 0, kSizeWord, 0xFFFD);  // -3
  cpu_.Write(kAreaMemory, 2, kSizeBit, 1, 0, 0);
  cpu_.Write(kAreaMemory, 8, kSizeDword, 40);
  ASSERT_TRUE(Run()) << Diag();
  EXPECT_EQ(0xFFFAu, MW(4));        // output: -6
  EXPECT_TRUE(M(2, 1));             // boolean output
  EXPECT_EQ(42u, MD(8));            // in/out twice incremented
  EXPECT_EQ(2u, Item(20, "COUNT"));  // statics stay in the instance
  EXPECT_EQ(42u, MW(12));           // constants as inputs
  EXPECT_TRUE(M(2, 2));
  EXPECT_EQ(1u, Item(21, "COUNT"));
  EXPECT_EQ(0xFFFDu, Item(20, "IN1"));  // inputs are kept in the instance
  EXPECT_EQ(0x1234u, MW(20));           // the caller's DB register came back
}

TEST_F(CallsTest, FbParametersLeftOutKeepTheirInstanceValues) {
  ASSERT_TRUE(Program("CALL FB 10, DB 20 | 7 | - | MW 4\nCALL FB 10, DB 20 | - | - | MW 6"));
  ASSERT_TRUE(Run()) << Diag();
  EXPECT_EQ(14u, MW(4));
  EXPECT_EQ(14u, MW(6));  // IN1 still 7 from the first call
}

TEST_F(CallsTest, FcParametersAndUnconditionalAndConditionalCalls) {
  ASSERT_TRUE(Program("CALL FC 5 | 3 | MW 20 | MW 22\nUC FC 6\nU M 0.0\nCC FC 6\nAUF DI 21\nUC FB 10"));
  cpu_.Write(kAreaMemory, 20, kSizeWord, 4);
  ASSERT_TRUE(Run()) << Diag();
  EXPECT_EQ(7u, MW(22));
  EXPECT_EQ(1u, MW(30));
  cpu_.Write(kAreaMemory, 0, kSizeBit, 1, 0, 0);
  ASSERT_TRUE(Run()) << Diag();
  EXPECT_EQ(3u, MW(30));
  EXPECT_EQ(2u, Item(21, "COUNT"));  // UC FB runs on the open instance
}

TEST_F(CallsTest, SystemFunctions) {
  ASSERT_TRUE(Program(
      "CALL SFC 64 | MD 40\n"
      "CALL SFC 52 | TRUE | W#16#A001 | MW 0 | L#7 | MW 50\n"
      "CALL SFC 17 | M 2.0 | W#16#EEEE | L#100 | MW 0 | MW 52\n"
      "CALL SFC 18 | M 2.1 | W#16#EEEE | L#101 | - | MW 54"));
  cpu_.AdvanceClock(12345);
  cpu_.Write(kAreaMemory, 0, kSizeWord, 9);
  cpu_.Write(kAreaMemory, 50, kSizeWord, 0xFFFF);
  ASSERT_TRUE(Run()) << Diag();
  EXPECT_EQ(12345u, MD(40));
  const auto& e = cpu_.diagnostics().back();
  EXPECT_EQ(0xA001u, e.event);
  EXPECT_EQ(12345u, e.time_ms);
  EXPECT_EQ(9u, e.info1);
  EXPECT_EQ(7u, e.info2);
  EXPECT_EQ(0u, MW(50));
  EXPECT_TRUE(cpu_.messages().empty());  // no signal change yet
  // Signal edges make messages: coming, nothing while held, going.
  const struct { uint32_t bits; size_t count; } steps[] = {{1, 1}, {1, 1}, {3, 2}, {2, 3}, {0, 4}};
  for (auto s : steps) {
    cpu_.Write(kAreaMemory, 2, kSizeByte, s.bits);
    ASSERT_TRUE(Run());
    EXPECT_EQ(s.count, cpu_.messages().size());
  }
  const auto& m = cpu_.messages();
  EXPECT_EQ(100u, m[0].event_id);
  EXPECT_TRUE(m[0].coming);
  EXPECT_TRUE(m[0].acknowledge);
  EXPECT_EQ(9u, m[0].value);
  EXPECT_EQ(0xEEEEu, m[0].id);
  EXPECT_EQ(101u, m[1].event_id);
  EXPECT_FALSE(m[1].acknowledge);
  EXPECT_EQ(100u, m[2].event_id);
  EXPECT_FALSE(m[2].coming);
  EXPECT_EQ(101u, m[3].event_id);
  EXPECT_FALSE(m[3].coming);
}

TEST_F(CallsTest, CallFaultsStopWithTheirCause) {
  const cpu_test::StopCase cases[] = {
      {"NOP 0\nCALL FC 77", Fault::BlockMissing, 2},
      {"CALL FB 10, DB 99", Fault::DataBlockMissing, 1},
      {"CALL FB 10, DB 22", Fault::DataBlockTooShort, 1},
      {"CALL FC 5 | 3 | - | MW 22", Fault::Parameter, 1},
      {"CALL FC 5 | 3 | 4 | 5", Fault::Parameter, 1},
      {"CALL FC 5 | 3 | 4 | MW 22 | MW 24", Fault::Parameter, 1},
      {"CALL FC 5 | M 0.0 | 4 | MW 22", Fault::Parameter, 1},
      {"NOP 0\nCALL FC 5 | 3 | 4 | MW 2047", Fault::AreaLimit, 2},  // writing the output back
      {"UC FC 5", Fault::Parameter, 1},
      {"CALL SFC 99", Fault::UnknownSystemBlock, 1},
      {"CALL SFB 3, DB 20", Fault::UnknownSystemBlock, 1},
      {"CALL FC 7", Fault::CallDepth, 1},  // in FC 7
  };
  for (const cpu_test::StopCase& c : cases) {
    ASSERT_TRUE(Program(c.program)) << c.program;
    EXPECT_FALSE(Run()) << c.program;
    cpu_test::ExpectStopped(cpu_, c, c.fault == Fault::CallDepth ? "FC 7" : "FC 1");
  }
}

// The controller has no system function blocks: a call of one, directly or
// as a multiple instance, stops it, across cycles as on the first.
TEST(CallsSfb, SystemFunctionBlocksStop) {
  // FB 10 with the multiple instance TM : SFB 4 at byte 0, calling it as the
  // assembler places the name (item type 32, a multiple instance of an SFB).
  CodeList list;
  Statement nop;
  ASSERT_EQ(0u, AssembleText("NOP 0", Mnemonics::German, nop));
  Statement call;
  call.op = kOpCall;
  call.instance_flag = 1;
  Operand tm;
  tm.kind = OperandKind::Named;
  tm.area = kAreaInstance;
  tm.name = "TM";
  tm.item_type = 32;
  call.operands.push_back(tm);
  list.statements.push_back(nop);
  list.statements.push_back(call);
  std::vector<uint8_t> code;
  ASSERT_EQ(0u, vk2::Encode(list, code));
  tk::cpu::BlockInterface ifc;
  ifc.instances.push_back({0, 0});
  ifc.data_bytes = 64;
  tk::cpu::Cpu cpu;
  ASSERT_EQ(LoadResult::Ok, cpu.LoadBlock(BlockType::FB, 10, {code}, ifc));
  ASSERT_EQ(LoadResult::Ok, cpu.LoadBlock(BlockType::FC, 1, cpu_test::Assemble("CALL SFB 4, DB 7"), {}));
  ASSERT_EQ(LoadResult::Ok, cpu.LoadDataBlock(7, std::vector<uint8_t>(64)));
  ASSERT_EQ(LoadResult::Ok, cpu.LoadDataBlock(8, std::vector<uint8_t>(64)));
  for (auto [call, block, statement] : {std::tuple{tk::cpu::ProgramCall{BlockType::FC, 1, 0}, "FC 1", 1u},
                                        std::tuple{tk::cpu::ProgramCall{BlockType::FB, 10, 8}, "FB 10", 2u}}) {
    cpu.SetCyclicProgram({call});
    ASSERT_TRUE(cpu.Start());
    cpu.AdvanceClock(100);
    EXPECT_FALSE(cpu.RunCycle()) << block;
    cpu_test::ExpectStopped(cpu, {"", Fault::UnknownSystemBlock, statement}, block);
    EXPECT_NE(std::string::npos, cpu.diagnostics().back().text.find("SFB")) << cpu.diagnostics().back().text;
  }
}

}  // namespace calls_test
