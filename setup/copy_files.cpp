/*
 * Moves files that the installer copied under one name to their final name, or deletes them, and
 * keeps the shared-file counters in the registry in step. CopyFilesAction reads a numbered list
 * from the package, asks GetComponentDirectory for the folder and attributes of each component,
 * and lets the component's action state choose between moving and deleting. KybMoveFile does both,
 * an empty target meaning delete, and ShouldReplace settles whether an existing target gives way.
 * A move or delete that fails is scheduled for the next restart, which the action reports in
 * KYBREBOOT.
 */
#include "setup/copy_files.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "platform/base/codepage.h"
#include "platform/installer/files.h"
#include "platform/registry/registry.h"
#include "setup/log_file.h"
#include "setup/msi_text.h"
#include "setup/package_data.h"
#include "setup/version.h"

namespace tk::setup {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSharedDlls = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// A shared-file counter: its value, and whether it was there as a number.
struct SharedCounter {
  DWORD value = 0;
  // Tells a stored 0 from a missing entry, as value is 0 in both cases; only a found entry is
  // deleted from the registry.
  bool found = false;
};

SharedCounter ReadCounter(HKEY key, const std::string& name, LONG& rc) {
  SharedCounter c;
  DWORD type = 0, v = 0, size = sizeof v;
  // A null key is answered with an error code of its own, so callers need not test it first. rc
  // may be success while found stays false, namely when the entry is not a DWORD.
  rc = key ? RegQueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&v), &size)
           : ERROR_INVALID_HANDLE;
  if (rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof v) c = {v, true};
  return c;
}

void WriteCounter(HKEY key, const std::string& name, DWORD value) {
  RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Last-write time of a file in whole seconds.
std::time_t WriteTime(const fs::path& file) {
  // A file that cannot be read gives 0 and so counts as the oldest in the date comparison.
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mtime : 0;
}

std::string TimeOf(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  return std::strftime(buf, sizeof buf, "%Y-%m-%d at %H:%M:%S", &tm) ? buf : "";
}

bool Has(const std::string& mode, char letter) { return mode.find(letter) != std::string::npos; }

// Whether the installer-copied file should replace an existing target.
bool ShouldReplace(const fs::path& source, const fs::path& target, const std::string& source_version,
                   const std::string& mode, CLogFile& log) {
  // The mode letters are tested first, then the versions, and the dates only when neither file has
  // a version. Without a deciding letter just a newer file replaces the target.
  const std::string target_version = GetFileVers(target);
  // GetFileVers reports a file without a version as "-1".
  const bool source_has = source_version != "-1";
  const bool target_has = target_version != "-1";
  // Tested before P and C, so a mode that holds A together with one of them still replaces.
  if (Has(mode, 'A')) return true;
  if (Has(mode, 'P') || Has(mode, 'C')) return false;
  // A target with a version wins over a file without one, whatever the dates say.
  if (target_has && !source_has) {
    log.Write(10, "\tby-msi-copied file has no version: don\u00b4t move");
    return false;
  }
  if (target_has && source_has) {
    log.Write(10, "\tby-msi-copied (%s) and new file (%s) have a version: compare", source_version.c_str(),
              target_version.c_str());
    CVersion s, t;
    s.Parse(source_version);
    t.Parse(target_version);
    if (s > t) {
      log.Write(10, "\t\tby-msi-copied is newer version: move");
      return true;
    }
    // Equal versions replace only with E: 2.1 over 2.1 moves with the mode "EMUS" and stays with
    // "OMUS".
    if (s == t && Has(mode, 'E')) {
      log.Write(10, "\t\tsame version: move because of REINSTALLMODE 'E'");
      return true;
    }
    if (s == t) {
      log.Write(10, "\t\tsame version: dont move");
      return false;
    }
    log.Write(10, "\t\tby-msi-copied is older version: dont move");
    return false;
  }
  if (source_has) {
    log.Write(10, "\tnew (existing) file has no version: move (overwrite it)");
    return true;
  }
  log.Write(10, "\tno version: compare dates");
  // Whole seconds are compared, so two files written within the same second count as equal.
  const std::time_t st = WriteTime(source), tt = WriteTime(target);
  // E widens the test from newer to newer or equal; without it, equal dates leave the target in
  // place.
  if (Has(mode, 'E') && st >= tt) {
    log.Write(10, "\tdate of by-msi-copied file is newer or equal, so copy");
    return true;
  }
  if (st > tt) {
    log.Write(10, "\tdate of by-msi-copied file is newer, so copy");
    return true;
  }
  log.Write(10, "\tno copy: date of by-msi-copied file ('%s') is older than '%s'", TimeOf(st).c_str(),
            TimeOf(tt).c_str());
  return false;
}

// Closes a registry key when it goes.
struct KeyCloser {
  HKEY key = nullptr;
  // Covers the early returns of KybMoveFile, which leave without calling Close.
  ~KeyCloser() {
    if (key) RegCloseKey(key);
  }
  void Close() {
    if (key) RegCloseKey(key);
    // Reset so that neither a second Close nor the destructor closes the same handle again.
    key = nullptr;
  }
};

}  // namespace

// Reads the counter first, then moves or deletes, adjusts the counters and at last schedules what
// failed. The early returns for unusable paths come before any counter is changed.
int KybMoveFile(MSIHANDLE install, const std::string& source, const std::string& target,
                const std::string& mode, bool shared, bool permanent, CLogFile& log) {
  log.Write(9, "\t%s%s", permanent ? "- Is permanent! -" : "", shared ? "- Is shared." : "");
  log.Write(9, "       MoveFile: Shall move \"%s\" -> \"%s\"", source.c_str(), target.c_str());
  log.Write(11, "\tRead shared counter");

  KeyCloser key;
  SharedCounter counter;
  // The counter belongs to the file under its final name: that is the target when moving, and the
  // source when deleting, where the target is empty.
  const std::string counter_name = target.empty() ? source : target;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSharedDlls, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                   &key.key) != ERROR_SUCCESS) {
    key.key = nullptr;
    if (shared) log.Write(2, "\tSharedkey not found in Registry");
    // Without the key no counter can be written. Clearing the flag keeps the code below from
    // trying it with a null key.
    shared = false;
  } else {
    LONG rc = 0;
    counter = ReadCounter(key.key, counter_name, rc);
    if (rc != ERROR_SUCCESS && shared) log.Write(10, "\tNo shared Counter for '%s' !", counter_name.c_str());
  }

  const std::optional<fs::path> source_file = HostPath(install, source);
  if (!source_file) {
    // Outside the installation's root (a link leads there): never touched.
    log.Write(0, "\tnot a path of this installation: %s", source.c_str());
    return kMoveNoSource;
  }
  bool restart = false;
  int failure = 0;
  if (!target.empty()) {
    log.Write(10, "\tMovefile");
    log.Write(11, "\tRead by-msi-copied file version");
    std::error_code ec;
    // The error code variant does not throw, so an unreadable path ends up here as a missing file.
    if (!fs::is_regular_file(*source_file, ec)) {
      log.Write(1, "\tby-msi-copied file not found: %s", source.c_str());
      return kMoveNoSource;
    }
    const std::optional<fs::path> target_file = HostPath(install, target);
    if (!target_file) {
      log.Write(0, "\tnot a path of this installation: %s", target.c_str());
      return kMoveNoSource;
    }
    const std::string source_version = GetFileVers(*source_file);
    log.Write(11, "\tRead new file version");
    bool move = true;
    if (fs::exists(*target_file, ec)) {
      // Asked only when the target exists; a new target is always moved into place.
      move = ShouldReplace(*source_file, *target_file, source_version, mode, log);
    } else {
      log.Write(9, "\tNew file not already existing: %s", target.c_str());
    }
    if (!move) {
      // The existing target stays, so the copy made by the installer is of no more use.
      installer::DeleteInstalledFile(*source_file);
    } else {
      log.Write(10, "\ttry to move the file '%s' to '%s", source.c_str(), target.c_str());
      // A write protection that cannot be removed is only logged. The move is tried all the same,
      // and its result decides.
      if (installer::FileReadOnly(*target_file) && !installer::ClearReadOnly(*target_file)) {
        log.Write(10, "\tex. thrown and ignored concerning file: %s", target.c_str());
        log.Write(10, "\t\tm_lOsEXrror: %d", static_cast<int>(ERROR_ACCESS_DENIED));
      }
      // The result of the delete is not tested, as the rename that follows shows whether the
      // target could be replaced.
      installer::DeleteInstalledFile(*target_file);
      const UINT rc = installer::RenameInstalledFile(*source_file, *target_file);
      if (rc == ERROR_SUCCESS) {
        log.Write(10, "\tMoveFile OK.");
      } else {
        log.Write(9, "\tMoveFile returned error %d", static_cast<int>(rc));
        // The source is still there after a failed rename, so the same move can be scheduled
        // below.
        restart = true;
      }
    }
    // Counted whether the target was replaced or kept, since this component uses it in both cases.
    // A missing counter has the value 0 and becomes 1.
    if (shared) {
      log.Write(10, "\tShared Counter of '%s' before increasing: %d", counter_name.c_str(),
                static_cast<int>(counter.value));
      WriteCounter(key.key, counter_name, counter.value + 1);
    }
    LONG rc = 0;
    DWORD type = 0, v = 0, size = sizeof v;
    // The source name may have a counter of its own. The file no longer goes by that name, so one
    // use is taken off: 3 becomes 2, and at 1 or 0 the entry is removed.
    rc = key.key
             ? RegQueryValueEx(key.key, source.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&v), &size)
             : ERROR_INVALID_HANDLE;
    if (rc != ERROR_SUCCESS) {
      key.Close();
      log.Write(10, "\tCannot read shared Counter of '%s' !", source.c_str());
    } else {
      // An entry of another type or size is treated as 0 and thereby removed below.
      if (type != REG_DWORD || size != sizeof v) v = 0;
      log.Write(10, "\t* Old: Shared Counter of '%s' before decreasing: %d", source.c_str(),
                static_cast<int>(v));
      if (v <= 1)
        RegDeleteValue(key.key, source.c_str());
      else
        WriteCounter(key.key, source, v - 1);
    }
  } else {
    log.Write(10, "\tDelete file : %s", source.c_str());
    if (counter.found || shared)
      log.Write(10, "\tShared Counter of '%s' before: %d", counter_name.c_str(),
                static_cast<int>(counter.value));
    // A count of 1 means this is the last user, and a missing counter reads as 0, so a file that
    // nobody counts is deleted too.
    const bool to_delete = counter.value <= 1;
    if (to_delete) {
      if (counter.found) RegDeleteValue(key.key, counter_name.c_str());
    } else {
      // Others still use the file, so it stays. A shared file gives up one use, 3 to 2, while for
      // a file not marked as shared the count is written back unchanged.
      WriteCounter(key.key, counter_name, shared ? counter.value - 1 : counter.value);
    }
    // A permanent file stays on disk even when its counter was used up above.
    if (permanent) {
      if (counter.found)
        log.Write(10, "\tShared Counter of permanent file '%s' : %d", source.c_str(),
                  static_cast<int>(counter.value));
    } else if (to_delete) {
      const UINT rc = installer::DeleteInstalledFile(*source_file);
      // A file that is not there is gone already: nothing waits for a restart.
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
        log.Write(9, "\tDeleteFile returned error %d", static_cast<int>(rc));
        restart = true;
      }
    }
  }

  if (restart) {
    log.Write(10, "\tReboot needed.");
    log.Write(10, "\tWindows NTx: write to PendingFileRenameOperations");
    log.Write(9, "\tMoveFileEx: \"%s\" ==> \"%s\"", source.c_str(), target.c_str());
    // Serves both cases; for a failed delete the target passed on is empty.
    if (UINT rc = installer::ScheduleRenameAtRestart(source, target); rc != ERROR_SUCCESS) {
      failure = kMoveScheduleFailed;
      log.Write(0, "\tMoveFileEx return %d", static_cast<int>(rc));
    }
  }
  key.Close();
  log.Write(11, "\tEnd of KybMoveFile");
  // A failed scheduling takes precedence over the restart result, so the caller does not announce
  // a restart that would change nothing.
  if (failure) return failure;
  return restart ? kMoveAtRestart : kMoveDone;
}

// Looks up the component's row in the package database and resolves its directory key to a path
// through the property of the same name. On an error before the fetch the folder stays empty and
// both flags stay false.
UINT GetComponentDirectory(MSIHANDLE install, const std::string& component, std::string& folder, bool& shared,
                           bool& permanent, CLogFile& log) {
  folder.clear();
  shared = permanent = false;
  const MSIHANDLE db = MsiGetActiveDatabase(install);
  MSIHANDLE view = 0;
  // The component key is a parameter of the query, never part of its text.
  UINT rc = MsiDatabaseOpenView(
      db, "SELECT `Directory_`, `Attributes` FROM `Component` WHERE `Component` = ?", &view);
  MsiCloseHandle(db);
  if (rc != ERROR_SUCCESS) {
    log.Write(0, "\tCould not apply query to database");
    return rc;
  }
  const MSIHANDLE params = MsiCreateRecord(1);
  MsiRecordSetString(params, 1, component.c_str());
  rc = MsiViewExecute(view, params);
  MsiCloseHandle(params);
  if (rc != ERROR_SUCCESS) {
    log.Write(0, "\tCould not create view from database");
    MsiCloseHandle(view);
    return rc;
  }
  // Stays the result when the query yields no row, so an unknown component is reported as an error
  // and not as an empty folder.
  UINT result = ERROR_UNKNOWN_COMPONENT;
  MSIHANDLE record = 0;
  while (MsiViewFetch(view, &record) == ERROR_SUCCESS) {
    UINT text_rc = 0;
    const std::string dir = detail::GetRecordText(record, 1, 1024, text_rc);
    result = ERROR_SUCCESS;
    folder = detail::GetPropertyText(install, dir, 1024, result);
    // The first read is limited to 1024; only a longer path costs the second call.
    if (result == ERROR_MORE_DATA) folder = detail::GetPropertyText(install, dir, 0, result);
    if (result == ERROR_SUCCESS) {
      const int attributes = MsiRecordGetInteger(record, 2);
      // Bit 8 marks a component with a shared-file counter and bit 16 a permanent one: 24 sets
      // both flags, 8 only shared.
      shared = attributes != MSI_NULL_INTEGER && (attributes & 8);
      permanent = attributes != MSI_NULL_INTEGER && (attributes & 16);
    }
    MsiCloseHandle(record);
  }
  MsiViewClose(view);
  MsiCloseHandle(view);
  return result;
}

// Works through the list one number at a time. An entry that cannot be handled is logged and
// skipped, and the action still returns success, so a single file does not end the installation.
UINT CopyFilesAction(MSIHANDLE install) {
  // This action logs every level, and so do the actions that follow it: the
  // level stays at 11 for the rest of the installation.
  MsiSetProperty(install, "LOGGINGLEVEL", "11");
  CRuntimeLogFile log(LogVariant::kComp);
  log.StartLog(install);

  log.Write(8, "\nCA: _kyb_copyfiles  BEGIN %s", detail::TimeText("%H:%M:%S").c_str());
  const std::string list = GetSupportDir(install) + "CopyFiles.ini";
  std::string mode;
  ReadProperty(install, "REINSTALLMODE", mode);
  // ShouldReplace looks for capital letters only, so a mode given as "omus" has to be raised
  // first.
  mode = AnsiUpper(mode);

  log.Write(7, "\n\n CopyLockedFiles (RenameFilesAtReboot): Stream out: %s", list.c_str());
  const std::optional<fs::path> list_file = HostPath(install, list);
  // Without a KYBCopyFiles row the package has no files to treat, which is a normal case and no
  // error.
  if (StreamOutBinaryRow(install, "KYBCopyFiles", list) != 0 || !list_file) {
    log.Write(7, "\t CopyLockedFiles (RenameFilesAtReboot): No files listed.\n");
  } else {
    for (int n = 1;; ++n) {
      std::string msi_file, component, original;
      GetProfString(*list_file, "Files", "MsiFile" + std::to_string(n), msi_file);
      GetProfString(*list_file, "Files", "Component" + std::to_string(n), component);
      // The list ends at the first number that lacks its file or its component.
      if (msi_file.empty() || component.empty()) break;
      log.Write(9, "  CopyLockedFiles: %s, Comp: %s", msi_file.c_str(), component.c_str());
      GetProfString(*list_file, "Files", "NewAndOriginalFile" + std::to_string(n), original);

      std::string folder;
      bool shared = false, permanent = false;
      if (GetComponentDirectory(install, component, folder, shared, permanent, log) != ERROR_SUCCESS ||
          folder.empty()) {
        log.Write(0, "\tCopyLockedFiles: Read Component attributs failed, couldn\u00b4t test for renaming %s",
                  msi_file.c_str());
        continue;
      }
      // Both names stay inside the component's folder.
      if (!StaysInFolder(msi_file) || !StaysInFolder(original)) {
        log.Write(0, "\tCopyLockedFiles: file names must stay in the folder of their component: %s, %s",
                  msi_file.c_str(), original.c_str());
        continue;
      }
      while (!folder.empty() && folder.back() == '\\') folder.pop_back();
      // Any trailing backslashes were cut off before, so exactly one separates folder and name.
      folder += '\\';
      const std::string source = folder + msi_file;
      const std::string target = folder + original;

      INSTALLSTATE installed = INSTALLSTATE_UNKNOWN, action = INSTALLSTATE_UNKNOWN;
      MsiGetComponentState(install, component.c_str(), &installed, &action);
      log.Write(9, "\tAction state: %s - Install state: %s", InstallStateName(action).c_str(),
                InstallStateName(installed).c_str());
      // The installer gives no usable action here, so the REMOVE property is asked whether
      // something is being removed.
      if (action == INSTALLSTATE_UNKNOWN || installed == INSTALLSTATE_DEFAULT) {
        std::string remove;
        ReadProperty(install, "REMOVE", remove);
        // A value such as ALL, with 3 characters, passes the test; an empty one does not, and the
        // action stays as it was.
        if (remove.size() > 2) {
          action = INSTALLSTATE_ABSENT;
          log.Write(9, "\tChanged temp. action state to: INSTALLSTATE_ABSENT");
        }
      }
      // Preset so that entries with nothing to do neither ask for a restart nor report a failure.
      int result = kMoveDone;
      switch (action) {
        case INSTALLSTATE_ADVERTISED:
        case INSTALLSTATE_LOCAL:
        case INSTALLSTATE_SOURCE:
        case INSTALLSTATE_DEFAULT:
          log.Write(10, "\tAction: Move file");
          // The counter goes up only when the component was absent before. A repair or
          // reinstallation of a present component would otherwise count the same user again.
          result = KybMoveFile(install, source, target, mode, installed == INSTALLSTATE_ABSENT && shared,
                               permanent, log);
          log.Write(10, "\tReturned from KybMoveFile");
          break;
        case INSTALLSTATE_ABSENT:
          // The component was not there and is not wanted, so there is no file and no counter to
          // take back.
          if (installed == INSTALLSTATE_ABSENT) {
            log.Write(10, " Action: other state; no interpretation for this made");
          } else if (permanent) {
            log.Write(10, "- Is permanent! -");
          } else {
            log.Write(10, " Action: Delete file");
            // The final name goes in as the source, with an empty target for delete. The permanent
            // case was dealt with above, hence the fixed false.
            result = KybMoveFile(install, target, "", mode, shared, false, log);
            log.Write(10, " Returned from KybMoveFile (for delete)");
          }
          break;
        default:
          log.Write(10, " Action: other state; no interpretation for this made");
          break;
      }
      // Set by any entry that waits for a restart and not taken back by later ones that succeed.
      if (result == kMoveAtRestart) MsiSetProperty(install, "KYBREBOOT", "YES");
      // The file could be neither replaced now nor at the next restart.
      if (result >= kMoveScheduleFailed && result < kMoveNoSource)
        log.Write(0, "\tCopyLockedFiles: %s could not be replaced, not even at the next restart (%d)",
                  target.empty() ? source.c_str() : target.c_str(), result);
      log.Write(11, " testing for next..");
    }
    std::error_code ec;
    // The unpacked list is no longer needed once all entries are done; a failed removal is
    // ignored.
    fs::remove(*list_file, ec);
  }
  log.Write(7, " CopyLockedFiles (RenameFilesAtReboot): end\n");
  log.Write(8, "\nCA: _kyb_copyfiles  END %s", detail::TimeText("%H:%M:%S").c_str());
  return ERROR_SUCCESS;
}

}  // namespace tk::setup
