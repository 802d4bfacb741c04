#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "platform/com/com.h"
#include "tests/com/test_objects.h"

namespace {

using comtest::Probe;
using comtest::RefCount;
using tk::com::ComPtr;
using tk::com::Variant;

// Type and value read from the raw fields, so the check does not rely on
// the conversions under test.
std::string Describe(const VARIANT& v) {
  char buf[64];
  switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_I1: return "I1:" + std::to_string(v.cVal);
    case VT_I2: return "I2:" + std::to_string(v.iVal);
    case VT_I4: return "I4:" + std::to_string(v.lVal);
    case VT_INT: return "INT:" + std::to_string(v.intVal);
    case VT_I8: return "I8:" + std::to_string(v.llVal);
    case VT_UI1: return "UI1:" + std::to_string(v.bVal);
    case VT_UI2: return "UI2:" + std::to_string(v.uiVal);
    case VT_UI4: return "UI4:" + std::to_string(v.ulVal);
    case VT_UINT: return "UINT:" + std::to_string(v.uintVal);
    case VT_UI8: return "UI8:" + std::to_string(v.ullVal);
    case VT_R4: std::snprintf(buf, sizeof buf, "R4:%.9g", v.fltVal); return buf;
    case VT_R8: std::snprintf(buf, sizeof buf, "R8:%.17g", v.dblVal); return buf;
    case VT_CY: return "CY:" + std::to_string(v.cyVal.int64);
    case VT_BOOL: return "BOOL:" + std::to_string(v.boolVal);
    case VT_BSTR: return "BSTR:" + tk::com::BstrToUtf8(v.bstrVal);
    default: return "vt " + std::to_string(v.vt);
  }
}

Variant Make(VARTYPE vt, std::function<void(VARIANT&)> set) {
  Variant v;
  set(v);
  v.vt = vt;
  return v;
}

struct ChangeCase {
  Variant src;
  VARTYPE to;
  USHORT flags;
  HRESULT hr;
  const char* expected;  // Describe() of the result
};

TEST(Variant, ChangeTypeConvertsBetweenNumbersBoolCurrencyAndText) {
  const ChangeCase cases[] = {
      // numbers to numbers, rounding halves to even
      {Variant(300), VT_I2, 0, S_OK, "I2:300"},
      {Variant(300), VT_UI1, 0, DISP_E_OVERFLOW, ""},
      {Variant(-1), VT_UI4, 0, DISP_E_OVERFLOW, ""},
      {Variant(2.5), VT_I4, 0, S_OK, "I4:2"},
      {Variant(3.5), VT_I4, 0, S_OK, "I4:4"},
      {Variant(-2.5), VT_I2, 0, S_OK, "I2:-2"},
      {Variant(1e10), VT_I4, 0, DISP_E_OVERFLOW, ""},
      {Variant(1e300), VT_R4, 0, DISP_E_OVERFLOW, ""},
      {Make(VT_UI8, [](VARIANT& v) { v.ullVal = 18446744073709551615ull; }), VT_I8, 0, DISP_E_OVERFLOW, ""},
      {Make(VT_I1, [](VARIANT& v) { v.cVal = -5; }), VT_R8, 0, S_OK, "R8:-5"},
      // currency
      {Variant(1.23456), VT_CY, 0, S_OK, "CY:12346"},
      {Make(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 25000; }), VT_I4, 0, S_OK, "I4:2"},
      {Make(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 35000; }), VT_I4, 0, S_OK, "I4:4"},
      {Make(VT_CY, [](VARIANT& v) { v.cyVal.int64 = -12345; }), VT_BSTR, 0, S_OK, "BSTR:-1.2345"},
      {Make(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 10000; }), VT_BSTR, 0, S_OK, "BSTR:1"},
      {Variant(LONGLONG{1} << 62), VT_CY, 0, DISP_E_OVERFLOW, ""},
      {Variant("12.5"), VT_CY, 0, S_OK, "CY:125000"},
      // bool
      {Variant(true), VT_I4, 0, S_OK, "I4:-1"},
      {Variant(true), VT_UI1, 0, S_OK, "UI1:255"},
      {Variant(0.0), VT_BOOL, 0, S_OK, "BOOL:0"},
      {Variant(-7), VT_BOOL, 0, S_OK, "BOOL:-1"},
      {Variant(true), VT_BSTR, 0, S_OK, "BSTR:-1"},
      {Variant(false), VT_BSTR, 0, S_OK, "BSTR:0"},
      {Variant(true), VT_BSTR, VARIANT_ALPHABOOL, S_OK, "BSTR:True"},
      {Variant(false), VT_BSTR, VARIANT_ALPHABOOL, S_OK, "BSTR:False"},
      {Variant("tRUE"), VT_BOOL, 0, S_OK, "BOOL:-1"},
      {Variant(" False "), VT_BOOL, 0, S_OK, "BOOL:0"},
      {Variant("2"), VT_BOOL, 0, S_OK, "BOOL:-1"},
      {Variant("yes"), VT_BOOL, 0, DISP_E_TYPEMISMATCH, ""},
      {Variant("True"), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
      // numbers to text and back
      {Variant(42), VT_BSTR, 0, S_OK, "BSTR:42"},
      {Variant(0.1), VT_BSTR, 0, S_OK, "BSTR:0.1"},
      {Variant(1.0 / 3), VT_BSTR, 0, S_OK, "BSTR:0.333333333333333"},
      {Variant(1e20), VT_BSTR, 0, S_OK, "BSTR:1E+20"},
      {Make(VT_R4, [](VARIANT& v) { v.fltVal = 0.1f; }), VT_BSTR, 0, S_OK, "BSTR:0.1"},
      {Variant(" -17 "), VT_I4, 0, S_OK, "I4:-17"},
      {Variant("+8"), VT_UI2, 0, S_OK, "UI2:8"},
      {Variant("1.5e3"), VT_I4, 0, S_OK, "I4:1500"},
      {Variant("2.5"), VT_I4, 0, S_OK, "I4:2"},
      {Variant("18446744073709551615"), VT_UI8, 0, S_OK, "UI8:18446744073709551615"},
      {Variant("70000"), VT_I2, 0, DISP_E_OVERFLOW, ""},
      {Variant("1e999"), VT_R8, 0, DISP_E_OVERFLOW, ""},
      {Variant("12abc"), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
      {Variant(""), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
      {Variant("1,5"), VT_R8, 0, DISP_E_TYPEMISMATCH, ""},
      {Variant("."), VT_R8, 0, DISP_E_TYPEMISMATCH, ""},
      {Variant("1e"), VT_R8, 0, DISP_E_TYPEMISMATCH, ""},
      // empty, null, errors
      {Variant(), VT_I4, 0, S_OK, "I4:0"},
      {Variant(), VT_BSTR, 0, S_OK, "BSTR:"},
      {Variant(), VT_BOOL, 0, S_OK, "BOOL:0"},
      {Variant::Null(), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
      {Variant::Error(E_FAIL), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
      {Variant(5), VT_EMPTY, 0, S_OK, "EMPTY"},
      {Variant(5), VT_DISPATCH, 0, DISP_E_TYPEMISMATCH, ""},
      {Variant(5), 0x7FF, 0, DISP_E_BADVARTYPE, ""},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(Describe(c.src) + " -> vt " + std::to_string(c.to));
    Variant out = Variant("previous");
    EXPECT_EQ(VariantChangeType(&out, &c.src, c.flags, c.to), c.hr);
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(Describe(out), c.expected);
    } else {
      EXPECT_EQ(Describe(out), "BSTR:previous");  // a failed conversion leaves the destination alone
    }
  }
}

TEST(Variant, ChangeTypeInPlaceAndThroughReferences) {
  Variant v("123");
  ASSERT_EQ(v.ChangeType(VT_I4), S_OK);
  EXPECT_EQ(Describe(v), "I4:123");

  LONG target = 77;
  Variant ref;
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &target;
  Variant out;
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Describe(out), "BSTR:77");
  EXPECT_EQ(Variant(9).ToUtf8(), "9");
}

TEST(Variant, InterfacesConvertByQueryInterface) {
  ComPtr<Probe> probe = tk::com::MakeComObject<Probe>();
  Variant unk(static_cast<IUnknown*>(probe.Get()));
  EXPECT_EQ(RefCount(probe.Get()), 2u);
  Variant disp;
  EXPECT_EQ(VariantChangeType(&disp, &unk, 0, VT_DISPATCH), E_NOINTERFACE);
  Variant again;
  ASSERT_EQ(VariantChangeType(&again, &unk, 0, VT_UNKNOWN), S_OK);
  EXPECT_EQ(RefCount(probe.Get()), 3u);
  Variant nullDisp(static_cast<IDispatch*>(nullptr));
  ASSERT_EQ(VariantChangeType(&again, &nullDisp, 0, VT_UNKNOWN), S_OK);
  EXPECT_EQ(again.vt, VT_UNKNOWN);
  EXPECT_EQ(again.punkVal, nullptr);
  EXPECT_EQ(RefCount(probe.Get()), 2u);
}

TEST(Variant, CopyIsDeepAndClearReleases) {
  bool destroyed = false;
  {
    ComPtr<Probe> probe = tk::com::MakeComObject<Probe>(&destroyed);
    Variant a(static_cast<IUnknown*>(probe.Get()));
    Variant b;
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_EQ(RefCount(probe.Get()), 3u);
    ASSERT_EQ(VariantClear(&b), S_OK);
    EXPECT_EQ(b.vt, VT_EMPTY);
    EXPECT_EQ(RefCount(probe.Get()), 2u);
  }
  EXPECT_TRUE(destroyed);

  Variant text("abc");
  Variant copy;
  ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  EXPECT_EQ(Describe(copy), "BSTR:abc");
  ASSERT_EQ(VariantCopy(&copy, &copy), S_OK);  // onto itself: unchanged
  EXPECT_EQ(Describe(copy), "BSTR:abc");

  Variant bad;
  bad.vt = 0x7FF;
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantCopy(&copy, &bad), DISP_E_BADVARTYPE);
  bad.vt = VT_EMPTY;
}

TEST(Variant, CopyIndFollowsReferencesCopyKeepsThem) {
  BSTR target = SysAllocString(u"shared");
  Variant ref;
  ref.vt = VT_BSTR | VT_BYREF;
  ref.pbstrVal = &target;

  Variant shallow;
  ASSERT_EQ(VariantCopy(&shallow, &ref), S_OK);
  EXPECT_EQ(shallow.vt, VT_BSTR | VT_BYREF);
  EXPECT_EQ(shallow.pbstrVal, &target);
  ASSERT_EQ(VariantClear(&shallow), S_OK);  // does not free the target
  EXPECT_EQ(tk::com::BstrView(target), u"shared");

  Variant deep;
  ASSERT_EQ(VariantCopyInd(&deep, &ref), S_OK);
  EXPECT_EQ(deep.vt, VT_BSTR);
  EXPECT_NE(deep.bstrVal, target);
  EXPECT_EQ(Describe(deep), "BSTR:shared");

  Variant inner(12);
  Variant varRef;
  varRef.vt = VT_VARIANT | VT_BYREF;
  varRef.pvarVal = &inner;
  ASSERT_EQ(VariantCopyInd(&deep, &varRef), S_OK);
  EXPECT_EQ(Describe(deep), "I4:12");
  SysFreeString(target);
}

TEST(Variant, ArraysAreCopiedAndDestroyedWithTheVariant) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_BSTR, 0, 2);
  LONG i = 1;
  ASSERT_EQ(SafeArrayPutElement(sa, &i, tk::com::Bstr("x").Get()), S_OK);
  Variant arr;
  arr.vt = VT_ARRAY | VT_BSTR;
  arr.parray = sa;
  Variant copy(arr);
  ASSERT_NE(copy.parray, sa);
  BSTR got = nullptr;
  ASSERT_EQ(SafeArrayGetElement(copy.parray, &i, &got), S_OK);
  EXPECT_EQ(tk::com::BstrView(got), u"x");
  SysFreeString(got);

  ASSERT_EQ(SafeArrayLock(copy.parray), S_OK);
  EXPECT_EQ(copy.Clear(), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(copy.vt, VT_ARRAY | VT_BSTR);
  ASSERT_EQ(SafeArrayUnlock(copy.parray), S_OK);
  EXPECT_EQ(VariantChangeType(&copy, &copy, 0, VT_I4), DISP_E_TYPEMISMATCH);
}

TEST(Variant, WrapperMovesWithoutCopying) {
  Variant a("text");
  BSTR raw = a.bstrVal;
  Variant b(std::move(a));
  EXPECT_EQ(a.vt, VT_EMPTY);
  EXPECT_EQ(b.bstrVal, raw);
  VARIANT out;
  b.Detach(&out);
  EXPECT_EQ(b.vt, VT_EMPTY);
  Variant c;
  c.Attach(&out);
  EXPECT_EQ(out.vt, VT_EMPTY);
  EXPECT_EQ(c.bstrVal, raw);
}

}  // namespace
