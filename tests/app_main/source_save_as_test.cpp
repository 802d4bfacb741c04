// A source saved as another source through the file menu and the host's
// browser: the window goes on with the new source and draws its chart, the
// block window closes, and the editor runs on (pictures
// editor_source_save_as_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

TEST_F(FramesTest, ASourceSavedAsAnotherSourceDrawsAndCloses) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = OpenPermanentSource(screen, editor, "source_save_as");
  ASSERT_NE(0u, main);
  const XWindowAttributes at = screen.Attributes(main);
  auto chart = [&] { return screen.DarkPixels(at.x + 290, at.y + 110, 700, 440); };
  EXPECT_TRUE(screen.Save(Artifact("source_save_as_opened")));
  const int opened = chart();

  // Datei, Speichern unter: the source named "Kopie" in the browser.
  const bool typed = screen.KeyWith(XK_Alt_L, XK_d);
  Settle();
  screen.Key(XK_u);
  const Window browser = WaitForWindow(screen, "Speichern unter");
  ASSERT_NE(0u, browser) << app_main_fixture::ReadFile(editor.err);
  Settle();
  const XWindowAttributes d = screen.Attributes(browser);
  screen.KeyWith(XK_Control_L, XK_a);
  Type(screen, "Kopie");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("source_save_as_browser")));
  screen.Click(d.x + 400, d.y + 23);  // OK
  Settle();
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("source_save_as_saved")));
  const int saved = chart();
  const std::string sources = Ovrin({"list", "source"}, "list").out;

  // The permanent instructions with their conditions shown, then the
  // block's window closed (Datei, "Alle Bausteine schließen", which has no
  // mnemonic): the main window stays.
  screen.Key(XK_F8);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("source_save_as_permanent")));
  const int permanent = chart();
  constexpr int kFileMenu = 22, kCloseAll = 160;
  screen.Click(at.x + kFileMenu, at.y + 12);
  Settle();
  screen.Click(at.x + kFileMenu + 40, at.y + kCloseAll);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("source_save_as_closed")));
  const bool mainStays = screen.FindTopLevel("Z9-TAKRO") != 0;
  const int closed = chart();
  CloseEditor(screen, main, editor);
  if (!typed) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(std::string::npos, sources.find("Kopie")) << sources;
  EXPECT_NE(std::string::npos, sources.find("Linear")) << "the first source stays: " << sources;
  EXPECT_GT(saved, opened / 2) << "the saved source's chart is not drawn";
  EXPECT_NE(permanent, saved) << "the permanent instructions are not shown";
  EXPECT_TRUE(mainStays);
  EXPECT_LT(closed, opened / 4) << "the block window did not close";
  const Result exported = Ovrin({"export", "Kopie"}, "export");
  EXPECT_EQ(0, exported.code) << exported.err;
  EXPECT_NE(std::string::npos, exported.out.find("FUNCTION_BLOCK FB1")) << exported.out;
}

}  // namespace frames_test
