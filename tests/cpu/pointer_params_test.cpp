// Parameters that are not elementary: STRING, ARRAY, STRUCT and DT inputs
// and outputs copied into and out of the instance or parameter area, complex
// in/out parameters and POINTER formals passed as pointers, ANY formals, and
// memory-indirect operands through interface names (area-crossing through a
// pointer parameter, area-internal through a double word).
#include <gtest/gtest.h>

#include "host/blkcomp/blkcomp.h"
#include "tests/cpu/cpu_test_support.h"

namespace pointer_params_test {

using namespace tk::blkcomp;
using tk::cpu::BlockType;
using tk::cpu::Fault;
using tk::cpu::LoadResult;

// Instance of FB 20, worked out by hand from the layout rules:
//   S_IN STRING[4]       0..5   (max length, length, 4 characters)
//   A_IN ARRAY[1..3] INT 6..11
//   P    POINTER         12..17 (DB number, area pointer)
//   Q    ANY             18..27 (0x10, type, repetition, DB, area pointer)
//   R_OUT STRUCT         28..33 (X INT, Y DINT)
//   R_IO  STRUCT         34..39 (a pointer: in/out)
//   N    INT             40..41
constexpr const char* kCalleeInterface =
    "VAR_INPUT S_IN : STRING[4]; A_IN : ARRAY[1..3] OF INT; P : POINTER; Q : ANY; END_VAR\n"
    "VAR_OUTPUT R_OUT : STRUCT X : INT; Y : DINT; END_STRUCT; END_VAR\n"
    "VAR_IN_OUT R_IO : STRUCT X : INT; Y : DINT; END_STRUCT; END_VAR\n"
    "VAR N : INT; END_VAR";
// Copies what it received into bit memory, answers through its output and
// adds N to the first word of its in/out structure, where it lies.
constexpr const char* kCalleeCode =
    "L DIB 1\nT MB 100\nL DIB 3\nT MB 101\n"  // string length and second character
    "L DIW 8\nT MW 102\n"                     // A_IN[2]
    "L MW [#P]\nT MW 104\n"                   // through the POINTER
    "L DIB 19\nT MB 106\nL DIW 20\nT MW 108\nL DIW 22\nT MW 110\nL DID 24\nT MD 112\n"
    "L DBW [#Q]\nT MW 116\n"                    // through the ANY
    "L 77\nT DIW 28\nL L#-5\nT DID 30\n"        // the output structure
    "L DIW 34\nT MW 118\nL DID 36\nT MD 120\n"  // the in/out pointer
    "L DBW [#R_IO]\nL #N\n+I\nT DBW [#R_IO]";

// Caller FB 21 with its instance DB 31:
//   SRC STRING[4] 0..5, ARR ARRAY[1..3] INT 6..11, REC STRUCT 12..17,
//   OUTREC STRUCT 18..23; temporary TREC STRUCT at L 0..5.
constexpr const char* kCallerInterface =
    "VAR SRC : STRING[4]; ARR : ARRAY[1..3] OF INT; REC : STRUCT X : INT; Y : DINT; END_STRUCT;\n"
    "OUTREC : STRUCT X : INT; Y : DINT; END_STRUCT; END_VAR\n"
    "VAR_TEMP TREC : STRUCT X : INT; Y : DINT; END_STRUCT; END_VAR";
constexpr const char* kCallerCode =
    "L 5\nT LW 0\n"  // TREC.X
    "CALL FB 20, DB 30 | #SRC | #ARR | MW 50 | #REC | #OUTREC | #TREC\n"
    "L LW 0\nT MW 60\n"
    "CALL FB 20, DB 30 | - | - | P#52.0 | - | - | #REC\n";

class PointerParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(
        LoadResult::Ok,
        cpu_.LoadBlock(BlockType::FB, 20, cpu_test::Assemble(kCalleeCode, Mnemonics::German, callee_.get()),
                       callee_.Interface()));
    ASSERT_EQ(
        LoadResult::Ok,
        cpu_.LoadBlock(BlockType::FB, 21, cpu_test::Assemble(kCallerCode, Mnemonics::German, caller_.get()),
                       caller_.Interface()));
    ASSERT_EQ(42u, callee_.Interface().data_bytes);
    ASSERT_EQ(24u, caller_.Interface().data_bytes);
    std::vector<uint8_t> callee(42);
    callee[41] = 10;  // N
    ASSERT_EQ(LoadResult::Ok, cpu_.LoadDataBlock(30, callee));
    // SRC 'XYZ' (max 4), ARR 1 2 3, REC X=1000 Y=L#-1, OUTREC empty.
    std::vector<uint8_t> caller{4, 3, 'X', 'Y', 'Z', 0, 0, 1, 0, 2, 0, 3, 0x03, 0xE8, 0xFF, 0xFF, 0xFF, 0xFF};
    caller.resize(24);
    ASSERT_EQ(LoadResult::Ok, cpu_.LoadDataBlock(31, caller));
  }
  uint32_t Addr(const cpu_test::Decl& d, const char* name) {
    BCDECLITEM item{};
    EXPECT_EQ(BC_OK, blkcomp_DeclFind(static_cast<HBCDECL>(d.get()), name, &item, nullptr)) << name;
    return item.bitAddress / 8;
  }
  uint32_t Mem(uint32_t b, uint8_t size) { return *cpu_.Read(kAreaMemory, b, size); }
  uint32_t Db(uint16_t db, uint32_t b, uint8_t size) { return *cpu_.Read(kAreaData, b, size, db); }
  std::string Diag() const { return cpu_test::DiagText(cpu_); }

  cpu_test::Decl callee_{kCalleeInterface};
  cpu_test::Decl caller_{kCallerInterface};
  tk::cpu::Cpu cpu_;
};

TEST_F(PointerParamsTest, TheLayoutIsTheBlockLibrarys) {
  const struct {
    const char* name;
    uint32_t byte;
  } places[] = {{"S_IN", 0}, {"A_IN", 6}, {"P", 12}, {"Q", 18}, {"R_OUT", 28}, {"R_IO", 34}, {"N", 40}};
  for (auto p : places) EXPECT_EQ(p.byte, Addr(callee_, p.name)) << p.name;
  const struct {
    const char* name;
    uint32_t byte;
  } caller[] = {{"SRC", 0}, {"ARR", 6}, {"REC", 12}, {"OUTREC", 18}, {"TREC", 0}};
  for (auto p : caller) EXPECT_EQ(p.byte, Addr(caller_, p.name)) << p.name;
  tk::cpu::BlockInterface ifc = callee_.Interface();
  ASSERT_EQ(6u, ifc.params.size());
  const struct {
    tk::cpu::Param::Passing passing;
    uint32_t bytes;
  } kinds[] = {{tk::cpu::Param::Copy, 6}, {tk::cpu::Param::Copy, 6}, {tk::cpu::Param::Pointer, 0},
               {tk::cpu::Param::Any, 0},  {tk::cpu::Param::Copy, 6}, {tk::cpu::Param::Pointer, 0}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(kinds[i].passing, ifc.params[i].passing) << i;
    EXPECT_EQ(kinds[i].bytes, ifc.params[i].bytes) << i;
  }
}

TEST_F(PointerParamsTest, FbCallWithEveryPassingKind) {
  cpu_.Write(kAreaMemory, 50, kSizeWord, 0x1111);
  cpu_.Write(kAreaMemory, 52, kSizeWord, 0x2222);
  ASSERT_TRUE(cpu_.Start());
  ASSERT_TRUE(cpu_.RunBlock({BlockType::FB, 21, 31})) << Diag();
  // First call. Copied inputs: STRING and ARRAY.
  EXPECT_EQ(3u, Mem(100, kSizeByte));
  EXPECT_EQ(uint32_t{'Y'}, Mem(101, kSizeByte));
  EXPECT_EQ(2u, Mem(102, kSizeWord));
  const std::vector<uint8_t>* inst = cpu_.DataBlock(30);
  EXPECT_EQ((std::vector<uint8_t>{4, 3, 'X', 'Y', 'Z', 0}),
            std::vector<uint8_t>(inst->begin(), inst->begin() + 6));
  // The POINTER: the first call's to MW 50 read 0x1111 (checked in the next
  // test); the instance now holds the second call's P#52.0, area-internal.
  EXPECT_EQ(0u, Db(30, 12, kSizeWord));
  EXPECT_EQ(0x000001A0u, Db(30, 14, kSizeDword));
  // The ANY to REC: BYTE x 6 in DB 31 from byte 12; read through it: REC.X.
  EXPECT_EQ(2u, Mem(106, kSizeByte));
  EXPECT_EQ(6u, Mem(108, kSizeWord));
  EXPECT_EQ(31u, Mem(110, kSizeWord));
  EXPECT_EQ(0x84000060u, Mem(112, kSizeDword));
  EXPECT_EQ(1000u, Mem(116, kSizeWord));
  // The output structure was copied back into OUTREC.
  EXPECT_EQ(77u, Db(31, 18, kSizeWord));
  EXPECT_EQ(0xFFFFFFFBu, Db(31, 20, kSizeDword));
  // The in/out structure in the caller's temporary data: 5 + N.
  EXPECT_EQ(15u, Mem(60, kSizeWord));
  // Second call: the POINTER is P#52.0 (area-internal, so MW 52 for L MW [#P]),
  // the in/out is REC in DB 31; the left-out inputs kept their values.
  EXPECT_EQ(0x2222u, Mem(104, kSizeWord));
  EXPECT_EQ(31u, Mem(118, kSizeWord));
  EXPECT_EQ(0x84000060u, Mem(120, kSizeDword));
  EXPECT_EQ(1010u, Db(31, 12, kSizeWord));
  EXPECT_EQ(0xFFFFFFFFu, Db(31, 14, kSizeDword));  // REC.Y untouched
}

TEST_F(PointerParamsTest, FirstCallPointsIntoTheCallersLocalData) {
  // Only the first call: the in/out pointer names the caller's local data.
  cpu_.Stop();
  ASSERT_EQ(
      LoadResult::Ok,
      cpu_.LoadBlock(BlockType::FB, 21,
                     cpu_test::Assemble("CALL FB 20, DB 30 | #SRC | #ARR | MW 50 | #REC | #OUTREC | #TREC",
                                        Mnemonics::German, caller_.get()),
                     caller_.Interface()));
  ASSERT_TRUE(cpu_.Start());
  cpu_.Write(kAreaMemory, 50, kSizeWord, 0x1111);
  ASSERT_TRUE(cpu_.RunBlock({BlockType::FB, 21, 31})) << Diag();
  EXPECT_EQ(0x1111u, Mem(104, kSizeWord));         // through the POINTER to MW 50
  EXPECT_EQ(0x83000190u, Db(30, 14, kSizeDword));  // area M, byte 50 * 8
  EXPECT_EQ(0u, Mem(118, kSizeWord));
  EXPECT_EQ(0x87000000u, Mem(120, kSizeDword));  // the caller's local data, byte 0
}

// An FC copies its complex parameters through its own parameter area and
// passes an in/out pointer it received on to another FC.
TEST(PointerParamsFc, CopiesAndPointersThroughFcs) {
  // FC 2: S_IN STRING[6] 0..7, D_OUT DT 8..15, A_IO ARRAY[0..1] OF INT (pointer) 16..21.
  cpu_test::Decl fc2(
      "VAR_INPUT S_IN : STRING[6]; END_VAR VAR_OUTPUT D_OUT : DT; END_VAR\n"
      "VAR_IN_OUT A_IO : ARRAY[0..1] OF INT; END_VAR");
  // FC 3: A_IO ARRAY[0..1] OF INT (pointer) 0..5.
  cpu_test::Decl fc3("VAR_IN_OUT A_IO : ARRAY[0..1] OF INT; END_VAR");
  tk::cpu::Cpu cpu;
  ASSERT_EQ(22u, fc2.Interface().data_bytes);
  ASSERT_EQ(LoadResult::Ok, cpu.LoadBlock(BlockType::FC, 2,
                                          cpu_test::Assemble("CALL FC 3 | #A_IO\nL MW [#A_IO]\nT MW 30",
                                                             Mnemonics::German, fc2.get()),
                                          fc2.Interface()));
  ASSERT_EQ(LoadResult::Ok, cpu.LoadBlock(BlockType::FC, 3,
                                          cpu_test::Assemble("L DBW [#A_IO]\nL 1\n+I\nT DBW [#A_IO]",
                                                             Mnemonics::German, fc3.get()),
                                          fc3.Interface()));
  ASSERT_EQ(
      LoadResult::Ok,
      cpu.LoadBlock(BlockType::FC, 1,
                    cpu_test::Assemble(
                        "CALL FC 2 | 'ABC' | DB7.DBB 0 | MW 20\nCALL FC 2 | DB7.DBB 8 | MB 40 | DB7.DBW 16"),
                    {}));
  std::vector<uint8_t> db7(20);
  for (uint8_t i = 0; i < 8; ++i) db7[i] = static_cast<uint8_t>(0x90 + i);  // a DT
  db7[8] = 6;
  db7[9] = 2;
  db7[10] = 'O';
  db7[11] = 'K';
  db7[16] = 0x01;  // DB7.DBW 16 = 0x0100
  ASSERT_EQ(LoadResult::Ok, cpu.LoadDataBlock(7, db7));
  ASSERT_TRUE(cpu.Start());
  cpu.Write(kAreaMemory, 20, kSizeWord, 41);
  ASSERT_TRUE(cpu.RunBlock({BlockType::FC, 1, 0})) << cpu_test::DiagText(cpu);
  // FC 3 incremented MW 20 through the pointer FC 2 passed on; FC 2 read it after.
  EXPECT_EQ(42u, *cpu.Read(kAreaMemory, 20, kSizeWord));
  // The DT output: FC 2 never wrote it, so the zeroed parameter area came
  // back into DB 7 bytes 0..7, then into MB 40..47.
  const std::vector<uint8_t>* d = cpu.DataBlock(7);
  EXPECT_EQ(std::vector<uint8_t>(8, 0), std::vector<uint8_t>(d->begin(), d->begin() + 8));
  // Second call: the in/out was DB7.DBW 16 (0x0100 + 1), read back through [#A_IO]
  // with the MW prefix crossing into DB 7.
  EXPECT_EQ(0x0101u, *cpu.Read(kAreaData, 16, kSizeWord, 7));
  EXPECT_EQ(0x0101u, *cpu.Read(kAreaMemory, 30, kSizeWord));
}

TEST_F(PointerParamsTest, FaultsStopWithTheirCause) {
  const cpu_test::StopCase cases[] = {
      // A string constant longer than the formal's maximum.
      {"CALL FB 20, DB 30 | 'ABCDE'", Fault::Parameter, 1},
      // A copied input beyond the end of bit memory.
      {"CALL FB 20, DB 30 | - | MB 2045", Fault::AreaLimit, 1},
      // A constant for a copied output and for an in/out.
      {"CALL FB 20, DB 30 | - | - | - | - | 5", Fault::Parameter, 1},
      {"CALL FB 20, DB 30 | - | - | - | - | - | L#5", Fault::Parameter, 1},
      // A pointer to peripheral outputs does not exist.
      {"CALL FB 20, DB 30 | - | - | PAW 0", Fault::Parameter, 1},
      // The copied output does not fit where it goes back.
      {"NOP 0\nCALL FB 20, DB 30 | - | - | MW 0 | MW 0 | MB 2044 | MW 10", Fault::AreaLimit, 2},
      // The ANY formal for a constant.
      {"CALL FB 20, DB 30 | - | - | - | 7", Fault::Parameter, 1},
  };
  for (const cpu_test::StopCase& c : cases) {
    cpu_.Stop();
    ASSERT_EQ(LoadResult::Ok, cpu_.LoadBlock(BlockType::FC, 1, cpu_test::Assemble(c.program), {}));
    ASSERT_TRUE(cpu_.Start());
    EXPECT_FALSE(cpu_.RunBlock({BlockType::FC, 1, 0})) << c.program;
    cpu_test::ExpectStopped(cpu_, c);
  }
}

// Faults inside the callee: a pointer parameter that names no place, a name
// that holds no pointer.
TEST_F(PointerParamsTest, FaultsThroughPointersInTheCallee) {
  const struct {
    const char* code;
    Fault fault;
  } cases[] = {
      {"L 99\nT DIW 12\nL DW#16#84000000\nT DID 14\nL MW [#P]", Fault::DataBlockMissing},
      {"L DW#16#99000000\nT DID 14\nL MW [#P]", Fault::AreaLimit},
      {"L DW#16#83FFFFF8\nT DID 14\nL MW [#P]", Fault::AreaLimit},
      {"L DW#16#83000001\nT DID 14\nL MW [#P]", Fault::Misaligned},
      {"L MW [#N]", Fault::Parameter},
      {"L 0\nT DIB 18\nL MW [#Q]", Fault::Parameter},  // no ANY pointer in Q
      // A pointer to peripheral inputs reads them but does not write them.
      {"L DW#16#80000000\nT DID 14\nL MW [#P]\nT MW [#P]", Fault::Parameter},
      {"L DW#16#80000000\nT DID 14\nSET\n= M [#P]", Fault::Parameter},
  };
  for (const auto& c : cases) {
    cpu_.Stop();
    ASSERT_EQ(LoadResult::Ok,
              cpu_.LoadBlock(BlockType::FB, 20, cpu_test::Assemble(c.code, Mnemonics::German, callee_.get()),
                             callee_.Interface()));
    ASSERT_EQ(LoadResult::Ok, cpu_.LoadBlock(BlockType::FC, 1, cpu_test::Assemble("CALL FB 20, DB 30"), {}));
    ASSERT_TRUE(cpu_.Start());
    EXPECT_FALSE(cpu_.RunBlock({BlockType::FC, 1, 0})) << c.code;
    ASSERT_FALSE(cpu_.diagnostics().empty());
    EXPECT_EQ(c.fault, cpu_.diagnostics().back().fault) << c.code << ": " << Diag();
    EXPECT_EQ("FB 20", cpu_.diagnostics().back().block) << c.code;
  }
}

// A double word of the interface holds an area-internal pointer: the
// operand's own area is used; a word holds a timer or counter number.
TEST(PointerParamsNames, AreaInternalPointersAndNumbersInNames) {
  cpu_test::Decl fb(
      "VAR_INPUT PI : DWORD; END_VAR VAR PS : DWORD; W : WORD; END_VAR VAR_TEMP PT : DWORD; END_VAR");
  const struct {
    const char* code;
    uint32_t mw200;
  } cases[] = {
      {"L P#4.0\nT #PS\nL MW [#PS]\nT MW 200", 0x0405},              // bit memory 4, 5
      {"L P#2.0\nT #PT\nL DBW [#PT]\nT MW 200", 0x0203},             // the open data block DB 9
      {"L P#3.0\nT #PI\nL DIB [#PI]\nT MW 200", 0x0018},             // the instance: byte 3 of PI itself
      {"L P#6.1\nT #PS\nSET\nS M [#PS]\nL MW 6\nT MW 200", 0x0200},  // a bit
      {"L 3\nT #W\nSET\nL C#7\nS Z [#W]\nL Z 3\nT MW 200", 7},       // counter 3 set to 7
  };
  for (const auto& c : cases) {
    tk::cpu::Cpu cpu;
    ASSERT_EQ(LoadResult::Ok, cpu.LoadBlock(BlockType::FB, 5,
                                            cpu_test::Assemble(std::string("AUF DB 9\n") + c.code,
                                                               Mnemonics::German, fb.get()),
                                            fb.Interface()))
        << c.code;
    ASSERT_EQ(LoadResult::Ok, cpu.LoadDataBlock(6, std::vector<uint8_t>(fb.Interface().data_bytes)));
    ASSERT_EQ(LoadResult::Ok, cpu.LoadDataBlock(9, std::vector<uint8_t>{0, 1, 2, 3}));
    ASSERT_TRUE(cpu.Start());
    cpu.Write(kAreaMemory, 4, kSizeWord, 0x0405);
    ASSERT_TRUE(cpu.RunBlock({BlockType::FB, 5, 6})) << c.code << ": " << cpu_test::DiagText(cpu);
    EXPECT_EQ(c.mw200, *cpu.Read(kAreaMemory, 200, kSizeWord)) << c.code;
  }
}

// Passing on a pointer to the caller's local data is refused: the callee's
// callee could not reach it.
TEST_F(PointerParamsTest, LocalDataPointerIsNotPassedOn) {
  cpu_test::Decl fc3("VAR_IN_OUT R : STRUCT X : INT; Y : DINT; END_STRUCT; END_VAR");
  cpu_.Stop();
  ASSERT_EQ(LoadResult::Ok,
            cpu_.LoadBlock(BlockType::FC, 3, cpu_test::Assemble("NOP 0", Mnemonics::German, fc3.get()),
                           fc3.Interface()));
  ASSERT_EQ(LoadResult::Ok,
            cpu_.LoadBlock(BlockType::FB, 20,
                           cpu_test::Assemble("NOP 0\nCALL FC 3 | #R_IO", Mnemonics::German, callee_.get()),
                           callee_.Interface()));
  ASSERT_EQ(LoadResult::Ok,
            cpu_.LoadBlock(BlockType::FC, 1,
                           cpu_test::Assemble("CALL FB 20, DB 30 | - | - | - | - | - | LB 4"), {}));
  ASSERT_TRUE(cpu_.Start());
  EXPECT_FALSE(cpu_.RunBlock({BlockType::FC, 1, 0}));
  cpu_test::ExpectStopped(cpu_, {"", Fault::Parameter, 2}, "FB 20");
}

// An ANY parameter passed on to another block's ANY keeps its ten bytes;
// one that names the caller's local data is refused.
TEST_F(PointerParamsTest, AnyIsPassedOn) {
  cpu_test::Decl fc4("VAR_INPUT Q2 : ANY; END_VAR");
  cpu_.Stop();
  ASSERT_EQ(LoadResult::Ok,
            cpu_.LoadBlock(BlockType::FC, 4,
                           cpu_test::Assemble("L DBW [#Q2]\nT MW 60", Mnemonics::German, fc4.get()),
                           fc4.Interface()));
  ASSERT_EQ(LoadResult::Ok,
            cpu_.LoadBlock(BlockType::FB, 20,
                           cpu_test::Assemble("NOP 0\nCALL FC 4 | #Q", Mnemonics::German, callee_.get()),
                           callee_.Interface()));
  ASSERT_EQ(LoadResult::Ok, cpu_.LoadBlock(BlockType::FC, 1,
                                           cpu_test::Assemble("CALL FB 20, DB 30 | - | - | - | MW 50"), {}));
  ASSERT_TRUE(cpu_.Start());
  cpu_.Write(kAreaMemory, 50, kSizeWord, 0x5A5A);
  ASSERT_TRUE(cpu_.RunBlock({BlockType::FC, 1, 0})) << Diag();
  EXPECT_EQ(0x5A5Au, Mem(60, kSizeWord));
  // The instance's ANY: WORD x 1, no DB, area M byte 50.
  const std::vector<uint8_t>* inst = cpu_.DataBlock(30);
  EXPECT_EQ((std::vector<uint8_t>{0x10, 4, 0, 1, 0, 0, 0x83, 0, 0x01, 0x90}),
            std::vector<uint8_t>(inst->begin() + 18, inst->begin() + 28));
  cpu_.Stop();
  ASSERT_EQ(LoadResult::Ok,
            cpu_.LoadBlock(BlockType::FC, 1, cpu_test::Assemble("CALL FB 20, DB 30 | - | - | - | LW 4"), {}));
  ASSERT_TRUE(cpu_.Start());
  EXPECT_FALSE(cpu_.RunBlock({BlockType::FC, 1, 0}));
  cpu_test::ExpectStopped(cpu_, {"", Fault::Parameter, 2}, "FB 20");
}

}  // namespace pointer_params_test
