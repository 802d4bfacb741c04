// A view that lays out condition figures, as the chart views will: each
// relayout makes new figures, which take their controls from the view's
// cache; the controls are drawn in the view's paint and get its messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/figures/gr_condition.h"
#include "platform/ui/window_image.h"
#include "tests/graphics/fig_support.h"
#include "tests/model/fixture.h"
#include "tests/views_hosting/hosting_support.h"

namespace condition_view_test {

using condition_control_double::CConditionControlDouble;
using condition_control_double::DoubleOf;
using condition_control_double::LiveCount;

// Lays the shown conditions out one below the other as condition figures.
class FigureView : public hosting_support::CConditionView {
 public:
  void RecalcLayout() override {
    ++layouts;
    if (keepFigures) return;  // as a view whose open edit cannot end
    figures.clear();
    int y = 20;
    for (CKop* kop : kops) {
      figures.push_back(std::make_unique<CGrCondition>(kop, 20, y, &info, this, this));
      y = figures.back()->GetBottom() + 30;
    }
  }
  bool LayoutBuiltAnew() const override { return !keepFigures; }
  bool keepFigures = false;
  void OnDraw(CDC* dc) override {
    CGrPushDC pushed(info, dc);
    for (auto& figure : figures) figure->Draw(dc, &info, nullptr);
  }
  void OnDestroy() override {
    figures.clear();
    CConditionView::OnDestroy();
  }
  std::vector<CKop*> kops;
  std::vector<std::unique_ptr<CGrCondition>> figures;
  figtest::CTestDrawInfo info;
};

class ConditionView : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(serve.Serving());
    SetActiveModelDoc(&doc);
    CStep* step = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
    doc.GetBlock()->AddChain(step);
    CNode* node = step;
    for (int i = 0; i < 3; ++i) {
      transitions[i] = static_cast<CTransition*>(node->AppendSuccessor());
      transitions[i]->SetNumber(i + 1, FALSE);
      node = i < 2 ? transitions[i]->AppendSuccessor() : nullptr;
    }
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 420, 380), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    ASSERT_TRUE(view.SetScrollSizes(MM_TEXT, CSize(420, 1000), CSize(300, 300), CSize(10, 10)));
    livesBefore = LiveCount();
    for (CTransition* t : transitions) view.kops.push_back(t->GetCondition());
    view.OnInitialUpdate();
    Pump();
  }
  void TearDown() override {
    if (!IsSkipped()) view.DestroyWindow();
    SetActiveModelDoc(nullptr);
    WithFrame::TearDown();
  }
  CConditionControlDouble* ControlOf(int i) {
    return DoubleOf(view.GetControlCache().Find(transitions[i]->GetCondition()->GetTqCondition()));
  }

  condition_control_double::CServeConditionControl serve;
  CTestDoc doc;
  CTransition* transitions[3] = {};
  FigureView view;
  int livesBefore = 0;
};

TEST_F(ConditionView, ThreeConditionsKeepTheirControlsAcrossRelayoutsAndDroppingOneDestroysExactlyItsControl) {
  ASSERT_EQ(view.figures.size(), 3u);
  EXPECT_EQ(LiveCount(), livesBefore + 3);
  CConditionControlDouble* before[3];
  for (int i = 0; i < 3; ++i) {
    before[i] = ControlOf(i);
    ASSERT_NE(before[i], nullptr);
    EXPECT_EQ(before[i]->EventSinks(), 1) << i;
  }
  // Relayouts make new figures; the controls stay, each with the new figure listening.
  for (int pass = 0; pass < 2; ++pass) {
    view.OnUpdate(nullptr, 0, nullptr);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(ControlOf(i), before[i]) << i;
      EXPECT_EQ(before[i]->EventSinks(), 1) << i;
    }
  }
  EXPECT_EQ(LiveCount(), livesBefore + 3);

  // A layout that keeps its figures keeps their controls too, also those a
  // new layout would no longer show.
  view.keepFigures = true;
  view.kops.erase(view.kops.begin() + 1);
  view.OnUpdate(nullptr, 0, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ControlOf(i), before[i]) << i;
  EXPECT_EQ(LiveCount(), livesBefore + 3);
  view.keepFigures = false;

  // The middle condition is no longer shown.
  view.OnUpdate(nullptr, 0, nullptr);
  EXPECT_EQ(ControlOf(1), nullptr);
  EXPECT_EQ(ControlOf(0), before[0]);
  EXPECT_EQ(ControlOf(2), before[2]);
  EXPECT_EQ(LiveCount(), livesBefore + 2);
  // The last figure moved up into the gap, its control with it (the site
  // spans the figure, frame included).
  const CGrCondition& moved = *view.figures[1];
  const CRect expected(moved.GetLeft(), moved.GetTop(), moved.GetRight(), moved.GetBottom());
  EXPECT_EQ(view.GetControlCache().Find(transitions[2]->GetCondition()->GetTqCondition())->GetControlSite()->GetRect(),
            expected);
}

TEST_F(ConditionView, ThePaintDrawsTheControlsInsideTheirFiguresAndTheViewsClicksReachThem) {
  for (int i = 0; i < 3; ++i) ControlOf(i)->draws.clear();
  view.Invalidate(FALSE);
  view.UpdateWindow();
  // The paint arrives when the display server has exposed the window.
  tk::ui::testing::PumpUntil([&] {
    for (int i = 0; i < 3; ++i)
      if (ControlOf(i)->draws.empty()) return false;
    return true;
  });
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    CConditionControlDouble* control = ControlOf(i);
    ASSERT_FALSE(control->draws.empty());
    CRect inner;
    view.figures[static_cast<size_t>(i)]->ProvidePosition(&inner);
    EXPECT_EQ(control->draws.back(), inner);
  }
  const std::string dir = TK_ARTIFACTS_DIR;
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(SaveWindowImage(&view, dir + "/condition_view.png"));

  // A click inside the second figure's control reaches that control only.
  for (int i = 0; i < 3; ++i) ControlOf(i)->messages.clear();
  CRect inner;
  view.figures[1]->ProvidePosition(&inner);
  const LPARAM at = MAKELPARAM(inner.left + 20, inner.top + 20);
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  view.SendMessage(WM_LBUTTONUP, 0, at);
  EXPECT_EQ(ControlOf(1)->messages, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_TRUE(ControlOf(0)->messages.empty());
  EXPECT_TRUE(ControlOf(2)->messages.empty());
}

}  // namespace condition_view_test
