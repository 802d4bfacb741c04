/*
 * Implements the lifetime and conversion rules of VARIANT and of its owning wrapper Variant.
 * Dereference turns a reference into a borrowed value, CopyValue turns a borrowed value into an
 * owned one, and Convert goes through ReadNumber and WriteNumber, with Num as the common form, or
 * through ToText for strings. The public copy and change functions build the complete result in a
 * local VARIANT and only then clear and overwrite the destination, so a failure leaves the
 * destination as it was. Because clearing reads the type tag, a destination must be initialised
 * before it is passed in.
 */
#include "platform/com/variant.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

namespace {

constexpr VARTYPE kFlags = VT_ARRAY | VT_BYREF;

bool IsScalar(VARTYPE base) {
  switch (base) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_UINT:
    case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BOOL: case VT_ERROR:
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN:
      return true;
    default:
      return false;
  }
}

// Accepts VT_EMPTY and VT_NULL only without flags, and VT_VARIANT only with VT_ARRAY or VT_BYREF.
// A plain VT_VARIANT is refused because a variant does not hold another one directly.
bool IsValidType(VARTYPE vt) {
  const VARTYPE base = vt & VT_TYPEMASK;
  const VARTYPE flags = vt & ~VT_TYPEMASK;
  // The bits 0x1000 and 0x8000 lie outside both VT_TYPEMASK and kFlags, so a tag carrying either
  // is refused here.
  if (flags & ~kFlags) return false;
  if (flags == 0) return base == VT_EMPTY || base == VT_NULL || IsScalar(base);
  return IsScalar(base) || base == VT_VARIANT;  // arrays and references
}

// Deep copy of a value (not by reference) into *out, which is overwritten.
HRESULT CopyValue(const VARIANT& src, VARIANT* out) {
  *out = src;
  // The bitwise copy above is already complete for a reference, since neither variant owns the
  // target.
  if (src.vt & VT_BYREF) return S_OK;
  if (src.vt & VT_ARRAY) {
    // Drops the source's pointer before the copy is made, so that *out never shares an array it
    // would later destroy.
    out->parray = nullptr;
    if (!src.parray) return S_OK;
    const HRESULT hr = SafeArrayCopy(src.parray, &out->parray);
    if (FAILED(hr)) VariantInit(out);
    return hr;
  }
  // Scalars are finished by the bitwise copy. The cases below handle the types whose pointer
  // stands for ownership, and null pointers stay null.
  switch (src.vt) {
    case VT_BSTR:
      if (src.bstrVal) {
        // Copies by byte length, so embedded zero characters survive and a string with an odd
        // number of bytes keeps its last one.
        out->bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src.bstrVal),
                                             SysStringByteLen(src.bstrVal));
        if (!out->bstrVal) {
          VariantInit(out);
          return E_OUTOFMEMORY;
        }
      }
      break;
    case VT_DISPATCH:
      // This reference is the one VariantClear later gives back with Release.
      if (src.pdispVal) src.pdispVal->AddRef();
      break;
    case VT_UNKNOWN:
      if (src.punkVal) src.punkVal->AddRef();
      break;
    default:
      break;
  }
  return S_OK;
}

// The value a by-reference variant points at, as a plain (not owning) variant.
HRESULT Dereference(const VARIANT& src, VARIANT* out) {
  // The result borrows strings, interfaces and arrays from the target. It must go through
  // CopyValue or Convert before anyone keeps it, and must not be cleared.
  VariantInit(out);
  const VARTYPE base = src.vt & ~VT_BYREF;
  if (!src.byref) return E_INVALIDARG;
  if (base == VT_VARIANT) {
    const VARIANT& target = *src.pvarVal;
    // A reference to a variant that itself refers to a variant is refused. This bounds the
    // recursion below to one more level and rules out endless cycles.
    if (target.vt & VT_BYREF && (target.vt & ~VT_BYREF) == VT_VARIANT) return E_INVALIDARG;
    if (target.vt & VT_BYREF) return Dereference(target, out);
    *out = target;
    return S_OK;
  }
  out->vt = base;
  // For arrays the reference points at the SAFEARRAY pointer, not at the array, hence the extra
  // indirection. This also covers arrays of VT_VARIANT, because base still carries VT_ARRAY.
  if (base & VT_ARRAY) {
    out->parray = *src.pparray;
    return S_OK;
  }
  switch (base) {
    case VT_I1: out->cVal = *src.pcVal; break;
    case VT_UI1: out->bVal = *src.pbVal; break;
    case VT_I2: out->iVal = *src.piVal; break;
    case VT_UI2: out->uiVal = *src.puiVal; break;
    case VT_BOOL: out->boolVal = *src.pboolVal; break;
    case VT_I4: out->lVal = *src.plVal; break;
    case VT_UI4: out->ulVal = *src.pulVal; break;
    case VT_INT: out->intVal = *src.pintVal; break;
    case VT_UINT: out->uintVal = *src.puintVal; break;
    case VT_ERROR: out->scode = *src.pscode; break;
    case VT_R4: out->fltVal = *src.pfltVal; break;
    case VT_I8: out->llVal = *src.pllVal; break;
    case VT_UI8: out->ullVal = *src.pullVal; break;
    case VT_R8: out->dblVal = *src.pdblVal; break;
    case VT_DATE: out->date = *src.pdate; break;
    case VT_CY: out->cyVal = *src.pcyVal; break;
    case VT_BSTR: out->bstrVal = *src.pbstrVal; break;
    case VT_DISPATCH: out->pdispVal = *src.ppdispVal; break;
    case VT_UNKNOWN: out->punkVal = *src.ppunkVal; break;
    default: return DISP_E_BADVARTYPE;
  }
  return S_OK;
}

// ---- numbers -----------------------------------------------------------------

struct Num {
  // Selects the field that counts: i for Int, Cy and Bool, u for UInt, d for Real. The other
  // fields keep stale or default values and must not be read.
  enum Kind { Int, UInt, Real, Cy, Bool } kind = Int;
  LONGLONG i = 0;  // Int, Cy (scaled), Bool (-1 or 0)
  ULONGLONG u = 0;
  long double d = 0;
};

constexpr LONGLONG kCyScale = 10000;

// Currency to an integer, rounding halves to even.
LONGLONG RoundCy(LONGLONG cy) {
  // Division truncates toward zero, so q has to be moved away from zero when the remainder asks
  // for it. 25000 (2.5) gives q = 2 and an exact half, and stays 2 because q is even; 35000 (3.5)
  // gives q = 3 and becomes 4.
  LONGLONG q = cy / kCyScale;
  const LONGLONG r = cy % kCyScale;
  const LONGLONG twice = (r < 0 ? -r : r) * 2;
  // The direction comes from cy, not q, because q may be 0: -6000 (-0.6) has q = 0 and must become
  // -1.
  if (twice > kCyScale || (twice == kCyScale && (q % 2) != 0)) q += cy < 0 ? -1 : 1;
  return q;
}

// Brings any kind of number to an integer within [lo, hi]. *out is written only on success.
HRESULT ToSigned(const Num& n, LONGLONG lo, LONGLONG hi, LONGLONG* out) {
  LONGLONG v = 0;
  switch (n.kind) {
    case Num::Int:
    case Num::Bool:
      v = n.i;
      break;
    case Num::UInt:
      // Compared as unsigned before the cast, since a value above the signed maximum would turn
      // negative and could slip under hi. This relies on hi not being negative.
      if (n.u > static_cast<ULONGLONG>(hi)) return DISP_E_OVERFLOW;
      v = static_cast<LONGLONG>(n.u);
      break;
    case Num::Real: {
      if (std::isnan(n.d)) return DISP_E_OVERFLOW;
      // Rounds in the current floating-point mode, by default halves to even, which matches
      // RoundCy: 2.5 gives 2 and 3.5 gives 4. Infinities fail the range test that follows.
      const long double r = std::nearbyint(n.d);
      if (r < static_cast<long double>(lo) || r > static_cast<long double>(hi)) return DISP_E_OVERFLOW;
      v = static_cast<LONGLONG>(r);
      break;
    }
    case Num::Cy:
      v = RoundCy(n.i);
      break;
  }
  if (v < lo || v > hi) return DISP_E_OVERFLOW;
  *out = v;
  return S_OK;
}

HRESULT ToUnsigned(const Num& n, ULONGLONG max, ULONGLONG* out) {
  ULONGLONG v = 0;
  switch (n.kind) {
    case Num::Bool:  // true has every bit set
      // True becomes the largest value of the target, for example 255 for VT_UI1, rather than
      // overflowing as the integer -1 would.
      v = n.i ? max : 0;
      break;
    case Num::Int:
      if (n.i < 0) return DISP_E_OVERFLOW;
      v = static_cast<ULONGLONG>(n.i);
      break;
    case Num::UInt:
      v = n.u;
      break;
    case Num::Real: {
      if (std::isnan(n.d)) return DISP_E_OVERFLOW;
      const long double r = std::nearbyint(n.d);
      // The sign is tested after rounding, so -0.4 is accepted and gives 0, while -0.6 rounds to
      // -1 and overflows.
      if (r < 0 || r > static_cast<long double>(max)) return DISP_E_OVERFLOW;
      v = static_cast<ULONGLONG>(r);
      break;
    }
    case Num::Cy: {
      const LONGLONG r = RoundCy(n.i);
      if (r < 0) return DISP_E_OVERFLOW;
      v = static_cast<ULONGLONG>(r);
      break;
    }
  }
  if (v > max) return DISP_E_OVERFLOW;
  *out = v;
  return S_OK;
}

// Never fails; range checks against float or double are left to WriteNumber.
long double ToReal(const Num& n) {
  switch (n.kind) {
    case Num::Int:
    case Num::Bool: return static_cast<long double>(n.i);
    case Num::UInt: return static_cast<long double>(n.u);
    case Num::Real: return n.d;
    case Num::Cy: return static_cast<long double>(n.i) / kCyScale;
  }
  return 0;
}

HRESULT ToCy(const Num& n, LONGLONG* out) {
  constexpr LONGLONG kMax = std::numeric_limits<LONGLONG>::max();
  constexpr LONGLONG kMin = std::numeric_limits<LONGLONG>::min();
  switch (n.kind) {
    case Num::Int:
    case Num::Bool:
      // Checks against the limits divided by the scale, so the multiplication cannot overflow. The
      // largest whole amount accepted is 922337203685477.
      if (n.i > kMax / kCyScale || n.i < kMin / kCyScale) return DISP_E_OVERFLOW;
      *out = n.i * kCyScale;
      return S_OK;
    case Num::UInt:
      if (n.u > static_cast<ULONGLONG>(kMax / kCyScale)) return DISP_E_OVERFLOW;
      *out = static_cast<LONGLONG>(n.u) * kCyScale;
      return S_OK;
    case Num::Real: {
      if (std::isnan(n.d)) return DISP_E_OVERFLOW;
      // Scales before rounding, so four decimals are kept: 1.23456 becomes 12345.6 and is stored
      // as 12346, that is 1.2346.
      const long double r = std::nearbyint(n.d * kCyScale);
      if (r < static_cast<long double>(kMin) || r > static_cast<long double>(kMax)) return DISP_E_OVERFLOW;
      *out = static_cast<LONGLONG>(r);
      return S_OK;
    }
    case Num::Cy:
      *out = n.i;
      return S_OK;
  }
  return DISP_E_TYPEMISMATCH;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Folds only the ASCII letters, so the result does not depend on the locale.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A number in invariant text form: [blanks] [+|-] digits [. digits] [e [+|-] digits] [blanks].
HRESULT ParseNumber(std::string_view text, Num* out) {
  // The grammar is checked by hand first, because from_chars alone would also accept words such as
  // "inf" and would stop quietly at trailing text. The scan also finds out whether the text is a
  // plain integer.
  std::string_view s = Trim(text);
  std::string_view body = s;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
  std::size_t pos = 0;
  std::size_t digits = 0;
  bool integral = true;
  while (pos < body.size() && body[pos] >= '0' && body[pos] <= '9') ++pos, ++digits;
  if (pos < body.size() && body[pos] == '.') {
    integral = false;
    ++pos;
    while (pos < body.size() && body[pos] >= '0' && body[pos] <= '9') ++pos, ++digits;
  }
  // Needs a digit on at least one side of the point: "5." and ".5" pass, "." and a lone sign do
  // not. It also rejects empty text, which makes the s.front() below valid.
  if (digits == 0) return DISP_E_TYPEMISMATCH;
  if (pos < body.size() && (body[pos] == 'e' || body[pos] == 'E')) {
    integral = false;
    ++pos;
    if (pos < body.size() && (body[pos] == '+' || body[pos] == '-')) ++pos;
    std::size_t expDigits = 0;
    while (pos < body.size() && body[pos] >= '0' && body[pos] <= '9') ++pos, ++expDigits;
    if (expDigits == 0) return DISP_E_TYPEMISMATCH;
  }
  // Anything left over is an error, including blanks inside the number, as in "1 000".
  if (pos != body.size()) return DISP_E_TYPEMISMATCH;

  // from_chars takes no leading '+'.
  std::string_view num = s.front() == '+' ? s.substr(1) : s;
  const char* first = num.data();
  const char* last = num.data() + num.size();
  // Integers are tried in 64-bit form first, so that large ones stay exact. "9223372036854775808"
  // does not fit LONGLONG and becomes UInt; "18446744073709551616" fits neither and falls through
  // to Real.
  if (integral) {
    LONGLONG i = 0;
    auto r = std::from_chars(first, last, i);
    if (r.ec == std::errc() && r.ptr == last) {
      out->kind = Num::Int;
      out->i = i;
      return S_OK;
    }
    if (num.front() != '-') {
      ULONGLONG u = 0;
      auto ru = std::from_chars(first, last, u);
      if (ru.ec == std::errc() && ru.ptr == last) {
        out->kind = Num::UInt;
        out->u = u;
        return S_OK;
      }
    }
  }
  long double d = 0;
  auto r = std::from_chars(first, last, d);
  if (r.ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  if (r.ec != std::errc() || r.ptr != last) return DISP_E_TYPEMISMATCH;
  out->kind = Num::Real;
  out->d = d;
  return S_OK;
}

// The number a plain value stands for; `forBool` also reads "True"/"False".
HRESULT ReadNumber(const VARIANT& v, bool forBool, Num* out) {
  switch (v.vt) {
    // An empty variant counts as 0, while VT_NULL reaches the default case and is a type mismatch.
    case VT_EMPTY: out->kind = Num::Int; out->i = 0; return S_OK;
    case VT_I1: out->kind = Num::Int; out->i = v.cVal; return S_OK;
    case VT_I2: out->kind = Num::Int; out->i = v.iVal; return S_OK;
    case VT_I4: out->kind = Num::Int; out->i = v.lVal; return S_OK;
    case VT_INT: out->kind = Num::Int; out->i = v.intVal; return S_OK;
    case VT_I8: out->kind = Num::Int; out->i = v.llVal; return S_OK;
    case VT_UI1: out->kind = Num::UInt; out->u = v.bVal; return S_OK;
    case VT_UI2: out->kind = Num::UInt; out->u = v.uiVal; return S_OK;
    case VT_UI4: out->kind = Num::UInt; out->u = v.ulVal; return S_OK;
    case VT_UINT: out->kind = Num::UInt; out->u = v.uintVal; return S_OK;
    case VT_UI8: out->kind = Num::UInt; out->u = v.ullVal; return S_OK;
    case VT_R4: out->kind = Num::Real; out->d = v.fltVal; return S_OK;
    case VT_R8: out->kind = Num::Real; out->d = v.dblVal; return S_OK;
    case VT_DATE: out->kind = Num::Real; out->d = v.date; return S_OK;
    case VT_CY: out->kind = Num::Cy; out->i = v.cyVal.int64; return S_OK;
    // Normalises any nonzero boolVal to -1, the value Num promises for true.
    case VT_BOOL: out->kind = Num::Bool; out->i = v.boolVal ? -1 : 0; return S_OK;
    case VT_BSTR: {
      const std::string text = tk::com::BstrToUtf8(v.bstrVal);
      // The words are understood only when the target is VT_BOOL; converting "True" to VT_I4 is a
      // type mismatch.
      if (forBool) {
        const std::string_view t = Trim(text);
        if (EqualsNoCase(t, "true") || EqualsNoCase(t, "false")) {
          out->kind = Num::Bool;
          out->i = EqualsNoCase(t, "true") ? -1 : 0;
          return S_OK;
        }
      }
      return ParseNumber(text, out);
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// ---- text ------------------------------------------------------------------

template <class T>
std::string RealText(T value, int precision) {
  // Also catches negative zero, which to_chars would write as "-0".
  if (value == 0) return "0";
  char buf[64];
  // The general format with a precision drops trailing zeros and switches to an exponent for very
  // large or small values. With 15 digits 0.1 reads "0.1", and 1e20 reads "1E+20" after the loop
  // below.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
  std::string s(buf, r.ptr);
  for (char& c : s) {
    if (c == 'e') c = 'E';
  }
  return s;
}

std::string CyText(LONGLONG cy) {
  const bool negative = cy < 0;
  // Negates in unsigned arithmetic, because the smallest LONGLONG has no positive counterpart.
  const ULONGLONG magnitude = negative ? 0 - static_cast<ULONGLONG>(cy) : static_cast<ULONGLONG>(cy);
  std::string s = (negative ? "-" : "") + std::to_string(magnitude / kCyScale);
  ULONGLONG frac = magnitude % kCyScale;
  if (frac) {
    std::string f = std::to_string(frac);
    // Restores the leading zeros of the fraction before trailing ones are cut: 10500 has the
    // fraction 500, which becomes "0500", then "05", giving "1.05".
    f.insert(0, 4 - f.size(), '0');
    while (f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return s;
}

// Handles the types whose text differs from their plain number and sends the rest through
// ReadNumber. Strings do not arrive here from Convert, which copies equal types first.
HRESULT ToText(const VARIANT& v, USHORT flags, std::string* out) {
  switch (v.vt) {
    case VT_EMPTY: *out = ""; return S_OK;
    case VT_BOOL:
      if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) {
        *out = v.boolVal ? "True" : "False";
      } else {
        *out = v.boolVal ? "-1" : "0";
      }
      return S_OK;
    case VT_R4: *out = RealText(v.fltVal, 7); return S_OK;
    case VT_R8: *out = RealText(v.dblVal, 15); return S_OK;
    case VT_CY: *out = CyText(v.cyVal.int64); return S_OK;
    case VT_DATE: return DISP_E_TYPEMISMATCH;
    default: break;
  }
  Num n;
  const HRESULT hr = ReadNumber(v, false, &n);
  if (FAILED(hr)) return hr;
  if (n.kind == Num::Int) *out = std::to_string(n.i);
  else if (n.kind == Num::UInt) *out = std::to_string(n.u);
  else return DISP_E_TYPEMISMATCH;
  return S_OK;
}

bool IsNumberTarget(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_UINT:
    case VT_R4: case VT_R8: case VT_DATE: case VT_CY: case VT_BOOL:
      return true;
    default:
      return false;
  }
}

// Writes n as type vt. The tag is set only at the very end, so after a failure *out is still
// VT_EMPTY and owns nothing.
HRESULT WriteNumber(const Num& n, VARTYPE vt, VARIANT* out) {
  LONGLONG s = 0;
  ULONGLONG u = 0;
  HRESULT hr = S_OK;
  VariantInit(out);
  switch (vt) {
    case VT_I1:
      if (SUCCEEDED(hr = ToSigned(n, -128, 127, &s))) out->cVal = static_cast<CHAR>(s);
      break;
    case VT_I2:
      if (SUCCEEDED(hr = ToSigned(n, -32768, 32767, &s))) out->iVal = static_cast<SHORT>(s);
      break;
    case VT_I4:
    // VT_INT shares the VT_I4 path: intVal and lVal overlay each other in the union and are both
    // 32-bit signed integers.
    case VT_INT:
      hr = ToSigned(n, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), &s);
      if (SUCCEEDED(hr)) out->lVal = static_cast<LONG>(s);
      break;
    case VT_I8:
      hr = ToSigned(n, std::numeric_limits<LONGLONG>::min(), std::numeric_limits<LONGLONG>::max(), &s);
      if (SUCCEEDED(hr)) out->llVal = s;
      break;
    case VT_UI1:
      if (SUCCEEDED(hr = ToUnsigned(n, 0xFF, &u))) out->bVal = static_cast<BYTE>(u);
      break;
    case VT_UI2:
      if (SUCCEEDED(hr = ToUnsigned(n, 0xFFFF, &u))) out->uiVal = static_cast<USHORT>(u);
      break;
    case VT_UI4:
    case VT_UINT:
      if (SUCCEEDED(hr = ToUnsigned(n, 0xFFFFFFFFu, &u))) out->ulVal = static_cast<ULONG>(u);
      break;
    case VT_UI8:
      hr = ToUnsigned(n, std::numeric_limits<ULONGLONG>::max(), &u);
      if (SUCCEEDED(hr)) out->ullVal = u;
      break;
    case VT_R4: {
      const long double x = ToReal(n);
      // Only finite values can overflow here; infinities and NaN are passed on as they are. The
      // same holds for VT_R8 and VT_DATE below.
      if (std::isfinite(x) && std::fabs(x) > FLT_MAX) return DISP_E_OVERFLOW;
      out->fltVal = static_cast<float>(x);
      break;
    }
    case VT_R8:
    case VT_DATE: {
      const long double x = ToReal(n);
      if (std::isfinite(x) && std::fabs(x) > DBL_MAX) return DISP_E_OVERFLOW;
      out->dblVal = static_cast<double>(x);
      break;
    }
    case VT_CY:
      hr = ToCy(n, &s);
      if (SUCCEEDED(hr)) out->cyVal.int64 = s;
      break;
    case VT_BOOL: {
      // Tests the unrounded value, so 0.25 is true although converting it to an integer gives 0.
      bool nonzero = false;
      switch (n.kind) {
        case Num::Int: case Num::Bool: case Num::Cy: nonzero = n.i != 0; break;
        case Num::UInt: nonzero = n.u != 0; break;
        case Num::Real: nonzero = n.d != 0; break;
      }
      out->boolVal = nonzero ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
  if (FAILED(hr)) return hr;
  out->vt = vt;
  return S_OK;
}

// Converts a plain value; *out is overwritten.
HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* out) {
  VariantInit(out);
  // Must come first: it is the only way an array, VT_ERROR or a string is converted to its own
  // type, and the later checks would refuse some of these.
  if (src.vt == vt) return CopyValue(src, out);
  if (vt == VT_EMPTY || vt == VT_NULL) {
    out->vt = vt;
    return S_OK;
  }
  if ((vt & VT_ARRAY) || (src.vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
  // Interfaces convert only into each other. A null pointer stays null under the new tag.
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    if (src.vt != VT_DISPATCH && src.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    IUnknown* from = src.vt == VT_DISPATCH ? static_cast<IUnknown*>(src.pdispVal) : src.punkVal;
    out->vt = vt;
    if (!from) return S_OK;
    void* raw = nullptr;
    // QueryInterface returns its pointer with a reference already added, so *out owns it without a
    // further AddRef.
    const HRESULT hr = from->QueryInterface(vt == VT_DISPATCH ? IDispatch::iid : IUnknown::iid, &raw);
    if (FAILED(hr)) {
      VariantInit(out);
      return hr;
    }
    if (vt == VT_DISPATCH) out->pdispVal = static_cast<IDispatch*>(raw);
    else out->punkVal = static_cast<IUnknown*>(raw);
    return S_OK;
  }
  if (vt == VT_BSTR) {
    std::string text;
    const HRESULT hr = ToText(src, flags, &text);
    if (FAILED(hr)) return hr;
    BSTR b = tk::com::Utf8ToBstr(text);
    if (!b) return E_OUTOFMEMORY;
    out->vt = VT_BSTR;
    out->bstrVal = b;
    return S_OK;
  }
  if (!IsNumberTarget(vt)) return DISP_E_TYPEMISMATCH;
  Num n;
  const HRESULT hr = ReadNumber(src, vt == VT_BOOL, &n);
  if (FAILED(hr)) return hr;
  return WriteNumber(n, vt, out);
}

}  // namespace

void VariantInit(VARIANT* pvarg) {
  if (!pvarg) return;
  // Overwrites without freeing, so a variant that still owns something must go through
  // VariantClear instead. Zeroing the whole struct also makes every pointer member null.
  std::memset(static_cast<void*>(pvarg), 0, sizeof(VARIANT));
  pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  if (!IsValidType(pvarg->vt)) return DISP_E_BADVARTYPE;
  if (!(pvarg->vt & VT_BYREF)) {
    if (pvarg->vt & VT_ARRAY) {
      if (pvarg->parray) {
        const HRESULT hr = SafeArrayDestroy(pvarg->parray);
        // Returns before the reset below, so the variant still owns the array that could not be
        // destroyed.
        if (FAILED(hr)) return hr;
      }
    } else if (pvarg->vt == VT_BSTR) {
      SysFreeString(pvarg->bstrVal);
    } else if (pvarg->vt == VT_DISPATCH) {
      if (pvarg->pdispVal) pvarg->pdispVal->Release();
    } else if (pvarg->vt == VT_UNKNOWN) {
      if (pvarg->punkVal) pvarg->punkVal->Release();
    }
  }
  VariantInit(pvarg);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  // Without this test the result would be the same, but at the cost of a full copy.
  if (pvargDest == pvargSrc) return S_OK;
  if (!IsValidType(pvargSrc->vt)) return DISP_E_BADVARTYPE;
  VARIANT copy;
  HRESULT hr = CopyValue(*pvargSrc, &copy);  // before clearing: the source may live inside the destination
  if (FAILED(hr)) return hr;
  hr = VariantClear(pvargDest);
  if (FAILED(hr)) {
    // The destination could not be emptied, so the finished copy has no owner and is freed here.
    VariantClear(&copy);
    return hr;
  }
  *pvargDest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANT* pvargSrc) {
  if (!pvarDest || !pvargSrc) return E_INVALIDARG;
  if (!IsValidType(pvargSrc->vt)) return DISP_E_BADVARTYPE;
  if (!(pvargSrc->vt & VT_BYREF)) return VariantCopy(pvarDest, pvargSrc);
  VARIANT target;
  // target only borrows from the source and is never cleared; copy is the owned version that moves
  // into the destination.
  HRESULT hr = Dereference(*pvargSrc, &target);
  if (FAILED(hr)) return hr;
  VARIANT copy;
  hr = CopyValue(target, &copy);
  if (FAILED(hr)) return hr;
  hr = VariantClear(pvarDest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *pvarDest = copy;
  return S_OK;
}

HRESULT VariantChangeTypeEx(VARIANT* pvargDest, const VARIANT* pvarSrc, LCID, USHORT wFlags,
                            VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_INVALIDARG;
  if (!IsValidType(pvarSrc->vt)) return DISP_E_BADVARTYPE;
  // The target may be an array type but not a reference, since there would be no storage for it to
  // point at.
  if (!IsValidType(vt) || (vt & VT_BYREF)) return DISP_E_BADVARTYPE;
  VARIANT value;
  if (pvarSrc->vt & VT_BYREF) {
    const HRESULT hr = Dereference(*pvarSrc, &value);
    if (FAILED(hr)) return hr;
  } else {
    // A bitwise, borrowed view of the source. Clearing it would free what the caller still owns.
    value = *pvarSrc;
  }
  VARIANT result;
  HRESULT hr;
  // Building text can throw, and callers expect an HRESULT. Convert holds no resource of its own
  // at those points, so result needs no cleanup.
  try {
    hr = Convert(value, wFlags, vt, &result);
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) return hr;
  hr = VariantClear(pvargDest);  // the source may be the destination: result holds its own copy
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *pvargDest = result;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* pvargDest, const VARIANT* pvarSrc, USHORT wFlags, VARTYPE vt) {
  // The locale argument is ignored by VariantChangeTypeEx, so 0 has no effect on the result.
  return VariantChangeTypeEx(pvargDest, pvarSrc, 0, wFlags, vt);
}

namespace tk::com {

Variant::Variant(bool b) noexcept : Variant() {
  vt = VT_BOOL;
  boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
}
Variant::Variant(int i) noexcept : Variant() {
  vt = VT_I4;
  lVal = i;
}
Variant::Variant(LONGLONG i) noexcept : Variant() {
  vt = VT_I8;
  llVal = i;
}
Variant::Variant(double d) noexcept : Variant() {
  vt = VT_R8;
  dblVal = d;
}
Variant::Variant(const char* utf8) : Variant(std::string_view(utf8 ? utf8 : "")) {}
Variant::Variant(std::string_view utf8) : Variant() {
  bstrVal = Utf8ToBstr(utf8);
  // The tag is still VT_EMPTY here. Since the delegated constructor has finished, throwing runs
  // the destructor, which then finds nothing to free.
  if (!bstrVal) throw std::bad_alloc();
  vt = VT_BSTR;
}
Variant::Variant(const Bstr& text) : Variant() {
  bstrVal = text.Copy();
  vt = VT_BSTR;
}
Variant::Variant(IDispatch* p) noexcept : Variant() {
  vt = VT_DISPATCH;
  pdispVal = p;
  if (p) p->AddRef();
}
Variant::Variant(IUnknown* p) noexcept : Variant() {
  vt = VT_UNKNOWN;
  punkVal = p;
  if (p) p->AddRef();
}
Variant::Variant(const VARIANT& v) : Variant() {
  const HRESULT hr = VariantCopy(this, &v);
  if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
}
Variant::Variant(Variant&& v) noexcept : Variant() { Attach(&v); }

Variant& Variant::operator=(const VARIANT& v) {
  if (this != &v) {
    const HRESULT hr = VariantCopy(this, &v);
    if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
  }
  return *this;
}
Variant& Variant::operator=(Variant&& v) noexcept {
  // The self test matters because Attach clears this first and would destroy the very value it is
  // about to take.
  if (this != &v) Attach(&v);
  return *this;
}

Variant Variant::Null() noexcept {
  Variant v;
  v.vt = VT_NULL;
  return v;
}
Variant Variant::Error(SCODE code) noexcept {
  Variant v;
  v.vt = VT_ERROR;
  v.scode = code;
  return v;
}

HRESULT Variant::ChangeType(VARTYPE type, const VARIANT* src, USHORT flags) noexcept {
  // With no src the variant converts itself in place; on failure it keeps its old value and type.
  return VariantChangeType(this, src ? src : this, flags, type);
}

void Variant::Attach(VARIANT* src) noexcept {
  VariantClear(this);
  *static_cast<VARIANT*>(this) = *src;
  // Empties the source after the bitwise move, so that only one of the two frees the value.
  VariantInit(src);
}

void Variant::Detach(VARIANT* dest) noexcept {
  *dest = *static_cast<VARIANT*>(this);
  VariantInit(this);
}

VARIANT Variant::Release() noexcept {
  VARIANT out = *this;
  // Keeps the destructor from freeing what the caller now owns and must pass to VariantClear.
  VariantInit(this);
  return out;
}

std::string Variant::ToUtf8() const {
  Variant text;
  // Flags of 0 mean booleans read "-1" or "0". References are followed, and the temporary string
  // is freed when text goes out of scope.
  if (FAILED(VariantChangeType(&text, this, 0, VT_BSTR))) return {};
  return BstrToUtf8(text.bstrVal);
}

}  // namespace tk::com
