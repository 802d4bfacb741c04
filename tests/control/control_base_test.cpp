// The control base as a control module uses it: the sample counter is a
// real in-process server module, registered, created by its class id and
// hosted in a CControlHost; it is drawn (into its window and into any DC,
// which it leaves as it found it), sent messages and keys, frozen, told
// about ambient changes, and its state is saved and restored as bytes.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "platform/draw/targets.h"
#include "platform/ui/control_host.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing/ui_testing.h"
#include "tests/control/sample_control.h"
#include "tests/support/temp_registry.h"
#include "tests/ui/gui_lsan.h"

namespace {

using tk::com::ComPtr;

// The sample's module is registered in a temporary registry for the suite.
class SampleRegistry : public tk::testing::TempRegistry {
 public:
  SampleRegistry() : TempRegistry("control") {}
  void SetUp() override {
    TempRegistry::SetUp();
    void* lib = ::dlopen(TK_CONTROL_SAMPLE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    ::dlclose(lib);  // the activation layer loads it again by its registered path
  }
};

[[maybe_unused]] ::testing::Environment* const g_registry = ::testing::AddGlobalTestEnvironment(new SampleRegistry);

// What a container's DC holds before a control draws into it.
struct DcState {
  CPen* pen;
  CBrush* brush;
  int mapMode;
  COLORREF text;
  int bkMode;
  CRect clip;
  bool operator==(const DcState&) const = default;
  static DcState Of(CDC& dc) {
    DcState s{dc.GetCurrentPen(), dc.GetCurrentBrush(), dc.GetMapMode(), dc.GetTextColor(), dc.GetBkMode(), CRect()};
    dc.GetClipBox(&s.clip);
    return s;
  }
};

// A container's DC with a state of its own.
class ContainerDc {
 public:
  ContainerDc() {
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    dc.SetMapMode(MM_ANISOTROPIC);  // one logical unit is one pixel, as in MM_TEXT
    dc.SetTextColor(RGB(1, 2, 3));
    dc.IntersectClipRect(0, 0, 180, 90);
  }
  CImageDC dc{200, 100};
  CPen pen{PS_DOT, 1, RGB(9, 9, 9)};
  CBrush brush{RGB(7, 7, 7)};
};

TEST(SampleControl, CreatedByItsClassIdItDrawsIntoAnyDcAndRefusesBadState) {
  ComPtr<ISampleCounter> counter;
  ASSERT_EQ(CoCreateInstance(CLSID_SampleCounter, nullptr, CLSCTX_INPROC_SERVER, tk::com::IidOf<ISampleCounter>(),
                             counter.PutVoid()),
            S_OK);
  ComPtr<IPersistStreamInit> persist;
  ComPtr<IViewObject> view;
  ComPtr<IOleObject> object;
  ASSERT_EQ(counter.As(&persist), S_OK);
  ASSERT_EQ(counter.As(&view), S_OK);
  ASSERT_EQ(counter.As(&object), S_OK);
  CLSID clsid{};
  ASSERT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_SampleCounter);
  ASSERT_EQ(persist->InitNew(), S_OK);
  EXPECT_EQ(counter->Count(), 0);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);

  // without a site it cannot activate, but it draws (printing needs no window)
  EXPECT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, 0, nullptr), E_UNEXPECTED);
  counter->SetCount(3);
  EXPECT_EQ(persist->IsDirty(), S_OK);
  ContainerDc container;
  const DcState before = DcState::Of(container.dc);
  const RECTL bounds{0, 0, 150, 80};
  ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &container.dc, &bounds, nullptr, nullptr, 0),
            S_OK);
  EXPECT_TRUE(DcState::Of(container.dc) == before);
  EXPECT_EQ(container.dc.GetPixel(140, 70), RGB(255, 255, 255));  // the default ambient background
  EXPECT_EQ(container.dc.GetPixel(15, 20), RGB(0, 128, 255));     // the bar: 3 counts
  EXPECT_EQ(container.dc.GetPixel(45, 20), RGB(255, 255, 255));
  EXPECT_EQ(view->Draw(2, -1, nullptr, nullptr, nullptr, &container.dc, &bounds, nullptr, nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, nullptr, &bounds, nullptr, nullptr, 0),
            E_POINTER);
  object->Close(OLECLOSE_NOSAVE);
}

// ---- hosted under a display ------------------------------------------------------------

class Container : public CControlHost {
 public:
  void OnControlEvent(UINT id, DISPID event, const std::vector<tk::com::Variant>& args) override {
    Event e{id, event, {}};
    for (const auto& a : args) e.args.push_back(a.lVal);
    events.push_back(e);
  }
  struct Event {
    UINT id;
    DISPID event;
    std::vector<LONG> args;
  };
  std::vector<Event> events;
};

class HostedControl : public ::testing::Test {
 protected:
  static constexpr UINT kId = 42;
  void SetUp() override {
    if (!tk::ui::testing::ToolkitUp()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(frame.Create("host", CRect(0, 0, 500, 400)));
    ASSERT_TRUE(host.Create(&frame, CRect(0, 0, 400, 300), WS_CHILD | WS_VISIBLE, 1));
    frame.ShowWindow(SW_SHOW);
  }
  ComPtr<ISampleCounter> Counter() { return host.GetControlInterface<ISampleCounter>(kId); }
  // The control drawn into a container's DC, which it leaves as it was.
  COLORREF PixelDrawnAt(int x, int y) {
    ContainerDc container;
    const DcState before = DcState::Of(container.dc);
    EXPECT_EQ(host.DrawControlTo(kId, &container.dc, CRect(0, 0, 150, 80)), S_OK);
    EXPECT_TRUE(DcState::Of(container.dc) == before);
    return container.dc.GetPixel(x, y);
  }

  CFrameWnd frame;
  Container host;
};

TEST_F(HostedControl, DrawnSentMessagesAndKeysFrozenAndToldAboutTheAmbient) {
  host.SetAmbientBackColor(RGB(10, 20, 30));
  host.SetAmbientFont("DejaVu Sans 11");
  const std::string clsid = tk::com::GuidToString(CLSID_SampleCounter);
  ASSERT_EQ(host.CreateControl(clsid, CRect(10, 10, 210, 110), kId), S_OK);
  ComPtr<ISampleCounter> counter = Counter();
  ASSERT_TRUE(counter);
  EXPECT_EQ(counter->Count(), 0);  // a new control: InitNew
  EXPECT_EQ(counter->BackColor(), RGB(10, 20, 30));
  EXPECT_EQ(counter->Font(), "DejaVu Sans 11");

  // its window comes from the container, in the container's window table
  const HWND hwnd = host.GetControlWindow(kId);
  ASSERT_NE(hwnd, 0u);
  EXPECT_EQ(counter->ControlWindow(), hwnd);
  ASSERT_NE(CWnd::FromHandle(hwnd), nullptr);
  EXPECT_EQ(CWnd::FromHandle(hwnd)->GetParent(), &host);
  tk::ui::testing::Pump();  // painted through the base into the window's DC
  EXPECT_EQ(PixelDrawnAt(140, 70), RGB(10, 20, 30));

  // messages to its window and keys before dispatch
  ::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.events[0].id, kId);
  EXPECT_EQ(host.events[0].event, DISPID_SAMPLE_CLICKED);
  EXPECT_EQ(host.events[0].args, (std::vector<LONG>{1, 5, 6}));
  MSG space{hwnd, WM_KEYDOWN, VK_SPACE, 0};
  EXPECT_TRUE(host.PreTranslateMessage(&space));
  MSG other{hwnd, WM_KEYDOWN, 'A', 0};
  EXPECT_FALSE(host.PreTranslateMessage(&other));  // offered to the container, which has no use for it
  EXPECT_EQ(counter->Count(), 2);
  EXPECT_EQ(PixelDrawnAt(15, 20), RGB(0, 128, 255));  // the bar of two counts
  EXPECT_EQ(PixelDrawnAt(25, 20), RGB(10, 20, 30));

  // frozen events are held back
  ComPtr<IOleControl> control;
  ASSERT_EQ(counter.As(&control), S_OK);
  control->FreezeEvents(TRUE);
  control->FreezeEvents(TRUE);
  ::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  control->FreezeEvents(FALSE);
  ::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  EXPECT_EQ(host.events.size(), 1u);
  control->FreezeEvents(FALSE);
  ::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  ASSERT_EQ(host.events.size(), 2u);
  EXPECT_EQ(host.events[1].args, (std::vector<LONG>{5, 3, 3}));

  // an ambient change reaches the drawing
  host.SetAmbientBackColor(RGB(200, 0, 0));
  EXPECT_EQ(counter->BackColor(), RGB(200, 0, 0));
  EXPECT_EQ(PixelDrawnAt(140, 70), RGB(200, 0, 0));

  EXPECT_TRUE(host.DestroyControl(kId));
  EXPECT_FALSE(IsWindow(hwnd));  // the base let go of its window through the site
}

TEST_F(HostedControl, StateIsSavedAndRestoredAsBytes) {
  ASSERT_EQ(host.CreateControl(kSampleCounterProgId, CRect(10, 10, 210, 110), kId), S_OK);
  Counter()->SetCount(7);
  EXPECT_EQ(host.IsControlDirty(kId), S_OK);
  std::vector<BYTE> state;
  ASSERT_EQ(host.SaveControlState(kId, state), S_OK);
  EXPECT_EQ(state, (std::vector<BYTE>{'T', 'K', 'S', 'C', 7, 0, 0, 0}));
  EXPECT_EQ(host.IsControlDirty(kId), S_FALSE);
  ASSERT_TRUE(host.DestroyControl(kId));

  ASSERT_EQ(host.CreateControl(kSampleCounterProgId, CRect(10, 10, 210, 110), kId, WS_VISIBLE, &state), S_OK);
  EXPECT_EQ(Counter()->Count(), 7);
  EXPECT_EQ(host.IsControlDirty(kId), S_FALSE);
  EXPECT_EQ(PixelDrawnAt(65, 20), RGB(0, 128, 255));  // seven counts of bar
  EXPECT_EQ(PixelDrawnAt(75, 20), RGB(255, 255, 255));

  // bytes the control refuses leave its state, and a creation with them fails
  const std::vector<std::vector<BYTE>> bad = {{}, {'T', 'K', 'S', 'C', 1}, {'X', 'K', 'S', 'C', 1, 0, 0, 0},
                                              {'T', 'K', 'S', 'C', 0xFF, 0xFF, 0xFF, 0xFF}};
  for (const auto& bytes : bad) {
    EXPECT_EQ(host.LoadControlState(kId, bytes), E_FAIL);
    EXPECT_EQ(Counter()->Count(), 7);
    EXPECT_EQ(host.CreateControl(kSampleCounterProgId, CRect(0, 0, 50, 50), kId + 1, WS_VISIBLE, &bytes), E_FAIL);
    EXPECT_EQ(host.GetControlIds(), (std::vector<UINT>{kId}));
  }
}

TEST_F(HostedControl, WindowlessItIsDrawnAndFedByItsContainer) {
  host.SetAmbientBackColor(RGB(0, 90, 0));
  ASSERT_EQ(host.CreateControl(CLSID_SampleWindowlessCounter, CRect(50, 40, 250, 140), kId), S_OK);
  EXPECT_TRUE(host.IsWindowless(kId));
  EXPECT_EQ(host.GetControlWindow(kId), 0u);

  ContainerDc container;
  const DcState before = DcState::Of(container.dc);
  host.DrawControls(&container.dc);
  EXPECT_TRUE(DcState::Of(container.dc) == before);
  EXPECT_EQ(container.dc.GetPixel(60, 50), RGB(0, 90, 0));
  EXPECT_EQ(container.dc.GetPixel(20, 20), RGB(255, 255, 255));  // outside its rectangle

  host.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 50));
  host.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(60, 50));
  host.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));  // not on the control
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.events[0].args, (std::vector<LONG>{1, 60, 50}));
  EXPECT_EQ(Counter()->Count(), 1);
}

}  // namespace
