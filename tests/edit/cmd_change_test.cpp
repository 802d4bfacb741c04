// The change commands on the reference charts: which names a step or
// transition takes, the parts of a step comment, reviving a marked node,
// the call text of an action line with its parameters, and the jump target.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "edit/commands/cmd_change.h"
#include "edit/commands/cmd_insert.h"
#include "model/act_list.h"
#include "model/block_source.h"
#include "model/step.h"
#include "host/objbase/aut_ids.h"
#include "host/objbase/objbase.h"
#include "model/transition.h"
#include "tests/edit/cmd_struct_support.h"

namespace cmd_change_test {

using namespace cmd_struct_support;

// Each row runs a fresh command on step 1 or transition 1. A refused row must leave the chart as
// it was, and an accepted row is undone at the end, so no row sees the rename of the row before
// it.
TEST(CmdChange, StepAndTransitionNamesOfTheGeneratedFormAreRefused) {
  CCmdDoc doc;
  Build("linear", doc);
  // The refused form is the letter S or T, in either case, followed by nothing or by digits alone.
  // One trailing letter is enough to pass: S12 is refused, S12a is taken as it stands. A long name
  // is cut rather than refused: the 28 characters of the alphabet row come back as the first 24,
  // ending in x.
  struct Case {
    int kind;
    const char* name;
    const char* result;  // null: refused
  } cases[] = {
      {0, "S12", nullptr},        {0, "s7", nullptr},       {0, "S", nullptr},
      {0, "", nullptr},           {0, "S12a", "S12a"},      {0, "Abcdefghijklmnopqrstuvwxyz12", "Abcdefghijklmnopqrstuvwx"},
      {1, "T3", nullptr},         {1, "t", nullptr},        {1, "T3x", "T3x"},
      {0, "Fill", nullptr},  // the name of another step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text is taken anew for each row, before the command exists, so both the refusal and the
    // undo are compared with the state just ahead of this edit.
    const std::string text = Source(doc);
    CNode* node = c.kind == 0 ? Step(doc, 1) : Trans(doc, 1);
    const std::string old = node->GetName();
    // Both commands are held through their common base, so the target, the text, the run and the
    // undo below are written once for steps and transitions.
    std::unique_ptr<CCmdChangeAttribute> cmd;
    if (c.kind == 0)
      cmd = std::make_unique<CCmdChangeStep>(&doc, CCmdChangeStep::kName);
    else
      cmd = std::make_unique<CCmdChangeTransition>(&doc, 2);
    cmd->SetTarget(node);
    cmd->SetText(c.name);
    const int ran = cmd->Do(nullptr);
    // A refusal has to show in four places: the return value, the command's own run state, the
    // node's name and the whole chart text. The last would also catch a side effect on another
    // node.
    if (!c.result) {
      EXPECT_FALSE(ran);
      EXPECT_FALSE(cmd->HasRun());
      EXPECT_EQ(node->GetName(), old);
      EXPECT_EQ(Source(doc), text);
      continue;
    }
    ASSERT_TRUE(ran);
    EXPECT_EQ(node->GetName(), c.result);
    // The symbols are compared after the change and again after the undo, because a rename that
    // reached only the node would still pass the name check.
    EXPECT_EQ(SymbolDifference(doc), "");
    cmd->Undo(nullptr);
    EXPECT_EQ(node->GetName(), old);
    EXPECT_EQ(Source(doc), text);
    EXPECT_EQ(SymbolDifference(doc), "");
  }
}

// A refused name asks whether to give it up: only No ends the edit.
TEST(CmdChange, ARefusedFieldIsGivenUpOnlyWhenTheUserSaysNo) {
  CCmdDoc doc;
  Build("linear", doc);
  for (int answer : {AUT_ANSWER_YES, AUT_ANSWER_NO}) {
    SCOPED_TRACE(answer);
    int asked = 0;
    // The handler captures two locals of this loop pass by reference. The next pass replaces it
    // before any command runs, and the reset after the loop removes the last one.
    tk::objbase::SetErrorBox([&](const tk::objbase::ErrorBox&) {
      ++asked;
      return answer;
    });
    CCmdChangeStep step(&doc, CCmdChangeStep::kName);
    step.SetTarget(Step(doc, 1));
    // S9 has the generated form, so the run fails and leaves something to ask about.
    step.SetText("S9");
    EXPECT_FALSE(step.Do(nullptr));
    EXPECT_EQ(step.ConfirmDiscard(), answer == AUT_ANSWER_NO);
    CCmdChangeTransition trans(&doc, 1);
    trans.SetTarget(Trans(doc, 1));
    // The first argument is the number and the second the field mask, the same 1 the command was
    // made with.
    trans.SetValue(2, 1);
    EXPECT_FALSE(trans.Do(nullptr));
    EXPECT_EQ(trans.ConfirmDiscard(), answer == AUT_ANSWER_NO);
    // Two commands were refused and two questions came, so each command asks once for its refused
    // field.
    EXPECT_EQ(asked, 2);
  }
  tk::objbase::SetErrorBox(nullptr);
}

TEST(CmdChange, HeadAndBodyOfAStepCommentChangeApart) {
  CCmdDoc doc;
  Build("linear", doc);
  auto* step = static_cast<CStep*>(Step(doc, 2));
  // The @ parts the head from the body. A tab is dropped from the head but kept in the body, text
  // without an @ is stored unchanged, and a head set on an empty comment brings its own @ with it.
  struct Case {
    int mask;
    const char* text;
    const char* comment;
  } cases[] = {
      {CCmdChangeStep::kComment, "Fill\ttank@Open the\tvalve", "Filltank@Open the\tvalve"},
      {CCmdChangeStep::kComment, "Only a body", "Only a body"},
      {CCmdChangeStep::kHead, "New head", "New head@"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each row starts from an empty comment, which is why New head gives New head@ with nothing
    // behind it, and why every undo must end at the empty string.
    step->SetComment("");
    CCmdChangeStep cmd(&doc, c.mask);
    cmd.SetTarget(step);
    cmd.SetText(c.text);
    ASSERT_TRUE(cmd.Do(nullptr));
    EXPECT_EQ(step->GetComment(), c.comment);
    cmd.Undo(nullptr);
    EXPECT_EQ(step->GetComment(), "");
  }
  // With both parts present, each mask must replace its own part and keep the other: Head@Body
  // becomes Title@Body, then Title@Text.
  step->SetComment("Head@Body");
  CCmdChangeStep head(&doc, CCmdChangeStep::kHead);
  head.SetTarget(step);
  head.SetText("Title");
  ASSERT_TRUE(head.Do(nullptr));
  EXPECT_EQ(step->GetCommentHead(), "Title");
  EXPECT_EQ(step->GetCommentBody(), "Body");
  CCmdChangeStep body(&doc, CCmdChangeStep::kBody);
  body.SetTarget(step);
  body.SetText("Text");
  ASSERT_TRUE(body.Do(nullptr));
  EXPECT_EQ(step->GetComment(), "Title@Text");
  // The undos run in the reverse order of the changes, so each command finds the comment as it
  // left it.
  body.Undo(nullptr);
  head.Undo(nullptr);
  EXPECT_EQ(step->GetComment(), "Head@Body");
  // The hint follows from the mask alone: the second command has neither a target nor a run behind
  // it and still answers.
  EXPECT_EQ(body.GetUpdateHint(), 2);
  EXPECT_EQ(CCmdChangeStep(&doc, CCmdChangeStep::kNumber).GetUpdateHint(), 1);
}

TEST(CmdChange, AChangeRevivesAMarkedNodeAndUndoMarksItAgain) {
  CCmdDoc doc;
  Build("linear", doc);
  CNode* step = Step(doc, 3);
  // The mark is set directly on the node, without a delete command, so the number change alone has
  // to take it off and its undo has to put it back.
  step->SetDeleted(TRUE);
  const std::string marked = Source(doc);
  CCmdChangeStep cmd(&doc, CCmdChangeStep::kNumber);
  cmd.SetTarget(step);
  cmd.SetValue(40, CCmdChangeStep::kNumber);
  ASSERT_TRUE(cmd.Do(nullptr));
  EXPECT_FALSE(step->IsDeleted());
  EXPECT_EQ(step->GetNumber(), 40);
  EXPECT_EQ(SymbolDifference(doc), "");
  cmd.Undo(nullptr);
  EXPECT_TRUE(step->IsDeleted());
  EXPECT_EQ(Source(doc), marked);
  // A number another step holds is refused.
  CCmdChangeStep taken(&doc, CCmdChangeStep::kNumber);
  // The step is marked again by now, and a marked step must not take a number in use either: step
  // 1 holds 1, so this one stays at 3.
  taken.SetTarget(step);
  taken.SetValue(1, CCmdChangeStep::kNumber);
  EXPECT_FALSE(taken.Do(nullptr));
  EXPECT_EQ(step->GetNumber(), 3);
}

TEST(CmdChange, AnotherCalleeClearsTheParametersAndUndoBringsThemBack) {
  CCmdDoc doc;
  Build("actions", doc);
  auto* step = static_cast<CStep*>(doc.GetBlock()->FindNode(0, 4));
  ASSERT_NE(step, nullptr);
  CActItem* call = step->GetActList()->GetItem(0);
  ASSERT_TRUE(call->IsCall());
  ASSERT_GT(call->GetParamCount(), 0);
  const std::string text = Source(doc);
  const std::string first = call->GetParam(0)->GetText();
  ASSERT_FALSE(first.empty());
  // The first row, with FB10, must leave the first parameter's text in place; the second, with
  // FB12, must empty it.
  struct Case {
    const char* callee;
    bool clears;
  } cases[] = {{"FB10,DB12", false}, {"FB12,DB10", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callee);
    CCmdChangeActItem cmd(&doc, CCmdChangeActItem::kCall);
    cmd.SetItem(call);
    cmd.SetText(c.callee);
    ASSERT_TRUE(cmd.IsValid());
    ASSERT_TRUE(cmd.Do(nullptr));
    // The new callee may leave the line without parameters, and then there is no first one to
    // read.
    if (call->GetParamCount() > 0) {
      EXPECT_EQ(call->GetParam(0)->GetText().empty(), c.clears);
    }
    const std::string changed = Source(doc);
    cmd.Undo(nullptr);
    EXPECT_EQ(Source(doc), text);
    EXPECT_EQ(call->GetParam(0)->GetText(), first);
    // A redo after the undo must give the same text as the first run, so the parameters have to be
    // cleared or kept the same way again. The last undo returns the line to its start for the next
    // row.
    cmd.Redo(nullptr);
    EXPECT_EQ(Source(doc), changed);
    cmd.Undo(nullptr);
  }
}

TEST(CmdChange, AJumpTakesAnotherTargetAndUndoReusesItsMarker) {
  CCmdDoc doc;
  Build("linear", doc);
  // The jump hangs as the successor of transition 4. The cast itself checks nothing; the type
  // assertion that follows does.
  auto* jump = static_cast<CJump*>(Trans(doc, 4)->m_succ);
  ASSERT_EQ(jump->GetType(), kTypeJump);
  ASSERT_EQ(jump->GetNumber(), 1);
  const std::string text = Source(doc);
  // The pointer is kept, not just the number, so that the undo can be held to bringing back this
  // very object and not an equal new one.
  CDestOfJump* marker = jump->GetDestination();
  CCmdChangeJump none(&doc, 1);
  none.SetJump(jump);
  none.SetText("77");
  EXPECT_FALSE(none.IsValid()) << "no step 77";
  EXPECT_FALSE(none.Do(nullptr));
  EXPECT_EQ(Source(doc), text);

  CCmdChangeJump cmd(&doc, 1);
  cmd.SetJump(jump);
  // The leading blank is part of the test: the target must still be read as 3.
  cmd.SetText(" 3");
  ASSERT_TRUE(cmd.IsValid());
  ASSERT_TRUE(cmd.Do(nullptr));
  EXPECT_EQ(jump->GetNumber(), 3);
  EXPECT_EQ(jump->GetTargetStep(), Step(doc, 3));
  const std::string moved = Source(doc);
  cmd.Undo(nullptr);
  EXPECT_EQ(jump->GetNumber(), 1);
  EXPECT_EQ(jump->GetDestination(), marker) << "the old marker comes back";
  EXPECT_EQ(Source(doc), text);
  cmd.Redo(nullptr);
  EXPECT_EQ(Source(doc), moved);
}

// The interface editor's step list as the command calls it: undoing or
// redoing a step makes the sequencer's link read the interface again, and
// the link takes an interface with the block's own static markers for a
// user-defined one.
class CStepsThatReread final : public tk::com::ComObject<IDispatch> {
 public:
  explicit CStepsThatReread(CCmdDoc& doc) : doc_(doc) {}
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Looking up a member by name fails here, so the double can only be reached by dispatch number.
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    // Dispatch numbers 5 and 6 are the undo and redo that make the link read again. Any other
    // number succeeds without touching the block.
    if (id == 5 || id == 6) {
      CCompilerSettings& settings = doc_.GetBlock()->GetSettings();
      // The old kind has to be read before the setter overwrites it, because the document is told
      // both.
      const int32_t before = settings.fbInterface;
      settings.SetFBInterface(source_settings::kUserDefined);
      doc_.NoteInterfaceKind(before, settings.fbInterface);
    }
    return S_OK;
  }

 private:
  CCmdDoc& doc_;
};

// A standard interface that the user's edit made user-defined is standard
// again when the edit is undone, and user-defined when it is redone; a step
// that left the kind alone leaves it alone.
TEST(CmdChange, AnInterfaceStepGivesBackTheBlocksInterfaceKind) {
  CCmdDoc doc;
  Build("linear", doc);
  CCompilerSettings& settings = doc.GetBlock()->GetSettings();
  ASSERT_TRUE(settings.SetFBInterface(source_settings::kStandard));
  auto steps = tk::com::MakeComObject<CStepsThatReread>(doc);

  // The link sets the kind as the user edits, before the step is made.
  doc.NoteInterfaceKind(settings.fbInterface, source_settings::kUserDefined);
  settings.SetFBInterface(source_settings::kUserDefined);
  CCmdIFX edit(&doc, steps.Get(), 1);
  ASSERT_TRUE(edit.Do(nullptr));
  edit.Undo(nullptr);
  // The double sets user-defined during this very undo, so standard can only be seen here if the
  // command puts the kind back after its call to the step list.
  EXPECT_EQ(settings.fbInterface, source_settings::kStandard);
  edit.Redo(nullptr);
  EXPECT_EQ(settings.fbInterface, source_settings::kUserDefined);
  edit.Undo(nullptr);
  EXPECT_EQ(settings.fbInterface, source_settings::kStandard);
  // A kind left over here would be picked up by the next command as if the user had changed it.
  EXPECT_FALSE(doc.TakeInterfaceKindBefore()) << "what the link said while undoing is no user's change";

  // This time the kind is set without a note to the document, so the command has no earlier kind
  // to give back and the double's user-defined remains after the undo.
  settings.SetFBInterface(source_settings::kComplex);
  CCmdIFX same(&doc, steps.Get(), 2);
  ASSERT_TRUE(same.Do(nullptr));
  same.Undo(nullptr);
  EXPECT_EQ(settings.fbInterface, source_settings::kUserDefined) << "the link's reading stays";
}

}  // namespace cmd_change_test
