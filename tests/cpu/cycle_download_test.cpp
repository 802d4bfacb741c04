// Download from a project (the block library's stored machine code and
// interfaces, instance data blocks with their initial values), the cycle
// with inputs set and forced, outputs written, and replacing blocks in STOP.
#include <gtest/gtest.h>

#include <optional>

#include "host/blkcomp/blkcomp.h"
#include "host/cpu/download.h"
#include "tests/blkcomp/fixture.h"
#include "tests/cpu/cpu_test_support.h"

namespace cycle_download_test {

using namespace tk::blkcomp;
using tk::cpu::BlockType;
using tk::cpu::LoadResult;

// EN takes byte 0 and the two INTs start on word boundaries, so an instance data block holds EN in
// bit 0.0, COUNT at byte 2 and LIMIT at byte 4. The tests read these offsets directly, so a change
// here moves them.
constexpr const char* kFbInterface =
    "VAR_INPUT EN : BOOL := TRUE; END_VAR VAR COUNT : INT := 5; LIMIT : INT := 7; END_VAR";
// Three networks. The second compares the raised COUNT with LIMIT: from 5, the first cycle gives 6
// >= 7 and leaves A 0.3 off, the second gives 7 >= 7 and sets it.
constexpr const char* kFbCode =
    "U E 0.0\nU #EN\n= A 0.0\n---\nL #COUNT\nL 1\n+I\nT #COUNT\nL #LIMIT\n>=I\n= A 0.3\n---\nL EB 1\nT AB 1";

// Stores FB 10, FC 1 and the instance DB 20 in a fresh project for each test, which may then store
// more blocks or overwrite these before it downloads.
class CycleDownloadTest : public blkcomp_test::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    StoreBlock(AUT_TYPE_FB, "FB10", 10, kFbInterface, kFbCode);
    StoreBlock(AUT_TYPE_FC, "FC1", 1, "", "U E 0.1\n= A 0.1");
    // The source names FB 10 and gives no layout or values of its own, so FB 10 must be stored
    // before this is compiled; the instance then starts with COUNT = 5.
    std::string text = "DATA_BLOCK DB 20 FB 10 BEGIN END_DATA_BLOCK\n";
    HBCCONTEXT ctx = nullptr;
    ASSERT_EQ(BC_OK, blkcomp_CreateContext(&ctx, 0x10, 1, nullptr, nullptr, nullptr, 0));
    uint32_t error = 0;
    ASSERT_EQ(BC_OK, blkcomp_CompileSource(ctx, text.c_str(), static_cast<uint32_t>(text.size()), blocks_, program_,
                                           3, &error));
    blkcomp_DeleteContext(ctx);
  }
  // Stores a block with its interface and one code element per network.
  HAUTOBJ StoreBlock(int type, const char* name, int number, const char* decl, const char* code,
                     std::vector<std::vector<uint8_t>> raw = {}) {
    // The key keeps an FB and an FC of the same number apart: FB 10 is 101, FC 1 is 10. A second
    // store under the same key rewrites the same object instead of creating another block.
    HAUTOBJ b = existing_[number * 10 + (type == AUT_TYPE_FB)];
    if (!b) b = existing_[number * 10 + (type == AUT_TYPE_FB)] = NewBlock(type, name, number);
    HBCDECL list = nullptr;
    EXPECT_EQ(BC_OK, blkcomp_DeclFromSource(nullptr, decl, &list, nullptr, b));
    std::vector<uint8_t> bin(4096);
    // Goes in as the room in the buffer and comes back as the bytes used, which is the length
    // stored as the interface.
    uint32_t size = static_cast<uint32_t>(bin.size());
    EXPECT_EQ(BC_OK, blkcomp_DeclToBinary(list, bin.data(), &size, 72));
    EXPECT_EQ(AUT_OK, AUTSetLongBinaryAttribute(b, BC_ATTR_INTERFACE, bin.data(), static_cast<int>(size)));
    // Code passed in raw wins over the text, which lets a test store damaged bytes. Assembling
    // needs the declaration list to place names such as #COUNT, so the list is freed only
    // afterwards.
    if (raw.empty()) raw = cpu_test::Assemble(code, Mnemonics::German, list);
    blkcomp_DeclFreeNext(list);
    EXPECT_EQ(BC_OK, blkcomp_OpenBlock(b, session_, 0));
    uint32_t info[10] = {};
    EXPECT_EQ(BC_OK, blkcomp_GetBlockInfo(b, info));
    // Clears the networks of an earlier store, since the new ones are appended and would otherwise
    // follow the old program. Running from the last number down to 1 means that taking one away
    // cannot shift those still to be visited; a block without networks skips the loop.
    for (uint32_t i = info[3]; i >= 1; --i) blkcomp_WriteSection(b, BC_SECTION_CODE, i, 0, nullptr, 0, BC_WRITE_REPLACE);
    for (const auto& n : raw)
      EXPECT_EQ(BC_OK, blkcomp_WriteSection(b, BC_SECTION_CODE, 0, static_cast<uint32_t>(n.size()), n.data(), 0,
                                            BC_WRITE_APPEND));
    EXPECT_EQ(BC_OK, blkcomp_StoreBlock(b, 2));
    EXPECT_EQ(BC_OK, blkcomp_CloseBlock(b));
    return b;
  }
  // COUNT of the instance in DB 20. The result is dereferenced unchecked, so DB 20 must be loaded
  // first.
  uint32_t Count(const tk::cpu::Cpu& cpu) { return *cpu.Read(kAreaData, 2, kSizeWord, 20); }

  std::map<int, HAUTOBJ> existing_;
};

TEST_F(CycleDownloadTest, DownloadedProgramRunsCycles) {
  tk::cpu::Cpu cpu;
  tk::cpu::DownloadReport report;
  ASSERT_TRUE(tk::cpu::Download(cpu, blocks_, report)) << report.problem;
  // The report lists code blocks ahead of the data block, and the comparison depends on that
  // order.
  EXPECT_EQ((std::vector<std::string>{"FB 10", "FC 1", "DB 20"}), report.loaded);
  EXPECT_EQ(5u, Count(cpu));  // initial values
  EXPECT_EQ(1u, *cpu.Read(kAreaData, 0, kSizeBit, 20, 0));
  // Each entry is type, number and instance data block. FB 10 works on DB 20; FC 1 has no
  // instance, so it gets 0.
  cpu.SetCyclicProgram({{BlockType::FB, 10, 20}, {BlockType::FC, 1, 0}});
  ASSERT_TRUE(cpu.Start());
  cpu.SetInput(0, 0, true);
  cpu.SetInputByte(1, 0x5A);
  EXPECT_FALSE(*cpu.Output(0, 0));  // outputs change at the cycle end only
  ASSERT_TRUE(cpu.RunCycle()) << cpu.diagnostics().back().text;
  EXPECT_TRUE(*cpu.Output(0, 0));
  // E 0.1 was never set, so FC 1 writes 0 here.
  EXPECT_FALSE(*cpu.Output(0, 1));
  EXPECT_FALSE(*cpu.Output(0, 3));
  EXPECT_EQ(0x5Au, *cpu.OutputByte(1));
  EXPECT_EQ(6u, Count(cpu));
  ASSERT_TRUE(cpu.RunCycle());
  EXPECT_TRUE(*cpu.Output(0, 3));  // COUNT reached LIMIT
  // A forced input holds whatever the caller sets.
  ASSERT_TRUE(cpu.ForceInput(0, 0, false));
  // E 0.1 is forced on without ever being set, while E 0.0 is forced off although it was set on.
  // Both directions of the override are covered.
  ASSERT_TRUE(cpu.ForceInput(0, 1, true));
  ASSERT_TRUE(cpu.RunCycle());
  EXPECT_FALSE(*cpu.Output(0, 0));
  EXPECT_TRUE(*cpu.Output(0, 1));
  // Without forces the inputs return to what the caller set: E 0.0 to the 1 from before the first
  // cycle, E 0.1 to 0.
  cpu.ClearForces();
  ASSERT_TRUE(cpu.RunCycle());
  EXPECT_TRUE(*cpu.Output(0, 0));
  EXPECT_FALSE(*cpu.Output(0, 1));
}

TEST_F(CycleDownloadTest, BlocksAreReplacedOnlyInStop) {
  tk::cpu::Cpu cpu;
  tk::cpu::DownloadReport report;
  ASSERT_TRUE(tk::cpu::Download(cpu, blocks_, report)) << report.problem;
  cpu.SetCyclicProgram({{BlockType::FC, 1, 0}});
  ASSERT_TRUE(cpu.Start());
  cpu.SetInput(0, 1, true);
  ASSERT_TRUE(cpu.RunCycle());
  EXPECT_TRUE(*cpu.Output(0, 1));
  // Changes only the project. The controller still holds the FC 1 that writes A 0.1 until a
  // download is accepted.
  HAUTOBJ fc = StoreBlock(AUT_TYPE_FC, "FC1", 1, "", "U E 0.1\n= A 0.2");
  tk::cpu::DownloadReport again;
  EXPECT_FALSE(tk::cpu::DownloadBlock(cpu, fc, again));
  // The arguments are empty because the state alone must decide the result while the controller
  // runs.
  EXPECT_EQ(LoadResult::NotInStop, cpu.LoadBlock(BlockType::FC, 1, {}, {}));
  EXPECT_EQ(LoadResult::NotInStop, cpu.LoadDataBlock(20, {}));
  cpu.Stop();
  ASSERT_TRUE(tk::cpu::DownloadBlock(cpu, fc, again)) << again.problem;
  ASSERT_TRUE(cpu.Start());
  ASSERT_TRUE(cpu.RunCycle());
  // E 0.1 is not set again after the restart, so this also shows that inputs survive STOP.
  EXPECT_TRUE(*cpu.Output(0, 2));
  EXPECT_TRUE(*cpu.Output(0, 1));  // outputs keep their process image
}

TEST_F(CycleDownloadTest, StartNeedsEveryBlockOfTheCyclicProgram) {
  tk::cpu::Cpu cpu;
  tk::cpu::DownloadReport report;
  ASSERT_TRUE(tk::cpu::Download(cpu, blocks_, report));
  // FB 10 is loaded but DB 21 is not, so the instance is what fails. The next program names a code
  // block that is missing instead.
  cpu.SetCyclicProgram({{BlockType::FB, 10, 21}});
  EXPECT_FALSE(cpu.Start());
  EXPECT_EQ(tk::cpu::State::Stop, cpu.state());
  EXPECT_EQ(tk::cpu::Fault::DataBlockMissing, cpu.diagnostics().back().fault);
  cpu.SetCyclicProgram({{BlockType::FC, 9, 0}});
  EXPECT_FALSE(cpu.Start());
  EXPECT_EQ("FC 9", cpu.diagnostics().back().block);
  EXPECT_EQ(tk::cpu::Fault::BlockMissing, cpu.diagnostics().back().fault);
}

TEST_F(CycleDownloadTest, DamagedCodeLoadsNothing) {
  std::vector<uint8_t> bad = cpu_test::Assemble("U E 0.0\n= A 0.0")[0];
  // An XOR with a nonzero value is certain to change the byte, whatever the assembler put there.
  bad[10] ^= 0x55;
  StoreBlock(AUT_TYPE_FC, "FC3", 3, "", "", {bad});
  tk::cpu::Cpu cpu;
  tk::cpu::DownloadReport report;
  EXPECT_FALSE(tk::cpu::Download(cpu, blocks_, report));
  EXPECT_NE(std::string::npos, report.problem.find("FC 3")) << report.problem;
  EXPECT_TRUE(report.loaded.empty());
  // FB 10 and DB 20 are intact, yet they are not loaded either: one bad block refuses the whole
  // download.
  EXPECT_FALSE(cpu.HasBlock(BlockType::FB, 10));
  EXPECT_FALSE(cpu.HasDataBlock(20));
}

// A block without code would run as one that does nothing: it is refused,
// and so is a damaged code section, each naming the code section.
TEST_F(CycleDownloadTest, ABlockWithoutCodeIsRefusedNamingItsCodeSection) {
  // Stored whole first, so that only the code section differs between the cases.
  HAUTOBJ fc = StoreBlock(AUT_TYPE_FC, "FC3", 3, "", "U E 0.0\n= A 0.0");
  auto section = [](std::vector<uint8_t> tail) {
    std::vector<uint8_t> bytes = {'T', 'K', 'S', '1', 0, 0, 0, 0};
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
  };
  struct Case {
    const char* what;
    // Optional, because an attribute that is absent and one that is present but holds no networks
    // are different inputs, though both must give the same message.
    std::optional<std::vector<uint8_t>> stored;  // the code section's bytes; none: missing
    std::string problem;
  } cases[] = {
      {"missing", std::nullopt, "FC 3: the code section is empty or missing (the block is not compiled)"},
      {"without networks", section({0, 0, 0, 0}),
       "FC 3: the code section is empty or missing (the block is not compiled)"},
      {"only empty networks", section({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       "FC 3: the code section is empty or missing (the block is not compiled)"},
      {"damaged", section({1, 0, 0, 0, 0, 0, 0, 0, 9, 0}), "FC 3: the code section is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stored)
      ASSERT_EQ(AUT_OK, AUTSetLongBinaryAttribute(fc, BC_SECTION_CODE, c.stored->data(),
                                                  static_cast<int>(c.stored->size())));
    else
      AUTDeleteAttribute(fc, BC_SECTION_CODE);
    // A new controller for each case, so a block left from an earlier one cannot hide a wrong
    // load.
    tk::cpu::Cpu cpu;
    tk::cpu::DownloadReport report;
    EXPECT_FALSE(tk::cpu::Download(cpu, blocks_, report));
    EXPECT_EQ(c.problem, report.problem);
    EXPECT_TRUE(report.loaded.empty());
    EXPECT_FALSE(cpu.HasBlock(BlockType::FB, 10));
    // The same block is tried through the full download, the single download and the check without
    // a controller. All three must give the identical text.
    tk::cpu::DownloadReport one;
    EXPECT_FALSE(tk::cpu::DownloadBlock(cpu, fc, one));
    EXPECT_EQ(c.problem, one.problem);
    EXPECT_FALSE(cpu.HasBlock(BlockType::FC, 3));
    std::string problem;
    EXPECT_FALSE(tk::cpu::CheckBlock(fc, problem));
    EXPECT_EQ(c.problem, problem);
  }
}

TEST_F(CycleDownloadTest, MultipleInstancesAndTimerCounterParameters) {
  // K is a static that grows by one per call, and N hands it out, so the output counts the calls
  // of this instance.
  StoreBlock(AUT_TYPE_FB, "FB12", 12, "VAR_INPUT X : BOOL; END_VAR VAR_OUTPUT N : INT; END_VAR VAR K : INT; END_VAR",
             "L #K\nL 1\n+I\nT #K\nT #N");
  // FB 12 is stored first because INNER is declared with its type. FIRST is not used by the code;
  // it moves INNER away from the start of the data block, so the inner block works only if its
  // statics are addressed from the instance's own offset.
  StoreBlock(AUT_TYPE_FB, "FB11", 11,
             "VAR_INPUT TIM : TIMER; CNT : COUNTER; GO : BOOL; END_VAR VAR_OUTPUT Q : BOOL; V : WORD; END_VAR\n"
             "VAR FIRST : INT; INNER : FB 12; END_VAR",
             "U #GO\nL Y4T#1s\nSE #TIM\nU #TIM\n= #Q\nU #GO\nZV #CNT\nL #CNT\nT #V\n"
             "CALL #INNER | #GO | MW 40");
  StoreBlock(AUT_TYPE_FC, "FC1", 1, "", "CALL FB 11, DB 30 | T 3 | Z 4 | E 0.0 | M 1.0 | MW 10");
  std::string text = "DATA_BLOCK DB 30 FB 11 BEGIN END_DATA_BLOCK\n";
  HBCCONTEXT ctx = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_CreateContext(&ctx, 0x10, 1, nullptr, nullptr, nullptr, 0));
  uint32_t error = 0;
  ASSERT_EQ(BC_OK, blkcomp_CompileSource(ctx, text.c_str(), static_cast<uint32_t>(text.size()), blocks_, program_, 3,
                                         &error));
  blkcomp_DeleteContext(ctx);

  tk::cpu::Cpu cpu;
  tk::cpu::DownloadReport report;
  ASSERT_TRUE(tk::cpu::Download(cpu, blocks_, report)) << report.problem;
  cpu.SetCyclicProgram({{BlockType::FC, 1, 0}});
  ASSERT_TRUE(cpu.Start());
  cpu.SetInput(0, 0, true);
  // The first cycle starts the one-second on-delay and counts the rising edge of E 0.0. The clock
  // has not been advanced, so Q stays off.
  ASSERT_TRUE(cpu.RunCycle()) << cpu_test::DiagText(cpu);
  EXPECT_EQ(1u, *cpu.Read(kAreaMemory, 10, kSizeWord));  // the counter through its parameter
  EXPECT_EQ(1u, *cpu.Read(kAreaMemory, 40, kSizeWord));  // the multiple instance ran
  EXPECT_FALSE(*cpu.Read(kAreaMemory, 1, kSizeBit, 0, 0));
  // Simulated time moves on by exactly the timer's one second, so the test does not have to wait.
  cpu.AdvanceClock(1000);
  ASSERT_TRUE(cpu.RunCycle()) << cpu_test::DiagText(cpu);
  EXPECT_TRUE(*cpu.Read(kAreaMemory, 1, kSizeBit, 0, 0));  // the timer through its parameter
  EXPECT_TRUE(*cpu.TimerState(3));
  // E 0.0 stayed on, so the second cycle brought no new edge and the counter remains at 1, while
  // the inner block's K went on to 2.
  EXPECT_EQ(1u, *cpu.CounterValue(4));
  EXPECT_EQ(2u, *cpu.Read(kAreaMemory, 40, kSizeWord));  // its statics stay inside DB 30
  // A timer parameter takes a timer only.
  cpu.Stop();
  // A memory word in place of the timer still assembles and downloads; the mismatch shows only
  // when the call runs.
  StoreBlock(AUT_TYPE_FC, "FC1", 1, "", "CALL FB 11, DB 30 | MW 0 | Z 4 | E 0.0 | M 1.0 | MW 10");
  ASSERT_TRUE(tk::cpu::Download(cpu, blocks_, report)) << report.problem;
  ASSERT_TRUE(cpu.Start());
  EXPECT_FALSE(cpu.RunCycle());
  // The position is the CALL in FC 1, not the statement in FB 11 that would use the timer.
  cpu_test::ExpectStopped(cpu, {"timer parameter", tk::cpu::Fault::Parameter, 1});
}

// Parameters that are not elementary, from stored interfaces: a STRING input
// copied into the instance, an FC's ARRAY output copied back, a structure
// in/out reached through its pointer.
TEST_F(CycleDownloadTest, PointerAndCopiedParametersFromStoredInterfaces) {
  // S takes bytes 0 to 5 of the instance: maximum length, actual length, then four characters. DIB
  // 3 is therefore the second character, 'B'. The statements on [#R] raise the caller's word
  // through the pointer.
  StoreBlock(AUT_TYPE_FB, "FB13", 13,
             "VAR_INPUT S : STRING[4]; END_VAR VAR_IN_OUT R : STRUCT X : INT; Y : INT; END_STRUCT; END_VAR",
             "L DIB 3\nT MB 10\nL MW [#R]\nL 1\n+I\nT MW [#R]");
  // Writes only A[2], leaving A[1] to show what the copy back does with an element the block never
  // touched.
  StoreBlock(AUT_TYPE_FC, "FC2", 2, "VAR_INPUT K : INT; END_VAR VAR_OUTPUT A : ARRAY[1..2] OF INT; END_VAR",
             "L #K\nT #A[2]");
  StoreBlock(AUT_TYPE_FC, "FC1", 1, "", "CALL FB 13, DB 32 | 'AB' | MW 20\nCALL FC 2 | 9 | MD 30");
  std::string text = "DATA_BLOCK DB 32 FB 13 BEGIN END_DATA_BLOCK\n";
  HBCCONTEXT ctx = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_CreateContext(&ctx, 0x10, 1, nullptr, nullptr, nullptr, 0));
  uint32_t error = 0;
  ASSERT_EQ(BC_OK, blkcomp_CompileSource(ctx, text.c_str(), static_cast<uint32_t>(text.size()), blocks_, program_, 3,
                                         &error));
  blkcomp_DeleteContext(ctx);

  tk::cpu::Cpu cpu;
  tk::cpu::DownloadReport report;
  ASSERT_TRUE(tk::cpu::Download(cpu, blocks_, report)) << report.problem;
  cpu.SetCyclicProgram({{BlockType::FC, 1, 0}});
  ASSERT_TRUE(cpu.Start());
  cpu.Write(kAreaMemory, 20, kSizeWord, 100);
  // All ones beforehand, so that a half that is not copied back would be seen. A[1] lands in the
  // high word and A[2] in the low one, giving 0x00000009.
  cpu.Write(kAreaMemory, 30, kSizeDword, 0xFFFFFFFF);
  ASSERT_TRUE(cpu.RunCycle()) << cpu_test::DiagText(cpu);
  ASSERT_TRUE(cpu.RunCycle()) << cpu_test::DiagText(cpu);
  EXPECT_EQ(uint32_t{'B'}, *cpu.Read(kAreaMemory, 10, kSizeByte));
  // Two cycles add 1 each to the preset 100, so the additions reached MW 20 itself and not a copy.
  EXPECT_EQ(102u, *cpu.Read(kAreaMemory, 20, kSizeWord));
  // A[1] was never written: the FC's zeroed parameter area goes back with A[2].
  EXPECT_EQ(9u, *cpu.Read(kAreaMemory, 30, kSizeDword));
  // The instance holds the string and the pointer to MW 20 (area 0x83, 20 * 8).
  const std::vector<uint8_t>* db = cpu.DataBlock(32);
  ASSERT_NE(nullptr, db);
  // Six bytes of string and six of pointer are compared below, and the block must be that long
  // before the range is taken.
  ASSERT_GE(db->size(), 12u);
  // In order: maximum length 4, actual length 2, the two characters and two unused bytes, then
  // data block number 0 and the pointer, whose last byte 0xA0 is 160 = 20 * 8.
  EXPECT_EQ((std::vector<uint8_t>{4, 2, 'A', 'B', 0, 0, 0, 0, 0x83, 0, 0, 0xA0}),
            std::vector<uint8_t>(db->begin(), db->begin() + 12));
}

}  // namespace cycle_download_test
