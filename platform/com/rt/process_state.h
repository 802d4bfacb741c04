// State that must exist once per process however many libraries link our COM
// layer: the per-thread error object and initialisation count, the class
// table, the loaded server libraries and the registered names. It lives in the shared library
// tk_com_rt; everything else in tk_com is linked privately into each user.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/errorinfo.h"

#define TK_COM_RT_API __attribute__((visibility("default")))

namespace tk::com::rt {

// Swaps this thread's error object; takes over `info`'s reference and hands
// back the previous one's.
TK_COM_RT_API IErrorInfo* ExchangeThreadErrorInfo(IErrorInfo* info) noexcept;
// An empty error object (its code stays loaded for the life of the process).
TK_COM_RT_API HRESULT NewErrorInfo(ICreateErrorInfo** out) noexcept;

// Adds `delta` to this thread's initialisation count and returns the new
// count (never below zero).
TK_COM_RT_API long AddThreadInitCount(long delta) noexcept;

// Class table.
TK_COM_RT_API HRESULT RegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context,
                                          DWORD flags, DWORD* cookie) noexcept;
TK_COM_RT_API HRESULT RevokeClassObject(DWORD cookie) noexcept;
// The registered class object for `clsid` usable in `context` (AddRef'd), or null.
TK_COM_RT_API IUnknown* FindClassObject(REFCLSID clsid, DWORD context) noexcept;

// Loaded server libraries: the handle of `path` (loading it once and keeping
// it), or null with the loader's message in *error and *missing set when the
// file does not exist.
TK_COM_RT_API void* LoadServerLibrary(const std::string& path, std::string* error,
                                      bool* missing) noexcept;
// Unloads the libraries whose DllCanUnloadNow answers S_OK.
TK_COM_RT_API void FreeUnusedServerLibraries() noexcept;

// Registered names (window messages, clipboard formats): every module of
// the process gets the same id for the same name, compared without regard
// to ASCII case. Ids lie in kFirstRegisteredId..kLastRegisteredId; message
// and format names share the range, so an id names exactly one name.
inline constexpr unsigned kFirstRegisteredId = 0xC000;
inline constexpr unsigned kLastRegisteredId = 0xFFFF;
// 0 when the name is empty or the range is used up.
TK_COM_RT_API unsigned RegisterName(std::string_view name) noexcept;
// The name registered for `id` as first spelt; false for any other id.
TK_COM_RT_API bool RegisteredName(unsigned id, std::string* name) noexcept;

}  // namespace tk::com::rt
