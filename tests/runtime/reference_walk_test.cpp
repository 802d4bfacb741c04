// Every reference chart compiled into a project, given an instance data
// block and opened through the runtime block object, walks as the editor's
// model of the chart does; the block's monitoring runs on its simulations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/blkcomp/blkcomp.h"
#include "host/cpu/download.h"
#include "host/objbase/aut_ids.h"
#include "host/objbase/objbase.h"
#include "platform/base/codepage.h"
#include "platform/ui/message_queue.h"
#include "runtime/recomp/recompiler.h"
#include "tests/reference/reference_project.h"
#include "tests/runtime/compiled_chart.h"

namespace reference_walk_test {

using namespace runtime_test;
using namespace tk::reference;

// Compiles reference charts into instance data blocks, opens them through CTqBlock and compares
// what comes out with what was drawn. CCompiledChart supplies the data block and the expected
// chain texts; RuntimeWalk reads the opened block through its navigators into the same sorted text
// form, so one list comparison covers structure, names and comments. The monitoring tests wait on
// no clock: they send the timer messages to the block's window themselves. The tests with a
// project rely on the environment registered here, which googletest owns and sets up before the
// first test, so the registration has to happen during static initialisation.
[[maybe_unused]] ::testing::Environment* const g_runtime_servers =
    ::testing::AddGlobalTestEnvironment(new RuntimeServers);

TEST(RuntimeReference, EveryCompiledChartWalksAsTheEditorDrewIt) {
  // A baseline rather than zero, so that nodes alive before the test do not count. The comparison
  // at the end of each pass shows which chart left nodes behind.
  const long before = qor::CNodeBase::LiveCount();
  for (const CReferenceChart& chart : ReferenceCharts()) {
    SCOPED_TRACE(chart.name);
    CCompiledChart compiled(chart);
    ASSERT_TRUE(compiled.built.IsReady()) << compiled.built.Problem();
    ASSERT_NE(compiled.db, nullptr);
    // Without this check two empty lists would compare equal, and a chart that produced nothing
    // would pass.
    ASSERT_FALSE(compiled.expected.empty());
    ComPtr<qor::CTqBlock> block = NewBlock();
    ASSERT_EQ(OpenInstance(block.Get(), compiled.db), S_OK) << Refusal(compiled.db);
    EXPECT_TRUE(block->IsOpened());
    const std::vector<std::string> walked = RuntimeWalk(block.Get());
    EXPECT_EQ(walked, compiled.expected);
    if (walked != compiled.expected) {
      for (const std::string& c : compiled.expected) ADD_FAILURE() << "drawn:\n" << c;
      for (const std::string& c : walked) ADD_FAILURE() << "walked:\n" << c;
    }
    // Dropping the last reference has to come before the count. The navigators held during the
    // walk are already released, since RuntimeWalk keeps them in a local map.
    block = nullptr;
    EXPECT_EQ(qor::CNodeBase::LiveCount(), before);
  }
}

// The other step structures: names and numbers from the step and
// transition structures of the declarations (262, 264) or from the text
// section (263). The compact records (265, 266) compile only for the
// runtime function's machine, which the reference project does not carry.
TEST(RuntimeReference, StepStructuresOfEveryKindNameTheChart) {
  for (int32_t ssb : {262, 263, 264}) {
    SCOPED_TRACE(ssb);
    // The expected text is the same for all three kinds: the step structure changes where names
    // and numbers are found, not what the walk must show.
    CCompiledChart compiled(*FindReferenceChart("branches"), ssb);
    ASSERT_NE(compiled.db, nullptr);
    ComPtr<qor::CTqBlock> block = NewBlock();
    ASSERT_EQ(OpenInstance(block.Get(), compiled.db), S_OK) << Refusal(compiled.db);
    EXPECT_EQ(RuntimeWalk(block.Get()), compiled.expected);
  }
}

// Each case changes one byte of a good image and writes it back to the same data block, so a
// refusal can be put down to that byte alone.
TEST(RuntimeReference, DamagedInstanceDataAreRefusedAndNotMonitored) {
  CCompiledChart compiled(*FindReferenceChart("branches"));
  ASSERT_NE(compiled.db, nullptr);
  std::vector<uint8_t> data(static_cast<size_t>(AUTGetLongBinaryAttributeSize(compiled.db, AUT_ATTR_DATA)));
  AUTGetLongBinaryAttribute(compiled.db, AUT_ATTR_DATA, data.data(), static_cast<int>(data.size()));
  // The step tables lie right before the trailer, each of S + 1 bytes
  // padded to an even length: NTTS last, PTTS and ASSB before it.
  qor::recomp::CBlockImage image;
  // The untouched bytes must be readable first, because the offsets below are computed from the
  // step count in their trailer.
  ASSERT_TRUE(qor::recomp::ReadBlockImage(data, image).ok);
  // Rounds S + 1 up to an even number: 4 steps need 5 bytes and take 6, 5 steps need 6 and take 6.
  const size_t steps = static_cast<size_t>(image.trailer.steps), table = (steps + 2) & ~size_t{1};
  // The trailer is 40 bytes long. With 4 steps NTTS starts 46 bytes before the end, PTTS 52 and
  // ASSB 58.
  const size_t ntts = data.size() - 40 - table, ptts = ntts - table, assb = ptts - table;
  struct Damage {
    const char* what;
    size_t at;
    uint8_t value;
  };
  // Entry 0 of a table belongs to no step, so table + e is the entry of step e. The first case
  // hits the last step's next transition, with 0xEE = 238 as its number. The second gives step 2 a
  // previous transition of 0, the mark of a chain's first step. The third sends step 1 on to step
  // 2 in ASSB, where a step standing alone holds its own number.
  const Damage damages[] = {
      {"a step leads to a transition that does not exist", ntts + steps, 0xEE},
      {"a second chain start", ptts + 2, 0},
      {"a ring of steps that does not close", assb + 1, 2},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // A fresh copy for each case, so that the damages do not add up.
    std::vector<uint8_t> broken = data;
    broken[d.at] = d.value;
    AUTSetLongBinaryAttribute(compiled.db, AUT_ATTR_DATA, broken.data(), static_cast<int>(broken.size()));
    ComPtr<qor::CTqBlock> block = NewBlock();
    // S_FALSE is a success code to SUCCEEDED, so a caller has to compare with S_OK to notice the
    // refusal.
    EXPECT_EQ(OpenInstance(block.Get(), compiled.db), S_FALSE);
    EXPECT_FALSE(block->IsOpened());
    EXPECT_TRUE(RuntimeWalk(block.Get()).empty());
    EXPECT_EQ(block->Monitor(TqCyclic), E_ABORT);
  }
  // Not a data block at all, and no such object.
  ComPtr<qor::CTqBlock> block = NewBlock();
  HAUTOBJ fb = compiled.built.Project().GetBlockObject();
  EXPECT_EQ(OpenInstance(block.Get(), fb), S_FALSE);
  // The same block is tried again after a refused open, this time with an object number instead of
  // a handle.
  EXPECT_EQ(block->OpenFromOvrin(AUT_TYPE_DB, 99999, 0, 0, 0, 0), S_FALSE);
}

// A path names a project file: the project open in the process, or, with
// none open, the file opened as the process's project. Nothing else is
// reached, and nothing is created.
TEST(RuntimeReference, OpensByTheProjectPath) {
  CCompiledChart compiled(*FindReferenceChart("linear"));
  ASSERT_NE(compiled.db, nullptr);
  const std::string file = tk::objbase::ProjectFile();
  const std::filesystem::path dir = std::filesystem::path(file).parent_path();
  // Read as plain numbers while the project is open, so that openBy needs no object handle after
  // AUTCloseProject below.
  const LONG six[4] = {AUTGetObjectType(compiled.db), AUTGetObjectID(compiled.db), AUTGetUnitType(compiled.db),
                       AUTGetUnitID(compiled.db)};
  // Opens a new block by path and returns the result for the caller to judge; a successful open
  // must also give the full walk, so S_OK on the wrong content still fails.
  auto openBy = [&](const std::u16string& path) {
    ComPtr<qor::CTqBlock> block = NewBlock();
    // The length is passed explicitly so that a NUL inside the path reaches the block; a copy up
    // to the terminator would cut it off. The caller owns the string and frees it after the call.
    BSTR text = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
    const HRESULT hr = block->OpenFromOvrinPath(six[0], six[1], six[2], six[3], text);
    SysFreeString(text);
    if (hr == S_OK) {
      EXPECT_EQ(RuntimeWalk(block.Get()), compiled.expected);
    }
    return hr;
  };
  auto u16 = [](const std::string& s) { return tk::Utf8ToUtf16(s); };
  {
    // The temporary streams close at the end of their statements, so both files are complete on
    // disk before a path is opened.
    std::ofstream(dir / "notes.txt") << "not a project";
    std::ofstream(dir / "other.tkp") << "";
  }
  // The second path spells the open project differently and must still be recognised. The third
  // continues after a NUL: a reader stopping there would see the open project's path and wrongly
  // answer S_OK. The empty other.tkp shows that the extension alone does not make a project.
  const struct {
    std::u16string path;
    HRESULT result;
  } cases[] = {
      {u16(file), S_OK},
      {u16((dir / "." / "project.tkp").string()), S_OK},
      {u16(file) + u'\0' + u"x", S_FALSE},
      {u"", S_FALSE},
      {u16((dir / "missing.tkp").string()), S_FALSE},
      {u16(dir.string()), S_FALSE},
      {u16((dir / "other.tkp").string()), S_FALSE},
      {u16((dir / "notes.txt").string()), S_FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tk::Utf16ToUtf8(c.path));
    EXPECT_EQ(openBy(c.path), c.result);
    EXPECT_EQ(tk::objbase::ProjectFile(), file) << "the process's project stays";
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.tkp"));

  // Without a project open in the process the path opens it; a file that
  // is no project leaves none open.
  ASSERT_EQ(AUTCloseProject(), AUT_OK);
  // The refused file comes first, while no project is open; after a successful open the empty
  // ProjectFile below could not be checked.
  EXPECT_EQ(openBy(u16((dir / "notes.txt").string())), S_FALSE);
  EXPECT_EQ(tk::objbase::ProjectFile(), "");
  EXPECT_EQ(openBy(u16(file)), S_OK);
  EXPECT_EQ(tk::objbase::ProjectFile(), file);
}

// Returns -1 when the step is not found, so a test that expects 0 also proves that the step
// exists.
LONG StateOf(ITqBlock* block, LONG id) {
  ComPtr<ITqStep> step;
  LONG state = -1;
  if (block->GetStepByID(id, &step) == S_OK) step->get_StepStateFlags(&state);
  return state;
}

TEST(RuntimeReference, MonitoringRunsOnTheSimulations) {
  CCompiledChart compiled(*FindReferenceChart("linear"));
  ASSERT_NE(compiled.db, nullptr);
  ComPtr<qor::CTqBlock> block = NewBlock();
  // Monitoring needs an opened block; the same object is opened next and then starts normally.
  ASSERT_EQ(block->Monitor(TqCyclic), E_ABORT);
  ASSERT_EQ(OpenInstance(block.Get(), compiled.db), S_OK);
  ComPtr<CEventSink> sink = tk::com::MakeComObject<CEventSink>();
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(block->FindConnectionPoint(ITqBlock_Events::iid, &point), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);

  block->put_MonitorDelay(99);
  // The later value counts: a tick stands for 100 ms, so 200 makes two ticks a delay.
  block->put_MonitorDelay(200);
  block->put_DebugLevel(DebugMonitor | DebugSync | DebugModify);
  ASSERT_EQ(block->Monitor(TqCyclic), S_OK);
  // Starting again while running is accepted but changes nothing, so the sink has counted one
  // state change after both calls.
  EXPECT_EQ(block->Monitor(TqCyclic), S_OK);
  EXPECT_EQ(sink->changes, 1);
  // If this took effect, step 2 would need ten ticks instead of the two seen below.
  block->put_MonitorDelay(1000);  // ignored while monitoring
  LONG mode = 0;
  ASSERT_EQ(block->get_TqMode(&mode), S_OK);
  EXPECT_EQ(mode, TqModeAuto);
  const HWND window = block->Window();
  ASSERT_NE(window, 0u);
  // SendMessage returns after the window procedure has run, so the effects of a tick can be
  // checked on the next line.
  auto tick = [&] { SendMessage(window, WM_TIMER, qor::kTimerMonitor, 0); };
  // Every monitor delay (two ticks) the active step moves on.
  tick();
  EXPECT_EQ(StateOf(block.Get(), 2), 0);
  tick();
  EXPECT_EQ(StateOf(block.Get(), 2), StateActive);
  tick(), tick();
  EXPECT_EQ(StateOf(block.Get(), 2), 0);
  EXPECT_EQ(StateOf(block.Get(), 3), StateActive);

  // Reports are delivered by the ticks: the later positioning wins; error
  // pairs one a tick.
  block->put_MonitorEvent(MonitorEventPosStepByID, 1, 0);
  block->put_MonitorEvent(MonitorEventPosStepByID, 2, 7);
  block->put_MonitorEvent(MonitorEventErrorReport, 11, 12);
  block->put_MonitorEvent(MonitorEventErrorReport, 21, 22);
  tick();
  // Three reports are not expected here: the positioning to step 1 was replaced by the one to step
  // 2, and the second error pair is still waiting. The size is asserted because the next lines
  // index the list.
  ASSERT_EQ(sink->typed.size(), 2u);
  EXPECT_EQ(sink->typed[0], (std::array<LONG, 3>{TEGotoStepID, 2, 7}));
  EXPECT_EQ(sink->typed[1], (std::array<LONG, 3>{TEErrorEvent, 11, 12}));
  // The waiting pair is delivered under a timer id of its own, without another monitor tick.
  SendMessage(window, WM_TIMER, qor::kTimerErrors, 0);
  EXPECT_EQ(sink->typed.back(), (std::array<LONG, 3>{TEErrorEvent, 21, 22}));

  // Manual mode, synchronisation on the odd steps, activation by hand.
  block->put_TqMode(TqModeManual);
  // Preset to the opposite of the expected answer, so that a call that writes nothing is noticed.
  VARIANT_BOOL sync = VARIANT_TRUE;
  ASSERT_EQ(block->get_SyncMode(&sync), S_OK);
  EXPECT_EQ(sync, VARIANT_FALSE);
  ASSERT_EQ(block->RefreshSyncPoints(), S_OK);
  ASSERT_EQ(block->get_SyncMode(&sync), S_OK);
  EXPECT_EQ(sync, VARIANT_TRUE);
  VARIANT_BOOL done = VARIANT_FALSE;
  LONG count = 0, stepId = 0;
  block->IsSyncDone(&done, &count, &stepId);
  EXPECT_EQ(done, VARIANT_TRUE);
  EXPECT_EQ(count, 2);  // steps 1 and 3 of four
  // Step 3 has been active since the fourth tick. The sequence is switched off first so that its
  // active state below comes from Activate.
  block->Tq_Off_SQ();
  block->AddToActivationList(3);
  block->Activate();
  EXPECT_EQ(StateOf(block.Get(), 3), StateActive);
  // Activating the listed steps also ends the synchronisation that RefreshSyncPoints began.
  block->get_SyncMode(&sync);
  EXPECT_EQ(sync, VARIANT_FALSE);
  block->Tq_S_OnOff_Toggle(3);
  EXPECT_EQ(StateOf(block.Get(), 3), 0);
  block->Tq_T_Push();  // not in manual mode
  block->Tq_Init_SQ();
  EXPECT_EQ(StateOf(block.Get(), 1), StateActive);

  EXPECT_EQ(block->Monitor(TqStopMonitoring), S_OK);
  // Step 1 was active just before the stop; step states do not outlast monitoring.
  EXPECT_EQ(StateOf(block.Get(), 1), 0);
  LONG monitor = -1;
  block->get_MonitorMode(&monitor);
  EXPECT_EQ(monitor, TqStopMonitoring);
  point->Unadvise(cookie);
}

// A monitor manager that records what the block asks of it.
class CFakeManager final : public tk::com::ComObject<ITqMonitorManager> {
 public:
  // Leaves no entry in the log: the block is expected to begin through BeginMonitoringPath, which
  // does.
  HRESULT BeginMonitoring(ITqBlock*, LONG, LONG, LONG, LONG, LONG, LONG) override { return S_OK; }
  HRESULT StopMonitoring() override { return Note("stop"); }
  HRESULT OnIdle(LONG* flags) override {
    *flags = abortOnIdle ? IdleAbort : IdleNoAction;
    return Note("idle");
  }
  // Reads are not logged, so the exact call lists in the test hold commands and idle polls only.
  HRESULT get_TqMode(LONG* pVal) override {
    *pVal = mode;
    return S_OK;
  }
  HRESULT put_TqMode(LONG newVal) override {
    mode = newVal;
    return Note("mode " + std::to_string(newVal));
  }
  HRESULT Tq_Init_SQ() override { return Note("init"); }
  HRESULT Tq_Off_SQ() override { return Note("off"); }
  HRESULT Tq_S_On(LONG id) override { return Note("on " + std::to_string(id)); }
  HRESULT Tq_S_Off(LONG id) override { return Note("off " + std::to_string(id)); }
  HRESULT Tq_T_Push() override { return Note("push"); }
  HRESULT Tq_Ack_EF() override { return Note("ack"); }
  HRESULT get_SyncMode(VARIANT_BOOL* pVal) override {
    *pVal = sync;
    return S_OK;
  }
  HRESULT put_SyncMode(VARIANT_BOOL newVal) override {
    sync = newVal;
    // VARIANT_TRUE is -1, so switching on is logged as "sync -1" and switching off as "sync 0".
    return Note("sync " + std::to_string(newVal));
  }
  HRESULT RefreshSyncPoints() override { return Note("refresh"); }
  HRESULT Activate(LONG count, LONG* ids) override {
    std::string text = "activate";
    for (LONG i = 0; i < count; ++i) text += " " + std::to_string(ids[i]);
    return Note(text);
  }
  HRESULT BeginMonitoringPath(ITqBlock* block, LONG objType, LONG, LONG, LONG, LONG, LONG, BSTR) override {
    if (!block) return E_POINTER;
    // Logged before the refusal is decided, so a refused start shows in the list too.
    Note("begin " + std::to_string(objType));
    return refuseBegin ? E_ACCESSDENIED : S_OK;
  }

  HRESULT Note(const std::string& call) {
    calls.push_back(call);
    return S_OK;
  }
  // Static because the block gets its manager through the class factory and the test never holds
  // that object. The values outlive each instance, so the test clears the list and resets the
  // switches itself.
  static inline std::vector<std::string> calls;
  static inline LONG mode = TqModeAuto;
  static inline VARIANT_BOOL sync = VARIANT_FALSE;
  static inline bool refuseBegin = false, abortOnIdle = false;
};

TEST(RuntimeReference, MonitoringThroughTheMonitorManager) {
  CCompiledChart compiled(*FindReferenceChart("linear"));
  ASSERT_NE(compiled.db, nullptr);
  ComPtr<qor::CTqBlock> block = NewBlock();
  ASSERT_EQ(OpenInstance(block.Get(), compiled.db), S_OK);
  // Without a monitor manager monitoring does not start.
  EXPECT_EQ(block->Monitor(TqCyclic), REGDB_E_CLASSNOTREG);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<CFakeManager>, &factory), S_OK);
  DWORD cookie = 0;
  // From here until the revocation at the end, creating this class in the process yields a
  // CFakeManager.
  ASSERT_EQ(CoRegisterClassObject(CLSID_TqMonitorManager, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                  &cookie),
            S_OK);
  CFakeManager::calls.clear();
  CFakeManager::refuseBegin = true;
  EXPECT_EQ(block->Monitor(TqCyclic), E_ACCESSDENIED);
  // The manager's error is passed on to the caller, and the manager is still told to stop after a
  // refused begin.
  EXPECT_EQ(CFakeManager::calls, (std::vector<std::string>{"begin " + std::to_string(AUT_TYPE_DB), "stop"}));
  CFakeManager::refuseBegin = false;
  CFakeManager::calls.clear();
  ASSERT_EQ(block->Monitor(TqCyclic), S_OK);
  const HWND window = block->Window();
  auto tick = [&] { SendMessage(window, WM_TIMER, qor::kTimerMonitor, 0); };
  // Polled once a monitor delay (1000 ms: ten ticks), then after each OnIdle.
  for (int i = 0; i < 10; ++i) tick();
  EXPECT_EQ(std::count(CFakeManager::calls.begin(), CFakeManager::calls.end(), "idle"), 1);
  block->OnIdle();
  // Two ticks are far short of the ten of a full delay, so this poll is due to OnIdle; the count
  // of 2 also shows that the second tick does not poll again.
  tick(), tick();
  EXPECT_EQ(std::count(CFakeManager::calls.begin(), CFakeManager::calls.end(), "idle"), 2);

  CFakeManager::calls.clear();
  CFakeManager::mode = TqModeManual;
  LONG mode = 0;
  block->get_TqMode(&mode);
  EXPECT_EQ(mode, TqModeManual);
  block->Tq_S_OnOff_Toggle(2);  // not active: switched on
  block->Tq_T_Push();           // not in manual mode
  block->put_SyncMode(VARIANT_TRUE);
  block->AddToActivationList(3);
  block->AddToActivationList(1);
  block->Activate();
  // Neither a push nor a mode entry appears. The steps were added as 3, 1 and arrive as 1 3, in
  // one call, and synchronisation is switched off after the activation, not before.
  EXPECT_EQ(CFakeManager::calls,
            (std::vector<std::string>{"on 2", "sync -1", "activate 1 3", "sync 0"}));

  // The manager asks to stop: the block stops by itself through its window.
  CFakeManager::calls.clear();
  CFakeManager::abortOnIdle = true;
  block->OnIdle();
  tick();
  MSG msg;
  // The stop is not carried out inside the tick but by a message queued for the block's window, so
  // the queue has to be emptied before the mode is read. Messages for other windows are taken out
  // and not dispatched.
  while (tk::ui::ThreadQueue().Peek(msg))
    if (msg.hwnd == window) tk::ui::CMessageQueue::Dispatch(msg);
  LONG monitor = -1;
  block->get_MonitorMode(&monitor);
  EXPECT_EQ(monitor, TqStopMonitoring);
  EXPECT_EQ(CFakeManager::calls, (std::vector<std::string>{"idle", "stop"}));
  CFakeManager::abortOnIdle = false;
  // Without this the class would stay registered, and a later test expecting REGDB_E_CLASSNOTREG
  // would find a manager.
  CoRevokeClassObject(cookie);
}

// The block is never opened, so the pointer check has to come before any check of its state. Where
// a call has several out pointers, one at a time is null, which shows that each is checked.
TEST(RuntimeReference, NullOutPointersAreRefused) {
  ComPtr<qor::CTqBlock> block = NewBlock();
  LONG n = 0, *ids = nullptr;
  short nets = 0;
  ITqNodeNavigator** starts = nullptr;
  VARIANT_BOOL b = VARIANT_FALSE;
  EXPECT_EQ(block->GetStepByID(1, nullptr), E_POINTER);
  EXPECT_EQ(block->GetTransitionByID(1, nullptr), E_POINTER);
  EXPECT_EQ(block->GetStepByNum(1, nullptr), E_POINTER);
  EXPECT_EQ(block->GetTransitionByNum(1, nullptr), E_POINTER);
  EXPECT_EQ(block->GetNets(nullptr, &starts), E_POINTER);
  EXPECT_EQ(block->GetNets(&nets, nullptr), E_POINTER);
  EXPECT_EQ(block->GetPrevTransToStepByID(1, nullptr, &ids), E_POINTER);
  EXPECT_EQ(block->GetNextTransToStepByID(1, &n, nullptr), E_POINTER);
  EXPECT_EQ(block->get_TqMode(nullptr), E_POINTER);
  EXPECT_EQ(block->get_SyncMode(nullptr), E_POINTER);
  EXPECT_EQ(block->get_MonitorMode(nullptr), E_POINTER);
  EXPECT_EQ(block->IsSyncDone(&b, nullptr, &n), E_POINTER);
  // The recompiler is an input, not an out pointer, hence the different error code.
  EXPECT_EQ(block->OpenBlock(nullptr), E_INVALIDARG);
  // Without monitoring the sync mode is still answered.
  b = VARIANT_TRUE;
  EXPECT_EQ(block->get_SyncMode(&b), S_OK);
  EXPECT_EQ(b, VARIANT_FALSE);
}

}  // namespace reference_walk_test
