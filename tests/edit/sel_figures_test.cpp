// Selection sets over the chart's own figures: two panes of one block show
// the step and transition figures of a chain; a selection made in one pane
// reaches the other, and both keep it when their figures are rebuilt.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "edit/selection/extended_selection.h"
#include "edit/selection/view_sel_set.h"
#include "graphics/figures/gr_list.h"
#include "graphics/figures/gr_step.h"
#include "graphics/figures/gr_transition.h"
#include "model/act_list.h"
#include "model/function_call.h"
#include "model/node.h"
#include "model/op_list.h"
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
  // The pane keeps both pointers without owning them, and it has no figures until Relayout runs.
  CChainPane(CTakroNet* chain, CGrDrawInfo* info) : m_chain(chain), m_info(info) {}

  // Destroys the figures of the last layout and makes new ones, so a CGrObj pointer taken before
  // the call is dead afterwards. Fixture code wraps the call in SaveForRebuild and Reselect so
  // that the set can carry its selection over as model objects.
  void Relayout(int x) {
    // The list holds plain pointers to figures that m_figures owns, so it is emptied before
    // clearing the vector destroys them.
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
      // Nodes of other types hit the continue above, so back() is the figure just made for this
      // node.
      m_list.AddTail(m_figures.back().get());
      // A gap of 50 separates neighbours: a figure whose bottom is 180 gives the next one y = 230.
      // Skipped nodes take no room.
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
  // Records the rectangle a figure has at the time of the call, not its pointer, so the record can
  // still be read after a relayout has destroyed the figure.
  void RedrawFigures(const std::vector<CGrObj*>& figures, bool) override {
    for (CGrObj* figure : figures) {
      CRect rect;
      figure->GetBoundingRect(rect);
      redrawn.push_back(rect);
    }
  }
  // Appends to out without clearing it, in the order of the figure list.
  void CollectFigures(const CRect& rect, std::vector<CGrObj*>& out) override {
    for (CGrObj* figure : m_list.List())
      if (figure->IntersectsRect(rect)) out.push_back(figure);
  }

  std::vector<CRect> redrawn;

 private:
  CTakroNet* m_chain;
  CGrDrawInfo* m_info;
  CGrListEx m_list;
  std::vector<std::unique_ptr<CGrObj>> m_figures;
};

// Two panes over the same chain s1, t1, s2, t2, each with its own figures and its own selection
// set, joined by one manager.
class SelFigures : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    dc = figtest::ChartRecorder();
    // PushDC gets a plain pointer; dc stays the owner and lives until after TearDown has popped
    // it.
    info.PushDC(dc.get());
    CStep* first = nullptr;
    chain = NewChain(&first, 1);
    t1 = AddTrans(first, 1);
    s2 = AddStep(t1, 2);
    t2 = AddTrans(s2, 2);
    s1 = first;
    chainPane = std::make_unique<CChainPane>(chain, &info);
    overPane = std::make_unique<CChainPane>(chain, &info);
    // The panes lie at x = 0 and x = 2000 and share no figure, so a flag that shows up in both
    // must have travelled through the sets.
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
  // The order matters: SaveForRebuild runs while the old figures still exist, Relayout replaces
  // them, and Reselect then finds the new figures by their model objects.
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
  // Declared last and so destroyed first, while the panes and the manager that the sets refer to
  // still exist.
  std::unique_ptr<CViewSelSet> chainSet, overSet;
};

TEST_F(SelFigures, SelectionReachesTheOtherPaneAndSurvivesBothRelayouts) {
  // s2 goes in before t1, against their order in the chain, so the state read further down can
  // tell selection order from chain order.
  chainSet->AddObject(s2, true, true);
  chainSet->AddObject(t1, true, true);
  chainSet->SetCurrentObject(t1, true, true, false);
  // Checked before the rebuilds, so that a failure here points to the broadcast and a later one to
  // the rebuild.
  ASSERT_TRUE(overPane->Fig(s2)->IsSelected());
  ASSERT_TRUE(overPane->Fig(t1)->IsSelected());
  ASSERT_TRUE(overPane->Fig(t1)->GetFocusFlag());

  // Each pane is rebuilt by itself and at a new x, so the new rectangles differ from the old ones
  // and one rebuild must not disturb the other pane's selection.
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
  // back() on an empty vector is undefined, so the test stops here if nothing was redrawn.
  ASSERT_FALSE(chainPane->redrawn.empty());
  EXPECT_EQ(chainPane->redrawn.back(), newRect) << "the rebuilt figure is redrawn, not the old one";
}

TEST_F(SelFigures, AppliedStateFollowsARelayoutThatDropsAFigure) {
  CObjectSet objects;
  // t2 is added first although s1 comes first in the chain; the focus follows the order of adding.
  objects.Add(t2);
  objects.Add(s1);
  chainSet->ApplySelectionState(CSelectionState(objects, 0), true);
  EXPECT_EQ(overSet->GetCurrentObject(), t2) << "the state's first object is the focus";
  // The transition goes away from the layout of the second pane only.
  overSet->SaveForRebuild();
  overPane->Relayout(0);
  overSet->Reselect();
  // The new layout again has a figure for both t2 and s1, so neither leaves the selection.
  EXPECT_EQ(overSet->GetCount(), 2u);
  EXPECT_TRUE(overPane->Fig(s1)->IsSelected());
}

// What a copy takes of a selection: the implied nodes, in chain order,
// with the user's own objects marked as selected.
TEST_F(SelFigures, ExtendedSelectionOfNodesFollowsTheChain) {
  // The objects in the order they are clicked, and the list the extended selection must give.
  struct Case {
    const char* name;
    std::vector<CLObject*> selected;
    std::vector<CLObject*> list;
  };
  const std::vector<Case> cases = {
      {"clicked backwards", {s2, t1}, {t1, s2}},
      {"a node between two selected ones comes along", {t2, s1}, {s1, t1, s2, t2}},
      {"one node", {s2}, {s2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CGrObj*> figures;
    // The figures are handed over in click order, so chain order in the result has to come from
    // BuildExtendedSelection.
    for (CLObject* object : c.selected) figures.push_back(chainPane->Fig(object));
    const CExtendedSelection selection = BuildExtendedSelection(figures, chainPane.get());
    EXPECT_EQ(selection.GetObjects(), c.list);
    for (CLObject* object : c.list) {
      // Tells the user's own objects from the implied ones. With t2 and s1 selected, it is true
      // for those two and false for t1 and s2, which are in the list only because they lie between
      // them.
      const bool named = std::find(c.selected.begin(), c.selected.end(), object) != c.selected.end();
      EXPECT_EQ(selection.IsSelected(object) != FALSE, named);
      EXPECT_TRUE(selection.ContainsObject(object));
    }
  }
}

TEST_F(SelFigures, ExtendedSelectionOfOneBranchEndIsTheStepAboveIt) {
  CStep* head = nullptr;
  NewChain(&head, 10);
  CTransition* open = AddTrans(head, 10);
  CStep* right = S(open->OpenBranch());
  CStep* left = S(open->m_succ->AppendSuccessor());
  CNode* end = CloseRow({left, right}, nullptr);
  // The rest means something only if closing the row produced this type of node, so a different
  // type ends the test.
  ASSERT_EQ(end->GetType(), kTypeSimEnd);
  // The pane was laid out from the fixture's chain and has no figure for this second one, so a
  // test figure carries the end node.
  figtest::CTestFigure endFigure(5000, 5000, 10, 10);
  endFigure.model = end;
  const CExtendedSelection selection = BuildExtendedSelection({&endFigure}, chainPane.get());
  // The end node is reported as selected but is not in the list; the left step stands there in its
  // place.
  EXPECT_EQ(selection.GetObjects(), (std::vector<CLObject*>{left}));
  EXPECT_TRUE(selection.IsSelected(end));
}

TEST_F(SelFigures, ExtendedSelectionOfAChainRowTakesTheWholeChain) {
  figtest::CTestFigure row(0, 0, 100, 50);
  // The row's model object is the network, not a node. The list must hold the nodes of the chain
  // as selected, while the network itself is not.
  row.model = chain->GetNetwork();
  const CExtendedSelection selection = BuildExtendedSelection({&row}, chainPane.get());
  EXPECT_EQ(selection.GetObjects(), (std::vector<CLObject*>{s1, t1, s2, t2}));
  EXPECT_TRUE(selection.IsSelected(t2));
  EXPECT_FALSE(selection.IsSelected(chain->GetNetwork()));
}

TEST_F(SelFigures, ExtendedSelectionOfContentsIsInListOrder) {
  CActList* actions = s1->GetActList();
  std::vector<CActItem*> items;
  for (const char* operand : {"A1.0", "A1.1", "A1.2"})
    items.push_back(actions->InsertItem(std::make_unique<CActItem>(&doc, "N", operand, ""), -1));
  COpList* pre = Block()->GetPermanentList(TRUE);
  COpList* post = Block()->GetPermanentList(FALSE);
  // Keeps the plain pointer before the move, because made is null afterwards and the list owns the
  // call from then on.
  auto call = [&](COpList* list, const char* callee) {
    auto made = std::make_unique<CFunctionCall>(Block());
    made->SetTextMember(callee);
    CFunctionCall* raw = made.get();
    list->Add(std::move(made));
    return raw;
  };
  CFunctionCall* pre0 = call(pre, "FC1");
  CFunctionCall* pre1 = call(pre, "FC2");
  CFunctionCall* post0 = call(post, "FC3");

  struct Case {
    const char* name;
    std::vector<CLObject*> selected;
    std::vector<CLObject*> list;
  };
  // Both cases click against list order. In the first, items[1] lies between the two selected
  // actions and must stay out, unlike a node between two selected nodes.
  const std::vector<Case> cases = {
      {"actions by their line", {items[2], items[0]}, {items[0], items[2]}},
      {"permanent entries, the begin list first", {post0, pre1, pre0}, {pre0, pre1, post0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Owns the test figures; figures holds plain pointers to them, so this vector has to live
    // until the selection is built.
    std::vector<std::unique_ptr<figtest::CTestFigure>> owned;
    std::vector<CGrObj*> figures;
    for (CLObject* object : c.selected) {
      owned.push_back(std::make_unique<figtest::CTestFigure>(0, 0, 10, 10));
      owned.back()->model = object;
      figures.push_back(owned.back().get());
    }
    const CExtendedSelection selection = BuildExtendedSelection(figures, chainPane.get());
    EXPECT_EQ(selection.GetObjects(), c.list);
    // Nothing is implied among contents, so every listed object must count as selected.
    for (CLObject* object : c.list) EXPECT_TRUE(selection.IsSelected(object));
  }
}

}  // namespace sel_figures_test
