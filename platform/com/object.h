// ComObject<I...>: implements IUnknown for a class that derives from one or
// more interfaces.
//
//   class Calc : public tk::com::ComObject<ICalc, ISupportErrorInfo> { ... };
//   tk::com::ComPtr<Calc> calc = tk::com::MakeComObject<Calc>(args...);
//
// QueryInterface answers IUnknown (always through the first listed
// interface, so identity holds), every listed interface and each of their
// base interfaces. The reference count is atomic. Every live object holds a
// lock on its module, so a server library is not unloaded under it.
#pragma once

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/com/com_ptr.h"
#include "platform/com/unknown.h"

namespace tk::com {

namespace detail {
// Lock count of the library (or program) this code is linked into.
void ModuleLock() noexcept;
void ModuleUnlock() noexcept;
long ModuleLockCount() noexcept;

template <class Target, class Via, class Obj>
bool MatchInterfaceChain(Obj* self, REFIID riid, void** ppv) noexcept {
  if constexpr (std::is_same_v<Target, IUnknown>) {
    return false;
  } else {
    static_assert(ComInterface<Target>, "interface lacks TK_COM_INTERFACE");
    if (riid == Target::iid) {
      *ppv = static_cast<Target*>(static_cast<Via*>(self));
      return true;
    }
    return MatchInterfaceChain<typename Target::Base, Via>(self, riid, ppv);
  }
}

template <class First, class...>
struct FirstOf {
  using type = First;
};
}  // namespace detail

template <class... Interfaces>
class ComObject : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0);
  using Primary = typename detail::FirstOf<Interfaces...>::type;

 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IUnknown::iid) {
      *ppv = GetUnknown();
    } else if (!(detail::MatchInterfaceChain<Interfaces, Interfaces>(this, riid, ppv) || ...)) {
      const HRESULT hr = QueryOtherInterface(riid, ppv);
      if (FAILED(hr) || !*ppv) {
        *ppv = nullptr;
        return FAILED(hr) ? hr : E_NOINTERFACE;
      }
      return hr;  // the hook has taken its reference
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
      refs_.store(1, std::memory_order_relaxed);  // guards against re-entry during clean-up
      FinalRelease();
      delete this;
    }
    return left;
  }

  IUnknown* GetUnknown() noexcept { return static_cast<IUnknown*>(static_cast<Primary*>(this)); }

  // Runs after construction with one reference held; a failure destroys the
  // object (FinalRelease runs) and is returned by CreateComObject.
  virtual HRESULT FinalConstruct() { return S_OK; }
  // Runs once before destruction.
  virtual void FinalRelease() {}

 protected:
  ComObject() noexcept { detail::ModuleLock(); }
  virtual ~ComObject() { detail::ModuleUnlock(); }

  // Answers interfaces outside the list (tear-offs, contained objects). Must
  // AddRef what it returns.
  virtual HRESULT QueryOtherInterface(REFIID, void**) { return E_NOINTERFACE; }

 private:
  std::atomic<ULONG> refs_{0};
};

// Creates a T (a ComObject) and runs its FinalConstruct; *out receives the
// one reference (pass `&comPtr`).
template <class T, class... Args>
HRESULT CreateComObject(T** out, Args&&... args) {
  if (!out) return E_POINTER;
  *out = nullptr;
  T* raw = new (std::nothrow) T(std::forward<Args>(args)...);
  if (!raw) return E_OUTOFMEMORY;
  ComPtr<T> obj(raw);
  const HRESULT hr = obj->FinalConstruct();
  if (FAILED(hr)) return hr;  // obj's release destroys it
  *out = obj.Detach();
  return S_OK;
}

// Same, returning null when construction fails.
template <class T, class... Args>
ComPtr<T> MakeComObject(Args&&... args) {
  ComPtr<T> out;
  CreateComObject(&out, std::forward<Args>(args)...);
  return out;
}

// Creates a T and hands out the interface `riid` (the shape of a class
// factory's creator).
template <class T>
HRESULT CreateComObjectFor(REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  try {
    ComPtr<T> obj;
    const HRESULT hr = CreateComObject(&obj);
    if (FAILED(hr)) return hr;
    return obj->QueryInterface(riid, ppv);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace tk::com
