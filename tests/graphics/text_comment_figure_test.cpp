// Comment figures: size by the wrapped text, the step comment's head, and
// the drawing of frame, shadow and text.
#include <gtest/gtest.h>

#include "graphics/figures/gr_comment.h"
#include "model/comment.h"
#include "tests/graphics/act_support.h"

namespace text_comment_figure_test {

using acttest::ActTest;
using acttest::DrawnTexts;
using acttest::FillColors;

using CommentFigureTest = ActTest;

// The height the comment needs for its text: the wrapped text measured in
// Font_Comment, 26 more on every side.
int NeededHeight(CDC& dc, CGrDrawInfo& info, const std::string& wrapped) {
  // Puts back the font selected below, since the tests pass in the device context that the figures
  // measure with too.
  CDCStateGuard keep(dc);
  dc.SelectObject(info.GetFont(kFontComment));
  CRect r(0, 0, CGrComment::kTextWidth, 0);
  // DT_CALCRECT draws nothing; it keeps the given width and sets the height to what the wrapped
  // text needs.
  dc.DrawText(wrapped, &r, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK | DT_NOPREFIX);
  // The 52 are 26 above and 26 below. A text 98 high gives exactly the minimum of 150, and a lower
  // one leaves the minimum in force.
  return r.Height() + 52;
}

TEST_F(CommentFigureTest, EveryCommentIs1652WideAndAtLeast150High) {
  CBlockComment comment(&doc);
  std::string twenty;
  for (int i = 1; i <= 20; ++i) twenty += "Zeile " + std::to_string(i) + "\n";
  std::string longLine;
  for (int i = 0; i < 60; ++i) longLine += "Wort ";
  struct Case {
    const char* what;
    std::string text;
    int minLines;
  };
  const Case cases[] = {{"empty", "", 0}, {"one line", "Anlage fuellen", 1}, {"twenty lines", twenty, 20},
                        {"one long line wraps", longLine, 2}};
  for (const Case& c : cases) {
    comment.SetText(c.text);
    // The model is reused, but each case makes a new figure, so the size is worked out from the
    // text just set.
    CGrBlockComment figure(&comment, 100, 200, &info);
    EXPECT_EQ(figure.GetWidth(), 1652) << c.what;
    EXPECT_EQ(figure.GetHeight(), std::max(150, NeededHeight(*dc, info, figure.GetWrappedText()))) << c.what;
    // Lines are counted as line feeds + 1, a lower bound only: the twenty lines end in a line feed
    // and count as 21. The long line has 300 characters and none, so a second line can only come
    // from wrapping.
    EXPECT_GE(std::count(figure.GetWrappedText().begin(), figure.GetWrappedText().end(), '\n') + 1, c.minLines)
        << c.what;
    EXPECT_EQ(figure.GetLeft(), 100);
    EXPECT_EQ(figure.GetTop(), 200);
    EXPECT_EQ(figure.GetFigureKind(), kFigBlockComment);
    EXPECT_EQ(figure.GetModelObject(), &comment);
  }
  comment.SetText("kurz");
  // These two pin both sides of the minimum, which the max above would not tell apart if every
  // text came out at 150.
  EXPECT_EQ(CGrBlockComment(&comment, 0, 0, &info).GetHeight(), 150);
  comment.SetText(twenty);
  EXPECT_GT(CGrBlockComment(&comment, 0, 0, &info).GetHeight(), 150);
}

TEST_F(CommentFigureTest, AStepCommentShowsItsHeadAndLeadsToItsStep) {
  // Only the part before the @ is the head; a comment without one, as further below, is shown
  // whole.
  step->SetComment("Fuellen@Der Behaelter wird gefuellt");
  CGrStepComment figure(&step->GetCommentObject(), 0, 0, &info);
  EXPECT_EQ(figure.GetWrappedText(), "Fuellen");
  EXPECT_EQ(figure.GetFigureKind(), kFigStepComment);
  // All four directions lead from the comment to the step that owns it.
  for (CLObject* link : {figure.GetUpLink(), figure.GetDownLink(), figure.GetLeftLink(), figure.GetRightLink()})
    EXPECT_EQ(link, step);

  step->SetComment("Ohne Trennzeichen");
  CGrStepComment whole(&step->GetCommentObject(), 0, 0, &info);
  EXPECT_EQ(whole.GetWrappedText(), "Ohne Trennzeichen");
}

TEST_F(CommentFigureTest, DrawsShadowFrameAndText) {
  CBlockComment comment(&doc);
  comment.SetText("Erste Zeile\nZweite\tZeile");
  CGrBlockComment figure(&comment, 0, 0, &info);
  figure.Draw(dc.get(), &info, nullptr);
  const std::vector<long> fills = FillColors(*dc);
  ASSERT_FALSE(fills.empty());
  // The grey may come at any place among the fills, so the check does not depend on the drawing
  // order.
  EXPECT_NE(std::find(fills.begin(), fills.end(), static_cast<long>(RGB(128, 128, 128))), fills.end())
      << "the shadow";
  const std::vector<std::string> texts = DrawnTexts(*dc);
  ASSERT_FALSE(texts.empty());
  // The text is drawn last and in one piece, with line feeds turned into \r\n. "Zweite" has 6
  // characters, so the tab fills 2 blanks up to column 8.
  EXPECT_EQ(texts.back(), "Erste Zeile\r\nZweite  Zeile") << "tabs stop every four characters";
  EXPECT_EQ(acttest::TextColorOf(*dc, "Erste"), static_cast<long>(RGB(0, 0, 0)));

  EXPECT_TRUE(figure.IsEditablePointAt(dc.get(), &info, 10, 10));
  // The right edge is exclusive: a figure at 0 that is 1652 wide ends at 1651.
  EXPECT_FALSE(figure.IsEditablePointAt(dc.get(), &info, 1652, 10));
  const CRect area = figure.GetTextArea();
  // The margin of 26 is shifted by 8 on both axes, so the area runs from 34 to 1634 and is 1600
  // wide. At the minimum height of 150 it ends at 132, which leaves 98 for the text.
  EXPECT_EQ(area, CRect(34, 34, 1652 - 26 + 8, figure.GetHeight() - 26 + 8));
}

}  // namespace text_comment_figure_test
