// The condition control module as the chart view reaches it: registered,
// created by class id, windowless inside the window layer's control
// container, driven by dispatch ids and drawn into the container's DC.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "condition/control2/include/zem_ocx_interfaces.h"
#include "platform/control/ole_font.h"
#include "platform/draw/targets.h"
#include "platform/registry/registry.h"
#include "platform/ui/control_host.h"
#include "platform/ui/scroll_view.h"
#include "tests/condition_control2/control2_test_support.h"
#include "tests/support/temp_registry.h"
#include "tests/ui/gui_lsan.h"
#include "tests/ui/gui_test.h"

namespace zem_ocx_hosted_test {

using tk::com::ComPtr;
using tk::com::Variant;

// The module is registered in a temporary registry for the whole program.
class ModuleRegistry : public tk::testing::TempRegistry {
 public:
  ModuleRegistry() : TempRegistry("condition_control2") {}
  void SetUp() override {
    TempRegistry::SetUp();
    void* lib = ::dlopen(PELLEGACY_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    ::dlclose(lib);  // the activation layer loads it again by its registered path
  }
};

[[maybe_unused]] ::testing::Environment* const g_registry =
    ::testing::AddGlobalTestEnvironment(new ModuleRegistry);

std::string ReadDefault(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
  char buffer[256] = {};
  DWORD size = sizeof buffer - 1;
  DWORD type = 0;
  const LONG rc = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buffer) : "<no value>";
}

TEST(ZemOcxModule, RegistrationNamesBothClassesAndTheLibrary) {
  EXPECT_EQ(ReadDefault("Korvath.ZemOcx\\CurVer"), "Korvath.ZemOcx.2");
  EXPECT_EQ(ReadDefault("Korvath.ZemOcx\\CLSID"), tk::com::GuidToString(CLSID_ZemOcx2));
  for (const CLSID& clsid : {CLSID_ZemOcx, CLSID_ZemOcx2}) {
    const std::string base = "CLSID\\" + tk::com::GuidToString(clsid);
    EXPECT_EQ(ReadDefault(base + "\\TypeLib"), tk::com::GuidToString(LIBID_pellegacyLib));
    EXPECT_EQ(ReadDefault(base + "\\Version"), "1.0");
    EXPECT_EQ(ReadDefault(base + "\\MiscStatus\\1"), "131473");
    EXPECT_EQ(ReadDefault(base + "\\Verb\\0"), "&Properties, 0, 2");
  }
  CLSID byName{};
  ASSERT_EQ(CLSIDFromProgID(u"Korvath.ZemOcx.1", &byName), S_OK);
  EXPECT_EQ(byName, CLSID_ZemOcx);

  // Unregistration removes the control keys and answers S_OK; registering
  // again brings them back for the other tests.
  void* lib = ::dlopen(PELLEGACY_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr);
  auto unregister = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, "DllUnregisterServer"));
  auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, "DllRegisterServer"));
  ASSERT_NE(unregister, nullptr);
  EXPECT_EQ(unregister(), S_OK);
  EXPECT_EQ(ReadDefault("CLSID\\" + tk::com::GuidToString(CLSID_ZemOcx2) + "\\TypeLib"), "<missing>");
  EXPECT_EQ(unregister(), S_OK);  // nothing left to remove
  EXPECT_EQ(reg(), S_OK);
  ::dlclose(lib);
  EXPECT_EQ(ReadDefault("CLSID\\" + tk::com::GuidToString(CLSID_ZemOcx2) + "\\TypeLib"),
            tk::com::GuidToString(LIBID_pellegacyLib));
}

// A chart view's stand-in: a scrolling view that hosts its controls.
class ConditionView : public CScrollView {
 public:
  class Controls : public CControlContainer {
   public:
    using CControlContainer::CControlContainer;
    void OnControlLayoutRequest(UINT id) override { ++layoutRequests; }
    void OnControlPropertyChanged(UINT id, DISPID property) override { changes.push_back(property); }
    // One container unit is two pixels at 96 dpi.
    HRESULT TransformControlCoords(UINT, POINTL* himetric, POINTF* container, DWORD flags) override {
      if (flags != (XFORMCOORDS_SIZE | XFORMCOORDS_CONTAINERTOHIMETRIC)) return E_NOTIMPL;
      himetric->x = MulDiv(static_cast<int>(container->x) * 2, 2540, 96);
      himetric->y = MulDiv(static_cast<int>(container->y) * 2, 2540, 96);
      return S_OK;
    }
    int layoutRequests = 0;
    std::vector<DISPID> changes;
  };
  ConditionView() : controls(this) {}
  void OnDraw(CDC* dc) override { controls.DrawControls(dc); }
  Controls controls;
};

class HostedZemOcx : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 400, 300), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    ASSERT_TRUE(view.SetScrollSizes(MM_TEXT, CSize(2000, 2000), CSize(200, 150), CSize(10, 10)));
    Pump();
    ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx2, kRect, 1), S_OK);
    control = view.controls.GetControlInterface<IZemOcx2>(1);
    ASSERT_TRUE(control);
  }
  void TearDown() override {
    control.Reset();
    if (!IsSkipped()) view.controls.DestroyAllControls();
    WithFrame::TearDown();
  }
  HRESULT Put(DISPID id, const Variant& value) {
    return tk::com::InvokeDispatch(control.Get(), id, DISPATCH_PROPERTYPUT, {value});
  }
  static constexpr CRect kRect{20, 20, 300, 160};
  ConditionView view;
  ComPtr<IZemOcx2> control;
};

TEST_F(HostedZemOcx, TheControlRunsWindowlessAndFreezingGivesOneRebuild) {
  EXPECT_TRUE(view.controls.IsWindowless(1));
  const int before = view.controls.layoutRequests;
  ComPtr<IViewObjectFreeze> freeze;
  ASSERT_EQ(control.As(&freeze), S_OK);
  DWORD key = 0;
  ASSERT_EQ(freeze->Freeze(DVASPECT_CONTENT, -1, nullptr, &key), S_OK);
  ASSERT_EQ(Put(dispidOperandCharsPerLine, Variant(12)), S_OK);
  ASSERT_EQ(Put(dispidShowSymbols, Variant(0)), S_OK);
  ASSERT_EQ(Put(dispidLineWidth, Variant(2)), S_OK);
  EXPECT_EQ(view.controls.layoutRequests, before);
  ASSERT_EQ(freeze->Unfreeze(key), S_OK);
  EXPECT_EQ(view.controls.layoutRequests, before + 1);
  // The container heard of every change.
  EXPECT_EQ(view.controls.changes,
            (std::vector<DISPID>{dispidOperandCharsPerLine, dispidShowSymbols, dispidLineWidth}));

  // A refused value reaches the container as the error it is.
  EXPECT_EQ(Put(dispidOperandCharsPerLine, Variant(4)), E_INVALIDARG);
  EXPECT_EQ(view.controls.layoutRequests, before + 1);
}

// The colour of the brush in effect for the first rectangle drawn after
// the border: the background.
COLORREF BackgroundBrush(const CRecordingDC& dc) {
  long brush = -1;
  for (const DrawRecord& r : dc.Records()) {
    if (r.op == "brush" && r.args.size() >= 2) brush = r.args[1];
    if (r.op == "rectangle") return static_cast<COLORREF>(brush);
  }
  return 0xFFFFFFFFu;  // no rectangle
}

TEST_F(HostedZemOcx, FocusUIActivatesTheControlAndAmbientColoursReachIt) {
  ASSERT_EQ(Put(dispidActiveBackColor, Variant(static_cast<int>(RGB(1, 2, 3)))), S_OK);
  ASSERT_EQ(Put(kDispidBackColor, Variant(static_cast<int>(RGB(4, 5, 6)))), S_OK);
  CRecordingDC passive;
  ASSERT_EQ(view.controls.DrawControlTo(1, &passive, kRect), S_OK);
  EXPECT_EQ(BackgroundBrush(passive), RGB(4, 5, 6));

  // The container gives the focus: the control UI-activates and draws the
  // active background; the container hears of the focus.
  ASSERT_TRUE(view.controls.FocusControl(1));
  view.SendMessage(WM_SETFOCUS, 0, 0);
  EXPECT_EQ(view.controls.GetFocusControl(), 1u);
  CRecordingDC active;
  ASSERT_EQ(view.controls.DrawControlTo(1, &active, kRect), S_OK);
  EXPECT_EQ(BackgroundBrush(active), RGB(1, 2, 3));

  // A printed page shows the passive background (brush 0, white on paper)
  // whatever the state.
  CRecordingDC printer(DeviceInfo{300, 300, 2400, 3300, DT_RASPRINTER, true});
  ASSERT_EQ(view.controls.DrawControlTo(1, &printer, kRect), S_OK);
  EXPECT_EQ(BackgroundBrush(printer), RGB(255, 255, 255));

  // The container's background colour becomes the control's.
  view.controls.changes.clear();
  view.controls.SetAmbientBackColor(RGB(7, 8, 9));
  OLE_COLOR back = 0;
  ASSERT_EQ(control->get_BackColor(&back), S_OK);
  EXPECT_EQ(back, RGB(7, 8, 9));
  EXPECT_EQ(view.controls.changes, std::vector<DISPID>{kDispidBackColor});
  // Other ambient properties leave the colours alone.
  view.controls.SetUserMode(TRUE);
  ASSERT_EQ(control->get_BackColor(&back), S_OK);
  EXPECT_EQ(back, RGB(7, 8, 9));
  EXPECT_EQ(view.controls.changes.size(), 1u);
}

TEST_F(HostedZemOcx, SavedPropertiesComeBackThroughTheContainer) {
  ASSERT_EQ(Put(dispidZoomFactor, Variant(150)), S_OK);
  ASSERT_EQ(Put(dispidLineBreakSigns, Variant("_.")), S_OK);
  ASSERT_EQ(Put(dispidLocked, Variant(true)), S_OK);
  CControlContainer::PropertyMap saved;
  ASSERT_EQ(view.controls.SaveControlProperties(1, saved), S_OK);
  ASSERT_EQ(saved.count("Font"), 1u);
  EXPECT_EQ(saved["Font"].Type(), VT_DISPATCH);
  EXPECT_EQ(saved["ZoomFactor"].lVal, 150);

  ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx2, CRect(20, 200, 300, 260), 2), S_OK);
  ASSERT_EQ(view.controls.LoadControlProperties(2, saved), S_OK);
  auto copy = view.controls.GetControlInterface<IZemOcx2>(2);
  ASSERT_TRUE(copy);
  LONG zoom = 0;
  ASSERT_EQ(copy->get_ZoomFactor(&zoom), S_OK);
  EXPECT_EQ(zoom, 150);
  tk::com::Bstr signs;
  ASSERT_EQ(copy->get_LineBreakSigns(&signs), S_OK);
  EXPECT_EQ(signs.ToUtf8(), "_.");
  BOOL locked = FALSE;
  ASSERT_EQ(copy->get_Locked(&locked), S_OK);
  EXPECT_EQ(locked, VARIANT_TRUE);

  // The stream form too.
  std::vector<BYTE> state;
  ASSERT_EQ(view.controls.SaveControlState(1, state), S_OK);
  ASSERT_EQ(Put(dispidZoomFactor, Variant(400)), S_OK);
  ASSERT_EQ(view.controls.LoadControlState(1, state), S_OK);
  ASSERT_EQ(control->get_ZoomFactor(&zoom), S_OK);
  EXPECT_EQ(zoom, 150);
}

TEST_F(HostedZemOcx, InDesignModeTheControlDrawsItsCrossedRectangleAndName) {
  view.controls.SetUserMode(FALSE);
  ASSERT_EQ(Put(kDispidBorderStyle, Variant(1)), S_OK);
  CRecordingDC dc;
  ASSERT_EQ(view.controls.DrawControlTo(1, &dc, kRect), S_OK);
  std::vector<std::string> shapes;
  for (const DrawRecord& r : dc.Records())
    if (r.op == "rectangle" || r.op == "line" || r.op == "textout") shapes.push_back(r.ToString());
  ASSERT_EQ(shapes.size(), 5u) << dc.Dump();
  EXPECT_EQ(shapes[0], "rectangle 20 20 300 160");  // the border
  EXPECT_EQ(shapes[1], "rectangle 21 21 299 159");  // the background
  EXPECT_EQ(shapes[2], "line 20 20 300 160");
  EXPECT_EQ(shapes[3], "line 20 160 300 20");
  EXPECT_EQ(shapes[4].rfind("textout 160 ", 0), 0u) << shapes[4];
  EXPECT_NE(shapes[4].find("\"Velumar Condition Editor\""), std::string::npos);

  // Printed, there is no border.
  CRecordingDC printer(DeviceInfo{300, 300, 2400, 3300, DT_RASPRINTER, true});
  ASSERT_EQ(view.controls.DrawControlTo(1, &printer, kRect), S_OK);
  int rectangles = 0;
  for (const DrawRecord& r : printer.Records()) rectangles += r.op == "rectangle";
  EXPECT_EQ(rectangles, 1);

  // The picture for people to look at.
  std::filesystem::create_directories(std::string(TK_ARTIFACTS_DIR) + "/condition_control2");
  CPngDC png(std::string(TK_ARTIFACTS_DIR) + "/condition_control2/design_mode.png", 320, 180);
  ASSERT_EQ(view.controls.DrawControlTo(1, &png, kRect), S_OK);
  ASSERT_TRUE(png.Close());

  // In user mode a control without a graphic shows the same picture.
  view.controls.SetUserMode(TRUE);
  CRecordingDC user;
  ASSERT_EQ(view.controls.DrawControlTo(1, &user, kRect), S_OK);
  EXPECT_NE(user.Dump().find("Velumar"), std::string::npos);
}

TEST_F(HostedZemOcx, ABoundConditionIsLaidOutWithTheSitesDcAndDrawnIntoTheContainersDc) {
  const control2_support::LadSeries lad;
  auto condition = tk::com::MakeComObject<control2_support::CConditionDouble>();
  condition->language = legacy::kLanguageLad;
  condition->start = static_cast<pel2::ICondElement*>(lad.start);

  const int before = view.controls.layoutRequests;
  ASSERT_EQ(control->putref_Condition(static_cast<legacy::ICondition*>(condition.Get())), S_OK);
  EXPECT_EQ(view.controls.layoutRequests, before + 1);
  BOOL available = FALSE;
  ASSERT_EQ(control->get_GraphicAvailable(&available), S_OK);
  ASSERT_EQ(available, VARIANT_TRUE);
  LONG distance = 0;
  ASSERT_EQ(control->get_ConnectionDistY(&distance), S_OK);
  EXPECT_GT(distance, 0);

  // The container draws the control where it sits: the network, no picture.
  CRecordingDC dc;
  ASSERT_EQ(view.controls.DrawControlTo(1, &dc, kRect), S_OK);
  const std::string dump = dc.Dump();
  EXPECT_NE(dump.find("sym_E 1.0\""), std::string::npos) << dump;  // symbols are shown by default
  EXPECT_EQ(dump.find("Velumar"), std::string::npos);

  // In design mode the picture stands in for the graphic.
  view.controls.SetUserMode(FALSE);
  CRecordingDC design;
  ASSERT_EQ(view.controls.DrawControlTo(1, &design, kRect), S_OK);
  EXPECT_NE(design.Dump().find("Velumar Condition Editor"), std::string::npos);
  EXPECT_EQ(design.Dump().find("E 1.0"), std::string::npos);
  view.controls.SetUserMode(TRUE);

  // A finished syntax check rebuilds at the next paint, which draws nothing.
  condition->Fire([](condserver::_IConditionEvents* sink) { sink->SyntaxCheckFinished(); });
  EXPECT_EQ(view.controls.layoutRequests, before + 1);
  CRecordingDC rebuilding;
  ASSERT_EQ(view.controls.DrawControlTo(1, &rebuilding, kRect), S_OK);
  EXPECT_EQ(view.controls.layoutRequests, before + 2);
  EXPECT_EQ(rebuilding.Dump().find("E 1.0"), std::string::npos);

  std::filesystem::create_directories(std::string(TK_ARTIFACTS_DIR) + "/condition_control2");
  // Moved to a rectangle that takes the whole network, for the picture.
  const CRect wide(10, 10, 590, 170);
  ASSERT_TRUE(view.controls.MoveControl(1, wide));
  CPngDC png(std::string(TK_ARTIFACTS_DIR) + "/condition_control2/lad_series.png", 600, 180);
  ASSERT_EQ(view.controls.DrawControlTo(1, &png, wide), S_OK);
  ASSERT_TRUE(png.Close());

  ASSERT_EQ(control->putref_Condition(nullptr), S_OK);  // the condition holds the control's sink
  EXPECT_EQ(condition->Listeners(), 0u);
}

TEST_F(HostedZemOcx, TheFontAndTheLineWidthTheContainerGivesShapeTheZoomedPicture) {
  const control2_support::LadSeries lad;
  auto condition = tk::com::MakeComObject<control2_support::CConditionDouble>();
  condition->language = legacy::kLanguageLad;
  condition->start = static_cast<pel2::ICondElement*>(lad.start);

  // The container's font, given by reference through dispatch as the
  // editor gives its font.
  FONTDESC description;
  description.lpstrName = u"DejaVu Serif";
  description.cySize.int64 = 140000;
  description.fItalic = TRUE;
  ComPtr<IDispatch> font;
  ASSERT_EQ(tk::control::OleCreateFontIndirect(description, IDispatch::iid, font.PutVoid()), S_OK);
  ASSERT_EQ(tk::com::InvokeDispatch(control.Get(), kDispidFont, DISPATCH_PROPERTYPUTREF, {Variant(font.Get())}),
            S_OK);
  Variant held;
  ASSERT_EQ(tk::com::InvokeDispatch(control.Get(), kDispidFont, DISPATCH_PROPERTYGET, {}, &held), S_OK);
  ASSERT_EQ(held.Type(), VT_DISPATCH);
  Variant face;
  ASSERT_EQ(tk::com::GetProperty(held.pdispVal, "Name", &face), S_OK);
  EXPECT_EQ(face.ToUtf8(), "DejaVu Serif");
  ASSERT_EQ(Put(dispidLineWidth, Variant(1)), S_OK);
  ASSERT_EQ(control->putref_Condition(static_cast<legacy::ICondition*>(condition.Get())), S_OK);

  // Drawn at one and a half times the size: the texts in the container's
  // font, scaled; the lines two pixels wide (one container unit), scaled.
  const CRect wide(10, 10, 590, 170);
  ASSERT_TRUE(view.controls.MoveControl(1, wide));
  auto zoomed = [](CDC& dc) {
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(2, 2);
    dc.SetViewportExt(3, 3);
  };
  CRecordingDC dc;
  zoomed(dc);
  ASSERT_EQ(view.controls.DrawControlTo(1, &dc, wide), S_OK);
  bool serif = false, thick = false;
  for (const DrawRecord& r : dc.Records()) {
    if (r.op == "font" && r.text == "DejaVu Serif" && !r.args.empty() && r.args[0] == -21) serif = true;
    if (r.op == "pen" && r.args.size() >= 2 && r.args[1] == 3) thick = true;
  }
  EXPECT_TRUE(serif) << dc.Dump();
  EXPECT_TRUE(thick) << dc.Dump();

  std::filesystem::create_directories(std::string(TK_ARTIFACTS_DIR) + "/condition_control2");
  CPngDC png(std::string(TK_ARTIFACTS_DIR) + "/condition_control2/lad_series_font_zoom.png", 900, 270);
  zoomed(png);
  ASSERT_EQ(view.controls.DrawControlTo(1, &png, wide), S_OK);
  ASSERT_TRUE(png.Close());

  ASSERT_EQ(control->putref_Condition(nullptr), S_OK);
}

}  // namespace zem_ocx_hosted_test
