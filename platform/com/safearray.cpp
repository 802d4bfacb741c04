#include "platform/com/safearray.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/dispatch.h"

namespace {

// Size of one element, 0 for a type arrays cannot hold.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_UNKNOWN: case VT_DISPATCH: return sizeof(IUnknown*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

USHORT FeaturesOf(VARTYPE vt) {
  USHORT f = FADF_HAVEVARTYPE;
  if (vt == VT_BSTR) f |= FADF_BSTR;
  if (vt == VT_UNKNOWN) f |= FADF_UNKNOWN;
  if (vt == VT_DISPATCH) f |= FADF_DISPATCH;
  if (vt == VT_VARIANT) f |= FADF_VARIANT;
  return f;
}

constexpr std::size_t kMaxBytes = std::numeric_limits<std::uint32_t>::max();

// Number of elements, or false when the total size is too big.
bool ElementCount(const SAFEARRAY& sa, std::size_t* count) {
  std::size_t n = 1;
  for (USHORT d = 0; d < sa.cDims; ++d) {
    const std::size_t c = sa.rgsabound[d].cElements;
    if (c != 0 && n > kMaxBytes / c) return false;
    n *= c;
  }
  if (sa.cbElements != 0 && n > kMaxBytes / sa.cbElements) return false;
  *count = n;
  return true;
}

std::size_t ElementCount(const SAFEARRAY& sa) {
  std::size_t n = 0;
  ElementCount(sa, &n);
  return n;
}

// Frees the owned contents of elements [from, to).
void ClearElements(SAFEARRAY& sa, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    switch (sa.vt) {
      case VT_BSTR: {
        BSTR& b = static_cast<BSTR*>(sa.pvData)[i];
        SysFreeString(b);
        b = nullptr;
        break;
      }
      case VT_UNKNOWN:
      case VT_DISPATCH: {
        IUnknown*& p = static_cast<IUnknown**>(sa.pvData)[i];
        if (p) p->Release();
        p = nullptr;
        break;
      }
      case VT_VARIANT:
        VariantClear(&static_cast<VARIANT*>(sa.pvData)[i]);
        break;
      default:
        return;
    }
  }
}

// Offset (in elements) of an index set; false when out of bounds.
bool Offset(const SAFEARRAY& sa, const LONG* indices, std::size_t* offset) {
  std::size_t off = 0;
  std::size_t stride = 1;
  for (USHORT d = 0; d < sa.cDims; ++d) {
    const LONGLONG rel = static_cast<LONGLONG>(indices[d]) - sa.rgsabound[d].lLbound;
    if (rel < 0 || rel >= static_cast<LONGLONG>(sa.rgsabound[d].cElements)) return false;
    off += static_cast<std::size_t>(rel) * stride;
    stride *= sa.rgsabound[d].cElements;
  }
  *offset = off;
  return true;
}

void* ElementAt(SAFEARRAY& sa, std::size_t offset) {
  return static_cast<unsigned char*>(sa.pvData) + offset * sa.cbElements;
}

// Copies one element from `from` (an element of an array of type `vt`) to
// `to`, which is overwritten.
HRESULT CopyElement(VARTYPE vt, const void* from, void* to, ULONG size) {
  switch (vt) {
    case VT_BSTR: {
      BSTR src = *static_cast<const BSTR*>(from);
      BSTR copy = nullptr;
      if (src) {
        copy = SysAllocStringByteLen(reinterpret_cast<const char*>(src), SysStringByteLen(src));
        if (!copy) return E_OUTOFMEMORY;
      }
      *static_cast<BSTR*>(to) = copy;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* p = *static_cast<IUnknown* const*>(from);
      if (p) p->AddRef();
      *static_cast<IUnknown**>(to) = p;
      return S_OK;
    }
    case VT_VARIANT: {
      auto* dest = static_cast<VARIANT*>(to);
      VariantInit(dest);
      return VariantCopy(dest, static_cast<const VARIANT*>(from));
    }
    default:
      std::memcpy(to, from, size);
      return S_OK;
  }
}

SAFEARRAY* NewDescriptor(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds) {
  if (cDims < 1 || cDims > kSafeArrayMaxDims || !bounds) return nullptr;
  const ULONG size = ElementSize(vt);
  if (size == 0) return nullptr;
  SAFEARRAY shape{};
  shape.cDims = static_cast<USHORT>(cDims);
  shape.cbElements = size;
  for (UINT d = 0; d < cDims; ++d) shape.rgsabound[d] = bounds[d];
  std::size_t count = 0;
  if (!ElementCount(shape, &count)) return nullptr;
  auto* sa = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!sa) return nullptr;
  *sa = shape;
  sa->vt = vt;
  sa->fFeatures = FeaturesOf(vt);
  if (count) {
    sa->pvData = std::calloc(count, size);  // zero is VT_EMPTY, a null BSTR, a null pointer
    if (!sa->pvData) {
      std::free(sa);
      return nullptr;
    }
  }
  return sa;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  return NewDescriptor(vt, cDims, rgsabound);
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND b{cElements, lLbound};
  return NewDescriptor(vt, 1, &b);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  ClearElements(*psa, 0, ElementCount(*psa));
  std::free(psa->pvData);
  std::free(psa);
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[nDim - 1].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = psa->rgsabound[nDim - 1];
  *plUbound = static_cast<LONG>(static_cast<LONGLONG>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  *pvt = psa->vt;
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks == std::numeric_limits<ULONG>::max()) return E_UNEXPECTED;
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  const HRESULT hr = SafeArrayLock(psa);
  if (FAILED(hr)) return hr;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices || !pv) return E_INVALIDARG;
  std::size_t off = 0;
  if (!Offset(*psa, rgIndices, &off)) return DISP_E_BADINDEX;
  SafeArrayLock(psa);
  const HRESULT hr = CopyElement(psa->vt, ElementAt(*psa, off), pv, psa->cbElements);
  SafeArrayUnlock(psa);
  return hr;
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices) return E_INVALIDARG;
  if (!pv && psa->vt != VT_BSTR && psa->vt != VT_UNKNOWN && psa->vt != VT_DISPATCH) return E_INVALIDARG;
  std::size_t off = 0;
  if (!Offset(*psa, rgIndices, &off)) return DISP_E_BADINDEX;
  SafeArrayLock(psa);
  void* slot = ElementAt(*psa, off);
  HRESULT hr = S_OK;
  switch (psa->vt) {
    case VT_BSTR: {
      auto src = static_cast<BSTR>(pv);
      BSTR copy = nullptr;
      if (src) {
        copy = SysAllocStringByteLen(reinterpret_cast<const char*>(src), SysStringByteLen(src));
        if (!copy) hr = E_OUTOFMEMORY;
      }
      if (SUCCEEDED(hr)) {
        SysFreeString(*static_cast<BSTR*>(slot));
        *static_cast<BSTR*>(slot) = copy;
      }
      break;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      auto* p = static_cast<IUnknown*>(pv);
      if (p) p->AddRef();
      IUnknown* old = *static_cast<IUnknown**>(slot);
      *static_cast<IUnknown**>(slot) = p;
      if (old) old->Release();
      break;
    }
    case VT_VARIANT:
      hr = VariantCopy(static_cast<VARIANT*>(slot), static_cast<const VARIANT*>(pv));
      break;
    default:
      std::memcpy(slot, pv, psa->cbElements);
      break;
  }
  SafeArrayUnlock(psa);
  return hr;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (!psa) return S_OK;
  SAFEARRAY* copy = NewDescriptor(psa->vt, psa->cDims, psa->rgsabound);
  if (!copy) return E_OUTOFMEMORY;
  const std::size_t n = ElementCount(*psa);
  for (std::size_t i = 0; i < n; ++i) {
    const HRESULT hr = CopyElement(psa->vt, ElementAt(*psa, i), ElementAt(*copy, i), psa->cbElements);
    if (FAILED(hr)) {
      SafeArrayDestroy(copy);  // elements not reached yet are still zero
      return hr;
    }
  }
  *ppsaOut = copy;
  return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew) {
  if (!psa || !psaboundNew) return E_INVALIDARG;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  SAFEARRAY shape = *psa;
  shape.rgsabound[psa->cDims - 1] = *psaboundNew;
  std::size_t newCount = 0;
  if (!ElementCount(shape, &newCount)) return E_OUTOFMEMORY;
  const std::size_t oldCount = ElementCount(*psa);
  if (newCount < oldCount) ClearElements(*psa, newCount, oldCount);
  if (newCount == 0) {
    std::free(psa->pvData);
    psa->pvData = nullptr;
  } else if (newCount != oldCount) {
    void* data = std::realloc(psa->pvData, newCount * psa->cbElements);
    if (data) {
      psa->pvData = data;
    } else if (newCount > oldCount) {
      return E_OUTOFMEMORY;  // nothing changed
    }  // a failed shrink keeps the larger block
    if (newCount > oldCount) {
      std::memset(static_cast<unsigned char*>(psa->pvData) + oldCount * psa->cbElements, 0,
                  (newCount - oldCount) * psa->cbElements);
    }
  }
  psa->rgsabound[psa->cDims - 1] = *psaboundNew;
  return S_OK;
}
