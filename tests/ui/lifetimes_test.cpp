// Window lifetimes: OnDestroy reaches every window once, whether its window
// is closed or the object is deleted by its owner; links between windows
// whose lifetimes are independent (active view, bars, a bar's frame, panes,
// an MDI child's frame) are looked up when used and come back empty once the
// other window has gone.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/ui/app.h"
#include "platform/ui/bars.h"
#include "platform/ui/document.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/mini_frame.h"
#include "platform/ui/splitter.h"
#include "platform/ui/view.h"
#include "tests/ui/gui_test.h"

namespace {

using tk::ui::MakeWnd;
using tk::ui::WndPtr;

// How often OnDestroy reached each window, by name.
std::map<std::string, int>& Destroyed() {
  static std::map<std::string, int>& d = *new std::map<std::string, int>;
  return d;
}

class CountedWnd : public CWnd {
 public:
  explicit CountedWnd(std::string name) : name_(std::move(name)) {}
  void OnDestroy() override { ++Destroyed()[name_]; }

 private:
  std::string name_;
};

class CountedFrame : public CFrameWnd {
 public:
  explicit CountedFrame(std::string name = "frame") : name_(std::move(name)) {}
  void OnDestroy() override {
    ++Destroyed()[name_];
    // a frame's OnDestroy still finds its views and bars
    if (GetActiveView() != nullptr) ++Destroyed()[name_ + " saw its view"];
  }

 private:
  std::string name_;
};

class CountedView : public CView {
 public:
  void OnDraw(CDC*) override {}
  void OnDestroy() override { ++Destroyed()["view"]; }
};

const CRuntimeClass* CountedViewClass() {
  static const CRuntimeClass* kind = tk::ui::RegisterViewClass<CountedView>("LifetimeCountedView");
  return kind;
}

class Lifetimes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GuiUp()) GTEST_SKIP() << "no display";
    Destroyed().clear();
  }
  // A frame with a view of the counted kind (made by the frame, owned by it)
  // and a window below the view.
  static void Populate(CFrameWnd& frame, CountedWnd& below) {
    ASSERT_TRUE(frame.Create("lifetimes", CRect(0, 0, 400, 300)));
    CCreateContext context;
    context.m_pNewViewClass = CountedViewClass();
    ASSERT_TRUE(frame.OnCreateClient(&context));
    ASSERT_NE(frame.GetActiveView(), nullptr);
    ASSERT_TRUE(below.Create(frame.GetActiveView(), CRect(0, 0, 20, 20), WS_CHILD | WS_VISIBLE, 7));
  }
  static int Count(const std::string& name) {
    auto it = Destroyed().find(name);
    return it != Destroyed().end() ? it->second : 0;
  }
};

TEST_F(Lifetimes, ClosingAWindowTellsItAndEveryWindowBelowItOnce) {
  auto frame = std::make_unique<CountedFrame>();
  CountedWnd below("below");
  Populate(*frame, below);
  const HWND view = frame->GetActiveView()->m_hWnd;

  frame->SendMessage(WM_CLOSE);  // as the user closing it: OnClose destroys the window
  // at once, before the toolkit takes the windows down
  EXPECT_EQ(Count("frame"), 1);
  EXPECT_EQ(Count("frame saw its view"), 1);
  EXPECT_EQ(Count("view"), 1);
  EXPECT_EQ(Count("below"), 1);
  EXPECT_FALSE(IsWindow(view));
  EXPECT_FALSE(IsWindow(below.m_hWnd));

  Pump();  // the toolkit destroys them now
  frame.reset();
  EXPECT_EQ(Count("frame"), 1);
  EXPECT_EQ(Count("view"), 1);
  EXPECT_EQ(Count("below"), 1);
}

TEST_F(Lifetimes, DeletingAWindowThroughItsOwnerTellsItOnce) {
  {
    // the application owns its main window
    CWinApp app("lifetimes");
    app.m_pMainWnd = std::make_unique<CountedFrame>("main");
    CountedWnd below("below");
    Populate(*app.m_pMainWnd, below);
    app.m_pMainWnd.reset();
    EXPECT_EQ(Count("main"), 1);
    EXPECT_EQ(Count("main saw its view"), 1);
    EXPECT_EQ(Count("view"), 1);  // the frame owns its views
    EXPECT_EQ(Count("below"), 1);
  }
  Destroyed().clear();
  {
    // a frame deleted while its window lives takes its views along, whole
    auto frame = std::make_unique<CFrameWnd>();
    CountedWnd below("below");
    Populate(*frame, below);
    frame.reset();
    EXPECT_EQ(Count("view"), 1);
    EXPECT_EQ(Count("below"), 1);
  }
  Destroyed().clear();
  {
    // an owner that destroys its child windows in its own destructor
    struct Owner {
      CFrameWnd frame;
      WndPtr<CountedWnd> panel;
      WndPtr<CountedFrame> tool;
    };
    auto owner = std::make_unique<Owner>();
    ASSERT_TRUE(owner->frame.Create("owner"));
    owner->panel = MakeWnd<CountedWnd>("panel");
    ASSERT_TRUE(owner->panel->Create(&owner->frame, CRect(0, 0, 50, 50), WS_CHILD | WS_VISIBLE, 1));
    owner->tool = MakeWnd<CountedFrame>("tool");
    ASSERT_TRUE(owner->tool->Create("tool"));
    owner.reset();
    EXPECT_EQ(Count("panel"), 1);
    EXPECT_EQ(Count("tool"), 1);
  }
  Pump();
  EXPECT_EQ(Count("panel"), 1);
  EXPECT_EQ(Count("tool"), 1);
}

// The file menu's exit command is offered and closes the main window as its
// close box does.
TEST_F(Lifetimes, TheExitCommandClosesTheMainWindow) {
  CWinApp app("lifetimes");
  app.m_pMainWnd = MakeWnd<CountedFrame>("main");
  ASSERT_TRUE(app.m_pMainWnd->Create("lifetimes", CRect(0, 0, 400, 300)));
  CCmdUI ui;
  ui.m_nID = ID_APP_EXIT;
  ui.DoUpdate(app.m_pMainWnd.get(), true);
  EXPECT_TRUE(ui.enabled());
  EXPECT_TRUE(app.m_pMainWnd->OnCmdMsg(ID_APP_EXIT, CCmdTarget::Query::execute, nullptr));
  EXPECT_EQ(Count("main"), 0) << "closed by a posted message, not inside the menu's handler";
  MSG m;
  while (tk::ui::ThreadQueue().Peek(m)) tk::ui::CMessageQueue::Dispatch(m);
  Pump();
  EXPECT_EQ(Count("main"), 1);
}

TEST_F(Lifetimes, TheActiveViewThatWentIsNoLongerActive) {
  struct Routed : CountedView {
    Routed() { MapCommand(900, [this] { ++commands; }); }
    int commands = 0;
  };
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create("views"));
  auto view = MakeWnd<Routed>();
  ASSERT_TRUE(view->Create(&frame, CRect(0, 0, 100, 100), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
  frame.SetActiveView(view.get());
  EXPECT_TRUE(frame.Execute(900));
  EXPECT_EQ(view->commands, 1);

  view->DestroyWindow();  // the window goes, the object stays
  EXPECT_EQ(frame.GetActiveView(), nullptr);
  EXPECT_FALSE(frame.Execute(900));
  view.reset();
  EXPECT_EQ(frame.GetActiveView(), nullptr);
  EXPECT_FALSE(frame.Execute(900));
  frame.OnUpdateCmdUI();
}

TEST_F(Lifetimes, BarsThatWentLeaveTheirFrame) {
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create("bars", CRect(0, 0, 500, 400)));
  auto docked = MakeWnd<CControlBar>();
  ASSERT_TRUE(docked->Create(&frame, "Ausgabe", 0xE810));
  frame.DockControlBar(docked.get(), AFX_IDW_DOCKBAR_BOTTOM);
  auto tools = MakeWnd<CToolBar>();
  ASSERT_TRUE(tools->Create(&frame, "Werkzeuge", AFX_IDW_TOOLBAR));
  tools->AddButton(32800, "Neu");
  tools->Realize();
  auto status = MakeWnd<CStatusBar>();
  ASSERT_TRUE(status->Create(&frame));
  const UINT panes[] = {ID_SEPARATOR};
  ASSERT_TRUE(status->SetIndicators(panes, 1));
  frame.ShowWindow(SW_SHOW);
  Pump();

  // a bar's window goes while its object stays: it leaves the docking
  docked->DestroyWindow();
  EXPECT_EQ(frame.GetControlBar(0xE810), nullptr);
  frame.RecalcLayout();
  Pump();
  CDockState state;
  frame.GetDockState(state);
  ASSERT_EQ(state.m_arrBarInfo.size(), 1u);
  EXPECT_EQ(state.m_arrBarInfo[0].m_nBarID, AFX_IDW_TOOLBAR);

  // bars deleted by their owner
  tools.reset();
  status.reset();
  EXPECT_EQ(frame.GetControlBar(AFX_IDW_TOOLBAR), nullptr);
  EXPECT_EQ(frame.GetStatusBar(), nullptr);
  frame.RecalcLayout();
  frame.OnUpdateCmdUI();
  frame.SetMessageText("bereit");
  frame.GetDockState(state);
  EXPECT_TRUE(state.m_arrBarInfo.empty());
  Pump();
}

TEST_F(Lifetimes, BarsOutliveTheirFrame) {
  auto frame = std::make_unique<CFrameWnd>();
  ASSERT_TRUE(frame->Create("gone", CRect(0, 0, 500, 400)));
  CToolBar tools;
  ASSERT_TRUE(tools.Create(frame.get(), "Werkzeuge", AFX_IDW_TOOLBAR));
  tools.AddButton(32800, "Neu");
  tools.Realize();
  CControlBar docked;
  ASSERT_TRUE(docked.Create(frame.get(), "Ausgabe", 0xE810));
  EXPECT_EQ(tools.GetDockingFrame(), frame.get());

  frame.reset();  // the bars' windows go with the frame's
  EXPECT_EQ(tools.GetDockingFrame(), nullptr);
  EXPECT_EQ(docked.GetDockingFrame(), nullptr);
  EXPECT_EQ(tools.m_hWnd, 0u);
  tools.AddButton(32801, "Offen");  // nothing to add to
  tools.Realize();
  EXPECT_EQ(tools.GetCount(), 0);
  Pump();
  // the bars are deleted after their frame (end of scope)
}

TEST_F(Lifetimes, PanesMdiChildrenAndClientWindowsFindTheirPartnerGone) {
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create("panes", CRect(0, 0, 500, 400)));
  CSplitterWnd split;
  ASSERT_TRUE(split.CreateStatic(&frame, 1, 2));
  auto pane = MakeWnd<CountedWnd>("pane");
  ASSERT_TRUE(pane->Create(&split, CRect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE, split.IdFromRowCol(0, 0)));
  ASSERT_TRUE(split.SetPane(0, 0, pane.get()));
  pane.reset();  // its owner deletes the pane
  EXPECT_EQ(Count("pane"), 1);
  EXPECT_EQ(split.GetPane(0, 0), nullptr);
  split.RecalcLayout();
  EXPECT_EQ(split.GetActivePane(), nullptr);

  auto main = std::make_unique<CMDIFrameWnd>();
  ASSERT_TRUE(main->Create("main", CRect(0, 0, 600, 400)));
  CMDIChildWnd child;
  ASSERT_TRUE(child.Create("child", main.get()));
  EXPECT_EQ(child.GetMDIFrame(), main.get());
  main.reset();
  EXPECT_EQ(child.GetMDIFrame(), nullptr);

  CMiniFrameWnd mini;
  ASSERT_TRUE(mini.CreateEx(&frame, "mini", WS_POPUP, CRect(0, 0, 100, 100)));
  auto client = MakeWnd<CWnd>();
  ASSERT_TRUE(client->Create(&mini, CRect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE, 1));
  mini.SetClientWindow(client.get());
  client.reset();
  EXPECT_EQ(mini.GetClientWindow(), nullptr);
  mini.RecalcLayout();
  frame.DestroyWindow();
  EXPECT_EQ(mini.GetOwner(), nullptr);
  Pump();
}

}  // namespace
