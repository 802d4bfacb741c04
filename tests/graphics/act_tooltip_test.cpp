// Tooltips of action lines with the compiler front: the operand's four
// description texts in the order absolute, type, symbolic, comment, and
// the message text of an invalid part.
#include <gtest/gtest.h>

#include "front/tq_error.h"
#include "tests/graphics/act_support.h"
#include "tests/model/compiler_fixture.h"

namespace act_tooltip_test {

class ActToolTipTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    dc = figtest::ChartRecorder();
    info.PushDC(dc.get());
    step = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
  }
  void TearDown() override {
    info.PopDC();
    CompilerTest::TearDown();
  }
  CActItem* Add(const std::string& op, const std::string& opd1, const std::string& opd2 = {}) {
    return step->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, op, opd1, opd2), -1);
  }
  std::string TipAt(CGrActItem& line, int part) {
    const CRect area = line.GetTextRects(dc.get(), &info, FALSE)[static_cast<size_t>(part)];
    std::string tip;
    line.GetToolTipText(tip, &doc, area.left + 2, area.top + 2);
    return tip;
  }

  acttest::CActDrawInfo info;
  std::unique_ptr<CRecordingDC> dc;
  CStep* step = nullptr;
};

TEST_F(ActToolTipTest, DescribedOperandsAndMessagesOfInvalidParts) {
  CActItem* item = Add("N", "M1.0");
  CGrActList table(step->GetActList(), nullptr, 0, 0, &info);

  CSignalDesc desc;
  ASSERT_EQ(compiler->GetSignalListDesc(item->GetOperand1().GetDisplayText(), 2, desc), 0);
  EXPECT_EQ(TipAt(*table.GetRows()[0], 1),
            desc.absolute + " / " + desc.dataType + " / " + desc.symbolic + " / " + desc.comment);

  // An invalid operand shows the compiler library's text of its error.
  item->GetOperand1().SetError(1042);
  const std::string message = tk::online::GetHostMessageText(1042);
  EXPECT_EQ(TipAt(*table.GetRows()[0], 1), message);
  EXPECT_EQ(table.GetRows()[0]->GetMessageText(1042), message);
}

}  // namespace act_tooltip_test
