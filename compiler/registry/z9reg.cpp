// The registry wrappers: each call goes to the host's registry server when it
// is switched on and its library is bound, otherwise to the registry layer.
#include "compiler/registry/z9reg.h"

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "compiler/registry/functions.h"
#include "compiler/registry/system_library.h"
#include "compiler/registry/z9reg_testing.h"

namespace tk::z9reg {
namespace {

constexpr const char* kSwitchKey = "SOFTWARE\\Korvath\\Ovrin\\Z9REGSX";
constexpr const char* kSwitchValue = "ServerEnabled";
constexpr const char* kPathsKey = "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\Paths";
constexpr const char* kDirValue = "Ovrin_Dir";
constexpr const char* kServerFolder = "/Z9BIN/";
constexpr const char* kServerLibrary = "regserver.so";
constexpr const char* kSystemLibrary = "advapi32.dll";

#define TK_Z9REG_EXPORT_NAME(name) "Z9Reg" #name,
constexpr const char* kExportNames[kSlotCount] = {TK_Z9REG_FUNCTIONS(TK_Z9REG_EXPORT_NAME)};
#undef TK_Z9REG_EXPORT_NAME

enum class Switch { Unread, On, Off };

// The three functions looked up by name in the system library.
enum ByName {
  kByNameDisablePredefinedCache,
  kByNameOpenCurrentUser,
  kByNameOpenUserClassesRoot,
  kByNameCount
};

struct State {
  std::mutex mutex;
  Switch serverSwitch = Switch::Unread;
  bool bindingAttempted = false;
  int loadAttempts = 0;
  void* serverLibrary = nullptr;
  std::array<void*, kSlotCount> server{};
  const SystemLibrary* systemLibrary = nullptr;
  std::array<void*, kByNameCount> byName{};
};

State& GetState() {
  static State& state = *new State;
  return state;
}

bool ReadSwitch() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSwitchKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  DWORD value = 0xFFFFFFFFu;
  DWORD size = sizeof value;
  DWORD type = REG_NONE;
  LONG rc =
      RegQueryValueEx(key, kSwitchValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && value == 1;
}

bool SwitchOn(State& s) {
  if (s.serverSwitch == Switch::Unread) s.serverSwitch = ReadSwitch() ? Switch::On : Switch::Off;
  return s.serverSwitch == Switch::On;
}

bool ReadServerFolder(std::string& folder) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kPathsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = REG_NONE;
  DWORD size = 0;
  LONG rc = RegQueryValueEx(key, kDirValue, nullptr, &type, nullptr, &size);
  if (rc == ERROR_SUCCESS) {
    std::vector<char> buffer(static_cast<std::size_t>(size) + 32, '\0');
    DWORD got = static_cast<DWORD>(buffer.size());
    rc = RegQueryValueEx(key, kDirValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &got);
    if (rc == ERROR_SUCCESS) folder.assign(buffer.data(), strnlen(buffer.data(), got));
  }
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

void Unbind(State& s) {
  if (s.serverLibrary) dlclose(s.serverLibrary);
  s.serverLibrary = nullptr;
  s.server.fill(nullptr);
}

// Called with the state locked.
bool Bound(State& s) {
  if (!SwitchOn(s)) return false;
  if (s.serverLibrary) return true;
  if (s.bindingAttempted) return false;
  s.bindingAttempted = true;

  std::string folder;
  if (!ReadServerFolder(folder)) return false;
  const std::string path = folder + kServerFolder + kServerLibrary;
  ++s.loadAttempts;
  // A bound server stays loaded for the life of the process: its store and
  // tables are never torn down.
  s.serverLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!s.serverLibrary) return false;
  for (int i = 0; i < kSlotCount; ++i) {
    s.server[i] = dlsym(s.serverLibrary, kExportNames[i]);
    if (!s.server[i]) {
      Unbind(s);
      return false;
    }
  }
  return true;
}

void* ServerFunction(Slot slot) {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  return Bound(s) ? s.server[slot] : nullptr;
}

// The system function looked up by name; `error` gets 2 when the library
// cannot be loaded and 1 when it has no such function.
void* SystemFunction(ByName which, const char* name, LONG& error) {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  if (!s.systemLibrary) s.systemLibrary = SystemLibrary::Load(kSystemLibrary);
  if (!s.systemLibrary) {
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  if (!s.byName[which]) s.byName[which] = s.systemLibrary->Find(name);
  if (!s.byName[which]) error = ERROR_INVALID_FUNCTION;
  return s.byName[which];
}

template <Slot S, typename R, typename... P, typename... A>
R Forward(R (*system)(P...), A... args) noexcept {
  try {
    if (void* fn = ServerFunction(S)) return reinterpret_cast<R (*)(P...)>(fn)(args...);
    return system(args...);
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

template <Slot S, typename Fn, typename... A>
LONG ForwardByName(ByName which, const char* name, A... args) noexcept {
  try {
    if (void* fn = ServerFunction(S)) return reinterpret_cast<Fn*>(fn)(args...);
    LONG error = ERROR_SUCCESS;
    void* fn = SystemFunction(which, name, error);
    if (!fn) return error;
    return reinterpret_cast<Fn*>(fn)(args...);
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace

void ResetForTests() {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  Unbind(s);
  s.serverSwitch = Switch::Unread;
  s.bindingAttempted = false;
  s.loadAttempts = 0;
  s.systemLibrary = nullptr;
  s.byName.fill(nullptr);
}

bool ServerBoundForTests() {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  return s.serverLibrary != nullptr;
}

int ServerLoadAttemptsForTests() {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  return s.loadAttempts;
}

}  // namespace tk::z9reg

using tk::z9reg::Forward;
using tk::z9reg::ForwardByName;
namespace z = tk::z9reg;

extern "C" {

LONG Z9RegCloseKey(HKEY hKey) { return Forward<z::kCloseKey>(&RegCloseKey, hKey); }

LONG Z9RegConnectRegistry(LPCSTR lpMachineName, HKEY hKey, PHKEY phkResult) {
  return Forward<z::kConnectRegistry>(&RegConnectRegistry, lpMachineName, hKey, phkResult);
}

LONG Z9RegCreateKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return Forward<z::kCreateKey>(&RegCreateKey, hKey, lpSubKey, phkResult);
}

LONG Z9RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                      REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                      PHKEY phkResult, LPDWORD lpdwDisposition) {
  return Forward<z::kCreateKeyEx>(&RegCreateKeyEx, hKey, lpSubKey, Reserved, lpClass, dwOptions,
                                  samDesired, lpSecurityAttributes, phkResult, lpdwDisposition);
}

LONG Z9RegDeleteKey(HKEY hKey, LPCSTR lpSubKey) {
  return Forward<z::kDeleteKey>(&RegDeleteKey, hKey, lpSubKey);
}

LONG Z9RegDeleteValue(HKEY hKey, LPCSTR lpValueName) {
  return Forward<z::kDeleteValue>(&RegDeleteValue, hKey, lpValueName);
}

LONG Z9RegDisablePredefinedCache(void) {
  return ForwardByName<z::kDisablePredefinedCache, decltype(RegDisablePredefinedCache)>(
      z::kByNameDisablePredefinedCache, "RegDisablePredefinedCache");
}

LONG Z9RegEnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  return Forward<z::kEnumKey>(&RegEnumKey, hKey, dwIndex, lpName, cchName);
}

LONG Z9RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                    LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  return Forward<z::kEnumKeyEx>(&RegEnumKeyEx, hKey, dwIndex, lpName, lpcchName, lpReserved,
                                lpClass, lpcchClass, lpftLastWriteTime);
}

LONG Z9RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                    LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return Forward<z::kEnumValue>(&RegEnumValue, hKey, dwIndex, lpValueName, lpcchValueName,
                                lpReserved, lpType, lpData, lpcbData);
}

LONG Z9RegFlushKey(HKEY hKey) { return Forward<z::kFlushKey>(&RegFlushKey, hKey); }

LONG Z9RegGetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                         PSECURITY_DESCRIPTOR pSecurityDescriptor, LPDWORD lpcbSecurityDescriptor) {
  return Forward<z::kGetKeySecurity>(&RegGetKeySecurity, hKey, SecurityInformation,
                                     pSecurityDescriptor, lpcbSecurityDescriptor);
}

LONG Z9RegLoadKey(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpFile) {
  return Forward<z::kLoadKey>(&RegLoadKey, hKey, lpSubKey, lpFile);
}

LONG Z9RegNotifyChangeKeyValue(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter, HANDLE hEvent,
                               BOOL fAsynchronous) {
  return Forward<z::kNotifyChangeKeyValue>(&RegNotifyChangeKeyValue, hKey, bWatchSubtree,
                                           dwNotifyFilter, hEvent, fAsynchronous);
}

LONG Z9RegOpenCurrentUser(REGSAM samDesired, PHKEY phkResult) {
  return ForwardByName<z::kOpenCurrentUser, decltype(RegOpenCurrentUser)>(
      z::kByNameOpenCurrentUser, "RegOpenCurrentUser", samDesired, phkResult);
}

LONG Z9RegOpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return Forward<z::kOpenKey>(&RegOpenKey, hKey, lpSubKey, phkResult);
}

LONG Z9RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                    PHKEY phkResult) {
  return Forward<z::kOpenKeyEx>(&RegOpenKeyEx, hKey, lpSubKey, ulOptions, samDesired, phkResult);
}

LONG Z9RegOpenUserClassesRoot(HANDLE hToken, DWORD dwOptions, REGSAM samDesired, PHKEY phkResult) {
  return ForwardByName<z::kOpenUserClassesRoot, decltype(RegOpenUserClassesRoot)>(
      z::kByNameOpenUserClassesRoot, "RegOpenUserClassesRoot", hToken, dwOptions, samDesired,
      phkResult);
}

LONG Z9RegOverridePredefKey(HKEY hKey, HKEY hNewHKey) {
  return Forward<z::kOverridePredefKey>(&RegOverridePredefKey, hKey, hNewHKey);
}

LONG Z9RegQueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                       LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                       LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                       LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  return Forward<z::kQueryInfoKey>(&RegQueryInfoKey, hKey, lpClass, lpcchClass, lpReserved,
                                   lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen, lpcValues,
                                   lpcbMaxValueNameLen, lpcbMaxValueLen, lpcbSecurityDescriptor,
                                   lpftLastWriteTime);
}

LONG Z9RegQueryMultipleValues(HKEY hKey, PVALENT val_list, DWORD num_vals, LPSTR lpValueBuf,
                              LPDWORD ldwTotsize) {
  return Forward<z::kQueryMultipleValues>(&RegQueryMultipleValues, hKey, val_list, num_vals,
                                          lpValueBuf, ldwTotsize);
}

LONG Z9RegQueryValue(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
  return Forward<z::kQueryValue>(&RegQueryValue, hKey, lpSubKey, lpData, lpcbData);
}

LONG Z9RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                       LPBYTE lpData, LPDWORD lpcbData) {
  return Forward<z::kQueryValueEx>(&RegQueryValueEx, hKey, lpValueName, lpReserved, lpType, lpData,
                                   lpcbData);
}

LONG Z9RegReplaceKey(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpNewFile, LPCSTR lpOldFile) {
  return Forward<z::kReplaceKey>(&RegReplaceKey, hKey, lpSubKey, lpNewFile, lpOldFile);
}

LONG Z9RegRestoreKey(HKEY hKey, LPCSTR lpFile, DWORD dwFlags) {
  return Forward<z::kRestoreKey>(&RegRestoreKey, hKey, lpFile, dwFlags);
}

LONG Z9RegSaveKey(HKEY hKey, LPCSTR lpFile, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  return Forward<z::kSaveKey>(&RegSaveKey, hKey, lpFile, lpSecurityAttributes);
}

LONG Z9RegSetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                         PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  return Forward<z::kSetKeySecurity>(&RegSetKeySecurity, hKey, SecurityInformation,
                                     pSecurityDescriptor);
}

LONG Z9RegSetValue(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData) {
  return Forward<z::kSetValue>(&RegSetValue, hKey, lpSubKey, dwType, lpData, cbData);
}

LONG Z9RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                     const BYTE* lpData, DWORD cbData) {
  return Forward<z::kSetValueEx>(&RegSetValueEx, hKey, lpValueName, Reserved, dwType, lpData,
                                 cbData);
}

LONG Z9RegUnLoadKey(HKEY hKey, LPCSTR lpSubKey) {
  return Forward<z::kUnLoadKey>(&RegUnLoadKey, hKey, lpSubKey);
}

LONG Z9RegServiceIsEnabled(void) {
  try {
    z::State& s = z::GetState();
    std::lock_guard lock(s.mutex);
    return z::SwitchOn(s) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
