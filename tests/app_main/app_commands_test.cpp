// The application's and the document's commands: when they are enabled,
// the host's error-box title, the host tool's arguments and its start
// without a shell; and a user's day in the running editor through its
// menus (pictures editor_app_*.png).
#include "app/tkeditor/app_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/doc/doc_commands.h"
#include "app/tkeditor/editor_app.h"
// The display's headers come last: their macros (None, Status) would spoil
// the editor's headers.
#include "tests/app_main/editor_screen.h"

namespace app_commands_test {

using app_main_fixture::Child;
using app_main_fixture::Result;
using frames_test::Artifact;
using frames_test::FramesTest;
using frames_test::Screen;

TEST(AppCommandsTest, NewAndSettingsFollowTheWriteProtectionAndTheHostToolTheActiveBlock) {
  struct Case {
    UINT id;
    bool writeProtected;
    bool openedByHost;
    bool enabled;
  };
  const Case cases[] = {
      {kCmdFileNew, false, false, true},  {kCmdFileNew, true, false, false},
      {kCmdSettings, false, false, true}, {kCmdSettings, true, true, false},
      {kCmdFileOpen, true, false, true},  {kCmdCompileSettings, true, false, true},
      {kCmdHostTool, false, true, true},  {kCmdHostTool, false, false, false},
      {kCmdHostTool, true, true, false},
  };
  for (const Case& c : cases) {
    CAppCommandFacts facts;
    facts.writeProtected = c.writeProtected;
    facts.activeOpenedByHost = c.openedByHost;
    EXPECT_EQ(std::optional<bool>(c.enabled), AppCommandEnabled(c.id, facts))
        << c.id << " write-protected " << c.writeProtected << " opened by the host " << c.openedByHost;
  }
  EXPECT_EQ(std::nullopt, AppCommandEnabled(57603, {})) << "save is the document's";
}

TEST(AppCommandsTest, TheErrorTitleIsTheMenuTextWithoutMnemonicEllipsisAndShortcut) {
  tk::resources::MenuItem saveAs{
      tk::resources::MenuItem::Kind::command, 57604, "Sa&ve as...\tCtrl+Shift+S", false, false, {}};
  tk::resources::MenuItem save{
      tk::resources::MenuItem::Kind::command, 57603, "&Save\tCtrl+S", false, false, {}};
  tk::resources::MenuItem file{
      tk::resources::MenuItem::Kind::popup, 0, "&File", false, false, {save, saveAs}};
  tk::resources::MenuItem untitled{
      tk::resources::MenuItem::Kind::popup,
      0,
      "",
      false,
      false,
      {tk::resources::MenuItem{tk::resources::MenuItem::Kind::command, 32822, "Settings", false, false, {}}}};
  const tk::resources::MenuResource menu{129, {file, untitled}};
  EXPECT_EQ("File Save as", FindCommandTitle(menu, 57604, true));
  EXPECT_EQ("Save as", FindCommandTitle(menu, 57604, false));
  EXPECT_EQ("Settings", FindCommandTitle(menu, 32822, true)) << "an empty popup text adds no blank";
  EXPECT_EQ(std::nullopt, FindCommandTitle(menu, 57600, true));
  EXPECT_EQ("Open", MenuTitleText("&Open...\tCtrl+O"));
}

TEST(AppCommandsTest, TheHostToolNamesEnvironmentUnitAndObjectInThatOrder) {
  // Object (1138945, 7), unit (1138689, 3), environment (1122305, 1).
  EXPECT_EQ((std::vector<std::string>{"/h", "T112001;1;T116001;3;T116101;7"}),
            HostToolArguments({1138945, 7, 1138689, 3, 1122305, 1}));
}

TEST(AppCommandsTest, AProgramIsStartedWithItsArgumentsAsTheyStandWithoutAShell) {
  // A folder of this process's own: runs side by side share the parent.
  const std::string dir = ::testing::TempDir() + "/host_tool_start_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // A shell would split the name at the blank and run what follows ';'.
  const std::string name = dir + "/T112001;1; touch injected";
  ASSERT_TRUE(StartProgram("/usr/bin/touch", {name}));
  for (int i = 0; i < 200 && !std::filesystem::exists(name); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(std::filesystem::exists(name));
  EXPECT_FALSE(std::filesystem::exists("injected"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/T112001"));
  EXPECT_FALSE(StartProgram(dir + "/missing", {}));
  std::filesystem::remove_all(dir);
}

// ---- the document's commands ------------------------------------------------------------

struct DocState {
  const char* name;
  CDocCommandFacts facts;
};

CDocCommandFacts Offline() {
  CDocCommandFacts f;
  f.usable = f.idle = f.editable = f.focusWindow = true;
  f.offlineContainer = f.projectEntry = f.onlineMatchesOffline = f.unchanged = true;
  return f;
}

std::vector<DocState> States() {
  std::vector<DocState> states;
  states.push_back({"offline block", Offline()});
  CDocCommandFacts f = Offline();
  f.unchanged = false;
  f.canUndo = true;
  states.push_back({"changed block", f});
  f = Offline();
  f.statusOn = f.onlineContainer = f.cpuConnected = true;
  states.push_back({"status display", f});
  f = Offline();
  f.readOnly = true;
  states.push_back({"read-only block", f});
  f = Offline();
  f.source = true;
  states.push_back({"source", f});
  f = Offline();
  f.writeProtected = true;
  f.onlineContainer = true;
  states.push_back({"write-protected application", f});
  f = Offline();
  f.usable = f.idle = f.editable = false;
  states.push_back({"unusable block", f});
  f = Offline();
  f.onlineContainer = f.syncAllowed = f.syncManager = f.fbd = f.following = f.messageBarVisible = true;
  states.push_back({"synchronised, FBD, following", f});
  f = Offline();
  f.onlineContainer = f.syncAllowed = f.downloading = true;
  states.push_back({"download waiting for its controller", f});
  return states;
}

TEST(DocCommandsTest, EveryCommandsEnablingFollowsTheDocumentsState) {
  // One row per command, one column per state of States(): '1' enabled,
  // '0' disabled; a second string gives the check marks ('-' none).
  struct Row {
    UINT id;
    const char* enabled;
    const char* checked;
  };
  const Row rows[] = {
      // offline, changed, status, read-only, source, write-protected, unusable, sync, download
      {kCmdCompileSource, "000010000", "---------"},
      {kCmdDownload, "000000010", "---------"},
      {kCmdToggleStatus, "111101010", "001000000"},
      {kCmdChooseInstanceDB, "110100011", "---------"},
      {kCmdPageSetup, "111111111", "---------"},
      {kCmdCreateInstanceDB, "110110011", "---------"},
      {kCmdObjectProperties, "110111111", "---------"},
      {kCmdSaveAsSource, "111100111", "---------"},
      {kCmdFileSaveAs, "111011011", "---------"},
      {kCmdCheckBlock, "110111011", "---------"},
      {kCmdCompareOnline, "111100111", "---------"},
      {kCmdNoAction, "000000000", "---------"},
      {kCmdPrint, "110111011", "---------"},
      {kCmdPrintPreview, "110111011", "---------"},
      {CTqDoc::kCmdSequencerControl, "111100110", "000000000"},
      {kCmdSync, "000000010", "000000010"},
      {kCmdSyncReload, "000000010", "---------"},
      {kCmdSyncCancel, "000000010", "---------"},
      {kCmdMessageBar, "111111111", "000000010"},
      {kCmdBlockNumber, "000010000", "---------"},
      {kCmdFileSave, "110011011", "---------"},
      {kCmdConditionFbd, "111111111", "000000010"},
      {kCmdConditionLad, "111111111", "111111101"},
      {kCmdCpuModeAction, "000000000", "000000000"},
      {kCmdFollowStep, "111111111", "000000010"},
      {kCmdUndo, "010000000", "---------"},
      {kCmdRedo, "000000000", "---------"},
      {kCmdStoreLayout, "111111111", "---------"},
      {kCmdRestoreLayout, "111111111", "---------"},
      {kCmdOnlineLog, "111111111", "---------"},
      {kCmdFileClose, "111111011", "---------"},
  };
  const std::vector<DocState> states = States();
  for (const Row& row : rows)
    for (std::size_t i = 0; i < states.size(); ++i) {
      const std::optional<CDocCommandState> state = DocCommandState(row.id, states[i].facts);
      ASSERT_TRUE(state.has_value()) << row.id;
      EXPECT_EQ(row.enabled[i] == '1', state->enabled) << row.id << " in the state " << states[i].name;
      const int check = row.checked[i] == '-' ? -1 : row.checked[i] - '0';
      EXPECT_EQ(check, state->check) << row.id << " in the state " << states[i].name;
    }
  EXPECT_FALSE(DocCommandState(kCmdFileNew, Offline()).has_value()) << "new is the application's";
  // The force state's refresh needs a reachable controller that forces.
  CDocCommandFacts forcing = Offline();
  forcing.cpuModeReady = true;
  EXPECT_TRUE(DocCommandState(kCmdCpuModeAction, forcing)->enabled);
}

TEST(DocCommandsTest, TheForceStateCommandNeedsAControllerWithAForceListAndShowsForcing) {
  CDocCommandFacts f = Offline();
  f.statusOn = f.onlineContainer = f.cpuConnected = true;
  for (const auto& [ready, forcing, enabled, check] :
       {std::tuple{false, false, false, 0}, {true, false, true, 0}, {true, true, true, 1}}) {
    f.cpuModeReady = ready;
    f.forcing = forcing;
    const CDocCommandState state = *DocCommandState(kCmdCpuModeAction, f);
    EXPECT_EQ(enabled, state.enabled);
    EXPECT_EQ(check, state.check);
  }
}

// ---- a user's day in the running editor ---------------------------------------------------

// The linear chart's FB1 opened for the user by the host; from there the
// menus only: a step pair inserted through the insert menu, the block
// saved and closed through the file menu, reopened from the file menu's
// recently opened objects (the pair is there), closed again; the block
// deleted in the project meanwhile, its entry chosen once more: a message,
// and the entry has gone from the menu (pictures editor_app_*.png).
TEST_F(FramesTest, AUsersDayThroughTheFileMenu) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // The chain below S1 in the single-chain view, the pointer away from it.
  auto chain = [&] {
    screen.Move(at.x + 900, at.y + 650);
    Settle();
    return screen.DarkPixels(at.x + 330, at.y + 330, 200, 230);
  };
  // A menu of the bar and one of its items (the vertical middle of its row).
  auto menu = [&](int menuX, int itemY, const char* picture) {
    screen.Click(at.x + menuX, at.y + 12);
    Settle();
    if (picture != nullptr) {
      EXPECT_TRUE(screen.Save(Artifact(picture)));
    }
    screen.Click(at.x + menuX + 40, at.y + itemY);
    Settle();
  };
  constexpr int kFileMenu = 22, kInsertMenu = 173;
  constexpr int kInsertStepPair = 42, kSave = 88, kCloseAll = 160, kRecentFirst = 338;
  // The file menu's row below its first recent entry and the one after it
  // (dark with two entries: the second entry and "Beenden"); the first
  // entry's own row.
  auto rowsBelowFirstEntry = [&] { return screen.DarkPixels(at.x + 30, at.y + kRecentFirst + 43, 300, 14); };
  auto firstEntryRow = [&] { return screen.DarkPixels(at.x + 30, at.y + kRecentFirst - 7, 300, 14); };

  const bool clicked = screen.Click(at.x + 423, at.y + 295);  // S1
  Settle();
  screen.Key(XK_Down);  // T1
  Settle();
  const int original = chain();
  menu(kInsertMenu, kInsertStepPair, nullptr);
  const int edited = chain();
  EXPECT_TRUE(screen.Save(Artifact("app_edited")));
  menu(kFileMenu, kSave, "app_file_menu");
  EXPECT_TRUE(screen.Save(Artifact("app_saved")));
  menu(kFileMenu, kCloseAll, nullptr);
  const int closed = chain();
  EXPECT_TRUE(screen.Save(Artifact("app_closed")));

  // Reopened from the list: the inserted pair was saved.
  screen.Click(at.x + kFileMenu, at.y + 12);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("app_recent_menu")));
  const int entry = firstEntryRow();
  const int secondEntry = rowsBelowFirstEntry();
  screen.Click(at.x + kFileMenu + 40, at.y + kRecentFirst);
  Settle();
  const int reopened = chain();
  EXPECT_TRUE(screen.Save(Artifact("app_reopened")));
  menu(kFileMenu, kCloseAll, nullptr);

  // Deleted meanwhile: the entry brings a message and goes.
  const Result deleted = Ovrin({"delete", "FB1"}, "delete");
  EXPECT_EQ(0, deleted.code) << deleted.err;
  menu(kFileMenu, kRecentFirst, nullptr);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("app_missing_message")));
  const int blockWindowAfterMissing = chain();
  screen.Click(at.x + kFileMenu, at.y + 12);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("app_recent_updated")));
  const int oneEntry = rowsBelowFirstEntry();
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_NE(original, edited) << "the insert menu inserted nothing";
  EXPECT_LT(closed, original / 4) << "the block window did not close";
  // The reopened block shows the saved pair (the selection's colour aside).
  EXPECT_NEAR(edited, reopened, 250) << "the reopened block is not the saved one (original " << original
                                     << ")";
  EXPECT_GT(std::abs(reopened - original), std::abs(reopened - edited)) << "the pair was not saved";
  EXPECT_LT(blockWindowAfterMissing, original / 4) << "a deleted block opened";
  EXPECT_GT(entry, 0) << "the closed block is not in the file menu";
  // The host's make of the chart's source before is not the user's opening.
  EXPECT_EQ(0, secondEntry) << "a second entry";
  EXPECT_EQ(0, oneEntry) << "the deleted block stays in the file menu";
  // The host shows its error boxes on the editor's error output; the box's
  // title is the command's menu text.
  const std::string log = app_main_fixture::ReadFile(editor.err);
  const std::string message = "Datei Öffnen: Das Objekt ist nicht vorhanden.";
  EXPECT_NE(std::string::npos, log.find(message)) << log;
  EXPECT_EQ(log.find(message), log.rfind(message)) << "shown more than once: " << log;
  EXPECT_EQ(std::string::npos, log.find("not built")) << log;
}

}  // namespace app_commands_test
