// Compiled sequencer data as the runtime recompiler reads them: the chart
// a well-formed table set states, and damaged data refused as a whole.
#include <gtest/gtest.h>

#include "tests/runtime/runtime_fixture.h"

namespace block_image_test {

using namespace runtime_test;
using qor::recomp::CBlockImage;
using qor::recomp::CChartPlan;
using qor::recomp::CStatement;

bool Plans(const std::vector<uint8_t>& data, CChartPlan& plan) {
  CBlockImage image;
  qor::recomp::CReadResult r = qor::recomp::ReadBlockImage(data, image);
  if (r.ok) r = qor::recomp::PlanChart(image, plan);
  if (!r.ok) std::printf("refused: %s\n", r.problem.c_str());
  return r.ok;
}

TEST(BlockImage, LinearChainStatesEveryLinkInChainOrder) {
  CChartPlan plan;
  ASSERT_TRUE(Plans(LinearChain(3, false).Data(), plan));
  using S = CStatement;
  const std::vector<CStatement> expected = {
      {S::kStepToTransition, 1, 1, tqLinkNormal}, {S::kTransitionToStep, 1, 2, tqLinkNormal},
      {S::kStepToTransition, 2, 2, tqLinkNormal}, {S::kTransitionToStep, 2, 3, tqLinkNormal},
      {S::kStepToTransition, 3, 3, tqLinkNormal}, {S::kTransitionToStep, 3, 0, tqLinkEnd},
  };
  EXPECT_EQ(plan.links, expected);
  EXPECT_EQ(plan.initialSteps, std::vector<LONG>{1});
}

TEST(BlockImage, JumpEndsTheWalkWithOneJumpLink) {
  CChartPlan plan;
  ASSERT_TRUE(Plans(LinearChain(2, true).Data(), plan));
  ASSERT_FALSE(plan.links.empty());
  EXPECT_EQ(plan.links.back(), (CStatement{CStatement::kTransitionToStep, 2, 1, tqLinkByJump}));
}

TEST(BlockImage, AlternativeBranchStatesAllTransitionsOfTheStepFirst) {
  // Step 1 -> T1 | T2 | T3, each to a step of its own that ends its chain
  // branch with a transition into step 5... kept small: each leads to a
  // chain end.
  CTables t(4, 6);
  t.chains = 1;
  t.ntts = {0, 1, 4, 5, 6};
  t.ptts = {0, 0, 1, 2, 3};
  t.atab = {0, 2, 3, 1, 4, 5, 6};
  t.pstt = {0, 1, 1, 1, 2, 3, 4};
  t.nstt = {0, 2, 3, 4, 0, 0, 0};
  CChartPlan plan;
  ASSERT_TRUE(Plans(t.Data(), plan));
  using S = CStatement;
  ASSERT_GE(plan.links.size(), 3u);
  EXPECT_EQ(plan.links[0], (S{S::kStepToTransition, 1, 1, tqLinkNormal}));
  EXPECT_EQ(plan.links[1], (S{S::kStepToTransition, 1, 2, tqLinkNormal}));
  EXPECT_EQ(plan.links[2], (S{S::kStepToTransition, 1, 3, tqLinkNormal}));
  // Every branch was walked to its end.
  EXPECT_EQ(
      std::count_if(plan.links.begin(), plan.links.end(), [](const S& s) { return s.linkType == tqLinkEnd; }),
      3);
}

TEST(BlockImage, InitialStepsAreTheListedStepsInRange) {
  CTables t = LinearChain(4, false);
  t.sini = {4, 1, 4, 9, 0};  // three listed, one beyond the steps
  CChartPlan plan;
  ASSERT_TRUE(Plans(t.Data(), plan));
  EXPECT_EQ(plan.initialSteps, (std::vector<LONG>{1, 4}));
}

// Where the step records start: the extra length by format and kind (the
// older kind 250 has none), the compact records of the newer layouts.
TEST(BlockImage, RecordOffsetsFollowTheTrailer) {
  struct Case {
    int mark, kind, layoutWord, extra, d;
  };
  const int t = 2;  // transitions
  const Case cases[] = {
      {0x31, 250, 0x105, 0, 16 * (t + 1)},      {0x31, 251, 0x105, 0, 16 * (t + 1) + 10},
      {0x31, 253, 0x105, 0, 16 * (t + 1) + 2},  {60, 252, 0x106, 24, 16 * (t + 1) + 24},
      {60, 252, 0x109, 10, 2 * (t + 1) + 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CTables tables = LinearChain(t, false);
    tables.mark = c.mark, tables.kind = c.kind, tables.layoutWord = c.layoutWord, tables.extra = c.extra;
    CBlockImage image;
    ASSERT_TRUE(qor::recomp::ReadBlockImage(tables.Data(), image).ok);
    EXPECT_EQ(image.d, c.d);
    EXPECT_EQ(image.trailer.compact, c.layoutWord == 0x109);
  }
}

// Each case damages one thing; every one is refused before any statement.
TEST(BlockImage, DamagedDataAreRefused) {
  struct Case {
    const char* what;
    std::function<void(CTables&)> tables;
    std::function<void(std::vector<uint8_t>&)> bytes;
  };
  const Case cases[] = {
      {"no T at the end", {}, [](auto& d) { d.back() = 'X'; }},
      {"format mark 0x45", {}, [](auto& d) { d[d.size() - 4] = 0x45; }},
      {"kind 249", [](CTables& t) { t.kind = 249; }, {}},
      {"kind 254", [](CTables& t) { t.kind = 254; }, {}},
      {"shorter than a trailer", {}, [](auto& d) { d.erase(d.begin(), d.end() - 39); }},
      {"truncated front", {}, [](auto& d) { d.erase(d.begin(), d.begin() + 150); }},
      {"more steps than the data hold", {}, [](auto& d) { d[d.size() - 28] = 250; }},
      {"more transitions than the data hold", {}, [](auto& d) { d[d.size() - 31] = 200; }},
      {"huge initial-step table", {}, [](auto& d) { d[d.size() - 33] = 255; }},
      {"chain count that does not match", [](CTables& t) { t.chains = 2; }, {}},
      {"step after a transition out of range", [](CTables& t) { t.nstt[1] = 9; }, {}},
      {"transition after a step missing", [](CTables& t) { t.ntts[2] = 0; }, {}},
      {"transition ring that does not close", [](CTables& t) { t.atab[1] = 2; }, {}},
      {"step ring that does not close", [](CTables& t) { t.assb[1] = 2; }, {}},
      {"a ring back into the chain", [](CTables& t) { t.nstt[3] = 2; }, {}},
      {"a step outside every chain", [](CTables& t) { t.nstt[2] = 0; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTables t = LinearChain(4, false);
    if (c.tables) c.tables(t);
    std::vector<uint8_t> data = t.Data();
    if (c.bytes) c.bytes(data);
    CChartPlan plan;
    EXPECT_FALSE(Plans(data, plan));
    EXPECT_TRUE(plan.links.empty());
    // Through the block: refused and nothing shown.
    ComPtr<qor::CTqBlock> block = NewBlock();
    EXPECT_EQ(OpenData(block.Get(), data), S_FALSE);
    EXPECT_TRUE(RuntimeWalk(block.Get()).empty());
    ComPtr<ITqStep> step;
    EXPECT_EQ(block->GetStepByID(1, &step), E_INVALIDARG);
  }
}

}  // namespace block_image_test
