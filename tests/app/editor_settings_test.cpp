// The editor settings in "Settings\Misc" and the host's values in
// HKEY_LOCAL_MACHINE: defaults of a fresh registry, every value saved and
// read back, damaged values replaced by their defaults with a note.
#include "app/editor_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/option_pages.h"
#include "app/settings.h"
#include "tests/app/settings_test_support.h"

namespace editor_settings_test {

using settings_test_support::kProfile;
using settings_test_support::SettingsFixture;

// Path below HKEY_CURRENT_USER of the user's own values; the host's values are read from
// HKEY_LOCAL_MACHINE instead.
const std::string kMisc = std::string(kProfile) + "\\Settings\\Misc";

class EditorSettingsTest : public SettingsFixture {};

TEST_F(EditorSettingsTest, AFreshRegistryGivesTheDefaults) {
  CEditorSettings s;
  s.Load(app_);
  EXPECT_EQ(s.m_defaultView, 2);
  EXPECT_EQ(s.m_defaultZoom, 100);
  EXPECT_EQ(s.m_conditionNotation, 1);  // FBD
  EXPECT_EQ(s.m_defaultPath, "c:\\");
  // The editor's own default language is a separate setting from the host language, which is 'A'
  // here.
  EXPECT_EQ(s.m_defaultLanguage, 'B');
  EXPECT_EQ(s.m_allowedJobs, 2);
  EXPECT_EQ(s.m_writeSymbols, 1);
  EXPECT_EQ(s.m_symbols, 1);
  EXPECT_EQ(s.m_comment, 1);
  EXPECT_EQ(s.m_operandList, 0);
  EXPECT_EQ(s.m_dbAuto, 1);
  EXPECT_EQ(s.m_saveLayout, 1);
  EXPECT_EQ(s.m_xrefInfo, 1);
  EXPECT_EQ(s.m_showXrefInfo, 0);
  EXPECT_EQ(s.m_merokInfo, 1);
  EXPECT_EQ(s.m_ifcObjectUpdate, 1);
  EXPECT_EQ(s.m_askForAuthors, 1);
  EXPECT_EQ(s.m_appWindowShow, 1);
  EXPECT_EQ(s.m_syncMode, 0);
  EXPECT_EQ(s.m_lastObjType, 0);
  // Host values of an empty HKEY_LOCAL_MACHINE.
  EXPECT_EQ(s.m_hostVersion, "4.0");
  EXPECT_EQ(s.m_productVersion, "4.0");
  EXPECT_EQ(s.m_technicalVersion, "4.0");
  EXPECT_EQ(s.m_userCompany, "Unregistered");
  EXPECT_EQ(s.m_userName, "No Name");
  EXPECT_EQ(s.m_hostLanguage, 'A');  // "GERMAN" has no extension: "A"
  EXPECT_EQ(s.m_mnemonic, 'S');
  EXPECT_EQ(s.m_helpSubFolder, "Z9tkr");
  // The path starts with a backslash because the installation directory in front of it is empty;
  // the 'A' before the extension is the host language letter.
  EXPECT_EQ(s.m_helpFile, "\\Z9tkr\\tkmanualA.HLP");
  EXPECT_TRUE(s.m_furtherHelpPath.empty());
  EXPECT_TRUE(Notes().empty());
}

// One row of the round-trip table. get returns the field as printed text, so numbers, characters
// and strings can share one table and one comparison.
struct RoundTrip {
  const char* name;
  std::function<void(CEditorSettings&)> set;
  std::function<std::string(const CEditorSettings&)> get;
};

// Builds a row from a registry name, a member and a value. The lambdas capture nothing, so the
// value has to be a constant expression such as a literal, not a local variable of the test.
#define TK_FIELD(entry, member, value)                                              \
  {                                                                                 \
    entry, [](CEditorSettings& s) { s.member = value; },                            \
        [](const CEditorSettings& s) { return ::testing::PrintToString(s.member); } \
  }

// Changes all listed fields at once, saves them in one go and reads them with a new object. Two
// rows that ended up in the same registry value would overwrite each other and fail.
TEST_F(EditorSettingsTest, EveryValueSavedReadsBackTheSame) {
  // A new setting that Save writes belongs in this table, with a value unlike its default; a row
  // that repeats the default fails below.
  const std::vector<RoundTrip> cases = {
      TK_FIELD("DefaultView", m_defaultView, 4),
      TK_FIELD("Details", m_details, 1),
      TK_FIELD("DefaultZoom", m_defaultZoom, 150),
      TK_FIELD("AutoScale", m_autoScale, 1),
      TK_FIELD("Comment", m_comment, 0),
      TK_FIELD("OperandList", m_operandList, 1),
      TK_FIELD("Show XRef-Info", m_showXrefInfo, 1),
      TK_FIELD("SplitWindow", m_splitWindow, 1),
      TK_FIELD("WindowRecycling", m_windowRecycling, 1),
      TK_FIELD("DBAuto", m_dbAuto, 0),
      TK_FIELD("SaveLayout", m_saveLayout, 0),
      TK_FIELD("XRef-Info", m_xrefInfo, 0),
      TK_FIELD("Merok-Info", m_merokInfo, 0),
      TK_FIELD("KopFup", m_conditionNotation, 2),
      TK_FIELD("Symbols", m_symbols, 0),
      TK_FIELD("SymbolBrowserActive", m_symbolBrowserActive, 1),
      TK_FIELD("WriteSymbols", m_writeSymbols, 2),
      TK_FIELD("DefaultPath", m_defaultPath, "d:\\Projekte\\Anlage Süd"),
      TK_FIELD("AppWindowShow", m_appWindowShow, 3),
      TK_FIELD("AllowedJobs", m_allowedJobs, 5),
      TK_FIELD("DisplayDebugInfo", m_displayDebugInfo, 1),
      TK_FIELD("TraceJumpToNuvex", m_traceJumpToNuvex, 1),
      TK_FIELD("TraceJumpToNuvex_Path", m_traceJumpToNuvexPath, "/var/log/nuvex"),
      TK_FIELD("DefLanguage", m_defaultLanguage, 'E'),
      TK_FIELD("NameExtension", m_nameExtension, 1),
      TK_FIELD("SyncMode", m_syncMode, 1),
  };
  CEditorSettings saved;
  saved.Load(app_);
  // Copied before the rows are applied, so it keeps the values that a fresh registry gives.
  const CEditorSettings defaults = saved;
  for (const RoundTrip& c : cases) c.set(saved);
  saved.Save(app_);

  CEditorSettings loaded;
  loaded.Load(app_);
  RawKey misc(HKEY_CURRENT_USER, kMisc);
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    // RawKey gives REG_NONE for a name that is not there. Checking this first separates a value
    // that was never written from one that was read back wrongly.
    EXPECT_NE(misc.Get(c.name).first, static_cast<DWORD>(REG_NONE)) << "not written";
    EXPECT_EQ(c.get(loaded), c.get(saved));
    EXPECT_NE(c.get(loaded), c.get(defaults)) << "the case does not tell a saved value from the default";
  }
  // What Save never writes.
  for (const char* name : {"AskForAuthorsFlag", "IfcObjectUpdate", "ObjectType", "PathID"}) {
    // These names stay absent although the object holds values for the first two; Save must not
    // turn their defaults into stored values.
    EXPECT_EQ(misc.Get(name).first, static_cast<DWORD>(REG_NONE)) << name;
  }
  EXPECT_EQ(misc.Get("KopFup").second, (std::vector<BYTE>{0, 0, 0, 0}));  // LAD is stored as 0
  // The letter is stored as a string of one character with its closing zero.
  EXPECT_EQ(misc.Get("DefLanguage").second, (std::vector<BYTE>{'E', 0}));
  EXPECT_TRUE(Notes().empty());
}

TEST_F(EditorSettingsTest, ReadOnlyValuesAndTheLastObject) {
  {
    RawKey misc(HKEY_CURRENT_USER, kMisc);
    // Save never writes these two, so they are planted raw. Both default to 1, and the 0 therefore
    // proves that Load took them from the registry.
    misc.SetDword("AskForAuthorsFlag", 0);
    misc.SetDword("IfcObjectUpdate", 0);
  }
  CEditorSettings s;
  s.Load(app_);
  EXPECT_EQ(s.m_askForAuthors, 0);
  EXPECT_EQ(s.m_ifcObjectUpdate, 0);
  // Writes to the registry at once: no Save follows, yet a new object loads the values. All seven
  // numbers differ, so two that changed places would show.
  s.SetLastObject(app_, 0x116103, 12, 3, 4, 5, 6, 2);
  CEditorSettings loaded;
  loaded.Load(app_);
  EXPECT_EQ(
      (std::vector<LONG>{loaded.m_lastObjType, loaded.m_lastObjId, loaded.m_lastUnitType, loaded.m_lastUnitId,
                         loaded.m_lastEnvType, loaded.m_lastEnvId, loaded.m_lastPathId}),
      (std::vector<LONG>{0x116103, 12, 3, 4, 5, 6, 2}));
}

TEST_F(EditorSettingsTest, ConditionNotationIsStoredAsOneForFbdAndZeroForLad) {
  struct Case {
    DWORD stored;
    LONG notation;
  };
  // Zero means LAD (2) and any of the other numbers tried means FBD (1). Saving brings the value
  // back to 0 or 1: a stored 7 loads as 1 and is written as 1.
  for (const Case& c : {Case{0, 2}, Case{1, 1}, Case{7, 1}, Case{0xFFFFFFFF, 1}}) {
    RawKey(HKEY_CURRENT_USER, kMisc).SetDword("KopFup", c.stored);
    CEditorSettings s;
    s.Load(app_);
    EXPECT_EQ(s.m_conditionNotation, c.notation) << c.stored;
    s.Save(app_);
    EXPECT_EQ(RawKey(HKEY_CURRENT_USER, kMisc).Get("KopFup").second[0], c.notation == 1 ? 1 : 0);
  }
}

// A value of another type or size, or one the editor never writes, keeps
// the default and leaves a note naming it; nothing else changes.
TEST_F(EditorSettingsTest, DamagedValuesGiveTheirDefaultsAndANote) {
  // The raw type and bytes of a registry value, so that a row can hold combinations which Save
  // itself would not write.
  struct Case {
    const char* name;
    DWORD type;
    std::vector<BYTE> bytes;
  };
  // The rows mix wrong types, wrong sizes (two bytes for a DWORD) and values of the right form
  // that are not accepted, such as 9 allowed jobs, where the options page stops at 5, or the digit
  // 7 as a language letter.
  const std::vector<Case> cases = {
      {"DefaultZoom", REG_SZ, {'1', '5', '0', 0}},
      {"DefaultView", REG_DWORD, {3, 0, 0, 0}},
      {"AllowedJobs", REG_DWORD, {9, 0, 0, 0}},
      {"WriteSymbols", REG_DWORD, {5, 0, 0, 0}},
      {"Symbols", REG_BINARY, {0, 0}},
      {"Comment", REG_DWORD, {0, 0}},
      {"DefaultPath", REG_DWORD, {1, 0, 0, 0}},
      {"DefLanguage", REG_SZ, {'7', 0}},
      {"KopFup", REG_SZ, {'0', 0}},
  };
  {
    RawKey misc(HKEY_CURRENT_USER, kMisc);
    for (const Case& c : cases) misc.SetBytes(c.name, c.type, c.bytes);
  }
  CEditorSettings s;
  s.Load(app_);
  // Not loaded, so it supplies the constructor's defaults for the comparison.
  const CEditorSettings d;
  EXPECT_EQ(s.m_defaultZoom, d.m_defaultZoom);
  EXPECT_EQ(s.m_defaultView, d.m_defaultView);
  EXPECT_EQ(s.m_allowedJobs, d.m_allowedJobs);
  EXPECT_EQ(s.m_writeSymbols, d.m_writeSymbols);
  EXPECT_EQ(s.m_symbols, d.m_symbols);
  EXPECT_EQ(s.m_comment, d.m_comment);
  EXPECT_EQ(s.m_defaultPath, d.m_defaultPath);
  EXPECT_EQ(s.m_defaultLanguage, d.m_defaultLanguage);
  // The string "0" is not read as the number 0, which would have given LAD (2).
  EXPECT_EQ(s.m_conditionNotation, 1);
  const std::vector<std::string> notes = Notes();
  // ASSERT ends the test on a wrong total; the loop below then finds out whether each name has
  // exactly one note.
  ASSERT_EQ(notes.size(), cases.size());
  for (const Case& c : cases) {
    // The backslash before and the space after the name mark its ends, so the search for Symbols
    // does not hit the note on WriteSymbols.
    const std::string where = std::string("Settings\\Misc\\") + c.name + " ";
    EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                            [&](const std::string& n) { return n.find(where) != std::string::npos; }),
              1)
        << c.name;
  }
}

TEST_F(EditorSettingsTest, HostLanguageMnemonicsAndUserFromTheMachineKeys) {
  struct Case {
    const char* extension;  // null: no value
    const char* mnemonics;
    char language;
    char mnemonic;
  };
  // The mnemonics comparison minds case: only "IEC" gives 'I', while "iec", another word or no
  // value gives 'S'. An extension without a usable letter gives 'B', but a missing extension gives
  // 'A'.
  const Case cases[] = {
      {"Bxyz", "IEC", 'B', 'I'},    // starts with B, other characters after it
      {"xyz", "iec", 'B', 'S'},     // none of the ten letters: the letter stays
      {"xC", "Velumar", 'x', 'S'},  // a letter after the first character: the first one
      {nullptr, nullptr, 'A', 'S'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension ? c.extension : "(none)");
    // A new registry for each row. Without it, the last row, which sets neither value, would still
    // see what the rows before it had written.
    RegistrySandbox fresh;
    {
      RawKey languages(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\Languages");
      // The text of Current is the name of the value looked up under LangExtensions, so both have
      // to say ENGLISH.
      languages.SetText("Current", "ENGLISH");
      if (c.mnemonics) languages.SetText("MnemonicSet", c.mnemonics);
      RawKey extensions(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\LangExtensions");
      if (c.extension) extensions.SetText("ENGLISH", c.extension);
    }
    CEditorSettings s;
    s.Load(app_);
    EXPECT_EQ(s.m_hostLanguage, c.language);
    EXPECT_EQ(s.m_mnemonic, c.mnemonic);
  }
}

TEST_F(EditorSettingsTest, HelpFilesAndResourceNamesTakeTheLanguageLetters) {
  {
    RawKey paths(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\Paths");
    paths.SetText("Ovrin_Dir", "C:\\Ovrin");
    // No current language is set in this test, so the host language is GERMAN with the letter 'A',
    // and the further help path is looked up under that name.
    RawKey errors(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\Errors\\GERMAN\\TKR");
    errors.SetText("help_path", "help\\tkr.hlp");
    RawKey(HKEY_CURRENT_USER, kMisc).SetText("DefLanguage", "E");
  }
  CEditorSettings s;
  s.Load(app_);
  EXPECT_EQ(s.m_helpFile, "C:\\Ovrin\\Z9tkr\\tkmanualA.HLP");
  // Has to be checked before the GetHelpFileName calls, because they change this member.
  EXPECT_EQ(s.m_furtherHelpPath, "C:\\Ovrin\\help\\tkr.hlp");
  EXPECT_EQ(s.GetResourceDllName(), "tkresA.DLL");
  EXPECT_EQ(s.GetDefaultResourceDllName(), "tkresE.DLL");
  // A second letter is added after the host's 'A': FALSE adds the host letter again, TRUE the
  // default language's 'E'.
  EXPECT_EQ(s.GetHelpFileName(FALSE), "C:\\Ovrin\\Z9tkr\\tkmanualAA.HLP");
  EXPECT_EQ(s.GetHelpFileName(TRUE), "C:\\Ovrin\\Z9tkr\\tkmanualAE.HLP");
  // A side effect of the calls above: the language letter now stands before the extension, and
  // tkr.hlp has become tkrE.hlp.
  EXPECT_EQ(s.m_furtherHelpPath, "C:\\Ovrin\\help\\tkrE.hlp");
  // Unlike the other help paths, this one is relative and does not include the installation
  // directory.
  EXPECT_EQ(s.GetCompiledHelpFile(), "Z9tkr\\tkapphelA.chm");
}

TEST_F(EditorSettingsTest, InstanceDbFollowsTheInterfaceOptionOrDbAuto) {
  // A compile-options part with a fixed interface option. Load and Save do nothing, so the outcome
  // depends only on the number given and on m_dbAuto.
  class Options : public ICompileOptionSettings {
   public:
    explicit Options(LONG option) : option_(option) {}
    void Load(CTqApp&) override {}
    void Save(CTqApp&) const override {}
    LONG InterfaceOption() const override { return option_; }
    CCompilerSettings* GetOptions() override { return &options_; }

   private:
    LONG option_;
    CCompilerSettings options_;
  };
  CSettings settings;
  // Switched off so that the interface option alone decides; otherwise the answer would be true
  // for every option tried.
  settings.m_editor.m_dbAuto = 0;
  for (LONG option : {241, 242, 516, 1026}) {
    const Options o(option);
    EXPECT_TRUE(settings.NeedsInstanceDB(&o)) << option;
  }
  const Options plain(240);
  EXPECT_FALSE(settings.NeedsInstanceDB(&plain));
  // With no options passed and none set in the settings, m_dbAuto decides, and it is 0.
  EXPECT_FALSE(settings.NeedsInstanceDB(nullptr));
  settings.m_editor.m_dbAuto = 1;
  EXPECT_TRUE(settings.NeedsInstanceDB(&plain));
  // Points at a local object, so CSettings must not delete m_compiler. The cast is needed because
  // plain is const and the member is not.
  settings.m_compiler = const_cast<Options*>(&plain);
  settings.m_editor.m_dbAuto = 0;
  EXPECT_FALSE(settings.NeedsInstanceDB(nullptr));
}

// The whole save is one transaction: one that stops half-way (here the
// printer options throw after the editor and drawing settings are written)
// leaves all the settings saved before.
TEST_F(EditorSettingsTest, ASaveThatStopsHalfWayLeavesTheEarlierSettings) {
  // Takes the place of the printer options; its Save throws, which stops the whole save after
  // other parts have already written their values.
  class Failing : public ISettingsPart {
   public:
    void Load(CTqApp&) override {}
    void Save(CTqApp&) const override { throw std::runtime_error("disk gone"); }
  };
  CSettings first(&fonts_);
  first.Load(app_);
  first.m_editor.m_defaultZoom = 150;
  first.m_editor.m_defaultPath = "/projects/first";
  first.m_draw.SetColor(0, 0x123456);
  // This save completes and becomes the state that the failed one must leave in place.
  first.Save(app_);

  CSettings second(&fonts_);
  second.Load(app_);
  EXPECT_EQ(second.m_editor.m_defaultZoom, 150);
  EXPECT_EQ(second.m_editor.m_defaultPath, "/projects/first");
  EXPECT_EQ(second.m_draw.GetColor(0), 0x123456u);
  // Changes both the editor and the drawing part, so the test would notice if only one of them
  // were rolled back.
  second.m_editor.m_defaultZoom = 300;
  second.m_editor.m_defaultPath = "/projects/second";
  second.m_draw.SetColor(0, 0x654321);
  const Failing failing;
  // Set after Load, so only the save meets the failing part.
  second.m_printer = const_cast<Failing*>(&failing);
  // The exception must also reach the caller, who would otherwise take the save for done.
  EXPECT_THROW(second.Save(app_), std::runtime_error);

  // A new object is needed here, because second still holds 300 and the other unsaved values in
  // memory.
  CSettings third(&fonts_);
  third.Load(app_);
  EXPECT_EQ(third.m_editor.m_defaultZoom, 150);
  EXPECT_EQ(third.m_editor.m_defaultPath, "/projects/first");
  EXPECT_EQ(third.m_draw.GetColor(0), 0x123456u);
}

}  // namespace editor_settings_test

namespace editor_settings_test {

using settings_test_support::ControlsDouble;

TEST_F(EditorSettingsTest, TheOptionsPageFieldsGoToTheControlsAndBack) {
  struct Case {
    SHORT view;
    LONG details;
    int radio;
    SHORT readBack;  // with the details check as it was
  };
  // Views 2 and 1 share radio button 0, and the details flag tells them apart on the way back: 1
  // gives view 2 and 0 gives view 1. Views 4 and 5 have buttons 1 and 2 to themselves.
  for (const Case& c : {Case{4, 0, 1, 4}, Case{5, 1, 2, 5}, Case{2, 1, 0, 2}, Case{1, 0, 0, 1}}) {
    CEditorSettings s;
    s.m_defaultView = c.view;
    s.m_details = c.details;
    CSettOptData page = s.CreateOptionsPage(3);
    EXPECT_EQ(page.view, c.radio) << c.view;
    s.ReadOptionsPage(page);
    EXPECT_EQ(s.m_defaultView, c.readBack) << c.view;
  }

  CEditorSettings s;
  s.m_writeSymbols = 1;
  s.m_conditionNotation = 2;
  s.m_allowedJobs = 3;
  CSettOptData page = s.CreateOptionsPage(3);
  ControlsDouble controls;
  ASSERT_TRUE(RunDataExchange(&controls, FALSE, [&](CDataExchange* dx) { page.Exchange(dx); }));
  // In a radio group, kView is the first button and kView + 1 the second. The default view 2
  // belongs to the first one.
  EXPECT_EQ(controls.checks[CSettOptData::kView], BST_CHECKED);
  EXPECT_EQ(controls.checks[CSettOptData::kWriteSymbols1], BST_CHECKED);
  EXPECT_EQ(controls.checks[CSettOptData::kWriteSymbols0], BST_UNCHECKED);
  EXPECT_EQ(controls.checks[CSettOptData::kNotation], BST_CHECKED);  // LAD
  EXPECT_EQ(controls.text[CSettOptData::kAllowedJobs], "3");
  EXPECT_EQ(controls.checks[CSettOptData::kXrefInfo], BST_CHECKED);

  // The user: step detail view, both symbol forms, FBD, five jobs.
  controls.checks[CSettOptData::kView] = BST_UNCHECKED;
  // Choosing another radio button takes two steps here, as the test clears the old one itself;
  // notation and sync mode are handled the same way.
  controls.checks[CSettOptData::kView + 1] = BST_CHECKED;
  controls.checks[CSettOptData::kWriteSymbolsBoth] = BST_CHECKED;
  controls.checks[CSettOptData::kNotation] = BST_UNCHECKED;
  controls.checks[CSettOptData::kNotation + 1] = BST_CHECKED;
  controls.text[CSettOptData::kAllowedJobs] = "5";
  controls.checks[CSettOptData::kSyncMode + 1] = BST_CHECKED;
  controls.checks[CSettOptData::kSyncMode] = BST_UNCHECKED;
  ASSERT_TRUE(RunDataExchange(&controls, TRUE, [&](CDataExchange* dx) { page.Exchange(dx); }));
  EXPECT_TRUE(s.ReadOptionsPage(page));  // write symbols went to 2: check the block again
  EXPECT_EQ(s.m_defaultView, 4);
  EXPECT_EQ(s.m_writeSymbols, 2);
  EXPECT_EQ(s.m_conditionNotation, 1);
  EXPECT_EQ(s.m_allowedJobs, 5);
  EXPECT_EQ(s.m_syncMode, 1);
  // The result tells only of a change to or from 2, not of changes in general. The same page read
  // twice finds 2 already in place and gives false.
  EXPECT_FALSE(s.ReadOptionsPage(page));  // no change from or to 2 this time

  // One number too low, one too high (5 was accepted above) and one text that is no number; each
  // must stop the exchange and put the focus on the field.
  for (const char* jobs : {"0", "6", "x"}) {
    ControlsDouble bad = controls;
    bad.text[CSettOptData::kAllowedJobs] = jobs;
    // Uses page itself and not a copy, which is enough here because page is not read into the
    // settings again.
    EXPECT_FALSE(RunDataExchange(&bad, TRUE, [&](CDataExchange* dx) { page.Exchange(dx); })) << jobs;
    EXPECT_EQ(bad.focused, CSettOptData::kAllowedJobs);
  }

  // A version-2 block has no cross-reference info: cleared, and so taken.
  CSettOptData v2 = s.CreateOptionsPage(2);
  ControlsDouble v2Controls;
  ASSERT_TRUE(RunDataExchange(&v2Controls, FALSE, [&](CDataExchange* dx) { v2.Exchange(dx); }));
  EXPECT_EQ(v2Controls.checks[CSettOptData::kXrefInfo], BST_UNCHECKED);
  // The user ticks the box, but for a version-2 block the tick must not count.
  v2Controls.checks[CSettOptData::kXrefInfo] = BST_CHECKED;
  ASSERT_TRUE(RunDataExchange(&v2Controls, TRUE, [&](CDataExchange* dx) { v2.Exchange(dx); }));
  s.ReadOptionsPage(v2);
  // The setting was 1 until now, so reading a version-2 page actively clears it and does not just
  // leave it alone.
  EXPECT_EQ(s.m_xrefInfo, 0);
}

}  // namespace editor_settings_test
