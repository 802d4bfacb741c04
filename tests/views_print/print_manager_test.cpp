// The print manager without a window: print descriptions read into the
// printer settings, the step selection, zooms, the offset stack and the
// preview's way across views.
#include "views/print/print_manager.h"

#include <gtest/gtest.h>

#include "tests/views_print/print_settings_double.h"

namespace {

using printtest::CSettingsDouble;
using S = IPrinterSettings;

// The description carries its settings by position, and the two versions place them differently.
// Version 3 has two extra places, filled with 9 here, and lacks the chain page break. Both texts
// must give the same settings, so a field read one place off would show up as a 9 or a shifted
// value in the checks.
TEST(PrintManager, ReadsBothVersionsOfTheExampleDescription) {
  for (const char* text :
       {"TKR_51_DP_1_1_1_1_0_1_1_80_-1_0_0_1_2-4;6;", "TKR_3_DP_1_1_1_9_1_0_1_1_80_9_-1_0_1_2-4;6;"}) {
    SCOPED_TRACE(text);
    CSettingsDouble settings;
    // Set to 1 first, so that the 0 expected below has to be written by the parser, even for the
    // version 3 text.
    settings.switches[S::kChainPageBreak] = 1;
    CPrintManager manager(settings);
    std::string description = text;
    // The result is the number of view letters, 2 for "DP". The second argument picks the mode: 1
    // prints, 0 previews.
    EXPECT_EQ(manager.ParsePrintDescription(description, 1), 2);
    EXPECT_EQ(description, text);
    EXPECT_TRUE(manager.IsPrinting());
    EXPECT_EQ(settings.GetLetters(), "DP");
    EXPECT_EQ(settings.switches[S::kOperandList], 1);
    EXPECT_EQ(settings.switches[S::kBlockComment], 1);
    EXPECT_EQ(settings.switches[S::kStepComment], 1);
    EXPECT_EQ(settings.switches[S::kCrossReferences], 0);
    EXPECT_EQ(settings.switches[S::kSymbols], 1);
    EXPECT_EQ(settings.switches[S::kNotation], 1) << "LAD";
    EXPECT_EQ(settings.zooms[S::kOverviewZoom], 80);
    EXPECT_EQ(settings.zooms[S::kDetailZoom], -1);
    EXPECT_EQ(settings.zooms[S::kPermanentZoom], 0);
    EXPECT_EQ(settings.switches[S::kChainPageBreak], 0) << "version 3 has none: 0";
    EXPECT_EQ(settings.switches[S::kStepSelection], 1);
    EXPECT_EQ(settings.stepRange, "2-4;6;");
    // The selection holds step numbers as text: "2-4" is spread out to 2, 3 and 4, and the closing
    // semicolon adds no empty entry.
    EXPECT_EQ(manager.GetStepSelection(), (std::set<std::string>{"2", "3", "4", "6"}));
    for (int step : {2, 3, 4, 6}) EXPECT_EQ(manager.IsStepSelected(step), 1) << step;
    for (int step : {1, 5, 7}) EXPECT_EQ(manager.IsStepSelected(step), 0) << step;
  }
}

// Text that is no description at all is replaced by the default one and accepted, while a
// description with a bad field is refused with 0 and changes neither the text nor the settings.
TEST(PrintManager, DefaultAndRefusedDescriptions) {
  CSettingsDouble settings;
  CPrintManager manager(settings);
  std::string text = "XYZ";
  EXPECT_EQ(manager.ParsePrintDescription(text, 0), 1);
  // The caller's string is overwritten with the default, so it afterwards holds the description
  // that was really read.
  EXPECT_EQ(text, "TKR_3_O_1_1_1_1_1_0_1_0_-1_-1_-1_0_;");
  EXPECT_TRUE(manager.IsPreviewing());
  EXPECT_EQ(settings.GetLetters(), "O");
  EXPECT_EQ(settings.switches[S::kStepSelection], 0);
  EXPECT_EQ(settings.stepRange, "");
  // The notation is not stored as written: the default text has 0 in that place and the setting
  // becomes 2, while a 1 stays 1.
  EXPECT_EQ(settings.switches[S::kNotation], 2) << "FBD";
  EXPECT_EQ(settings.zooms[S::kDetailZoom], -1);
  EXPECT_EQ(settings.zooms[S::kPermanentZoom], 0);

  // Taken after the accepted default, this copy shows that a refusal is all or nothing: no field
  // read before the bad one may remain in the settings.
  const CSettingsDouble before = settings;
  const struct {
    const char* text;
    const char* why;  // a part of the error
  } refused[] = {
      {"TKR_4_OD_1_1_1_1_0_1_0_100_-1_0_0_1_x;", "version"},
      {"TKR_51_D_1_1_1_1_0_1_0_100_-1_0_0_1_1-4000000000", "999"},
      {"TKR_51_D_1_1_1_1_0_1_0_100_-1_0_0_1_1-3;a", "\"a\""},
      {"TKR_51_D_1_1_1_1_0_1_0_-7_-1_0_0_1_1", "below -1"},
  };
  // A step range that does not select stands as it is.
  std::string unselected = "TKR_51_D_1_1_1_1_0_1_0_100_-1_0_0_0_1-4000000000";
  // A separate settings object, because this description is accepted and would otherwise make the
  // settings differ from the copy compared in the loop below.
  CSettingsDouble other;
  CPrintManager otherManager(other);
  EXPECT_EQ(otherManager.ParsePrintDescription(unselected, 1), 1);
  EXPECT_EQ(other.stepRange, "1-4000000000");
  EXPECT_EQ(other.switches[S::kStepSelection], 0);
  for (const auto& r : refused) {
    SCOPED_TRACE(r.text);
    std::string description = r.text;
    std::string error;
    EXPECT_EQ(manager.ParsePrintDescription(description, 1, &error), 0);
    EXPECT_NE(error.find(r.why), std::string::npos) << error;
    EXPECT_EQ(description, r.text);
    EXPECT_TRUE(settings == before);
  }
}

// The parser's result counts each letter in the text, known or not, so it can exceed the number of
// views that print. CountViews gives the latter.
TEST(PrintManager, UnknownViewLettersAreCountedAndPrintNothing) {
  CSettingsDouble settings;
  CPrintManager manager(settings);
  std::string description = "TKR_51_OX_1_1_1_1_0_1_0_100_-1_0_0_1_1;";
  EXPECT_EQ(manager.ParsePrintDescription(description, 1), 2);
  EXPECT_EQ(settings.switches[S::kOperandList], 1) << "the fields are read";
  EXPECT_EQ(CPrintManager::CountViews(settings.GetLetters()), 1) << "only O prints";
  description = "TKR_3_?0_1_1_1_1_1_0_1_0_-1_-1_-1_0_;";
  EXPECT_EQ(manager.ParsePrintDescription(description, 0), 2);
  EXPECT_EQ(CPrintManager::CountViews(settings.GetLetters()), 0);
}

TEST(PrintManager, StepSelectionFromTheSettings) {
  CSettingsDouble settings;
  CPrintManager manager(settings);
  // A reversed range such as "5-3" selects just its two ends, not the 4 between them. Entries
  // match as text, so "07" does not select step 7. The highest step a range may name is 999.
  const struct {
    const char* range;
    std::vector<int> selected;
    std::vector<int> not_selected;
  } cases[] = {
      {"1-3;7", {1, 2, 3, 7}, {4, 6, 8}},
      {"5-3", {5, 3}, {4}},
      {"07", {}, {7}},
      {"1-999", {1, 500, 999}, {0, 1000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    settings.stepRange = c.range;
    ASSERT_TRUE(manager.ParseStepSelection());
    for (int n : c.selected) EXPECT_EQ(manager.IsStepSelected(n), 1) << n;
    for (int n : c.not_selected) EXPECT_EQ(manager.IsStepSelected(n), 0) << n;
  }
  settings.stepRange = "1-65535";
  std::string error;
  EXPECT_FALSE(manager.ParseStepSelection(&error));
  // A failed parse leaves the selection empty; the steps of the last good range, "1-999", must not
  // stay selected.
  EXPECT_TRUE(manager.GetStepSelection().empty());
  EXPECT_FALSE(error.empty());
}

TEST(PrintManager, Zooms) {
  EXPECT_EQ(CPrintManager::ZoomFromText("120 %"), 120);
  EXPECT_EQ(CPrintManager::ZoomFromText("80%"), 80);
  EXPECT_EQ(CPrintManager::ZoomFromText("0%"), 100);
  EXPECT_EQ(CPrintManager::ZoomFromText("abc"), 100);
  EXPECT_EQ(CPrintManager::ZoomFromText(""), 100);
  // A layout of 2000 x 3000 with margins 50 on 4600 x 6500 pixels of a
  // device of 4800 pixels per 203 mm and 6800 per 287 mm.
  EXPECT_EQ(CPrintManager::ComputeFitZoom(2100, 3100, 4600, 6500, 4800, 203, 6800, 287, false), 88);
  // The flag fits the width alone; without it the smaller of both fits counts. In tenths of a
  // millimetre the width gives 4600 * 2030 / 4800 = 1945, and 1945 / 2100 is 92 %. The height
  // gives 6500 * 2870 / 6800 = 2743, and 2743 / 3100 is 88 %. Fractions are dropped, so the layout
  // never outgrows the page.
  EXPECT_EQ(CPrintManager::ComputeFitZoom(2100, 3100, 4600, 6500, 4800, 203, 6800, 287, true), 92);
  // An empty layout has no fit to compute and gets 100.
  EXPECT_EQ(CPrintManager::ComputeFitZoom(0, 3100, 4600, 6500, 4800, 203, 6800, 287, true), 100);

  CSettingsDouble settings;
  settings.zooms[S::kOverviewZoom] = 70;
  settings.zooms[S::kDetailZoom] = -1;
  settings.zooms[S::kPermanentZoom] = 0;
  CPrintManager manager(settings);
  // Five view kinds share three zooms: 1 and 2 use the overview's, 3 and 4 the detail's, 5 the
  // permanent one. The values -1 and 0 are passed on unchanged.
  EXPECT_EQ(manager.GetPrintZoom(1), 70);
  EXPECT_EQ(manager.GetPrintZoom(2), 70);
  EXPECT_EQ(manager.GetPrintZoom(3), -1);
  EXPECT_EQ(manager.GetPrintZoom(4), -1);
  EXPECT_EQ(manager.GetPrintZoom(5), 0);
}

TEST(PrintManager, LettersAndThePreviewsWayAcrossViews) {
  CSettingsDouble settings;
  // A '0' marks an empty place. It is neither counted nor stopped at, so the way forward from 'O'
  // leads straight to 'P'.
  settings.SetLetters("O0P0000");
  CPrintManager manager(settings);
  EXPECT_EQ(CPrintManager::CountViews("O0P0000"), 2);
  EXPECT_EQ(manager.HasAdjacentView(1, true), 1);
  EXPECT_EQ(manager.AdjacentViewLetter(1, true), 'P');
  EXPECT_EQ(manager.HasAdjacentView(1, false), 0);
  EXPECT_EQ(manager.HasAdjacentView(5, true), 0);
  EXPECT_EQ(manager.HasAdjacentView(5, false), 1);
  EXPECT_EQ(manager.AdjacentViewLetter(5, false), 'O');
  // A letter that is not there stands before the first.
  EXPECT_EQ(manager.AdjacentViewLetter(4, true), 'O');
  EXPECT_EQ(manager.HasAdjacentView(4, false), 0);
  // Kinds run from 1 to 8; one outside that range falls back to 'O'. Within it, kind and letter
  // convert both ways without loss.
  EXPECT_EQ(CPrintManager::GetViewLetter(9), 'O');
  for (int kind = 1; kind <= 8; ++kind)
    EXPECT_EQ(CPrintManager::GetViewKind(CPrintManager::GetViewLetter(kind)), kind);
}

TEST(PrintManager, PageNumbersRunOnAcrossTheViewsOfAJob) {
  CSettingsDouble settings;
  settings.SetLetters("SDP0000");
  CPrintManager manager(settings);
  EXPECT_EQ(manager.BeginByOptions(0), 3);
  EXPECT_FALSE(manager.IsLastView());
  // The argument is the page count of the view being left. It is added to the offset, 4 and then 4
  // + 3 = 7, and the job moves on to its next view.
  EXPECT_EQ(manager.AdvancePage(4), 1);
  EXPECT_EQ(manager.GetPageOffset(), 4);
  EXPECT_EQ(manager.AdvancePage(3), 1);
  EXPECT_EQ(manager.GetPageOffset(), 7);
  EXPECT_TRUE(manager.IsLastView());
  // The preview goes back: the offsets come off the stack again.
  manager.SetDirection(false);
  EXPECT_TRUE(manager.DirectionChanged());
  // Going back restores the offset stored before, 7 to 4 to 0. With nothing left to take off, it
  // stays at 0 and does not turn negative.
  EXPECT_EQ(manager.AdvancePage(3), 1);
  EXPECT_EQ(manager.GetPageOffset(), 4);
  EXPECT_EQ(manager.AdvancePage(4), 1);
  EXPECT_EQ(manager.GetPageOffset(), 0);
  EXPECT_EQ(manager.AdvancePage(4), 1) << "an empty stack stays empty";
  EXPECT_EQ(manager.GetPageOffset(), 0);
  manager.EndPrintRun();
  EXPECT_FALSE(manager.IsPreviewing());
  // Outside a job by options the offset only grows.
  EXPECT_EQ(manager.AdvancePage(5), 0);
  // The 0 returned above says that no job by options is running, yet the pages are still added.
  // Only ClearPageState brings this offset back to 0 here.
  EXPECT_EQ(manager.GetPageOffset(), 5);
  manager.ClearPageState();
  EXPECT_EQ(manager.GetPageOffset(), 0);
}

}  // namespace
