// The monitor manager against a running controller: a reference chart
// compiled into its project with an instance data block, run by the
// controller simulator, and the runtime block monitoring it through the
// monitor manager.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "host/accessrights/access_rights.h"
#include "host/objbase/aut_ids.h"
#include "host/objbase/objbase.h"
#include "host/onlblock/onlblock.h"
#include "platform/ui/message_queue.h"
#include "runtime/online/monitor_manager.h"
#include "tests/runtime/simulated_controller.h"

namespace online_monitor_test {

using namespace runtime_test;
using namespace tk::reference;
using qor::online::CLayout;

[[maybe_unused]] ::testing::Environment* const g_runtime_servers =
    ::testing::AddGlobalTestEnvironment(new RuntimeServers);

// The monitor managers made for the blocks; the test looks at the last.
qor::online::CTqMonitorManager* g_lastManager = nullptr;
HRESULT CreateManager(REFIID riid, void** ppv) {
  ComPtr<qor::online::CTqMonitorManager> made;
  HRESULT hr = tk::com::CreateComObject(&made);
  if (FAILED(hr)) return hr;
  g_lastManager = made.Get();
  return made->QueryInterface(riid, ppv);
}

// Any object: a host with an access-rights server grants no writes.
class CRights final : public tk::com::ComObject<IUnknown> {};

std::vector<uint8_t> Bytes(const uint8_t* list) { return std::vector<uint8_t>(list + 1, list + list[0]); }

class OnlineMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(compiled.db, nullptr);
    ASSERT_NO_FATAL_FAILURE(sim.Add(compiled.built.Project(), compiled.db));
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(tk::com::CreateClassFactory(&CreateManager, &factory), S_OK);
    ASSERT_EQ(CoRegisterClassObject(CLSID_TqMonitorManager, factory.Get(), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    block = NewBlock();
    ASSERT_EQ(OpenInstance(block.Get(), compiled.db), S_OK);
    sink = tk::com::MakeComObject<CEventSink>();
    ASSERT_EQ(block->FindConnectionPoint(ITqBlock_Events::iid, &point), S_OK);
    ASSERT_EQ(point->Advise(sink->GetUnknown(), &sinkCookie), S_OK);
  }
  void TearDown() override {
    if (point) point->Unadvise(sinkCookie);
    if (block) block->Monitor(TqStopMonitoring);
    block = nullptr;
    sim.Stop();
    CoRevokeClassObject(cookie);
  }

  void StartController() { ASSERT_NO_FATAL_FAILURE(sim.Start()); }
  void Set(const std::string& assignment) { ASSERT_NO_FATAL_FAILURE(sim.Set(assignment)); }

  // One pass of the client: the block polls its monitor manager, then the
  // messages (answers, job completions) are delivered.
  void Pump() {
    block->OnIdle();
    SendMessage(block->Window(), WM_TIMER, qor::kTimerMonitor, 0);
    SendMessage(block->Window(), WM_TIMER, qor::kTimerErrors, 0);
    MSG msg;
    while (tk::ui::ThreadQueue().Peek(msg)) tk::ui::CMessageQueue::Dispatch(msg);
  }
  bool Until(const std::function<bool()>& done) {
    return runtime_test::PumpUntil([this] { Pump(); }, done);
  }

  // The controller's instance data block and its layout.
  std::vector<uint8_t> ControllerData(CLayout& layout) {
    std::vector<uint8_t> data;
    EXPECT_EQ(probe->ReadDataBlock(900, data), 0u);
    EXPECT_EQ(layout.Decode(data.data(), data.size()), 0);
    layout.ComputeOffsets();
    return data;
  }
  std::vector<uint8_t> ControllerList(uint32_t CLayout::*area) {
    CLayout layout;
    std::vector<uint8_t> data = ControllerData(layout);
    return Bytes(&data[layout.*area]);
  }
  // The steps the block shows active, and its valid transitions.
  std::vector<uint8_t> Shown(bool steps) {
    std::vector<uint8_t> ids;
    for (LONG id = 1; id <= 4; ++id) {
      if (steps) {
        ComPtr<ITqStep> s;
        LONG state = 0;
        if (block->GetStepByID(id, &s) == S_OK) s->get_StepStateFlags(&state);
        if (state & StateActive) ids.push_back(static_cast<uint8_t>(id));
      } else {
        ComPtr<ITqTransition> t;
        VARIANT_BOOL valid = VARIANT_FALSE;
        if (block->GetTransitionByID(id, &t) == S_OK) t->get_IsTransitionStateValid(&valid);
        if (valid) ids.push_back(static_cast<uint8_t>(id));
      }
    }
    return ids;
  }
  static std::vector<uint8_t> SortedIds(std::vector<uint8_t> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  bool ShowsActive(std::vector<uint8_t> ids) {
    return Shown(true) == ids && SortedIds(ControllerList(&CLayout::activeSteps)) == ids &&
           Shown(false) == SortedIds(ControllerList(&CLayout::validTransitions));
  }
  std::string Events() {
    std::string text;
    for (const auto& t : sink->typed)
      if (t[0] != TEGotoStepID)
        text += std::to_string(t[0]) + ":" + std::to_string(static_cast<uint32_t>(t[1])) + " ";
    CLayout layout;
    std::vector<uint8_t> data;
    if (probe->ReadDataBlock(900, data) != 0 || layout.Decode(data.data(), data.size()) != 0) return text;
    layout.ComputeOffsets();
    char word[32];
    std::snprintf(word, sizeof word, " word %08x", tk::onl::SeqBitWord(&data[layout.parameterWord]));
    return text + word + " at " + std::to_string(layout.parameterWord);
  }
  std::string Listed() {
    std::string text = " shown";
    for (uint8_t id : Shown(true)) text += " " + std::to_string(id);
    text += " controller";
    for (uint8_t id : ControllerList(&CLayout::activeSteps)) text += " " + std::to_string(id);
    text += " switch-on";
    for (uint8_t id : ControllerList(&CLayout::switchOnList)) text += " " + std::to_string(id);
    return text;
  }
  // The controller started and monitored, the sequence in step 1, then
  // switched to manual mode.
  void MonitorInManualMode() {
    ASSERT_NO_FATAL_FAILURE(StartController());
    ASSERT_EQ(block->Monitor(TqCyclic), S_OK);
    ASSERT_TRUE(Until([&] { return ShowsActive({1}) && Mode() == TqModeAuto; }));
    block->put_TqMode(TqModeManual);
    ASSERT_TRUE(Until([&] { return Mode() == TqModeManual; })) << Events();
  }
  // Manual mode and the synchronisation points: the request is written with
  // manual mode and read back once the controller has it.
  void Synchronise() {
    block->put_TqMode(TqModeManual);
    ASSERT_TRUE(Until([&] { return Mode() == TqModeManual; }));
    CLayout layout;
    block->put_SyncMode(VARIANT_TRUE);
    VARIANT_BOOL sync = VARIANT_FALSE;
    ASSERT_TRUE(Until([&] { return block->get_SyncMode(&sync) == S_OK && sync == VARIANT_TRUE; }))
        << Events();
    ASSERT_TRUE(Until([&] {
      const uint32_t word = tk::onl::SeqBitWord(&ControllerData(layout)[layout.parameterWord]);
      return (word & layout.ParameterMask(qor::online::kParamSync)) != 0;
    }));
    block->RefreshSyncPoints();
    VARIANT_BOOL done = VARIANT_FALSE;
    LONG count = -1, only = -1;
    ASSERT_TRUE(Until([&] {
      return block->IsSyncDone(&done, &count, &only) == S_OK && done == VARIANT_TRUE;
    })) << Events();
    EXPECT_GE(count, 0);
  }
  bool HasError(uint32_t code) { return Errors(code) > 0; }
  size_t Errors(uint32_t code) {
    return static_cast<size_t>(std::count_if(sink->typed.begin(), sink->typed.end(), [&](const auto& t) {
      return t[0] == TEErrorEvent && static_cast<uint32_t>(t[1]) == code;
    }));
  }
  LONG Mode() {
    LONG mode = -1;
    block->get_TqMode(&mode);
    return mode;
  }
  // The block holds the last manager the class object made.
  qor::online::CTqMonitorManager* Manager() { return g_lastManager; }

  CCompiledChart compiled{*FindReferenceChart("linear"), 0, true};
  CSimulatedController sim;
  std::unique_ptr<tk::onl::Connection>& probe = sim.probe;
  const std::string& socket = sim.socket;
  DWORD cookie = 0, sinkCookie = 0;
  ComPtr<qor::CTqBlock> block;
  ComPtr<CEventSink> sink;
  ComPtr<IConnectionPoint> point;
};

TEST_F(OnlineMonitorTest, TheBlockFollowsTheRunningSequence) {
  ASSERT_NO_FATAL_FAILURE(StartController());
  ASSERT_EQ(block->Monitor(TqCyclic), S_OK);
  ASSERT_TRUE(Until([&] { return ShowsActive({1}); }));
  // Each transition's input moves the sequence on by one step; the block
  // shows what the controller's instance data say, step by step.
  for (int t = 0; t < 4; ++t) {
    ASSERT_NO_FATAL_FAILURE(Set("E0." + std::to_string(t) + "=1"));
    const uint8_t next = static_cast<uint8_t>(t == 3 ? 1 : t + 2);
    ASSERT_TRUE(Until([&] { return ShowsActive({next}); })) << "after transition " << t + 1;
    ASSERT_NO_FATAL_FAILURE(Set("E0." + std::to_string(t) + "=0"));
  }
  EXPECT_EQ(Mode(), TqModeAuto);
}

TEST_F(OnlineMonitorTest, SwitchesTheModeAndStepsActivatesAndSynchronises) {
  ASSERT_NO_FATAL_FAILURE(MonitorInManualMode());

  CLayout layout;
  std::vector<uint8_t> before = ControllerData(layout);
  ASSERT_TRUE(layout.SyncAvailable());
  const auto list = static_cast<size_t>(layout.activationList);
  const std::vector<uint8_t> initialSteps(before.begin() + static_cast<long>(list),
                                          before.begin() + static_cast<long>(list) + 3);
  ASSERT_NO_FATAL_FAILURE(Synchronise());
  // Step 2 activated: the controller starts again from it alone, and its
  // table of initial steps is the one it had.
  block->AddToActivationList(2);
  block->Activate();
  ASSERT_TRUE(Until([&] { return ShowsActive({2}); })) << Events() << Listed();
  ASSERT_TRUE(Until([&] {
    std::vector<uint8_t> now = ControllerData(layout);
    return std::equal(initialSteps.begin(), initialSteps.end(), now.begin() + static_cast<long>(list)) &&
           (tk::onl::SeqBitWord(&now[layout.parameterWord]) &
            layout.ParameterMask(qor::online::kParamSync)) == 0;
  }));
  EXPECT_EQ(Manager()->QueuedJobs(), 0u);
  block->put_TqMode(TqModeAuto);
  ASSERT_TRUE(Until([&] { return Mode() == TqModeAuto; }));
  EXPECT_FALSE(HasError(qor::online::kCpuNoAnswer));
}

// A switch-on is one job of two bytes: the sequencer never takes the list's
// length without its step, whenever the job reaches it in the cycle.
TEST_F(OnlineMonitorTest, AStepSwitchedOnReachesTheSequencerWhole) {
  ASSERT_NO_FATAL_FAILURE(MonitorInManualMode());
  // The block takes the commands of manual mode only while it shows that
  // mode (none while the sequencer seems idle between two answers).
  auto inManualMode = [&](const std::function<void()>& command) {
    ASSERT_TRUE(Until([&] { return Mode() == TqModeManual; })) << Events();
    command();
  };
  inManualMode([&] { block->Tq_S_Off(1); });
  ASSERT_TRUE(Until([&] { return ControllerList(&CLayout::activeSteps).empty(); })) << Listed();
  for (int run = 0; run < 24; ++run) {
    SCOPED_TRACE(run);
    const uint8_t id = static_cast<uint8_t>(2 + run % 3);
    inManualMode([&] { block->Tq_S_On(id); });
    ASSERT_TRUE(Until([&] { return !ControllerList(&CLayout::activeSteps).empty(); })) << Listed();
    EXPECT_EQ(ControllerList(&CLayout::activeSteps), std::vector<uint8_t>{id}) << Listed();
    // The block shows what the controller switched.
    EXPECT_TRUE(Until([&] { return Shown(true) == std::vector<uint8_t>{id}; })) << Listed();
    inManualMode([&] { block->Tq_S_Off(id); });
    ASSERT_TRUE(Until([&] { return ControllerList(&CLayout::activeSteps).empty(); })) << Listed();
  }
}

TEST_F(OnlineMonitorTest, AKilledControllerIsReportedWithinTheTimeOut) {
  ASSERT_NO_FATAL_FAILURE(StartController());
  ASSERT_EQ(block->Monitor(TqCyclic), S_OK);
  ASSERT_TRUE(Until([&] { return ShowsActive({1}); }));
  sim.Kill();
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_TRUE(Until([&] { return HasError(tk::onl::kOnlLost); }));
  EXPECT_LT(std::chrono::steady_clock::now() - killed,
            std::chrono::milliseconds(qor::online::kAnswerTimeoutMs));
}

TEST_F(OnlineMonitorTest, ALostAnswerIsAskedForAgain) {
  ASSERT_NO_FATAL_FAILURE(StartController());
  ASSERT_EQ(block->Monitor(TqCyclic), S_OK);
  ASSERT_TRUE(Until([&] { return ShowsActive({1}); }));
  // The next answer's message never arrives.
  block->OnIdle();
  SendMessage(block->Window(), WM_TIMER, qor::kTimerMonitor, 0);
  auto drain = [](bool keepStatus) {
    int status = 0;
    MSG msg;
    while (tk::ui::ThreadQueue().Peek(msg)) {
      if (msg.message == qor::online::CAsyncSRV::MessageId()) {
        ++status;
        if (!keepStatus) continue;
      }
      tk::ui::CMessageQueue::Dispatch(msg);
    }
    return status;
  };
  // The answer comes when it comes: idle passes take it.
  auto await = [&](bool keepStatus) {
    int status = drain(keepStatus);
    for (int i = 0; i < 500 && status == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      LONG flags = 0;
      Manager()->OnIdle(&flags);
      status += drain(keepStatus);
    }
    return status;
  };
  ASSERT_EQ(await(false), 1);
  // Without an answer nothing is asked again; the time-out asks again and says so.
  ASSERT_NO_FATAL_FAILURE(Set("E0.0=1"));
  for (int i = 0; i < 5; ++i) {
    block->OnIdle();
    SendMessage(block->Window(), WM_TIMER, qor::kTimerMonitor, 0);
    EXPECT_EQ(drain(true), 0);
  }
  SendMessage(Manager()->StatusWindow()->Hwnd(), WM_TIMER, qor::online::kAnswerTimer, 0);
  // The waiting answer is told of, and the new one too once it has come.
  EXPECT_GE(await(true), 1);
  ASSERT_TRUE(Until([&] { return HasError(qor::online::kCpuNoAnswer); }));
  ASSERT_TRUE(Until([&] { return ShowsActive({2}); }));
}

TEST_F(OnlineMonitorTest, ABlockThatCannotBeReadFromItsControllerStartsAPassiveRun) {
  // No controller runs: the run starts, nothing is monitored, nothing is
  // reported, the mode stays unknown, and the block stays in its run.
  EXPECT_EQ(block->Monitor(TqCyclic), S_OK);
  LONG monitor = -1;
  block->get_MonitorMode(&monitor);
  EXPECT_EQ(monitor, TqCyclic);
  for (int i = 0; i < 3; ++i) Pump();
  EXPECT_TRUE(sink->typed.empty() || std::none_of(sink->typed.begin(), sink->typed.end(), [](const auto& t) {
                return t[0] == TEErrorEvent;
              })) << Events();
  EXPECT_EQ(Mode(), TqModeUnknown);
  LONG flags = -1;
  EXPECT_EQ(Manager()->OnIdle(&flags), S_OK);
  EXPECT_EQ(flags, IdleNoAction);
  // The commands still go out: once the controller runs, a switch-on is
  // written although nothing is monitored.
  ASSERT_NO_FATAL_FAILURE(StartController());
  CLayout layout;
  ControllerData(layout);
  layout.ComputeOffsets();
  EXPECT_EQ(block->put_TqMode(TqModeManual), S_OK);
  ASSERT_TRUE(Until([&] {
    const uint32_t word = tk::onl::SeqBitWord(&ControllerData(layout)[layout.parameterWord]);
    return (word & layout.ParameterMask(1)) != 0;
  })) << Events();
}

TEST_F(OnlineMonitorTest, TheManagerStartsWhateverHappensButNotWithoutABlock) {
  void* raw = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TqMonitorManager, nullptr, kQorClassContext, ITqMonitorManager::iid, &raw),
            S_OK);
  ComPtr<ITqMonitorManager> manager;
  manager.Attach(static_cast<ITqMonitorManager*>(raw));
  EXPECT_EQ(manager->BeginMonitoring(nullptr, 0, 0, 0, 0, 0, 0), S_OK);
  EXPECT_EQ(manager->BeginMonitoringPath(nullptr, 0, 0, 0, 0, 0, 0, nullptr), E_INVALIDARG);
  // An object that does not exist: still S_OK.
  EXPECT_EQ(manager->BeginMonitoring(block.Get(), 1, 999999, 2, 999999, 3, 999999), S_OK);
  EXPECT_EQ(manager->StopMonitoring(), S_OK);
}

TEST_F(OnlineMonitorTest, WritesAskForTheHostsAccessRights) {
  ASSERT_NO_FATAL_FAILURE(StartController());
  ASSERT_EQ(block->Monitor(TqCyclic), S_OK);
  ASSERT_TRUE(Until([&] { return ShowsActive({1}) && Mode() == TqModeAuto; }));
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<CRights>, &factory), S_OK);
  DWORD rights = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_HostAccessRights, factory.Get(), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &rights),
            S_OK);
  CLayout layout;
  const std::vector<uint8_t> before = ControllerData(layout);
  block->put_TqMode(TqModeManual);
  block->Tq_Init_SQ();
  block->Tq_Off_SQ();
  block->Tq_Ack_EF();
  for (int i = 0; i < 20; ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  CoRevokeClassObject(rights);
  const std::vector<uint8_t> after = ControllerData(layout);
  EXPECT_TRUE(std::equal(before.begin() + layout.parameterWord, before.begin() + layout.parameterWord + 4,
                         after.begin() + layout.parameterWord));
  EXPECT_TRUE(HasError(qor::online::kWriteRefused));
  EXPECT_TRUE(Until([&] { return Mode() == TqModeAuto; }));
  EXPECT_EQ(Manager()->QueuedJobs(), 0u);
}

TEST_F(OnlineMonitorTest, CommandsOutsideTheirRangeWriteNothing) {
  ASSERT_NO_FATAL_FAILURE(StartController());
  ASSERT_EQ(block->Monitor(TqCyclic), S_OK);
  ASSERT_TRUE(Until([&] { return ShowsActive({1}) && Mode() == TqModeAuto; }));
  qor::online::CTqMonitorManager& m = *Manager();
  m.put_TqMode(TqModeAuto);  // the mode it has
  m.put_TqMode(9);
  m.Tq_S_On(0);
  m.Tq_S_Off(255);
  EXPECT_EQ(m.QueuedJobs(), 0u);
  // More steps than the activation list holds: reported with its capacity.
  CLayout layout;
  ControllerData(layout);
  ASSERT_EQ(m.put_SyncMode(VARIANT_TRUE), S_OK);
  std::vector<LONG> ids(static_cast<size_t>(layout.stepEntries) + 1, 1);
  m.Activate(static_cast<LONG>(ids.size()), ids.data());
  EXPECT_EQ(m.QueuedJobs(), 0u);
  SendMessage(block->Window(), WM_TIMER, qor::kTimerErrors, 0);
  EXPECT_EQ(sink->typed.back(),
            (std::array<LONG, 3>{TEErrorEvent, static_cast<LONG>(qor::online::kActivationTooLong),
                                 layout.stepEntries}));
}

// Records the jobs it is told of.
class CDoneClient final : public qor::online::CJobClient {
 public:
  void OnJobDone(qor::online::CJob& job) override { results.push_back(job.result); }
  std::vector<uint32_t> results;
};

TEST_F(OnlineMonitorTest, AFailedWriteTellsItsClientAndNoJobLosesItsWindow) {
  ASSERT_NO_FATAL_FAILURE(StartController());
  CDoneClient client;
  for (const char* text : {"DB900.DBB60000", "DB900.DBB4"}) {
    qor::online::CModifyJob job(qor::online::CJob::kOneShot, &client);
    job.AddOperand(std::make_unique<qor::online::COnlineOperand>(text, 0));
    ASSERT_TRUE(job.Connect(socket));
    ASSERT_EQ(job.Start(), 0u);
    // A monitor manager that goes meanwhile leaves the job window to the job.
    ComPtr<qor::online::CTqMonitorManager> passing = tk::com::MakeComObject<qor::online::CTqMonitorManager>();
    passing = nullptr;
    MSG msg;
    while (tk::ui::ThreadQueue().Peek(msg)) tk::ui::CMessageQueue::Dispatch(msg);
  }
  ASSERT_EQ(client.results.size(), 2u);
  EXPECT_NE(client.results[0], 0u);
  EXPECT_EQ(client.results[1], 0u);
}

TEST_F(OnlineMonitorTest, AnActivationWhoseControllerGoesLeavesNoJobWaiting) {
  ASSERT_NO_FATAL_FAILURE(StartController());
  ASSERT_EQ(block->Monitor(TqCyclic), S_OK);
  ASSERT_TRUE(Until([&] { return ShowsActive({1}) && Mode() == TqModeAuto; }));
  ASSERT_NO_FATAL_FAILURE(Synchronise());
  block->AddToActivationList(2);
  block->Activate();
  // The old list is read; then the controller goes before the new one is written.
  block->OnIdle();
  SendMessage(block->Window(), WM_TIMER, qor::kTimerMonitor, 0);
  sim.Kill();
  MSG msg;
  while (tk::ui::ThreadQueue().Peek(msg)) tk::ui::CMessageQueue::Dispatch(msg);
  // The new list fails, the restore still runs and is tried a second time,
  // and the synchronisation request is taken back: four failed writes, none
  // left waiting.
  EXPECT_EQ(Manager()->QueuedJobs(), 0u);
  for (int i = 0; i < 12; ++i) SendMessage(block->Window(), WM_TIMER, qor::kTimerErrors, 0);
  EXPECT_EQ(Errors(tk::onl::kOnlUnreachable), 4u) << Events();
}

}  // namespace online_monitor_test
