// Steps with an interlock and a supervision: the letters beside the box in
// their online colours, the wider selection frame and the tool tip. The
// conditions are served by the condition server's library.
#include <gtest/gtest.h>

#include "graphics/figures/gr_step.h"
#include "tests/graphics/fig_support.h"
#include "tests/model/kop_support.h"

namespace fig_condition_letters_test {

// Initialising this variable registers the environment before main runs, as it must be known
// before the tests start. googletest owns the object and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const g_condition_classes =
    ::testing::AddGlobalTestEnvironment(new CConditionClassesEnvironment(PELMODEL_SERVER, "tk_graphics_cond"));

// Gives a step both an interlock and a supervision, so that both letters, C and V, are there to be
// looked for.
class FigConditionLetters : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    NewChain(&step, 3);
    step->SetName("Filling");
    ASSERT_TRUE(step->GetInterlock()->StripConditionHeader("x := E1.1"));
    ASSERT_TRUE(step->GetSupervision()->StripConditionHeader("x := E1.0"));
    ASSERT_TRUE(step->HasInterlock());
    ASSERT_TRUE(step->HasSupervision());
  }
  // The text colour and background of the letter's DrawText.
  struct Letter {
    // The defaults mean that nothing was found: an empty rect tells a test that the letter was not
    // drawn.
    long textColor = -1;
    std::vector<long> bk;
    std::vector<long> rect;
  };
  // Colour and background records stay in force until the next one, so the loop carries them along
  // and copies them when the letter's text turns up. If a letter is drawn twice, the last one
  // counts.
  Letter Find(const CRecordingDC& dc, const std::string& letter) {
    Letter found, now;
    for (const DrawRecord& r : dc.Records()) {
      if (r.op == "textcolor") now.textColor = r.args.at(0);
      if (r.op == "bk") now.bk = r.args;
      if (r.op == "drawtext" && r.text == letter) {
        found = now;
        found.rect = r.args;
      }
    }
    return found;
  }

  CStep* step = nullptr;
  figtest::CTestDrawInfo info;
};

TEST_F(FigConditionLetters, LettersStandLeftOfTheBoxInTheirOnlineColours) {
  CGrStep figure(step, 1000, 1000, FALSE, &info);
  struct Case {
    BOOL online;
    LONG state, value;
    COLORREF text;
    int bkMode;
    COLORREF bk;
  };
  // In the online rows, state 0 gives the unknown colour without a background; with state 1 the
  // value chooses between the error background (1) and the active one (0).
  const Case cases[] = {
      {FALSE, 1, 0, figtest::TestColor(kColorForeground), TRANSPARENT, 0},
      {TRUE, 1, 1, figtest::TestColor(kColorForeground), OPAQUE, figtest::TestColor(kColorError)},
      {TRUE, 1, 0, figtest::TestColor(kColorForeground), OPAQUE, figtest::TestColor(kColorActive)},
      {TRUE, 0, 0, figtest::TestColor(kColorKopUnknown), TRANSPARENT, 0},
  };
  // One figure serves all the cases, so the colours have to be read from the condition at drawing
  // time and not when the figure is made.
  for (const auto& c : cases) {
    info.SetOnlineDisplay(c.online);
    step->GetInterlock()->SetOnlineState(c.state);
    step->GetInterlock()->SetOnlineValue(c.value);
    auto dc = figtest::ChartRecorder();
    figure.Draw(dc.get(), &info, nullptr);
    const Letter letter = Find(*dc, "C");
    ASSERT_FALSE(letter.rect.empty()) << c.online << c.state << c.value;
    EXPECT_EQ(letter.textColor, static_cast<long>(c.text)) << c.online << c.state << c.value;
    EXPECT_EQ(letter.bk.at(0), c.bkMode) << c.online << c.state << c.value;
    // The background colour counts only in opaque mode; the 0 in the transparent rows is a filler.
    if (c.bkMode == OPAQUE) {
      EXPECT_EQ(letter.bk.at(1), static_cast<long>(c.bk));
    }
    // Its right edge 5 left of the box (left + 65), at the top; the
    // supervision's at the bottom.
    POINT corner{1000 + 65 - 5, 1000};
    // The records hold device units, so the expected corner, 1060 and 1000, goes through the same
    // mapping before it is compared.
    dc->LPtoDP(&corner, 1);
    EXPECT_EQ(letter.rect.at(2), corner.x);
    EXPECT_EQ(letter.rect.at(1), corner.y);
    const Letter supervision = Find(*dc, "V");
    ASSERT_FALSE(supervision.rect.empty());
    // The box is 180 high, so its bottom is 1000 + 180; only y is compared, so x can be 0.
    POINT bottom{0, 1180};
    dc->LPtoDP(&bottom, 1);
    EXPECT_EQ(supervision.rect.at(3), bottom.y);
  }
}

TEST_F(FigConditionLetters, FrameAndToolTip) {
  CGrStep figure(step, 1000, 1000, FALSE, &info);
  CRect frame;
  figure.GetFrameRect(frame);
  // The frame starts 55 right of the figure's left edge when there are no conditions: 1000 + 55 -
  // 33 = 1022.
  EXPECT_EQ(frame.left, 1022);  // 33 further left than without conditions
  std::string tip;
  figure.GetToolTipText(tip, &doc, 0, 0);
  EXPECT_EQ(tip, "S3 / Filling / C: Interlock / V: Supervision");
  // With both conditions present, the left link leads to the supervision, not to the interlock.
  EXPECT_EQ(figure.GetLeftLink(), step->GetSupervision());
}

}  // namespace fig_condition_letters_test
