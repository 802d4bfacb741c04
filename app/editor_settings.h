// The editor's own settings: "Settings\Misc" of the profile key, and what
// the host publishes in HKEY_LOCAL_MACHINE (language, paths, versions, user).
#pragma once

#include <string>

#include "platform/base/types.h"

class CTqApp;
struct CSettOptData;

class CEditorSettings {
 public:
  static constexpr const char* kSection = "Settings\\Misc";

  CEditorSettings() = default;
  virtual ~CEditorSettings() = default;

  // Reads the host's values, then "Settings\Misc"; a missing value keeps its
  // default, a damaged one its default and a note in the trace.
  void Load(CTqApp& app);
  // Writes "Settings\Misc" (not the host's values, "AskForAuthorsFlag",
  // "IfcObjectUpdate" nor the last chosen object).
  void Save(CTqApp& app) const;

  // The resource library name with the host (default) language letter in
  // place of the character before the last "."; the pattern keeps the letter.
  std::string GetResourceDllName();
  std::string GetDefaultResourceDllName();
  // The help file with the default (or host) language letter before its last
  // "."; with the default letter the further help path gets it too.
  std::string GetHelpFileName(BOOL defaultLanguage);
  std::string GetCompiledHelpFile() const;
  // The object the host's browsers returned last; written at once.
  void SetLastObject(CTqApp& app, LONG objType, LONG objId, LONG unitType, LONG unitId, LONG envType,
                     LONG envId, LONG pathId);

  // The editor options page's fields from the settings, and back. Taking
  // the page back answers whether "WriteSymbols" changed from or to 2 (the
  // active block must then be checked again).
  CSettOptData CreateOptionsPage(int formatVersion) const;
  bool ReadOptionsPage(const CSettOptData& page);

  // Host values.
  char m_hostLanguage = 'B';
  char m_defaultLanguage = 'B';
  char m_mnemonic = 'S';
  std::string m_resourceDllPattern = "tkresx.DLL";
  std::string m_defaultPath = "c:\\";
  std::string m_helpFile = "tkmanualx.HLP";
  // What the host's user information holds when nobody registered the
  // product; the about box shows these in the user's language.
  static constexpr const char* kNoCompany = "Unregistered";
  static constexpr const char* kNoUserName = "No Name";
  std::string m_userCompany;
  std::string m_userName;
  std::string m_productVersion;
  std::string m_additionalText;
  std::string m_furtherHelpPath;
  std::string m_productYears;
  std::string m_technicalVersion;
  std::string m_helpSubFolder = "Z9tkr";
  std::string m_hostVersion;
  std::string m_hostLanguageName;  // not kept by the host table; for the help path

  // "Settings\Misc".
  SHORT m_defaultView = 2;
  LONG m_details = 0;
  SHORT m_viewOption = 1;  // not stored
  SHORT m_defaultZoom = 100;
  SHORT m_autoScale = 0;
  LONG m_symbols = 1;
  LONG m_comment = 1;
  LONG m_operandList = 0;
  LONG m_writeSymbols = 1;
  LONG m_askForAuthors = 1;
  LONG m_allowedJobs = 2;
  LONG m_traceJumpToNuvex = 0;
  std::string m_traceJumpToNuvexPath;
  LONG m_displayDebugInfo = 0;
  LONG m_ifcObjectUpdate = 1;
  LONG m_splitWindow = 0;
  LONG m_windowRecycling = 0;
  LONG m_dbAuto = 1;
  LONG m_saveLayout = 1;
  LONG m_xrefInfo = 1;
  LONG m_showXrefInfo = 0;
  LONG m_merokInfo = 1;
  LONG m_symbolBrowserActive = 0;
  LONG m_appWindowShow = 1;
  LONG m_conditionNotation = 2;  // 1 FBD, 2 LAD
  LONG m_nameExtension = 0;
  LONG m_syncMode = 0;

  // The last chosen host object.
  LONG m_lastObjType = 0;
  LONG m_lastObjId = 0;
  LONG m_lastUnitType = 0;
  LONG m_lastUnitId = 0;
  LONG m_lastEnvType = 0;
  LONG m_lastEnvId = 0;
  LONG m_lastPathId = 0;
};
