// The online job manager without a controller: the running list and the
// pending queue, completion messages for unknown jobs, a job that throws,
// and the jobs' failures without a connection or with an operand that has
// no place in the controller.
#include "online/job_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/objbase/objbase.h"

namespace job_manager_test {

// A job that records its executions and may throw when notified.
class RecordingJob : public CJob {
 public:
  RecordingJob(std::vector<RecordingJob*>& log) : CJob(kCyclic, nullptr), m_log(log) {}
  BOOL Start() override {
    m_hostJob = CJobManager::Instance().NewHostJobHandle();
    return CJobManager::Instance().AddRunning(this);
  }
  BOOL Stop() override { return TRUE; }
  void OnNotify() override {
    ++notified;
    if (throwing) throw std::runtime_error("job");
  }
  BOOL Execute() override {
    m_log.push_back(this);
    return TRUE;
  }
  int notified = 0;
  bool throwing = false;

 private:
  std::vector<RecordingJob*>& m_log;
};

class JobManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, AUT_ERRMODE_SHOW);
    tk::objbase::SetErrorBox([this](const tk::objbase::ErrorBox& b) {
      boxes.push_back(b.text);
      return AUT_ANSWER_OK;
    });
  }
  void TearDown() override {
    CJobManager::Instance().Shutdown();
    tk::objbase::SetErrorBox({});
  }
  CJobManager& jobs = CJobManager::Instance();
  std::vector<std::string> boxes;
  std::vector<RecordingJob*> log;
};

TEST_F(JobManagerTest, PendingJobsRunOldestFirstOncePerEntry) {
  RecordingJob a(log), b(log), idle(log);
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  EXPECT_EQ(0, jobs.AddRunning(&a)) << "running already";
  EXPECT_EQ(&b, jobs.FindJob(b.GetHostJob()));
  jobs.QueuePending(&a);
  jobs.QueuePending(&b);
  jobs.QueuePending(&a);
  jobs.QueuePending(&idle);  // not running: not queued
  jobs.RunPendingJobs();
  EXPECT_EQ((std::vector<RecordingJob*>{&a, &b, &a}), log);
  EXPECT_EQ(0u, jobs.PendingCount());

  // A job that leaves the running list leaves the queue as well.
  log.clear();
  jobs.QueuePending(&a);
  jobs.QueuePending(&b);
  EXPECT_EQ(1, jobs.RemoveRunning(&a));
  EXPECT_EQ(0, jobs.RemoveRunning(&a));
  jobs.RunPendingJobs();
  EXPECT_EQ(std::vector<RecordingJob*>{&b}, log);
}

TEST_F(JobManagerTest, CompletionMessagesReachTheirJobAndAFailingJobIsReported) {
  RecordingJob a(log);
  ASSERT_TRUE(a.Start());
  EXPECT_EQ(1, jobs.OnJobMessage(a.GetHostJob() + 1000, 0)) << "no job of that handle";
  EXPECT_EQ(1, jobs.OnJobMessage(0, 0));
  EXPECT_EQ(0, a.notified);
  jobs.PostJobMessage(a.GetHostJob());
  EXPECT_EQ(1u, jobs.DeliverMessages());
  EXPECT_EQ(1, a.notified);
  EXPECT_TRUE(boxes.empty());
  // The exception of a job is reported; the manager goes on.
  a.throwing = true;
  EXPECT_EQ(1, jobs.OnJobMessage(a.GetHostJob(), 0));
  EXPECT_EQ(2, a.notified);
  EXPECT_EQ(1u, boxes.size());
  // A job that goes leaves the manager.
  {
    RecordingJob gone(log);
    ASSERT_TRUE(gone.Start());
    EXPECT_EQ(2u, jobs.RunningCount());
  }
  EXPECT_EQ(1u, jobs.RunningCount());
}

TEST_F(JobManagerTest, StatusAndModifyJobsFailLoudlyWithoutAController) {
  struct Case {
    const char* name;
    const char* operand;
    bool connect;
    size_t reports;
  };
  // No connection is a host failure the user sees; an operand without a
  // place in the controller makes no request at all.
  const Case cases[] = {
      {"no connection", "MW10", false, 1},
      {"an operand without a place", "no operand", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    CStatusJob read(CJob::kCyclic, nullptr);
    read.AddOperand(std::make_unique<COnlineOperand>(c.operand, 0));
    EXPECT_FALSE(read.OpenConnection("")) << "no online path";
    EXPECT_FALSE(read.Start());
    EXPECT_EQ(c.reports, boxes.size());
    EXPECT_EQ(0u, jobs.RunningCount());
    EXPECT_TRUE(read.Stop()) << "a job never executed stops as a no-op";
    CModifyJob write(CJob::kSingle, nullptr);
    write.AddOperand(std::make_unique<COnlineOperand>(c.operand, 1));
    EXPECT_FALSE(write.Start());
    EXPECT_EQ(CJob::kStateNew, write.GetState());
  }
  EXPECT_FALSE(CJob::IsCPUReachable(""));
  EXPECT_FALSE(CJob::IsCPUReachable("/nonexistent/plc.sock"));
}

TEST_F(JobManagerTest, OperandsMoveBetweenJobsAndAddingOneStartsAfresh) {
  CStatusJob first(CJob::kCyclic, nullptr), second(CJob::kSingle, nullptr);
  first.AddOperand(std::make_unique<COnlineOperand>("MW10", 0));
  first.AddOperand(std::make_unique<COnlineOperand>("E0.0", 0));
  second.AddOperand(std::make_unique<COnlineOperand>("A4.0", 0));
  second.TakeOperands(first);
  EXPECT_EQ(0, first.GetOperandCount());
  ASSERT_EQ(3, second.GetOperandCount());
  EXPECT_EQ("E0.0", second.GetOperand(2)->GetText());
  EXPECT_EQ(nullptr, second.GetOperand(3));
  // The operands resolve to their places in the controller.
  ASSERT_TRUE(second.PrepareRequest());
  const COperandPlace& mw = second.GetOperand(1)->GetPlace();
  EXPECT_EQ(4, mw.area);
  EXPECT_EQ(3, mw.size);
  EXPECT_EQ(10u, mw.byte);
  second.ClearOperands();
  EXPECT_EQ(0, second.GetOperandCount());
  EXPECT_EQ(CJob::kStateNew, second.GetState());
}

}  // namespace job_manager_test
