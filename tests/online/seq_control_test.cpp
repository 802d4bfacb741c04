// The sequencer controller against a running controller: operating modes,
// switches, pulses, step selection and the activation of chosen steps
// written into the instance data block, read back through `ovrin plc show`;
// refused access rights and failed jobs write and log nothing.
#include "online/seq_control.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/objbase/objbase.h"
#include "tests/online/online_chart_fixture.h"

namespace seq_control_test {

using online_fixture::kDb;

class ControllerDoc : public ITqControllerDocument {
 public:
  std::string GetOnlinePath() override { return path; }
  HAUTOBJ GetOnlineInstanceDB() override { return nullptr; }
  WORD GetInstanceDBNumber() override { return kDb; }
  CCompiler* GetCompiler() override { return compiler; }
  bool MayWriteToController() override {
    ++accessAsked;
    return mayWrite;
  }
  void SetHostErrorTitle(UINT command) override { titles.push_back(command); }
  void LogOnlineAction(int action, const std::string& text, DWORD value) override {
    EXPECT_EQ(kOnlineActionCode, action);
    logged.push_back(text + "=" + std::to_string(value));
  }
  std::string path;
  CCompiler* compiler = nullptr;
  bool mayWrite = true;
  int accessAsked = 0;
  std::vector<UINT> titles;
  std::vector<std::string> logged;
};

class SeqControlTest : public online_fixture::OnlineChartTest {
 protected:
  void SetUp() override {
    OnlineChartTest::SetUp();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, AUT_ERRMODE_SHOW);
    tk::objbase::SetErrorBox([this](const tk::objbase::ErrorBox& b) {
      boxes.push_back(b.text);
      return AUT_ANSWER_OK;
    });
  }
  void TearDown() override {
    seq.reset();
    CJobManager::Instance().Shutdown();
    tk::objbase::SetErrorBox({});
    OnlineChartTest::TearDown();
  }
  void Connect() {
    ASSERT_NO_FATAL_FAILURE(Compile());
    ASSERT_NO_FATAL_FAILURE(StartController());
    doc.path = socket;
    doc.compiler = front.get();
    seq = std::make_unique<CTqController>(doc);
    ASSERT_TRUE(seq->IsValid());
  }
  // Runs the jobs as the editor's idle passes do until the condition holds.
  bool Until(const std::function<bool()>& done) {
    CJobManager& jobs = CJobManager::Instance();
    for (int i = 0; i < 300; ++i) {
      jobs.RunPendingJobs();
      jobs.DeliverMessages();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  bool Idle() {
    return Until([&] { return !seq->IsJobRunning() && !seq->IsActivationPending(); });
  }
  // The controller's memory as `ovrin plc show` tells it.
  long Show(const std::string& operand) {
    const std::string command =
        std::string(OVRIN_PROGRAM) + " --tsv plc show --socket " + socket + " " + operand + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char line[256] = {0};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    const char* tab = read ? std::strchr(line, '\t') : nullptr;
    return tab ? std::strtol(tab + 1, nullptr, 10) : -1;
  }
  std::string Byte(long offset) { return "DB20.DBB" + std::to_string(offset); }
  // A MOP row's bit.
  long Row(int row) {
    int b = 0;
    while ((seq->InstDB().ModeMask(row) >> b) != 1) ++b;
    return Show("DB20.DBX" + std::to_string(seq->InstDB().Mop() + b / 8) + "." + std::to_string(b % 8));
  }
  // The active steps as the sequencer lists them (SAX: count + 1, indexes).
  std::vector<long> ActiveSteps() {
    const long sax = seq->InstDB().Sax();
    std::vector<long> steps;
    const long count = Show(Byte(sax)) - 1;
    for (long k = 1; k <= count && k < 10; ++k) steps.push_back(Show(Byte(sax + k)));
    return steps;
  }

  ControllerDoc doc;
  std::unique_ptr<CTqController> seq;
  std::vector<std::string> boxes;
};

TEST_F(SeqControlTest, CommandsRunInOrderWithTheMonitoringOffUntilTheLast) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(seq->SetMonitor(0));
  ASSERT_TRUE(Until([&] { return seq->GetMonitorAnswers() > 0; }));
  EXPECT_TRUE(seq->IsModeRowSet(kRowAuto));
  EXPECT_FALSE(seq->IsModeRowSet(kRowMan));

  // Three commands given at once: the first runs, the others wait; the
  // monitoring is off from the first to the end of the last.
  ASSERT_TRUE(seq->SetMode(1));
  ASSERT_TRUE(seq->SetHalt(TRUE));
  ASSERT_TRUE(seq->SetLock(TRUE));
  EXPECT_TRUE(seq->IsJobRunning());
  EXPECT_EQ(2u, seq->QueuedCount());
  const int answersBefore = seq->GetMonitorAnswers();
  ASSERT_TRUE(Until([&] { return !seq->IsJobRunning(); }));
  EXPECT_EQ(answersBefore, seq->GetMonitorAnswers()) << "no monitoring while commands run";
  EXPECT_EQ((std::vector<std::string>{"MAN=1", "HALT=1", "LOCK=1"}), doc.logged);
  EXPECT_EQ(1, Row(kRowMan));
  EXPECT_EQ(0, Row(kRowAuto));
  EXPECT_EQ(1, Row(kRowHalt));
  EXPECT_EQ(1, Row(kRowLock));
  // The monitoring comes back and shows them.
  ASSERT_TRUE(Until([&] { return seq->IsModeRowSet(kRowMan) && seq->IsModeRowSet(kRowHalt); }));
  EXPECT_FALSE(seq->IsModeRowSet(kRowAuto));

  // A batch goes out as one job with the log entries of all its commands.
  seq->BeginBatch();
  EXPECT_TRUE(seq->SetHalt(FALSE));
  EXPECT_TRUE(seq->SetTPerm(TRUE));
  EXPECT_FALSE(seq->IsJobRunning());
  ASSERT_TRUE(seq->EndBatch());
  EXPECT_EQ(0u, seq->QueuedCount());
  ASSERT_TRUE(Idle());
  EXPECT_EQ(0, Row(kRowHalt));
  EXPECT_EQ(1, Row(kRowTPerm));
  EXPECT_EQ("T_PERM=1", doc.logged.back());
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  // TOP needs format mark 50.
  EXPECT_EQ(seq->InstDB().Trailer().formatMark >= 50, seq->SetMode(3) != FALSE);
}

TEST_F(SeqControlTest, StepListsAreWrittenInManualModeAndAnIndexOutsideTheTableIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(seq->SetMode(1));
  ASSERT_TRUE(Idle());
  ASSERT_TRUE(Until([&] { return ActiveSteps() == std::vector<long>{1}; }));
  doc.logged.clear();

  // Index 255 reports 7611 and writes nothing.
  EXPECT_FALSE(seq->SelectStepOn(255, FALSE));
  EXPECT_FALSE(seq->IsJobRunning());
  EXPECT_EQ(std::vector<UINT>{kCmdSequencerControl}, doc.titles);
  EXPECT_EQ(1u, boxes.size());
  EXPECT_TRUE(doc.logged.empty());

  // Step 2 on, step 1 off, by their numbers: each a one-entry list at
  // SONX and SOFFX, which the sequencer takes (its count back to 1).
  const long sonx = seq->InstDB().Sonx(), soffx = seq->InstDB().Soffx();
  ASSERT_EQ(0, Show(Byte(sonx + 1)));
  ASSERT_TRUE(seq->SelectStepOn(2, TRUE));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(2, Show(Byte(sonx + 1)));
  ASSERT_TRUE(Until([&] { return Show(Byte(sonx)) == 1; }));
  ASSERT_TRUE(seq->SelectStepOff(1, TRUE));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(1, Show(Byte(soffx + 1)));
  ASSERT_TRUE(Until([&] { return Show(Byte(soffx)) == 1; }));
  EXPECT_EQ((std::vector<std::string>{"S_ON=2", "S_OFF=1"}), doc.logged);
}

// The two bytes of a one-entry list are one job: the sequencer never takes
// the list's length without its step, run after run.
TEST_F(SeqControlTest, AStepSwitchedOnReachesTheSequencerWhole) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(seq->SetMode(1));
  ASSERT_TRUE(Idle());
  ASSERT_TRUE(Until([&] { return ActiveSteps() == std::vector<long>{1}; }));
  ASSERT_TRUE(seq->SelectStepOff(1, TRUE));
  ASSERT_TRUE(Idle());
  ASSERT_TRUE(Until([&] { return ActiveSteps().empty(); }));
  // Each run another step than the last, so that a list whose length came
  // before its step would name the last one.
  for (int run = 0; run < 16; ++run) {
    SCOPED_TRACE(run);
    const int step = run % 2 ? 1 : 2;
    ASSERT_TRUE(seq->SelectStepOn(step, TRUE));
    ASSERT_TRUE(Idle());
    std::vector<long> active;
    ASSERT_TRUE(Until([&] { return !(active = ActiveSteps()).empty(); }));
    EXPECT_EQ(std::vector<long>{step}, active);
    ASSERT_TRUE(seq->SelectStepOff(step, TRUE));
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Until([&] { return ActiveSteps().empty(); }));
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(SeqControlTest, ActivatingStepsInitialisesWithThemAndPutsTheOldTableBackAfterwards) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  const long sini = seq->InstDB().Sini();
  const int maxSact = seq->InstDB().Trailer().maxSact;
  std::vector<long> before;
  for (long k = 0; k < 4; ++k) before.push_back(Show(Byte(sini + k)));
  ASSERT_EQ(2, before[0]) << "one initial step";
  ASSERT_EQ(1, before[1]);

  ASSERT_TRUE(seq->ActivateSteps({2}, TRUE));
  EXPECT_TRUE(seq->IsActivationPending());
  ASSERT_TRUE(Idle());
  // The sequencer took INIT with the new table: step 2 alone is active;
  // then the old table was written back.
  EXPECT_EQ(std::vector<long>{2}, ActiveSteps());
  EXPECT_EQ(0, Row(kRowInit));
  for (long k = 0; k < 4; ++k) EXPECT_EQ(before[static_cast<size_t>(k)], Show(Byte(sini + k))) << k;
  EXPECT_EQ(std::vector<std::string>{"INIT=1"}, doc.logged);
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  // As many steps as MAX_SACT are allowed, one more is refused with the
  // limit as the message's text.
  std::vector<int> many(static_cast<size_t>(maxSact) + 1, 1);
  EXPECT_FALSE(seq->ActivateSteps(many, FALSE));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find(std::to_string(maxSact))) << boxes[0];
  many.pop_back();
  EXPECT_TRUE(seq->ActivateSteps(many, FALSE));
  ASSERT_TRUE(Idle());
  for (long k = 0; k < 4; ++k) EXPECT_EQ(before[static_cast<size_t>(k)], Show(Byte(sini + k))) << k;
  EXPECT_EQ(std::vector<long>{1}, ActiveSteps());
}

TEST_F(SeqControlTest, WithoutAccessRightsOrAControllerNothingIsWrittenOrLogged) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  const long sini = seq->InstDB().Sini();
  doc.mayWrite = false;
  struct Case {
    const char* name;
    std::function<BOOL()> command;
  };
  const Case cases[] = {
      {"mode", [&] { return seq->SetMode(1); }},
      {"switch", [&] { return seq->SetHalt(TRUE); }},
      {"pulse", [&] { return seq->PulseInit(); }},
      {"step", [&] { return seq->SelectStepOn(2, TRUE); }},
      {"activation", [&] { return seq->ActivateSteps({2}, TRUE); }},
  };
  for (const Case& c : cases) {
    boxes.clear();
    EXPECT_FALSE(c.command()) << c.name;
    EXPECT_FALSE(seq->IsJobRunning()) << c.name;
    EXPECT_EQ(1u, boxes.size()) << c.name;
  }
  EXPECT_EQ(5, doc.accessAsked);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(1, Row(kRowAuto));
  EXPECT_EQ(0, Row(kRowHalt));
  EXPECT_EQ(1, Show(Byte(sini + 1)));
  EXPECT_EQ(std::vector<long>{1}, ActiveSteps());
  EXPECT_TRUE(doc.logged.empty());

  // A command whose job cannot run is reported and never logged as done.
  doc.mayWrite = true;
  StopController();
  boxes.clear();
  EXPECT_FALSE(seq->SetMode(1));
  EXPECT_FALSE(seq->IsJobRunning());
  EXPECT_GE(boxes.size(), 1u);
  EXPECT_TRUE(doc.logged.empty());
}

TEST_F(SeqControlTest, AStoppedControllerHoldsNoCallAndEachFailureIsToldOnce) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Read beside the caller from the running controller: the controller
  // made of it knows the mode the block was in before any monitoring.
  {
    CInstDBReading running(socket, kDb);
    ASSERT_TRUE(Until([&] { return running.Poll(); }));
    ASSERT_EQ(0u, running.Result());
    CTqController read(doc, running.Image());
    ASSERT_TRUE(read.IsValid());
    EXPECT_TRUE(read.IsModeRowSet(kRowAuto));
    EXPECT_FALSE(read.IsModeRowSet(kRowMan));
    EXPECT_EQ(0, read.GetMonitorAnswers());
  }
  ASSERT_TRUE(seq->SetMonitor(0));
  ASSERT_TRUE(Until([&] { return seq->GetMonitorAnswers() > 0; }));
  ASSERT_EQ(0, ::kill(controller, SIGSTOP));

  // The instance data block asked for: nothing has come when the call
  // returns; the deadline passed, the reading fails as not answered in time.
  CInstDBReading reading(socket, kDb);
  EXPECT_FALSE(reading.Poll());
  EXPECT_TRUE(Until([&] { return reading.Poll(); }));
  EXPECT_EQ(tk::onl::kOnlTimeout, reading.Result());
  EXPECT_TRUE(reading.Image().empty());

  // Two commands: the first is under way when the call returns, nothing is
  // told yet; it fails once, the one behind it is not sent, nothing logged.
  boxes.clear();
  ASSERT_TRUE(seq->SetMode(1));
  ASSERT_TRUE(seq->SetHalt(TRUE));
  EXPECT_TRUE(seq->IsJobRunning());
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  ASSERT_TRUE(Idle());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("FFDE0065")) << "not told as not answered in time: " << boxes[0];
  EXPECT_EQ(0u, seq->QueuedCount());
  EXPECT_TRUE(doc.logged.empty());
  // The monitoring does not come back by itself to fail again.
  const int answers = seq->GetMonitorAnswers();
  CJobManager::Instance().RunPendingJobs();
  CJobManager::Instance().DeliverMessages();
  EXPECT_EQ(1u, boxes.size());

  // Running again: the next command goes through, the monitoring follows.
  ASSERT_EQ(0, ::kill(controller, SIGCONT));
  ASSERT_TRUE(seq->SetMode(1));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(1, Row(kRowMan));
  EXPECT_EQ(std::vector<std::string>{"MAN=1"}, doc.logged);
  EXPECT_TRUE(Until([&] { return seq->GetMonitorAnswers() > answers; }));
  EXPECT_EQ(1u, boxes.size());
}

}  // namespace seq_control_test
