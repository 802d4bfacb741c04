/*
 * Deletes or renames installed files on this machine, and queues renames and deletions for the
 * next restart. Both direct operations look at the path itself without following a link, then
 * probe for another program's lock, and touch the file after that; a failed check comes back as a
 * Win32 error code. The queue lives in a registry value, so a call reads the stored list, appends
 * its pair and writes the whole list back.
 */
#include "platform/installer/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/registry/registry.h"

namespace tk::installer {

namespace fs = std::filesystem;

bool FileInUse(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // LOCK_NB makes the probe answer at once instead of waiting for the holder.
  const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also releases the probe's own lock
  return busy;
}

bool FileReadOnly(const fs::path& file) {
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  return !ec && fs::is_regular_file(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none;
}

bool ClearReadOnly(const fs::path& file) {
  std::error_code ec;
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  return !ec;
}

UINT DeleteInstalledFile(const fs::path& file) {
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link is answered as not found, whatever it
  // points to.
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return ERROR_FILE_NOT_FOUND;
  if (FileInUse(file)) return ERROR_SHARING_VIOLATION;
  if (FileReadOnly(file)) return ERROR_ACCESS_DENIED;
  return fs::remove(file, ec) && !ec ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

UINT RenameInstalledFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(from, ec))) return ERROR_FILE_NOT_FOUND;
  if (fs::exists(fs::symlink_status(to, ec))) return ERROR_ALREADY_EXISTS;
  if (FileInUse(from)) return ERROR_SHARING_VIOLATION;
  fs::rename(from, to, ec);
  return ec ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

UINT ScheduleRenameAtRestart(const std::string& from, const std::string& to) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                           nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return static_cast<UINT>(rc);
  const char* name = "PendingFileRenameOperations";
  // REG_MULTI_SZ: the texts, each with its zero, and a closing zero; the
  // texts come in pairs (from, to) and a deletion has an empty "to".
  std::string list;
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_MULTI_SZ &&
      size) {
    list.resize(size);
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(list.data()), &size) !=
        ERROR_SUCCESS)
      size = 0;
    list.resize(size);
    // Without this the new pair would stand behind the list's end: "a\0b\0\0" becomes "a\0b\0",
    // ready for two more texts.
    if (!list.empty() && list.back() == '\0') list.pop_back();  // the list's own end
  }
  list += "\\??\\" + from + '\0';
  // The "!" asks for an existing target to be replaced.
  list += (to.empty() ? std::string() : "!\\??\\" + to) + '\0';
  list += '\0';
  rc = RegSetValueEx(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()),
                     static_cast<DWORD>(list.size()));
  RegCloseKey(key);
  return static_cast<UINT>(rc);
}

}  // namespace tk::installer
