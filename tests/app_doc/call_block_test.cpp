// The block a chart object calls, as a double click in a chart view opens
// it, and the cross references the document shows without an operand: the
// FB of the block's first linked program.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/doc/tq_doc.h"
#include "app/doc/xref_lookup.h"
#include "host/objbase/objbase.h"
#include "model/act_list.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/transition.h"
#include "tests/app_doc/xref_fixture.h"

namespace call_block_test {

using xref_fixture::XRefTest;

const char* const kCallerSource =
    "FUNCTION_BLOCK \"Caller\"\n"
    "CMPSET\n"
    "         Z9Takro-Version: 3000\n"
    "         FBInterface: Standard\n"
    "END_CMPSET\n\n"
    "INITIAL_STEP First (*$_NUM 1*):\n"
    "M10.0   (S)\n"
    "END_STEP\n\n"
    "STEP Second (*$_NUM 2*):\n"
    "M10.0   (R)\n"
    "END_STEP\n\n"
    "TRANSITION Start (*$_NUM 1*)\n"
    "  FROM First\n"
    "  TO Second\n"
    "CONDITION :=  M10.0\n"
    "END_TRANSITION\n\n"
    "TRANSITION Back (*$_NUM 2*)\n"
    "  FROM Second\n"
    "  TO First (*$_JUMP*)\n"
    "CONDITION :=  M10.1\n"
    "END_TRANSITION\n\n"
    "END_FUNCTION_BLOCK\n";

// The chart view as the visitor reads it: one selected condition operand.
class CViewDouble : public IXRefInfoView {
 public:
  explicit CViewDouble(CTqDoc& doc) : m_doc(doc) {}
  CTqDoc* GetTqDoc() override { return &m_doc; }
  bool IsEditing() override { return false; }
  IEditWindow* GetEditWindow() override { return nullptr; }
  bool ShowsSymbols() override { return false; }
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

  std::vector<CXRefConditionOperand> selected;

 private:
  CTqDoc& m_doc;
};

class CallBlockTest : public XRefTest {
 protected:
  void SetUp() override {
    XRefTest::SetUp();
    doc = Saved("Caller", 31, kCallerSource);
    ASSERT_TRUE(doc);
    tk::objbase::RegisterVerb("EDIT", [this](const tk::objbase::VerbCall& call) {
      short number = 0;
      AUTGetShortAttribute(call.object, AUT_ATTR_BLOCK_NUMBER, &number);
      opened.push_back(number);
      parameters.push_back(call.parameter);
      return 0;
    });
    tk::objbase::SetErrorBox([this](const tk::objbase::ErrorBox& box) {
      boxes.push_back(box.text);
      return 6;
    });
  }
  void TearDown() override {
    tk::objbase::RegisterVerb("EDIT", {});
    tk::objbase::SetErrorBox({});
    doc.reset();
    XRefTest::TearDown();
  }
  // The block name the visitor finds in `object` ("" when none).
  std::string CalledBlock(CLObject& object, CViewDouble& view, bool picking = false, int writeSymbols = 1) {
    CCallBlockVisitor visitor(view, picking, writeSymbols);
    object.Accept(&visitor);
    return visitor.IsFound() ? visitor.GetBlockName() : std::string();
  }

  std::unique_ptr<CTqDocV3> doc;
  std::vector<short> opened;
  std::vector<std::string> parameters;
  std::vector<std::string> boxes;
};

TEST_F(CallBlockTest, ACallNamesItsBlockAndAnOperandOnlyWhenItIsABlock) {
  CViewDouble view(*doc);
  struct Case {
    const char* callee;
    std::string name;
  } calls[] = {{"FB12,DB3", "FB12"}, {"FC7", "FC7"}, {"M10.0", ""}};
  for (const Case& c : calls) {
    SCOPED_TRACE(c.callee);
    CActItem action(doc.get(), "CALL", c.callee, "");
    ASSERT_TRUE(action.IsCall());
    EXPECT_EQ(c.name, CalledBlock(action, view));
  }
  // An action that is not a call calls nothing.
  CActItem plain(doc.get(), "S", "M10.0", "");
  EXPECT_EQ("", CalledBlock(plain, view));

  // The operand of the selected element of a condition, when the element
  // carries one (type 2, a contact); never while picking.
  auto* transition = dynamic_cast<CTransition*>(doc->GetBlock()->FindNode(1, 1));
  ASSERT_NE(nullptr, transition);
  CKop* condition = transition->GetCondition();
  ASSERT_NE(nullptr, condition);
  view.selected = {CXRefConditionOperand{"FB9", "FB9", "FB9", 1, 2}};
  EXPECT_EQ("FB9", CalledBlock(*condition, view));
  EXPECT_EQ("", CalledBlock(*condition, view, true));
  view.selected[0].ownerType = 5;
  EXPECT_EQ("", CalledBlock(*condition, view)) << "an element without an operand";
  // Symbols written as 2: the first character is not part of the name.
  view.selected = {CXRefConditionOperand{"#FB9", "", "", 1, 2}};
  EXPECT_EQ("FB9", CalledBlock(*condition, view, false, 2));
  EXPECT_EQ("", CalledBlock(*condition, view, false, 1));
}

TEST_F(CallBlockTest, WithoutAnOperandTheFirstLinkedProgramIsLookedUp) {
  doc->LinkedPrograms().SetFromText("FB31,DB5;FB40,DB41;");
  EXPECT_TRUE(doc->ShowCrossReferences("", nullptr, "", false, false));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ(31, opened[0]) << "the FB of the first entry, without its DB";

  // No operand and no linked program: nothing to look up.
  doc->LinkedPrograms().RemoveAll();
  EXPECT_FALSE(doc->ShowCrossReferences("", nullptr, "", false, false));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("7616")) << boxes[0];
  EXPECT_EQ(1u, opened.size());
}

}  // namespace call_block_test
