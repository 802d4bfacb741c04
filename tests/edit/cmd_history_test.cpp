// The structure, change and numbering commands run through a document's
// undo history as the views and the numbering dialog run them: the history
// keeps them, undoes and redoes them, names them, and the change counters
// follow.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edit/commands/cmd_change.h"
#include "edit/commands/cmd_document.h"
#include "edit/commands/cmd_insert.h"
#include "edit/commands/cmd_numbers.h"
#include "edit/commands/undo_manager.h"
#include "model/numbers.h"
#include "tests/edit/cmd_doubles.h"
#include "tests/edit/cmd_struct_support.h"

namespace cmd_history_test {

using namespace cmd_struct_support;
using namespace cmd_doubles;

// A chart document with an undo history and change counters.
class CHistoryDoc : public CCmdDoc, public ICmdDocument {
 public:
  // The view points back at this document and reports itself as a single-chain view, which is how
  // the numbering reaches the document through the view it is given.
  CHistoryDoc() : undo(this) {
    view.doc = this;
    view.kind = ITqView::kSingleChain;
  }
  // The history is emptied in the destructor body, while the counters, the view and the document's
  // bases are still whole. The kept commands were made with a pointer to this document.
  ~CHistoryDoc() override { undo.DeleteHistory(); }
  CExtUndoManager* GetCmdUndoManager() override { return &undo; }
  // The amounts are summed per kind, so a counter comes back to 0 only if undoing reports as much
  // as doing did, with the opposite sign.
  void AddCmdChanges(CmdChangeKind kind, int n) override { changes[kind] += n; }
  void BeginCmdOperandUpdate() override {}
  void EndCmdOperandUpdate() override {}
  int StartCmdCheck(int, int) override {
    ++checks;
    return 0;
  }
  void JumpToModelObject(const CSelectionState&) override {}
  IViewSelSet* GetActiveSelSet() override { return nullptr; }
  CEditCmdHelper* GetCmdEditHelper() override { return nullptr; }
  BOOL UndoCmdStep(bool) override { return undo.Undo(1); }
  BOOL RedoCmdStep(bool) override { return undo.Redo(1); }
  IMainFrame* GetMainFrame() override { return &view; }
  // The dialog double works on the document's own state by reference, so the start numbers it is
  // given stay in the document after the dialog is gone.
  std::unique_ptr<INumberDlg> NewNumberDlg(ITqView*, CNumbers*) override {
    return std::make_unique<CNumberDialogDouble>(dialog);
  }
  std::unique_ptr<ITqCommand> NewCmdNumbers(CNumbers* numbers, BOOL firstPass) override {
    return std::make_unique<CCmdNumbers>(this, numbers, firstPass);
  }

  CExtUndoManager undo;
  std::map<int, int> changes;
  int checks = 0;
  // By default steps are numbered from 900 and transitions are left alone.
  CNumberDialogState dialog{900, 900, TRUE, FALSE};
  CViewDouble view;
};

TEST(CmdHistory, CommandsGoThroughTheHistoryWithTheirNamesAndCounters) {
  CHistoryDoc doc;
  Build("linear", doc);
  const std::string built = Source(doc);
  // Commands are run through the list the history hands out, and a null result means that the
  // command did not run and was not kept.
  CCmdList* staging = doc.undo.GetCommandList();
  ASSERT_NE(RunCommandOwned(std::make_unique<CCmdInsertST>(&doc, Trans(doc, 2)), staging), nullptr);
  auto rename = std::make_unique<CCmdChangeStep>(&doc, CCmdChangeStep::kName);
  rename->SetTarget(Step(doc, 1));
  rename->SetText("Begin");
  ASSERT_NE(RunCommandOwned(std::move(rename), staging), nullptr);
  // A refused change is not kept.
  auto refused = std::make_unique<CCmdChangeStep>(&doc, CCmdChangeStep::kName);
  refused->SetTarget(Step(doc, 2));
  // S17 has the generated form of a step name, so the run is refused. It must leave neither an
  // entry nor a count behind, as the 3 and the two texts below show.
  refused->SetText("S17");
  EXPECT_EQ(RunCommandOwned(std::move(refused), staging), nullptr);
  EXPECT_EQ(doc.changes[kCmdChangeStructure], 3) << "two inserted nodes, one name";
  std::vector<std::string> texts;
  // The texts come newest first: the rename at index 0, the insertion at index 1. Ten are asked
  // for and only the two that exist are returned.
  doc.undo.GetUndoTexts(10, texts);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("Schritt ändern"), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find("Schritt/Transition einfügen"), std::string::npos) << texts[1];
  const std::string edited = Source(doc);
  // Both entries go back in one call, and the counter must fall from 3 to 0 with them.
  ASSERT_TRUE(doc.undo.Undo(2));
  EXPECT_EQ(Source(doc), built);
  EXPECT_EQ(doc.changes[kCmdChangeStructure], 0);
  EXPECT_EQ(SymbolDifference(doc), "");
  ASSERT_TRUE(doc.undo.Redo(2));
  EXPECT_EQ(Source(doc), edited);
  EXPECT_EQ(SymbolDifference(doc), "");
}

TEST(CmdHistory, TheHistoryKeepsARecordOfTheNumberingNotTheNumberingsCommand) {
  CHistoryDoc doc;
  Build("chains", doc);
  const std::string built = Source(doc);
  std::string numbered;
  {
    // The inner block ends the life of the numbering object before the undo, so an entry that
    // still leaned on its command would fail below.
    CNumbers numbers;
    numbers.ShowDialog(&doc.view);
    numbers.NumberAll();
    ASSERT_NE(numbers.GetCommand(), nullptr);
    ASSERT_EQ(doc.undo.GetHistory().GetCount(), 1u);
    // The entry in the history must be another object than the numbering's command, which is also
    // not marked as held.
    EXPECT_NE(doc.undo.GetHistory().GetHead(), numbers.GetCommand());
    EXPECT_FALSE(static_cast<CTqCommand*>(numbers.GetCommand())->IsHeld());
    numbered = Source(doc);
    EXPECT_NE(numbered, built);
    // The whole numbering counts as one change, however many nodes received a number.
    EXPECT_EQ(doc.changes[kCmdChangeStructure], 1);
  }
  // The numbering object and its command are gone; the history still undoes.
  ASSERT_TRUE(doc.undo.Undo(1));
  EXPECT_EQ(Source(doc), built);
  EXPECT_EQ(doc.changes[kCmdChangeStructure], 0);
  EXPECT_EQ(SymbolDifference(doc), "");
  ASSERT_TRUE(doc.undo.Redo(1));
  EXPECT_EQ(Source(doc), numbered);
}

// A numbering runs one pass per column of every branch; the history gets
// one entry per press that takes back every pass, also those below and
// beside the first branch node.
TEST(CmdHistory, OneUndoPerPressTakesBackEveryColumnOfBranchedCharts) {
  // Each chart is numbered both ways, every time on a fresh document, so the entry and change
  // counts start at 0.
  for (const char* name : {"branches", "jumps"}) {
    for (const bool all : {true, false}) {
      SCOPED_TRACE(std::string(name) + (all ? " all chains" : " chain by chain"));
      CHistoryDoc doc;
      Build(name, doc);
      CBlock& block = *doc.GetBlock();
      const std::string built = Source(doc);
      doc.dialog = {700, 700, TRUE, TRUE};
      // The selection gives the chain-by-chain numbering its place to start: the head of the first
      // chain.
      doc.view.selected = block.GetNet(0)->GetHead();
      CNumbers numbers;
      numbers.ShowDialog(&doc.view);
      size_t presses = 1;
      if (all) {
        numbers.NumberAll();
      } else {
        // One press per chain is made without selecting anything in between, so the numbering
        // itself has to move on to the next chain.
        presses = block.GetChainCount();
        for (size_t press = 0; press < presses; ++press) numbers.NumberChain();
      }
      const std::string numbered = Source(doc);
      // Without this check a numbering that did nothing would pass the undo comparison.
      ASSERT_NE(numbered, built);
      ASSERT_EQ(doc.undo.GetHistory().GetCount(), presses);
      // Entries and changes must both equal the number of presses: 1 for all chains at once,
      // otherwise the chain count. A pass that reported itself separately would raise them.
      EXPECT_EQ(doc.changes[kCmdChangeStructure], static_cast<int>(presses));
      // Undoing exactly as many entries as there were presses must restore the built text, so no
      // column may be left out of its entry.
      ASSERT_TRUE(doc.undo.Undo(static_cast<int>(presses)));
      EXPECT_EQ(Source(doc), built);
      EXPECT_EQ(doc.changes[kCmdChangeStructure], 0);
      EXPECT_EQ(SymbolDifference(doc), "");
      ASSERT_TRUE(doc.undo.Redo(static_cast<int>(presses)));
      EXPECT_EQ(Source(doc), numbered);
      EXPECT_EQ(SymbolDifference(doc), "");
    }
  }
}

}  // namespace cmd_history_test
