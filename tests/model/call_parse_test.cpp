// Block calls on the real compiler library and a project with the called
// blocks: the parser's items, parameters matched to the callee's interface
// in call actions and permanent calls, the parameter list following a new
// callee (7647) or refusing to lose a value (7648), and the model's parser
// serving the front's call check.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/act_list.h"
#include "model/call_parser.h"
#include "model/check_job.h"
#include "model/function_call.h"
#include "model/op_list.h"
#include "tests/model/compiler_fixture.h"

namespace call_parse_test {

// FC2 (IN1, IN2), FC3 (IN1, IN2, IN3), FC4 (IN3), FB5 with its instances
// DB7 and DB8 (START in, DONE out, V in/out), on a version-3 front.
class CallParseTest : public CompilerTest {
 protected:
  // The blocks are created first, so the version-3 front made afterwards finds them in the
  // project. The job is given this front, the block and the sink once here; a test that switches
  // to another front has to switch the job as well.
  void SetUp() override {
    CompilerTest::SetUp();
    CreateBlock(AUT_TYPE_FC, "FC2", 2, "VAR_INPUT IN1 : BOOL; IN2 : BOOL; END_VAR\n");
    CreateBlock(AUT_TYPE_FC, "FC3", 3, "VAR_INPUT IN1 : BOOL; IN2 : BOOL; IN3 : BOOL; END_VAR\n");
    CreateBlock(AUT_TYPE_FC, "FC4", 4, "VAR_INPUT IN3 : BOOL; END_VAR\n");
    CreateBlock(
        AUT_TYPE_FB, "FB5", 5,
        "VAR_INPUT START : BOOL; END_VAR\nVAR_OUTPUT DONE : BOOL; END_VAR\nVAR_IN_OUT V : WORD; END_VAR\n");
    CreateInstanceData(7, 5);
    CreateInstanceData(8, 5);
    // The fixture's own front is released before another one opens on the same record. The
    // document and the job hold plain pointers, so both must be pointed at the new front before
    // any call is made.
    compiler.reset();
    compiler = std::make_unique<CCompilerV3>(ModelLock(), Record());
    ASSERT_TRUE(compiler->HasSession());
    doc.compiler = compiler.get();
    NewChainOf(&step);
    job.SetCompiler(compiler.get());
    job.SetBlock(doc.GetBlock());
    job.SetMessageList(&sink);
  }
  // The list takes over the item; the returned pointer is good as long as the item stays in the
  // list. The callee is looked up through whichever front doc.compiler names at that moment, so a
  // test that wants another front sets it before calling this.
  CActItem* AddCall(const std::string& callee) {
    return step->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "CALL", callee, ""), -1);
  }
  // Gives the whole parameter list as NAME=value texts in list order, with nothing after the sign
  // for an empty value, so one comparison covers names, order and values.
  static std::vector<std::string> Params(CLObject* call) {
    std::vector<std::string> out;
    for (int i = 0; i < call->GetParamCount(); ++i)
      out.push_back(call->GetParam(i)->GetFormalName() + "=" + call->GetParam(i)->GetText());
    return out;
  }

  CStep* step = nullptr;
  CMessageSinkDouble sink;
  CCheckJob job;
};

TEST_F(CallParseTest, TheParserAnswersOneItemPerFormalParameter) {
  CCallParser parser(compiler.get());
  parser.SetActual("M1.1", 1);  // the places below are filled with empty items
  parser.SetCallee("fc 3");
  parser.SetActual("m 1.0", 0);
  // Places 0 and 1 are held so far, filled in reverse order. Parse replaces them with one item for
  // each formal parameter of FC3, which is why the count is 3 afterwards.
  EXPECT_EQ(2, parser.GetCount());
  EXPECT_EQ(424, parser.Parse()) << "the first parameter code: IN3 has no value";
  ASSERT_EQ(3, parser.GetCount());
  EXPECT_EQ("FC3", parser.GetCalleeAbsolute());
  EXPECT_EQ(0, parser.GetCalleeError());
  // Item 0 is the callee itself and is not part of GetCount. The accessors taking a parameter
  // index are therefore one behind GetItem: parameter i is item i + 1.
  EXPECT_EQ("CODE", parser.GetItem(0).section);
  EXPECT_EQ("CALL", parser.GetItem(0).formalName);
  const struct {
    const char *name, *actual;
    int32_t code;
  } want[] = {{"IN1", "M1.0", 0}, {"IN2", "M1.1", 0}, {"IN3", "", 424}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(want[i].name, parser.GetFormalName(i));
    EXPECT_EQ(want[i].actual, parser.GetActualAbsolute(i));
    EXPECT_EQ(want[i].code, parser.GetError(i));
    EXPECT_EQ("IN", parser.GetSection(i));
    EXPECT_EQ("BOOL", parser.GetDataType(i));
    EXPECT_EQ("", parser.GetItem(i + 1).input) << "the answer's inputs stay empty";
  }

  // A missing block marks every parameter with 420.
  CCallParser missing(compiler.get());
  missing.SetCallee("FC99");
  missing.SetActual("M1.0", 0);
  const int32_t code = missing.Parse();
  // With a missing callee Parse returns the callee's own code. There is no interface to list, so
  // the only item besides the callee is the one actual that was set.
  EXPECT_EQ(code, missing.GetCalleeError());
  EXPECT_NE(0, code);
  ASSERT_EQ(1, missing.GetCount());
  EXPECT_NE(0, missing.GetError(0)) << "a parameter of a missing block cannot be right";

  // Without a session the library refuses the request.
  CCompiler idle(ModelLock());
  CCallParser refused(&idle);
  refused.SetCallee("FC2");
  EXPECT_NE(0, refused.Parse());
}

TEST_F(CallParseTest, ACallActionTakesTheCalleesInterface) {
  CActItem* call = AddCall("fc 3");
  EXPECT_TRUE(call->IsCall());
  EXPECT_EQ("FC3", call->GetCallee().GetText());
  EXPECT_EQ((std::vector<std::string>{"IN1=", "IN2=", "IN3="}), Params(call));
  // FindParam with a value looks the parameter up by name, stores the value and answers its index.
  // The stored text is the normalized one, "M1.0" for "m 1.0", as the comparison below shows.
  EXPECT_EQ(0, call->FindParam("IN1", "m 1.0"));
  call->SetParamValue("M1.1", 1);
  call->SetParamValue("E2.0", 2);
  EXPECT_EQ((std::vector<std::string>{"IN1=M1.0", "IN2=M1.1", "IN3=E2.0"}), Params(call));
  EXPECT_TRUE(step->GetActList()->CheckSyntax(&job));
  EXPECT_TRUE(sink.records.empty());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(call->IsParamValid(i));
    EXPECT_EQ("IN", call->GetParam(i)->GetSection());
    EXPECT_EQ("BOOL", call->GetParam(i)->GetDataType());
  }
  EXPECT_EQ("IN1;IN2;IN3;", call->GetAssignedParamNames());

  // A refused value and a missing one: one message each, at part 2i + 2.
  call->SetParamValue("XYZ", 1);
  // An input without a value is an error of its own: setting the empty text takes back E2.0 and
  // makes the check file 424 for IN3.
  call->SetParamValue("", 2);
  EXPECT_FALSE(step->GetActList()->CheckSyntax(&job));
  ASSERT_EQ(2u, sink.records.size());
  // IN2 has index 1, so its part is 2 * 1 + 2 = 4; IN3 has index 2 and gets 6.
  EXPECT_EQ(4, sink.records[0].linePart);
  EXPECT_NE(0, sink.records[0].errorNumber);
  EXPECT_EQ(6, sink.records[1].linePart);
  EXPECT_EQ(424, sink.records[1].errorNumber);
  EXPECT_FALSE(call->IsParamValid(1));
}

TEST_F(CallParseTest, ACalleeWithMoreParametersKeepsTheValues) {
  CActItem* call = AddCall("FC2");
  call->FindParam("IN1", "M1.0");
  // Values follow their parameter by name. Each parameter of FC2 also exists in FC3, so M1.0 stays
  // at IN1 and only an empty IN3 is added.
  call->SetCallString("FC3");
  EXPECT_EQ((std::vector<std::string>{"IN1=M1.0", "IN2=", "IN3="}), Params(call));
  EXPECT_EQ(0, call->GetMismatch());

  // The interface of the callee grows in the project: the next check with
  // messages fits the list and says so.
  CFunctionCall permanent(doc.GetBlock());
  permanent.SetTextMember("FC2");
  permanent.FindParam("IN1", "M1.0");
  permanent.SetParamValue("M1.1", 1);
  CActItem* action = AddCall("FC2");
  action->FindParam("IN2", "M2.0");
  // Both calls were made while FC2 still had two inputs. Their lists stay as they are until a
  // check compares them with the changed interface.
  SetBlockInterface(FindBlock(AUT_TYPE_FC, 2), "VAR_INPUT IN1 : BOOL; IN2 : BOOL; IN4 : INT; END_VAR\n");
  // The item is checked directly and not through its action list, so the location has to be set by
  // hand.
  job.GetMessageRecord().locationWord = 0;
  action->Check(&job);
  EXPECT_EQ((std::vector<std::string>{"IN1=", "IN2=M2.0", "IN4="}), Params(action));
  ASSERT_FALSE(sink.records.empty());
  EXPECT_EQ(7647, sink.records[0].errorNumber);
  EXPECT_EQ(1, sink.records[0].kind);
  EXPECT_EQ(1, sink.records[0].linePart);
  EXPECT_EQ("FC2", sink.records[0].text);
  // The number before the colon is the line part: 1 for the callee, then 2 for the empty IN1
  // (index 0) and 6 for the empty IN4 (index 2). IN2 has kept M2.0 and gets no message.
  EXPECT_EQ((std::vector<std::string>{"0/0/1:7647", "0/0/2:424", "0/0/6:424"}), sink.Describe())
      << "then the empty inputs";

  sink.records.clear();
  permanent.CheckSyntax(&job);
  EXPECT_EQ((std::vector<std::string>{"IN1=M1.0", "IN2=M1.1", "IN4="}), Params(&permanent));
  EXPECT_EQ(0, permanent.GetMismatch());
}

TEST_F(CallParseTest, ACalleeThatWouldLoseAValueIsRefused) {
  CActItem* call = AddCall("FC2");
  call->FindParam("IN1", "M1.0");
  CCallParamString* in1 = call->GetParam(0);
  // FC4 has only IN3, so the M1.0 at IN1 would have no place in the new list. The call takes the
  // new callee text but keeps the old parameters and marks the mismatch.
  call->SetCallString("FC4");
  EXPECT_EQ(1, call->GetMismatch());
  EXPECT_EQ((std::vector<std::string>{"IN1=M1.0", "IN2="}), Params(call)) << "nothing is lost";
  EXPECT_EQ(in1, call->GetParam(0));
  EXPECT_EQ(7648u, call->GetCallee().GetErrorNumber());
  for (int i = 0; i < 2; ++i) EXPECT_EQ(7648u, call->GetParam(i)->GetErrorNumber());
  EXPECT_FALSE(step->GetActList()->CheckSyntax(&job));
  // The callee and both parameters carry 7648, yet only one message comes out, at part 1, the
  // place of the callee.
  EXPECT_EQ((std::vector<std::string>{"400/0/1:7648"}), sink.Describe()) << "filed once";

  // A permanent call in that state checks its callee only.
  CFunctionCall permanent(doc.GetBlock());
  permanent.SetTextMember("FC2");
  permanent.FindParam("IN2", "M1.0");
  permanent.SetTextMember("FC4");
  ASSERT_EQ(1, permanent.GetMismatch());
  sink.records.clear();
  EXPECT_FALSE(permanent.CheckSyntax(&job));
  EXPECT_EQ(1, job.GetMessageRecord().locationWord) << "no parameter was checked";
  EXPECT_TRUE(sink.records.empty()) << "7648 is not filed by the strings again";

  // Back to a callee that fits: the list is whole again and checked.
  permanent.SetTextMember("FC2");
  EXPECT_EQ(0, permanent.GetMismatch());
  // IN2 still holds M1.0 from before the mismatch, but IN1 was left empty. Without a value here
  // the check would fail with 424.
  permanent.SetParamValue("M1.1", 0);
  EXPECT_TRUE(permanent.CheckSyntax(&job));
  // The location word shows how far the check went: 1 above, where it stopped at the callee, and 4
  // here, where both parameters were visited too.
  EXPECT_EQ(4, job.GetMessageRecord().locationWord);
}

TEST_F(CallParseTest, TheInstanceAloneChangingKeepsTheParameters) {
  CActItem* call = AddCall("FB5,DB7");
  ASSERT_EQ(3, call->GetParamCount());
  call->FindParam("START", "M1.0");
  // The pointers are kept, not just the texts, so that a list rebuilt with equal contents would
  // still fail the comparison.
  std::vector<CCallParamString*> before{call->GetParam(0), call->GetParam(1), call->GetParam(2)};
  call->SetCallString("fb5 , db8");
  EXPECT_EQ("FB5,DB8", call->GetCallee().GetText());
  EXPECT_EQ(before,
            (std::vector<CCallParamString*>{call->GetParam(0), call->GetParam(1), call->GetParam(2)}));
  EXPECT_EQ("M1.0", call->GetParam(0)->GetText());
  EXPECT_EQ(CCallString::kFB, call->GetCallee().GetBlockKind());
  EXPECT_EQ(8, call->GetCallee().GetInstanceNumber());

  // Operands of a call: the callee as its block, the parameters by section.
  const struct {
    int index;
    bool found;
    uint8_t access;
  } cases[] = {{-2, false, 0}, {-1, true, 1}, {0, true, 1}, {1, true, 2}, {2, true, 3}, {3, false, 0}};
  // Index -1 is the callee and 0 to 2 are the parameters; -2 and 3 lie just outside. Access is 1
  // for the input START, 2 for the output DONE and 3 for the in/out V. The 9 set beforehand is
  // none of these, so an access left unwritten would be noticed.
  for (const auto& c : cases) {
    COperandInfo info;
    info.compiler = compiler.get();
    info.access = 9;
    EXPECT_EQ(c.found, call->GetOperandInfo(info, c.index) != FALSE) << c.index;
    if (c.found) {
      EXPECT_EQ(c.access, info.access) << c.index;
    }
  }
  COperandInfo callee;
  callee.compiler = compiler.get();
  ASSERT_TRUE(call->GetOperandInfo(callee, -1));
  COperandInfo block;
  block.compiler = compiler.get();
  // The comparison value comes from a call text without a data block. Equal area and text mean
  // that the instance DB8 plays no part in the callee's description.
  CCallString("FB5").GetXrefInfo(block);
  EXPECT_EQ(block.area, callee.area) << "an FB callee is described as its block";
  EXPECT_EQ(block.text, callee.text);
}

TEST_F(CallParseTest, TheModelsParserServesTheFrontsCallCheck) {
  CHostDouble host;
  CCallParserService service(compiler.get());
  compiler->SetCallParser(&service);
  compiler->SetCallCheckHost(&host);
  std::string absolute, symbolic;
  EXPECT_EQ(0, compiler->CheckCall("fb 5 , db 7", absolute, symbolic));
  EXPECT_EQ("FB5,DB7", absolute);
  EXPECT_EQ(114, compiler->CheckCall("FB5,DB11", absolute, symbolic));
  EXPECT_EQ((std::vector<std::string>{"50274 DB11"}), host.asked) << "the instance name as written";
  EXPECT_EQ(0, compiler->CheckCall("FC2", absolute, symbolic));
  EXPECT_EQ("FC2", absolute);
  // The service and the host are locals of this test, while the front belongs to the fixture and
  // outlives them, so the front must let go of both before the test returns.
  compiler->SetCallParser(nullptr);
  compiler->SetCallCheckHost(nullptr);
}

TEST_F(CallParseTest, OnlyACallLooksUpItsCallee) {
  CHostDouble host;
  compiler->SetCallCheckHost(&host);
  CActItem* simple = step->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "N", "FC12", ""), -1);
  // The operand FC12 does not exist in the project. Changing the operation among simple ones
  // leaves it a plain operand; only CALL turns the same text into a callee, and that starts the
  // lookup.
  simple->SetText("R");
  simple->SetText("S");
  EXPECT_TRUE(host.asked.empty()) << "a simple action's operand is no block to copy";
  simple->SetText("CALL");
  EXPECT_EQ("FC12", simple->GetCallee().GetText());
  EXPECT_EQ((std::vector<std::string>{"50451 FC12"}), host.asked) << "a call's missing block is offered";
  compiler->SetCallCheckHost(nullptr);
}

TEST_F(CallParseTest, CallsNeedAFullFront) {
  // A version-2 front knows no calls in actions.
  CCompilerV2 v2(ModelLock(), Record());
  doc.compiler = &v2;
  CActItem* call = AddCall("FC2");
  EXPECT_EQ(1u, call->GetCallee().GetErrorNumber());
  EXPECT_EQ(0, call->GetParamCount());

  // A front without a library instance leaves the call as typed.
  CCompilerV3 idle(ModelLock());
  doc.compiler = &idle;
  CActItem* typed = AddCall("fc 2");
  // No interface can be read without a session, so the parameter is added by hand. Callee and
  // value keep their spelling, "fc 2" and "m 1.0", since nothing normalizes them.
  typed->AddParam("IN1", 0);
  typed->SetParamValue("m 1.0", 0);
  EXPECT_EQ("fc 2", typed->GetCallee().GetText());
  EXPECT_EQ((std::vector<std::string>{"IN1=m 1.0"}), Params(typed));
  job.SetCompiler(&idle);
  EXPECT_TRUE(typed->Check(&job));
  EXPECT_TRUE(sink.records.empty());
  // The document outlives the two local fronts, so its pointer goes back to the fixture's front
  // before they are destroyed.
  doc.compiler = compiler.get();
}

}  // namespace call_parse_test
