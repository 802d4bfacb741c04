// The reference charts: each builder gives the chart its stored text holds,
// byte for byte, with the structure the chart is named for; each chart
// compiles into a project with exactly the messages it is meant to give.
#include "tests/reference/reference_charts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "front/message_numbers.h"
#include "host/blkcomp/blkcomp.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/block_source.h"
#include "model/kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "online/block_check.h"
#include "tests/reference/reference_project.h"

namespace reference_charts_test {

using namespace tk::reference;

// A temporary registry for the whole program, and the condition server's
// classes served from the process class table.
class ConditionServer : public ::testing::Environment {
 public:
  void SetUp() override {
    registry_ = std::make_unique<CTemporaryRegistry>();
    ASSERT_TRUE(registry_->IsReady());
    std::string problem;
    ASSERT_TRUE(ServeConditionClasses(problem)) << problem;
  }
  void TearDown() override { registry_.reset(); }

 private:
  std::unique_ptr<CTemporaryRegistry> registry_;
};

[[maybe_unused]] ::testing::Environment* const g_condition_server =
    ::testing::AddGlobalTestEnvironment(new ConditionServer);

// Keeps a text that differs from the stored one beside the test's
// temporary files, so that the two can be compared; answers its path.
std::string KeepActual(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + "reference_" + name + ".txt";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The chart's nodes by kind, over every chain, each node once.
std::map<int, int> NodeKinds(CBlock& block) {
  std::map<int, int> kinds;
  for (size_t c = 0; c < block.GetChainCount(); ++c) {
    CTakroNet* chain = block.GetChain(c);
    chain->WalkBegin(chain->GetHead());
    for (CNode* n = chain->WalkNext(); n; n = chain->WalkNext()) ++kinds[n->GetType()];
  }
  return kinds;
}

TEST(ReferenceCharts, StoredTextsAreTheWritersFileForm) {
  for (const CReferenceChart& chart : ReferenceCharts()) {
    SCOPED_TRACE(chart.name);
    const std::string stored = ReadReferenceChartFile(chart.name);
    EXPECT_FALSE(stored.empty()) << ReferenceChartPath(chart.name);
    // CR LF line ends only.
    for (size_t i = 0; i < stored.size(); ++i) {
      if (stored[i] == '\n') {
        EXPECT_TRUE(i > 0 && stored[i - 1] == '\r') << "bare LF at " << i;
      }
      if (stored[i] == '\r') {
        EXPECT_TRUE(i + 1 < stored.size() && stored[i + 1] == '\n') << "bare CR at " << i;
      }
    }
    CReferenceDoc doc;
    BuildReferenceChart(chart, doc);
    const std::string written = WriteReferenceChart(doc);
    EXPECT_TRUE(written == stored) << "the builder's text differs from the stored one; it is kept in "
                                   << KeepActual(chart.name, written);
  }
}

TEST(ReferenceCharts, EachChartHasTheStructureItIsNamedFor) {
  const int step = kTypeStep, trans = kTypeTransition, simBegin = kTypeSimBegin, simEnd = kTypeSimEnd,
            altBegin = kTypeAltBegin, altEnd = kTypeAltEnd, jump = kTypeJump, dest = kTypeDestOfJump,
            end = kTypeChainEnd;
  const struct {
    const char* name;
    size_t chains;
    std::map<int, int> kinds;
    int permanentBefore, permanentAfter;
  } cases[] = {
      {"linear", 1, {{step, 4}, {trans, 4}, {jump, 1}, {dest, 1}}, 0, 0},
      {"branches",
       1,
       {{step, 12},
        {trans, 11},
        {simBegin, 5},
        {simEnd, 5},
        {altBegin, 4},
        {altEnd, 4},
        {jump, 1},
        {dest, 1}},
       0,
       0},
      {"jumps", 3, {{step, 7}, {trans, 7}, {jump, 2}, {dest, 2}, {end, 1}}, 0, 0},
      {"chains", 4, {{step, 10}, {trans, 10}, {jump, 2}, {dest, 2}, {end, 2}}, 0, 0},
      {"actions", 1, {{step, 4}, {trans, 4}, {jump, 1}, {dest, 1}}, 0, 0},
      {"conditions", 1, {{step, 6}, {trans, 6}, {jump, 1}, {dest, 1}}, 0, 0},
      {"supervision", 1, {{step, 3}, {trans, 3}, {jump, 1}, {dest, 1}}, 0, 0},
      {"permanent", 1, {{step, 2}, {trans, 2}, {jump, 1}, {dest, 1}}, 4, 2},
      {"interface_user", 1, {{step, 2}, {trans, 2}, {jump, 1}, {dest, 1}}, 0, 0},
      {"user_forms", 1, {{step, 4}, {trans, 4}, {jump, 1}, {dest, 1}}, 1, 0},
      {"interface_complex", 1, {{step, 2}, {trans, 2}, {jump, 1}, {dest, 1}}, 0, 0},
      {"interface_standard", 1, {{step, 2}, {trans, 2}, {jump, 1}, {dest, 1}}, 0, 0},
      {"interface_minimum", 1, {{step, 2}, {trans, 2}, {jump, 1}, {dest, 1}}, 0, 0},
      {"largest", 1, {{step, 250}, {trans, 250}, {jump, 1}, {dest, 1}}, 0, 0},
  };
  ASSERT_EQ(std::size(cases), ReferenceCharts().size()) << "every chart has its row";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CReferenceChart* chart = FindReferenceChart(c.name);
    ASSERT_NE(chart, nullptr);
    CReferenceDoc doc;
    BuildReferenceChart(*chart, doc);
    CBlock& block = *doc.GetBlock();
    EXPECT_EQ(block.GetChainCount(), c.chains);
    EXPECT_EQ(NodeKinds(block), c.kinds);
    EXPECT_EQ(block.GetPermanentCount(TRUE), c.permanentBefore);
    EXPECT_EQ(block.GetPermanentCount(FALSE), c.permanentAfter);
  }
}

// What the largest chart is for: four actions on every step and eight
// contacts in every transition condition.
TEST(ReferenceCharts, LargestChartCarriesFourActionsAndEightContacts) {
  CReferenceDoc doc;
  BuildReferenceChart(*FindReferenceChart(kLargestChart), doc);
  int steps = 0, transitions = 0;
  CTakroNet* chain = doc.GetBlock()->GetChain(0);
  chain->WalkBegin(chain->GetHead());
  for (CNode* n = chain->WalkNext(); n; n = chain->WalkNext()) {
    if (n->IsStep()) {
      ++steps;
      EXPECT_EQ(static_cast<CStep*>(n)->GetActList()->GetCount(), 4) << n->GetName();
    } else if (n->IsTransition()) {
      ++transitions;
      std::ostringstream text;
      ASSERT_TRUE(static_cast<CTransition*>(n)->GetCondition()->WriteSource(text, kSourceSymbolic));
      size_t contacts = 0;
      for (size_t at = text.str().find(" E"); at != std::string::npos; at = text.str().find(" E", at + 1))
        ++contacts;
      EXPECT_EQ(contacts, 8u) << text.str();
    }
  }
  EXPECT_EQ(steps, 250);
  EXPECT_EQ(transitions, 250);
}

class MessageSink : public CCompileMessageSink {
 public:
  void AddMessage(const CCompileMessageRecord& r) override {
    messages.push_back(std::to_string(r.errorNumber) + " at " + std::to_string(r.locationClass) + "/" +
                       std::to_string(r.locationWord) + "/" + std::to_string(r.linePart));
  }
  std::vector<std::string> messages;
};

// The editor's check of every element, as the background check runs it
// inline, finds nothing to say about a reference chart.
TEST(ReferenceCharts, EachChartPassesTheCheckOfItsElements) {
  for (const CReferenceChart& chart : ReferenceCharts()) {
    SCOPED_TRACE(chart.name);
    CProjectChart built(chart);
    ASSERT_TRUE(built.IsReady()) << built.Problem();
    MessageSink sink;
    CBlockSyntaxCheck check(built.Block(), &built.Front(), ModelLock(), &sink);
    EXPECT_TRUE(check.Run([] { return true; }));
    int elements = built.Block().GetPermanentCount(TRUE) + built.Block().GetPermanentCount(FALSE);
    for (const auto& [kind, count] : NodeKinds(built.Block()))
      if (kind == kTypeStep || kind == kTypeTransition) elements += count;
    EXPECT_EQ(check.Checked(), elements);
    EXPECT_EQ(sink.messages, std::vector<std::string>());
  }
}

// The front that charts are built on without a project refuses what the
// library's symbol tables refuse, so that a builder cannot give two steps
// one number or one name.
TEST(ReferenceCharts, StandaloneFrontHoldsEveryNumberAndNameOnce) {
  CStandaloneFront front(ModelLock());
  ASSERT_EQ(front.DefineStep(1, "Fill"), 0);
  ASSERT_EQ(front.DefineTransition(1, "Fill"), 0) << "transitions have a table of their own";
  const struct {
    int32_t number;
    const char* name;
    int32_t expect;
  } cases[] = {
      {0, "Low", kMsgNumberInvalid},
      {1000, "High", kMsgNumberInvalid},
      {1, "Other", kMsgNumberUsed},
      {2, "FILL", kMsgNameUsed},
      {2, "Drain", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(front.DefineStep(c.number, c.name), c.expect) << c.number << " " << c.name;
  EXPECT_EQ(front.UndefineStep(1, "Fill"), 0);
  EXPECT_EQ(front.UndefineStep(1, "Fill"), kMsgNumberInvalid);
  EXPECT_EQ(front.DefineStep(3, "Fill"), 0) << "a removed name is free again";
}

// "number at location/element/detail" of every message.
std::string Places(const std::vector<CCompileMessageCopy>& messages) {
  std::string out;
  for (const CCompileMessageCopy& m : messages)
    out += std::to_string(m.message.number) + " at " + std::to_string(m.message.location) + "/" +
           std::to_string(m.message.element) + "/" + std::to_string(m.message.detail) + "  ";
  return out;
}

TEST(ReferenceCharts, EachChartCompilesIntoAProject) {
  for (const CReferenceChart& chart : ReferenceCharts()) {
    SCOPED_TRACE(chart.name);
    CProjectChart built(chart);
    ASSERT_TRUE(built.IsReady()) << built.Problem();
    // Names and operands checked by the library's own tables give the same
    // text.
    const std::string written = WriteReferenceChart(built.Doc());
    EXPECT_TRUE(written == ReadReferenceChartFile(chart.name))
        << "kept in " << KeepActual(std::string(chart.name) + "_compiled", written);
    const CChartCompile compiled = CompileChart(built.Front(), built.Block());
    // The generated block holds its code in the project.
    uint32_t info[10] = {};
    EXPECT_EQ(blkcomp_GetBlockInfo(built.Project().GetBlockObject(), info), 0);
    EXPECT_GT(info[3], 0u) << "code elements of the generated block";
    EXPECT_EQ(compiled.ErrorNumbers(), chart.errors) << Places(compiled.errors);
    EXPECT_EQ(compiled.WarningNumbers(), chart.warnings) << Places(compiled.warnings);
    if (chart.errors.empty()) {
      EXPECT_LE(compiled.check, 1);
      EXPECT_LE(compiled.generate, 1);
    } else {
      EXPECT_GE(compiled.generate, 2);
    }
  }
}

// A user-defined interface with statics of its own: they stand ahead of
// the generated statics in the compiled block, and the operand services
// find the sequencer's statics where the compiled block has them.
TEST(ReferenceCharts, UserStaticsStandAheadOfTheGeneratedOnes) {
  CProjectChart built(*FindReferenceChart("user_forms"));
  ASSERT_TRUE(built.IsReady()) << built.Problem();
  ASSERT_LE(CompileChart(built.Front(), built.Block()).generate, 1);
  HBCDECL list = nullptr;
  uint8_t stub = 0;
  ASSERT_EQ(blkcomp_DeclFromBlock(&list, built.Project().GetBlockObject(), &stub), BC_OK);
  BCDECLITEM level{}, records{}, display{};
  const bool found = blkcomp_DeclFind(list, "Level", &level, nullptr) == BC_OK &&
                     blkcomp_DeclFind(list, "TqT", &records, nullptr) == BC_OK &&
                     blkcomp_DeclFind(list, "S_DISPLAY", &display, nullptr) == BC_OK;
  while (blkcomp_DeclFreeNext(list) == BC_OK) {
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(level.section, BC_SECTION_STAT);
  EXPECT_LT(level.bitAddress, records.bitAddress);
  COperandDesc desc;
  ASSERT_EQ(built.Front().GetActOperandDesc("#S_DISPLAY", desc), 0);
  EXPECT_EQ(desc.area, 'I');
  EXPECT_EQ(desc.second, static_cast<int32_t>(display.bitAddress / 8));
}

}  // namespace reference_charts_test
