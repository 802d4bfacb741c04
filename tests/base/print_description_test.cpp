/*
 * Checks the text form of print settings: a prefix, a version, letters, numbers and a trailing
 * step text, joined by underscores. ReadPrintDescription fills a PrintDescription from version 51
 * or the older version 3, and WritePrintDescription always has to produce what the tests expect in
 * the version 51 layout. A text that ends or breaks off among its numbers still counts as read,
 * with the remaining fields unset, whereas a wrong prefix or version, too many letters or too much
 * length is refused. The last two tests cover ParseStepRange, which expands the step text into
 * single steps.
 */
#include "platform/base/print_description.h"

#include <gtest/gtest.h>

#include "tests/hostext/print_descriptions.h"

namespace tk {
namespace {

using Fields = std::array<std::optional<int>, kPrintFieldCount>;

TEST(PrintDescription, TheSharedTableRoundTripsUnchanged) {
  // Reading and writing must give the identical text, so entries of this table have to be in the
  // exact form the writer produces.
  for (const std::string_view text : testing::kPrintDescriptions) {
    SCOPED_TRACE(text);
    PrintDescription d;
    const PrintDescriptionResult r = ReadPrintDescription(text, d);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(WritePrintDescription(d), text);
  }
}

TEST(PrintDescription, BothVersionsGiveTheSameFields) {
  PrintDescription v51, v3;
  ASSERT_TRUE(ReadPrintDescription("TKR_51_DP_1_1_1_1_0_1_1_80_-1_0_0_1_2-4;6;", v51).Ok());
  EXPECT_EQ(v51.version, 51);
  EXPECT_EQ(v51.letters, "DP");
  EXPECT_EQ(v51.fields, (Fields{1, 1, 1, 1, 0, 1, 1, 80, -1, 0, 0, 1}));
  EXPECT_EQ(v51.text, "2-4;6;");
  // Positions 4 and 10 of version 3 are skipped; it has no page break field.
  ASSERT_TRUE(ReadPrintDescription("TKR_3_DP_1_1_1_9_1_0_1_1_80_9_-1_0_1_2-4;6;", v3).Ok());
  EXPECT_EQ(v3.version, 3);
  // The version 3 text has thirteen numbers. Dropping the two 9s leaves eleven for the twelve
  // fields, and the field without a number stays unset instead of becoming 0.
  Fields expected = v51.fields;
  expected[kPrintChainPageBreak] = std::nullopt;
  EXPECT_EQ(v3.fields, expected);
  EXPECT_EQ(v3.text, "2-4;6;");
  // Written back as version 51: the missing field as 0.
  EXPECT_EQ(WritePrintDescription(v3), "TKR_51_DP_1_1_1_1_0_1_1_80_-1_0_0_1_2-4;6;");

  PrintDescription def;
  ASSERT_TRUE(ReadPrintDescription(kDefaultPrintDescription, def).Ok());
  EXPECT_EQ(def.letters, "O");
  // Fields that the text does not reach are unset, which differs from a stored 0 or -1.
  EXPECT_EQ(def.fields, (Fields{1, 1, 1, 1, 0, 1, 0, -1, -1, 0, std::nullopt, std::nullopt}));
  EXPECT_EQ(def.text, std::nullopt) << "twelve of thirteen numbers: the text is not reached";
}

TEST(PrintDescription, ReadingStopsAtTheFirstItemThatDoesNotFit) {
  // A stop is not an error: the status stays Ok and the fields read so far are kept. "2x" still
  // counts as 2 but ends the reading, while "x" and a number beyond 32 bits do not count at all.
  // The text after the numbers is filled only when all twelve were read.
  const struct {
    const char* text;
    int read;  // fields read
    std::optional<std::string> rest;
  } cases[] = {
      {"TKR_51_O_1_2", 2, std::nullopt},             // a last number without "_" counts
      {"TKR_51_O_1_x_3_", 1, std::nullopt},          // no number
      {"TKR_51_O_1_2x_3_", 2, std::nullopt},         // a number not ended by "_"
      {"TKR_51_O_99999999999_1_", 0, std::nullopt},  // beyond 32 bits
      {"TKR_51_O", 0, std::nullopt},
      {"TKR_51_O_0_0_0_0_0_0_0_0_0_0_0_0_ 1 - 3 ; 5 x", 12, " 1 - 3 ; 5 x"},  // every character kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    PrintDescription d;
    ASSERT_TRUE(ReadPrintDescription(c.text, d).Ok());
    int read = 0;
    for (const auto& f : d.fields) read += f.has_value() ? 1 : 0;
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(d.text, c.rest);
  }
}

TEST(PrintDescription, UnknownLettersAreReadAndNamed) {
  const struct {
    const char* text;
    std::string letters;
    std::optional<char> unknown;
  } cases[] = {
      {"TKR_51_OX_1_", "OX", 'X'},
      {"TKR_51_O0P_1_", "O0P", '0'},
      {"TKR_3_SDPLBCI_1_", "SDPLBCI", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    PrintDescription d;
    ASSERT_TRUE(ReadPrintDescription(c.text, d).Ok());
    // An unknown letter is kept and does not disturb the numbers after it; finding it is left to a
    // separate call.
    EXPECT_EQ(d.letters, c.letters);
    EXPECT_EQ(d.fields[0], 1);
    EXPECT_EQ(UnknownPrintLetter(d.letters), c.unknown);
  }
}

TEST(PrintDescription, RefusedForms) {
  // The prefix is case-sensitive, and a version must be followed by an underscore. Nine letters
  // are one too many, and the first eight remain in the result. The overlong text leaves the
  // letters empty although its "O" is valid, so the length has to be checked before anything is
  // stored.
  const struct {
    std::string text;
    PrintDescriptionStatus status;
    std::string letters;
  } cases[] = {
      {"XYZ", PrintDescriptionStatus::kNoPrefix, ""},
      {"tkr_51_O_", PrintDescriptionStatus::kNoPrefix, ""},
      {"TKR_4_O_1_", PrintDescriptionStatus::kUnknownVersion, ""},
      {"TKR_51", PrintDescriptionStatus::kUnknownVersion, ""},
      {"TKR_51_OSDPLBCIO_1_", PrintDescriptionStatus::kTooManyLetters, "OSDPLBCI"},
      {"TKR_51_O_" + std::string(2000, '1'), PrintDescriptionStatus::kTooLong, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    PrintDescription d;
    const PrintDescriptionResult r = ReadPrintDescription(c.text, d);
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(d.letters, c.letters);
    EXPECT_EQ(d.text, std::nullopt);
  }
}

TEST(PrintDescription, StepRanges) {
  using Steps = std::set<std::string>;
  // Steps run from 1 to 999. A descending pair such as 5-3 selects just its two ends, and "07"
  // keeps its spelling because steps are strings. Empty text is valid and selects nothing, which
  // is different from the missing value that marks a refusal.
  const struct {
    const char* text;
    std::optional<Steps> steps;
  } cases[] = {
      {"1-3;7", Steps{"1", "2", "3", "7"}},
      {"5-3", Steps{"5", "3"}},
      {" 2 - 4 ; 6 ;", Steps{"2", "3", "4", "6"}},
      {";;1;", Steps{"1"}},
      {"07", Steps{"07"}},
      {"", Steps{}},
      {"1-999", std::nullopt},  // checked below: 999 entries
      {"0", std::nullopt},
      {"1000", std::nullopt},
      {"1-4000000000", std::nullopt},
      {"1-99999999999999999999", std::nullopt},
      {"-5", std::nullopt},
      {"1-", std::nullopt},
      {"1--3", std::nullopt},
      {"1-3-5", std::nullopt},
      {"1;a", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto steps = ParseStepRange(c.text, &error);
    if (std::string_view(c.text) == "1-999") {
      ASSERT_TRUE(steps.has_value());
      EXPECT_EQ(steps->size(), 999u);
      continue;
    }
    EXPECT_EQ(steps, c.steps);
    // An error text must be present exactly when the range was refused.
    EXPECT_EQ(error.empty(), c.steps.has_value()) << error;
  }
}

TEST(PrintDescription, HugeRangesAreRefused) {
  // Ranges are bounded: the text is refused before anything is expanded.
  std::string many;
  // 150 ranges name 149850 steps in total, but the set can hold no more than 999 different ones.
  for (int i = 0; i < 150; ++i) many += "1-999;";
  // This end still fits a 32-bit int, so the refusal has to come from the step limit and not from
  // a number overflow.
  EXPECT_EQ(ParseStepRange("1-2147483647"), std::nullopt);
  EXPECT_EQ(ParseStepRange(std::string(100000, '9')), std::nullopt);
  // Many ranges over the same steps select each step once.
  const auto steps = ParseStepRange(many);
  ASSERT_TRUE(steps.has_value());
  EXPECT_EQ(steps->size(), 999u);
}

}  // namespace
}  // namespace tk
