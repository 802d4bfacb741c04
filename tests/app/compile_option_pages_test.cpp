// The compile options pages without windows: their fields go to the
// controls and back, the rules enable, disable, show and hide the controls
// as the user chooses, the message page's choices become the message
// option code, and the default compile options keep to the registry.
#include "app/compile_option_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/settings.h"
#include "tests/app/settings_test_support.h"

namespace compile_option_pages_test {

using settings_test_support::ControlsDouble;

// A page's controls with their enabled and shown states (both on until a
// rule says otherwise).
class PageDouble : public ControlsDouble, public IControlStates {
 public:
  // Holds only the ids that a rule has touched. An id missing here reads as on, so an expectation
  // of "enabled" or "shown" also passes when no rule ran, while an expectation of "off" proves
  // that one did.
  std::map<int, bool> enabled, shown;
  void EnableItem(int id, bool on) override { enabled[id] = on; }
  void ShowItem(int id, bool on) override { shown[id] = on; }
  bool IsEnabled(int id) const { return !enabled.count(id) || enabled.at(id); }
  bool IsShown(int id) const { return !shown.count(id) || shown.at(id); }
  bool Checked(int id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }
};

// The message page as its data puts it on the controls.
struct MessagePage {
  // FALSE sends the data to the controls. The logic member already exists by then but has applied
  // no rule yet, so a test calls OnInit itself when it wants the enabled and shown states.
  explicit MessagePage(const CSettOptPg2Data& d) : data(d) {
    RunDataExchange(&controls, FALSE, [&](CDataExchange* dx) { ExchangeSettOptPg2(dx, data); });
  }
  CSettOptPg2Data data;
  PageDouble controls;
  // The double is passed twice because it plays both roles, the access to the controls and the
  // receiver of their states. The logic works on this object's own data and controls, which is why
  // it is declared after them and why tests can read its results from page.data.
  CSettOptPg2Logic logic{controls, controls, data};
};

// The compile page in the same arrangement: the controls are filled on construction, while OnInit,
// OnShow and the companion page are left to the test.
struct CompilePage {
  explicit CompilePage(const CCompOptPageData& d) : data(d) {
    RunDataExchange(&controls, FALSE, [&](CDataExchange* dx) { ExchangeCompOptPage(dx, data); });
  }
  CCompOptPageData data;
  PageDouble controls;
  CCompOptLogic logic{controls, controls, data};
};

// Sends settings the whole way round: settings to page, page to controls, controls to a second
// page, and that page to second settings. Each case must come out with the option codes it went in
// with.
TEST(CompileOptionPagesTest, SettingsGoToTheControlsAndComeBackUnchanged) {
  struct Case {
    int32_t fb, ssb, target, warning;
  };
  for (const Case& c : {Case{250, 262, 235, 213}, Case{253, 266, 233, 210}, Case{251, 263, 235, 210},
                        Case{252, 265, 233, 213}, Case{252, 264, 235, 213}}) {
    CCompilerSettings settings;
    settings.fbInterface = c.fb;
    settings.ssbLevel = c.ssb;
    settings.targetMachine = c.target;
    settings.warningLevel = c.warning;
    settings.runtimeBlock = 4711;
    settings.syncAvail = 1;
    settings.modeSwitchLock = 1;
    CCompOptPageData page = CreateCompOptPage(settings);
    ControlsDouble controls;
    ASSERT_TRUE(RunDataExchange(&controls, FALSE, [&](CDataExchange* dx) { ExchangeCompOptPage(dx, page); }));
    EXPECT_EQ(controls.text[CCompOptPageData::kRuntimeBlock], "4711");
    // A fresh page and, below, fresh settings: what they hold at the end must have passed through
    // the controls and cannot be left over from the objects that filled them.
    CCompOptPageData back;
    ASSERT_TRUE(RunDataExchange(&controls, TRUE, [&](CDataExchange* dx) { ExchangeCompOptPage(dx, back); }));
    CCompilerSettings applied;
    ApplyCompOptPage(back, applied);
    EXPECT_EQ(applied.fbInterface, c.fb);
    EXPECT_EQ(applied.ssbLevel, c.ssb);
    EXPECT_EQ(applied.targetMachine, c.target);
    EXPECT_EQ(applied.warningLevel, c.warning);
    // The runtime block comes through only with target 235. With 233 the applied settings hold 72
    // instead of 4711, the same value that a rejected registry entry falls back to in the last
    // registry test.
    EXPECT_EQ(applied.runtimeBlock, c.target == 235 ? 4711 : 72);
    EXPECT_EQ(applied.syncAvail, 1);
    EXPECT_EQ(applied.modeSwitchLock, 1);
  }
  // A runtime block beyond 65535 keeps the page.
  ControlsDouble controls;
  CCompOptPageData page;
  ASSERT_TRUE(RunDataExchange(&controls, FALSE, [&](CDataExchange* dx) { ExchangeCompOptPage(dx, page); }));
  controls.text[CCompOptPageData::kRuntimeBlock] = "65536";
  // The failing exchange reports its error, so an empty reporter swallows it here. The reporter is
  // set by a free function and outlives this test, hence the reset after the check. 65536 is the
  // first value past the limit.
  SetDdxReporter([](const DdxReport&) {});
  EXPECT_FALSE(RunDataExchange(&controls, TRUE, [&](CDataExchange* dx) { ExchangeCompOptPage(dx, page); }));
  SetDdxReporter({});
}

// Puts each choice directly on the controls, reads the page back and turns it into the option
// code, then asks the settings whether that code calls for an instance DB.
TEST(CompileOptionPagesTest, MessageChoicesBecomeTheMessageOptionCode) {
  struct Case {
    int mode, send, interlock, supervision;
    int32_t code;
    bool instanceDb;
  };
  // One settings object with a fixed m_dbAuto serves every row, so a different answer about the
  // instance DB can only come from the options passed in.
  CSettings settings;
  settings.m_editor.m_dbAuto = 0;
  // Mode 0 gives 240 even with all three boxes checked. In mode 2 the two acknowledgement boxes
  // pick the code: both give 242, neither 241, interlock alone 1026 and supervision alone 516. In
  // these rows only the mode 2 codes need an instance DB.
  for (const Case& c : {Case{0, 1, 1, 1, 240, false}, Case{1, 1, 0, 0, 246, false}, Case{1, 0, 1, 1, 245, false},
                        Case{2, 0, 1, 1, 242, true}, Case{2, 1, 0, 0, 241, true}, Case{2, 0, 1, 0, 1026, true},
                        Case{2, 0, 0, 1, 516, true}}) {
    CSettOptPg2Data data;
    MessagePage page(data);
    PageDouble& k = page.controls;
    // All three mode buttons are written in each row, so exactly one is checked whatever the
    // constructor's exchange left there.
    k.checks[CSettOptPg2Data::kModeNone] = c.mode == 0 ? BST_CHECKED : BST_UNCHECKED;
    k.checks[CSettOptPg2Data::kModeUser] = c.mode == 1 ? BST_CHECKED : BST_UNCHECKED;
    k.checks[CSettOptPg2Data::kModeAck] = c.mode == 2 ? BST_CHECKED : BST_UNCHECKED;
    k.checks[CSettOptPg2Data::kYesAndSend] = c.send ? BST_CHECKED : BST_UNCHECKED;
    k.checks[CSettOptPg2Data::kInterlockAck] = c.interlock ? BST_CHECKED : BST_UNCHECKED;
    k.checks[CSettOptPg2Data::kSupervisionAck] = c.supervision ? BST_CHECKED : BST_UNCHECKED;
    // The page logic is not run, so combinations that its enabling rules would keep the user from
    // choosing, such as mode 0 with the send box checked, also reach the conversion.
    ASSERT_TRUE(RunDataExchange(&k, TRUE, [&](CDataExchange* dx) { ExchangeSettOptPg2(dx, page.data); }));
    CDefaultCompileOptions options;
    ApplyMessagePage(page.data.message, options.m_options);
    EXPECT_EQ(options.m_options.messageUse, c.code) << c.mode << c.send << c.interlock << c.supervision;
    EXPECT_EQ(settings.NeedsInstanceDB(&options) != FALSE, c.instanceDb) << c.code;
  }
}

// OnInit alone must bring the page into a consistent state: which buttons and boxes are enabled,
// the mode kept in the data, and the button that shows it.
TEST(CompileOptionPagesTest, TheMessageModeEnablesItsBoxes) {
  struct Case {
    int mode;
    int enabledFlag;
    int version;
    bool user, ack, send, interlock;  // 1039, 1014, 1041, 1137 (and 1142)
    int modeAfter;
  };
  // Mode 1 opens the send box and mode 2 the two acknowledgement boxes. Format version 2 takes
  // away the mode 2 button but leaves mode 1 usable. In the last two rows the enabled flag is 0:
  // both mode buttons are off and a stored mode 2 or 1 falls back to 0.
  for (const Case& c : {Case{0, 1, 3, true, true, false, false, 0}, Case{1, 1, 3, true, true, true, false, 1},
                        Case{2, 1, 3, true, true, false, true, 2}, Case{1, 1, 2, true, false, true, false, 1},
                        Case{2, 0, 3, false, false, false, false, 0}, Case{1, 0, 3, false, false, false, false, 0}}) {
    CSettOptPg2Data data;
    data.message.mode = c.mode;
    data.enabled = c.enabledFlag;
    data.formatVersion = c.version;
    MessagePage page(data);
    page.logic.OnInit();
    const PageDouble& k = page.controls;
    EXPECT_EQ(k.IsEnabled(CSettOptPg2Data::kModeUser), c.user) << c.mode << c.enabledFlag << c.version;
    EXPECT_EQ(k.IsEnabled(CSettOptPg2Data::kModeAck), c.ack) << c.mode << c.enabledFlag << c.version;
    EXPECT_EQ(k.IsEnabled(CSettOptPg2Data::kYesAndSend), c.send) << c.mode << c.enabledFlag << c.version;
    EXPECT_EQ(k.IsEnabled(CSettOptPg2Data::kInterlockAck), c.interlock) << c.mode << c.enabledFlag;
    EXPECT_EQ(k.IsEnabled(CSettOptPg2Data::kSupervisionAck), c.interlock) << c.mode << c.enabledFlag;
    // Data and button are checked together, because a mode forced back to 0 must show on the
    // controls as well; otherwise the next exchange would read the old mode back in.
    EXPECT_EQ(page.data.message.mode, c.modeAfter);
    EXPECT_TRUE(k.Checked(c.modeAfter == 0   ? CSettOptPg2Data::kModeNone
                          : c.modeAfter == 1 ? CSettOptPg2Data::kModeUser
                                             : CSettOptPg2Data::kModeAck));
  }

  // Clicking another mode follows it.
  CSettOptPg2Data data;
  MessagePage page(data);
  page.logic.OnInit();
  // The checks are put as they stand after the user's click, the old button cleared and the new
  // one set, before the command reaches the logic.
  page.controls.checks[CSettOptPg2Data::kModeNone] = BST_UNCHECKED;
  page.controls.checks[CSettOptPg2Data::kModeAck] = BST_CHECKED;
  EXPECT_TRUE(page.logic.OnCommand(CSettOptPg2Data::kModeAck));
  EXPECT_EQ(page.data.message.mode, 2);
  EXPECT_TRUE(page.controls.IsEnabled(CSettOptPg2Data::kInterlockAck));
  EXPECT_FALSE(page.controls.IsEnabled(CSettOptPg2Data::kYesAndSend));
}

// Button 1234 runs the host's message configuration; the alarm classes'
// flags it reads back show in the checks (nothing changes when it did not
// run).
TEST(CompileOptionPagesTest, TheMessageConfigurationShowsTheAlarmClassesFlagsReadBack) {
  // The callback fills in both flags and reports through its result whether the configuration ran.
  // With false the page must ignore the flags although they were written.
  for (bool runs : {false, true}) {
    CSettOptPg2Data data;
    data.variant = true;
    data.messageConfigAllowed = true;
    MessagePage page(data);
    page.logic.OnInit();
    int calls = 0;
    page.logic.onMessageConfig = [&](int& interlock, int& supervision) {
      ++calls;
      interlock = 1;
      supervision = 0;
      return runs;
    };
    // Starts with supervision checked, the opposite of what the callback delivers. A run therefore
    // changes both boxes (interlock on, supervision off), and a refused run leaves both as they
    // were, so the two outcomes cannot be confused.
    page.controls.checks[CSettOptPg2Data::kSupervisionAck] = BST_CHECKED;
    EXPECT_TRUE(page.logic.OnCommand(CSettOptPg2Data::kMessageConfig));
    EXPECT_EQ(1, calls);
    EXPECT_EQ(runs ? BST_CHECKED : BST_UNCHECKED, page.controls.checks[CSettOptPg2Data::kInterlockAck])
        << runs;
    EXPECT_EQ(runs ? BST_UNCHECKED : BST_CHECKED, page.controls.checks[CSettOptPg2Data::kSupervisionAck])
        << runs;
    EXPECT_EQ(runs ? 1 : 0, page.data.message.interlockAck);
  }
}

// Goes through both variants and, on the message page, both settings of the permission. The
// permission affects only whether the configuration button is enabled; whether it is shown depends
// on the variant alone.
TEST(CompileOptionPagesTest, TheVariantShowsItsOwnControlSet) {
  for (bool variant : {false, true}) {
    for (bool allowed : {false, true}) {
      CSettOptPg2Data data;
      data.variant = variant;
      data.messageConfigAllowed = allowed;
      MessagePage page(data);
      page.logic.OnInit();
      const PageDouble& k = page.controls;
      EXPECT_EQ(k.IsShown(CSettOptPg2Data::kMessageConfig), variant);
      EXPECT_EQ(k.IsShown(CSettOptPg2Data::kShared), variant);
      EXPECT_EQ(k.IsEnabled(CSettOptPg2Data::kMessageConfig), variant && allowed);
      // These controls are the counterpart of the two above: shown exactly when the variant is
      // off.
      for (int id : CSettOptPg2Data::kOutsideVariant) EXPECT_EQ(k.IsShown(id), !variant) << id;
    }
    CCompOptPageData data;
    CompilePage page(data);
    page.logic.OnInit(variant);
    EXPECT_EQ(page.controls.IsShown(CCompOptPageData::kInterfaceCheck), variant);
    EXPECT_EQ(page.controls.IsShown(CCompOptLogic::kNotVariant), !variant);
    // Outside the variant the mode label gets its text (here the built-in one).
    EXPECT_EQ(page.controls.text[CCompOptLogic::kModeLabel], variant ? "" : "Maximal\n (ab V5.0)");
  }
}

TEST(CompileOptionPagesTest, AVersion2BlockDisablesWhatItDoesNotKnow) {
  CCompOptPageData data;
  data.formatVersion = 2;
  // Choice 0 would disable the acknowledgement box by itself, whatever the format version, as the
  // next test shows.
  data.fbInterface = 1;
  CompilePage page(data);
  // Both steps are run because OnShow applies enabling rules of its own; what the old format rules
  // out must still be disabled after them.
  page.logic.OnInit(false);
  page.logic.OnShow();
  for (int id : {1035, 1042, 1038, 1043, 1227, 1226, 1224, 1225, 1037, 1295, 1040, 1297})
    EXPECT_FALSE(page.controls.IsEnabled(id)) << id;
  for (int id : {1044, 1045, 1027, 1023, 1025, 1029}) EXPECT_TRUE(page.controls.IsEnabled(id)) << id;
}

// Checks the state that OnShow derives from stored data, without any click, including what it
// passes on to the message page.
TEST(CompileOptionPagesTest, ShownPageFollowsItsChoices) {
  struct Case {
    int fb, ssb, target, sync, perm;
    bool ack, runtime, permEnabled, lowMemDisabled;
  };
  // Row one has fb, target and sync at 0, so the acknowledgement, runtime block and permanent
  // interlock controls are all off. Row two enables all of them. Row three has ssb 0, the LowMem
  // level, which locks the criteria, step skipping and plain target controls but leaves the
  // runtime block open.
  for (const Case& c : {Case{0, 1, 0, 0, 1, false, false, false, false}, Case{1, 2, 1, 1, 1, true, true, true, false},
                        Case{3, 0, 1, 1, 0, true, true, true, true}}) {
    CCompOptPageData data;
    data.fbInterface = c.fb;
    data.ssb = c.ssb;
    data.targetMachine = c.target;
    data.syncAvail = c.sync;
    data.permInterlockManual = c.perm;
    CompilePage page(data);
    CSettOptPg2Data messageData;
    // Starts the message page in mode 1 so that the fall to mode 0 under LowMem can be seen.
    messageData.message.mode = 1;
    MessagePage message(messageData);
    message.logic.OnInit();
    // Must be set before OnShow, since that call tells the message page whether the chosen level
    // permits messages.
    page.logic.companion = &message.logic;
    page.logic.OnShow();
    const PageDouble& k = page.controls;
    EXPECT_EQ(k.IsEnabled(CCompOptPageData::kAckRequired), c.ack) << c.fb;
    EXPECT_EQ(k.IsEnabled(CCompOptPageData::kRuntimeBlock), c.runtime);
    EXPECT_EQ(k.IsEnabled(CCompOptPageData::kRuntimeBlockLabel), c.runtime);
    EXPECT_EQ(k.IsEnabled(CCompOptPageData::kPermInterlockManual), c.permEnabled);
    // Row one stores the permanent interlock option as 1 with synchronisation off; the box must
    // then show unchecked as well as disabled.
    if (!c.sync) {
      EXPECT_FALSE(k.Checked(CCompOptPageData::kPermInterlockManual));
    }
    for (int id : {CCompOptPageData::kCritAvail, CCompOptPageData::kStepSkip, CCompOptPageData::kTargetMachine})
      EXPECT_EQ(k.IsEnabled(id), !c.lowMemDisabled) << id;
    // LowMem leaves the message page mode 0 only.
    EXPECT_EQ(message.data.enabled, c.lowMemDisabled ? 0 : 1);
    EXPECT_EQ(message.data.message.mode, c.lowMemDisabled ? 0 : 1);
  }
}

// One page lives through a series of clicks, so each step builds on the state left by the one
// before and the order matters. The FB interface, level and target choices are sent by command id
// alone; for check boxes the test first sets the check as it stands after the click. OnInit and
// OnShow are not called, so a disabled control is the work of a click.
TEST(CompileOptionPagesTest, ClicksChangeTheDependentControls) {
  CCompOptPageData data;
  data.fbInterface = 1;
  data.ackRequired = 1;
  data.critAvail = data.stepSkip = 1;
  data.syncAvail = 1;
  data.permInterlockManual = 1;
  CompilePage page(data);
  PageDouble& k = page.controls;
  CSettOptPg2Data messageData;
  MessagePage message(messageData);
  page.logic.companion = &message.logic;

  // FB interface Minimum clears the acknowledgement.
  EXPECT_TRUE(page.logic.OnCommand(CCompOptButtons::kFbInterface[0]));
  // The option is dropped in three places: the check, the enabled state and the data. If the data
  // kept its 1, the acknowledgement would still be applied though the page no longer offers it.
  EXPECT_FALSE(k.Checked(CCompOptPageData::kAckRequired));
  EXPECT_FALSE(k.IsEnabled(CCompOptPageData::kAckRequired));
  EXPECT_EQ(page.data.ackRequired, 0);
  // A toggle while Minimum is chosen is not taken.
  k.checks[CCompOptPageData::kAckRequired] = BST_CHECKED;
  // The double lets a test check a disabled box; the logic must refuse the value, so the data
  // stays 0.
  page.logic.OnCommand(CCompOptPageData::kAckRequired);
  EXPECT_EQ(page.data.ackRequired, 0);
  page.logic.OnCommand(CCompOptButtons::kFbInterface[2]);
  EXPECT_TRUE(k.IsEnabled(CCompOptPageData::kAckRequired));

  // LowMem: no criteria, no step skipping, the target with runtime block.
  EXPECT_TRUE(page.logic.OnCommand(CCompOptButtons::kSsbLevel[0]));
  EXPECT_FALSE(k.Checked(CCompOptPageData::kCritAvail));
  EXPECT_FALSE(k.Checked(CCompOptPageData::kStepSkip));
  // The plain target is not available under LowMem, so the choice moves to the target with runtime
  // block, and the block's field opens with it.
  EXPECT_TRUE(k.Checked(CCompOptPageData::kTargetRuntime));
  EXPECT_FALSE(k.Checked(CCompOptPageData::kTargetMachine));
  EXPECT_TRUE(k.IsEnabled(CCompOptPageData::kRuntimeBlock));
  EXPECT_FALSE(k.IsEnabled(CCompOptPageData::kTargetMachine));
  // The level also reaches the companion: LowMem switches the message page off, and the next level
  // switches it on again.
  EXPECT_EQ(message.data.enabled, 0);
  page.logic.OnCommand(CCompOptButtons::kSsbLevel[1]);
  EXPECT_TRUE(k.IsEnabled(CCompOptPageData::kCritAvail));
  EXPECT_TRUE(k.IsEnabled(CCompOptPageData::kTargetMachine));
  EXPECT_EQ(message.data.enabled, 1);

  // The plain target disables the runtime block.
  page.logic.OnCommand(CCompOptPageData::kTargetMachine);
  EXPECT_FALSE(k.IsEnabled(CCompOptPageData::kRuntimeBlock));
  EXPECT_FALSE(k.IsEnabled(CCompOptPageData::kRuntimeBlockLabel));

  // Synchronisation switched off (the stored value is on): 1225 goes off.
  k.checks[CCompOptPageData::kSyncAvail] = BST_UNCHECKED;
  EXPECT_TRUE(page.logic.OnCommand(CCompOptPageData::kSyncAvail));
  // Permanent interlock depends on synchronisation, so switching that off clears the dependent
  // option in the control and in the data.
  EXPECT_FALSE(k.Checked(CCompOptPageData::kPermInterlockManual));
  EXPECT_FALSE(k.IsEnabled(CCompOptPageData::kPermInterlockManual));
  EXPECT_EQ(page.data.syncAvail, 0);
  EXPECT_EQ(page.data.permInterlockManual, 0);
  // And on again.
  k.checks[CCompOptPageData::kSyncAvail] = BST_CHECKED;
  page.logic.OnCommand(CCompOptPageData::kSyncAvail);
  EXPECT_TRUE(k.IsEnabled(CCompOptPageData::kPermInterlockManual));
  EXPECT_EQ(page.data.syncAvail, 1);
}

// Follows one option that appears on both pages. A click runs the page's logic, which calls
// onShared; that hands the value to the settings, and they write it to the pages registered with
// them.
TEST(CompileOptionPagesTest, TheSharedCheckReachesBothPages) {
  CSettings settings;
  CCompOptPageData data;
  CompilePage page(data);
  CSettOptPg2Data messageData;
  MessagePage message(messageData);
  // The settings reach the pages only through these two pointers, so they must be set before the
  // first click.
  settings.m_compilePage = &page.logic;
  settings.m_messagePage = &message.logic;
  std::vector<int> passed;
  page.logic.onShared = [&](int v) {
    passed.push_back(v);
    settings.SetSharedOption(v);
  };
  message.logic.onShared = [&](int v) {
    passed.push_back(v);
    settings.SetSharedOption(v);
  };
  page.controls.checks[CCompOptPageData::kInterfaceCheck] = BST_CHECKED;
  EXPECT_TRUE(page.logic.OnCommand(CCompOptPageData::kInterfaceCheck));
  // The message page received no command itself; its check and its data both changed through
  // SetSharedOption.
  EXPECT_TRUE(message.controls.Checked(CSettOptPg2Data::kShared));
  EXPECT_EQ(message.data.message.extra, 1);
  message.controls.checks[CSettOptPg2Data::kShared] = BST_UNCHECKED;
  EXPECT_TRUE(message.logic.OnCommand(CSettOptPg2Data::kShared));
  EXPECT_FALSE(page.controls.Checked(CCompOptPageData::kInterfaceCheck));
  EXPECT_EQ(page.data.interfaceCheck, 0);
  // One entry for each click. Writing the value into the pages must not call onShared again, or
  // the two pages would keep notifying each other.
  EXPECT_EQ(passed, (std::vector<int>{1, 0}));
}

// Takes the registry surroundings from SettingsFixture, including app_, through which the tests
// load and save.
class DefaultCompileOptionsTest : public settings_test_support::SettingsFixture {};

TEST_F(DefaultCompileOptionsTest, AFreshRegistryGivesTheDefaultsAndSavedOptionsReadBack) {
  CSettings fresh;
  fresh.Load(app_);
  // Compares with a default-constructed object, so the defaults are defined in one place, the
  // class itself, and not repeated as numbers here.
  EXPECT_EQ(fresh.m_compileOptions.m_options, CCompilerSettings());
  EXPECT_EQ(fresh.m_printerSettings, CPrinterSettings());

  CSettings settings;
  // A reference into the settings: the changes below are what Save writes, and o serves afterwards
  // as the expected value. The comparison covers the whole options object, so a field disturbed by
  // saving or loading would show too.
  CCompilerSettings& o = settings.m_compileOptions.m_options;
  o.fbInterface = 250;
  o.ssbLevel = 264;
  o.messageUse = 1026;
  o.targetMachine = 233;
  o.interlockAlarmText = "Verriegelung";
  settings.m_printerSettings.m_detailZoom = 80;
  settings.Save(app_);
  CSettings loaded;
  loaded.Load(app_);
  EXPECT_EQ(loaded.m_compileOptions.m_options, o);
  EXPECT_EQ(loaded.m_printerSettings.m_detailZoom, 80);
  EXPECT_TRUE(loaded.NeedsInstanceDB(nullptr));
}

// Writes single raw values that Save would not produce and checks field by field what Load makes
// of them. The member pointer lets one table cover different fields.
TEST_F(DefaultCompileOptionsTest, AValueTheEditorWouldNotWriteKeepsItsDefaultWithANote) {
  struct Case {
    const char* name;
    DWORD stored;
    int32_t CCompilerSettings::*field;
    int32_t loaded;
    bool note;
  };
  // An accepted value is loaded silently, such as 250, 266 or a plain 0. Any other is replaced by
  // the default and leaves one note: 254 becomes 252, and 70000, above the page's limit of 65535,
  // becomes 72.
  for (const Case& c : {Case{"FBInterface", 250, &CCompilerSettings::fbInterface, 250, false},
                        Case{"FBInterface", 254, &CCompilerSettings::fbInterface, 252, true},
                        Case{"WarningLevel", 211, &CCompilerSettings::warningLevel, 213, true},
                        Case{"SSBLevel", 266, &CCompilerSettings::ssbLevel, 266, false},
                        Case{"ASMsgLevel", 1026, &CCompilerSettings::messageUse, 1026, false},
                        Case{"ASMsgLevel", 0x0303, &CCompilerSettings::messageUse, 240, true},
                        Case{"TargetMachine", 234, &CCompilerSettings::targetMachine, 235, true},
                        Case{"RuntimeBlock", 70000, &CCompilerSettings::runtimeBlock, 72, true},
                        Case{"SyncAvail", 2, &CCompilerSettings::syncAvail, 0, true},
                        Case{"AckRequest", 0, &CCompilerSettings::ackRequired, 0, false}}) {
    // A new sandbox for each row keeps the value written by the row before from being loaded
    // again.
    RegistrySandbox fresh;
    RawKey(HKEY_CURRENT_USER, std::string(settings_test_support::kProfile) + "\\Settings\\Compiler")
        .SetDword(c.name, c.stored);
    // The notes may already hold entries from earlier rows, so only the growth during this Load is
    // counted.
    const std::size_t before = Notes().size();
    CDefaultCompileOptions options;
    options.Load(app_);
    EXPECT_EQ(options.m_options.*c.field, c.loaded) << c.name << " " << c.stored;
    EXPECT_EQ(Notes().size() - before, c.note ? 1u : 0u) << c.name << " " << c.stored;
  }
}

}  // namespace compile_option_pages_test

namespace compile_option_pages_test {

// Away from the main window the printer sheet is chosen whatever the variant says; only over the
// main window does the variant decide between the normal sheet and the compile options.
TEST(SettingsSheetChoiceTest, TheSheetFollowsWhereItOpensAndTheVariant) {
  struct Case {
    BOOL variant;
    bool overMain;
    SettingsSheetKind kind;
  };
  for (const Case& c : {Case{FALSE, true, SettingsSheetKind::normal}, Case{TRUE, true, SettingsSheetKind::compileOptions},
                        Case{FALSE, false, SettingsSheetKind::printerOnly},
                        Case{TRUE, false, SettingsSheetKind::printerOnly}}) {
    CTqApp app;
    app.m_settingsVariant = c.variant;
    EXPECT_EQ(CSettings::ChooseSheet(app, c.overMain), c.kind) << c.variant << c.overMain;
  }
}

}  // namespace compile_option_pages_test
