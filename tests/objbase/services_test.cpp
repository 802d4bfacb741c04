// Error service, trace buffers, verbs and notifications.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/objbase/project_fixture.h"

namespace objbase_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct BoxRecorder {
  std::vector<tk::objbase::ErrorBox> shown;
  int answer = AUT_ANSWER_OK;
  void Install() {
    tk::objbase::SetErrorBox([this](const tk::objbase::ErrorBox& b) {
      shown.push_back(b);
      return answer;
    });
  }
};

class ErrorServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorService();
    box_.Install();
    trace_ = AUTCreateTraceBuffer(0, 0);
    ASSERT_EQ(AUT_OK, AUTSetActiveTraceBuffer(trace_));
  }
  void TearDown() override {
    AUTDeleteTraceBuffer(trace_);
    ResetErrorService();
  }
  void AllModes(int mode) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, mode);
  }
  BoxRecorder box_;
  HAUTTRACE trace_ = nullptr;
};

TEST_F(ErrorServiceTest, ModeOfTheSeverityClassDecidesBetweenBoxHoldAndTrace) {
  struct Case {
    int severity, mode;
    int answer;         // what the box answers
    int expectResult;   // AUTLogError0's result
    bool expectBox, expectHeld;
  } cases[] = {
      {3, AUT_ERRMODE_SHOW, AUT_ANSWER_OK, AUT_ANSWER_OK, true, false},
      {3, AUT_ERRMODE_QUIET, AUT_ANSWER_OK, 0, false, false},
      {2, AUT_ERRMODE_DELAY, AUT_ANSWER_OK, 0, false, true},
      {0, AUT_ERRMODE_ASK, AUT_ANSWER_YES, AUT_ANSWER_YES, true, false},
      {1, AUT_ERRMODE_ASK, AUT_ANSWER_NO, AUT_ANSWER_NO, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "severity " << c.severity << " mode " << c.mode);
    AllModes(AUT_ERRMODE_QUIET);
    // Classes: 2 errors (severity 3 and above), 1 severity 2, 0 notes.
    int cls = c.severity >= 3 ? 2 : c.severity == 2 ? 1 : 0;
    AUTSetErrMode(cls, 0, c.mode);
    box_.shown.clear();
    box_.answer = c.answer;
    AUTResetTraceBuffer(trace_);
    EXPECT_EQ(c.expectResult, AUTLogError0("TKR", 1077, -1, c.severity));
    ASSERT_EQ(c.expectBox ? 1u : 0u, box_.shown.size());
    if (c.expectBox) {
      EXPECT_EQ(c.mode == AUT_ERRMODE_ASK, box_.shown[0].question);
    }
    ASSERT_EQ(1, AUTGetNumberOfTraceEntries(trace_));  // recorded in every mode
    EXPECT_EQ(c.expectHeld ? 0 : -1, AUTFlushDelayedError(nullptr, 0));
    EXPECT_EQ(c.expectBox || c.expectHeld ? 1u : 0u, box_.shown.size());
  }
}

TEST_F(ErrorServiceTest, SetErrModeAnswersThePreviousModeOfEachOfTheNine) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(AUT_ERRMODE_SHOW, AUTSetErrMode(i, j, 10 * i + j));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(10 * i + j, AUTSetErrMode(i, j, 0));
  EXPECT_EQ(-1, AUTSetErrMode(3, 0, 1));
  EXPECT_EQ(-1, AUTSetErrMode(0, -1, 1));
}

TEST_F(ErrorServiceTest, TextsComeFromTheMessageTableWithInsertions) {
  AllModes(AUT_ERRMODE_QUIET);
  tk::objbase::AddMessageText("TKR", 1043, {"Object %1 not found in %2", 1, "tkr.hlp", 77, 5});
  tk::objbase::AddMessageText("TKR", 7000, {"Plain text", 0, "", 0, 0});
  tk::objbase::AddMessageText("TKR", 425, {"%1 The operand %2 is not Boolean.", 0, "", 0, 0});
  tk::objbase::AddMessageText("TKR", 7001, {"%1 %2", 0, "", 0, 0});
  struct Case {
    int number, shown;
    const char* t1;
    const char* t2;
    std::string text;
    int group, helpId, service;
  } cases[] = {
      {1043, -1, "FB1", "Demo", "Object FB1 not found in Demo", 1, 77, 5},
      {7000, -1, "extra", nullptr, "Plain text extra", 0, 0, 0},
      {9999, 55, nullptr, nullptr, "TKR 55", 1, 0, 0},
      {9999, -1, "a", "b", "TKR 9999: a b", 1, 0, 0},
      // Insertions that end in a blank, or are empty, leave one blank.
      {425, -1, "(S1, Action 2) ", "MW10", "(S1, Action 2) The operand MW10 is not Boolean.", 0, 0, 0},
      {425, -1, nullptr, nullptr, "The operand is not Boolean.", 0, 0, 0},
      // A text that comes out blank shows the module and the number.
      {7001, -1, nullptr, nullptr, "TKR 7001", 0, 0, 0},
  };
  for (const Case& c : cases) {
    AUTLogError2("TKR", c.number, c.shown, 3, c.t1, c.t2);
    HAUTENTRY e = AUTGetLastTraceEntry(trace_);
    ASSERT_NE(nullptr, e);
    char text[128], help[32];
    ASSERT_EQ(AUT_OK, AUTGetTraceText(e, text, sizeof text));
    EXPECT_EQ(c.text, text);
    EXPECT_EQ(c.group, AUTGetTraceErrGroup(e));
    EXPECT_EQ(c.helpId, AUTGetTraceHelpID(e));
    EXPECT_EQ(c.service, AUTGetTraceServiceNumber(e));
    EXPECT_EQ(c.number, AUTGetTraceErrorID(e));
    ASSERT_EQ(AUT_OK, AUTGetTraceHelpFile(e, help, sizeof help));
    EXPECT_EQ(c.number == 1043 ? "tkr.hlp" : "", std::string(help));
    // A null entry reads the last entry of the active buffer.
    EXPECT_EQ(c.text, tk::objbase::TraceText(nullptr));
    EXPECT_EQ(AUT_OK, AUTReleaseTraceEntry(e));
    EXPECT_EQ(AUT_E_HANDLE, AUTReleaseTraceEntry(e));
  }
  // Severity 2 without a table entry counts as a warning.
  AUTLogError0("TKR", 9999, -1, 2);
  EXPECT_EQ(0, AUTGetTraceErrGroup(nullptr));
  AUTLogErrorNumber(AUT_E_NOTFOUND, 3);
  EXPECT_EQ("the object does not exist", tk::objbase::TraceText(nullptr));
  AUTLogErrorNumber(static_cast<int>(0x8000005C), 3);
  EXPECT_EQ("host error 0x8000005C", tk::objbase::TraceText(nullptr));
}

TEST_F(ErrorServiceTest, TitleGoesWithTheNextShownOrHeldError) {
  AllModes(AUT_ERRMODE_QUIET);
  AUTSetErrorTitle("Compare");
  AUTLogError0("TKR", 1, -1, 3);  // quiet: keeps the title for the next one
  AUTSetErrMode(2, 0, AUT_ERRMODE_SHOW);
  AUTLogError0("TKR", 2, -1, 3);
  AUTLogError0("TKR", 3, -1, 3);
  ASSERT_EQ(2u, box_.shown.size());
  EXPECT_EQ("Compare", box_.shown[0].title);
  EXPECT_EQ("", box_.shown[1].title);
}

TEST_F(ErrorServiceTest, HeldErrorsWaitForTheFlushOfTheirBuffer) {
  AllModes(AUT_ERRMODE_DELAY);
  AUTLogError0("TKR", 1, -1, 3);
  AUTLogError1("TKR", 2, -1, 2, "x");
  EXPECT_TRUE(box_.shown.empty());
  HAUTTRACE other = AUTCreateTraceBuffer(0, 0);
  AUTSetActiveTraceBuffer(other);
  EXPECT_EQ(-1, AUTFlushDelayedError(nullptr, 0));  // nothing held in the active one
  HAUTENTRY last = AUTGetLastTraceEntry(trace_);
  EXPECT_EQ(0, AUTFlushDelayedError(last, 0));
  ASSERT_EQ(2u, box_.shown.size());
  EXPECT_EQ("TKR 1", box_.shown[0].text);
  EXPECT_EQ(-1, AUTFlushDelayedError(last, 0));  // shown once only
  AUTReleaseTraceEntry(last);
  AUTDeleteTraceBuffer(other);
  EXPECT_EQ(nullptr, AUTGetActiveTraceBuffer());
}

TEST_F(ErrorServiceTest, WithoutBoxOrBufferErrorsGoToStderr) {
  tk::objbase::SetErrorBox({});
  AUTSetActiveTraceBuffer(nullptr);
  AllModes(AUT_ERRMODE_QUIET);
  AUTSetErrMode(0, 0, AUT_ERRMODE_ASK);
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, AUTLogError1("TKR", 5, -1, 3, "quiet"));
  EXPECT_EQ(AUT_ANSWER_NO, AUTLogError0("TKR", 6, -1, 0));  // no one to answer: no
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("TKR 5: quiet"));
  EXPECT_THAT(err, HasSubstr("TKR 6"));
}

TEST_F(ErrorServiceTest, TraceBuffersKeepTheirNewestEntriesUpToTheCapacity) {
  AllModes(AUT_ERRMODE_QUIET);
  HAUTTRACE small = AUTCreateTraceBuffer(2, 0);
  AUTSetActiveTraceBuffer(small);
  for (int n = 1; n <= 3; ++n) AUTLogError0("M", n, -1, 3);
  ASSERT_EQ(2, AUTGetNumberOfTraceEntries(small));
  std::vector<int> ids;
  for (int i = 0; i < 2; ++i) {
    HAUTENTRY e = AUTGetTraceEntry(small, i);
    ids.push_back(AUTGetTraceErrorID(e));
    AUTReleaseTraceEntry(e);
  }
  EXPECT_THAT(ids, ElementsAre(2, 3));
  EXPECT_EQ(nullptr, AUTGetTraceEntry(small, 2));
  EXPECT_EQ(AUT_OK, AUTResetTraceBuffer(small));
  EXPECT_EQ(0, AUTGetNumberOfTraceEntries(small));
  EXPECT_EQ(nullptr, AUTGetLastTraceEntry(small));
  EXPECT_EQ(AUT_OK, AUTDeleteTraceBuffer(small));
  EXPECT_EQ(-1, AUTGetNumberOfTraceEntries(small));
  EXPECT_EQ(AUT_E_HANDLE, AUTSetActiveTraceBuffer(small));
}

// ---- verbs ----------------------------------------------------------------

using VerbTest = ProjectTest;

TEST_F(VerbTest, VerbsReachTheirHandlerAndUnhandledOnesDidNotStart) {
  HAUTOBJ fb = Block("FB1");
  HAUTARRAY objs = AUTObjectArrayCreate();
  AUTObjectArrayAdd(objs, fb);
  AUTObjectArrayAdd(objs, nullptr);
  EXPECT_EQ(AUT_E_NOTOOL, AUTDoVerb(fb, "COMPARE_EX", objs, "", 3, "a;b", 0));
  EXPECT_EQ(1, AUTDoTypeVerb(AUT_TYPE_PROJECT, AUT_TYPEVERB_PROJECT_CHECK, AUT_TYPE_PROJECT, 1, 255, 0, 0));

  tk::objbase::VerbCall seen;
  tk::objbase::RegisterVerb("compare_ex", [&](const tk::objbase::VerbCall& c) {
    seen = c;
    return 0;
  });
  tk::objbase::TypeVerbCall typeSeen;
  tk::objbase::RegisterTypeVerb(AUT_TYPE_PROJECT, AUT_TYPEVERB_PROJECT_CHECK, [&](const tk::objbase::TypeVerbCall& c) {
    typeSeen = c;
    return 0;
  });
  EXPECT_EQ(0, AUTDoVerb(fb, "COMPARE_EX", objs, "p", 3, "a;b", 4));
  EXPECT_EQ(fb, seen.object);
  EXPECT_EQ("COMPARE_EX", seen.verb);
  EXPECT_THAT(seen.objects, ElementsAre(fb, nullptr));
  EXPECT_EQ("p", seen.parameter);
  EXPECT_EQ(3, seen.openMode);
  EXPECT_EQ("a;b", seen.path);
  EXPECT_EQ(4, seen.flags);
  EXPECT_EQ(0, AUTDoTypeVerb(AUT_TYPE_PROJECT, AUT_TYPEVERB_PROJECT_CHECK, AUT_TYPE_PROJECT, 9, 255, 0, 0));
  EXPECT_EQ(9, typeSeen.id);
  EXPECT_EQ(255, typeSeen.flag);

  tk::objbase::RegisterVerb("edit", [](const tk::objbase::VerbCall&) -> int { throw std::runtime_error("x"); });
  EXPECT_EQ(AUT_E_NOTOOL, AUTDoVerb(fb, "edit", nullptr, nullptr, 0, nullptr, 0));
  EXPECT_EQ(AUT_E_ARG, AUTDoVerb(fb, nullptr, nullptr, nullptr, 0, nullptr, 0));
  tk::objbase::RegisterVerb("compare_ex", {});
  tk::objbase::RegisterVerb("edit", {});
  tk::objbase::RegisterTypeVerb(AUT_TYPE_PROJECT, AUT_TYPEVERB_PROJECT_CHECK, {});
  EXPECT_EQ(AUT_E_NOTOOL, AUTDoVerb(fb, "COMPARE_EX", objs, "", 3, "a;b", 0));
}

// ---- notifications ----------------------------------------------------------

struct Note {
  AUTWND window;
  int kind;
  int six[6];
};

class RecordingSink : public tk::objbase::NotifySink {
 public:
  void Notify(AUTWND window, int kind, HAUTNOTIFY n) override {
    Note note{window, kind, {}};
    EXPECT_EQ(AUT_OK, AUTGetNotifyObject(n, &note.six[0], &note.six[1], &note.six[2], &note.six[3], &note.six[4],
                                         &note.six[5]));
    notes.push_back(note);
  }
  std::vector<int> Kinds() const {
    std::vector<int> k;
    for (const Note& n : notes) k.push_back(n.kind);
    return k;
  }
  std::vector<Note> notes;
};

using NotifyTest = ProjectTest;

TEST_F(NotifyTest, RegisteredWindowsHearOfChangesOfTheirTypeInTheirProject) {
  RecordingSink sink;
  tk::objbase::SetNotifySink(&sink);
  AUTWND window = reinterpret_cast<AUTWND>(std::uintptr_t{42});
  ASSERT_EQ(AUT_OK, AUTRegisterNotify(AUT_TYPE_FB, project_, AUT_NOTIFY_CODE_ALL, window));
  HAUTOBJ fb = Block("FB1");
  int id = AUTGetObjectID(fb);
  AUTSetLongAttribute(fb, 1, 1);
  AUTSetName(fb, "FB2");
  AUTCreateWithName(AUT_TYPE_DB, blocks_, "DB1", 0);  // another type
  HAUTOBJ other = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Other", 0);
  AUTCreateWithName(AUT_TYPE_FB, other, "FB1", 0);  // another project
  AUTDeleteObject(fb);
  EXPECT_THAT(sink.Kinds(), ElementsAre(AUT_NOTIFY_CREATED, AUT_NOTIFY_CHANGED, AUT_NOTIFY_RENAMED, AUT_NOTIFY_DELETED));
  for (const Note& n : sink.notes) {
    EXPECT_EQ(window, n.window);
    EXPECT_EQ(AUT_TYPE_FB, n.six[0]);
    EXPECT_EQ(id, n.six[1]);
    EXPECT_EQ(AUTGetObjectID(blocks_), n.six[3]);
    EXPECT_EQ(AUTGetObjectID(project_), n.six[5]);
  }
  // An update bracket delivers when it ends.
  sink.notes.clear();
  ASSERT_EQ(AUT_OK, AUTBeginUpdate(blocks_));
  Block("FB3");
  EXPECT_TRUE(sink.notes.empty());
  ASSERT_EQ(AUT_OK, AUTEndUpdate(blocks_));
  EXPECT_THAT(sink.Kinds(), ElementsAre(AUT_NOTIFY_CREATED));

  sink.notes.clear();
  ASSERT_EQ(AUT_OK, AUTUnRegisterNotify(AUT_TYPE_FB, project_, AUT_NOTIFY_CODE_ALL, window));
  EXPECT_EQ(AUT_E_NOTFOUND, AUTUnRegisterNotify(AUT_TYPE_FB, project_, AUT_NOTIFY_CODE_ALL, window));
  Block("FB4");
  EXPECT_TRUE(sink.notes.empty());
  EXPECT_EQ(AUT_E_HANDLE, AUTGetNotifyObject(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace objbase_test
