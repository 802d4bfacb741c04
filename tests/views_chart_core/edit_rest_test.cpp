// The chart view's texts opened where a search or a script finds them, the
// view's text selection as a search position, the content delete and the
// chain navigation commands, on fixture chains laid out with the chart's
// own figures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "edit/clipboard/clip_manager.h"
#include "graphics/figures.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/node.h"
#include "model/search_pos.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "tests/graphics/lay_render_support.h"
#include "tests/graphics/lay_support.h"
#include "tests/model/kop_support.h"
#include "tests/views_chart_core/chart_window_double.h"
#include "tests/views_chart_core/core_fixture.h"
#include "views/chart_core/chart_view_core.h"

namespace edit_rest_test {

[[maybe_unused]] ::testing::Environment* const g_conditions = ::testing::AddGlobalTestEnvironment(
    new CConditionClassesEnvironment(PELMODEL_SERVER, "tk_views_chart_core"));

constexpr unsigned kReturn = 0x0D, kEscape = 0x1B;

class EditRest : public chartcore::CoreTest {
 protected:
  // S1 T1 S2 T2 END, S2 with the action line "S M0.0".
  void Chain() {
    CStep* first = nullptr;
    chain = NewChain(&first, 1);
    s1 = first;
    t1 = AddTrans(s1, 1);
    s2 = AddStep(t1, 2);
    t2 = AddTrans(s2, 2);
    t2->AppendChainEnd();
    s2->SetName("Fill");
    action = static_cast<CActItem*>(
        s2->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "S", "M0.0", ""), -1));
  }
  void Open(int kind = ITqView::kSingleChain) {
    OpenCore(kind, window);
  }
  // The text area `index` of an action line (0 qualifier, 1 operand) as the view measures it.
  CRect TextRect(CGrActItem& line, int index) {
    CRect area;
    window.WithMeasureDC([&](CDC& dc) {
      core->Coordinates().PrepareDC(dc, false);
      CGrPushDC pushed(*core->GetDrawInfo(), &dc);
      area = line.GetTextRects(&dc, core->GetDrawInfo(), TRUE)[static_cast<std::size_t>(index)];
    });
    return area;
  }
  CChartCommandState State(UINT id) {
    CChartCommandState state;
    EXPECT_TRUE(core->GetCommandState(id, state));
    return state;
  }

  CTakroNet* chain = nullptr;
  CStep *s1 = nullptr, *s2 = nullptr;
  CTransition *t1 = nullptr, *t2 = nullptr;
  CActItem* action = nullptr;
};

// A match opens in place with its characters selected; the view describes
// that selection as the search's position; what is typed then commits as
// any in-place edit.
TEST_F(EditRest, AMatchOpensInPlaceWithItsRangeSelected) {
  Chain();
  Open();
  ASSERT_TRUE(core->ActivateObject(s2, 0, 1, 2));
  ASSERT_TRUE(core->HasTextEdit());
  EXPECT_EQ(window.editor->text, "Fill");
  EXPECT_EQ(window.selection, std::make_pair(1L, 3L));
  EXPECT_EQ(core->Selection().GetCurrentObject(), s2);
  CSearchPos pos;
  core->ExecuteOnObject(s2, pos);
  EXPECT_EQ(pos.object, s2);
  EXPECT_EQ(pos.field, 0);
  EXPECT_EQ(pos.character, 1);
  EXPECT_EQ(pos.length, 2);
  window.typed = "Fold";
  core->OnEditKey(kReturn);
  EXPECT_EQ(s2->GetName(), "Fold");
  EXPECT_FALSE(core->HasTextEdit());
  // Without an editor on it the object's own place, nothing selected.
  core->ExecuteOnObject(s2, pos);
  EXPECT_EQ(pos.length, 0);
}

// An action line opens at the operand field the search names; the open
// edit tells that field back. Another match ends the open edit first.
TEST_F(EditRest, AnActionLinesOperandOpensAtTheSearchField) {
  Chain();
  Open();
  ASSERT_TRUE(core->ActivateObject(action, 1, 2, 2));
  ASSERT_TRUE(core->HasTextEdit());
  EXPECT_EQ(window.editor->text, "M0.0");
  CSearchPos pos;
  core->ExecuteOnObject(action, pos);
  EXPECT_EQ(pos.field, 1);
  EXPECT_EQ(pos.character, 2);
  EXPECT_EQ(pos.length, 2);
  window.typed = "M0.1";
  ASSERT_TRUE(core->ActivateObject(s2, 0, 0, 1));
  EXPECT_EQ(action->GetOperand1().GetText(), "M0.1");
  EXPECT_EQ(window.editor->text, "Fill");
  core->OnEditKey(kEscape);
  EXPECT_EQ(s2->GetName(), "Fill");
  // A condition is shown and selected; its control edits it.
  ASSERT_NE(t1->GetCondition(), nullptr);
  EXPECT_TRUE(core->ActivateObject(t1->GetCondition(), 0, 0, 1));
  EXPECT_FALSE(core->HasTextEdit());
}

// The edit at a point: the figure's text field when no point is given.
TEST_F(EditRest, BeginEditAtOpensTheFieldAtThePoint) {
  Chain();
  Open();
  ASSERT_TRUE(core->BeginEditAt(s2, -1, 0));
  EXPECT_EQ(window.editor->text, "2");
  core->OnEditKey(kEscape);
  ASSERT_TRUE(core->BeginEditAt(s2, -1, 1));
  EXPECT_EQ(window.editor->text, "Fill");
  core->OnEditKey(kEscape);
  // A point outside the figure opens nothing.
  EXPECT_FALSE(core->BeginEditAt(s2, -5000, -5000));
  EXPECT_FALSE(core->HasTextEdit());
  EXPECT_FALSE(core->BeginEditAt(nullptr, -1, 0));
}

// Typing after a click edits the text clicked: a first click on an action
// line's operand selects the line, and what is typed then replaces the
// operand, not the qualifier. Without a click on a text, a letter typed
// on a step goes to its name and a digit to its number.
TEST_F(EditRest, TypingAfterAClickEditsTheTextClicked) {
  Chain();
  Open();
  CGrActItem* line = dynamic_cast<CGrActItem*>(core->GetGrObjOf(action));
  ASSERT_NE(line, nullptr);
  const CRect operand = TextRect(*line, 1);
  const CPoint at = core->Coordinates().LogicalToDevice(operand.CenterPoint());
  core->OnLButtonDown(at, 0);
  core->OnLButtonUp(at, 0);
  EXPECT_EQ(core->Selection().GetCurrentObject(), action);
  EXPECT_FALSE(core->HasTextEdit()) << "a first click only selects";
  ASSERT_TRUE(core->BeginEditByTyping('M'));
  EXPECT_EQ(window.editor->text, "M0.0");
  EXPECT_EQ(window.selection, std::make_pair(0L, -1L)) << "the typing takes the whole text's place";
  window.typed = "M1.7";
  core->OnEditKey(kReturn);
  EXPECT_EQ(action->GetOperand1().GetText(), "M1.7");
  EXPECT_EQ(action->GetOperator().GetText(), "S");
  core->OnEditKey(kEscape);

  // A key that moves the selection forgets the click.
  core->OnLButtonDown(at, 0);
  core->OnLButtonUp(at, 0);
  core->OnKeyDown(0x26, 0);  // Up
  core->OnKeyDown(0x28, 0);  // Down, back on the line
  ASSERT_EQ(core->Selection().GetCurrentObject(), action);
  ASSERT_TRUE(core->BeginEditByTyping('N'));
  EXPECT_EQ(window.editor->text, "S") << "without a click the qualifier comes first";
  core->OnEditKey(kEscape);

  ASSERT_TRUE(core->BeginEditAt(s2, -1, 0));
  core->OnEditKey(kEscape);
  ASSERT_TRUE(core->BeginEditByTyping('F'));
  EXPECT_EQ(window.editor->text, "Fill");
  core->OnEditKey(kEscape);
  ASSERT_TRUE(core->BeginEditByTyping('7'));
  EXPECT_EQ(window.editor->text, "2");
  core->OnEditKey(kEscape);
}

// The search fields of a call's parts count the name and the value of
// each parameter.
TEST_F(EditRest, SearchFieldsOfEditedParts) {
  EXPECT_EQ(CChartViewCore::SearchFieldOfPart(nullptr, 3), 3);
  Chain();
  Open();
  EXPECT_EQ(CChartViewCore::SearchFieldOfPart(core->GetGrObjOf(action), 1), 1);
}

// A content delete the selection does not allow beeps and says so.
TEST_F(EditRest, ARefusedContentDeleteBeeps) {
  Chain();
  Open();
  core->SelectFigure(core->GetGrObjOf(s1), kSelectPlain);
  EXPECT_FALSE(State(kCmdDeleteContents).enabled);
  EXPECT_TRUE(core->ExecuteCommand(kCmdDeleteContents));
  ASSERT_EQ(window.beeps.size(), 1u);
  EXPECT_EQ(window.beeps.front(), kBeepRefused);
  EXPECT_EQ(window.idle, 50272u);
  // The step holding an action line empties it, one command.
  core->SelectFigure(core->GetGrObjOf(s2), kSelectPlain);
  ASSERT_TRUE(State(kCmdDeleteContents).enabled);
  core->ExecuteCommand(kCmdDeleteContents);
  EXPECT_EQ(s2->GetActList()->GetCount(), 0);
  EXPECT_EQ(window.beeps.size(), 1u);
}

// The next and previous chains of the block: the first node of the chain
// shown and selected; before the first chain the first stays.
TEST_F(EditRest, NextAndPreviousChain) {
  Chain();
  Open();
  core->ExecuteCommand(kCmdInsertChain);
  ASSERT_EQ(Block()->GetChainCount(), 2u);
  CNode* second = Block()->GetNet(1)->GetHead();
  // The new chain is shown; the first chain's step goes back into view.
  ASSERT_TRUE(core->GoToObject(s2));
  EXPECT_TRUE(State(kCmdNextChain).enabled);
  core->ExecuteCommand(kCmdNextChain);
  EXPECT_EQ(core->Selection().GetCurrentObject(), second);
  // Past the last nothing moves.
  EXPECT_FALSE(core->ShowNeighbourChain(true));
  EXPECT_EQ(core->Selection().GetCurrentObject(), second);
  core->ExecuteCommand(kCmdPreviousChain);
  EXPECT_EQ(core->Selection().GetCurrentObject(), s1);
  core->ExecuteCommand(kCmdPreviousChain);
  EXPECT_EQ(core->Selection().GetCurrentObject(), s1);
}

// Text dragged over an action line: the operand under the pointer shows
// inverted with the view's next paint, moving on the same word draws
// nothing new, and the end of the drag takes the inversion away.
TEST_F(EditRest, DraggedTextShowsTheWordItWouldReplace) {
  Chain();
  Open();
  CGrActItem* line = dynamic_cast<CGrActItem*>(core->GetGrObjOf(action));
  ASSERT_NE(line, nullptr);
  const CRect operand = TextRect(*line, 1);
  auto inversions = [&] {
    CRecordingDC dc;
    core->PrepareDC(dc);
    core->Draw(dc);
    std::vector<std::vector<long>> rects;
    for (const DrawRecord& r : dc.Records())
      if (r.op == "invertrect") rects.push_back(r.args);
    return rects;
  };
  constexpr int kPlainText = 8;
  const CPoint at(operand.left + 2, operand.CenterPoint().y);
  const int before = window.invalidations;
  core->SetDropFeedback(line, at, kPlainText, kDragEffectCopy);
  EXPECT_EQ(line->GetConnectorKind(), 4);
  EXPECT_GT(window.invalidations, before) << "the line is not drawn again";
  const auto shown = inversions();
  ASSERT_EQ(shown.size(), 1u) << "one word, one line";
  int position = -1;
  EXPECT_EQ(line->GetDropWord(position), "M0.0");
  EXPECT_EQ(position, 0);
  // The word's rectangle lies on the operand's text.
  const CPoint corner = core->Coordinates().LogicalToDevice(operand.TopLeft());
  EXPECT_NEAR(shown[0][0], corner.x, 2);
  EXPECT_LT(shown[0][0], shown[0][2]);

  core->ClearDropFeedback();
  EXPECT_EQ(line->GetConnectorKind(), 0);
  EXPECT_TRUE(inversions().empty()) << "the word stays inverted after the drag";
  // Over the qualifier a text drop has no place.
  const CRect qualifier = TextRect(*line, 0);
  core->SetDropFeedback(line, qualifier.CenterPoint(), kPlainText, kDragEffectCopy);
  EXPECT_EQ(core->GetDropFeedbackObject(), nullptr);
  EXPECT_TRUE(inversions().empty());
}

}  // namespace edit_rest_test
