// Registry functions exported by tkcomp. Each takes the arguments and gives
// the result of the registry function of the same name without the prefix
// (platform/registry/registry.h). When the host's registry server is switched
// on (HKEY_LOCAL_MACHINE "SOFTWARE\Korvath\Ovrin\Z9REGSX", "ServerEnabled" = 1)
// and its library can be loaded, the calls go to the server instead.
#pragma once

#include "platform/registry/registry.h"

#define TK_Z9REG_API __attribute__((visibility("default")))

extern "C" {
TK_Z9REG_API LONG Z9RegCloseKey(HKEY hKey);
TK_Z9REG_API LONG Z9RegConnectRegistry(LPCSTR lpMachineName, HKEY hKey, PHKEY phkResult);
TK_Z9REG_API LONG Z9RegCreateKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
TK_Z9REG_API LONG Z9RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                                   DWORD dwOptions, REGSAM samDesired,
                                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                                   LPDWORD lpdwDisposition);
TK_Z9REG_API LONG Z9RegDeleteKey(HKEY hKey, LPCSTR lpSubKey);
TK_Z9REG_API LONG Z9RegDeleteValue(HKEY hKey, LPCSTR lpValueName);
TK_Z9REG_API LONG Z9RegDisablePredefinedCache(void);
TK_Z9REG_API LONG Z9RegEnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName);
TK_Z9REG_API LONG Z9RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                                 LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                                 PFILETIME lpftLastWriteTime);
TK_Z9REG_API LONG Z9RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName,
                                 LPDWORD lpcchValueName, LPDWORD lpReserved, LPDWORD lpType,
                                 LPBYTE lpData, LPDWORD lpcbData);
TK_Z9REG_API LONG Z9RegFlushKey(HKEY hKey);
TK_Z9REG_API LONG Z9RegGetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                                      PSECURITY_DESCRIPTOR pSecurityDescriptor,
                                      LPDWORD lpcbSecurityDescriptor);
TK_Z9REG_API LONG Z9RegLoadKey(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpFile);
TK_Z9REG_API LONG Z9RegNotifyChangeKeyValue(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter,
                                            HANDLE hEvent, BOOL fAsynchronous);
TK_Z9REG_API LONG Z9RegOpenCurrentUser(REGSAM samDesired, PHKEY phkResult);
TK_Z9REG_API LONG Z9RegOpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
TK_Z9REG_API LONG Z9RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                 PHKEY phkResult);
TK_Z9REG_API LONG Z9RegOpenUserClassesRoot(HANDLE hToken, DWORD dwOptions, REGSAM samDesired,
                                           PHKEY phkResult);
TK_Z9REG_API LONG Z9RegOverridePredefKey(HKEY hKey, HKEY hNewHKey);
TK_Z9REG_API LONG Z9RegQueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass,
                                    LPDWORD lpReserved, LPDWORD lpcSubKeys,
                                    LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                    LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                                    LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                    PFILETIME lpftLastWriteTime);
TK_Z9REG_API LONG Z9RegQueryMultipleValues(HKEY hKey, PVALENT val_list, DWORD num_vals,
                                           LPSTR lpValueBuf, LPDWORD ldwTotsize);
TK_Z9REG_API LONG Z9RegQueryValue(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData);
TK_Z9REG_API LONG Z9RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved,
                                    LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
TK_Z9REG_API LONG Z9RegReplaceKey(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpNewFile, LPCSTR lpOldFile);
TK_Z9REG_API LONG Z9RegRestoreKey(HKEY hKey, LPCSTR lpFile, DWORD dwFlags);
TK_Z9REG_API LONG Z9RegSaveKey(HKEY hKey, LPCSTR lpFile,
                               LPSECURITY_ATTRIBUTES lpSecurityAttributes);
TK_Z9REG_API LONG Z9RegSetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                                      PSECURITY_DESCRIPTOR pSecurityDescriptor);
TK_Z9REG_API LONG Z9RegSetValue(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData,
                                DWORD cbData);
TK_Z9REG_API LONG Z9RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                  const BYTE* lpData, DWORD cbData);
TK_Z9REG_API LONG Z9RegUnLoadKey(HKEY hKey, LPCSTR lpSubKey);

// 1 when the registry server is switched on, else 0 (read once per process).
TK_Z9REG_API LONG Z9RegServiceIsEnabled(void);
}
