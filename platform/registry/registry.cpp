// The C functions: each forwards to the default store, which stays alive for
// the length of the call.
#include <new>

#include "platform/registry/registry.h"
#include "platform/registry/store.h"

namespace {

// Runs one store operation behind the C boundary: f gets the store by reference and its LONG
// becomes the result. Being noexcept, an exception that got past the handlers would end the
// process through std::terminate, so both handlers do nothing but return a constant.
template <class F>
LONG Forward(F&& f) noexcept {
  try {
    // Fetched anew for each call and inside the try, so that an exception while obtaining the
    // store also becomes a result code. The local shared_ptr holds its own reference until the
    // function returns.
    std::shared_ptr<tk::registry::Store> store = tk::registry::SharedDefaultStore();
    // Codes that the store returns, failures included, pass through unchanged; only exceptions are
    // translated below.
    return f(*store);
  } catch (const std::bad_alloc&) {
    // Has to stand before the catch-all, which C++ accepts only as the last handler.
    return ERROR_OUTOFMEMORY;
  } catch (...) {
    // The exception's type and text are lost here, so a store method that wants the caller to see
    // a particular code must return it, not throw it.
    return ERROR_BADDB;
  }
}

}  // namespace

extern "C" {

LONG RegCloseKey(HKEY hKey) {
  // Capturing the arguments by reference holds because Forward runs the lambda before it returns;
  // keeping the lambda for later would leave dangling references. The same goes for the functions
  // below.
  return Forward([&](auto& s) { return s.CloseKey(hKey); });
}

LONG RegConnectRegistry(LPCSTR lpMachineName, HKEY hKey, PHKEY phkResult) {
  return Forward([&](auto& s) { return s.ConnectRegistry(lpMachineName, hKey, phkResult); });
}

// Goes to a store method of its own, not through RegCreateKeyEx, so the access and options of the
// short form are chosen in the store.
LONG RegCreateKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return Forward([&](auto& s) { return s.CreateKey(hKey, lpSubKey, phkResult); });
}

LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                    REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                    PHKEY phkResult, LPDWORD lpdwDisposition) {
  return Forward([&](auto& s) {
    // Reserved, dwOptions and samDesired are all DWORD underneath, so swapping them would still
    // compile; keep the order.
    return s.CreateKeyEx(hKey, lpSubKey, Reserved, lpClass, dwOptions, samDesired,
                         lpSecurityAttributes, phkResult, lpdwDisposition);
  });
}

LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey) {
  return Forward([&](auto& s) { return s.DeleteKey(hKey, lpSubKey); });
}

LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName) {
  return Forward([&](auto& s) { return s.DeleteValue(hKey, lpValueName); });
}

LONG RegDisablePredefinedCache(void) {
  return Forward([&](auto& s) { return s.DisablePredefinedCache(); });
}

// cchName comes by value, so unlike RegEnumKeyEx this form cannot report the size a longer name
// needs.
LONG RegEnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  return Forward([&](auto& s) { return s.EnumKey(hKey, dwIndex, lpName, cchName); });
}

LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                  LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  // lpcchName is read as the buffer size and overwritten with the name's length, so a loop must
  // set it again before each call. After "Frame10" it holds 7, and "Frame20", which needs 8 with
  // its terminator, would then give ERROR_MORE_DATA.
  return Forward([&](auto& s) {
    return s.EnumKeyEx(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass,
                       lpftLastWriteTime);
  });
}

LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                  LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  // Both lpcchValueName and lpcbData carry sizes in and out, so an enumeration loop has to reset
  // the two of them each time.
  return Forward([&](auto& s) {
    return s.EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData,
                       lpcbData);
  });
}

LONG RegFlushKey(HKEY hKey) {
  return Forward([&](auto& s) { return s.FlushKey(hKey); });
}

LONG RegGetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                       PSECURITY_DESCRIPTOR pSecurityDescriptor, LPDWORD lpcbSecurityDescriptor) {
  return Forward([&](auto& s) {
    // A caller that grows its buffer and retries must test for ERROR_INSUFFICIENT_BUFFER here, not
    // the ERROR_MORE_DATA of the value queries.
    return s.GetKeySecurity(hKey, SecurityInformation, pSecurityDescriptor,
                            lpcbSecurityDescriptor);
  });
}

LONG RegLoadKey(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpFile) {
  return Forward([&](auto& s) { return s.LoadKey(hKey, lpSubKey, lpFile); });
}

LONG RegNotifyChangeKeyValue(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter, HANDLE hEvent,
                             BOOL fAsynchronous) {
  return Forward([&](auto& s) {
    // This call can block for long, and Forward keeps its reference to the store during the whole
    // wait.
    return s.NotifyChangeKeyValue(hKey, bWatchSubtree, dwNotifyFilter, hEvent, fAsynchronous);
  });
}

LONG RegOpenCurrentUser(REGSAM samDesired, PHKEY phkResult) {
  return Forward([&](auto& s) { return s.OpenCurrentUser(samDesired, phkResult); });
}

LONG RegOpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return Forward([&](auto& s) { return s.OpenKey(hKey, lpSubKey, phkResult); });
}

LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  return Forward(
      [&](auto& s) { return s.OpenKeyEx(hKey, lpSubKey, ulOptions, samDesired, phkResult); });
}

// HANDLE is void*, so an HKEY passed as hToken by mistake converts silently.
LONG RegOpenUserClassesRoot(HANDLE hToken, DWORD dwOptions, REGSAM samDesired, PHKEY phkResult) {
  return Forward(
      [&](auto& s) { return s.OpenUserClassesRoot(hToken, dwOptions, samDesired, phkResult); });
}

LONG RegOverridePredefKey(HKEY hKey, HKEY hNewHKey) {
  // Both arguments are HKEY: the root to redirect comes first, its replacement second.
  return Forward([&](auto& s) { return s.OverridePredefKey(hKey, hNewHKey); });
}

LONG RegQueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                     LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                     LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                     LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  return Forward([&](auto& s) {
    // Nine neighbouring parameters share the type LPDWORD, so the compiler will not notice two
    // exchanged counts; compare the order with the signature when editing.
    return s.QueryInfoKey(hKey, lpClass, lpcchClass, lpReserved, lpcSubKeys, lpcbMaxSubKeyLen,
                          lpcbMaxClassLen, lpcValues, lpcbMaxValueNameLen, lpcbMaxValueLen,
                          lpcbSecurityDescriptor, lpftLastWriteTime);
  });
}

LONG RegQueryMultipleValues(HKEY hKey, PVALENT val_list, DWORD num_vals, LPSTR lpValueBuf,
                            LPDWORD ldwTotsize) {
  return Forward([&](auto& s) {
    return s.QueryMultipleValues(hKey, val_list, num_vals, lpValueBuf, ldwTotsize);
  });
}

// The second argument names a sub-key, while in RegQueryValueEx it names a value; both are LPCSTR,
// so mixing up the two functions' meanings compiles. The size is also a signed LONG here.
LONG RegQueryValue(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
  return Forward([&](auto& s) { return s.QueryValue(hKey, lpSubKey, lpData, lpcbData); });
}

LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                     LPBYTE lpData, LPDWORD lpcbData) {
  return Forward([&](auto& s) {
    return s.QueryValueEx(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData);
  });
}

LONG RegReplaceKey(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpNewFile, LPCSTR lpOldFile) {
  return Forward([&](auto& s) { return s.ReplaceKey(hKey, lpSubKey, lpNewFile, lpOldFile); });
}

LONG RegRestoreKey(HKEY hKey, LPCSTR lpFile, DWORD dwFlags) {
  return Forward([&](auto& s) { return s.RestoreKey(hKey, lpFile, dwFlags); });
}

LONG RegSaveKey(HKEY hKey, LPCSTR lpFile, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  return Forward([&](auto& s) { return s.SaveKey(hKey, lpFile, lpSecurityAttributes); });
}

LONG RegSetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                       PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  return Forward(
      [&](auto& s) { return s.SetKeySecurity(hKey, SecurityInformation, pSecurityDescriptor); });
}

LONG RegSetValue(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData) {
  return Forward([&](auto& s) { return s.SetValue(hKey, lpSubKey, dwType, lpData, cbData); });
}

LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                   DWORD cbData) {
  // Unlike in RegSetValue, cbData decides what is stored: for the text "abc" pass 4 to include the
  // terminator, since 3 stores it without one.
  return Forward([&](auto& s) {
    return s.SetValueEx(hKey, lpValueName, Reserved, dwType, lpData, cbData);
  });
}

LONG RegUnLoadKey(HKEY hKey, LPCSTR lpSubKey) {
  return Forward([&](auto& s) { return s.UnLoadKey(hKey, lpSubKey); });
}

}  // extern "C"
