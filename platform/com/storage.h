// Structured storage: a storage holds named streams and named storages the
// way a folder holds files and folders, so that a container can keep the
// states of several embedded objects apart in one place. The storage here
// lives in memory and works in direct mode: every write goes straight into
// its stream, there is nothing to commit or revert.
//
// Element names are 1 to 31 characters (UTF-8), without '/', '\\', ':' or
// '!'; they compare without regard to the case of ASCII letters. A stream or
// storage is open at most once at a time (exclusive sharing).
#pragma once

#include <string>

#include "platform/base/types.h"
#include "platform/com/unknown.h"

// Access modes of CreateStream, OpenStream, CreateStorage and OpenStorage.
inline constexpr DWORD STGM_READ = 0x0;
inline constexpr DWORD STGM_WRITE = 0x1;
inline constexpr DWORD STGM_READWRITE = 0x2;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x10;
inline constexpr DWORD STGM_CREATE = 0x1000;  // replace an element of the same name

inline constexpr HRESULT STG_E_FILENOTFOUND = hr_(0x80030002);
inline constexpr HRESULT STG_E_ACCESSDENIED = hr_(0x80030005);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = hr_(0x80030050);
inline constexpr HRESULT STG_E_INVALIDNAME = hr_(0x800300FC);
inline constexpr HRESULT STG_E_INVALIDFLAG = hr_(0x800300FF);

// A byte stream: read from and written at one position that starts at the
// beginning when the stream is opened.
struct IStream : IUnknown {
  TK_COM_INTERFACE(IStream, IUnknown, "{0000000C-0000-0000-C000-000000000046}")
  // Reads up to `size` bytes; `*read` tells how many (fewer at the end: S_FALSE).
  virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG size, ULONG* written) = 0;
};

struct IStorage : IUnknown {
  TK_COM_INTERFACE(IStorage, IUnknown, "{0000000B-0000-0000-C000-000000000046}")
  // A new empty stream; with STGM_CREATE it replaces an element of that name,
  // else such an element gives STG_E_FILEALREADYEXISTS.
  virtual HRESULT CreateStream(const char* name, DWORD mode, IStream** stream) = 0;
  virtual HRESULT OpenStream(const char* name, DWORD mode, IStream** stream) = 0;
  virtual HRESULT CreateStorage(const char* name, DWORD mode, IStorage** storage) = 0;
  virtual HRESULT OpenStorage(const char* name, DWORD mode, IStorage** storage) = 0;
  // Removes a stream or a storage with all it holds.
  virtual HRESULT DestroyElement(const char* name) = 0;
  // The class of the object whose state the storage holds (CLSID_NULL until set).
  virtual HRESULT SetClass(REFCLSID clsid) = 0;
  virtual HRESULT GetClass(CLSID* clsid) = 0;
};

namespace tk::com {

// A new empty storage in memory, open for reading and writing.
HRESULT CreateMemoryStorage(IStorage** storage);

}  // namespace tk::com
