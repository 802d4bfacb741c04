// Drops of chart objects: a move inside one document is one undo entry
// that deletes at the source and pastes at the target; a move into another
// document pastes there and deletes at the source; a drop whose data do not
// build leaves both blocks as they were.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edit/commands/cmd_document.h"
#include "edit/commands/cmd_paste_move.h"
#include "edit/commands/node_commands.h"
#include "edit/commands/undo_manager.h"
#include "tests/edit/paste_support.h"

namespace paste_move_test {

using namespace cmd_struct_support;
using namespace paste_support;

// A chart document with an undo history.
class CMoveDoc : public CPasteDoc, public ICmdDocument {
 public:
  CMoveDoc() : undo(this) {}
  ~CMoveDoc() override { undo.DeleteHistory(); }
  CExtUndoManager* GetCmdUndoManager() override { return &undo; }
  void AddCmdChanges(CmdChangeKind kind, int n) override { changes[kind] += n; }
  void BeginCmdOperandUpdate() override {}
  void EndCmdOperandUpdate() override {}
  int StartCmdCheck(int now, int) override {
    checks.push_back(now);
    return 0;
  }
  void JumpToModelObject(const CSelectionState&) override {}
  IViewSelSet* GetActiveSelSet() override { return nullptr; }
  CEditCmdHelper* GetCmdEditHelper() override { return nullptr; }
  BOOL UndoCmdStep(bool) override { return undo.Undo(1); }
  BOOL RedoCmdStep(bool) override { return undo.Redo(1); }
  std::vector<std::string> UndoTexts() {
    std::vector<std::string> texts;
    undo.GetUndoTexts(-1, texts);
    return texts;
  }

  CExtUndoManager undo;
  std::map<int, int> changes;
  std::vector<int> checks;
};

// The delete the drag source's selection makes: a step and the transition
// below it taken out of their chain together.
class CDeletePairCmd : public CTqCommand {
 public:
  CDeletePairCmd(CModelDoc* doc, CNode* step, CNode* trans) : CTqCommand(doc), m_step(step), m_trans(trans) {}
  using CTqCommand::Do;
  int Do(CCmdList* list) override {
    RemoveNodePair(m_step, m_trans, GetDocument(), 0, 0, 1);
    const int result = CTqCommand::Do(list);
    SetHasRun(1);
    return result;
  }
  void Undo(CCmdList* list) override {
    if (!IsDone()) return;
    RemoveNodePair(m_step, m_trans, GetDocument(), 1, 0, 1);
    CTqCommand::Undo(list);
  }
  void Redo(CCmdList* list) override {
    RemoveNodePair(m_step, m_trans, GetDocument(), 0, 0, 1);
    CTqCommand::Redo(list);
  }
  std::string GetName() override { return "delete pair"; }

 private:
  CNode* m_step;
  CNode* m_trans;
};

std::unique_ptr<CTqCommand> DeleteSecondPair(CModelDoc& doc) {
  CBlock* block = doc.GetBlock();
  return std::make_unique<CDeletePairCmd>(&doc, block->FindNode(0, 2), block->FindNode(1, 2));
}

class PasteMove : public ::testing::Test {
 protected:
  void TearDown() override { SetActiveModelDoc(nullptr); }
};

// Step 2 with its transition dragged behind transition 3 of the same chart:
// one history entry; its undo gives the chart back byte for byte, its redo
// the moved chart.
TEST_F(PasteMove, MoveInsideOneDocumentIsOneUndoEntry) {
  CMoveDoc doc;
  Build("linear", doc);
  const std::string before = Source(doc);
  CStoreDouble drag;
  ASSERT_EQ(CopyChartObjects(drag, &doc, {Step(doc, 2), Trans(doc, 2)}), 1);
  CNode* target = Trans(doc, 3);
  auto source = DeleteSecondPair(doc);
  ASSERT_EQ(DropChartObjects(drag, &doc, {target}, 3, kDropEffectMove, &doc, std::move(source),
                             doc.undo.GetCommandList(), doc.undo.GetCommandList()),
            1)
      << (doc.messages.empty() ? "" : doc.messages.back());
  EXPECT_EQ(Shape(*doc.GetBlock()), "S1 T1 S3 T3 S2 T2 S4 T4 J1");
  EXPECT_EQ(SymbolDifference(doc), "");
  EXPECT_EQ(doc.UndoTexts().size(), 1u);
  EXPECT_FALSE(doc.checks.empty());
  EXPECT_EQ(doc.checks.back(), 1) << "a move checks at once";
  const std::string after = Source(doc);
  ASSERT_TRUE(doc.UndoCmdStep(false));
  EXPECT_EQ(Source(doc), before);
  EXPECT_EQ(SymbolDifference(doc), "");
  ASSERT_TRUE(doc.RedoCmdStep(false));
  EXPECT_EQ(Source(doc), after);
  EXPECT_EQ(SymbolDifference(doc), "");
}

// Into another document a move pastes there and deletes at the source; a
// copy leaves the source alone.
TEST_F(PasteMove, MoveAcrossDocumentsRemovesTheSource) {
  for (int effect : {kDropEffectMove, kDropEffectCopy}) {
    SCOPED_TRACE(effect);
    CMoveDoc from, to;
    Build("linear", from);
    Build("branches", to);
    SetActiveModelDoc(&from);
    CStoreDouble drag;
    ASSERT_EQ(CopyChartObjects(drag, &from, {Step(from, 2), Trans(from, 2)}), 1);
    const std::string sourceBefore = Source(from);
    SetActiveModelDoc(&to);
    auto source = DeleteSecondPair(from);
    ASSERT_EQ(DropChartObjects(drag, &to, {Trans(to, 11)}, 3, effect, &from, std::move(source),
                               to.undo.GetCommandList(), from.undo.GetCommandList()),
              1);
    EXPECT_EQ(SymbolDifference(to), "");
    EXPECT_EQ(to.UndoTexts().size(), 1u);
    SetActiveModelDoc(&from);
    if (effect == kDropEffectMove) {
      EXPECT_EQ(Shape(*from.GetBlock()), "S1 T1 S3 T3 S4 T4 J1");
      EXPECT_EQ(from.UndoTexts().size(), 1u);
    } else {
      EXPECT_EQ(Source(from), sourceBefore);
      EXPECT_TRUE(from.UndoTexts().empty());
    }
    EXPECT_EQ(SymbolDifference(from), "");
  }
}

// A move whose drag data build nothing undoes its delete: the chart stays
// as it was and nothing enters the history.
TEST_F(PasteMove, MoveOfBrokenDataLeavesTheSource) {
  CMoveDoc doc;
  Build("linear", doc);
  const std::string before = Source(doc);
  for (const std::string& bytes : {std::string("<html/>"), std::string("\x01\x02", 2), std::string()}) {
    CStoreDouble drag;
    drag.data[kXmlTypeStructure] = bytes;
    auto source = DeleteSecondPair(doc);
    EXPECT_EQ(DropChartObjects(drag, &doc, {Trans(doc, 3)}, 3, kDropEffectMove, &doc, std::move(source),
                               doc.undo.GetCommandList(), doc.undo.GetCommandList()),
              0);
    EXPECT_EQ(Source(doc), before);
    EXPECT_EQ(SymbolDifference(doc), "");
    EXPECT_TRUE(doc.UndoTexts().empty());
  }
}

}  // namespace paste_move_test
