// The online status display against a running controller: a chart compiled
// by the compiler front into its block and instance data block, the
// controller simulator started as a process of its own on that project,
// inputs set through `ovrin plc set`, and the CPU link's status cycle
// following the sequencer: active steps, valid transitions, the transition
// criteria and operand values; a controller that dies is noticed.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "condition/model/include/cond_server_interfaces.h"
#include "host/objbase/aut_ids.h"
#include "host/objbase/objbase.h"
#include "host/onlblock/onlblock.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/operand_table.h"
#include "model/step.h"
#include "model/tq_view.h"
#include "model/transition.h"
#include "online/job_manager.h"
#include "online/kop_statements.h"
#include "online/status_items.h"
#include "online/tq_cpu.h"
#include "platform/com/com_ptr.h"
#include "tests/online/online_chart_fixture.h"
#include "tests/support/child_process.h"

namespace online_status_test {

using online_fixture::kDb;

using tk::testing::RunProgram;

// An item that asks for a byte the controller answers.
class AnsweredItem : public CStatusItem {
 public:
  BOOL Prepare(CTqcpu&) override {
    SetRequest(0x01, 1, 0, 0);
    return TRUE;
  }
  BOOL GetItemKey(CTqcpu&, CItemKey& key) override {
    key = Key(15);
    return TRUE;
  }
};

// An item whose evaluation fails.
class ThrowingItem : public AnsweredItem {
 public:
  void Evaluate(const CAnswerItem&, const CAnswerItem&, CTqcpu&) override {
    throw std::runtime_error("item");
  }
};

class StatusDoc;

// An item that ends the status requests while its answer is walked, as a
// view does that a redraw scrolled; with `restartInWalk` it builds them anew at
// once. It does so once.
class StoppingItem : public AnsweredItem {
 public:
  explicit StoppingItem(StatusDoc& doc) : m_doc(doc) {}
  void Evaluate(const CAnswerItem&, const CAnswerItem&, CTqcpu& cpu) override;

 protected:
  StatusDoc& m_doc;
};

// An item at the same address: the answer's item goes on to it.
class TrailingItem : public StoppingItem {
 public:
  explicit TrailingItem(StatusDoc& doc) : StoppingItem(doc) { m_evaluateAsDuplicate = TRUE; }
  void Evaluate(const CAnswerItem&, const CAnswerItem&, CTqcpu&) override;
};

class StatusDoc : public ITqCpuDocument {
 public:
  CBlock* GetBlock() override { return block; }
  CCompiler* GetCompiler() override { return compiler; }
  std::string GetOnlinePath() override { return path; }
  WORD GetInstanceDBNumber() override { return kDb; }
  BOOL CheckOnlineBlock() override { return TRUE; }
  HAUTOBJ GetOnlineInstanceDB() override { return nullptr; }
  // The detail view's settings: whole step records, the transitions'
  // conditions and the operand values.
  void CollectViewStatusRequests(CStatusParamBlock& params) override {
    if (throwing) params.list->AddItem(std::make_unique<ThrowingItem>(), kClassUnit, 0, 1);
    if (stopInWalk) {
      // The highest group byte: walked before every other item.
      params.list->AddItem(std::make_unique<StoppingItem>(*this), kClassStepFlags, 3, 1);
      params.list->AddItem(std::make_unique<TrailingItem>(*this), kClassStepFlags, 3, 1);
    }
    AddChartStatusRequests(block, params);
  }
  void ReportError(LONG number, UINT) override { errors.push_back(number); }
  void ReportHostError(DWORD code, UINT) override { hostErrors.push_back(code); }
  void RefreshOnlineObjects(const std::vector<CLObject*>& objects) override {
    refreshed.insert(refreshed.end(), objects.begin(), objects.end());
  }

  CBlock* block = nullptr;
  CCompiler* compiler = nullptr;
  std::string path;
  std::vector<LONG> errors;
  std::vector<DWORD> hostErrors;
  std::vector<CLObject*> refreshed;
  bool throwing = false;
  // The stopping items: added at the next build; whether the stop builds
  // anew; the stops done, the result of the new build and the trailing
  // item's evaluations (after a stop too).
  bool stopInWalk = false, restartInWalk = false;
  int stops = 0;
  DWORD rebuilt = ~0u;
  int trailing = 0, trailingAfterStop = 0;
};

void StoppingItem::Evaluate(const CAnswerItem&, const CAnswerItem&, CTqcpu& cpu) {
  if (m_doc.stops > 0) return;
  ++m_doc.stops;
  m_doc.stopInWalk = false;
  EXPECT_EQ(0, cpu.EndStatus());
  if (m_doc.restartInWalk) m_doc.rebuilt = cpu.BuildStatusTable();
}

void TrailingItem::Evaluate(const CAnswerItem&, const CAnswerItem&, CTqcpu&) {
  ++m_doc.trailing;
  if (m_doc.stops > 0) ++m_doc.trailingAfterStop;
}

class OnlineStatusTest : public online_fixture::OnlineChartTest {
 protected:
  void TearDown() override {
    link.reset();
    OnlineChartTest::TearDown();
  }

  // Serves answers until the condition holds (or a few seconds passed).
  bool Until(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
      if (link->ServeAnswers() != 0) return false;
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The chart compiled, the controller started on it and the link
  // connected to it.
  void Connect() {
    ASSERT_NO_FATAL_FAILURE(Compile());
    ASSERT_NO_FATAL_FAILURE(StartController());
    doc_.block = &Source();
    doc_.compiler = front.get();
    source->compiler = front.get();
    doc_.path = socket;
    link = std::make_unique<CTqcpu>(doc_);
    ASSERT_EQ(0u, link->Connect());
  }

  StatusDoc doc_;
  std::unique_ptr<CTqcpu> link;
};

// Each chart view asks for what it shows, with the parameters of its kind.
TEST_F(OnlineStatusTest, EachViewKindAsksForWhatItShows) {
  ASSERT_NO_FATAL_FAILURE(Compile());
  struct Case {
    int kind;
    CNode* shown;
    BOOL display;
    BYTE groupByte;
    BOOL detail, operandValues;
    int units, steps, transFlags;  // the items of classes 1, 4 and 6
  } cases[] = {
      // The overview asks for no objects without T_PERM and IL_PERM.
      {ITqView::kOverview, fill, TRUE, 0, FALSE, FALSE, 1, 0, 0},
      {ITqView::kSingleChain, fill, FALSE, 0, TRUE, FALSE, 0, 2, 2},
      {ITqView::kSingleChain, fill, TRUE, 0, TRUE, FALSE, 1, 2, 2},
      // A view that has chosen nothing yet shows the first chain.
      {ITqView::kSingleChain, nullptr, FALSE, 0, TRUE, FALSE, 0, 2, 2},
      {ITqView::kStepDetail, nullptr, FALSE, 1, TRUE, TRUE, 0, 1, 1},
      // The step detail view: its step and the transition after it.
      {ITqView::kStepDetail, drain, TRUE, 1, TRUE, TRUE, 1, 1, 1},
      // No displayed step in the permanent view; this chart has no
      // permanent instructions.
      {ITqView::kPermanent, nullptr, TRUE, 0, TRUE, TRUE, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "view kind " << c.kind << " display " << c.display);
    CStatusReqList list;
    CStatusParamBlock params;
    params.list = &list;
    CViewStatusScope scope;
    scope.kind = c.kind;
    scope.shown = c.shown;
    scope.display = c.display;
    const int added = AddViewStatusRequests(&Source(), scope, params);
    EXPECT_EQ(static_cast<int>(list.Items().size()), added);
    EXPECT_EQ(c.groupByte, params.groupByte);
    EXPECT_EQ(c.detail, params.detail);
    EXPECT_EQ(c.operandValues, params.operandValues);
    auto count = [&](int requestClass) {
      return std::count_if(list.Items().begin(), list.Items().end(),
                           [&](const auto& item) { return item->RequestClass() == requestClass; });
    };
    EXPECT_EQ(c.units, count(kClassUnit));
    EXPECT_EQ(c.steps, count(kClassStep));
    EXPECT_EQ(c.transFlags, count(kClassTransFlags));
  }
}

TEST_F(OnlineStatusTest, TheStatusCycleFollowsTheRunningController) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(2, link->Trailer().sCnt);
  EXPECT_EQ(2, link->Trailer().tCnt);
  link->SetGoToFirstActiveStep(TRUE);
  ASSERT_EQ(0u, link->BuildStatusTable());
  EXPECT_TRUE(link->IsStatusComplete());
  EXPECT_GE(link->GetRequestList()->GetCount(), 7u + 4u);

  // The initial step is active, the first transition valid; the sequencer runs.
  ASSERT_TRUE(Until([&] { return fill->GetOnlineValue() == 1 && link->Sequencer().running; }));
  EXPECT_EQ(fill, link->Sequencer().stepToShow);
  EXPECT_EQ(0, drain->GetOnlineValue());
  EXPECT_EQ(1, full->GetOnlineState());
  EXPECT_EQ(1, full->GetCondition()->GetOnlineValue());
  const CStepOnline* s1 = link->FindStepOnline(1);
  ASSERT_NE(nullptr, s1);
  EXPECT_TRUE(s1->active);

  // The input fires the first transition: the second step becomes active.
  Set("E0.0=1");
  ASSERT_TRUE(Until([&] { return drain->GetOnlineValue() == 1 && fill->GetOnlineValue() == 0; }));
  ASSERT_TRUE(Until([&] { return empty->GetOnlineState() == 1; }));
  EXPECT_EQ(0, full->GetOnlineState());
  EXPECT_TRUE(empty->GetCondition()->GetOnlineState());
  EXPECT_TRUE(doc_.hostErrors.empty());

  // The criteria of the second transition and its operand values: MW 10
  // shown as a WORD, E 0.1 as a bit.
  COperandTable* table = empty->GetOperandTable(source.get());
  ASSERT_NE(nullptr, table);
  COperand* mw10 = table->Find("MW10", front.get());
  COperand* e01 = table->Find("E0.1", front.get());
  ASSERT_NE(nullptr, mw10);
  ASSERT_NE(nullptr, e01);
  Set("MW10=7");
  ASSERT_TRUE(Until([&] { return mw10->GetValue() == "W#16#0007" && link->TransitionCriteria(2) == 2u; }))
      << mw10->GetValue() << " " << link->TransitionCriteria(2);
  EXPECT_EQ("0", e01->GetValue());
  // The criteria word is shown on the condition's elements by the criteria
  // indexes the compile gave them: the contact (0) false, the comparator (1)
  // true.
  auto criterionState = [&](LONG index) {
    CKop* condition = empty->GetCondition();
    for (const auto& [element, criterion] : condition->GetCriteriaIndexes()) {
      if (criterion != index) continue;
      tk::com::ComPtr<pel2::ICondElement> e;
      LONG state = -1;
      if (condition->ConditionObject()->GetElementByID(element, &e) == S_OK) e->get_OnlineStateSelf(&state);
      return state;
    }
    return LONG{-1};
  };
  EXPECT_EQ(pel2::zemStateInactive, criterionState(0));
  EXPECT_EQ(pel2::zemStateActive, criterionState(1));
  Set("MW10=-3");
  Set("E0.1=1");
  // The criteria word and the operand values come with different items of
  // an answer: wait for all of them.
  ASSERT_TRUE(Until([&] {
    return e01->GetValue() == "1" && mw10->GetValue() == "W#16#FFFD" && link->TransitionCriteria(2) == 1u;
  })) << e01->GetValue() << " " << mw10->GetValue() << " " << link->TransitionCriteria(2);
  EXPECT_EQ(pel2::zemStateActive, criterionState(0));
  EXPECT_EQ(pel2::zemStateInactive, criterionState(1));
  EXPECT_NE(doc_.refreshed.end(), std::find(doc_.refreshed.begin(), doc_.refreshed.end(), empty));
  EXPECT_EQ(0, RunProgram({OVRIN_PROGRAM, "plc", "status", "--socket", socket}));

  // An item that fails ends the display with a report; the link stays.
  ASSERT_EQ(0, link->EndStatus());
  doc_.throwing = true;
  ASSERT_EQ(0u, link->BuildStatusTable());
  // The answer is served when it has come.
  DWORD served = 0;
  for (int i = 0; i < 400 && served == 0; ++i) {
    served = link->ServeAnswers();
    if (served == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(kHostBadAnswer, served);
  EXPECT_EQ(std::vector<DWORD>{kHostBadAnswer}, doc_.hostErrors);
  EXPECT_FALSE(link->IsStatusRunning());
  EXPECT_TRUE(link->IsConnected());
  doc_.throwing = false;
  ASSERT_EQ(0u, link->BuildStatusTable());

  // The controller dies: the next pass reports the lost connection at once.
  StopController();
  DWORD r = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100 && r == 0; ++i) {
    r = link->ServeAnswers();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(tk::onl::kOnlLost, r);
  EXPECT_FALSE(link->IsConnected());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // A new connection finds nobody and leaves the link disconnected.
  EXPECT_EQ(tk::onl::kOnlUnreachable, link->Connect());
  EXPECT_FALSE(link->IsConnected());
}

// A view that a redraw scrolled stops its status requests while an
// answer is walked, and may build them anew at once: the walk ends there,
// nothing of the old requests is evaluated further, and the display goes
// on with the new requests.
TEST_F(OnlineStatusTest, AStopOrANewBuildFromInsideAnAnswersWalkEndsTheWalk) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "a new build" : "a stop");
    doc_.stopInWalk = true;
    doc_.restartInWalk = restart;
    doc_.stops = doc_.trailing = doc_.trailingAfterStop = 0;
    doc_.rebuilt = ~0u;
    ASSERT_EQ(0u, link->BuildStatusTable());
    ASSERT_TRUE(Until([&] { return doc_.stops > 0; }));
    EXPECT_EQ(0, doc_.trailingAfterStop);
    EXPECT_TRUE(doc_.hostErrors.empty());
    if (!restart) {
      // Stopped: nothing evaluated after the stop shows, nothing is asked.
      EXPECT_FALSE(link->IsStatusRunning());
      EXPECT_EQ(0u, link->GetRequestList()->GetCount());
      EXPECT_EQ(0u, link->JobCount());
      EXPECT_EQ(0, fill->GetOnlineValue());
      continue;
    }
    // Built anew: the display goes on with the new requests.
    EXPECT_EQ(0u, doc_.rebuilt);
    EXPECT_TRUE(link->IsStatusRunning());
    ASSERT_TRUE(Until([&] { return fill->GetOnlineValue() == 1 && full->GetOnlineState() == 1; }));
    EXPECT_EQ(1, doc_.stops);
  }
  EXPECT_EQ(0, link->EndStatus());
}

}  // namespace online_status_test

namespace online_status_test {

// Counts the jobs that told their results.
class JobDoneCounter : public CJobClient {
 public:
  void OnJobDone(CJob&) override { ++done; }
  int done = 0;
};

TEST_F(OnlineStatusTest, OnlineJobsReadAndWriteTheRunningControllerAndReportALostOne) {
  ASSERT_NO_FATAL_FAILURE(Compile());
  ASSERT_NO_FATAL_FAILURE(StartController());
  std::vector<std::string> boxes;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, AUT_ERRMODE_SHOW);
  tk::objbase::SetErrorBox([&](const tk::objbase::ErrorBox& b) {
    boxes.push_back(b.text);
    return AUT_ANSWER_OK;
  });
  CJobManager& jobs = CJobManager::Instance();
  JobDoneCounter client;
  // The jobs wait for no answer: the messages are delivered once the
  // controller's answer came to the job's connection.
  auto delivered = [&](CJob& job) -> size_t {
    for (int i = 0; i < 500; ++i) {
      if (const size_t n = jobs.DeliverMessages()) return n;
      tk::onl::Connection* link = job.GetConnection();
      if (link == nullptr || link->lost()) return 0;
      pollfd p{link->WaitHandle(), POLLIN, 0};
      ::poll(&p, 1, 20);
    }
    return 0;
  };

  // A single modify job writes at its start; its completion comes with
  // the delivery of the messages once the controller answered.
  CModifyJob write(CJob::kSingle, &client);
  write.AddOperand(std::make_unique<COnlineOperand>("MW10", 42));
  ASSERT_TRUE(write.OpenConnection(socket));
  ASSERT_TRUE(write.Start());
  EXPECT_EQ(1u, delivered(write));
  EXPECT_EQ(1, client.done);
  EXPECT_EQ(CJob::kStateStopped, write.GetState());

  // A cyclic status job waits for the idle pass, reads, and is queued for
  // the next one.
  CStatusJob read(CJob::kCyclic, &client);
  read.AddOperand(std::make_unique<COnlineOperand>("MW10", 0));
  read.AddOperand(std::make_unique<COnlineOperand>("E0.0", 0));
  ASSERT_TRUE(read.OpenConnection(socket));
  ASSERT_TRUE(read.Start());
  EXPECT_EQ(1u, jobs.PendingCount());
  EXPECT_EQ(0u, jobs.DeliverMessages()) << "nothing before the idle pass";
  jobs.RunPendingJobs();
  EXPECT_EQ(CJob::kStateTriggered, read.GetState());
  EXPECT_EQ(1u, delivered(read));
  EXPECT_EQ(2, client.done);
  EXPECT_TRUE(read.GetOperand(0)->IsValid());
  EXPECT_EQ(42u, read.GetOperand(0)->GetValue());
  EXPECT_EQ(0x2A00u, read.GetOperand(0)->GetWordValue()) << "the bytes in memory order";
  EXPECT_EQ(0u, read.GetOperand(1)->GetValue());
  EXPECT_EQ(1u, jobs.PendingCount()) << "queued again";
  Set("E0.0=1");
  jobs.RunPendingJobs();
  delivered(read);
  EXPECT_EQ(1u, read.GetOperand(1)->GetValue());
  // A new operand stops the triggered job; its next start makes a new host
  // job for all three.
  const DWORD firstHostJob = read.GetHostJob();
  read.AddOperand(std::make_unique<COnlineOperand>("A4.0", 0));
  EXPECT_EQ(CJob::kStateNew, read.GetState());
  EXPECT_EQ(0u, jobs.PendingCount()) << "a stopped job leaves the queue";
  ASSERT_TRUE(read.Start());
  EXPECT_NE(firstHostJob, read.GetHostJob());
  jobs.RunPendingJobs();
  delivered(read);
  EXPECT_TRUE(read.GetOperand(2)->IsValid());

  // The CPU jobs of a shared connection: the state job reads RUN; the
  // controller keeps no force list, so the force job runs without one.
  struct Mode : ICpuModeOwner {
    void DetachAll() override { ++detached; }
    int detached = 0;
  } mode;
  std::unique_ptr<tk::onl::Connection> opened;
  ASSERT_EQ(0u, tk::onl::Connection::Open(socket, opened, nullptr));
  std::shared_ptr<tk::onl::Connection> shared = std::move(opened);
  CCPUStateJob state(&mode);
  CCPUForceStJob force(&mode);
  ASSERT_TRUE(state.SetConnection(shared));
  ASSERT_TRUE(force.SetConnection(shared));
  ASSERT_TRUE(state.Start());
  ASSERT_TRUE(force.Start());
  EXPECT_EQ(3, state.GetCpuState());
  EXPECT_FALSE(force.IsForcing());
  EXPECT_TRUE(CJob::IsCPUReachable(socket));
  EXPECT_TRUE(state.IsAnswering());
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  // The controller dies: the status job's next execution reports the lost
  // connection, the state job makes its CPU mode detach the documents.
  StopController();
  jobs.RunPendingJobs();
  EXPECT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, read.GetHostJob()) << "the failed host job is deleted";
  jobs.DeliverMessages();
  EXPECT_EQ(kCpuStateUnreadable, state.GetCpuState());
  EXPECT_GE(mode.detached, 1);
  EXPECT_FALSE(CJob::IsCPUReachable(socket));
  EXPECT_FALSE(state.IsAnswering()) << "known without asking the controller";
  state.Execute();
  force.Execute();
  jobs.Shutdown();
  tk::objbase::SetErrorBox({});
}

}  // namespace online_status_test
