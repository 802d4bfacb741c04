// The marker of an empty operand in the in-place editor: a dotted blue line
// of the caret's height at the operand's place, over the editor while the
// completion works on it (picture operand_marker.png, the frame with the
// editor and the line after "A AND ").
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/testing/ui_testing.h"
#include "tests/ui/gui_test.h"
#include "tests/views_chart/png_support.h"
#include "views/chart/tq_edit.h"

namespace {

class OperandMarker : public WithFrame {
 protected:
  void TearDown() override {
    if (!IsSkipped()) edit.DestroyWindow();
    WithFrame::TearDown();
  }
  LOGFONT font{};
  CTqEdit edit;
};

TEST_F(OperandMarker, AnEmptyOperandShowsADottedLineAtItsPlace) {
  font.lfHeight = 14;
  font.lfFaceName = "DejaVu Sans Mono";
  ASSERT_TRUE(edit.Open(&frame, CRect(20, 30, 420, 60), "A AND ", font, 0, 0));
  Pump();
  // A marked text is selected; it shows no line.
  edit.MarkOperand(0, 1, true);
  EXPECT_TRUE(edit.IsOperandMarked());
  EXPECT_FALSE(edit.IsMarkerShown());
  edit.MarkOperand(6, 6, false);
  ASSERT_TRUE(edit.IsMarkerShown());
  COperandMarker* marker = edit.GetMarkerWindow();
  ASSERT_NE(marker, nullptr);
  CRect at;
  marker->GetWindowRect(&at);
  CRect editor;
  edit.GetWindowRect(&editor);
  EXPECT_EQ(at.Width(), 1);
  EXPECT_GE(at.Height(), 10);
  EXPECT_GT(at.left, editor.left);  // after the text
  EXPECT_LT(at.left, editor.right);
  tk::ui::testing::Image line;
  ASSERT_TRUE(tk::ui::testing::PumpUntil([&] {
    line = tk::ui::testing::WindowPixels(*marker);
    return line.height > 0 && line.At(0, 0) == RGB(0, 0, 255);
  }));
  // Dotted: blue and white by turns.
  bool white = false;
  for (int y = 0; y < line.height; ++y) white = white || line.At(0, y) == RGB(255, 255, 255);
  EXPECT_TRUE(white);
  SaveArtifactPng(tk::ui::testing::WindowPixels(frame), "operand_marker.png");
  edit.ClearMark();
  EXPECT_FALSE(edit.IsOperandMarked());
  EXPECT_FALSE(edit.IsMarkerShown());
}

}  // namespace
