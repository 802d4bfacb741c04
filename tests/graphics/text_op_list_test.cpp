// The permanent instruction lists: size, the operations' places, the
// numbers, the drop marker between operations and the arrow-key links.
#include <gtest/gtest.h>

#include "graphics/figures.h"
#include "graphics/figures/gr_function_call.h"
#include "graphics/figures/gr_op_list.h"
#include "graphics/figures/layout_context.h"
#include "model/function_call.h"
#include "model/op_list.h"
#include "tests/graphics/act_support.h"

namespace text_op_list_test {

using acttest::ActTest;
using acttest::DrawnTexts;

class OpListFigureTest : public ActTest {
 protected:
  // TRUE picks the list titled "Vorbearbeitung", FALSE the one titled "Nachbearbeitung".
  COpList* Pre() { return doc.GetBlock()->GetPermanentList(TRUE); }
  COpList* Post() { return doc.GetBlock()->GetPermanentList(FALSE); }
  CFunctionCall* AddCall(COpList* list, const std::string& callee) {
    auto call = std::make_unique<CFunctionCall>(doc.GetBlock());
    call->SetTextMember(callee);
    // Taken before the move, because `call` is null afterwards. The list owns the operation from
    // then on, so callers must not delete the returned pointer.
    CFunctionCall* raw = call.get();
    list->Add(std::move(call));
    return raw;
  }
};

TEST_F(OpListFigureTest, AnEmptyListIsAtLeast1620By270) {
  // The minimum size must hold with and without the frame, so the title of a framed list fits
  // inside the 270 and does not add to it.
  for (BOOL frame : {TRUE, FALSE}) {
    CGrOpList empty(Pre(), 0, 0, &info, frame);
    EXPECT_EQ(empty.GetWidth(), 1620) << frame;
    EXPECT_EQ(empty.GetHeight(), 270) << frame;
    EXPECT_EQ(empty.GetLayer(), 1);
    EXPECT_EQ(empty.GetFigureKind(), kFigOpList);
    EXPECT_EQ(empty.GetModelObject(), Pre());
  }
  CGrOpList framed(Post(), 0, 0, &info, TRUE);
  EXPECT_EQ(framed.GetTitle(), "Nachbearbeitung");
  EXPECT_GT(framed.GetTitleHeight(), 10);
  EXPECT_EQ(CGrOpList(Pre(), 0, 0, &info, TRUE).GetTitle(), "Vorbearbeitung");
  // Without a frame the title takes no height, so it shifts nothing below it.
  EXPECT_EQ(CGrOpList(Pre(), 0, 0, &info, FALSE).GetTitleHeight(), 0);
}

TEST_F(OpListFigureTest, OperationsStandOneBelowTheOtherRightOfTheNumbers) {
  AddCall(Pre(), "FC1");
  AddCall(Pre(), "FC2");
  AddCall(Pre(), "FC3");
  CGrOpList list(Pre(), 100, 200, &info, TRUE);
  const std::vector<CGrObj*>& ops = list.GetOperations();
  ASSERT_EQ(ops.size(), 3u);
  // For a list at x = 100 the operations start at 160 plus the width of the number column, which
  // the figure measures itself. In the same way the first top is 240 plus the title height.
  EXPECT_EQ(ops[0]->GetLeft(), 100 + 20 + list.GetNumberWidth() + 40);
  EXPECT_EQ(ops[0]->GetTop(), 200 + 20 + list.GetTitleHeight() + 20);
  for (size_t i = 1; i < ops.size(); ++i) {
    // A call stands 40 below the operation before it. The condition figure in
    // AConditionNeedsItsFigureMaker follows its call at 20, so the gap depends on what comes next.
    EXPECT_EQ(ops[i]->GetTop(), ops[i - 1]->GetBottom() + 20 + 20);
    EXPECT_EQ(ops[i]->GetParent(), &list);
  }
  // The floor of 250 plus the lower margin of 20 gives the 270 of an empty list, so a short list
  // never gets lower than an empty one.
  EXPECT_EQ(list.GetHeight(), std::max(ops[2]->GetBottom() - 200, 250) + 20);
  EXPECT_EQ(list.Children().size(), 3u);

  // Arrow keys run through the operations; from the last one of the list
  // before the chains on to the list after them.
  EXPECT_EQ(ops[1]->GetUpLink(), ops[0]->GetModelObject());
  // Links name model objects, not figures.
  EXPECT_EQ(ops[1]->GetDownLink(), ops[2]->GetModelObject());
  // The list after the chains is still empty here, so the link goes to the list object itself and
  // not to an operation in it.
  EXPECT_EQ(ops[2]->GetDownLink(), Post());
  EXPECT_EQ(ops[0]->GetUpLink(), nullptr);
  AddCall(Post(), "FC9");
  CGrOpList after(Post(), 0, 0, &info, TRUE);
  // Upwards the link also ends at the list object, not at FC3, the last operation in it.
  EXPECT_EQ(after.GetOperations()[0]->GetUpLink(), Pre());

  // Only the operations of the drawing pass get their number.
  ops[0]->Mark(TRUE);
  // The first and third operations are marked, so "1" and "3" must be drawn and "2" must not: a
  // number is the index plus one. The searches compare whole strings, so a text like "FC2" cannot
  // pass for "2".
  ops[2]->Mark(TRUE);
  list.Draw(dc.get(), &info, nullptr);
  const std::vector<std::string> texts = DrawnTexts(*dc);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "1"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "2"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "3"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Vorbearbeitung"), texts.end());
}

TEST_F(OpListFigureTest, TheDropMarkerStandsBetweenTheNearestOperations) {
  AddCall(Pre(), "FC1");
  AddCall(Pre(), "FC2");
  CGrOpList list(Pre(), 0, 0, &info, TRUE);
  const CGrObj* first = list.GetOperations()[0];
  const CGrObj* second = list.GetOperations()[1];
  // The gap between two calls is 40, so the marker belongs 20 below the first one, wherever in the
  // gap the pointer is.
  const int between = first->GetBottom() + (second->GetTop() - first->GetBottom()) / 2;
  struct Case {
    const char* what;
    int y;
    int markerY;
  };
  // The marker snaps to a slot and does not follow the pointer. A pointer 5 below the first
  // operation still gives the middle of the gap, one 2 above it gives 15 above, and one 3 below
  // the last gives 5 below.
  const Case cases[] = {
      {"between two", first->GetBottom() + 5, between},
      {"above the first", first->GetTop() - 2, first->GetTop() - 15},
      {"below the last", second->GetBottom() + 3, second->GetBottom() + 5},
  };
  for (const Case& c : cases) {
    // This query also places the marker that GetMarkerY() reads, so it has to come first.
    EXPECT_EQ(list.GetConnectorKindAt(list.GetLeft() + 30, c.y, 3, 1), kDropText) << c.what;
    EXPECT_EQ(list.GetMarkerY(), c.markerY) << c.what;
  }
  EXPECT_EQ(list.GetConnectorKindAt(list.GetRight() + 5, 10, 3, 1), kDropNone);

  figtest::CTestView view(&info);
  list.SetConnector(list.GetLeft() + 30, first->GetBottom() + 5, TRUE, 1, &view, 3);
  // The marker starts at whichever neighbour reaches further left, so it spans both.
  EXPECT_EQ(list.GetConnectorLeftPoint(), CPoint(std::min(first->GetLeft(), second->GetLeft()), between));
  ASSERT_FALSE(view.invalidated.empty());
  list.Offset(10, 10);
  EXPECT_EQ(list.GetConnectorLeftPoint().y, between + 10) << "the marker moves with the list";
}

TEST_F(OpListFigureTest, AConditionNeedsItsFigureMaker) {
  AddCall(Pre(), "FC1");
  // Every operation that is not a call is a condition.
  struct CNotACall : CFunctionCall {
    using CFunctionCall::CFunctionCall;
    // The list goes by the type number and not by the C++ class: any value other than a call's
    // makes this object a condition, although it derives from CFunctionCall.
    int GetType() const override { return 13; }
  };
  Pre()->Add(std::make_unique<CNotACall>(doc.GetBlock()));
  // The figure maker is the optional last argument. Without it the first condition stops the
  // construction, while lists of calls alone are built without one.
  EXPECT_THROW(CGrOpList(Pre(), 0, 0, &info, TRUE), CNotBuiltError);
  std::vector<CLObject*> made;
  CGrOpList list(Pre(), 0, 0, &info, TRUE, [&](CLObject* condition, int x, int y, CGrDrawInfo*) {
    made.push_back(condition);
    auto figure = std::make_unique<figtest::CTestFigure>(x, y, 800, 300);
    figure->model = condition;
    return std::unique_ptr<CGrObj>(std::move(figure));
  });
  // The maker is asked for the condition only; the list builds the figure of FC1 itself.
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0], Pre()->GetAt(1));
  EXPECT_EQ(list.GetOperations()[1]->GetTop(), list.GetOperations()[0]->GetBottom() + 20);
}

TEST_F(OpListFigureTest, AListUnderAParentHasNoFrameAndLinksUpToItsParent) {
  AddCall(Post(), "FC7");
  CChartFigureFactory factory;
  CGrOpList parent(Pre(), 0, 0, &info, TRUE);
  CLayoutContext ctx(&info);
  // The permanent view gives a list a frame when it is laid out on its own, so the missing frame
  // below is due to the parent.
  ctx.SetPermanentView(TRUE);
  std::unique_ptr<IGrObj> made = factory.CreateOpListFigureUnder(Post(), &parent, 40, 60, &ctx);
  auto* list = dynamic_cast<CGrOpList*>(made.get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetModelObject(), Post());
  EXPECT_FALSE(list->HasFrame());
  EXPECT_EQ(list->GetParent(), &parent);
  EXPECT_TRUE(parent.Children().empty()) << "the parent adds the list to its children itself";
  EXPECT_EQ(list->GetLeft(), 40);
  EXPECT_EQ(list->GetOperations().size(), 1u);
  // No list gives no figure; it is not an error.
  EXPECT_EQ(factory.CreateOpListFigureUnder(nullptr, &parent, 0, 0, &ctx), nullptr);
  // Without a parent the list stands alone.
  auto alone = factory.CreateOpListFigureUnder(Pre(), nullptr, 0, 0, &ctx);
  EXPECT_EQ(dynamic_cast<CGrOpList*>(alone.get())->GetParent(), nullptr);
}

}  // namespace text_op_list_test
