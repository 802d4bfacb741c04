// The chart view's remaining commands as the user reaches them in the
// linear chart: the local cross reference and the find text from the
// selection's context menu (pictures editor_chart_cmd_rest_menu.png,
// _local.png, _find.png); an action line typed over while the status
// display runs keeps its text, and takes it once the display is off
// (_status.png, _status_off.png, _after.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

// S1's operand A0.0, and the place of S2's, in the single-chain view at
// 100 %; a blank point of S2's operand cell.
constexpr int kS1OperandX = 585, kS1OperandY = 312;
constexpr int kS2OperandX = 564, kS2OperandY = 446, kOperandW = 38, kOperandH = 14;
constexpr int kS2BlankX = 700, kS2BlankY = 452;

// S2's action uses S1's operand too.
void SharedOperand(std::string& text) {
  const std::string from = "A0.1   (N)";
  const std::size_t at = text.find(from);
  ASSERT_NE(std::string::npos, at);
  text.replace(at, from.size(), "A0.0   (S)");
}

}  // namespace

TEST_F(FramesTest, TheLocalReferenceAndTheFindTextComeFromTheContextMenu) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(ImportLinear(SharedOperand));
  const Result made = Ovrin({"editor", "make", "Linear", "--options", dir_ + "/make.txt"});
  ASSERT_EQ(0, made.code) << made.err;
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenBlock(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  // The operand's text selected: its background is no longer the cell's.
  const unsigned long blank = screen.PixelAt(at.x + kS2BlankX, at.y + kS2BlankY);
  auto s2Line = [&] {
    return screen.CountColour(blank, at.x + kS2OperandX, at.y + kS2OperandY, kOperandW, kOperandH);
  };
  const int before = s2Line();
  // The selection's menu over S1's operand; "Nächste lokale Verwendung"
  // opens S2's line with the operand selected.
  const bool clicked = screen.Click(at.x + kS1OperandX, at.y + kS1OperandY, 3);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("chart_cmd_rest_menu")));
  screen.Key(XK_w);
  Settle();
  screen.Move(at.x + 1000, at.y + 500);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("chart_cmd_rest_local")));
  const int found = s2Line();
  screen.Key(XK_Escape);
  Settle();
  // "Text suchen" from the same menu: the find dialog opens.
  screen.Click(at.x + kS1OperandX, at.y + kS1OperandY, 3);
  Settle();
  screen.Key(XK_x);
  const Window dialog = WaitForWindow(screen, "Suchen und Ersetzen");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("chart_cmd_rest_find")));
  if (dialog) {
    screen.Focus(dialog);
    Settle();
    screen.Key(XK_Escape);
    Settle();
  }
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_LT(found + 200, before) << "S2's line shows no selected operand";
  EXPECT_NE(0u, dialog) << "the context menu's find opened no dialog";
}

TEST_F(FramesTest, AnActionLineKeepsItsTextWhileTheStatusDisplayRuns) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  OnlineEditor online;
  ASSERT_NO_FATAL_FAILURE(StartOnlineEditor(screen, online));
  const Window main = online.main;
  ASSERT_TRUE(online.button) << "the status button is not shown (or not enabled)";
  const XWindowAttributes at = screen.Attributes(main);
  constexpr unsigned long kActive = 0x00FF00;
  auto active = [&] {
    int row = -1;
    for (int i = 0; i < 300 && row < 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      row = screen.FirstRowWith(kActive, 20);
    }
    return row >= 0;
  };
  // S1's action line, qualifier and operand.
  auto s1Line = [&] {
    screen.Move(at.x + 1000, at.y + 500);
    Settle();
    return screen.DarkPixels(at.x + 526, at.y + 300, 240, 24);
  };
  const int before = s1Line();
  screen.Click(online.button->first + 8, online.button->second + 7);
  const bool shown = active();
  Settle();
  // S1's line selected, then typed over: the display refuses the typing.
  screen.Click(at.x + 900, at.y + 250);
  Settle();
  const bool clicked = screen.Click(at.x + kS1OperandX, at.y + kS1OperandY);
  Settle();
  screen.Type("S");
  screen.Key(XK_Return);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("chart_cmd_rest_status")));
  const int during = s1Line();
  screen.Click(online.button->first + 8, online.button->second + 7);
  Settle();
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("chart_cmd_rest_status_off")));
  screen.Click(at.x + 900, at.y + 250);
  Settle();
  const int off = s1Line();
  // Offline the same typing changes the line.
  screen.Key(XK_Escape);
  screen.Click(at.x + 900, at.y + 250);
  Settle();
  screen.Click(at.x + kS1OperandX, at.y + kS1OperandY);
  Settle();
  screen.Type("S");
  screen.Key(XK_Return);
  Settle();
  screen.Click(at.x + 900, at.y + 250);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("chart_cmd_rest_after")));
  const int after = s1Line();
  CloseEditor(screen, main, online.editor);
  if (!clicked) GTEST_SKIP() << "no mouse from a test";
  EXPECT_TRUE(shown) << "the status display shows no active step";
  EXPECT_EQ(off, before) << "the action line changed while the status display ran";
  EXPECT_NE(after, off) << "the typing offline did not reach the action line";
  (void)during;
}

}  // namespace frames_test
