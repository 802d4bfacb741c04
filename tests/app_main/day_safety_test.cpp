// Everyday paths of the running editor that must neither lose work nor end
// the program: the settings sheet confirmed, with or without a change,
// leaves saving intact (pictures editor_day_safety_settings_*.png).
#include <X11/keysym.h>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

// S1 of the linear chart in the main window; "Schritte überspringen" of
// the settings sheet's compile page.
constexpr int kS1X = 423, kS1Y = 295;
constexpr int kStepSkippingX = 582, kStepSkippingY = 273;
// "Drucken..." in the print preview's bar.
constexpr int kPreviewPrintX = 55, kPreviewPrintY = 23;

// The stored network texts of a block (the step and transition names).
std::string Attribute(const std::string& shown, const std::string& attribute) {
  for (const std::string& line : app_main_fixture::Lines(shown))
    if (line.rfind("attr " + attribute, 0) == 0) return line;
  return {};
}

// A text as the stored attributes show it: hex digits, two a byte.
std::string Hex(const std::string& text) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

}  // namespace

class DaySafetyTest : public FramesTest {
 protected:
  // A step pair inserted behind S1 (the insert menu's first item).
  void InsertPair(Screen& screen, Window main) {
    const XWindowAttributes at = screen.Attributes(main);
    screen.Click(at.x + kS1X, at.y + kS1Y);
    Settle();
    screen.Key(XK_Down);  // T1
    Settle();
    screen.KeyWith(XK_Alt_L, XK_e);  // Einfügen
    Settle();
    screen.Key(XK_s);  // Schritt und Transition
    Settle();
  }
  // A step pair inserted behind S1 (the insert menu's first item), then
  // Ctrl+S.
  void InsertPairAndSave(Screen& screen, Window main, const std::string& picture) {
    InsertPair(screen, main);
    EXPECT_TRUE(screen.Save(Artifact(picture)));
    screen.KeyWith(XK_Control_L, XK_s);
    Settle();
  }
  std::string StoredNetworks() { return Attribute(Ovrin({"show", "FB1"}, "show").out, "0x12000C8"); }
  // FB1 edited and saved; the settings sheet confirmed on its compile page
  // (the third), where "Schritte überspringen" is clicked when asked; FB1
  // edited and saved again: the second save stores the block as the first
  // did, without a message about its mode switches.
  void ConfirmSettingsBetweenTwoSaves(bool stepSkipping, const std::string& picture) {
    Screen screen(display_);
    Child editor;
    Window main = 0;
    ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
    const std::string stored = StoredNetworks();
    InsertPairAndSave(screen, main, picture + "_first");
    const std::string firstSave = StoredNetworks();

    const XWindowAttributes at = screen.Attributes(main);
    screen.Focus(main);
    screen.KeyWith(XK_Alt_L, XK_d);  // Datei
    Settle();
    screen.Key(XK_e);  // Einstellungen
    const Window sheet = WaitForWindow(screen, "Einstellungen");
    EXPECT_NE(0u, sheet) << "no settings sheet";
    Settle();
    screen.KeyWith(XK_Control_L, XK_Page_Down);
    screen.KeyWith(XK_Control_L, XK_Page_Down);
    Settle();
    if (stepSkipping) screen.Click(at.x + kStepSkippingX, at.y + kStepSkippingY);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture + "_sheet")));
    if (sheet) screen.Key(XK_Return);
    EXPECT_TRUE(WaitUntilGone(screen, "Einstellungen"));
    screen.Focus(main);
    Settle();

    InsertPairAndSave(screen, main, picture + "_second");
    const std::string secondSave = StoredNetworks();
    EXPECT_TRUE(screen.Save(Artifact(picture + "_saved")));
    CloseEditor(screen, main, editor);

    const std::string log = app_main_fixture::ReadFile(dir_ + "/editor1.err");
    EXPECT_NE(stored, firstSave) << "the first save stored nothing";
    EXPECT_NE(firstSave, secondSave) << "the save after the settings stored nothing: " << log;
    EXPECT_EQ(std::string::npos, log.find("Betriebsarten")) << log;
    EXPECT_EQ(std::string::npos, log.find("Anzeigearten")) << log;
  }
};

// A changed block's window closed (Datei, Alle Bausteine schließen): the
// editor asks whether to
// save it. Cancel keeps the window and every edit (saved by Ctrl+S
// after); Yes saves before the window goes (pictures
// editor_day_safety_close_*.png).
TEST_F(DaySafetyTest, ClosingAChangedBlockAsksWhetherToSaveIt) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const std::string stored = StoredNetworks();

  InsertPair(screen, main);
  CloseAllBlocks(screen, main);
  std::string title;
  ASSERT_NE(0u, WaitForCloseQuestion(screen, title)) << "closing a changed block asks nothing";
  EXPECT_TRUE(screen.Save(Artifact("day_safety_close_question")));
  EXPECT_TRUE(AnswerBox(screen, title, XK_Escape));
  screen.Focus(main);
  Settle();
  screen.KeyWith(XK_Control_L, XK_s);
  Settle();
  const std::string kept = StoredNetworks();
  EXPECT_NE(stored, kept) << "Cancel did not keep the block and its edit";

  InsertPair(screen, main);
  CloseAllBlocks(screen, main);
  ASSERT_NE(0u, WaitForCloseQuestion(screen, title)) << "closing a changed block asks nothing";
  EXPECT_TRUE(AnswerBox(screen, title, XK_Return));  // Ja
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_safety_close_saved")));
  const std::string saved = StoredNetworks();
  CloseEditor(screen, main, editor);
  EXPECT_NE(kept, saved) << "Yes did not save the block";
}

TEST_F(DaySafetyTest, TheSettingsSheetConfirmedUntouchedLeavesSavingIntact) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ConfirmSettingsBetweenTwoSaves(false, "day_safety_settings_untouched");
}

TEST_F(DaySafetyTest, ACompileOptionChangedInTheSettingsSheetLeavesSavingIntact) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ConfirmSettingsBetweenTwoSaves(true, "day_safety_settings_changed");
}

// File > print preview of the supervision chart by the print options: the
// chain view, then (Next) the step detail, whose interlocks and
// supervisions the chain view does not show; the preview's "Drucken..."
// opens the print dialog, which prints into a file: the editor lives on.
TEST_F(DaySafetyTest, PrintingFromThePreviewOfTheStepDetail) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_EQ(0, Ovrin({"register", PELLEGACY_SERVER}).code);
  ASSERT_NO_FATAL_FAILURE(ImportLinear([](std::string& text) { text = ReferenceChart("supervision.txt"); }));
  const Result made = Ovrin({"editor", "make", "Linear", "--options", dir_ + "/make.txt"});
  ASSERT_EQ(0, made.code) << made.err << app_main_fixture::ReadFile(dir_ + "/make.txt");
  Screen screen(display_);
  Child editor;
  const Window main = OpenBlockPrintingHere(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  // A point of the print dialog in its template's units (280 by 132).
  auto clickDialog = [&](Window dialog, int x, int y) {
    const XWindowAttributes d = screen.Attributes(dialog);
    screen.Click(d.x + x * d.width / 280, d.y + y * d.height / 132);
    Settle();
  };

  // Datei, Seitenansicht (the ninth item); by the print options; OK.
  screen.Click(at.x + 22, at.y + 12);
  Settle();
  for (int i = 0; i < 8; ++i) screen.Key(XK_Down);
  screen.Key(XK_Return);
  const Window dialog = WaitForWindow(screen, "Seitenansicht");
  ASSERT_NE(0u, dialog) << "no print dialog";
  Settle();
  clickDialog(dialog, 20, 75);
  clickDialog(dialog, 190, 117);
  const Window chain = WaitForWindow(screen, "FB1,DB1 - ");
  ASSERT_NE(0u, chain) << app_main_fixture::ReadFile(editor.err);
  Settle();
  screen.Focus(chain);
  screen.Key(XK_Next);
  EXPECT_TRUE(WaitUntilGone(screen, "FB1,DB1 - Kette"));
  const Window detail = WaitForWindow(screen, "FB1,DB1 - ");
  ASSERT_NE(0u, detail) << app_main_fixture::ReadFile(editor.err);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_safety_preview_detail")));

  // "Drucken..." at the left of the preview's bar: the print dialog; into
  // a file, OK.
  const XWindowAttributes p = screen.Attributes(detail);
  screen.Click(p.x + kPreviewPrintX, p.y + kPreviewPrintY);
  EXPECT_TRUE(WaitUntilGone(screen, "FB1,DB1 - "));
  const Window print = WaitForWindow(screen, "Drucken");
  ASSERT_NE(0u, print) << "no print dialog: " << app_main_fixture::ReadFile(editor.err);
  Settle();
  clickDialog(print, 12, 31);
  EXPECT_TRUE(screen.Save(Artifact("day_safety_preview_print")));
  clickDialog(print, 190, 117);
  EXPECT_TRUE(WaitUntilGone(screen, "Drucken"));
  screen.Focus(main);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_safety_preview_printed")));
  bool printed = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    printed = printed || entry.path().extension() == ".pdf";
  EXPECT_TRUE(printed) << "nothing printed into " << dir_;
  CloseEditor(screen, main, editor);
}

// Find and replace: "Heat" found in FB1 (S3's comment), "Warm" put in
// its place by a single "Ersetzen" (Alt+E), which goes on to the next
// match (S3's name); the block saved holds the one replacement, and the
// editor lives on (pictures editor_day_safety_replace_*.png).
// An operand typed into a condition, then a click on the empty chart: the
// click lets go of the condition, whose edit taken changes the condition's
// size; the selection the click clears is that of the figures shown until
// then, and the chart is laid out anew once the click is done.
TEST_F(DaySafetyTest, AClickAwayFromAnOperandBeingTypedTakesItAndClearsTheSelection) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  const Result registered = Ovrin({"register", PELLEGACY_SERVER});
  ASSERT_EQ(0, registered.code) << registered.err;
  const Window main = OpenBlock(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  screen.Click(at.x + 373, at.y + 378);  // T1's contact E0.0
  Settle();
  Type(screen, "M127.7");  // a longer operand: the condition grows
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_safety_operand_typed")));
  screen.Click(at.x + 1000, at.y + 450);  // empty space of the chart
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_safety_operand_taken")));
  ASSERT_FALSE(Ended(editor)) << app_main_fixture::ReadFile(editor.err);
  EXPECT_EQ(std::string::npos, app_main_fixture::ReadFile(editor.err).find("runtime error"))
      << app_main_fixture::ReadFile(editor.err);
  // The block's source as the editor writes it holds the operand taken.
  EXPECT_EQ(0, Ovrin({"editor", "edit", "FB1", "--options", "Tq_GENERATE_SOURCE"}, "source").code);
  Settle();
  const Result source = Ovrin({"export", "FB1 (Quelle)"}, "export");
  EXPECT_NE(std::string::npos, source.out.find("M127.7")) << source.out << source.err;
  CloseEditor(screen, main, editor);
}

TEST_F(DaySafetyTest, ASingleReplaceAfterAMatch) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const std::string before = StoredNetworks();
  screen.KeyWith(XK_Control_L, XK_f);
  const Window dialog = WaitForWindow(screen, "Suchen und Ersetzen");
  ASSERT_NE(0u, dialog) << "Ctrl+F opened no find dialog";
  Settle();
  screen.Focus(dialog);
  Settle();
  Type(screen, "Heat");
  screen.Key(XK_Return);  // Weitersuchen
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_safety_replace_found")));
  screen.Focus(dialog);
  Settle();
  screen.Key(XK_Tab);
  Type(screen, "Warm");
  screen.KeyWith(XK_Alt_L, XK_e);  // Ersetzen
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_safety_replace_replaced")));
  screen.Focus(dialog);
  Settle();
  screen.Key(XK_Escape);
  EXPECT_TRUE(WaitUntilGone(screen, "Suchen und Ersetzen"));
  screen.Focus(main);
  screen.KeyWith(XK_Control_L, XK_s);
  Settle();
  const std::string stored = StoredNetworks();
  CloseEditor(screen, main, editor);
  const std::string log = app_main_fixture::ReadFile(dir_ + "/editor1.err");
  EXPECT_EQ(std::string::npos, log.find("not built")) << log;
  EXPECT_EQ(0, Count(before, Hex("Warm")));
  EXPECT_EQ(1, Count(stored, Hex("Warm"))) << "the replacement was not stored: " << log;
  EXPECT_EQ(1, Count(stored, Hex("Heat"))) << "the name, the next match, is not replaced";
}

}  // namespace frames_test

