// Pasting content: action lines before, instead of or behind the selected
// lines; permanent conditions and calls into a permanent list; one
// condition's content into an existing condition; the content of a step or
// transition into an existing one. The pasted objects are what the chart
// XML reader builds from the store; each paste is one history entry whose
// undo gives the block source text back byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/act_list.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/op_list.h"
#include "model/step.h"
#include "model/transition.h"
#include "tests/edit/content_support.h"

namespace content_paste_test {

using namespace content_support;
using cmd_struct_support::Build;
using cmd_struct_support::Source;

CStep* StepOf(CContentDoc& doc, int n) { return static_cast<CStep*>(cmd_struct_support::Step(doc, n)); }
CTransition* TransOf(CContentDoc& doc, int n) {
  return static_cast<CTransition*>(cmd_struct_support::Trans(doc, n));
}

std::string Operand(CActItem* item) { return item->GetOperand1().GetText(); }

std::vector<std::string> Operands(CActList* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->GetCount(); ++i) out.push_back(Operand(list->GetAt(i)));
  return out;
}

class ContentPaste : public ::testing::Test {
 protected:
  void TearDown() override { SetActiveModelDoc(nullptr); }
};

// Three action lines of step 3 pasted into step 1 of the actions chart
// (eleven lines): before the second line they take lines 2 to 4 and the old
// lines follow; behind the last line and onto the list they are appended;
// instead of lines 2 and 3 they replace both, and one undo brings them
// back.
TEST_F(ContentPaste, ActionLinesBeforeInsteadOfBehind) {
  struct Case {
    const char* what;
    int position;
    std::vector<int> selected;  // 0-based lines of step 1; empty: the list
    int first;                  // 0-based line of the first pasted line
    int replaced;
  };
  for (const Case& c : {Case{"before the second line", kPasteBefore, {1}, 1, 0},
                        Case{"before the second and fourth", kPasteBefore, {3, 1}, 1, 0},
                        Case{"behind the last line", kPasteBehind, {10}, 11, 0},
                        Case{"behind the second and fourth", kPasteBehind, {1, 3}, 4, 0},
                        Case{"onto the list", kPasteBehind, {}, 11, 0},
                        Case{"before, onto the list", kPasteBefore, {}, 11, 0},
                        Case{"instead of lines 2 and 3", kPasteReplace, {1, 2}, 1, 2}}) {
    SCOPED_TRACE(c.what);
    CContentDoc doc;
    Build("actions", doc);
    CActList* source = StepOf(doc, 3)->GetActList();
    ASSERT_EQ(CopyChartObjects(doc.store, &doc, {source->GetAt(0), source->GetAt(1), source->GetAt(2)}), 1);
    ASSERT_EQ(StoredFormat(doc), kXmlTypeAction);
    const std::vector<std::string> pastedOps = {Operand(source->GetAt(0)), Operand(source->GetAt(1)),
                                                Operand(source->GetAt(2))};
    CActList* list = StepOf(doc, 1)->GetActList();
    ASSERT_EQ(list->GetCount(), 11);
    std::vector<std::string> expected = Operands(list);
    std::vector<CLObject*> targets;
    for (int i : c.selected) targets.push_back(list->GetAt(i));
    if (targets.empty()) targets.push_back(list);
    if (c.replaced) expected.erase(expected.begin() + c.first, expected.begin() + c.first + c.replaced);
    expected.insert(expected.begin() + c.first, pastedOps.begin(), pastedOps.end());

    auto* cmd = RunAndRoundTrip<CCmdPasteAction>(doc, BuildPaste(doc, 1, c.position, targets));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(Operands(list), expected);
    ASSERT_EQ(cmd->GetPasted().size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(list->GetAt(c.first + k), cmd->GetPasted()[k]);
    CSelectionState after;
    cmd->GetSelectionAfter(after);
    EXPECT_EQ(after.GetObjects().GetCount(), 3u) << "the pasted lines are selected";
    EXPECT_EQ(doc.Changes(kCmdChangeAction), 1) << "one count, also for the replaced lines";
    ASSERT_TRUE(doc.UndoCmdStep(false));
    EXPECT_EQ(doc.Changes(kCmdChangeAction), 0);
  }
}

// Into an empty action list the lines are appended, and a step that was a
// placeholder comes alive with them.
TEST_F(ContentPaste, ActionLinesIntoAnEmptyPlaceholderStep) {
  CContentDoc doc;
  Build("actions", doc);
  CActList* source = StepOf(doc, 2)->GetActList();
  ASSERT_EQ(CopyChartObjects(doc.store, &doc, {source->GetAt(0), source->GetAt(1)}), 1);
  CStep* step = StepOf(doc, 4);
  CActList* list = step->GetActList();
  while (list->GetCount() > 0) list->RemoveAt(1);
  step->SetDeleted(TRUE);
  auto* cmd = RunAndRoundTrip<CCmdPasteAction>(doc, BuildPaste(doc, 1, kPasteBehind, {list}));
  ASSERT_NE(cmd, nullptr);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(Operand(list->GetAt(0)), Operand(source->GetAt(0)));
  EXPECT_FALSE(step->IsDeleted());
  ASSERT_TRUE(doc.UndoCmdStep(false));
  EXPECT_TRUE(step->IsDeleted());
  EXPECT_EQ(list->GetCount(), 0);
}

// A permanent condition and call copied from the list at the begin, pasted
// in the permanent context before, instead of and behind entries of either
// list, and onto a list.
TEST_F(ContentPaste, PermanentInstructionsIntoAList) {
  struct Case {
    const char* what;
    int position;
    bool atBegin;
    std::vector<int> selected;  // empty: the list
    int first;
    int replaced;
  };
  for (const Case& c : {Case{"before the second at the begin", kPasteBefore, true, {1}, 1, 0},
                        Case{"behind the first at the end", kPasteBehind, false, {0}, 1, 0},
                        Case{"behind the last at the end", kPasteBehind, false, {1}, 2, 0},
                        Case{"onto the list at the end", kPasteBehind, false, {}, 2, 0},
                        Case{"instead of the second and third", kPasteReplace, true, {2, 1}, 1, 2}}) {
    SCOPED_TRACE(c.what);
    CContentDoc doc;
    Build("permanent", doc);
    CBlock* block = doc.GetBlock();
    COpList* from = block->GetPermanentList(TRUE);
    ASSERT_EQ(from->GetCount(), 4);
    ASSERT_EQ(CopyChartObjects(doc.store, &doc, {from->GetAt(0), from->GetAt(2)}), 1);
    ASSERT_EQ(StoredFormat(doc), kXmlTypeZemAndCall);
    COpList* ops = block->GetPermanentList(c.atBegin);
    const int count = ops->GetCount();
    std::vector<CLObject*> targets;
    for (int i : c.selected) targets.push_back(ops->GetAt(i));
    if (targets.empty()) targets.push_back(ops);
    std::vector<CLObject*> kept;
    for (int i = 0; i < count; ++i) kept.push_back(ops->GetAt(i));
    if (c.replaced) kept.erase(kept.begin() + c.first, kept.begin() + c.first + c.replaced);

    auto* cmd = RunAndRoundTrip<CCmdPasteZemAndCall>(doc, BuildPaste(doc, 0, c.position, targets));
    ASSERT_NE(cmd, nullptr);
    ASSERT_EQ(cmd->GetPasted().size(), 2u);
    ASSERT_EQ(ops->GetCount(), count + 2 - c.replaced);
    EXPECT_EQ(ops->GetAt(c.first), cmd->GetPasted()[0]);
    EXPECT_EQ(ops->GetAt(c.first + 1), cmd->GetPasted()[1]);
    EXPECT_EQ(cmd->GetPasted()[0]->GetType(), kTypeCondition);
    EXPECT_EQ(static_cast<CKop*>(cmd->GetPasted()[0])->GetRole(), kKopPermanent);
    EXPECT_EQ(cmd->GetPasted()[1]->GetType(), kTypeCall);
    kept.insert(kept.begin() + c.first, cmd->GetPasted().begin(), cmd->GetPasted().end());
    for (int i = 0; i < ops->GetCount(); ++i) EXPECT_EQ(ops->GetAt(i), kept[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(doc.Changes(kCmdChangePermanentList), 1);
    ASSERT_TRUE(doc.UndoCmdStep(false));
    EXPECT_EQ(doc.Changes(kCmdChangePermanentList), 0);
  }
}

// One condition's content into another: the counter of the target's role;
// a supervision or interlock that was empty and is no longer raises the
// structure counter too; a transition condition never does.
TEST_F(ContentPaste, OneConditionIntoAnother) {
  struct Case {
    const char* what;
    int step;        // target step (0: a transition)
    bool interlock;  // else supervision
    int trans;
    CmdChangeKind counter;
    int structure;
  };
  for (const Case& c : {Case{"into the empty interlock of step 3", 3, true, 0, kCmdChangeInterlock, 1},
                        Case{"into the interlock of step 2", 2, true, 0, kCmdChangeInterlock, 0},
                        Case{"into the supervision of step 2", 2, false, 0, kCmdChangeSupervision, 0},
                        Case{"into the condition of transition 2", 0, false, 2, kCmdChangeTransition, 0}}) {
    SCOPED_TRACE(c.what);
    CContentDoc doc;
    Build("supervision", doc);
    CKop* copied = StepOf(doc, 1)->GetInterlock();
    ASSERT_EQ(CopyChartObjects(doc.store, &doc, {copied}), 1);
    ASSERT_EQ(StoredFormat(doc), kXmlTypeOneZem);
    CKop* target = c.step == 0          ? TransOf(doc, c.trans)->GetCondition()
                   : c.interlock ? StepOf(doc, c.step)->GetInterlock()
                                 : StepOf(doc, c.step)->GetSupervision();
    ASSERT_EQ(target->IsEmpty() != FALSE, c.structure == 1);
    auto* cmd = RunAndRoundTrip<CCmdPasteOneZem>(doc, BuildPaste(doc, 1, kPasteReplace, {target}));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(Body(target), Body(copied));
    EXPECT_EQ(doc.Changes(c.counter), 1);
    EXPECT_EQ(doc.Changes(kCmdChangeStructure), c.structure);
    EXPECT_EQ(cmd->GetEmptinessChanged(), c.structure);
    CSelectionState after;
    EXPECT_EQ(cmd->GetSelectionAfter(after).GetFocusObject(), target);
    ASSERT_TRUE(doc.UndoCmdStep(false));
    EXPECT_EQ(doc.Changes(c.counter), 0);
    EXPECT_EQ(doc.Changes(kCmdChangeStructure), 0);
  }
}

// Step 2's content (lines, interlock, supervision) pasted over step 1's:
// the old content goes, the new one comes, with the action, supervision
// and interlock counters raised once each.
TEST_F(ContentPaste, StepContentReplacesTheContent) {
  CContentDoc doc;
  Build("supervision", doc);
  CStep* from = StepOf(doc, 2);
  ASSERT_EQ(CopyChartObjects(doc.store, &doc, {from}), 1);
  ASSERT_EQ(StoredFormat(doc), kXmlTypeStep);
  CStep* target = StepOf(doc, 3);
  CModelDescription description;
  CClipboardObj clip(&doc.store);
  ASSERT_TRUE(clip.ReadClipboard());
  const CClipboardPayload payload = clip.GetPayload();
  ASSERT_TRUE(description.BuildFromText(target, &payload, &doc));
  auto command = std::make_unique<CCmdPasteStructureContent>(&doc, std::vector<CLObject*>{target},
                                                              TakeLooseObjects(description));
  description.DiscardObjects();
  EXPECT_EQ(command->GetSubCommands().size(), 4u) << "emptying, lines, supervision, interlock";
  auto* cmd = RunAndRoundTrip<CCmdPasteStructureContent>(doc, std::move(command));
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(Operands(target->GetActList()), Operands(from->GetActList()));
  EXPECT_EQ(Body(target->GetInterlock()), Body(from->GetInterlock()));
  EXPECT_EQ(Body(target->GetSupervision()).find("E8.2") != std::string::npos, true);
  for (CmdChangeKind kind : {kCmdChangeAction, kCmdChangeSupervision, kCmdChangeInterlock})
    EXPECT_EQ(doc.Changes(kind), 1) << kind;
  CSelectionState after;
  EXPECT_EQ(cmd->GetSelectionAfter(after).GetFocusObject(), target);
}

// Into a transition the condition paste is made only for exactly one
// pasted object; with several the transition's content is only emptied.
TEST_F(ContentPaste, TransitionContentPastesOnlyASingleCondition) {
  for (int pastedCount : {1, 2}) {
    SCOPED_TRACE(pastedCount);
    CContentDoc doc;
    Build("conditions", doc);
    CTransition* target = TransOf(doc, 3);
    std::vector<std::unique_ptr<CLObject>> pasted;
    for (int i = 0; i < pastedCount; ++i) {
      auto kop = std::make_unique<CKop>(&doc);
      kop->SetConditionText("CONDITION := E1.1 AND E1.2");
      pasted.push_back(std::move(kop));
    }
    auto command = std::make_unique<CCmdPasteStructureContent>(&doc, std::vector<CLObject*>{target},
                                                                std::move(pasted));
    EXPECT_EQ(command->GetSubCommands().size(), static_cast<size_t>(pastedCount == 1 ? 2 : 1));
    auto* cmd = RunAndRoundTrip<CCmdPasteStructureContent>(doc, std::move(command));
    ASSERT_NE(cmd, nullptr);
    if (pastedCount == 1)
      EXPECT_NE(Body(target->GetCondition()).find("E1.1 AND E1.2"), std::string::npos);
    else
      EXPECT_TRUE(target->GetCondition()->IsEmpty());
    EXPECT_EQ(doc.Changes(kCmdChangeTransition), 1);
    EXPECT_EQ(doc.Changes(kCmdChangeAction), 0);
  }
}

// The context decides the command: conditions and calls paste into the
// permanent lists only in the permanent context; in the chains a single
// condition pastes its content, several conditions paste nothing.
TEST_F(ContentPaste, TheContextAndFormatChooseTheCommand) {
  CContentDoc doc;
  Build("permanent", doc);
  CBlock* block = doc.GetBlock();
  COpList* ops = block->GetPermanentList(TRUE);
  const std::string before = Source(doc);
  ASSERT_EQ(CopyChartObjects(doc.store, &doc, {ops->GetAt(0), ops->GetAt(1)}), 1);
  ASSERT_EQ(StoredFormat(doc), kXmlTypeMoreZem);
  EXPECT_NE(dynamic_cast<CCmdPasteZemAndCall*>(BuildPaste(doc, 0, kPasteBehind, {ops}).get()), nullptr);
  EXPECT_EQ(BuildPaste(doc, 1, kPasteBehind, {StepOf(doc, 1)->GetInterlock()}), nullptr);
  ASSERT_EQ(CopyChartObjects(doc.store, &doc, {ops->GetAt(2)}), 1);
  ASSERT_EQ(StoredFormat(doc), kXmlTypeCall);
  EXPECT_NE(dynamic_cast<CCmdPasteZemAndCall*>(BuildPaste(doc, 0, kPasteBehind, {ops}).get()), nullptr);
  EXPECT_NE(dynamic_cast<CCmdPasteAction*>(BuildPaste(doc, 1, kPasteBehind, {StepOf(doc, 1)->GetActList()}).get()),
            nullptr);
  EXPECT_EQ(Source(doc), before) << "unexecuted paste commands change nothing";
}

}  // namespace content_paste_test
