// A registry store: one SQLite file holding the five predefined trees.
//
// Every member has the arguments and results of the C function of the same
// name with the "Reg" prefix (registry.h); the C functions forward to
// DefaultStore(). Handles a store hands out mean something only to that store;
// their values are unique within the process, so a handle given to the wrong
// store is ERROR_INVALID_HANDLE, never another key.
//
// All members are thread-safe. A store that failed to open answers every call
// with the error of the open.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace tk::registry {

class Store {
 public:
  // Opens (creating it, mode 0600, when missing) the store file at `path`.
  // Errors: ERROR_NOT_REGISTRY_FILE for a file that is no registry store (not
  // SQLite, another schema, a saved key file), ERROR_REGISTRY_CORRUPT for a
  // damaged store, ERROR_BADDB for a store of an unknown version,
  // ERROR_CANTOPEN / ERROR_ACCESS_DENIED when the file cannot be opened. A
  // file that fails is left untouched.
  static std::unique_ptr<Store> Open(const std::string& path, LONG* error = nullptr);
  // A store in memory holding a copy of `image` (the bytes of a store file,
  // as Image() gives them), checked as Open checks a file, with the same
  // errors; an empty image gives an empty store. Nothing of it is ever
  // written to a file; its Path() is "".
  static std::unique_ptr<Store> OpenImage(std::string_view image, LONG* error = nullptr);

  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& Path() const;
  // The store's content as the bytes of a store file.
  std::string Image() const;
  // Handles handed out and not closed yet (the predefined roots not counted).
  std::size_t OpenHandleCount() const;

  // Batches: the calls of the thread that begins a batch, until it ends,
  // are one transaction of the store. Ended with `commit`, all their changes
  // are kept together, else (or when the commit fails, whose error
  // EndBatch answers) none of them; a process killed meanwhile leaves the
  // store as it was before the batch. A call that fails inside the batch
  // takes back only its own changes. Calls of other threads wait for the
  // end; the store's file stays locked for writing by other processes
  // meanwhile (they wait, as for any write of another process), so a batch
  // is kept short. A batch begun inside another one of the same thread is
  // part of it: ended without `commit`, only its own changes go. Every
  // change of one batch records the same change serial and write time.
  // EndBatch without a batch is ERROR_INVALID_FUNCTION.
  LONG BeginBatch();
  LONG EndBatch(bool commit);

  LONG CloseKey(HKEY hKey);
  LONG ConnectRegistry(LPCSTR lpMachineName, HKEY hKey, PHKEY phkResult);
  LONG CreateKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
  LONG CreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                   REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                   PHKEY phkResult, LPDWORD lpdwDisposition);
  LONG DeleteKey(HKEY hKey, LPCSTR lpSubKey);
  LONG DeleteValue(HKEY hKey, LPCSTR lpValueName);
  LONG DisablePredefinedCache();
  LONG EnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName);
  LONG EnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                 LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
  LONG EnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                 LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
  LONG FlushKey(HKEY hKey);
  LONG GetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                      PSECURITY_DESCRIPTOR pSecurityDescriptor, LPDWORD lpcbSecurityDescriptor);
  LONG LoadKey(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpFile);
  LONG NotifyChangeKeyValue(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter, HANDLE hEvent,
                            BOOL fAsynchronous);
  LONG OpenCurrentUser(REGSAM samDesired, PHKEY phkResult);
  LONG OpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
  LONG OpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
  LONG OpenUserClassesRoot(HANDLE hToken, DWORD dwOptions, REGSAM samDesired, PHKEY phkResult);
  LONG OverridePredefKey(HKEY hKey, HKEY hNewHKey);
  LONG QueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                    LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                    LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                    LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);
  LONG QueryMultipleValues(HKEY hKey, PVALENT val_list, DWORD num_vals, LPSTR lpValueBuf,
                           LPDWORD ldwTotsize);
  LONG QueryValue(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData);
  LONG QueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                    LPBYTE lpData, LPDWORD lpcbData);
  LONG ReplaceKey(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpNewFile, LPCSTR lpOldFile);
  LONG RestoreKey(HKEY hKey, LPCSTR lpFile, DWORD dwFlags);
  LONG SaveKey(HKEY hKey, LPCSTR lpFile, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
  LONG SetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                      PSECURITY_DESCRIPTOR pSecurityDescriptor);
  LONG SetValue(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData);
  LONG SetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                  DWORD cbData);
  LONG UnLoadKey(HKEY hKey, LPCSTR lpSubKey);

 private:
  struct Impl;
  explicit Store(std::unique_ptr<Impl> impl);
  friend std::shared_ptr<Store> SharedDefaultStore();
  friend void UseDefaultStore(std::unique_ptr<Store> store);
  friend std::string DefaultStoreProblem();
  std::unique_ptr<Impl> impl_;
};

// A batch of the default store (see Store::BeginBatch) for the calls of
// this thread while it lives: Commit() keeps its changes; without it they
// are taken back. When the batch cannot begin (the store is not usable),
// the calls are their own transactions and Commit() answers
// ERROR_INVALID_FUNCTION. The store in use when it begins stays alive until
// it ends; should the default store be replaced meanwhile, the calls go to
// the new one, outside the batch.
class WriteBatch {
 public:
  WriteBatch();
  ~WriteBatch();
  WriteBatch(const WriteBatch&) = delete;
  WriteBatch& operator=(const WriteBatch&) = delete;
  LONG Commit();

 private:
  std::shared_ptr<Store> store_;
};

// The process-wide store of the C functions, opened on first use from
// DefaultStorePath() (its folder is created with mode 0700). When the open
// fails, the store answers every call with that error until
// ResetDefaultStore(); without a path the error is ERROR_ENVVAR_NOT_FOUND.
// It is never closed at exit.
Store& DefaultStore();

// $TK_REGISTRY, else $XDG_CONFIG_HOME/tkeditor/registry.db, else
// $HOME/.config/tkeditor/registry.db; relative XDG_CONFIG_HOME and HOME are
// ignored. "" when none gives a path: the store never lands in the current
// directory.
std::string DefaultStorePath();

// Why the default store cannot be used, as a sentence for the user ("" when
// it is open). A program checks it at start and stops with the message.
std::string DefaultStoreProblem();

// Closes the default store; the next use opens it anew (from the then current
// DefaultStorePath()). Handles of the closed store become invalid. A call of
// the C functions still running keeps the old store alive until it returns; a
// waiting RegNotifyChangeKeyValue ends with ERROR_INVALID_HANDLE.
void ResetDefaultStore();

// Makes `store` the default store in place of the one in use, which is closed
// as ResetDefaultStore closes it; null is ResetDefaultStore(). Tests and fuzz
// targets use it for a store in memory (OpenImage), which no file backs and
// which goes with the next reset.
void UseDefaultStore(std::unique_ptr<Store> store);

// The default store, shared with the caller for the length of a call (what
// the C functions use).
std::shared_ptr<Store> SharedDefaultStore();

}  // namespace tk::registry
