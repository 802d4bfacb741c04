// The control hosted by a container window on a compiled reference chart
// that the controller simulator runs: it shows the active steps that
// monitoring reads from the controller, keeps the active step in view in
// follow mode, and reports a controller that goes.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/draw/targets.h"
#include "platform/ui/control_host.h"
#include "platform/ui/frame.h"
#include "platform/ui/input.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing/ui_testing.h"
#include "platform/ui/window_image.h"
#include "runtime/online/monitor_manager.h"
#include "tests/runtime/simulated_controller.h"
#include "tests/runtime_visu/visu_fixture.h"

namespace visu_online_test {

using namespace runtime_test;

class VisuOnlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tk::ui::testing::ToolkitUp()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(visu_test::RegisterVisuModule()) << ::dlerror();
    ASSERT_NE(compiled.db, nullptr);
    ASSERT_NO_FATAL_FAILURE(controller.Add(compiled.built.Project(), compiled.db));
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(
        tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<qor::online::CTqMonitorManager>, &factory),
        S_OK);
    ASSERT_EQ(CoRegisterClassObject(CLSID_TqMonitorManager, factory.Get(), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &managerCookie),
              S_OK);
    ASSERT_TRUE(frame.Create("operator screen", CRect(0, 0, 260, 200)));
    ASSERT_TRUE(host.Create(&frame, CRect(0, 0, 240, 180), WS_CHILD | WS_VISIBLE, 1));
    frame.ShowWindow(SW_SHOW);
    ASSERT_EQ(host.CreateControl(kProgIdTakroVisu, CRect(0, 0, 220, 160), 7), S_OK);
    visu = host.GetControlInterface<ITakroVisu2>(7);
    ASSERT_TRUE(visu);
    window = host.GetControlWindow(7);
    ASSERT_NE(window, 0u);
    ASSERT_EQ(visu->DisplayObject(AUTGetObjectType(controller.onlineDb), AUTGetObjectID(controller.onlineDb),
                                  AUTGetUnitType(controller.onlineDb), AUTGetUnitID(controller.onlineDb),
                                  AUTGetEnvType(controller.onlineDb), AUTGetEnvID(controller.onlineDb)),
              S_OK);
    ASSERT_EQ(visu->get_DisplayedBlock(&block), S_OK);
    ASSERT_TRUE(block);
    ASSERT_EQ(visu->ChangeZoom(TqZoomIn), S_OK);
    ASSERT_EQ(visu->ChangeZoom(TqZoomIn), S_OK);
    tk::ui::testing::Pump();
  }
  void TearDown() override {
    if (visu) {
      visu->Monitor(TqStopMonitoring);
      visu->putref_DisplayedBlock(nullptr);
    }
    block = nullptr;
    visu = nullptr;
    if (host.GetSafeHwnd()) host.DestroyControl(7);
    if (frame.GetSafeHwnd()) frame.DestroyWindow();
    tk::ui::testing::Pump();
    controller.Stop();
    if (managerCookie) CoRevokeClassObject(managerCookie);
  }

  // One pass of the container's idle loop: the control lets its block poll
  // the monitor manager, the block's timers run and the answers arrive.
  void Pump() {
    visu->OnIdle();
    const HWND blockWindow = static_cast<qor::CTqBlock*>(block.Get())->Window();
    SendMessage(blockWindow, WM_TIMER, qor::kTimerMonitor, 0);
    SendMessage(blockWindow, WM_TIMER, qor::kTimerErrors, 0);
    MSG msg;
    while (tk::ui::ThreadQueue().Peek(msg)) tk::ui::CMessageQueue::Dispatch(msg);
    tk::ui::testing::Pump();
  }
  bool Until(const std::function<bool()>& done) {
    return runtime_test::PumpUntil([this] { Pump(); }, done);
  }
  // The only active step the block shows; 0 for none or several.
  LONG ActiveStep() {
    LONG active = 0;
    for (LONG id = 1; id <= 4; ++id) {
      ComPtr<ITqStep> s;
      LONG state = 0;
      if (block->GetStepByID(id, &s) == S_OK) s->get_StepStateFlags(&state);
      if (state & StateActive) active = active ? -1 : id;
    }
    return std::max<LONG>(active, 0);
  }
  LONG FocusStep() {
    LONG type = -1, number = -1, id = -1;
    BSTR name = nullptr, extension = nullptr;
    visu->GetFocusObjectInfo(&type, &number, &id, &name, &extension);
    SysFreeString(name);
    SysFreeString(extension);
    return type == tqStep ? number : 0;
  }
  int ScrollY() {
    SCROLLINFO bar{};
    EXPECT_TRUE(CWnd::FromHandle(window)->GetScrollInfo(SB_VERT, &bar));
    return bar.nPos;
  }
  // Moves the sequence on through transition `t` (0-based input E0.t).
  void Fire(int t, LONG next) {
    ASSERT_NO_FATAL_FAILURE(controller.Set("E0." + std::to_string(t) + "=1"));
    ASSERT_TRUE(Until([&] { return ActiveStep() == next; })) << "after transition " << t + 1;
    ASSERT_NO_FATAL_FAILURE(controller.Set("E0." + std::to_string(t) + "=0"));
  }
  // The pixels of the active colour in what the window shows; writes the
  // window's picture under the artefacts.
  int ActivePixels(const std::string& name) {
    const std::string dir = std::string(TK_ARTIFACTS_DIR) + "/runtime_visu";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(SaveWindowImage(&host, dir + "/" + name + ".png"));
    auto drawing = host.GetControlInterface<IControlWindow>(7);
    CRect client;
    CWnd::FromHandle(window)->GetClientRect(&client);
    CImageDC dc(client.Width(), client.Height());
    EXPECT_EQ(drawing->Draw(&dc, &client), S_OK);
    int green = 0;
    for (int y = 0; y < client.Height(); ++y)
      for (int x = 0; x < client.Width(); ++x) green += dc.GetPixel(x, y) == RGB(0, 255, 0);
    return green;
  }

  CCompiledChart compiled{*FindReferenceChart("linear"), 0, true};
  CSimulatedController controller;
  DWORD managerCookie = 0;
  CFrameWnd frame;
  CControlHost host;
  ComPtr<ITakroVisu2> visu;
  HWND window = 0;
  ComPtr<ITqBlock> block;
};

// The operator screen runs nothing but its own message loop: the block's
// timers poll the monitor manager and the manager's answers arrive through
// it, with no idle call and no timer message sent by hand.
TEST_F(VisuOnlineTest, TheScreensOwnMessageLoopDrivesTheMonitoring) {
  // Ends the loop should the controller never get there.
  const UINT_PTR patience = ::SetTimer(0, 0, 60000);
  auto loopUntil = [&](const std::function<bool()>& done) {
    MSG msg;
    while (!done() && GetMessage(&msg, 0, 0, 0)) {
      if (msg.hwnd == 0 && msg.message == WM_TIMER && msg.wParam == patience) return false;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    return done();
  };
  ASSERT_NO_FATAL_FAILURE(controller.Start());
  ASSERT_EQ(visu->put_MonitorDelay(100), S_OK);
  ASSERT_EQ(visu->Monitor(TqCyclic), S_OK);
  EXPECT_TRUE(loopUntil([&] { return ActiveStep() == 1; }));
  ASSERT_NO_FATAL_FAILURE(controller.Set("E0.0=1"));
  EXPECT_TRUE(loopUntil([&] { return ActiveStep() == 2; }));
  ::KillTimer(0, patience);
}

TEST_F(VisuOnlineTest, FollowModeKeepsTheRunningStepInView) {
  ASSERT_NO_FATAL_FAILURE(controller.Start());
  ASSERT_EQ(visu->put_FollowMode(VARIANT_TRUE), S_OK);
  ASSERT_EQ(visu->Monitor(TqCyclic), S_OK);
  ASSERT_TRUE(Until([&] { return ActiveStep() == 1; }));
  EXPECT_EQ(ScrollY(), 0);
  EXPECT_GT(ActivePixels("follow_step1"), 0);

  ASSERT_NO_FATAL_FAILURE(Fire(0, 2));
  ASSERT_NO_FATAL_FAILURE(Fire(1, 3));
  ASSERT_TRUE(Until([&] { return FocusStep() == 3; }));
  const int followed = ScrollY();
  EXPECT_GT(followed, 0);
  EXPECT_GT(ActivePixels("follow_step3"), 0);

  // Without follow mode the window stays where it is.
  ASSERT_EQ(visu->put_FollowMode(VARIANT_FALSE), S_OK);
  ASSERT_EQ(visu->Scrolling(TqVScrollTop), S_OK);
  ASSERT_NO_FATAL_FAILURE(Fire(2, 4));
  for (int i = 0; i < 10; ++i) Pump();
  EXPECT_EQ(ScrollY(), 0);
  EXPECT_EQ(FocusStep(), 3);
  EXPECT_EQ(ActivePixels("nofollow_step4"), 0);
}

TEST_F(VisuOnlineTest, AKilledControllerIsQueuedAndFired) {
  ASSERT_NO_FATAL_FAILURE(controller.Start());
  ComPtr<visu_test::CErrorSink> sink = tk::com::MakeComObject<visu_test::CErrorSink>();
  ComPtr<IConnectionPointContainer> points;
  ASSERT_EQ(visu->QueryInterface(IConnectionPointContainer::iid, points.PutVoid()), S_OK);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(points->FindConnectionPoint(DIID__ITakroVisuEvents, &point), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
  ASSERT_EQ(visu->Monitor(TqCyclic), S_OK);
  ASSERT_TRUE(Until([&] { return ActiveStep() == 1; }));
  controller.Kill();
  const LONG lost = static_cast<LONG>(tk::onl::kOnlLost);
  ASSERT_TRUE(Until([&] {
    return std::any_of(sink->fired.begin(), sink->fired.end(),
                       [&](const auto& e) { return e.first == lost; });
  }));
  LONG num = 0, data = 0;
  bool queued = false;
  while (visu->GetLastError(&num, &data) == S_OK && num != 0) queued = queued || num == lost;
  EXPECT_TRUE(queued);
  point->Unadvise(cookie);
}

}  // namespace visu_online_test
