// Generated condition and action networks run in the controller simulator:
// the networks the generators wrote into the block, behind a first network
// that jumps into them the way the sequencer body does, with the step
// records and the criteria bits of the instance in a data block.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "compiler/gen/cond_net.h"
#include "compiler/gen/emitter.h"
#include "compiler/gen/perm_net.h"
#include "compiler/layout/layout.h"
#include "compiler/gen/step_act.h"
#include "host/blkcomp/stl/stl.h"
#include "host/cpu/cpu.h"
#include "host/cpu/download.h"
#include "tests/compiler/gen_net_support.h"

namespace gen_net_run_test {

using namespace tk::comp::gen;
using tk::cpu::BlockType;
using tk::cpu::LoadResult;
namespace bc = tk::blkcomp;

constexpr const char* kRecord =
    "STRUCT S1 : BOOL; L1 : BOOL; V1 : BOOL; R1 : BOOL; A1 : BOOL; S0 : BOOL; L0 : BOOL; V0 : BOOL; "
    "X : BOOL; LA : BOOL; VA : BOOL; RA : BOOL; AA : BOOL; SS : BOOL; LS : BOOL; VS : BOOL; "
    "SNO : INT; T : TIME; U : TIME; END_STRUCT;\n";
constexpr uint16_t kDb = 20;

class GenNetRunTest : public gen_net_support::GenNetTest {
 protected:
  void TearDown() override {
    if (decl_) blkcomp_DeclFreeNext(decl_);
    GenNetTest::TearDown();
  }

  // S1 (initial) - T1 - S2 - T2 - chain end with the networks generated.
  void Generate() {
    auto column = chart_.Linear(1, 2);
    // T1: E 1.0 and MW 10 > 5, in the criteria form.
    column[1]->condition = lists_.InputAndComparison();
    column[2]->interlock = lists_.Statements({{"U", "M2.0"}, {"O", "M2.1"}});
    column[0]->actions = lists_.Actions({{"N", "A4.0", ""}, {"S1 S", "M1.0", ""}, {"D", "A4.1", "T#2S"}});
    column[2]->actions = lists_.Actions({{"S1 CU", "Z3", ""},
                                         {"N", "MW20 := MW22 + MW24", ""},
                                         {"N C", "A4.2", ""},
                                         {"S0 R", "M1.0", ""}});
    // A permanent condition before the chains, its criteria word in the
    // instance where the test's interface keeps CRIT.
    chart_.Record().permanent_before = lists_.Permanent(
        1, lists_.Statements({{"U", "E1.1"}, {"=", "CRIT[9]"}, {"NOP", "1"}, {"UN", "CRIT[9]"}, {"=", "A4.3"}}));
    GenContext& ctx = Analyse(chart_);
    const std::string source = std::string("VAR S1x : ") + kRecord + "S2x : " + kRecord +
                               "CRIT : ARRAY[0..31] OF BOOL;\nEND_VAR\n";
    uint32_t position = 0;
    ASSERT_EQ(BC_OK, blkcomp_DeclFromSource(ctx.host.context, source.c_str(), &decl_, &position, nullptr))
        << "at " << position;
    ctx.host.declarations = decl_;
    ASSERT_TRUE(tk::cpu::InterfaceFromDecl(decl_, ifc_));
    GenTransitions(ctx);
    GenSupervisions(ctx);
    GenInterlocks(ctx);
    GenActions(ctx);
    ASSERT_EQ(BC_OK, blkcomp_DeclFind(decl_, "CRIT", &item_, nullptr));
    layout_.pre_crit = static_cast<int32_t>(item_.bitAddress / 8);
    ctx.layout = &layout_;
    GenPermanent(ctx, kPermanentBefore);
    ASSERT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    elements_ = ctx.element;
    // The body, 3 transition networks, 1 interlock, 3 action networks and
    // the permanent condition.
    ASSERT_EQ(9, elements_);
    BCDECLITEM item{};
    ASSERT_EQ(BC_OK, blkcomp_DeclFind(decl_, "S1x", &item, nullptr));
    s1_ = item.bitAddress / 8;
    ASSERT_EQ(BC_OK, blkcomp_DeclFind(decl_, "S2x", &item, nullptr));
    s2_ = item.bitAddress / 8;
    ASSERT_EQ(BC_OK, blkcomp_DeclFind(decl_, "CRIT", &item, nullptr));
    crit_ = item.bitAddress / 8;
  }

  // Writes the first network (what the sequencer body would do), loads the
  // block with every network written and its instance, and starts.
  void Load(const std::function<void(StatementEmitter&)>& body) {
    {
      StatementEmitter e(*ctx_);
      e.Open(0);
      body(e);
      e.Finish();
      ASSERT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    }
    std::vector<std::vector<uint8_t>> networks;
    for (int32_t element = 0; element < elements_; ++element) {
      uint32_t size = 65535;
      std::vector<uint8_t> code(size);
      uint32_t extra = 0;
      ASSERT_EQ(BC_OK, blkcomp_ReadElement(ctx_->host.block, BC_SECTION_CODE, static_cast<uint32_t>(element) + 1,
                                           &size, code.data(), &extra));
      code.resize(size);
      networks.push_back(std::move(code));
    }
    cpu_.Stop();
    ASSERT_EQ(LoadResult::Ok, cpu_.LoadBlock(BlockType::FB, 10, networks, ifc_));
    if (!cpu_.HasDataBlock(kDb)) {
      ASSERT_EQ(LoadResult::Ok, cpu_.LoadDataBlock(kDb, std::vector<uint8_t>(ifc_.data_bytes)));
    }
    ASSERT_TRUE(cpu_.Start());
  }
  bool Run() { return cpu_.RunBlock({BlockType::FB, 10, kDb}); }
  std::string Diag() const { return cpu_.diagnostics().empty() ? std::string() : cpu_.diagnostics().back().text; }
  bool Bit(uint8_t area, uint32_t byte, uint8_t bit, uint16_t db = 0) {
    return *cpu_.Read(area, byte, bc::kSizeBit, db, bit) != 0;
  }
  void SetBit(uint8_t area, uint32_t byte, uint8_t bit, bool v, uint16_t db = 0) {
    ASSERT_TRUE(cpu_.Write(area, byte, bc::kSizeBit, v ? 1 : 0, db, bit));
  }
  bool Record(uint32_t record, uint32_t byte, uint8_t bit) { return Bit(bc::kAreaData, record + byte, bit, kDb); }
  void SetRecord(uint32_t record, uint32_t byte, uint8_t bit, bool v) { SetBit(bc::kAreaData, record + byte, bit, v, kDb); }

  tkcomp_test::Chart chart_;
  tk::comp::layout::Layout layout_;
  BCDECLITEM item_{};
  HBCDECL decl_ = nullptr;
  tk::cpu::BlockInterface ifc_;
  tk::cpu::Cpu cpu_;
  int32_t elements_ = 0;
  uint32_t s1_ = 0, s2_ = 0, crit_ = 0;
};

TEST_F(GenNetRunTest, ATransitionNetworkGivesItsConditionAndItsCriteria) {
  Generate();
  // The body jumps to T1 and keeps the result of the return in M 0.0.
  Load([](StatementEmitter& e) {
    e.Jump(op::kSPA, "T1");
    e.Text("TRET: = M 0.0");
    e.Op(op::kBEA);
  });
  struct Case {
    bool e10;
    int mw10;
    bool result, crit0, crit1;
  } cases[] = {{false, 0, false, false, false}, {true, 5, false, true, false}, {false, 6, false, false, true},
               {true, 6, true, true, true}};
  for (const Case& c : cases) {
    SetBit(bc::kAreaInput, 1, 0, c.e10);
    ASSERT_TRUE(cpu_.Write(bc::kAreaMemory, 10, bc::kSizeWord, static_cast<uint32_t>(c.mw10)));
    ASSERT_TRUE(Run()) << Diag();
    EXPECT_EQ(c.result, Bit(bc::kAreaMemory, 0, 0)) << c.e10 << " " << c.mw10;
    EXPECT_EQ(c.crit0, Bit(bc::kAreaData, crit_, 0, kDb));
    EXPECT_EQ(c.crit1, Bit(bc::kAreaData, crit_, 1, kDb));
  }
}

TEST_F(GenNetRunTest, AnInterlockNetworkGivesItsCondition) {
  Generate();
  Load([](StatementEmitter& e) {
    e.Jump(op::kSPA, "L2");
    e.Text("LRET: = M 0.1");
    e.Op(op::kBEA);
  });
  for (auto [m20, m21, result] : {std::tuple{false, false, false}, {true, false, true}, {false, true, true}}) {
    SetBit(bc::kAreaMemory, 2, 0, m20);
    SetBit(bc::kAreaMemory, 2, 1, m21);
    ASSERT_TRUE(Run());
    EXPECT_EQ(result, Bit(bc::kAreaMemory, 0, 1));
  }
}

TEST_F(GenNetRunTest, APermanentConditionWritesItsCriteriaBitAndItsCoil) {
  Generate();
  Load([](StatementEmitter& e) {
    e.Jump(op::kSPA, "PREY");
    e.Op(op::kNOP0);
    e.Label("PREX");
    e.Op(op::kBEA);
  });
  for (bool e11 : {false, true, false}) {
    SetBit(bc::kAreaInput, 1, 1, e11);
    ASSERT_TRUE(Run()) << Diag();
    // CRIT[9] is bit 1 of the second byte of the operation's word.
    EXPECT_EQ(e11, Bit(bc::kAreaData, crit_ + 1, 1, kDb));
    EXPECT_EQ(!e11, Bit(bc::kAreaOutput, 4, 3));
  }
}

TEST_F(GenNetRunTest, StepActionsActOnOutputsAndMemoryWhileTheStepIsActive) {
  Generate();
  // The body runs the actions of S1 and then of S2.
  Load([](StatementEmitter& e) {
    e.Jump(op::kSPA, "S1");
    e.Text("SRET: U M 0.7");
    e.Jump(op::kSPB, "DONE");
    e.Op(op::kSET);
    e.Text("S M 0.7");
    e.Jump(op::kSPA, "S2");
    e.Op(op::kNOP0);
    e.Label("DONE");
    e.Op(op::kSET);
    e.Text("R M 0.7");
    e.Op(op::kBEA);
  });
  // S1 active, just activated, and active for 3 s: N, S on S1 and D after 2 s.
  SetRecord(s1_, 1, 0, true);
  SetRecord(s1_, 0, 0, true);
  ASSERT_TRUE(cpu_.Write(bc::kAreaData, s1_ + 4, bc::kSizeDword, 3000, kDb));
  ASSERT_TRUE(cpu_.Write(bc::kAreaMemory, 22, bc::kSizeWord, 40));
  ASSERT_TRUE(cpu_.Write(bc::kAreaMemory, 24, bc::kSizeWord, 2));
  ASSERT_TRUE(Run()) << Diag();
  EXPECT_TRUE(Bit(bc::kAreaOutput, 4, 0));
  EXPECT_TRUE(Bit(bc::kAreaMemory, 1, 0));
  EXPECT_TRUE(Bit(bc::kAreaOutput, 4, 1));
  // S2 is not active: its N actions give 0, its assignment does not run.
  EXPECT_FALSE(Bit(bc::kAreaOutput, 4, 2));
  EXPECT_EQ(0u, *cpu_.Read(bc::kAreaMemory, 20, bc::kSizeWord));
  EXPECT_EQ(0u, *cpu_.CounterValue(3));

  // Next cycle S1 for 1 s, no event: D is off, the set memory stays; S2
  // active and just activated, its interlock not violated.
  SetRecord(s1_, 0, 0, false);
  ASSERT_TRUE(cpu_.Write(bc::kAreaData, s1_ + 4, bc::kSizeDword, 1000, kDb));
  SetRecord(s2_, 1, 0, true);
  SetRecord(s2_, 0, 0, true);
  ASSERT_TRUE(Run()) << Diag();
  EXPECT_FALSE(Bit(bc::kAreaOutput, 4, 1));
  EXPECT_TRUE(Bit(bc::kAreaMemory, 1, 0));
  EXPECT_EQ(42u, *cpu_.Read(bc::kAreaMemory, 20, bc::kSizeWord));
  EXPECT_EQ(1u, *cpu_.CounterValue(3));
  EXPECT_TRUE(Bit(bc::kAreaOutput, 4, 2));

  // The interlock of S2 violated (LA): the interlock-dependent action drops;
  // the count-up event is over, S2 left (S0) resets the memory.
  SetRecord(s2_, 0, 0, false);
  SetRecord(s2_, 1, 1, true);
  SetRecord(s2_, 0, 5, true);
  ASSERT_TRUE(Run()) << Diag();
  EXPECT_FALSE(Bit(bc::kAreaOutput, 4, 2));
  EXPECT_EQ(1u, *cpu_.CounterValue(3));
  EXPECT_FALSE(Bit(bc::kAreaMemory, 1, 0));
}

}  // namespace gen_net_run_test
