/*
 * Undoes the self-registration of files listed in an ini control file. UnregisterFilesAction opens
 * the log and calls UnregisterFiles, which first builds a search path for launched programs and
 * then walks the entries from last to first. Each entry must ask for unregistration, exist as a
 * file and lie below an installation folder. It is then handled by kind: a program is launched
 * with a switch, a type library loses its registry keys, and another file is loaded and its entry
 * point called. Failures go to the log and the walk continues.
 */
#include "setup/unregister.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/base/codepage.h"
#include "setup/launch.h"
#include "setup/log_file.h"
#include "setup/msi_text.h"
#include "setup/package_data.h"
#include "setup/setup_text.h"

namespace tk::setup {

namespace fs = std::filesystem;
using detail::ReplaceAll;

namespace {

constexpr const char* kRegisterSection = "RegisterFiles";

// An ini value of the control file as a buffer of `size` characters holds it.
std::string ControlValue(const std::optional<fs::path>& ini, const char* section, const std::string& key,
                         std::size_t size = 1024) {
  std::string value;
  if (ini) GetProfString(*ini, section, key, value);
  if (value.size() >= size) value.resize(size - 1);
  return value;
}

std::string Numbered(const char* key, int n) { return key + std::to_string(n); }

// A folder of an entry: tokens replaced, then property references expanded.
// False when the expansion failed (the text is expanded as far as it went).
bool ResolveFolder(MSIHANDLE install, std::string& text) {
  std::string common;
  if (GetCommonPath(common))
    ReplaceAll(text, "COM:\\", common);
  else
    ReplaceAll(text, "COM:", "[CommonFilesFolder]Korvath");
  ReplaceAll(text, "WINSYS:\\", "[SystemFolder]");
  ReplaceAll(text, "WIN:\\", "[WindowsFolder]");
  ReplaceAll(text, "MAIN:\\", "[INSTALLDIR]");
  ReplaceAll(text, "[WINCOMMON]", "[CommonFilesFolder]");
  return ExpandProperties(install, text) == 0;
}

void StripTrailingBackslashes(std::string& text) {
  while (!text.empty() && text.back() == '\\') text.pop_back();
}

// An installation folder itself does not count, only what lies below it. When none of the folders
// is known, no file passes.
bool InsideInstallation(MSIHANDLE install, const fs::path& place) {
  for (const fs::path& folder : detail::InstallationFolders(install))
    if (detail::StrictlyBelow(folder, place)) return true;
  return false;
}

// The programs' search path: the installation folders of the extra entries
// that lie on this machine, then the installer's own PATH.
std::vector<fs::path> HostSearchPath(MSIHANDLE install, const std::string& entries, bool with_current) {
  std::vector<fs::path> path;
  // The entries are installation paths separated by semicolons and need HostPath; the PATH of this
  // process already names local places and is separated by colons.
  for (const std::string& e : detail::SplitText(entries, ';'))
    if (auto host = HostPath(install, e)) path.push_back(*host);
  if (const char* current = std::getenv("PATH"); with_current && current)
    for (const std::string& e : detail::SplitText(current, ':')) path.emplace_back(e);
  return path;
}

// Calls the library's DllUnregisterServer: its result, or -1 when the
// library or the entry point is missing.
long UnregisterInProcessServer(const fs::path& library, CLogFile& log) {
  // RTLD_NOW makes unresolved symbols fail the load here and not in the middle of the call;
  // RTLD_LOCAL keeps the library's symbols from later loads.
  void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    log.Write(1, "Cannot load %s: %s", library.c_str(), dlerror());
    return -1;
  }
  long result = -1;
  using Entry = HRESULT (*)();  // as the module defines it
  if (auto entry = reinterpret_cast<Entry>(dlsym(module, "DllUnregisterServer")))
    result = entry();
  else
    log.Write(1, "%s has no entry point DllUnregisterServer", library.c_str());
  // The library may be unloaded only after the entry point has returned; the result is a plain
  // number and outlives it.
  dlclose(module);
  return result;
}

}  // namespace

// Reads SearchInPath1, SearchInPath2 and so on up to the first empty one. `all` receives every
// expanded entry, `added` only those not yet in PATH: with A already there and B new, `all` is
// "A;B;" and `added` is "B;". The result is -1 when an entry could not be expanded, but the
// remaining entries are still collected.
int BuildSearchPath(MSIHANDLE install, const std::string& control_file, std::string& added, std::string& all,
                    CLogFile& log) {
  added.clear();
  all.clear();
  int result = 0;
  const char* env = std::getenv("PATH");
  // The installer's PATH names places on this machine.
  const std::vector<std::string> current =
      detail::SplitText(std::string(env ? env : "").substr(0, 2047), ':');
  const std::optional<fs::path> ini = HostPath(install, control_file);
  for (int n = 1;; ++n) {
    const std::string value = ControlValue(ini, "Environment", Numbered("SearchInPath", n), 2048);
    if (value.empty()) break;
    std::string expanded = value;
    if (ExpandProperties(install, expanded) != 0) {
      log.Write(1, "Unknown property in 'SearchInPath [*]': %s", value.c_str());
      result = -1;
      continue;
    }
    log.Write(11, "Added to temporary environment: %s (input: %s)", expanded.c_str(), value.c_str());
    const std::optional<fs::path> place = HostPath(install, expanded);
    // An entry without a place on this machine cannot be compared with PATH and counts as new.
    const bool known = place && std::find(current.begin(), current.end(), place->string()) != current.end();
    if (!known) added += expanded + ";";
    all += expanded + ";";
  }
  return result;
}

// Searches every library, version and locale below TypeLib for the file, ignoring case, and
// deletes each version that names it. Returns ERROR_FILE_NOT_FOUND unless at least one version was
// deleted.
LONG UnregisterTypeLibraryFile(const std::string& file) {
  HKEY libs = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "TypeLib", 0, KEY_READ, &libs) != ERROR_SUCCESS)
    return ERROR_FILE_NOT_FOUND;
  // The names are copied and the key is closed before anything is deleted, because deletions would
  // shift the positions of a running enumeration.
  const std::vector<std::string> ids = detail::SubKeyNames(libs);
  RegCloseKey(libs);
  LONG result = ERROR_FILE_NOT_FOUND;
  for (const std::string& id : ids) {
    const std::string lib = "TypeLib\\" + id;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, lib.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    const std::vector<std::string> versions = detail::SubKeyNames(key);
    RegCloseKey(key);
    for (const std::string& version : versions) {
      const std::string ver = lib + "\\" + version;
      HKEY vkey = nullptr;
      if (RegOpenKeyEx(HKEY_CLASSES_ROOT, ver.c_str(), 0, KEY_READ, &vkey) != ERROR_SUCCESS) continue;
      const std::vector<std::string> locales = detail::SubKeyNames(vkey);
      RegCloseKey(vkey);
      bool names_file = false;
      for (const std::string& locale : locales) {
        for (const char* platform : {"win32", "win64"}) {
          std::string registered;
          if (ReadRegString(HKEY_CLASSES_ROOT, ver + "\\" + locale + "\\" + platform, "", registered) == 0 &&
              AnsiCompareNoCase(registered, file) == 0)
            names_file = true;
        }
      }
      // One matching locale or platform is enough to delete the whole version with everything
      // below it.
      if (names_file && detail::DeleteKeyTree(HKEY_CLASSES_ROOT, ver) == ERROR_SUCCESS)
        result = ERROR_SUCCESS;
    }
    // The library's key goes with its last version.
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, lib.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      const bool empty = detail::SubKeyNames(key).empty();
      RegCloseKey(key);
      if (empty && result == ERROR_SUCCESS) detail::DeleteKeyTree(HKEY_CLASSES_ROOT, lib);
    }
  }
  return result;
}

void UnregisterFiles(MSIHANDLE install, CLogFile& log, const std::string& control_file) {
  log.Write(8, "UnRegisterFiles:");
  const std::optional<fs::path> ini = HostPath(install, control_file);
  // An empty first entry means there is nothing to do, whatever MaxCount says.
  if (ControlValue(ini, kRegisterSection, "FileName1").empty()) return;

  std::string added, all;
  BuildSearchPath(install, control_file, added, all, log);
  log.Write(11, "Path to add from ini: %s", added.c_str());
  std::optional<std::vector<fs::path>> search_path;
  if (!added.empty()) {
    const char* env = std::getenv("PATH");
    const std::string current = std::string(env ? env : "").substr(0, 1023);
    log.Write(11, "Actual path: %s", current.c_str());
    // From 512 characters on, PATH is left out and `all` is used, so that listed folders which
    // were only in PATH are not lost. With 400 characters in PATH, 111 more still fit, while 112
    // switch over.
    const bool too_long = current.size() + added.size() >= 512;
    search_path = HostSearchPath(install, too_long ? all : added, !too_long);
    std::string shown = too_long ? all : added + current;
    ReplaceAll(shown, "%", "%%");
    log.Write(11, "Used Environment: %s", shown.c_str());
  }

  const int max_count = detail::DecimalOf(ControlValue(ini, kRegisterSection, "MaxCount"));
  int last = 0;
  // MaxCount carries the count across gaps. With entries 1, 2 and 4, a MaxCount of 4 gives last =
  // 4, while 0 stops at the gap and gives 2.
  for (int n = 1; !ControlValue(ini, kRegisterSection, Numbered("FileName", n)).empty() || n <= max_count;
       ++n)
    last = n;

  // Runs backwards, so files are unregistered in the reverse of their listed order.
  for (int n = last; n >= 1; --n) {
    const std::string name = ControlValue(ini, kRegisterSection, Numbered("FileName", n));
    if (name.empty()) continue;
    // Both switches ignore case. A system core file is left alone even when its UnRegister value
    // is YES.
    if (AnsiUpper(ControlValue(ini, kRegisterSection, Numbered("SysCoreFile", n))) == "YES") continue;
    if (AnsiUpper(ControlValue(ini, kRegisterSection, Numbered("UnRegister", n))) != "YES") continue;

    std::string folder = ControlValue(ini, kRegisterSection, Numbered("Search", n));
    if (!folder.empty()) {
      log.Write(10, "SearchPath= %s", folder.c_str());
      // A failed expansion is only logged; the partly expanded folder is still used, and the file
      // test below decides.
      if (!ResolveFolder(install, folder))
        log.Write(1, "Unknown property in 'Search' in section '[RegisterFiles]': %s", folder.c_str());
    } else {
      UINT rc = 0;
      folder = detail::GetPropertyText(install, "SystemFolder", 1024, rc);
    }
    // The separator is added again when the full path is built, so a folder with or without one
    // gives the same path.
    StripTrailingBackslashes(folder);

    std::optional<fs::path> work_folder;
    // The key is spelled "WorDir" here, and control files must match it. The folder is passed on
    // to launched programs only; this process does not change its own.
    std::string work = ControlValue(ini, kRegisterSection, Numbered("WorDir", n));
    if (!work.empty()) {
      log.Write(10, "WorkPath= %s", work.c_str());
      if (!ResolveFolder(install, work)) log.Write(1, "Unknown property in 'szWorkPath: %s", work.c_str());
      log.Write(8, "                   ChangeWorkingDir to: %s", work.c_str());
      work_folder = HostPath(install, work);
      if (!work_folder) log.Write(1, "set current directory to %s failed", work.c_str());
    }

    const std::string full = folder + "\\" + name;
    const std::optional<fs::path> place = HostPath(install, full);
    std::error_code ec;
    if (!place || !fs::is_regular_file(*place, ec)) {
      log.Write(1, "%s; %s not found.", folder.c_str(), name.c_str());
      continue;
    }
    // This must stay ahead of the branches below, because they run code from the file itself.
    if (!InsideInstallation(install, *place)) {
      log.Write(1, "%s is outside the installation's folders: not unregistered", full.c_str());
      continue;
    }
    const std::string version = GetFileVers(*place);
    const std::string upper = AnsiUpper(full);
    if (upper.find(".EXE") != std::string::npos) {
      log.Write(11, "   Unregister commandline calling: %s /UNREGSERVER", upper.c_str());
      LaunchRequest request;
      request.program = *place;
      request.arguments = {"/UNREGSERVER"};
      if (work_folder) request.working_folder = *work_folder;
      request.search_path = search_path;
      const int result = LaunchProcess(request, log);
      log.Write(8, "Unreg. result: %d - %s (V%s)", result, upper.c_str(), version.c_str());
      if (result != 0) log.Write(1, "Selfregistration failed !!");
    } else if (upper.find(".TLB") != std::string::npos) {
      // Takes the installation path and not the local place, because it is compared with the text
      // stored in the registry.
      const LONG result = UnregisterTypeLibraryFile(full);
      log.Write(8, "Unreg. result: %ld - %s (V%s)", static_cast<long>(result), upper.c_str(),
                version.c_str());
      if (result != ERROR_SUCCESS) log.Write(1, "Type library %s was not registered", upper.c_str());
    } else {
      log.Write(11, "   Unregister calling: %s DllUnregisterServer", upper.c_str());
      const long result = UnregisterInProcessServer(*place, log);
      // The mask keeps 32 bits where long is wider, so -1 is logged as 0xFFFFFFFF.
      log.Write(8, "Unreg. result: 0x%08lX - %s (V%s)", static_cast<unsigned long>(result) & 0xFFFFFFFFul,
                upper.c_str(), version.c_str());
      if (result != 0) log.Write(1, "Selfregistration failed !!");
    }
  }
}

// Reports success whatever happens to single files, so a failed unregistration does not stop the
// installer; the log is the only place that shows it.
UINT UnregisterFilesAction(MSIHANDLE install) {
  CRuntimeLogFile log(LogVariant::kComp);
  log.StartLog(install);
  log.Write(8, "\nCA: _KYB_UnRegisterFiles  BEGIN  %s", detail::TimeText("[%H:%M:%S]").c_str());
  UnregisterFiles(install, log, GetControlFilePath(install));
  log.Write(8, "CA: _KYB_UnRegisterFiles  END  %s", detail::TimeText("[%H:%M:%S]").c_str());
  return ERROR_SUCCESS;
}

}  // namespace tk::setup
