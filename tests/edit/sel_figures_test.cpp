// Selection sets over the chart's own figures: two panes of one block show
// the step and transition figures of a chain; a selection made in one pane
// reaches the other, and both keep it when their figures are rebuilt.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "edit/selection/view_sel_set.h"
#include "graphics/figures/gr_list.h"
#include "graphics/figures/gr_step.h"
#include "graphics/figures/gr_transition.h"
#include "model/node.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"
#include "tests/graphics/fig_support.h"
#include "tests/model/fixture.h"

namespace sel_figures_test {

// A pane that lays a chain out as a column of step and transition figures
// and finds them through its figure list, as the chart views do.
class CChainPane : public ISelView {
 public:
  CChainPane(CTakroNet* chain, CGrDrawInfo* info) : m_chain(chain), m_info(info) {}

  void Relayout(int x) {
    m_list.RemoveAll();
    m_figures.clear();
    int y = 100;
    m_chain->WalkBegin(m_chain->GetHead());
    for (CNode* node = m_chain->WalkNext(); node != nullptr; node = m_chain->WalkNext()) {
      if (node->GetType() == kTypeStep)
        m_figures.push_back(std::make_unique<CGrStep>(static_cast<CStep*>(node), x, y, FALSE, m_info));
      else if (node->GetType() == kTypeTransition)
        m_figures.push_back(std::make_unique<CGrTransition>(static_cast<CTransition*>(node), x, y, m_info));
      else
        continue;
      m_list.AddTail(m_figures.back().get());
      y = m_figures.back()->GetBottom() + 50;
    }
  }
  CGrObj* Fig(const CLObject* object) { return m_list.Lookup(object); }

  int GetViewKind() const override { return 2; }
  CLObject* MapToShownObject(CLObject* object) override { return object; }
  bool HasLayout() const override { return true; }
  CGrObj* FindGrObj(const CLObject* object) override { return m_list.Lookup(object); }
  void ShowOrSwitch(CLObject*) override {}
  void ShowModelObject(CLObject*, int) override {}
  bool HasTextEdit() const override { return false; }
  bool EndTextEdit(bool, int) override { return true; }
  bool IsActiveControl(const CGrObj*) const override { return false; }
  void DropActiveControl() override {}
  void ActivateControl(CGrObj*) override {}
  bool IsMarkedWhole(const CGrObj*) const override { return false; }
  void MarkWhole(CGrObj*, bool) override {}
  void RedrawFigures(const std::vector<CGrObj*>& figures, bool) override {
    for (CGrObj* figure : figures) {
      CRect rect;
      figure->GetBoundingRect(rect);
      redrawn.push_back(rect);
    }
  }

  std::vector<CRect> redrawn;

 private:
  CTakroNet* m_chain;
  CGrDrawInfo* m_info;
  CGrListEx m_list;
  std::vector<std::unique_ptr<CGrObj>> m_figures;
};

class SelFigures : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    dc = figtest::ChartRecorder();
    info.PushDC(dc.get());
    CStep* first = nullptr;
    chain = NewChain(&first, 1);
    t1 = AddTrans(first, 1);
    s2 = AddStep(t1, 2);
    t2 = AddTrans(s2, 2);
    s1 = first;
    chainPane = std::make_unique<CChainPane>(chain, &info);
    overPane = std::make_unique<CChainPane>(chain, &info);
    chainPane->Relayout(0);
    overPane->Relayout(2000);
    chainSet = std::make_unique<CViewSelSet>(chainPane.get());
    overSet = std::make_unique<CViewSelSet>(overPane.get());
    chainSet->SetManager(&manager);
    overSet->SetManager(&manager);
  }
  void TearDown() override {
    info.PopDC();
    ModelTest::TearDown();
  }
  void Rebuild(CViewSelSet& set, CChainPane& pane, int x) {
    set.SaveForRebuild();
    pane.Relayout(x);
    set.Reselect();
  }

  figtest::CTestDrawInfo info;
  std::unique_ptr<CRecordingDC> dc;
  CTakroNet* chain = nullptr;
  CStep* s1 = nullptr;
  CTransition* t1 = nullptr;
  CStep* s2 = nullptr;
  CTransition* t2 = nullptr;
  CSelManager manager;
  std::unique_ptr<CChainPane> chainPane, overPane;
  std::unique_ptr<CViewSelSet> chainSet, overSet;
};

TEST_F(SelFigures, SelectionReachesTheOtherPaneAndSurvivesBothRelayouts) {
  chainSet->AddObject(s2, true, true);
  chainSet->AddObject(t1, true, true);
  chainSet->SetCurrentObject(t1, true, true, false);
  ASSERT_TRUE(overPane->Fig(s2)->IsSelected());
  ASSERT_TRUE(overPane->Fig(t1)->IsSelected());
  ASSERT_TRUE(overPane->Fig(t1)->GetFocusFlag());

  Rebuild(*chainSet, *chainPane, 100);
  Rebuild(*overSet, *overPane, 3000);

  for (CChainPane* pane : {chainPane.get(), overPane.get()}) {
    EXPECT_TRUE(pane->Fig(s2)->IsSelected());
    EXPECT_TRUE(pane->Fig(t1)->IsSelected());
    EXPECT_FALSE(pane->Fig(s1)->IsSelected());
    EXPECT_FALSE(pane->Fig(t2)->IsSelected());
    EXPECT_TRUE(pane->Fig(t1)->GetFocusFlag());
  }
  CSelectionState state;
  overSet->GetSelectionState(state);
  EXPECT_EQ(state.GetObjects().Items(), (std::vector<CLObject*>{s2, t1}));
  EXPECT_EQ(overSet->GetCurrentObject(), t1);

  // A change after the relayout reaches the new figures of the other pane.
  overSet->RemoveObject(s2, true, true);
  EXPECT_FALSE(chainPane->Fig(s2)->IsSelected());
  EXPECT_EQ(chainSet->GetCount(), 1u);
  CRect newRect;
  chainPane->Fig(s2)->GetBoundingRect(newRect);
  ASSERT_FALSE(chainPane->redrawn.empty());
  EXPECT_EQ(chainPane->redrawn.back(), newRect) << "the rebuilt figure is redrawn, not the old one";
}

TEST_F(SelFigures, AppliedStateFollowsARelayoutThatDropsAFigure) {
  CObjectSet objects;
  objects.Add(t2);
  objects.Add(s1);
  chainSet->ApplySelectionState(CSelectionState(objects, 0), true);
  EXPECT_EQ(overSet->GetCurrentObject(), t2) << "the state's first object is the focus";
  // The transition goes away from the layout of the second pane only.
  overSet->SaveForRebuild();
  overPane->Relayout(0);
  overSet->Reselect();
  EXPECT_EQ(overSet->GetCount(), 2u);
  EXPECT_TRUE(overPane->Fig(s1)->IsSelected());
}

}  // namespace sel_figures_test
