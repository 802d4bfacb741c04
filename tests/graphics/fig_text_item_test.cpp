// The text drop of text figures: the word under the pointer, its position
// in the unwrapped text, and the inverted marker that moves without
// flicker.
#include <gtest/gtest.h>

#include "graphics/figures/gr_text_item.h"
#include "tests/graphics/fig_support.h"

namespace fig_text_item_test {

// A text figure that shows one displayed text in its rectangle and takes
// text drops everywhere on it.
class CShownText : public CGrTextItem {
 public:
  CShownText(int x, int y, std::string shown) : CGrTextItem(x, y), text(std::move(shown)) { SetSize(2000, 400); }
  CLObject* GetModelObject() const override { return nullptr; }
  int GetConnectorKindAt(int x, int y, int format, DWORD effect) override {
    return format == 8 ? kDropText : kDropAbove;
  }
  void DrawTextMarker(CDC* dc, CGrDrawInfo* info, int x, int y, std::vector<CRect>& rects) override {
    CRect area;
    GetRect(area);
    DrawMarkerSteps(dc, info, area, text, info->GetFont(kFontActitem), x, y, rects);
  }
  std::string text;
};

int Inversions(const std::string& log) {
  int n = 0;
  for (std::size_t at = log.find("invertrect"); at != std::string::npos; at = log.find("invertrect", at + 1)) ++n;
  return n;
}

TEST(FigTextItemCount, CountsWithoutOverlaps) {
  struct Case {
    const char* text;
    const char* part;
    int count;
  };
  const Case cases[] = {{"a\r\nb\r\n", "\r\n", 2}, {"aaaa", "aa", 2}, {"aaa", "aa", 1}, {"", "x", 0}, {"abc", "d", 0}};
  for (const auto& c : cases) EXPECT_EQ(CGrTextItem::CountOccurrences(c.text, c.part), c.count) << c.text;
}

class FigTextDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    dc = figtest::ChartRecorder();
    dc->SelectObject(info.GetFont(kFontActitem));
    cw = dc->GetTextExtent("x").cx;
    lh = dc->GetTextExtent("x").cy;
  }
  // The middle of character `column` on line `line`.
  int X(double column) const { return static_cast<int>(column * cw); }
  int Y(double line) const { return static_cast<int>(line * lh); }

  figtest::CTestDrawInfo info;
  std::unique_ptr<CRecordingDC> dc;
  LONG cw = 0;
  LONG lh = 0;
};

TEST_F(FigTextDrop, FindsTheWordUnderThePointInTheUnwrappedText) {
  // As wrapping displays "alpha beta gamma" in a narrow rectangle.
  const std::string shown = "alpha \r\nbeta gamma";
  struct Case {
    double column, line;
    const char* word;
    int position;
    const char* before;
  };
  const Case cases[] = {
      {2.5, 0.5, "alpha", 0, ""},
      {1.5, 1.5, "beta", 6, "alpha \r\n"},     // 2 less than its index in the shown text
      {4.5, 1.5, " ", 10, "alpha \r\nbeta"},  // a blank is a word of its own
      {6.5, 1.5, "gamma", 11, "alpha \r\nbeta "},
      {12.5, 0.5, "alpha \r\nbeta gamma", 0, ""},  // right of the line: on no character
  };
  CShownText fig(0, 0, shown);
  for (const auto& c : cases) {
    const std::string before = fig.FindDropPosition(shown, 0, 0, X(c.column), Y(c.line), dc.get());
    int position = -1;
    EXPECT_EQ(fig.GetDropWord(position), c.word) << c.column << "," << c.line;
    EXPECT_EQ(position, c.position) << c.column << "," << c.line;
    EXPECT_EQ(before, c.before) << c.column << "," << c.line;
  }
  fig.FindDropPosition("", 0, 0, 5, 5, dc.get());
  int position = -1;
  EXPECT_EQ(fig.GetDropWord(position), "");
  EXPECT_EQ(position, 0);
}

TEST_F(FigTextDrop, TheMarkerMovesWithoutFlickerAndIsRemovedOnce) {
  figtest::CTestView view(&info);
  CShownText fig(0, 0, "alpha beta gamma");
  fig.SetConnector(X(1.5), Y(0.5), TRUE, 2, &view, 8);  // on "alpha"
  ASSERT_EQ(fig.GetConnectorKind(), kDropText);
  ASSERT_EQ(view.clientLogs.size(), 1u);
  EXPECT_EQ(Inversions(view.clientLogs[0]), 1);
  fig.SetConnector(X(3.5), Y(0.5), TRUE, 2, &view, 8);  // still "alpha"
  EXPECT_EQ(Inversions(view.clientLogs[1]), 0);
  fig.SetConnector(X(3.5), Y(0.5), TRUE, 2, &view, 8);  // the same point: nothing drawn
  EXPECT_EQ(Inversions(view.clientLogs[2]), 0);
  fig.SetConnector(X(7.5), Y(0.5), TRUE, 2, &view, 8);  // "beta": the old word back, the new one inverted
  EXPECT_EQ(Inversions(view.clientLogs[3]), 2);
  int position = -1;
  EXPECT_EQ(fig.GetDropWord(position), "beta");
  EXPECT_EQ(position, 6);
  EXPECT_TRUE(view.invalidated.empty());  // text drops repaint nothing

  // A repaint forgets the held rectangles and inverts anew ...
  auto paint = figtest::ChartRecorder();
  fig.DrawConnector(paint.get(), &info);
  EXPECT_EQ(Inversions(paint->Dump()), 1);
  ASSERT_EQ(fig.MarkerRects().size(), 1u);
  // ... so hiding inverts that one once.
  fig.SetConnector(0, 0, FALSE, 0, &view, 8);
  EXPECT_EQ(Inversions(view.clientLogs.back()), 1);
  EXPECT_TRUE(fig.MarkerRects().empty());
  EXPECT_EQ(fig.GetConnectorKind(), kDropNone);
}

TEST_F(FigTextDrop, OtherDropKindsDrawArrowsJoinedByALine) {
  figtest::CTestView view(&info);
  CShownText fig(0, 0, "alpha");
  fig.SetConnector(10, 10, TRUE, 2, &view, 1);
  EXPECT_EQ(fig.GetConnectorKind(), kDropAbove);
  EXPECT_EQ(view.invalidated.size(), 1u);
  CRect rect;
  fig.GetConnectorRect(rect);
  EXPECT_EQ(rect, CRect(1000 - 86, -15, 1000 + 86, 15));
  auto paint = figtest::ChartRecorder();
  fig.DrawConnector(paint.get(), &info);
  int polygons = 0, lines = 0;
  for (const DrawRecord& r : paint->Records()) {
    polygons += r.op == "polygon";
    lines += r.op == "line";
  }
  EXPECT_EQ(polygons, 2);
  EXPECT_EQ(lines, 1);
}

}  // namespace fig_text_item_test
