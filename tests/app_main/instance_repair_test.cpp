// A compile in the running editor whose block call names an instance data
// block that is not there: the compiler asks in a message box over the main
// window, and the answer "Ja" generates the data block, after which the
// source compiles into its block (pictures <build>/artifacts/editor_repair_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

TEST_F(FramesTest, ACompileAsksForAMissingInstanceDataBlockAndYesGeneratesIt) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  // The source "Caller" (FB2) calls FB1 with the instance DB9, which is not
  // there, in its step Fill.
  ASSERT_NO_FATAL_FAILURE(MakeCaller("FB1,DB9"));
  auto dataBlock = [&] { return Ovrin({"show", "DB9"}, "show_db9"); };
  auto callerBlock = [&] { return Ovrin({"show", "FB2"}, "show_fb2").out; };

  Child editor;
  const Window main = OpenBlock(screen, editor, "editor1", "Caller");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const Result beforeCompile = dataBlock();
  const std::string blockBefore = callerBlock();
  EXPECT_TRUE(screen.Save(Artifact("repair_opened")));

  // Zielsystem, Übersetzen: the source is compiled into FB2, and the
  // compile asks for the instance data block.
  const bool typed = screen.KeyWith(XK_Alt_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("repair_menu")));
  screen.Key(XK_b);
  const Window box = WaitForBox(screen);
  const bool asked = box != 0;
  if (asked) {
    EXPECT_TRUE(screen.Save(Artifact("repair_question")));
    // "Ja" is the box's default button.
    EXPECT_TRUE(AnswerBox(screen));
  }
  Settle();
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("repair_saved")));
  const Result afterCompile = dataBlock();
  const std::string blockAfter = callerBlock();
  CloseAnsweringBoxes(screen, main, editor, {kBoxTitle}, XK_n);
  if (!typed) GTEST_SKIP() << "the display server takes no input from a test";

  const std::string log = app_main_fixture::ReadFile(editor.err);
  EXPECT_NE(0, beforeCompile.code) << "made before the compile: " << beforeCompile.out;
  ASSERT_TRUE(asked) << log;
  EXPECT_NE(std::string::npos, log.find("Der Instanz-Datenbaustein DB9 fehlt.")) << log;
  // DB9 is FB1's instance now (attribute 0x1200010 names the block).
  EXPECT_EQ(0, afterCompile.code) << afterCompile.err;
  EXPECT_NE(std::string::npos, afterCompile.out.find("attr 0x1200010")) << afterCompile.out;
  // The compile went on and stored FB2 (its attributes changed).
  EXPECT_NE(blockBefore, blockAfter) << "the block was not stored: " << blockAfter;
  EXPECT_EQ(std::string::npos, log.find("not built")) << log;
}

}  // namespace frames_test
