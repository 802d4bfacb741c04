// Per-property browsing of a control's enumerated properties, string
// resources in task memory, and properties by name through IDispatch.
#include <gtest/gtest.h>

#include <map>

#include "condition/common/prop_strings.h"
#include "platform/base/codepage.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/object.h"
#include "tests/condition_common/common_test_support.h"

namespace prop_strings_test {

using namespace pel;
using tk::com::ComPtr;

// A null pointer reads as an empty string, so a missing text fails a comparison instead of
// crashing the test.
std::string Text(const OLECHAR* p) { return p ? tk::Utf16ToUtf8(p) : std::string(); }

// Plays the part of a module's string resources. An id that is not in the table gives nullopt,
// which is how the tests make a load fail. Id 7 is 250 characters long so that it exceeds the 199
// that LoadStringTaskMemWide keeps.
std::optional<std::string> Strings(UINT id) {
  // Allocated once and left alive, so no destructor runs at program exit.
  static const std::map<UINT, std::string>& table = *new std::map<UINT, std::string>{
      {20000, "0 - None"}, {20001, "1 - Fixed Single"}, {20005, "0 - Flat"}, {20006, "1 - ThreeD"},
      {7, std::string(250, 'x')}};
  const auto it = table.find(id);
  return it == table.end() ? std::nullopt : std::optional<std::string>(it->second);
}

constexpr DISPID kAppearance = -520;
constexpr DISPID kBorderStyle = -504;
constexpr DISPID kFixed = 5;
constexpr DISPID kByName = 6;
// A property id; it has nothing to do with string id 7 in the table above.
constexpr DISPID kMissingString = 7;
constexpr CLSID kPage = tk::com::MakeGuid("{11111111-2222-3333-4444-555555555555}");

// The browsing object reads appearance and borderStyle through pointers, so both are declared
// before it and outlive it when the members are destroyed in reverse order.
struct Control {
  LONG appearance = 1;
  LONG borderStyle = 0;
  ComPtr<pel::test::PropertyObject> other = tk::com::MakeComObject<pel::test::PropertyObject>();
  // The three answers a property map can give: an entry without a page (CLSID_NULL), an entry with
  // one, and no entry at all (nullopt).
  CPropStringsImpl browsing{Strings, [](DISPID id) -> std::optional<CLSID> {
                              if (id == kAppearance) return CLSID_NULL;
                              if (id == kFixed) return kPage;
                              return std::nullopt;
                            }};
  Control() {
    // A string's position in the list is the value it stands for: appearance 1 picks the second
    // id, 20006, "1 - ThreeD".
    browsing.Add(kAppearance, std::make_unique<CPropStrings>(std::vector<UINT>{20005, 20006}, &appearance));
    browsing.Add(kBorderStyle, std::make_unique<CPropStrings>(std::vector<UINT>{20000, 20001}, &borderStyle));
    // A constant instead of a pointer: the property can be displayed, but it offers no strings or
    // values to choose from and answers S_FALSE for both.
    browsing.Add(kFixed, std::make_unique<CPropStrings>(std::vector<UINT>{20000, 20001}, LONG{1}));
    // Here the current value is fetched by name from the other object on each display.
    browsing.Add(kByName, std::make_unique<CPropStrings>(std::vector<UINT>{20005, 20006}, "Appearance", other.Get()));
    // Id 99 has no string, so the list cannot be completed and GetPredefinedStrings fails with
    // E_OUTOFMEMORY.
    browsing.Add(kMissingString, std::make_unique<CPropStrings>(std::vector<UINT>{20000, 99}, &borderStyle));
  }
  std::pair<HRESULT, std::string> Display(DISPID id) {
    // A marker that is neither null nor a real string, to tell an output left alone from one set
    // to null.
    BSTR text = reinterpret_cast<BSTR>(1);
    const HRESULT hr = browsing.GetDisplayString(id, &text);
    std::string s = text == reinterpret_cast<BSTR>(1) ? "<untouched>" : text ? tk::com::BstrToUtf8(text) : "<null>";
    // The marker was never allocated and must not be freed; a null BSTR may be.
    if (text != reinterpret_cast<BSTR>(1)) SysFreeString(text);
    return {hr, s};
  }
};

TEST(PropStrings, DisplayStringOfTheCurrentValueFromEachSource) {
  Control c;
  // The key is the id the object gives "Appearance"; the read by name below depends on it.
  c.other->values[1] = tk::com::Variant();
  c.other->values[1].vt = VT_BSTR;
  c.other->values[1].bstrVal = tk::com::Utf8ToBstr("1");  // converted to VT_I4
  using R = std::pair<HRESULT, std::string>;
  EXPECT_EQ(c.Display(kAppearance), (R{S_OK, "1 - ThreeD"}));
  EXPECT_EQ(c.Display(kBorderStyle), (R{S_OK, "0 - None"}));
  // Changing the variable is enough, because the entry holds its address.
  c.borderStyle = 1;
  EXPECT_EQ(c.Display(kBorderStyle), (R{S_OK, "1 - Fixed Single"}));
  EXPECT_EQ(c.Display(kFixed), (R{S_OK, "1 - Fixed Single"}));
  EXPECT_EQ(c.Display(kByName), (R{S_OK, "1 - ThreeD"}));
  c.borderStyle = 2;  // outside the list
  EXPECT_EQ(c.Display(kBorderStyle), (R{E_FAIL, "<untouched>"}));
  // An unknown property is no failure: it answers S_FALSE and sets the output to null, unlike the
  // out-of-range value above.
  EXPECT_EQ(c.Display(999), (R{S_FALSE, "<null>"}));
  c.other->values.clear();  // the read fails
  EXPECT_EQ(c.Display(kByName), (R{E_FAIL, "<untouched>"}));
  EXPECT_EQ(c.browsing.GetDisplayString(kAppearance, nullptr), E_FAIL);
}

TEST(PropStrings, PredefinedStringsAndValues) {
  Control c;
  CALPOLESTR strings{};
  CADWORD cookies{};
  ASSERT_EQ(c.browsing.GetPredefinedStrings(kBorderStyle, &strings, &cookies), S_OK);
  ASSERT_EQ(strings.cElems, 2u);
  ASSERT_EQ(cookies.cElems, 2u);
  EXPECT_EQ(Text(strings.pElems[0]), "0 - None");
  EXPECT_EQ(Text(strings.pElems[1]), "1 - Fixed Single");
  EXPECT_EQ(cookies.pElems[0], 0u);
  EXPECT_EQ(cookies.pElems[1], 1u);
  // Each string and both arrays are separate task memory blocks that the caller frees, the strings
  // first because their pointers live in the array.
  for (ULONG i = 0; i < strings.cElems; ++i) CoTaskMemFree(strings.pElems[i]);
  CoTaskMemFree(strings.pElems);
  CoTaskMemFree(cookies.pElems);

  EXPECT_EQ(c.browsing.GetPredefinedStrings(kFixed, &strings, &cookies), S_FALSE);
  EXPECT_EQ(c.browsing.GetPredefinedStrings(999, &strings, &cookies), S_FALSE);
  EXPECT_EQ(c.browsing.GetPredefinedStrings(kBorderStyle, nullptr, &cookies), E_POINTER);
  EXPECT_EQ(c.browsing.GetPredefinedStrings(kMissingString, &strings, &cookies), E_OUTOFMEMORY);

  tk::com::Variant v;
  EXPECT_EQ(c.browsing.GetPredefinedValue(kAppearance, 1, &v), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 1);
  // The cookies are list positions, 0 and 1 here, so 2 lies just past the end.
  EXPECT_EQ(c.browsing.GetPredefinedValue(kAppearance, 2, &v), S_FALSE);
  EXPECT_EQ(c.browsing.GetPredefinedValue(kFixed, 0, &v), S_FALSE);
  EXPECT_EQ(c.browsing.GetPredefinedValue(999, 0, &v), E_FAIL);
}

TEST(PropStrings, PagesOfThePropertyMap) {
  Control c;
  // Starts with a real page so that CLSID_NULL afterwards proves the failing call cleared it.
  CLSID page = kPage;
  EXPECT_EQ(c.browsing.MapPropertyToPage(kAppearance, &page), E_INVALIDARG);  // entry names no page
  EXPECT_EQ(page, CLSID_NULL);
  page = kPage;
  EXPECT_EQ(c.browsing.MapPropertyToPage(999, &page), E_INVALIDARG);
  EXPECT_EQ(page, CLSID_NULL);
  EXPECT_EQ(c.browsing.MapPropertyToPage(kFixed, &page), S_OK);
  EXPECT_EQ(page, kPage);
}

TEST(PropStrings, StringResourcesInTaskMemoryAreCutTo199Characters) {
  LPOLESTR text = LoadStringTaskMemWide(Strings, 20006);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Text(text), "1 - ThreeD");
  CoTaskMemFree(text);
  text = LoadStringTaskMemWide(Strings, 7);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Text(text), std::string(199, 'x'));
  CoTaskMemFree(text);
  EXPECT_EQ(LoadStringTaskMemWide(Strings, 12345), nullptr);
  EXPECT_EQ(LoadStringTaskMemWide(nullptr, 20006), nullptr);
}

TEST(PropertyByName, ReadsAndWritesWithPutByReferenceFirstForObjects) {
  ComPtr<pel::test::PropertyObject> o = tk::com::MakeComObject<pel::test::PropertyObject>();
  tk::com::Variant number;
  number.vt = VT_I4;
  number.lVal = 5;
  ASSERT_EQ(PutPropertyByName(o.Get(), "Appearance", number), S_OK);
  // A plain value goes straight to a property put, with no attempt by reference.
  EXPECT_EQ(o->calls, std::vector<WORD>{DISPATCH_PROPERTYPUT});
  tk::com::Variant back;
  ASSERT_EQ(GetPropertyByName(o.Get(), "Appearance", &back), S_OK);
  EXPECT_EQ(back.lVal, 5);

  o->calls.clear();
  tk::com::Variant object;
  object.vt = VT_UNKNOWN;
  object.punkVal = o.Get();  // not counted: the variant does not own it here
  ASSERT_EQ(PutPropertyByName(o.Get(), "Picture", object), S_OK);
  EXPECT_EQ(o->calls, (std::vector<WORD>{DISPATCH_PROPERTYPUTREF, DISPATCH_PROPERTYPUT}));
  o->values.erase(2);  // drop the reference the object took
  // Leaves the variant no pointer to release when it is destroyed, as it never counted one.
  object.vt = VT_EMPTY;

  EXPECT_EQ(PutPropertyByName(o.Get(), "Nothing", number), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(GetPropertyByName(nullptr, "Appearance", &back), E_POINTER);
}

}  // namespace prop_strings_test
