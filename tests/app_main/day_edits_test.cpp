// Everyday edits in the running editor on the linear chart, by mouse and
// keys only, each checked in the block's source as the editor writes it:
// find, replace and replace all in the find dialog with one undo for the
// replace-all; an action line's operand typed after a click on its cell;
// steps renamed at 40 % and at 100 % with longer names (pictures
// editor_day_edits_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

// In the main window at 100 %: S1's action line (its operand cell and its
// qualifier cell), S2's name.
constexpr int kS1OperandX = 585, kS1OperandY = 313, kS1QualifierX = 533;
constexpr int kS2NameX = 432, kS2NameY = 449;
// At 40 %: S3's name, and a point of S4's box beside its texts.
constexpr int kS3NameX40 = 339, kS3NameY40 = 287;
constexpr int kS4BoxX40 = 324, kS4BoxY40 = 340;

}  // namespace

class DayEditsTest : public ChartSessionBase {
 protected:
  // The linear chart made FB1 and opened in a new editor.
  void Start() {
    if (display_.empty()) GTEST_SKIP() << "no display";
    screen_ = std::make_unique<Screen>(display_);
    ASSERT_NO_FATAL_FAILURE(OpenLinear(*screen_, editor, main));
    at = screen_->Attributes(main);
  }
  // Clicks a point of the main window and types a text, then Enter.
  void ClickAndType(int x, int y, const std::string& text, const std::string& picture) {
    FramesTest::ClickAndType(*screen_, at, x, y, text, picture);
  }
  std::unique_ptr<Screen> screen_;
  Child editor;
  Window main = 0;
  XWindowAttributes at{};
};

// T2's name "Full" found and replaced by "Voll" (the search then says it is
// back at its start); then every "A0." replaced by "A1." at once: the
// editor says how many, and one Ctrl+Z takes all four back while the
// single replacement stays.
TEST_F(DayEditsTest, FindReplaceAndReplaceAllWithOneUndo) {
  ASSERT_NO_FATAL_FAILURE(Start());
  if (screen_ == nullptr) return;
  Screen& screen = *screen_;
  const bool typed = screen.KeyWith(XK_Control_L, XK_f);
  const Window dialog = WaitForWindow(screen, "Suchen und Ersetzen");
  ASSERT_NE(0u, dialog) << "Ctrl+F opened no find dialog";
  Settle();
  const bool backAtStart = FindAndReplace(screen, dialog, "Full", "Voll", "day_edits_");
  EXPECT_TRUE(screen.Save(Artifact("day_edits_replaced")));

  // Both texts typed anew, "Alle ersetzen" (Alt+R).
  const bool told = ReplaceAll(screen, dialog, "A0.", "A1.", "day_edits_");
  EXPECT_TRUE(screen.Save(Artifact("day_edits_replaced_all")));
  screen.Focus(dialog);
  Settle();
  screen.Key(XK_Escape);
  EXPECT_TRUE(WaitUntilGone(screen, "Suchen und Ersetzen"));
  const std::string replaced = Source("FB1", "replaced");

  // One undo: every replacement of the replace-all goes, the single one stays.
  screen.Focus(main);
  Settle();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_edits_replace_all_undone")));
  const std::string undone = Source("FB1", "undone");
  CloseDiscarding(screen, main, editor, "day_edits_replace_close");
  if (!typed) GTEST_SKIP() << "the display server takes no input from a test";
  const std::string log = app_main_fixture::ReadFile(dir_ + "/editor1.err");
  EXPECT_TRUE(backAtStart) << "the search after the replacement said nothing: " << log;
  EXPECT_TRUE(told) << "replace all said nothing: " << log;
  EXPECT_NE(std::string::npos, log.find("4 Stellen wurden ersetzt.")) << log;
  EXPECT_EQ(1, Count(replaced, "TRANSITION Voll")) << replaced;
  EXPECT_EQ(0, Count(replaced, "A0.")) << replaced;
  for (const char* operand : {"A1.0", "A1.1", "A1.2", "A1.3"}) {
    EXPECT_EQ(1, Count(replaced, operand)) << operand << " in " << replaced;
  }
  EXPECT_EQ(4, Count(undone, "A0.")) << undone;
  EXPECT_EQ(0, Count(undone, "A1.")) << undone;
  EXPECT_EQ(1, Count(undone, "TRANSITION Voll")) << "the single replacement went with the undo: " << undone;
}

// A click on S1's operand cell selects its action line; what is typed then
// goes into that cell, the qualifier stays. A click on the qualifier cell
// edits the qualifier.
TEST_F(DayEditsTest, AnOperandTypedIntoTheCellClicked) {
  ASSERT_NO_FATAL_FAILURE(Start());
  if (screen_ == nullptr) return;
  Screen& screen = *screen_;
  const bool clicked = screen.Click(at.x + kS1OperandX, at.y + kS1OperandY);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_edits_operand_clicked")));
  screen.Type("A1.7");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_edits_operand_typed")));
  screen.Key(XK_Return);
  Settle();
  screen.Key(XK_Escape);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_edits_operand_taken")));
  const std::string operand = Source("FB1", "operand");
  ClickAndType(kS1QualifierX, kS1OperandY, "S", "day_edits_qualifier_typed");
  screen.Key(XK_Escape);
  Settle();
  const std::string qualifier = Source("FB1", "qualifier");
  CloseDiscarding(screen, main, editor, "day_edits_operand_close");
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(std::string::npos, operand.find("A1.7   (N)")) << operand;
  EXPECT_EQ(std::string::npos, operand.find("A0.0")) << operand;
  EXPECT_NE(std::string::npos, qualifier.find("A1.7   (S)")) << qualifier;
}

// Longer names typed over S2's name at 100 %, over S3's at 40 % after a
// click on it, and over S4's at 40 % after a click on its box beside its
// texts: each is taken whole.
TEST_F(DayEditsTest, StepsRenamedAtFortyAndAtHundredPercent) {
  ASSERT_NO_FATAL_FAILURE(Start());
  if (screen_ == nullptr) return;
  Screen& screen = *screen_;
  ClickAndType(kS2NameX, kS2NameY, "FillTheTankToTheTop", "day_edits_rename_100");
  EXPECT_TRUE(screen.Save(Artifact("day_edits_renamed_100")));
  screen.Key(XK_Escape);
  Settle();
  ZoomBoxTo(screen, at, "40");
  ClickAndType(kS3NameX40, kS3NameY40, "HeatTheWaterNow", "day_edits_rename_40");
  screen.Key(XK_Escape);
  Settle();
  ClickAndType(kS4BoxX40, kS4BoxY40, "DrainTheTankFully", "day_edits_rename_40_box");
  screen.Key(XK_Escape);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_edits_renamed_40")));
  const std::string source = Source("FB1", "renamed");
  CloseDiscarding(screen, main, editor, "day_edits_rename_close");
  EXPECT_NE(std::string::npos, source.find("STEP FillTheTankToTheTop (")) << source;
  EXPECT_NE(std::string::npos, source.find("STEP HeatTheWaterNow (")) << source;
  EXPECT_NE(std::string::npos, source.find("STEP DrainTheTankFully (")) << source;
}

}  // namespace frames_test
