#include "platform/com/rt/process_state.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/object.h"

namespace tk::com::rt {

namespace {

// ---- error object ----------------------------------------------------------

class ErrorInfo final : public ComObject<IErrorInfo, ICreateErrorInfo> {
 public:
  HRESULT GetGUID(GUID* pGUID) override {
    if (!pGUID) return E_POINTER;
    *pGUID = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* out) override { return CopyOut(source_, out); }
  HRESULT GetDescription(BSTR* out) override { return CopyOut(description_, out); }
  HRESULT GetHelpFile(BSTR* out) override { return CopyOut(helpFile_, out); }
  HRESULT GetHelpContext(DWORD* out) override {
    if (!out) return E_POINTER;
    *out = helpContext_;
    return S_OK;
  }

  HRESULT SetGUID(REFGUID g) override {
    guid_ = g;
    return S_OK;
  }
  HRESULT SetSource(LPOLESTR s) override { return Store(source_, s); }
  HRESULT SetDescription(LPOLESTR s) override { return Store(description_, s); }
  HRESULT SetHelpFile(LPOLESTR s) override { return Store(helpFile_, s); }
  HRESULT SetHelpContext(DWORD c) override {
    helpContext_ = c;
    return S_OK;
  }

  ~ErrorInfo() override {
    SysFreeString(source_);
    SysFreeString(description_);
    SysFreeString(helpFile_);
  }

 private:
  static HRESULT CopyOut(BSTR from, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!from) return S_OK;
    *out = SysAllocStringByteLen(reinterpret_cast<const char*>(from), SysStringByteLen(from));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT Store(BSTR& field, LPOLESTR s) {
    return SysReAllocString(&field, s) ? S_OK : E_OUTOFMEMORY;
  }

  GUID guid_{};
  BSTR source_ = nullptr;
  BSTR description_ = nullptr;
  BSTR helpFile_ = nullptr;
  DWORD helpContext_ = 0;
};

struct ThreadState {
  IErrorInfo* error = nullptr;
  long initCount = 0;
  ~ThreadState() {
    if (error) error->Release();
  }
};
// Per thread; a thread's error object is released when the thread ends.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wexit-time-destructors"
#endif
thread_local ThreadState t_state;
#ifdef __clang__
#pragma clang diagnostic pop
#endif

// ---- class table -----------------------------------------------------------

struct ClassEntry {
  CLSID clsid;
  ComPtr<IUnknown> object;
  DWORD context;
  DWORD flags;
  bool used;
};

struct ClassTable {
  std::mutex mutex;
  std::map<DWORD, ClassEntry> entries;  // by cookie, i.e. in registration order
  DWORD nextCookie = 1;
};
// Never destroyed: nothing releases class objects at exit (their libraries
// may be gone by then).
ClassTable& Classes() {
  static ClassTable& table = *new ClassTable;
  return table;
}

// ---- server libraries ------------------------------------------------------

struct Libraries {
  std::mutex mutex;
  std::map<std::string, void*> handles;
};
Libraries& Libs() {
  static Libraries& libs = *new Libraries;
  return libs;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

IErrorInfo* ExchangeThreadErrorInfo(IErrorInfo* info) noexcept {
  IErrorInfo* old = t_state.error;
  t_state.error = info;
  return old;
}

HRESULT NewErrorInfo(ICreateErrorInfo** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<ErrorInfo> obj;
  const HRESULT hr = CreateComObject(&obj);
  if (FAILED(hr)) return hr;
  *out = static_cast<ICreateErrorInfo*>(obj.Detach());
  return S_OK;
}

long AddThreadInitCount(long delta) noexcept {
  t_state.initCount += delta;
  if (t_state.initCount < 0) t_state.initCount = 0;
  return t_state.initCount;
}

HRESULT RegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags,
                            DWORD* cookie) noexcept {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!factory) return E_INVALIDARG;
  try {
    ClassTable& t = Classes();
    std::lock_guard lock(t.mutex);
    const DWORD c = t.nextCookie++;
    t.entries.emplace(c, ClassEntry{clsid, ComPtr<IUnknown>(factory), context, flags, false});
    *cookie = c;
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT RevokeClassObject(DWORD cookie) noexcept {
  ComPtr<IUnknown> released;  // released after the lock is dropped
  ClassTable& t = Classes();
  std::lock_guard lock(t.mutex);
  auto it = t.entries.find(cookie);
  if (it == t.entries.end()) return CO_E_OBJNOTREG;
  released = std::move(it->second.object);
  t.entries.erase(it);
  return S_OK;
}

IUnknown* FindClassObject(REFCLSID clsid, DWORD context) noexcept {
  ClassTable& t = Classes();
  std::lock_guard lock(t.mutex);
  for (auto& [cookie, e] : t.entries) {
    if (e.clsid != clsid || (e.context & context) == 0 || e.used) continue;
    if (e.flags == REGCLS_SINGLEUSE) e.used = true;
    IUnknown* p = e.object.Get();
    p->AddRef();
    return p;
  }
  return nullptr;
}

void* LoadServerLibrary(const std::string& path, std::string* error, bool* missing) noexcept {
  try {
    Libraries& l = Libs();
    {
      std::lock_guard lock(l.mutex);
      auto it = l.handles.find(path);
      if (it != l.handles.end()) return it->second;
    }
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char* msg = ::dlerror();
      if (error) *error = msg ? msg : "cannot load library";
      if (missing) {
        *missing = path.find('/') != std::string::npos
                       ? !FileExists(path)
                       : (msg && std::string_view(msg).find("No such file") != std::string_view::npos);
      }
      return nullptr;
    }
    std::lock_guard lock(l.mutex);
    auto [it, inserted] = l.handles.emplace(path, h);
    if (!inserted) ::dlclose(h);  // another thread got there first
    return it->second;
  } catch (...) {
    if (error) *error = "out of memory";
    if (missing) *missing = false;
    return nullptr;
  }
}

void FreeUnusedServerLibraries() noexcept {
  using CanUnloadFn = HRESULT (*)();
  try {
    Libraries& l = Libs();
    std::vector<std::pair<std::string, void*>> loaded;
    {
      std::lock_guard lock(l.mutex);
      loaded.assign(l.handles.begin(), l.handles.end());
    }
    for (auto& [path, h] : loaded) {
      auto canUnload = reinterpret_cast<CanUnloadFn>(::dlsym(h, "DllCanUnloadNow"));
      if (!canUnload || canUnload() != S_OK) continue;
      std::lock_guard lock(l.mutex);
      auto it = l.handles.find(path);
      if (it == l.handles.end() || it->second != h) continue;
      l.handles.erase(it);
      ::dlclose(h);
    }
  } catch (...) {
  }
}

}  // namespace tk::com::rt
