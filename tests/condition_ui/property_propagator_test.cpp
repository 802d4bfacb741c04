// The property propagator: created by its class id from a temporary
// registry, driven through IDispatch as the editor drives it, with logging
// sinks in place of the condition controls.
#include "condition/ui/property_propagator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "condition/ui/include/pelui_interfaces.h"
#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "tests/condition_ui/server_support.h"
#include "tests/condition_ui/sink_double.h"
#include "tests/support/temp_registry.h"

TK_TEMP_REGISTRY_ENVIRONMENT("condition_ui");

namespace property_propagator_test {

using condition_ui_test::ControlMembers;
using condition_ui_test::IControlSink;
using condition_ui_test::SinkCall;
using condition_ui_test::SinkDouble;
using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;

const std::string kServerPath = PELUI_SERVER;
const std::string kControlIid = "{AA2DE9EA-C001-4F2D-8D3B-6B708E902B12}";

HRESULT CallServerExport(const char* name) { return condition_ui_test::CallModuleExport(kServerPath, name); }

std::optional<std::string> ReadValue(const std::string& subkey, const char* name = nullptr) {
  return condition_ui_test::ReadClassesValue(subkey, name);
}

// The propagator of the registered server, created by its class id, with
// sinks of the control interface.
class PropertyPropagatorServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CallServerExport("DllRegisterServer"), S_OK);
    ASSERT_EQ(tk::com::CreateInstance(CLSID_PropertyPropagator, &propagator, CLSCTX_ALL), S_OK);
  }
  void TearDown() override {
    propagator.Reset();
    sinks.clear();
    EXPECT_EQ(CallServerExport("DllUnregisterServer"), S_OK);
  }

  ComPtr<SinkDouble> AddSink(std::vector<SinkDouble::Member> members = ControlMembers()) {
    ComPtr<SinkDouble> sink =
        tk::com::MakeComObject<SinkDouble>(static_cast<int>(sinks.size()) + 1, &log, std::move(members));
    sinks.push_back(sink);
    return sink;
  }
  LONG Advise(SinkDouble* sink) {
    LONG cookie = 0;
    EXPECT_EQ(propagator->PPAdvise(sink->GetUnknown(), &cookie), S_OK);
    return cookie;
  }
  HRESULT SetControlType() { return propagator->put_InterfaceType(Bstr(kControlIid)); }
  HRESULT Put(DISPID id, const Variant& value) {
    return tk::com::InvokeDispatch(propagator.Get(), id, DISPATCH_PROPERTYPUT, {value});
  }
  std::string InterfaceType() {
    BSTR text = nullptr;
    EXPECT_EQ(propagator->get_InterfaceType(&text), S_OK);
    std::string out = tk::com::BstrToUtf8(text);
    SysFreeString(text);
    return out;
  }

  ComPtr<IPropertyPropagator> propagator;
  std::vector<ComPtr<SinkDouble>> sinks;
  std::vector<SinkCall> log;
};

TEST_F(PropertyPropagatorServer, RegistersItsClass) {
  const std::string key = "CLSID\\{13C65AA4-212F-418D-8BF1-E2B1F994C49E}";
  EXPECT_EQ(ReadValue(key), "PropertyPropagator Class");
  EXPECT_EQ(ReadValue(key + "\\InprocServer32"), std::filesystem::absolute(kServerPath).string());
  EXPECT_EQ(ReadValue(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(ReadValue(key + "\\ProgID"), "Korvath.PropertyPropagator.1");
  EXPECT_EQ(ReadValue(key + "\\VersionIndependentProgID"), "Korvath.PropertyPropagator");
  EXPECT_EQ(ReadValue("Korvath.PropertyPropagator\\CurVer"), "Korvath.PropertyPropagator.1");
  EXPECT_TRUE(ReadValue(key + "\\Programmable").has_value());
  CLSID clsid{};
  EXPECT_EQ(tk::com::ClsidFromProgId("Korvath.PropertyPropagator", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_PropertyPropagator);
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(propagator->QueryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&point)), S_OK);
  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(propagator->QueryInterface(IDispatch::iid, reinterpret_cast<void**>(&dispatch)), S_OK);
}

// What the drawing info does: the control interface, sinks advised, then
// puts by the control's dispatch ids; each put reaches every sink, in the
// order the sinks were advised, before the next put.
TEST_F(PropertyPropagatorServer, PassesEachPutToEverySinkInOrder) {
  ASSERT_EQ(SetControlType(), S_OK);
  EXPECT_EQ(InterfaceType(), kControlIid);
  for (int i = 0; i < 3; ++i) Advise(AddSink().Get());
  EXPECT_EQ(Put(-514, Variant(true)), S_OK);
  EXPECT_EQ(Put(-501, Variant(0x123456)), S_OK);
  EXPECT_EQ(Put(41, Variant("_.+-*/% =")), S_OK);
  const std::vector<SinkCall> expected = {
      {1, -514, DISPATCH_PROPERTYPUT, "-1"},      {2, -514, DISPATCH_PROPERTYPUT, "-1"},
      {3, -514, DISPATCH_PROPERTYPUT, "-1"},      {1, -501, DISPATCH_PROPERTYPUT, "1193046"},
      {2, -501, DISPATCH_PROPERTYPUT, "1193046"}, {3, -501, DISPATCH_PROPERTYPUT, "1193046"},
      {1, 41, DISPATCH_PROPERTYPUT, "_.+-*/% ="}, {2, 41, DISPATCH_PROPERTYPUT, "_.+-*/% ="},
      {3, 41, DISPATCH_PROPERTYPUT, "_.+-*/% ="},
  };
  EXPECT_EQ(log, expected);
}

// In both modes: the sinks after a failing one are still called, and the
// failure is answered even though the last sink succeeded.
TEST_F(PropertyPropagatorServer, ASinkThatFailsDoesNotStopTheOthers) {
  for (int i = 0; i < 3; ++i) Advise(AddSink().Get());
  sinks[1]->failWith = E_FAIL;
  EXPECT_EQ(tk::com::PutProperty(propagator.Get(), "LineWidth", Variant(5)), E_FAIL);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2].sink, 3);
  log.clear();
  ASSERT_EQ(SetControlType(), S_OK);
  EXPECT_EQ(Put(6, Variant(5)), E_FAIL);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2].sink, 3);
}

// Names excluded while the sinks were advised by name hold at once when the
// propagator turns to dispatch ids, without waiting for another advise.
TEST_F(PropertyPropagatorServer, ExcludesHoldWhenTheModeChangesUnderAdvisedSinks) {
  Advise(AddSink().Get());
  Advise(AddSink().Get());
  EXPECT_EQ(propagator->Exclude(Bstr("Locked")), S_OK);
  ASSERT_EQ(SetControlType(), S_OK);
  EXPECT_EQ(Put(15, Variant(true)), S_FALSE);
  EXPECT_TRUE(log.empty());
  DISPID id = 0;
  EXPECT_EQ(tk::com::GetDispId(propagator.Get(), "ShowSymbols", &id), S_OK);
  EXPECT_EQ(id, 17);
  EXPECT_EQ(Put(17, Variant(true)), S_OK);
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(PropertyPropagatorServer, OnlyPutsAndMethodsWithoutResultPassById) {
  ASSERT_EQ(SetControlType(), S_OK);
  Advise(AddSink().Get());
  Variant result;
  EXPECT_EQ(tk::com::InvokeDispatch(propagator.Get(), -501, DISPATCH_PROPERTYGET, {}, &result),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(tk::com::InvokeDispatch(propagator.Get(), 99, DISPATCH_METHOD, {}, &result),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(tk::com::InvokeDispatch(propagator.Get(), 99, DISPATCH_METHOD, {}), S_OK);
  EXPECT_EQ(tk::com::InvokeDispatch(propagator.Get(), 3, DISPATCH_PROPERTYPUTREF, {Variant(1)}), S_OK);
  // The propagator's own members are not reachable through IDispatch: id 3
  // went to the sink, and the interface type stayed.
  const std::vector<SinkCall> expected = {{1, 99, DISPATCH_METHOD, ""}, {1, 3, DISPATCH_PROPERTYPUTREF, "1"}};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(InterfaceType(), kControlIid);
}

TEST_F(PropertyPropagatorServer, ExcludedNamesResolveThroughTheFirstSink) {
  ASSERT_EQ(SetControlType(), S_OK);
  EXPECT_EQ(propagator->Exclude(Bstr("Locked")), S_FALSE);  // no sink to ask yet
  Advise(AddSink().Get());
  Advise(AddSink().Get());
  EXPECT_EQ(Put(15, Variant(true)), S_FALSE);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(propagator->Exclude(Bstr("ShowSymbols")), S_OK);
  EXPECT_EQ(Put(17, Variant(false)), S_FALSE);
  EXPECT_EQ(propagator->Exclude(Bstr("NoSuchMember")), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(propagator->ResetExcludes(), S_OK);
  EXPECT_EQ(Put(15, Variant(true)), S_OK);
  EXPECT_EQ(log.size(), 2u);
  // Names and type information come from the first sink.
  DISPID id = 0;
  EXPECT_EQ(tk::com::GetDispId(propagator.Get(), "LineWidth", &id), S_OK);
  EXPECT_EQ(id, 6);
}

TEST_F(PropertyPropagatorServer, RefusesAnInterfaceTypeASinkLacks) {
  Advise(AddSink().Get());
  class PlainSink : public tk::com::ComObject<IDispatch> {
   public:
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
      return S_OK;
    }
  };
  ComPtr<PlainSink> plain = tk::com::MakeComObject<PlainSink>();
  LONG cookie = 0;
  ASSERT_EQ(propagator->PPAdvise(plain->GetUnknown(), &cookie), S_OK);  // IDispatch: any sink connects
  EXPECT_EQ(SetControlType(), E_FAIL);
  EXPECT_EQ(InterfaceType(), "{00020400-0000-0000-C000-000000000046}");
  EXPECT_EQ(propagator->PPUnadvise(cookie), S_OK);
  EXPECT_EQ(SetControlType(), S_OK);
  // Now the plain sink cannot connect any more.
  EXPECT_EQ(propagator->PPAdvise(plain->GetUnknown(), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(propagator->put_InterfaceType(Bstr("AA2DE9EA-C001-4F2D-8D3B-6B708E902B12")),
            static_cast<HRESULT>(0x800401F4));
  EXPECT_EQ(propagator->put_InterfaceType(Bstr("{nonsense}")), static_cast<HRESULT>(0x800401F4));
  EXPECT_EQ(InterfaceType(), kControlIid);
}

TEST_F(PropertyPropagatorServer, UnadvisedSinksLeaveASlotTheNextSinkTakes) {
  ASSERT_EQ(SetControlType(), S_OK);
  const LONG first = Advise(AddSink().Get());
  Advise(AddSink().Get());
  Advise(AddSink().Get());
  EXPECT_EQ(propagator->PPUnadvise(first), S_OK);
  EXPECT_EQ(propagator->PPUnadvise(first), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(propagator->PPUnadvise(4711), CONNECT_E_NOCONNECTION);
  const LONG fourth = Advise(AddSink().Get());
  EXPECT_NE(fourth, first);
  EXPECT_EQ(Put(10, Variant(2)), S_OK);
  std::vector<int> order;
  for (const SinkCall& c : log) order.push_back(c.sink);
  EXPECT_EQ(order, (std::vector<int>{4, 2, 3}));

  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(propagator->QueryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&point)), S_OK);
  IID iid{};
  EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(tk::com::GuidToString(iid), kControlIid);
  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(&connections), S_OK);
  CONNECTDATA data[4] = {};
  ULONG fetched = 0;
  EXPECT_EQ(connections->Next(4, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 3u);
  EXPECT_EQ(data[0].dwCookie, static_cast<DWORD>(fourth));
  for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();
  ComPtr<IConnectionPointContainer> container;
  EXPECT_EQ(point->GetConnectionPointContainer(&container), E_NOTIMPL);
  // A sink dropped through IConnectionPoint gets nothing more.
  EXPECT_EQ(point->Unadvise(static_cast<DWORD>(fourth)), S_OK);
  log.clear();
  EXPECT_EQ(Put(10, Variant(1)), S_OK);
  EXPECT_EQ(log.size(), 2u);
}

// By name (the initial mode) the propagator hands out its own ids and asks
// each sink for its id of the name on every call.
TEST_F(PropertyPropagatorServer, ByNameGivesItsOwnIdsAndMapsThemPerSink) {
  DISPID back = 0, again = 0, lower = 0;
  EXPECT_EQ(tk::com::GetDispId(propagator.Get(), "BackColor", &back), S_OK);
  EXPECT_EQ(tk::com::GetDispId(propagator.Get(), "BackColor", &again), S_OK);
  EXPECT_EQ(tk::com::GetDispId(propagator.Get(), "backcolor", &lower), S_OK);
  EXPECT_EQ(back, 1);
  EXPECT_EQ(again, 1);
  EXPECT_EQ(lower, 2);

  EXPECT_EQ(propagator->Exclude(Bstr("Locked")), S_OK);
  DISPID locked = 0;
  EXPECT_EQ(tk::com::GetDispId(propagator.Get(), "LOCKED", &locked), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(locked, DISPID_UNKNOWN);

  Advise(AddSink().Get());
  Advise(AddSink({{"BackColor", 7}, {"ForeColor", 8}}).Get());
  EXPECT_EQ(tk::com::PutProperty(propagator.Get(), "BackColor", Variant(255)), S_OK);
  const std::vector<SinkCall> expected = {{1, -501, DISPATCH_PROPERTYPUT, "255"},
                                          {2, 7, DISPATCH_PROPERTYPUT, "255"}};
  EXPECT_EQ(log, expected);
  // A new name that one sink does not know is refused.
  DISPID width = 0;
  EXPECT_EQ(tk::com::GetDispId(propagator.Get(), "LineWidth", &width), DISP_E_UNKNOWNNAME);
  // Gets pass too; the last sink's answer stays in the result.
  Variant result;
  EXPECT_EQ(tk::com::InvokeDispatch(propagator.Get(), back, DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 2);
  EXPECT_EQ(tk::com::InvokeDispatch(propagator.Get(), 77, DISPATCH_PROPERTYPUT, {Variant(1)}),
            DISP_E_MEMBERNOTFOUND);
  UINT count = 0;
  EXPECT_EQ(propagator->GetTypeInfoCount(&count), E_NOTIMPL);
}

TEST_F(PropertyPropagatorServer, RefusesNullArguments) {
  LONG cookie = 0;
  EXPECT_EQ(propagator->PPAdvise(nullptr, &cookie), E_POINTER);
  EXPECT_EQ(propagator->PPAdvise(AddSink()->GetUnknown(), nullptr), E_POINTER);
  EXPECT_EQ(propagator->get_InterfaceType(nullptr), E_POINTER);
}

}  // namespace property_propagator_test
