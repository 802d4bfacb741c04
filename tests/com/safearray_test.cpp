/*
 * Checks SAFEARRAY bounds, element ownership, locking and resizing through the SafeArray
 * functions. Elements go in and come out as copies, which the tests show by comparing string
 * pointers and by following a Probe's reference count. Arrays are destroyed either by ArrayGuard
 * or explicitly, and both ways expect S_OK. A lock must be given back before that, since a locked
 * array refuses destruction.
 */
#include <gtest/gtest.h>

#include "platform/com/com.h"
#include "tests/com/test_objects.h"

namespace {

using comtest::Probe;
using comtest::RefCount;
using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;

// Destroys an array at the end of a test.
struct ArrayGuard {
  SAFEARRAY* sa;
  // Expecting S_OK makes a test fail here if it leaves a lock on the array.
  ~ArrayGuard() { EXPECT_EQ(SafeArrayDestroy(sa), S_OK); }
};

TEST(SafeArray, ReportsBoundsAndRejectsIndexesOutsideThem) {
  // A bound is an element count followed by the lowest index, so {3, -1} ends at -1 + 3 - 1 = 1.
  SAFEARRAYBOUND bounds[2] = {{3, -1}, {2, 5}};  // [-1..1] x [5..6]
  SAFEARRAY* sa = SafeArrayCreate(VT_I4, 2, bounds);
  ASSERT_NE(sa, nullptr);
  ArrayGuard guard{sa};
  EXPECT_EQ(SafeArrayGetDim(sa), 2u);
  EXPECT_EQ(SafeArrayGetElemsize(sa), 4u);
  VARTYPE vt = 0;
  ASSERT_EQ(SafeArrayGetVartype(sa, &vt), S_OK);
  EXPECT_EQ(vt, VT_I4);

  struct BoundCase {
    UINT dim;
    HRESULT hr;
    LONG lower, upper;
  };
  // Dimensions are numbered from 1, so 0 and 3 lie just outside a two-dimensional array.
  for (const BoundCase& c : {BoundCase{1, S_OK, -1, 1}, BoundCase{2, S_OK, 5, 6},
                             BoundCase{0, DISP_E_BADINDEX, 0, 0}, BoundCase{3, DISP_E_BADINDEX, 0, 0}}) {
    SCOPED_TRACE(c.dim);
    LONG lower = 0, upper = 0;
    EXPECT_EQ(SafeArrayGetLBound(sa, c.dim, &lower), c.hr);
    EXPECT_EQ(SafeArrayGetUBound(sa, c.dim, &upper), c.hr);
    if (c.hr == S_OK) {
      EXPECT_EQ(lower, c.lower);
      EXPECT_EQ(upper, c.upper);
    }
  }

  // Every element is distinct; the first index varies fastest.
  for (LONG j = 5; j <= 6; ++j) {
    for (LONG i = -1; i <= 1; ++i) {
      LONG idx[2] = {i, j};
      LONG value = i * 10 + j;
      ASSERT_EQ(SafeArrayPutElement(sa, idx, &value), S_OK);
    }
  }
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(sa, &data), S_OK);
  const LONG* values = static_cast<const LONG*>(data);
  // The offset of (i, j) is (i + 1) + 3 * (j - 5). Element (-1, 6) therefore sits at 3 and holds
  // -10 + 6 = -4.
  EXPECT_EQ(values[0], -10 + 5);
  EXPECT_EQ(values[1], 0 + 5);
  EXPECT_EQ(values[3], -10 + 6);
  ASSERT_EQ(SafeArrayUnaccessData(sa), S_OK);

  // Each pair is one step outside in a single dimension: below and above the first, then below and
  // above the second.
  for (auto idx : {std::pair{-2, 5}, std::pair{2, 5}, std::pair{0, 4}, std::pair{0, 7}}) {
    LONG index[2] = {idx.first, idx.second};
    LONG value = 0;
    EXPECT_EQ(SafeArrayGetElement(sa, index, &value), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayPutElement(sa, index, &value), DISP_E_BADINDEX);
  }
  LONG last[2] = {1, 6};
  LONG value = 0;
  ASSERT_EQ(SafeArrayGetElement(sa, last, &value), S_OK);
  EXPECT_EQ(value, 16);
}

TEST(SafeArray, RejectsUnsupportedShapes) {
  // The bounds hold one element each, so the refusals come from the dimension count or the type
  // and not from the size.
  SAFEARRAYBOUND b[3] = {{1, 0}, {1, 0}, {1, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_I4, 0, b), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 3, b), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, b), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_I4 | VT_BYREF, 1, b), nullptr);
  // The element count is 0x10000 * 0x10000 = 2^32, which would wrap to 0 in 32 bits and pass for a
  // tiny array.
  SAFEARRAYBOUND huge[2] = {{0x10000, 0}, {0x10000, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 2, huge), nullptr);
}

TEST(SafeArray, ElementsAreCopiedInAndOut) {
  SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 1, 2);
  ArrayGuard g1{strings};
  LONG i = 1;
  Bstr text("abc");
  // A BSTR is passed as the pointer itself when storing, but reading needs the address of a BSTR.
  // Interface pointers are stored the same way, while a VARIANT goes in by address.
  ASSERT_EQ(SafeArrayPutElement(strings, &i, text.Get()), S_OK);
  BSTR out = nullptr;
  ASSERT_EQ(SafeArrayGetElement(strings, &i, &out), S_OK);
  // A different pointer with equal text shows that the caller received its own copy, which it must
  // free.
  EXPECT_NE(out, text.Get());
  EXPECT_EQ(tk::com::BstrView(out), u"abc");
  SysFreeString(out);
  ASSERT_EQ(SafeArrayPutElement(strings, &i, Bstr("replaced").Get()), S_OK);  // frees the old one
  i = 2;
  ASSERT_EQ(SafeArrayGetElement(strings, &i, &out), S_OK);
  EXPECT_EQ(out, nullptr);  // never set

  ComPtr<Probe> probe = tk::com::MakeComObject<Probe>();
  SAFEARRAY* unknowns = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
  SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  i = 0;
  ASSERT_EQ(SafeArrayPutElement(unknowns, &i, probe->GetUnknown()), S_OK);
  EXPECT_EQ(RefCount(probe.Get()), 2u);
  Variant v(probe->GetUnknown());
  ASSERT_EQ(SafeArrayPutElement(variants, &i, &v), S_OK);
  // The holders are probe, the unknowns array, v and the variants array.
  EXPECT_EQ(RefCount(probe.Get()), 4u);
  Variant back;
  ASSERT_EQ(SafeArrayGetElement(variants, &i, &back), S_OK);
  EXPECT_EQ(back.vt, VT_UNKNOWN);
  EXPECT_EQ(RefCount(probe.Get()), 5u);

  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(unknowns, &copy), S_OK);
  EXPECT_EQ(RefCount(probe.Get()), 6u);
  EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
  EXPECT_EQ(SafeArrayDestroy(unknowns), S_OK);
  EXPECT_EQ(SafeArrayDestroy(variants), S_OK);
  // Destroying copy, unknowns and variants each gave back one reference, taking the count from 6
  // to 3.
  EXPECT_EQ(RefCount(probe.Get()), 3u);  // probe, v, back
}

TEST(SafeArray, LocksBlockDestroyAndRedim) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_I2, 0, 4);
  ASSERT_EQ(SafeArrayLock(sa), S_OK);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(sa, &data), S_OK);
  // SafeArrayLock and SafeArrayAccessData both raise the same count, so each needs its own
  // matching call before the array can be changed.
  EXPECT_EQ(sa->cLocks, 2u);
  SAFEARRAYBOUND nb{8, 0};
  EXPECT_EQ(SafeArrayDestroy(sa), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayRedim(sa, &nb), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(sa), S_OK);
  EXPECT_EQ(SafeArrayUnlock(sa), S_OK);
  // The count is already 0 here; a surplus unlock is reported and must not stop the destruction
  // that follows.
  EXPECT_EQ(SafeArrayUnlock(sa), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
}

TEST(SafeArray, RedimChangesTheLastDimensionKeepingElements) {
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  SAFEARRAY* sa = SafeArrayCreate(VT_BSTR, 2, bounds);
  ArrayGuard guard{sa};
  for (LONG j = 0; j < 2; ++j) {
    for (LONG i = 0; i < 2; ++i) {
      LONG idx[2] = {i, j};
      // Each string spells its own index, so (1, 0) holds "10" and can be recognised after the
      // bounds move.
      ASSERT_EQ(SafeArrayPutElement(sa, idx, Bstr(std::to_string(i) + std::to_string(j)).Get()), S_OK);
    }
  }
  SAFEARRAYBOUND grown{3, 1};  // [1..3]
  ASSERT_EQ(SafeArrayRedim(sa, &grown), S_OK);
  LONG upper = 0;
  ASSERT_EQ(SafeArrayGetUBound(sa, 2, &upper), S_OK);
  EXPECT_EQ(upper, 3);
  struct Expect {
    LONG i, j;
    const char16_t* text;  // null: empty element
  };
  // Elements keep their position, not their index: the old columns 0 and 1 are now 1 and 2, so
  // "11" is found at (1, 2). Column 3 is new and holds null strings.
  for (const Expect& e : {Expect{0, 1, u"00"}, Expect{1, 1, u"10"}, Expect{1, 2, u"11"}, Expect{0, 3, nullptr}}) {
    LONG idx[2] = {e.i, e.j};
    BSTR got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(sa, idx, &got), S_OK);
    if (e.text) {
      EXPECT_EQ(tk::com::BstrView(got), e.text);
    } else {
      EXPECT_EQ(got, nullptr);
    }
    SysFreeString(got);
  }
  SAFEARRAYBOUND shrunk{1, 1};  // frees the strings that fall out
  ASSERT_EQ(SafeArrayRedim(sa, &shrunk), S_OK);
  LONG gone[2] = {0, 2};
  BSTR got = nullptr;
  EXPECT_EQ(SafeArrayGetElement(sa, gone, &got), DISP_E_BADINDEX);
  // A dimension may shrink to nothing. Its upper bound is then 0 + 0 - 1 = -1, one below the lower
  // bound, and the guard still destroys the array.
  SAFEARRAYBOUND none{0, 0};
  ASSERT_EQ(SafeArrayRedim(sa, &none), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(sa, 2, &upper), S_OK);
  EXPECT_EQ(upper, -1);
}

}  // namespace
