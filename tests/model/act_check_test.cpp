// The check of action lines on the real compiler library: each part gets
// its own code and normalised text, the operator its event and qualifier,
// the first operand its parts; a step's list files one message per failing
// part, located at the action's index; operands describe themselves for the
// operand tables and cross references.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/act_list.h"
#include "model/check_job.h"
#include "tests/model/compiler_fixture.h"

namespace act_check_test {

class ActCheckTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    NewChainOf(&step);
    job.SetCompiler(compiler.get());
    job.SetBlock(doc.GetBlock());
    job.SetMessageList(&sink);
    quiet.SetCompiler(compiler.get());
    quiet.SetBlock(doc.GetBlock());
  }
  CActItem* Add(const std::string& op, const std::string& opd1, const std::string& opd2 = "") {
    return step->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, op, opd1, opd2), -1);
  }

  CStep* step = nullptr;
  CMessageSinkDouble sink;
  CCheckJob job;
  CCheckJob quiet;  // files nothing, as in the background check
};

TEST_F(ActCheckTest, EachPartOfALineGetsItsCodeAndForm) {
  ASSERT_EQ(0, compiler->DefineStep(3, "Fill"));
  const struct {
    const char *op, *opd1, *opd2;
    bool ok;
    const char *opText, *opd1Text, *opd1Symbolic;
    uint32_t opError, opd1Error;
    const char *event, *qualifier;
    int count;
  } cases[] = {
      {"s1 n", "m 1.0", "", true, "S1 N", "M1.0", "M1.0", 0, 0, "S1", "N", 1},
      {"s1 on", "S3", "", true, "S1 ON", "S003", "Fill", 0, 0, "S1", "ON", 1},
      {"S1 ON", "M1.0", "", false, "S1 ON", "M1.0", "M1.0", 0, 421, "S1", "ON", 1},
      {"X1N", "M1.0", "", false, "X1N", "M1.0", "M1.0", 401, 0, "", "X1N", 1},
      {"S", "MW10 := MW12", "", false, "S", "MW10 := MW12", "MW10 := MW12", 413, 0, "", "S", 1},
      {"?", "???", "", true, "?", "???", "???", 0, 0, "", "?", 0},  // the placeholder line stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.opd1);
    CActItem* item = Add(c.op, c.opd1, c.opd2);
    EXPECT_EQ(c.ok, item->Check(&quiet) != FALSE);
    EXPECT_EQ(c.opText, item->GetOperator().GetText());
    EXPECT_EQ(c.opd1Text, item->GetOperand1().GetText());
    std::string symbolic;
    item->GetOperand1().GetSymbolicText(symbolic);
    EXPECT_EQ(c.opd1Symbolic, symbolic);
    EXPECT_EQ(c.opError, item->GetOperator().GetErrorNumber());
    EXPECT_EQ(c.opd1Error, item->GetOperand1().GetErrorNumber());
    std::string event, qualifier;
    item->GetOperator().GetEvent(event);
    item->GetOperator().GetQualifier(qualifier);
    EXPECT_EQ(c.event, event);
    EXPECT_EQ(c.qualifier, qualifier);
    EXPECT_EQ(c.count, item->GetOperator().GetOperandCount());
  }
}

TEST_F(ActCheckTest, ASecondOperandIsCheckedWhenTheOperatorTakesOne) {
  CActItem* delayed = Add("d", "M1.0", " T#5S ");
  EXPECT_TRUE(delayed->Check(&quiet));
  EXPECT_TRUE(delayed->GetOperator().HasSecondOperand());
  EXPECT_TRUE(delayed->HasOperand2());
  EXPECT_EQ("T#5s", delayed->GetOperand2().GetText()) << "as the library writes times";
  std::string text;
  ASSERT_TRUE(delayed->GetSearchText(2, text));
  EXPECT_EQ("T#5s", text);

  CActItem* refused = Add("D", "M1.0", "M2.0");
  EXPECT_FALSE(refused->Check(&quiet));
  EXPECT_NE(0u, refused->GetOperand2().GetErrorNumber());
  EXPECT_FALSE(refused->IsOperand2Valid());
}

TEST_F(ActCheckTest, TheListFilesOneMessagePerFailingPartAtTheActionsIndex) {
  step->SetNumber(6, TRUE);
  Add("S1 N", "M1.0");
  Add("S1 ON", "M1.0");      // the operand is no step
  Add("X1N", "M1.0");        // no such operator
  Add("S", "MW10 := MW12");  // an assignment needs an N action
  Add("D", "M1.0", "M2.0");  // no time value
  EXPECT_FALSE(step->GetActList()->CheckSyntax(&job));
  const std::vector<std::string> want{"400/1/1:421", "400/2/0:401", "400/3/0:413", "400/4/2:426"};
  EXPECT_EQ(want, sink.Describe());
  for (const auto& r : sink.records) EXPECT_EQ(step, r.locationObject);
  EXPECT_EQ("M1.0", sink.records[0].text);

  // A clean list passes and files nothing.
  sink.records.clear();
  CStep* clean = S(step->AppendSuccessor()->AppendSuccessor());
  clean->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "N", "A1.0", ""), -1);
  clean->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "S1 R", "M2.0", ""), -1);
  EXPECT_TRUE(clean->GetActList()->CheckSyntax(&job));
  EXPECT_TRUE(sink.records.empty());
}

TEST_F(ActCheckTest, OperandsOfALineForTablesAndCrossReferences) {
  CActItem* assign = Add("N", "MW10 := MW12 + MW14");
  ASSERT_TRUE(assign->Check(&quiet));
  std::vector<std::string> parts;
  for (int i = 0; CSyntaxOpd* operand = assign->GetOperand(i); ++i) parts.push_back(operand->GetText());
  EXPECT_EQ((std::vector<std::string>{"MW10", "MW12", "MW14"}), parts);

  const struct {
    int index;
    bool found;
    uint8_t access;
  } cases[] = {{0, true, 2}, {1, true, 1}, {2, true, 1}, {3, false, 0}, {-1, false, 0}};
  for (const auto& c : cases) {
    COperandInfo info;
    info.compiler = compiler.get();
    EXPECT_EQ(c.found, assign->GetOperandInfo(info, c.index) != FALSE) << c.index;
    if (!c.found) continue;
    EXPECT_EQ(c.access, info.access) << c.index;
    EXPECT_NE(0, info.area) << "described by the front";
  }

  CActItem* delayed = Add("D", "M1.0", "T#5S");
  ASSERT_TRUE(delayed->Check(&quiet));
  ASSERT_EQ(1u, delayed->GetOperand1().GetPartCount());
  EXPECT_EQ(&delayed->GetOperand2(), delayed->GetOperand(1)) << "the second operand follows the parts";
  EXPECT_EQ(nullptr, delayed->GetOperand(2));
  COperandInfo info;
  EXPECT_TRUE(delayed->GetOperandInfo(info, 0));
  EXPECT_EQ(2, info.access);
  EXPECT_TRUE(delayed->GetOperandInfo(info, 1));
  EXPECT_EQ(1, info.access);
}

// A document whose block shows symbols.
class CSymbolicDoc : public CCompilerDoc {
 public:
  BOOL IsContainerMarked() override { return TRUE; }
};

TEST_F(ActCheckTest, WithSymbolsShownTheSymbolicFormsAreChecked) {
  CSymbolicDoc symbolicDoc;
  symbolicDoc.compiler = compiler.get();
  ASSERT_EQ(0, compiler->DefineStep(3, "Fill"));
  CActItem item(&symbolicDoc, "S1 ON", "S3", "");
  job.SetBlock(symbolicDoc.GetBlock());
  ASSERT_TRUE(item.Check(&job));
  EXPECT_EQ("S003", item.GetOperand1().GetText());
  std::string symbolic;
  item.GetOperand1().GetSymbolicText(symbolic);
  EXPECT_EQ("Fill", symbolic);
  EXPECT_TRUE(item.Check(&job)) << "the symbolic form checks as well";

  // A refused operand keeps its symbolic text as the absolute one.
  item.GetOperand1().SetSymbolicText("Nowhere");
  EXPECT_FALSE(item.Check(&job));
  EXPECT_EQ("Nowhere", item.GetOperand1().GetText());
}

TEST_F(ActCheckTest, AFrontWithoutInstanceLeavesTheLineAsTyped) {
  CCompiler idle(ModelLock());
  doc.compiler = &idle;
  CActItem item(&doc, "s1 n", "m 1.0", "");
  job.SetCompiler(&idle);
  EXPECT_TRUE(item.Check(&job));
  EXPECT_EQ("s1 n", item.GetOperator().GetText());
  EXPECT_EQ("m 1.0", item.GetOperand1().GetText());
  EXPECT_TRUE(sink.records.empty());
  doc.compiler = compiler.get();
}

}  // namespace act_check_test
