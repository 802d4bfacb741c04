#include "platform/com/activation.h"

#include <dlfcn.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/com/classes_root.h"
#include "platform/com/errorinfo.h"
#include "platform/com/local_server.h"
#include "platform/com/object.h"
#include "platform/com/rt/process_state.h"

namespace {

using tk::com::ComPtr;

class ClassFactory final : public tk::com::ComObject<IClassFactory> {
 public:
  explicit ClassFactory(tk::com::CreatorFn create) : create_(create) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return create_(riid, ppv);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock) {
      tk::com::detail::ModuleLock();
    } else {
      tk::com::detail::ModuleUnlock();
    }
    return S_OK;
  }

 private:
  tk::com::CreatorFn create_;
};

HRESULT LoadFromLibrary(const std::string& path, REFCLSID clsid, REFIID riid, void** ppv) {
  using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
  std::string error;
  bool missing = false;
  void* lib = tk::com::rt::LoadServerLibrary(path, &error, &missing);
  if (!lib) {
    return tk::com::ReportErrorFrom(tk::com::GuidToString(clsid), "cannot load " + path + ": " + error,
                                    GUID_NULL, missing ? CO_E_DLLNOTFOUND : CO_E_ERRORINDLL);
  }
  auto entry = reinterpret_cast<GetClassObjectFn>(::dlsym(lib, "DllGetClassObject"));
  if (!entry) {
    return tk::com::ReportErrorFrom(tk::com::GuidToString(clsid),
                                    path + " has no DllGetClassObject", GUID_NULL, CO_E_ERRORINDLL);
  }
  return entry(clsid, riid, ppv);
}

}  // namespace

HRESULT CoInitialize(void*) { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(void*, DWORD) {
  return tk::com::rt::AddThreadInitCount(1) == 1 ? S_OK : S_FALSE;
}

void CoUninitialize() { tk::com::rt::AddThreadInitCount(-1); }

HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags,
                              DWORD* lpdwRegister) {
  return tk::com::rt::RegisterClassObject(rclsid, pUnk, dwClsContext, flags, lpdwRegister);
}

HRESULT CoRevokeClassObject(DWORD dwRegister) { return tk::com::rt::RevokeClassObject(dwRegister); }

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void*, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (IUnknown* registered = tk::com::rt::FindClassObject(rclsid, dwClsContext)) {
    const HRESULT hr = registered->QueryInterface(riid, ppv);
    registered->Release();
    return hr;
  }
  try {
    // An in-process server first, then a local server (another process).
    if (dwClsContext & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) {
      const std::optional<std::string> path =
          tk::com::detail::ReadClassesRootString("CLSID\\" + tk::com::GuidToString(rclsid) + "\\InprocServer32");
      if (path && !path->empty()) return LoadFromLibrary(*path, rclsid, riid, ppv);
    }
    if (dwClsContext & CLSCTX_LOCAL_SERVER) return tk::com::detail::GetLocalServerClassObject(rclsid, riid, ppv);
    return REGDB_E_CLASSNOTREG;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  ComPtr<IClassFactory> factory;
  const HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IClassFactory::iid, factory.PutVoid());
  if (FAILED(hr)) return hr;
  if (!factory) return E_NOINTERFACE;
  return factory->CreateInstance(pUnkOuter, riid, ppv);
}

void CoFreeUnusedLibraries() { tk::com::rt::FreeUnusedServerLibraries(); }

void* CoTaskMemAlloc(std::size_t cb) { return std::malloc(cb ? cb : 1); }
void CoTaskMemFree(void* pv) { std::free(pv); }

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid) {
  if (!lpszProgID || !lpclsid) return E_INVALIDARG;
  try {
    return tk::com::ClsidFromProgId(tk::Utf16ToUtf8(lpszProgID), lpclsid);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
  if (!lplpszProgID) return E_INVALIDARG;
  *lplpszProgID = nullptr;
  try {
    std::string progId;
    const HRESULT hr = tk::com::ProgIdFromClsid(clsid, &progId);
    if (FAILED(hr)) return hr;
    const std::u16string wide = tk::Utf8ToUtf16(progId);
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!out) return E_OUTOFMEMORY;
    std::char_traits<char16_t>::copy(out, wide.c_str(), wide.size() + 1);
    *lplpszProgID = out;
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
  if (!lpsz || !pclsid) return E_INVALIDARG;
  try {
    return tk::com::ClsidFromString(tk::Utf16ToUtf8(lpsz), pclsid);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  const std::string text = tk::com::GuidToString(rguid);
  if (!lpsz || cchMax < static_cast<int>(text.size()) + 1) return 0;
  for (std::size_t i = 0; i < text.size(); ++i) lpsz[i] = static_cast<OLECHAR>(text[i]);
  lpsz[text.size()] = 0;
  return static_cast<int>(text.size()) + 1;
}

namespace tk::com {

HRESULT ClsidFromProgId(std::string_view progId, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  *clsid = CLSID_NULL;
  if (!detail::IsValidProgId(progId)) return CO_E_CLASSSTRING;
  const std::optional<std::string> text = tk::com::detail::ReadClassesRootString(std::string(progId) + "\\CLSID");
  if (!text) return CO_E_CLASSSTRING;
  const std::optional<GUID> g = ParseGuid(*text);
  if (!g) return CO_E_CLASSSTRING;
  *clsid = *g;
  return S_OK;
}

HRESULT ProgIdFromClsid(REFCLSID clsid, std::string* progId) {
  if (!progId) return E_INVALIDARG;
  progId->clear();
  std::optional<std::string> text = tk::com::detail::ReadClassesRootString("CLSID\\" + GuidToString(clsid) + "\\ProgID");
  if (!text || text->empty()) return REGDB_E_CLASSNOTREG;
  *progId = std::move(*text);
  return S_OK;
}

HRESULT ClsidFromString(std::string_view text, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  *clsid = CLSID_NULL;
  if (const std::optional<GUID> g = ParseGuid(text)) {
    *clsid = *g;
    return S_OK;
  }
  if (!text.empty() && text.front() == '{') return CO_E_CLASSSTRING;
  return ClsidFromProgId(text, clsid);
}

HRESULT CreateClassFactory(CreatorFn create, IClassFactory** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!create) return E_INVALIDARG;
  ComPtr<ClassFactory> f;
  const HRESULT hr = CreateComObject(&f, create);
  if (FAILED(hr)) return hr;
  *out = f.Detach();
  return S_OK;
}

}  // namespace tk::com
