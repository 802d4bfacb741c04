// The application's and the document's commands: when they are enabled,
// the host's error-box title, the host tool's arguments and its start
// without a shell; and a user's day in the running editor through its
// menus (pictures editor_app_*.png).
#include "app/tkeditor/app_commands.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/doc/doc_commands.h"
#include "app/tkeditor/editor_app.h"
// The display's headers come last: their macros (None, Status) would spoil
// the editor's headers.
#include "tests/app_main/editor_screen.h"

namespace app_commands_test {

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
  const std::string dir = ::testing::TempDir() + "/host_tool_start";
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
      // offline, changed, status, read-only, source, write-protected, unusable, sync
      {kCmdCompileSource, "00001000", "--------"},
      {kCmdDownload, "00000001", "--------"},
      {kCmdToggleStatus, "11110101", "00100000"},
      {kCmdChooseInstanceDB, "11010001", "--------"},
      {kCmdPageSetup, "11111111", "--------"},
      {kCmdCreateInstanceDB, "11011001", "--------"},
      {kCmdObjectProperties, "11011111", "--------"},
      {kCmdSaveAsSource, "11110011", "--------"},
      {kCmdFileSaveAs, "11101101", "--------"},
      {kCmdCheckBlock, "11011101", "--------"},
      {kCmdCompareOnline, "11110011", "--------"},
      {kCmdNoAction, "00000000", "--------"},
      {kCmdPrint, "11011101", "--------"},
      {kCmdPrintPreview, "11011101", "--------"},
      {kCmdSequencerControl, "11110011", "00000000"},
      {kCmdSync, "00000001", "00000001"},
      {kCmdSyncReload, "00000001", "--------"},
      {kCmdSyncCancel, "00000001", "--------"},
      {kCmdMessageBar, "11111111", "00000001"},
      {kCmdBlockNumber, "00001000", "--------"},
      {kCmdFileSave, "11001101", "--------"},
      {kCmdConditionFbd, "11111111", "00000001"},
      {kCmdConditionLad, "11111111", "11111110"},
      {kCmdCpuModeAction, "00000000", "--------"},
      {kCmdFollowStep, "11111111", "00000001"},
      {kCmdUndo, "01000000", "--------"},
      {kCmdRedo, "00000000", "--------"},
      {kCmdStoreLayout, "11111111", "--------"},
      {kCmdRestoreLayout, "11111111", "--------"},
      {kCmdOnlineLog, "11111111", "--------"},
      {kCmdFileClose, "11111101", "--------"},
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
}

}  // namespace app_commands_test
