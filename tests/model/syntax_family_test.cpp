/*
 * Checks the strings that make up an action line, which are operators, calls and call parameters,
 * and how their checks travel. A string that belongs to a line passes its check to that line,
 * which sets the error on the asking string; Check with a job then files a failure in the job's
 * message list. CLineDouble plays the line and CSinkDouble the list. The line is reached through
 * the compiler front of the active document, so the fixture makes its document active first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/tkcomp.h"
#include "model/check_job.h"
#include "model/syntax_string.h"
#include "platform/resources/language_resources.h"
#include "tests/model/compiler_fixture.h"

namespace {

// A line that fails with a chosen error number for the string that asks,
// and records what it was asked.
class CLineDouble : public CCompositeStxElement {
 public:
  BOOL Check(CSyntaxString* asking, CCompiler* compiler, CCheckJob* job) override {
    calls.push_back(job ? "check with job" : "check");
    EXPECT_NE(nullptr, compiler);
    // The verdict goes back in two ways, as the error number on the asking string and as the
    // return value; 0 means success in both.
    asking->SetError(error);
    return error == 0 ? TRUE : FALSE;
  }
  void Bind() override {}
  BOOL RebuildParams(CCallString*, CCompiler*, BOOL, CCheckJob*) override {
    calls.push_back("rebuild");
    return FALSE;
  }
  uint32_t error = 0;
  std::vector<std::string> calls;
};

class CSinkDouble : public CCompileMessageSink {
 public:
  // Records are copied, so a test can read them after the job has reused its own record.
  void AddMessage(const CCompileMessageRecord& r) override { filed.push_back(r); }
  std::vector<CCompileMessageRecord> filed;
};

// A document whose compiler front has no library instance.
class SyntaxFamilyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.compiler = &front;
    SetActiveModelDoc(&doc);
  }
  // The document dies with the fixture, so the active pointer must be cleared before that.
  void TearDown() override { SetActiveModelDoc(nullptr); }
  // Declared before the document because members are destroyed in reverse order: the document,
  // which points to the front, goes first.
  CCompilerV3 front{ModelLock()};
  CCompilerDoc doc;
};

}  // namespace

TEST(ActOperatorTest, SplitOperator) {
  struct Case {
    const char* text;
    int count;
    const char *event, *qualifier;
    // A letter with a digit in front is the event, the next word the qualifier, and any word after
    // it the operand. "S1 CS C5" gives "S1", "CS" and an operand word, while in "S C" the S has no
    // digit and so is the qualifier. The `second` answer follows the count passed in, being TRUE
    // in the rows with 2, whatever the text holds.
    BOOL operandWord, second;
  } cases[] = {
      {"N", 1, "", "N", FALSE, FALSE},          {"S1 N", 1, "S1", "N", FALSE, FALSE},
      {"V1 D", 2, "V1", "D", FALSE, TRUE},      {"S1 CS", 2, "S1", "CS", FALSE, TRUE},
      {"S1 CALL", 1, "S1", "CALL", FALSE, FALSE}, {"CS C5", 1, "", "CS", TRUE, FALSE},
      {"S C", 1, "", "S", TRUE, FALSE},         {"S1 CD", 1, "S1", "CD", FALSE, FALSE},
      {"S1 CS C5", 2, "S1", "CS", TRUE, TRUE},
  };
  for (const Case& c : cases) {
    CActOpString op(c.text);
    op.SplitOperator(c.count);
    std::string event, qualifier;
    op.GetEvent(event);
    op.GetQualifier(qualifier);
    EXPECT_EQ(c.event, event) << c.text;
    EXPECT_EQ(c.qualifier, qualifier) << c.text;
    EXPECT_EQ(c.operandWord, op.HasOperandWord()) << c.text;
    EXPECT_EQ(c.second, op.HasSecondOperand()) << c.text;
  }
  EXPECT_EQ(-1, CActOpString("N").GetOperandCount()) << "unset until the line check splits";
}

TEST(ActOperatorTest, DescriptionsAreLookedUpExactly) {
  struct Case {
    const char *qualifier, *event;
    // An id of 0 means not found. Lower case is not found either, so "n" and "s1" have no
    // description.
    int qualifierId, eventId;
  } cases[] = {{"N", "S1", 50289, 50278}, {"TR", "R1", 50301, 50285}, {"TD", "V0", 50300, 50281},
               {"L", "A1", 50303, 50284}, {"n", "s1", 0, 0},           {"X", "", 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.qualifierId, CActOpString::QualifierTextId(c.qualifier)) << c.qualifier;
    EXPECT_EQ(c.eventId, CActOpString::EventTextId(c.event)) << c.event;
  }

  // Just two ids get a text, so that a known event without one can be tested: "S1" has id 50278
  // but yields an empty description.
  const tk::resources::BuiltinString texts[] = {{50290, "set"}, {50279, "falling edge"}};
  tk::resources::RegisterBuiltinStrings(texts);
  tk::resources::LanguageResources resources;
  struct Line {
    const char *text, *qualifierText, *eventText;
  } lines[] = {{"S0 S", "set", "falling edge"}, {"S1 S", "set", ""}, {"s0 Q", "", ""}};
  for (const Line& l : lines) {
    CActOpString op(l.text);
    op.SplitOperator(1);
    // The preset text proves that GetDescription overwrites both strings, with an empty one when
    // nothing is found.
    std::string q = "stale", e = "stale";
    op.GetDescription(resources, q, e);
    EXPECT_EQ(l.qualifierText, q) << l.text;
    EXPECT_EQ(l.eventText, e) << l.text;
  }
  // The registration is not tied to any object here, so it would otherwise carry over into later
  // tests.
  tk::resources::ClearBuiltinStrings();
}

TEST(ActOperatorTest, CallOperatorNeedsAValidText) {
  // Case does not matter for the call operator, unlike in the description lookup.
  EXPECT_TRUE(CActOpString("s1 call").IsCallOperator());
  EXPECT_FALSE(CActOpString("S1 N").IsCallOperator());
  CActOpString failed("CALL");
  // The text still reads CALL, but a string carrying an error does not count as a call.
  failed.SetError(12);
  EXPECT_FALSE(failed.IsCallOperator());
}

TEST_F(SyntaxFamilyTest, LineMembersTakeTheLineCheck) {
  CLineDouble line;
  CActOpString op("S1 N");
  CCallParamString param("M1.0");
  for (CSyntaxOpd* s : std::vector<CSyntaxOpd*>{&op, &param}) {
    s->SetComposite(&line);
    // An old error must not influence the result: the line overwrites the 3 with its own verdict.
    s->SetError(3);
    EXPECT_TRUE(s->Parse(nullptr)) << "the line check is what decides";
    line.error = 7;
    EXPECT_FALSE(s->Parse(nullptr));
    EXPECT_EQ(7u, s->GetErrorNumber());
    // Reset so that the next member starts with a line that accepts.
    line.error = 0;
  }
  EXPECT_EQ((std::vector<std::string>{"check", "check", "check", "check"}), line.calls)
      << "the line is never checked with the job";

  SetActiveModelDoc(nullptr);
  // The operator still carries 7 from the loop and the line would now answer 9, so TRUE shows that
  // neither was consulted.
  line.error = 9;
  EXPECT_TRUE(op.Parse(nullptr)) << "without a front only the flag is cleared";
  EXPECT_EQ(4u, line.calls.size());
}

TEST(CallStringTest, BlockAndInstanceAddress) {
  struct Case {
    const char* text;
    unsigned char blockKind;
    int16_t blockNumber;
    unsigned char instanceKind;
    // Kind 255 means no address. Prefixes must be upper case, the number must run to the end of
    // its part, and 32767 passes where 99999 does not. The two halves are read separately, so
    // "XY3,DB1" still yields DB 1, but an empty block part, as in ",DB3", yields no instance
    // either.
    int16_t instanceNumber;
  } cases[] = {
      {"FB12,DB3", 14, 12, 10, 3},   {"SFC46", 13, 46, 255, -1}, {"FB123456", 255, -1, 255, -1},
      {"FC7,SDB2", 12, 7, 11, 2},    {"SFB99999", 255, -1, 255, -1}, {"SFB32767", 15, 32767, 255, -1},
      {"XY3,DB1", 255, -1, 10, 1},   {"FB,DB", 255, -1, 255, -1}, {"FB1A,DB2X", 255, -1, 255, -1},
      {",DB3", 255, -1, 255, -1},    {"", 255, -1, 255, -1},     {"fb1", 255, -1, 255, -1},
  };
  for (const Case& c : cases) {
    CCallString call(c.text);
    call.ParseBlockAddress();
    call.ParseInstanceAddress();
    EXPECT_EQ(c.blockKind, call.GetBlockKind()) << c.text;
    EXPECT_EQ(c.instanceKind, call.GetInstanceKind()) << c.text;
    // The number is compared just for a recognised address; the -1 in the other rows is a filler.
    if (c.blockKind != 255) {
      EXPECT_EQ(c.blockNumber, call.GetBlockNumber()) << c.text;
    }
    if (c.instanceKind != 255) {
      EXPECT_EQ(c.instanceNumber, call.GetInstanceNumber()) << c.text;
    }
  }
  CCallString fresh;
  EXPECT_EQ(CCallString::kNone, fresh.GetBlockKind());
  EXPECT_EQ(-1, fresh.GetBlockNumber());
}

TEST(CallStringTest, CalleeChange) {
  struct Case {
    const char *previous, *current;
    // Changing the instance number or the case leaves the callee the same, but gaining an instance
    // part, as from "FB1" to "FB1,DB1", counts as a change.
    bool changed;
  } cases[] = {{"FB1,DB1", "FB1,DB2", false}, {"FB1,DB1", "FB2,DB1", true}, {"fb1,db1", "FB1,DB9", false},
               {"FB1", "FB1", false},         {"FB1", "FB1,DB1", true},    {"", "FB1", true},
               {"FB1", "", true}};
  for (const Case& c : cases) EXPECT_EQ(c.changed, CCallString::CalleeChanged(c.previous, c.current)) << c.previous << " -> " << c.current;
}

TEST_F(SyntaxFamilyTest, ParameterListIsRebuiltOnlyForANewCallee) {
  CLineDouble line;
  CCallString call;
  // The line has to be attached before the first text, or it would not see the rebuild that this
  // text causes.
  call.SetComposite(&line);
  call.SetText("FB1,DB1");
  // The new callee is remembered even though the double answers FALSE to the rebuild.
  EXPECT_EQ("FB1,DB1", call.GetPreviousCallee());
  call.SetText("FB1,DB2");
  call.SetText("FB2,DB2");
  // From no callee to FB1 is a rebuild, a new DB alone is an ordinary check, and FB2 is a rebuild
  // again.
  EXPECT_EQ((std::vector<std::string>{"rebuild", "check", "rebuild"}), line.calls);
}

TEST(CallParamTest, TextsAndAccess) {
  struct Case {
    const char* section;
    // Exactly "IN" gives 1; the other sections here give 2, including lower-case "in".
    int access;
  } cases[] = {{"IN", 1}, {"OUT", 2}, {"IN_OUT", 2}, {"in", 2}};
  for (const Case& c : cases) {
    CCallParamString p("M1.0");
    p.SetSection(c.section);
    EXPECT_EQ(c.access, p.GetAccess()) << c.section;
  }
  CCallParamString p("E1.0");
  p.SetFormalName("Start");
  p.SetDataType("BOOL");
  p.SetParserText("x");
  EXPECT_EQ("Start", p.GetFormalName());
  EXPECT_EQ("BOOL", p.GetDataType());
  EXPECT_EQ("x", p.GetParserText());
  EXPECT_EQ("E1.0", p.GetText()) << "the setters check nothing";
}

TEST_F(SyntaxFamilyTest, CheckFilesFailuresWithTheCallersLocation) {
  struct Case {
    uint32_t error;
    // All three non-zero errors make the check fail, but 12 alone reaches the list; 7648 and
    // 0xFFFFFFFF are reported through the result only.
    bool filed;
  } cases[] = {{0, false}, {12, true}, {7648, false}, {0xFFFFFFFFu, false}};
  for (const Case& c : cases) {
    CLineDouble line;
    line.error = c.error;
    CSinkDouble sink;
    CCheckJob job;
    job.SetCompiler(&front);
    job.SetMessageList(&sink);
    // The caller fills in the location beforehand; Check adds the error number and the text and
    // must leave these two as they are.
    job.GetMessageRecord().locationWord = 5;
    job.GetMessageRecord().linePart = 1;
    CActOpString op("S1 Q");
    op.SetComposite(&line);
    EXPECT_EQ(c.error == 0 ? TRUE : FALSE, op.Check(&job)) << c.error;
    // This has to stop the test on a mismatch, because the first record is read next.
    ASSERT_EQ(c.filed ? 1u : 0u, sink.filed.size()) << c.error;
    if (c.filed) {
      EXPECT_EQ(static_cast<int32_t>(c.error), sink.filed[0].errorNumber);
      EXPECT_EQ("S1 Q", sink.filed[0].text);
      EXPECT_EQ(5, sink.filed[0].locationWord);
      EXPECT_EQ(1, sink.filed[0].linePart);
    }
  }

  // A background run has no list: the result only.
  CLineDouble line;
  line.error = 12;
  CCheckJob quiet;
  quiet.SetCompiler(&front);
  // The poll would report Escape at once, yet Check returns normally: a job without a list is not
  // interrupted.
  quiet.SetEscapePoll([] { return true; });
  CActOpString op("S1 Q");
  op.SetComposite(&line);
  EXPECT_FALSE(op.Check(&quiet));
}

TEST_F(SyntaxFamilyTest, EscapeEndsTheRunWithAMessage) {
  CSinkDouble sink;
  CCheckJob job;
  job.SetCompiler(&front);
  job.SetMessageList(&sink);
  job.SetEscapePoll([] { return true; });
  // Non-zero values make the zeros expected below meaningful: the interrupt message belongs to no
  // line, so the location is cleared.
  job.GetMessageRecord().locationWord = 5;
  job.GetMessageRecord().linePart = 2;
  CSyntaxString text("anything");
  try {
    // The string itself is valid, so the exception comes from the poll; the message is filed
    // before it is thrown.
    text.Check(&job);
    FAIL() << "no interrupt";
  } catch (const CUserInterrupt& e) {
    EXPECT_STREQ("user interrupt", e.what());
  }
  ASSERT_EQ(1u, sink.filed.size()) << "a valid string files only the interrupt";
  EXPECT_EQ(7602, sink.filed[0].errorNumber);
  EXPECT_EQ(0, sink.filed[0].locationWord);
  EXPECT_EQ(0, sink.filed[0].linePart);
}
