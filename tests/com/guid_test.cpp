#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/com/com.h"

namespace {

using tk::com::GuidToString;
using tk::com::MakeGuid;
using tk::com::ParseGuid;

constexpr GUID kSample = MakeGuid("{00020400-0000-0000-C000-000000000046}");
static_assert(kSample.Data1 == 0x00020400 && kSample.Data4[0] == 0xC0 && kSample.Data4[7] == 0x46);
static_assert(IUnknown::iid != IDispatch::iid);
static_assert(tk::com::IidOf<IDispatch>() == kSample);

TEST(Guid, ParsesAcceptedFormsAndFormatsUpperCaseBraced) {
  const char* const canonical = "{1CF2B120-547D-101B-8E65-08002B2BD119}";
  for (const char* text : {"{1CF2B120-547D-101B-8E65-08002B2BD119}", "{1cf2b120-547d-101b-8e65-08002b2bd119}",
                           "1CF2B120-547D-101B-8E65-08002B2BD119", "1cF2b120-547D-101b-8E65-08002b2Bd119"}) {
    SCOPED_TRACE(text);
    const auto g = ParseGuid(text);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(GuidToString(*g), canonical);
    EXPECT_EQ(*g, IErrorInfo::iid);
  }
  EXPECT_EQ(GuidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, RejectsMalformedText) {
  for (const char* text : {
           "",
           "{}",
           "{1CF2B120-547D-101B-8E65-08002B2BD119",    // missing closing brace
           "1CF2B120-547D-101B-8E65-08002B2BD119}",    // missing opening brace
           "(1CF2B120-547D-101B-8E65-08002B2BD119)",   // wrong brackets
           "{1CF2B120-547D-101B-8E65-08002B2BD11}",    // short last group
           "{1CF2B120-547D-101B-8E65-08002B2BD1199}",  // long last group
           "{1CF2B120 547D-101B-8E65-08002B2BD119}",   // wrong separator
           "{1CF2B120-547D101B-8E65-008002B2BD119}",   // separator moved
           "{1CF2B12G-547D-101B-8E65-08002B2BD119}",   // not hex
           " {1CF2B120-547D-101B-8E65-08002B2BD119}",  // leading blank
           "{1CF2B120-547D-101B-8E65-08002B2BD119} ",  // trailing blank
           "{+CF2B120-547D-101B-8E65-08002B2BD119}",   // sign
           "1CF2B120547D101B8E6508002B2BD119",         // no separators
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseGuid(text).has_value());
  }
}

TEST(Guid, OrdersHashesAndComparesByValue) {
  const GUID a = MakeGuid("{00000001-0000-0000-0000-000000000000}");
  const GUID b = MakeGuid("{00000001-0000-0000-0000-000000000001}");
  const GUID c = MakeGuid("{00000002-0000-0000-0000-000000000000}");
  EXPECT_LT(GUID_NULL, a);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_TRUE(IsEqualGUID(a, MakeGuid("{00000001-0000-0000-0000-000000000000}")));
  EXPECT_FALSE(IsEqualGUID(a, b));
  std::unordered_set<GUID> set{a, b, c, a};
  EXPECT_EQ(set.size(), 3u);
}

TEST(Guid, StringFromGuid2NeedsRoomForTheTerminator) {
  OLECHAR buffer[39];
  EXPECT_EQ(StringFromGUID2(IDispatch::iid, buffer, 38), 0);
  ASSERT_EQ(StringFromGUID2(IDispatch::iid, buffer, 39), 39);
  EXPECT_EQ(std::u16string_view(buffer), u"{00020400-0000-0000-C000-000000000046}");

  CLSID clsid{};
  EXPECT_EQ(CLSIDFromString(buffer, &clsid), S_OK);
  EXPECT_EQ(clsid, IDispatch::iid);
  EXPECT_EQ(CLSIDFromString(u"{00020400-0000-0000-C000-00000000004}", &clsid), CO_E_CLASSSTRING);
}

}  // namespace
