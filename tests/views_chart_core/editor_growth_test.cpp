// The in-place editors of operand texts grow with their text: which
// editors grow, and the height a text needs.
#include <gtest/gtest.h>

#include "graphics/figures/gr_draw_info.h"
#include "views/chart_core/chart_view_core.h"

namespace {

TEST(EditorGrowth, OnlyOneLineTextsThatWrapGrow) {
  const DWORD operand = kEditChild | kEditVisible | kEditVScroll | kEditMultiLine | kEditAutoVScroll;
  EXPECT_TRUE(CChartViewCore::AutoSizes(operand));
  // A comment keeps its line breaks and scrolls instead.
  EXPECT_FALSE(CChartViewCore::AutoSizes(operand | kEditWantReturn));
  // Qualifiers, names and numbers stay on one line.
  EXPECT_FALSE(CChartViewCore::AutoSizes(kEditChild | kEditVisible | kEditAutoHScroll | kEditUpperCase));
  EXPECT_FALSE(CChartViewCore::AutoSizes(kEditChild | kEditVisible));
}

TEST(EditorGrowth, ALineForEachRowOfCharactersNeverLessThanReached) {
  struct Case {
    int characters, perLine, line, reached, height;
  };
  const Case cases[] = {
      {0, 24, 20, 20, 20},   // an empty text keeps its line
      {24, 24, 20, 20, 20},  // a full line
      {25, 24, 20, 20, 40},  // one more character: a second line
      {49, 24, 20, 40, 60},  // three lines
      {10, 24, 20, 60, 60},  // deleting never shrinks it
      {30, 0, 20, 20, 600},  // no characters per line: one each
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.height, CChartViewCore::AutoSizeHeight(c.characters, c.perLine, c.line, c.reached))
        << c.characters << " " << c.perLine;
}

}  // namespace
