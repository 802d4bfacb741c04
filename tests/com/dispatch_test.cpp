#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/com/com.h"

namespace {

using tk::com::ComObject;
using tk::com::ComPtr;
using tk::com::DispCall;
using tk::com::DispMember;
using tk::com::Variant;

constexpr DISPID kSum = 1, kTitle = 2, kFail = 3, kThrow = 4, kPlain = 5, kSize = 6;

// An automation object dispatching by name only.
class Thing final : public tk::com::DispatchImpl<Thing, ComObject<IDispatch>> {
 public:
  static const std::vector<DispMember<Thing>>& DispatchMembers() {
    static const std::vector<DispMember<Thing>> members = {
        {"Sum", kSum, DISPATCH_METHOD, {VT_I4, VT_I4, VT_I4},
         [](Thing&, DispCall& call) {
           LONG sum = call.args[0].lVal + call.args[1].lVal;
           if (!DispCall::IsMissing(call.args[2])) sum += call.args[2].lVal;
           call.result = Variant(static_cast<int>(sum));
           return S_OK;
         },
         1},
        {"Title", kTitle, DISPATCH_PROPERTYGET, {},
         [](Thing& t, DispCall& call) {
           call.result = Variant(t.title_);
           return S_OK;
         }},
        {"Title", kTitle, DISPATCH_PROPERTYPUT, {VT_BSTR},
         [](Thing& t, DispCall& call) {
           t.title_ = tk::com::BstrToUtf8(call.args[0].bstrVal);
           return S_OK;
         }},
        {"Fail", kFail, DISPATCH_METHOD, {},
         [](Thing&, DispCall&) { return tk::com::ReportErrorFrom("Thing", "kaputt", IDispatch::iid, E_FAIL); }},
        {"Throw", kThrow, DISPATCH_METHOD, {},
         [](Thing&, DispCall&) -> HRESULT { throw std::runtime_error("boom"); }},
        {"Plain", kPlain, DISPATCH_METHOD, {}, [](Thing&, DispCall&) { return E_ACCESSDENIED; }},
        {"Gr\xC3\xB6\xC3\x9F" "e", kSize, DISPATCH_PROPERTYGET, {},
         [](Thing&, DispCall& call) {
           call.result = Variant(7);
           return S_OK;
         }},
    };
    return members;
  }

 private:
  std::string title_ = "start";
};

class DispatchTest : public ::testing::Test {
 protected:
  ComPtr<IDispatch> thing_ = ComPtr<Thing>(tk::com::MakeComObject<Thing>());
};

TEST_F(DispatchTest, NamesMatchWithoutRegardToCase) {
  struct Case {
    const char* name;
    HRESULT hr;
    DISPID id;
  };
  for (const Case& c : {Case{"Sum", S_OK, kSum}, Case{"SUM", S_OK, kSum}, Case{"tItLe", S_OK, kTitle},
                        Case{"GR\xC3\x96\xC3\x9F" "E", S_OK, kSize}, Case{"Summe", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
                        Case{"", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN}}) {
    SCOPED_TRACE(c.name);
    DISPID id = 1234;
    EXPECT_EQ(tk::com::GetDispId(thing_.Get(), c.name, &id), c.hr);
    EXPECT_EQ(id, c.id);
  }
  // Parameter names are not known: their slots say DISPID_UNKNOWN.
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"sum"), const_cast<LPOLESTR>(u"a")};
  DISPID ids[2] = {0, 0};
  EXPECT_EQ(thing_->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], kSum);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  EXPECT_EQ(thing_->GetIDsOfNames(IDispatch::iid, names, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);

  UINT count = 9;
  EXPECT_EQ(thing_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  ITypeInfo* info = nullptr;
  EXPECT_EQ(thing_->GetTypeInfo(0, 0, &info), E_NOTIMPL);
}

TEST_F(DispatchTest, InvokeChecksMembersArgumentsAndConversions) {
  struct Case {
    const char* what;
    DISPID id;
    WORD flags;
    std::vector<Variant> args;  // natural order
    HRESULT hr;
    const char* result;  // as text, for successes
    UINT argErr;         // rgvarg index, for conversion failures
  };
  const Case cases[] = {
      {"two arguments", kSum, DISPATCH_METHOD, {Variant(2), Variant(3)}, S_OK, "5", 0},
      {"optional given", kSum, DISPATCH_METHOD, {Variant(2), Variant(3), Variant(4)}, S_OK, "9", 0},
      {"converted", kSum, DISPATCH_METHOD, {Variant("40"), Variant(2.4)}, S_OK, "42", 0},
      {"explicitly missing", kSum, DISPATCH_METHOD, {Variant(1), Variant(1), Variant::Error(DISP_E_PARAMNOTFOUND)},
       S_OK, "2", 0},
      {"get with method bit", kTitle, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, S_OK, "start", 0},
      {"too few", kSum, DISPATCH_METHOD, {Variant(1)}, DISP_E_BADPARAMCOUNT, "", 0},
      {"too many", kSum, DISPATCH_METHOD, {Variant(1), Variant(1), Variant(1), Variant(1)}, DISP_E_BADPARAMCOUNT, "", 0},
      {"first argument bad", kSum, DISPATCH_METHOD, {Variant("x"), Variant(1)}, DISP_E_TYPEMISMATCH, "", 1},
      {"second argument too big", kSum, DISPATCH_METHOD, {Variant(1), Variant(1e20)}, DISP_E_OVERFLOW, "", 0},
      {"required one missing", kSum, DISPATCH_METHOD, {Variant::Error(DISP_E_PARAMNOTFOUND), Variant(1)},
       DISP_E_PARAMNOTOPTIONAL, "", 1},
      {"unknown id", 77, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, "", 0},
      {"property called as method", kTitle, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, "", 0},
      {"method read as property", kSum, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND, "", 0},
      {"no put by reference", kTitle, DISPATCH_PROPERTYPUTREF, {Variant("x")}, DISP_E_MEMBERNOTFOUND, "", 0},
      {"plain failure", kPlain, DISPATCH_METHOD, {}, E_ACCESSDENIED, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<VARIANT> reversed(c.args.rbegin(), c.args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    Variant result;
    EXCEPINFO excep{};
    UINT argErr = 999;
    EXPECT_EQ(thing_->Invoke(c.id, IID_NULL, 0, c.flags, &params, &result, &excep, &argErr), c.hr);
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(result.ToUtf8(), c.result);
    }
    if (c.hr == DISP_E_TYPEMISMATCH || c.hr == DISP_E_OVERFLOW || c.hr == DISP_E_PARAMNOTOPTIONAL) {
      EXPECT_EQ(argErr, c.argErr);
    }
  }
}

TEST_F(DispatchTest, PropertyPutTakesTheNamedValue) {
  Variant value("neu");
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS put{&value, &named, 1, 1};
  ASSERT_EQ(thing_->Invoke(kTitle, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr), S_OK);
  Variant title;
  ASSERT_EQ(tk::com::GetProperty(thing_.Get(), "title", &title), S_OK);
  EXPECT_EQ(title.ToUtf8(), "neu");

  DISPPARAMS unnamed{&value, nullptr, 1, 0};
  EXPECT_EQ(thing_->Invoke(kTitle, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
            DISP_E_PARAMNOTFOUND);
  DISPPARAMS namedToMethod{&value, &named, 1, 1};
  EXPECT_EQ(thing_->Invoke(kSum, IID_NULL, 0, DISPATCH_METHOD, &namedToMethod, nullptr, nullptr, nullptr),
            DISP_E_NONAMEDARGS);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(thing_->Invoke(kTitle, IDispatch::iid, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);

  ASSERT_EQ(tk::com::PutProperty(thing_.Get(), "Title", Variant(12)), S_OK);  // converted to text
  ASSERT_EQ(tk::com::GetProperty(thing_.Get(), "Title", &title), S_OK);
  EXPECT_EQ(title.ToUtf8(), "12");
}

TEST_F(DispatchTest, HandlerErrorsBecomeExceptionInfo) {
  struct Case {
    DISPID id;
    const char* source;
    const char* description;
  };
  for (const Case& c : {Case{kFail, "Thing", "kaputt"}, Case{kThrow, "", "boom"}}) {
    SCOPED_TRACE(c.description);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXCEPINFO excep{};
    ASSERT_EQ(thing_->Invoke(c.id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &excep, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(excep.scode, E_FAIL);
    EXPECT_EQ(tk::com::BstrToUtf8(excep.bstrSource), c.source);
    EXPECT_EQ(tk::com::BstrToUtf8(excep.bstrDescription), c.description);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    ComPtr<IErrorInfo> left;
    EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);  // handed over in EXCEPINFO
  }

  // Without EXCEPINFO the failure comes back as it is, with the error object kept.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(thing_->Invoke(kFail, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), E_FAIL);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);

  // The client helper turns EXCEPINFO back into error information.
  EXPECT_EQ(tk::com::CallMethod(thing_.Get(), "fail"), E_FAIL);
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  tk::com::Bstr description;
  info->GetDescription(&description);
  EXPECT_EQ(description.ToUtf8(), "kaputt");

  // A stale error object is not mistaken for the handler's.
  tk::com::ReportErrorFrom("old", "stale", GUID_NULL, E_FAIL);
  EXCEPINFO excep{};
  EXPECT_EQ(thing_->Invoke(kPlain, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &excep, nullptr), E_ACCESSDENIED);
  EXPECT_EQ(excep.bstrDescription, nullptr);
}

TEST_F(DispatchTest, ClientHelpersCallByName) {
  Variant sum;
  ASSERT_EQ(tk::com::CallMethod(thing_.Get(), "sum", {2, 3}, &sum), S_OK);
  EXPECT_EQ(sum.vt, VT_I4);
  EXPECT_EQ(sum.lVal, 5);
  EXPECT_EQ(tk::com::CallMethod(thing_.Get(), "nothing"), DISP_E_UNKNOWNNAME);
}

}  // namespace
