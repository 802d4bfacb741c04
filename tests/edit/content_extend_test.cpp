// Pasted placeholders: two neighbouring placeholder steps and transitions
// that the step and transition delete would take out together leave the
// pasted fragment; a placeholder between live nodes stays one; a fragment
// of nothing but such pairs pastes nothing and leaves the block as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/commands/cmd_paste_structure.h"
#include "model/block.h"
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

}  // namespace content_extend_test
