// Compound deletes on the reference charts: action lines, permanent
// instructions, condition contents and the contents of steps and
// transitions, each one entry of the undo history that gives back the
// block source text byte for byte, with what each selects afterwards and
// the counters it raises.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "edit/commands/cmd_compound.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/op_list.h"
#include "model/step.h"
#include "model/transition.h"
#include "tests/edit/replace_support.h"

namespace replace_compound_test {

using namespace replace_support;
using cmd_struct_support::Build;
using cmd_struct_support::Source;

class CompoundDeleteTest : public ::testing::Test {
 protected:
  void Open(const char* chart) {
    Build(chart, doc);
    before = Source(doc);
    ASSERT_FALSE(before.empty());
  }
  CStep* Step(int n) { return static_cast<CStep*>(cmd_struct_support::Step(doc, n)); }
  CTransition* Trans(int n) { return static_cast<CTransition*>(cmd_struct_support::Trans(doc, n)); }
  // Runs the command as the strategies do and checks that it is one entry
  // of the history; answers it while it is held.
  template <class T>
  T* Run(std::unique_ptr<T> cmd) {
    T* raw = cmd.get();
    EXPECT_NE(RunCommandOwned(std::move(cmd), doc.undo.GetCommandList()), nullptr);
    EXPECT_EQ(doc.undo.GetHistory().GetCount(), 1u);
    return raw;
  }
  // One undo gives back the chart; redo gives the deletion again; undo
  // once more.
  void ExpectOneUndo() {
    const std::string deleted = Source(doc);
    EXPECT_NE(deleted, before);
    ASSERT_TRUE(doc.UndoCmdStep(false));
    EXPECT_EQ(Source(doc), before);
    ASSERT_TRUE(doc.RedoCmdStep(false));
    EXPECT_EQ(Source(doc), deleted);
    ASSERT_TRUE(doc.UndoCmdStep(false));
    EXPECT_EQ(Source(doc), before);
  }

  CReplaceDoc doc;
  std::string before;
};

TEST_F(CompoundDeleteTest, ActionLinesSelectTheLineThatFollowed) {
  Open("actions");
  CActList* list = Step(1)->GetActList();
  ASSERT_GE(list->GetCount(), 5);
  CActItem* fourth = list->GetAt(3);
  const int count = list->GetCount();
  // Named in reverse order and the third twice: undo still restores the
  // list exactly.
  auto* cmd = Run(std::make_unique<CCmdMakroDeleteActitems>(
      &doc, std::vector<CLObject*>{list->GetAt(2), list->GetAt(1), list->GetAt(2)}));
  EXPECT_EQ(cmd->GetEntryCount(), 2u);
  EXPECT_EQ(list->GetCount(), count - 2);
  EXPECT_EQ(cmd->GetSelectObject(), fourth) << "the former fourth line is now the second";
  EXPECT_EQ(doc.Changes(kCmdChangeAction), 1) << "counted once for all lines";
  ExpectOneUndo();
  EXPECT_EQ(doc.Changes(kCmdChangeAction), 0);
}

TEST_F(CompoundDeleteTest, WholeActionListSelectsTheListAndFreesEachLineOnce) {
  Open("actions");
  CActList* list = Step(3)->GetActList();
  // The list and one of its lines: that line is collected once.
  auto* cmd = Run(std::make_unique<CCmdMakroDeleteActitems>(
      &doc, std::vector<CLObject*>{list->GetAt(1), list, Trans(1)}));
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(cmd->GetSelectObject(), list);
  ExpectOneUndo();
  ASSERT_TRUE(doc.RedoCmdStep(false));  // the document ends with the lines owned by the command
}

TEST_F(CompoundDeleteTest, NothingToDeleteIsNotValid) {
  Open("actions");
  CCmdMakroDeleteActitems lines(&doc, std::vector<CLObject*>{Step(1), Trans(1)});
  EXPECT_EQ(lines.IsValid(), 0);
  CCmdMakroDeletePermanent permanent(&doc, std::vector<CLObject*>{Step(1)->GetSupervision()});
  EXPECT_EQ(permanent.IsValid(), 0);
}

TEST_F(CompoundDeleteTest, PermanentInstructionsSelectTheOneInFront) {
  Open("permanent");
  CBlock* block = doc.GetBlock();
  COpList* ops = block->GetPermanentList(TRUE);
  ASSERT_GE(ops->GetCount(), 3);
  CLObject* second = ops->GetAt(1);
  {
    auto* cmd = Run(std::make_unique<CCmdMakroDeletePermanent>(&doc, std::vector<CLObject*>{ops->GetAt(2)}));
    EXPECT_EQ(cmd->GetSelectObject(), second);
    EXPECT_EQ(doc.Changes(kCmdChangePermanentList), 1);
    ExpectOneUndo();
    doc.undo.DeleteHistory();
  }
  {
    auto* cmd = Run(std::make_unique<CCmdMakroDeletePermanent>(&doc, std::vector<CLObject*>{ops->GetAt(0)}));
    EXPECT_EQ(cmd->GetSelectObject(), ops) << "the first one gone: the list itself";
    ExpectOneUndo();
    doc.undo.DeleteHistory();
  }
  {
    // The whole list with one of its instructions named again.
    Run(std::make_unique<CCmdMakroDeletePermanent>(&doc, std::vector<CLObject*>{ops->GetAt(1), ops}));
    EXPECT_EQ(ops->GetCount(), 0);
    ExpectOneUndo();
    ASSERT_TRUE(doc.RedoCmdStep(false));
  }
}

TEST_F(CompoundDeleteTest, EmptyingASupervisionCountsTheStructureOnce) {
  Open("supervision");
  CKop* supervision = Step(1)->GetSupervision();
  ASSERT_FALSE(supervision->IsEmpty());
  auto* cmd = Run(std::make_unique<CCmdMakroDeleteContentZem>(&doc, std::vector<CLObject*>{supervision}));
  EXPECT_TRUE(supervision->IsEmpty());
  EXPECT_EQ(cmd->GetEmptinessChanged(), 1);
  EXPECT_EQ(doc.Changes(kCmdChangeSupervision), 1);
  EXPECT_EQ(doc.Changes(kCmdChangeStructure), 1) << "the supervision became empty";
  EXPECT_EQ(cmd->GetSelectObject(), supervision);
  EXPECT_EQ(cmd->IsValid(), 0) << "nothing left to empty";
  ExpectOneUndo();
  EXPECT_EQ(doc.Changes(kCmdChangeSupervision), 0);
  EXPECT_EQ(doc.Changes(kCmdChangeStructure), 0);
}

TEST_F(CompoundDeleteTest, EmptyingAnEmptySupervisionCountsOnlyTheSupervision) {
  Open("actions");
  CKop* supervision = Step(1)->GetSupervision();  // step 1 of this chart has none
  ASSERT_TRUE(supervision->IsEmpty());
  CCmdMakroDeleteContentZem cmd(&doc, std::vector<CLObject*>{supervision});
  EXPECT_EQ(cmd.IsValid(), 0);
  ASSERT_TRUE(cmd.Do(nullptr));
  EXPECT_EQ(cmd.GetEmptinessChanged(), 0);
  EXPECT_EQ(doc.Changes(kCmdChangeSupervision), 1);
  EXPECT_EQ(doc.Changes(kCmdChangeStructure), 0);
  EXPECT_EQ(Source(doc), before);
}

TEST_F(CompoundDeleteTest, ActionsAndConditionsTogether) {
  Open("actions");
  CStep* events = Step(2);
  CKop* interlock = events->GetInterlock();
  CKop* condition = Trans(2)->GetCondition();
  auto* cmd = Run(std::make_unique<CCmdMakroDeleteContentLupe>(
      &doc, std::vector<CLObject*>{events->GetActList()->GetAt(0), interlock, condition}));
  EXPECT_EQ(cmd->Actions().GetEntryCount(), 1u);
  EXPECT_EQ(cmd->Conditions().GetEntryCount(), 2u);
  EXPECT_TRUE(interlock->IsEmpty());
  EXPECT_TRUE(condition->IsEmpty());
  EXPECT_EQ(cmd->GetSelectObject(), events->GetActList()->GetAt(0)) << "the actions' answer leads";
  EXPECT_EQ(doc.Changes(kCmdChangeAction), 1);
  EXPECT_EQ(doc.Changes(kCmdChangeInterlock), 1);
  EXPECT_EQ(doc.Changes(kCmdChangeTransition), 1);
  ExpectOneUndo();
}

TEST_F(CompoundDeleteTest, ContentsOfStepsAndTransitions) {
  Open("supervision");
  CStep* move = Step(2);
  CTransition* moved = Trans(2);
  Run(std::make_unique<CCmdMakroDeleteContentStructure>(&doc, std::vector<CLObject*>{move, moved}));
  EXPECT_EQ(move->GetActList()->GetCount(), 0);
  EXPECT_TRUE(move->GetSupervision()->IsEmpty());
  EXPECT_TRUE(move->GetInterlock()->IsEmpty());
  EXPECT_TRUE(moved->GetCondition()->IsEmpty());
  ExpectOneUndo();
  // Without counting, nothing is counted, not even the structure of a
  // supervision that became empty when the owner clears it.
  doc.undo.DeleteHistory();
  doc.changes.clear();
  CCmdMakroDeleteContentStructure quiet(&doc, std::vector<CLObject*>{move});
  quiet.SetCountsChangeAll(0);
  quiet.Member().Conditions().SetCountStructure(0);
  ASSERT_TRUE(quiet.Do(nullptr));
  for (const auto& [kind, n] : doc.changes) EXPECT_EQ(n, 0) << "counter " << kind;
  quiet.Undo(nullptr);
  EXPECT_EQ(Source(doc), before);
}

TEST_F(CompoundDeleteTest, SeveralNodesUnmarkedFirstFromTheBottomAndOneUndo) {
  Open("chains");
  CNode* ds0 = cmd_struct_support::Step(doc, 8);
  CNode* ds1 = cmd_struct_support::Step(doc, 9);
  CNode* dt0 = cmd_struct_support::Trans(doc, 7);
  CNode* dt1 = cmd_struct_support::Trans(doc, 8);
  ASSERT_TRUE(ds0 && ds1 && dt0 && dt1);
  // Nodes that only get their mark must be empty first: their contents go
  // with a compound content delete of their own.
  CCmdMakroDeleteContentStructure contents(&doc, std::vector<CLObject*>{ds0, ds1, dt0, dt1});
  ASSERT_TRUE(contents.Do(nullptr));
  {
    CCmdMakroDeleteStructure mark(&doc, std::vector<CLObject*>{ds1});
    ASSERT_TRUE(mark.Do(nullptr));
    ASSERT_TRUE(ds1->IsDeleted()) << "a single step only gets its mark";
  }
  before = Source(doc);
  doc.changes.clear();
  auto cmd = std::make_unique<CCmdMakroDeleteStructure>(
      &doc, std::vector<CLObject*>{ds1, ds0, static_cast<CStep*>(ds0)->GetActList(), dt1});
  // Unmarked nodes from the bottom up, then the marked one.
  EXPECT_EQ(cmd->GetEntryNodes(), (std::vector<CNode*>{dt1, ds0, ds1}));
  CCmdMakroDeleteStructure* held = Run(std::move(cmd));
  // T8 goes with the marked S9 below it as a pair, so S9 gets no command
  // of its own; S8, between T7 and T9, only gets its mark.
  EXPECT_EQ(held->GetDeletedCount(), 2u);
  EXPECT_EQ(doc.Changes(kCmdChangeStructure), 1) << "counted once for all nodes";
  EXPECT_NE(cmd_struct_support::Shape(*doc.GetBlock()).find("/ S7 T7 S8* T9 S10 T10 E"), std::string::npos)
      << cmd_struct_support::Shape(*doc.GetBlock());
  ExpectOneUndo();
}

// What a rubber band catches: a run of nodes in walk order (from the top,
// where the jump target above the first step goes with the step; in the
// middle; at the bottom, with the jump) or every third node; ending at a
// step or at a transition. One undo gives back the chart byte for byte,
// redo the deletion, and undo again the chart.
TEST(CompoundStructureBandTest, EverySelectionIsUndoneByteForByte) {
  struct Case {
    const char* chart;
    int first;  // negative: counted from the end
    int count;  // 0: to the end
    int step = 1;
  } cases[] = {
      {tk::reference::kLargestChart, 0, 3},     {tk::reference::kLargestChart, 0, 5},
      {tk::reference::kLargestChart, 0, 108},   {tk::reference::kLargestChart, 0, 109},
      {tk::reference::kLargestChart, 0, 0},     {tk::reference::kLargestChart, 200, 41},
      {tk::reference::kLargestChart, -7, 0},    {tk::reference::kLargestChart, 0, 0, 3},
      {"jumps", 0, 3},   {"jumps", 3, 16},   {"chains", 2, 15},   {"chains", 8, 23},
      {"branches", 0, 0}, {"branches", 1, 9}, {"permanent", 0, 3}, {"supervision", 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chart) + " from " + std::to_string(c.first) + " count " + std::to_string(c.count) +
                 " every " + std::to_string(c.step));
    CReplaceDoc doc;
    Build(c.chart, doc);
    const std::string before = Source(doc);
    const std::vector<CNode*> nodes = cmd_struct_support::Nodes(*doc.GetBlock());
    const int size = static_cast<int>(nodes.size());
    const int first = c.first < 0 ? size + c.first : c.first;
    const int end = c.count == 0 ? size : std::min(size, first + c.count);
    ASSERT_LT(first, end);
    std::vector<CLObject*> selected;
    for (int i = first; i < end; i += c.step) selected.push_back(nodes[static_cast<size_t>(i)]);
    auto cmd = std::make_unique<CCmdMakroDeleteStructure>(&doc, selected);
    CCmdMakroDeleteStructure* held = cmd.get();
    ASSERT_NE(RunCommandOwned(std::move(cmd), doc.undo.GetCommandList()), nullptr);
    EXPECT_GT(held->GetDeletedCount(), 0u);
    const std::string deleted = Source(doc);
    EXPECT_NE(deleted, before);
    ASSERT_TRUE(doc.UndoCmdStep(false));
    ASSERT_EQ(Source(doc), before) << "undo";
    ASSERT_TRUE(doc.RedoCmdStep(false));
    EXPECT_EQ(Source(doc), deleted) << "redo";
    ASSERT_TRUE(doc.UndoCmdStep(false));
    EXPECT_EQ(Source(doc), before) << "undo after redo";
  }
}

TEST_F(CompoundDeleteTest, ContentsOfAStepWithoutSupervisionMakeItsConditions) {
  Open("actions");
  CStep* qualifiers = Step(1);  // an interlock, no supervision
  auto* cmd = Run(std::make_unique<CCmdMakroDeleteContentStructure>(&doc, std::vector<CLObject*>{qualifiers}));
  EXPECT_EQ(cmd->Member().Conditions().GetEntryCount(), 2u) << "supervision and interlock both recorded";
  EXPECT_EQ(qualifiers->GetActList()->GetCount(), 0);
  ExpectOneUndo();
  EXPECT_NE(qualifiers->GetSupervision(), nullptr);
}

// A document whose chart view shows only some nodes, and the others only
// after a first member ran: nodes without a figure stay in the chart.
class CViewLookupDoc : public CReplaceDoc, public IChartFigureLookup {
 public:
  std::unique_ptr<ITqCommand> CreateFigureDeleteCommand(CLObject* object) override {
    asked.push_back(object);
    if (object == hidden) return nullptr;
    if (object == late && updates == 0) return nullptr;
    return object->CreateDeleteCmd(this);
  }
  void UpdateOrInvalidate() override { ++updates; }
  CLObject* hidden = nullptr;
  CLObject* late = nullptr;
  int updates = 0;
  std::vector<CLObject*> asked;
};

TEST(CompoundStructureViewTest, NodesWithoutFigureStayAndLateOnesGetASecondTry) {
  CViewLookupDoc doc;
  Build("chains", doc);
  CNode* ds0 = cmd_struct_support::Step(doc, 8);
  CNode* ds1 = cmd_struct_support::Step(doc, 9);
  CNode* dt1 = cmd_struct_support::Trans(doc, 8);
  CNode* dt2 = cmd_struct_support::Trans(doc, 9);
  ASSERT_TRUE(ds0 && ds1 && dt1 && dt2);
  CCmdMakroDeleteContentStructure contents(&doc, std::vector<CLObject*>{ds0, ds1, dt1, dt2});
  ASSERT_TRUE(contents.Do(nullptr));
  const std::string before = Source(doc);
  doc.hidden = ds0;
  doc.late = dt2;  // the lowest node: asked first, before any view update
  auto cmd = std::make_unique<CCmdMakroDeleteStructure>(&doc, std::vector<CLObject*>{ds0, dt1, ds1, dt2});
  ASSERT_EQ(cmd->GetEntryNodes(), (std::vector<CNode*>{dt2, ds1, dt1, ds0}));
  CCmdMakroDeleteStructure* held = cmd.get();
  ASSERT_NE(RunCommandOwned(std::move(cmd), doc.undo.GetCommandList()), nullptr);
  EXPECT_EQ(held->GetDeletedCount(), 3u);
  // The late node ran on its second try and moved to the end.
  EXPECT_EQ(held->GetEntryNodes(), (std::vector<CNode*>{ds1, dt1, ds0, dt2}));
  EXPECT_EQ(std::count(doc.asked.begin(), doc.asked.end(), ds0), 2) << "the hidden node is asked twice, then left";
  EXPECT_NE(cmd_struct_support::Shape(*doc.GetBlock()).find("S8"), std::string::npos)
      << cmd_struct_support::Shape(*doc.GetBlock());
  const std::string deleted = Source(doc);
  EXPECT_NE(deleted, before);
  ASSERT_TRUE(doc.UndoCmdStep(false));
  EXPECT_EQ(Source(doc), before);
  ASSERT_TRUE(doc.RedoCmdStep(false));
  EXPECT_EQ(Source(doc), deleted);
}

}  // namespace replace_compound_test
