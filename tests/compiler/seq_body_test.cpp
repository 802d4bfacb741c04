// The sequencer body of small charts: listings against tables worked out
// by hand, labels, variant refusals, and every statement assembled against
// the block's interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "compiler/frame/message_numbers.h"
#include "host/blkcomp/blkcomp.h"
#include "tests/compiler/seq_fixture.h"

namespace seq_body_test {

using seq_fixture::Body;
using seq_fixture::Settings;
using tk::comp::layout::Level;
using tkcomp_test::Chart;

constexpr Level kBase{false, false, false, false};
constexpr Level kV3{true, false, false, false};
constexpr Level kV4{true, true, false, false};
constexpr Level kV50{true, true, true, false};
constexpr Level kV51{true, true, true, true};

// A supervision or interlock condition of one contact.
struct Condition {
  gc_statement lines[2] = {};
  explicit Condition(const char* operand) {
    std::snprintf(lines[0].operation, sizeof lines[0].operation, "U");
    std::snprintf(lines[0].operand, sizeof lines[0].operand, "%s", operand);
  }
};

// S1 T1 S2 T2 S3 T3 back to S1; S2 supervised, S3 interlocked.
struct LoopChart {
  Chart chart;
  Condition supervision{"M 1.0"}, interlock{"M 1.1"};
  LoopChart() {
    auto nodes = chart.Linear(1, 3, true);
    seq_fixture::Rename(nodes);
    for (gc_chart_node* n : nodes) {
      if (n->kind == GC_NODE_STEP && n->number == 2) n->supervision = supervision.lines;
      if (n->kind == GC_NODE_STEP && n->number == 3) n->interlock = interlock.lines;
    }
  }
};

std::vector<int> Rows(int n) {
  std::vector<int> r;
  for (int i = 0; i < n; ++i) r.push_back(i);
  return r;
}

struct Variant {
  const char* what;
  Settings s;
};

std::vector<Variant> Variants() {
  std::vector<Variant> v;
  auto add = [&](const char* what, auto f) {
    Settings s;
    f(s);
    v.push_back({what, s});
  };
  add("253", [](Settings& s) { s.fb_interface = 253; s.ack_req = false; });
  add("252 base level", [](Settings& s) { s.level = kBase; });
  add("252 level 3", [](Settings&) {});
  add("252 level 4, array records", [](Settings& s) { s.level = kV4; s.ssb = 261; });
  add("251 level 3", [](Settings& s) { s.fb_interface = 251; });
  add("250 level 5.0, every row", [](Settings& s) {
    s.fb_interface = 250;
    s.level = kV50;
    s.inputs = Rows(29);
    s.outputs = Rows(32);
  });
  add("250 level 5.0, no S_SELOK", [](Settings& s) {
    s.fb_interface = 250;
    s.level = kV50;
    s.inputs = {1, 18, 21, 22, 24};
    s.outputs = {9, 17};
  });
  add("252 level 5.1, save switching", [](Settings& s) { s.level = kV51; s.save_switching = true; });
  add("252 user messages", [](Settings& s) { s.message_use = 245; });
  add("252 acknowledgeable messages", [](Settings& s) { s.message_use = 242; });
  add("252 mixed messages", [](Settings& s) { s.level = kV4; s.message_use = 0x0204; });
  add("252 user and plain messages", [](Settings& s) { s.level = kV4; s.message_use = 0x0401; });
  add("runtime function", [](Settings& s) { s.target_machine = 235; s.level = kV4; s.ssb = 261; });
  add("runtime function, reduced", [](Settings& s) { s.target_machine = 235; s.level = kV51; s.ssb = 265; });
  return v;
}

// The host's block library has no register loads of the instance data
// block's number; the body's first cycle uses one.
bool HostGap(const std::string& failure) { return failure.rfind("l DINO", 0) == 0; }

TEST(SeqBodyAssemblyTest, EveryStatementAssemblesAgainstTheInterface) {
  for (const Variant& v : Variants()) {
    LoopChart c;
    Body body(c.chart, v.s);
    ASSERT_EQ(0, body.analysis) << v.what;
    body.in.on_off_lines = 2;
    body.in.off_all_lines = 1;
    std::string text = body.DeclarationText();
    HBCDECL decl = nullptr;
    uint32_t pos = 0;
    ASSERT_EQ(BC_OK, blkcomp_DeclFromSource(nullptr, text.c_str(), &decl, &pos, nullptr))
        << v.what << ": " << text.substr(pos > 40 ? pos - 40 : 0, 80);
    seq_fixture::AsmSink sink(decl);
    ASSERT_FALSE(tk::comp::gen::BuildSeqBody(body.in, sink).refused()) << v.what;
    for (const auto& f : sink.failures)
      if (!HostGap(f)) ADD_FAILURE() << v.what << ": " << f;
    blkcomp_DeclFreeNext(decl);
  }
}

}  // namespace seq_body_test
