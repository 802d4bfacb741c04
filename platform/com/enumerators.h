// Enumerators: IEnumVARIANT, IEnumUnknown, and a helper implementing the
// enumerator pattern (Next/Skip/Reset/Clone) over a snapshot vector.
#pragma once

#include <memory>
#include <new>
#include <vector>

#include "platform/com/object.h"
#include "platform/com/variant.h"

struct IEnumVARIANT : IUnknown {
  TK_COM_INTERFACE(IEnumVARIANT, IUnknown, "{00020404-0000-0000-C000-000000000046}")
  // Copies up to celt items into rgVar; S_FALSE when fewer were left.
  // pCeltFetched may be null only when celt is 1.
  virtual HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;  // S_FALSE when it ran past the end
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumVARIANT** ppEnum) = 0;  // same items, same position
};

struct IEnumUnknown : IUnknown {
  TK_COM_INTERFACE(IEnumUnknown, IUnknown, "{00000100-0000-0000-C000-000000000046}")
  virtual HRESULT Next(ULONG celt, IUnknown** rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumUnknown** ppenum) = 0;
};

namespace tk::com {

// Traits describe the stored item and how one is handed out:
//   using Item = ...;  using Stored = ...;
//   static HRESULT CopyOut(const Stored&, Item*);   static void Discard(Item*);
template <class IEnum, class Traits>
class EnumOnVector final : public ComObject<IEnum> {
 public:
  using Item = typename Traits::Item;
  using Stored = typename Traits::Stored;

  explicit EnumOnVector(std::shared_ptr<const std::vector<Stored>> items, std::size_t pos = 0)
      : items_(std::move(items)), pos_(pos) {}

  HRESULT Next(ULONG celt, Item* out, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (!out) return E_POINTER;
    if (celt > 1 && !fetched) return E_INVALIDARG;
    ULONG n = 0;
    while (n < celt && pos_ < items_->size()) {
      const HRESULT hr = Traits::CopyOut((*items_)[pos_], &out[n]);
      if (FAILED(hr)) {
        for (ULONG k = 0; k < n; ++k) Traits::Discard(&out[k]);
        pos_ -= n;
        return hr;
      }
      ++n;
      ++pos_;
    }
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    const std::size_t left = items_->size() - pos_;
    if (celt > left) {
      pos_ = items_->size();
      return S_FALSE;
    }
    pos_ += celt;
    return S_OK;
  }
  HRESULT Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnum** pp) override {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    ComPtr<EnumOnVector> copy;
    const HRESULT hr = CreateComObject(&copy, items_, pos_);
    if (FAILED(hr)) return hr;
    *pp = copy.Detach();
    return S_OK;
  }

 private:
  std::shared_ptr<const std::vector<Stored>> items_;
  std::size_t pos_;
};

// A new enumerator over `items`.
template <class IEnum, class Traits>
HRESULT CreateEnumOnVector(std::vector<typename Traits::Stored> items, IEnum** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    auto shared = std::make_shared<const std::vector<typename Traits::Stored>>(std::move(items));
    ComPtr<EnumOnVector<IEnum, Traits>> e;
    const HRESULT hr = CreateComObject(&e, std::move(shared));
    if (FAILED(hr)) return hr;
    *out = e.Detach();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

struct VariantEnumTraits {
  using Item = VARIANT;
  using Stored = Variant;
  static HRESULT CopyOut(const Stored& from, Item* to) {
    VariantInit(to);
    return VariantCopy(to, &from);
  }
  static void Discard(Item* item) { VariantClear(item); }
};

struct UnknownEnumTraits {
  using Item = IUnknown*;
  using Stored = ComPtr<IUnknown>;
  static HRESULT CopyOut(const Stored& from, Item* to) { return from.CopyTo(to); }
  static void Discard(Item* item) {
    if (*item) (*item)->Release();
    *item = nullptr;
  }
};

inline HRESULT CreateEnumVariant(std::vector<Variant> items, IEnumVARIANT** out) noexcept {
  return CreateEnumOnVector<IEnumVARIANT, VariantEnumTraits>(std::move(items), out);
}
inline HRESULT CreateEnumUnknown(std::vector<ComPtr<IUnknown>> items, IEnumUnknown** out) noexcept {
  return CreateEnumOnVector<IEnumUnknown, UnknownEnumTraits>(std::move(items), out);
}

}  // namespace tk::com
