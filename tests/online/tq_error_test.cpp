// The editor's error object over the host error service.
#include "front/tq_error.h"

#include <gmock/gmock.h>

#include <array>
#include <string>
#include <vector>

#include "host/objbase/objbase.h"
#include "platform/resources/language_resources.h"

namespace {

using ::testing::ElementsAre;

// One call of the recording box. The box's title goes to titles_ instead, at the same index.
struct Logged {
  std::string text;
  int severity;
};

// The host error service with a recording box, all modes "show", a shared
// buffer and a private buffer as the application sets them up.
class TqErrorTest : public ::testing::Test {
 protected:
  // All modes start as "show", so a plain report reaches the recording box at once and a test can
  // read shown_ right after it. Tests about held errors switch the modes themselves.
  void SetUp() override {
    AllModes(AUT_ERRMODE_SHOW);
    tk::objbase::SetErrorBox([this](const tk::objbase::ErrorBox& b) {
      shown_.push_back({b.text, b.severity});
      titles_.push_back(b.title);
      return answer_;
    });
    private_ = AUTCreateTraceBuffer(1, 0);
    shared_ = AUTCreateTraceBuffer(50, 0);
    // The shared buffer is the active one from here on. Tests that work with another buffer check
    // that this one is active again afterwards.
    AUTSetActiveTraceBuffer(shared_);
    tk::online::SetTraceBuffers(private_, shared_);
    tk::online::SetErrorsDeferred(false);
    static const tk::resources::BuiltinString strings[] = {
        {50080, "Action"}, {50081, "Supervision"}, {50082, "Interlock"}, {50083, "Condition"},
        {50150, "Permanent"}, {50180, "Begin list"}, {50181, "End list"}, {50208, "Interface"},
        {32954, "Comment"}, {32965, "Block changed"}, {57636, "Find\nFind"}};
    tk::resources::RegisterBuiltinStrings(strings);
  }
  // Modes saved by a mute must not outlive the test, because a later mute would keep them rather
  // than save its own. The error object and the host both let go of the buffers before these are
  // deleted, and the box is replaced because it captures this fixture.
  void TearDown() override {
    tk::online::RestoreHostErrors();
    tk::online::SetErrorsDeferred(false);
    tk::online::SetTraceBuffers(nullptr, nullptr);
    tk::online::SetErrorHooks({});
    AUTSetActiveTraceBuffer(nullptr);
    AUTDeleteTraceBuffer(private_);
    AUTDeleteTraceBuffer(shared_);
    tk::objbase::SetErrorBox({});
    tk::objbase::ClearMessageTexts();
    tk::resources::ClearBuiltinStrings();
    AllModes(AUT_ERRMODE_SHOW);
  }
  static void AllModes(int mode) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, mode);
  }
  // Flattens the three by three table of modes so that two snapshots compare with one ==. The mode
  // of (1, 2) lands at index 5.
  static std::array<int, 9> Modes() {
    std::array<int, 9> m{};
    for (int i = 0; i < 9; ++i) m[static_cast<std::size_t>(i)] = AUTGetErrMode(i / 3, i % 3);
    return m;
  }
  std::vector<Logged> shown_;
  std::vector<std::string> titles_;
  // What the recording box returns. A test sets it before the report whose answer it wants to see.
  int answer_ = AUT_ANSWER_OK;
  HAUTTRACE private_ = nullptr;
  HAUTTRACE shared_ = nullptr;
};

// An object without a number has nothing to report: Report gives 0 and opens no box. Its shown
// number reads -1, not 0.
TEST_F(TqErrorTest, DefaultObjectHoldsNothingAndReportsNothing) {
  CTqError e;
  EXPECT_EQ(0, e.Number());
  EXPECT_EQ(-1, e.ShownNumber());
  EXPECT_EQ("TKR", e.Module());
  EXPECT_EQ(3, e.Severity());
  EXPECT_EQ(0, e.Report());
  EXPECT_TRUE(shown_.empty());
}

// The same number gets severity 3 from the reporting constructor and 1 from Log on an empty
// object. While errors are deferred both forms give 2.
TEST_F(TqErrorTest, SeverityByFormAndDeferral) {
  tk::objbase::AddMessageText("TKR", 1077, {"Cannot open the object set", -1, "", 0, 0});
  struct Case {
    bool deferred;
    bool viaLog;
    int expect;
  } cases[] = {{false, false, 3}, {false, true, 1}, {true, false, 2}, {true, true, 2}};
  for (const Case& c : cases) {
    shown_.clear();
    tk::online::SetErrorsDeferred(c.deferred);
    if (c.viaLog) {
      CTqError e;
      e.Log(1077, 0, 1);
    } else {
      // The constructor reports by itself, so no call to Log or Report follows.
      CTqError e(1077, 0, 1);
    }
    ASSERT_EQ(1u, shown_.size());
    EXPECT_EQ(c.expect, shown_[0].severity) << c.deferred << c.viaLog;
    EXPECT_EQ("Cannot open the object set", shown_[0].text);
  }
}

// Counting stops at the first empty text, so a second text alone is dropped and the count is 0. No
// message text is registered for 7610, so the box shows the module and number, followed by the
// texts that counted.
TEST_F(TqErrorTest, InsertionTextsCountOnlyWithAFirstText) {
  struct Case {
    std::string t1, t2;
    int count;
    std::string text;
  } cases[] = {
      {"", "second", 0, "TKR 7610"},
      {"first", "", 1, "TKR 7610: first"},
      {"first", "second", 2, "TKR 7610: first second"},
  };
  for (const Case& c : cases) {
    shown_.clear();
    CTqError e(7610, 0, c.t1, c.t2, 3);
    EXPECT_EQ(c.count, e.TextCount());
    ASSERT_EQ(1u, shown_.size());
    EXPECT_EQ(c.text, shown_[0].text);
  }
}

TEST_F(TqErrorTest, NumbersModuleAndTitle) {
  CTqError e;
  // Set only stores its values: titles_ is still empty when the first titled error is reported
  // below. The module name is cut to kModuleMax characters.
  e.Set(10, 0, 3, "A_VERY_LONG_MODULE_NAME_THAT_GOES_ON_AND_ON_AND_ON_FOR_EVER_AND_EVER", 20);
  EXPECT_EQ(CTqError::kModuleMax, e.Module().size());
  EXPECT_EQ(20, e.ShownNumber());
  // A new number also replaces the shown number, here 20 by 30.
  e.SetNumber(30);
  EXPECT_EQ(30, e.ShownNumber());
  e.SetShownNumber(40);
  EXPECT_EQ(40, e.ShownNumber());
  // -1 removes the separate shown number 40, and the error's own number 30 is shown again.
  e.SetShownNumber(-1);
  EXPECT_EQ(30, e.ShownNumber());

  // The second argument picks the title from the registered strings.
  CTqError titled(1, 32965, 3);
  ASSERT_EQ(1u, titles_.size());
  EXPECT_EQ("Block changed", titles_[0]);
  // A command's string: its prompt before the tip.
  CTqError command(1, 57636, 3);
  ASSERT_EQ(2u, titles_.size());
  EXPECT_EQ("Find", titles_[1]);
}

TEST_F(TqErrorTest, QuestionAnswerComesBackFromReport) {
  // Muting sets the modes to the given value, here "ask". The box is still called, and its answer
  // travels back through Log.
  tk::online::MuteHostErrors(AUT_ERRMODE_ASK);
  answer_ = AUT_ANSWER_YES;
  CTqError e;
  EXPECT_EQ(AUT_ANSWER_YES, e.Log(7643, 0, 0));
  tk::online::RestoreHostErrors();
}

// In "delay" mode an error goes into the shared buffer instead of the box. Without deferral the
// buffer is empty again after the first error; with deferral errors 2 and 3 stay in it until the
// flush shows both.
TEST_F(TqErrorTest, SharedBufferIsResetUnlessDeferredAndFlushShowsWhatWasHeld) {
  AllModes(AUT_ERRMODE_DELAY);
  { CTqError e(1, 0, 3); }
  EXPECT_EQ(0, AUTGetNumberOfTraceEntries(shared_));
  tk::online::SetErrorsDeferred(true);
  { CTqError e(2, 0, 3); }
  { CTqError e(3, 0, 3); }
  EXPECT_EQ(2, AUTGetNumberOfTraceEntries(shared_));
  EXPECT_TRUE(shown_.empty());
  bool raised = false;
  // The hooks are given by position and only the second is set, so a change in the order of the
  // members of ErrorHooks breaks this line.
  tk::online::SetErrorHooks({nullptr, [&] { raised = true; }, nullptr, nullptr});
  // Taken while all modes are "delay". The flush shows the held errors nevertheless, and must
  // leave the modes as it found them.
  auto before = Modes();
  EXPECT_EQ(0, tk::online::FlushDelayedErrors());
  EXPECT_TRUE(raised);
  EXPECT_EQ(before, Modes());
  ASSERT_EQ(2u, shown_.size());
  // The held entry keeps the severity it got from deferral, 2, rather than the constructor's usual
  // 3.
  EXPECT_EQ(2, shown_[0].severity);
}

// A flush returns 1 when there is nothing to show, whether the shared buffer is empty or not set
// at all, and 0 when it has shown something.
TEST_F(TqErrorTest, FlushWithAnEmptySharedBufferChangesNothing) {
  AllModes(AUT_ERRMODE_DELAY);
  auto before = Modes();
  EXPECT_EQ(1, tk::online::FlushDelayedErrors());
  EXPECT_EQ(before, Modes());
  tk::online::SetTraceBuffers(private_, nullptr);
  EXPECT_EQ(1, tk::online::FlushDelayedErrors());
}

// Only the first mute saves the modes; the second just sets 6 over 3. One restore therefore goes
// back past both and uses up what was saved.
TEST_F(TqErrorTest, MuteTwiceRestoresTheModesFromBeforeTheFirst) {
  AUTSetErrMode(1, 2, 0);
  auto before = Modes();
  tk::online::MuteHostErrors(3);
  tk::online::MuteHostErrors(6);
  EXPECT_EQ(6, AUTGetErrMode(1, 2));
  tk::online::RestoreHostErrors();
  EXPECT_EQ(before, Modes());
  AUTSetErrMode(0, 0, 4);
  tk::online::RestoreHostErrors();  // nothing saved: nothing happens
  EXPECT_EQ(4, AUTGetErrMode(0, 0));
}

// The text is fetched without leaving a trace in the shared buffer, which stays empty and is the
// active one again afterwards.
TEST_F(TqErrorTest, HostMessageTextUsesThePrivateBuffer) {
  tk::objbase::AddMessageText("TKR", 1048, {"No symbol table", -1, "", 0, 0});
  AllModes(AUT_ERRMODE_QUIET);
  CTqError keep;
  EXPECT_EQ("No symbol table", tk::online::GetHostMessageText(1048));
  EXPECT_EQ(shared_, AUTGetActiveTraceBuffer());
  EXPECT_EQ(0, AUTGetNumberOfTraceEntries(shared_));
}

TEST_F(TqErrorTest, HostCodeFormLogsTheCodesOwnText) {
  CTqError e(CTqError::HostCode{AUT_E_NOTFOUND}, 0, 3);
  ASSERT_EQ(1u, shown_.size());
  EXPECT_EQ("the object does not exist", shown_[0].text);
  // The error is known by its host code alone, so the message number stays 0.
  EXPECT_EQ(0, e.Number());
  tk::online::SetErrorsDeferred(true);
  CTqError deferred(CTqError::HostCode{AUT_E_NOTFOUND}, 0, 3);
  // Deferral lowers the severity but does not hold the error back by itself: with the modes on
  // "show" the box still opens at once.
  EXPECT_EQ(2, shown_.back().severity);
}

// Steps and transitions keep their element number, while positions inside them count from zero and
// are shown one higher: index 2 of kind 400 reads "Action 3". An index of -1 leaves the number
// out. Kinds 90 and 110 show the element plus one, but kind 900 shows its index unchanged. Kinds 0
// and 100 give the bare index, or nothing for 0, and kind 800 gives no prefix.
TEST_F(TqErrorTest, LocationPrefixes) {
  struct Case {
    int kind, element, index;
    std::string prefix;
  } cases[] = {
      {0, 4, 7, "7"},
      {100, 4, 7, "7"},
      {0, 0, 0, ""},
      {100, 4, 0, ""},
      {90, 0, 0, "(Begin list: 1) "},
      {110, 2, 0, "(End list: 3) "},
      {200, 5, 0, "(S5) "},
      {300, 6, 0, "(T6) "},
      {400, 5, 2, "(S5, Action 3) "},
      {500, 12, -1, "(T12, Condition) "},
      {500, 12, 0, "(T12, Condition 1) "},
      {600, 3, -1, "(S3, Supervision) "},
      {700, 3, 1, "(S3, Interlock 2) "},
      {900, 0, 3, "(Permanent: 3) "},
      {920, 8, 0, "(S8, Comment) "},
      {800, 1, 1, ""},
  };
  for (const Case& c : cases) {
    CCompileMessage m;
    m.locationKind = c.kind;
    m.element = c.element;
    m.index = c.index;
    EXPECT_EQ(c.prefix, CCompilerError::LocationPrefix(m)) << c.kind;
  }
  // Kind 120 is looked up through the interfaceItem hook by its element. The name goes inside the
  // parentheses, the third value after them, and the last comes back through the optional pointer.
  CCompileMessage item;
  item.locationKind = 120;
  item.element = 77;
  tk::online::ErrorHooks hooks;
  hooks.interfaceItem = [](LONG id) -> std::optional<tk::online::ErrorHooks::InterfaceItem> {
    if (id != 77) return std::nullopt;
    return tk::online::ErrorHooks::InterfaceItem{1331, "Speed", "rpm", 4};
  };
  tk::online::SetErrorHooks(hooks);
  LONG shown = -1;
  EXPECT_EQ("(Interface IN_OUT 'Speed') rpm", CCompilerError::LocationPrefix(item, &shown));
  EXPECT_EQ(4, shown);
  item.element = 78;
  EXPECT_EQ("(Interface ??? '') ", CCompilerError::LocationPrefix(item));
}

TEST_F(TqErrorTest, CompilerErrorsGoToTheirOwnBufferWithPrefixAndModesComeBack) {
  // %1 takes the location prefix and %2 the message's own text, so the stored texts show both
  // parts joined.
  tk::objbase::AddMessageText("TKR", 500, {"%1%2", 1, "", 0, 0});
  CCompilerError errors;
  ASSERT_NE(nullptr, errors.Buffer());
  EXPECT_EQ(2, errors.Severity());
  auto before = Modes();
  CCompileMessage m;
  m.locationKind = 300;
  m.element = 4;
  m.number = 500;
  m.text = "missing condition";
  EXPECT_EQ(0, errors.LogMessage(m));
  m.locationKind = 800;
  errors.LogMessage(m);
  // Logging leaves the modes and the active buffer as they were, although the entries went to
  // another buffer.
  EXPECT_EQ(before, Modes());
  EXPECT_EQ(shared_, AUTGetActiveTraceBuffer());
  EXPECT_TRUE(shown_.empty());
  ASSERT_EQ(2, AUTGetNumberOfTraceEntries(errors.Buffer()));
  std::vector<std::string> texts;
  for (int i = 0; i < 2; ++i) {
    HAUTENTRY e = AUTGetTraceEntry(errors.Buffer(), i);
    texts.push_back(tk::objbase::TraceText(e));
    EXPECT_EQ(1, AUTGetTraceErrGroup(e));
    AUTReleaseTraceEntry(e);
  }
  EXPECT_THAT(texts, ElementsAre("(T4) missing condition", "missing condition"));
  // The test deletes the buffer that the default constructor made.
  AUTDeleteTraceBuffer(errors.Buffer());
}

// A message of the block as a whole puts no place before its text; one
// whose index is a value shows it where the text asks for it.
TEST_F(TqErrorTest, ABlockMessageShowsItsValueOrNothingBeforeItsText) {
  // Both texts ask for %1 only. With no index the prefix is empty and the blank after %1
  // disappears too; with index 72 the number lands in the middle of the sentence.
  tk::objbase::AddMessageText("TKR", 60, {"%1 Exactly one mode must be preset.", 1, "", 0, 0});
  tk::objbase::AddMessageText("TKR", 70, {"The runtime function FC %1 is missing.", 1, "", 0, 0});
  CCompilerError errors;
  CCompileMessage m;
  m.locationKind = 100;
  m.number = 60;
  errors.LogMessage(m);
  m.number = 70;
  m.index = 72;
  errors.LogMessage(m);
  std::vector<std::string> texts;
  for (int i = 0; i < AUTGetNumberOfTraceEntries(errors.Buffer()); ++i) {
    HAUTENTRY e = AUTGetTraceEntry(errors.Buffer(), i);
    texts.push_back(tk::objbase::TraceText(e));
    AUTReleaseTraceEntry(e);
  }
  EXPECT_THAT(texts, ElementsAre("Exactly one mode must be preset.", "The runtime function FC 72 is missing."));
  AUTDeleteTraceBuffer(errors.Buffer());
}

}  // namespace
