// A user's day with the editor on the demonstration project, through menus,
// keys and dialogs only: a new block named in the host's browser and closed
// unsaved (it goes again); FB1 opened in the browser, a step pair inserted
// through the insert menu, saved, saved as another block, closed and reopened from
// the recently opened objects, its source written into a new source, its
// properties shown, the print dialog opened and left, help on help; then
// the block deleted in the project and its entry chosen once more: a
// message, and the entry has gone; at last the written source opened and
// compiled into a new block (pictures editor_day_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

TEST_F(FramesTest, AUsersDayOnTheDemonstrationProject) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Child editor;
  const Window main = StartOnDemoProject(screen, editor, "day");
  ASSERT_NE(0u, main);
  const XWindowAttributes at = screen.Attributes(main);
  // The file menu and the vertical middle of its item "Alle Bausteine
  // schließen", which has no mnemonic.
  constexpr int kFileMenu = 22, kCloseAll = 160;
  // Changed blocks are closed without saving: "Nein" to each question.
  auto closeAll = [&] {
    screen.Click(at.x + kFileMenu, at.y + 12);
    Settle();
    screen.Click(at.x + kFileMenu + 40, at.y + kCloseAll);
    Settle();
    while (screen.FindTopLevelNamed(kBoxTitle) != 0 && ClickBoxButton(screen, kBoxTitle, 0, 3)) Settle();
  };
  // A menu of the bar and one of its items by their mnemonics.
  auto menu = [&](KeySym popup, KeySym item, const char* picture = nullptr) {
    screen.KeyWith(XK_Alt_L, popup);
    Settle();
    if (picture) {
      EXPECT_TRUE(screen.Save(Artifact(picture)));
    }
    screen.Key(item);
    Settle();
  };
  // The host's browser names an object: the name typed over the one it
  // shows first, then OK.
  auto name = [&](const std::string& caption, const std::string& typed, const std::string& picture) {
    const Window dialog = WaitForWindow(screen, caption);
    EXPECT_NE(0u, dialog) << "no browser " << caption << ": " << app_main_fixture::ReadFile(editor.err);
    if (!dialog) return false;
    Settle();
    const XWindowAttributes d = screen.Attributes(dialog);
    screen.KeyWith(XK_Control_L, XK_a);
    Type(screen, typed);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture)));
    screen.Click(d.x + 400, d.y + 23);  // OK
    Settle();
    return true;
  };
  auto blocks = [&] { return Ovrin({"list", "fb"}, "list").out; };

  // A new block FB20, closed before it was ever saved: it goes again.
  const bool typed = screen.KeyWith(XK_Control_L, XK_n);
  ASSERT_TRUE(name("Neu", "FB20", "day_new_browser"));
  EXPECT_TRUE(screen.Save(Artifact("day_new_block")));
  const std::string afterNew = blocks();
  closeAll();
  EXPECT_TRUE(screen.Save(Artifact("day_new_closed")));
  const std::string afterNewClosed = blocks();
  screen.Focus(main);
  Settle();

  auto openBrowser = [&] { return OpenBrowser(screen); };

  // FB1 chosen in the browser, a chain added to it, saved.
  const Window open = openBrowser();
  ASSERT_NE(0u, open) << app_main_fixture::ReadFile(editor.err);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_open_browser")));
  const XWindowAttributes o = screen.Attributes(open);
  // The sources come first, then the blocks: FB1 is the eighth row.
  screen.Click(o.x + 100, o.y + 184);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_open_chosen")));
  screen.Click(o.x + 400, o.y + 23);  // OK
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_opened")));
  // A step pair behind S1 (the insert menu's first item).
  screen.Click(at.x + 423, at.y + 295);  // S1
  Settle();
  screen.Key(XK_Down);  // T1
  Settle();
  menu(XK_e, XK_s, "day_insert_menu");  // Einfügen, Schritt und Transition
  EXPECT_TRUE(screen.Save(Artifact("day_edited")));
  screen.KeyWith(XK_Control_L, XK_s);
  Settle();

  // Saved as FB21, which the window goes on with; closed, reopened from
  // the recently opened objects.
  menu(XK_d, XK_u);  // Datei, Speichern unter
  ASSERT_TRUE(name("Speichern unter", "FB21", "day_save_as_browser"));
  EXPECT_TRUE(screen.Save(Artifact("day_saved_as")));
  // The block opens again under its new name without a word.
  Settle();
  EXPECT_EQ(0u, screen.FindTopLevelNamed("Bausteine"));
  EXPECT_EQ(0u, screen.FindTopLevelNamed(kBoxTitle));
  const std::string afterSaveAs = blocks();
  closeAll();
  EXPECT_TRUE(screen.Save(Artifact("day_closed")));
  menu(XK_d, XK_1, "day_recent_menu");
  EXPECT_TRUE(screen.Save(Artifact("day_reopened")));

  // The block's source written into a new source.
  menu(XK_d, XK_q);  // Datei, Als Quelle speichern
  EXPECT_TRUE(name("Neu", "Tagesquelle", "day_source_browser"));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_source_written")));
  const bool browserAgain = screen.FindTopLevel("Neu") != 0;
  const Result source = Ovrin({"export", "Tagesquelle"}, "export");

  // The block's properties.
  menu(XK_a, XK_b, "day_view_menu");  // Ansicht, Bausteineigenschaften
  EXPECT_TRUE(screen.Save(Artifact("day_properties")));

  // The print dialog of the properties. Where no print server runs (as on
  // the test machines) its OK on the default printer ends in a box that
  // says so, and the editor takes input again; elsewhere the dialog is
  // left with Escape.
  screen.KeyWith(XK_Control_L, XK_p);
  const Window print = WaitForWindow(screen, "Drucken");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_print_dialog")));
  const bool printServer = std::filesystem::exists("/run/cups/cups.sock");
  if (printServer || print == 0) {
    screen.Key(XK_Escape);
  } else {
    // OK, in the dialog template's units (280 by 132).
    const XWindowAttributes d = screen.Attributes(print);
    screen.Click(d.x + 190 * d.width / 280, d.y + 117 * d.height / 132);
    EXPECT_TRUE(AnswerBox(screen, kBoxTitle, XK_Return, "day_print_no_printer", 30));
  }
  Settle();
  const bool printClosed = screen.FindTopLevel("Drucken") == 0;

  // Help on help in the help window.
  menu(XK_h, XK_v, "day_help_menu");  // Hilfe, Hilfe verwenden
  const Window helpOnHelp = WaitForWindow(screen, "Z9-Takro Hilfe - Hilfe verwenden");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_help_on_help")));
  if (helpOnHelp) screen.Close(helpOnHelp);
  Settle();
  screen.Focus(main);
  Settle();

  // FB21 deleted meanwhile: its entry brings the message once and goes.
  closeAll();
  const Result deleted = Ovrin({"delete", "FB21"}, "delete");
  EXPECT_EQ(0, deleted.code) << deleted.err;
  menu(XK_d, XK_1);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_missing_message")));
  screen.Click(at.x + kFileMenu, at.y + 12);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_recent_updated")));
  screen.Key(XK_Escape);
  Settle();

  // The written source imported as a new block: chosen in the browser (the
  // eighth row now, after the demonstration's seven sources) and compiled
  // into its FB21, which the project no longer holds.
  screen.Focus(main);
  Settle();
  const std::string beforeCompile = blocks();
  const Window openSource = openBrowser();
  EXPECT_NE(0u, openSource) << app_main_fixture::ReadFile(editor.err);
  if (openSource) {
    Settle();
    const XWindowAttributes os = screen.Attributes(openSource);
    screen.Click(os.x + 100, os.y + 184);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("day_source_chosen")));
    screen.Click(os.x + 400, os.y + 23);  // OK
    Settle();
  }
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_source_opened")));
  menu(XK_z, XK_b, "day_target_menu");  // Zielsystem, Übersetzen
  // The new block's instance data block: the number offered taken.
  const Window number = WaitForWindow(screen, "Nummer des Instanz-Datenbausteins");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_source_db_number")));
  if (number) screen.Key(XK_Return);
  EXPECT_TRUE(WaitUntilGone(screen, "Nummer des Instanz-Datenbausteins"));
  EXPECT_TRUE(screen.Save(Artifact("day_source_compiled")));
  // The block stays once the source's window has gone.
  closeAll();
  EXPECT_TRUE(screen.Save(Artifact("day_source_closed")));
  const std::string afterCompile = blocks();
  const Result compiled = Ovrin({"show", "FB21"}, "show");
  CloseAnsweringBoxes(screen, main, editor, {kBoxTitle}, XK_n);
  if (!typed) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(std::string::npos, afterNew.find("FB20 ")) << afterNew;
  EXPECT_EQ(std::string::npos, afterNewClosed.find("FB20 "))
      << "a never saved block stays: " << afterNewClosed;
  EXPECT_NE(std::string::npos, afterSaveAs.find("FB21 ")) << afterSaveAs;
  EXPECT_NE(std::string::npos, afterSaveAs.find("FB1 ")) << "the first block stays: " << afterSaveAs;
  EXPECT_FALSE(browserAgain) << "the source's browser came back";
  EXPECT_EQ(0, source.code) << source.err;
  EXPECT_NE(std::string::npos, source.out.find("FUNCTION_BLOCK FB21")) << source.out;
  EXPECT_EQ(5, Count(source.out, "END_STEP")) << "the inserted step is not in the source: " << source.out;
  EXPECT_NE(0u, print) << "no print dialog";
  EXPECT_TRUE(printClosed);
  EXPECT_NE(0u, helpOnHelp) << "no help on help";
  const std::string log = app_main_fixture::ReadFile(editor.err);
  const std::string message = "Das Objekt ist nicht vorhanden.";
  EXPECT_NE(std::string::npos, log.find(message)) << log;
  EXPECT_EQ(log.find(message), log.rfind(message)) << "shown more than once: " << log;
  EXPECT_EQ(std::string::npos, log.find("not built")) << log;
  EXPECT_EQ(std::string::npos, beforeCompile.find("FB21 ")) << beforeCompile;
  EXPECT_NE(std::string::npos, afterCompile.find("FB21 ")) << "the source made no block: " << afterCompile;
  EXPECT_NE(0u, number) << "no instance data block asked for";
  EXPECT_EQ(0, compiled.code) << compiled.err;
}

}  // namespace frames_test
