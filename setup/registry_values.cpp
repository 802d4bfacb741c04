/*
 * Writes string values into existing registry keys as listed in an ini file that travels in the
 * package's Binary table. The action first streams that file into the support folder, then handles
 * one section after another: it reads the entry, asks the installer for the state of the component
 * it belongs to, and sets the value if that component is selected. A section that fails a check is
 * logged and skipped without affecting the others.
 */
#include "setup/registry_values.h"

#include <filesystem>

#include "platform/registry/registry.h"
#include "setup/log_file.h"
#include "setup/msi_text.h"
#include "setup/package_data.h"

namespace tk::setup {

namespace fs = std::filesystem;

namespace {

bool Selecting(INSTALLSTATE s) {
  return s == INSTALLSTATE_ADVERTISED || s == INSTALLSTATE_LOCAL || s == INSTALLSTATE_SOURCE ||
         s == INSTALLSTATE_DEFAULT;
}

// An ini value as a 1024-character buffer holds it.
std::string IniText(const fs::path& ini, const std::string& section, const char* key) {
  std::string value;
  // The return code is not needed: a missing key leaves `value` empty, and the callers work with
  // that.
  GetProfString(ini, section, key, value);
  if (value.size() > 1023) value.resize(1023);
  return value;
}

}  // namespace

bool ComponentSelected(INSTALLSTATE installed, INSTALLSTATE action) {
  // The planned action decides. Only when it is unknown does the installed state count: a local
  // component with action absent is not selected, with action unknown it is.
  return Selecting(action) || (action == INSTALLSTATE_UNKNOWN && Selecting(installed));
}

UINT WriteRegistryValuesAction(MSIHANDLE install) {
  CRuntimeLogFile log(LogVariant::kComp);
  log.StartLog(install);
  log.Write(8, "\nCA: _KYB_WriteRegistryValues  BEGIN  %s", detail::TimeText("[%H:%M:%S]").c_str());

  UINT rc = 0;
  std::string folder = detail::GetPropertyText(install, "SUPPORTDIR", 1024, rc);
  std::optional<fs::path> list;
  if (!folder.empty()) {
    log.Write(10, "create Directory for IniFile: %s", folder.c_str());
    if (auto dir = HostPath(install, folder)) {
      std::error_code ec;
      // Must come before the row is streamed out, which opens the file but makes no folders.
      fs::create_directories(*dir, ec);
    }
    if (folder.back() != '\\') folder += '\\';
    folder += "MBRegEntries.ini";
    log.Write(10, "Streamout MBRegEntries.ini to: %s", folder.c_str());
    StreamOutBinaryRow(install, "MBRegEntries", folder);
    list = HostPath(install, folder);
  } else {
    log.Write(0, "SupportDir empty");
  }

  // A list that cannot be read has no sections, so the loop does not run.
  const std::vector<std::string> sections = list ? GetProfSectionNames(*list) : std::vector<std::string>{};
  std::size_t name_pos = 0;
  for (const std::string& section : sections) {
    log.Write(9, " ");
    log.Write(11, "Extract Entryname from %s begin: %d end: %d ", section.c_str(), static_cast<int>(name_pos),
              static_cast<int>(name_pos + section.size()));
    // Used for the log only. It counts as if the names stood in one buffer with a terminator after
    // each: "AB" and "CDE" are logged as 0 to 2 and 3 to 6.
    name_pos += section.size() + 1;
    const std::string root_text = IniText(*list, section, "szKeyRoot");
    // The number is an index into `kRoots`, so a missing root means HKEY_LOCAL_MACHINE. Text that
    // is not a number reads as 0, which is HKEY_CLASSES_ROOT.
    const int root = root_text.empty() ? 2 : detail::DecimalOf(root_text);
    const std::string key = IniText(*list, section, "Key");
    const std::string name = IniText(*list, section, "EntryName");
    const std::string value = IniText(*list, section, "EntryValue");
    const std::string component = IniText(*list, section, "Component");
    log.Write(11, "Component: %s", component.c_str());
    if (key.empty()) {
      log.Write(0, "Key Empty ");
      continue;
    }
    INSTALLSTATE installed = INSTALLSTATE_UNKNOWN, action = INSTALLSTATE_UNKNOWN;
    if (MsiGetComponentState(install, component.c_str(), &installed, &action) != ERROR_SUCCESS) {
      log.Write(0, "GetComponentstate failed ");
      continue;
    }
    log.Write(10, "Action state: %s - Install state: %s", InstallStateName(action).c_str(),
              InstallStateName(installed).c_str());
    if (!ComponentSelected(installed, action)) {
      log.Write(9, "  Component not selected (%d)", action);
      continue;
    }
    log.Write(11, "Component selected");
    static const HKEY kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS};
    static const char* const kRootNames[] = {"KeyRoot: HKCR", "KeyRoot: HKCU", "KeyRoot: HKLM",
                                             "KeyRoot: HKU"};
    // Stays in force for numbers outside 0 to 3, which also log no root name.
    HKEY root_key = HKEY_LOCAL_MACHINE;
    if (root >= 0 && root <= 3) {
      root_key = kRoots[root];
      log.Write(11, "%s", kRootNames[root]);
    }
    HKEY k = nullptr;
    // Opens without creating, so an entry whose key does not exist is skipped.
    if (RegOpenKeyEx(root_key, key.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &k) !=
        ERROR_SUCCESS) {
      log.Write(0, "RegOpenKey failed: %s", key.c_str());
      continue;
    }
    // The size of a REG_SZ value includes its terminator, hence the added 1.
    RegSetValueEx(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
    log.Write(8, "    Set [%s] \"%s\" = \"%s\"", key.c_str(), name.c_str(), value.c_str());
    log.WriteRaw("\n");
    RegCloseKey(k);
  }
  log.Write(8, "CA: _KYB_WriteRegistryValues  END  %s", detail::TimeText("[%H:%M:%S]").c_str());
  // Returned even when entries were skipped; only the log shows those.
  return ERROR_SUCCESS;
}

}  // namespace tk::setup
