/*
 * Installer actions that work from an ini file unpacked out of the package, from installer
 * properties and from the registry. StreamOutControlFileAction writes the control file to the path
 * that EraseDirsAction reads, so the file has to be in place before folders can be deleted.
 * Trouble with a single list entry is logged and the loop goes on with the next one. Only
 * SetDirsAction and ExitIfStandAloneAction can hand an error back to the installer.
 */
#include "setup/control_file.h"

#include <filesystem>

#include "platform/base/codepage.h"
#include "platform/registry/registry.h"
#include "setup/log_file.h"
#include "setup/msi_text.h"
#include "setup/package_data.h"
#include "setup/setup_text.h"

namespace tk::setup {

namespace fs = std::filesystem;
using detail::TimeText;

namespace {

// Without an ini path the result is an empty text, which EraseDirsAction takes as the end of its
// list.
std::string ControlEntry(const std::optional<fs::path>& ini, const char* section, const std::string& key) {
  std::string value;
  if (ini) GetProfString(*ini, section, key, value);
  return value;
}

// A base folder with a trailing backslash.
std::string AsBase(std::string folder) {
  // Rebased joins base and rest without adding a separator, so the backslash has to come from
  // here. An empty folder stays empty instead of turning into the root "\".
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// The entry with every `token` and then a leading backslash removed, put
// after `base`; empty when nothing remains.
std::string Rebased(std::string entry, const std::string& token, const std::string& base) {
  detail::ReplaceAll(entry, token, "");
  if (!entry.empty() && entry.front() == '\\') entry.erase(0, 1);
  // An entry that was nothing but its token comes back empty and not as the base itself, so the
  // caller never aims at the whole base folder.
  return entry.empty() ? std::string() : base + entry;
}

}  // namespace

UINT StreamOutControlFileAction(MSIHANDLE install) {
  CRuntimeLogFile log(LogVariant::kComp);
  log.StartLog(install);
  log.Write(8, "\nCA: _StreamOutSteuerdatei  BEGIN  %s", TimeText("[%H:%M:%S]").c_str());
  const std::string support = GetSupportDir(install);
  log.Write(8, "\nStreamOut files from '%s'..", support.c_str());
  const std::string control = GetControlFilePath(install);
  StreamOutBinaryRow(install, "Steuerdatei", control);
  log.Write(8, "Streamed out: %s", control.c_str());
  StreamOutBinaryRow(install, "setupcomp", support + "brelvon.dll");
  // Resolved after the control file was written, because the names of the further programs stand
  // in that file.
  const std::optional<fs::path> ini = HostPath(install, control);
  for (int n = 1;; ++n) {
    std::string name;
    // The numbering must have no gap: with FileName1 and FileName3 only the first is written.
    if (!ini || GetProfString(*ini, "StartSetupAppl", "FileName" + std::to_string(n), name) <= 0) break;
    // The name is tested before it is joined to the support folder, so a name that leads out of
    // the folder is never written. Such a name is logged and the loop goes on.
    if (!StaysInFolder(name) ||
        StreamOutBinaryRow(install, "KYBTmpStart" + std::to_string(n), support + name) != 0)
      log.Write(1, "Streaming out failed for: %s", name.c_str());
    else
      log.Write(9, "  Streamed out for 'StartSetupAppl': %s", name.c_str());
  }
  log.Write(8, "CA: _StreamOutSteuerdatei  END  %s", TimeText("[%H:%M:%S]").c_str());
  return ERROR_SUCCESS;
}

// Replaces the placeholder of each entry by a base folder and deletes the result only if it lies
// below that base. An entry without a placeholder has no base and is refused, even when it is a
// complete path.
UINT EraseDirsAction(MSIHANDLE install) {
  CRuntimeLogFile log(LogVariant::kComp);
  log.StartLog(install);
  log.Write(8, "\nCA: _KYB_EraseDirs  BEGIN  %s", TimeText("[%H:%M:%S]").c_str());
  const std::optional<fs::path> ini = HostPath(install, GetControlFilePath(install));
  const std::string main_product = ControlEntry(ini, "MainProd", "Name");
  for (int n = 1; n <= 20; ++n) {
    std::string entry = ControlEntry(ini, "EraseDirs", "Dir" + std::to_string(n));
    // The first empty entry ends the list, so Dir3 is not looked at when Dir2 is missing.
    if (entry.empty()) break;
    // Kept for the log, since Rebased may leave the entry empty.
    const std::string written = entry;
    // Each base of the entry is resolved in turn; the folder goes only when
    // it lies strictly below the last base resolved.
    std::string base;
    struct PropertyBase {
      const char* token;
      const char* property;
      const char* line;
    };
    for (const PropertyBase& b :
         {PropertyBase{"[COMMONDIR]", "CommonFilesFolder",
                       "read CommonDir from MSI Property CommonFilesFolder= %s"},
          PropertyBase{"[INSTALLDIR]", "INSTALLDIR", "read INSTALLDIR from MSI Property INSTALLDIR= %s"}}) {
      if (entry.find(b.token) == std::string::npos) continue;
      UINT rc = 0;
      const std::string value = detail::GetPropertyText(install, b.property, 260, rc);
      if (rc != ERROR_SUCCESS || value.empty()) {
        // A token without a value also drops the base found for the token before it. Unless a
        // later step sets a base again, the folder is refused.
        base.clear();
        continue;
      }
      base = AsBase(value);
      log.Write(11, b.line, base.c_str());
      entry = Rebased(entry, b.token, base);
    }
    if (entry.find("MAIN:") != std::string::npos) {
      std::string path;
      // From here only the registry can supply the base. If it yields none, the base stays empty
      // and nothing is deleted.
      base.clear();
      HKEY key = nullptr;
      const std::string product_key = "SOFTWARE\\Korvath\\Kelbo\\" + main_product;
      // Whether the product key exists decides where the path comes from: with the key there but
      // no Path in it, SharedPath is not tried.
      if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, product_key.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        if (ReadRegString(HKEY_LOCAL_MACHINE, product_key, "Path", path) == 0 && !path.empty()) {
          base = AsBase(path);
          log.Write(11, "main path from REG= %s", base.c_str());
        }
      } else if (ReadRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Kelbo\\Global", "SharedPath", path) ==
                     0 &&
                 !path.empty()) {
        base = AsBase(path);
        log.Write(11, "SharedPath from REG= %s", base.c_str());
      }
      if (!base.empty()) entry = Rebased(entry, "MAIN:", base);
    }
    const std::optional<fs::path> base_place = base.empty() ? std::nullopt : HostPath(install, base);
    const std::optional<fs::path> place = entry.empty() ? std::nullopt : HostPath(install, entry);
    if (base_place && place && detail::StrictlyBelow(*base_place, *place)) {
      log.Write(10, "Directory to delete= %s", entry.c_str());
      DeleteDirectoryTree(*place);
    } else {
      log.Write(0, "Directory  %s  cannot delete", (entry.empty() ? written : entry).c_str());
    }
  }
  log.Write(8, "CA: _KYB_EraseDirs  END  %s", TimeText("[%H:%M:%S]").c_str());
  return ERROR_SUCCESS;
}

// Works in two steps, first the Start-menu folder, then the numbered redirects. An error in
// reading the menu property ends the action before any redirect is made.
UINT SetDirsAction(MSIHANDLE install) {
  CRuntimeLogFile log(LogVariant::kComp);
  log.StartLog(install);
  log.Write(8, "\nCA: _KYB_SetDirs  BEGIN  %s", TimeText("[%H:%M:%S]").c_str());
  UINT rc = 0;
  const std::string place = detail::GetPropertyText(install, "STARTMENU_PLACE", 1024, rc);
  log.Write(11, " STARTMENU_PLACE: %s", place.c_str());
  // "PLUS" and "CLASSIC" choose; otherwise the Windows version does: the
  // classic menu before version 6.
  const bool later_windows = detail::DecimalOf(detail::GetPropertyText(install, "VersionNT", 1024, rc)) >= 600;
  const std::string upper_place = AnsiUpper(place);
  // With VersionNT 601 and no STARTMENU_PLACE the menu is not classic; with 501 it is. PLUS or
  // CLASSIC, in upper or lower case, overrides the version.
  const bool classic = upper_place != "PLUS" && (upper_place == "CLASSIC" || !later_windows);
  const char* property = classic ? "StartMenuFolder" : "KORVATH_AUTOMATION";
  // This call sets rc anew, so a failed read of the place or the version is not what gets
  // returned.
  const std::string menu = detail::GetPropertyText(install, property, 1024, rc);
  if (rc != ERROR_SUCCESS) {
    log.Write(0, " Get Property %s failed", property);
    return rc;
  }
  log.Write(9, classic ? " Set classic startmenue= %s" : " Set Vista startmenue= %s", menu.c_str());
  if (!menu.empty())
    MsiSetTargetPath(install, "KORVATHMENUFOLDER", menu.c_str());
  else
    log.Write(0, " Property KORVATHMENUFOLDER is empty !");

  const std::string count = detail::GetPropertyText(install, "SWITCHDIR_NUMBER", 1024, rc);
  // A count of 2 makes the loop look at SWITCHDIR_1 and SWITCHDIR_2, each with its _CONDITION
  // property and its _ALT folder. A missing or empty count means no redirects.
  const int switches = rc == ERROR_SUCCESS && !count.empty() ? detail::DecimalOf(count) : 0;
  for (int i = 1; i <= switches; ++i) {
    const std::string name = "SWITCHDIR_" + std::to_string(i);
    const std::string condition_name = name + "_CONDITION";
    const std::string condition = detail::GetPropertyText(install, condition_name, 1024, rc);
    if (rc != ERROR_SUCCESS || condition.empty()) {
      log.Write(0, " cannot read ConditionalDestination !");
      // A missing condition skips this number only; the loop is bound by the count and not by the
      // first gap.
      continue;
    }
    // A false condition leaves the folder as it is without a log line. One that cannot be
    // evaluated is logged, and the folder stays as well.
    const MSICONDITION result = MsiEvaluateCondition(install, condition.c_str());
    if (result == MSICONDITION_TRUE) {
      char path[1024];
      DWORD size = sizeof path;
      if (MsiGetTargetPath(install, (name + "_ALT").c_str(), path, &size) == ERROR_SUCCESS &&
          MsiSetTargetPath(install, name.c_str(), path) == ERROR_SUCCESS)
        log.Write(9, "%s was changed to %s", name.c_str(), path);
    } else if (result == MSICONDITION_ERROR) {
      log.Write(9, " Condition Error at:  %s= %s", condition_name.c_str(), condition.c_str());
    }
  }
  log.Write(8, "CA: _KYB_SetDirs  END  %s", TimeText("[%H:%M:%S]").c_str());
  return ERROR_SUCCESS;
}

// Follows a reference in two steps: the Dependency1 key names another key and a value in it, and
// the component is still needed when that value holds a text.
int TestUninstDependencies(const std::string& mode_ansi, const std::string& component_ansi) {
  const std::string component = Cp1252ToUtf8(component_ansi), mode = Cp1252ToUtf8(mode_ansi);
  if (mode == "2" || AnsiCompareNoCase(mode, "Pre") == 0) return 0;
  const std::string key = "Software\\Korvath\\Shared Tools\\" + component + "\\Dependency1";
  HKEY k = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
  RegCloseKey(k);
  std::string other_key, other_value, found;
  ReadRegString(HKEY_LOCAL_MACHINE, key, "NoUninstIfKey", other_key);
  ReadRegString(HKEY_LOCAL_MACHINE, key, "NoUninstIfValueExists", other_value);
  // Both names are required; half a reference counts as no dependency.
  if (other_key.empty() || other_value.empty()) return 0;
  ReadRegString(HKEY_LOCAL_MACHINE, other_key, other_value, found);
  return found.empty() ? 0 : 1;
}

// Any one of the three properties with a text in it lets the setup go on. Otherwise the refusal is
// shown, marked in a property and in the registry, and returned as an error.
UINT ExitIfStandAloneAction(MSIHANDLE install) {
  CRuntimeLogFile log(LogVariant::kComp);
  log.StartLog(install);
  log.Write(8, "\n\nCA: _ExitIfStandAlone   %s", TimeText("[%Y-%m-%d %H:%M:%S]").c_str());
  std::string external, nested, deinst;
  ReadProperty(install, "KYB_CALLED_EXTERNAL", external);
  ReadProperty(install, "KYB_CALLED_NESTED", nested);
  ReadProperty(install, "KYB_DEINST", deinst);
  log.Write(8, "Ext: %s - Nested: %s - Deinst: %s", external.c_str(), nested.c_str(), deinst.c_str());
  if (!external.empty() || !nested.empty() || !deinst.empty()) return ERROR_SUCCESS;
  log.Write(0, "Setup not properly called! No standalone use allowed !!!");
  log.Write(7, "=========================================================================\n");
  // No window of our own: the installer shows or logs the text as its UI
  // level allows (also unattended).
  if (MSIHANDLE record = MsiCreateRecord(0)) {
    // Field 0 is the format text of a record, so a record without further fields is enough.
    MsiRecordSetString(record, 0, "This shared component cannot be used alone!");
    MsiProcessMessage(install, INSTALLMESSAGE_INFO, record);
    MsiCloseHandle(record);
  }
  MsiSetProperty(install, "KYB_COMP_BREAK", "1");
  HKEY key = nullptr;
  bool written = false;
  // The key is opened and not created. If it is missing, nothing is written and the log line below
  // reports it.
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Korvath\\Shared Tools\\CompSetup", 0, KEY_SET_VALUE,
                   &key) == ERROR_SUCCESS) {
    // The 3 bytes are the two characters of -4 and the closing zero, which belongs to the size of
    // a REG_SZ value.
    written = RegSetValueEx(key, "SetupSucceeded", 0, REG_SZ, reinterpret_cast<const BYTE*>("-4"), 3) ==
              ERROR_SUCCESS;
    RegCloseKey(key);
  }
  if (!written) log.Write(2, "Could not set 'SetupSucceeded' in registry.");
  return ERROR_INSTALL_TRANSFORM_FAILURE_POLICY;
}

}  // namespace tk::setup
