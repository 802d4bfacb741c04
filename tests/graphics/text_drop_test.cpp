// Dragging operand text over action lines: the word under the pointer
// becomes the drop word of the part it lies in, shown inverted.
#include <gtest/gtest.h>

#include "tests/graphics/act_support.h"

namespace text_drop_test {

using acttest::ActTest;

class ActTextDropTest : public ActTest {
 protected:
  // A point on the character after `before` in a text drawn from area's top-left.
  CPoint After(const CRect& area, const std::string& before, int line = 0) {
    CDCStateGuard keep(*dc);
    dc->SelectObject(info.GetFont(kFontActitem));
    const CSize size = dc->GetTextExtent(before.empty() ? std::string("W") : before);
    return CPoint(area.left + (before.empty() ? 0 : size.cx) + 2, area.top + line * size.cy + 2);
  }
  std::string DropWord(CGrTextItem& line, int* position = nullptr) {
    int p = 0;
    std::string word = line.GetDropWord(p);
    if (position) *position = p;
    return word;
  }
};

TEST_F(ActTextDropTest, TheWordUnderThePointerOfEachPartIsMarked) {
  Add("N", "M1.0 UND M2.0");
  AddTwoLine("SD", "Ventil", "T#5s");
  AddCall("FB10, DB10", {{"START", "M2.0", "BOOL", "IN"}, {"ZIEL", "MW12", "INT", "IN"}});
  CGrActList table(List(), nullptr, 0, 0, &info);
  figtest::CTestView view(&info);
  info.SetView(&view);
  CGrActItem* line = table.GetRows()[0];
  CGrActItem* two = table.GetRows()[1];
  auto* call = static_cast<CGrActCall*>(table.GetRows()[2]);

  const CRect operand = line->GetTextRects(dc.get(), &info, FALSE)[1];
  CPoint p = After(operand, "M1.0 ");
  line->SetConnector(p.x, p.y, TRUE, 1, &view, 8);
  EXPECT_EQ(line->GetConnectorKind(), kDropText);
  int position = -1;
  EXPECT_EQ(DropWord(*line, &position), "UND");
  EXPECT_EQ(position, 5);
  ASSERT_EQ(line->MarkerRects().size(), 1u);
  const CRect marked = line->MarkerRects()[0];

  // Within the same word nothing moves; on the blank the blank is the word.
  p = After(operand, "M1.0 U");
  line->SetConnector(p.x, p.y, TRUE, 1, &view, 8);
  EXPECT_EQ(DropWord(*line), "UND");
  ASSERT_EQ(line->MarkerRects().size(), 1u);
  EXPECT_EQ(line->MarkerRects()[0], marked);
  p = After(operand, "M1.0");
  line->SetConnector(p.x, p.y, TRUE, 1, &view, 8);
  EXPECT_EQ(DropWord(*line), " ");

  line->SetConnector(p.x, p.y, FALSE, 0, &view, 8);
  EXPECT_TRUE(line->MarkerRects().empty());
  EXPECT_EQ(line->GetConnectorKind(), kDropNone);

  // The qualifier takes no operand text.
  const CRect qualifier = line->GetTextRects(dc.get(), &info, FALSE)[0];
  line->SetConnector(qualifier.left + 2, qualifier.top + 2, TRUE, 1, &view, 8);
  EXPECT_EQ(line->GetConnectorKind(), kDropNone);

  // The second operand of a two-line action.
  const CRect second = two->GetTextRects(dc.get(), &info, FALSE)[2];
  p = After(second, "T#");
  two->SetConnector(p.x, p.y, TRUE, 1, &view, 8);
  EXPECT_EQ(two->GetConnectorKind(), kDropText);
  EXPECT_EQ(DropWord(*two), "T#5s");

  // A call parameter's value.
  CRect name, value;
  call->GetParamCellRects(dc.get(), &info, 1, name, value, TRUE);
  p = After(value, "M");
  call->SetConnector(p.x, p.y, TRUE, 1, &view, 8);
  EXPECT_EQ(call->GetConnectorKind(), kDropText);
  EXPECT_EQ(DropWord(*call), "MW12");
  info.SetView(nullptr);
}

}  // namespace text_drop_test
