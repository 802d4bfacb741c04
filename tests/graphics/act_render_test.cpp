// Renders an action table (one-line, two-line and call lines) and a
// comment to PNG for people to look at; the picture is also checked for
// the figures' colours where they must stand.
#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/figures/gr_comment.h"
#include "model/comment.h"
#include "tests/draw/draw_test_util.h"
#include "tests/graphics/act_support.h"

#ifndef TK_ARTIFACTS_DIR
// A build may set the folder itself; without that, the pictures go to a path relative to the
// directory the test runs in.
#define TK_ARTIFACTS_DIR "artifacts"
#endif

namespace act_render_test {

using acttest::ActTest;
using ActRenderTest = ActTest;

TEST_F(ActRenderTest, ActionTableAndCommentToPng) {
  step->SetComment("Fuellen@Behaelter fuellen");
  Add("N", "Pumpe_Ein");
  AddTwoLine("SD", "Ventil_Zulauf", "T#5s");
  CActItem* bad = Add("S", "M1.0 UND M2.0");
  // The error gives the picture a line with an invalid operand, whose text is drawn in the error
  // colour.
  bad->GetOperand1().SetError(12);
  AddCall("FB10, DB10", {{"START", "M2.0", "BOOL", "IN"}, {"SOLL", "MW12", "INT", "IN"}, {"FERTIG", "M2.1", "BOOL", "OUT"}});
  CBlockComment comment(&doc);
  comment.SetText("Behaelter fuellen: die Pumpe laeuft, bis der Fuellstand erreicht ist;\n"
                  "danach schliesst das Ventil nach fuenf Sekunden.");

  const int zoom = 150;
  const int widthPx = 1100, heightPx = 700;
  std::filesystem::create_directories(TK_ARTIFACTS_DIR);
  const std::string path = std::string(TK_ARTIFACTS_DIR) + "/act_table.png";
  CPngDC png(path, widthPx, heightPx);
  figtest::MapChartUnits(png, zoom);
  // The PNG becomes the current DC of info before the figures are built, because their layout is
  // ready on construction: table.GetBottom() is read right after it to place the comment 60 units
  // below the table.
  CGrPushDC push(info, &png);
  CGrActList table(List(), nullptr, 40, 80, &info);
  CGrBlockComment figure(&comment, 40, table.GetBottom() + 60, &info);
  table.GetRows()[1]->SetSelected(TRUE);
  table.Draw(&png, &info, nullptr);
  // Rows are figures with a Draw of their own, so the table's Draw has to be followed by theirs to
  // complete the picture.
  for (CGrActItem* row : table.GetRows()) row->Draw(&png, &info, nullptr);
  figure.Draw(&png, &info, nullptr);

  // The body colour fills the first line's box, the selection colour the second's.
  auto pixelAt = [&](const CGrObj& f, int dx, int dy) { return png.GetPixel(f.GetLeft() + dx, f.GetTop() + dy); };
  const CGrActItem& first = *table.GetRows()[0];
  const CGrActItem& second = *table.GetRows()[1];
  EXPECT_EQ(pixelAt(first, 40, first.GetHeight() - 4), info.GetColor(kColorBody));
  EXPECT_EQ(pixelAt(second, 40, second.GetHeight() - 4), info.GetColor(kColorSelected));
  ASSERT_TRUE(png.Close());
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(ActRenderTest, OnlineActionTableToPng) {
  step->SetComment("Fuellen@x");
  Add("N", "Pumpe_Ein")->SetOnlineValue(1);
  Add("R", "Ventil_Ablauf");
  // State 0 puts a dash in the status cell, while state 1 on the list below makes the table show
  // its times instead of placeholders.
  Add("S", "M3.0")->SetOnlineState(0);
  List()->SetOnlineState(1);
  std::filesystem::create_directories(TK_ARTIFACTS_DIR);
  const std::string path = std::string(TK_ARTIFACTS_DIR) + "/act_table_online.png";
  CPngDC png(path, 700, 320);
  figtest::MapChartUnits(png, 150);
  CGrPushDC push(info, &png);
  info.SetOnlineDisplay(TRUE);
  // The top at 180 leaves room for the times, which are drawn above the table.
  CGrActList table(List(), nullptr, 40, 180, &info);
  table.SetOnlineTimes(12500, 3000);
  table.Draw(&png, &info, nullptr);
  for (CGrActItem* row : table.GetRows()) row->Draw(&png, &info, nullptr);
  info.SetOnlineDisplay(FALSE);
  ASSERT_TRUE(png.Close());
}

}  // namespace act_render_test
