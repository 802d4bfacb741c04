// Chain fragments copied in one document and pasted into another: the
// fragment is completed for its place, linked before or behind the target,
// gets names and numbers the block does not use, and undo and redo give the
// block source text back byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "edit/commands/cmd_delete.h"
#include "edit/commands/cmd_insert.h"
#include "edit/commands/cmd_paste_structure.h"
#include "model/step.h"
#include "tests/edit/paste_support.h"

namespace paste_structure_test {

using namespace cmd_struct_support;
using namespace paste_support;

class PasteStructure : public ::testing::Test {
 protected:
  void SetUp() override {
    Build("branches", from);
    Build("linear", to);
  }
  void TearDown() override { SetActiveModelDoc(nullptr); }

  // The simultaneous branch of three paths below "Bad" in the branches
  // chart: its begins, steps and ends, and with `transition` the transition
  // that follows its end.
  std::vector<CLObject*> BranchObjects(bool transition) {
    CNode* begin = Trans(from, 9)->m_succ;
    EXPECT_EQ(begin->GetType(), kTypeSimBegin);
    std::vector<CLObject*> objects;
    CNode* end = nullptr;
    for (CNode* b = begin; b; b = b->m_right) objects.push_back(b);
    for (CNode* b = begin; b; b = b->m_right) {
      objects.push_back(b->m_succ);
      end = b->m_succ->m_succ;
    }
    while (end->m_left) end = end->m_left;
    for (CNode* e = end; e; e = e->m_right) objects.push_back(e);
    if (transition) objects.push_back(end->m_succ);
    return objects;
  }
  // The branch with its transition, copied into the store of `to`.
  void CopyBranchFragment() {
    SetActiveModelDoc(&from);
    ASSERT_EQ(CopyChartObjects(to.store, &from, BranchObjects(true)), 1);
    SetActiveModelDoc(&to);
  }

  CPasteDoc from, to;
};

// Done, undone and redone, a paste gives the block source text of each
// state back byte for byte, and the front knows exactly the chart's steps
// and transitions in every state.
void DoUndoRedo(CPasteDoc& doc, CTqCommand& cmd, const std::string& expectedShape) {
  const std::string before = Source(doc);
  ASSERT_TRUE(cmd.Do(nullptr));
  EXPECT_EQ(Shape(*doc.GetBlock()), expectedShape);
  EXPECT_EQ(SymbolDifference(doc), "");
  const std::string after = Source(doc);
  ASSERT_FALSE(after.empty());
  cmd.Undo(nullptr);
  EXPECT_EQ(Source(doc), before);
  EXPECT_EQ(SymbolDifference(doc), "");
  cmd.Redo(nullptr);
  EXPECT_EQ(Source(doc), after);
  EXPECT_EQ(SymbolDifference(doc), "");
}

// Before a step (position 1) and behind a transition (position 3) the
// fragment lands between the same two nodes and keeps its own names and
// numbers, which the linear chart does not use. Before the first step of a
// chain it becomes the chain's head, completed above by a placeholder step
// and transition.
TEST_F(PasteStructure, BranchFragmentBeforeAndBehindItsTarget) {
  struct Case {
    const char* chart;
    int position;
    int targetType;
    int targetNumber;
    const char* shape;
  };
  const Case cases[] = {
      {"linear", 1, kTypeStep, 3, "S1 T1 S2 T2 P(S9 | S10 | S11) T10 S3 T3 S4 T4 J1"},
      {"linear", 3, kTypeTransition, 2, "S1 T1 S2 T2 P(S9 | S10 | S11) T10 S3 T3 S4 T4 J1"},
      {"jumps", 1, kTypeStep, 4,
       "S1 T1 S2 T2 S3 T3 J2 / S8* T8* P(S9 | S10 | S11) T10 S4 T4 S5 T5 E / S6 T6 S7 T7 J6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + " " + std::to_string(c.targetNumber));
    CPasteDoc other;
    Build(c.chart, other);
    SetActiveModelDoc(&from);
    CopyBranchFragment();
    SetActiveModelDoc(&other);
    other.store = to.store;
    CNode* target = other.GetBlock()->FindNode(c.targetType, c.targetNumber);
    auto cmd = BuildPasteCommand(other.store, &other, {target}, c.position);
    ASSERT_NE(cmd, nullptr) << (other.messages.empty() ? "" : other.messages.back());
    DoUndoRedo(other, *cmd, c.shape);
    CSelectionState selection;
    cmd->GetSelectionAfter(selection);
    EXPECT_GE(selection.GetObjects().GetCount(), 10u) << "three begins, three steps, three ends, one transition";
    EXPECT_EQ(Step(other, 10)->GetName(), "Alarm");
    EXPECT_TRUE(other.messages.empty());
  }
}

// Before a step that a jump goes to, the fragment goes above the jump's
// destination marker: the jump keeps its step.
TEST_F(PasteStructure, BeforeAJumpTargetTheJumpKeepsItsStep) {
  CPasteDoc jumps;
  Build("jumps", jumps);
  SetActiveModelDoc(&from);
  ASSERT_EQ(CopyChartObjects(jumps.store, &from, BranchObjects(true)), 1);
  SetActiveModelDoc(&jumps);
  ASSERT_EQ(Step(jumps, 2)->m_pred->GetType(), kTypeDestOfJump);
  auto cmd = BuildPasteCommand(jumps.store, &jumps, {Step(jumps, 2)}, 1);
  ASSERT_NE(cmd, nullptr) << (jumps.messages.empty() ? "" : jumps.messages.back());
  DoUndoRedo(jumps, *cmd, "S1 T1 P(S9 | S10 | S11) T10 S2 T2 S3 T3 J2 / S4 T4 S5 T5 E / S6 T6 S7 T7 J6");
}

// A fragment that ends in a chain end loses it when it goes into the
// middle of a chain: the chain goes on below the fragment's last
// transition.
TEST_F(PasteStructure, ChainEndOfAFragmentGivesWayToTheChain) {
  CPasteDoc jumps;
  Build("jumps", jumps);
  std::vector<CLObject*> objects;
  for (CNode* n = Step(jumps, 4); n; n = n->m_succ) objects.push_back(n);
  ASSERT_EQ(objects.back()->GetType(), kTypeChainEnd);
  ASSERT_EQ(CopyChartObjects(to.store, &jumps, objects), 1);
  SetActiveModelDoc(&to);
  auto cmd = BuildPasteCommand(to.store, &to, {Trans(to, 1)}, 3);
  ASSERT_NE(cmd, nullptr) << (to.messages.empty() ? "" : to.messages.back());
  DoUndoRedo(to, *cmd, "S1 T1 S5 T5 S6 T6 S2 T2 S3 T3 S4 T4 J1");
}

// A copied chain's own end, a chain end or a jump, travels with it when it
// is pasted where a chain stops without an end; the pasted steps and
// transitions keep the numbers the chart does not use.
TEST_F(PasteStructure, AtAnOpenChainEndTheFragmentKeepsItsOwnEnd) {
  struct Case {
    int firstStep;
    int endType;
    const char* shape;
  };
  const Case cases[] = {
      {4, kTypeChainEnd, "S1 T1 S2 T2 S3 T3 S4 T4 S5 T5 S6 T6 E"},
      {6, kTypeJump, "S1 T1 S2 T2 S3 T3 S4 T4 S6 T6 S7 T7 J6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstStep);
    CPasteDoc jumps, open;
    Build("jumps", jumps);
    Build("linear", open);
    // The linear chart without its jump: the chain stops open below T4.
    CCmdDeleteJump unjump(&open, Trans(open, 4)->m_succ);
    ASSERT_TRUE(unjump.Do(nullptr));
    ASSERT_EQ(Trans(open, 4)->m_succ, nullptr);
    std::vector<CLObject*> objects;
    for (CNode* n = Step(jumps, c.firstStep); n; n = n->m_succ) objects.push_back(n);
    ASSERT_EQ(objects.back()->GetType(), c.endType);
    SetActiveModelDoc(&jumps);
    ASSERT_EQ(CopyChartObjects(open.store, &jumps, objects), 1);
    SetActiveModelDoc(&open);
    auto cmd = BuildPasteCommand(open.store, &open, {Trans(open, 4)}, 3);
    ASSERT_NE(cmd, nullptr) << (open.messages.empty() ? "" : open.messages.back());
    DoUndoRedo(open, *cmd, c.shape);
  }
}

// Pasted into the chart it came from, the fragment repeats every name and
// number: the pasted steps and transitions get free numbers and new names,
// and the front knows them.
TEST_F(PasteStructure, PastedIntoItsOwnChartGetsFreeNamesAndNumbers) {
  CopyBranchFragment();
  from.store = to.store;
  SetActiveModelDoc(&from);
  const size_t stepsBefore = ModelTable(*from.GetBlock(), kTypeStep).size();
  auto cmd = BuildPasteCommand(from.store, &from, {Trans(from, 11)}, 3);
  ASSERT_NE(cmd, nullptr) << (from.messages.empty() ? "" : from.messages.back());
  const std::string before = Source(from);
  ASSERT_TRUE(cmd->Do(nullptr));
  auto steps = ModelTable(*from.GetBlock(), kTypeStep);
  EXPECT_EQ(steps.size(), stepsBefore + 3);
  std::set<std::string> names;
  for (const auto& [n, name] : steps) names.insert(name);
  EXPECT_EQ(names.size(), steps.size()) << "every step name once";
  EXPECT_EQ(SymbolDifference(from), "");
  cmd->Undo(nullptr);
  EXPECT_EQ(Source(from), before);
  EXPECT_EQ(SymbolDifference(from), "");
}

// A fragment that starts with a simultaneous begin, pasted behind a
// simultaneous begin, merges the two rows; one that ends with a
// simultaneous end, pasted above an end piece of that kind, merges the ends.
// Undo separates them again.
TEST_F(PasteStructure, BeginsAndEndsOfTheSameKindMerge) {
  SetActiveModelDoc(&from);
  ASSERT_EQ(CopyChartObjects(from.store, &from, BranchObjects(false)), 1);

  const std::string before = Source(from);
  {
    SCOPED_TRACE("begins");
    CNode* simBegin = Trans(from, 1)->m_succ;
    ASSERT_EQ(simBegin->GetType(), kTypeSimBegin);
    auto cmd = BuildPasteCommand(from.store, &from, {simBegin}, 3);
    ASSERT_NE(cmd, nullptr) << (from.messages.empty() ? "" : from.messages.back());
    auto* paste = static_cast<CCmdPasteStructure*>(cmd.get());
    ASSERT_TRUE(cmd->Do(nullptr));
    EXPECT_EQ(paste->GetMergedBegin(), simBegin);
    EXPECT_NE(Trans(from, 1)->m_succ, simBegin);
    EXPECT_EQ(Trans(from, 1)->m_succ->GetType(), kTypeSimBegin);
    EXPECT_EQ(SymbolDifference(from), "");
    cmd->Undo(nullptr);
    EXPECT_EQ(Trans(from, 1)->m_succ, simBegin);
    EXPECT_EQ(Source(from), before);
  }
  {
    SCOPED_TRACE("ends");
    CNode* stir = Step(from, 3);
    CNode* endPiece = stir->m_succ;
    ASSERT_EQ(endPiece->GetType(), kTypeSimEnd);
    auto cmd = BuildPasteCommand(from.store, &from, {endPiece}, 1);
    ASSERT_NE(cmd, nullptr) << (from.messages.empty() ? "" : from.messages.back());
    auto* paste = static_cast<CCmdPasteStructure*>(cmd.get());
    ASSERT_TRUE(cmd->Do(nullptr));
    EXPECT_EQ(paste->GetMergedEnd(), endPiece);
    EXPECT_NE(stir->m_succ, endPiece);
    EXPECT_EQ(SymbolDifference(from), "");
    cmd->Undo(nullptr);
    EXPECT_EQ(stir->m_succ, endPiece);
    EXPECT_EQ(Source(from), before);
    cmd->Redo(nullptr);
    EXPECT_EQ(paste->GetMergedEnd(), endPiece);
    cmd->Undo(nullptr);
    EXPECT_EQ(Source(from), before);
  }
}

// A paste command that never ran takes its nodes and their symbols out of
// the block again.
TEST_F(PasteStructure, UnrunPasteLeavesNothingBehind) {
  CopyBranchFragment();
  const size_t nodes = to.GetBlock()->GetNodeCount();
  const std::string before = Source(to);
  {
    auto cmd = BuildPasteCommand(to.store, &to, {Step(to, 3)}, 1);
    ASSERT_NE(cmd, nullptr);
    EXPECT_GT(to.GetBlock()->GetNodeCount(), nodes);
  }
  EXPECT_EQ(to.GetBlock()->GetNodeCount(), nodes);
  EXPECT_EQ(SymbolDifference(to), "");
  EXPECT_EQ(Source(to), before);
}

// Without a target the fragment becomes a chain of its own behind the
// others, completed above by a step and a transition; undo takes the chain out again, and a
// paste that never ran leaves nothing behind.
TEST_F(PasteStructure, WithoutATargetTheFragmentBecomesANewChain) {
  CopyBranchFragment();
  {
    auto cmd = BuildPasteCommand(to.store, &to, {}, 3);
    ASSERT_NE(cmd, nullptr) << (to.messages.empty() ? "" : to.messages.back());
    ASSERT_NE(dynamic_cast<CCmdInsertNet*>(cmd.get()), nullptr);
    const size_t chains = to.GetBlock()->GetChainCount();
    DoUndoRedo(to, *cmd, "S1 T1 S2 T2 S3 T3 S4 T4 J1 / S5* T5* P(S9 | S10 | S11) T10");
    EXPECT_EQ(to.GetBlock()->GetChainCount(), chains + 1);
    CSelectionState selection;
    cmd->GetSelectionAfter(selection);
    EXPECT_FALSE(selection.GetObjects().IsEmpty());
  }
  CPasteDoc unrun;
  Build("linear", unrun);
  unrun.store = to.store;
  SetActiveModelDoc(&unrun);
  const size_t nodes = unrun.GetBlock()->GetNodeCount();
  const std::string before = Source(unrun);
  {
    auto cmd = BuildPasteCommand(unrun.store, &unrun, {}, 3);
    ASSERT_NE(cmd, nullptr);
  }
  EXPECT_EQ(unrun.GetBlock()->GetNodeCount(), nodes);
  EXPECT_EQ(SymbolDifference(unrun), "");
  EXPECT_EQ(Source(unrun), before);
}

}  // namespace paste_structure_test
