// The statement emitter as the generators use it during a compile: the
// statements of every form as the block stores them, block-wide labels,
// and the failures that switch a network off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/gen/emitter.h"
#include "tests/compiler/chart_builder.h"
#include "tests/compiler/gen_test_support.h"
#include "host/symtable/symtable.h"

namespace emitter_test {

using gen_test::GenContext;
using gen_test::Msg;
using tk::comp::gen::StatementEmitter;
using tkcomp_test::Chart;
namespace op = tk::comp::gen::op;

class GenEmitterTest : public gen_test::GenProject {
 protected:
  // Compiles a two-step chart whose network 0 is `body`.
  int32_t Compile(gen_test::StageFn body, gen_test::StageFn transitions = nullptr) {
    const int32_t h = OpenBound();
    Chart chart;
    chart.Linear(1, 2);
    Bind(chart);
    gen_test::Slots().sequencer = std::move(body);
    gen_test::Slots().transitions = std::move(transitions);
    return gc_com_compile_code(h, &chart.Record(), 1);
  }
  // The label in front of a listed statement ("" for none).
  static std::string LabelOf(const std::string& line) {
    const size_t colon = line.find(':');
    return colon == std::string::npos ? "" : line.substr(0, colon);
  }
  // The target of a listed jump.
  static std::string TargetOf(const std::string& line) { return line.substr(line.rfind(' ') + 1); }

  gen_test::ScopedStages stages_;
};

// Each form of statement as the block holds it afterwards (worked out from
// the statement-list rules: German mnemonics, interface names kept).
TEST_F(GenEmitterTest, EveryFormIsStoredAsWritten) {
  const int32_t h = Compile([](GenContext& ctx) {
    StatementEmitter e(ctx);
    e.Open(0);
    e.Op(op::kSET);                                 // SET
    e.Bit(op::kS, "SQ_FLAGS.CYC_OP");               // S SQ_FLAGS.CYC_OP
    e.LocalBit(op::kUN, "L0.0");                    // UN L 0.0
    e.IndirectBit(op::kU, 1, 1, 6);                 // U [AR1,P#1.6]
    e.IndirectBit(op::kAssign, 2, 0, 3);            // = [AR2,P#0.3]
    e.TextF("lar1 p#%d.0", 24);                     // LAR1 P#24.0
    e.Jump(op::kSPB, "TqBE");                       // SPB TqBE
    e.Text("L B#16#1");                             // L B#16#1
    e.Call("call SFC 64", {"#S_INT"});              // CALL SFC 64 with one parameter
    e.Op(op::kBEA);
    e.Label("TqBE");                                // the BEA carries TqBE
    e.Finish();
  });
  EXPECT_EQ(0, h & 2) << ::testing::PrintToString(Errors(handles_.back()));
  const std::vector<std::string> expected = {
      "SET",           "S SQ_FLAGS.CYC_OP", "UN L 0.0", "U DIX [AR1,P#1.6]", "= DIX [AR2,P#0.3]",
      "LAR1 P#24.0",   "SPB TqBE",          "L B#16#1", "CALL SFC 64",        "TqBE: BEA"};
  EXPECT_EQ(expected, Listing(0));
}

// Labels are names of the block: C100 and C1000 are two labels, however
// few characters the host takes, and each jump reaches its own statement.
TEST_F(GenEmitterTest, LongLabelsStayApart) {
  const int32_t h = Compile([](GenContext& ctx) {
    StatementEmitter e(ctx);
    e.Open(0);
    e.Jump(op::kSPBN, "C100");
    e.Jump(op::kSPBN, "C1000");
    e.Jump(op::kSPA, "ZNXT");
    e.Op(op::kSET);
    e.Label("C100");
    e.Op(op::kCLR);
    e.Label("C1000");
    e.Text("ZNXT: BEA");
    e.Finish();
  });
  ASSERT_EQ(0, h & 2) << ::testing::PrintToString(Errors(handles_.back()));
  const std::vector<std::string> listing = Listing(0);
  ASSERT_EQ(6u, listing.size());
  EXPECT_EQ("C100", LabelOf(listing[3]));
  EXPECT_NE("", LabelOf(listing[4]));
  EXPECT_NE("C100", LabelOf(listing[4]));
  EXPECT_EQ(LabelOf(listing[3]), TargetOf(listing[0]));
  EXPECT_EQ(LabelOf(listing[4]), TargetOf(listing[1]));
  EXPECT_EQ("ZNXT: BEA", listing[5]);
  EXPECT_EQ("SPA ZNXT", listing[2]);
}

// A network jumps into another by label: the same name is the same label in
// every network of the block, and a name marks one statement only.
TEST_F(GenEmitterTest, LabelsAreBlockWide) {
  int32_t h = Compile(
      [](GenContext& ctx) {
        StatementEmitter e(ctx);
        e.Open(0);
        e.Jump(op::kSPA, "TRANS_ONE");
        e.Op(op::kBEA);
        e.Finish();
      },
      [](GenContext& ctx) {
        StatementEmitter e(ctx);
        e.Open(ctx.element);
        e.Op(op::kSET);
        e.Label("TRANS_ONE");
        e.Op(op::kBEA);
        e.Finish();
        ++ctx.element;
      });
  ASSERT_EQ(0, h & 2) << ::testing::PrintToString(Errors(handles_.back()));
  const std::string target = TargetOf(Listing(0)[0]);
  EXPECT_EQ(target, LabelOf(Listing(1)[0]));

  // Marking a second statement with a name is an error of the emitter.
  h = Compile([](GenContext& ctx) {
    StatementEmitter e(ctx);
    e.Open(0);
    e.Op(op::kSET);
    e.Label("C7");
    e.Op(op::kSET);
    e.Label("C7");
    e.Finish();
  });
  EXPECT_EQ(2, h & 2);
  EXPECT_EQ((std::vector<Msg>{{0, 0, 1085, 49}}), Errors(handles_.back()));

  // A statement carries one label: a second name on it is an error too.
  h = Compile([](GenContext& ctx) {
    StatementEmitter e(ctx);
    e.Open(0);
    e.Text("NX_S: TAK");
    e.Label("SMA1");
    e.Finish();
  });
  EXPECT_EQ(2, h & 2);
  EXPECT_EQ((std::vector<Msg>{{0, 0, 1085, 49}}), Errors(handles_.back()));
}

TEST_F(GenEmitterTest, FailuresSwitchTheNetworkOff) {
  struct Case {
    const char* what;
    gen_test::StageFn body;
    std::vector<Msg> errors;
  };
  const std::vector<Case> cases = {
      {"element 999", [](GenContext& ctx) {
         StatementEmitter e(ctx);
         e.Open(998);
         EXPECT_TRUE(e.Ok());
         e.Open(999);
         EXPECT_FALSE(e.Ok());
         e.Op(op::kSET);
         e.Finish();
       }, {{100, 0, 0, 117}}},
      {"syntax", [](GenContext& ctx) {
         StatementEmitter e(ctx);
         e.Open(0);
         e.Text("XYZ 1");
         e.Op(op::kSET);
         e.Finish();
       }, {{0, 0, 1100, 7658}}},
      {"not a local bit", [](GenContext& ctx) {
         StatementEmitter e(ctx);
         e.Open(0);
         e.LocalBit(op::kU, "SQ_FLAGS.CYC_OP");
         e.Finish();
       }, {{0, 0, 1102, 49}}},
      {"indirect register 3", [](GenContext& ctx) {
         StatementEmitter e(ctx);
         e.Open(0);
         e.IndirectBit(op::kU, 3, 0, 0);
         e.Finish();
       }, {{0, 0, 1108, 49}}},
      {"a call text the host rejects", [](GenContext& ctx) {
         StatementEmitter e(ctx);
         e.Open(0);
         e.Call("call", {"#S_INT"});
         e.Finish();
       }, {{100, 0, 64, 106}}},
      {"errors before", [](GenContext& ctx) {
         ctx.Error(200, 1, 0, 413);
         StatementEmitter e(ctx);
         e.Open(0);
         EXPECT_FALSE(e.Ok());
         e.Op(op::kSET);
         e.Finish();
       }, {{200, 1, 0, 413}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(2, Compile(c.body) & 2) << c.what;
    EXPECT_EQ(c.errors, Errors(handles_.back())) << c.what;
    EXPECT_EQ(0u, CodeElements()) << c.what;
  }
}

// A parameter written "%" and a quoted symbol is the symbol when the form
// with "%" resolves to nothing.
TEST_F(GenEmitterTest, PercentSymbolParameterResolvesWithoutThePercent) {
  HAUTOBJ table = SymtabOfProgram(program_, 1);
  ASSERT_EQ(AUT_OK, SymtabAdd(table, "Motor", "M 5.0", "BOOL", ""));
  auto call = [](const char* parameter) {
    return [parameter](GenContext& ctx) {
      StatementEmitter e(ctx);
      e.Open(0);
      e.Call("call SFC 64", {parameter});
      e.Op(op::kBEA);
      e.Finish();
    };
  };
  EXPECT_EQ(0, Compile(call("%\"Motor\"")) & 2) << ::testing::PrintToString(Errors(handles_.back()));
  EXPECT_EQ((std::vector<std::string>{"CALL SFC 64", "BEA"}), Listing(0));
  EXPECT_EQ(2, Compile(call("%\"Pump\"")) & 2);
  EXPECT_EQ((std::vector<Msg>{{0, 0, 1111, 49}}), Errors(handles_.back()));
}

}  // namespace emitter_test
