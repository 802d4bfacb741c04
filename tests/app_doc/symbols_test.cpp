// The symbol lookup over a saved block: the names its objects use, in the
// form the project prefers, the host's operand dialog that takes them and
// the cross references into the block that uses an operand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/doc/host_dialog.h"
#include "app/doc/symbols_visitor.h"
#include "app/doc/tq_doc.h"
#include "host/objbase/objbase.h"
#include "model/act_list.h"
#include "model/net_iterator.h"
#include "model/step.h"
#include "platform/base/not_built.h"
#include "tests/app_doc/xref_fixture.h"

namespace symbols_test {

using xref_fixture::XRefTest;

// M10.0 in both steps and both transitions, M10.1 set in S2 and read by
// T1, A4.0 only in S1.
const char* const kSymbolsSource =
    "FUNCTION_BLOCK \"Symbols\"\n"
    "CMPSET\n"
    "         Z9Takro-Version: 3000\n"
    "         FBInterface: Standard\n"
    "END_CMPSET\n\n"
    "INITIAL_STEP First (*$_NUM 1*):\n"
    "M10.0   (S)\n"
    "A4.0   (N)\n"
    "END_STEP\n\n"
    "STEP Second (*$_NUM 2*):\n"
    "M10.0   (R)\n"
    "M10.1   (S)\n"
    "END_STEP\n\n"
    "TRANSITION Start (*$_NUM 1*)\n"
    "  FROM First\n"
    "  TO Second\n"
    "CONDITION :=  M10.1 AND M10.0\n"
    "END_TRANSITION\n\n"
    "TRANSITION Back (*$_NUM 2*)\n"
    "  FROM Second\n"
    "  TO First (*$_JUMP*)\n"
    "CONDITION :=  M10.0\n"
    "END_TRANSITION\n\n"
    "END_FUNCTION_BLOCK\n";

// The host's operand dialog as the document drives it.
struct DialogCalls {
  HAUTOBJ symbolTable = nullptr;
  long item = 0;
  std::vector<std::string> names;
  int shown = 0;
};

class CDialogDouble : public IHostDialog {
 public:
  explicit CDialogDouble(DialogCalls& calls) : m_calls(calls) {}
  void SetFlags(HAUTOBJ table) override { m_calls.symbolTable = table; }
  void SetItem(long item, const std::vector<std::string>& names) override {
    m_calls.item = item;
    m_calls.names = names;
  }
  void Show() override { ++m_calls.shown; }

 private:
  DialogCalls& m_calls;
};

class SymbolsTest : public XRefTest {
 protected:
  void SetUp() override {
    XRefTest::SetUp();
    doc = Saved("Symbols", 31, kSymbolsSource);
    ASSERT_TRUE(doc);
    tk::objbase::RegisterVerb("EDIT", [this](const tk::objbase::VerbCall& call) {
      seen.push_back(call.parameter);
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
    DocApp().createHostDialog = nullptr;
    DocApp().selectInterfaceNames = nullptr;
    doc.reset();
    XRefTest::TearDown();
  }
  CStep* Step(int number) {
    for (CNode* node : CNetIterator(doc->GetBlock(), kFilterSteps, kModeColumnFirst, nullptr))
      if (node->GetNumber() == number) return static_cast<CStep*>(node);
    return nullptr;
  }
  std::vector<CLObject*> AllNodes() {
    std::vector<CLObject*> nodes;
    for (CNode* node : CNetIterator(doc->GetBlock(), kFilterStepsAndTransitions, kModeColumnFirst, nullptr))
      nodes.push_back(node);
    return nodes;
  }

  std::unique_ptr<CTqDocV3> doc;
  std::vector<std::string> seen;
  std::vector<std::string> boxes;
};

TEST_F(SymbolsTest, TheSelectionGivesEachNameOnceInOrderOfFirstUse) {
  CSymbolsVisitor symbols(doc.get(), false);
  std::vector<CLObject*> objects = AllNodes();
  // A step reached twice counts once.
  objects.push_back(Step(1));
  symbols.VisitSelection(objects);
  EXPECT_EQ((std::vector<std::string>{"M10.0", "A4.0", "M10.1"}), symbols.GetPrimary());
  EXPECT_TRUE(symbols.GetSecondary().empty());
  EXPECT_FALSE(symbols.GetResultFlag());
}

TEST_F(SymbolsTest, StopAtFirstEndsTheWalkAfterTheFirstObjectWithAName) {
  CSymbolsVisitor symbols(doc.get(), true);
  symbols.VisitSelection(AllNodes());
  EXPECT_EQ((std::vector<std::string>{"M10.0", "A4.0"}), symbols.GetPrimary());
}

TEST_F(SymbolsTest, OperandTextsByTheirForm) {
  struct Case {
    const char* text;
    bool added;
    std::vector<std::string> primary, secondary;
  } cases[] = {
      {"M10.1", true, {"M10.1"}, {}},
      {"%M10.1", true, {"M10.1"}, {}},
      // Unknown to the front: listed as it stands, in the other list.
      {"Pump", true, {}, {"Pump"}},
      // A placeholder is looked up but never listed.
      {"??", true, {}, {}},
      {"IN", false, {}, {}},
      {"TEMP", false, {}, {}},
      // Unknown to the front: the quoted name alone, cut before the member.
      {"\"Tank\".Level", true, {}, {"\"Tank\""}},
      {"\"Ta.nk\"", true, {}, {"\"Ta.nk\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CSymbolsVisitor symbols(doc.get(), false);
    EXPECT_EQ(c.added, symbols.AddOperand(c.text) != FALSE);
    EXPECT_EQ(c.primary, symbols.GetPrimary());
    EXPECT_EQ(c.secondary, symbols.GetSecondary());
  }
}

TEST_F(SymbolsTest, ACallGivesItsBlockAndItsInstanceDataBlock) {
  struct Case {
    const char* callee;
    std::vector<std::string> names;
  } cases[] = {
      {"FB12,DB3", {"FB12", "DB3"}},
      {"FB12", {"FB12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callee);
    CActItem call(doc.get(), "CALL", c.callee, "");
    ASSERT_TRUE(call.IsCall());
    CSymbolsVisitor symbols(doc.get(), false);
    call.Accept(&symbols);
    std::vector<std::string> names = symbols.GetPrimary();
    names.insert(names.end(), symbols.GetSecondary().begin(), symbols.GetSecondary().end());
    EXPECT_EQ(c.names, names);
  }
}

TEST_F(SymbolsTest, TheHostDialogTakesTheLastQuotedNameOfEachOperand) {
  EXPECT_THROW(doc->ShowHostOperandDialog({"M10.1"}, false), CNotBuiltError);
  DialogCalls calls;
  DocApp().createHostDialog = [&calls] { return std::make_unique<CDialogDouble>(calls); };
  doc->ShowHostOperandDialog({"\"Tank\".Level", "M10.1", "\"\""}, true);
  EXPECT_EQ(1, calls.shown);
  EXPECT_EQ(IHostDialog::kSymbolItems, calls.item);
  EXPECT_EQ(doc->GetLink()->GetSymbolTable(), calls.symbolTable);
  EXPECT_EQ((std::vector<std::string>{"Tank", "M10.1", "\"\""}), calls.names);
  doc->ShowHostOperandDialog({"M10.0"}, false);
  EXPECT_EQ(2, calls.shown);
  EXPECT_EQ(IHostDialog::kAddressItems, calls.item);
}

// The operand list's rows reach the interface through the document: a
// text that names a symbol enables the command, the names go to the
// interface editor's selection.
TEST_F(SymbolsTest, TheOperandListsRowsAreSelectedInTheInterface) {
  IDocCrossReferences& refs = doc->Services().CrossReferences();
  EXPECT_TRUE(refs.NamesInterfaceSymbol("M10.1"));
  EXPECT_FALSE(refs.NamesInterfaceSymbol("IN"));
  EXPECT_THROW(refs.SelectInInterface({"M10.1"}), CNotBuiltError);
  std::vector<std::string> names;
  DocApp().selectInterfaceNames = [&names](CTqDoc&, const std::vector<std::string>& given) {
    names = given;
    return true;
  };
  EXPECT_FALSE(refs.SelectInInterface({"IN"}));
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(refs.SelectInInterface({"%M10.1", "IN", "M10.0"}));
  EXPECT_EQ((std::vector<std::string>{"M10.1", "M10.0"}), names);
}

TEST_F(SymbolsTest, CrossReferencesOpenTheUsingBlockOrReportAMissingText) {
  EXPECT_FALSE(doc->ShowCrossReferences("", nullptr, "", false, true));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("7616")) << boxes[0];
  EXPECT_TRUE(seen.empty());

  // Written in S2, line 2: the block opens at that place.
  EXPECT_TRUE(doc->ShowCrossReferences("w", nullptr, "M10.1", false, true));
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("XREF 10 2 2 4294967295 4294967295", seen[0]);
  // A block address without references: the block itself, with a new network.
  EXPECT_TRUE(doc->ShowCrossReferences("", nullptr, "FB31", true, true));
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ("APPEND_NET", seen[1]);
}

}  // namespace symbols_test
