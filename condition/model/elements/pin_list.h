// The COM bodies shared by the LAD and FBD pin lists: Count, Item (counted
// from 1) and _NewEnum over a vector of pins.
#pragma once

#include <new>
#include <utility>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/enumerators.h"
#include "platform/com/variant.h"

namespace zem {

template <class Pin>
HRESULT PinListCount(bool deleted, const std::vector<tk::com::ComPtr<Pin>>& pins, LONG* pVal) {
  if (deleted) return E_UNEXPECTED;
  if (!pVal) return E_POINTER;
  *pVal = static_cast<LONG>(pins.size());
  return S_OK;
}

template <class Face, class Pin>
HRESULT PinListItem(bool deleted, const std::vector<tk::com::ComPtr<Pin>>& pins, LONG index, Face** ppItem) {
  if (deleted) return E_UNEXPECTED;
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (index < 1 || index > static_cast<LONG>(pins.size())) return E_INVALIDARG;
  return pins[static_cast<size_t>(index - 1)]->QueryInterface(Face::iid, reinterpret_cast<void**>(ppItem));
}

// An enumerator over a copy of the pins, each a VT_UNKNOWN holding the
// pin's `Face`; S_FALSE and null for an empty list.
template <class Face, class Pin>
HRESULT PinListEnum(bool deleted, const std::vector<tk::com::ComPtr<Pin>>& pins, IUnknown** ppUnk) {
  if (deleted) return E_UNEXPECTED;
  if (!ppUnk) return E_POINTER;
  *ppUnk = nullptr;
  if (pins.empty()) return S_FALSE;
  try {
    std::vector<tk::com::Variant> values;
    values.reserve(pins.size());
    for (const auto& pin : pins) values.emplace_back(static_cast<IUnknown*>(static_cast<Face*>(pin.Get())));
    IEnumVARIANT* e = nullptr;
    const HRESULT hr =
        tk::com::CreateEnumOnVector<IEnumVARIANT, tk::com::VariantEnumTraits>(std::move(values), &e);
    if (FAILED(hr)) return hr;
    *ppUnk = e;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace zem
