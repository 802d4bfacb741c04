// The GUI monkey: seeded random user input into the running editor on a
// reference chart, and what must hold after it. Clicks, double clicks,
// context menus and drags in the chart, its scroll bars, the overview
// panes and the output bar; keys (Delete, Insert, the arrows, Return,
// Escape, typed text); the menus and accelerators, the toolbars, the zoom
// box, the view switches. Every window the editor opens on the way is
// answered (Escape, else Return, else closed). After the moves every step
// is undone and the block saved: the editor still answers, its error
// output reports no sanitizer finding, no uncaught exception and nothing
// "not built", and the block's source is the one it had, byte for byte.
//
// The short form runs a few seeds with a modest number of moves; the long
// form (scripts/monkey.sh) takes its seeds and moves from the environment:
//   TK_MONKEY_SEEDS=1-20 (or 3,7,9)  TK_MONKEY_MOVES=500  [TK_MONKEY_CHART=largest]
//   [TK_MONKEY_LEGACY=0: the condition model's own control draws the
//   conditions instead of the legacy control the demonstration project uses]
// Each run writes its moves to artifacts/monkey_<chart>_<seed>.log.
#include <X11/keysym.h>

#include <cstdlib>
#include <sstream>

#include "tests/app_main/editor_screen.h"
#include "tests/monkey/monkey.h"

namespace frames_test {

namespace {

using monkey::Area;
using monkey::Rng;

// The reference charts the block is made from; a seed picks one.
const std::vector<std::string>& Charts() {
  static const std::vector<std::string> charts{"largest", "branches",   "chains",         "conditions",
                                               "jumps",   "supervision", "interface_user", "linear"};
  return charts;
}

// The parts of the main window (at 0, 0 and 1100 by 760) that the moves go
// into: the chart view, its scroll bars, the overview pane and its tabs,
// the output bar and its tabs, the toolbars and the zoom box.
constexpr Area kChart{282, 100, 796, 454};
constexpr Area kVerticalBar{1085, 100, 10, 454};
constexpr Area kHorizontalBar{282, 560, 786, 8};
constexpr Area kOverview{34, 112, 228, 428};
constexpr int kOverviewTabY = 554, kOverviewTabs[] = {91, 195};
constexpr Area kOutput{34, 600, 1056, 100};
constexpr int kOutputTabY = 719, kOutputTabs[] = {165, 347, 460, 567, 715};
// The toolbars' row, from the print button on (new, open and save are left
// out: a save is the run's end), and the tool bar at the left.
constexpr Area kToolbarRow{90, 36, 820, 16};
constexpr Area kToolColumn{6, 82, 14, 510};
// The block window's tab, above the chart.
constexpr Area kBlockTab{200, 80, 1, 1};
// Where the standard toolbar's undo button shows.
constexpr Area kToolbarBand{0, 28, 1100, 34};

// What the error output of a program must never hold.
const char* const kForbidden[] = {"not built",         "uncaught",          "Uncaught",
                                  "terminate called",  "AddressSanitizer",  "LeakSanitizer",
                                  "runtime error:",    "UndefinedBehavior", "stack-overflow",
                                  "SUMMARY: "};

std::string FirstForbidden(const std::string& text) {
  for (const char* word : kForbidden)
    if (const size_t at = text.find(word); at != std::string::npos) {
      const size_t from = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
      return text.substr(from, 400);
    }
  return {};
}

// A menu command as the keyboard reaches it: Alt with the menu's letter,
// then the item's letter.
struct MenuCommand {
  KeySym menu;
  KeySym item;
  const char* name;
};

const std::vector<MenuCommand>& MenuCommands() {
  static const std::vector<MenuCommand> commands{
      // Datei: new, open, settings, print, preview, compiler settings,
      // printer set-up (save, save as and the end are the run's own).
      {XK_d, XK_n, "Datei/Neu"},
      {XK_d, XK_f, "Datei/Oeffnen"},
      {XK_d, XK_e, "Datei/Einstellungen"},
      {XK_d, XK_d, "Datei/Drucken"},
      {XK_d, XK_a, "Datei/Seitenansicht"},
      {XK_d, XK_c, "Datei/Compilereinstellungen"},
      {XK_d, XK_r, "Datei/Drucker einrichten"},
      // Bearbeiten.
      {XK_b, XK_r, "Bearbeiten/Rueckgaengig"},
      {XK_b, XK_w, "Bearbeiten/Wiederherstellen"},
      {XK_b, XK_a, "Bearbeiten/Ausschneiden"},
      {XK_b, XK_k, "Bearbeiten/Kopieren"},
      {XK_b, XK_e, "Bearbeiten/Einfuegen"},
      {XK_b, XK_s, "Bearbeiten/Suchen"},
      {XK_b, XK_o, "Bearbeiten/Operand ergaenzen"},
      {XK_b, XK_n, "Bearbeiten/Nummerieren"},
      // Einfügen: every item.
      {XK_e, XK_s, "Einfuegen/Schritt und Transition"},
      {XK_e, XK_p, "Einfuegen/Sprung"},
      {XK_e, XK_k, "Einfuegen/Kettenende"},
      {XK_e, XK_a, "Einfuegen/Alternativverzweigung oeffnen"},
      {XK_e, XK_c, "Einfuegen/Alternativverzweigung schliessen"},
      {XK_e, XK_i, "Einfuegen/Simultanverzweigung oeffnen"},
      {XK_e, XK_n, "Einfuegen/Simultanverzweigung schliessen"},
      {XK_e, XK_t, "Einfuegen/Ueberwachungszeit T"},
      {XK_e, XK_u, "Einfuegen/Ueberwachungszeit U"},
      {XK_e, XK_b, "Einfuegen/Permanente Bedingung"},
      {XK_e, XK_r, "Einfuegen/Permanenter Bausteinaufruf"},
      {XK_e, XK_e, "Einfuegen/Neue Kette"},
      {XK_e, XK_l, "Einfuegen/Kette loeschen"},
      {XK_e, XK_m, "Einfuegen/Schritte markieren"},
      // Ansicht: the views and panes.
      {XK_a, XK_k, "Ansicht/Kettenansicht"},
      {XK_a, XK_e, "Ansicht/Einzelkette"},
      {XK_a, XK_d, "Ansicht/Schrittdetail"},
      {XK_a, XK_p, "Ansicht/Permanente Anweisungen"},
      {XK_a, XK_b, "Ansicht/Bausteineigenschaften"},
      {XK_a, XK_c, "Ansicht/Compileroptionen"},
      {XK_a, XK_a, "Ansicht/Ausgaben"},
      {XK_a, XK_y, "Ansicht/Symbolleisten"},
      {XK_a, XK_s, "Ansicht/Ablaufkette steuern"},
      // Zielsystem: compile.
      {XK_z, XK_b, "Zielsystem/Uebersetzen"},
      // Fenster.
      {XK_f, XK_n, "Fenster/Neues Fenster"},
      {XK_f, XK_c, "Fenster/Naechstes Bausteinfenster"},
      {XK_f, XK_b, "Fenster/Naechster Bereich"},
  };
  return commands;
}

struct NamedKey {
  KeySym sym;
  const char* name;
};

const std::vector<NamedKey>& PlainKeys() {
  static const std::vector<NamedKey> keys{
      {XK_Delete, "Delete"}, {XK_Insert, "Insert"}, {XK_Up, "Up"},         {XK_Down, "Down"},
      {XK_Left, "Left"},     {XK_Right, "Right"},   {XK_Return, "Return"}, {XK_Escape, "Escape"},
      {XK_Tab, "Tab"},       {XK_Prior, "Prior"},   {XK_Next, "Next"},     {XK_Home, "Home"},
      {XK_End, "End"},       {XK_BackSpace, "BackSpace"}};
  return keys;
}

// The editor's accelerators the monkey uses: cut, copy, paste, undo, redo,
// find and the view switches.
struct Accelerator {
  KeySym modifier;
  KeySym sym;
  const char* name;
};

const std::vector<Accelerator>& Accelerators() {
  static const std::vector<Accelerator> keys{
      {XK_Control_L, XK_x, "Ctrl+X"}, {XK_Control_L, XK_c, "Ctrl+C"}, {XK_Control_L, XK_v, "Ctrl+V"},
      {XK_Control_L, XK_v, "Ctrl+V"}, {XK_Control_L, XK_z, "Ctrl+Z"}, {XK_Control_L, XK_z, "Ctrl+Z"},
      {XK_Control_L, XK_y, "Ctrl+Y"}, {XK_Control_L, XK_f, "Ctrl+F"}, {0, XK_F5, "F5"},
      {0, XK_F6, "F6"},               {0, XK_F7, "F7"},               {0, XK_F8, "F8"},
      {0, XK_F4, "F4"},               {XK_Control_L, XK_F6, "Ctrl+F6"}, {XK_Alt_L, XK_F6, "Alt+F6"}};
  return keys;
}

// A seed list as the environment gives it: "1-20", "3,7,9" or "5".
std::vector<int> ParseSeeds(const std::string& text) {
  std::vector<int> seeds;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    const size_t dash = part.find('-');
    if (dash == std::string::npos) {
      seeds.push_back(std::stoi(part));
    } else {
      for (int s = std::stoi(part.substr(0, dash)); s <= std::stoi(part.substr(dash + 1)); ++s) seeds.push_back(s);
    }
  }
  return seeds;
}

}  // namespace

class MonkeyTest : public FramesTest {
 protected:
  // One run: the chart made FB1 and opened, `moves` random moves from
  // `seed`, every step undone, the block saved and the editor closed.
  // `legacy`: the conditions are drawn by the legacy condition control
  // (registered as the demonstration project registers it), else by the
  // condition model's own.
  void Run(const std::string& chart, int seed, int moves, bool legacy) {
    SCOPED_TRACE("chart " + chart + ", seed " + std::to_string(seed) + ", " + std::to_string(moves) + " moves" +
                 (legacy ? ", legacy condition control" : ""));
    ASSERT_NO_FATAL_FAILURE(MakeBlock(chart, legacy));

    Screen screen(display_);
    ASSERT_TRUE(screen.ok());
    monkey::Hands hands(display_);
    ASSERT_TRUE(hands.ok()) << "the display server takes no input from a test";
    hands_ = &hands;
    screen_ = &screen;
    // A run that stops early leaves the screen as it was in a picture.
    struct Leave {
      MonkeyTest* test;
      ~Leave() {
        if (test->editor_.pid > 0) test->screen_->Save(std::string(TK_ARTIFACTS_DIR) + "/monkey_failed.png");
        test->hands_ = nullptr;
        test->screen_ = nullptr;
      }
    } leave{this};
    // What the editor prints goes into the case's folder.
    main_ = OpenBlockPrintingHere(screen, editor_, "editor1");
    ASSERT_NE(0u, main_);
    screen.Focus(main_);
    Sync();
    const XWindowAttributes at = screen.Attributes(main_);
    originX_ = at.x;
    originY_ = at.y;
    for (const monkey::TopLevel& t : monkey::TopLevels(hands.display())) known_.insert(t.window);
    const std::string original = Source("source_before");
    ASSERT_NE("", original) << "the editor wrote no source of the block";
    ASSERT_TRUE(Alive()) << Log();

    std::filesystem::create_directories(TK_ARTIFACTS_DIR);
    const std::string stem = std::string(TK_ARTIFACTS_DIR) + "/monkey_" + chart + "_" + std::to_string(seed);
    log_.open(stem + ".log");
    log_ << "chart " << chart << " seed " << seed << " moves " << moves << "\n";
    Rng rng(static_cast<std::uint64_t>(seed));
    seed_ = seed;
    for (move_ = 1; move_ <= moves; ++move_) {
      const std::string what = Move(rng);
      log_ << move_ << " " << what << std::flush;
      Sync();
      AnswerWindows();
      log_ << "\n" << std::flush;
      ASSERT_TRUE(Alive()) << "after move " << move_ << " (" << what << "): " << Log();
      ASSERT_EQ("", NewForbidden()) << "after move " << move_ << " (" << what << ")";
      ASSERT_TRUE(responsive_) << "the editor did not answer after move " << move_ << " (" << what << ")";
    }
    EXPECT_TRUE(screen.Save(stem + "_moved.png"));

    // Back in the chain view (a text view has an undo of its own), every
    // step undone (the edit menu's undo until the toolbar shows it
    // disabled), the block saved.
    // An edit the moves left open (in a pane, in the chart) is ended first;
    // a click on the block window's tab gives the block window the keys.
    // Twice: the first round may only close what the moves left open.
    log_ << "chain view";
    for (int round = 0; round < 2; ++round) {
      hands.Key(XK_Escape);
      Sync();
      AnswerWindows();
      hands.ClickWith(0, originX_ + kBlockTab.x, originY_ + kBlockTab.y, 1);
      Sync();
      AnswerWindows();
      // The chain view is offered from a chart view only: the step detail
      // first.
      MenuKeys(XK_a, XK_d);
      Sync();
      AnswerWindows();
      MenuKeys(XK_a, XK_k);
      Sync();
      AnswerWindows();
    }
    log_ << "\nundo all" << std::flush;
    int undone = 0;
    ASSERT_NO_FATAL_FAILURE(UndoAll(undone));
    log_ << "\nundone " << undone << " steps, save" << std::flush;
    MenuKeys(XK_d, XK_s);
    Sync();
    AnswerWindows();
    ASSERT_TRUE(Alive()) << Log();
    ASSERT_EQ("", NewForbidden()) << "after the save";
    EXPECT_TRUE(screen.Save(stem + "_undone.png"));
    const std::string after = Source("source_after");
    ASSERT_TRUE(Alive()) << Log();
    if (after != original) {
      std::ofstream(stem + "_before.txt", std::ios::binary) << original;
      std::ofstream(stem + "_after.txt", std::ios::binary) << after;
    }
    EXPECT_TRUE(after == original) << "undoing " << undone << " steps does not give back the source: "
                                   << FirstDifference(original, after) << " (both in " << stem << "_*.txt)";

    // The editor closed; a question to save is answered No.
    log_ << "\nclose" << std::flush;
    AnswerWindows();
    screen.Close(main_);
    for (int i = 0; i < 20 && !EditorEnded(); ++i) {
      Sync();
      if (EditorEnded()) break;
      if (const std::vector<monkey::TopLevel> open = Extra(); !open.empty()) {
        log_ << " | \"" << open.back().name << "\": n" << std::flush;
        screen.Focus(open.back().window);
        hands.Key(XK_n);
      }
    }
    // The program's end (its leak check) takes a while.
    for (int i = 0; i < 2400 && !EditorEnded() && Extra().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(EditorEnded()) << "the editor does not end when its main window is closed";
    const Result closed = Collect(editor_);
    editor_ = Child{};
    EXPECT_EQ(0, closed.code) << closed.err;
    EXPECT_EQ("", FirstForbidden(closed.err)) << "in the editor's error output";
    log_ << "\nclosed " << closed.code << "\n";
  }

  // A project whose FB1 is made from a reference chart.
  void MakeBlock(const std::string& chart, bool legacy) {
    ASSERT_EQ(0, Editor({"-RegServer"}).code);
    std::vector<std::string> servers{"register", SRCPARSE_SERVER, PELMODEL_SERVER, IFXEDITOR_SERVER};
    if (legacy) servers.push_back(PELLEGACY_SERVER);
    const Result registered = Ovrin(servers);
    ASSERT_EQ(0, registered.code) << registered.err;
    ASSERT_EQ(0, Ovrin({"create-project", "Plant"}).code);
    ASSERT_EQ(0, Ovrin({"create", "source", "Linear"}).code);
    std::ofstream(dir_ + "/chart.awl", std::ios::binary) << ReferenceChart(chart + ".txt");
    ASSERT_EQ(0, Ovrin({"import", "Linear", dir_ + "/chart.awl"}).code);
    const Result made = Ovrin({"editor", "make", "Linear", "--options", dir_ + "/make.txt"});
    ASSERT_EQ(0, made.code) << made.err << app_main_fixture::ReadFile(dir_ + "/make.txt");
  }

  void TearDown() override {
    EndFailedRun();
    FramesTest::TearDown();
  }
  // A failed run leaves the editor open: it goes with the run.
  void EndFailedRun() {
    if (editor_.pid > 0) {
      ::kill(editor_.pid, SIGKILL);
      Collect(editor_);
      editor_ = Child{};
    }
    hands_ = nullptr;
    screen_ = nullptr;
    known_.clear();
    log_.close();
    move_ = 0;
    seen_ = 0;
    responsive_ = true;
  }

 protected:
  // One random move; what it did, for the log.
  std::string Move(Rng& rng) {
    const int kind = rng.Under(100);
    if (kind < 16) return ChartClick(rng);
    if (kind < 22) return ChartDrag(rng);
    if (kind < 26) return ContextMenu(rng);
    if (kind < 29) return Wheel(rng);
    if (kind < 32) return ScrollBar(rng);
    if (kind < 38) return OverviewMove(rng);
    if (kind < 41) return OutputMove(rng);
    if (kind < 57) return PlainKey(rng);
    if (kind < 64) return TypedText(rng);
    if (kind < 76) return AcceleratorKey(rng);
    if (kind < 87) return Menu(rng);
    if (kind < 93) return ToolbarClick(rng);
    if (kind < 96) return ZoomBox(rng);
    return ToolClick(rng);
  }

  // A point of an area of the main window, on the screen.
  std::pair<int, int> PointIn(Rng& rng, const Area& area) {
    return {originX_ + area.x + rng.Under(area.width), originY_ + area.y + rng.Under(area.height)};
  }
  // A point of the chart view, most times on something drawn (a dark
  // pixel: a line, a text, a frame).
  std::pair<int, int> ChartPoint(Rng& rng) {
    // The candidates are drawn whatever the screen shows, so that the moves
    // after this one come from the seed alone.
    const Area area{originX_ + kChart.x, originY_ + kChart.y, kChart.width, kChart.height};
    const bool aim = rng.Chance(70);
    std::vector<std::pair<int, int>> candidates;
    for (int i = 0; i < 64; ++i) candidates.emplace_back(rng.Under(area.width), rng.Under(area.height));
    if (aim) {
      const std::vector<std::uint32_t> pixels = monkey::Pixels(hands_->display(), area);
      for (const auto& [x, y] : candidates) {
        if (pixels.empty()) break;
        const std::uint32_t p = pixels[static_cast<size_t>(y) * area.width + x];
        if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128) return {area.x + x, area.y + y};
      }
    }
    return {area.x + candidates.front().first, area.y + candidates.front().second};
  }
  static std::string At(const char* what, std::pair<int, int> p) {
    return std::string(what) + " " + std::to_string(p.first) + "," + std::to_string(p.second);
  }

  std::string ChartClick(Rng& rng) {
    const auto p = ChartPoint(rng);
    const int how = rng.Under(10);
    if (how < 6) {
      screen_->Click(p.first, p.second);
      return At("click chart", p);
    }
    if (how < 8) {
      screen_->Click(p.first, p.second, 1, 2);
      return At("double-click chart", p);
    }
    const KeySym modifier = how == 8 ? XK_Shift_L : XK_Control_L;
    hands_->ClickWith(modifier, p.first, p.second, 1);
    return At(how == 8 ? "shift-click chart" : "ctrl-click chart", p);
  }
  std::string ChartDrag(Rng& rng) {
    const auto from = ChartPoint(rng);
    const int how = rng.Under(10);
    // Mostly short (an object moved a little, a small band), now and then
    // across the view or onto the overview.
    std::pair<int, int> to;
    if (how < 6) {
      const int x = std::clamp(from.first + rng.Between(-150, 150), originX_ + kChart.x,
                               originX_ + kChart.x + kChart.width - 1);
      const int y = std::clamp(from.second + rng.Between(-150, 150), originY_ + kChart.y,
                               originY_ + kChart.y + kChart.height - 1);
      to = {x, y};
    } else if (how < 9) {
      to = PointIn(rng, kChart);
    } else {
      to = PointIn(rng, kOverview);
    }
    const KeySym modifier = rng.Chance(25) ? (rng.Chance(50) ? XK_Shift_L : XK_Control_L) : 0;
    screen_->DragAndDrop(from.first, from.second, to.first, to.second, modifier);
    return At(modifier == XK_Shift_L ? "shift-drag chart" : modifier ? "ctrl-drag chart" : "drag chart", from) +
           At(" to", to);
  }
  std::string ContextMenu(Rng& rng) {
    const auto p = rng.Chance(80) ? ChartPoint(rng) : PointIn(rng, kOverview);
    screen_->Click(p.first, p.second, 3);
    Sync();
    if (rng.Chance(25)) {
      hands_->Key(XK_Escape);
      return At("context menu, escape", p);
    }
    const int down = rng.Between(1, 14);
    for (int i = 0; i < down; ++i) hands_->Key(XK_Down);
    hands_->Key(XK_Return);
    return At("context menu", p) + ", item " + std::to_string(down);
  }
  std::string Wheel(Rng& rng) {
    const auto p = PointIn(rng, kChart);
    const unsigned button = rng.Chance(50) ? 4 : 5;
    const int how = rng.Under(10);
    const KeySym modifier = how < 7 ? 0 : how < 9 ? XK_Shift_L : XK_Control_L;
    const int turns = rng.Between(1, 4);
    for (int i = 0; i < turns; ++i) hands_->ClickWith(modifier, p.first, p.second, button);
    return At(button == 4 ? "wheel up" : "wheel down", p) + " x" + std::to_string(turns) +
           (modifier == XK_Shift_L ? " shift" : modifier ? " ctrl" : "");
  }
  std::string ScrollBar(Rng& rng) {
    const bool vertical = rng.Chance(60);
    const Area& bar = vertical ? kVerticalBar : kHorizontalBar;
    const auto p = PointIn(rng, bar);
    if (rng.Chance(60)) {
      screen_->Click(p.first, p.second);
      return At(vertical ? "click vertical bar" : "click horizontal bar", p);
    }
    const auto to = PointIn(rng, bar);
    screen_->Drag(p.first, p.second, to.first, to.second);
    return At(vertical ? "drag vertical bar" : "drag horizontal bar", p) + At(" to", to);
  }
  std::string OverviewMove(Rng& rng) {
    const int how = rng.Under(10);
    if (how < 2) {
      const int tab = rng.Under(2);
      screen_->Click(originX_ + kOverviewTabs[tab], originY_ + kOverviewTabY);
      return tab == 0 ? "overview tab" : "chain overview tab";
    }
    const auto p = PointIn(rng, kOverview);
    if (how < 6) {
      screen_->Click(p.first, p.second);
      return At("click overview", p);
    }
    if (how < 8) {
      screen_->Click(p.first, p.second, 1, 2);
      return At("double-click overview", p);
    }
    const auto to = rng.Chance(50) ? PointIn(rng, kOverview) : ChartPoint(rng);
    screen_->DragAndDrop(p.first, p.second, to.first, to.second);
    return At("drag overview", p) + At(" to", to);
  }
  std::string OutputMove(Rng& rng) {
    if (rng.Chance(30)) {
      const int tab = rng.Under(5);
      screen_->Click(originX_ + kOutputTabs[tab], originY_ + kOutputTabY);
      return "output tab " + std::to_string(tab);
    }
    const auto p = PointIn(rng, kOutput);
    const int count = rng.Chance(40) ? 2 : 1;
    screen_->Click(p.first, p.second, 1, count);
    return At(count == 2 ? "double-click output" : "click output", p);
  }
  std::string PlainKey(Rng& rng) {
    const NamedKey& key = rng.Pick(PlainKeys());
    const bool shift = rng.Chance(15);
    hands_->Key(key.sym, shift ? XK_Shift_L : 0);
    return std::string("key ") + (shift ? "Shift+" : "") + key.name;
  }
  std::string TypedText(Rng& rng) {
    static const std::string kLetters = "abcdefgxyzSTUVE0123456789 .";
    std::string text;
    const int length = rng.Between(1, 8);
    for (int i = 0; i < length; ++i) text += kLetters[static_cast<size_t>(rng.Under(static_cast<int>(kLetters.size())))];
    screen_->Type(text);
    const bool enter = rng.Chance(50);
    if (enter) hands_->Key(XK_Return);
    return "type \"" + text + "\"" + (enter ? " Return" : "");
  }
  std::string AcceleratorKey(Rng& rng) {
    const Accelerator& key = rng.Pick(Accelerators());
    hands_->Key(key.sym, key.modifier);
    return key.name;
  }
  std::string Menu(Rng& rng) {
    const MenuCommand& command = rng.Pick(MenuCommands());
    MenuKeys(command.menu, command.item);
    return std::string("menu ") + command.name;
  }
  std::string ToolbarClick(Rng& rng) {
    const auto p = PointIn(rng, kToolbarRow);
    screen_->Click(p.first, p.second);
    return At("toolbar", p);
  }
  std::string ToolClick(Rng& rng) {
    const auto p = PointIn(rng, kToolColumn);
    screen_->Click(p.first, p.second);
    return At("tool bar", p);
  }
  std::string ZoomBox(Rng& rng) {
    static const std::vector<std::string> kZooms{"6", "25", "50", "75", "100", "150", "200", "400"};
    const std::string& zoom = rng.Pick(kZooms);
    screen_->Click(originX_ + kZoomBoxX, originY_ + kZoomBoxY, 1, 2);
    Sync();
    hands_->Key(XK_a, XK_Control_L);
    screen_->Type(zoom);
    hands_->Key(XK_Return);
    return "zoom " + zoom;
  }
  void MenuKeys(KeySym menu, KeySym item) {
    hands_->Key(menu, XK_Alt_L);
    Sync();
    hands_->Key(item);
  }

  // Waits until the editor has handled the input so far (two minutes at
  // most: a slow step on the largest chart is no hang).
  void Sync() {
    XSync(hands_->display(), False);
    if (!display_sync::Sync(hands_->display(), 120000)) responsive_ = false;
  }
  // The windows beside those that showed when the block opened.
  std::vector<monkey::TopLevel> Extra() {
    std::vector<monkey::TopLevel> open;
    for (const monkey::TopLevel& t : monkey::TopLevels(hands_->display()))
      // Not a tip, nor the toolkit's helper windows out of sight (a drag's),
      // nor a drag's icon, which slides back by itself after a drop refused.
      if (!known_.contains(t.window) && t.type != "TOOLTIP" && t.type != "DND" && t.x + t.width > 0 &&
          t.y + t.height > 0)
        open.push_back(t);
    return open;
  }
  // Answers every window the editor opened: Escape (now and then Return
  // first), then the other key, then the window manager's close. A window
  // that outlives all of them is a fault (a modal loop that does not end).
  void AnswerWindows() {
    // The keys come from the seed and the move, however many windows the
    // moves before opened.
    Rng rng(static_cast<std::uint64_t>(seed_) * 1000003u + static_cast<std::uint64_t>(move_));
    Window last = 0;
    int tries = 0;
    for (int round = 0; round < 40; ++round) {
      const std::vector<monkey::TopLevel> open = Extra();
      if (open.empty()) break;
      const monkey::TopLevel& top = open.back();
      tries = top.window == last ? tries + 1 : 0;
      last = top.window;
      log_ << " | answer \"" << top.name << "\"" << (top.popup ? " popup" : "") << (top.transient ? " transient" : "");
      if (!top.popup) screen_->Focus(top.window);
      const bool returnFirst = !top.popup && rng.Chance(30);
      if (tries < 4) {
        hands_->Key((tries % 2 == 0) != returnFirst ? XK_Escape : XK_Return);
      } else if (tries < 6 && !top.popup) {
        screen_->Close(top.window);
      } else {
        screen_->Save(std::string(TK_ARTIFACTS_DIR) + "/monkey_stuck.png");
        ADD_FAILURE() << "a window does not go away: \"" << top.name << "\" (" << top.type << ", " << top.width
                      << "x" << top.height << "+" << top.x << "+" << top.y << ") after move " << move_;
        break;
      }
      Sync();
      if (!Alive()) return;
    }
    if (last != 0) {
      screen_->Focus(main_);
      Sync();
    }
  }
  // Undoes every step by the edit menu until the toolbar's undo button is
  // no longer enabled.
  void UndoAll(int& undone) {
    cairo_surface_t* enabled = ToolbarImage("toolbar187.png", 4);
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(enabled));
    // The standard toolbar shows (its new button, always enabled).
    cairo_surface_t* newButton = ToolbarImage("toolbar187.png", 0);
    const Area band{originX_ + kToolbarBand.x, originY_ + kToolbarBand.y, kToolbarBand.width, kToolbarBand.height};
    hands_->Key(XK_Escape);
    Sync();
    AnswerWindows();
    const bool toolbar = monkey::Shows(hands_->display(), band, newButton);
    cairo_surface_destroy(newButton);
    EXPECT_TRUE(toolbar) << "the standard toolbar does not show: the undo button cannot be watched";
    const int limit = 4 * (move_ + 50);
    while (toolbar && undone < limit && monkey::Shows(hands_->display(), band, enabled)) {
      MenuKeys(XK_b, XK_r);
      Sync();
      AnswerWindows();
      ++undone;
      if (!Alive() || !responsive_) break;
    }
    cairo_surface_destroy(enabled);
    ASSERT_TRUE(Alive()) << "while undoing: " << Log();
    ASSERT_TRUE(responsive_) << "the editor did not answer while undoing";
    ASSERT_EQ("", NewForbidden()) << "while undoing";
    EXPECT_LT(undone, limit) << "the undo button stays enabled";
  }
  // The block's source as the editor writes it on the host's request (the
  // block stays open).
  std::string Source(const std::string& stem) {
    const Result r = Ovrin({"editor", "edit", "FB1", "--options", "Tq_GENERATE_SOURCE"}, stem);
    EXPECT_EQ(0, r.code) << r.err;
    Sync();
    const Result text = Ovrin({"export", "FB1 (Quelle)"}, stem + "_export");
    EXPECT_EQ(0, text.code) << text.err;
    return text.out;
  }
  static std::string FirstDifference(const std::string& a, const std::string& b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const size_t line = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    return "at byte " + std::to_string(at) + ": \"" + a.substr(line, at - line + 60) + "\" became \"" +
           b.substr(line, at - line + 60) + "\"";
  }
  bool Alive() { return !EditorEnded(); }
  bool EditorEnded() {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(editor_.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid != 0;
  }
  // What the editor wrote to its error output since the last look that it
  // must not write.
  std::string NewForbidden() {
    const std::string all = app_main_fixture::ReadFile(editor_.err);
    const std::string fresh = all.size() > seen_ ? all.substr(seen_) : std::string();
    seen_ = all.size();
    return FirstForbidden(fresh);
  }
  std::string Log() { return "the editor's error output:\n" + app_main_fixture::ReadFile(editor_.err); }

  Child editor_;
  Window main_ = 0;
  int originX_ = 0, originY_ = 0;
  std::set<Window> known_;
  monkey::Hands* hands_ = nullptr;
  Screen* screen_ = nullptr;
  std::ofstream log_;
  int seed_ = 0;
  int move_ = 0;
  size_t seen_ = 0;
  bool responsive_ = true;
};

// The short form: a few seeds on small charts and on the largest, the
// conditions drawn by the condition model's own control (the legacy
// control's element interface is an open finding, docs/monkey.md).
struct ShortRun {
  const char* chart;
  int seed;
  int moves;
};

class MonkeyShortForm : public MonkeyTest, public ::testing::WithParamInterface<ShortRun> {};

TEST_P(MonkeyShortForm, EveryStepUndoneGivesBackTheSource) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Run(GetParam().chart, GetParam().seed, GetParam().moves, false);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyShortForm,
                         ::testing::Values(ShortRun{"branches", 1, 60}, ShortRun{"linear", 7, 60},
                                           ShortRun{"largest", 3, 60}),
                         [](const ::testing::TestParamInfo<ShortRun>& info) {
                           return std::string(info.param.chart) + "_" + std::to_string(info.param.seed);
                         });

// The long form, by scripts/monkey.sh: the seeds and moves the environment
// names, each seed on the chart it picks (or the one named).
TEST_F(MonkeyTest, LongForm) {
  const char* seeds = std::getenv("TK_MONKEY_SEEDS");
  if (seeds == nullptr || display_.empty()) GTEST_SKIP() << "TK_MONKEY_SEEDS and a display name the runs";
  const char* movesText = std::getenv("TK_MONKEY_MOVES");
  const int moves = movesText ? std::atoi(movesText) : 500;
  const char* named = std::getenv("TK_MONKEY_CHART");
  const char* legacyText = std::getenv("TK_MONKEY_LEGACY");
  const bool legacy = legacyText == nullptr || std::string(legacyText) != "0";
  const std::vector<int> list = ParseSeeds(seeds);
  auto failures = [] {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int n = 0;
    for (int i = 0; i < result->total_part_count(); ++i) n += result->GetTestPartResult(i).failed() ? 1 : 0;
    return n;
  };
  for (const int seed : list) {
    const std::string chart =
        named && *named ? named : Charts()[static_cast<size_t>(seed) % Charts().size()];
    // Each run in a fresh folder and editor.
    if (seed != list.front()) {
      EndFailedRun();
      FramesTest::TearDown();
      SetUp();
    }
    const int before = failures();
    Run(chart, seed, moves, legacy);
    std::printf("monkey: chart %s seed %d moves %d%s: %s\n", chart.c_str(), seed, moves,
                legacy ? " (legacy condition control)" : "", failures() > before ? "FAILED" : "passed");
    std::fflush(stdout);
  }
}

}  // namespace frames_test
