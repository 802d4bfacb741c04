// ZemCheckStrings3 as a host reaches it: created by its class id through the
// condition server; its comparisons of condition XML and bool strings over
// tables of equal and unequal texts, and its answers to bad input.
#include "condition/model/com/check_strings.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/include/zem_interfaces.h"
#include "platform/com/com.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace check_strings_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using test::CallServerExport;

// The path comes from the build. NothingSurvivesACall needs it to reach the very library that the
// class id was served from.
const std::string kServerPath = PELMODEL_SERVER;

std::string Doc(const std::string& network) { return "<DC Co=\"\"><Z9>" + network + "</Z9></DC>"; }

// The two option sets differ only in zemXMLNoIDs. With it the ids play no part in a comparison;
// without it two networks that differ only in their ids are unequal.
constexpr auto kShort = static_cast<StringOptionsConstants>(zemXMLShortForm | zemXMLCoreOnly | zemXMLNoIDs);
constexpr auto kShortWithIds = static_cast<StringOptionsConstants>(zemXMLShortForm | zemXMLCoreOnly);

// A BSTR argument that may be null.
struct Text {
  // Kept apart from the text because a null string and an empty one are different arguments, even
  // though the comparisons treat the two as equal to each other.
  bool null;
  std::string text;
  Bstr Make() const { return null ? Bstr() : Bstr(text); }
};
const Text kNull{true, ""};
Text T(const std::string& s) { return {false, s}; }

class CheckStringsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration has to come first, since the creation by class id on the next line looks the
    // server up.
    ASSERT_EQ(CallServerExport("DllRegisterServer"), S_OK);
    ASSERT_EQ(tk::com::CreateInstance(CLSID_ZemCheckStrings3, &check_), S_OK);
  }
  void TearDown() override {
    // The object is released before its server is unregistered, so no reference outlives the test
    // that made it.
    check_ = nullptr;
    EXPECT_EQ(CallServerExport("DllUnregisterServer"), S_OK);
  }

  ComPtr<ICheckStrings3> check_;
};

TEST_F(CheckStringsTest, CreatedByClassIdAndProgId) {
  CLSID clsid{};
  ASSERT_EQ(tk::com::ClsidFromProgId("Korvath.ZemCheckStrings3.1", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_ZemCheckStrings3);
  ComPtr<IUnknown> byProgId;
  // The object is first asked for as IUnknown, so that the two queries below show what it offers:
  // ICheckStrings3 is there, IDispatch is not.
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, byProgId.PutVoid()), S_OK);
  ComPtr<ICheckStrings3> face;
  EXPECT_EQ(byProgId->QueryInterface(ICheckStrings3::iid, face.PutVoid()), S_OK);
  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(byProgId->QueryInterface(IDispatch::iid, dispatch.PutVoid()), E_NOINTERFACE);
}

// The argument rules come before any condition is made, and are the same
// for the three comparisons.
TEST_F(CheckStringsTest, ArgumentRules) {
  struct Case {
    Text a, b;
    HRESULT hr;
    VARIANT_BOOL equal;
  };
  // Null and "" count as the same empty text and are equal. Null against a real text is refused,
  // and then the answer keeps its 7, which is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0).
  const Case cases[] = {
      {kNull, kNull, S_OK, VARIANT_TRUE},
      {kNull, T(""), S_OK, VARIANT_TRUE},
      {T(""), T(""), S_OK, VARIANT_TRUE},
      {kNull, T("x"), E_INVALIDARG, 7},
      {T("x"), kNull, E_INVALIDARG, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.text + " / " + c.b.text);
    for (int method = 0; method < 3; ++method) {
      SCOPED_TRACE(method);
      VARIANT_BOOL equal = 7;  // untouched where nothing is answered
      const Bstr a = c.a.Make(), b = c.b.Make();
      HRESULT hr = E_UNEXPECTED;
      switch (method) {
        case 0: hr = check_->Compare(a, b, &equal); break;
        case 1: hr = check_->CompareXML(kShort, a, b, &equal); break;
        default: hr = check_->CompareXMLInLanguage(zemKOP, kShort, a, b, &equal); break;
      }
      EXPECT_EQ(hr, c.hr);
      EXPECT_EQ(equal, c.equal);
    }
  }
  // The two texts are valid and equal, so the missing answer pointer is the only thing left to
  // refuse.
  EXPECT_EQ(check_->Compare(Bstr("a"), Bstr("a"), nullptr), E_POINTER);
  EXPECT_EQ(check_->CompareXML(kShort, Bstr("a"), Bstr("a"), nullptr), E_POINTER);
  EXPECT_EQ(check_->CompareXMLInLanguage(zemKOP, kShort, Bstr("a"), Bstr("a"), nullptr), E_POINTER);
}

// For these rows a failure still writes an answer: a text that cannot be read gives E_INVALIDARG
// together with VARIANT_FALSE, unlike the null arguments above, which leave the answer alone.
struct XmlCase {
  const char* name;
  ConditionConstants language;
  StringOptionsConstants options;
  Text a, b;
  HRESULT hr;
  VARIANT_BOOL equal;
};

// The base network of the LAD rows. The next three constants each change one thing in it: the
// order of the two contacts, the letter case of the operands, or the name of the coil.
const std::string kLadSeries =
    Doc("<A N=\"=\"><LI><AN><C><O N=\"E1\"/></C><C IN=\"y\"><O N=\"E2\"/></C></AN></LI><I><O N=\"A1\"/></I></A>");
const std::string kLadSwapped =
    Doc("<A N=\"=\"><LI><AN><C IN=\"y\"><O N=\"E2\"/></C><C><O N=\"E1\"/></C></AN></LI><I><O N=\"A1\"/></I></A>");
const std::string kLadLower =
    Doc("<A N=\"=\"><LI><AN><C><O N=\"e1\"/></C><C IN=\"y\"><O N=\"e2\"/></C></AN></LI><I><O N=\"a1\"/></I></A>");
const std::string kLadOtherCoil =
    Doc("<A N=\"S\"><LI><AN><C><O N=\"E1\"/></C><C IN=\"y\"><O N=\"E2\"/></C></AN></LI><I><O N=\"A1\"/></I></A>");
// The base network again with U ids added. kLadOtherIds multiplies each id by ten, 3 to 30 and 6
// to 60, and changes nothing else, so only the options decide whether the two are equal.
const std::string kLadWithIds = Doc(
    "<A N=\"=\" U=\"3\"><LI><AN><C U=\"1\"><O N=\"E1\" U=\"4\"/></C><C IN=\"y\" U=\"2\"><O N=\"E2\" U=\"5\"/></C>"
    "</AN></LI><I><O N=\"A1\" U=\"6\"/></I></A>");
const std::string kLadOtherIds = Doc(
    "<A N=\"=\" U=\"30\"><LI><AN><C U=\"10\"><O N=\"E1\" U=\"40\"/></C><C IN=\"y\" U=\"20\"><O N=\"E2\" U=\"50\"/></C>"
    "</AN></LI><I><O N=\"A1\" U=\"60\"/></I></A>");
const std::string kLadLongForm = "<DOCUMENT Comment=\"\"><Z9>"
                                 "<ASSIGN Name=\"=\"><LINEIN><CONTACT><OPERAND Name=\"E1\"/></CONTACT></LINEIN>"
                                 "<INSTANCE><OPERAND Name=\"A1\"/></INSTANCE></ASSIGN></Z9></DOCUMENT>";
const std::string kFbdAnd =
    Doc("<A N=\"=\"><LI><AN><C><O N=\"E1.0\"/></C><C><O N=\"E1.1\"/></C></AN></LI><I><O N=\"A1.0\"/></I></A>");
const std::string kFbdAndLower =
    Doc("<A N=\"=\"><LI><AN><C><O N=\"e1.0\"/></C><C><O N=\"e1.1\"/></C></AN></LI><I><O N=\"a1.0\"/></I></A>");
const std::string kFbdOr =
    Doc("<A N=\"=\"><LI><OR><C><O N=\"E1.0\"/></C><C><O N=\"E1.1\"/></C></OR></LI><I><O N=\"A1.0\"/></I></A>");
// This network can be read in FBD but not in LAD. The LAD row passes it on both sides, so its
// failure comes from reading the text and not from a difference.
const std::string kFbdXor = Doc(
    "<A N=\"=\"><LI><X><C><O N=\"E1.0\"/></C><C><O N=\"E1.1\"/></C><C><O N=\"E1.2\"/></C></X></LI>"
    "<I><O N=\"A1.0\"/></I></A>");

// Equality means the same structure, not the same logic: two swapped series contacts are unequal,
// while letter case in operands does not matter. The malformed texts appear as A and as B because
// each side is read on its own.
const XmlCase kXmlCases[] = {
    {"LAD: the same text", zemKOP, kShort, T(kLadSeries), T(kLadSeries), S_OK, VARIANT_TRUE},
    {"LAD: letter case", zemKOP, kShort, T(kLadSeries), T(kLadLower), S_OK, VARIANT_TRUE},
    {"LAD: operands swapped", zemKOP, kShort, T(kLadSeries), T(kLadSwapped), S_OK, VARIANT_FALSE},
    {"LAD: other coil", zemKOP, kShort, T(kLadSeries), T(kLadOtherCoil), S_OK, VARIANT_FALSE},
    {"LAD: ids not written", zemKOP, kShort, T(kLadWithIds), T(kLadOtherIds), S_OK, VARIANT_TRUE},
    {"LAD: ids written", zemKOP, kShortWithIds, T(kLadWithIds), T(kLadOtherIds), S_OK, VARIANT_FALSE},
    {"LAD: ids written, the same", zemKOP, kShortWithIds, T(kLadWithIds), T(kLadWithIds), S_OK, VARIANT_TRUE},
    {"LAD: a text against an empty one", zemKOP, kShort, T(kLadSeries), T(""), S_OK, VARIANT_FALSE},
    {"LAD: an empty text against a text", zemKOP, kShort, T(""), T(kLadSeries), S_OK, VARIANT_FALSE},
    {"LAD: long form read as the short one", zemKOP, kShort, T(kLadLongForm), T(kLadSeries), E_INVALIDARG,
     VARIANT_FALSE},
    {"LAD: malformed A", zemKOP, kShort, T("<DC><Z9><A N=\"=\">"), T(kLadSeries), E_INVALIDARG, VARIANT_FALSE},
    {"LAD: malformed B", zemKOP, kShort, T(kLadSeries), T("not xml at all"), E_INVALIDARG, VARIANT_FALSE},
    {"LAD: FBD text (XOR) in LAD", zemKOP, kShort, T(kFbdXor), T(kFbdXor), E_INVALIDARG, VARIANT_FALSE},
    {"FBD: the same text", zemFUP, kShort, T(kFbdAnd), T(kFbdAnd), S_OK, VARIANT_TRUE},
    {"FBD: letter case", zemFUP, kShort, T(kFbdAnd), T(kFbdAndLower), S_OK, VARIANT_TRUE},
    {"FBD: AND against OR", zemFUP, kShort, T(kFbdAnd), T(kFbdOr), S_OK, VARIANT_FALSE},
    {"FBD: XOR", zemFUP, kShort, T(kFbdXor), T(kFbdXor), S_OK, VARIANT_TRUE},
    {"FBD: malformed", zemFUP, kShort, T(kFbdAnd), T("<DC"), E_INVALIDARG, VARIANT_FALSE},
};

TEST_F(CheckStringsTest, CompareXmlTable) {
  for (const XmlCase& c : kXmlCases) {
    SCOPED_TRACE(c.name);
    // Set to 7 so that an answer left unwritten fails the check, whichever of the two values the
    // row expects.
    VARIANT_BOOL equal = 7;
    const Bstr a = c.a.Make(), b = c.b.Make();
    EXPECT_EQ(check_->CompareXMLInLanguage(c.language, c.options, a, b, &equal), c.hr);
    EXPECT_EQ(equal, c.equal);
    // The comparison is symmetric where both texts can be read.
    if (c.hr == S_OK) {
      // Back to 7, or the answer of the first call would satisfy the check even if the swapped
      // call wrote none.
      equal = 7;
      EXPECT_EQ(check_->CompareXMLInLanguage(c.language, c.options, b, a, &equal), S_OK);
      EXPECT_EQ(equal, c.equal);
    }
    // CompareXML reads in FBD.
    if (c.language == zemFUP) {
      equal = 7;
      EXPECT_EQ(check_->CompareXML(c.options, a, b, &equal), c.hr);
      EXPECT_EQ(equal, c.equal);
    }
  }
}

// The bool strings of a network in several writer forms, as the condition
// writes them.
std::vector<std::string> WrittenForms(const std::string& xml) {
  ComPtr<ICondition3> c;
  // These are EXPECT and not ASSERT because an ASSERT returns without a value, which a function
  // returning a vector does not allow. No language is set, so the LAD text is read with the
  // default of a new condition.
  EXPECT_EQ(tk::com::CreateInstance(CLSID_Condition3, &c), S_OK);
  EXPECT_EQ(c->SetXmlString(kShort, Bstr(xml)), S_OK);
  std::vector<std::string> forms;
  // The order matters to the caller: index 0 is the plain form, 1 has short operators, 2 has new
  // forms, and 3 has both and serves as the reference form.
  for (LONG options : {0, int(zemShortOPs), int(zemNewForms), int(zemShortOPs | zemNewForms)}) {
    Bstr text;
    EXPECT_EQ(c->GetBoolString(static_cast<StringOptionsConstants>(options), &text), S_OK);
    forms.push_back(tk::com::BstrToUtf8(text));
  }
  return forms;
}

TEST_F(CheckStringsTest, CompareBoolStrings) {
  const std::vector<std::string> series = WrittenForms(kLadSeries);
  const std::vector<std::string> swapped = WrittenForms(kLadSwapped);
  const std::vector<std::string> lower = WrittenForms(kLadLower);
  struct Case {
    std::string name;
    Text a, b;
    HRESULT hr;  // once the text parser is built
    VARIANT_BOOL equal;
  };
  std::vector<Case> cases;
  // Each of the four forms adds three cases. The first compares form i with form 3, so the way of
  // writing must not count. The other two stay within one form, so only letter case or operand
  // order differs.
  for (size_t i = 0; i < series.size(); ++i) {
    cases.push_back({"writer form " + std::to_string(i) + " against the short form", T(series[i]), T(series[3]),
                     S_OK, VARIANT_TRUE});
    cases.push_back({"letter case in form " + std::to_string(i), T(series[i]), T(lower[i]), S_OK, VARIANT_TRUE});
    cases.push_back({"operands swapped in form " + std::to_string(i), T(series[i]), T(swapped[i]), S_OK,
                     VARIANT_FALSE});
  }
  cases.push_back({"a text against an empty one", T(series[0]), T(""), S_OK, VARIANT_FALSE});
  cases.push_back({"an empty text against a text", T(""), T(series[0]), S_OK, VARIANT_FALSE});
  // The bad text stands once on each side, and either way the result is E_INVALIDARG with an
  // answer of not equal.
  cases.push_back({"a text that does not parse", T("#\"E1\"# &&& ("), T(series[0]), E_INVALIDARG, VARIANT_FALSE});
  cases.push_back({"a bad text as B", T(series[0]), T(")"), E_INVALIDARG, VARIANT_FALSE});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + ": " + c.a.text + " / " + c.b.text);
    VARIANT_BOOL equal = 7;
    // The strings made here are temporaries that live until the end of this statement, which
    // covers the whole call.
    const HRESULT hr = check_->Compare(c.a.Make(), c.b.Make(), &equal);
    EXPECT_EQ(hr, c.hr);
    EXPECT_EQ(equal, c.equal);
  }
}

// Every comparison releases the condition it made, on every path.
TEST_F(CheckStringsTest, NothingSurvivesACall) {
  VARIANT_BOOL equal = 0;
  // One call that succeeds, one that fails on its first text and one that fails in the bool string
  // parser: a condition kept on one of these paths would still be counted by the server below.
  EXPECT_EQ(check_->CompareXML(kShort, Bstr(kFbdAnd), Bstr(kFbdAnd), &equal), S_OK);
  EXPECT_EQ(check_->CompareXML(kShort, Bstr("<DC"), Bstr(kFbdAnd), &equal), E_INVALIDARG);
  EXPECT_NE(check_->Compare(Bstr(")"), Bstr("("), &equal), S_OK);
  // The comparison object counts as a live object of the server too, so it has to go before the
  // server is asked whether it can unload.
  check_ = nullptr;
  // RTLD_NOLOAD returns a handle only if the library is already in the process. The question thus
  // goes to the copy that served the calls, not to a fresh one that never made an object.
  void* lib = ::dlopen(kServerPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  auto canUnload = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_OK);
  ::dlclose(lib);
}

// Without a Condition3 to create, a comparison fails and says not equal.
TEST(CheckStringsWithoutServer, ConditionCannotBeCreated) {
  ASSERT_EQ(CallServerExport("DllUnregisterServer"), S_OK);
  ComPtr<ICheckStrings3> check;
  // With the server unregistered the class id leads nowhere, so the object is made directly
  // through its own Create.
  ASSERT_EQ(CZemCheckStrings::Create(ICheckStrings3::iid, check.PutVoid()), S_OK);
  VARIANT_BOOL equal = 7;
  EXPECT_EQ(check->CompareXML(kShort, Bstr(kFbdAnd), Bstr(kFbdAnd), &equal), E_FAIL);
  EXPECT_EQ(equal, VARIANT_FALSE);
  equal = 7;
  // The result is E_FAIL and not E_INVALIDARG because the condition is missing before either text
  // could be parsed.
  EXPECT_EQ(check->Compare(Bstr("a"), Bstr("a"), &equal), E_FAIL);
  EXPECT_EQ(equal, VARIANT_FALSE);
  // Two empty texts need no condition.
  EXPECT_EQ(check->Compare(Bstr(""), Bstr(""), &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_TRUE);
}

}  // namespace check_strings_test
}  // namespace zem
