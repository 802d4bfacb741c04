// Pasted placeholders: two neighbouring placeholder steps and transitions
// that the step and transition delete would take out together leave the
// pasted fragment; a placeholder between live nodes stays one; a fragment
// of nothing but such pairs pastes nothing and leaves the block as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "edit/commands/cmd_paste_structure.h"
#include "model/block.h"
#include "model/model_factory.h"
#include "model/step.h"
#include "model/transition.h"
#include "model/node.h"
#include "tests/edit/paste_support.h"

namespace content_extend_test {

using namespace cmd_struct_support;
using namespace paste_support;

class ContentExtend : public ::testing::Test {
 protected:
  void TearDown() override { SetActiveModelDoc(nullptr); }
};

// The steps (kind 0) and transitions of the linear chart named by number,
// in chain order, with the numbers in `placeholders` marked deleted first.
std::vector<CLObject*> Fragment(CPasteDoc& doc, const std::vector<std::pair<int, int>>& nodes,
                                const std::vector<std::pair<int, int>>& placeholders) {
  for (auto [kind, number] : placeholders) doc.GetBlock()->FindNode(kind, number)->SetDeleted(TRUE);
  std::vector<CLObject*> objects;
  for (auto [kind, number] : nodes) objects.push_back(doc.GetBlock()->FindNode(kind, number));
  return objects;
}

TEST_F(ContentExtend, PlaceholderPairsLeaveThePastedFragment) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> nodes;
    std::vector<std::pair<int, int>> placeholders;
    const char* shape;  // of the target chart after the paste behind T1
  };
  const Case cases[] = {
      {"a pair inside", {{0, 2}, {1, 2}, {0, 3}, {1, 3}}, {{1, 2}, {0, 3}}, "S1 T1 S5 T5 S2 T2 S3 T3 S4 T4 J1"},
      {"no placeholder", {{0, 2}, {1, 2}, {0, 3}, {1, 3}}, {}, "S1 T1 S5 T5 S6 T6 S2 T2 S3 T3 S4 T4 J1"},
      {"one between live nodes", {{0, 2}, {1, 2}, {0, 3}, {1, 3}}, {{1, 2}},
       "S1 T1 S5 T6* S6 T5 S2 T2 S3 T3 S4 T4 J1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPasteDoc from, to;
    Build("linear", from);
    Build("linear", to);
    SetActiveModelDoc(&from);
    ASSERT_EQ(CopyChartObjects(to.store, &from, Fragment(from, c.nodes, c.placeholders)), 1);
    SetActiveModelDoc(&to);
    const std::string before = Source(to);
    auto cmd = BuildPasteCommand(to.store, &to, {Trans(to, 1)}, 3);
    ASSERT_NE(cmd, nullptr) << (to.messages.empty() ? "" : to.messages.back());
    ASSERT_TRUE(cmd->Do(nullptr));
    EXPECT_EQ(Shape(*to.GetBlock()), c.shape);
    EXPECT_EQ(SymbolDifference(to), "");
    const std::string after = Source(to);
    cmd->Undo(nullptr);
    EXPECT_EQ(Source(to), before);
    EXPECT_EQ(SymbolDifference(to), "");
    cmd->Redo(nullptr);
    EXPECT_EQ(Source(to), after);
  }
}

// Nothing but a placeholder pair: Extend leaves no node, the paste is
// refused with its message and the block and its symbols stay as they were.
TEST_F(ContentExtend, AFragmentOfPlaceholdersPastesNothing) {
  CPasteDoc from, to;
  Build("linear", from);
  Build("linear", to);
  SetActiveModelDoc(&from);
  ASSERT_EQ(CopyChartObjects(to.store, &from, Fragment(from, {{1, 2}, {0, 3}}, {{1, 2}, {0, 3}})), 1);
  SetActiveModelDoc(&to);
  const std::string before = Source(to);
  const size_t nodes = to.GetBlock()->GetNodeCount();
  EXPECT_EQ(BuildPasteCommand(to.store, &to, {Trans(to, 1)}, 3), nullptr);
  ASSERT_FALSE(to.messages.empty());
  EXPECT_EQ(to.messages.back(), PasteRefusedMessage());
  EXPECT_EQ(Source(to), before);
  EXPECT_EQ(to.GetBlock()->GetNodeCount(), nodes);
  EXPECT_EQ(SymbolDifference(to), "");
}

// The simultaneous branch of three paths below transition 9 of the branches
// chart with the transition behind it; the steps named are marked deleted.
std::vector<CLObject*> BranchWithPlaceholders(CPasteDoc& doc, const std::vector<int>& placeholders) {
  for (int number : placeholders) doc.GetBlock()->FindNode(0, number)->SetDeleted(TRUE);
  CNode* begin = Trans(doc, 9)->m_succ;
  std::vector<CLObject*> objects;
  CNode* end = nullptr;
  for (CNode* b = begin; b; b = b->m_right) objects.push_back(b);
  for (CNode* b = begin; b; b = b->m_right) {
    objects.push_back(b->m_succ);
    end = b->m_succ->m_succ;
  }
  while (end->m_left) end = end->m_left;
  for (CNode* e = end; e; e = e->m_right) objects.push_back(e);
  objects.push_back(end->m_succ);
  return objects;
}

// The begin row of the simultaneous branch below transition 9 of the
// branches chart with its three steps, without the end row: every path
// ends open at the bottom of the fragment.
std::vector<CLObject*> OpenBranchWithPlaceholders(CPasteDoc& doc, const std::vector<int>& placeholders) {
  for (int number : placeholders) doc.GetBlock()->FindNode(0, number)->SetDeleted(TRUE);
  std::vector<CLObject*> objects;
  CNode* begin = Trans(doc, 9)->m_succ;
  for (CNode* b = begin; b; b = b->m_right) objects.push_back(b);
  for (CNode* b = begin; b; b = b->m_right) objects.push_back(b->m_succ);
  return objects;
}

// A path of nothing but placeholders goes with its begin piece and its end
// piece, or ends at the open bottom of the fragment; when one path is left
// the branch closes to a plain sequence.
TEST_F(ContentExtend, PlaceholderPathsLeaveTheBranch) {
  struct Case {
    bool open;  // the fragment without the end row and the transition below
    std::vector<int> placeholders;
    const char* shape;  // of the linear chart after the paste before step 3
  };
  const Case cases[] = {
      {false, {}, "S1 T1 S2 T2 P(S9 | S10 | S11) T10 S3 T3 S4 T4 J1"},
      {false, {11}, "S1 T1 S2 T2 P(S9 | S10) T10 S3 T3 S4 T4 J1"},
      {false, {9}, "S1 T1 S2 T2 P(S10 | S11) T10 S3 T3 S4 T4 J1"},
      {false, {10, 11}, "S1 T1 S2 T2 S9 T10 S3 T3 S4 T4 J1"},
      {true, {10, 11}, "S1 T1 S2 T2 S9 T5* S3 T3 S4 T4 J1"},
      {true, {9, 10}, "S1 T1 S2 T2 S11 T5* S3 T3 S4 T4 J1"},
      {true, {9, 11}, "S1 T1 S2 T2 S10 T5* S3 T3 S4 T4 J1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    CPasteDoc from, to;
    Build("branches", from);
    Build("linear", to);
    SetActiveModelDoc(&from);
    const std::vector<CLObject*> fragment = c.open ? OpenBranchWithPlaceholders(from, c.placeholders)
                                                   : BranchWithPlaceholders(from, c.placeholders);
    ASSERT_EQ(CopyChartObjects(to.store, &from, fragment), 1);
    SetActiveModelDoc(&to);
    const std::string before = Source(to);
    const size_t nodes = to.GetBlock()->GetNodeCount();
    {
      auto cmd = BuildPasteCommand(to.store, &to, {Step(to, 3)}, 1);
      ASSERT_NE(cmd, nullptr) << (to.messages.empty() ? "" : to.messages.back());
      ASSERT_TRUE(cmd->Do(nullptr));
      EXPECT_EQ(Shape(*to.GetBlock()), c.shape);
      EXPECT_EQ(SymbolDifference(to), "");
      const std::string after = Source(to);
      cmd->Undo(nullptr);
      EXPECT_EQ(Source(to), before);
      cmd->Redo(nullptr);
      EXPECT_EQ(Source(to), after);
      cmd->Undo(nullptr);
    }
    EXPECT_EQ(to.GetBlock()->GetNodeCount(), nodes) << "the undone paste leaves no node behind";
    EXPECT_EQ(SymbolDifference(to), "");
  }
}

// A begin whose first path is only a placeholder down to a nested begin:
// with a nested begin of the same kind the nested row takes the outer
// begin's place and the outer row's other pieces join it; with one of the
// other kind everything stays as pasted (a row never mixes the two kinds).
TEST_F(ContentExtend, PlaceholderPathDownToABeginOfTheSameKindMergesTheRows) {
  const std::pair<int, int> kinds[] = {{kTypeSimBegin, kTypeSimBegin},
                                       {kTypeSimBegin, kTypeAltBegin},
                                       {kTypeAltBegin, kTypeAltBegin},
                                       {kTypeAltBegin, kTypeSimBegin}};
  for (auto [outerKind, nestedKind] : kinds) {
    SCOPED_TRACE(std::to_string(outerKind) + " above " + std::to_string(nestedKind));
    CPasteDoc doc;
    Build("linear", doc);
    CBlock* block = doc.GetBlock();
    const size_t nodesBefore = block->GetNodeCount();
    auto begin = [&](int kind) -> CNode* {
      if (kind == kTypeSimBegin) return block->Create<CSimBranchBegin>(&doc, nullptr, nullptr, nullptr, nullptr);
      return block->Create<CAltBranchBegin>(&doc, nullptr, nullptr, nullptr, nullptr);
    };
    auto step = [&](int number, CNode* pred) -> CNode* {
      CNode* s = block->Create<CStep>(&doc, nullptr, pred, number, TRUE, FALSE);
      if (pred) pred->m_succ = s;
      return s;
    };
    auto row = [](CNode* left, CNode* right) {
      left->m_right = right;
      right->m_left = left;
    };
    CNode* outer = begin(outerKind);
    CNode* outerRight = begin(outerKind);
    row(outer, outerRight);
    // Alternative paths start with a transition.
    CNode* placeholder = outerKind == kTypeAltBegin
                             ? static_cast<CNode*>(block->Create<CTransition>(&doc, nullptr, outer, 50, TRUE, FALSE))
                             : step(50, outer);
    outer->m_succ = placeholder;
    placeholder->SetDeleted(TRUE);
    CNode* nested = begin(nestedKind);
    CNode* nestedRight = begin(nestedKind);
    row(nested, nestedRight);
    placeholder->m_succ = nested;
    nested->m_pred = placeholder;
    step(51, nested);
    step(52, nestedRight);
    step(53, outerRight);
    std::vector<CLObject*> objects;
    for (CNode* n : {outer, outerRight, placeholder, nested, nestedRight})
      objects.push_back(n);
    for (CNode* n : {nested->m_succ, nestedRight->m_succ, outerRight->m_succ}) objects.push_back(n);
    CTqNameTable names(&doc);
    for (CLObject* o : objects) names.Register(o);
    CExtendStructure extend(objects, names, &doc);
    ASSERT_TRUE(extend.Scan());
    EXPECT_TRUE(extend.Extend(FALSE));
    if (nestedKind == outerKind) {
      EXPECT_EQ(objects.size(), 6u);
      EXPECT_EQ(std::count(objects.begin(), objects.end(), outer), 0);
      EXPECT_EQ(std::count(objects.begin(), objects.end(), placeholder), 0);
      EXPECT_EQ(nested->m_pred, nullptr);
      EXPECT_EQ(nested->m_left, nullptr);
      EXPECT_EQ(nested->m_right, nestedRight);
      EXPECT_EQ(nestedRight->m_right, outerRight);
      EXPECT_EQ(outerRight->m_left, nestedRight);
      EXPECT_FALSE(names.IsRegistered(outer));
      EXPECT_EQ(block->GetNodeCount(), nodesBefore + 6);
    } else {
      EXPECT_EQ(objects.size(), 8u);
      EXPECT_EQ(outer->m_succ, placeholder);
      EXPECT_TRUE(placeholder->IsDeleted());
      EXPECT_EQ(outer->m_right, outerRight);
    }
    for (CLObject* o : objects) block->DeleteNode(static_cast<CNode*>(o));
  }
}

}  // namespace content_extend_test
