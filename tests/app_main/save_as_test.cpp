// The host's browser in the running editor: File > Save as names a new
// block FB7 for the linear chart, which is stored there and goes on in its
// window; a name that exists asks before it is overwritten (Escape: not overwritten); File > New
// names FB8 and opens the new block (pictures editor_save_as_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

TEST_F(FramesTest, SaveAsAndNewThroughTheHostsBrowser) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The file menu and the vertical middles of its items "Neu" and
  // "Speichern unter...".
  constexpr int kFileMenu = 22, kNew = 37, kSaveAs = 112;
  auto fileMenu = [&](int itemY, const char* picture = nullptr) {
    screen.Click(at.x + kFileMenu, at.y + 12);
    Settle();
    if (picture) {
      EXPECT_TRUE(screen.Save(Artifact(picture)));
    }
    screen.Click(at.x + kFileMenu + 40, at.y + itemY);
  };
  // The browser's name field has the focus: a block name typed, then OK.
  auto name = [&](Window dialog, const std::string& typed, const std::string& picture) {
    const XWindowAttributes d = screen.Attributes(dialog);
    screen.KeyWith(XK_Control_L, XK_a);  // the name shown first goes
    for (char c : typed) {
      if (c >= 'A' && c <= 'Z')
        screen.KeyWith(XK_Shift_L, XK_a + (c - 'A'));
      else
        screen.Key(XK_0 + (c - '0'));
    }
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture)));
    screen.Click(d.x + 400, d.y + 23);
    Settle();
  };
  auto blocks = [&] { return Ovrin({"list", "fb"}, "list").out; };

  const bool clicked = screen.Click(at.x + 423, at.y + 295);  // S1
  Settle();
  fileMenu(kSaveAs, "save_as_file_menu");
  const Window saveAs = WaitForWindow(screen, "Speichern unter");
  ASSERT_NE(0u, saveAs) << "no browser for save-as";
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("save_as_browser")));
  name(saveAs, "FB7", "save_as_named");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("save_as_saved")));
  // FB7 opens again in a document of its own without a word (its first
  // document held the block open and so kept the new one from reading it).
  Settle();
  EXPECT_EQ(0u, screen.FindTopLevelNamed("Bausteine"));
  EXPECT_EQ(0u, screen.FindTopLevelNamed(kBoxTitle));
  const std::string afterSaveAs = blocks();

  // FB1 exists: the user is asked, says no, and cancels the browser.
  screen.Click(at.x + 1000, at.y + 450);  // empty space of the chart
  Settle();
  fileMenu(kSaveAs);
  const Window again = WaitForWindow(screen, "Speichern unter");
  ASSERT_NE(0u, again) << app_main_fixture::ReadFile(editor.err);
  Settle();
  name(again, "FB1", "save_as_existing");
  // The browser has gone while the question is up.
  const bool asked = screen.FindTopLevel("Speichern unter") == 0;
  EXPECT_TRUE(screen.Save(Artifact("save_as_question")));
  screen.Key(XK_Escape);  // not a yes
  Settle();
  const Window shownAgain = WaitForWindow(screen, "Speichern unter");
  screen.Key(XK_Escape);
  Settle();

  // A new block through File > New.
  fileMenu(kNew);
  const Window fresh = WaitForWindow(screen, "Neu");
  ASSERT_NE(0u, fresh) << "no browser for a new block";
  Settle();
  name(fresh, "FB8", "save_as_new_named");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("save_as_new_opened")));
  const std::string afterNew = blocks();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(std::string::npos, afterSaveAs.find("FB7")) << afterSaveAs;
  EXPECT_NE(std::string::npos, afterSaveAs.find("FB1")) << "the old block stays: " << afterSaveAs;
  EXPECT_TRUE(asked) << "no question before FB1 is overwritten";
  EXPECT_NE(0u, shownAgain) << "the browser did not come back after the no";
  EXPECT_NE(std::string::npos, afterNew.find("FB8")) << afterNew;
  const std::string log = app_main_fixture::ReadFile(editor.err);
  EXPECT_EQ(std::string::npos, log.find("not built")) << log;
}

}  // namespace frames_test
