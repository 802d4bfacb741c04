// What the hosting tests share: the stand-in condition control served under
// the control's class id, and a frame with a condition-hosting view that
// shows a list of conditions. The condition objects come from the
// condition server's library (CConditionClassesEnvironment).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/tq_condition.h"
#include "tests/model/kop_support.h"
#include "tests/ui/gui_test.h"
#include "tests/views_hosting/condition_control_double.h"
#include "views/hosting/zem_view.h"

namespace hosting_support {

// A command that says what it is and what it is aimed at.
class CNamedCommand : public ITqCommand {
 public:
  explicit CNamedCommand(std::string n) : name(std::move(n)) {}
  BOOL SetTargetModel(CLObject* t) override {
    target = t;
    return TRUE;
  }
  CLObject* GetTargetModel() const override { return target; }
  void Do() override {}
  std::string name;
  CLObject* target = nullptr;
};

// A condition-hosting view that lays out one control per shown condition,
// one below the other, 200 pixels apart, and draws them.
class CConditionView : public CZemView {
 public:
  std::vector<CTqCondition*> shown;
  BOOL relayout = TRUE;
  int layouts = 0;
  std::vector<CZemOcxEx*> configured;    // drawing settings applied
  std::vector<CZemOcxEx*> preReleased;   // before their release
  std::vector<UINT> ownButtonUps;        // WM_LBUTTONUP that reached the view itself

  static CRect SlotOf(int index) { return CRect(10, 10 + 200 * index, 330, 180 + 200 * index); }
  void RecalcLayout() override {
    ++layouts;
    for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
      const CRect slot = SlotOf(i);
      if (IConditionControl* control = GetOrCreateControl(shown[i], slot.left, slot.top); control != nullptr)
        control->SetWindowPos(slot);
    }
  }
  BOOL UpdateNeedsLayout(LPARAM, CObject*) override { return relayout; }
  // As a chart view draws: its figures with their controls.
  void OnDraw(CDC* dc) override {
    DrawFigures([&] { DrawControls(dc); });
  }
  void OnLButtonUp(UINT flags, CPoint point) override {
    ownButtonUps.push_back(static_cast<UINT>(point.x));
    CZemView::OnLButtonUp(flags, point);
  }
  void ApplyDrawSettingsToControl(CZemOcxEx& control) override {
    configured.push_back(&control);
    CZemOcxDispatch(control).SetBackColor(RGB(250, 250, 240));
  }
  void PreReleaseControl(CZemOcxEx& control) override { preReleased.push_back(&control); }
  void TrackRubberBand(CPoint point) override {
    rubberBands.push_back(point);
    containerActiveWhileTracking = GetControlContainer()->IsActive();
  }
  std::unique_ptr<ITqCommand> CreateDeletePermanent(CModelDoc*, CLObject* condition) override {
    auto command = std::make_unique<CNamedCommand>("delete permanent");
    command->SetTargetModel(condition);
    return command;
  }
  std::unique_ptr<ITqCommand> CreatePlaceholderDelete(CLObject* condition) override {
    auto command = std::make_unique<CNamedCommand>("placeholder delete");
    command->SetTargetModel(condition);
    return command;
  }
  std::vector<CPoint> rubberBands;
  BOOL containerActiveWhileTracking = TRUE;
};

// Conditions with their condition objects, a frame and a view in it.
class WithConditionView : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(serve.Serving());
    for (auto& c : conditions) {
      c = std::make_unique<CTqCondition>(nullptr);
      ASSERT_TRUE(c->CreateConditionObject());
    }
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 400, 380), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    ASSERT_TRUE(view.SetScrollSizes(MM_TEXT, CSize(400, 1000), CSize(300, 300), CSize(10, 10)));
    Pump();
  }
  void TearDown() override {
    if (!IsSkipped()) view.DestroyWindow();
    WithFrame::TearDown();
  }
  void Show(std::initializer_list<int> which) {
    view.shown.clear();
    for (int i : which) view.shown.push_back(conditions[i].get());
  }
  // The stand-in behind the view's control of condition `i` (null: none).
  condition_control_double::CConditionControlDouble* DoubleFor(int i) {
    return condition_control_double::DoubleOf(view.GetControlCache().Find(conditions[i].get()));
  }

  condition_control_double::CServeConditionControl serve;
  std::unique_ptr<CTqCondition> conditions[3];
  CConditionView view;
};

}  // namespace hosting_support
