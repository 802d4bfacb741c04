// The chart layout: rectangles of the figures for the basic shapes, the
// alignment of branch ends, wide branches, and the navigation helper.
#include <gtest/gtest.h>

#include "tests/runtime_visu/visu_fixture.h"

namespace layout_test {

using namespace visu_test;
using qor::visu::CGraphic;
using qor::visu::CTqNavigationHelper;

// Each case lays out a built block and compares its figures, in the chart's own order, with kind,
// left, top, width and height. The expected extent is the furthest right and bottom edge plus a
// margin of 20: one step at 20,20 of 400x220 gives 20+400+20 = 440 by 20+220+20 = 260.
TEST(VisuLayout, RectanglesOfTheBasicShapes) {
  struct Case {
    const char* what;
    ComPtr<qor::CTqBlock> block;
    std::vector<std::string> rects;
    CSize extent;
  };
  // The heights add up down a column. Between two lone steps the transition fills 240 to 540. With
  // three columns the same 300 is split into an open of 60, a transition of 180 and a close of 60,
  // so the last step again starts at 540. Columns are 400 apart, and the second chain starts at
  // 20+400+60 = 480.
  const Case cases[] = {
      {"one step", ScriptBlock(1, 0, [](ITqDocFactory*) {}), {"S 20,20 400x220"}, CSize(440, 260)},
      {"two chains begin 60 right of the first",
       ScriptBlock(2, 0, [](ITqDocFactory*) {}),
       {"S 20,20 400x220", "S 480,20 400x220"},
       CSize(900, 260)},
      {"a transition between lone steps is 300 high",
       LinearBlock(2),
       {"S 20,20 400x220", "T 20,240 400x300", "S 20,540 400x220"},
       CSize(440, 780)},
      {"three columns open at the step's bottom",
       AlternativeBlock(3),
       {"S 20,20 400x220", "AO 20,240 400x60", "T 20,300 400x180", "AO 420,240 400x60", "AO 820,240 400x60",
        "AC 20,480 400x60", "T 420,300 400x180", "AC 420,480 400x60", "T 820,300 400x180",
        "AC 820,480 400x60", "S 20,540 400x220"},
       CSize(1240, 780)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.block) << c.what;
    auto chart = Layout(c.block.Get());
    ASSERT_TRUE(chart) << c.what;
    EXPECT_EQ(Rects(*chart), c.rects) << c.what;
    EXPECT_EQ(chart->Extent(), c.extent) << c.what;
  }
}

TEST(VisuLayout, BranchEndsMeetOnTheLowestLine) {
  auto chart = Layout(UnevenBlock().Get());
  ASSERT_TRUE(chart);
  std::vector<int> closeBottoms;
  for (const auto& f : chart->Figures())
    if (f->ElementType() == tqAltBranchClose) closeBottoms.push_back(f->Bottom());
  // Must stop the test here on any other count, since the next line indexes both entries.
  ASSERT_EQ(closeBottoms.size(), 2u);
  EXPECT_EQ(closeBottoms[0], closeBottoms[1]);
  // The short column's transition is directly under its open, the long
  // column's close under its second transition.
  const auto rects = Rects(*chart);
  // The second column starts at 20+400 = 420 and its transition at 20+220+60 = 300. The height of
  // 180 shows that the transition is not stretched to fill the shorter column.
  EXPECT_NE(std::find(rects.begin(), rects.end(), "T 420,300 400x180"), rects.end())
      << ::testing::PrintToString(rects);
}

TEST(VisuLayout, BranchesWiderThanTheFormerTrackTable) {
  // 300 columns at once: the track table grows with the chain.
  auto block = AlternativeBlock(300);
  ASSERT_TRUE(block);
  auto chart = Layout(block.Get());
  ASSERT_TRUE(chart);
  // Starting at -1 lets the first open, at x 20, pass the strictly rising check below.
  int opens = 0, lastX = -1;
  for (const auto& f : chart->Figures())
    if (f->ElementType() == tqAltBranchOpen) {
      ++opens;
      EXPECT_GT(f->X(), lastX);
      lastX = f->X();
    }
  EXPECT_EQ(opens, 300);
  // The last of 300 columns, each 400 wide, starts at 20+299*400 = 119620.
  EXPECT_EQ(lastX, 20 + 299 * 400);
  // Two steps, one above and one below the branch, plus an open, a transition and a close for each
  // column: 902 figures.
  EXPECT_EQ(chart->Figures().size(), 2u + 300u * 3u);
}

TEST(VisuLayout, NoChainsAndUnreadableBlocks) {
  auto empty = ScriptBlock(0, 0, [](ITqDocFactory*) {});
  auto closed = NewBlock();  // never opened: no chains to read
  // The list holds plain pointers; `empty` and `closed` keep the blocks alive through the loop.
  for (ITqBlock* block : std::vector<ITqBlock*>{empty.Get(), closed.Get()}) {
    auto chart = Layout(block);
    // Getting no chart at all is accepted too; a chart that does come back must have no figures
    // and a zero extent.
    if (chart) {
      EXPECT_TRUE(chart->Figures().empty());
      EXPECT_EQ(chart->Extent(), CSize(0, 0));
    }
  }
}

// ---- navigation ------------------------------------------------------------------

class CChartSource : public qor::visu::IVisuChartSource {
 public:
  // The layout runs once, here, so a later change to the block does not reach the chart.
  explicit CChartSource(ITqBlock* block) : block_(block), chart_(Layout(block)) {}
  ITqBlock* Block() const override { return block_; }
  CGraphic* Chart() const override { return chart_.get(); }

 private:
  // Not owned: the caller's ComPtr must outlive this source.
  ITqBlock* block_;
  std::unique_ptr<CGraphic> chart_;
};

// Gives kind and top left corner as text, so that one comparison checks both. A node without a
// figure gives "none", which is also how the tests see that a key led nowhere.
std::string Where(CGraphic& chart, ITqNodeNavigator* node) {
  const qor::visu::CGraphicObj* f = chart.FigureOf(node);
  return f ? std::string(KindName(f->ElementType())) + " " + std::to_string(f->X()) + "," +
                 std::to_string(f->Y())
           : "none";
}

TEST(VisuNavigation, ByNavigatorsThenByTheFigures) {
  auto block = AlternativeBlock(3);
  CChartSource source(block.Get());
  CGraphic& chart = *source.Chart();
  CTqNavigationHelper nav(source);
  // With no node to start from, the down key lands on the first step.
  ComPtr<ITqNodeNavigator> first = nav.Navigate(VK_DOWN, TqVNextElement, nullptr);
  ASSERT_TRUE(first);
  EXPECT_EQ(Where(chart, first.Get()), "S 20,20");
  auto go = [&](ITqNodeNavigator* from, UINT key, LONG mode) {
    return Where(chart, nav.Navigate(key, mode, from).Get());
  };
  ComPtr<ITqNodeNavigator> open = nav.Navigate(VK_DOWN, TqVNextElement, first.Get());
  EXPECT_EQ(Where(chart, open.Get()), "AO 20,240");
  EXPECT_EQ(go(open.Get(), VK_RIGHT, TqVNextElement), "AO 420,240");
  // The crossing walk passes the middle open at 420 and stops at the last one, while the single
  // step above stops at 420.
  EXPECT_EQ(go(open.Get(), VK_RIGHT, TqVNextCrossing), "AO 820,240");
  EXPECT_EQ(go(open.Get(), VK_RIGHT, TqVToTheEnd), "AO 820,240");  // rightmost in the row by the figures
  // The middle column's transition has no navigator to the left: the scan
  // at its vertical centre finds the first column's transition.
  ComPtr<ITqNodeNavigator> middle = nav.Navigate(VK_RIGHT, TqVNextElement, open.Get());
  ComPtr<ITqNodeNavigator> middleT = nav.Navigate(VK_DOWN, TqVNextElement, middle.Get());
  EXPECT_EQ(Where(chart, middleT.Get()), "T 420,300");
  EXPECT_EQ(go(middleT.Get(), VK_LEFT, TqVNextElement), "T 20,300");
  EXPECT_EQ(go(middleT.Get(), VK_RIGHT, TqVNextElement), "T 820,300");
  // Return is not a direction, so no node comes back even from a valid start.
  EXPECT_EQ(Where(chart, nav.Navigate(VK_RETURN, TqVNextElement, middleT.Get()).Get()), "none");
}

TEST(VisuNavigation, CrossingWalksStopOnBranchesOrTheEnds) {
  auto linear = LinearBlock(4);
  CChartSource straight(linear.Get());
  CTqNavigationHelper nav(straight);
  ComPtr<ITqNodeNavigator> first = nav.First();
  // A step of 220 and a transition of 300 repeat every 520, so the fourth step is at 20+3*520 =
  // 1580. With no branch on the way the crossing walk runs to the last step, just as the walk to
  // the end does.
  EXPECT_EQ(Where(*straight.Chart(), nav.Navigate(VK_DOWN, TqVNextCrossing, first.Get()).Get()), "S 20,1580");
  EXPECT_EQ(Where(*straight.Chart(), nav.Navigate(VK_DOWN, TqVToTheEnd, first.Get()).Get()), "S 20,1580");

  auto branch = AlternativeBlock(2);
  CChartSource branched(branch.Get());
  CTqNavigationHelper nav2(branched);
  // Here the branch follows the first step directly, so the walk stops on its first open instead
  // of running on to the last step.
  EXPECT_EQ(Where(*branched.Chart(), nav2.Navigate(VK_DOWN, TqVNextCrossing, nav2.First().Get()).Get()),
            "AO 20,240");
}

}  // namespace layout_test
