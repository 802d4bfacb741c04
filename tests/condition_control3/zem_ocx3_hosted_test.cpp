// The version-3 control module as a container reaches it: registered with
// its class tree, created by class id inside the window layer's control
// container (windowless and windowed), bound to a condition of the
// condition model, following its changes and drawn to pictures.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "condition/common/control_module.h"
#include "platform/com/safearray.h"
#include "platform/draw/targets.h"
#include "platform/registry/registry.h"
#include "platform/ui/control_host.h"
#include "platform/ui/scroll_view.h"
#include "tests/condition_common/drawn_texts_support.h"
#include "tests/condition_control3/control3_test_support.h"
#include "tests/condition_control3/hosted3_support.h"
#include "tests/support/temp_registry.h"
#include "tests/ui/gui_lsan.h"
#include "tests/ui/gui_test.h"

namespace zem_ocx3_hosted_test {

using control3_support::ComPtr;
using control3_support::LadCondition;
using tk::com::Bstr;
using namespace pelctl;

HRESULT CallModule(const char* entry) {
  void* lib = ::dlopen(PELCTL_MODULE, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(lib, nullptr) << ::dlerror();
  if (!lib) return E_FAIL;
  auto fn = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, entry));
  const HRESULT hr = fn ? fn() : E_FAIL;
  ::dlclose(lib);  // the activation layer loads it again by its registered path
  return hr;
}

// The module is registered in a temporary registry for the whole program.
class ModuleRegistry : public tk::testing::TempRegistry {
 public:
  ModuleRegistry() : TempRegistry("condition_control3") {}
  void SetUp() override {
    TempRegistry::SetUp();
    ASSERT_EQ(CallModule("DllRegisterServer"), S_OK);
  }
};

[[maybe_unused]] ::testing::Environment* const g_registry =
    ::testing::AddGlobalTestEnvironment(new ModuleRegistry);

std::string ReadDefault(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
  char buffer[512] = {};
  DWORD size = sizeof buffer - 1;
  const LONG rc = RegQueryValueEx(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buffer) : "<no value>";
}

const std::string kControlKey = "CLSID\\" + tk::com::GuidToString(CLSID_ZemOcx3);

TEST(ZemOcx3Module, RegistersItsClassTreeAndReportsWhatUnregistrationLeaves) {
  EXPECT_EQ(ReadDefault("Korvath.ZemOcx3.1\\CLSID"), tk::com::GuidToString(CLSID_ZemOcx3));
  EXPECT_EQ(ReadDefault("Korvath.ZemOcx3\\CurVer"), "Korvath.ZemOcx3.1");
  EXPECT_EQ(ReadDefault(kControlKey + "\\ProgID"), "Korvath.ZemOcx3.1");
  EXPECT_EQ(ReadDefault(kControlKey + "\\VersionIndependentProgID"), "Korvath.ZemOcx3");
  EXPECT_EQ(ReadDefault(kControlKey + "\\MiscStatus"), "0");
  EXPECT_EQ(ReadDefault(kControlKey + "\\MiscStatus\\1"), "131473");
  EXPECT_EQ(ReadDefault(kControlKey + "\\TypeLib"), tk::com::GuidToString(LIBID_pelctlLib));
  EXPECT_EQ(ReadDefault(kControlKey + "\\Version"), "1.0");
  EXPECT_EQ(ReadDefault(kControlKey + "\\Verb\\0"), "&Properties, 0, 2");
  EXPECT_EQ(ReadDefault(kControlKey + "\\Control"), "<no value>");
  const std::string module = ReadDefault(kControlKey + "\\InprocServer32");
  EXPECT_EQ(ReadDefault(kControlKey + "\\ToolboxBitmap32"), module + ", 1");
  EXPECT_TRUE(ReadDefault(kControlKey).ends_with("Control 3"));
  for (const char* page : {"Korvath.Z9ZEM3PPG", "Korvath.Z9ZEM3PPG2"}) {
    const std::string clsid = ReadDefault(std::string(page) + "\\CLSID");
    EXPECT_EQ(ReadDefault(std::string(page) + "\\CurVer"), std::string(page) + ".1");
    EXPECT_EQ(ReadDefault("CLSID\\" + clsid + "\\InprocServer32"), module);
  }

  // Unregistration removes the tree; a second one finds nothing to remove.
  EXPECT_EQ(CallModule("DllUnregisterServer"), S_OK);
  EXPECT_EQ(ReadDefault(kControlKey), "<missing>");
  EXPECT_EQ(ReadDefault("Korvath.ZemOcx3.1"), "<missing>");
  EXPECT_EQ(CallModule("DllUnregisterServer"), S_OK);

  // A key another product keeps below the control's class key stays, and
  // unregistration says so instead of answering S_OK.
  ASSERT_EQ(CallModule("DllRegisterServer"), S_OK);
  ASSERT_TRUE(pel::WriteClassesKey(kControlKey + "\\Implemented Categories", nullptr));
  EXPECT_EQ(CallModule("DllUnregisterServer"), SELFREG_E_CLASS);
  EXPECT_EQ(ReadDefault(kControlKey + "\\InprocServer32"), "<missing>");
  EXPECT_EQ(ReadDefault(kControlKey + "\\Implemented Categories"), "<no value>");

  // Registration clears the class key and writes the tree again.
  ASSERT_EQ(CallModule("DllRegisterServer"), S_OK);
  EXPECT_EQ(ReadDefault(kControlKey + "\\Implemented Categories"), "<missing>");
  EXPECT_EQ(ReadDefault(kControlKey + "\\InprocServer32"), module);
}

// A view that hosts its controls and counts their layout requests.
class ConditionView : public CScrollView {
 public:
  class Controls : public CControlContainer {
   public:
    using CControlContainer::CControlContainer;
    void OnControlLayoutRequest(UINT) override { ++layoutRequests; }
    int layoutRequests = 0;
  };
  ConditionView() : controls(this) {}
  void OnDraw(CDC* dc) override { controls.DrawControls(dc); }
  Controls controls;
};

class HostedZemOcx3 : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 480, 360), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    Pump();
    ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx3, kRect, 1), S_OK);
    control = view.controls.GetControlInterface<IZemOcx3>(1);
    ASSERT_TRUE(control);
  }
  void TearDown() override {
    control.Reset();
    if (!IsSkipped()) view.controls.DestroyAllControls();
    WithFrame::TearDown();
  }
  void Picture(const std::string& name, const CRect& rc) {
    const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control3";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(view.controls.MoveControl(1, rc));
    CPngDC png(folder + "/" + name + ".png", rc.right + 10, rc.bottom + 10);
    ASSERT_EQ(view.controls.DrawControlTo(1, &png, rc), S_OK);
    ASSERT_TRUE(png.Close());
  }
  static constexpr CRect kRect{10, 10, 470, 200};
  ConditionView view;
  ComPtr<IZemOcx3> control;
};

TEST_F(HostedZemOcx3, BindsAConditionDrawsItAndFollowsItsChangesWithOneRebuild) {
  EXPECT_TRUE(view.controls.IsWindowless(1));
  const ComPtr<ICondition3> condition = LadCondition("A1 := E1 AND (E2 OR E3 AND (E4 OR E5))");
  ASSERT_EQ(condition->put_Name(tk::com::Bstr("T1")), S_OK);
  const int before = view.controls.layoutRequests;
  ASSERT_EQ(control->putref_Condition(condition.Get()), S_OK);
  EXPECT_EQ(view.controls.layoutRequests, before + 1);
  VARIANT_BOOL available = VARIANT_FALSE;
  ASSERT_EQ(control->get_GraphicAvailable(&available), S_OK);
  ASSERT_EQ(available, VARIANT_TRUE);
  ComPtr<IUnknown> bound;
  ASSERT_EQ(control->get_Condition(&bound), S_OK);
  EXPECT_EQ(bound.Get(), static_cast<IUnknown*>(condition.Get()));

  CRecordingDC dc;
  ASSERT_EQ(view.controls.DrawControlTo(1, &dc, kRect), S_OK);
  const std::string dump = dc.Dump();
  for (const char* operand : {"E1", "E2", "E3", "E4", "E5", "A1"})
    EXPECT_NE(dump.find(operand), std::string::npos);
  Picture("lad_nested_block", CRect(10, 10, 1080, 400));

  // A change made through the condition: one rebuild, the new network drawn.
  const int beforeChange = view.controls.layoutRequests;
  ASSERT_EQ(condition->SetBoolString(tk::com::Bstr("A2 := (E6 OR E7 OR E8)")), S_OK);
  EXPECT_EQ(view.controls.layoutRequests, beforeChange + 1);
  CRecordingDC changed;
  ASSERT_EQ(view.controls.DrawControlTo(1, &changed, kRect), S_OK);
  EXPECT_NE(changed.Dump().find("E8"), std::string::npos);
  EXPECT_EQ(changed.Dump().find("E4"), std::string::npos);
  Picture("lad_three_branches", CRect(10, 10, 540, 400));

  // The tooltip of empty space is the condition's name.
  Bstr tip;
  EXPECT_EQ(control->get_ToolTipMessage(-1000, -1000, &tip), S_OK);
  EXPECT_EQ(tip.ToUtf8(), "T1");

  // Unbinding leaves no graphic and the condition without the control's sink.
  ASSERT_EQ(control->putref_Condition(nullptr), S_OK);
  ASSERT_EQ(control->get_GraphicAvailable(&available), S_OK);
  EXPECT_EQ(available, VARIANT_FALSE);
  const int unbound = view.controls.layoutRequests;
  ASSERT_EQ(condition->SetBoolString(tk::com::Bstr("A3 := E9")), S_OK);
  EXPECT_EQ(view.controls.layoutRequests, unbound);
}

// Every text of an FBD picture is drawn in a box that holds it whole: the
// assignment's empty operator shows "??.?" and is as wide as that text.
TEST_F(HostedZemOcx3, AnFbdPictureDrawsEveryTextInABoxThatHoldsIt) {
  const ComPtr<ICondition3> condition = control3_support::FbdCondition("A1 := E1 AND E2");
  ASSERT_EQ(control->putref_Condition(condition.Get()), S_OK);
  CRecordingDC dc;
  ASSERT_EQ(view.controls.DrawControlTo(1, &dc, kRect), S_OK);
  const std::vector<std::string> texts = drawn_texts_support::ExpectEveryTextInABoxThatHoldsIt(dc);
  const bool placeholder = std::find(texts.begin(), texts.end(), "??.?") != texts.end();
  EXPECT_TRUE(placeholder) << dc.Dump();
  Picture("fbd_assignment_placeholder", CRect(10, 10, 700, 200));
  ASSERT_EQ(control->putref_Condition(nullptr), S_OK);
}

// The element of a condition that shows an operand text.
ComPtr<IUnknown> ContactOf(ICondition3* condition, const char* operand) {
  ComPtr<IOperands> operands;
  LONG count = 0;
  EXPECT_EQ(condition->get_Operands(&operands), S_OK);
  EXPECT_EQ(operands->get_Count(&count), S_OK);
  for (LONG i = 1; i <= count; ++i) {
    ComPtr<IOperand> op;
    Bstr text;
    if (FAILED(operands->get_Item(i, &op)) || FAILED(op->get_Text(&text)) || text.ToUtf8() != operand)
      continue;
    ComPtr<IConditionElement> element;
    EXPECT_EQ(op->QueryInterface(IConditionElement::iid, element.PutVoid()), S_OK);
    ComPtr<IConditionElement> owner;
    EXPECT_EQ(element->get_Owner(&owner), S_OK);
    return ComPtr<IUnknown>(owner.Get());
  }
  ADD_FAILURE() << operand;
  return nullptr;
}

TEST_F(HostedZemOcx3, SelectionKeepsTheOrderOfSelectingAndTheDrawingAnswersItsQueries) {
  const ComPtr<ICondition3> condition = LadCondition("A1 := E1 AND (E2 OR E3)");
  ASSERT_EQ(condition->put_Name(Bstr("T7")), S_OK);
  ASSERT_EQ(control->putref_Condition(condition.Get()), S_OK);
  const ComPtr<IUnknown> e1 = ContactOf(condition.Get(), "E1");
  const ComPtr<IUnknown> e3 = ContactOf(condition.Get(), "E3");
  const ComPtr<IUnknown> e2 = ContactOf(condition.Get(), "E2");
  ASSERT_TRUE(e1 && e2 && e3);
  // A fresh drawing selects the coil of the rung.
  auto selectedTypes = [&] {
    tk::com::Variant v;
    EXPECT_EQ(control->get_SelectedElements(&v), S_OK);
    std::vector<LONG> types;
    for (IUnknown* e : hosted3_support::Elements(v))
      types.push_back(pel::CElementAccess3::Instance().TypeOf(e));
    return types;
  };
  EXPECT_EQ(selectedTypes(), std::vector<LONG>{zemTargetElement});

  // Selected in the order E3, E1, E2: the selection answers in that order,
  // whatever the order of the objects in memory.
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 3);
  LONG i = 0;
  for (IUnknown* e : {e3.Get(), e1.Get(), e2.Get()}) {
    tk::com::Variant entry(e);
    ASSERT_EQ(SafeArrayPutElement(array, &i, &entry), S_OK);
    ++i;
  }
  VARIANT many;
  VariantInit(&many);
  many.vt = VT_ARRAY | VT_VARIANT;
  many.parray = array;
  EXPECT_EQ(control->SelectElement(many), S_OK);
  SafeArrayDestroy(array);
  auto identity = [](IUnknown* p) {
    ComPtr<IUnknown> u;
    p->QueryInterface(IUnknown::iid, u.PutVoid());
    return u.Get();
  };
  tk::com::Variant selected;
  ASSERT_EQ(control->get_SelectedElements(&selected), S_OK);
  EXPECT_EQ(hosted3_support::Elements(selected),
            (std::vector<IUnknown*>{identity(e3.Get()), identity(e1.Get()), identity(e2.Get())}));
  tk::com::Variant operands;
  ASSERT_EQ(control->get_SelectedOperands(&operands), S_OK);
  EXPECT_EQ(hosted3_support::Elements(operands).size(), 3u);
  // A rebuild keeps the selection in its order.
  ASSERT_EQ(control->put_EnableNullSelectionBorder(VARIANT_TRUE), S_OK);
  tk::com::Variant rebuilt;
  ASSERT_EQ(control->get_SelectedElements(&rebuilt), S_OK);
  EXPECT_EQ(hosted3_support::Elements(rebuilt), hosted3_support::Elements(selected));
  // Nothing named: the coil again.
  EXPECT_EQ(control->SelectElement(tk::com::Variant()), S_OK);
  EXPECT_EQ(selectedTypes(), std::vector<LONG>{zemTargetElement});
  // An element of another condition is no element of this one.
  const ComPtr<ICondition3> other = LadCondition("A9 := E9");
  EXPECT_EQ(control->SelectElement(tk::com::Variant(ContactOf(other.Get(), "E9").Get())), S_FALSE);

  // Rectangles: reversed ones are normalised, empty ones refused.
  tk::com::Variant inRect;
  EXPECT_EQ(control->GetElementsInRect(10, 10, 10, 50, &inRect), E_INVALIDARG);
  tk::com::Variant all, reversed;
  ASSERT_EQ(control->GetElementsInRect(0, 0, 5000, 5000, &all), S_OK);
  ASSERT_EQ(control->GetElementsInRect(5000, 5000, 0, 0, &reversed), S_OK);
  EXPECT_EQ(hosted3_support::Elements(all), hosted3_support::Elements(reversed));
  EXPECT_GE(hosted3_support::Elements(all).size(), 6u);

  // The text data: the name, " : " and the condition text.
  ComPtr<IDataObject> data;
  ASSERT_EQ(control->QueryInterface(IDataObject::iid, data.PutVoid()), S_OK);
  FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  ASSERT_EQ(data->GetData(&text, &medium), S_OK);
  Bstr form;
  ASSERT_EQ(condition->GetBoolString(static_cast<StringOptionsConstants>(0), &form), S_OK);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(medium.hGlobal))), "T7 : " + form.ToUtf8());
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);

  // A finished syntax check invalidates nothing; the next paint rebuilds.
  const int before = view.controls.layoutRequests;
  static_cast<zem::CCondition*>(condition.Get())->FireSyntaxCheckFinished();
  EXPECT_EQ(view.controls.layoutRequests, before);
  CRecordingDC dc;
  ASSERT_EQ(view.controls.DrawControlTo(1, &dc, kRect), S_OK);
  EXPECT_EQ(view.controls.layoutRequests, before + 1);
  // That paint rebuilt and selected the coil; the control is not UI-active,
  // so the next paint leaves nothing selected.
  EXPECT_EQ(selectedTypes(), std::vector<LONG>{zemTargetElement});
  CRecordingDC again;
  ASSERT_EQ(view.controls.DrawControlTo(1, &again, kRect), S_OK);
  tk::com::Variant afterPaint;
  ASSERT_EQ(control->get_SelectedElements(&afterPaint), S_OK);
  EXPECT_TRUE(hosted3_support::Elements(afterPaint).empty());
  ASSERT_EQ(control->putref_Condition(nullptr), S_OK);
}

// A container that allows no windowless controls: the control makes a
// window of its own, measures and builds on its window's DC at its first
// paint and draws its FBD network there.
TEST_F(WithFrame, ZemOcx3RunsInAWindowOfItsOwnWhereTheContainerWantsOne) {
  if (IsSkipped()) return;
  ConditionView view;
  view.controls.SetWindowlessAllowed(FALSE);
  ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 480, 360), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
  Pump();
  const CRect rect(10, 10, 470, 340);
  ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx3, rect, 1), S_OK);
  ComPtr<IZemOcx3> control = view.controls.GetControlInterface<IZemOcx3>(1);
  ASSERT_TRUE(control);
  EXPECT_FALSE(view.controls.IsWindowless(1));
  EXPECT_NE(view.controls.GetControlWindow(1), HWND(0));
  ASSERT_EQ(control->put_ZoomFactor(50), S_OK);

  const ComPtr<ICondition3> condition = LadCondition("A1 := E1 AND (E2 OR E3)");
  ASSERT_EQ(condition->put_Language(zemFUP), S_OK);
  ASSERT_EQ(control->putref_Condition(condition.Get()), S_OK);
  // Nothing to measure on before the window paints.
  VARIANT_BOOL available = VARIANT_TRUE;
  ASSERT_EQ(control->get_GraphicAvailable(&available), S_OK);
  EXPECT_EQ(available, VARIANT_FALSE);
  EXPECT_TRUE(control3_support::WaitForGraphic(control.Get(), [] { Pump(); }));

  const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control3";
  std::filesystem::create_directories(folder);
  CPngDC png(folder + "/fbd_windowed.png", rect.Width(), rect.Height());
  ASSERT_EQ(view.controls.DrawControlTo(1, &png, CRect(0, 0, rect.Width(), rect.Height())), S_OK);
  ASSERT_TRUE(png.Close());
  CRecordingDC dc;
  ASSERT_EQ(view.controls.DrawControlTo(1, &dc, CRect(0, 0, rect.Width(), rect.Height())), S_OK);
  for (const char* operand : {"E1", "E2", "E3", "A1"}) EXPECT_NE(dc.Dump().find(operand), std::string::npos);
  ASSERT_EQ(control->putref_Condition(nullptr), S_OK);
  control.Reset();
  view.controls.DestroyAllControls();
}

}  // namespace zem_ocx3_hosted_test
