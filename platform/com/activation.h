// Class objects and activation.
//
// CoCreateInstance / CoGetClassObject look in the process class table first
// (CoRegisterClassObject), then in the registry: the default value of
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 names a shared library,
// which is loaded once, kept loaded, and asked through its exported
// DllGetClassObject; else, for CLSCTX_LOCAL_SERVER, the default value of
// HKEY_CLASSES_ROOT\CLSID\{clsid}\LocalServer32 names a program that serves
// the class in its own process (local_server.h). CoFreeUnusedLibraries
// unloads the libraries whose DllCanUnloadNow answers S_OK.
//
// Results: REGDB_E_CLASSNOTREG (class unknown), CO_E_DLLNOTFOUND (the library
// does not exist), CO_E_ERRORINDLL (it cannot be loaded or lacks the entry
// point; the loader's message is set as error information),
// CLASS_E_NOAGGREGATION (an outer object was given).
//
// The threads need no initialisation: CoInitialize(Ex) and CoUninitialize
// only keep a count per thread (S_OK for the first, S_FALSE after).
#pragma once

#include <string>
#include <string_view>

#include "platform/com/com_ptr.h"
#include "platform/com/unknown.h"

constexpr HRESULT CO_E_OBJNOTREG = hr_(0x800401FB);

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                             CLSCTX_REMOTE_SERVER;

constexpr DWORD REGCLS_SINGLEUSE = 0;     // the table hands the object out once
constexpr DWORD REGCLS_MULTIPLEUSE = 1;
constexpr DWORD REGCLS_MULTI_SEPARATE = 2;

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

struct IClassFactory : IUnknown {
  TK_COM_INTERFACE(IClassFactory, IUnknown, "{00000001-0000-0000-C000-000000000046}")
  virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT LockServer(BOOL fLock) = 0;
};

HRESULT CoInitialize(void* pvReserved);
HRESULT CoInitializeEx(void* pvReserved, DWORD dwCoInit);
void CoUninitialize();

HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags,
                              DWORD* lpdwRegister);
HRESULT CoRevokeClassObject(DWORD dwRegister);  // CO_E_OBJNOTREG for an unknown cookie
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void* pvReserved, REFIID riid,
                         void** ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         void** ppv);
void CoFreeUnusedLibraries();

// Memory handed across COM calls (ProgIDFromCLSID's text).
void* CoTaskMemAlloc(std::size_t cb);
void CoTaskMemFree(void* pv);

// HKCR\<ProgID>\CLSID; CO_E_CLASSSTRING when the ProgID is unknown.
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid);
// HKCR\CLSID\{clsid}\ProgID, in memory from CoTaskMemAlloc; REGDB_E_CLASSNOTREG.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);
// A "{...}" GUID text, or else a ProgID; CO_E_CLASSSTRING.
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);
// Writes the braced text and its terminating zero; returns the characters
// written including the zero (39), or 0 when cchMax is too small.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);

namespace tk::com {

// The same in UTF-8.
HRESULT ClsidFromProgId(std::string_view progId, CLSID* clsid);
HRESULT ProgIdFromClsid(REFCLSID clsid, std::string* progId);
HRESULT ClsidFromString(std::string_view text, CLSID* clsid);

// A class object whose CreateInstance calls `create` (no aggregation).
using CreatorFn = HRESULT (*)(REFIID riid, void** ppv);
HRESULT CreateClassFactory(CreatorFn create, IClassFactory** out) noexcept;

// Typed CoCreateInstance; *out receives the reference (pass `&comPtr`).
template <class I>
HRESULT CreateInstance(REFCLSID clsid, I** out, DWORD context = CLSCTX_ALL) {
  if (!out) return E_POINTER;
  *out = nullptr;
  void* raw = nullptr;
  const HRESULT hr = CoCreateInstance(clsid, nullptr, context, IidOf<I>(), &raw);
  if (SUCCEEDED(hr)) *out = static_cast<I*>(raw);
  return hr;
}

}  // namespace tk::com
