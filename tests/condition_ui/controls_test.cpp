// One propagator over the condition controls of a chart view: three
// version-2 controls and a version-3 control, created by class id from their
// modules, set by name and by dispatch id as the editor sets them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/control2/include/zem_ocx_interfaces.h"
#include "condition/ui/include/pelui_interfaces.h"
#include "platform/base/sanitizers.h"
#include "platform/com/com.h"
#include "tests/condition_ui/server_support.h"

#if TK_ASAN
// This program links no drawing library: cairo, pixman and the font libraries
// come and go with the control modules, and their process-long caches go
// unreachable when the last module is unloaded. Those are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libpixman-1.so\nleak:libcairo.so\nleak:libfreetype.so\nleak:libfontconfig.so\n"
         "leak:libpango\nleak:libharfbuzz.so\n";
}
#endif

namespace controls_test {

using condition_ui_test::CallModuleExport;
using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;

const char* const kModules[] = {PELUI_SERVER, PELLEGACY_MODULE, PELCTL_MODULE};

class PropagatedControls : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* module : kModules)
      ASSERT_EQ(CallModuleExport(module, "DllRegisterServer"), S_OK) << module;
    ASSERT_EQ(tk::com::CreateInstance(CLSID_PropertyPropagator, &propagator, CLSCTX_ALL), S_OK);
    for (int i = 0; i < 3; ++i) {
      ComPtr<IDispatch> control;
      ASSERT_EQ(tk::com::CreateInstance(CLSID_ZemOcx2, &control, CLSCTX_ALL), S_OK);
      controls.push_back(control);
    }
    // The version-3 control by its ProgID (its header and the version-2
    // one do not go together).
    CLSID clsid3{};
    ASSERT_EQ(tk::com::ClsidFromProgId("Korvath.ZemOcx3", &clsid3), S_OK);
    ComPtr<IDispatch> control3;
    ASSERT_EQ(tk::com::CreateInstance(clsid3, &control3, CLSCTX_ALL), S_OK);
    controls.push_back(control3);
  }
  void TearDown() override {
    propagator.Reset();
    controls.clear();
    for (const char* module : kModules)
      EXPECT_EQ(CallModuleExport(module, "DllUnregisterServer"), S_OK) << module;
  }

  LONG Advise(IDispatch* control) {
    LONG cookie = 0;
    EXPECT_EQ(propagator->PPAdvise(control, &cookie), S_OK);
    return cookie;
  }
  // A property of every control, as text.
  std::vector<std::string> Read(const char* name) {
    std::vector<std::string> out;
    for (const ComPtr<IDispatch>& control : controls) {
      Variant value;
      EXPECT_EQ(tk::com::GetProperty(control.Get(), name, &value), S_OK) << name;
      EXPECT_EQ(value.ChangeType(VT_BSTR), S_OK);
      out.push_back(tk::com::BstrToUtf8(value.bstrVal));
    }
    return out;
  }
  static std::vector<std::string> Four(const std::string& value) { return {value, value, value, value}; }

  ComPtr<IPropertyPropagator> propagator;
  std::vector<ComPtr<IDispatch>> controls;
};

// By name every control follows, whatever its version; a name left out
// reaches none of them.
TEST_F(PropagatedControls, AllFollowByName) {
  for (const ComPtr<IDispatch>& control : controls) Advise(control.Get());
  EXPECT_EQ(tk::com::PutProperty(propagator.Get(), "LineWidth", Variant(3)), S_OK);
  EXPECT_EQ(tk::com::PutProperty(propagator.Get(), "BackColor", Variant(0x00336699)), S_OK);
  EXPECT_EQ(tk::com::PutProperty(propagator.Get(), "ShowSymbols", Variant(true)), S_OK);
  EXPECT_EQ(Read("LineWidth"), Four("3"));
  EXPECT_EQ(Read("BackColor"), Four(std::to_string(0x00336699)));
  EXPECT_EQ(Read("ShowSymbols"), Four("-1"));
  const std::vector<std::string> locked = Read("Locked");
  EXPECT_EQ(propagator->Exclude(Bstr("Locked")), S_OK);
  EXPECT_EQ(tk::com::PutProperty(propagator.Get(), "Locked", Variant(locked[0] == "0")), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(Read("Locked"), locked);
}

// By dispatch id the sinks must share the interface: the version-2 controls
// follow the editor's puts; the version-3 control has its own interface, so
// the propagator refuses it rather than guess.
TEST_F(PropagatedControls, TheVersion2ControlsFollowByDispatchId) {
  const LONG cookie3 = Advise(controls[3].Get());
  const Bstr controlIid(tk::com::GuidToString(IZemOcx::iid));
  EXPECT_EQ(propagator->put_InterfaceType(controlIid), E_FAIL);
  EXPECT_EQ(propagator->PPUnadvise(cookie3), S_OK);
  EXPECT_EQ(propagator->Exclude(Bstr("Locked")), S_OK);  // name mode: kept for later
  ASSERT_EQ(propagator->put_InterfaceType(controlIid), S_OK);
  LONG refused = 0;
  EXPECT_EQ(propagator->PPAdvise(controls[3].Get(), &refused), CONNECT_E_CANNOTCONNECT);
  for (int i = 0; i < 3; ++i) Advise(controls[static_cast<std::size_t>(i)].Get());
  EXPECT_EQ(tk::com::InvokeDispatch(propagator.Get(), dispidLineWidth, DISPATCH_PROPERTYPUT, {Variant(4)}),
            S_OK);
  EXPECT_EQ(
      tk::com::InvokeDispatch(propagator.Get(), kDispidForeColor, DISPATCH_PROPERTYPUT, {Variant(0xFF)}),
      S_OK);
  EXPECT_EQ(tk::com::InvokeDispatch(propagator.Get(), dispidLocked, DISPATCH_PROPERTYPUT, {Variant(true)}),
            S_FALSE);
  const std::vector<std::string> width = Read("LineWidth");
  const std::vector<std::string> fore = Read("ForeColor");
  const std::vector<std::string> locked = Read("Locked");
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(width[i], "4") << i;
    EXPECT_EQ(fore[i], "255") << i;
    EXPECT_EQ(locked[i], "0") << i;
  }
  EXPECT_NE(width[3], "4");
  // Names come from the first control.
  DISPID id = 0;
  EXPECT_EQ(tk::com::GetDispId(propagator.Get(), "OperandMaxLines", &id), S_OK);
  EXPECT_EQ(id, dispidOperandMaxLines);
}

}  // namespace controls_test
