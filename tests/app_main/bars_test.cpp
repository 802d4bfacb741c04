// The output bar's lists in the running editor, as the user meets them:
// the operand list of the open block behind its tab, sorted by a click on
// a column header and turned round by a second one (pictures
// editor_bars_*.png).
#include "tests/app_main/editor_screen.h"

#include "host/objbase/aut.h"
#include "host/symtable/symtable.h"

namespace frames_test {
namespace {

using BarsTest = FramesTest;

// What the first rows of the list show: the text pixels of each row's
// first columns (the scroll bar at the right left out).
std::vector<int> RowTexts(Screen& screen, int rowsY) {
  std::vector<int> rows;
  for (int r = 0; r < 3; ++r) rows.push_back(screen.DarkPixels(30, rowsY + 4 + 22 * r, 300, 18));
  return rows;
}

TEST_F(BarsTest, OperandListShowsTheBlocksOperandsAndSortsByAHeaderClick) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  ASSERT_TRUE(screen.Save(Artifact("bars_opened")));
  const XWindowAttributes a = screen.Attributes(main);
  // The output bar lies above the status bar, the list's header at the top
  // of its client area.
  const int headerY = a.height - 154, rowsY = a.height - 140;
  // A click into the messages, then Ctrl+Page Down twice: the operand tab.
  ASSERT_TRUE(screen.Click(300, rowsY + 30));
  Settle();
  ASSERT_TRUE(screen.KeyWith(XK_Control_L, XK_Next));
  ASSERT_TRUE(screen.KeyWith(XK_Control_L, XK_Next));
  Settle();
  ASSERT_TRUE(screen.Save(Artifact("bars_operands")));
  const int textBefore = screen.DarkPixels(0, rowsY, 500, 90);
  EXPECT_GT(textBefore, 200) << "the operand list shows no rows";
  const std::vector<int> before = RowTexts(screen, rowsY);
  // Clicks on the first column's header: descending (the list came
  // ascending), ascending again, descending again; the same order shows
  // the same rows.
  const auto clickHeader = [&](const std::string& name) {
    EXPECT_TRUE(screen.Click(45, headerY));
    Settle();
    EXPECT_TRUE(screen.SaveBottom(Artifact(name), main, 150));
    return RowTexts(screen, rowsY);
  };
  const std::vector<int> down = clickHeader("bars_operands_descending");
  EXPECT_NE(before, down) << "the header click did not reorder the rows";
  const std::vector<int> up = clickHeader("bars_operands_ascending");
  EXPECT_NE(up, down) << "a second click did not turn the order round";
  EXPECT_EQ(clickHeader("bars_operands_descending_again"), down);
  // F7 in the chart: the step detail view on S1; the list shows the
  // operands of S1 and its transition only.
  const int blockRows = screen.DarkPixels(30, rowsY, 300, 90);
  ASSERT_TRUE(screen.Click(900, 300));
  Settle();
  ASSERT_TRUE(screen.Key(XK_F7));
  Settle();
  ASSERT_TRUE(screen.Save(Artifact("bars_operands_step_detail")));
  const int stepRows = screen.DarkPixels(30, rowsY, 300, 90);
  EXPECT_GT(stepRows, 0) << "the step's operands are not shown";
  EXPECT_LT(stepRows, blockRows) << "the list still shows the block's operands";
  CloseEditor(screen, main, editor);
}

// A symbol of the block's operand A0.0 that another program moves to A0.1:
// once that program has saved the symbol table, the operand list shows the
// symbol at A0.1 (pictures editor_bars_symbol_*.png).
TEST_F(BarsTest, ASymbolTableSavedByAnotherProgramReachesTheOperandList) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  ASSERT_EQ(AUT_OK, AUTOpenProject(project_.c_str(), 0));
  HAUTOBJ table = AUTFindObject(AUT_TYPE_SYMBOL_TABLE, nullptr, nullptr);
  ASSERT_NE(nullptr, table);
  ASSERT_EQ(AUT_OK, SymtabAdd(table, "Pumpe", "A 0.0", "BOOL", ""));
  const int tableId = AUTGetObjectID(table), entryId = AUTGetObjectID(AUTSymToAbs(table, "Pumpe"));
  AUTCloseProject();

  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenBlock(screen, editor, "editor_symbol");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const XWindowAttributes a = screen.Attributes(main);
  const int rowsY = a.height - 140;
  ASSERT_TRUE(screen.Click(300, rowsY + 30));
  Settle();
  ASSERT_TRUE(screen.KeyWith(XK_Control_L, XK_Next));
  ASSERT_TRUE(screen.KeyWith(XK_Control_L, XK_Next));
  Settle();
  ASSERT_TRUE(screen.SaveBottom(Artifact("bars_symbol_before"), main, 150));
  // The second row, A0.1, without a symbol so far.
  const auto rowText = [&] { return screen.DarkPixels(30, rowsY + 26, 600, 18); };
  const int before = rowText();

  // Another program changes the comment and saves the table.
  ASSERT_EQ(0, Ovrin({"set", "#" + std::to_string(entryId), std::to_string(SYMTAB_ATTR_ADDRESS), "string", "A 0.1"})
                   .code);
  ASSERT_EQ(0, Ovrin({"set-user", "#" + std::to_string(tableId), "Saved", "1"}).code);
  int after = before;
  for (int i = 0; i < 300 && after == before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    after = rowText();
  }
  ASSERT_TRUE(screen.SaveBottom(Artifact("bars_symbol_after"), main, 150));
  CloseEditor(screen, main, editor);
  EXPECT_NE(after, before) << "the operand list does not show the moved symbol\n" << app_main_fixture::ReadFile(editor.err);
}

}  // namespace
}  // namespace frames_test
