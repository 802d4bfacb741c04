// Hosting an embedded control from a server module: creation by ProgID and
// CLSID, ambient properties, the control's own child window, drawing through
// platform/draw, events through its connection point, keys before dispatch.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "platform/draw/targets.h"
#include "platform/ui/bars.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/control_host.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/registered_names.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_queue.h"
#include "tests/support/temp_registry.h"
#include "tests/ui/test_control.h"
#include "tests/ui/gui_test.h"

namespace {

// The control's module is registered in a temporary registry for the suite.
class ControlRegistry : public tk::testing::TempRegistry {
 public:
  ControlRegistry() : TempRegistry("ui") {}
  void SetUp() override {
    TempRegistry::SetUp();
    void* lib = ::dlopen(TK_UI_TEST_CONTROL, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    // the module stays loaded: the activation layer keeps it
  }
};

[[maybe_unused]] ::testing::Environment* const g_registry = ::testing::AddGlobalTestEnvironment(new ControlRegistry);

// A container that records the events of its controls and the keys that
// reached its frame.
class Container : public CControlHost {
 public:
  void OnControlEvent(UINT id, DISPID event, const std::vector<tk::com::Variant>& args) override {
    events.push_back({id, event, args.size() == 2 ? args[0].lVal : -1, args.size() == 2 ? args[1].lVal : -1});
  }
  struct Event {
    UINT id;
    DISPID event;
    LONG x, y;
  };
  std::vector<Event> events;
};

class KeyFrame : public CFrameWnd {
 public:
  KeyFrame() { MapCommand(500, [this] { ++commands; }); }
  int commands = 0;
};

class ControlHosting : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GuiUp()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(frame.Create("host", CRect(0, 0, 500, 400)));
    ASSERT_TRUE(host.Create(&frame, CRect(0, 0, 400, 300), WS_CHILD | WS_VISIBLE, 1));
    frame.ShowWindow(SW_SHOW);
  }
  KeyFrame frame;
  Container host;
};

}  // namespace

TEST_F(ControlHosting, ControlLivesInItsOwnChildWindowAndFollowsTheAmbient) {
  host.SetAmbientBackColor(RGB(10, 20, 30));
  ASSERT_EQ(host.CreateControl(kTestControlProgId, CRect(10, 10, 110, 60), 42), S_OK);
  auto control = host.GetControlInterface<ITestControl>(42);
  ASSERT_TRUE(control);
  // ambient properties were read when the site was given
  EXPECT_EQ(control->BackColor(), RGB(10, 20, 30));
  EXPECT_TRUE(control->UserMode());

  // the window is a child of the container, from the process's window table
  const HWND hwnd = host.GetControlWindow(42);
  ASSERT_NE(hwnd, 0u);
  EXPECT_EQ(control->Window(), hwnd);
  CWnd* wnd = CWnd::FromHandle(hwnd);
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(wnd->GetParent(), &host);
  EXPECT_EQ(wnd->GetDlgCtrlID(), 42u);
  Pump();
  EXPECT_TRUE(wnd->IsWindowVisible());

  // moving goes to the window and to the control
  ASSERT_TRUE(host.MoveControl(42, CRect(20, 30, 220, 130)));
  Pump();
  CRect rc;
  wnd->GetClientRect(&rc);
  EXPECT_EQ(rc.Width(), 200);
  EXPECT_EQ(rc.Height(), 100);
  EXPECT_EQ(control->Position(), CRect(20, 30, 220, 130));
  ASSERT_TRUE(host.ShowControl(42, FALSE));
  EXPECT_FALSE(wnd->IsWindowVisible());

  // a change of the ambient reaches the control
  host.SetAmbientForeColor(RGB(200, 0, 0));
  host.SetUserMode(FALSE);
  EXPECT_EQ(control->ForeColor(), RGB(200, 0, 0));
  EXPECT_FALSE(control->UserMode());

  // it draws itself through platform/draw: the ambient background, then the
  // figure with a pen of the ambient foreground
  auto drawing = host.GetControlInterface<IControlWindow>(42);
  CRecordingDC dc;
  const CRect bounds(0, 0, 100, 50);
  ASSERT_EQ(drawing->Draw(&dc, &bounds), S_OK);
  const std::string log = dc.Dump();
  const std::string fill = "fillrect 0 0 100 50 0 " + std::to_string(RGB(10, 20, 30));
  const std::string pen = "pen 0 1 " + std::to_string(RGB(200, 0, 0));
  const auto atFill = log.find(fill), atPen = log.find(pen), atFigure = log.find("ellipse 2 2 98 48");
  ASSERT_NE(atFill, std::string::npos) << log;
  ASSERT_NE(atPen, std::string::npos) << log;
  ASSERT_NE(atFigure, std::string::npos) << log;
  EXPECT_LT(atFill, atPen);
  EXPECT_LT(atPen, atFigure);

  EXPECT_EQ(host.CreateControl(kTestControlProgId, CRect(0, 0, 10, 10), 42), E_INVALIDARG);
  EXPECT_EQ(host.CreateControl("No.Such.Control", CRect(0, 0, 10, 10), 43), CO_E_CLASSSTRING);

  // closing lets go of the window and the control's link to its site
  ASSERT_TRUE(host.DestroyControl(42));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(control->Window(), 0u);
  EXPECT_EQ(host.GetControlUnknown(42), nullptr);
  EXPECT_FALSE(host.DestroyControl(42));
}

TEST_F(ControlHosting, ClicksBecomeEventsAndKeysReachTheControlBeforeTheFrame) {
  ASSERT_EQ(host.CreateControl(CLSID_TestControl, CRect(0, 0, 100, 100), 7), S_OK);
  ASSERT_EQ(host.CreateControl(CLSID_TestControl, CRect(100, 0, 200, 100), 8), S_OK);
  EXPECT_EQ(host.GetControlIds(), (std::vector<UINT>{7, 8}));
  const HWND second = host.GetControlWindow(8);

  // a click in the control's window arrives as its Click event, tagged with the control
  EXPECT_EQ(SendMessage(second, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6)), 0);
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.events[0].id, 8u);
  EXPECT_EQ(host.events[0].event, DISPID_TESTCONTROL_CLICK);
  EXPECT_EQ(host.events[0].x, 5);
  EXPECT_EQ(host.events[0].y, 6);
  // frozen controls hold their events back
  host.GetControlInterface<IOleControl>(8)->FreezeEvents(TRUE);
  SendMessage(second, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  EXPECT_EQ(host.events.size(), 1u);

  // keys: the control takes Return; what it leaves goes back to the frame's accelerators
  const ACCEL accel[] = {{FVIRTKEY, VK_F1 + 4, 500}};
  ASSERT_TRUE(frame.LoadAccelTable(accel, 1));
  MSG ret{second, WM_KEYDOWN, VK_RETURN, 0};
  MSG f5{second, WM_KEYDOWN, VK_F1 + 4, 0};
  MSG other{second, WM_KEYDOWN, 'A', 0};
  MSG notControl{host.m_hWnd, WM_KEYDOWN, VK_RETURN, 0};
  EXPECT_TRUE(host.PreTranslateMessage(&ret));
  EXPECT_EQ(host.GetControlInterface<ITestControl>(8)->KeysTaken(), 1);
  EXPECT_TRUE(host.PreTranslateMessage(&f5));
  EXPECT_EQ(frame.commands, 1);
  EXPECT_FALSE(host.PreTranslateMessage(&other));
  EXPECT_FALSE(host.PreTranslateMessage(&notControl));

  // the container closes its controls with its window
  const HWND first = host.GetControlWindow(7);
  auto control = host.GetControlInterface<ITestControl>(7);
  host.DestroyWindow();
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(IsWindow(second));
  EXPECT_EQ(control->Window(), 0u);
  EXPECT_TRUE(host.GetControlIds().empty());
}

TEST_F(ControlHosting, WindowlessControlsAreDrawnAndFedByTheirContainer) {
  host.SetAmbientBackColor(RGB(0, 0, 255));
  ASSERT_EQ(host.CreateControl(CLSID_TestWindowlessControl, CRect(10, 10, 60, 40), 3), S_OK);
  ASSERT_EQ(host.CreateControl(CLSID_TestWindowlessControl, CRect(40, 20, 90, 50), 4), S_OK);  // overlaps 3
  EXPECT_TRUE(host.IsWindowless(3));
  EXPECT_EQ(host.GetControlWindow(3), 0u);

  // the container draws them at their rectangles, in creation order
  CRecordingDC dc;
  host.DrawControls(&dc);
  const std::string log = dc.Dump();
  const std::string blue = std::to_string(RGB(0, 0, 255));
  const auto first = log.find("fillrect 10 10 60 40 0 " + blue), second = log.find("fillrect 40 20 90 50 0 " + blue);
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_LT(first, second);

  // mouse messages go to the topmost control under the point, with container coordinates;
  // the control that took the button keeps the mouse until it is released
  struct Case {
    UINT message;
    int x, y;
    UINT control;  // 0: none gets a click event
  } cases[] = {
      {WM_LBUTTONDOWN, 15, 15, 3},
      {WM_LBUTTONDOWN, 50, 30, 4},  // in both: the later one lies on top
      {WM_LBUTTONDOWN, 200, 200, 0},
      {WM_LBUTTONDOWN, 12, 12, 3},
  };
  for (const Case& c : cases) {
    host.events.clear();
    host.SendMessage(c.message, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    host.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
    if (c.control == 0) {
      EXPECT_TRUE(host.events.empty()) << c.x;
    } else {
      ASSERT_EQ(host.events.size(), 1u) << c.x;
      EXPECT_EQ(host.events[0].id, c.control);
      EXPECT_EQ(host.events[0].x, c.x);
    }
  }

  // keys go to the windowless control that has the focus
  ASSERT_TRUE(host.FocusControl(4));
  EXPECT_EQ(host.SendMessage(WM_KEYDOWN, VK_RETURN, 0), 0);
  EXPECT_EQ(host.GetControlInterface<ITestControl>(4)->KeysTaken(), 1);
  EXPECT_EQ(host.GetControlInterface<ITestControl>(3)->KeysTaken(), 0);
  ASSERT_TRUE(host.FocusControl(3));
  host.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(host.GetControlInterface<ITestControl>(3)->KeysTaken(), 1);
  EXPECT_EQ(host.GetControlInterface<ITestControl>(4)->KeysTaken(), 1);

  // a hidden control is neither drawn nor fed
  ASSERT_TRUE(host.ShowControl(4, FALSE));
  host.events.clear();
  host.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 30));
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.events[0].id, 3u);
  host.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 30));
  CRecordingDC dc2;
  host.DrawControls(&dc2);
  EXPECT_EQ(dc2.Dump().find("fillrect 40 20"), std::string::npos);
}

TEST_F(ControlHosting, ControlsDrawIntoAnyDcForPrinting) {
  host.SetAmbientBackColor(RGB(0, 128, 0));
  ASSERT_EQ(host.CreateControl(CLSID_TestControl, CRect(10, 10, 110, 60), 2), S_OK);
  // A page of another scale: the control draws at the given bounds.
  CRecordingDC page;
  EXPECT_EQ(host.DrawControlTo(2, &page, CRect(100, 200, 1100, 700)), S_OK);
  EXPECT_NE(page.Dump().find("fillrect 100 200 1100 700 0 " + std::to_string(RGB(0, 128, 0))), std::string::npos)
      << page.Dump();
  EXPECT_EQ(host.GetControlInterface<ITestControl>(2)->LastTargetDeviceSize(), 16u);
  EXPECT_EQ(host.DrawControlTo(99, &page, CRect(0, 0, 1, 1)), E_INVALIDARG);
}

TEST_F(ControlHosting, StateRoundTripsThroughBytes) {
  ASSERT_EQ(host.CreateControl(CLSID_TestControl, CRect(0, 0, 50, 50), 2), S_OK);
  auto control = host.GetControlInterface<ITestControl>(2);
  EXPECT_EQ(control->State(), 0);  // a control without state starts new
  EXPECT_EQ(host.IsControlDirty(2), S_FALSE);
  control->SetState(0x12345678);
  EXPECT_EQ(host.IsControlDirty(2), S_OK);
  std::vector<BYTE> bytes;
  ASSERT_EQ(host.SaveControlState(2, bytes), S_OK);
  EXPECT_EQ(bytes, (std::vector<BYTE>{'T', 'K', 'T', 'C', 0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(host.IsControlDirty(2), S_FALSE);  // saving clears the mark

  // A new control made from the bytes has the state; bad bytes fail the creation.
  ASSERT_EQ(host.CreateControl(CLSID_TestControl, CRect(0, 0, 50, 50), 3, WS_VISIBLE, &bytes), S_OK);
  EXPECT_EQ(host.GetControlInterface<ITestControl>(3)->State(), 0x12345678);
  const std::vector<BYTE> bad{'X', 'X', 'X', 'X', 1, 0, 0, 0};
  EXPECT_EQ(host.CreateControl(CLSID_TestControl, CRect(0, 0, 50, 50), 4, WS_VISIBLE, &bad), E_FAIL);
  EXPECT_EQ(host.GetControlUnknown(4), nullptr);  // nothing left behind
  const std::vector<BYTE> shortBytes{'T', 'K'};
  EXPECT_TRUE(FAILED(host.LoadControlState(3, shortBytes)));
  EXPECT_EQ(host.GetControlInterface<ITestControl>(3)->State(), 0x12345678);
  control->SetState(7);
  ASSERT_EQ(host.LoadControlState(2, bytes), S_OK);
  EXPECT_EQ(control->State(), 0x12345678);
  EXPECT_EQ(host.SaveControlState(42, bytes), E_INVALIDARG);
}

TEST_F(ControlHosting, DropsReachTheWindowlessControlUnderThePointer) {
  ASSERT_EQ(host.CreateControl(CLSID_TestWindowlessControl, CRect(10, 10, 60, 40), 3), S_OK);
  ASSERT_EQ(host.CreateControl(CLSID_TestWindowlessControl, CRect(100, 10, 160, 40), 4), S_OK);
  ASSERT_EQ(host.CreateControl(CLSID_TestControl, CRect(200, 10, 260, 40), 5), S_OK);  // has a window of its own
  ASSERT_TRUE(host.RegisterControlDrops());
  COleDropTarget* target = host.GetControlDropTarget();
  ASSERT_NE(target, nullptr);
  auto three = host.GetControlInterface<ITestControl>(3);
  auto four = host.GetControlInterface<ITestControl>(4);

  COleDataObject text;
  text.SetOffered(CF_TEXT);
  const std::string payload = "M 1.0";
  text.SetData(CF_TEXT, std::vector<BYTE>(payload.begin(), payload.end()));
  COleDataObject other;
  other.SetOffered(RegisterClipboardFormat("TkTest other"));

  // Over a control, between controls, over another control: leaving one tells it.
  const struct {
    COleDataObject* data;
    CPoint at;
    DROPEFFECT effect;
  } moves[] = {
      {&text, CPoint(20, 20), DROPEFFECT_COPY},   {&text, CPoint(30, 20), DROPEFFECT_COPY},
      {&text, CPoint(80, 20), DROPEFFECT_NONE},   {&text, CPoint(120, 20), DROPEFFECT_COPY},
      {&text, CPoint(220, 20), DROPEFFECT_NONE},  // a windowed control takes its own drops
      {&other, CPoint(20, 20), DROPEFFECT_NONE},
  };
  EXPECT_EQ(target->OnDragEnter(&host, moves[0].data, 0, moves[0].at), moves[0].effect);
  for (const auto& m : moves) EXPECT_EQ(target->OnDragOver(&host, m.data, 0, m.at), m.effect) << m.at.x;
  EXPECT_EQ(three->DragLeaves(), 1);  // left at x 80; entered again with the other data
  EXPECT_EQ(four->DragLeaves(), 1);
  target->OnDragLeave(&host);
  EXPECT_EQ(three->DragLeaves(), 2);

  EXPECT_TRUE(target->OnDrop(&host, &text, DROPEFFECT_COPY, CPoint(130, 30)));
  EXPECT_EQ(four->Dropped(), "M 1.0");
  EXPECT_EQ(three->Dropped(), "");
  EXPECT_FALSE(target->OnDrop(&host, &other, DROPEFFECT_COPY, CPoint(20, 20)));
  EXPECT_FALSE(target->OnDrop(&host, &text, DROPEFFECT_COPY, CPoint(300, 200)));
}

// A docking bar that hosts controls: the control's window is the bar's
// child, and while the bar (or a window inside it) holds controls, mouse
// moves are not translated on their way to them.
TEST_F(ControlHosting, AControlBarHostsControlsAndLeavesTheirMouseMoves) {
  COleControlBar bar;
  ASSERT_TRUE(bar.Create(&frame, "controls", 700, CSize(200, 120)));
  MSG move{};
  move.message = WM_MOUSEMOVE;
  EXPECT_FALSE(bar.IsControlContainer());
  ASSERT_EQ(bar.Controls().CreateControl(kTestControlProgId, CRect(5, 5, 105, 55), 9), S_OK);
  EXPECT_TRUE(bar.IsControlContainer());
  const HWND hwnd = bar.Controls().GetControlWindow(9);
  ASSERT_NE(hwnd, 0u);
  EXPECT_EQ(CWnd::FromHandle(hwnd)->GetParent(), &bar);
  EXPECT_FALSE(bar.PreTranslateMessage(&move));
  ASSERT_TRUE(bar.Controls().DestroyControl(9));
  EXPECT_FALSE(bar.IsControlContainer());
  bar.SetHostsControls(true);
  EXPECT_TRUE(bar.IsControlContainer()) << "a window inside it holds controls";
}
