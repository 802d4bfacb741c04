// VARIANT: a tagged value as passed through IDispatch.
//
// The owning types: VT_BSTR owns its string, VT_DISPATCH / VT_UNKNOWN hold a
// reference (a null pointer is allowed), VT_ARRAY owns its SAFEARRAY. VT_BYREF
// values point at storage the variant does not own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

struct IDispatch;
struct SAFEARRAY;

using VARTYPE = std::uint16_t;
using DATE = double;  // days since 30 December 1899, the fraction is the time of day

// Currency: a 64-bit integer scaled by 10000.
struct CY {
  LONGLONG int64;
};

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

// Flags of VariantChangeType(Ex).
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02;     // bool -> "True"/"False" instead of "-1"/"0"
constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;     // same as VARIANT_ALPHABOOL here

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    INT intVal;
    UINT uintVal;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    LONGLONG* pllVal;
    float* pfltVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    SCODE* pscode;
    CY* pcyVal;
    DATE* pdate;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    void* byref;
    CHAR* pcVal;
    USHORT* puiVal;
    ULONG* pulVal;
    ULONGLONG* pullVal;
    INT* pintVal;
    UINT* puintVal;
  };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

void VariantInit(VARIANT* pvarg);
// Frees what the variant owns and leaves VT_EMPTY. By-reference targets are
// left alone. DISP_E_BADVARTYPE for an unknown type, DISP_E_ARRAYISLOCKED for
// a locked array (the variant is then unchanged).
HRESULT VariantClear(VARIANT* pvarg);
// Deep copy into a cleared destination: strings are duplicated, interfaces
// AddRef'd, arrays copied. A by-reference source is copied as a reference.
HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc);
// Same, but a by-reference source is copied as the value it points at.
HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANT* pvargSrc);
// Converts to `vt`; pvargDest may be pvarSrc. Conversions between the
// numbers (I1..UI8, INT, UINT, R4, R8, CY, DATE), VT_BOOL and VT_BSTR; VT_EMPTY
// gives 0, false or ""; VT_DISPATCH <-> VT_UNKNOWN by QueryInterface.
// Errors: DISP_E_OVERFLOW (out of range), DISP_E_TYPEMISMATCH (no such
// conversion, text that is no number), DISP_E_BADVARTYPE. Text is read and
// written in the invariant form ("." as decimal point); DATE <-> text is not
// supported.
HRESULT VariantChangeType(VARIANT* pvargDest, const VARIANT* pvarSrc, USHORT wFlags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANT* pvargDest, const VARIANT* pvarSrc, LCID lcid, USHORT wFlags,
                            VARTYPE vt);

namespace tk::com {

// Owns one VARIANT. Derives from it, so `&v` passes where a VARIANT* is asked.
class Variant : public VARIANT {
 public:
  Variant() noexcept { VariantInit(this); }
  Variant(bool b) noexcept;                    // VT_BOOL
  Variant(int i) noexcept;                     // VT_I4
  Variant(LONGLONG i) noexcept;                // VT_I8
  Variant(double d) noexcept;                  // VT_R8
  Variant(const char* utf8);                   // VT_BSTR
  Variant(std::string_view utf8);              // VT_BSTR
  Variant(const std::string& utf8) : Variant(std::string_view(utf8)) {}
  Variant(const Bstr& text);                   // VT_BSTR (a copy)
  Variant(IDispatch* p) noexcept;              // VT_DISPATCH (AddRef)
  Variant(IUnknown* p) noexcept;               // VT_UNKNOWN (AddRef)
  Variant(const VARIANT& v);                   // deep copy
  Variant(const Variant& v) : Variant(static_cast<const VARIANT&>(v)) {}
  Variant(Variant&& v) noexcept;
  ~Variant() { VariantClear(this); }
  Variant& operator=(const VARIANT& v);
  Variant& operator=(const Variant& v) { return *this = static_cast<const VARIANT&>(v); }
  Variant& operator=(Variant&& v) noexcept;

  static Variant Null() noexcept;
  // An error value; DISP_E_PARAMNOTFOUND marks an omitted optional argument.
  static Variant Error(SCODE code) noexcept;

  VARTYPE Type() const noexcept { return vt; }
  HRESULT Clear() noexcept { return VariantClear(this); }
  // Converts in place (or from `src` into this).
  HRESULT ChangeType(VARTYPE type, const VARIANT* src = nullptr, USHORT flags = 0) noexcept;
  // Takes over *src (which becomes VT_EMPTY) without copying.
  void Attach(VARIANT* src) noexcept;
  // Moves the value out into *dest (not cleared first); this becomes VT_EMPTY.
  void Detach(VARIANT* dest) noexcept;
  // The raw VARIANT, ownership passes to the caller.
  [[nodiscard]] VARIANT Release() noexcept;

  // The value as text (VT_BSTR conversion); "" when it cannot be converted.
  std::string ToUtf8() const;
};

}  // namespace tk::com
