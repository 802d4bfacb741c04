/*
 * Checks how a print-description string becomes a LamvexValues record and turns back into text.
 * ReadDescription fills a record the caller passes in, so a test can start from default or
 * StalePage values and see which fields a read sets and which it leaves. A refused string must
 * leave the record untouched. The closing tests count the entries of a page list and build the
 * summary sentence, which needs an application with its language loaded.
 */
#include "hostext/lamvex_page.h"

#include <gtest/gtest.h>

#include "hostext/hostext_app.h"
#include "tests/hostext/hostext_fixture.h"
#include "tests/hostext/print_descriptions.h"

namespace tk::hostext {
namespace {

// Every value differs from the initial page: nothing of it may survive a read.
LamvexValues StalePage() {
  LamvexValues v;
  v.partO = v.partS = v.partD = v.partP = v.partB = v.partC = v.partL = v.partI = false;
  v.partC = true;
  v.scaleO = v.scaleD = v.scaleP = 33;
  v.optionO1 = v.optionD1 = v.optionD2 = v.optionP = v.general = false;
  v.optionO2 = v.optionD3 = true;
  v.listChoice = 1;
  v.generalChoice = 1;
  v.listText = "stale";
  return v;
}

TEST(LamvexPage, DescriptionsRoundTripUnchanged) {
  for (const std::string_view description : tk::testing::kPrintDescriptions) {
    SCOPED_TRACE(description);
    // Each record is taken by copy because ReadDescription changes it. Two different starting
    // records show that the written string depends only on the description read.
    for (LamvexValues values : {LamvexValues{}, StalePage()}) {
      const DescriptionResult result = ReadDescription(description, values);
      ASSERT_EQ(result.status, DescriptionRead::kRead) << result.error;
      EXPECT_EQ(WriteDescription(values), description);
    }
  }
}

TEST(LamvexPage, ReadsTheFieldsOfBothVersions) {
  LamvexValues v;
  ASSERT_EQ(ReadDescription("TKR_51_OD_1_1_1_1_0_1_0_100_-1_0_0_1_x;", v).status, DescriptionRead::kRead);
  LamvexValues expected;
  expected.partS = expected.partP = expected.partB = expected.partC = expected.partL = expected.partI = false;
  expected.scaleO = 100;
  expected.scaleD = kScalePageWidth;
  expected.scaleP = kScaleWholePage;
  expected.listChoice = 1;
  expected.listText = "x;";  // every character kept
  EXPECT_EQ(v, expected);
  EXPECT_EQ(PartLetters(v), "OD");

  // The editor's default string: version 3 with only twelve numbers, so the
  // list choice and the text keep what they were.
  v = StalePage();
  ASSERT_EQ(ReadDescription("TKR_3_O_1_1_1_1_1_0_1_0_-1_-1_-1_0_;", v).status, DescriptionRead::kRead);
  expected = StalePage();
  expected.partO = true;
  expected.partC = false;
  expected.optionD1 = expected.optionP = expected.optionO1 = expected.optionD2 = true;
  expected.optionD3 = false;
  expected.general = true;
  expected.generalChoice = 0;
  expected.scaleO = expected.scaleD = kScalePageWidth;
  expected.scaleP = kScaleWholePage;
  EXPECT_EQ(v, expected);

  // A full version-3 string: the unused positions are skipped.
  v = LamvexValues{};
  ASSERT_EQ(ReadDescription("TKR_3_SD_0_1_0_9_1_1_0_1_150_9_20_-1_1_ 2 ; 4", v).status,
            DescriptionRead::kRead);
  // The fourth and tenth numbers, both 9, are dropped, which leaves seven numbers and the scales
  // 150, 20 and -1. Form 51 has one more number before the last, which version 3 does not supply;
  // it is written as 0 here.
  EXPECT_EQ(WriteDescription(v), "TKR_51_SD_0_1_0_1_1_0_1_150_20_-1_0_1_ 2 ; 4");
}

TEST(LamvexPage, MissingNumbersAndUnknownForms) {
  LamvexValues v = StalePage();
  ASSERT_EQ(ReadDescription("TKR_51_D_0_1", v).status, DescriptionRead::kRead);
  LamvexValues expected = StalePage();
  expected.partC = false;
  expected.partD = true;
  expected.optionP = true;
  expected.general = false;
  expected.generalChoice = 0;
  // Absent numbers do not all act alike: generalChoice falls back to 0 and the scales to
  // kScaleMissing, while optionD3, optionO2, listChoice and listText keep their StalePage values.
  expected.scaleO = expected.scaleD = expected.scaleP = kScaleMissing;
  EXPECT_EQ(v, expected);

  for (const char* unknown : {"TKR_4_OD_1_1_1_1_0_1_0_100_-1_0_0_1_x;", "", "TKR_51", "tkr_51_OD_"}) {
    SCOPED_TRACE(unknown);
    v = StalePage();
    EXPECT_EQ(ReadDescription(unknown, v).status, DescriptionRead::kUnknownForm);
    EXPECT_EQ(v, StalePage());
  }
}

TEST(LamvexPage, AnUnknownLetterLeavesTheValuesAsTheyWere) {
  // In the first string the valid O comes before the X and must not be stored either. In the
  // third, the 0 after DP counts as an unknown letter.
  for (const char* text : {"TKR_51_OX_1_1_1_1_0_1_0_100_-1_0_0_1_x;", "TKR_51_?_1", "TKR_3_DP0_1_1_1_1_1_0_1_0_"}) {
    SCOPED_TRACE(text);
    LamvexValues v = StalePage();
    const DescriptionResult result = ReadDescription(text, v);
    EXPECT_EQ(result.status, DescriptionRead::kUnknownLetter);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(v, StalePage());
  }
  LamvexValues v;
  EXPECT_NE(ReadDescription("TKR_51_OX_1_", v).error.find("\"X\""), std::string::npos);
}

TEST(LamvexPage, ListTextCheck) {
  const struct {
    const char* text;
    std::optional<int> entries;
  } cases[] = {
      {"1-3;5", 2},
      {" 12 ", 1},
      {"", 0},
      {"   ", 0},
      {"1 2", 1},
      {"1-2;4-8;10", 3},
      {"1;", std::nullopt},
      {"-1", std::nullopt},
      {"1--2", std::nullopt},
      {"1a", std::nullopt},
      {";", std::nullopt},
      {"1;;2", std::nullopt},
      {"0", std::nullopt},
      {"1000", std::nullopt},
      {"1-3-5", std::nullopt},
      {"1-4000000000", std::nullopt},
  };
  // The result counts entries, not pages: "1-2;4-8;10" gives 3. Blank text is a valid list of 0
  // entries, but an empty entry, as after the separator in "1;", gives no value. Both 0 and 1000
  // are out of range.
  for (const auto& c : cases) EXPECT_EQ(ListTextEntries(c.text), c.entries) << '"' << c.text << '"';
}

using LamvexSummary = tk::testing::HostInstallation;

TEST_F(LamvexSummary, NamesThePartsInLetterOrder) {
  CTkhostextApp app;
  ASSERT_TRUE(app.InitInstance());
  ASSERT_TRUE(app.LoadLanguage('b'));
  LamvexValues v;
  ReadDescription("TKR_51_SDI_1_1_1_1_0_1_0_100_-1_0_0_1_", v);
  EXPECT_EQ(Summary(v, app), "Overview with jump targets Detail Cross references with cover sheet.");
  ReadDescription("TKR_51_OP_1_1_1_1_0_0_0_100_-1_0_0_1_", v);
  EXPECT_EQ(Summary(v, app), "Overview Permanent instructions .");
}

}  // namespace
}  // namespace tk::hostext
