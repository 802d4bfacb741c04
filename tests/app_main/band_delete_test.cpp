// The largest reference chart in the running editor at the smallest zoom: a
// rubber band over the part the window shows, Delete, then undo, redo and
// undo again by their keys. Each undo gives back the block's source as it
// was, the redo the deletion; the editor stays alive and ends when closed
// (pictures editor_band_delete_*.png).
#include <X11/keysym.h>

#include <fstream>
#include <iterator>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

class BandDeleteTest : public ChartSessionBase {
 protected:
  // The largest reference chart as the source "Linear", named FB1.
  static void Largest(std::string& text) {
    std::ifstream stored(std::string(TK_REFERENCE_CHART_DIR) + "/largest.txt", std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(stored), std::istreambuf_iterator<char>());
    text.replace(0, text.find('\n'), "FUNCTION_BLOCK FB1");
  }
  void Shot(Screen& screen, const std::string& name) {
    EXPECT_TRUE(screen.Save(Artifact("band_delete_" + name)));
  }
  // Ctrl with `key`, and the picture `name` once the editor has handled it.
  void PressCtrl(Screen& screen, KeySym key, const std::string& name) {
    screen.KeyWith(XK_Control_L, key);
    Settle();
    Shot(screen, name);
  }
  // The band runs from empty space at the bottom right of the chart pane
  // up to the pane's top left corner (the main window at 0, 0).
  static constexpr int kBandFromX = 1060, kBandFromY = 548, kBandToX = 278, kBandToY = 97;
};

TEST_F(BandDeleteTest, TheVisiblePartOfTheLargestChartDeletedAndUndone) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main, Largest));
  const XWindowAttributes at = screen.Attributes(main);
  ZoomBoxTo(screen, at, "6");
  const std::string original = Source("FB1", "original");

  const bool dragged = screen.Drag(at.x + kBandFromX, at.y + kBandFromY, at.x + kBandToX, at.y + kBandToY);
  Settle();
  Shot(screen, "band");
  screen.Key(XK_Delete);
  Settle();
  Shot(screen, "deleted");
  const std::string deleted = Source("FB1", "deleted");
  PressCtrl(screen, XK_z, "undone");
  const std::string undone = Source("FB1", "undone");
  PressCtrl(screen, XK_y, "redone");
  const std::string redone = Source("FB1", "redone");
  PressCtrl(screen, XK_z, "undone_again");
  const std::string undoneAgain = Source("FB1", "undone_again");
  if (Ended(editor)) {
    const Result r = Collect(editor);
    FAIL() << "the editor ended with " << r.code << ": " << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
  }
  CloseDiscarding(screen, main, editor, "closing");
  if (!dragged) GTEST_SKIP() << "the display server takes no input from a test";

  ASSERT_NE(original.find("INITIAL_STEP Stage1 "), std::string::npos) << original.substr(0, 200);
  EXPECT_EQ(deleted.find("Stage1 "), std::string::npos) << "the band does not reach the chart's top";
  EXPECT_LT(deleted.size(), original.size() * 3 / 4) << "the band caught less than a quarter of the chart";
  EXPECT_TRUE(undone == original) << "the undo does not give back the chart";
  EXPECT_TRUE(redone == deleted) << "the redo does not delete again what the delete did";
  EXPECT_TRUE(undoneAgain == original) << "the second undo does not give back the chart";
}

}  // namespace frames_test
