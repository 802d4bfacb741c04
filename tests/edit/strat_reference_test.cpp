// The chain view's strategy on reference charts laid out by the chain
// layout: a rubber band over the whole view, and what may be selected
// together among the contents of a real chart.
#include <gtest/gtest.h>

#include "edit/commands/cmd_compound.h"
#include "tests/edit/cmd_struct_support.h"
#include "tests/edit/strat_support.h"

namespace strat_reference_test {

using strattest::kVkControl;

// A reference chart's document whose model makes the chart's own figures.
class CViewDoc : public cmd_struct_support::CCmdDoc {
 public:
  // The member chart serves the request, so the factory lives exactly as long as the document that
  // hands it out.
  IFigureFactory* GetFigureFactory() override { return &chart; }
  CChartFigureFactory chart;
};

// Lays a named reference chart out and puts a selection set with a CStructureStrategy on top. Open
// may be called repeatedly within one test, as it first drops the previous chart.
class StratReference : public ::testing::Test {
 protected:
  void SetUp() override {
    measure = figtest::ChartRecorder();
    // Open passes info to Build, so the recorder has to be in place before a test opens a chart.
    info.PushDC(measure.get());
  }
  void TearDown() override {
    Close();
    info.PopDC();
  }
  // The view goes before the document whose chart it shows.
  void Close() {
    // The set was built on the view and holds a raw pointer to the strategy, and the strategy was
    // built on both, so the users go before what they point to.
    set.reset();
    strategy.reset();
    view.reset();
    doc.reset();
  }
  void Open(const char* name) {
    // Without this, assigning the new document below would destroy the old one while the old view
    // still showed it.
    Close();
    doc = std::make_unique<CViewDoc>();
    cmd_struct_support::Build(name, *doc);
    auto builder = std::make_unique<CGridFactorySingleView>(doc.get(), nullptr);
    builder->SetLayoutFigures(&standIns);
    // The layout runs before the builder moves into the view, so the view finds its figures from
    // the start.
    builder->Build(0, 0, &info, FALSE);
    view = std::make_unique<strattest::CStratView>(std::move(builder));
    set = std::make_unique<CViewSelSet>(view.get());
    strategy = std::make_unique<CStructureStrategy>(set.get(), view.get());
    set->SetStrategy(strategy.get());
  }
  int Click(CLObject* object, std::set<unsigned> keys = {}) {
    view->keys = std::move(keys);
    // Control is passed twice: as a flag here and through view->keys, which answers IsKeyDown
    // while SelectObject runs.
    const int flags = kSelLButton | (view->keys.count(kVkControl) ? kSelCtrl : 0);
    const int result = set->SelectObject(view->Fig(object), flags, true, false);
    view->keys.clear();
    return result;
  }
  std::set<CLObject*> Selected() const {
    std::set<CLObject*> objects;
    for (CGrObj* figure : set->GetFigures()) objects.insert(figure->GetModelObject());
    return objects;
  }

  figtest::CTestDrawInfo info;
  std::unique_ptr<CRecordingDC> measure;
  // Declared before the view because the builder inside it keeps being used after receiving this
  // address; members are destroyed in reverse order.
  CChartLayoutFigures standIns = layrender::StandInFigures();
  std::unique_ptr<CViewDoc> doc;
  std::unique_ptr<strattest::CStratView> view;
  std::unique_ptr<CViewSelSet> set;
  std::unique_ptr<CStructureStrategy> strategy;
};

TEST_F(StratReference, ABandOverTheWholeViewSelectsEveryNodeAndNoContent) {
  for (const char* name : {"branches", "jumps", "supervision"}) {
    SCOPED_TRACE(name);
    Open(name);
    std::set<CLObject*> nodes;
    for (CGrObj* figure : view->Builder().GetFigures().List()) {
      CLObject* object = figure->GetModelObject();
      // The range test relies on the node types lying together between kTypeStep and
      // kTypeChainEnd; figures without a model object are left out.
      if (object != nullptr && object->GetType() >= kTypeStep && object->GetType() <= kTypeChainEnd)
        nodes.insert(object);
    }
    // Guards against a chart that laid out almost nothing, where comparing two tiny sets would
    // prove little.
    ASSERT_GT(nodes.size(), 4u);
    // With the band starting at (-10, -10), this corner leaves a margin of 10 on each side. The
    // new view is not scrolled, so device and logical units agree.
    const CPoint far(view->Builder().GetTotalWidth() + 10, view->Builder().GetTotalHeight() + 10);
    // The messages are queued first because StartTracking runs its loop to the end before it
    // returns.
    view->Move(far);
    view->LeftUp(far);
    EXPECT_EQ(set->StartTracking(view.get(), -10, -10), 1);
    EXPECT_EQ(Selected(), nodes);
    EXPECT_TRUE(strategy->CanDelete());
    EXPECT_NE(dynamic_cast<CCmdMakroDeleteStructure*>(strategy->CreateDeleteCommand(doc.get()).get()), nullptr);
    EXPECT_TRUE(strategy->CanCopy());
  }
}

TEST_F(StratReference, ContentsJoinOnlyContentsOfTheSameNode) {
  Open("actions");
  // The first step with two action lines and two transitions with conditions.
  CActItem* lines[2] = {nullptr, nullptr};
  std::vector<CLObject*> conditions;
  for (CNode* node : cmd_struct_support::Nodes(*doc->GetBlock())) {
    if (node->GetType() == kTypeStep && lines[0] == nullptr) {
      CActList* list = static_cast<CStep*>(node)->GetActList();
      if (list->GetCount() >= 2 && view->Fig(list->GetItem(0)) != nullptr) {
        lines[0] = list->GetItem(0);
        lines[1] = list->GetItem(1);
      }
    }
    if (node->GetType() == kTypeTransition && view->Fig(static_cast<CTransition*>(node)->GetCondition()) != nullptr)
      conditions.push_back(static_cast<CTransition*>(node)->GetCondition());
  }
  ASSERT_NE(lines[0], nullptr);
  ASSERT_GE(conditions.size(), 2u);
  Click(lines[0]);
  EXPECT_EQ(Click(lines[1], {kVkControl}), 1);
  EXPECT_EQ(Selected(), (std::set<CLObject*>{lines[0], lines[1]}));
  EXPECT_EQ(Click(conditions[0], {kVkControl}), 0);
  Click(conditions[0]);
  EXPECT_EQ(Click(conditions[1], {kVkControl}), 0);
  // One beep for each refused Control click: a condition added to action lines, then a condition
  // added to another node's condition.
  EXPECT_EQ(view->beeps, 2);
  EXPECT_EQ(Selected(), (std::set<CLObject*>{conditions[0]}));
}

}  // namespace strat_reference_test
