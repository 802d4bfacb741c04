// The rules of the bar views' lists: sorting, cutting, column widths, the
// value column and the cross-reference lists' out-of-date mark.
#include "views/bars/list_rules.h"

#include <gtest/gtest.h>

namespace {

// Every character 10 pixels wide.
int Measure(const std::string& text) { return static_cast<int>(text.size()) * 10; }

TEST(ListRules, TextsCompareWithoutCaseAndTurnForDescendingColumns) {
  struct Case {
    const char* a;
    const char* b;
    int sign;  // ascending
  } cases[] = {
      {"E 1.0", "e 1.0", 0}, {"A 1.0", "E 1.0", -1}, {"m 10.0", "M 9.0", -1}, {"", "A", -1}, {"AB", "A", 1}};
  for (const Case& c : cases) {
    const int up = CompareListTexts(c.a, c.b, true), down = CompareListTexts(c.a, c.b, false);
    EXPECT_EQ((up > 0) - (up < 0), c.sign) << c.a << " " << c.b;
    EXPECT_EQ((down > 0) - (down < 0), -c.sign) << c.a << " " << c.b;
  }
}

TEST(ListRules, ATextThatDoesNotFitKeepsTheLeadingCharactersThatFitWithDots) {
  struct Case {
    const char* text;
    int width, margin;
    const char* shown;
  } cases[] = {
      {"Abc", 60, 4, "Abc"},         // fits
      {"Abcdefgh", 60, 4, "Ab..."},  // 2 characters, the margin and the dots
      {"Abcdefgh", 52, 12, "A..."},  // a further column's margin
      {"Abcdefgh", 20, 4, "..."},    // not even one character
      {"", 5, 4, ""},
      {"\xC3\x84rger", 50, 0, "\xC3\x84..."},  // a character is never split
  };
  for (const Case& c : cases) EXPECT_EQ(FitCellText(c.text, c.width, c.margin, Measure), c.shown) << c.text;
}

TEST(ListRules, ColumnsTakeTheirWidestTextOrTheirHeader) {
  // Rows with text: the widest with "Wi"; the header counts only when the
  // column fits its header.
  EXPECT_EQ(ColumnContentWidth({"E 1.0", "", "MW 10"}, "Operand", false, 0, Measure), 70);
  EXPECT_EQ(ColumnContentWidth({"E 1.0", "MW 10"}, "Operand", true, 0, Measure), 90);
  // No row has text: the header with "Wi", and its image twice.
  EXPECT_EQ(ColumnContentWidth({"", ""}, "Wert", false, 0, Measure), 60);
  EXPECT_EQ(ColumnContentWidth({}, "Wert", false, 15, Measure), 90);
}

TEST(ListRules, ValueColumnOnlyWithStatusDisplayOnStepDetailOrPermanentView) {
  for (int kind = 0; kind <= 8; ++kind) {
    EXPECT_EQ(WantsValueColumn(true, kind), kind == 4 || kind == 5) << kind;
    EXPECT_FALSE(WantsValueColumn(false, kind)) << kind;
  }
}

TEST(ListRules, CrossReferencesGoOutOfDateWithChangesOfTheListedKinds) {
  for (int counter = 0; counter < 13; ++counter) {
    const bool listed = (counter >= 2 && counter <= 6) || counter == 9 || counter == 10;
    EXPECT_EQ(CrossReferencesOutdated(1u << counter), listed) << counter;
  }
  EXPECT_FALSE(CrossReferencesOutdated(0));
  EXPECT_TRUE(CrossReferencesOutdated((1u << 0) | (1u << 9)));
}

}  // namespace
