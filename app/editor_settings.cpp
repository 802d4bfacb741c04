/*
 * Keeps the editor's preferences together with facts about the host installation: versions,
 * language, user and help folders. Load reads both kinds, but Save writes only preferences, and
 * SetLastObject stores the last opened object on its own at once. The options page methods
 * translate between the stored codes and the page's fields. The file name methods put a language
 * letter into names, so they depend on the language and paths that Load has set.
 */
#include "app/editor_settings.h"

#include <cctype>
#include <string_view>

#include "app/option_pages.h"
#include "app/settings_note.h"
#include "app/tq_app.h"

namespace {

constexpr const char* kVersionKey = "SOFTWARE\\Korvath\\Kelbo\\Ovrin";
constexpr const char* kProductKey = "SOFTWARE\\Korvath\\Kelbo\\Z9Takro";
constexpr const char* kLanguagesKey = "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\Languages";
constexpr const char* kLangExtensionsKey = "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\LangExtensions";
constexpr const char* kUserInfoKey = "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\UserInfo";
// Ends in a backslash because Load appends the language name and a subkey directly.
constexpr const char* kErrorsKey = "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\Errors\\";
constexpr const char* kProductYears = "1996-2026";

const char* const kEditorSection = CEditorSettings::kSection;

std::string EditorEntry(const char* entry) { return std::string(kEditorSection) + "\\" + entry; }

LONG ReadEditorSetting(CTqApp& app, const char* entry, LONG current, LONG min, LONG max) {
  return ReadSettingInRange(app, kEditorSection, entry, current, min, max);
}

// For entries without a range check: whatever integer is stored is accepted, and current is used
// when there is none.
LONG ReadInt(CTqApp& app, const char* entry, LONG current) {
  return app.GetProfileInt(kEditorSection, entry, current);
}

// `letter` in place of the character before the last "." of `name`.
void PutLetter(std::string& name, char letter) {
  // Replaces a character, so the length stays the same and a second call overwrites the first
  // letter: "tkapphelp.chm" with 'B' becomes "tkapphelB.chm". A name without a dot, or with its
  // only dot in front, stays unchanged.
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name[dot - 1] = letter;
}

// `letter` inserted before the last "." of `name`.
std::string InsertLetter(const std::string& name, char letter) {
  // Makes the name one character longer, unlike PutLetter: "x.hlp" with 'B' gives "xB.hlp". A name
  // without a dot comes back as it was.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return name;
  return name.substr(0, dot) + letter + name.substr(dot);
}

// Accepts either case. The cast to unsigned char is needed because toupper is undefined for
// negative char values.
bool IsLanguageLetter(char c) {
  return std::string_view("ABCDEJ").find(static_cast<char>(std::toupper(static_cast<unsigned char>(c)))) !=
         std::string_view::npos;
}

}  // namespace

void CEditorSettings::Load(CTqApp& app) {
  m_hostVersion = app.ReadHostString(kVersionKey, "Version", "4.0");
  m_productVersion = app.ReadHostString(kProductKey, "VersionString", "4.0");
  m_technicalVersion = app.ReadHostString(kProductKey, "TechnVersion", "4.0");
  m_productYears = app.ReadHostString(kProductKey, "ProdCopyright", kProductYears);
  m_hostLanguageName = app.ReadHostString(kLanguagesKey, "Current", "GERMAN");
  // The language name read just above is the value name looked up here, so the order matters. When
  // the result contains no letter from A to E, m_hostLanguage keeps its value.
  const std::string extension = app.ReadHostString(kLangExtensionsKey, m_hostLanguageName.c_str(), "A");
  if (extension.find_first_of("AaBbCcDdEe") != std::string::npos) m_hostLanguage = extension.front();
  // Only the exact text "IEC" selects 'I'; a missing entry or other text gives 'S'.
  m_mnemonic = app.ReadHostString(kLanguagesKey, "MnemonicSet", "Velumar") == "IEC" ? 'I' : 'S';
  m_userCompany = app.ReadHostString(kUserInfoKey, "Company", kNoCompany);
  m_userName = app.ReadHostString(kUserInfoKey, "Name", kNoUserName);

  // The preferences below are read relative to this base, unlike the host strings above, which
  // name their own keys.
  app.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
  m_appWindowShow = ReadInt(app, "AppWindowShow", m_appWindowShow);
  m_defaultPath = app.GetProfileString(kEditorSection, "DefaultPath", m_defaultPath);
  const std::string language =
      app.GetProfileString(kEditorSection, "DefLanguage", std::string(1, m_defaultLanguage));
  // Only the first character counts and its case is kept, so "b" is stored as 'b'.
  if (!language.empty() && IsLanguageLetter(language.front())) {
    m_defaultLanguage = language.front();
  } else if (language != std::string(1, m_defaultLanguage)) {
    NoteSettingIgnored(EditorEntry("DefLanguage"), "not a language letter");
  }
  const LONG view = ReadInt(app, "DefaultView", m_defaultView);
  // Checked while still a LONG: cast to SHORT first, 65537 would become 1 and pass as a valid
  // view.
  if (view == 1 || view == 2 || view == 4 || view == 5) {
    m_defaultView = static_cast<SHORT>(view);
  } else {
    NoteSettingIgnored(EditorEntry("DefaultView"), "not a view kind");
  }
  m_details = ReadInt(app, "Details", m_details);
  // The limits here and for AutoScale lie within a SHORT, so the casts lose nothing.
  m_defaultZoom = static_cast<SHORT>(ReadEditorSetting(app, "DefaultZoom", m_defaultZoom, 10, 10000));
  m_autoScale = static_cast<SHORT>(ReadEditorSetting(app, "AutoScale", m_autoScale, -32768, 32767));
  m_comment = ReadInt(app, "Comment", m_comment);
  m_operandList = ReadInt(app, "OperandList", m_operandList);
  m_showXrefInfo = ReadInt(app, "Show XRef-Info", m_showXrefInfo);
  m_splitWindow = ReadInt(app, "SplitWindow", m_splitWindow);
  m_windowRecycling = ReadInt(app, "WindowRecycling", m_windowRecycling);
  m_symbolBrowserActive = ReadInt(app, "SymbolBrowserActive", m_symbolBrowserActive);
  m_symbols = ReadInt(app, "Symbols", m_symbols);
  m_writeSymbols = ReadEditorSetting(app, "WriteSymbols", m_writeSymbols, 0, 2);
  m_askForAuthors = ReadInt(app, "AskForAuthorsFlag", m_askForAuthors);
  m_allowedJobs = ReadEditorSetting(app, "AllowedJobs", m_allowedJobs, 1, 5);
  m_displayDebugInfo = ReadInt(app, "DisplayDebugInfo", m_displayDebugInfo);
  m_traceJumpToNuvex = ReadInt(app, "TraceJumpToNuvex", m_traceJumpToNuvex);
  m_traceJumpToNuvexPath =
      app.GetProfileString(kEditorSection, "TraceJumpToNuvex_Path", m_traceJumpToNuvexPath);
  m_ifcObjectUpdate = ReadInt(app, "IfcObjectUpdate", m_ifcObjectUpdate);
  m_dbAuto = ReadInt(app, "DBAuto", m_dbAuto);
  m_saveLayout = ReadInt(app, "SaveLayout", m_saveLayout);
  m_xrefInfo = ReadInt(app, "XRef-Info", m_xrefInfo);
  m_merokInfo = ReadInt(app, "Merok-Info", m_merokInfo);
  // Stored as a flag but held as 1 or 2: zero gives 2, anything else gives 1. The fallback is the
  // constant 1, so a missing entry resets the notation instead of keeping the current one.
  m_conditionNotation = ReadInt(app, "KopFup", 1) == 0 ? 2 : 1;
  m_lastObjType = ReadInt(app, "ObjectType", m_lastObjType);
  m_lastObjId = ReadInt(app, "ObjectID", m_lastObjId);
  m_lastUnitType = ReadInt(app, "UnitType", m_lastUnitType);
  m_lastUnitId = ReadInt(app, "UnitID", m_lastUnitId);
  m_lastEnvType = ReadInt(app, "EnvType", m_lastEnvType);
  m_lastEnvId = ReadInt(app, "EnvID", m_lastEnvId);
  m_lastPathId = ReadInt(app, "PathID", m_lastPathId);
  m_nameExtension = ReadInt(app, "NameExtension", m_nameExtension);
  m_syncMode = ReadInt(app, "SyncMode", m_syncMode) != 0 ? 1 : 0;

  m_helpSubFolder = "Z9tkr";
  // Cleared first, so that a repeated Load without a help_path entry does not keep the earlier
  // path.
  m_furtherHelpPath.clear();
  const std::string hostFolder = app.ReadHostString(CTqApp::kHostPathsKey, "Ovrin_Dir", "");
  if (!m_hostLanguageName.empty()) {
    const std::string helpPath =
        app.ReadHostString(kErrorsKey + m_hostLanguageName + "\\TKR", "help_path", "");
    if (!helpPath.empty()) m_furtherHelpPath = hostFolder + "\\" + helpPath;
  }
  m_helpFile = hostFolder + "\\" + m_helpSubFolder + "\\" + "tkmanualA.HLP";
  // Sets the base again after the host reads. Save and SetLastObject do not set it themselves and
  // rely on finding the user's key selected.
  app.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
}

// Leaves out entries that Load also reads: AskForAuthorsFlag, IfcObjectUpdate and the seven values
// of the last object, which SetLastObject writes.
void CEditorSettings::Save(CTqApp& app) const {
  auto put = [&](const char* entry, LONG value) { app.WriteProfileInt(kEditorSection, entry, value); };
  put("DefaultView", m_defaultView);
  put("Details", m_details);
  put("DefaultZoom", m_defaultZoom);
  put("AutoScale", m_autoScale);
  put("Comment", m_comment);
  put("OperandList", m_operandList);
  put("Show XRef-Info", m_showXrefInfo);
  put("SplitWindow", m_splitWindow);
  put("WindowRecycling", m_windowRecycling);
  put("DBAuto", m_dbAuto);
  put("SaveLayout", m_saveLayout);
  put("XRef-Info", m_xrefInfo);
  put("Merok-Info", m_merokInfo);
  // The inverse of the mapping in Load: notation 1 is stored as 1, and 2 as 0.
  put("KopFup", m_conditionNotation == 1 ? 1 : 0);
  put("Symbols", m_symbols);
  put("SymbolBrowserActive", m_symbolBrowserActive);
  put("WriteSymbols", m_writeSymbols);
  app.WriteProfileString(kEditorSection, "DefaultPath", m_defaultPath);
  put("AppWindowShow", m_appWindowShow);
  put("AllowedJobs", m_allowedJobs);
  put("DisplayDebugInfo", m_displayDebugInfo);
  put("TraceJumpToNuvex", m_traceJumpToNuvex);
  app.WriteProfileString(kEditorSection, "TraceJumpToNuvex_Path", m_traceJumpToNuvexPath);
  app.WriteProfileString(kEditorSection, "DefLanguage", std::string(1, m_defaultLanguage));
  put("NameExtension", m_nameExtension);
  put("SyncMode", m_syncMode);
}

std::string CEditorSettings::GetResourceDllName() {
  // Changes the member pattern that GetDefaultResourceDllName also uses. This works because each
  // call overwrites the letter in place before returning the name.
  PutLetter(m_resourceDllPattern, m_hostLanguage);
  return m_resourceDllPattern;
}

std::string CEditorSettings::GetDefaultResourceDllName() {
  PutLetter(m_resourceDllPattern, m_defaultLanguage);
  return m_resourceDllPattern;
}

std::string CEditorSettings::GetHelpFileName(BOOL defaultLanguage) {
  if (defaultLanguage) {
    m_furtherHelpPath = InsertLetter(m_furtherHelpPath, m_defaultLanguage);
    return InsertLetter(m_helpFile, m_defaultLanguage);
  }
  return InsertLetter(m_helpFile, m_hostLanguage);
}

// Returns a path relative to the host folder, and works on a local copy, so no member changes.
std::string CEditorSettings::GetCompiledHelpFile() const {
  std::string name = m_helpSubFolder + "\\" + "tkapphelp.chm";
  PutLetter(name, m_hostLanguage);
  return name;
}

// Writes the seven values immediately rather than waiting for Save. They identify one object
// together, so they are replaced as a set.
void CEditorSettings::SetLastObject(CTqApp& app, LONG objType, LONG objId, LONG unitType, LONG unitId,
                                    LONG envType, LONG envId, LONG pathId) {
  m_lastObjType = objType;
  m_lastObjId = objId;
  m_lastUnitType = unitType;
  m_lastUnitId = unitId;
  m_lastEnvType = envType;
  m_lastEnvId = envId;
  m_lastPathId = pathId;
  app.WriteProfileInt(kEditorSection, "ObjectType", objType);
  app.WriteProfileInt(kEditorSection, "ObjectID", objId);
  app.WriteProfileInt(kEditorSection, "UnitType", unitType);
  app.WriteProfileInt(kEditorSection, "UnitID", unitId);
  app.WriteProfileInt(kEditorSection, "EnvType", envType);
  app.WriteProfileInt(kEditorSection, "EnvID", envId);
  app.WriteProfileInt(kEditorSection, "PathID", pathId);
}

CSettOptData CEditorSettings::CreateOptionsPage(int formatVersion) const {
  CSettOptData page;
  page.formatVersion = formatVersion;
  // Views 4 and 5 have their own page choices; views 1 and 2 both show as 0, and the details flag
  // tells them apart on the way back.
  page.view = m_defaultView == 4 ? 1 : m_defaultView == 5 ? 2 : 0;
  page.details = m_details != 0;
  page.dbAuto = m_dbAuto != 0;
  page.saveLayout = m_saveLayout != 0;
  // Format version 2 shows this option as off, and ReadOptionsPage then stores it as off too.
  page.xrefInfo = formatVersion == 2 ? 0 : m_xrefInfo != 0;
  page.comment = m_comment != 0;
  page.symbols = m_symbols != 0;
  page.windowRecycling = m_windowRecycling != 0;
  page.merokInfo = m_merokInfo != 0;
  // One stored value is split over two fields: 2 sets the "both" flag with writeSymbols at 0,
  // while 0 and 1 go into writeSymbols with the flag clear.
  page.writeSymbolsBoth = m_writeSymbols == 2;
  page.writeSymbols = m_writeSymbols == 2 ? 0 : static_cast<int>(m_writeSymbols);
  page.notation = m_conditionNotation == 1 ? 1 : 0;
  page.allowedJobs = m_allowedJobs;
  page.nameExtension = m_nameExtension != 0;
  page.syncMode = m_syncMode;
  return page;
}

// Takes the page's values into memory only; Save has to follow for them to reach the registry.
bool CEditorSettings::ReadOptionsPage(const CSettOptData& page) {
  // Choice 0 becomes view 2 with details and view 1 without, so a stored view 2 whose details flag
  // was off comes back as 1.
  m_defaultView = page.view == 1 ? 4 : page.view == 2 ? 5 : page.details ? 2 : 1;
  m_details = page.details;
  m_dbAuto = page.dbAuto;
  m_saveLayout = page.saveLayout;
  m_xrefInfo = page.formatVersion == 2 ? 0 : page.xrefInfo;
  m_comment = page.comment;
  m_symbols = page.symbols;
  m_windowRecycling = page.windowRecycling;
  m_merokInfo = page.merokInfo;
  const LONG writeSymbols = page.writeSymbolsBoth ? 2 : page.writeSymbols == 1 ? 1 : 0;
  // Must be worked out before m_writeSymbols is overwritten. It is true only when the setting
  // moves into or out of 2: from 1 to 2 gives true, from 0 to 1 gives false.
  const bool recheck = (writeSymbols == 2) != (m_writeSymbols == 2);
  m_writeSymbols = writeSymbols;
  m_conditionNotation = page.notation == 1 ? 1 : 2;
  m_allowedJobs = page.allowedJobs;
  m_nameExtension = page.nameExtension;
  m_syncMode = page.syncMode == 1 ? 1 : 0;
  return recheck;
}
