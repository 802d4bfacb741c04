// ComPtr<I>: owns one reference to a COM interface.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/com/unknown.h"

namespace tk::com {

template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}
  // Takes a new reference (AddRef).
  ComPtr(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) noexcept : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  ComPtr(const ComPtr<U>& o) noexcept : ComPtr(static_cast<T*>(o.Get())) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  ComPtr(ComPtr<U>&& o) noexcept : p_(o.Detach()) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(const ComPtr& o) noexcept {
    ComPtr(o).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& o) noexcept {
    ComPtr(std::move(o)).Swap(*this);
    return *this;
  }
  ComPtr& operator=(T* p) noexcept {
    ComPtr(p).Swap(*this);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }

  T* Get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // For out parameters: releases the current reference first.
  T** operator&() noexcept { return ReleaseAndGetAddressOf(); }
  T** ReleaseAndGetAddressOf() noexcept {
    Reset();
    return &p_;
  }

  // For `void**` out parameters (QueryInterface, CoCreateInstance): the
  // returned helper converts to void** and stores the result in this pointer
  // at the end of the full expression.
  class VoidOut {
   public:
    explicit VoidOut(ComPtr& owner) noexcept : owner_(owner) {}
    VoidOut(const VoidOut&) = delete;
    VoidOut& operator=(const VoidOut&) = delete;
    ~VoidOut() {
      if (raw_) owner_.Attach(static_cast<T*>(raw_));
    }
    operator void**() noexcept { return &raw_; }

   private:
    ComPtr& owner_;
    void* raw_ = nullptr;
  };
  VoidOut PutVoid() noexcept {
    Reset();
    return VoidOut(*this);
  }

  // Takes over a reference without AddRef; releases the previous one.
  void Attach(T* p) noexcept {
    T* old = std::exchange(p_, p);
    if (old) old->Release();
  }
  // Gives the reference away without Release.
  [[nodiscard]] T* Detach() noexcept { return std::exchange(p_, nullptr); }
  void Reset() noexcept {
    if (T* old = std::exchange(p_, nullptr)) old->Release();
  }
  void Swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }

  // Copies the pointer with a new reference into *pp.
  HRESULT CopyTo(T** pp) const noexcept {
    if (!pp) return E_POINTER;
    *pp = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }

  // QueryInterface for another interface; *out receives the reference (pass
  // `&otherComPtr`).
  template <class U>
  HRESULT As(U** out) const noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!p_) return E_POINTER;
    void* raw = nullptr;
    const HRESULT hr = p_->QueryInterface(IidOf<U>(), &raw);
    if (SUCCEEDED(hr)) *out = static_cast<U*>(raw);
    return hr;
  }
  template <class U>
  ComPtr<U> As() const noexcept {
    ComPtr<U> out;
    As(&out);
    return out;
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Whether two interface pointers belong to the same object (COM identity).
inline bool IsSameObject(IUnknown* a, IUnknown* b) noexcept {
  if (!a || !b) return a == b;
  void* ua = nullptr;
  void* ub = nullptr;
  if (FAILED(a->QueryInterface(IUnknown::iid, &ua))) return false;
  if (FAILED(b->QueryInterface(IUnknown::iid, &ub))) {
    static_cast<IUnknown*>(ua)->Release();
    return false;
  }
  const bool same = ua == ub;
  static_cast<IUnknown*>(ua)->Release();
  static_cast<IUnknown*>(ub)->Release();
  return same;
}

}  // namespace tk::com
