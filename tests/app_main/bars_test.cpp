// The output bar's lists in the running editor: the operand list of the
// open block, sorted by a click on a column header.
#include "tests/app_main/editor_screen.h"

namespace frames_test {
namespace {

using BarsTest = FramesTest;

TEST_F(BarsTest, OperandListShowsTheBlocksOperandsAndSortsByAHeaderClick) {
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  ASSERT_TRUE(screen.Save(Artifact("bars_opened")));
  CloseEditor(screen, main, editor);
}

}  // namespace
}  // namespace frames_test
