// In-place editing of the text figures of a step and the block: the parts
// of the action lines, moving through them and on to the neighbouring
// line, the table's title, the comments and the block call of the
// permanent instructions. The view is a double that notes what opened.
#include <gtest/gtest.h>

#include "graphics/figures/gr_comment.h"
#include "graphics/figures/gr_function_call.h"
#include "model/comment.h"
#include "model/function_call.h"
#include "tests/graphics/act_support.h"

namespace act_edit_test {

using acttest::ActTest;
using Part = figtest::CTestView::Part;

class ActEditTest : public ActTest {
 protected:
  // Kind 0 opens a part directly, 1 moves forward and 2 moves back. For kind 0, x and y are a
  // point, unless x is -1: then y is the number of the part wanted.
  std::unique_ptr<ITqCommand> Edit(CGrObj& figure, int kind, int x, int y) {
    return figure.BeginInPlaceEdit(kind, &view, dc.get(), &info, x, y);
  }
  // Records what the figures ask of it: opened editors in edits, the parts they belong to in
  // parts, jumps to another object in moves and dropped texts in replaced.
  figtest::CTestView view{&info};
};

TEST_F(ActEditTest, APartOfAnActionLineOpensByRequest) {
  CActItem* plain = Add("N", "M1.0");
  CActItem* timed = AddTwoLine("SD", "M2.0", "T#5s");
  CActItem* call = AddCall("FB10, DB10", {{"START", "M1.0", "BOOL", "IN"}, {"SYS", "", "SYSTEM", "IN"}});
  CGrActList table(List(), nullptr, 0, 0, &info);
  ASSERT_EQ(table.GetRows().size(), 3u);
  CGrActItem& line = *table.GetRows()[0];
  // Casting to a reference throws if the row is of another kind, so a wrong line type ends the
  // test here instead of giving a null pointer.
  auto& two = dynamic_cast<CGr2LineActItem&>(*table.GetRows()[1]);
  auto& calls = dynamic_cast<CGrActCall&>(*table.GetRows()[2]);
  ASSERT_EQ(line.GetItem(), plain);
  ASSERT_EQ(two.GetItem(), timed);
  constexpr int kLast = CGrActItem::kLastPart;
  constexpr DWORD kQualifierStyle = kEditChild | kEditVisible | kEditAutoHScroll | kEditUpperCase;
  // One request and the editor it must open. In fields, 1 is the qualifier, 2 the only or first
  // operand, 4 the second operand, 8 the callee and 0x10 a parameter value, whose index is param.
  // A style of 0 means that the style is not compared.
  struct Case {
    CGrActItem* figure;
    int request;
    const char* text;  // null: nothing opens
    int fields;
    int param;
    DWORD style;
  };
  // Parts count from 0. A plain line has two, so request 2 is past its end. The call has four:
  // qualifier, callee and two parameter values, so kLastPart is the second parameter and 4 opens
  // nothing. That parameter is of type SYSTEM, hence the read-only style.
  const Case cases[] = {
      {&line, 0, "N", 1, 0, kQualifierStyle},
      {&line, 1, "M1.0", 2, 0, kEditChild | kEditVisible | kEditVScroll | kEditMultiLine | kEditAutoVScroll},
      {&line, kLast, "M1.0", 2, 0, 0},
      {&line, 2, nullptr, 0, 0, 0},
      {&line, -1, nullptr, 0, 0, 0},
      {&two, 1, "M2.0", 2, 0, kEditChild | kEditVisible},
      {&two, kLast, "T#5s", 4, 0, kEditChild | kEditVisible},
      {&calls, 0, "CALL", 1, 0, kQualifierStyle},
      {&calls, 1, "FB10, DB10", 8, 0, kEditChild | kEditVisible | kEditAutoHScroll},
      {&calls, 2, "M1.0", 0x10, 0, kEditChild | kEditVisible | kEditAutoHScroll},
      {&calls, kLast, "", 0x10, 1, kEditChild | kEditVisible | kEditAutoHScroll | kEditReadOnly},
      {&calls, 4, nullptr, 0, 0, 0},
  };
  // The order of the cases matters a little: the figures keep their active part from one case to
  // the next. The refused request 2 follows a successful edit of the same line, so it also shows
  // that a refusal sets the active part back to -1.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.request) + " " + std::to_string(c.figure->GetFigureKind()));
    const size_t before = view.edits.size();
    auto command = Edit(*c.figure, 0, -1, c.request);
    if (c.text == nullptr) {
      EXPECT_EQ(command, nullptr);
      EXPECT_EQ(view.edits.size(), before);
      EXPECT_EQ(c.figure->GetActivePart(), -1);
      continue;
    }
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(view.edits.size(), before + 1);
    EXPECT_EQ(view.edits.back().text, c.text);
    EXPECT_EQ(view.edits.back().maxChars, 512);
    if (c.style != 0) {
      EXPECT_EQ(view.edits.back().style, c.style);
    }
    EXPECT_EQ(view.parts.back(), (Part{c.figure->GetItem(), c.fields, c.param}));
  }
  // The default edit of a call counts name and value of each parameter:
  // request 4 is the second parameter's value.
  ASSERT_NE(calls.BeginDefaultEdit(&view, dc.get(), &info, 4), nullptr);
  EXPECT_EQ(view.parts.back(), (Part{call, 0x10, 1}));
  // Name and value of two parameters take the four requests 2 to 5, so 6 is the first past them.
  EXPECT_EQ(calls.BeginDefaultEdit(&view, dc.get(), &info, 6), nullptr);
  // A call whose parameters do not fit its callee opens nothing.
  call->SetDisplayIndex(1);
  // The same request opened the callee in the table of cases above, so the changed display index
  // alone makes the difference.
  EXPECT_EQ(Edit(calls, 0, -1, 1), nullptr);
  // A view that cannot open the editor gets no command.
  view.acceptEdit = false;
  EXPECT_EQ(Edit(line, 0, -1, 1), nullptr);
}

TEST_F(ActEditTest, AClickOpensThePartUnderIt) {
  Add("N", "M1.0");
  CGrActList table(List(), nullptr, 0, 0, &info);
  CGrActItem& line = *table.GetRows()[0];
  // The rectangles come in the order of the parts: index 0 is the qualifier, index 1 the operand.
  const std::vector<CRect> areas = line.GetTextRects(dc.get(), &info, TRUE);
  const CPoint operand = areas[1].CenterPoint();
  ASSERT_NE(Edit(line, 0, operand.x, operand.y), nullptr);
  EXPECT_EQ(view.parts.back().fields, 2);
  // The active part is an index while fields is a bit, so the operand is part 1 here but field 2.
  EXPECT_EQ(line.GetActivePart(), 1);
  const CPoint qualifier = areas[0].CenterPoint();
  ASSERT_NE(Edit(line, 0, qualifier.x, qualifier.y), nullptr);
  EXPECT_EQ(view.parts.back().fields, 1);
  // Beside the texts, and outside the figure, nothing opens.
  EXPECT_EQ(Edit(line, 0, areas[1].right + 20, operand.y), nullptr);
  EXPECT_EQ(Edit(line, 0, line.GetRight() + 100, operand.y), nullptr);
  // Still the two entries from the successful clicks: a miss must not reach the view.
  EXPECT_EQ(view.parts.size(), 2u);
}

TEST_F(ActEditTest, TabMovesThroughThePartsAndOnToTheNeighbouringLine) {
  CActItem* first = Add("N", "M1.0");
  CActItem* second = Add("S", "M2.0");
  CGrActList table(List(), nullptr, 0, 0, &info);
  ASSERT_EQ(table.GetRows().size(), 2u);
  CGrActItem& one = *table.GetRows()[0];
  CGrActItem& two = *table.GetRows()[1];
  // From nothing: the qualifier, then the operand, then the next line.
  ASSERT_NE(Edit(one, 1, 0, 0), nullptr);
  EXPECT_EQ(view.parts.back(), (Part{first, 1, 0}));
  ASSERT_NE(Edit(one, 1, 0, 0), nullptr);
  EXPECT_EQ(view.parts.back(), (Part{first, 2, 0}));
  // Leaving the line still returns a command, so a null result cannot be used to detect the end of
  // a line. The view is given the next line's object and part 0, and this figure gives up its
  // active part.
  ASSERT_NE(Edit(one, 1, 0, 0), nullptr);
  EXPECT_EQ(view.moves.back(), std::make_pair(static_cast<CLObject*>(second), 0));
  EXPECT_EQ(one.GetActivePart(), -1);
  // Back from the second line's qualifier: the first line's last part.
  ASSERT_NE(Edit(two, 0, -1, 0), nullptr);
  ASSERT_NE(Edit(two, 2, 0, 0), nullptr);
  // Moving back asks for kLastPart, not a fixed number, because the line before may have a
  // different number of parts.
  EXPECT_EQ(view.moves.back(), std::make_pair(static_cast<CLObject*>(first), CGrActItem::kLastPart));
  // Past the last line: the table is asked for a new line.
  ASSERT_NE(Edit(two, 0, -1, 1), nullptr);
  ASSERT_NE(Edit(two, 1, 0, 0), nullptr);
  // With no line below, the target is the action list itself instead of a line's item.
  EXPECT_EQ(view.moves.back(), std::make_pair(static_cast<CLObject*>(List()), 0));
  // The table's Tab goes to its first line.
  ASSERT_NE(Edit(table, 1, 0, 0), nullptr);
  EXPECT_EQ(view.moves.back(), std::make_pair(static_cast<CLObject*>(first), 0));
}

TEST_F(ActEditTest, ALineWithoutQualifierKeepsTheEditOnItself) {
  Add("", "M1.0");
  AddTwoLine("", "M2.0", "T#1s");
  CGrActList table(List(), nullptr, 0, 0, &info);
  CGrActItem& line = *table.GetRows()[0];
  CGrActItem& two = *table.GetRows()[1];
  // Starts on the operand, the last part. In a line that has a qualifier, the next step forward
  // would leave for the neighbouring line.
  ASSERT_NE(Edit(line, 0, -1, 1), nullptr);
  ASSERT_NE(Edit(line, 1, 0, 0), nullptr);
  EXPECT_EQ(view.parts.back().fields, 1) << "on from the operand: the qualifier";
  ASSERT_NE(Edit(line, 2, 0, 0), nullptr);
  EXPECT_EQ(view.parts.back().fields, 2) << "back from the qualifier: the operand";
  // Part 2 is the second operand, the last part of a two-line action, so the same wrap to the
  // empty qualifier is checked from there.
  ASSERT_NE(Edit(two, 0, -1, 2), nullptr);
  ASSERT_NE(Edit(two, 1, 0, 0), nullptr);
  EXPECT_EQ(view.parts.back().fields, 1);
  // None of the steps above may have asked the view to go to another line.
  EXPECT_TRUE(view.moves.empty());
}

TEST_F(ActEditTest, TheTablesTitleEditsTheHeadOfTheStepsComment) {
  Add("N", "M1.0");
  CGrActList table(List(), nullptr, 0, 0, &info);
  ASSERT_NE(table.BeginDefaultEdit(&view, dc.get(), &info, 0), nullptr);
  EXPECT_EQ(view.edits.back().text, table.GetTitle());
  // The title belongs to the step, not to an action. Its field 0x10 is the one that a step comment
  // with a separate head opens too.
  EXPECT_EQ(view.parts.back(), (Part{step, 0x10, 0}));
  // A click on a line opens that line's part.
  const CGrActItem& row = *table.GetRows()[0];
  CRect operand = const_cast<CGrActItem&>(row).GetTextRects(dc.get(), &info, TRUE)[1];
  // The table passes the point on to the row under it, so the part recorded belongs to the row's
  // item and no longer to the step.
  ASSERT_NE(Edit(table, 0, operand.CenterPoint().x, operand.CenterPoint().y), nullptr);
  EXPECT_EQ(view.parts.back(), (Part{row.GetItem(), 2, 0}));
}

TEST_F(ActEditTest, CommentsEditWhatTheyShow) {
  CBlockComment block(&doc);
  block.SetText("Vier Schritte");
  CGrBlockComment blockFigure(&block, 0, 0, &info);
  ASSERT_NE(Edit(blockFigure, 0, -1, 0), nullptr);
  EXPECT_EQ(view.edits.back().text, "Vier Schritte");
  // Comments may be longer than the parts of action lines, which stop at 512.
  EXPECT_EQ(view.edits.back().maxChars, 2048);
  EXPECT_EQ(view.edits.back().rect, blockFigure.GetTextArea());
  EXPECT_NE(view.edits.back().style & kEditWantReturn, 0u);
  EXPECT_EQ(view.parts.back(), (Part{&block, 0, 0}));
  EXPECT_EQ(Edit(blockFigure, 0, blockFigure.GetRight() + 50, 0), nullptr);
  // A comment is a single part, so moving forward finds nothing, and unlike an action line it has
  // no neighbour to go to.
  EXPECT_EQ(Edit(blockFigure, 1, -1, 0), nullptr);

  // A step's comment: the whole text, or the head when it has one.
  struct Case {
    const char* comment;
    const char* shown;
    int fields;
  };
  // The "@" divides the head from the rest. "Fuellen@Behaelter" shows only "Fuellen" and edits
  // field 0x10; without "@" the whole text is field 4.
  for (const Case& c :
       {Case{"Ohne Trennzeichen", "Ohne Trennzeichen", 4}, Case{"Fuellen@Behaelter", "Fuellen", 0x10}}) {
    step->SetComment(c.comment);
    // Built anew for each comment text, after SetComment(), so that it shows the text just set.
    CGrStepComment figure(&step->GetCommentObject(), 0, 0, &info);
    ASSERT_NE(figure.BeginDefaultEdit(&view, dc.get(), &info, 0), nullptr);
    EXPECT_EQ(view.edits.back().text, c.shown);
    EXPECT_EQ(view.parts.back(), (Part{step, c.fields, 0}));
  }
}

TEST_F(ActEditTest, ABlockCallOpensItsCalleeAndItsParameters) {
  auto call = std::make_unique<CFunctionCall>(doc.GetBlock());
  call->SetTextMember("FB10, DB10");
  // Gives P0 of type BOOL with "M0.0" and P1 of type SYSTEM with "M1.0". The parameter has to be
  // added before its type, section and value can be set by index.
  for (int i = 0; i < 2; ++i) {
    call->AddParam("P" + std::to_string(i), i);
    call->SetParamDataType(i == 1 ? "SYSTEM" : "BOOL", i);
    call->SetParamSection("IN", i);
    call->SetParamValue("M" + std::to_string(i) + ".0", i);
  }
  CGrFunctionCall figure(call.get(), 0, 0, &info);
  ASSERT_NE(Edit(figure, 0, -1, 0), nullptr);
  EXPECT_EQ(view.edits.back().rect, figure.GetNameRect());
  // This figure has no qualifier, so part 0 is the callee. Its field numbers differ from those of
  // a call in an action: 1 is the callee and 2 a parameter value.
  EXPECT_EQ(view.parts.back(), (Part{call.get(), 1, 0}));
  ASSERT_NE(Edit(figure, 1, 0, 0), nullptr);
  EXPECT_EQ(view.edits.back().text, "M0.0");
  EXPECT_EQ(view.parts.back(), (Part{call.get(), 2, 0}));
  ASSERT_NE(Edit(figure, 1, 0, 0), nullptr);
  EXPECT_NE(view.edits.back().style & kEditReadOnly, 0u) << "a SYSTEM parameter is read-only";
  EXPECT_EQ(view.parts.back(), (Part{call.get(), 2, 1}));
  // Here the end gives null, where an action line would move to its neighbour. The active part is
  // cleared all the same.
  EXPECT_EQ(Edit(figure, 1, 0, 0), nullptr) << "past the last parameter";
  EXPECT_EQ(figure.GetActivePart(), -1);
  // By point: the value cell of the first parameter.
  const CPoint cell = figure.GetValueCell(0).CenterPoint();
  ASSERT_NE(Edit(figure, 0, cell.x, cell.y), nullptr);
  EXPECT_EQ(view.parts.back(), (Part{call.get(), 2, 0}));
  // Requests: 1 the callee, 2 and 3 the first parameter, 4 the second,
  // 6 none.
  EXPECT_EQ(figure.BeginDefaultEdit(&view, dc.get(), &info, 0), nullptr);
  ASSERT_NE(figure.BeginDefaultEdit(&view, dc.get(), &info, 3), nullptr);
  EXPECT_EQ(view.parts.back(), (Part{call.get(), 2, 0}));
  // From 2 on, two requests share a parameter: (3 - 2) / 2 is 0 and (4 - 2) / 2 is 1, while 6
  // would give index 2, past the two parameters. The callee is request 1 here, but 0 with
  // BeginInPlaceEdit().
  ASSERT_NE(figure.BeginDefaultEdit(&view, dc.get(), &info, 4), nullptr);
  EXPECT_EQ(view.parts.back(), (Part{call.get(), 2, 1}));
  EXPECT_EQ(figure.BeginDefaultEdit(&view, dc.get(), &info, 6), nullptr);
}

TEST_F(ActEditTest, ADroppedTextReplacesTheWordUnderThePointerThroughTheView) {
  CActItem* plain = Add("N", "M1.0 M2.0");
  CActItem* timed = AddTwoLine("SD", "M2.0", "T#5s");
  CActItem* call = AddCall("FB10, DB10", {{"START", "M1.0", "BOOL", "IN"}});
  CGrActList table(List(), nullptr, 0, 0, &info);
  CGrActItem& line = *table.GetRows()[0];
  CGrActItem& two = *table.GetRows()[1];
  auto& calls = dynamic_cast<CGrActCall&>(*table.GetRows()[2]);
  // Finds the middle of a part by the same numbers that the edit requests use: 0 the qualifier, 1
  // and 2 the operands.
  auto centre = [&](CGrActItem& figure, int part) {
    return figure.GetTextRects(dc.get(), &info, FALSE)[static_cast<size_t>(part)].CenterPoint();
  };
  using Replaced = figtest::CTestView::Replaced;
  // The word under the pointer replaced; the whole text without one.
  line.SetDropWord("M2.0", 5);
  CPoint p = centre(line, 1);
  ASSERT_TRUE(line.ReplaceTextAt("E5.5", p.x, p.y, &view));
  // The drop word "M2.0" was set with position 5, its offset in "M1.0 M2.0", so the first operand
  // stays and only the second is replaced.
  EXPECT_EQ(view.replaced.back(), (Replaced{{plain, 2, 0}, "M1.0 E5.5"}));
  int position = -1;
  EXPECT_EQ(line.GetDropWord(position), "") << "the word is used up";
  ASSERT_TRUE(line.ReplaceTextAt("E6.6", p.x, p.y, &view));
  // The item still holds "M1.0 M2.0", as the view only records the request. Without a drop word
  // the new text therefore stands alone.
  EXPECT_EQ(view.replaced.back(), (Replaced{{plain, 2, 0}, "E6.6"}));
  // The second operand of a two-line action, a call's parameter value.
  p = centre(two, 2);
  ASSERT_TRUE(two.ReplaceTextAt("T#9s", p.x, p.y, &view));
  EXPECT_EQ(view.replaced.back(), (Replaced{{timed, 4, 0}, "T#9s"}));
  CRect name, value;
  // Fills both cells of parameter 0; only the value cell is used as the target below.
  calls.GetParamCellRects(dc.get(), &info, 0, name, value, FALSE);
  ASSERT_TRUE(calls.ReplaceTextAt("E1.1", value.CenterPoint().x, value.CenterPoint().y, &view));
  EXPECT_EQ(view.replaced.back(), (Replaced{{call, 0x10, 0}, "E1.1"}));
  // Outside the texts, and without a view, nothing changes.
  EXPECT_FALSE(line.ReplaceTextAt("E7.7", line.GetRight() + 50, p.y, &view));
  p = centre(line, 1);
  EXPECT_FALSE(line.ReplaceTextAt("E7.7", p.x, p.y, nullptr));
  // Four drops have succeeded so far: two on the plain line, one on the two-line action and one on
  // the call. The refused ones must not add to them.
  EXPECT_EQ(view.replaced.size(), 4u);

  // The block call of the permanent instructions takes the text as it is.
  auto permanent = std::make_unique<CFunctionCall>(doc.GetBlock());
  permanent->SetTextMember("FC11");
  permanent->AddParam("ON", 0);
  permanent->SetParamDataType("BOOL", 0);
  permanent->SetParamSection("IN", 0);
  permanent->SetParamValue("M1.0", 0);
  CGrFunctionCall figure(permanent.get(), 0, 0, &info);
  const CPoint cell = figure.GetValueCell(0).CenterPoint();
  ASSERT_TRUE(figure.ReplaceTextAt("E2.2", cell.x, cell.y, &view));
  EXPECT_EQ(view.replaced.back(), (Replaced{{permanent.get(), 2, 0}, "E2.2"}));
  // Only the value cell accepts a drop. On the callee's name the call returns false, although a
  // click there can open an editor.
  EXPECT_FALSE(figure.ReplaceTextAt("E2.2", figure.GetNameRect().CenterPoint().x,
                                    figure.GetNameRect().CenterPoint().y, &view));
}

}  // namespace act_edit_test
