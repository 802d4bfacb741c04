// How a frame places its main pane: a splitter made as an MDI child's main
// pane beside a docked bar takes what the bar leaves once the frame lays
// itself out.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/bars.h"
#include "platform/ui/document.h"
#include "platform/ui/frame.h"
#include "platform/ui/splitter.h"
#include "platform/ui/view.h"
#include "tests/ui/gui_test.h"

namespace frame_layout_test {

using tk::ui::testing::PumpUntil;

class PlainView : public CView {
 public:
  void OnDraw(CDC*) override {}
};
const CRuntimeClass* const kPlainView = tk::ui::RegisterViewClass<PlainView>("CFrameLayoutPlainView");

// Counts the paints of all its views.
class CountedView : public CView {
 public:
  static int& Paints() {
    static int paints = 0;
    return paints;
  }
  void OnDraw(CDC*) override { ++Paints(); }
};
const CRuntimeClass* const kCountedView = tk::ui::RegisterViewClass<CountedView>("CFrameLayoutCountedView");

class BlockFrame : public CMDIChildWnd {
 public:
  CControlBar bar;
  CSplitterWnd split;
};

// Splits the frame's main pane into two views of `viewClass` side by side
// (the first 200 pixels wide) and lays the frame out.
void SplitIntoTwoViews(BlockFrame& child, CDocument& doc, const CRuntimeClass* viewClass = kPlainView) {
  ASSERT_TRUE(child.split.CreateStatic(&child, 1, 2));
  CCreateContext ctx;
  ctx.m_pCurrentDoc = &doc;
  ASSERT_TRUE(child.split.CreateView(0, 0, viewClass, CSize(200, 0), &ctx));
  ASSERT_TRUE(child.split.CreateView(0, 1, viewClass, CSize(), &ctx));
  child.RecalcLayout();
  Pump();
}

TEST(FrameLayout, SplitterMainPaneBesideADockedBar) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  CDocument doc;  // outlives the views
  CMDIFrameWnd main;
  ASSERT_TRUE(main.Create("main", CRect(0, 0, 800, 600)));
  main.ShowWindow(SW_SHOW);
  BlockFrame child;
  ASSERT_TRUE(child.Create("block", &main));
  ASSERT_TRUE(child.bar.Create(&child, "overview", 0xE810, CSize(150, 100)));
  child.DockControlBar(&child.bar, AFX_IDW_DOCKBAR_LEFT);
  ASSERT_NO_FATAL_FAILURE(SplitIntoTwoViews(child, doc));

  CRect frameRect, splitRect, barRect;
  child.GetWindowRect(&frameRect);
  child.split.GetWindowRect(&splitRect);
  child.bar.GetWindowRect(&barRect);
  // The splitter fills what the bar leaves: right of it, as high as the frame.
  EXPECT_GT(splitRect.Width(), 400);
  EXPECT_GT(splitRect.Height(), 400);
  EXPECT_GE(splitRect.left, barRect.right);
  EXPECT_LE(splitRect.right, frameRect.right);
  EXPECT_LT(frameRect.right - splitRect.right, 10);
  // Its panes follow: the first keeps its width, the second takes the rest.
  CRect first, second;
  child.split.GetPane(0, 0)->GetWindowRect(&first);
  child.split.GetPane(0, 1)->GetWindowRect(&second);
  EXPECT_EQ(first.Width(), 200);
  EXPECT_EQ(second.Width(), splitRect.Width() - 200 - CSplitterWnd::kBarSize);

  // A frame without bars gives its main pane the whole client area.
  BlockFrame plain;
  ASSERT_TRUE(plain.Create("plain", &main));
  ASSERT_TRUE(plain.split.CreateStatic(&plain, 1, 1));
  CCreateContext ctx;
  ctx.m_pCurrentDoc = &doc;
  ASSERT_TRUE(plain.split.CreateView(0, 0, kPlainView, CSize(), &ctx));
  plain.RecalcLayout();
  Pump();
  CRect client, pane;
  plain.GetClientRect(&client);
  plain.split.GetClientRect(&pane);
  EXPECT_EQ(pane.Size(), client.Size());
  main.DestroyWindow();
}

// The tabs of the main frame and the splitter lie under every view. A
// view that repaints (a scroll) lets neither draw again; what they show
// stays, and the tabs still draw when their own part is damaged.
TEST(FrameLayout, TabsAndSplitterUnderARepaintedViewDrawNothingAndShowTheSame) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  CDocument doc;  // outlives the views
  CMDIFrameWnd main;
  ASSERT_TRUE(main.Create("main", CRect(0, 0, 800, 600)));
  main.EnableDocking();
  main.ShowWindow(SW_SHOW);
  BlockFrame child;
  ASSERT_TRUE(child.Create("block", &main));
  int& paints = CountedView::Paints();
  paints = 0;
  ASSERT_NO_FATAL_FAILURE(SplitIntoTwoViews(child, doc, kCountedView));
  ASSERT_TRUE(PumpUntil([&] { return paints >= 2; })) << "the views were never drawn";
  const tk::ui::testing::Image shown = tk::ui::testing::WindowPixels(main);
  ASSERT_FALSE(shown.pixels.empty());

  CWnd* view = child.split.GetPane(0, 1);
  const int underView = tk::ui::testing::TabsDrawings(main, [&] {
    const int before = paints;
    view->Invalidate();
    EXPECT_TRUE(PumpUntil([&] { return paints > before; }));
  });
  EXPECT_EQ(underView, 0);
  const int whole = tk::ui::testing::TabsDrawings(main, [&] {
    const int before = paints;
    main.Invalidate();
    EXPECT_TRUE(PumpUntil([&] { return paints >= before + 2; }));
  });
  EXPECT_GT(whole, 0);
  const tk::ui::testing::Image after = tk::ui::testing::WindowPixels(main);
  EXPECT_TRUE(after.pixels == shown.pixels) << "the frame shows something else after the repaints";
  main.DestroyWindow();
}

}  // namespace frame_layout_test

namespace frame_layout_test {

// Records the activation notices it gets, as "frame+" / "frame-" and
// "view+" / "view-".
std::vector<std::string>& Notices() {
  static std::vector<std::string> notices;
  return notices;
}

class NamedView : public CView {
 public:
  explicit NamedView(std::string n) : name(std::move(n)) {}
  void OnDraw(CDC*) override {}
  void OnActivateView(BOOL activate, CView* activated, CView*) override {
    Notices().push_back(name + (activate ? "+" : "-"));
    if (activate) {
      EXPECT_EQ(activated, this);
    }
  }
  std::string name;
};

class NamedChild : public CMDIChildWnd {
 public:
  explicit NamedChild(std::string n) : name(std::move(n)), view("view " + name) {}
  void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) override {
    Notices().push_back(name + (activate ? "+" : "-"));
    last = {activated, deactivated};
    CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
  }
  std::string name;
  NamedView view;
  std::pair<CWnd*, CWnd*> last{};
};

TEST(FrameLayout, ActivationMovesBetweenTwoChildFrames) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  Notices().clear();
  CMDIFrameWnd main;
  ASSERT_TRUE(main.Create("main", CRect(0, 0, 700, 500)));
  main.ShowWindow(SW_SHOW);
  NamedChild a("A"), b("B");
  ASSERT_TRUE(a.Create("A", &main));
  ASSERT_TRUE(a.view.Create(&a, CRect(0, 0, 100, 100), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
  a.SetActiveView(&a.view, FALSE);
  EXPECT_EQ(Notices(), (std::vector<std::string>{"A+"}));  // a new child is active at once
  ASSERT_TRUE(b.Create("B", &main));
  ASSERT_TRUE(b.view.Create(&b, CRect(0, 0, 100, 100), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
  b.SetActiveView(&b.view, FALSE);
  Pump();
  EXPECT_EQ(main.MDIGetActive(), &b);
  EXPECT_EQ(b.last, (std::pair<CWnd*, CWnd*>{&b, &a}));

  Notices().clear();
  a.MDIActivate();
  Pump();
  // The frame losing the activation hears first, each frame tells its view.
  EXPECT_EQ(Notices(), (std::vector<std::string>{"B-", "view B-", "A+", "view A+"}));
  EXPECT_EQ(a.last, (std::pair<CWnd*, CWnd*>{&a, &b}));
  EXPECT_EQ(b.last, (std::pair<CWnd*, CWnd*>{&a, &b}));
  EXPECT_EQ(main.MDIGetActive(), &a);
  Notices().clear();
  a.MDIActivate();  // already active: nothing moves
  main.MDINext();
  Pump();
  EXPECT_EQ(Notices(), (std::vector<std::string>{"A-", "view A-", "B+", "view B+"}));

  // Views of one frame: the active view changes with notices.
  NamedView second("second");
  ASSERT_TRUE(second.Create(&b, CRect(0, 0, 50, 50), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST + 1));
  Notices().clear();
  b.SetActiveView(&second);
  EXPECT_EQ(Notices(), (std::vector<std::string>{"view B-", "second+"}));
  main.DestroyWindow();
}

}  // namespace frame_layout_test
