// The registry: predefined roots, keys with sub-keys and typed values, with
// the Win32 calling contract (result codes, buffer sizes in and out, string
// termination, enumeration order, access masks). Texts are UTF-8.
//
// The store is one SQLite file: $TK_REGISTRY when set, else
// $XDG_CONFIG_HOME/tkeditor/registry.db ($HOME/.config when XDG_CONFIG_HOME is
// unset). With none of the three every call answers ERROR_ENVVAR_NOT_FOUND.
// Several processes may use one store at once; every change is a transaction
// of its own, unless a thread gathers its calls in a batch (store.h:
// Store::BeginBatch, WriteBatch), which commits them together or not at all.
//
// Behaviour in detail:
// - Roots: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
//   HKEY_USERS and HKEY_CURRENT_CONFIG are five separate trees. They need no
//   opening; closing one succeeds and does nothing. HKEY_PERFORMANCE_DATA and
//   HKEY_DYN_DATA answer ERROR_NOT_SUPPORTED. Roots cannot be deleted.
// - Names of keys and values compare without regard to case by the
//   Windows-1252 rules (tk::AnsiCompareNoCase) and keep the case they were
//   created with. Sub-keys enumerate in that order ("Frame10" before
//   "Frame2"); values in the order of their creation (writing a value again
//   keeps its place). Key names have at most 255 characters
//   (ERROR_INVALID_PARAMETER); keys lie at most 512 levels below their root
//   (deeper, also through RegLoadKey or RegRestoreKey:
//   ERROR_FILENAME_EXCED_RANGE); value data has at most 1 MiB
//   (ERROR_FILE_TOO_LARGE). A path starting with a backslash or with an
//   empty name inside is ERROR_BAD_PATHNAME; one trailing backslash is
//   ignored. A null or empty sub-key opens the same key again as a new
//   handle, also for RegOpenKey and RegCreateKey.
// - Buffer sizes of names count bytes of the UTF-8 text. On success the size
//   out excludes the terminator; when the buffer is too small the result is
//   ERROR_MORE_DATA and the size out is the size needed with the terminator.
//   Data sizes count bytes; too small: ERROR_MORE_DATA with the size needed.
//   A null data buffer asks for the size only (ERROR_SUCCESS).
// - Data is stored exactly as given (a REG_SZ written without its zero stays
//   without it; REG_DWORD of another size than 4 is kept as is; any type
//   number is kept). RegQueryValueEx and RegEnumValue return the stored bytes
//   and count only them; for REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ data that
//   does not end in a zero byte, one zero is written after the data when the
//   caller's buffer has room for it, not counted in the size.
// - RegQueryValue and RegSetValue work on the default value of a sub-key (or
//   of the key itself), REG_SZ only. RegSetValue creates the sub-key when
//   missing and stores the text with its terminator (cbData is ignored).
//   RegQueryValue reads an unset default value as "" and always returns a
//   terminated text (the size counts the terminator); a default value of
//   another type than REG_SZ or REG_EXPAND_SZ is ERROR_INVALID_DATA.
// - Handles: invalid or closed ones are ERROR_INVALID_HANDLE; a handle whose
//   key was deleted (in this process or another) is ERROR_KEY_DELETED for
//   every call but RegCloseKey. Access: querying and enumerating values and
//   RegQueryInfoKey need KEY_QUERY_VALUE, setting and deleting values
//   KEY_SET_VALUE, creating sub-keys KEY_CREATE_SUB_KEY (only when a key is
//   actually created), enumerating sub-keys KEY_ENUMERATE_SUB_KEYS,
//   RegNotifyChangeKeyValue KEY_NOTIFY, RegGetKeySecurity READ_CONTROL and
//   RegSetKeySecurity WRITE_DAC; otherwise ERROR_ACCESS_DENIED. Opening a
//   sub-key needs nothing of the parent handle. GENERIC_* and
//   MAXIMUM_ALLOWED map to the KEY_* sets.
// - RegDeleteKey refuses a key with sub-keys and a loaded key
//   (ERROR_ACCESS_DENIED); a missing key is ERROR_FILE_NOT_FOUND.
// - REG_OPTION_VOLATILE keys persist like any other; REG_OPTION_CREATE_LINK
//   is ERROR_NOT_SUPPORTED.
// - Security descriptors are stored as given (self-relative form only, else
//   ERROR_INVALID_SECURITY_DESCR) and not enforced; a key without one reports
//   a 20-byte self-relative descriptor without restrictions. A buffer too
//   small is ERROR_INSUFFICIENT_BUFFER with the size needed.
// - RegSaveKey writes the key's values, class and sub-keys to a new file of
//   our own format (a SQLite file of the store's schema holding one key); an
//   existing file is ERROR_ALREADY_EXISTS. RegRestoreKey replaces the values
//   and sub-keys of a key with a saved file's content in one transaction;
//   handles of the replaced sub-keys answer ERROR_KEY_DELETED.
// - RegLoadKey (HKEY_USERS or HKEY_LOCAL_MACHINE only, one key name) copies a
//   saved file in as a new sub-key and remembers the file; RegUnLoadKey
//   writes the sub-key back to that file (a new file put in its place) and
//   removes the sub-key. RegReplaceKey is ERROR_NOT_SUPPORTED.
// - RegNotifyChangeKeyValue waits (synchronous form only) until the key, or
//   with bWatchSubtree a key below it, changes in a way the filter names, or
//   the key is deleted; changes of other processes are seen within a short
//   polling interval. The asynchronous form is ERROR_NOT_SUPPORTED.
// - RegConnectRegistry: a null or empty machine name gives a new handle for
//   the local root; any other name is ERROR_BAD_NETPATH.
//   RegOverridePredefKey maps a root to another key for the whole process
//   (null restores it). RegFlushKey copies the committed changes from the
//   write-ahead log into the store file.
// - A store file that is no registry store, or is damaged, gives
//   ERROR_NOT_REGISTRY_FILE, ERROR_REGISTRY_CORRUPT or ERROR_BADDB from every
//   call and is left untouched.
#pragma once

#include "platform/base/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using HANDLE = void*;
using SECURITY_INFORMATION = DWORD;
using PSECURITY_DESCRIPTOR = void*;

struct SECURITY_ATTRIBUTES {
  DWORD nLength = sizeof(SECURITY_ATTRIBUTES);
  void* lpSecurityDescriptor = nullptr;
  BOOL bInheritHandle = FALSE;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// One entry of RegQueryMultipleValues.
struct VALENT {
  LPSTR ve_valuename = nullptr;
  DWORD ve_valuelen = 0;
  DWORD_PTR ve_valueptr = 0;
  DWORD ve_type = 0;
};
using PVALENT = VALENT*;

inline HKEY predefined_hkey_(std::uintptr_t v) { return reinterpret_cast<HKEY>(v); }
#define HKEY_CLASSES_ROOT (predefined_hkey_(0x80000000u))
#define HKEY_CURRENT_USER (predefined_hkey_(0x80000001u))
#define HKEY_LOCAL_MACHINE (predefined_hkey_(0x80000002u))
#define HKEY_USERS (predefined_hkey_(0x80000003u))
#define HKEY_PERFORMANCE_DATA (predefined_hkey_(0x80000004u))
#define HKEY_CURRENT_CONFIG (predefined_hkey_(0x80000005u))
#define HKEY_DYN_DATA (predefined_hkey_(0x80000006u))

// Result codes of the registry not in types.h.
constexpr LONG ERROR_BAD_NETPATH = 53;
constexpr LONG ERROR_BAD_PATHNAME = 161;
constexpr LONG ERROR_BADDB = 1009;
constexpr LONG ERROR_INVALID_SECURITY_DESCR = 1338;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Access masks.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM DELETE_ACCESS = 0x00010000;
constexpr REGSAM READ_CONTROL = 0x00020000;
constexpr REGSAM WRITE_DAC = 0x00040000;
constexpr REGSAM WRITE_OWNER = 0x00080000;
constexpr REGSAM GENERIC_ALL = 0x10000000;
constexpr REGSAM GENERIC_EXECUTE = 0x20000000;
constexpr REGSAM GENERIC_WRITE = 0x40000000;
constexpr REGSAM GENERIC_READ = 0x80000000;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = 0x20019;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;

// Options and dispositions of RegCreateKeyEx.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;  // accepted; such keys persist like any other
constexpr DWORD REG_OPTION_CREATE_LINK = 2;  // not supported
constexpr DWORD REG_OPTION_BACKUP_RESTORE = 4;
constexpr DWORD REG_OPTION_OPEN_LINK = 8;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Notification filters of RegNotifyChangeKeyValue.
constexpr DWORD REG_NOTIFY_CHANGE_NAME = 1;
constexpr DWORD REG_NOTIFY_CHANGE_ATTRIBUTES = 2;
constexpr DWORD REG_NOTIFY_CHANGE_LAST_SET = 4;
constexpr DWORD REG_NOTIFY_CHANGE_SECURITY = 8;

// Flags of RegRestoreKey (accepted; the restore always replaces the key's
// values and sub-keys in one transaction).
constexpr DWORD REG_WHOLE_HIVE_VOLATILE = 1;
constexpr DWORD REG_REFRESH_HIVE = 2;
constexpr DWORD REG_NO_LAZY_FLUSH = 4;
constexpr DWORD REG_FORCE_RESTORE = 8;

extern "C" {
LONG RegCloseKey(HKEY hKey);
LONG RegConnectRegistry(LPCSTR lpMachineName, HKEY hKey, PHKEY phkResult);
LONG RegCreateKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                    REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                    PHKEY phkResult, LPDWORD lpdwDisposition);
LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey);
LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName);
LONG RegDisablePredefinedCache(void);
LONG RegEnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName);
LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                  LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                  LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LONG RegFlushKey(HKEY hKey);
LONG RegGetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                       PSECURITY_DESCRIPTOR pSecurityDescriptor, LPDWORD lpcbSecurityDescriptor);
LONG RegLoadKey(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpFile);
LONG RegNotifyChangeKeyValue(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter, HANDLE hEvent,
                             BOOL fAsynchronous);
LONG RegOpenCurrentUser(REGSAM samDesired, PHKEY phkResult);
LONG RegOpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegOpenUserClassesRoot(HANDLE hToken, DWORD dwOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegOverridePredefKey(HKEY hKey, HKEY hNewHKey);
LONG RegQueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                     LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                     LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                     LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);
LONG RegQueryMultipleValues(HKEY hKey, PVALENT val_list, DWORD num_vals, LPSTR lpValueBuf,
                            LPDWORD ldwTotsize);
LONG RegQueryValue(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData);
LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                     LPBYTE lpData, LPDWORD lpcbData);
LONG RegReplaceKey(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpNewFile, LPCSTR lpOldFile);
LONG RegRestoreKey(HKEY hKey, LPCSTR lpFile, DWORD dwFlags);
LONG RegSaveKey(HKEY hKey, LPCSTR lpFile, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
LONG RegSetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                       PSECURITY_DESCRIPTOR pSecurityDescriptor);
LONG RegSetValue(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData);
LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                   DWORD cbData);
LONG RegUnLoadKey(HKEY hKey, LPCSTR lpSubKey);
}
