// Bringing a jump target into view: the block window that shows its
// objects first (when asked), then the active chain view; and the
// document's block window as a view in it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/doc/doc_view.h"
#include "app/doc/tq_doc.h"
#include "edit/commands/tq_command.h"
#include "edit/selection/selection_state.h"
#include "model/block.h"
#include "model/net_iterator.h"
#include "model/takro_net.h"
#include "tests/app_doc/doc_open_fixture.h"

namespace show_model_object_test {

// A chain view that is or is not in the active block window.
class CChainView : public ITqDocView {
 public:
  explicit CChainView(bool active) : active(active) {}
  bool IsChainView() override { return true; }
  bool IsMessageView() override { return false; }
  void OnUpdate(ITqDocView*, LPARAM, void*) override {}
  bool EndTextEdit(bool, int) override { return true; }
  bool HasFocus() override { return false; }
  void SetFocus() override {}
  void KillTimer(UINT) override {}
  void SetTimer(UINT, UINT) override {}
  bool IsActiveView() override { return active; }
  bool ShowObjects(const CSelectionState& state) override {
    shown.push_back(state.GetFocusObject());
    return true;
  }
  IViewSelSet* GetSelSet() override { return &selection; }

  // The view's selection as the commands take and set it.
  struct CSelection : IViewSelSet {
    void GetSelectionState(CSelectionState& state) override {
      ++taken;
      state = CSelectionState(current, 0);
    }
    void SetSelectionState(const CSelectionState& state) override { current = state.GetFocusObject(); }
    CLObject* current = nullptr;
    int taken = 0;
  };

  bool active;
  std::vector<CLObject*> shown;
  CSelection selection;
};

class ShowModelObjectTest : public doc_open_fixture::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    doc = NewChart(FB(1));
  }
  void TearDown() override {
    for (CChainView* view : {&first, &second}) doc->RemoveView(view);
    doc.reset();
    DocumentTest::TearDown();
  }
  std::unique_ptr<CTqDocV3> doc;
  CChainView first{false};
  CChainView second{true};
};

TEST_F(ShowModelObjectTest, TheTargetGoesToTheActiveChainViewAfterItsBlockWindow) {
  EXPECT_EQ(nullptr, doc->FindChildFrame()) << "no chain view, no block window";
  doc->AddView(&first);
  EXPECT_EQ(&first, doc->FindChildFrame()) << "the first chain view when none is in the active window";
  doc->AddView(&second);
  EXPECT_EQ(&second, doc->FindChildFrame());

  CLObject* step = doc->GetBlock()->GetChain(0)->GetHead();
  const CSelectionState target(step, 0);
  doc->ShowModelObject(target, false);
  EXPECT_TRUE(first.shown.empty());
  ASSERT_EQ(1u, second.shown.size());
  EXPECT_EQ(step, second.shown[0]);

  // Prepared: the block window showing the objects first (the first chain
  // view, none having the focus), then the active view.
  doc->ShowModelObject(target, true);
  EXPECT_EQ(1u, first.shown.size());
  EXPECT_EQ(2u, second.shown.size());
}

// A command whose selection afterwards is one object.
class CLeavesObject : public CTqCommand {
 public:
  explicit CLeavesObject(CLObject* object, CModelDoc* doc = nullptr) : CTqCommand(doc), object(object) {}
  CSelectionState& GetSelectionAfter(CSelectionState& state) override {
    state = CSelectionState(object, 0);
    return state;
  }
  CLObject* object;
};

TEST_F(ShowModelObjectTest, AnUndoneCommandShowsWhatItLeftInTheActiveChainView) {
  doc->AddView(&first);
  doc->AddView(&second);
  CLObject* step = doc->GetBlock()->GetChain(0)->GetHead();
  CLeavesObject command(step);
  doc->ShowUndoneObject(&command);
  ASSERT_FALSE(second.shown.empty());
  EXPECT_EQ(step, second.shown.back());
  // Not a command of the editing layer: nothing to show.
  const size_t before = second.shown.size();
  struct CBare : ITqCommand {
    BOOL SetTargetModel(CLObject*) override { return TRUE; }
    CLObject* GetTargetModel() const override { return nullptr; }
    void Do() override {}
  } bare;
  doc->ShowUndoneObject(&bare);
  EXPECT_EQ(before, second.shown.size());
}

// A command run without a selection set of its own (the find dialog's
// replacement) takes the selection before from the active chain view and
// leaves its selection there.
TEST_F(ShowModelObjectTest, ACommandWithoutASelectionSetUsesTheActiveChainViews) {
  CNetIterator steps(doc->GetBlock(), kFilterSteps, kModeColumnFirst, nullptr);
  CNetIterator transitions(doc->GetBlock(), kFilterTransitions, kModeColumnFirst, nullptr);
  CLObject* head = steps.First();
  CLObject* next = transitions.First();
  ASSERT_NE(nullptr, next);
  EXPECT_EQ(nullptr, doc->GetActiveSelSet()) << "no chain view";
  doc->AddView(&first);
  doc->AddView(&second);
  second.selection.current = head;
  CLeavesObject command(next, doc.get());
  command.DoWithSelection(nullptr, nullptr);
  EXPECT_EQ(1, second.selection.taken);
  EXPECT_EQ(next, second.selection.current);
  EXPECT_EQ(0, first.selection.taken);
  EXPECT_EQ(nullptr, first.selection.current);
}

}  // namespace show_model_object_test
