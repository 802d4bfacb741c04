// The operand jump of a chart view over a saved block's reference data: to
// the other place that uses the operand, to the single other access with
// the next flag, the host's dialog when there are several, nothing for an
// operand used only here; the cross-reference bar's side; and the
// diagnostic structures a save writes.
#include "app/doc/xref_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/doc/diag_structures.h"
#include "app/doc/tq_doc.h"
#include "host/objbase/objbase.h"
#include "model/act_list.h"
#include "model/edit_window.h"
#include "model/kop.h"
#include "model/net_iterator.h"
#include "model/step.h"
#include "model/tq_condition.h"
#include "model/transition.h"
#include "tests/app_doc/xref_fixture.h"

namespace xref_lookup_test {

using xref_fixture::XRefTest;

// Three steps and three transitions: M10.0 set in S1 and reset in S2; M10.1
// set in S2, reset in S3, read by T1 and T2; M10.2 set in S3, read by T1
// and T3; A4.0 only in S1.
const char* const kLookupSource =
    "FUNCTION_BLOCK \"Lookup\"\n"
    "(*$_COM Jumps*)\n\n"
    "CMPSET\n"
    "         Z9Takro-Version: 3000\n"
    "         WarningLevel: All\n"
    "         FBInterface: Standard\n"
    "         SSBLevel: Array\n"
    "         ASMsgLevel: No\n"
    "         CritAvail: F\n"
    "         SSkipOn: F\n"
    "         AckReq: T\n"
    "END_CMPSET\n\n"
    "(*$_SETTINGS\n"
    "         ProgLang: LAD\n"
    "*)\n\n"
    "INITIAL_STEP First (*$_NUM 1*):\n"
    "M10.0   (S)\n"
    "A4.0   (N)\n"
    "END_STEP\n\n"
    "STEP Second (*$_NUM 2*):\n"
    "M10.0   (R)\n"
    "M10.1   (S)\n"
    "END_STEP\n\n"
    "STEP Third (*$_NUM 3*):\n"
    "M10.1   (R)\n"
    "M10.2   (S)\n"
    "END_STEP\n\n"
    "TRANSITION Start (*$_NUM 1*)\n"
    "  FROM First\n"
    "  TO Second\n"
    "CONDITION :=  M10.1 AND M10.2\n"
    "END_TRANSITION\n\n"
    "TRANSITION Further (*$_NUM 2*)\n"
    "  FROM Second\n"
    "  TO Third\n"
    "CONDITION :=  M10.1\n"
    "END_TRANSITION\n\n"
    "TRANSITION Again (*$_NUM 3*)\n"
    "  FROM Third\n"
    "  TO First (*$_JUMP*)\n"
    "CONDITION :=  M10.2\n"
    "END_TRANSITION\n\n"
    "END_FUNCTION_BLOCK\n";

// An in-place editor's window: its text and caret.
class CEditDouble : public IEditWindow {
 public:
  // Public so that a test can change the text and caret between lookups; the window hands out
  // whatever they hold at the time of the call.
  std::string text;
  long caret = 0;
  std::string GetWindowText() override { return text; }
  // Start and end are both the caret, so the lookup sees a bare caret and no marked range.
  void GetSelection(long& start, long& end) override { start = end = caret; }
  long GetCaretCharIndex() override { return caret; }
  void SetSelection(long, long) override {}
};

// A chart view with one selected figure, its focus.
class CViewDouble : public IXRefInfoView {
 public:
  // Keeps only a reference, so the document has to outlive the view; the tests build the view on
  // the stack while the fixture holds the document.
  explicit CViewDouble(CTqDoc& doc) : m_doc(doc) {}
  CTqDoc* GetTqDoc() override { return &m_doc; }
  // Setting `editor` is all it takes to switch the view into editing; with nullptr the focus and
  // the selected operands count instead.
  bool IsEditing() override { return editor != nullptr; }
  IEditWindow* GetEditWindow() override { return editor; }
  bool ShowsSymbols() override { return false; }
  CLObject* GetFocusObject() override { return focus; }
  // Focus and selection are the same single object here, so the count is 0 or 1 and agrees with
  // GetFirstSelectedObject().
  int GetSelectionCount() override { return focus ? 1 : 0; }
  CLObject* GetFirstSelectedObject() override { return focus; }
  int GetFirstSelectedEditPart() override { return 0; }
  // Answers only for the condition that has the focus; for another one it returns false and leaves
  // `out` as it was. The operands are the ones the test put into `selected`, not read from the
  // condition.
  bool GetSelectedConditionOperands(CKop* kop, bool& focused,
                                    std::vector<CXRefConditionOperand>& out) override {
    if (kop != focus) return false;
    focused = false;
    out = selected;
    return true;
  }
  std::string DescribePosition(CLObject* object) override { return XRefLocationText(object, element); }

  CLObject* focus = nullptr;
  IEditWindow* editor = nullptr;
  std::vector<CXRefConditionOperand> selected;
  // Only DescribePosition() uses this; a test takes the number from ElementOf().
  long element = 0;

 private:
  CTqDoc& m_doc;
};

// Runs each test on a freshly saved FB30 and replaces what a jump would reach: the verbs sent to
// the host land in `seen`, the message boxes in `boxes`, and each box is answered with `answer`.
class XRefLookupTest : public XRefTest {
 protected:
  void SetUp() override {
    // Has to come first: it turns on the setting without which Saved() would leave no reference
    // data to look up.
    XRefTest::SetUp();
    doc = Saved("Lookup", 30, kLookupSource);
    ASSERT_TRUE(doc);
    // Registered after the block is saved, so `seen` starts with what the test itself sends. Each
    // entry is the verb, a blank and the parameter, as in "XREFDIA 1 ...".
    for (const char* verb : {"EDIT", "XREFDIA"})
      tk::objbase::RegisterVerb(verb, [this](const tk::objbase::VerbCall& call) {
        seen.push_back(std::string(call.verb) + " " + call.parameter);
        return 0;
      });
    // `answer` is read when the box comes up, so a test can change it between two jumps without
    // registering again.
    tk::objbase::SetErrorBox([this](const tk::objbase::ErrorBox& box) {
      boxes.push_back(box.text);
      return answer;
    });
  }
  void TearDown() override {
    // The handlers hold `this`, so they are taken out before the fixture goes away.
    for (const char* verb : {"EDIT", "XREFDIA"}) tk::objbase::RegisterVerb(verb, {});
    tk::objbase::SetErrorBox({});
    // Released before the base class switches the reference setting off and clears up its own
    // part.
    doc.reset();
    XRefTest::TearDown();
  }
  CStep* Step(int number) {
    // Searches by the number given in the source's $_NUM, not by position in the chart; nullptr
    // when no step has it.
    for (CNode* node : CNetIterator(doc->GetBlock(), kFilterSteps, kModeColumnFirst, nullptr))
      if (node->GetNumber() == number) return static_cast<CStep*>(node);
    return nullptr;
  }
  CTransition* Transition(int number) {
    for (CNode* node : CNetIterator(doc->GetBlock(), kFilterTransitions, kModeColumnFirst, nullptr))
      if (node->GetNumber() == number) return static_cast<CTransition*>(node);
    return nullptr;
  }
  // The element number of the condition's operand with that text.
  static long ElementOf(CKop* kop, const std::string& text) {
    // Walks the operands in the iterator's order and compares the whole text, so "M10.1" doesn't
    // match "M10.10". The result is 0 when no operand has the text or the operand has no element,
    // which is why the caller checks for 0.
    CConditionOperandsIterator operands(kop);
    int position = 0;
    for (;;) {
      tk::com::ComPtr<condserver::IOperand> operand;
      // Attach takes over the reference that GetNext returns without adding one; a null operand
      // marks the end of the list.
      operand.Attach(operands.GetNext(position));
      if (!operand) return 0;
      tk::com::Bstr t;
      operand->get_Text(&t);
      if (t.ToUtf8() != text) continue;
      tk::com::ComPtr<condserver::IConditionElement> element;
      operand->get_Element(&element);
      LONG id = 0;
      if (element) element->get_ID(&id);
      return id;
    }
  }

  std::unique_ptr<CTqDocV3> doc;
  std::vector<std::string> seen;
  std::vector<std::string> boxes;
  // The default lets a jump from a changed block go on after saving it; 7 goes on without saving
  // and 2 stops the jump.
  int answer = 6;
};

TEST_F(XRefLookupTest, AnActionsOperandJumpsToItsOtherUseOrOpensTheDialog) {
  struct Case {
    const char* what;
    int step, line;
    bool jumped;
    const char* sent;
  } cases[] = {
      {"two uses, one here: the other", 1, 1, true, "EDIT XREF 10 2 1 4294967295 4294967295"},
      {"two uses seen from the other end", 2, 1, true, "EDIT XREF 10 1 1 4294967295 4294967295"},
      {"four uses: the dialog", 2, 2, true, "XREFDIA "},
      {"used only here: nothing", 1, 2, false, ""},
  };
  CViewDouble view(*doc);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seen.clear();
    // The cases count lines from 1, the action list from 0.
    view.focus = Step(c.step)->GetActList()->GetItem(c.line - 1);
    CXRefInfoVisitor visitor(view);
    view.focus->Accept(&visitor);
    ASSERT_TRUE(visitor.IsFound());
    // All four cases are action lines, which write their operand; 2 is the access of a write, 1
    // that of a read.
    EXPECT_EQ(visitor.GetRecord().access, 2);
    EXPECT_EQ(c.jumped, visitor.GotoXRef(false));
    if (!c.jumped) {
      EXPECT_TRUE(seen.empty());
      continue;
    }
    ASSERT_EQ(seen.size(), 1u);
    // Only the beginning is compared, because the dialog's parameter goes on with the operand's
    // data, checked in full below.
    EXPECT_EQ(seen[0].substr(0, std::string(c.sent).size()), c.sent);
  }
  // The dialog gets the operand's address and text: area, width, byte,
  // bit, block.
  seen.clear();
  view.focus = Step(2)->GetActList()->GetItem(1);
  CXRefInfoVisitor visitor(view);
  view.focus->Accept(&visitor);
  ASSERT_TRUE(visitor.GotoXRef(false));
  const COperandInfo& r = visitor.GetRecord();
  ASSERT_EQ(seen.size(), 1u);
  // The 10 and 1 are byte and bit of M10.1. Area, width and block come from the visitor's own
  // record, so this checks that they're passed on unchanged and in this order.
  EXPECT_EQ(seen[0], "XREFDIA " + std::to_string(r.area) + " " + std::to_string(r.width) + " 10 1 " +
                         std::to_string(r.blockNumber) + " " + (r.text.empty() ? "M10.1" : r.text));
}

TEST_F(XRefLookupTest, TheNextFlagJumpsToTheSingleWriterOfAReadOperand) {
  CViewDouble view(*doc);
  CKop* condition = Transition(1)->GetCondition();
  view.focus = condition;
  view.element = ElementOf(condition, "M10.2");
  ASSERT_NE(view.element, 0);
  // The last number selects the element within the condition; the same entry with 5 finds nothing
  // further down.
  view.selected = {{"M10.2", "M10.2", "M10.2", 1, 2}};
  {
    CXRefInfoVisitor visitor(view);
    condition->Accept(&visitor);
    ASSERT_TRUE(visitor.IsFound());
    EXPECT_EQ(visitor.GetRecord().access, 1);
    EXPECT_TRUE(visitor.GotoXRef(true));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "EDIT XREF 10 3 2 4294967295 4294967295") << "the writer, not the other reader";
  }
  seen.clear();
  {
    CXRefInfoVisitor visitor(view);
    condition->Accept(&visitor);
    EXPECT_TRUE(visitor.GotoXRef(false));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].substr(0, 8), "XREFDIA ") << "three uses";
  }
  // An element that carries no operand, or two selected, find nothing.
  for (const auto& selected :
       {std::vector<CXRefConditionOperand>{{"M10.2", "M10.2", "M10.2", 1, 5}},
        std::vector<CXRefConditionOperand>{{"M10.2", "", "", 1, 2}, {"M10.1", "", "", 1, 2}}}) {
    view.selected = selected;
    CXRefInfoVisitor visitor(view);
    condition->Accept(&visitor);
    EXPECT_FALSE(visitor.IsFound());
    // Without a found operand GotoXRef() has to refuse by itself, since callers may not have asked
    // IsFound().
    EXPECT_FALSE(visitor.GotoXRef(false));
  }
}

TEST_F(XRefLookupTest, TheOperandAtTheEditorsCaretIsLookedUp) {
  CViewDouble view(*doc);
  CEditDouble editor;
  editor.text = "M10.0";
  editor.caret = 2;
  view.editor = &editor;
  // The focused line holds M10.0 too, so the change of the editor's text below shows which of the
  // two is used.
  view.focus = Step(1)->GetActList()->GetItem(0);
  CXRefInfoVisitor visitor(view);
  view.focus->Accept(&visitor);
  ASSERT_TRUE(visitor.IsFound());
  EXPECT_EQ(visitor.GetOperandText(), "M10.0");
  EXPECT_EQ(visitor.GetRecord().access, 2) << "the line's first operand is written";
  // Does its own lookup through the view, independent of the visitor above, and must arrive at the
  // same place.
  EXPECT_TRUE(JumpToReference(view, false));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "EDIT XREF 10 2 1 4294967295 4294967295");

  // The caret stays at 2, now inside "nothing". The focused line still has a valid operand, yet
  // nothing is found: while editing, the editor's text decides.
  editor.text = "nothing here";
  CXRefInfoVisitor none(view);
  view.focus->Accept(&none);
  EXPECT_FALSE(none.IsFound());
  EXPECT_FALSE(CanJumpToReference(view));
}

// Answer 2 stops the jump and keeps the change, 7 jumps and keeps it, 6 saves first, so the change
// mask is 0 afterwards.
TEST_F(XRefLookupTest, AChangedBlockIsSavedOrLeftBeforeTheJump) {
  CViewDouble view(*doc);
  view.focus = Step(1)->GetActList()->GetItem(0);
  struct Case {
    int answer;
    bool jumped;
    bool changedAfter;
  } cases[] = {{2, false, true}, {7, true, true}, {6, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    seen.clear();
    boxes.clear();
    answer = c.answer;
    // Marks the block as changed, without which no question would come up before the jump.
    doc->AddActionChanges(1);
    EXPECT_EQ(c.jumped, JumpToReference(view, false));
    EXPECT_EQ(boxes.size(), 1u) << "asked once";
    EXPECT_EQ(seen.size(), c.jumped ? 1u : 0u);
    EXPECT_EQ(doc->GetChangeMask() != 0, c.changedAfter);
    // After answers 2 and 7 the change is still pending; clearing it gives the next case, and the
    // check after the loop, an unchanged block.
    doc->ClearChanges();
  }
  // Nothing to jump to: reported.
  boxes.clear();
  view.focus = Step(1)->GetActList()->GetItem(1);
  EXPECT_FALSE(JumpToReference(view, false));
  // The block is unchanged here, so this one box can't be the question about saving; it is the
  // report.
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(XRefLookupTest, TheBarsRowsReachTheDialogThroughTheDocument) {
  IDocCrossReferences& refs = doc->Services().CrossReferences();
  EXPECT_TRUE(refs.IsXRefOperand("M10.1"));
  EXPECT_FALSE(refs.IsXRefOperand("no operand"));
  // The block was just saved in SetUp(), so its records match the chart.
  EXPECT_FALSE(refs.HasUnsavedReferenceChanges());
  EXPECT_TRUE(refs.OpenXRefDialog("M10.1"));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].substr(0, 8), "XREFDIA ");

  seen.clear();
  // A change of structure counts as well as the action changes used in the test above.
  doc->AddStructureChanges(1);
  EXPECT_TRUE(refs.HasUnsavedReferenceChanges());
  answer = 2;
  EXPECT_FALSE(refs.OpenXRefDialog("M10.1")) << "cancelled";
  // Cancelling has to stop before the host is called, not only return false.
  EXPECT_TRUE(seen.empty());
  doc->ClearChanges();
}

}  // namespace xref_lookup_test
