// The text a search starts with, picked from the object the user points
// at: the editor's selection or the word at its caret, the operand of an
// action or of a condition's selected element; and the operand of the local
// cross reference, a called block's member cut at its dot.
#include "app/doc/search_repl_visitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/doc/tq_doc.h"
#include "app/doc/xref_lookup.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/comment.h"
#include "model/edit_window.h"
#include "model/step.h"
#include "model/transition.h"
#include "tests/app_doc/xref_fixture.h"

namespace search_repl_visitor_test {

using xref_fixture::XRefTest;

const char* const kSource =
    "FUNCTION_BLOCK \"Picker\"\n"
    "CMPSET\n"
    "         Z9Takro-Version: 3000\n"
    "         FBInterface: Standard\n"
    "END_CMPSET\n\n"
    "INITIAL_STEP First (*$_NUM 1*):\n"
    "M10.0   (S)\n"
    "END_STEP\n\n"
    "TRANSITION Start (*$_NUM 1*)\n"
    "  FROM First\n"
    "  TO First (*$_JUMP*)\n"
    "CONDITION :=  M10.0\n"
    "END_TRANSITION\n\n"
    "END_FUNCTION_BLOCK\n";

// The in-place editor: its text, and the selection [start, end) with the
// caret at its end.
class CEditDouble : public IEditWindow {
 public:
  std::string GetWindowText() override { return text; }
  void GetSelection(long& s, long& e) override {
    s = start;
    e = end;
  }
  long GetCaretCharIndex() override { return end; }
  void SetSelection(long s, long e) override {
    start = s;
    end = e;
  }
  std::string text;
  long start = 0, end = 0;
};

class CViewDouble : public IXRefInfoView {
 public:
  explicit CViewDouble(CTqDoc& doc) : m_doc(doc) {}
  CTqDoc* GetTqDoc() override { return &m_doc; }
  bool IsEditing() override { return editing; }
  IEditWindow* GetEditWindow() override { return editing ? &edit : nullptr; }
  bool ShowsSymbols() override { return symbols; }
  CLObject* GetFocusObject() override { return nullptr; }
  int GetSelectionCount() override { return 1; }
  CLObject* GetFirstSelectedObject() override { return nullptr; }
  int GetFirstSelectedEditPart() override { return 0; }
  bool GetSelectedConditionOperands(CKop*, bool& focused, std::vector<CXRefConditionOperand>& out) override {
    focused = false;
    out = selected;
    return !selected.empty();
  }
  std::string DescribePosition(CLObject*) override { return {}; }

  bool editing = false;
  bool symbols = false;
  CEditDouble edit;
  std::vector<CXRefConditionOperand> selected;

 private:
  CTqDoc& m_doc;
};

class SearchReplVisitorTest : public XRefTest {
 protected:
  void SetUp() override {
    XRefTest::SetUp();
    doc = Saved("Picker", 32, kSource);
    ASSERT_TRUE(doc);
  }
  void TearDown() override {
    doc.reset();
    XRefTest::TearDown();
  }
  template <class Visitor = CSearchReplVisitor>
  std::string Picked(CLObject& object, CViewDouble& view, bool select = false) {
    Visitor visitor(view, select);
    object.Accept(&visitor);
    return visitor.GetPickedText();
  }
  void Edit(CViewDouble& view, const std::string& text, long start, long end) {
    view.editing = true;
    view.edit.text = text;
    view.edit.start = start;
    view.edit.end = end;
  }

  std::unique_ptr<CTqDocV3> doc;
};

TEST_F(SearchReplVisitorTest, WithoutAnEditorTheOperandOfAnActionOrOfTheSelectedElement) {
  CViewDouble view(*doc);
  CActItem single(doc.get(), "S", "M10.0", "");
  EXPECT_EQ("M10.0", Picked(single, view));
  CActItem call(doc.get(), "CALL", "FB12,DB3", "");
  EXPECT_EQ("", Picked(call, view)) << "a call has no one operand";
  CStep* step = dynamic_cast<CStep*>(doc->GetBlock()->FindNode(0, 1));
  ASSERT_NE(nullptr, step);
  EXPECT_EQ("", Picked(*step, view)) << "a step picks nothing without an editor";

  auto* transition = dynamic_cast<CTransition*>(doc->GetBlock()->FindNode(1, 1));
  ASSERT_NE(nullptr, transition);
  CKop* condition = transition->GetCondition();
  view.selected = {CXRefConditionOperand{"M10.0", "Motor", "M10.0", 1, 2}};
  EXPECT_EQ("M10.0", Picked(*condition, view));
  view.symbols = true;
  EXPECT_EQ("Motor", Picked(*condition, view)) << "the form the view shows";
  view.selected[0].ownerType = 5;
  EXPECT_EQ("", Picked(*condition, view)) << "an element without an operand";
}

TEST_F(SearchReplVisitorTest, InTheEditorTheSelectionOrTheWordAtTheCaret) {
  CViewDouble view(*doc);
  CActItem action(doc.get(), "S", "M10.0", "");
  struct Case {
    const char* text;
    long start, end;
    std::string picked;
  } cases[] = {
      {"M1.0 + MW4", 8, 8, "MW4"},   // the token at the caret
      {"M1.0 + MW4", 0, 4, "M1.0"},  // the selection as it stands
      {"M1.0 + MW4", 4, 0, "M1.0"},  // an anchor after the caret
      {"Füll + MW4", 0, 4, "Füll"},  // characters, not bytes
      {"M1.0 + MW4", 4, 4, "M1.0"},  // just after a token
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Edit(view, c.text, c.start, c.end);
    EXPECT_EQ(c.picked, Picked(action, view));
  }
  // With select the word found is selected in the editor.
  Edit(view, "M1.0 + MW4", 8, 8);
  EXPECT_EQ("MW4", Picked(action, view, true));
  EXPECT_EQ(7, view.edit.start);
  EXPECT_EQ(10, view.edit.end);

  // Comments are cut at blanks, commas, parentheses and quotes only.
  CBlockComment* comment = doc->GetBlock()->GetBlockComment();
  ASSERT_NE(nullptr, comment);
  Edit(view, "fill x+y (tank)", 6, 6);
  EXPECT_EQ("x+y", Picked(*comment, view));
  Edit(view, "fill x+y (tank)", 11, 11);
  EXPECT_EQ("tank", Picked(*comment, view));
  Edit(view, "fill x+y (tank)", 6, 6);
  EXPECT_EQ("x", Picked(action, view)) << "action lines are cut at their operators too";
}

TEST_F(SearchReplVisitorTest, TheLocalReferenceIsTheOperandAtTheCaret) {
  CViewDouble view(*doc);
  CActItem call(doc.get(), "CALL", "FB12,DB3", "");
  // Before the dot of a called block's member: the block alone.
  Edit(view, "FB12.Out", 2, 2);
  EXPECT_EQ("FB12", Picked<CLocalXRefVisitor>(call, view, true));
  EXPECT_EQ(0, view.edit.start);
  EXPECT_EQ(4, view.edit.end) << "the block selected";
  Edit(view, "FB12.Out", 7, 7);
  EXPECT_EQ("FB12.Out", Picked<CLocalXRefVisitor>(call, view));
  // An action that is no call keeps the whole operand.
  CActItem action(doc.get(), "S", "M10.0", "");
  Edit(view, "FB12.Out", 2, 2);
  EXPECT_EQ("FB12.Out", Picked<CLocalXRefVisitor>(action, view));
  // No operand at the caret: nothing, while the word search finds the
  // operator there.
  Edit(view, "M1.0 + MW4", 5, 5);
  EXPECT_EQ("", Picked<CLocalXRefVisitor>(action, view));
  EXPECT_EQ("+", Picked(action, view));
}

}  // namespace search_repl_visitor_test
