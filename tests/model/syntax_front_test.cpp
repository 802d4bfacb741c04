// Syntax strings against the compiler front: what the library offers is
// asked and its answer passed on, the call check with its offer to create
// a missing instance data block, and the front without library instance.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "compiler/tkcomp.h"
#include "model/check_job.h"
#include "model/syntax_string.h"
#include "tests/model/compiler_fixture.h"

namespace {

// Stands in for the library's call parser. It records each text exactly as it arrives and hands
// back whatever a test put into `next`, which stays in force until the test replaces it.
class CParserDouble : public CCallParseService {
 public:
  Result ParseCall(const std::string& call) override {
    calls.push_back(call);
    return next;
  }
  Result next;
  std::vector<std::string> calls;
};

// Records how the call's parameter list is rebuilt.
class CCallLineDouble : public CCompositeStxElement {
 public:
  // The entry tells whether a job came along, so a test can tell a plain line check from one made
  // with a job.
  BOOL Check(CSyntaxString*, CCompiler*, CCheckJob* job) override {
    calls.push_back(job ? "check with job" : "check");
    return TRUE;
  }
  void Bind() override {}
  // Returns FALSE on purpose: the call's own check is still expected to succeed in the rebuild
  // test.
  BOOL RebuildParams(CCallString*, CCompiler*, BOOL hostFlag, CCheckJob* job) override {
    calls.push_back(std::string("rebuild") + (hostFlag ? " marked" : "") + (job ? " with job" : ""));
    return FALSE;
  }
  std::vector<std::string> calls;
};

// Answers TRUE for the container marker, which the call reads from the active document and passes
// on as `hostFlag`.
class CMarkedDoc : public CCompilerDoc {
 public:
  BOOL IsContainerMarked() override { return TRUE; }
};

// The library session of the fixture, as a version-3 front.
class SyntaxFrontTest : public CompilerTest {
 protected:
  // Replaces the front made by the base fixture. The old one is released before the new one is
  // built, so `doc.compiler` has to be set again or it would point to a destroyed object.
  // `recording` is taken before the move because the unique_ptr is empty afterwards.
  void SetUp() override {
    CompilerTest::SetUp();
    compiler.reset();
    auto front = std::make_unique<CRecordingFront>(ModelLock(), Record());
    ASSERT_TRUE(front->HasSession());
    recording = front.get();
    compiler = std::move(front);
    doc.compiler = compiler.get();
    recording->SetCallParser(&parser);
    recording->SetCallCheckHost(&host);
  }
  // Drops both text outputs, as the callers only compare the code. `asking` is merely an id handed
  // over: the check itself runs on the test's thread.
  int32_t Check(const std::string& call, std::thread::id asking = std::this_thread::get_id()) {
    std::string absolute, symbolic;
    return recording->CheckCall(call, absolute, symbolic, asking);
  }
  // Not owned: `compiler` holds the same object and decides how long it lives.
  CRecordingFront* recording = nullptr;
  CParserDouble parser;
  CHostDouble host;
};

}  // namespace

TEST_F(SyntaxFrontTest, LibraryAnswersArePassedOnNeverQuietSuccesses) {
  CActOpd1String first("M1.0");
  first.Parse(nullptr);
  ASSERT_EQ(1u, first.GetPartCount()) << "the split of the line";
  EXPECT_THROW(first.GetPart(1), std::out_of_range);

  // The accepted text is replaced by the library's form, so "m 1.0" becomes "M1.0". The refused
  // "Q9.9.9" below keeps what was typed.
  CActPartString part("m 1.0");
  EXPECT_TRUE(part.Parse(nullptr)) << "the signal-list description";
  EXPECT_EQ(0u, part.GetErrorNumber());
  EXPECT_EQ("M1.0", part.GetText());
  CActPartString unknown("Q9.9.9");
  EXPECT_FALSE(unknown.Parse(nullptr));
  EXPECT_EQ("Q9.9.9", unknown.GetText());

  CActOpd2String second("t#5s");
  EXPECT_TRUE(second.Parse(nullptr));
  EXPECT_EQ("T#5s", second.GetText());
  CActOpd2String refused("M1.0");
  EXPECT_FALSE(refused.Parse(nullptr));
  EXPECT_EQ(420u, refused.GetErrorNumber());

  // Takes the double away so that the call goes to the library session itself. The later operand
  // checks need no parser.
  recording->SetCallParser(nullptr);
  CCallString call("FB12,DB3");
  EXPECT_FALSE(call.Parse(nullptr)) << "the library parses the call: FB12 is not in the project";
  EXPECT_EQ(113u, call.GetErrorNumber());
  EXPECT_EQ(CCallString::kNone, call.GetBlockKind()) << "an invalid callee has no address";
  EXPECT_EQ(-1, call.GetInstanceNumber());

  CSyntaxOpd operand("M1.0");
  EXPECT_EQ('M', operand.GetOperandKind());
  COperandInfo info;
  // Preset to values the answer does not contain, so that an overwritten field (area 9 to 4) can
  // be told from one left alone (access 2).
  info.area = 9;
  info.access = 2;
  info.compiler = compiler.get();
  operand.GetXrefInfo(info);
  EXPECT_EQ(4, info.area);
  EXPECT_EQ(1, info.width);
  EXPECT_EQ(1, info.byteAddress);
  EXPECT_EQ(0, info.bit);
  EXPECT_EQ(2, info.access) << "access and front are left as they are";
  CSyntaxOpd constant("5");
  EXPECT_EQ('K', constant.GetOperandKind());
  // Reuses the filled `info`: the area must go from 4 back to 0, not keep the value of M1.0.
  constant.GetXrefInfo(info);
  EXPECT_EQ(0, info.area) << "constants have no cross references";
  EXPECT_EQ(compiler.get(), info.compiler);
}

TEST_F(SyntaxFrontTest, CalleeTakesTheCheckedFormsAndItsAddress) {
  // In order: error code, callee, instance, absolute text, symbolic text. The absolute text
  // becomes the call's text and the symbolic one its alternative.
  parser.next = {0, "FB12", "DB3", "FB12,DB3", "Motor,MotorDB"};
  CCallString call;
  // Setting the text already runs the check. The parser gets it as typed, blanks included, and is
  // asked just once although several getters follow.
  call.SetText("fb 12, db 3");
  EXPECT_TRUE(call.IsValid());
  EXPECT_EQ("FB12,DB3", call.GetText());
  EXPECT_EQ("Motor,MotorDB", call.GetAlternative());
  EXPECT_EQ(CCallString::kFB, call.GetBlockKind());
  EXPECT_EQ(12, call.GetBlockNumber());
  EXPECT_EQ(CCallString::kDB, call.GetInstanceKind());
  EXPECT_EQ(3, call.GetInstanceNumber());
  EXPECT_EQ((std::vector<std::string>{"fb 12, db 3"}), parser.calls);

  // The callee is filled in although the code is an error. The block kind must still be kNone, so
  // the code decides and not the callee text.
  parser.next = {426, "FB12", "", "", ""};
  call.SetText("FB12,X");
  EXPECT_FALSE(call.IsValid());
  EXPECT_EQ(426u, call.GetErrorNumber());
  EXPECT_EQ(CCallString::kNone, call.GetBlockKind());
}

TEST_F(SyntaxFrontTest, ParameterRebuildGetsTheJobAndTheContainerMarker) {
  CMarkedDoc marked;
  marked.compiler = compiler.get();
  // `marked` is local, so the fixture's document is made active again before the test ends.
  SetActiveModelDoc(&marked);
  CCallLineDouble line;
  CCallString call("FB1,DB1");
  call.SetComposite(&line);
  parser.next = {0, "FB1", "DB1", "FB1,DB1", ""};
  CCheckJob job;
  job.SetCompiler(compiler.get());
  EXPECT_TRUE(call.Check(&job));
  // The first check rebuilds the parameters with the job. The second, with the text unchanged,
  // only checks the line and passes no job.
  EXPECT_TRUE(call.Check(&job));
  EXPECT_EQ((std::vector<std::string>{"rebuild marked with job", "check"}), line.calls);
  SetActiveModelDoc(&doc);
}

TEST_F(SyntaxFrontTest, CallCheckOffersToCreateAMissingInstance) {
  // `asked` holds the question's number and the names in it, `compiles` the arguments of each
  // compile, `shown` the messages after a failure. For FB5 with DB7 the compile starts 5, 7, 0;
  // SFB4 turns the third value into 1, and a callee that is no FB gives -1 as the first. A
  // declined offer returns the parser's code, while a compile replaces it with its own result, 0
  // or 24.
  struct Case {
    const char* name;
    int32_t code;
    const char *callee, *instance;
    bool hostDriven, yes, otherThread;
    int32_t compileResult;
    std::vector<std::string> asked;
    std::vector<std::vector<int32_t>> compiles;
    std::vector<std::string> shown;
    int32_t result;
  } cases[] = {
      {"no", 114, "FB5", "DB7", false, false, false, 0, {"50274 DB7"}, {}, {}, 114},
      {"yes", 114, "FB5", "DB7", false, true, false, 0, {"50274 DB7"}, {{5, 7, 0, 1, 8}}, {}, 0},
      {"system block", 114, "SFB4", "DB7", false, true, false, 0, {"50274 DB7"}, {{4, 7, 1, 1, 8}}, {}, 0},
      {"does not fit", 115, "FB5", "DB7", false, true, false, 0, {"50275 DB7 FB5"}, {{5, 7, 0, 1, 8}}, {}, 0},
      {"116", 116, "FB5", "DB7", false, false, false, 0, {"50276 DB7"}, {}, {}, 116},
      {"percent", 114, " %FB5", " %DB7 ", false, true, false, 24, {"50274 DB7"}, {{5, 7, 0, 1, 8}},
       {"50277  %DB7 "}, 24},
      {"host driven", 114, "FB5", "DB7", true, false, false, 24, {}, {{5, 7, 0, 1, 8}}, {}, 24},
      {"worker thread", 114, "FB5", "DB7", false, true, true, 0, {}, {}, {}, 114},
      {"no instance", 114, "FB5", "", false, true, false, 0, {}, {}, {}, 114},
      {"other code", 420, "FB5", "DB7", false, true, false, 0, {}, {}, {}, 420},
      {"not an FB", 114, "FC5", "DB7", false, true, false, 0, {"50274 DB7"}, {{-1, 7, 0, 1, 8}}, {}, 0},
  };
  // The id comes from a thread that has ended, which is enough because only ids are compared. It
  // differs from the running test thread's id.
  std::thread::id other;
  std::thread([&] { other = std::this_thread::get_id(); }).join();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parser.next = {c.code, c.callee, c.instance, "", ""};
    // Assigned in place, so the pointer registered with the front in SetUp stays valid while the
    // records of the previous case vanish.
    host = CHostDouble{};
    host.hostDriven = c.hostDriven;
    host.yes = c.yes;
    recording->compiles.clear();
    recording->result = c.compileResult;
    EXPECT_EQ(c.result, Check("call", c.otherThread ? other : std::this_thread::get_id()));
    EXPECT_EQ(c.asked, host.asked);
    EXPECT_EQ(c.compiles, recording->compiles);
    EXPECT_EQ(c.shown, host.shown);
  }
}

TEST_F(SyntaxFrontTest, ACallCheckedOnAnotherThreadNeverAsks) {
  parser.next = {114, "FB5", "DB7", "", ""};
  host.yes = true;
  // Here the whole parse runs on the worker, so the front must find out the asking thread by
  // itself. The join comes before the records are read.
  std::thread([&] {
    CCallString call("FB5,DB7");
    call.Parse(nullptr);
  }).join();
  ASSERT_EQ(1u, parser.calls.size()) << "the check reached the front";
  EXPECT_TRUE(host.asked.empty());
  EXPECT_TRUE(recording->compiles.empty());
}

TEST_F(SyntaxFrontTest, CallsNeedAVersion3Front) {
  CCompilerV2 v2(ModelLock());
  doc.compiler = &v2;
  CCallString call("FB1,DB1");
  EXPECT_FALSE(call.Parse(nullptr));
  EXPECT_EQ(1u, call.GetErrorNumber());
  EXPECT_EQ(CCallString::kNone, call.GetBlockKind());
  // `v2` ends with this test, so the document gets the fixture's front back first.
  doc.compiler = compiler.get();
}

TEST(FrontWithoutInstanceTest, AnswersItsNothingValuesAndTextsStayAsTyped) {
  CCompilerV3 front(ModelLock());
  // Filled beforehand to prove that the front clears its outputs instead of leaving them
  // untouched.
  std::vector<std::string> parts{"x"};
  EXPECT_EQ(0, front.SplitActLine("M1.0", parts));
  EXPECT_TRUE(parts.empty());
  COperandDesc desc;
  EXPECT_EQ(4, front.GetActOperandDesc("M1.0", desc));
  EXPECT_EQ('-', desc.area);
  CSignalDesc signal;
  EXPECT_EQ(420, front.GetSignalListDesc("M1.0", 2, signal));
  CXrefDesc xref;
  EXPECT_EQ(420, front.GetXrefDesc("M1.0", xref));
  std::string absolute = "x", symbolic = "y";
  EXPECT_EQ(0, front.CheckCall("FB1,DB1", absolute, symbolic));
  EXPECT_TRUE(absolute.empty() && symbolic.empty());
  EXPECT_EQ(4, front.CompileData(1, 1, 0, 1, 8));
  CActLineCheck line = front.CheckActLine("S1 N", "M1.0", "");
  EXPECT_EQ(0, line.code);
  EXPECT_TRUE(line.op.empty());

  CCompilerDoc doc;
  doc.compiler = &front;
  // No fixture here: the document is made active by hand and taken away at the end, before it is
  // destroyed.
  SetActiveModelDoc(&doc);
  CCallString call;
  call.SetText("FB12,DB3");
  EXPECT_TRUE(call.IsValid());
  EXPECT_EQ("FB12,DB3", call.GetText()) << "an empty answer does not wipe the callee";
  // The parser gave no callee, so kind and numbers come from the kept text "FB12,DB3".
  EXPECT_EQ(CCallString::kFB, call.GetBlockKind());
  EXPECT_EQ(3, call.GetInstanceNumber());
  CActOpd2String second;
  second.SetText("T#5S");
  EXPECT_EQ("T#5S", second.GetText());
  EXPECT_TRUE(CActOpd1String("M1.0").Parse(nullptr));
  SetActiveModelDoc(nullptr);
}

namespace {
// A line that refuses every check without setting an error number.
class CFailingLine : public CCompositeStxElement {
 public:
  BOOL Check(CSyntaxString*, CCompiler*, CCheckJob*) override { return FALSE; }
  void Bind() override {}
};
}  // namespace

TEST(FrontWithoutInstanceTest, SecondOperandFollowsItsLine) {
  CCompilerV3 front(ModelLock());
  CCompilerDoc doc;
  doc.compiler = &front;
  SetActiveModelDoc(&doc);
  CFailingLine line;
  CActOpd2String second("T#5S");
  EXPECT_TRUE(second.Parse(nullptr));
  // The same text passed a moment ago without a line, so only the line can cause the failure.
  second.SetComposite(&line);
  EXPECT_FALSE(second.Parse(nullptr)) << "a line that fails makes the operand invalid";
  EXPECT_EQ(0u, second.GetErrorNumber());
  SetActiveModelDoc(nullptr);
}

TEST(SyntaxOpdCopyTest, TargetIsCheckedThenTakesTheSourcesState) {
  CCompilerV3 front(ModelLock());
  CCompilerDoc doc;
  doc.compiler = &front;
  SetActiveModelDoc(&doc);
  CFailingLine line;
  CActOpd2String source("T#5S");
  source.SetComposite(&line);
  source.SetError(426);
  source.SetSymbolicText("Wait");
  CActOpd2String target("x");
  // Error 426 must come from the source: a check failing through this line alone leaves the number
  // at 0, as the test above shows. The line pointer is shared, not copied.
  target = source;
  EXPECT_EQ("T#5S", target.GetText());
  EXPECT_EQ("Wait", target.GetAlternative());
  EXPECT_EQ(426u, target.GetErrorNumber());
  EXPECT_FALSE(target.IsValid());
  EXPECT_EQ(&line, target.GetComposite());

  CActPartString part("M1.0");
  part.SetError(7);
  CActPartString copy(part);
  EXPECT_EQ(7u, copy.GetErrorNumber()) << "the copy constructor does not check";
  SetActiveModelDoc(nullptr);
}
