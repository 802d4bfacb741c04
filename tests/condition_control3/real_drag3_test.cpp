// A contact dragged by the display's pointer from one hosted version-3
// control onto another: the press, the moves and the release are real
// input of the display server, so the control starts the window layer's
// own drag loop through the container's drag source, and the container's
// drop routing hands the drop to the other control (picture
// real_drag_dropped.png).
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "condition/common/cmd_strategy.h"
#include "platform/ui/control_host.h"
#include "platform/ui/control_transfer_site.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/testing/ui_testing.h"
#include "platform/ui/window_image.h"
#include "tests/condition_control3/control3_test_support.h"
#include "tests/condition_control3/hosted3_support.h"
#include "tests/ui/gui_test.h"

namespace real_drag3_test {

using control3_support::ComPtr;
using namespace pelctl;

// The condition formats a chart view's sites offer their controls.
class DragView : public CScrollView {
 public:
  class Controls : public CControlContainer {
   public:
    using CControlContainer::CControlContainer;
    int drags = 0;  // drags the controls started
    HRESULT QuerySiteService(UINT, REFIID riid, void** ppv) override {
      if (riid != ::IControlDragSource::iid) return E_NOINTERFACE;
      ++drags;
      return tk::ui::MakeWindowDragSource({pel::ConditionXmlFormat(), CF_TEXT})
          .CopyTo(reinterpret_cast<::IControlDragSource**>(ppv));
    }
  };
  DragView() : controls(this) {}
  void OnDraw(CDC* dc) override { controls.DrawControls(dc); }
  Controls controls;
};

// The display server's test extension: events queued with a delay each, so
// that a whole gesture runs while this thread sits in the drag loop.
class Pointer {
 public:
  Pointer() {
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr || xtst == nullptr) return;
    using Open = void* (*)(const char*);
    display_ = reinterpret_cast<Open>(::dlsym(x11, "XOpenDisplay"))(nullptr);
    flush_ = reinterpret_cast<Flush>(::dlsym(x11, "XFlush"));
    motion_ = reinterpret_cast<Motion>(::dlsym(xtst, "XTestFakeMotionEvent"));
    button_ = reinterpret_cast<Button>(::dlsym(xtst, "XTestFakeButtonEvent"));
    close_ = reinterpret_cast<Flush>(::dlsym(x11, "XCloseDisplay"));
  }
  ~Pointer() {
    if (display_ != nullptr && close_ != nullptr) close_(display_);
  }
  Pointer(const Pointer&) = delete;
  Pointer& operator=(const Pointer&) = delete;
  bool Usable() const { return display_ != nullptr && flush_ && motion_ && button_; }
  void MoveTo(CPoint p, unsigned long delayMs) { motion_(display_, -1, p.x, p.y, delayMs); }
  void Button1(bool down, unsigned long delayMs) { button_(display_, 1, down ? 1 : 0, delayMs); }
  void Send() { flush_(display_); }

 private:
  using Flush = int (*)(void*);
  using Motion = int (*)(void*, int, int, int, unsigned long);
  using Button = int (*)(void*, unsigned, int, unsigned long);
  void* display_ = nullptr;
  Flush flush_ = nullptr;
  Flush close_ = nullptr;
  Motion motion_ = nullptr;
  Button button_ = nullptr;
};

using hosted3_support::Text;
using hosted3_support::UndoSteps;

class RealDrag3 : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 480, 360), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    Pump();
    const char* texts[2] = {"A1 := E1 AND E2", "A2 := E3 OR E4"};
    for (UINT id : {1u, 2u}) {
      ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx3, Rect(id), id), S_OK);
      controls[id - 1] = view.controls.GetControlInterface<IZemOcx3>(id);
      ASSERT_TRUE(controls[id - 1]);
      conditions[id - 1] = control3_support::LadCondition(texts[id - 1]);
      ASSERT_EQ(controls[id - 1]->putref_Condition(conditions[id - 1].Get()), S_OK);
    }
    // The window's drops take the formats known when it registers.
    pel::ConditionXmlFormat();
    ASSERT_TRUE(view.controls.RegisterControlDrops());
  }
  void TearDown() override {
    for (auto& c : controls)
      if (c) c->putref_Condition(nullptr);
    for (auto& c : controls) c.Reset();
    if (!IsSkipped()) view.controls.DestroyAllControls();
    WithFrame::TearDown();
  }
  static CRect Rect(UINT id) { return id == 1 ? CRect(10, 10, 470, 160) : CRect(10, 190, 470, 340); }
  // A point of the container where control `which` shows `element`.
  CPoint PointOf(int which, IUnknown* element) {
    return hosted3_support::PointOf(controls[which].Get(), element, Rect(static_cast<UINT>(which + 1)));
  }
  CPoint OnScreen(CPoint p) {
    view.ClientToScreen(&p);
    return p;
  }

  DragView view;
  ComPtr<IZemOcx3> controls[2];
  ComPtr<ICondition3> conditions[2];
};

// The selected contact E1 of the first control, pulled by the pointer onto
// the second control's contact E3 and released there, moves into the
// second condition as one step of its undo; that undo gives it back.
TEST_F(RealDrag3, TheDisplaysPointerDragsAContactOntoTheOtherControl) {
  Pointer pointer;
  if (!pointer.Usable()) GTEST_SKIP() << "the display server takes no input from a test";
  view.Invalidate();
  ASSERT_TRUE(tk::ui::testing::PumpUntil([&] {
    VARIANT_BOOL shown[2] = {VARIANT_FALSE, VARIANT_FALSE};
    controls[0]->get_GraphicAvailable(&shown[0]);
    controls[1]->get_GraphicAvailable(&shown[1]);
    return shown[0] == VARIANT_TRUE && shown[1] == VARIANT_TRUE;
  }));
  const ComPtr<IUnknown> contact = control3_support::FirstOfType(conditions[0].Get(), zemKOPContactElement);
  const ComPtr<IUnknown> target = control3_support::FirstOfType(conditions[1].Get(), zemKOPContactElement);
  const CPoint from = PointOf(0, contact.Get()), to = PointOf(1, target.Get());
  ASSERT_GE(from.x, 0);
  ASSERT_GE(to.x, 0);
  const CPoint a = OnScreen(from), b = OnScreen(to);
  const LONG steps = UndoSteps(conditions[1].Get());
  // Elements are dragged in multi-selection.
  ASSERT_EQ(controls[0]->put_EnableMultiselection(VARIANT_TRUE), S_OK);

  // A click selects the contact.
  pointer.MoveTo(a, 0);
  pointer.Button1(true, 100);
  pointer.Button1(false, 50);
  pointer.Send();
  ASSERT_TRUE(tk::ui::testing::PumpUntil([&] {
    VARIANT selection;
    VariantInit(&selection);
    const bool one = controls[0]->get_SelectedElements(&selection) == S_OK && selection.vt != VT_EMPTY;
    VariantClear(&selection);
    return one;
  })) << "the click selected nothing";

  // Pressed again and pulled over to the other control; the drag loop runs
  // the rest of the gesture.
  pointer.Button1(true, 800);  // not a double click
  constexpr int kSteps = 12;
  for (int i = 1; i <= kSteps; ++i)
    pointer.MoveTo(CPoint(a.x + (b.x - a.x) * i / kSteps, a.y + 4 + (b.y - a.y) * i / kSteps), 60);
  pointer.MoveTo(b, 200);
  pointer.Button1(false, 300);
  pointer.Send();
  const bool dropped = tk::ui::testing::PumpUntil(
      [&] { return Text(conditions[1].Get()).find("E1") != std::string::npos; }, 15000);
  Pump();
  view.Invalidate();
  Pump();
  const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control3";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(SaveWindowImage(&frame, folder + "/real_drag_dropped.png"));
  ASSERT_TRUE(dropped) << Text(conditions[1].Get()) << " / " << Text(conditions[0].Get()) << " drags "
                       << view.controls.drags;

  // A move: the first condition gave the contact away, the second took it
  // as one undo step.
  EXPECT_EQ(Text(conditions[0].Get()).find("E1"), std::string::npos) << Text(conditions[0].Get());
  EXPECT_NE(Text(conditions[0].Get()).find("E2"), std::string::npos) << Text(conditions[0].Get());
  EXPECT_NE(Text(conditions[1].Get()).find("E3"), std::string::npos) << Text(conditions[1].Get());
  EXPECT_EQ(UndoSteps(conditions[1].Get()), steps + 1);
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(conditions[1]->get_UndoManager(&undo), S_OK);
  ASSERT_EQ(undo->Undo(steps), S_OK);
  EXPECT_EQ(Text(conditions[1].Get()).find("E1"), std::string::npos) << Text(conditions[1].Get());
}

}  // namespace real_drag3_test
