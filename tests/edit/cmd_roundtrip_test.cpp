// Random edits on the reference charts, several nodes deleted at once among
// them: every command, done, undone and redone, gives back the block source
// text byte for byte, and the compiler front's symbol tables follow the
// model at every step. The whole sequence undone gives back the chart as
// built, redone the chart as edited.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "edit/commands/cmd_change.h"
#include "edit/commands/cmd_compound.h"
#include "edit/commands/cmd_delete.h"
#include "edit/commands/cmd_insert.h"
#include "edit/commands/cmd_node_rules.h"
#include "edit/commands/cmd_numbers.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/step.h"
#include "model/transition.h"
#include "platform/base/not_built.h"
#include "tests/edit/cmd_struct_support.h"

namespace cmd_roundtrip_test {

using namespace cmd_struct_support;

// Adding the environment from an initializer registers it before main starts the tests. GoogleTest
// takes ownership of the object, so nothing here may delete it; the pointer itself is never read.
[[maybe_unused]] ::testing::Environment* const g_condition_server =
    ::testing::AddGlobalTestEnvironment(new ConditionServerEnvironment);

// One random edit: a command ready to run, or null when the pick found
// nothing to apply it to.
class CEditPicker {
 public:
  // Keeps a reference to the document, so the document has to outlive the picker. The draws depend
  // only on the seed and on what the chart offers, so a failing sequence can be run again.
  CEditPicker(CCmdDoc& doc, unsigned seed) : m_doc(doc), m_rng(seed) {}

  // The node list is gathered afresh on each call because the edits add and remove nodes. A null
  // result only means that this draw fitted nowhere, and the caller goes on with the next attempt;
  // what may already be filled in by then.
  std::unique_ptr<CTqCommand> Next(std::string& what) {
    std::vector<CNode*> nodes = Nodes(*m_doc.GetBlock());
    if (nodes.empty()) return nullptr;
    CNode* node = nodes[Pick(nodes.size())];
    // Each of the 19 draws is equally likely, so a case listed twice comes twice as often. Single
    // deletes take 4, 5 and the default, which only 18 reaches and which draws a second node of
    // its own.
    switch (Pick(19)) {
      case 0: return Insert<CCmdInsertST>(node, what, "insert step and transition");
      case 1: return Insert<CCmdOpenAltBranch>(node, what, "open alternative path");
      case 2: return Insert<CCmdOpenSimBranch>(node, what, "open simultaneous path");
      case 3: return Insert<CCmdInsertPitTrans>(node, what, "insert chain end");
      case 4:
      case 5: return Delete(node, what);
      case 6: return ChangeStep(node, what);
      case 7: return ChangeTransition(node, what);
      case 8: {
        what = "insert chain";
        return std::make_unique<CCmdInsertNet>(&m_doc);
      }
      case 9: {
        what = "change block comment";
        auto cmd = std::make_unique<CCmdChangeBlockComment>(&m_doc);
        cmd->SetTarget(m_doc.GetBlock()->GetBlockComment());
        cmd->SetText("Comment " + std::to_string(Pick(1000)));
        return cmd;
      }
      case 10: return Close(nodes, what);
      case 11: return Jump(nodes, what);
      case 12: return Action(node, what, false);
      case 13: return Action(node, what, true);
      case 14: return Permanent(what);
      case 15: {
        auto cmd = std::make_unique<CCmdInsertSupervisionTime>(&m_doc, Pick(2) ? 34 : 35, nullptr);
        if (!node->IsStep() && !node->IsTransition()) return nullptr;
        // The comparison on a transition is named after the step above it, so a transition without
        // one cannot take it.
        if (!node->IsStep() && !node->FindPrevStep()) return nullptr;
        if (!cmd->SetTargetModel(node)) return nullptr;
        what = "time supervision at " + Describe(node);
        return cmd;
      }
      case 16:
      case 17: return SeveralNodes(nodes, what);
      default: return Delete(nodes[Pick(nodes.size())], what);
    }
  }

  // Draws from 0 to n - 1, both included. n must be at least 1, as 0 - 1 wraps to the largest
  // size_t; callers therefore return on empty lists before they pick. Each call advances the
  // generator, so one draw more or less in any case shifts all later edits.
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }

 private:
  // Works for a command type that can be built from the document alone. The node is offered
  // through CanApplyToModel first, as a tool would do it, and only then set as the target.
  template <class T>
  std::unique_ptr<CTqCommand> Insert(CNode* node, std::string& what, const char* name) {
    auto cmd = std::make_unique<T>(&m_doc);
    if (!cmd->CanApplyToModel(node) || !cmd->SetTargetModel(node)) return nullptr;
    what = std::string(name) + " at " + Describe(node);
    return cmd;
  }

  // The delete command the model makes for the node, as a view gets it.
  std::unique_ptr<CTqCommand> Delete(CNode* node, std::string& what) {
    if (node->HasContent()) return nullptr;  // the content delete is not built
    std::unique_ptr<ITqCommand> made = node->CreateDeleteCmd(&m_doc);
    // The model hands out the interface type, but the test needs CTqCommand for IsDone and the
    // history. If the cast fails, made still owns the command and frees it.
    auto* cmd = dynamic_cast<CTqCommand*>(made.get());
    if (!cmd) return nullptr;
    // Ownership passes to the pointer returned below; without the release both would delete the
    // command.
    made.release();
    what = "delete (" + std::string(typeid(*cmd).name()) + ") at " + Describe(node);
    return std::unique_ptr<CTqCommand>(cmd);
  }

  // Several nodes deleted as one command: a run in walk order, as a rubber
  // band catches it, or nodes picked here and there.
  std::unique_ptr<CTqCommand> SeveralNodes(const std::vector<CNode*>& nodes, std::string& what) {
    std::vector<CLObject*> selected;
    if (Pick(2)) {
      const size_t first = Pick(nodes.size());
      // A run has 2 to 13 nodes but is cut at the end of the list. With 10 nodes, first 8 and a
      // draw of 5, end is min(10, 15) = 10, which leaves two nodes; first 9 leaves one, which is
      // rejected below.
      const size_t end = std::min(nodes.size(), first + 2 + Pick(12));
      for (size_t i = first; i < end; ++i) selected.push_back(nodes[i]);
      what = "delete a run of " + std::to_string(selected.size()) + " nodes from " + Describe(nodes[first]);
    } else {
      for (CNode* n : nodes)
        if (Pick(4) == 0) selected.push_back(n);
      what = "delete " + std::to_string(selected.size()) + " nodes here and there";
    }
    if (selected.size() < 2) return nullptr;
    // Nodes with content are not filtered out here, unlike in Delete. The selection stays in walk
    // order in both variants.
    return std::make_unique<CCmdMakroDeleteStructure>(&m_doc, selected);
  }

  std::unique_ptr<CTqCommand> ChangeStep(CNode* node, std::string& what) {
    if (!node->IsStep()) return nullptr;
    // One bit out of 1, 2, 4 and 8, so a command changes a single field and just one of the
    // branches below supplies its value.
    const int mask = 1 << Pick(4);  // number, name, comment, initial flag
    auto cmd = std::make_unique<CCmdChangeStep>(&m_doc, mask);
    cmd->SetTarget(node);
    // 1 to 999 is the range in which the numbering sequence wraps. The number is not checked
    // against those in use, so it may collide with another step's.
    const int n = static_cast<int>(Pick(999)) + 1;
    if (mask == CCmdChangeStep::kNumber) cmd->SetValue(n, mask);
    if (mask == CCmdChangeStep::kName) cmd->SetText("Phase" + std::to_string(n));
    if (mask == CCmdChangeStep::kComment) cmd->SetText("Head " + std::to_string(n) + "@body " + std::to_string(n));
    // Writes the opposite of the present flag, so that the edit really changes something.
    if (mask == CCmdChangeStep::kInitial) cmd->SetText(static_cast<CStep*>(node)->m_initial ? "F" : "T");
    what = "change step field " + std::to_string(mask) + " of " + Describe(node);
    return cmd;
  }

  std::unique_ptr<CTqCommand> ChangeTransition(CNode* node, std::string& what) {
    if (!node->IsTransition()) return nullptr;
    // 1 changes the number, 2 the condition text.
    const int mask = Pick(2) ? 1 : 2;
    auto cmd = std::make_unique<CCmdChangeTransition>(&m_doc, mask);
    cmd->SetTarget(node);
    const int n = static_cast<int>(Pick(999)) + 1;
    if (mask == 1) cmd->SetValue(n, 1);
    if (mask == 2) cmd->SetText("Cond" + std::to_string(n));
    what = "change transition field " + std::to_string(mask) + " of " + Describe(node);
    return cmd;
  }

  // Two open paths joined: a first pick at the open end of a path, and a
  // second pick that the closing test accepts against it.
  std::unique_ptr<CTqCommand> Close(const std::vector<CNode*>& nodes, std::string& what) {
    // The same command object answers both searches. Before a pick CanApplyToModel accepts the
    // ends a join can start from, afterwards only those that fit the first, so the second list
    // must be gathered after Pick(first).
    const bool alt = Pick(2) != 0;
    std::unique_ptr<CCmdCloseBranch> cmd;
    if (alt)
      cmd = std::make_unique<CCmdCloseAltBranch>(&m_doc);
    else
      cmd = std::make_unique<CCmdCloseSimBranch>(&m_doc);
    std::vector<CNode*> firsts;
    for (CNode* n : nodes)
      if (cmd->CanApplyToModel(n)) firsts.push_back(n);
    if (firsts.empty()) return nullptr;
    CNode* first = firsts[Pick(firsts.size())];
    if (!cmd->Pick(first)) return nullptr;
    std::vector<CNode*> seconds;
    for (CNode* n : nodes)
      if (cmd->CanApplyToModel(n)) seconds.push_back(n);
    if (seconds.empty()) return nullptr;
    CNode* second = seconds[Pick(seconds.size())];
    if (!cmd->Pick(second)) return nullptr;
    what = std::string(alt ? "close alternative paths " : "close simultaneous paths ") + Describe(first) + " and " +
           Describe(second);
    return cmd;
  }

  // The jump tool: applied to an open transition it inserts a jump, then
  // takes a step as its target; both passes make one command.
  std::unique_ptr<CTqCommand> Jump(const std::vector<CNode*>& nodes, std::string& what) {
    std::vector<CNode*> open, steps;
    for (CNode* n : nodes) {
      if (n->IsTransition() && CCmdChangeJump::CanExecute(n)) open.push_back(n);
      if (n->IsStep()) steps.push_back(n);
    }
    if (open.empty() || steps.empty()) return nullptr;
    auto cmd = std::make_unique<CCmdChangeJump>(&m_doc, 1);
    CNode* from = open[Pick(open.size())];
    CNode* to = steps[Pick(steps.size())];
    // The first pass runs here and not in the test, since the command takes a step as target only
    // after it. The test's own Do is then the second pass.
    if (!cmd->CanApplyToModel(from) || !cmd->SetTargetModel(from) || !cmd->Do(nullptr)) return nullptr;
    if (!cmd->CanApplyToModel(to) || !cmd->SetTargetModel(to)) {
      // The caller gets null and never sees this command, so the first pass has to be taken back
      // here.
      cmd->Undo(nullptr);
      return nullptr;
    }
    what = "jump from " + Describe(from) + " to " + Describe(to);
    return cmd;
  }

  std::unique_ptr<CTqCommand> Action(CNode* node, std::string& what, bool remove) {
    if (!node->IsStep()) return nullptr;
    CActList* list = static_cast<CStep*>(node)->GetActList();
    // Also keeps Pick from being called with 0.
    if (list->GetCount() == 0) return nullptr;
    CActItem* item = list->GetItem(static_cast<int>(Pick(static_cast<size_t>(list->GetCount()))));
    if (remove) {
      auto cmd = std::make_unique<CCmdDeleteAItem>(&m_doc);
      cmd->SetItem(item);
      what = "delete an action of " + Describe(node);
      return cmd;
    }
    auto cmd = std::make_unique<CCmdChangeActItem>(&m_doc, CCmdChangeActItem::kOperand1);
    cmd->SetItem(item);
    // Gives operands from M10.0 to M99.7.
    cmd->SetText("M" + std::to_string(Pick(90) + 10) + "." + std::to_string(Pick(8)));
    what = "change an action operand of " + Describe(node);
    return cmd;
  }

  std::unique_ptr<CTqCommand> Permanent(std::string& what) {
    // Chooses between the permanent instructions at the block's begin and the others. If the
    // chosen group is empty the attempt is given up, even if the other one has entries.
    const BOOL atBegin = Pick(2) ? TRUE : FALSE;
    CBlock* block = m_doc.GetBlock();
    const int count = block->GetPermanentCount(atBegin);
    if (count == 0) return nullptr;
    auto cmd = std::make_unique<CCmdDeletePermanent>(&m_doc);
    if (!cmd->SetTargetModel(block->GetPermanentOp(static_cast<int>(Pick(static_cast<size_t>(count))), atBegin)))
      return nullptr;
    what = "delete a permanent instruction";
    return cmd;
  }

  static std::string Describe(CNode* node) {
    return "node type " + std::to_string(node->GetType()) + " number " + std::to_string(node->GetNumber());
  }

  CCmdDoc& m_doc;
  std::mt19937 m_rng;
};

// The parameter is the name of a reference chart, which also becomes part of the test's name.
class CmdRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(CmdRoundTrip, RandomEditsUndoAndRedoByteForByte) {
  {
    const tk::reference::CReferenceChart& chart = *tk::reference::FindReferenceChart(GetParam());
    CCmdDoc doc;
    Build(chart.name, doc);
    ASSERT_EQ(SymbolDifference(doc), "") << "the chart as built";
    const std::string built = Source(doc);
    ASSERT_FALSE(built.empty());

    CEditPicker picker(doc, 20261213u);
    // Declared after doc and so destroyed before it, as the commands were built with a pointer to
    // the document.
    std::vector<std::unique_ptr<CTqCommand>> done;
    // texts[0] is the chart as built and texts[i + 1] the chart after done[i], so texts holds one
    // entry more than done. Both may only grow together.
    std::vector<std::string> texts{built};
    // Each successful edit writes out the whole block four times and compares the symbols three
    // times, so the cost of an attempt grows with the chart.
    const int attempts = GetParam() == tk::reference::kLargestChart ? 30 : 120;
    for (int attempt = 0; attempt < attempts; ++attempt) {
      std::string what;
      std::unique_ptr<CTqCommand> cmd = picker.Next(what);
      if (!cmd) continue;
      SCOPED_TRACE(what);
      const std::string before = Source(doc);
      int ran = 0;
      try {
        // A command may refuse by throwing CNotBuiltError or by not reporting itself done. Either
        // way it must leave the text as it was, and it is dropped without entering the history.
        ran = cmd->Do(nullptr);
      } catch (const CNotBuiltError&) {
        EXPECT_EQ(Source(doc), before) << "a refused command changed the chart";
        continue;
      }
      if (!ran || !cmd->IsDone()) {
        EXPECT_EQ(Source(doc), before) << "a command that did not run changed the chart";
        continue;
      }
      const std::string after = Source(doc);
      ASSERT_FALSE(after.empty());
      EXPECT_EQ(SymbolDifference(doc), "") << "after do";
      cmd->Undo(nullptr);
      // A wrong text ends the test, because all later edits would build on a damaged chart; a
      // symbol difference is reported and the run goes on.
      ASSERT_EQ(Source(doc), before) << "undo";
      EXPECT_EQ(SymbolDifference(doc), "") << "after undo";
      cmd->Redo(nullptr);
      ASSERT_EQ(Source(doc), after) << "redo";
      EXPECT_EQ(SymbolDifference(doc), "") << "after redo";
      // The command is kept in its redone state, so the next edit starts from after.
      done.push_back(std::move(cmd));
      texts.push_back(after);
    }
    // Guards against a run that passes because it did nothing: 120 attempts need at least 13
    // edits, 30 need at least 4.
    EXPECT_GT(done.size(), static_cast<size_t>(attempts / 10)) << "the picks hardly ever found an edit";
    // The whole history back and forth.
    for (size_t i = done.size(); i-- > 0;) {
      // Undo runs from the newest edit back, since each command expects the chart as it left it.
      // With three edits the texts compared are texts[2], texts[1] and texts[0].
      done[i]->Undo(nullptr);
      ASSERT_EQ(Source(doc), texts[i]) << "undo of edit " << i;
    }
    EXPECT_EQ(SymbolDifference(doc), "") << "all undone";
    for (size_t i = 0; i < done.size(); ++i) {
      done[i]->Redo(nullptr);
      ASSERT_EQ(Source(doc), texts[i + 1]) << "redo of edit " << i;
    }
    EXPECT_EQ(SymbolDifference(doc), "") << "all redone";
  }
}

std::vector<std::string> ChartNames() {
  std::vector<std::string> names;
  for (const tk::reference::CReferenceChart& chart : tk::reference::ReferenceCharts()) names.push_back(chart.name);
  return names;
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which binds the names of the reference charts too.
INSTANTIATE_TEST_SUITE_P(ReferenceCharts, CmdRoundTrip, ::testing::ValuesIn(ChartNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace cmd_roundtrip_test
