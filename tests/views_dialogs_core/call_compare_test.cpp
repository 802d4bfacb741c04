// One side of the block call comparison: the lines of a call, the caret
// over its parameter rows, paste and clear of actual parameters, and the
// transfer block that carries a row's text only.
#include "views/dialogs_core/call_compare.h"

#include <gtest/gtest.h>

#include "model/function_call.h"

namespace {

// CALL FB10 with IN Start (BOOL) := E0.0, OUT Done (BOOL) unset, IN_OUT
// Counter (INT) := MW10.
struct CallFixture : ::testing::Test {
  CallFixture() : call(nullptr) {
    call.SetTextMember("FB10");
    const char* names[] = {"Start", "Done", "Counter"};
    const char* sections[] = {"IN", "OUT", "IN_OUT"};
    const char* types[] = {"BOOL", "BOOL", "INT"};
    for (int i = 0; i < 3; ++i) {
      call.AddParam(names[i], i);
      call.SetParamSection(sections[i], i);
      call.SetParamDataType(types[i], i);
    }
    call.SetParamValue("E0.0", 0);
    call.SetParamValue("MW10", 2);
    rows.SetCall(&call);
  }
  CFunctionCall call;
  CCallCompareRows rows;
};

TEST_F(CallFixture, TheLinesOfACall) {
  ASSERT_EQ(4, rows.GetRowCount());
  EXPECT_EQ(10, rows.GetNameColumn());
  EXPECT_EQ("CALL  FB10", rows.GetLineText(0));
  EXPECT_EQ(" Start  :=E0.0", rows.GetLineText(1));
  EXPECT_EQ(" Done   :=", rows.GetLineText(2));
  EXPECT_EQ(" Counter:=MW10", rows.GetLineText(3));
  EXPECT_EQ(14, rows.GetLongestLine());
  EXPECT_EQ("OUT:BOOL", rows.GetHoverText(2));
  EXPECT_EQ("", rows.GetHoverText(0));
  EXPECT_EQ("", rows.GetValueText(0));
}

TEST_F(CallFixture, TheCaretSkipsTheCallLine) {
  EXPECT_FALSE(rows.Select(0));
  EXPECT_EQ(-1, rows.GetCaretRow());
  EXPECT_TRUE(rows.MoveCaret(+1));
  EXPECT_EQ(3, rows.GetCaretRow());  // from none to the last
  rows.MoveCaret(+1);
  EXPECT_EQ(1, rows.GetCaretRow());
  rows.MoveCaret(-1);
  EXPECT_EQ(3, rows.GetCaretRow());
  EXPECT_TRUE(rows.Select(2));
  EXPECT_TRUE(rows.Select(0));
  EXPECT_EQ(-1, rows.GetCaretRow());
}

TEST_F(CallFixture, PasteAndClearChangeOnlyAWritableSide) {
  rows.Select(2);
  EXPECT_TRUE(rows.PasteFrom(1, "A4.0"));
  EXPECT_EQ("A4.0", rows.GetValueText(2));
  EXPECT_FALSE(rows.PasteFrom(-1, "A4.1"));
  EXPECT_FALSE(rows.PasteFrom(1, ""));
  EXPECT_EQ("A4.0", rows.GetValueText(2));
  EXPECT_TRUE(rows.ClearValue());
  EXPECT_EQ("", rows.GetValueText(2));
  rows.SetReadOnly(true);
  EXPECT_FALSE(rows.PasteFrom(1, "A4.0"));
  EXPECT_FALSE(rows.ClearValue());
  rows.Select(0);
  rows.SetReadOnly(false);
  EXPECT_FALSE(rows.PasteFrom(1, "A4.0"));
}

TEST(CallTransfer, CarriesTheRowAndItsTextOnly) {
  const std::string longText(150, 'x');
  const std::vector<BYTE> block = MakeCallTransfer(3, longText);
  int row = 0;
  std::string text;
  ASSERT_TRUE(ReadCallTransfer(block, row, text));
  EXPECT_EQ(3, row);
  EXPECT_EQ(longText, text);
  EXPECT_EQ(0, block[0] | block[1] | block[2] | block[3]);
  // A block cut short or without its end is refused.
  EXPECT_FALSE(ReadCallTransfer(std::vector<BYTE>(block.begin(), block.end() - 1), row, text));
  EXPECT_FALSE(ReadCallTransfer(std::vector<BYTE>(5, 0), row, text));
}

}  // namespace
