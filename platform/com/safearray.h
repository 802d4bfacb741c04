// SAFEARRAY: an array of one or two dimensions with bounds per dimension.
//
// rgsabound[0] is the first (leftmost) dimension and index arrays are given
// in the same order. Elements are stored with the first index varying
// fastest, so SafeArrayRedim (which changes the last dimension) keeps every
// element that stays in range. Arrays of VT_BSTR, VT_VARIANT, VT_UNKNOWN and
// VT_DISPATCH own their elements.
#pragma once

#include "platform/com/variant.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};
using LPSAFEARRAYBOUND = SAFEARRAYBOUND*;

constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_UNKNOWN = 0x0200;
constexpr USHORT FADF_DISPATCH = 0x0400;
constexpr USHORT FADF_VARIANT = 0x0800;

constexpr USHORT kSafeArrayMaxDims = 2;

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  VARTYPE vt;
  void* pvData;
  SAFEARRAYBOUND rgsabound[kSafeArrayMaxDims];
};
using LPSAFEARRAY = SAFEARRAY*;

// Element types: VT_I1..VT_UI8, VT_INT, VT_UINT, VT_R4, VT_R8, VT_CY, VT_DATE,
// VT_BSTR, VT_ERROR, VT_BOOL, VT_VARIANT, VT_UNKNOWN, VT_DISPATCH. Null for
// another type, a dimension count other than 1 or 2, or too many elements.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// Frees the elements and the array; DISP_E_ARRAYISLOCKED while locked.
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
UINT SafeArrayGetDim(SAFEARRAY* psa);
// nDim counts from 1; DISP_E_BADINDEX for a dimension that does not exist.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
// Copies one element out: a BSTR is duplicated, a VARIANT deep-copied, an
// interface AddRef'd. *pv is overwritten, not freed. DISP_E_BADINDEX when an
// index is out of bounds.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
// Stores a copy of one element: for VT_BSTR pass the BSTR itself, for
// VT_UNKNOWN/VT_DISPATCH the interface pointer, for others a pointer to the value.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);  // E_UNEXPECTED when not locked
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
// New bounds for the last dimension; removed elements are freed, new ones empty.
HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew);
