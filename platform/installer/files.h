// File changes of custom actions, as the installer's machine sees them: a
// file that another program holds open with a lock (flock) is in use and can
// be neither deleted nor replaced; a file without write permission is
// read-only and cannot be deleted or replaced until that is cleared. Paths are
// places on this machine (Session::HostPath); restart operations name Windows
// paths of the session.
#pragma once

#include <filesystem>
#include <string>

#include "platform/installer/msi.h"

namespace tk::installer {

constexpr UINT ERROR_SHARING_VIOLATION = 32;

bool FileInUse(const std::filesystem::path& file);
bool FileReadOnly(const std::filesystem::path& file);
// Gives the file write permission for its owner; false when that fails.
bool ClearReadOnly(const std::filesystem::path& file);

// 0, or ERROR_FILE_NOT_FOUND, ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED.
UINT DeleteInstalledFile(const std::filesystem::path& file);
// Renames `from` to `to`, which must not exist: 0, or ERROR_FILE_NOT_FOUND,
// ERROR_ALREADY_EXISTS, ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED.
UINT RenameInstalledFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Records that `from` replaces `to` at the next restart (an empty `to`:
// `from` is deleted then), in the registry's list of pending renames
// (HKEY_LOCAL_MACHINE "SYSTEM\CurrentControlSet\Control\Session Manager",
// value "PendingFileRenameOperations"). 0 or the registry's error.
UINT ScheduleRenameAtRestart(const std::string& from, const std::string& to);

}  // namespace tk::installer
