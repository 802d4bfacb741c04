// The host's registry server: the registry functions under the names the
// registry wrappers bind (Z9RegCloseKey ...), with the arguments and results
// of the registry layer, working on a store file of its own:
// $TK_REGSERVER_STORE, else "regserver.db" beside this library.
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/store.h"

#define TK_REGSERVER_API extern "C" __attribute__((visibility("default")))

namespace {

using tk::registry::Store;

std::string LibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) return ".";
  std::string path = info.dli_fname;
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string StorePath() {
  if (const char* env = std::getenv("TK_REGSERVER_STORE"); env && *env) return env;
  return LibraryFolder() + "/regserver.db";
}

struct ServerState {
  std::mutex mutex;
  std::unique_ptr<Store> store;
  std::string path;  // of the open store
  LONG openError = ERROR_SUCCESS;
};

ServerState& State() {
  static ServerState& state = *new ServerState;
  return state;
}

// The server's store, opened on first use and kept for the life of the
// process (the server library is never unloaded); null with `error` set when
// the file cannot be opened (the next call tries again). When the store's
// path is changed, the next call opens the new store.
Store* ServerStore(LONG& error) {
  ServerState& s = State();
  std::lock_guard lock(s.mutex);
  std::string path = StorePath();
  if (!s.store || path != s.path) {
    LONG rc = ERROR_SUCCESS;
    s.store.reset();
    s.store = Store::Open(path, &rc);
    if (!s.store) {
      error = rc != ERROR_SUCCESS ? rc : ERROR_CANTOPEN;
      return nullptr;
    }
    s.path = std::move(path);
  }
  return s.store.get();
}

template <typename Op>
LONG WithStore(Op op) noexcept {
  try {
    LONG error = ERROR_SUCCESS;
    Store* store = ServerStore(error);
    if (!store) return error;
    return op(*store);
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace

TK_REGSERVER_API LONG Z9RegCloseKey(HKEY hKey) {
  return WithStore([&](Store& s) { return s.CloseKey(hKey); });
}

TK_REGSERVER_API LONG Z9RegConnectRegistry(LPCSTR lpMachineName, HKEY hKey, PHKEY phkResult) {
  return WithStore([&](Store& s) { return s.ConnectRegistry(lpMachineName, hKey, phkResult); });
}

TK_REGSERVER_API LONG Z9RegCreateKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return WithStore([&](Store& s) { return s.CreateKey(hKey, lpSubKey, phkResult); });
}

TK_REGSERVER_API LONG Z9RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                                       DWORD dwOptions, REGSAM samDesired,
                                       LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                                       LPDWORD lpdwDisposition) {
  return WithStore([&](Store& s) {
    return s.CreateKeyEx(hKey, lpSubKey, Reserved, lpClass, dwOptions, samDesired,
                         lpSecurityAttributes, phkResult, lpdwDisposition);
  });
}

TK_REGSERVER_API LONG Z9RegDeleteKey(HKEY hKey, LPCSTR lpSubKey) {
  return WithStore([&](Store& s) { return s.DeleteKey(hKey, lpSubKey); });
}

TK_REGSERVER_API LONG Z9RegDeleteValue(HKEY hKey, LPCSTR lpValueName) {
  return WithStore([&](Store& s) { return s.DeleteValue(hKey, lpValueName); });
}

TK_REGSERVER_API LONG Z9RegDisablePredefinedCache(void) {
  return WithStore([&](Store& s) { return s.DisablePredefinedCache(); });
}

TK_REGSERVER_API LONG Z9RegEnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  return WithStore([&](Store& s) { return s.EnumKey(hKey, dwIndex, lpName, cchName); });
}

TK_REGSERVER_API LONG Z9RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                                     LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                                     PFILETIME lpftLastWriteTime) {
  return WithStore([&](Store& s) {
    return s.EnumKeyEx(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass,
                       lpftLastWriteTime);
  });
}

TK_REGSERVER_API LONG Z9RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName,
                                     LPDWORD lpcchValueName, LPDWORD lpReserved, LPDWORD lpType,
                                     LPBYTE lpData, LPDWORD lpcbData) {
  return WithStore([&](Store& s) {
    return s.EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData,
                       lpcbData);
  });
}

TK_REGSERVER_API LONG Z9RegFlushKey(HKEY hKey) {
  return WithStore([&](Store& s) { return s.FlushKey(hKey); });
}

TK_REGSERVER_API LONG Z9RegGetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                                          PSECURITY_DESCRIPTOR pSecurityDescriptor,
                                          LPDWORD lpcbSecurityDescriptor) {
  return WithStore([&](Store& s) {
    return s.GetKeySecurity(hKey, SecurityInformation, pSecurityDescriptor, lpcbSecurityDescriptor);
  });
}

TK_REGSERVER_API LONG Z9RegLoadKey(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpFile) {
  return WithStore([&](Store& s) { return s.LoadKey(hKey, lpSubKey, lpFile); });
}

TK_REGSERVER_API LONG Z9RegNotifyChangeKeyValue(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter,
                                                HANDLE hEvent, BOOL fAsynchronous) {
  return WithStore([&](Store& s) {
    return s.NotifyChangeKeyValue(hKey, bWatchSubtree, dwNotifyFilter, hEvent, fAsynchronous);
  });
}

TK_REGSERVER_API LONG Z9RegOpenCurrentUser(REGSAM samDesired, PHKEY phkResult) {
  return WithStore([&](Store& s) { return s.OpenCurrentUser(samDesired, phkResult); });
}

TK_REGSERVER_API LONG Z9RegOpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return WithStore([&](Store& s) { return s.OpenKey(hKey, lpSubKey, phkResult); });
}

TK_REGSERVER_API LONG Z9RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                     PHKEY phkResult) {
  return WithStore(
      [&](Store& s) { return s.OpenKeyEx(hKey, lpSubKey, ulOptions, samDesired, phkResult); });
}

TK_REGSERVER_API LONG Z9RegOpenUserClassesRoot(HANDLE hToken, DWORD dwOptions, REGSAM samDesired,
                                               PHKEY phkResult) {
  return WithStore(
      [&](Store& s) { return s.OpenUserClassesRoot(hToken, dwOptions, samDesired, phkResult); });
}

TK_REGSERVER_API LONG Z9RegOverridePredefKey(HKEY hKey, HKEY hNewHKey) {
  return WithStore([&](Store& s) { return s.OverridePredefKey(hKey, hNewHKey); });
}

TK_REGSERVER_API LONG Z9RegQueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass,
                                        LPDWORD lpReserved, LPDWORD lpcSubKeys,
                                        LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                        LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                                        LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                        PFILETIME lpftLastWriteTime) {
  return WithStore([&](Store& s) {
    return s.QueryInfoKey(hKey, lpClass, lpcchClass, lpReserved, lpcSubKeys, lpcbMaxSubKeyLen,
                          lpcbMaxClassLen, lpcValues, lpcbMaxValueNameLen, lpcbMaxValueLen,
                          lpcbSecurityDescriptor, lpftLastWriteTime);
  });
}

TK_REGSERVER_API LONG Z9RegQueryMultipleValues(HKEY hKey, PVALENT val_list, DWORD num_vals,
                                               LPSTR lpValueBuf, LPDWORD ldwTotsize) {
  return WithStore([&](Store& s) {
    return s.QueryMultipleValues(hKey, val_list, num_vals, lpValueBuf, ldwTotsize);
  });
}

TK_REGSERVER_API LONG Z9RegQueryValue(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
  return WithStore([&](Store& s) { return s.QueryValue(hKey, lpSubKey, lpData, lpcbData); });
}

TK_REGSERVER_API LONG Z9RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved,
                                        LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return WithStore([&](Store& s) {
    return s.QueryValueEx(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData);
  });
}

TK_REGSERVER_API LONG Z9RegReplaceKey(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpNewFile,
                                      LPCSTR lpOldFile) {
  return WithStore([&](Store& s) { return s.ReplaceKey(hKey, lpSubKey, lpNewFile, lpOldFile); });
}

TK_REGSERVER_API LONG Z9RegRestoreKey(HKEY hKey, LPCSTR lpFile, DWORD dwFlags) {
  return WithStore([&](Store& s) { return s.RestoreKey(hKey, lpFile, dwFlags); });
}

TK_REGSERVER_API LONG Z9RegSaveKey(HKEY hKey, LPCSTR lpFile,
                                   LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  return WithStore([&](Store& s) { return s.SaveKey(hKey, lpFile, lpSecurityAttributes); });
}

TK_REGSERVER_API LONG Z9RegSetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                                          PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  return WithStore(
      [&](Store& s) { return s.SetKeySecurity(hKey, SecurityInformation, pSecurityDescriptor); });
}

TK_REGSERVER_API LONG Z9RegSetValue(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData,
                                    DWORD cbData) {
  return WithStore([&](Store& s) { return s.SetValue(hKey, lpSubKey, dwType, lpData, cbData); });
}

TK_REGSERVER_API LONG Z9RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                      const BYTE* lpData, DWORD cbData) {
  return WithStore(
      [&](Store& s) { return s.SetValueEx(hKey, lpValueName, Reserved, dwType, lpData, cbData); });
}

TK_REGSERVER_API LONG Z9RegUnLoadKey(HKEY hKey, LPCSTR lpSubKey) {
  return WithStore([&](Store& s) { return s.UnLoadKey(hKey, lpSubKey); });
}
