// Moves of content inside one document: the delete at the drag source and
// the paste at the drop target as one history entry, with the paste command
// chosen by the chain context and the format of the drag data; data that
// paste nothing in the context leave the source as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "edit/commands/cmd_compound.h"
#include "edit/commands/cmd_paste_move.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/op_list.h"
#include "model/step.h"
#include "tests/edit/content_support.h"

namespace move_content_test {

using namespace content_support;
using cmd_struct_support::Build;
using cmd_struct_support::Source;

CStep* StepOf(CContentDoc& doc, int n) { return static_cast<CStep*>(cmd_struct_support::Step(doc, n)); }

class MoveContent : public ::testing::Test {
 protected:
  void TearDown() override { SetActiveModelDoc(nullptr); }

  // Drags the objects, drops them with a move onto the targets and checks
  // one history entry that undoes and redoes byte for byte.
  CCmdMove* MoveAndRoundTrip(const std::vector<CLObject*>& dragged, std::unique_ptr<CTqCommand> sourceDelete,
                             const std::vector<CLObject*>& targets, int position) {
    const std::string before = Source(doc);
    paste_support::CStoreDouble drag;
    EXPECT_EQ(CopyChartObjects(drag, &doc, dragged), 1);
    EXPECT_EQ(DropChartObjects(drag, &doc, targets, position, kDropEffectMove, &doc, std::move(sourceDelete),
                               doc.undo.GetCommandList(), doc.undo.GetCommandList()),
              1);
    EXPECT_EQ(doc.HistorySize(), 1u);
    const std::string after = Source(doc);
    EXPECT_NE(after, before);
    auto* move = dynamic_cast<CCmdMove*>(doc.undo.GetHistory().GetCount() ? doc.undo.GetHistory().GetAt(0) : nullptr);
    EXPECT_TRUE(doc.UndoCmdStep(false));
    EXPECT_EQ(Source(doc), before);
    EXPECT_TRUE(doc.RedoCmdStep(false));
    EXPECT_EQ(Source(doc), after);
    return move;
  }

  CContentDoc doc;
};

// The first line of step 2 moved behind the first line of step 1.
TEST_F(MoveContent, ActionLineMovesIntoAnotherStep) {
  Build("actions", doc);
  CActList* from = StepOf(doc, 2)->GetActList();
  CActList* to = StepOf(doc, 1)->GetActList();
  const int fromCount = from->GetCount(), toCount = to->GetCount();
  CActItem* line = from->GetAt(0);
  const std::string op = line->GetOperand1().GetText();
  CCmdMove* move = MoveAndRoundTrip({line}, std::make_unique<CCmdMakroDeleteActitems>(&doc, std::vector<CLObject*>{line}),
                                    {to->GetAt(0)}, kPasteBehind);
  ASSERT_NE(move, nullptr);
  EXPECT_NE(dynamic_cast<CCmdPasteAction*>(move->GetPasteCommand()), nullptr);
  EXPECT_EQ(move->GetChainContext(), 1);
  EXPECT_EQ(from->GetCount(), fromCount - 1);
  ASSERT_EQ(to->GetCount(), toCount + 1);
  EXPECT_EQ(to->GetAt(1)->GetOperand1().GetText(), op);
  EXPECT_EQ(doc.Changes(kCmdChangeAction), 2) << "the delete and the paste count";
  ASSERT_TRUE(doc.UndoCmdStep(false));
  EXPECT_EQ(doc.Changes(kCmdChangeAction), 0);
}

// A permanent call dragged from the list at the begin onto the list at the
// end: the permanent context follows from the target.
TEST_F(MoveContent, PermanentCallMovesToTheOtherList) {
  Build("permanent", doc);
  CBlock* block = doc.GetBlock();
  COpList* begin = block->GetPermanentList(TRUE);
  COpList* end = block->GetPermanentList(FALSE);
  CLObject* call = begin->GetAt(2);
  ASSERT_EQ(call->GetType(), kTypeCall);
  CCmdMove* move = MoveAndRoundTrip(
      {call}, std::make_unique<CCmdMakroDeletePermanent>(&doc, std::vector<CLObject*>{call}), {end}, kPasteBehind);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->GetChainContext(), 0);
  EXPECT_NE(dynamic_cast<CCmdPasteZemAndCall*>(move->GetPasteCommand()), nullptr);
  EXPECT_EQ(begin->GetCount(), 3);
  ASSERT_EQ(end->GetCount(), 3);
  EXPECT_EQ(end->GetAt(2)->GetType(), kTypeCall);
}

// An interlock's content dragged onto the empty interlock of another step.
TEST_F(MoveContent, ConditionContentMovesOntoACondition) {
  Build("supervision", doc);
  CKop* from = StepOf(doc, 2)->GetInterlock();
  CKop* to = StepOf(doc, 3)->GetInterlock();
  ASSERT_TRUE(to->IsEmpty());
  const std::string body = Body(from);
  CCmdMove* move = MoveAndRoundTrip(
      {from}, std::make_unique<CCmdMakroDeleteContentZem>(&doc, std::vector<CLObject*>{from}), {to}, kPasteReplace);
  ASSERT_NE(move, nullptr);
  EXPECT_NE(dynamic_cast<CCmdPasteOneZem*>(move->GetPasteCommand()), nullptr);
  EXPECT_TRUE(from->IsEmpty());
  EXPECT_EQ(Body(to), body);
}

// Two conditions dragged into the chains paste nothing there: the source
// deletion is undone and dropped, nothing enters the history.
TEST_F(MoveContent, DataWithoutAPasteInTheContextLeaveTheSource) {
  Build("supervision", doc);
  const std::string before = Source(doc);
  CKop* a = StepOf(doc, 1)->GetInterlock();
  CKop* b = StepOf(doc, 2)->GetInterlock();
  paste_support::CStoreDouble drag;
  ASSERT_EQ(CopyChartObjects(drag, &doc, {a, b}), 1);
  ASSERT_EQ(drag.data.count(kXmlTypeMoreZem), 1u);
  auto source = std::make_unique<CCmdMakroDeleteContentZem>(&doc, std::vector<CLObject*>{a, b});
  EXPECT_EQ(DropChartObjects(drag, &doc, {StepOf(doc, 3)->GetInterlock()}, kPasteReplace, kDropEffectMove, &doc,
                             std::move(source), doc.undo.GetCommandList(), doc.undo.GetCommandList()),
            0);
  EXPECT_EQ(Source(doc), before);
  EXPECT_EQ(doc.HistorySize(), 0u);
  EXPECT_FALSE(a->IsEmpty());
}

// Drag data under the content formats come from any program: garbage, text
// of another kind and elements without what the reader needs build nothing,
// the move does not run and the source stays as it was.
TEST_F(MoveContent, BrokenContentDataLeaveTheSource) {
  Build("actions", doc);
  const std::string before = Source(doc);
  CActList* list = StepOf(doc, 2)->GetActList();
  struct Case {
    int format;
    std::string bytes;
  };
  const Case cases[] = {
      {kXmlTypeAction, std::string("\x01\x02<", 3)},
      {kXmlTypeAction, "<?xml version=\"1.0\"?><html><body/></html>"},
      {kXmlTypeAction, "<?xml version=\"1.0\"?><TqNET Type=\"Action\"><ACTION><NOOP/></ACTION></TqNET>"},
      {kXmlTypeOneZem, "<?xml version=\"1.0\"?><TqNET Type=\"OneZem\"><CONDITION/></TqNET>"},
      {kXmlTypeCall, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    paste_support::CStoreDouble drag;
    drag.data[c.format] = c.bytes;
    auto source = std::make_unique<CCmdMakroDeleteActitems>(&doc, std::vector<CLObject*>{list->GetAt(0)});
    EXPECT_EQ(DropChartObjects(drag, &doc, {StepOf(doc, 1)->GetActList()}, kPasteBehind, kDropEffectMove, &doc,
                               std::move(source), doc.undo.GetCommandList(), doc.undo.GetCommandList()),
              0);
    EXPECT_EQ(Source(doc), before);
    EXPECT_EQ(doc.HistorySize(), 0u);
    EXPECT_EQ(doc.Changes(kCmdChangeAction), 0);
  }
}

}  // namespace move_content_test
