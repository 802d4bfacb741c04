// The conditions in the running editor on the demonstration project: their
// operands are drawn at the height of the settings' condition font; the
// notation switches as a user switches it: Einfügen > Bedingung > FUP shows
// the conditions as function block diagrams and the FBD condition toolbar;
// the condition's context menu starts with the same submenu, whose KOP
// brings the ladder diagrams back (pictures editor_day_conditions_*.png).
#include <X11/keysym.h>

#include <set>

#include "tests/app_main/condition_screen.h"
#include "tests/app_main/editor_screen.h"

namespace frames_test {

namespace {

// In the main window at 100 %: T1's condition (its contact E0.0), T2's
// condition, and the condition toolbar at the window's left edge.
constexpr int kT1X = 398, kT1Y = 388;
constexpr int kT2X = 320, kT2Y = 500, kT2Width = 190, kT2Height = 60;
constexpr int kBarX = 0, kBarY = 470, kBarWidth = 28, kBarHeight = 110;
// The settings sheet (main window at 0, 0): the editor page's KOP and FUP,
// and OK.
constexpr int kKopX = 309, kFupX = 417, kNotationY = 354;
constexpr int kSheetOkX = 318, kSheetOkY = 601;
// Empty space of the chart view.
constexpr int kEmptyX = 1000, kEmptyY = 450;
// The printer page's FUP and KOP (its fifth page).
constexpr int kPrintFupX = 485, kPrintKopX = 565, kPrintNotationY = 556;
// Above T2's contact: its operand E0.1.
constexpr int kOperandX = 340, kOperandY = 495, kOperandWidth = 120, kOperandHeight = 35;
// The height of the operand's capitals and digits at 100 % with the
// condition font of the default settings (as the step and action texts),
// less a pixel or two of the font's drawing.
constexpr int kLeastOperandInk = 11;

// How many rows of a part of picture `shot` hold a dark pixel.
int InkRows(const std::string& shot, int x0, int y0, int width, int height) {
  std::set<int> rows;
  condition_screen::ScanPixels(shot, x0, y0, width, height, [&](int, int y, std::uint32_t rgb) {
    if (((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 384) rows.insert(y);
  });
  return static_cast<int>(rows.size());
}

}  // namespace

class DayConditionsTest : public FramesTest {
 protected:
  // The demonstration project made in the case's folder and its FB1
  // opened in a new editor, whose main window has the focus.
  void Start() {
    const std::string build = std::filesystem::path(Beside("tkeditor")).parent_path().parent_path().string();
    const Result demo = Collect(Spawn("/bin/bash", {TK_DEMO_SCRIPT, build, dir_ + "/demo"}, dir_ + "/demo"));
    ASSERT_EQ(0, demo.code) << demo.err << demo.out;
    project_ = dir_ + "/demo/demo.tkp";
    screen_ = std::make_unique<Screen>(display_);
    ASSERT_TRUE(screen_->ok());
    // Prints into files go to the case's folder.
    main_ = OpenBlockPrintingHere(*screen_, editor_, "cond");
    ASSERT_NE(0u, main_);
    screen_->Focus(main_);
    Settle();
  }
  // Datei > Einstellungen: on the sheet's page `page` (0 the first) the
  // point (x, y) of the main window clicked, a picture, then OK; false when
  // the sheet did not show or did not close.
  bool ChooseInSheet(Screen& screen, Window main, int page, int x, int y, const std::string& picture) {
    const XWindowAttributes at = screen.Attributes(main);
    screen.Focus(main);
    Settle();
    screen.KeyWith(XK_Alt_L, XK_d);
    Settle();
    screen.Key(XK_e);
    if (WaitForWindow(screen, "Einstellungen") == 0) return false;
    Settle();
    for (int i = 0; i < page; ++i) screen.KeyWith(XK_Control_L, XK_Page_Down);
    Settle();
    screen.Click(at.x + x, at.y + y);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture)));
    screen.Click(at.x + kSheetOkX, at.y + kSheetOkY);
    Settle();
    return screen.FindTopLevel("Einstellungen") == 0;
  }

  std::unique_ptr<Screen> screen_;
  Child editor_;
  Window main_ = 0;
  // The pointer away from the chart, so that no tip covers it, and a
  // picture.
  static void Shoot(Screen& screen, const XWindowAttributes& at, const std::string& picture) {
    screen.Move(at.x + 950, at.y + 200);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture)));
  }
};

TEST_F(DayConditionsTest, TheNotationSwitchesThroughTheInsertMenuAndTheConditionsContextMenu) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(Start());
  Screen& screen = *screen_;
  const Window main = main_;
  const XWindowAttributes at = screen.Attributes(main);
  Shoot(screen, at, "day_conditions_lad_first");

  // Einfügen > Bedingung > FUP.
  screen.KeyWith(XK_Alt_L, XK_e);
  Settle();
  const bool typed = screen.Key(XK_g);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_conditions_insert_menu")));
  screen.Key(XK_u);
  Settle();
  Shoot(screen, at, "day_conditions_fbd");

  // The condition's context menu: Bedingung > KOP.
  screen.Click(at.x + kT1X, at.y + kT1Y, 3);
  Settle();
  screen.Key(XK_g);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day_conditions_context_menu")));
  screen.Key(XK_k);
  Settle();
  Shoot(screen, at, "day_conditions_lad_again");
  CloseEditor(screen, main, editor_);
  if (!typed) GTEST_SKIP() << "the display server takes no input from a test";

  const std::string lad = Artifact("day_conditions_lad_first"), fbd = Artifact("day_conditions_fbd"),
                    back = Artifact("day_conditions_lad_again");
  auto t2 = [&](const std::string& a, const std::string& b) {
    return Differing(a, b, at.x + kT2X, at.y + kT2Y, kT2Width, kT2Height);
  };
  auto bar = [&](const std::string& a, const std::string& b) {
    return Differing(a, b, at.x + kBarX, at.y + kBarY, kBarWidth, kBarHeight);
  };
  EXPECT_GE(InkRows(lad, at.x + kOperandX, at.y + kOperandY, kOperandWidth, kOperandHeight), kLeastOperandInk)
      << "T2's operand is drawn smaller than the condition font of the settings";
  EXPECT_GT(t2(lad, fbd), 100) << "the insert menu's FUP did not show T2's condition as FBD";
  EXPECT_GT(bar(lad, fbd), 50) << "the condition toolbar did not switch to FBD";
  EXPECT_EQ(0, t2(lad, back)) << "the context menu's KOP did not bring T2's LAD condition back";
  // (The selected condition enables the bar's buttons: it is compared
  // with the FBD bar.)
  EXPECT_GT(bar(fbd, back), 50) << "the condition toolbar did not switch back to LAD";
}

// The settings sheet's choice of the notation (Datei > Einstellungen, the
// editor page's KOP and FUP) is the notation of the blocks opened from then
// on: a new block made after KOP shows the LAD condition toolbar, one made
// after FUP the FBD one; the choice is stored (pictures
// editor_day_conditions_sheet_*.png).
TEST_F(DayConditionsTest, TheSheetsNotationIsTheOneOfBlocksOpenedAfterIt) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(Start());
  Screen& screen = *screen_;
  const Window main = main_;
  const XWindowAttributes at = screen.Attributes(main);
  Shoot(screen, at, "day_conditions_sheet_fb1");
  // The sheet's notation chosen (at its editor page's KOP or FUP) and taken
  // with OK; then a new block named in the host's browser.
  auto choose = [&](int x, const std::string& picture) {
    return ChooseInSheet(screen, main, 0, x, kNotationY, picture);
  };
  auto newBlock = [&](const std::string& name, const std::string& picture) {
    screen.Focus(main);
    Settle();
    screen.KeyWith(XK_Alt_L, XK_d);
    Settle();
    screen.Key(XK_n);
    const Window browser = WaitForWindow(screen, "Neu");
    EXPECT_NE(0u, browser) << "no browser for " << name;
    if (browser == 0) return;
    Settle();
    const XWindowAttributes d = screen.Attributes(browser);
    screen.KeyWith(XK_Control_L, XK_a);
    Type(screen, name);
    Settle();
    screen.Click(d.x + 400, d.y + 23);  // OK
    Settle();
    Settle();
    Shoot(screen, at, picture);
  };
  const bool ladChosen = choose(kKopX, "day_conditions_sheet_kop");
  newBlock("FB20", "day_conditions_sheet_new_lad");
  const bool fbdChosen = choose(kFupX, "day_conditions_sheet_fup");
  newBlock("FB21", "day_conditions_sheet_new_fbd");
  CloseAnsweringBoxes(screen, main, editor_, {kBoxTitle}, XK_n);
  // What the editor stored when it ended.
  tk::registry::ResetDefaultStore();
  CTqApp profile;
  profile.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
  const int stored = profile.GetProfileInt("Settings\\Misc", "KopFup", -1);
  tk::registry::ResetDefaultStore();

  EXPECT_TRUE(ladChosen) << "the sheet did not close with OK";
  EXPECT_TRUE(fbdChosen) << "the sheet did not close with OK";
  const std::string fb1 = Artifact("day_conditions_sheet_fb1"),
                    lad = Artifact("day_conditions_sheet_new_lad"),
                    fbd = Artifact("day_conditions_sheet_new_fbd");
  auto bar = [&](const std::string& a, const std::string& b) {
    return Differing(a, b, at.x + kBarX, at.y + kBarY, kBarWidth, kBarHeight);
  };
  // FB1 is a LAD block: its bar is the LAD bar.
  EXPECT_EQ(0, bar(fb1, lad)) << "the block made after KOP does not show the LAD condition toolbar";
  EXPECT_GT(bar(fb1, fbd), 50) << "the block made after FUP does not show the FBD condition toolbar";
  EXPECT_EQ(1, stored) << "FUP is not the stored notation";
}

// Printing by the print options draws the conditions in the notation of
// the printer page (Datei > Einstellungen, Drucken: FUP or KOP): printed
// into a file once with KOP, as the screen shows FB1, and once with FUP, the
// pages differ, and the screen keeps its LAD (pages
// editor_day_conditions_print_*.png).
TEST_F(DayConditionsTest, PrintingByThePrintOptionsUsesTheirNotation) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(Start());
  Screen& screen = *screen_;
  const Window main = main_;
  const XWindowAttributes at = screen.Attributes(main);
  Shoot(screen, at, "day_conditions_print_before");
  // The printer page's notation taken with OK, then Datei > Drucken by the
  // print options into a file (the dialog keeps that choice once made:
  // `first` makes it), kept as `stem`.pdf; its path ("" when nothing was
  // printed).
  auto print = [&](int x, const std::string& stem, bool first) -> std::string {
    if (!ChooseInSheet(screen, main, 4, x, kPrintNotationY, "day_conditions_print_" + stem + "_sheet"))
      return {};
    // The chart view has the focus again: a click on its empty space.
    screen.Click(at.x + kEmptyX, at.y + kEmptyY);
    Settle();
    screen.KeyWith(XK_Alt_L, XK_d);
    Settle();
    screen.Key(XK_d);
    // (The dialog of an earlier print may stay, hidden, under the same name.)
    const Window dialog = WaitForBox(screen, "Drucken");
    if (dialog == 0) return {};
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("day_conditions_print_" + stem + "_dialog")));
    const XWindowAttributes d = screen.Attributes(dialog);
    // In the dialog's template units (280 by 132): into a file, by the
    // print options, OK.
    std::vector<std::pair<int, int>> clicks = {{20, 75}, {190, 117}};
    if (first) clicks.insert(clicks.begin(), {12, 31});
    for (const auto& [x, y] : clicks) {
      screen.Click(d.x + x * d.width / 280, d.y + y * d.height / 132);
      Settle();
    }
    WaitUntilGone(screen, "Drucken");
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("day_conditions_print_" + stem + "_printed")));
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      if (entry.path().extension() == ".pdf") {
        const std::string kept = dir_ + "/" + stem + ".pdf.kept";
        std::filesystem::rename(entry.path(), kept);
        return kept;
      }
    return {};
  };
  const std::string lad = print(kPrintKopX, "kop", true);
  Shoot(screen, at, "day_conditions_print_after");
  const std::string fbd = print(kPrintFupX, "fup", false);
  CloseEditor(screen, main, editor_);
  ASSERT_FALSE(lad.empty()) << "nothing printed with KOP";
  ASSERT_FALSE(fbd.empty()) << "nothing printed with FUP: " << app_main_fixture::ReadFile(editor_.err);

  // The pages as pictures, to be compared and looked at.
  auto pages = [&](const std::string& pdf, const std::string& stem) {
    const std::string prefix = std::string(frames_test::ArtifactsDir()) + "/editor_day_conditions_print_" + stem;
    const Result r =
        Collect(Spawn("/usr/bin/pdftoppm", {"-r", "40", "-png", pdf, prefix}, dir_ + "/" + stem));
    EXPECT_EQ(0, r.code) << r.err;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(frames_test::ArtifactsDir()))
      if (entry.path().string().rfind(prefix + "-", 0) == 0) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
  };
  const std::vector<std::string> ladPages = pages(lad, "kop"), fbdPages = pages(fbd, "fup");
  ASSERT_FALSE(ladPages.empty());
  ASSERT_EQ(ladPages.size(), fbdPages.size());
  int differing = 0;
  for (std::size_t i = 0; i < ladPages.size(); ++i)
    differing += Differing(ladPages[i], fbdPages[i], 0, 0, 10000, 10000) > 0 ? 1 : 0;
  EXPECT_GT(differing, 0) << "the conditions print alike in KOP and FUP";
  const std::string before = Artifact("day_conditions_print_before"),
                    after = Artifact("day_conditions_print_after");
  EXPECT_EQ(0, Differing(before, after, at.x + kT2X, at.y + kT2Y, kT2Width, kT2Height))
      << "the screen does not show its LAD conditions again after printing";
}

}  // namespace frames_test
