// The property pages an object names for its properties, and the stock
// pages of the colour and font properties.
#pragma once

#include <algorithm>
#include <span>

#include "platform/base/types.h"
#include "platform/com/activation.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

inline constexpr CLSID CLSID_StockColorPage = tk::com::MakeGuid("{7EBDAAE1-8120-11CF-899F-00AA00688B10}");
inline constexpr CLSID CLSID_StockFontPage = tk::com::MakeGuid("{7EBDAAE0-8120-11CF-899F-00AA00688B10}");

// The property pages an object names.
struct CAUUID {
  ULONG cElems;
  GUID* pElems;  // task memory, freed by the caller
};

struct ISpecifyPropertyPages : IUnknown {
  TK_COM_INTERFACE(ISpecifyPropertyPages, IUnknown, "{B196B28B-BAB4-101A-B69C-00AA00341D07}")
  virtual HRESULT GetPages(CAUUID* pPages) = 0;
};

namespace tk::com {

// Answers GetPages with `list`, copied into task memory.
inline HRESULT NamePropertyPages(CAUUID* pages, std::span<const GUID> list) {
  if (pages == nullptr) return E_POINTER;
  auto* copy = static_cast<GUID*>(CoTaskMemAlloc(list.size_bytes()));
  if (copy == nullptr) return E_OUTOFMEMORY;
  std::copy(list.begin(), list.end(), copy);
  pages->cElems = static_cast<ULONG>(list.size());
  pages->pElems = copy;
  return S_OK;
}

}  // namespace tk::com
